#include "files/PipeAdditions.h"

#include "files/OrgEditRules.h"
#include "files/OrgStatusLine.h"
#include "files/PipeOperations.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgUtil.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "model/PipeRef.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// Calls `visit` (list, value of a new pipe) for every per-pipe list of the
// stop, the run-time lists included.
template <class Visit> void ForEachPipeList(OrgStop& s, Visit visit)
{
    visit(s.PipeVolume, int16_t{100});
    visit(s.PipePanpot, int16_t{64});
    visit(s.PipePitch, int16_t{0});
    visit(s.PipeHFF, int16_t{1});
    visit(s.sampleIndex, int32_t{-1});
    visit(s.soundingMark, int16_t{0});
    visit(s.voiceSlot, static_cast<PipeVoice*>(nullptr));
    visit(s.LoadCent, int16_t{0});
    visit(s.PipeAmpli, int16_t{100});
    visit(s.ADSR, uint32_t{0});
    visit(s.PipeMidRelLimit, int16_t{0});
    visit(s.PipeShortRelLimit, int16_t{0});
    visit(s.Pipe, wxString());
    visit(s.LongRelFile, wxString());
    visit(s.MidRelFile, wxString());
    visit(s.ShortRelFile, wxString());
}

// Applies `edit` (list, new-pipe value) to copies of every per-pipe list and
// puts the copies in place under the MIDI lock, which the key path holds
// while it reads the lists: the lock is never held across an allocation and
// the old lists are freed after it.
template <class Edit> void ReshapePipeLists(OrgStop& stop, Edit edit)
{
    std::vector<std::function<void()>> swaps;
    std::vector<std::shared_ptr<void>> copies;
    ForEachPipeList(stop, [&](auto& list, auto value) {
        using List = std::decay_t<decltype(list)>;
        auto copy = std::make_shared<List>(list);
        edit(*copy, value);
        swaps.push_back([&list, copy] { list.swap(*copy); });
        copies.push_back(copy);
    });
    MidiLock lock;
    for (const auto& swap : swaps)
        swap();
}

// Ends the toolbar's text and progress on every way out, an exception included.
struct StatusCleared {
    StatusCleared() = default;
    StatusCleared(const StatusCleared&) = delete;
    StatusCleared& operator=(const StatusCleared&) = delete;
    ~StatusCleared() { ClearStatusText(); }
};

void ShowStep(const wxString& text, int percent)
{
    ShowToolbarStatus(text);
    ShowToolbarProgress(percent);
}

// Makes room for `count` more blocks beyond the table's count; the slots in
// use keep their blocks, the new ones are empty.
void GrowSampleTable(OrgModel& organ, size_t count)
{
    const size_t needed = static_cast<size_t>(std::max<int32_t>(organ.SampleCount, 0)) + count;
    if (organ.SampleTable.size() >= needed)
        return;
    std::vector<PipeSample*> grown(needed, nullptr);
    std::copy(organ.SampleTable.begin(), organ.SampleTable.end(), grown.begin());
    MidiLock lock;
    organ.SampleTable.swap(grown);
}

// The stop counts `count` pipes; read by the key path.
void SetPipeCount(OrgStop& stop, int count)
{
    MidiLock lock;
    stop.NumberOfLogicalPipes = static_cast<int16_t>(count);
}

// A stop whose pipes were all accessible before pipe `k` came keeps them so.
void AccessNewPipe(OrgStop& stop, int k)
{
    MidiLock lock;
    if (stop.NumberOfAccessiblePipes == k)
        stop.NumberOfAccessiblePipes = static_cast<int16_t>(k + 1);
}

// Cuts the stop back to its first `count` pipes after an addition failed.
void KeepAddedPipes(OrgStop& stop, int count)
{
    SetPipeCount(stop, count);
    KeepPipes(stop, static_cast<size_t>(count));
}

// What both additions share: with the toolbar showing each step and the
// sound closed, the stop's lists grow by `n` new pipes, `prepare` runs once,
// and `addOne(i, k)` makes the i-th new pipe, pipe k, answering false to end
// the addition there (having cut the stop back itself). A throw cuts the stop
// back to the pipes made before it. `added` hears each pipe made. Answers
// how many were made.
template <class Prepare, class AddOne>
int AddPipesSoundClosed(OrgStop& stop, int n, Prepare prepare, AddOne addOne,
                        const std::function<void(int pipe)>& added)
{
    const int p0 = std::max<int>(stop.NumberOfLogicalPipes, 0);
    int done = 0;
    StatusCleared cleared;
    ShowStep(_("Stoping sound engine..."), 0);
    WithSoundClosed([&] {
        ShowStep(_("Copying data structures..."), 1);
        AppendNewPipes(stop, static_cast<size_t>(n));
        prepare();
        try {
            for (int i = 0; i < n; ++i) {
                const int k = p0 + i;
                if (!addOne(i, k))
                    return;
                AccessNewPipe(stop, k);
                ++done;
                if (added)
                    added(k);
            }
        } catch (...) {
            KeepAddedPipes(stop, p0 + done);
            throw;
        }
        ShowStep(_("Restarting sound engine..."), 100);
    });
    return done;
}

} // namespace

PipeSample* MakePipeBlock(const OrgStop& stop, int pipe, wxString& error)
{
    OrgModel* organ = theOrganModel;
    PipeLoader loader;
    loader.UseProgramSettings(organ != nullptr ? organ->DispositionPath : wxString());
    loader.ResolveFiles(stop, pipe);
    PipeSample* block = loader.Build(0, stop.LoadCentsOf(pipe), stop.Percussive);
    if (block == nullptr)
        error = loader.error;
    return block;
}

bool AcceptPipeCount(const OrgStop& stop, size_t count)
{
    if (static_cast<size_t>(std::max<int>(stop.NumberOfLogicalPipes, 0)) + count <=
        static_cast<size_t>(MaxLogicalPipes))
        return true;
    RefuseAtLimit(_("The total number of logical pipes can not be more than %d!"), MaxLogicalPipes);
    return false;
}

void AppendNewPipes(OrgStop& stop, size_t count)
{
    ReshapePipeLists(stop,
                     [count](auto& list, auto value) { list.resize(list.size() + count, value); });
}

void KeepPipes(OrgStop& stop, size_t count)
{
    ReshapePipeLists(stop, [count](auto& list, auto value) {
        list.resize(std::min(list.size(), count), value);
    });
}

void RemovePipeEntries(OrgStop& stop, int pipe)
{
    if (pipe < 0)
        return;
    const size_t at = static_cast<size_t>(pipe);
    ReshapePipeLists(stop, [at](auto& list, auto) {
        if (at < list.size())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    });
}

int AddPipeFiles(int manual, int stopIndex, std::vector<wxString> paths,
                 const std::function<void(int pipe)>& added, const PipeBlockMaker& make)
{
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    OrgModel* organ = theOrganModel;
    if (stop == nullptr || organ == nullptr || paths.empty())
        return 0;
    // Names in the order of their character codes: capitals first.
    std::sort(paths.begin(), paths.end(), [](const wxString& a, const wxString& b) {
        return a.ToStdWstring() < b.ToStdWstring();
    });
    const int n = static_cast<int>(paths.size());
    const wxString folder = wxFileName(organ->DispositionPath).GetPath();
    int32_t s0 = 0;
    SharedPipeBuilds builds(organ->DispositionPath);
    const auto prepare = [&] {
        GrowSampleTable(*organ, paths.size());
        s0 = organ->SampleCount;
    };
    const auto addOne = [&](int i, int k) {
        const size_t at = static_cast<size_t>(k);
        SetPipeCount(*stop, k + 1);
        stop->Pipe[at] = OrganRelativePath(paths[static_cast<size_t>(i)], folder);
        ShowStep(_("Loading ") + stop->Pipe[at], (200 + 100 * i) / (n + 2));
        wxString error;
        PipeSample* block = builds.Share(*stop, k);
        const bool shared = block != nullptr;
        if (!shared) {
            block = make(*stop, k, error);
            builds.Keep(*stop, k, block);
        }
        if (block == nullptr) {
            const wxString stored = stop->Pipe[at];
            KeepAddedPipes(*stop, k);
            ShowEditorMessage(stored + "\n" + error);
            return false;
        }
        {
            MidiLock lock;
            organ->SampleTable[static_cast<size_t>(s0 + i)] = block;
            organ->SampleCount = s0 + i + 1;
            stop->sampleIndex[at] = s0 + i;
        }
        if (!shared)
            organ->SampleBytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        return true;
    };
    return AddPipesSoundClosed(*stop, n, prepare, addOne, added);
}

int AddPipeReferences(int manual, int stopIndex, const std::vector<wxString>& references,
                      const std::function<void(int pipe)>& added)
{
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    OrgModel* organ = theOrganModel;
    if (stop == nullptr || organ == nullptr || references.empty())
        return 0;
    const int n = static_cast<int>(references.size());
    const auto prepare = [] { ShowToolbarStatus(_("Creating new pipe...")); };
    const auto addOne = [&](int i, int k) {
        const size_t at = static_cast<size_t>(k);
        ShowToolbarProgress((200 + 100 * i) / (n + 2));
        const wxString& text = references[static_cast<size_t>(i)];
        // The new pipe sounds the referenced pipe's block only when there is
        // one; otherwise it has none rather than another's.
        int32_t slot = -1;
        int refManual = 0;
        int refStop = 0;
        int refPipe = 0;
        if (ParsePipeRef(text, refManual, refStop, refPipe, true)) {
            const OrgStop* target = PipeManagerStop(refManual, refStop - 1);
            const size_t p = static_cast<size_t>(refPipe - 1);
            if (target != nullptr && (target->state & OrgDrawstop::StateLoaded) != 0 &&
                p < target->sampleIndex.size()) {
                const int32_t s = target->sampleIndex[p];
                if (s >= 0 && s < organ->SampleCount &&
                    static_cast<size_t>(s) < organ->SampleTable.size() &&
                    organ->SampleTable[static_cast<size_t>(s)] != nullptr)
                    slot = s;
            }
        }
        stop->Pipe[at] = text;
        {
            MidiLock lock;
            stop->sampleIndex[at] = slot;
        }
        SetPipeCount(*stop, k + 1);
        return true;
    };
    return AddPipesSoundClosed(*stop, n, prepare, addOne, added);
}

void DeletePipes(int manual, int stopIndex, const std::vector<int>& rows,
                 const std::function<void(int step, const wxString& message)>& progress,
                 const std::function<void(int row)>& deleting)
{
    OrgStop* stop = PipeManagerStop(manual, stopIndex);
    if (stop == nullptr || rows.empty())
        return;
    const int n = static_cast<int>(rows.size());
    if (progress)
        progress(0, _("Stoping sound engine..."));
    WithSoundClosed([&] {
        for (int j = 1; j <= n; ++j) {
            const int r = rows[static_cast<size_t>(n - j)];
            if (r < 0 || r >= stop->NumberOfLogicalPipes)
                continue;
            const size_t at = static_cast<size_t>(r);
            if (deleting)
                deleting(r);
            if (progress)
                progress(j,
                         _("Deleting ") + (at < stop->Pipe.size() ? stop->Pipe[at] : wxString()));
            const bool reference = at < stop->Pipe.size() && stop->Pipe[at].StartsWith("REF:");
            const bool converted = FixReferencesOnDelete(manual, stopIndex, r);
            if (!converted && !reference)
                FreePipeSample(*stop, r);
            {
                MidiLock lock;
                stop->NumberOfLogicalPipes = static_cast<int16_t>(stop->NumberOfLogicalPipes - 1);
            }
            RemovePipeEntries(*stop, r);
        }
        const int16_t m = stop->NumberOfLogicalPipes;
        {
            MidiLock lock;
            if (stop->NumberOfAccessiblePipes > m)
                stop->NumberOfAccessiblePipes = m;
            if (stop->FirstAccessiblePipeLogicalKeyNumber > m)
                stop->FirstAccessiblePipeLogicalKeyNumber = std::max<int16_t>(m, 1);
            if (stop->FirstAccessiblePipeLogicalPipeNumber > m)
                stop->FirstAccessiblePipeLogicalPipeNumber = std::max<int16_t>(m, 1);
        }
        if (progress)
            progress(n + 1, _("Restarting sound engine..."));
    });
}
