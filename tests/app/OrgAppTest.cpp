#include "app/OrgApp.h"

#include "BuildPaths.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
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

// The real program in a home and runtime folder of its own.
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
    std::vector<std::string> Command(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {"env", "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                         "ASAN_OPTIONS=detect_leaks=0", PELMORA_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    std::string ErrorLog() const { return home + "/.local/share/Pelmora/error.log"; }
};

} // namespace

TEST(OrgAppProgramGui, SecondStartHandsOverAndTermEndsCleanly)
{
    PELMORA_REQUIRE_GUI();
    ProgramHome program;
    ChildProcess first(program.Command({}), program.dir.Path());
    ASSERT_TRUE(first.Started());
    // The socket appears once the first start holds the lock and listens.
    ASSERT_TRUE(WaitFor([&] { return Exists(program.socket) || first.Exited(); }, 30000)) << first.Output();
    ASSERT_FALSE(first.Exited()) << first.Output();

    ChildProcess second(program.Command({"Orgel Grün.disp"}), program.dir.Path());
    ASSERT_TRUE(WaitFor([&] { return second.Exited(); }, 20000));
    EXPECT_EQ(second.ExitCode(), 0) << second.Output();
    EXPECT_FALSE(first.Exited());

    // Give the start-up time to reach its main loop (or its I/O box), then end
    // the session.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    first.Stop(SIGTERM);
    EXPECT_EQ(first.ExitCode(), 0) << first.Output();
    EXPECT_FALSE(Exists(program.ErrorLog()));
    EXPECT_FALSE(Exists(program.socket));
    EXPECT_FALSE(Exists(program.lock));
}
