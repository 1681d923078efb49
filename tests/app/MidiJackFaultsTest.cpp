// The program's MIDI side on a JACK server of the test's own while libjack
// frees the program's clients by itself: the server stops and starts again,
// one client's notification channel closes, or a client's activation fails
// because its real-time thread begins late. Nothing crashes, and the MIDI
// devices come back: the keyboard plays into the program again and the
// program's output reaches the lamp panel again.
#include "support/DemoJackFrame.h"

#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace midi_jack_faults {

// The bound within which the device check, once a second, must have the
// devices back after the server did.
constexpr int BackWithinMs = 15000;
constexpr int LampsPortInConfig = 0;

// The demo in the real frame, its engine silent, the program's MIDI manager
// with its own timer on the test's JACK server: a keyboard and a lamp panel
// of the test's own, the panel the program's only output.
class MidiJackFaultsGuiJackThreads : public DemoJackFrame {
protected:
    explicit MidiJackFaultsGuiJackThreads(bool synchronous = true)
        : DemoJackFrame(44100, 1024, synchronous)
    {
        jack.audio = false;
        jack.midi = JackParts::Midi::InputsAndOutputs;
        jack.openSound = false;
    }
    void BeforeFrame() override
    {
        ASSERT_NO_FATAL_FAILURE(PlugInDevices());
        g_orgConfig->SetMidiOutCount(1);
        g_orgConfig->SetMidiOutPortName(LampsPortInConfig, "LampsTest:lamps");
        g_orgConfig->SetMidiOutMask(LampsPortInConfig, 0xFFFF);
    }
    void SetUp() override
    {
        DemoJackFrame::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(midi->OpenOutputCount(), 1) << "the lamps: " << rig.MidiError();
        // The device check once a second, as the program's timer runs it.
        midi->Timer().Start(100);
        ASSERT_NO_FATAL_FAILURE(ExpectDevicesPlayWithTheProgram(JackWaitMs));
    }
    void CloseOwnClients() override { devices.reset(); }

    void PlugInDevices()
    {
        devices = std::make_unique<JackKeysAndLamps>();
        ASSERT_TRUE(devices->Ready()) << devices->Error();
    }
    // The test's devices went with the clients libjack let go; new ones
    // under the same names take their places on the server that runs now.
    void PlugInDevicesAgain()
    {
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return devices->keys.Gone() && devices->lamps.Gone(); }, JackWaitMs));
        devices.reset();
        // The server drops the clients libjack let go without a word to it
        // once it finds them dead, their ports and names with them; it may
        // refuse new clients meanwhile.
        const auto listed = [](unsigned long flags, const std::string& port) {
            const std::vector<std::string> names = JackMidiPortNames(flags);
            return std::find(names.begin(), names.end(), port) != names.end();
        };
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                return !listed(JackPortIsOutput, "KeysTest:keys") &&
                       !listed(JackPortIsInput, "LampsTest:lamps");
            },
            JackWaitMs))
            << JackConnections();
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                devices = std::make_unique<JackKeysAndLamps>();
                return devices->Ready();
            },
            JackWaitMs))
            << devices->Error();
    }

    // Within `limitMs` the keyboard and the panel are connected to the
    // program, a key from the keyboard reaches the MIDI manager and a word
    // the manager sends reaches the panel.
    void ExpectDevicesPlayWithTheProgram(int limitMs)
    {
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return devices->keys.Connected() && devices->lamps.Connected(); }, limitMs))
            << "keyboard connected: " << devices->keys.Connected()
            << ", lamps connected: " << devices->lamps.Connected() << "; the MIDI layer says "
            << rig.MidiError() << "\n"
            << JackConnections();
        EXPECT_EQ(midi->OpenInputCount(), 1) << ListedInputs(*midi);
        EXPECT_EQ(midi->OpenOutputCount(), 1);
        // Sent again while nothing came: a server that does not wait for a
        // late client drops what it had no time for.
        const uint64_t before = midi->ReceivedWords(0);
        EXPECT_TRUE(PumpEventsUntil(
            [&] {
                devices->keys.Send({0xB0, 0x50, 0x01});
                return midi->ReceivedWords(0) > before;
            },
            JackWaitMs))
            << "the keyboard's words reach the program";
        const JackMidiBytes word{0x91, 61, 64};
        EXPECT_TRUE(PumpEventsUntil(
            [&] {
                midi->SendShortNow(word[0], word[1], word[2]);
                const std::vector<JackMidiBytes> received = devices->lamps.Received();
                return std::find(received.begin(), received.end(), word) != received.end();
            },
            JackWaitMs))
            << "the program's word reaches the panel";
    }

    std::unique_ptr<JackKeysAndLamps> devices;
};

// The server stopped and started again, the devices back on it under their
// old names: the device check opens them on the new server. Before, the
// program's listers stayed clients of the old server and kept the dead
// ports, and the next look or the end closed clients libjack had freed.
TEST_F(MidiJackFaultsGuiJackThreads, DevicesBackOnARestartedServerPlayWithTheProgramAgain)
{
    ASSERT_TRUE(server.Restart()) << server.Reason();
    ASSERT_NO_FATAL_FAILURE(PlugInDevicesAgain());
    ASSERT_NO_FATAL_FAILURE(ExpectDevicesPlayWithTheProgram(BackWithinMs));
}

// One client's notification channel closes while its server runs on:
// libjack takes it as that client's shutdown and deletes every client of the
// process at the next one it opens, whatever their servers say. Every
// client of the program is forgotten, none closed, and the MIDI side opens
// anew on the same server. Here it is the look-up client's, which has no
// ports and takes no part in the cycles. The server runs as JACK
// does by default, not waiting for clients: the clients libjack deletes
// without a word to the server leave their threads dead in its graph.
class MidiJackClosedChannelGuiJackThreads : public MidiJackFaultsGuiJackThreads {
protected:
    MidiJackClosedChannelGuiJackThreads() : MidiJackFaultsGuiJackThreads(false) {}
};

TEST_F(MidiJackClosedChannelGuiJackThreads, OneClientsClosedChannelLetsTheMidiSideOpenAnew)
{
    ASSERT_GT(ShutDownNotifications("Pelmora look-up"), 0) << "no notification socket of it";
    ASSERT_NO_FATAL_FAILURE(PlugInDevicesAgain());
    ASSERT_NO_FATAL_FAILURE(ExpectDevicesPlayWithTheProgram(BackWithinMs));
}

// A client of the process that the program does not hear from (opened past
// it, as a library the program loads might) has its channel closed:
// libjack's flag is clear while no shutdown notice came to any client of the
// program, and the program's next open has libjack delete them all. The
// program hears that clean-up, forgets every client, and the MIDI side opens
// anew. Before, it went on closing and asking the clients libjack had
// deleted: a SEGV in jack_client_close.
TEST_F(MidiJackClosedChannelGuiJackThreads, AnUnheardClientsClosedChannelLetsTheMidiSideOpenAnew)
{
    jack_client_t* unheard = jack_client_open("UnheardTest", JackNoStartServer, nullptr);
    ASSERT_NE(unheard, nullptr);
    ASSERT_EQ(ShutDownNotifications(jack_get_client_name(unheard)), 1);
    ASSERT_NO_FATAL_FAILURE(PlugInDevicesAgain());
    ASSERT_NO_FATAL_FAILURE(ExpectDevicesPlayWithTheProgram(BackWithinMs));
}

// Cut after cut, the server goes on answering other programs: the
// program's clients of the ended era (and the test's devices, clients of
// this process too) are closed one at a time before the next client of the
// process opens, each once the server dropped the one before. Before,
// libjack closed them all at once in that open; the server found them dead
// in its graph together and answered no one for its client time-out (ten
// seconds here) per client: 30 to 40 s with the four of this test.
TEST_F(MidiJackClosedChannelGuiJackThreads, EachCutLeavesTheServerAnsweringOthersSoon)
{
    constexpr int AnsweredWithinMs = 8000;
    TempDir dir;
    for (int cut = 1; cut <= 3; ++cut) {
        SCOPED_TRACE(testing::Message() << "cut " << cut);
        const auto cutAt = std::chrono::steady_clock::now();
        const auto left = [&] {
            return AnsweredWithinMs -
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - cutAt)
                                        .count());
        };
        ASSERT_GT(ShutDownNotifications("Pelmora look-up"), 0) << "no notification socket of it";
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return devices->keys.Gone() && devices->lamps.Gone(); }, JackWaitMs));
        // The process's next client, where the clients of the ended era go;
        // then another program's.
        JackMidiPortNames(JackPortIsOutput);
        ChildProcess lsp({"jack_lsp"}, dir.Path());
        if (!PumpEventsUntil([&] { return lsp.Exited(); }, std::max(left(), 0))) {
            PumpEventsUntil([&] { return lsp.Exited(); }, 120000);
            ADD_FAILURE() << "the server answered no jack_lsp within " << AnsweredWithinMs / 1000
                          << " s of the cut: " << (lsp.Exited() ? "it did" : "still not")
                          << " after " << (AnsweredWithinMs - left()) / 1000 << " s";
        }
        EXPECT_EQ(lsp.ExitCode(), 0);
        ASSERT_NO_FATAL_FAILURE(PlugInDevicesAgain());
        ASSERT_NO_FATAL_FAILURE(ExpectDevicesPlayWithTheProgram(BackWithinMs));
    }
}

// The real program, with a library preloaded that makes the real-time
// thread of its first MIDI input's activation begin two seconds late:
// libjack fails that activation after a second, and the thread runs a
// second later into the client. The program keeps that client and never
// closes it: it plays on, a keyboard plugged in later plays into it, and
// SIGTERM ends it with status 0. Before, it closed the client at once and
// the late thread crashed in the freed client.
TEST(MidiJackFaultsProgramGui, AFailedActivationWhoseThreadRunsLateLeavesTheProgramPlaying)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    auto keys = std::make_unique<JackMidiStandIn>("KeysTest", "keys",
                                                  JackMidiStandIn::Direction::Sends);
    ASSERT_TRUE(keys->Ready()) << keys->Error();

    TempDir dir;
    const std::string home = dir.Path() + "/home", runtime = dir.Path() + "/run";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((home + "/.config").c_str(), 0700), 0);
    std::ofstream(home + "/.config/Pelmora.conf") << "PipesFileNotExist=0\n";
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    ChildProcess app({"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                      "ASAN_OPTIONS=detect_leaks=0", "LD_PRELOAD=" PELMORA_LATE_JACK_THREAD,
                      "PELMORA_LATE_JACK_PORT=MIDI in", "PELMORA_LATE_JACK_COUNT=1",
                      "PELMORA_LATE_JACK_MS=2000", "sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                      PELMORA_BINARY, demo.dispPath},
                     dir.Path());
    const auto said = [&](const std::string& text) {
        return app.Output().find(text) != std::string::npos;
    };
    const auto waitFor = [&](const std::function<bool()>& done, int limitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            if (done())
                return true;
            if (app.Exited() || std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    // The late thread has begun, and the organ's sound reaches the speakers.
    ASSERT_TRUE(waitFor(
        [&] { return said("late JACK thread begins") && JackPlaybackFeeders("Pelmora").size() == 2; },
        90000))
        << "ended: " << app.Exited() << ", status " << app.ExitCode() << "\n"
        << app.Output();
    EXPECT_TRUE(said("Start thread error")) << "the activation failed\n" << app.Output();
    EXPECT_TRUE(JackPortConnections(keys->Port()).empty())
        << "the keyboard's input was not opened";

    // A keyboard plugged in now is opened by the device check.
    auto later = std::make_unique<JackMidiStandIn>("LaterKeys", "keys",
                                                   JackMidiStandIn::Direction::Sends);
    ASSERT_TRUE(later->Ready()) << later->Error();
    EXPECT_TRUE(waitFor([&] { return later->Connected(); }, JackWaitMs)) << JackConnections();
    ASSERT_FALSE(app.Exited()) << app.Output();

    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
}

} // namespace midi_jack_faults
