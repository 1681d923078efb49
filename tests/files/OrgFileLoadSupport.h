#pragma once
// Shared by the organ load tests: small organs with generated WAV pipes, a
// window-less progress dialog that records and scripts what the loaders ask,
// and a frame double.
#include "model/OrgFrameLink.h"
#include "files/OrgLoadProgress.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "platform/OrgReplaceable.h"
#include "model/OrgStop.h"
#include "sound/PipeSample.h"
#include "support/FakeClock.h"
#include "support/RecordingFrameLink.h"
#include "support/TempDir.h"

#include "PipeTone.h"
#include "WavWriter.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace load_test {

// What the loaders did with the dialog, and what it answers.
struct ProgressScript {
    struct Update {
        int value;
        wxString message;
    };
    std::vector<Update> updates;
    std::vector<std::vector<int>> marks; // division, stop, pipe
    int created = 0;
    bool shown = false;
    int managedPanel = -1; // the flag CreateManagedPanel was given
    int waits = 0;         // WaitForManagedLoad calls

    FakeClock* clock = nullptr; // moved on by stepMs at every wait
    int64_t stepMs = 0;
    int cancelAtUpdate = -1;    // this update (from 0) answers Cancel
    int restartAtWait = -1;     // this wait (from 1) reports a managed change
    std::function<void()> onRestart;
    std::function<bool(int, int, int)> mustLoad; // null: everything
};

class ScriptedProgressDlg : public OrgLoadProgress {
public:
    explicit ScriptedProgressDlg(ProgressScript& script) : script_(script) { ++script_.created; }
    bool UpdateProgress(int value, const wxString& message) override
    {
        const int index = static_cast<int>(script_.updates.size());
        script_.updates.push_back({value, message});
        return index != script_.cancelAtUpdate;
    }
    bool PulseProgress(const wxString&) override { return true; }
    bool Show(bool show) override
    {
        script_.shown = show;
        return true;
    }
    void CreateManagedPanel(bool managed) override { script_.managedPanel = managed ? 1 : 0; }
    bool WaitForManagedLoad() override
    {
        ++script_.waits;
        if (script_.clock)
            script_.clock->Advance(script_.stepMs);
        if (script_.waits == script_.restartAtWait) {
            if (script_.onRestart)
                script_.onRestart();
            return true;
        }
        return false;
    }
    void MarkLoadPosition(int division, int stop, int pipe) override
    {
        script_.marks.push_back({division, stop, pipe});
    }
    bool MustLoadPipe(int division, int stop, int pipe) override
    {
        return !script_.mustLoad || script_.mustLoad(division, stop, pipe);
    }

private:
    ProgressScript& script_;
};

// Installs the scripted dialog as the one the loader makes.
class ScopedProgressFactory {
public:
    explicit ScopedProgressFactory(ProgressScript& script)
        : install_(SetOrgProgressFactory, [&script](const wxString&, const wxString&, int, wxWindow*) {
              return std::unique_ptr<OrgLoadProgress>(new ScriptedProgressDlg(script));
          })
    {
    }

private:
    OrgScopedSet<OrgProgressFactory> install_;
};

// The main frame as the load sees it.
class RecordingFrame : public RecordingFrameLink {
public:
    // As the real frame's command OrgCmd::CreatePipes does.
    void RunMenuCommand(int id) override
    {
        RecordingFrameLink::RunMenuCommand(id);
        if (id == OrgCmd::CreatePipes && theOrgan != nullptr)
            theOrgan->WritePipesFile();
    }
};

// A short pipe tone (a few thousand frames) at `path`, folders created.
inline bool WriteTone(const std::string& path, double frequency = 440.0)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testdata::ToneSpec spec;
    spec.frequency = frequency;
    spec.attackSeconds = 0.01;
    spec.minLoopSeconds = 0.01;
    spec.maxLoopSeconds = 0.02;
    spec.releaseSeconds = 0.01;
    return testdata::PipeToneToWav(testdata::MakePipeTone(spec)).Save(path);
}

// A short-form organ: one manual (index 1), one stop per entry of `stops`
// with those pipe texts, one windchest group.
inline std::string OrganText(const std::vector<std::vector<std::string>>& stops,
                             const std::string& churchName = "Load Test")
{
    std::string text = "[Main]\nChurchName=" + churchName +
                       "\nW=MEDIUM\nH=MEDIUM\nPed=N\nNMan=1\nNWnd=1\nCtrlFont=Sans\n"
                       "KbdFont=Sans\nLblFont=Serif\nDSCols=4\nDSRows=2\n\n";
    const std::string manual = "LogKey=56\nKey0=1\nNote0=36\nAccKey=56\nMidiIn=1\n";
    text += "[Man0]\n" + manual + "\n[Man2]\n" + manual + "\n";
    text += "[Man1]\n" + manual + "NStp=" + std::to_string(stops.size()) + "\n";
    for (size_t s = 0; s < stops.size(); ++s)
        text += "Stp" + std::to_string(s + 1) + "=" + std::to_string(s + 1) + "\n";
    text += "\n[Wnd1]\nName=Main\n\n";
    for (size_t s = 0; s < stops.size(); ++s) {
        const int pipes = static_cast<int>(stops[s].size());
        text += "[Stp" + std::to_string(s + 1) + "]\nDSRow=1\nDSCol=" + std::to_string(s % 4 + 1) +
                "\nName=Stop " + std::to_string(s + 1) + "\nNLogPipe=" + std::to_string(pipes) +
                "\nNAccPipe=" + std::to_string(pipes) + "\nAPipe0=1\nAKey0=1\nWnd=1\n";
        for (int p = 0; p < pipes; ++p)
            text += "Pipe" + std::to_string(p + 1) + "=" + stops[s][static_cast<size_t>(p)] + "\n";
        text += "\n";
    }
    return text;
}

// `count` pipe texts "<folder>/<n>.wav", each file written once.
inline std::vector<std::string> TonePipes(const TempDir& dir, const std::string& folder, int count)
{
    std::vector<std::string> pipes;
    for (int p = 0; p < count; ++p) {
        const std::string name = folder + "/" + std::to_string(p) + ".wav";
        WriteTone(dir.File(name), 200.0 + 20.0 * p);
        pipes.push_back(name);
    }
    return pipes;
}

// The slots of every pipe of manual 1, stop by stop.
inline std::vector<std::vector<int32_t>> Slots(const OrgFile& organ)
{
    std::vector<std::vector<int32_t>> slots;
    for (const auto& stop : organ.Manuals[1].stops)
        slots.push_back(stop->sampleIndex);
    return slots;
}

// The bytes of the blocks the table holds, each shared block once.
inline int64_t BlockBytes(const OrgFile& organ)
{
    int64_t bytes = 0;
    std::set<const PipeSample*> counted;
    for (const PipeSample* block : organ.SampleTable)
        if (block && counted.insert(block).second)
            bytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
    return bytes;
}

} // namespace load_test
