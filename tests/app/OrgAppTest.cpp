#include "app/OrgApp.h"

#include "BuildPaths.h"
#include "app/OrgInstanceLink.h"
#include "sound/WavReader.h"
#include "support/ChildProcess.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiTools.h"
#include "support/ProgramWindows.h"
#include "support/RowsAtOnce.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/log.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(OrgAppLanguage, SettingOrSystemLanguageChoosesTheCatalog)
{
    struct Case {
        int setting;
        const char* system;
        OrgUiLanguage expected;
    };
    const Case cases[] = {
        {0, "de_DE", OrgUiLanguage::German},   {90, "en_US", OrgUiLanguage::German},
        {89, "", OrgUiLanguage::German},       {94, "", OrgUiLanguage::German},
        {59, "de_DE", OrgUiLanguage::English}, {95, "", OrgUiLanguage::English},
        {103, "", OrgUiLanguage::English},     {0, "fr_FR", OrgUiLanguage::English},
        {102, "", OrgUiLanguage::Hungarian},   {0, "hu", OrgUiLanguage::Hungarian},
        {0, "", OrgUiLanguage::English},       {88, "", OrgUiLanguage::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseUiLanguage(c.setting, c.system), c.expected) << c.setting << " " << c.system;
}

TEST(OrgAppStartupFile, FirstRuleThatAppliesDecides)
{
    struct Case {
        const char* name;
        OrgStartupChoice choice;
        const char* expected;
    };
    const Case cases[] = {
        {"argument wins", {"/a.disp", true, "/recent.disp", false, "/auto.disp"}, "/a.disp"},
        {"empty argument counts as none", {"", true, "/recent.disp", false, "/auto.disp"}, "/recent.disp"},
        {"empty recent list opens nothing", {"", true, "", false, "/auto.disp"}, ""},
        {"inhibit has no effect with first file on", {"", true, "/recent.disp", true, "/auto.disp"},
         "/recent.disp"},
        {"auto-load file without first file", {"", false, "/recent.disp", false, "/auto.disp"}, "/auto.disp"},
        {"inhibited auto-load file", {"", false, "/recent.disp", true, "/auto.disp"}, ""},
        {"nothing set", {"", false, "", false, ""}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseStartupFile(c.choice), wxString(c.expected)) << c.name;
}

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool WaitFor(const std::function<bool()>& done, int limitMs)
{
    for (int waited = 0; waited < limitMs; waited += 50) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

std::string Read(const std::string& path);

// The real program in a home and runtime folder of its own; its standard
// error joins its output.
struct ProgramHome {
    TempDir dir;
    std::string home = dir.Path() + "/home";
    std::string runtime = dir.Path() + "/run";
    std::string socket = runtime + "/Pelmora v5.0 (build: 8223).socket";
    std::string lock = runtime + "/Pelmora v5.0 (build: 8223).lock";
    ProgramHome()
    {
        ::mkdir(home.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
    }
    std::vector<std::string> Command(const std::vector<std::string>& args,
                                     const std::string& program = PELMORA_BINARY,
                                     const std::vector<std::string>& environment = {}) const
    {
        std::vector<std::string> argv = {"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                         "ASAN_OPTIONS=detect_leaks=0"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", program});
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    // Settings the program finds at its start.
    void Settings(const std::string& text) const
    {
        ::mkdir((home + "/.config").c_str(), 0700);
        std::ofstream(home + "/.config/Pelmora.conf") << text;
    }
    std::string ErrorLog() const { return home + "/.local/share/Pelmora/error.log"; }
    // The trace, in whichever user folder the settings chose.
    std::string Trace() const
    {
        return Read(home + "/.local/share/Pelmora/trace.txt") + Read(home + "/.Pelmora/trace.txt");
    }
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A file of `text` at mode 000, which only the rights RunUnprivileged takes
// away let root read.
void WriteUnreadable(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
}

// Still that file: a regular one of mode 000, byte for byte.
void ExpectUnreadable(const std::string& path, const std::string& text)
{
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, mode_t(S_IFREG));
    EXPECT_EQ(info.st_mode & 07777, 0u);
    EXPECT_EQ(Read(path), text);
}

// Makes `command` run as root without the right to pass over a file's
// permissions, and checks that `unreadable` is then unreadable to it.
void RunUnprivileged(std::vector<std::string>& command, const std::string& unreadable)
{
    const std::vector<std::string> setpriv = {"setpriv", "--inh-caps=-all",
                                              "--bounding-set=-dac_override,-dac_read_search"};
    command.insert(command.begin(), setpriv.begin(), setpriv.end());
    std::vector<std::string> probeCommand = setpriv;
    probeCommand.insert(probeCommand.end(),
                        {"sh", "-c", "exec cat \"$0\" 2>/dev/null", unreadable});
    ChildProcess probe(probeCommand);
    ASSERT_TRUE(WaitFor([&] { return probe.Exited(); }, 10000));
    ASSERT_EQ(probe.ExitCode(), 1) << "the file must be unreadable to the program";
}

long CountOf(const std::string& text, const std::string& part)
{
    long count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Whether process `pid` shows its main window ("Pelmora ..." as its name).
bool ShowsMainWindow(pid_t pid)
{
    return WindowTitled(pid, "Pelmora") != 0;
}

// The program loading `disposition` as the start-up file; it prints
// "organ '<path>'" once the organ is loaded.
std::unique_ptr<ChildProcess> StartReportingLoad(const ProgramHome& program,
                                                 const std::string& disposition)
{
    return std::make_unique<ChildProcess>(
        program.Command({disposition}, PELMORA_APP_HELPER, {"PELMORA_APP_SCRIPT=report-load"}),
        program.dir.Path());
}

// Waits until `app` reports a loaded organ (true) or ends.
bool AwaitLoadReport(ChildProcess& app)
{
    WaitFor([&] { return app.Output().find("organ '") != std::string::npos || app.Exited(); },
            90000);
    return app.Output().find("organ '") != std::string::npos;
}

std::string VstVariant(const std::string& variant)
{
    return std::string(PELMORA_TEST_VST_DIR) + "/test_" + variant + ".so";
}

} // namespace

TEST(OrgAppProgramGui, SecondStartHandsOverAndTermEndsCleanly)
{
    // A second start while the first was still in its start-up on busy cores
    // waited 5 s for an answer, then said that the first did not answer, and
    // the file was opened nowhere. The first start is held on its GUI thread
    // here until the second one has heard that its request is there.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("Orgel Grün"));
    ASSERT_TRUE(demo.ok) << demo.error;
    program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
    ChildProcess first(
        program.Command({}, PELMORA_APP_HELPER,
                        {"PELMORA_APP_SCRIPT=report-load", "PELMORA_APP_HOLD_START=1"}),
        program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("start held\n") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();

    // Named relative to the folder it starts in.
    ChildProcess second(program.Command({std::string("Orgel Grün/") + testdata::DemoDispName}),
                        program.dir.Path());
    const std::string waiting = "The running instance has " + demo.dispPath + "; waiting";
    ASSERT_TRUE(WaitFor(
        [&] { return second.Exited() || program.Trace().find(waiting) != std::string::npos; },
        60000))
        << second.Output();
    ASSERT_FALSE(second.Exited()) << second.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();

    // Once its start-up is over, the first loads the file handed over, and
    // the second start ends as it begins to.
    ASSERT_EQ(::kill(first.Pid(), SIGUSR2), 0);
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 90000)) << second.Output();
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    EXPECT_EQ(second.Output(), "");
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("organ '") != std::string::npos || first.Exited(); },
        90000))
        << first.Output();
    EXPECT_NE(first.Output().find("organ '" + demo.dispPath + "'"), std::string::npos)
        << first.Output();
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
    EXPECT_FALSE(Exists(program.ErrorLog()));
    EXPECT_FALSE(Exists(program.socket));
    EXPECT_FALSE(Exists(program.lock));
}

TEST(OrgAppProgramGui, ProgramExitWithEveryOwnWindowOpenEndsTheProcess)
{
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    // One of the demo's pipes for the Wave dump.
    const wxString wav = wxDir::FindFirst(wxString::FromUTF8(program.dir.File("demo")), "*.wav");
    ASSERT_FALSE(wav.empty());
    ChildProcess app(program.Command({demo.dispPath}, PELMORA_APP_HELPER,
                                     {"PELMORA_APP_SCRIPT=windows-exit",
                                      "PELMORA_APP_WAV=" + wav.utf8_string()}),
                     program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return app.Output().find("windows ") != std::string::npos || app.Exited(); }, 90000))
        << app.Output();
    const std::string out = app.Output();
    for (const char* window :
         {"window wxFrame 'Wave dump'", "window MidiLogDlg", "window SetzerFrame",
          "window CouplerFrame", "window SubFrame", "windows 7"})
        EXPECT_NE(out.find(window), std::string::npos) << window << " was open\n" << out;
    // "Program exit" was chosen with all of them open: the process ends.
    EXPECT_TRUE(WaitFor([&] { return app.Exited(); }, 60000))
        << "still running after Program exit\n"
        << out;
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
    EXPECT_FALSE(Exists(program.socket));
    EXPECT_FALSE(Exists(program.ErrorLog()));
}

TEST(OrgAppProgramGui, AStartUpBoxOutlivesTheSplashAndPluginsAreClosedAtTheEnd)
{
    // A configured plug-in that is a text file: its box is left open past the
    // splash's time-out. Another one runs a thread of its own, which only its
    // effClose ends. The machine has no sound card: ALSA stays quiet.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const std::string notes = program.dir.File("notes.so");
    std::ofstream(notes) << "not a plug-in\n";
    program.Settings("[VST]\nfile0=" + notes + "\nfile1=" + VstVariant("own_thread") + "\n");
    const std::string pluginLog = program.dir.File("plugins.log");
    ChildProcess app(
        program.Command({}, PELMORA_APP_HELPER,
                        {"PELMORA_APP_HOLD=VST effect load", "PELMORA_APP_HOLD_MS=4000",
                         "PELMORA_TEST_EFFECT_LOG=" + pluginLog}),
        program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return app.Output().find("running") != std::string::npos || app.Exited(); }, 60000))
        << app.Output();
    ASSERT_FALSE(app.Exited()) << app.Output();
    const std::string out = app.Output();
    EXPECT_EQ(CountOf(out, "box 'VST effect load' parent none splash gone"), 1) << out;
    EXPECT_EQ(CountOf(out, "ALSA lib"), 0) << out;
    // The debug build names every hook the start-up left empty.
    EXPECT_EQ(CountOf(out, "hook not installed"), 0) << out;
    EXPECT_NE(
        program.Trace().find("Audio back ends tried: JACK, PulseAudio, ALSA, own ALSA output"),
        std::string::npos)
        << program.Trace();
    EXPECT_NE(Read(pluginLog).find("test_own_thread.so effect 12 0 1 0"), std::string::npos);

    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
    EXPECT_NE(Read(pluginLog).find("test_own_thread.so effect 1 0 0 0"), std::string::npos)
        << Read(pluginLog);
    EXPECT_FALSE(Exists(program.ErrorLog()));
}

TEST(OrgAppProgramGui, APluginUnfitForItsSlotIsToldOnceAndAMissingOneKeepsItsSlot)
{
    // An instrument in an effect slot was refused again at every start.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const std::string missing = program.dir.File("gone.so");
    program.Settings("[VST]\nfile0=" + VstVariant("instrument") + "\nfile2=" + missing + "\n");
    for (const int boxes : {2, 1}) {
        SCOPED_TRACE(boxes == 2 ? "first start" : "second start");
        ChildProcess app(program.Command({}, PELMORA_APP_HELPER), program.dir.Path());
        ASSERT_TRUE(WaitFor(
            [&] { return app.Output().find("running") != std::string::npos || app.Exited(); },
            60000))
            << app.Output();
        app.Stop(SIGTERM);
        EXPECT_EQ(app.ExitCode(), 0) << app.Output();
        EXPECT_EQ(CountOf(app.Output(), "box 'VST effect load'"), boxes) << app.Output();
        // The missing one says which file its slot waits for, at every start.
        EXPECT_EQ(CountOf(app.Output(), "says 'VST effect load' 3. VST effect loading error: "
                                        "File not found: " +
                                            missing + "\n"),
                  1)
            << app.Output();
        const std::string settings = Read(program.home + "/.config/Pelmora.conf");
        EXPECT_EQ(settings.find("test_instrument.so"), std::string::npos) << settings;
        EXPECT_NE(settings.find("file2=" + missing), std::string::npos) << settings;
    }
}

TEST(OrgAppProgramGui, AnOrganNamedInBytesThatAreNotUtf8IsRefusedAndNoOtherOpens)
{
    // The toolkit left such an argument out, and the start opened the organ
    // of last time in its place without a word.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    const testdata::DemoOrganResult recent = CopyDemoOrgan(program.dir.File("recent"));
    ASSERT_TRUE(recent.ok) << recent.error;
    // The same organ under a folder whose name holds a Latin-1 "é".
    const std::string inFolder = demo.dispPath.substr(program.dir.File("demo").size());
    const std::string folder = program.dir.File("Orgel \xE9");
    ASSERT_EQ(::rename(program.dir.File("demo").c_str(), folder.c_str()), 0);
    ASSERT_TRUE(Exists(folder + inFolder));
    program.Settings("file1=" + recent.dispPath + "\nAutoLoadFirstFile=1\n");
    ChildProcess app(program.Command({folder + inFolder}, PELMORA_APP_HELPER,
                                     {"PELMORA_APP_SCRIPT=report-load"}),
                     program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return app.Output().find("running") != std::string::npos || app.Exited(); }, 90000))
        << app.Output();
    EXPECT_NE(app.Output().find("says 'Load error!' The file name is not valid UTF-8, so the "
                                "file cannot be opened: " +
                                program.dir.File("Orgel \\xE9") + inFolder + "\n"),
              std::string::npos)
        << app.Output();

    // A second start with that name tells it the same way and ends; the
    // running one cannot be handed such a name.
    ChildProcess refused(program.Command({folder + inFolder}, PELMORA_APP_HELPER),
                         program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return refused.Exited(); }, 60000)) << refused.Output();
    EXPECT_EQ(refused.ExitCode(), 0) << refused.Output();
    EXPECT_EQ(CountOf(refused.Output(), "says 'Load error!' The file name is not valid UTF-8, so "
                                        "the file cannot be opened: " +
                                            program.dir.File("Orgel \\xE9") + inFolder + "\n"),
              1)
        << refused.Output();

    // The same organ under a UTF-8 name, handed over by a second start: the
    // first organ loaded is this one, not the organ of last time.
    ASSERT_EQ(::rename(folder.c_str(), program.dir.File("demo").c_str()), 0);
    ChildProcess second(program.Command({demo.dispPath}), program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 30000));
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    ASSERT_TRUE(WaitFor(
        [&] { return app.Output().find("organ '") != std::string::npos || app.Exited(); }, 90000))
        << app.Output();
    EXPECT_NE(app.Output().find("organ '" + demo.dispPath + "'"), std::string::npos)
        << app.Output();
    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
    EXPECT_EQ(CountOf(app.Output(), "says 'Load error!'"), 1) << app.Output();
}

TEST(OrgAppProgramGui, ASecondStartWithAnOrganThatCannotBeReadLeavesTheOrganPlaying)
{
    // The organ's disposition become a FIFO beside the cache its first load
    // wrote, handed to the running program by a second start: the program
    // closed the organ it played, and only then found the FIFO.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    // The cache written without asking, as "Yes" would.
    program.Settings("PipesFileNotExist=2\n");
    const std::unique_ptr<ChildProcess> app = StartReportingLoad(program, demo.dispPath);
    ASSERT_TRUE(AwaitLoadReport(*app)) << app->Output();
    ASSERT_TRUE(WaitFor([&] { return app->Output().find("running\n") != std::string::npos; }, 60000))
        << app->Output();
    const std::string cache = program.dir.File("demo/Demo.pipes");
    ASSERT_TRUE(Exists(cache));
    const std::string kept = demo.dispPath + ".kept";
    ASSERT_EQ(::rename(demo.dispPath.c_str(), kept.c_str()), 0);
    ASSERT_EQ(::mkfifo(demo.dispPath.c_str(), 0600), 0);

    ChildProcess second(program.Command({demo.dispPath}), program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 60000)) << second.Output();
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    // Told, and the box answered once it was on the screen.
    const std::string told =
        "says 'Load error!' Error reading file: " + demo.dispPath + ": it is a FIFO.\n";
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string output = app->Output();
            const size_t at = output.find(told);
            return app->Exited() ||
                   (at != std::string::npos && output.find("box width", at) != std::string::npos);
        },
        60000))
        << app->Output();
    EXPECT_NE(WindowTitled(app->Pid(), "Pelmora - Pelmora Demo Organ"), 0u)
        << "the organ being played was closed; the program shows:" << [&] {
               std::string titles;
               for (const ShownWindow& window : ShownWindowsOf(app->Pid()))
                   titles += " '" + window.title + "'";
               return titles;
           }();
    EXPECT_EQ(CountOf(app->Output(), "says 'Load error!'"), 1) << app->Output();
    EXPECT_EQ(CountOf(app->Output(), "organ '"), 1) << app->Output();

    ASSERT_EQ(::unlink(demo.dispPath.c_str()), 0);
    ASSERT_EQ(::rename(kept.c_str(), demo.dispPath.c_str()), 0);
    app->Stop(SIGTERM);
    EXPECT_EQ(app->ExitCode(), 0) << app->Output();
}

TEST(OrgAppProgramGui, TheOrganAskedForLoadsWhenTheSettingsFileCannotBeRead)
{
    // The start went on without the settings, but never loaded the organ
    // named on the command line. A FIFO must not hold the start either: no
    // one ever writes into it, and a link to /dev/zero was read for ever.
    // A file that could not be read was then written over with the
    // defaults, and one byte that was not UTF-8 lost every entry. A zero
    // byte, a byte-order mark or a link lost entries or changes.
    PELMORA_REQUIRE_GUI();
    const std::string large = "[Mine]\nKeep=1\n";
    const std::string latin1 =
        "Volume=77\n[Mine]\nName=Caf\xE9 au lait\nKeep=1\nCity=K\xC3\xB6ln\n";
    struct Case {
        std::string kind;
        std::string reason; // in the box, after the file's name; empty: no box
        // Makes the file at `path`.
        std::function<void(const std::string& path)> make;
        // Checks it after the program ended.
        std::function<void(const std::string& path)> check;
        bool unprivileged = false; // root reads a file of mode 000
        bool organ = false;        // the demo named on the command line
        // The box's caption and kind: an error, or an information when the
        // file was mended and nothing lost.
        std::string caption = "Error found!";
        std::string boxKind = "error";
    };
    const std::string spoiled =
        "Volume=77\n[Mine]\nSpoil=ab" + std::string(512, '\0') + "cd\nKeep=1\n[Last]\nFinal=1\n";
    const std::string kept = "Volume=77\n[Mine]\nKeep=1\n";
    // A file in a folder of its own beside the settings' folder.
    const auto elsewhere = [](const std::string& path) {
        const std::string folder = path.substr(0, path.rfind("/.config")) + "/elsewhere";
        ::mkdir(folder.c_str(), 0700);
        return folder + "/settings.conf";
    };
    const auto type = [](const std::string& path) {
        struct stat info;
        return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    };
    const std::vector<Case> cases = {
        {"fifo", "it is a FIFO",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [&](const std::string& path) { EXPECT_EQ(type(path), mode_t(S_IFIFO)); }, false, true},
        {"link to /dev/null", "it is a device",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); },
         [&](const std::string& path) { EXPECT_EQ(type(path), mode_t(S_IFLNK)); }, false, true},
        {"link to /dev/zero", "it is a device",
         [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
         [&](const std::string& path) { EXPECT_EQ(type(path), mode_t(S_IFLNK)); }},
        {"folder", "it is a folder",
         [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         [&](const std::string& path) {
             EXPECT_EQ(type(path), mode_t(S_IFDIR));
             wxDir folder(wxString::FromUTF8(path));
             EXPECT_FALSE(folder.HasFiles()) << "nothing written into it";
         }},
        {"above the limit", "it is larger than 64 MiB",
         [&](const std::string& path) {
             std::ofstream(path) << large;
             ASSERT_EQ(::truncate(path.c_str(), (off_t(64) << 20) + 1), 0);
         },
         [&](const std::string& path) {
             struct stat info;
             ASSERT_EQ(::stat(path.c_str(), &info), 0);
             EXPECT_EQ(info.st_size, (off_t(64) << 20) + 1);
             std::string start(large.size(), '\0');
             std::ifstream(path, std::ios::binary).read(&start[0], std::streamsize(start.size()));
             EXPECT_EQ(start, large);
         }},
        {"mode 000", "it is not readable",
         [&](const std::string& path) { WriteUnreadable(path, large); },
         [&](const std::string& path) { ExpectUnreadable(path, large); }, true},
        {"a line with a Latin-1 byte", "held bytes that were not UTF-8",
         [&](const std::string& path) { std::ofstream(path) << latin1; },
         [&](const std::string& path) {
             const std::string text = Read(path);
             // Every entry kept, the file now UTF-8 through and through.
             for (const char* entry :
                  {"Volume=77", "[Mine]", "Name=Caf\xC3\xA9 au lait", "Keep=1", "City=K\xC3\xB6ln"})
                 EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
             EXPECT_TRUE(wxString::FromUTF8(text.data(), text.size()).length() > 0) << text;
             EXPECT_EQ(text.find("Caf\xE9"), std::string::npos) << text;
         },
         false, true, "Message", "information"},
        // A block of zeros in one line, as a crash leaves it: the line's
        // rest, the next line and the last group were lost at the next write.
        {"a line with zero bytes", "held zero bytes, as a crash can leave them",
         [&](const std::string& path) { std::ofstream(path) << spoiled; },
         [&](const std::string& path) {
             const std::string text = Read(path);
             EXPECT_EQ(text.find('\0'), std::string::npos) << text;
             for (const char* entry :
                  {"Volume=77", "[Mine]", "Spoil=abcd", "Keep=1", "[Last]", "Final=1"})
                 EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
         },
         false, false, "Message", "information"},
        // The first entry was not seen, and a second copy was written.
        {"a byte-order mark", "",
         [&](const std::string& path) { std::ofstream(path) << "\xEF\xBB\xBF" << kept; },
         [&](const std::string& path) {
             const std::string text = Read(path);
             EXPECT_EQ(CountOf(text, "Volume="), 1) << text;
             EXPECT_NE(text.find("Volume=77"), std::string::npos) << text;
             EXPECT_NE(text.find("Keep=1"), std::string::npos) << text;
         }},
        // The link gave way to a plain file, and its file never changed.
        {"a link to a file elsewhere", "",
         [&](const std::string& path) {
             std::ofstream(elsewhere(path)) << kept;
             ASSERT_EQ(::symlink(elsewhere(path).c_str(), path.c_str()), 0);
         },
         [&](const std::string& path) {
             EXPECT_EQ(type(path), mode_t(S_IFLNK));
             const std::string text = Read(elsewhere(path));
             EXPECT_NE(text.find("Volume=77"), std::string::npos) << text;
             EXPECT_NE(text.find("Keep=1"), std::string::npos) << text;
             EXPECT_GT(text.size(), kept.size()) << "the start's writes reached it";
         }},
        {"a link to nothing yet", "",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink(elsewhere(path).c_str(), path.c_str()), 0);
         },
         [&](const std::string& path) {
             EXPECT_EQ(type(path), mode_t(S_IFLNK));
             EXPECT_EQ(type(elsewhere(path)), mode_t(S_IFREG));
             EXPECT_FALSE(Read(elsewhere(path)).empty());
         }},
    };
    // Each row a start of its own, in a home of its own.
    RunRowsAtOnce(cases.size(), [&](size_t row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.kind);
        ProgramHome program;
        ::mkdir((program.home + "/.config").c_str(), 0700);
        const std::string settings = program.home + "/.config/Pelmora.conf";
        c.make(settings);
        testdata::DemoOrganResult demo;
        if (c.organ) {
            demo = CopyDemoOrgan(program.dir.File("demo"));
            ASSERT_TRUE(demo.ok) << demo.error;
        }
        std::vector<std::string> command = program.Command(
            c.organ ? std::vector<std::string>{demo.dispPath} : std::vector<std::string>{},
            PELMORA_APP_HELPER, {"PELMORA_APP_SCRIPT=report-load"});
        if (c.unprivileged)
            ASSERT_NO_FATAL_FAILURE(RunUnprivileged(command, settings));
        ChildProcess app(command, program.dir.Path());
        const std::string ready = c.organ ? "organ '" + demo.dispPath + "'" : "running";
        const bool told = !c.reason.empty();
        // The width of the settings file's box comes once it is on the screen.
        const auto measured = [&](const std::string& out) {
            const size_t box = out.find("box text 'The settings file");
            return box == std::string::npos ? box : out.find("box width ", box);
        };
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string out = app.Output();
                return (out.find(ready) != std::string::npos &&
                        (!told || measured(out) != std::string::npos)) ||
                       app.Exited();
            },
            90000))
            << app.Output();
        const std::string out = app.Output();
        // Told once, naming the file and why; the load itself is not stopped.
        EXPECT_EQ(CountOf(out, "box '" + c.caption + "'"), told ? 1 : 0) << out;
        EXPECT_EQ(CountOf(out, "kind '" + c.caption + "' " + c.boxKind), told ? 1 : 0) << out;
        EXPECT_EQ(CountOf(out, "box text 'The settings file"), told ? 1 : 0) << out;
        if (told) {
            EXPECT_NE(out.find("box text 'The settings file " + settings), std::string::npos)
                << out;
            EXPECT_NE(out.find(c.reason), std::string::npos) << out;
            // Whole on the screen: a box whose text is wider is held to the
            // screen's width, its right end cut off.
            int width = 0, screen = 0;
            ASSERT_EQ(
                std::sscanf(out.c_str() + measured(out), "box width %d screen %d", &width, &screen),
                2)
                << out;
            EXPECT_LT(width, screen) << out;
        }
        EXPECT_EQ(CountOf(out, "box 'Load error!'"), 0) << out;
        app.Stop(SIGTERM);
        EXPECT_EQ(app.ExitCode(), 0) << app.Output();
        EXPECT_EQ(CountOf(app.Output(), "box '" + c.caption + "'"), told ? 1 : 0) << app.Output();
        c.check(settings);
    });
}

TEST(OrgAppProgramGui, AnOrgansUserFileThatCannotBeReadStaysAsItIs)
{
    // The frame's load passed this file as an import, so it was told without
    // saying that it stays, the next save wrote the disposition's values over
    // it, and the editor put it aside as folded in though nothing of it was.
    PELMORA_REQUIRE_GUI();
    const std::string mine = "[_Main]\nChurchName=Pelmora Demo Organ\n\n[_Man1]\nMidiIn=3\n";
    struct Case {
        std::string kind;
        std::string reason; // in the box, after the file's name
        std::function<void(const std::string& path)> make;
        std::function<void(const std::string& path)> check;
        bool unprivileged = false;
    };
    const std::vector<Case> cases = {
        {"mode 000", "it is not readable",
         [&](const std::string& path) { WriteUnreadable(path, mine); },
         [&](const std::string& path) { ExpectUnreadable(path, mine); }, true},
        {"FIFO", "it is a FIFO",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [](const std::string& path) {
             struct stat info;
             ASSERT_EQ(::lstat(path.c_str(), &info), 0);
             EXPECT_EQ(info.st_mode & S_IFMT, mode_t(S_IFIFO));
         }},
    };
    const std::string told = "could not be read: ";
    const std::string stays = "The organ starts on the settings of its disposition and leaves "
                              "the file as it is; settings changed now are not saved to it.";
    RunRowsAtOnce(cases.size(), [&](size_t row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.kind);
        ProgramHome program;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        const std::string folder = program.home + "/.local/share/Pelmora";
        std::filesystem::create_directories(folder);
        const std::string user = folder + "/" + testdata::DemoUserName;
        ASSERT_NO_FATAL_FAILURE(c.make(user));
        std::vector<std::string> command = program.Command({demo.dispPath}, PELMORA_APP_HELPER,
                                                           {"PELMORA_APP_SCRIPT=settings-steps"});
        if (c.unprivileged)
            ASSERT_NO_FATAL_FAILURE(RunUnprivileged(command, user));
        ChildProcess app(command, program.dir.Path());
        // Each step is asked for once the file has been read after the last.
        const auto printed = [&](const std::string& line) {
            return app.Output().find("\n" + line + "\n") != std::string::npos;
        };
        const auto reach = [&](const std::string& line) {
            WaitFor([&] { return printed(line) || app.Exited(); }, 90000);
            return printed(line);
        };
        ASSERT_TRUE(reach("organ '" + demo.dispPath + "'")) << app.Output();
        // One box per load, telling both what went wrong and that it stays.
        const std::string box =
            "box text 'The settings file " + user + " " + told + c.reason + ". " + stays + "'";
        std::string out = app.Output();
        EXPECT_EQ(CountOf(out, "box 'Error found!'"), 1) << out;
        EXPECT_EQ(CountOf(out, box), 1) << out;
        c.check(user);

        const std::vector<std::string> steps = {"saved", "reloaded", "editor"};
        for (const std::string& step : steps) {
            SCOPED_TRACE(step);
            ASSERT_EQ(::kill(app.Pid(), SIGUSR1), 0);
            ASSERT_TRUE(reach(step)) << app.Output();
            c.check(user);
            EXPECT_FALSE(Exists(user + ".bak"));
        }
        out = app.Output();
        // The reload told it once more; the editor asked nothing.
        EXPECT_EQ(CountOf(out, "box 'Error found!'"), 2) << out;
        EXPECT_EQ(CountOf(out, box), 2) << out;
        EXPECT_TRUE(printed("editor open")) << out;
        EXPECT_EQ(CountOf(out, "The USER file"), 0) << out;

        ASSERT_EQ(::kill(app.Pid(), SIGUSR1), 0);
        ASSERT_TRUE(WaitFor([&] { return app.Exited(); }, 90000)) << app.Output();
        out = app.Output();
        EXPECT_EQ(app.ExitCode(), 0) << out;
        EXPECT_TRUE(printed("exit")) << out;
        EXPECT_EQ(CountOf(out, "box 'Error found!'"), 2) << out;
        EXPECT_EQ(CountOf(out, "Load error!"), 0) << out;
        c.check(user);
        EXPECT_FALSE(Exists(user + ".bak"));
    });
}

TEST(OrgAppProgramGui, ARunningInstanceThatIsEndingLeavesTheNextStartItsOwn)
{
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    // This process holds the lock and listens, but its main window is gone.
    OrgInstanceLink peer;
    ASSERT_FALSE(peer.IsAnotherRunning(wxString::FromUTF8(program.runtime)));
    ASSERT_TRUE(peer.StartServer());
    peer.SetOpenHandler(nullptr);
    ChildProcess app(program.Command({}), program.dir.Path());
    ASSERT_TRUE(app.Started());
    EXPECT_TRUE(PumpEventsUntil([&] { return app.Exited() || ShowsMainWindow(app.Pid()); }, 60000));
    ASSERT_FALSE(app.Exited()) << app.Output();
    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
}

namespace {

// The program as the helper runs it, sending itself SIGTERM at the moment
// `environment` names (PELMORA_APP_TERM; from then on the helper answers no
// box): it ends by itself with status 0, nothing in error.log, its settings
// written; a chooser's moment also shows that the chooser did open. The
// release build ends within 2 s; the bound leaves the sanitizer build on a
// loaded machine room, and a program that waits for an answer never ends.
void EndsOnTerm(const ProgramHome& program, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, const std::string& upAtTerm = "")
{
    ChildProcess app(program.Command(args, PELMORA_APP_HELPER, environment), program.dir.Path());
    // The X server the program shows its windows on.
    std::string displayName;
    for (const std::string& entry : environment)
        if (entry.rfind("DISPLAY=", 0) == 0)
            displayName = entry.substr(8);
    const auto shown = [&] {
        std::string titles;
        for (const ShownWindow& window :
             ShownWindowsOf(app.Pid(), displayName.empty() ? nullptr : displayName.c_str()))
            titles += " '" + window.title + "'";
        return "windows:" + titles + "\n" + app.Output();
    };
    ASSERT_TRUE(WaitFor(
        [&] { return app.Output().find("TERM\n") != std::string::npos || app.Exited(); }, 90000))
        << app.Output();
    // What the moment holds open was up when the signal came.
    const std::string before = app.Output().substr(0, app.Output().find("TERM\n"));
    EXPECT_NE(before.find(upAtTerm), std::string::npos) << upAtTerm << "\n" << app.Output();
    const bool ended = WaitFor([&] { return app.Exited(); }, 60000);
    EXPECT_TRUE(ended) << "still running 60 s after SIGTERM\n" << shown();
    if (!ended)
        app.Stop(SIGKILL);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
    EXPECT_FALSE(Exists(program.ErrorLog())) << Read(program.ErrorLog());
    const std::string settings = Read(program.home + "/.config/Pelmora.conf");
    // Whole: the test's own entry and the defaults the start-up wrote.
    EXPECT_NE(settings.find("PipesFileBad=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("AutoLoadFile="), std::string::npos) << settings;
    if (std::find(environment.begin(), environment.end(), "PELMORA_APP_TERM=wave-dump") !=
            environment.end() ||
        std::find(environment.begin(), environment.end(), "PELMORA_APP_TERM=record") !=
            environment.end())
        EXPECT_NE(app.Output().find("chooser\n"), std::string::npos) << "the chooser opened\n"
                                                                     << app.Output();
}

} // namespace

TEST(OrgAppProgramGui, TermAtEveryMomentOfALoadWithADamagedCacheEndsTheProgram)
{
    // The end stopped answering boxes once it had closed the main window: the
    // cache's "Load error" box, opened after the signal, held the program.
    PELMORA_REQUIRE_GUI();
    std::string whole;
    {
        ProgramHome program;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        // The program writes the cache without asking, as "Yes" would.
        program.Settings("PipesFileNotExist=2\n");
        const std::unique_ptr<ChildProcess> writer = StartReportingLoad(program, demo.dispPath);
        ASSERT_TRUE(AwaitLoadReport(*writer)) << writer->Output();
        writer->Stop(SIGTERM);
        ASSERT_EQ(writer->ExitCode(), 0) << writer->Output();
        whole = Read(program.dir.File("demo/Demo.pipes"));
    }
    // Cut inside its first record: the load reports "Load error" at once.
    ASSERT_GT(whole.size(), 100000u);
    const std::string damaged = whole.substr(0, 3000);
    struct Moment {
        const char* name;
        std::vector<std::string> environment;
    };
    const Moment moments[] = {
        {"as the load begins", {"PELMORA_APP_TERM=load"}},
        {"just before the box", {"PELMORA_APP_TERM=box-next", "PELMORA_APP_HOLD=Load error"}},
        {"with the box up", {"PELMORA_APP_TERM=box-shown", "PELMORA_APP_HOLD=Load error"}},
        {"as the load restarts from the samples",
         {"PELMORA_APP_TERM=box-answered", "PELMORA_APP_HOLD=Load error"}},
    };
    // Each moment in a home of its own, on a copy of the demo whose cache,
    // written after the copy, is newer than its samples.
    RunRowsAtOnce(std::size(moments), [&](size_t row) {
        const Moment& moment = moments[row];
        SCOPED_TRACE(moment.name);
        ProgramHome program;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        std::ofstream(program.dir.File("demo/Demo.pipes"), std::ios::binary | std::ios::trunc)
            << damaged;
        // No question for the bad cache after a load from the samples.
        program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
        EndsOnTerm(program, {demo.dispPath}, moment.environment);
    });
}

TEST(OrgAppProgramGui, TermJustBeforeAChooserOpensEndsTheProgram)
{
    // A chooser whose command came after the end had closed the main window
    // stayed up, and the program with it.
    PELMORA_REQUIRE_GUI();
    const char* const choosers[] = {"wave-dump", "record"};
    RunRowsAtOnce(std::size(choosers), [&](size_t row) {
        const char* chooser = choosers[row];
        SCOPED_TRACE(chooser);
        ProgramHome program;
        program.Settings("PipesFileBad=0\n");
        EndsOnTerm(program, {},
                   {std::string("PELMORA_APP_TERM=") + chooser, "GSETTINGS_BACKEND=memory"});
    });
}

// A session's end (SIGTERM) while one of the program's file choosers is open,
// opened with its key as a user does (Ctrl+`key`, the chooser titled
// `title`): the chooser is answered with Cancel and the program ends by
// itself in order (ChildProcess::Stop waits for it), with status 0, nothing in
// error.log and its settings written. Its sound opens on a JACK server of the
// test's own, so that the start-up shows no box; the demo organ is loaded, as
// recording needs one.
void TermWithChooserOpen(char key, const char* title)
{
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    const std::string wavFolder = program.dir.File("wav");
    ::mkdir(wavFolder.c_str(), 0700);
    // No question about the demo's missing cache of decoded pipes.
    program.Settings("wavPath=" + wavFolder + "\nPipesFileNotExist=0\n");
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    // The choosers keep their state in memory, not in a settings daemon.
    ChildProcess app(program.Command({demo.dispPath}, PELMORA_BINARY, {"GSETTINGS_BACKEND=memory"}),
                     program.dir.Path());
    const auto shown = [&] {
        std::string titles;
        for (const ShownWindow& window : ShownWindowsOf(app.Pid()))
            titles += " '" + window.title + "'";
        return "windows:" + titles + "\n" + app.Output();
    };
    ASSERT_TRUE(
        WaitFor([&] { return app.Exited() || WindowTitled(app.Pid(), "Pelmora - ") != 0; }, 90000))
        << shown();
    ASSERT_FALSE(app.Exited()) << app.Output();
    FocusWindow(WindowTitled(app.Pid(), "Pelmora"));
    wxUIActionSimulator keys;
    keys.Char(key, wxMOD_CONTROL);
    ASSERT_TRUE(WaitFor([&] { return WindowTitled(app.Pid(), title) != 0; }, 20000)) << shown();

    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << "ended by itself\n" << app.Output();
    EXPECT_FALSE(Exists(program.ErrorLog())) << Read(program.ErrorLog());
    const std::string settings = Read(program.home + "/.config/Pelmora.conf");
    EXPECT_NE(settings.find("wavPath=" + wavFolder), std::string::npos) << settings;
    EXPECT_FALSE(Exists(wavFolder + "/take.wav")) << "the cancelled chooser records nothing";
}

TEST(OrgAppEndSessionJackInputGui, TermWithTheRecordChooserOpenEndsTheProgramInOrder)
{
    PELMORA_REQUIRE_GUI();
    TermWithChooserOpen('r', "Save as");
}

TEST(OrgAppEndSessionJackInputGui, TermWithTheOpenChooserOpenEndsTheProgramInOrder)
{
    PELMORA_REQUIRE_GUI();
    TermWithChooserOpen('o', "Open disposition");
}

// A disk of `bytes` at `path` (a tmpfs) for this thread and the processes it
// starts from now on, in a mount namespace of their own: nothing mounted
// here reaches the system's, also when the test runs outside the test
// runner's namespace.
class SmallDisk {
public:
    SmallDisk(const std::string& path, size_t bytes) : path_(path)
    {
        ::mkdir(path.c_str(), 0700);
        if (::unshare(CLONE_NEWNS) != 0) {
            error_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            error_ = std::string("mounts not made private: ") + std::strerror(errno);
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("pelmora-test-disk", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = std::string("no tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    bool mounted_ = false;
};

uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

constexpr uint64_t SecondOfTake = 44100 * 8; // bytes of a second of float stereo

// A recording as a player finds it: the program's own WAV reader over the
// file's bytes, and the loudest of the samples its header tells, over all of
// them and over their last quarter of a second.
struct Take {
    std::string bytes;
    bool parsed = false;
    std::string error;
    uint32_t riffSize = 0, dataSize = 0;
    uint16_t format = 0, channels = 0;
    uint32_t rate = 0;
    float loudest = 0.0f, loudestAtEnd = 0.0f;
};

Take ReadTake(const std::string& path)
{
    Take take;
    take.bytes = Read(path);
    if (take.bytes.size() < 44) {
        take.error = "a file of " + std::to_string(take.bytes.size()) + " bytes";
        return take;
    }
    take.riffSize = wav_bytes::Le32(reinterpret_cast<const uint8_t*>(take.bytes.data()) + 4);
    take.dataSize = wav_bytes::Le32(reinterpret_cast<const uint8_t*>(take.bytes.data()) + 40);
    std::vector<uint8_t> copy(take.bytes.begin(), take.bytes.end());
    WavReader reader;
    take.parsed = reader.Parse(copy.data(), copy.size());
    take.error = reader.error.utf8_string();
    if (!take.parsed)
        return take;
    take.format = reader.FormatTag();
    take.channels = reader.Channels();
    take.rate = reader.SampleRate();
    const uint32_t end = reader.dataBytes / 4;
    const uint32_t lastQuarter = 44100 / 4 * 2;
    for (uint32_t i = 0; i < end; ++i) {
        float value;
        std::memcpy(&value, reader.data + 4 * static_cast<size_t>(i), 4);
        take.loudest = std::max(take.loudest, std::fabs(value));
        if (i + lastQuarter >= end)
            take.loudestAtEnd = std::max(take.loudestAtEnd, std::fabs(value));
    }
    return take;
}

// The real program on the demo organ, its sound on the test's JACK server,
// running the Record command into `take` with the Great's first stop drawn
// and middle C held (PELMORA_APP_SCRIPT=record), once it has said whether it
// records; null (and a failure) when it does not get so far.
std::unique_ptr<ChildProcess> RunRecordCommand(const ProgramHome& program, const std::string& take)
{
    // No question about the demo's missing cache of decoded pipes.
    program.Settings("PipesFileNotExist=0\n");
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    EXPECT_TRUE(demo.ok) << demo.error;
    if (!demo.ok)
        return nullptr;
    auto app = std::make_unique<ChildProcess>(
        program.Command({demo.dispPath}, PELMORA_APP_HELPER,
                        {"PELMORA_APP_SCRIPT=record", "PELMORA_APP_RECORD=" + take}),
        program.dir.Path());
    const auto said = [&] { return app->Output().find("recording\n") != std::string::npos; };
    EXPECT_TRUE(WaitFor([&] { return app->Exited() || said(); }, 90000)) << app->Output();
    if (!said()) {
        ADD_FAILURE() << "the Record command did not run\n" << app->Output();
        return nullptr;
    }
    return app;
}

// As RunRecordCommand, once the program records into `take` what it plays.
std::unique_ptr<ChildProcess> StartRecording(const ProgramHome& program, const std::string& take)
{
    std::unique_ptr<ChildProcess> app = RunRecordCommand(program, take);
    if (app != nullptr && app->Output().find("\nrecording\n") == std::string::npos) {
        ADD_FAILURE() << "no recording\n" << app->Output();
        return nullptr;
    }
    return app;
}

// Waits until the take at `path` holds `bytes` (its header included),
// however slowly a busy machine gets there; false, with a failure that says
// how far it got, when it does not or the program ends first.
bool AwaitTake(ChildProcess& app, const std::string& path, uint64_t bytes)
{
    WaitFor([&] { return app.Exited() || FileSize(path) >= bytes; }, 60000);
    const bool reached = !app.Exited() && FileSize(path) >= bytes;
    if (!reached)
        ADD_FAILURE() << FileSize(path) << " bytes of " << bytes << "\n" << app.Output();
    return reached;
}

// The program killed (SIGKILL, as a crash or a hard end of the session ends
// it) in the middle of a take: the samples it wrote are on disk, and the
// header already tells all of them but about the last second, so that a
// player plays the take.
TEST(OrgAppEndSessionJackInputGui, ARecordingKilledMidTakePlaysToAboutItsLastSecond)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    const std::string path = program.dir.File("take.wav");
    const std::unique_ptr<ChildProcess> app = StartRecording(program, path);
    ASSERT_NE(app, nullptr);
    // A few seconds of the take on disk.
    ASSERT_TRUE(AwaitTake(*app, path, 44 + 3 * SecondOfTake));
    app->Stop(SIGKILL);

    const Take take = ReadTake(path);
    ASSERT_TRUE(take.parsed) << take.error;
    EXPECT_EQ(take.format, 3u);
    EXPECT_EQ(take.channels, 2u);
    EXPECT_EQ(take.rate, 44100u);
    EXPECT_EQ(take.riffSize, take.dataSize + 36u);
    EXPECT_EQ(take.dataSize % 8, 0u) << "whole frames";
    ASSERT_GE(take.bytes.size(), 44u + take.dataSize) << "never more than is on disk";
    EXPECT_LE(take.bytes.size() - 44 - take.dataSize, SecondOfTake)
        << "all but about the last second told: " << take.dataSize << " of "
        << take.bytes.size() - 44 << " bytes";
    EXPECT_GT(take.loudest, 0.01f) << "the played key is in the take";
    EXPECT_GT(take.loudestAtEnd, 0.01f) << "and sounds to the end of what is told";
}

// A disk that fills in the middle of a take: one box names the file, gives
// the system's reason and says that the recording ended with what it took;
// the file is a complete WAV of that, and the organ plays on.
TEST(OrgAppEndSessionJackInputGui, ARecordingThatFillsTheDiskEndsWithAWholeFileAndSaysWhy)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    const std::string folder = program.dir.File("disk");
    // Less than a second of the take.
    SmallDisk disk(folder, 256 * 1024);
    ASSERT_TRUE(disk.ok()) << disk.error();
    const std::string path = folder + "/take.wav";
    const std::unique_ptr<ChildProcess> app = StartRecording(program, path);
    ASSERT_NE(app, nullptr);
    const auto boxes = [&] {
        const std::string output = app->Output();
        size_t count = 0;
        for (size_t at = output.find("\nsays '"); at != std::string::npos;
             at = output.find("\nsays '", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return app->Exited() || boxes() > 0; }, 60000)) << app->Output();
    ASSERT_FALSE(app->Exited()) << app->Output();
    const std::string told = "\nsays 'Error found!' Can not write file\n" + path +
                             " could not be written: " + wxSysErrorMsgStr(ENOSPC).utf8_string() +
                             "\nThe recording has ended; the file holds what was recorded "
                             "until then.\nkind 'Error found!' error\n";
    EXPECT_NE(app->Output().find(told), std::string::npos) << app->Output();

    // The organ plays on: the held key sounds on the program's outputs.
    // Its outputs are the server's (JACK may have numbered the client's name)
    // since before the recording began.
    const std::vector<std::string> outputs = JackPlaybackFeeders("Pelmora");
    ASSERT_EQ(outputs.size(), 2u);
    const std::vector<float> heard = JackRecord(outputs, 1, program.dir.Path());
    ASSERT_FALSE(heard.empty());
    float loudest = 0.0f;
    for (float value : heard)
        loudest = std::max(loudest, std::fabs(value));
    EXPECT_GT(loudest, 0.01f) << "the organ still sounds";
    EXPECT_EQ(boxes(), 1u) << app->Output();
    app->Stop(SIGTERM);
    EXPECT_EQ(app->ExitCode(), 0) << app->Output();

    const Take take = ReadTake(path);
    ASSERT_TRUE(take.parsed) << take.error;
    EXPECT_EQ(take.bytes.size(), 44u + take.dataSize) << "the header tells the whole file";
    EXPECT_EQ(take.riffSize, take.dataSize + 36u);
    EXPECT_EQ(take.dataSize % 8, 0u) << "whole frames";
    EXPECT_GT(take.dataSize, 128u * 1024) << "the take fills most of the disk";
    EXPECT_GT(take.loudest, 0.01f) << "the played key is in the take";
}

// Panic (Escape, typed in the main window) in the middle of a take restarts
// the sound and lets the held key go; the organist plays on. The take goes
// on through it: Record stays ticked, the same file grows with what the organ
// plays after the Panic, and the program's end (SIGTERM) finishes it with a
// header that tells the whole file.
TEST(OrgAppEndSessionJackInputGui, ARecordingGoesOnThroughAPanicUntilTheProgramEnds)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    const std::string path = program.dir.File("take.wav");
    const std::unique_ptr<ChildProcess> app = StartRecording(program, path);
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(AwaitTake(*app, path, 44 + 2 * SecondOfTake));

    // Typed again should the first Escape not reach the window.
    const auto panicked = [&] { return app->Output().find("\npanic: ") != std::string::npos; };
    for (int tries = 0; tries < 3 && !panicked() && !app->Exited(); ++tries) {
        FocusWindow(WindowTitled(app->Pid(), "Pelmora"));
        wxUIActionSimulator().Char(WXK_ESCAPE);
        WaitFor([&] { return app->Exited() || panicked(); }, 10000);
    }
    ASSERT_TRUE(panicked()) << "Escape gave no Panic\n" << app->Output();
    const uint64_t atPanic = FileSize(path);
    const bool ticked = app->Output().find("\npanic: record ticked\n") != std::string::npos;
    EXPECT_TRUE(ticked) << "Record stays ticked\n" << app->Output();
    // Three seconds more of the take.
    if (ticked)
        EXPECT_TRUE(AwaitTake(*app, path, atPanic + 3 * SecondOfTake)) << atPanic << " at the Panic";
    ASSERT_FALSE(app->Exited()) << app->Output();
    app->Stop(SIGTERM);
    EXPECT_EQ(app->ExitCode(), 0) << app->Output();

    const Take take = ReadTake(path);
    ASSERT_TRUE(take.parsed) << take.error;
    EXPECT_EQ(take.bytes.size(), 44u + take.dataSize) << "the header tells the whole file";
    EXPECT_EQ(take.riffSize, take.dataSize + 36u);
    EXPECT_EQ(take.dataSize % 8, 0u) << "whole frames";
    EXPECT_GE(44u + take.dataSize, atPanic + 3 * SecondOfTake)
        << "the take after the Panic: " << take.dataSize << " bytes, " << atPanic
        << " at the Panic";
    EXPECT_GT(take.loudestAtEnd, 0.01f) << "the organ played after the Panic is in the take";
}

namespace {

// The real program on the demo organ (`demo`, copied once), its sound on
// the test's JACK server; null, with a failure, unless it shows the loaded
// organ and feeds the server's speakers from both its outputs within 60 s.
std::unique_ptr<ChildProcess> StartTheDemo(const ProgramHome& program, std::string& demo)
{
    if (demo.empty()) {
        program.Settings("PipesFileNotExist=0\n");
        const testdata::DemoOrganResult copied = CopyDemoOrgan(program.dir.File("demo"));
        EXPECT_TRUE(copied.ok) << copied.error;
        if (!copied.ok)
            return nullptr;
        demo = copied.dispPath;
    }
    auto app = std::make_unique<ChildProcess>(program.Command({demo}), program.dir.Path());
    const auto up = [&] {
        return WindowTitled(app->Pid(), "Pelmora - ") != 0 &&
               JackPlaybackFeeders("Pelmora").size() == 2;
    };
    if (!WaitFor([&] { return app->Exited() || up(); }, 60000) || app->Exited()) {
        ADD_FAILURE() << "no organ feeding the speakers within 60 s\n" << app->Output();
        return nullptr;
    }
    return app;
}

// What the program's outputs feed, one "outport N > peer" line each, as
// jack_lsp tells it (the client's name may carry a number); `answered` says
// whether jack_lsp answered within `limitMs`.
std::string SpeakerConnections(const std::string& folder, int limitMs, bool& answered)
{
    ChildProcess lsp({"jack_lsp", "-c"}, folder);
    answered = WaitFor([&] { return lsp.Exited(); }, limitMs) && lsp.ExitCode() == 0;
    std::istringstream lines(lsp.Output());
    std::string line, port, feeds;
    while (std::getline(lines, line)) {
        if (line.rfind("   ", 0) == 0) {
            if (!port.empty())
                feeds += port + " > " + line.substr(3) + "\n";
            continue;
        }
        const size_t at = line.find(":outport ");
        port = line.rfind("Pelmora", 0) == 0 && at != std::string::npos ? line.substr(at + 1)
                                                                          : std::string();
    }
    return feeds;
}

// SIGTERM, then the end within `limitMs`; its status, or -1.
int TermWithin(ChildProcess& app, int limitMs)
{
    ::kill(app.Pid(), SIGTERM);
    if (!WaitFor([&] { return app.Exited(); }, limitMs))
        return -1;
    return app.ExitCode();
}

// The loudest sample of what the program's outputs play in the second half
// of a second's recording while `hold` holds a key (hold(true) presses it,
// hold(false) lets it go): by then the release of a key played before has
// died away, so only the held key can be heard there.
float LoudestWhileHeld(const std::string& folder, const std::function<void(bool)>& hold)
{
    const std::vector<std::string> outputs = JackPlaybackFeeders("Pelmora");
    if (outputs.size() != 2)
        return -1.0f;
    hold(true);
    const std::vector<float> heard = JackRecord(outputs, 1, folder);
    hold(false);
    float loudest = 0.0f;
    for (size_t i = heard.size() / 2; i < heard.size(); ++i)
        loudest = std::max(loudest, std::fabs(heard[i]));
    return loudest;
}

// The same with F1 held, typed through the display into the main window.
float LoudestWhileF1Held(ChildProcess& app, const std::string& folder)
{
    return LoudestWhileHeld(folder, [&](bool down) {
        if (down)
            FocusWindow(WindowTitled(app.Pid(), "Pelmora - "));
        wxUIActionSimulator keys;
        if (down)
            keys.KeyDown(WXK_F1);
        else
            keys.KeyUp(WXK_F1);
    });
}

} // namespace

// Starts of the program one at once after the last one ended: each loads the
// organ and feeds the speakers, the server answers another client meanwhile,
// and SIGTERM ends it in order. A start used to ask the server through
// clients opened for one question and closed at once, whose close could
// hang the program for good, and the server with it.
TEST(OrgAppStartsJackInputGui, EachStartAtOnceAfterTheLastLoadsAnswersAndEnds)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    std::string demo;
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        const std::unique_ptr<ChildProcess> app = StartTheDemo(program, demo);
        ASSERT_NE(app, nullptr);
        bool answered = false;
        SpeakerConnections(program.dir.Path(), 5000, answered);
        EXPECT_TRUE(answered) << "jack_lsp got no answer within 5 s";
        EXPECT_EQ(TermWithin(*app, 10000), 0) << app->Output();
    }
}

// The JACK server stops and starts again under the program, and the
// keyboard connected to it comes back on the new server under its old name:
// the sound is back on the new server by itself, connected to the speakers
// as before, and the organist is told once that it stopped (the box is
// answered here; LostSoundJackInputGui plays on with it standing); the device check connects the keyboard again, a Great
// key played on it sounds and so does a function key, and SIGTERM ends the
// program in order. Before, the outputs came back unconnected, the keyboard
// stayed connected to nothing and the end crashed.
TEST(OrgAppStartsJackInputGui, AfterTheServerRestartsTheOrganComesBackAsItWas)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    // The program opens every MIDI input it finds; the demo plays its Great
    // on channel 2.
    auto keys = std::make_unique<JackMidiStandIn>("KeysTest", "keys",
                                                  JackMidiStandIn::Direction::Sends);
    ASSERT_TRUE(keys->Ready()) << keys->Error();
    const std::string keysPort = keys->Port();
    ProgramHome program;
    std::string demo;
    const std::unique_ptr<ChildProcess> app = StartTheDemo(program, demo);
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(WaitFor([&] { return app->Exited() || keys->Connected(); }, JackWaitMs))
        << "the keyboard is connected at the start\n" << JackConnections() << app->Output();
    bool answered = false;
    const std::string before = SpeakerConnections(program.dir.Path(), 5000, answered);
    ASSERT_TRUE(answered);
    ASSERT_EQ(before, "outport 0 > system:playback_1\noutport 1 > system:playback_2\n");

    ASSERT_TRUE(server.Restart()) << server.Reason();
    // The keyboard went with the old server; the same one is plugged into the
    // new server (its client is let go only once libjack said so).
    ASSERT_TRUE(WaitFor([&] { return keys->Gone(); }, JackWaitMs));
    ASSERT_TRUE(WaitFor(
        [&] {
            keys = std::make_unique<JackMidiStandIn>("KeysTest", "keys",
                                                     JackMidiStandIn::Direction::Sends);
            return keys->Ready();
        },
        JackWaitMs))
        << keys->Error();
    ASSERT_EQ(keys->Port(), keysPort);
    const auto keysBack = std::chrono::steady_clock::now();
    // The box that says the sound stopped, answered through the display.
    const auto box = [&] { return WindowTitled(app->Pid(), "Message"); };
    ASSERT_TRUE(WaitFor([&] { return app->Exited() || box() != 0; }, 20000)) << app->Output();
    ASSERT_FALSE(app->Exited()) << app->Output();
    for (int tries = 0; tries < 3 && box() != 0; ++tries) {
        FocusWindow(box());
        wxUIActionSimulator().Char(WXK_ESCAPE);
        WaitFor([&] { return box() == 0; }, 5000);
    }
    EXPECT_EQ(box(), 0u) << "the box closes";
    EXPECT_TRUE(WaitFor([&] { return app->Exited() || JackPlaybackFeeders("Pelmora").size() == 2; },
                        15000))
        << "the outputs come back to the speakers\n" << JackConnections() << app->Output();
    ASSERT_FALSE(app->Exited()) << app->Output();
    const std::string after = SpeakerConnections(program.dir.Path(), 5000, answered);
    EXPECT_EQ(after, before) << "connected as before";
    // Within 15 s of its return, counted however long the box took.
    const int left = 15000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - keysBack)
                                                  .count());
    EXPECT_TRUE(WaitFor([&] { return app->Exited() || keys->Connected(); }, std::max(left, 0)))
        << "the keyboard is connected again within 15 s\n" << JackConnections() << app->Output();
    const std::vector<std::string> peers = JackPortConnections(keysPort);
    EXPECT_TRUE(peers.size() == 1 && peers[0].rfind("Pelmora", 0) == 0) << JackConnections();
    EXPECT_GT(LoudestWhileHeld(program.dir.Path(),
                               [&](bool down) { keys->Send({0x91, 60, uint8_t(down ? 64 : 0)}); }),
              0.01f)
        << "a Great key from the keyboard sounds";
    EXPECT_GT(LoudestWhileF1Held(*app, program.dir.Path()), 0.01f) << "F1 sounds";
    EXPECT_EQ(WindowTitled(app->Pid(), "Message"), 0u) << "told once";
    EXPECT_EQ(TermWithin(*app, 10000), 0) << app->Output();
}

// A take running when the JACK server goes away: Record (Ctrl+R, typed into
// the main window) ends it at once, with a header that tells the whole file.
TEST(OrgAppEndSessionJackInputGui, ATakeStoppedAfterTheServerWentAwayIsACompleteFile)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    ProgramHome program;
    const std::string path = program.dir.File("take.wav");
    const std::unique_ptr<ChildProcess> app = StartRecording(program, path);
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(AwaitTake(*app, path, 44 + SecondOfTake));
    ASSERT_TRUE(server.Restart()) << server.Reason();
    // The helper answers the box that says the sound stopped.
    ASSERT_TRUE(WaitFor([&] { return app->Exited() || app->Output().find("says 'Message' Audio device(s) not found") != std::string::npos; }, 20000))
        << app->Output();
    // Ctrl+R stops the take; typed again should it not reach the window.
    const auto told = [&] {
        const Take take = ReadTake(path);
        return take.parsed && take.bytes.size() == 44u + take.dataSize;
    };
    for (int tries = 0; tries < 3 && !told() && !app->Exited(); ++tries) {
        FocusWindow(WindowTitled(app->Pid(), "Pelmora"));
        wxUIActionSimulator().Char('r', wxMOD_CONTROL);
        WaitFor([&] { return app->Exited() || told(); }, 5000);
    }
    EXPECT_TRUE(told()) << "the header tells the whole file at once\n" << app->Output();
    const Take take = ReadTake(path);
    EXPECT_EQ(take.riffSize, take.dataSize + 36u);
    EXPECT_EQ(take.dataSize % 8, 0u) << "whole frames";
    EXPECT_GE(take.dataSize, SecondOfTake);
    EXPECT_GT(take.loudest, 0.01f) << "the played key is in the take";
    ASSERT_FALSE(app->Exited()) << app->Output();
    app->Stop(SIGTERM);
    EXPECT_EQ(app->ExitCode(), 0) << app->Output();
}

// Record… on a disk with no room left: one box names the file and gives the
// system's reason, nothing records, and the take leaves no file a player
// cannot read. A file the take made is removed; a file the user chose to
// replace is emptied by the replacement, and with nothing in it no room was
// freed for the header: it stays, as empty as it was.
TEST(OrgAppEndSessionJackInputGui, ARecordingRefusedAtItsStartLeavesNoFileBehind)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        const char* name;
        bool there; // an empty file of that name is there before
    } cases[] = {{"a new file", false}, {"an empty file replaced", true}};
    // One server for both rows: each row's program ends before the next starts.
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramHome program;
        const std::string folder = program.dir.File("disk");
        SmallDisk disk(folder, 64 * 1024);
        ASSERT_TRUE(disk.ok()) << disk.error();
        const std::string path = folder + "/take.wav";
        if (c.there)
            std::ofstream(path, std::ios::binary).flush();
        {
            // Filled to its last byte.
            std::ofstream filler(folder + "/filler", std::ios::binary);
            const std::string chunk(4096, 'x');
            for (int i = 0; i < 64 && filler.write(chunk.data(), chunk.size()); ++i)
                filler.flush();
        }
        const std::unique_ptr<ChildProcess> app = RunRecordCommand(program, path);
        ASSERT_NE(app, nullptr);
        const std::string told = "\nsays 'Error found!' Can not write file\n" + path +
                                 " could not be written: " +
                                 wxSysErrorMsgStr(ENOSPC).utf8_string() +
                                 "\nkind 'Error found!' error\n";
        EXPECT_NE(app->Output().find(told), std::string::npos) << app->Output();
        EXPECT_NE(app->Output().find("\nnot recording\n"), std::string::npos) << app->Output();
        if (c.there) {
            EXPECT_TRUE(Exists(path)) << "the user's file stays";
            EXPECT_EQ(FileSize(path), 0u);
        } else {
            EXPECT_FALSE(Exists(path)) << "no empty file of the take's own";
        }
        app->Stop(SIGTERM);
        EXPECT_EQ(app->ExitCode(), 0) << app->Output();
        EXPECT_EQ(Exists(path), c.there) << "nor at the program's end";
    }
}

namespace {

// An X server of a row's own, as the test runner starts one for a suite that
// clicks and types through the display: rows whose programs click and type
// can run at once, each on its own. Environment() gives the program's
// "DISPLAY=:<n>"; empty when none started. The server never resets: one that
// does resets whenever its last client leaves (each window look here is a
// client) and drops a connection still being set up, so a program starting
// just then could not open the display.
class OwnDisplay {
public:
    OwnDisplay()
        : server_({"sh", "-c",
                   "exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset "
                   "2>/dev/null"})
    {
        WaitFor([&] { return server_.Output().find('\n') != std::string::npos || server_.Exited(); },
                20000);
        const std::string number = server_.Output().substr(0, server_.Output().find('\n'));
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
            !server_.Exited())
            environment_ = "DISPLAY=:" + number;
    }
    const std::string& Environment() const { return environment_; }

private:
    ChildProcess server_;
    std::string environment_;
};

} // namespace

TEST(OrgAppEndSessionInputGui, TermWithAMenuOrADialogFromADialogOpenEndsTheProgram)
{
    // A right-click menu stayed on the screen with the main window gone, and
    // a dialog opened from a dialog left the outer one's loop running
    // hidden: the program never ended. So did the toolkit's own question
    // whether to replace a file, over its chooser: the chooser went, the
    // question stayed. The helper opens each as a user does.
    PELMORA_REQUIRE_GUI();
    struct Moment {
        const char* name;
        const char* upAtTerm;
    };
    const Moment moments[] = {
        {"control-menu", "menu open\n"},
        {"editor-menu", "menu open\n"},
        {"finetune-special", "box 'Main Tuning setup' parent TuneSettingsDlg"},
        {"midi-crescendo", "box 'Crescendo setup' parent MidiSettingsDlg"},
        {"editor-replace", "toolkit box up\n"},
    };
    RunRowsAtOnce(std::size(moments), [&](size_t row) {
        const Moment& moment = moments[row];
        SCOPED_TRACE(moment.name);
        // The row's program clicks and types on a display of the row's own.
        const OwnDisplay display;
        ASSERT_FALSE(display.Environment().empty()) << "no X server of the row's own (Xvfb)";
        ProgramHome program;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
        // The chooser keeps its state in memory, not in a settings daemon.
        EndsOnTerm(program, {demo.dispPath},
                   {std::string("PELMORA_APP_TERM=") + moment.name, "GSETTINGS_BACKEND=memory",
                    display.Environment()},
                   moment.upAtTerm);
    });
}

TEST(OrgAppProgramGui, TermAtEveryMomentOfTheStartEndsTheProgram)
{
    // The signal came before its handler was in place, while the settings
    // were read or the toolkit started: status 143.
    PELMORA_REQUIRE_GUI();
    const char* const moments[] = {"start", "settings-read", "splash"};
    RunRowsAtOnce(std::size(moments), [&](size_t row) {
        const char* moment = moments[row];
        SCOPED_TRACE(moment);
        ProgramHome program;
        program.Settings("PipesFileBad=0\n");
        EndsOnTerm(program, {}, {std::string("PELMORA_APP_TERM=") + moment});
    });
}

namespace {

// The signals process `pid` catches, or ignores (`field` "SigCgt", "SigIgn"),
// as the system shows them.
unsigned long long SignalMask(pid_t pid, const std::string& field)
{
    const std::string status = Read("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("\n" + field + ":");
    return at == std::string::npos
               ? 0
               : std::stoull(status.substr(at + field.size() + 2, 20), nullptr, 16);
}

bool InMask(unsigned long long mask, int signal)
{
    return (mask >> (signal - 1)) & 1;
}

} // namespace

TEST(OrgAppProgramGui, CtrlCInTheTerminalEndsTheProgramAsTermDoes)
{
    // SIGINT, as Ctrl+C sends it to the terminal's foreground processes,
    // ended the program at once with status 130: no orderly end, the
    // instance's socket left behind. A start that inherited SIGHUP and
    // SIGINT ignored (`nohup`, a job in a script's background) keeps
    // ignoring them, also now that the handlers come before the start-up.
    PELMORA_REQUIRE_GUI();
    RunRowsAtOnce(2, [&](size_t row) {
        const bool ignoring = row == 1;
        SCOPED_TRACE(ignoring ? "started ignoring SIGHUP and SIGINT" : "from a terminal");
        ProgramHome program;
        const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
        std::vector<std::string> command = program.Command(
            {demo.dispPath}, PELMORA_APP_HELPER, {"PELMORA_APP_SCRIPT=report-load"});
        if (ignoring)
            for (std::string& word : command)
                if (word.rfind("exec ", 0) == 0)
                    word = "trap '' HUP INT; " + word;
        ChildProcess app(command, program.dir.Path());
        ASSERT_TRUE(AwaitLoadReport(app)) << app.Output();
        const unsigned long long caught = SignalMask(app.Pid(), "SigCgt");
        const unsigned long long ignored = SignalMask(app.Pid(), "SigIgn");
        EXPECT_TRUE(InMask(caught, SIGTERM));
        for (const int signal : {SIGHUP, SIGINT}) {
            EXPECT_EQ(InMask(caught, signal), !ignoring) << signal;
            EXPECT_EQ(InMask(ignored, signal), ignoring) << signal;
        }
        app.Stop(ignoring ? SIGTERM : SIGINT);
        EXPECT_EQ(app.ExitCode(), 0) << app.Output();
        EXPECT_FALSE(Exists(program.ErrorLog())) << Read(program.ErrorLog());
        EXPECT_FALSE(Exists(program.socket));
        const std::string settings = Read(program.home + "/.config/Pelmora.conf");
        EXPECT_NE(settings.find("PipesFileBad=0"), std::string::npos) << settings;
        EXPECT_NE(settings.find("AutoLoadFile="), std::string::npos) << settings;
    });
}

TEST(OrgAppProgramGui, TermWithALargeSettingsFileThatNothingChangedLeavesItUntouched)
{
    // With a settings file near the size limit the end after SIGTERM took
    // seconds: its last flush built the whole file again only to find it the
    // same. A large file the program's own run left, with nothing changed
    // since: the end neither builds nor writes it, which the trace tells
    // whatever the size. (A quarter of a megabyte: the toolkit's reading grows
    // faster than the file, and a megabyte took the sanitized build minutes.)
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const std::string path = program.home + "/.config/Pelmora.conf";
    {
        ChildProcess first(program.Command({}), program.dir.Path());
        ASSERT_TRUE(WaitFor([&] { return first.Exited() || ShowsMainWindow(first.Pid()); }, 60000))
            << first.Output();
        first.Stop(SIGTERM);
        ASSERT_EQ(first.ExitCode(), 0) << first.Output();
    }
    std::string settings = Read(path);
    ASSERT_NE(settings.find("AutoLoadFile="), std::string::npos) << settings;
    for (int group = 0; settings.size() < (size_t{1} << 18); ++group) {
        settings += "[Organ" + std::to_string(group) + "]\n";
        for (int entry = 0; entry < 100; ++entry)
            settings += "Setting" + std::to_string(entry) + "=value " + std::to_string(entry) +
                        " of group " + std::to_string(group) + "\n";
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << settings;
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    ChildProcess app(program.Command({}), program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return app.Exited() || ShowsMainWindow(app.Pid()); }, 240000))
        << app.Output();
    ASSERT_FALSE(app.Exited()) << app.Output();
    app.Stop(SIGTERM);
    EXPECT_EQ(app.ExitCode(), 0) << app.Output();
    EXPECT_TRUE(Read(path) == settings) << "the settings file changed";
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the settings file was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const std::string trace = program.Trace();
    EXPECT_EQ(trace.find("Settings built again at the end"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Settings saved at the end"), std::string::npos) << trace;
    EXPECT_FALSE(Exists(program.ErrorLog())) << Read(program.ErrorLog());
    EXPECT_FALSE(Exists(program.socket));
}

TEST(OrgAppProgramGui, ANewStartWhoseRunningInstanceDoesNotAnswerSaysSoAndEnds)
{
    // The running instance stopped (as a hung one would be): the new start
    // waited in silence and then ended as if it had handed the file over.
    // Then it said that the file was not opened, but the running one, let go
    // on, opened it all the same.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    ChildProcess first(program.Command({}, PELMORA_APP_HELPER), program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("running\n") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();
    ASSERT_EQ(::kill(first.Pid(), SIGSTOP), 0);
    ChildProcess second(program.Command({"Orgel.disp"}), program.dir.Path());
    const bool ended = WaitFor([&] { return second.Exited(); }, 30000);
    ::kill(first.Pid(), SIGCONT);
    ASSERT_TRUE(ended) << second.Output();
    EXPECT_EQ(second.ExitCode(), 1) << second.Output();
    const std::string path = program.dir.File("Orgel.disp");
    EXPECT_NE(second.Output().find("Pelmora is running but does not answer; " + path +
                                   " was not opened."),
              std::string::npos)
        << second.Output();
    // Let go on, the running one comes to the request the stopped start left
    // and lets it be: it does not try to open the file.
    const std::string dropped = "A start that handed over " + path + " left before it was answered";
    ASSERT_TRUE(WaitFor(
        [&] {
            return program.Trace().find(dropped) != std::string::npos ||
                   first.Output().find("Load error") != std::string::npos || first.Exited();
        },
        60000))
        << first.Output();
    EXPECT_EQ(first.Output().find("Load error"), std::string::npos) << first.Output();
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
}

namespace {

// A connection to the program's socket that sends nothing.
struct IdleConnection {
    int fd = -1;
    explicit IdleConnection(const std::string& socket)
    {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~IdleConnection()
    {
        if (fd >= 0)
            ::close(fd);
    }
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;
};

} // namespace

TEST(OrgAppProgramGui, IdleConnectionsOnTheSocketDoNotHoldASecondStartBack)
{
    // Served one at a time, ten connections that sent nothing made a real
    // second start give up after 5 s, and its organ opened once they closed.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
    ChildProcess first(program.Command({}, PELMORA_APP_HELPER, {"PELMORA_APP_SCRIPT=report-load"}),
                       program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("running\n") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();
    std::vector<std::unique_ptr<IdleConnection>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<IdleConnection>(program.socket));
        ASSERT_GE(idle.back()->fd, 0) << i;
    }
    ChildProcess second(program.Command({demo.dispPath}), program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 60000)) << second.Output();
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    EXPECT_EQ(second.Output(), "");
    EXPECT_TRUE(AwaitLoadReport(first)) << first.Output();
    EXPECT_NE(first.Output().find("organ '" + demo.dispPath + "'"), std::string::npos)
        << first.Output();
    idle.clear();
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
}

TEST(OrgAppProgramGui, AHandOverThatMeetsTheEndOfTheRunningInstanceOpensAWindowOfItsOwn)
{
    // The running instance took the file while a box held its window, then
    // ended: the new start had ended with status 0, and the file was opened
    // nowhere.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const std::string damaged = program.dir.File("Kaputt.disp");
    std::ofstream(damaged) << "not an organ\n";
    ChildProcess first(program.Command({damaged}, PELMORA_APP_HELPER,
                                       {"PELMORA_APP_HOLD=Load error!", "PELMORA_APP_HOLD_MS=120000"}),
                       program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("box 'Load error") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();
    ChildProcess second(program.Command({"Orgel.disp"}), program.dir.Path());
    // The running one has the request; it cannot open it while the box is up.
    const std::string waiting = "A start handed over " + program.dir.File("Orgel.disp");
    ASSERT_TRUE(WaitFor(
        [&] {
            return second.Exited() || program.Trace().find(waiting) != std::string::npos;
        },
        60000))
        << second.Output();
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
    // The new start opens its window, as it does when the running one is
    // already ending.
    ASSERT_TRUE(WaitFor([&] { return second.Exited() || ShowsMainWindow(second.Pid()); }, 60000))
        << second.Output();
    ASSERT_FALSE(second.Exited()) << second.ExitCode() << " " << second.Output();
    second.Stop(SIGTERM);
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
}

TEST(OrgAppProgramGui, ASecondStartWaitsWhileABoxHoldsTheRunningOneAndEndsAsItsFileOpens)
{
    // A box held the running one for more than 5 s: the new start said that
    // the running one did not answer and that the file was not opened, and
    // ended with status 1, though the file would have opened after the box.
    // The box is held here until the new start has heard that the running
    // one has the request.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(program.dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    program.Settings("PipesFileNotExist=0\nPipesFileBad=0\n");
    const std::string damaged = program.dir.File("Kaputt.disp");
    std::ofstream(damaged) << "not an organ\n";
    ChildProcess first(program.Command({damaged}, PELMORA_APP_HELPER,
                                       {"PELMORA_APP_HOLD=Load error!", "PELMORA_APP_HOLD_MS=usr1",
                                        "PELMORA_APP_SCRIPT=report-load"}),
                       program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("box 'Load error") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();
    ChildProcess second(program.Command({demo.dispPath}), program.dir.Path());
    const std::string waiting = "The running instance has " + demo.dispPath + "; waiting";
    ASSERT_TRUE(WaitFor(
        [&] { return second.Exited() || program.Trace().find(waiting) != std::string::npos; },
        60000))
        << second.Output();
    ASSERT_FALSE(second.Exited()) << second.Output();

    // The box closes: the file opens, and the new start ends well.
    ASSERT_EQ(::kill(first.Pid(), SIGUSR1), 0);
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 90000)) << second.Output();
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    EXPECT_EQ(second.Output(), "");
    const std::string loaded = "organ '" + demo.dispPath + "'";
    EXPECT_TRUE(WaitFor(
        [&] { return first.Output().find(loaded) != std::string::npos || first.Exited(); }, 90000))
        << first.Output();
    EXPECT_NE(first.Output().find(loaded), std::string::npos) << first.Output();
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
}

TEST(OrgAppProgramGui, AnEndDuringTheStartUpOfTheRunningOneLetsTheWaitingStartOpenItsOwnWindow)
{
    // The running one, still in its start-up, had told the new start that it
    // took the file; then it ended, and the file was opened nowhere.
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    ChildProcess first(program.Command({}, PELMORA_APP_HELPER, {"PELMORA_APP_HOLD_START=1"}),
                       program.dir.Path());
    ASSERT_TRUE(WaitFor(
        [&] { return first.Output().find("start held\n") != std::string::npos || first.Exited(); },
        60000))
        << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();
    ChildProcess second(program.Command({"Orgel.disp"}), program.dir.Path());
    const std::string waiting =
        "The running instance has " + program.dir.File("Orgel.disp") + "; waiting";
    ASSERT_TRUE(WaitFor(
        [&] { return second.Exited() || program.Trace().find(waiting) != std::string::npos; },
        60000))
        << second.Output();
    ASSERT_FALSE(second.Exited()) << second.Output();

    // The end comes while the start-up is held; then the start-up goes on.
    ASSERT_EQ(::kill(first.Pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(first.Pid(), SIGUSR2), 0);
    ASSERT_TRUE(WaitFor([&] { return first.Exited(); }, 60000)) << first.Output();
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
    ASSERT_TRUE(WaitFor([&] { return second.Exited() || ShowsMainWindow(second.Pid()); }, 60000))
        << second.Output();
    ASSERT_FALSE(second.Exited()) << second.ExitCode() << " " << second.Output();
    second.Stop(SIGTERM);
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
}
