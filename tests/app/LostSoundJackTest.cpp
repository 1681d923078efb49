// The real program's sound lost under it and given back: its JACK server
// restarted, or its output client hanging while the server runs on. Each
// test runs the program as a child process on a JACK server of its own, a
// keyboard of the test's on that server, and looks at the program's windows
// on the display and at what its outputs play.
#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiStandIn.h"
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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace lost_sound {

using Clock = std::chrono::steady_clock;

// Looks every 50 ms until `done`, at most `limitMs`.
bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    while (!done()) {
        if (Clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The milliseconds left of `limitMs` counted from `from`.
int LeftOf(Clock::time_point from, int limitMs)
{
    return limitMs -
           static_cast<int>(
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count());
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

long CountOf(const std::string& text, const std::string& part)
{
    long count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The demo organ's Great plays on channel 2; c' is note 60.
constexpr uint8_t C1 = 60;
constexpr uint8_t E1 = 64;

// The program (or the helper program, `program`) in a home and runtime
// folder of its own, on the demo organ, its sound on the test's server and
// its standard error joined to its output.
struct DemoRun {
    TempDir dir;
    std::string home = dir.Path() + "/home";
    std::string runtime = dir.Path() + "/run";
    std::unique_ptr<ChildProcess> app;
    // More of the settings file, and the JACK client whose outputs feed the
    // speakers once the program plays (the program's own, unless it plays
    // through an ALSA device).
    std::string settings;
    std::string outputs = "Pelmora";

    // False, with a failure, unless the program shows the loaded organ and
    // feeds the server's speakers from both its outputs within a minute.
    bool Start(const std::string& program, const std::vector<std::string>& environment = {})
    {
        ::mkdir(home.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        ::mkdir((home + "/.config").c_str(), 0700);
        // No question about the demo's missing cache of decoded pipes.
        std::ofstream(home + "/.config/Pelmora.conf") << "PipesFileNotExist=0\n" << settings;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        EXPECT_TRUE(demo.ok) << demo.error;
        if (!demo.ok)
            return false;
        std::vector<std::string> argv = {"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                         "ASAN_OPTIONS=detect_leaks=0"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", program, demo.dispPath});
        app = std::make_unique<ChildProcess>(argv, dir.Path());
        const auto up = [&] {
            return WindowTitled(app->Pid(), "Pelmora - ") != 0 &&
                   JackPlaybackFeeders(outputs).size() == 2;
        };
        if (!WaitFor([&] { return app->Exited() || up(); }, JackWaitMs) || app->Exited()) {
            ADD_FAILURE() << "no organ feeding the speakers within a minute\n"
                          << JackConnections() << Told() << "windows:\n"
                          << [&] {
                                 std::string titles;
                                 for (const ShownWindow& window : ShownWindowsOf(app->Pid()))
                                     titles += window.title + "\n";
                                 return titles;
                             }();
            return false;
        }
        return true;
    }

    bool Said(const std::string& text) { return app->Output().find(text) != std::string::npos; }

    // What the program said and traced (the device lists it made), for a
    // failure to show.
    std::string Told()
    {
        return app->Output() + "trace:\n" + Read(home + "/.local/share/Pelmora/trace.txt");
    }

    // Answers each of the program's boxes captioned `caption` with Escape,
    // typed into it through the display; whether none is left.
    bool AnswerBoxes(const std::string& caption)
    {
        for (int tries = 0; tries < 10 && !app->Exited(); ++tries) {
            const XWindowId box = WindowTitled(app->Pid(), caption);
            if (box == 0)
                return true;
            FocusWindow(box);
            wxUIActionSimulator().Char(WXK_ESCAPE);
            WaitFor([&] { return app->Exited() || WindowTitled(app->Pid(), caption) != box; },
                    5000);
        }
        return WindowTitled(app->Pid(), caption) == 0;
    }

    // SIGTERM, then the end within 10 s; its status, or -1. The program
    // must have logged no toolkit complaint by then.
    int Term()
    {
        ::kill(app->Pid(), SIGTERM);
        if (!WaitFor([&] { return app->Exited(); }, 10000))
            return -1;
        EXPECT_FALSE(Said("Gtk-CRITICAL") || Said("Gtk-WARNING")) << app->Output();
        return app->ExitCode();
    }
};

// A keyboard of the test's on the server, which the program opens as it
// opens every MIDI input it finds.
std::unique_ptr<JackMidiStandIn> Keyboard()
{
    return std::make_unique<JackMidiStandIn>("KeysTest", "keys", JackMidiStandIn::Direction::Sends);
}

// A keyboard plugged in on a server started again, tried until the server
// takes it; whether it did.
bool PlugKeyboard(std::unique_ptr<JackMidiStandIn>& keys)
{
    return WaitFor(
        [&] {
            keys = Keyboard();
            return keys->Ready();
        },
        JackWaitMs);
}

// The loudest sample of each of the outputs of the program's JACK client
// `client` (left, right), played to the speakers in the second half of a
// second's recording, while the keyboard holds `note` of the Great (0:
// nothing pressed for it): by then the release of a key played before has
// died away. Empty while the client does not feed both speakers.
std::vector<float> LoudestOfEachWhileHeld(JackMidiStandIn& keys, uint8_t note,
                                          const std::string& folder,
                                          const std::string& client = "Pelmora")
{
    const std::vector<std::string> outputs = JackPlaybackFeeders(client);
    if (outputs.size() != 2)
        return {};
    if (note != 0)
        keys.Send({0x91, note, 64});
    const std::vector<float> heard = JackRecord(outputs, 1, folder);
    if (note != 0)
        keys.Send({0x91, note, 0});
    std::vector<float> loudest(2, 0.0f);
    // One float per port in each frame.
    for (size_t i = heard.size() / 4 * 2; i < heard.size(); ++i)
        loudest[i % 2] = std::max(loudest[i % 2], std::fabs(heard[i]));
    return loudest;
}

// The loudest of both outputs; -1 while the program does not feed both
// speakers.
float LoudestWhileHeld(JackMidiStandIn& keys, uint8_t note, const std::string& folder,
                       const std::string& client = "Pelmora")
{
    const std::vector<float> loudest = LoudestOfEachWhileHeld(keys, note, folder, client);
    return loudest.empty() ? -1.0f : std::max(loudest[0], loudest[1]);
}

// Within `limitMs` of the server's return at `back` the program's outputs
// feed the speakers and the keyboard is connected (`meanwhile` runs at each
// look), and then c' held on the keyboard is heard.
void ExpectHeardWithin(DemoRun& run, JackMidiStandIn& keys, Clock::time_point back, int limitMs,
                       const std::function<void()>& meanwhile, const std::string& touched)
{
    const auto playing = [&] {
        meanwhile();
        return JackPlaybackFeeders(run.outputs).size() == 2 && keys.Connected();
    };
    const bool inTime =
        WaitFor([&] { return run.app->Exited() || playing(); }, LeftOf(back, limitMs));
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    EXPECT_TRUE(inTime && playing())
        << "the outputs feed the speakers and the keyboard is connected within " << limitMs / 1000
        << " s of the server's return" << touched << "\n"
        << JackConnections() << run.Told();
    if (inTime && playing())
        EXPECT_GT(LoudestWhileHeld(keys, C1, run.dir.Path(), run.outputs), 0.01f) << "c' is heard";
}

// The JACK server ends and starts again under its name, the keyboard comes
// back on it under its old name holding c', and nothing in the program is
// touched: within 15 s of the server's return the program's outputs feed
// the speakers again and the key is heard, while the one box that says the
// sound stopped still stands. Then that box answered, SIGTERM ends the
// program in order. Before, the box held the sound back until it was
// answered: no output came back while it stood.
TEST(LostSoundJackInputGui, TheOrganPlaysOnTheReturnedServerWhileTheBoxStands)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    std::unique_ptr<JackMidiStandIn> keys = Keyboard();
    ASSERT_TRUE(keys->Ready()) << keys->Error();
    const std::string keysPort = keys->Port();
    DemoRun run;
    ASSERT_TRUE(run.Start(PELMORA_BINARY));
    ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || keys->Connected(); }, JackWaitMs))
        << "the keyboard is connected at the start\n"
        << JackConnections() << run.app->Output();

    ASSERT_TRUE(server.Restart()) << server.Reason();
    const Clock::time_point back = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return keys->Gone(); }, JackWaitMs));
    ASSERT_TRUE(PlugKeyboard(keys)) << keys->Error();
    ASSERT_EQ(keys->Port(), keysPort);

    ASSERT_NO_FATAL_FAILURE(ExpectHeardWithin(
        run, *keys, back, 15000, [] {}, ", nothing touched"));

    WaitFor([&] { return run.app->Exited() || WindowTitled(run.app->Pid(), "Message") != 0; },
            JackWaitMs);
    const std::vector<ShownWindow> shown = ShownWindowsOf(run.app->Pid());
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const ShownWindow& window) { return window.title == "Message"; }),
              1)
        << "the organist is told once, and the box still stands";
    EXPECT_TRUE(run.AnswerBoxes("Message")) << "every box answered";
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
}

// A new window of process `pid` (a menu popped up, a dialog), beside those
// in `before`.
bool NewWindowOf(pid_t pid, const std::vector<ShownWindow>& before)
{
    for (const ShownWindow& window : ShownWindowsOf(pid))
        if (std::none_of(before.begin(), before.end(),
                         [&](const ShownWindow& old) { return old.id == window.id; }))
            return true;
    return false;
}

// While the JACK server is away the organist answers the box that says the
// sound stopped, presses Panic (Escape) in the main window, answers its
// box, and opens Settings › Audio and closes it with OK, all typed through
// the display. The server then starts again and a keyboard arrives: within
// 20 s of the server's return the outputs feed the speakers and a held c'
// is heard, nothing else touched; the settings still name the output they
// named before, and SIGTERM ends the program in order. Before, the failed
// restarts left no output open for good (the check only brought back a
// stream it saw lost), and OK deleted the output the dialog did not list.
TEST(LostSoundJackInputGui, APanicAndOkWhileTheServerIsAwayLeaveTheOrganToPlayOnItsReturn)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    DemoRun run;
    ASSERT_TRUE(run.Start(PELMORA_BINARY));
    const pid_t pid = run.app->Pid();
    const auto typeInto = [](XWindowId window, int key, int modifiers = wxMOD_NONE) {
        FocusWindow(window);
        wxUIActionSimulator().Char(key, modifiers);
    };

    ASSERT_TRUE(server.Restart([&] {
        ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Message") != 0; },
                            JackWaitMs))
            << "the organist is told that the sound stopped\n"
            << run.Told();
        ASSERT_TRUE(run.AnswerBoxes("Message"));

        // Panic: the restart opens no output while the server is away, and
        // says so in a box.
        typeInto(WindowTitled(pid, "Pelmora - "), WXK_ESCAPE);
        ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Message") != 0; },
                            JackWaitMs))
            << "Panic restarts the sound\n"
            << run.Told();
        ASSERT_TRUE(run.AnswerBoxes("Message"));

        // Settings › Audio, closed with OK: the menu's letters, the
        // dialog's OK by its mnemonic.
        for (int tries = 0; tries < 3 && WindowTitled(pid, "Audio settings") == 0; ++tries) {
            const std::vector<ShownWindow> before = ShownWindowsOf(pid);
            typeInto(WindowTitled(pid, "Pelmora - "), 's', wxMOD_ALT);
            if (WaitFor([&] { return run.app->Exited() || NewWindowOf(pid, before); }, 5000))
                wxUIActionSimulator().Char('a');
            if (!WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Audio settings"); },
                         10000))
                wxUIActionSimulator().Char(WXK_ESCAPE); // the menu left open
        }
        const XWindowId settings = WindowTitled(pid, "Audio settings");
        ASSERT_NE(settings, 0u) << "Settings › Audio opens\n" << run.Told();
        typeInto(settings, 'o', wxMOD_ALT);
        ASSERT_TRUE(
            WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Audio settings") == 0; },
                    JackWaitMs))
            << "OK closes the dialog\n"
            << run.Told();
        // The restart after OK says that the output does not open, where
        // the dialog kept it.
        WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Message") != 0; }, 10000);
        ASSERT_TRUE(run.AnswerBoxes("Message"));
        ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    })) << server.Reason();
    ASSERT_FALSE(HasFatalFailure());
    const Clock::time_point back = Clock::now();
    std::unique_ptr<JackMidiStandIn> keys;
    ASSERT_TRUE(PlugKeyboard(keys)) << keys->Error();

    ASSERT_NO_FATAL_FAILURE(ExpectHeardWithin(
        run, *keys, back, 20000, [&] { run.AnswerBoxes("Message"); }, ""));
    EXPECT_TRUE(run.AnswerBoxes("Message")) << "every box answered";
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
    EXPECT_NE(Read(run.home + "/.config/Pelmora.conf").find("\nDefaultSound0=JACK: system\n"),
              std::string::npos)
        << "the settings name the output they named before\n"
        << Read(run.home + "/.config/Pelmora.conf");
}

// An ALSA configuration of the test's own, the file ALSA_CONFIG_PATH names:
// with `device`, it offers one playback device, which plays through a JACK
// client of its own (`AlsaJackClient`) to the server's speakers; without,
// none, as when the organist's sound card is unplugged.
constexpr const char* AlsaJackClient = "viaalsa";
void WriteAlsaConfig(const std::string& path, bool device)
{
    // Written beside and renamed over the old one: a new file, which the
    // ALSA library reads afresh at its next listing whatever the clock says.
    const std::string fresh = path + ".new";
    std::ofstream out(fresh);
    const std::string name = std::string("  name ") + AlsaJackClient + "\n";
    if (device)
        out << "pcm.organ_out {\n  type jack\n"
            << name
            << "  playback_ports { 0 system:playback_1 1 system:playback_2 }\n"
               "  hint { show on description \"Organ out\" }\n"
               "}\n";
    else
        out << "# no playback device\n";
    out.close();
    std::rename(fresh.c_str(), path.c_str());
}

// The organist chose the ALSA device "Organ out"; it is unplugged, and a
// Panic (Escape in the main window) restarts the sound: the box says that
// the chosen output does not open, and the organ plays on the default
// output, the JACK server, meanwhile. The device is plugged in again, and
// nothing is touched: within 15 s the program plays on it again (the stand-in
// closed) and a held c' is heard from it; the settings still name it.
// Before, the default output took the chosen one's place in the settings
// for good, and the program never went back to the device.
TEST(LostSoundJackInputGui, AChosenOutputAwayAtAPanicIsPlayedOnAgainOnItsReturn)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    std::unique_ptr<JackMidiStandIn> keys = Keyboard();
    ASSERT_TRUE(keys->Ready()) << keys->Error();
    DemoRun run;
    const std::string alsaConfig = run.dir.File("asound.conf");
    WriteAlsaConfig(alsaConfig, true);
    run.settings = "[Devices]\nDefaultSound0=Pelmora: Organ out\n";
    run.outputs = std::string(AlsaJackClient) + ":";
    ASSERT_TRUE(
        run.Start(PELMORA_BINARY, {"ALSA_CONFIG_PATH=" + alsaConfig, "JACK_NO_START_SERVER=1"}));
    const pid_t pid = run.app->Pid();
    ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || keys->Connected(); }, JackWaitMs))
        << "the keyboard is connected at the start\n"
        << JackConnections() << run.app->Output();

    WriteAlsaConfig(alsaConfig, false);
    FocusWindow(WindowTitled(pid, "Pelmora - "));
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(
        WaitFor([&] { return run.app->Exited() || WindowTitled(pid, "Message") != 0; }, JackWaitMs))
        << "the Panic's restart says that the chosen output does not open\n"
        << run.Told();
    ASSERT_TRUE(run.AnswerBoxes("Message"));
    ASSERT_TRUE(
        WaitFor([&] { return run.app->Exited() || JackPlaybackFeeders("Pelmora").size() == 2; },
                JackWaitMs))
        << "the default output plays meanwhile\n"
        << JackConnections() << run.Told();
    EXPECT_TRUE(JackPlaybackFeeders(run.outputs).empty()) << JackConnections();

    WriteAlsaConfig(alsaConfig, true);
    const Clock::time_point back = Clock::now();
    ASSERT_NO_FATAL_FAILURE(ExpectHeardWithin(
        run, *keys, back, 15000, [] {}, ", nothing touched"));
    EXPECT_TRUE(JackPlaybackFeeders("Pelmora").empty()) << "the default output no longer plays\n"
                                                        << JackConnections();
    EXPECT_TRUE(run.AnswerBoxes("Message"));
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
    EXPECT_NE(Read(run.home + "/.config/Pelmora.conf").find("\nDefaultSound0=Pelmora: Organ out\n"),
              std::string::npos)
        << "the settings name the output the organist chose\n"
        << Read(run.home + "/.config/Pelmora.conf");
}

constexpr uint64_t SecondOfTake = 44100 * 8; // bytes of a second of float stereo

uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

uint32_t Le32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// A take as a player finds it: the sizes its header tells and the loudest
// of the samples they cover; `whole` when the header tells the whole file.
struct Take {
    uint64_t length = 0;
    uint32_t riffSize = 0, dataSize = 0;
    bool whole = false;
    float loudest = 0.0f;
};

Take ReadTake(const std::string& path)
{
    Take take;
    const std::string bytes = Read(path);
    take.length = bytes.size();
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return take;
    take.riffSize = Le32(bytes, 4);
    take.dataSize = Le32(bytes, 40);
    take.whole = take.length == 44u + take.dataSize && take.riffSize == take.dataSize + 36u;
    for (size_t at = 44; at + 4 <= std::min<size_t>(bytes.size(), 44u + take.dataSize); at += 4) {
        float value;
        std::memcpy(&value, bytes.data() + at, 4);
        take.loudest = std::max(take.loudest, std::fabs(value));
    }
    return take;
}

// The program's output client hangs in its process callback, on a server
// that goes on without it as JACK does by default: the client stays open
// and connected, the speakers get silence and the server says the client
// was not finished, cycle after cycle. Record (Ctrl+R) then ends the take at
// once with a header that tells the whole file; the program counts the
// stream as lost after two seconds without a cycle and opens a new one in
// its place (here, while the test keeps the clients hanging, each new one
// too), telling the organist once; and once clients run again the organ is
// heard again. Before, the stream counted as playing: Record left the
// take's header behind its end, and the organ stayed silent until Panic.
TEST(LostSoundJackInputGui, AStreamThatRunsNoCycleIsOpenedAnewAndRecordEndsTheTake)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server(44100, 1024, false);
    PELMORA_REQUIRE_JACK(server);
    std::unique_ptr<JackMidiStandIn> keys = Keyboard();
    ASSERT_TRUE(keys->Ready()) << keys->Error();
    DemoRun run;
    const std::string path = run.dir.File("take.wav");
    const std::string hang = run.dir.File("hang");
    // The helper draws the Great's first stop, holds its c' and records.
    ASSERT_TRUE(
        run.Start(PELMORA_APP_HELPER,
                  {"PELMORA_APP_SCRIPT=record", "PELMORA_APP_RECORD=" + path,
                   "LD_PRELOAD=" PELMORA_STUCK_JACK_CLIENT, "PELMORA_STUCK_JACK_PORT=outport 0",
                   "PELMORA_STUCK_JACK_FILE=" + hang}));
    ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || run.Said("\nrecording\n"); }, JackWaitMs))
        << run.app->Output();
    ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || FileSize(path) >= 44 + SecondOfTake; },
                        JackWaitMs))
        << FileSize(path) << " bytes\n"
        << run.app->Output();

    std::ofstream(hang) << "hang\n";
    ASSERT_TRUE(
        WaitFor([&] { return run.app->Exited() || run.Said("JACK client stuck 1\n"); }, JackWaitMs))
        << run.app->Output();
    // Record stops the take; typed again should it not reach the window (a
    // box may stand over it for a moment).
    for (int tries = 0; tries < 3 && !ReadTake(path).whole && !run.app->Exited(); ++tries) {
        FocusWindow(WindowTitled(run.app->Pid(), "Pelmora - "));
        wxUIActionSimulator().Char('r', wxMOD_CONTROL);
        WaitFor([&] { return run.app->Exited() || ReadTake(path).whole; }, 15000);
    }
    const Take take = ReadTake(path);
    EXPECT_TRUE(take.whole) << "the header tells the whole file at once: " << take.dataSize
                            << " bytes told of " << take.length << "\n"
                            << run.app->Output();
    EXPECT_EQ(take.dataSize % 8, 0u) << "whole frames";
    EXPECT_GE(take.dataSize, SecondOfTake);
    EXPECT_GT(take.loudest, 0.01f) << "the held key is in the take";

    // Two streams opened in the place of hanging ones.
    EXPECT_TRUE(
        WaitFor([&] { return run.app->Exited() || run.Said("JACK client stuck 3\n"); }, JackWaitMs))
        << "the stream that runs no cycle is opened anew\n"
        << run.Told();
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    ASSERT_EQ(::unlink(hang.c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return run.app->Exited() || keys->Connected(); }, JackWaitMs))
        << JackConnections() << run.app->Output();
    EXPECT_TRUE(WaitFor(
        [&] {
            // The helper holds c' in the organ: e' is played anew.
            return run.app->Exited() || LoudestWhileHeld(*keys, E1, run.dir.Path()) > 0.01f;
        },
        JackWaitMs))
        << "the organ is heard again\n"
        << JackConnections() << run.Told();
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    EXPECT_EQ(CountOf(run.app->Output(), "says 'Message' Audio device(s) not found"), 1)
        << "told once\n"
        << run.app->Output();
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
}

// The program on a JACK server of the test's own that goes on without a
// late client, as JACK does by default, with its output client under the
// test's control (the StuckJackClient shim): while `fault` exists, the
// output's cycle does what the setting given to Start says.
class FaultyOutputJackInputGui : public ::testing::Test {
protected:
    // False, with a failure, unless the program plays and the keyboard is
    // connected.
    bool Start(const std::string& setting)
    {
        keys = Keyboard();
        EXPECT_TRUE(keys->Ready()) << keys->Error();
        if (!keys->Ready() ||
            !run.Start(PELMORA_BINARY, {"LD_PRELOAD=" PELMORA_STUCK_JACK_CLIENT,
                                        "PELMORA_STUCK_JACK_PORT=outport 0",
                                        "PELMORA_STUCK_JACK_FILE=" + fault, setting}))
            return false;
        const bool connected =
            WaitFor([&] { return run.app->Exited() || keys->Connected(); }, JackWaitMs) &&
            !run.app->Exited();
        EXPECT_TRUE(connected) << JackConnections() << run.app->Output();
        return connected;
    }

    JackDummyServer server{44100, 1024, false};
    std::unique_ptr<JackMidiStandIn> keys;
    DemoRun run;
    const std::string fault = run.dir.File("fault");
};

// Whether `note`, held on the keyboard (0: what the keyboard holds now),
// is heard on both speakers, looked at until it is, or until the program
// ended or said `stop`; `heard` tells the loudest of each output last
// recorded.
bool HeardOnBoth(DemoRun& run, JackMidiStandIn& keys, uint8_t note, const std::string& stop,
                 std::vector<float>& heard)
{
    const auto both = [&] { return heard.size() == 2 && heard[0] > 0.01f && heard[1] > 0.01f; };
    WaitFor(
        [&] {
            heard = LoudestOfEachWhileHeld(keys, note, run.dir.Path());
            return run.app->Exited() || (!stop.empty() && run.Said(stop)) || both();
        },
        JackWaitMs);
    return both();
}

std::string Shown(const std::vector<float>& heard)
{
    return heard.size() == 2 ? std::to_string(heard[0]) + " " + std::to_string(heard[1])
                             : "not fed";
}

// The program's output client hangs, and so does the next one in its first
// cycle, before the program connected its ports, as on a busy machine: the
// server finishes no cycle of the graph that holds the new connections, and
// until its client time-out whoever reads the graph sees those outputs
// connected to nothing. Each hanging output is opened anew, and once a
// client runs again its outputs feed both speakers, as the program connected
// them at the start; the key held on the keyboard all the while sounds on,
// on both, and a key pressed anew is heard on both. Before, the connections
// read from the hanging client (none) were put back on the new one: it was
// cut off from the speakers moments after it had connected them, and the
// organ stayed silent or played on the left alone; and the held key was
// silent until pressed again.
TEST_F(FaultyOutputJackInputGui, AnOutputOpenedAnewAfterOneThatHungFeedsBothSpeakers)
{
    PELMORA_REQUIRE_GUI();
    PELMORA_REQUIRE_JACK(server);
    ASSERT_TRUE(Start("PELMORA_STUCK_JACK_FIRST=1"));

    // e' held on the keyboard, which stays while the output hangs.
    keys->Send({0x91, E1, 64});
    std::ofstream(fault) << "hang\n";
    // The client of the start hangs, then the one opened in its place.
    ASSERT_TRUE(
        WaitFor([&] { return run.app->Exited() || run.Said("JACK client stuck 2\n"); }, JackWaitMs))
        << "the output that runs no cycle is opened anew\n"
        << run.Told();
    ASSERT_EQ(::unlink(fault.c_str()), 0);
    const std::string trace = run.home + "/.local/share/Pelmora/trace.txt";
    ASSERT_TRUE(WaitFor(
        [&] { return run.app->Exited() || CountOf(Read(trace), "Sound restarted on") >= 2; },
        JackWaitMs))
        << "the second hanging output is opened anew\n"
        << run.Told();
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();

    const auto feedsBoth = [&] {
        const std::vector<std::string> left = JackPortConnections("system:playback_1");
        const std::vector<std::string> right = JackPortConnections("system:playback_2");
        return left.size() == 1 && right.size() == 1 && left[0].rfind("Pelmora", 0) == 0 &&
               right[0].rfind("Pelmora", 0) == 0 && left[0] != right[0];
    };
    EXPECT_TRUE(WaitFor([&] { return run.app->Exited() || feedsBoth(); }, JackWaitMs))
        << "both outputs feed the speakers again\n"
        << JackConnections() << run.Told();
    std::vector<float> heard;
    EXPECT_TRUE(HeardOnBoth(run, *keys, 0, "", heard))
        << "the e' held throughout sounds on, on both speakers: " << Shown(heard) << "\n"
        << JackConnections() << run.Told();
    keys->Send({0x91, E1, 0});
    EXPECT_TRUE(HeardOnBoth(run, *keys, C1, "", heard))
        << "c' is heard on both speakers: " << Shown(heard) << "\n"
        << JackConnections() << run.Told();
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    EXPECT_TRUE(run.AnswerBoxes("Message")) << "every box answered";
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
}

// The program's output client is late by five seconds in one cycle, and so
// is the first cycle of the client opened in its place, as on a busy
// machine that schedules a new client's thread late: the first is counted
// lost and opened anew, and the new one, given a fair time for its first
// cycle, plays once it comes, both speakers fed. Before, a new client that
// had run no cycle for two seconds was counted lost too, and each one after
// it: the organ stayed silent while the machine was busy.
TEST_F(FaultyOutputJackInputGui, AnOutputOpenedAnewHasAFairTimeForItsFirstCycle)
{
    PELMORA_REQUIRE_GUI();
    PELMORA_REQUIRE_JACK(server);
    ASSERT_TRUE(Start("PELMORA_STUCK_JACK_LATE_MS=5000"));

    std::ofstream(fault) << "late\n";
    ASSERT_TRUE(
        WaitFor([&] { return run.app->Exited() || run.Said("JACK client late 2\n"); }, JackWaitMs))
        << "the late output is opened anew\n"
        << run.Told();
    std::vector<float> heard;
    const bool both = HeardOnBoth(run, *keys, C1, "JACK client late 3\n", heard);
    EXPECT_FALSE(run.Said("JACK client late 3\n"))
        << "the output opened anew plays once its late first cycle came\n"
        << JackConnections() << run.Told();
    EXPECT_TRUE(both) << "c' is heard on both speakers: " << Shown(heard) << "\n"
                      << JackConnections() << run.Told();
    ASSERT_EQ(::unlink(fault.c_str()), 0);
    ASSERT_FALSE(run.app->Exited()) << run.app->Output();
    EXPECT_TRUE(run.AnswerBoxes("Message")) << "every box answered";
    EXPECT_EQ(run.Term(), 0) << run.app->Output();
}

} // namespace lost_sound
