/*
 * Runs the pipe manager's rebuilding passes on one stop: saving and restoring pipe settings,
 * re-pointing references, building pipes anew and taking in an imported definition. Each building
 * pass makes blocks with one PipeLoader and one SharedPipeBuilds, so pipes with the same load job
 * share a block. The blocks go into the organ's sample table through ReplaceBlock, or by
 * appending, and SampleBytes grows only for a block that is not shared. Table changes run inside
 * WithSoundClosed, and values the key path reads change under MidiLock. ImportStopDefinition keeps
 * a fixed order: delete the old pipes from the highest, swap the tables, build the real pipes,
 * then point the references.
 */
#include "files/PipeModify.h"

#include "files/OrgEditRules.h"
#include "files/OrgFile.h"
#include "files/OrgStatusLine.h"
#include "files/PipeOperations.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgStop.h"
#include "model/PipeRef.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"

#include <wx/intl.h>

#include <algorithm>
#include <utility>

namespace {

// Gives `fallback` when the list is shorter than `k`, so a per-pipe list that lags behind the pipe
// count is never read past its end.
template <class T> T At(const std::vector<T>& values, size_t k, T fallback)
{
    return k < values.size() ? values[k] : fallback;
}

// Writes only an entry that exists; a write past the end is dropped, not appended, so no list
// grows here.
template <class T> void Put(std::vector<T>& values, size_t k, const T& value)
{
    if (k < values.size())
        values[k] = value;
}

// RebuildPipes and RebuildForReleaseFolder return at once without this flag, and
// ImportStopDefinition then skips its build step.
bool SamplesLoaded(const OrgStop& stop)
{
    return (stop.state & OrgDrawstop::StateLoaded) != 0;
}

// A main entry beginning with "REF:" makes the pipe sound another pipe's slot with no block of its
// own; an index past the list is not a reference.
bool IsReference(const OrgStopCommon& stop, size_t pipe)
{
    return pipe < stop.Pipe.size() && stop.Pipe[pipe].StartsWith("REF:");
}

// The folder that the loaders and the build cache resolve relative paths against; empty when no
// organ is open.
wxString OrganPath()
{
    OrgFile* organ = theOrgan;
    return organ != nullptr ? organ->DispositionPath : wxString();
}

// The block of the organ's table at `slot`; null out of range.
PipeSample** TableEntry(int32_t slot)
{
    OrgModel* organ = theOrganModel;
    if (organ == nullptr || slot < 0 || static_cast<size_t>(slot) >= organ->SampleTable.size())
        return nullptr;
    return &organ->SampleTable[static_cast<size_t>(slot)];
}

// Needs an open organ, because theOrganModel is used here without a check.
void FreeBlock(PipeSample*& entry)
{
    ReleaseTableEntry(entry, theOrganModel->SampleBytes);
}

// Puts `block` in place of the block in pipe `pipe`'s slot, giving that up;
// a block `shared` with a pipe before is counted already. The sound must be
// closed.
void ReplaceBlock(const OrgStop& stop, int pipe, PipeSample* block, bool shared)
{
    // A pipe with no slot, or with a slot past the table, has nowhere to put the block, so the
    // block is released instead of being kept.
    PipeSample** entry = TableEntry(At(stop.sampleIndex, static_cast<size_t>(pipe), int32_t{-1}));
    if (entry == nullptr) {
        ReleasePipeSample(block);
        return;
    }
    FreeBlock(*entry);
    *entry = block;
    if (!shared)
        theOrganModel->SampleBytes +=
            static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
}

// The sample slot of the pipe that `reference` names; -1 when none.
int32_t TargetSlot(const wxString& reference)
{
    // ParsePipeRef gives the manual, the stop number from 1 and the pipe number from 1, so the
    // stop is looked up with s - 1 and the slot with p - 1. A missing stop, or a pipe past its
    // slot list, gives -1.
    int m = 0;
    int s = 0;
    int p = 0;
    if (!ParsePipeRef(reference, m, s, p, false))
        return -1;
    const OrgStop* target = PipeManagerStop(m, s - 1);
    return target != nullptr && p >= 1 ? At(target->sampleIndex, static_cast<size_t>(p - 1), -1)
                                       : -1;
}

// Exchanges the per-pipe tables of `a` and `b`, with the pipe count they
// are sized by: vectors trade their buffers, so nothing is copied or
// allocated and the exchange may run under the key path's lock. The rest of
// each stop (windchest, volume, pitch, release folders and limits, the
// amplitude and load tuning of the stop) stays its own. A per-pipe table
// added to the definition must be added here.
void SwapPipeTables(OrgStopCommon& a, OrgStopCommon& b)
{
    using std::swap;
    swap(a.NumberOfLogicalPipes, b.NumberOfLogicalPipes);
    swap(a.SinglePipe, b.SinglePipe);
    a.LoadCent.swap(b.LoadCent);
    a.PipeAmpli.swap(b.PipeAmpli);
    a.Pipe.swap(b.Pipe);
    a.ShortRelFile.swap(b.ShortRelFile);
    a.MidRelFile.swap(b.MidRelFile);
    a.LongRelFile.swap(b.LongRelFile);
    a.PipeShortRelLimit.swap(b.PipeShortRelLimit);
    a.PipeMidRelLimit.swap(b.PipeMidRelLimit);
    a.PipePanpot.swap(b.PipePanpot);
    a.PipeVolume.swap(b.PipeVolume);
    a.PipePitch.swap(b.PipePitch);
    a.PipeHFF.swap(b.PipeHFF);
    a.ADSR.swap(b.ADSR);
}

// After the pipe count changed from `before`: a stop whose pipes were all
// reachable from its keys keeps them so, and no key reaches past the last
// pipe, as after an addition or a deletion.
void SettleAccessiblePipes(OrgStopCommon& stop, int16_t before)
{
    // Example: pipes 5 to 24 reachable (first 5, count 20) and the count cut to 10 leaves first 5
    // and count 10 - 5 + 1 = 6. With first 1 and all 61 reachable, a cut to 58 makes 58 reachable.
    const int16_t m = stop.NumberOfLogicalPipes;
    if (stop.NumberOfAccessiblePipes == before && stop.FirstAccessiblePipeLogicalPipeNumber <= 1)
        stop.NumberOfAccessiblePipes = m;
    stop.FirstAccessiblePipeLogicalPipeNumber = std::max<int16_t>(
        1, std::min<int16_t>(stop.FirstAccessiblePipeLogicalPipeNumber, m));
    stop.NumberOfAccessiblePipes = std::max<int16_t>(
        0, std::min<int16_t>(stop.NumberOfAccessiblePipes,
                             static_cast<int16_t>(m - stop.FirstAccessiblePipeLogicalPipeNumber + 1)));
}

} // namespace

KeptPipeSettings KeepPipeSettings(const OrgStopCommon& stop, const std::vector<int>& pipes)
{
    KeptPipeSettings kept;
    // Negative pipes are skipped. A pipe past a list keeps that list's new-pipe value (empty text,
    // limit 0, amplitude 100, tuning 0), and every kept vector stays parallel to `pipes`.
    for (int pipe : pipes) {
        if (pipe < 0)
            continue;
        const size_t k = static_cast<size_t>(pipe);
        kept.pipes.push_back(k);
        kept.main.push_back(At(stop.Pipe, k, wxString()));
        kept.longFile.push_back(At(stop.LongRelFile, k, wxString()));
        kept.midFile.push_back(At(stop.MidRelFile, k, wxString()));
        kept.shortFile.push_back(At(stop.ShortRelFile, k, wxString()));
        kept.midLimit.push_back(At(stop.PipeMidRelLimit, k, int16_t{0}));
        kept.shortLimit.push_back(At(stop.PipeShortRelLimit, k, int16_t{0}));
        kept.amplitude.push_back(At(stop.PipeAmpli, k, int16_t{100}));
        kept.cents.push_back(At(stop.LoadCent, k, int16_t{0}));
    }
    return kept;
}

void RestorePipeSettings(OrgStopCommon& stop, const KeptPipeSettings& kept)
{
    // Texts go back without the lock. Put skips pipes that no longer exist, so a stop that shrank
    // since the settings were kept only gets its remaining pipes back.
    for (size_t i = 0; i < kept.pipes.size(); ++i) {
        const size_t k = kept.pipes[i];
        Put(stop.Pipe, k, kept.main[i]);
        Put(stop.LongRelFile, k, kept.longFile[i]);
        Put(stop.MidRelFile, k, kept.midFile[i]);
        Put(stop.ShortRelFile, k, kept.shortFile[i]);
    }
    // The key path reads the limits when a key is released.
    MidiLock lock;
    for (size_t i = 0; i < kept.pipes.size(); ++i) {
        const size_t k = kept.pipes[i];
        Put(stop.PipeMidRelLimit, k, kept.midLimit[i]);
        Put(stop.PipeShortRelLimit, k, kept.shortLimit[i]);
        Put(stop.PipeAmpli, k, kept.amplitude[i]);
        Put(stop.LoadCent, k, kept.cents[i]);
    }
}

int RepointReferences(int manual, int stopIndex, const std::vector<int>& rows,
                      const std::vector<wxString>& references,
                      const std::function<void(int)>& repointed)
{
    // A missing stop re-points nothing and answers 0.
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    if (stop == nullptr)
        return 0;
    int done = 0;
    // Rows and references are paired by position, and the surplus of the longer list is ignored.
    for (size_t k = 0; k < rows.size() && k < references.size(); ++k) {
        const int row = rows[k];
        int m = 0;
        int s = 0;
        int p = 0;
        // The last argument true asks for the check that TargetSlot's lookups skip; a text it
        // refuses ends the loop after the message.
        if (!ParsePipeRef(references[k], m, s, p, true)) {
            ShowEditorMessage(_("Invalid reference!"));
            break;
        }
        // Example: row 4 of stop index 2 on manual 1 refuses a text that names manual 1, stop 3,
        // pipe 5.
        if (m == manual && s == stopIndex + 1 && p == row + 1) {
            ShowEditorMessage(_("A pipe can not reference itself!"));
            break;
        }
        // A row outside the stop ends the loop with no message.
        if (row < 0 || static_cast<size_t>(row) >= stop->Pipe.size())
            break;
        const size_t r = static_cast<size_t>(row);
        // One store: a voice started from either slot finds its block whole.
        Put(stop->sampleIndex, r, TargetSlot(references[k]));
        stop->Pipe[r] = references[k];
        ++done;
        if (repointed)
            repointed(row);
    }
    return done;
}

bool RebuildPipes(OrgStop& stop, const std::vector<int>& rows,
                  const std::function<void(int)>& rebuilt)
{
    // Answers true at once: with nothing loaded, or no rows, there is no block to replace.
    if (!SamplesLoaded(stop) || rows.empty())
        return true;
    ShowToolbarStatus(_("Reloading pipes..."));
    bool built = true;
    const int n = static_cast<int>(rows.size());
    // The catch clears the status line and rethrows, so an exception from a build or from
    // reopening the sound does not leave "Reloading pipes..." shown.
    try {
        WithSoundClosed([&] {
            PipeLoader loader;
            loader.UseProgramSettings(OrganPath());
            SharedPipeBuilds builds(OrganPath());
            for (int k = 0; k < n && built; ++k) {
                // Example: with four rows the bar reads 0, 25, 50 and 75 before each row.
                ShowToolbarProgress(100 * k / n);
                const int row = rows[static_cast<size_t>(k)];
                // A row with no slot has no block to replace, so it is passed over and does not
                // count as a failure.
                if (At(stop.sampleIndex, static_cast<size_t>(row), int32_t{-1}) < 0)
                    continue;
                bool shared = false;
                PipeSample* block = builds.Build(loader, stop, row, shared);
                if (block == nullptr) {
                    ShowEditorMessage(loader.error);
                    built = false;
                    break;
                }
                // In place before the row is told: a block built is never lost.
                ReplaceBlock(stop, row, block, shared);
                if (rebuilt)
                    rebuilt(row);
            }
        });
    } catch (...) {
        ClearStatusText();
        throw;
    }
    ClearStatusText();
    return built;
}

bool SetReleaseFolder(OrgStop& stop, ReleaseKind kind, const wxString& folder)
{
    // Any kind other than Long and Mid selects the short folder.
    wxString& stored = kind == ReleaseKind::Long  ? stop.LongRelDir
                       : kind == ReleaseKind::Mid ? stop.MidRelDir
                                                  : stop.ShortRelDir;
    if (stored == folder)
        return false;
    stored = folder;
    return true;
}

bool RebuildForReleaseFolder(OrgStop& stop, ReleaseKind kind,
                             const std::function<void(int value, const wxString& text)>& step,
                             const std::function<void(int)>& rebuilt)
{
    if (!SamplesLoaded(stop))
        return true;
    bool built = true;
    const int pipes = stop.NumberOfLogicalPipes;
    WithSoundClosed([&] {
        PipeLoader loader;
        loader.UseProgramSettings(OrganPath());
        SharedPipeBuilds builds(OrganPath());
        for (int i = 0; i < pipes && built; ++i) {
            const size_t k = static_cast<size_t>(i);
            // References are skipped before their step is reported, so the step values seen can
            // jump past them.
            if (IsReference(stop, k))
                continue;
            step(i + 1, _("Loading ") + At(stop.Pipe, k, wxString()));
            // Files are resolved here only to learn whether the pipe names its own release file of
            // this kind; Build resolves them again when it makes a block.
            loader.ResolveFiles(stop, i);
            const bool own = kind == ReleaseKind::Long  ? loader.files.ownLongFile
                             : kind == ReleaseKind::Mid ? loader.files.ownMidFile
                                                        : loader.files.ownShortFile;
            // A pipe with its own file of this kind does not depend on the folder, and a pipe with
            // no slot has no block to replace.
            if (own || At(stop.sampleIndex, k, int32_t{-1}) < 0)
                continue;
            bool shared = false;
            PipeSample* block = builds.Build(loader, stop, i, shared);
            if (block == nullptr) {
                ShowEditorMessage(At(stop.Pipe, k, wxString()) + "\n" + loader.error);
                built = false;
                break;
            }
            ReplaceBlock(stop, i, block, shared);
            if (rebuilt)
                rebuilt(i);
        }
        // The last step is reported only when every pipe was built.
        if (built)
            step(pipes + 1, _("Restarting sound engine..."));
    });
    return built;
}

void ImportStopDefinition(int manual, int stopIndex, OrgStop& imported)
{
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    OrgModel* organ = theOrganModel;
    if (stop == nullptr || organ == nullptr)
        return;
    // Read from the stop before its tables change; the state flag itself is not exchanged with
    // `imported`.
    const bool loaded = SamplesLoaded(*stop);
    try {
        WithSoundClosed([&] {
            const int f = stop->NumberOfLogicalPipes;
            // Pipes go from the highest down, because each deletion renumbers only references to
            // pipes above it, and those pipes are already gone.
            for (int k = 1; k <= f; ++k) {
                const int pipe = f - k;
                ShowToolbarStatus(_("Deleting..."));
                // The deletion fills the first half of the bar: with 10 pipes, step k = 10 reads
                // 50.
                ShowToolbarProgress(100 * k / (2 * f));
                // When another pipe took over this pipe's files, the slot is left as it is for
                // that pipe, so it is neither freed nor cleared.
                const bool converted = FixReferencesOnDelete(manual, stopIndex, pipe);
                if (!converted && !IsReference(*stop, static_cast<size_t>(pipe)))
                    FreePipeSample(*stop, pipe);
                // The pipe's slot went back to the table (or to the pipe that
                // took its files over); it no longer holds a block of its own.
                if (!converted)
                    Put(stop->sampleIndex, static_cast<size_t>(pipe), int32_t{-1});
            }
            {
                // The key path reads the definition and the run-time lists.
                MidiLock lock;
                // Taken before the swap, so SettleAccessiblePipes can tell whether every old pipe
                // was reachable.
                const int16_t before = stop->NumberOfLogicalPipes;
                SwapPipeTables(*stop, imported);
                SettleAccessiblePipes(*stop, before);
                // The run-time lists move with the tables so that their sizes match the new pipe
                // count; `imported` receives the old ones.
                stop->sampleIndex.swap(imported.sampleIndex);
                stop->voiceSlot.swap(imported.voiceSlot);
                stop->soundingMark.swap(imported.soundingMark);
            }
            // A negative count is treated as no pipes.
            const size_t n = static_cast<size_t>(std::max<int16_t>(stop->NumberOfLogicalPipes, 0));
            if (loaded) {
                PipeLoader loader;
                loader.UseProgramSettings(OrganPath());
                SharedPipeBuilds builds(OrganPath());
                for (size_t k = 0; k < n; ++k) {
                    if (IsReference(*stop, k))
                        continue;
                    bool shared = false;
                    PipeSample* block = builds.Build(loader, *stop, static_cast<int>(k), shared);
                    if (block == nullptr) {
                        // The pipe stays silent; the others are still prepared.
                        ShowEditorMessage(At(stop->Pipe, k, wxString()) + "\n" + loader.error);
                        continue;
                    }
                    // Each built block takes the place at SampleCount and grows the table when it
                    // is full. Example: SampleCount 40 with 40 entries appends entry 40 and sets
                    // SampleCount to 41. sampleIndex is indexed directly, so the imported list
                    // must hold one entry per pipe.
                    const auto slot = static_cast<int32_t>(
                        std::min<size_t>(static_cast<size_t>(std::max(organ->SampleCount, 0)),
                                         organ->SampleTable.size()));
                    if (static_cast<size_t>(slot) == organ->SampleTable.size())
                        organ->SampleTable.push_back(nullptr);
                    organ->SampleTable[static_cast<size_t>(slot)] = block;
                    organ->SampleCount = slot + 1;
                    if (!shared)
                        organ->SampleBytes +=
                            static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
                    stop->sampleIndex[k] = slot;
                }
            }
            // References are pointed last, after every real pipe has its new slot, so a reference
            // into this same stop finds its target's slot.
            for (size_t k = 0; k < n; ++k)
                if (IsReference(*stop, k))
                    stop->sampleIndex[k] = TargetSlot(stop->Pipe[k]);
        });
    } catch (...) {
        // Clears "Deleting..." before the exception goes on.
        ClearStatusText();
        throw;
    }
    ClearStatusText();
}
