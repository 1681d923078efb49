#pragma once
// Shared by the `.pipes` tests: organs with real samples in their sample table,
// a scripted progress dialog, and block comparison.
#include "files/OrgLoadProgress.h"
#include "files/DefinitionTestSupport.h"
#include "files/OrgFile.h"
#include "platform/OrgReplaceable.h"
#include "model/OrgStop.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pipes_test {

// The whole block: header and data area.
inline std::string BlockBytes(const PipeSample& block)
{
    return std::string(reinterpret_cast<const char*>(&block),
                       sizeof(PipeSample) + static_cast<size_t>(block.dataLength));
}

// Builds every non-reference pipe of `organ` from its WAV files into a sample
// table of exactly those pipes, in walk order, as the WAV loader does; marks
// every stop loaded. Answers the loader's first error, empty when all built.
inline std::string BuildSamplesFromWavs(OrgFile& organ)
{
    std::string failure;
    std::vector<std::pair<OrgStop*, size_t>> pipes;
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m)
        for (auto& stop : organ.Manuals[m].stops)
            for (size_t p = 0; p < stop->Pipe.size(); ++p)
                if (!stop->Pipe[p].StartsWith("REF:"))
                    pipes.emplace_back(stop.get(), p);
    organ.ReleaseSamples();
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m)
        for (auto& stop : organ.Manuals[m].stops)
            stop->state = static_cast<uint8_t>(stop->state | OrgDrawstop::StateLoaded);
    organ.SampleCount = static_cast<int32_t>(pipes.size());
    organ.SampleTable.assign(pipes.size(), nullptr);
    PipeLoader loader;
    loader.basePath = organ.DispositionPath;
    for (size_t i = 0; i < pipes.size(); ++i) {
        OrgStop& stop = *pipes[i].first;
        const int p = static_cast<int>(pipes[i].second);
        loader.ResolveFiles(stop, p);
        PipeSample* block = loader.Build(
            0, stop.StopLoadCent + stop.LoadCent[static_cast<size_t>(p)], stop.Percussive);
        if (!block) {
            if (failure.empty())
                failure = std::string(stop.Pipe[static_cast<size_t>(p)].utf8_str()) + ": " +
                          std::string(loader.error.utf8_str());
            continue;
        }
        organ.SampleTable[i] = block;
        organ.SampleBytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        stop.sampleIndex[static_cast<size_t>(p)] = static_cast<int32_t>(i);
    }
    organ.MinLoops = loader.minLoops;
    organ.MaxLoops = loader.maxLoops;
    organ.LoopsDropped = loader.loopsDropped;
    return failure;
}

// Prepares a freshly parsed organ for a cache load as the organ loader does:
// a null table entry per non-reference pipe, every slot -1.
inline void PrepareSampleTable(OrgFile& organ)
{
    int32_t count = 0;
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m)
        for (auto& stop : organ.Manuals[m].stops)
            for (const wxString& pipe : stop->Pipe)
                count += pipe.StartsWith("REF:") ? 0 : 1;
    organ.SampleCount = count;
    organ.SampleTable.assign(static_cast<size_t>(count), nullptr);
    organ.ReleaseSamples();
}

// What a scripted progress dialog saw and how it answers; it outlives the
// dialogs that the code under test creates and destroys.
struct ProgressScript {
    struct Update {
        int value;
        wxString message;
    };
    // The dialogs made through the factory.
    wxString title;
    wxString message;
    int maximum = -1;
    int made = 0;

    std::vector<Update> updates;
    std::vector<std::vector<int>> marks;
    bool shown = false;
    int cancelAtUpdate = -1; // the update (from 0) that answers Cancel; -1 none
    std::function<void(int)> onUpdate;
    std::function<bool()> waitAnswer;
    std::function<bool(int, int, int)> mustLoad;
};

// A window-less progress dialog that records what the loaders show and
// answers from its script.
class ScriptedProgress : public OrgLoadProgress {
public:
    explicit ScriptedProgress(ProgressScript& script) : script_(script) {}

    bool UpdateProgress(int value, const wxString& message) override
    {
        script_.updates.push_back({value, message});
        const int index = static_cast<int>(script_.updates.size()) - 1;
        if (script_.onUpdate)
            script_.onUpdate(index);
        return script_.cancelAtUpdate < 0 || index < script_.cancelAtUpdate;
    }
    bool PulseProgress(const wxString&) override { return true; }
    bool Show(bool show = true) override
    {
        script_.shown = show;
        return true;
    }
    bool WaitForManagedLoad() override { return script_.waitAnswer ? script_.waitAnswer() : false; }
    void MarkLoadPosition(int division, int stop, int pipe) override
    {
        script_.marks.push_back({division, stop, pipe});
    }
    bool MustLoadPipe(int division, int stop, int pipe) override
    {
        return script_.mustLoad ? script_.mustLoad(division, stop, pipe) : true;
    }

private:
    ProgressScript& script_;
};

// Makes the dialogs the code under test asks for scripted ones, for the life
// of this object.
class ScopedProgressFactory {
public:
    explicit ScopedProgressFactory(ProgressScript& script)
        : install_(SetOrgProgressFactory,
                   [&script](const wxString& title, const wxString& message, int maximum,
                             wxWindow*) -> std::unique_ptr<OrgLoadProgress> {
                       script.title = title;
                       script.message = message;
                       script.maximum = maximum;
                       ++script.made;
                       return std::make_unique<ScriptedProgress>(script);
                   })
    {
    }

private:
    OrgScopedSet<OrgProgressFactory> install_;
};

} // namespace pipes_test
