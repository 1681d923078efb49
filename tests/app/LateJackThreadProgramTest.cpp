// The real program with a library preloaded that makes the real-time thread
// of its JACK clients' activations begin late, as on a busy machine: libjack
// fails such an activation after about a second, and the thread still
// begins later into the client. The program keeps such a client until its
// thread has begun; a server that goes away and comes back meanwhile does not
// make libjack delete the client under the late thread, and each device
// keeps at most one such client on the server, however often it is tried.
#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/ProgramWindows.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace late_jack_thread {

// The program on the demo organ in a home of its own, with the late-thread
// library: `late` are its settings (PELMORA_LATE_JACK_...=value).
class LateProgram {
public:
    // `settings` go on at the end of its settings file.
    explicit LateProgram(const std::vector<std::string>& late, const std::string& settings = "")
    {
        const std::string home = dir_.Path() + "/home", runtime = dir_.Path() + "/run";
        ok_ = ::mkdir(home.c_str(), 0700) == 0 && ::mkdir(runtime.c_str(), 0700) == 0 &&
              ::mkdir((home + "/.config").c_str(), 0700) == 0;
        std::ofstream(home + "/.config/Pelmora.conf") << "PipesFileNotExist=0\n" << settings;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir_.File("demo"));
        ok_ = ok_ && demo.ok;
        std::vector<std::string> command{"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                         "ASAN_OPTIONS=detect_leaks=0",
                                         "LD_PRELOAD=" PELMORA_LATE_JACK_THREAD};
        command.insert(command.end(), late.begin(), late.end());
        for (const char* word : {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELMORA_BINARY})
            command.push_back(word);
        command.push_back(demo.dispPath);
        app_ = std::make_unique<ChildProcess>(command, dir_.Path());
    }

    bool Ok() const { return ok_; }
    ChildProcess& App() { return *app_; }
    const std::string& Folder() const { return dir_.Path(); }

    // How often the program said `text`.
    int Said(const std::string& text)
    {
        const std::string& output = app_->Output();
        int count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++count;
        return count;
    }

    // Polls `done` every 50 ms for at most `limitMs`; false once the program
    // ended.
    bool WaitFor(const std::function<bool()>& done, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            if (done())
                return true;
            if (app_->Exited() || std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // SIGTERM, then the end within 10 s: its status, or -1.
    int Term()
    {
        ::kill(app_->Pid(), SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!app_->Exited()) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return app_->ExitCode();
    }

    // What the program said, and what it traced (the sound's loss and
    // restart among it).
    std::string Told()
    {
        const bool ended = app_->Exited();
        std::ifstream trace(dir_.Path() + "/home/.local/share/Pelmora/trace.txt");
        std::ostringstream traced;
        traced << trace.rdbuf();
        return (ended ? "ended with status " + std::to_string(app_->ExitCode()) : "running") +
               "\n" + app_->Output() + "trace:\n" + traced.str();
    }

private:
    TempDir dir_;
    bool ok_ = false;
    std::unique_ptr<ChildProcess> app_;
};

// The first window of process `pid` that is not its main one (a box), or 0.
XWindowId BoxOf(pid_t pid)
{
    for (const ShownWindow& window : ShownWindowsOf(pid))
        if (window.title.rfind("Pelmora", 0) != 0)
            return window.id;
    return 0;
}

// Answers the program's message boxes (every window but the main one: the
// sound stopped, or could not start) with Escape typed through the
// display; how many.
int AnswerBoxes(pid_t pid)
{
    int answered = 0;
    for (XWindowId box = BoxOf(pid); box != 0 && answered < 10; box = BoxOf(pid)) {
        FocusWindow(box);
        wxUIActionSimulator().Char(WXK_ESCAPE);
        ++answered;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (BoxOf(pid) == box && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return answered;
}

// The program's clients on the server that carry a MIDI input port, active
// or kept after a failed activation.
std::set<std::string> ProgramMidiInputClients(const std::string& folder)
{
    ChildProcess lsp({"jack_lsp"}, folder);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(JackWaitMs);
    while (!lsp.Exited() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::set<std::string> clients;
    std::istringstream lines(lsp.Output());
    std::string line;
    const std::string port = ":MIDI in";
    while (std::getline(lines, line))
        if (line.rfind("Pelmora", 0) == 0 && line.size() > port.size() &&
            line.compare(line.size() - port.size(), port.size(), port) == 0)
            clients.insert(line.substr(0, line.size() - port.size()));
    return clients;
}

// The loudest sample of the second half of a second's recording of the
// program's outputs while the keyboard holds a Great key (channel 2).
float LoudestWhileHeld(JackMidiStandIn& keys, const std::string& folder)
{
    const std::vector<std::string> outputs = JackPlaybackFeeders("Pelmora");
    if (outputs.size() != 2)
        return -1.0f;
    keys.Send({0x91, 60, 64});
    const std::vector<float> heard = JackRecord(outputs, 1, folder);
    keys.Send({0x91, 60, 0});
    float loudest = 0.0f;
    for (size_t i = heard.size() / 2; i < heard.size(); ++i)
        loudest = std::max(loudest, std::fabs(heard[i]));
    return loudest;
}

// The program with the activation of its first client that carries the
// port `port` made 6 s late, so that libjack fails it; the server stops and
// starts again while that client's thread waits. The program lives: the
// thread begins, the keyboard comes back on the new server and, when
// `plays`, so does the sound, by itself (each box answered), and a key
// sounds; SIGTERM ends it with status 0 within 10 s. Before, the program's
// next client open after the server's notice had libjack delete the kept
// client, and the late thread then ran into it: "pure virtual method
// called", or a SEGV in libjack's thread.
void RestartWhileAThreadIsLate(const std::string& port, bool plays)
{
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    const auto playing = [&] { return JackPlaybackFeeders("Pelmora").size() == 2; };
    std::unique_ptr<JackMidiStandIn> keys;
    const auto plugKeys = [&] {
        keys = std::make_unique<JackMidiStandIn>("KeysTest", "keys",
                                                 JackMidiStandIn::Direction::Sends);
        return keys->Ready();
    };
    // A keyboard connected at the start, or, where the sound must play,
    // plugged in once it does.
    if (!plays)
        ASSERT_TRUE(plugKeys()) << keys->Error();
    LateProgram program({"PELMORA_LATE_JACK_PORT=" + port, "PELMORA_LATE_JACK_COUNT=1",
                         "PELMORA_LATE_JACK_MS=6000"});
    ASSERT_TRUE(program.Ok());
    ChildProcess& app = program.App();
    if (plays) {
        ASSERT_TRUE(program.WaitFor(playing, 90000)) << program.Told();
        ASSERT_TRUE(plugKeys()) << keys->Error();
    }
    ASSERT_TRUE(program.WaitFor([&] { return program.Said("Start thread error") >= 1; }, 90000))
        << "the activation fails\n"
        << program.Told();
    ASSERT_EQ(program.Said("late JACK thread begins"), 0) << "late still when the server stops";
    ASSERT_TRUE(server.Restart()) << server.Reason();
    ASSERT_TRUE(program.WaitFor([&] { return keys->Gone(); }, JackWaitMs));
    ASSERT_TRUE(program.WaitFor(plugKeys, JackWaitMs)) << keys->Error();
    const auto back = [&] {
        AnswerBoxes(app.Pid());
        return program.Said("late JACK thread begins") == 1 && keys->Connected();
    };
    EXPECT_TRUE(program.WaitFor(back, 60000)) << JackConnections() << program.Told();
    ASSERT_FALSE(app.Exited()) << program.Told();
    if (plays) {
        // The sound, lost with the server, comes back by itself.
        EXPECT_TRUE(program.WaitFor(
            [&] {
                AnswerBoxes(app.Pid());
                return playing();
            },
            JackWaitMs))
            << JackConnections() << program.Told();
        EXPECT_GT(LoudestWhileHeld(*keys, program.Folder()), 0.01f) << "a Great key sounds";
    }
    ASSERT_FALSE(app.Exited()) << program.Told();
    EXPECT_EQ(program.Term(), 0) << program.Told();
}

// A MIDI input's activation, for a keyboard plugged in while the organ
// plays.
TEST(LateJackThreadJackInputGui, AServerRestartWhileAMidiInputsThreadIsLateLeavesTheProgramPlaying)
{
    PELMORA_REQUIRE_GUI();
    RestartWhileAThreadIsLate("MIDI in", true);
}

// The audio output's own activation, at the start: the organist is told
// that no output opened, and the program lives on.
TEST(LateJackThreadJackInputGui,
     AServerRestartWhileTheAudioOutputsThreadIsLateLeavesTheProgramRunning)
{
    PELMORA_REQUIRE_GUI();
    RestartWhileAThreadIsLate("outport 0", false);
}

// The audio output the organist chose fails its activation at the start,
// its thread 6 s late, and the server stays: once the thread has begun, the organ plays by
// itself (each box answered), a key sounds, and SIGTERM ends it with status
// 0. Before, the output was tried once as it was listed, refused while the
// thread was late, and stayed closed until a Panic.
TEST(LateJackThreadJackInputGui, AnOutputWhoseThreadWasLateAtTheStartPlaysByItself)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    LateProgram program({"PELMORA_LATE_JACK_PORT=outport 0", "PELMORA_LATE_JACK_COUNT=1",
                         "PELMORA_LATE_JACK_MS=6000"},
                        "[Devices]\nDefaultSound0=JACK: system\n");
    ASSERT_TRUE(program.Ok());
    ChildProcess& app = program.App();
    ASSERT_TRUE(program.WaitFor([&] { return program.Said("Start thread error") >= 1; }, 90000))
        << "the activation fails\n"
        << program.Told();
    // Only the boxes that say the sound could not start are answered: the
    // organ's load, with its progress window, goes on meanwhile.
    const auto playing = [&] {
        for (const char* caption : {"Message", "No appropriate I/O!"})
            for (XWindowId box = WindowTitled(app.Pid(), caption); box != 0 && !app.Exited();
                 box = WindowTitled(app.Pid(), caption)) {
                FocusWindow(box);
                wxUIActionSimulator().Char(WXK_ESCAPE);
                program.WaitFor([&] { return WindowTitled(app.Pid(), caption) != box; }, 5000);
            }
        return JackPlaybackFeeders("Pelmora").size() == 2;
    };
    ASSERT_TRUE(program.WaitFor(playing, JackWaitMs)) << JackConnections() << program.Told();
    JackMidiStandIn keys("KeysTest", "keys", JackMidiStandIn::Direction::Sends);
    ASSERT_TRUE(keys.Ready()) << keys.Error();
    ASSERT_TRUE(program.WaitFor([&] { return keys.Connected(); }, JackWaitMs))
        << JackConnections() << program.Told();
    EXPECT_GT(LoudestWhileHeld(keys, program.Folder()), 0.01f) << "a Great key sounds";
    ASSERT_FALSE(app.Exited()) << program.Told();
    EXPECT_EQ(program.Term(), 0) << program.Told();
}

// Every activation of a MIDI input fails, its thread 2.5 s late (libjack
// waits about a second for it, longer on a busy machine), and two
// more keyboards arrive one after the other: each arrival tries every
// keyboard again. Each keyboard keeps at most one client on the server, the
// program lives and SIGTERM ends it with status 0. Before, each try left
// one more: six clients for three keyboards.
TEST(LateJackThreadJackInputGui, EachKeyboardKeepsAtMostOneClientOverItsTries)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    std::vector<std::unique_ptr<JackMidiStandIn>> keyboards;
    keyboards.push_back(
        std::make_unique<JackMidiStandIn>("KeysTest", "keys", JackMidiStandIn::Direction::Sends));
    ASSERT_TRUE(keyboards.back()->Ready()) << keyboards.back()->Error();
    LateProgram program({"PELMORA_LATE_JACK_PORT=MIDI in", "PELMORA_LATE_JACK_COUNT=1000",
                         "PELMORA_LATE_JACK_MS=2500"});
    ASSERT_TRUE(program.Ok());
    ChildProcess& app = program.App();
    int tries = 1; // activations that failed, each with its late thread
    for (int keyboard = 1; keyboard <= 3; ++keyboard) {
        SCOPED_TRACE(testing::Message() << keyboard << " keyboards");
        if (keyboard > 1) {
            keyboards.push_back(std::make_unique<JackMidiStandIn>(
                "Keys" + std::to_string(keyboard), "keys", JackMidiStandIn::Direction::Sends));
            ASSERT_TRUE(keyboards.back()->Ready()) << keyboards.back()->Error();
            tries += keyboard;
        }
        // Every keyboard tried, and every late thread begun.
        ASSERT_TRUE(program.WaitFor(
            [&] {
                AnswerBoxes(app.Pid());
                return program.Said("Start thread error") >= tries &&
                       program.Said("late JACK thread begins") >= tries;
            },
            60000))
            << tries << " tries\n"
            << program.Told();
        const std::set<std::string> clients = ProgramMidiInputClients(program.Folder());
        EXPECT_LE(clients.size(), static_cast<size_t>(keyboard)) << JackConnections();
    }
    ASSERT_FALSE(app.Exited()) << program.Told();
    EXPECT_EQ(program.Term(), 0) << program.Told();
}

} // namespace late_jack_thread
