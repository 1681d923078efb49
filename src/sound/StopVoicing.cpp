/*
 * Edits the voicing of one stop, its manual and its windchest group in the organ model, and pushes
 * each change into the pipes that sound now. Setters take the MIDI lock, write the model, mark
 * what they wrote, then call RewriteVoice, which writes only the voice fields that change affects.
 * Keep snapshots the model and clears the marks. Restore compares the model against that snapshot
 * and replays only what differs or was marked. The constructor runs Keep once, so Restore always
 * has a snapshot.
 */
#include "sound/StopVoicing.h"

#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeVoice.h"

#include <algorithm>
#include <mutex>

int PanToPercent(int pan)
{
    // Rounds to nearest, for example 64 gives 6463 / 127 = 50 and 127 gives 100.
    return (pan * 100 + 63) / 127;
}

int PercentToPan(int percent)
{
    // Inverse rounding: 50 gives 6400 / 100 = 64, so the centre survives a round trip.
    return (percent * 127 + 50) / 100;
}

namespace {

template <typename T> T At(const std::vector<T>& table, int index, T fallback)
{
    // An index outside the table reads as the fallback, so short per-pipe tables act as default
    // values.
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)]
                                                                    : fallback;
}

template <typename T> void Put(std::vector<T>& table, int index, int value)
{
    // Writes outside the table are dropped silently.
    if (index >= 0 && static_cast<size_t>(index) < table.size())
        table[static_cast<size_t>(index)] = static_cast<T>(value);
}

int32_t Gain(int manualVolume, int pipeVolume, int stopVolume)
{
    // 64-bit product, because three int volumes can exceed 32 bits. At 100 % each it is 1000000,
    // which the mixer treats as unity.
    const int64_t gain = int64_t(manualVolume) * pipeVolume * stopVolume;
    return static_cast<int32_t>(std::clamp<int64_t>(gain, 0, INT32_MAX));
}

// Which voice fields a rewrite sets.
enum : unsigned { SetGain = 1, SetPan = 2, SetPitch = 4, SetFilter = 8 };

// Writes the fields of `fields` into the voice sounding `pipe` of `stop`, if
// it has one: the stop's pipes are loaded, the pipe has a sample and its
// voice still belongs to it. Under the group's lock, which the renderer holds
// while it mixes the group and hands ended voices back.
void RewriteVoice(OrgStop& stop, int pipe, unsigned fields, int32_t gain, int32_t pan,
                  int32_t pitchStep, int32_t filter)
{
    OrgSound* engine = theSound;
    // An unloaded stop has no voices to rewrite.
    if (!engine || !(stop.state & OrgDrawstop::StateLoaded) || pipe < 0)
        return;
    const size_t p = static_cast<size_t>(pipe);
    // A missing sample index reads as -1, meaning the pipe has no sample.
    if (p >= stop.voiceSlot.size() || At<int32_t>(stop.sampleIndex, pipe, -1) < 0)
        return;
    // A group number out of range locks the first or last group's mutex rather than indexing past
    // the array.
    const int group = std::clamp<int>(stop.WindchestGroup, 0, OrgSound::GroupCount - 1);
    std::lock_guard<std::mutex> lock(engine->groupLocks[group]);
    PipeVoice* voice = stop.voiceSlot[p];
    // A slot can still point at a voice the renderer has handed back or given to another pipe;
    // only a voice whose ownerSlot is this slot is written.
    if (!voice || voice->ownerSlot != &stop.voiceSlot[p] || !voice->sample)
        return;
    if (fields & SetGain)
        voice->volume = gain;
    if (fields & SetPan)
        voice->pan = std::clamp<int32_t>(pan, 0, 127);
    if (fields & SetPitch)
        voice->pitchStep = pitchStep;
    if (fields & SetFilter)
        voice->filter = filter;
}

} // namespace

bool StopVoicing::Find(int manual, int stop, OrgManual*& m, OrgStop*& s, OrgWindchest*& w)
{
    m = nullptr;
    s = nullptr;
    w = nullptr;
    OrgModel* organ = theOrganModel;
    // The sizeof operands are not evaluated, so this is fine even when organ is null.
    constexpr int manualSlots = static_cast<int>(sizeof(organ->Manuals) / sizeof(organ->Manuals[0]));
    if (!organ || manual < 0 || manual >= manualSlots)
        return false;
    OrgManual& chosen = organ->Manuals[manual];
    if (stop < 0 || static_cast<size_t>(stop) >= chosen.stops.size() || !chosen.stops[stop])
        return false;
    m = &chosen;
    s = chosen.stops[static_cast<size_t>(stop)].get();
    const int group = s->WindchestGroup;
    // A group naming no windchest record leaves w null but still finds the stop.
    if (group >= 0 && static_cast<size_t>(group) < organ->Windchests.size())
        w = organ->Windchests[static_cast<size_t>(group)].get();
    return true;
}

StopVoicing::StopVoicing(OrgManual& manual, OrgStop& stop, OrgWindchest* windchest)
    : manual_(manual), stop_(stop), windchest_(windchest)
{
    // For example firstMidiNote 36, pipe number 1 and key number 13 give 48 for pipe 0.
    firstNote_ = manual.firstMidiNote - stop.FirstAccessiblePipeLogicalPipeNumber +
                 stop.FirstAccessiblePipeLogicalKeyNumber;
    Keep();
}

int StopVoicing::PipeCount() const
{
    return std::max(0, static_cast<int>(stop_.NumberOfLogicalPipes));
}

wxString StopVoicing::ManualName() const
{
    return manual_.name;
}

wxString StopVoicing::StopName() const
{
    return stop_.GetPlainName();
}

int StopVoicing::WindchestNumber() const
{
    return stop_.WindchestGroup;
}

PipeVoicing StopVoicing::Pipe(int pipe) const
{
    PipeVoicing v;
    // These fallbacks match PipeVoicing's defaults, so a pipe missing from the tables compares
    // equal to an untouched one.
    v.volume = At<int16_t>(stop_.PipeVolume, pipe, 100);
    v.pan = At<int16_t>(stop_.PipePanpot, pipe, 64);
    v.pitch = At<int16_t>(stop_.PipePitch, pipe, 0);
    v.filter = At<int16_t>(stop_.PipeHFF, pipe, 1);
    return v;
}

int StopVoicing::ManualVolume() const
{
    return manual_.volume;
}

int StopVoicing::WindchestPan() const
{
    return windchest_ ? windchest_->Panpot.Load() : 64;
}

int StopVoicing::StopVolume() const
{
    return stop_.StopVolume;
}

int StopVoicing::StopPitch() const
{
    return stop_.StopPitch;
}

void StopVoicing::SetPipe(int pipe, const PipeVoicing& values)
{
    // Pipes beyond NumberOfLogicalPipes are ignored.
    if (pipe < 0 || pipe >= PipeCount())
        return;
    MidiLock lock;
    Put(stop_.PipeVolume, pipe, values.volume);
    Put(stop_.PipePanpot, pipe, values.pan);
    Put(stop_.PipePitch, pipe, values.pitch);
    Put(stop_.PipeHFF, pipe, values.filter);
    // touched_ was sized at the last Keep, so the bounds check guards against a count that changed
    // since then.
    if (static_cast<size_t>(pipe) < touched_.size())
        touched_[static_cast<size_t>(pipe)] = true;
    // This runs still under the same lock, so a PlayPipe in between sees either all the old values
    // or all the new ones.
    RewritePipeVoice(pipe);
}

void StopVoicing::RewritePipeVoice(int pipe)
{
    const PipeVoicing v = Pipe(pipe);
    // Pitch is the sum of pipe and stop cents, for example 5 and -12 give -7.
    RewriteVoice(stop_, pipe, SetGain | SetPan | SetPitch | SetFilter,
                 Gain(manual_.volume, v.volume, stop_.StopVolume), v.pan,
                 CentsToPitchDelta(v.pitch + stop_.StopPitch), v.filter);
}

void StopVoicing::RewriteStopVoices(OrgStop& stop)
{
    // Only gain and pitch depend on stop values; pan and filter are left as they are.
    for (int pipe = 0; pipe < stop.NumberOfLogicalPipes; ++pipe)
        RewriteVoice(stop, pipe, SetGain | SetPitch,
                     Gain(manual_.volume, At<int16_t>(stop.PipeVolume, pipe, 100), stop.StopVolume),
                     0, CentsToPitchDelta(At<int16_t>(stop.PipePitch, pipe, 0) + stop.StopPitch), 0);
}

void StopVoicing::SetManualVolume(int volume)
{
    MidiLock lock;
    manual_.volume = static_cast<int16_t>(volume);
    manualTouched_ = true;
    // Every stop of the manual sounds through its volume.
    for (const auto& stop : manual_.stops)
        if (stop)
            for (int pipe = 0; pipe < stop->NumberOfLogicalPipes; ++pipe)
                RewriteVoice(*stop, pipe, SetGain,
                             Gain(manual_.volume, At<int16_t>(stop->PipeVolume, pipe, 100),
                                  stop->StopVolume),
                             0, 0, 0);
}

void StopVoicing::SetWindchestPan(int pan)
{
    // No voice is rewritten, because the pan is read anew at each block.
    if (windchest_)
        windchest_->Panpot.Store(std::clamp(pan, 0, 127));
}

void StopVoicing::SetStopVolume(int volume)
{
    MidiLock lock;
    stop_.StopVolume = volume;
    stopTouched_ = true;
    RewriteStopVoices(stop_);
}

void StopVoicing::SetStopPitch(int cents)
{
    MidiLock lock;
    stop_.StopPitch = cents;
    stopTouched_ = true;
    RewriteStopVoices(stop_);
}

void StopVoicing::Keep()
{
    // kept_ and touched_ are resized to the current pipe count, which fixes the range Restore
    // walks.
    kept_.assign(static_cast<size_t>(PipeCount()), PipeVoicing());
    for (int pipe = 0; pipe < PipeCount(); ++pipe)
        kept_[static_cast<size_t>(pipe)] = Pipe(pipe);
    touched_.assign(kept_.size(), false);
    keptManualVolume_ = ManualVolume();
    keptWindchestPan_ = WindchestPan();
    keptStopVolume_ = StopVolume();
    keptStopPitch_ = StopPitch();
    manualTouched_ = stopTouched_ = false;
}

void StopVoicing::Restore()
{
    // A touched volume is rewritten even when equal, so voices get the kept gain.
    if (manualTouched_ || ManualVolume() != keptManualVolume_)
        SetManualVolume(keptManualVolume_);
    if (WindchestPan() != keptWindchestPan_)
        SetWindchestPan(keptWindchestPan_);
    const bool stopChanged =
        stopTouched_ || StopVolume() != keptStopVolume_ || StopPitch() != keptStopPitch_;
    if (stopChanged) {
        // Stop values are written back here without rewriting voices; the pipe loop below does
        // that once per pipe.
        MidiLock lock;
        stop_.StopVolume = keptStopVolume_;
        stop_.StopPitch = keptStopPitch_;
    }
    for (int pipe = 0; pipe < PipeCount(); ++pipe) {
        const size_t p = static_cast<size_t>(pipe);
        // A changed or touched pipe goes through SetPipe, which also applies the restored stop
        // values. An unchanged pipe needs a rewrite only when the stop values moved.
        if (Pipe(pipe) != kept_[p] || touched_[p])
            SetPipe(pipe, kept_[p]);
        else if (stopChanged) {
            MidiLock lock;
            RewritePipeVoice(pipe);
        }
    }
    // SetPipe marked the pipes it restored, so the marks are cleared again at the end.
    touched_.assign(kept_.size(), false);
    manualTouched_ = stopTouched_ = false;
}
