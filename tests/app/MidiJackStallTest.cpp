// The JACK server stalls (a server busy closing a client libjack let go
// answers no client, for minutes at times) while the program runs its
// once-a-second device check: the window still answers the keyboard, and
// once the server answers again a keyboard plugged in is connected and
// plays. Before, the device check asked the server on the GUI thread, which
// waited in libjack's read until the server answered: the window was dead
// for the whole stall.
#include "support/DemoJackFrame.h"

#include "console/PelmorPanel.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace midi_jack_stall {

using Clock = std::chrono::steady_clock;

// How long the window may take to come to the next device check and answer
// a key after it during the stall: the checks come once a second, and the
// one that finds the server stalled waits for it two seconds once, then not at
// all; a loaded machine adds its share.
constexpr int AnswerWithinMs = 6000;
// How long the test holds the server stopped at most: the stall ends then
// even when the window never answered, so that a failing run ends too.
constexpr int StallAtMostMs = 30000;
// The device checks of the stall, each followed by a key.
constexpr int ChecksInTheStall = 4;
constexpr int BackWithinMs = 15000;
constexpr int GreatManual = 1, MiddleC = 60;

// The parent of process `pid`; -1 when it cannot be read.
pid_t ParentOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The command in parentheses may hold blanks: the fields follow its end.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 1));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
}

// The process id of the jackd this test started for the server called
// `name`; -1 when there is none. Other test programs run servers of the same
// names, each in a /dev/shm of its own: only this one's child is the test's.
pid_t JackdOf(const std::string& name)
{
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return -1;
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0 || ParentOf(pid) != ::getpid())
            continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/cmdline");
        const std::string line((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (size_t at = 0; at < line.size();) {
            const size_t end = line.find('\0', at);
            args.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? line.size() : end + 1;
        }
        if (args.empty() || args[0].size() < 5 ||
            args[0].compare(args[0].size() - 5, 5, "jackd") != 0)
            continue;
        for (size_t i = 1; i + 1 < args.size(); ++i)
            if ((args[i] == "-n" || args[i] == "--name") && args[i + 1] == name)
                found = pid;
    }
    closedir(proc);
    return found;
}

// Stops the process `pid` and lets it go on when told, or after
// StallAtMostMs at the latest.
class Stall {
public:
    explicit Stall(pid_t pid) : pid_(pid)
    {
        stopped_ = ::kill(pid_, SIGSTOP) == 0;
        guard_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            ended_.wait_for(lock, std::chrono::milliseconds(StallAtMostMs), [&] { return end_; });
            ::kill(pid_, SIGCONT);
        });
    }
    ~Stall() { End(); }
    Stall(const Stall&) = delete;
    Stall& operator=(const Stall&) = delete;

    bool Stopped() const { return stopped_; }
    void End()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            end_ = true;
        }
        ended_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }

private:
    pid_t pid_;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
    std::thread guard_;
};

// The program's MIDI ports, with a count of the device checks' looks at the
// inputs begun.
class CountingPorts final : public MidiPorts {
public:
    explicit CountingPorts(MidiPorts& real) : real_(real) {}

    int InputCount() override
    {
        looks.fetch_add(1);
        return real_.InputCount();
    }
    wxString InputName(int index) const override { return real_.InputName(index); }
    uint64_t InputSerial(int index) const override { return real_.InputSerial(index); }
    bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) override
    {
        return real_.OpenInput(index, callback, instance);
    }
    bool StartInput(int index) override { return real_.StartInput(index); }
    void CloseInput(int index) override { real_.CloseInput(index); }
    int OutputCount() override { return real_.OutputCount(); }
    wxString OutputName(int index) const override { return real_.OutputName(index); }
    uint64_t OutputSerial(int index) const override { return real_.OutputSerial(index); }
    bool OpenOutput(int index) override { return real_.OpenOutput(index); }
    bool SendShort(int index, uint32_t word) override { return real_.SendShort(index, word); }
    bool SendLong(int index, const uint8_t* data, size_t size) override
    {
        return real_.SendLong(index, data, size);
    }
    void CloseOutput(int index) override { real_.CloseOutput(index); }
    uint64_t AllPortsLost() const override { return real_.AllPortsLost(); }

    std::atomic<uint64_t> looks{0};

private:
    MidiPorts& real_;
};

// The demo in the real frame on the test's JACK server, its keyboard
// connected, the MIDI manager's device check running once a second as the
// program runs it, the main window holding the keyboard of the display.
class MidiJackStallJackInputGui : public DemoJackFrameTest {
protected:
    MidiJackStallJackInputGui()
    {
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        jack.dry = true;
        jack.wrap = [this](MidiPorts& real) {
            auto wrapped = std::make_unique<CountingPorts>(real);
            ports = wrapped.get();
            return wrapped;
        };
    }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        midi->Timer().Start(100);
        wxWindow* console = GetMainPanel();
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(PumpUntilActiveUnderPointer(
            *frame, console->GetScreenPosition() + wxPoint(20, 100), 30000))
            << "the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(30000));
        if (wxWindow::FindFocus() == nullptr ||
            wxGetTopLevelParent(wxWindow::FindFocus()) != frame) {
            simulator.Char(WXK_TAB);
            ASSERT_TRUE(PumpEventsUntil(
                [&] {
                    wxWindow* focus = wxWindow::FindFocus();
                    return focus != nullptr && wxGetTopLevelParent(focus) == frame;
                },
                30000));
        }
    }
    void TearDown() override
    {
        later.reset();
        DemoJackFrameTest::TearDown();
    }
    bool GreatHolds(int note) const
    {
        MidiLock lock;
        const OrgManual& great = theOrgan->Manuals[GreatManual];
        return (great.keyStates[note - great.firstMidiNote] & 1) != 0;
    }
    // F1 pressed and let go through the display; how long the window took
    // to answer both, in ms.
    long long PressF1()
    {
        const auto begin = Clock::now();
        simulator.KeyDown(WXK_F1);
        const bool down = PumpEventsUntil([&] { return GreatHolds(MiddleC); }, StallAtMostMs);
        simulator.KeyUp(WXK_F1);
        const bool up = PumpEventsUntil([&] { return !GreatHolds(MiddleC); }, StallAtMostMs);
        EXPECT_TRUE(down && up) << "F1 played and let go";
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    }

    // The next device check, then F1: how long the window took to answer
    // both, in ms.
    long long CheckThenPressF1()
    {
        const auto begin = Clock::now();
        const uint64_t seen = ports->looks.load();
        EXPECT_TRUE(PumpEventsUntil([&] { return ports->looks.load() > seen; }, StallAtMostMs))
            << "a device check";
        PressF1();
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    }

    wxUIActionSimulator simulator;
    std::unique_ptr<JackMidiKeys> later;
    CountingPorts* ports = nullptr;
};

TEST_F(MidiJackStallJackInputGui, TheWindowAnswersWhileTheServerStallsAndAKeyboardPlaysAfter)
{
    const pid_t jackd = JackdOf(server.Name());
    ASSERT_GT(jackd, 0) << "the server's jackd";
    ASSERT_LT(PressF1(), AnswerWithinMs) << "F1 answered before the stall";
    {
        Stall stall(jackd);
        ASSERT_TRUE(stall.Stopped());
        for (int check = 1; check <= ChecksInTheStall; ++check) {
            const long long took = CheckThenPressF1();
            ASSERT_LT(took, AnswerWithinMs)
                << "device check " << check << " of the stall and F1 after it took " << took
                << " ms";
        }
    }
    // The server answers again: a keyboard plugged in now is connected and
    // plays the Great.
    later = std::make_unique<JackMidiKeys>("later");
    ASSERT_TRUE(later->Ready()) << later->Error();
    EXPECT_TRUE(
        PumpEventsUntil([&] { return !JackPortConnections(later->Port()).empty(); }, BackWithinMs))
        << "the keyboard plugged in after the stall is connected\n"
        << JackConnections();
    constexpr uint8_t G4 = 67;
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            if (!GreatHolds(G4))
                later->Send({0x91, G4, 64});
            return GreatHolds(G4);
        },
        JackWaitMs))
        << "a key on it plays the Great";
    later->Send({0x81, G4, 0});
    EXPECT_TRUE(PumpEventsUntil([&] { return !GreatHolds(G4); }, JackWaitMs));
}

} // namespace midi_jack_stall
