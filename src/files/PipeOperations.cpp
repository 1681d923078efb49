/*
 * Edits a stop's pipes in place and keeps the organ-wide sample table and references consistent
 * with them. ForEachReferenceTo walks every stop for references to one stop; the move and delete
 * fixes rewrite those texts before the pipes themselves are exchanged or removed. FreePipeSample
 * keeps the table dense by moving its last entry into the freed place and renumbering every slot
 * that pointed there. SetStopReleaseLimits splits blocks that carry different limits, and
 * SharedPipeBuilds caches builds by load-job key for one pass, which ReloadPipeSample and
 * ReloadAllPipes use. Changes the key path reads are made under MidiLock.
 */
#include "files/PipeOperations.h"

#include "files/OrgEditRules.h"
#include "files/OrgStatusLine.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "model/PipeRef.h"
#include "sound/OrgSound.h"
#include "sound/PipeFiles.h"
#include "sound/PipeLoadPool.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"

#include <wx/intl.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

// Swaps only when both entries exist, so a list shorter than the others is left unchanged at its
// missing end.
template <class T> void SwapEntries(std::vector<T>& values, size_t p, size_t q)
{
    if (p < values.size() && q < values.size())
        std::swap(values[p], values[q]);
}

// wxString::swap trades the two texts' storage rather than copying them.
void SwapTexts(std::vector<wxString>& values, size_t p, size_t q)
{
    if (p < values.size() && q < values.size())
        values[p].swap(values[q]);
}

bool SamplesLoaded(const OrgStop& stop)
{
    return (stop.state & OrgDrawstop::StateLoaded) != 0;
}

// A negative pipe or one past the slot list gives -1, the same value as a pipe that has no slot.
int32_t SlotOf(const OrgStop& stop, int pipe)
{
    return pipe >= 0 && static_cast<size_t>(pipe) < stop.sampleIndex.size()
               ? stop.sampleIndex[static_cast<size_t>(pipe)]
               : -1;
}

bool IsReferencePipe(const OrgStop& stop, size_t pipe)
{
    return pipe < stop.Pipe.size() && stop.Pipe[pipe].StartsWith("REF:");
}

// Calls `visit` (manual, stop number from 1, pipe index, stop) for every pipe
// of the organ whose main entry is a reference to the stop at `stopIndex` of
// `manual`, in manual, stop and pipe order, with the referenced pipe number.
template <class Visit> void ForEachReferenceTo(int manual, int stopIndex, Visit visit)
{
    // Manuals run from FirstManual to LastManual, clamped to 0..6, the range PipeManagerStop
    // accepts. The stop's own pipes are visited too.
    OrgModel* organ = theOrganModel;
    if (organ == nullptr)
        return;
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    for (int m = first; m <= last; ++m) {
        auto& stops = organ->Manuals[m].stops;
        for (size_t s = 0; s < stops.size(); ++s) {
            OrgStop* stop = stops[s].get();
            if (stop == nullptr)
                continue;
            for (size_t p = 0; p < stop->Pipe.size(); ++p) {
                int refManual = 0;
                int refStop = 0;
                int refPipe = 0;
                // Parsed without the range check. The stop number in the text counts from 1, so it
                // is compared with stopIndex + 1.
                if (!ParsePipeRef(stop->Pipe[p], refManual, refStop, refPipe, false) ||
                    refManual != manual || refStop != stopIndex + 1)
                    continue;
                visit(m, static_cast<int>(s) + 1, p, *stop, refPipe);
            }
        }
    }
}

template <class T> void CopyEntry(std::vector<T>& values, size_t to, size_t from)
{
    if (to < values.size() && from < values.size())
        values[to] = values[from];
}

} // namespace

// Null when no organ is open, for a manual outside 0..6, or for a stop index that is negative or
// past the manual's stops; stop indices count from 0.
OrgStop* PipeManagerStop(int manual, int stopIndex)
{
    OrgModel* organ = theOrganModel;
    if (organ == nullptr || manual < 0 || manual > 6 || stopIndex < 0)
        return nullptr;
    auto& stops = organ->Manuals[manual].stops;
    return static_cast<size_t>(stopIndex) < stops.size()
               ? stops[static_cast<size_t>(stopIndex)].get()
               : nullptr;
}

void ExchangePipes(OrgStop& stop, int p, int q)
{
    // Negative indices do nothing. An index past one list leaves that list unchanged while the
    // others still swap; the voice slots and sounding marks are not exchanged.
    if (p < 0 || q < 0)
        return;
    const size_t a = static_cast<size_t>(p);
    const size_t b = static_cast<size_t>(q);
    // The key path reads the slots and the envelope words; swaps allocate nothing.
    MidiLock lock;
    SwapEntries(stop.sampleIndex, a, b);
    SwapEntries(stop.PipeVolume, a, b);
    SwapEntries(stop.PipePanpot, a, b);
    SwapEntries(stop.PipePitch, a, b);
    SwapEntries(stop.PipeHFF, a, b);
    SwapTexts(stop.Pipe, a, b);
    SwapTexts(stop.LongRelFile, a, b);
    SwapTexts(stop.MidRelFile, a, b);
    SwapTexts(stop.ShortRelFile, a, b);
    SwapEntries(stop.PipeMidRelLimit, a, b);
    SwapEntries(stop.PipeShortRelLimit, a, b);
    SwapEntries(stop.PipeAmpli, a, b);
    SwapEntries(stop.LoadCent, a, b);
    SwapEntries(stop.ADSR, a, b);
}

void FixReferencesOnMove(int manual, int stopIndex, int pipe, int step)
{
    // Example: moving pipe index 4 by step -1 gives t = 5, so references to pipe 5 now name 4 and
    // those to 4 name 5, following the exchange that comes after.
    const int t = pipe + 1;
    ForEachReferenceTo(manual, stopIndex, [&](int, int, size_t p, OrgStop& holder, int r) {
        if (r == t)
            holder.Pipe[p] = FormatPipeRef(manual, stopIndex + 1, t + step);
        else if (r == t + step)
            holder.Pipe[p] = FormatPipeRef(manual, stopIndex + 1, t);
    });
}

bool FixReferencesOnDelete(int manual, int stopIndex, int pipe)
{
    OrgStop* deleted = PipeManagerStop(manual, stopIndex);
    // Answers false and changes nothing for a missing stop or a pipe outside its main list.
    if (deleted == nullptr || pipe < 0 || static_cast<size_t>(pipe) >= deleted->Pipe.size())
        return false;
    const size_t from = static_cast<size_t>(pipe);
    const int t = pipe + 1;
    bool converted = false;
    int keptManual = 0;
    int keptStop = 0;
    int keptPipe = 0;
    // References to pipes above the deleted one move down by one. The first reference to it, in
    // manual, stop and pipe order, becomes a real pipe, and every later one is pointed at that new
    // pipe.
    ForEachReferenceTo(manual, stopIndex, [&](int m, int s, size_t p, OrgStop& holder, int r) {
        if (r > t) {
            holder.Pipe[p] = FormatPipeRef(manual, stopIndex + 1, r - 1);
        } else if (r == t && !converted) {
            // Takes over the main entry, the three release files and both limits; amplitude,
            // tuning and the holder's slot stay as they were, so the holder keeps the slot it
            // sounded as a reference.
            holder.Pipe[p] = deleted->Pipe[from];
            if (p < holder.LongRelFile.size() && from < deleted->LongRelFile.size())
                holder.LongRelFile[p] = deleted->LongRelFile[from];
            if (p < holder.MidRelFile.size() && from < deleted->MidRelFile.size())
                holder.MidRelFile[p] = deleted->MidRelFile[from];
            if (p < holder.ShortRelFile.size() && from < deleted->ShortRelFile.size())
                holder.ShortRelFile[p] = deleted->ShortRelFile[from];
            if (p < holder.PipeMidRelLimit.size() && from < deleted->PipeMidRelLimit.size())
                holder.PipeMidRelLimit[p] = deleted->PipeMidRelLimit[from];
            if (p < holder.PipeShortRelLimit.size() && from < deleted->PipeShortRelLimit.size())
                holder.PipeShortRelLimit[p] = deleted->PipeShortRelLimit[from];
            converted = true;
            keptManual = m;
            keptStop = s;
            keptPipe = static_cast<int>(p) + 1;
            // A new real pipe later in the same stop moves down with the
            // deletion; the references to it must follow.
            if (m == manual && s == stopIndex + 1 && keptPipe > t)
                --keptPipe;
        } else if (r == t) {
            holder.Pipe[p] = FormatPipeRef(keptManual, keptStop, keptPipe);
        }
    });
    // True tells the caller that the pipe's block now belongs to the converted holder and must not
    // be freed.
    return converted;
}

void FreePipeSample(OrgStop& stop, int pipe)
{
    OrgModel* organ = theOrganModel;
    const int32_t s = SlotOf(stop, pipe);
    // Nothing is freed for a stop whose samples are not loaded or for a pipe with no slot.
    if (organ == nullptr || !SamplesLoaded(stop) || s < 0)
        return;
    // The highest used slot: the smaller of SampleCount and the table size, minus one.
    const int32_t last =
        std::min<int32_t>(organ->SampleCount, static_cast<int32_t>(organ->SampleTable.size())) - 1;
    if (s > last)
        return;
    // Example: with SampleCount 10, freeing slot 3 moves entry 9 into 3, clears 9 and sets
    // SampleCount to 9.
    organ->SampleCount = last;
    auto& table = organ->SampleTable;
    PipeSample* gone = table[static_cast<size_t>(s)];
    // Freeing the last slot itself leaves it empty.
    table[static_cast<size_t>(s)] = table[static_cast<size_t>(last)];
    table[static_cast<size_t>(last)] = nullptr;
    ReleaseTableEntry(gone, organ->SampleBytes);
    const int first = std::max<int>(organ->FirstManual, 0);
    const int lastManual = std::min<int>(organ->LastManual, 6);
    // Every pipe of every stop that sounded the moved slot is renumbered to its new place; the
    // freed pipe's own slot number is left to the caller.
    for (int m = first; m <= lastManual; ++m)
        for (const auto& other : organ->Manuals[m].stops)
            if (other != nullptr)
                for (int32_t& slot : other->sampleIndex)
                    if (slot == last)
                        slot = s;
}

bool MovePipes(int manual, int stopIndex, std::vector<bool>& selected, int step,
               const std::function<bool()>& confirm,
               const std::function<void(int p, int q)>& exchanged)
{
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    // A missing stop counts as completed.
    if (stop == nullptr)
        return true;
    const int n = std::min<int>(stop->NumberOfLogicalPipes, static_cast<int>(selected.size()));
    // A sounding stop is switched off for the moves and switched on again afterwards, also when
    // confirm declines part way.
    const bool sounding = (stop->state & OrgDrawstop::StateSounding) != 0;
    if (sounding)
        stop->SetSounding(false);
    bool completed = true;
    auto exchange = [&](int p, int q) {
        // Asked before every single exchange; a refusal stops the sweep and makes MovePipes answer
        // false.
        if (!confirm()) {
            completed = false;
            return;
        }
        // References are fixed before the exchange while the pipe numbers still hold their old
        // meaning.
        FixReferencesOnMove(manual, stopIndex, p, q - p);
        ExchangePipes(*stop, p, q);
        if (exchanged)
            exchanged(p, q);
        // The flag moves with the pipe. Example: step -1 with rows 1 and 2 selected swaps 1 with 0
        // and then 2 with 1, leaving rows 0 and 1 selected.
        selected[static_cast<size_t>(p)] = selected[static_cast<size_t>(q)];
        selected[static_cast<size_t>(q)] = true;
    };
    // Moving up sweeps from the top and moving down from the bottom, so a run of selected pipes
    // moves one place each instead of being carried along.
    if (step < 0) {
        for (int x = 0; x + 1 < n && completed; ++x)
            if (selected[static_cast<size_t>(x + 1)])
                exchange(x + 1, x);
    } else {
        for (int x = n - 1; x >= 1 && completed; --x)
            if (selected[static_cast<size_t>(x - 1)])
                exchange(x - 1, x);
    }
    if (sounding)
        stop->SetSounding(true);
    return completed;
}

void SetStopReleaseLimits(OrgStop& stop, int midLimit, int shortLimit, const wxString& basePath)
{
    OrgModel* organ = theOrganModel;
    {
        // The stop's own limits change under the lock first; the block work below runs only for a
        // loaded stop.
        MidiLock lock;
        stop.MidRelLimit = static_cast<int16_t>(midLimit);
        stop.ShortRelLimit = static_cast<int16_t>(shortLimit);
    }
    if (organ == nullptr || !SamplesLoaded(stop))
        return;
    // The slots of the stop's real pipes by the block they sound, each with
    // the limits it takes now (a slot that two pipes sound takes the later
    // pipe's).
    using Limits = std::pair<int32_t, int32_t>;
    // Keyed by block and then by slot, so that slots come in ascending order; each slot holds the
    // limits its pipe's resolved files give.
    std::map<PipeSample*, std::map<size_t, Limits>> uses;
    const int pipes = stop.NumberOfLogicalPipes;
    for (int p = 0; p < pipes; ++p) {
        const int32_t slot = SlotOf(stop, p);
        if (IsReferencePipe(stop, static_cast<size_t>(p)) || slot < 0 ||
            static_cast<size_t>(slot) >= organ->SampleTable.size())
            continue;
        PipeSample* block = organ->SampleTable[static_cast<size_t>(slot)];
        if (block == nullptr)
            continue;
        PipeFiles files;
        files.Resolve(stop, p, basePath);
        uses[block][static_cast<size_t>(slot)] = {files.midLimit, files.shortLimit};
    }
    for (const auto& [block, slots] : uses) {
        // A block that slots of other stops share keeps its limits for them;
        // these slots move to a copy. One used by this stop alone takes the
        // limits of its first slot in place, so that no block a voice may be
        // playing is freed here.
        const bool ownedHere = PipeSampleUsers(block) == static_cast<int>(slots.size());
        const Limits inPlace = ownedHere ? slots.begin()->second : Limits{-1, -1};
        std::map<Limits, PipeSample*> copies;
        for (const auto& [slot, limits] : slots) {
            if (ownedHere && limits == inPlace)
                continue;
            // One copy per distinct pair of limits: the first slot creates it and counts its
            // bytes, and later slots add a use.
            PipeSample*& copy = copies[limits];
            if (copy == nullptr) {
                copy = CopyPipeSample(*block);
                if (copy == nullptr)
                    continue; // no memory: the slot keeps its old limits
                copy->midReleaseLimit = limits.first;
                copy->shortReleaseLimit = limits.second;
                organ->SampleBytes +=
                    static_cast<int64_t>(PipeSampleAllocationSize(copy->dataLength));
            } else {
                SharePipeSample(copy);
            }
            {
                MidiLock lock;
                // The table entry changes under the lock because a key may start a voice from it
                // at any time.
                organ->SampleTable[slot] = copy;
            }
            // Other users keep the block: it is never freed here.
            ReleasePipeSample(block);
        }
        if (ownedHere) {
            // The key path reads both limits of a block when a key is released.
            MidiLock lock;
            block->midReleaseLimit = inPlace.first;
            block->shortReleaseLimit = inPlace.second;
        }
    }
}

void SetStopLoadValues(OrgStop& stop, int amplitude, int loadCent)
{
    MidiLock lock;
    // Only the stop's values change; no block is built anew here.
    stop.AmplitudeLevel = static_cast<int16_t>(amplitude);
    stop.StopLoadCent = loadCent;
}

wxString SharedPipeBuilds::KeyOf(const OrgStop& stop, int pipe) const
{
    // Two pipes give the same key when their resolved files, load tuning and percussive switch
    // agree, and so can share one block.
    PipeLoadJob job;
    job.files.Resolve(stop, pipe, organPath_);
    job.cents = stop.LoadCentsOf(pipe);
    job.percussive = stop.Percussive;
    return PipeLoadJobKey(job);
}

PipeSample* SharedPipeBuilds::Share(const OrgStop& stop, int pipe)
{
    // A hit adds a use to the cached block; a miss gives null.
    const auto found = built_.find(KeyOf(stop, pipe));
    return found != built_.end() ? SharePipeSample(found->second) : nullptr;
}

void SharedPipeBuilds::Keep(const OrgStop& stop, int pipe, PipeSample* block)
{
    // emplace keeps the first block stored under a key, so a later build with the same key does
    // not replace it.
    if (block != nullptr)
        built_.emplace(KeyOf(stop, pipe), block);
}

PipeSample* SharedPipeBuilds::Build(PipeLoader& loader, const OrgStop& stop, int pipe, bool& shared)
{
    // `shared` tells the caller that the block's bytes are counted already, so that SampleBytes
    // grows once per block.
    PipeSample* block = Share(stop, pipe);
    shared = block != nullptr;
    if (shared)
        return block;
    loader.ResolveFiles(stop, pipe);
    block = loader.Build(0, stop.LoadCentsOf(pipe), stop.Percussive);
    Keep(stop, pipe, block);
    return block;
}

bool ReloadPipeSample(OrgStop* stop, int pipe, SharedPipeBuilds* shared)
{
    OrgModel* organ = theOrganModel;
    if (organ == nullptr || stop == nullptr || pipe < 0)
        return false;
    // Read before the sound is closed; the build does not depend on it.
    const int32_t slot = SlotOf(*stop, pipe);

    OrgSound* sound = theSound;
    // The sound is closed only when it is on, and it is restarted only in that case.
    const bool sounding = sound != nullptr && sound->organSounding.load();
    // Closed only while the pipe's sample is rebuilt: a recording goes on.
    if (sounding)
        sound->CloseAllSounds(RecordingOnClose::Keep);

    PipeLoader loader;
    loader.UseProgramSettings(organ->DispositionPath);
    SharedPipeBuilds own(organ->DispositionPath);
    bool counted = false;
    PipeSample* block = (shared != nullptr ? *shared : own).Build(loader, *stop, pipe, counted);
    bool built = block != nullptr;
    if (!built) {
        ShowEditorMessage(_("Pipe load error: ") + loader.files.mainPath + "\n" + loader.error);
    } else if (slot < 0 || static_cast<size_t>(slot) >= organ->SampleTable.size()) {
        // The pipe has no place in the table to take the block.
        ReleasePipeSample(block);
        built = false;
    } else {
        PipeSample*& entry = organ->SampleTable[static_cast<size_t>(slot)];
        // The old entry is released before the new block takes its place; the bytes grow only for
        // a block that is not shared.
        ReleaseTableEntry(entry, organ->SampleBytes);
        entry = block;
        if (!counted)
            organ->SampleBytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
    }
    if (sounding)
        sound->RestartSound();
    return built;
}

bool ReloadAllPipes(OrgStop& stop)
{
    // Answers true at once when nothing is loaded.
    if (!SamplesLoaded(stop))
        return true;
    ShowToolbarStatus(_("Reloading..."));
    ShowToolbarProgress(0);
    bool built = true;
    const int pipes = stop.NumberOfLogicalPipes;
    WithSoundClosed([&] {
        OrgModel* organ = theOrganModel;
        SharedPipeBuilds shared(organ != nullptr ? organ->DispositionPath : wxString());
        // References and pipes with no slot are skipped, and the pass stops at the first pipe that
        // fails.
        for (int i = 0; i < pipes && built; ++i) {
            if (IsReferencePipe(stop, static_cast<size_t>(i)) || SlotOf(stop, i) < 0)
                continue;
            // Example: with 61 pipes, pipe index 30 shows 30 * 100 / 61 = 49.
            ShowToolbarProgress(i * 100 / pipes);
            built = ReloadPipeSample(&stop, i, &shared);
        }
    });
    ClearStatusText();
    return built;
}

void ClearStatusText()
{
    // An empty text clears the toolbar's status at the end of each pass.
    ShowToolbarStatus(wxString());
}
