// Reading only regular files: what a name may lead to, that nothing blocks or
// runs on for ever, and the bound on what is read.
#include "platform/RegularFile.h"

#include "support/EndsSoon.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ReadProblem = regular_file::Problem;

// The names a reader may meet instead of a file, each made in `dir` as
// "name"; `fifo` gets the FIFO that a blocked open waits on.
struct Oddity {
    const char* name;
    std::function<void(const TempDir&, std::string& fifo)> make;
    ReadProblem problem;
};

const Oddity Oddities[] = {
    {"missing", [](const TempDir&, std::string&) {}, ReadProblem::Missing},
    {"a link to nothing",
     [](const TempDir& dir, std::string&) {
         ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("name").c_str()), 0);
     },
     ReadProblem::Missing},
    {"a FIFO without a writer",
     [](const TempDir& dir, std::string& fifo) {
         fifo = dir.File("name");
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
     },
     ReadProblem::NotRegular},
    {"a link to a FIFO",
     [](const TempDir& dir, std::string& fifo) {
         fifo = dir.File("fifo");
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         ASSERT_EQ(::symlink(fifo.c_str(), dir.File("name").c_str()), 0);
     },
     ReadProblem::NotRegular},
    {"a link to a device that never ends",
     [](const TempDir& dir, std::string&) {
         ASSERT_EQ(::symlink("/dev/zero", dir.File("name").c_str()), 0);
     },
     ReadProblem::NotRegular},
    {"a folder",
     [](const TempDir& dir, std::string&) { ASSERT_EQ(::mkdir(dir.File("name").c_str(), 0700), 0); },
     ReadProblem::NotRegular},
    {"larger than the bound",
     [](const TempDir& dir, std::string&) { dir.Write("name", std::string(17, 'x')); },
     ReadProblem::TooLarge},
};

TEST(RegularFile, ReadsOnlyRegularFilesAndNeverWaits)
{
    for (const Oddity& c : Oddities) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string fifo;
        c.make(dir, fifo);
        std::string bytes = "old";
        ReadProblem problem = ReadProblem::None;
        ASSERT_TRUE(EndsSoon([&] { problem = regular_file::ReadAll(dir.File("name"), bytes, 16); },
                             {fifo}));
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(bytes, "");
    }

    // A file of the bound's size, and one through a link, are read whole.
    TempDir dir;
    const std::string file = dir.Write("file", std::string(16, 'y'));
    ASSERT_EQ(::symlink(file.c_str(), dir.File("link").c_str()), 0);
    for (const std::string& name : {file, dir.File("link")}) {
        std::string bytes;
        EXPECT_EQ(regular_file::ReadAll(name, bytes, 16), ReadProblem::None);
        EXPECT_EQ(bytes, std::string(16, 'y'));
    }
    // A larger file than the first guess of the buffer, without a bound.
    const std::string large(300 * 1024 + 7, 'z');
    std::string bytes;
    EXPECT_EQ(regular_file::ReadAll(dir.Write("large", large), bytes, -1), ReadProblem::None);
    EXPECT_EQ(bytes, large);
}

TEST(RegularFile, SameContentsComparesEveryByte)
{
    TempDir dir;
    const std::string block(100 * 1024, 'a');
    const std::string a = dir.Write("a", block + "tail");
    struct Case {
        const char* name;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"equal", block + "tail", true},
        {"one byte differs at the end", block + "tail!", false},
        {"same size, last byte differs", block + "taiL", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(regular_file::SameContents(a, dir.Write("b", c.other)), c.same);
    }
    EXPECT_FALSE(regular_file::SameContents(a, dir.File("missing")));
    EXPECT_FALSE(regular_file::SameContents(dir.File("missing"), dir.File("missing")));
    EXPECT_TRUE(regular_file::SameContents(dir.Write("e1", ""), dir.Write("e2", "")));
}

} // namespace
