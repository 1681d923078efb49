// SIGTERM ends the real program within ten seconds with status 0 while its
// JACK server is gone or stopped (SIGSTOP: it answers no one, as a server
// busy dropping dead clients does for minutes). libjack waits for a server's
// answer without a bound, and the program's end closes its sound and its
// MIDI ports, each a JACK client, while its device check asks the server
// once a second on the main thread.
#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiStandIn.h"
#include "support/JackMidiTools.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace org_app_end_jack {

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether the process's main thread sits in a read of a socket now (read,
// recvfrom or recvmsg): where libjack waits for the server's answer. An
// idle main loop waits in poll instead.
bool MainThreadReads(pid_t pid)
{
    const std::string task = std::to_string(pid);
    std::ifstream syscall("/proc/" + task + "/task/" + task + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall >> number) && (number == 0 || number == 45 || number == 47);
}

enum class Server { Gone, Stopped };

struct Row {
    const char* name;
    Server server;
    // The signal comes once the program's main thread waits on the stopped
    // server (bounded), rather than at once.
    bool afterMainWaits;
};

// The program on the demo organ, its sound on the test's server and a
// keyboard of the test's connected to it; the server goes away or stops,
// and SIGTERM follows. Each row twice: a start meets the end's JACK closes
// and the device check at other moments.
TEST(OrgAppEndJackGui, TermEndsTheProgramWhileItsServerIsGoneOrStopped)
{
    PELMORA_REQUIRE_GUI();
    const Row rows[] = {
        {"server gone, the signal at once", Server::Gone, false},
        {"server stopped, the signal at once", Server::Stopped, false},
        {"server stopped, the signal once the main thread waits on it", Server::Stopped, true},
    };
    constexpr int EndsWithinMs = 10000;
    TempDir dir;
    const std::string home = dir.Path() + "/home", runtime = dir.Path() + "/run";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((home + "/.config").c_str(), 0700), 0);
    std::ofstream(home + "/.config/Pelmora.conf") << "PipesFileNotExist=0\n";
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    for (int round = 1; round <= 2; ++round) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << ", round " << round);
            JackDummyServer server;
            PELMORA_REQUIRE_JACK(server);
            auto keys = std::make_unique<JackMidiStandIn>("KeysTest", "keys",
                                                          JackMidiStandIn::Direction::Sends);
            ASSERT_TRUE(keys->Ready()) << keys->Error();
            ChildProcess app({"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                              "ASAN_OPTIONS=detect_leaks=0", "sh", "-c",
                              "exec \"$0\" \"$@\" 2>&1", PELMORA_BINARY, demo.dispPath},
                             dir.Path());
            ASSERT_TRUE(WaitFor(
                [&] {
                    return app.Exited() ||
                           (keys->Connected() && JackPlaybackFeeders("Pelmora").size() == 2);
                },
                JackWaitMs))
                << "the organ plays with the keyboard connected; ended: " << app.Exited() << "\n"
                << app.Output();
            ASSERT_FALSE(app.Exited()) << app.Output();

            if (row.server == Server::Gone) {
                ASSERT_EQ(::kill(server.Pid(), SIGKILL), 0);
            } else {
                ASSERT_EQ(::kill(server.Pid(), SIGSTOP), 0);
                // Once the program's device check asked the stopped server
                // (its main thread reads for 300 ms on end), or a few seconds
                // on, when nothing on the main thread asks.
                const auto keepsReading = [&] {
                    return MainThreadReads(app.Pid()) &&
                           !WaitFor([&] { return !MainThreadReads(app.Pid()); }, 300);
                };
                if (row.afterMainWaits)
                    WaitFor(keepsReading, 5000);
            }
            ::kill(app.Pid(), SIGTERM);
            const bool ended = WaitFor([&] { return app.Exited(); }, EndsWithinMs);
            EXPECT_TRUE(ended) << "still running " << EndsWithinMs / 1000
                               << " s after SIGTERM\n"
                               << app.Output();
            if (!ended)
                app.Stop(SIGKILL);
            else
                EXPECT_EQ(app.ExitCode(), 0) << app.Output();
            // The stopped server goes too: woken, it would first drop the
            // ended program's clients, a client time-out each.
            if (row.server == Server::Stopped)
                ::kill(server.Pid(), SIGKILL);
            keys.reset();
        }
    }
}

} // namespace org_app_end_jack
