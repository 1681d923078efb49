// The demo generator's command line, as tools/run.sh and a developer type it.
#include "BuildPaths.h"

#include "support/ChildProcess.h"
#include "support/Poll.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(MakeDemoCommandLine, HelpShowsTheUsageAndAWordItDoesNotKnowWritesNothing)
{
    // "--help", and any word beginning with "-", made a folder of that name
    // with a whole demo organ in it, and the generator reported success.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: pelmora_make_demo FOLDER [--user-dir DIR]\n"},
        {{"-h"}, 0, "Usage: pelmora_make_demo FOLDER"},
        {{"out", "--help"}, 0, "Usage: pelmora_make_demo FOLDER"},
        {{"--bogus"}, 2, "pelmora_make_demo: unknown option '--bogus'\n"},
        {{"-x", "out"}, 2, "unknown option '-x'"},
        {{"out", "--user-dir"}, 2, "--user-dir needs a folder"},
        {{"--user-dir", "--help"}, 2, "--user-dir needs a folder"},
        {{"out", "other"}, 2, "one folder only, not also 'other'"},
        {{}, 2, "Usage: pelmora_make_demo FOLDER"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE("pelmora_make_demo" + line);
        TempDir dir;
        std::vector<std::string> command = {
            "env", "ASAN_OPTIONS=detect_leaks=0", "sh",
            "-c",  "exec \"$0\" \"$@\" 2>&1",     PELMORA_MAKE_DEMO};
        command.insert(command.end(), c.args.begin(), c.args.end());
        ChildProcess generator(command, dir.Path());
        ASSERT_TRUE(PollUntil([&] { return generator.Exited(); }, 60000));
        EXPECT_EQ(generator.ExitCode(), c.status) << generator.Output();
        EXPECT_NE(generator.Output().find(c.says), std::string::npos) << generator.Output();
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "something was written";
    }

    // The user settings alone, as tools/run.sh writes them beside the demo.
    TempDir dir;
    ChildProcess generator(
        {"env", "ASAN_OPTIONS=detect_leaks=0", PELMORA_MAKE_DEMO, "--user-dir", "user"},
        dir.Path());
    ASSERT_TRUE(PollUntil([&] { return generator.Exited(); }, 60000));
    EXPECT_EQ(generator.ExitCode(), 0) << generator.Output();
    EXPECT_EQ(generator.Output(), "Wrote the demo's user settings into user\n");
    EXPECT_FALSE(fs::is_empty(dir.File("user")));
}
