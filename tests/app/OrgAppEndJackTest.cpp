// SIGTERM, and the main window's close (Alt+F4 through the window manager,
// Pelmora › Program exit typed through the menu bar), end the real program
// within ten seconds with status 0 while its JACK server is gone or stopped
// (SIGSTOP: it answers no one, as a server busy dropping dead clients does
// for minutes). libjack waits for a server's answer without a bound, and
// the program's end closes its sound and its MIDI ports, each a JACK
// client, while its device check asks the server once a second on the main
// thread. A window's close also keeps what the organist changed last: the
// window moved just before it is in the organ's user settings.
#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiStandIn.h"
#include "support/JackMidiTools.h"
#include "support/ProgramWindows.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/uiaction.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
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

// How the program is told to end.
enum class End {
    Term,
    // Alt+F4 typed into the main window, which the window manager turns
    // into its close.
    AltF4,
    // Pelmora › Program exit typed through the menu bar (Alt+P, e).
    ExitMenu,
};

struct Row {
    const char* name;
    Server server;
    // The signal comes once the program's main thread waits on the stopped
    // server (bounded), rather than at once.
    bool afterMainWaits;
    End end;
};

// The organ's user settings file the program keeps in `home`; empty
// while there is none.
std::string UserSettings(const std::string& home)
{
    wxArrayString files;
    const wxString folder = home + "/.local/share/Pelmora";
    if (wxDir::Exists(folder))
        wxDir::GetAllFiles(folder, &files, "*.user", wxDIR_FILES);
    wxString text;
    if (files.size() == 1)
        wxFFile(files[0]).ReadAll(&text);
    return text.ToStdString();
}

// The number `key` names in the user settings `text`; `otherwise` without.
int SettingIn(const std::string& text, const std::string& key, int otherwise)
{
    std::smatch found;
    return std::regex_search(text, found, std::regex("(^|\n)" + key + "=(-?[0-9]+)"))
               ? std::stoi(found[2])
               : otherwise;
}

// Gives the main window `window` of `app` the keyboard through the window
// manager, as a click on its task bar entry does.
bool GiveKeyboard(ChildProcess& app, XWindowId window)
{
    for (int tries = 0; tries < 3 && !app.Exited(); ++tries) {
        ActivateWindow(window);
        if (WaitFor([&] { return app.Exited() || HasKeyboard(window); }, 10000))
            return !app.Exited();
    }
    return false;
}

// Types the row's close into the main window `window`; false when the
// keys could not be typed (the window never got the keyboard, the menu
// never opened).
bool TypeTheClose(ChildProcess& app, XWindowId window, End end)
{
    if (!GiveKeyboard(app, window))
        return false;
    wxUIActionSimulator keys;
    if (end == End::AltF4) {
        keys.Char(WXK_F4, wxMOD_ALT);
        return true;
    }
    // The item's letter once the menu is up: typed at once, a busy program
    // may take it before the menu has the keyboard.
    keys.Char('p', wxMOD_ALT);
    if (!WaitFor([&] { return app.Exited() || MenuShown(); }, 10000))
        return false;
    keys.Char('e');
    return true;
}

// The program on the demo organ, its sound on the test's server and a
// keyboard of the test's connected to it; the server goes away or stops,
// and the row's end follows. Each row twice: a start meets the end's JACK
// closes and the device check at other moments.
TEST(OrgAppEndJackInputGui, TheEndComesWhileItsServerIsGoneOrStopped)
{
    PELMORA_REQUIRE_GUI();
    const Row rows[] = {
        {"server gone, the signal at once", Server::Gone, false, End::Term},
        {"server stopped, the signal at once", Server::Stopped, false, End::Term},
        {"server stopped, the signal once the main thread waits on it", Server::Stopped, true,
         End::Term},
        {"server stopped, Alt+F4", Server::Stopped, false, End::AltF4},
        {"server stopped, Pelmora > Program exit", Server::Stopped, false, End::ExitMenu},
        {"server gone, Alt+F4", Server::Gone, false, End::AltF4},
        {"server gone, Pelmora > Program exit", Server::Gone, false, End::ExitMenu},
    };
    constexpr int EndsWithinMs = 10000;
    TestWindowManager manager;
    ASSERT_TRUE(manager.Managing()) << manager.Output();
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
            XWindowId window = 0;
            ASSERT_TRUE(WaitFor(
                [&] {
                    window = WindowTitled(app.Pid(), "Pelmora - ");
                    return app.Exited() || (window != 0 && keys->Connected() &&
                                            JackPlaybackFeeders("Pelmora").size() == 2);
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
            std::string told;
            int movedX = 0, movedY = 0;
            if (row.end == End::Term) {
                ::kill(app.Pid(), SIGTERM);
            } else {
                if (row.server == Server::Gone) {
                    // The organist answers the box that tells the sound lost.
                    ASSERT_TRUE(WaitFor(
                        [&] { return app.Exited() || WindowTitled(app.Pid(), "Message") != 0; },
                        JackWaitMs))
                        << app.Output();
                    const XWindowId box = WindowTitled(app.Pid(), "Message");
                    ASSERT_TRUE(GiveKeyboard(app, box)) << app.Output();
                    wxUIActionSimulator().Char(WXK_RETURN);
                    ASSERT_TRUE(WaitFor(
                        [&] { return app.Exited() || WindowTitled(app.Pid(), "Message") == 0; },
                        JackWaitMs))
                        << app.Output();
                }
                // The window moved, its new place not saved yet; far from
                // where it is and from the corner.
                int x = 0, y = 0;
                ASSERT_TRUE(WindowPlace(window, x, y));
                movedX = x < 200 ? 300 : 100;
                movedY = y < 200 ? 260 : 90;
                MoveWindow(window, movedX, movedY);
                ASSERT_TRUE(WaitFor(
                    [&] {
                        return app.Exited() ||
                               (WindowPlace(window, x, y) && std::abs(x - movedX) < 40 &&
                                std::abs(y - movedY) < 40);
                    },
                    JackWaitMs))
                    << "the window manager moved the window: " << x << ", " << y;
                ASSERT_TRUE(TypeTheClose(app, window, row.end)) << app.Output();
            }
            const bool ended = WaitFor([&] { return app.Exited(); }, EndsWithinMs);
            EXPECT_TRUE(ended) << "still running " << EndsWithinMs / 1000
                               << " s after the end came\n"
                               << app.Output();
            if (!ended)
                app.Stop(SIGKILL);
            else
                EXPECT_EQ(app.ExitCode(), 0) << app.Output();
            if (row.end != End::Term && ended) {
                const std::string settings = UserSettings(home);
                EXPECT_LT(std::abs(SettingIn(settings, "MainWndX", -1000) - movedX), 40)
                    << "the window's new place is saved\n"
                    << settings;
                EXPECT_LT(std::abs(SettingIn(settings, "MainWndY", -1000) - movedY), 40)
                    << settings;
            }
            // The stopped server goes too: woken, it would first drop the
            // ended program's clients, a client time-out each.
            if (row.server == Server::Stopped)
                ::kill(server.Pid(), SIGKILL);
            keys.reset();
        }
    }
}

} // namespace org_app_end_jack
