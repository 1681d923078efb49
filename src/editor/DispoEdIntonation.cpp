// "&Intonation into dispo", which folds every pipe's intonation volume into
// its amplitude and its intonation pitch into its load tuning, so the
// disposition itself sounds as the intonation made it; each retuned pipe is
// rebuilt with ReloadPipeSample (files/PipeOperations.h).
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "files/OrgFile.h"
#include "files/OrgStatusLine.h"
#include "files/PipeOperations.h"
#include "model/OrgStop.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

constexpr int MaxAmplitude = 1000;
constexpr int MaxLoadCent = 1200;

template <class T> T At(const std::vector<T>& values, size_t k, T fallback)
{
    return k < values.size() ? values[k] : fallback;
}

// One pipe's values that the fold changes.
struct PipeVoicing {
    int16_t amplitude = 100;
    int16_t volume = 100;
    int16_t loadCent = 0;
    int16_t pitch = 0;
};

PipeVoicing ReadVoicing(const OrgStop& stop, size_t k)
{
    return {At(stop.PipeAmpli, k, int16_t{100}), At(stop.PipeVolume, k, int16_t{100}),
            At(stop.LoadCent, k, int16_t{0}), At(stop.PipePitch, k, int16_t{0})};
}

void WriteVoicing(OrgStop& stop, size_t k, const PipeVoicing& v)
{
    if (k < stop.PipeAmpli.size())
        stop.PipeAmpli[k] = v.amplitude;
    if (k < stop.PipeVolume.size())
        stop.PipeVolume[k] = v.volume;
    if (k < stop.LoadCent.size())
        stop.LoadCent[k] = v.loadCent;
    if (k < stop.PipePitch.size())
        stop.PipePitch[k] = v.pitch;
}

// The volume goes into the amplitude as far as the amplitude's range lets
// it; what does not fit stays as volume, so the pipe sounds as before.
void FoldVolume(PipeVoicing& v)
{
    const int product = v.amplitude * v.volume / 100;
    if (product <= MaxAmplitude) {
        v.amplitude = static_cast<int16_t>(std::max(0, product));
        v.volume = 100;
    } else {
        v.amplitude = MaxAmplitude;
        v.volume = static_cast<int16_t>(product * 100 / MaxAmplitude);
    }
}

// The same for the pitch and the load tuning.
void FoldPitch(PipeVoicing& v)
{
    const int sum = v.loadCent + v.pitch;
    const int held = std::clamp(sum, -MaxLoadCent, MaxLoadCent);
    v.loadCent = static_cast<int16_t>(held);
    v.pitch = static_cast<int16_t>(sum - held);
}

} // namespace

void DispoEd::OnIntonationIntoDispo()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    ShowToolbarStatus(_("Reloading..."));
    ShowToolbarProgress(0);
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    const int manuals = std::max(1, last - first + 1);
    bool failed = false;
    WithSoundClosed([&] {
        for (int m = first; m <= last && !failed; ++m) {
            OrgManual& manual = organ->Manuals[m];
            const int stops = std::max<int>(1, static_cast<int>(manual.stops.size()));
            ShowToolbarProgress(100 * (m - first) / manuals);
            for (size_t j = 0; j < manual.stops.size() && !failed; ++j) {
                OrgStop& stop = *manual.stops[j];
                const int pipes = std::max<int>(1, stop.NumberOfLogicalPipes);
                for (int p = 0; p < stop.NumberOfLogicalPipes && !failed; ++p) {
                    const size_t k = static_cast<size_t>(p);
                    const PipeVoicing before = ReadVoicing(stop, k);
                    PipeVoicing after = before;
                    if (after.volume != 100)
                        FoldVolume(after);
                    const bool retune =
                        after.pitch != 0 && !At(stop.Pipe, k, wxString()).StartsWith("REF:");
                    if (retune)
                        FoldPitch(after);
                    if (!retune) {
                        WriteVoicing(stop, k, after);
                        continue;
                    }
                    const int progress =
                        100 * (m - first) + 100 * static_cast<int>(j) / stops + 10 * p / pipes;
                    ShowToolbarProgress(progress / manuals);
                    // The new tuning is kept only with the sample built for it.
                    WriteVoicing(stop, k, after);
                    if (At(stop.sampleIndex, k, int32_t{-1}) >= 0 && !ReloadPipeSample(&stop, p)) {
                        WriteVoicing(stop, k, before);
                        failed = true;
                    }
                }
            }
        }
    });
    ShowToolbarStatus(wxString());
    if (!failed)
        RestartAutoSaveTimer();
}
