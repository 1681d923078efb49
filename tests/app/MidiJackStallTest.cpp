// The JACK server stalls (a server busy closing a client libjack let go
// answers no client, for minutes at times) while the program runs its
// device check: the window answers every key at once (never waiting for
// the server) throughout, from the stall's first moment, also while Settings › Audio
// opens, and once the server answers again a keyboard plugged in is
// connected and plays. Before, the device check asked the server on the GUI
// thread, which waited in libjack's read until the server answered: the
// window was dead for the whole stall; and then the check waited for the
// look of the stall's first moments two seconds.
#include "support/DemoJackFrame.h"

#include "console/PelmorPanel.h"
#include "platform/RtMidiPorts.h"
#include "settings/AudioSettingsDlg.h"
#include "support/EventPump.h"
#include "support/MenuWatch.h"
#include "support/ModalSteps.h"
#include "support/StoppedProcess.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace midi_jack_stall {

using Clock = std::chrono::steady_clock;

// How long the window may take to answer a key. A window that waits for
// the stalled server waits two seconds or more (the longest bounded wait for
// a fresh look), or as long as the stall; one that never waits answers a key
// in a few ms, and a sanitized build on a machine whose every core is busy
// in a few hundred at worst. A second tells the two apart on any machine.
constexpr int AnswerWithinMs = 1000;
// How long Settings › Audio may take to show: building it takes a few
// hundred ms in a sanitized build, with no wait on the server on top.
constexpr int DialogShowsWithinMs = 1500;
// How long the test holds the server stopped at most: the stall ends then
// even when the window never answered, so that a failing run ends too.
constexpr int StallAtMostMs = 30000;
// The device checks of each stall the keys are typed through.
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
    // How long the window took to answer, in ms, from `typed` until `answered`
    // (bounded by StallAtMostMs).
    static long long AnswerTime(const std::function<void()>& typed,
                                const std::function<bool()>& answered)
    {
        const auto begin = Clock::now();
        typed();
        EXPECT_TRUE(PumpEventsUntil(answered, StallAtMostMs)) << "answered";
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
    }

    // F1 pressed and let go through the display; the longer the window took
    // to answer either, in ms.
    long long PressF1()
    {
        const long long down =
            AnswerTime([&] { simulator.KeyDown(WXK_F1); }, [&] { return GreatHolds(MiddleC); });
        const long long up =
            AnswerTime([&] { simulator.KeyUp(WXK_F1); }, [&] { return !GreatHolds(MiddleC); });
        return std::max(down, up);
    }

    // F1 again and again until `checks` more device checks have begun, each
    // press answered within AnswerWithinMs.
    void PressF1Through(int checks, const char* when)
    {
        const uint64_t until = ports->looks.load() + static_cast<uint64_t>(checks);
        for (int press = 1; ports->looks.load() < until; ++press) {
            const long long took = PressF1();
            ASSERT_LT(took, AnswerWithinMs)
                << "F1 " << press << " " << when << " took " << took << " ms to be answered";
        }
    }

    // The server answers again, and the device check has looked since.
    void WaitUntilTheChecksAnswer()
    {
        ASSERT_TRUE(JackServerAnswers());
        const uint64_t seen = ports->looks.load();
        ASSERT_TRUE(PumpEventsUntil([&] { return ports->looks.load() > seen + 2; }, JackWaitMs));
    }

    // Settings › Audio opened through the menu bar (Alt+S, a) while the
    // server has just stalled; in the dialog, Shift is pressed again and
    // again until ChecksInTheStall device checks have begun, then Escape
    // closes it. The menu opening, each Shift and the dialog closing are
    // answered within AnswerWithinMs; the dialog shows within
    // DialogShowsWithinMs.
    void OpenTheAudioSettingsThrough()
    {
        MenuWatch menus;
        const long long menu =
            AnswerTime([&] { simulator.Char('s', wxMOD_ALT); }, [&] { return menus.opened > 0; });
        EXPECT_LT(menu, AnswerWithinMs) << "the Settings menu opened in " << menu << " ms";
        Clock::time_point shown, escaped;
        // Shift pressed and let go, which changes nothing in the dialog:
        // answered once the dialog has heard the press.
        const auto shifts = [&](wxDialog* dialog) {
            int heard = 0;
            dialog->Bind(wxEVT_CHAR_HOOK, [&heard](wxKeyEvent& event) {
                ++heard;
                event.Skip();
            });
            const uint64_t until = ports->looks.load() + ChecksInTheStall;
            for (int press = 1; ports->looks.load() < until && !HasFailure(); ++press) {
                const int before = heard;
                const long long took = AnswerTime(
                    [&] {
                        simulator.KeyDown(WXK_SHIFT);
                        simulator.KeyUp(WXK_SHIFT);
                    },
                    [&] { return heard > before; });
                EXPECT_LT(took, AnswerWithinMs)
                    << "Shift " << press << " in Settings > Audio took " << took << " ms";
            }
        };
        // The keyboard goes to the window under the pointer on this display.
        const auto keyboardInto = [](wxDialog* dialog) {
            ASSERT_TRUE(PumpUntilActiveUnderPointer(
                *dialog, dialog->GetScreenPosition() + wxPoint(20, 20), StallAtMostMs));
        };
        QueueModalStepsFor(CLASSINFO(AudioSettingsDlg),
                           {[&](wxDialog*) { shown = Clock::now(); }, keyboardInto, shifts,
                            [&](wxDialog*) {
                                escaped = Clock::now();
                                simulator.Char(WXK_ESCAPE);
                            }});
        const auto typed = Clock::now();
        simulator.Char('a');
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return escaped != Clock::time_point() && OpenModalDialog() == nullptr; },
            StallAtMostMs));
        const auto ms = [](Clock::duration span) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
        };
        EXPECT_LT(ms(shown - typed), DialogShowsWithinMs)
            << "Settings > Audio showed in " << ms(shown - typed) << " ms";
        EXPECT_LT(ms(Clock::now() - escaped), AnswerWithinMs)
            << "Escape closed Settings > Audio in " << ms(Clock::now() - escaped) << " ms";
    }

    wxUIActionSimulator simulator;
    std::unique_ptr<JackMidiKeys> later;
    CountingPorts* ports = nullptr;
};

TEST_F(MidiJackStallJackInputGui, TheWindowAnswersWhileTheServerStallsAndAKeyboardPlaysAfter)
{
    const pid_t jackd = JackdOf(server.Name());
    ASSERT_GT(jackd, 0) << "the server's jackd";
    ASSERT_NO_FATAL_FAILURE(PressF1Through(1, "before the stall"));
    {
        StoppedProcess stall(jackd, StallAtMostMs);
        ASSERT_TRUE(stall.Stopped());
        ASSERT_NO_FATAL_FAILURE(PressF1Through(ChecksInTheStall, "from the stall's start"));
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilTheChecksAnswer());
    {
        StoppedProcess stall(jackd, StallAtMostMs);
        ASSERT_TRUE(stall.Stopped());
        ASSERT_NO_FATAL_FAILURE(OpenTheAudioSettingsThrough());
        ASSERT_TRUE(PumpUntilActiveUnderPointer(
            *frame, GetMainPanel()->GetScreenPosition() + wxPoint(20, 100), StallAtMostMs));
        ASSERT_NO_FATAL_FAILURE(PressF1Through(1, "after Settings > Audio"));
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
