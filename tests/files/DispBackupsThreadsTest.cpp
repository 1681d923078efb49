// The numbered backups of an edited disposition: the shift that drops the
// oldest and moves every other up by one, and the thread that runs it.
#include "files/DispBackups.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders show as "<dir>".
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Entries are keyed by file name, so comparisons do not depend on the order the directory
    // lists them in.
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_directory() ? "<dir>" : TempDir::Read(entry.path().string());
    return files;
}

std::string Number(int n)
{
    char text[8];
    // Zero-pads to three digits, for example 7 gives "007". The 8-byte buffer holds any int this
    // test passes plus the terminating NUL.
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// It starts with every number from 000 filled plus the pending new copy A.000.xxx. After the
// shift, 1000 files remain: the new copy as 000 and each old backup one number higher, with the
// oldest gone. Progress is reported 999 times, rising from 0 to 99.
TEST(DispBackups, AShiftDropsTheOldestAndMovesEveryOtherUp)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    for (int n = 0; n < DE_Saver::BackupCount; ++n)
        dir.Write("A." + Number(n) + ".disp", std::to_string(n));
    dir.Write("A.000.xxx", "new");
    std::vector<int> progress;
    EXPECT_TRUE(DE_Saver::Shift(folder, "A", [&progress](int p) { progress.push_back(p); }));
    const std::map<std::string, std::string> files = Contents(dir.Path());
    ASSERT_EQ(files.size(), 1000u);
    EXPECT_EQ(files.at("A.000.disp"), "new");
    for (int n = 1; n < DE_Saver::BackupCount; ++n)
        ASSERT_EQ(files.at("A." + Number(n) + ".disp"), std::to_string(n - 1)) << n;
    ASSERT_EQ(progress.size(), 999u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 99);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// Whatever holes there are, the backups present are renumbered in their old order from 001. For
// example, {0, 1, 2, 4, 5} becomes v0..v5 at 001..005 with v4 at 004. Without a pending copy, 000
// is left empty. Progress is still reported 999 times.
TEST(DispBackups, AShiftClosesTheEmptyNumbersAndKeepsTheOrder)
{
    // A kill in the middle of a shift leaves a number empty; the shifts
    // after it moved that hole up with them, so every copy above it was one
    // save older than its number said.
    const struct {
        const char* name;
        std::vector<int> present;
        bool pending;
    } cases[] = {
        {"no hole", {0, 1, 2, 3}, true},
        {"one hole", {0, 1, 2, 4, 5}, true},
        {"several holes", {0, 2, 3, 7, 8, 20, 500, 998}, true},
        {"hole at 0", {1, 2, 3}, true},
        {"only holes below", {5, 6}, true},
        {"hole at the top", {0, 1, 2, 3, 4, 5, 999}, true},
        {"every number but 500", {}, true},
        {"no new copy", {0, 2, 4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<int> present = c.present;
        // An empty list stands for every number except 500, which means 999 backups and a single
        // hole.
        if (present.empty())
            for (int n = 0; n < DE_Saver::BackupCount; ++n)
                if (n != 500)
                    present.push_back(n);
        for (int n : present)
            dir.Write("A." + Number(n) + ".disp", "v" + std::to_string(n));
        if (c.pending)
            dir.Write("A.000.xxx", "new");
        std::vector<int> progress;
        std::string stuck;
        ASSERT_TRUE(DE_Saver::Shift(
            dir.Path() + "/", "A", [&progress](int p) { progress.push_back(p); }, &stuck))
            << stuck;
        // The new copy first, then every backup in its old order, with no
        // number left out and none lost.
        std::map<std::string, std::string> expected;
        if (c.pending)
            expected["A.000.disp"] = "new";
        for (size_t i = 0; i < present.size(); ++i)
            expected["A." + Number(static_cast<int>(i) + 1) + ".disp"] =
                "v" + std::to_string(present[i]);
        EXPECT_EQ(Contents(dir.Path()), expected);
        EXPECT_EQ(progress.size(), 999u);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

TEST(DispBackups, AShiftKilledAtAnyStepLosesNothingAndTheNextOneEndsIt)
{
    // The end of a step stands for a kill there: the shift after it (that of
    // the next save) must find every version, in order.
    const std::vector<int> present = {0, 1, 2, 4, 5, 9};
    for (int killedAt : {1, 990, 994, 996, 997, 998, 999}) {
        SCOPED_TRACE(killedAt);
        TempDir dir;
        for (int n : present)
            dir.Write("A." + Number(n) + ".disp", "v" + std::to_string(n));
        dir.Write("A.000.xxx", "new");
        struct Killed {};
        int steps = 0;
        // The exception thrown from the progress callback at step `killedAt` stops the shift at
        // that point, standing in for the program being killed there.
        EXPECT_THROW(DE_Saver::Shift(dir.Path() + "/", "A",
                                     [&](int) {
                                         if (++steps == killedAt)
                                             throw Killed();
                                     }),
                     Killed);
        // A null progress callback is accepted. This second shift must finish the interrupted one
        // without losing or reordering any version.
        ASSERT_TRUE(DE_Saver::Shift(dir.Path() + "/", "A", nullptr));
        EXPECT_EQ(Contents(dir.Path()), (std::map<std::string, std::string>{{"A.000.disp", "new"},
                                                                            {"A.001.disp", "v0"},
                                                                            {"A.002.disp", "v1"},
                                                                            {"A.003.disp", "v2"},
                                                                            {"A.004.disp", "v4"},
                                                                            {"A.005.disp", "v5"},
                                                                            {"A.006.disp", "v9"}}));
    }
}

// Backups 000..998 are all present, so 998 has to move to 999, where a non-empty folder blocks it.
// The shift then moves nothing and reports the file that could not move (`stuck`) and what is in
// its way (`blocker`). The 1001 entries are the 999 backups, the pending copy and the folder.
TEST(DispBackups, AShiftThatCannotNumberABackupMovesNothingAndNamesWhatIsInTheWay)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    for (int n = 0; n < DE_Saver::BackupCount - 1; ++n)
        dir.Write("A." + Number(n) + ".disp", std::to_string(n));
    dir.Write("A.000.xxx", "new");
    // Where the oldest has to go, a folder with a file in it.
    fs::create_directories(dir.File("A.999.disp/inside"));
    std::string stuck;
    std::string blocker;
    EXPECT_FALSE(DE_Saver::Shift(folder, "A", nullptr, &stuck, &blocker));
    EXPECT_EQ(stuck, folder + "A.998.disp");
    EXPECT_EQ(blocker, folder + "A.999.disp");
    const std::map<std::string, std::string> files = Contents(dir.Path());
    EXPECT_EQ(files.size(), 1001u);
    for (int n = 0; n < DE_Saver::BackupCount - 1; ++n)
        ASSERT_EQ(files.at("A." + Number(n) + ".disp"), std::to_string(n)) << n;
    EXPECT_EQ(files.at("A.000.xxx"), "new");

    // The same for the new copy, with a folder as backup 000.
    TempDir other;
    other.Write("A.001.disp", "one");
    other.Write("A.000.xxx", "new");
    // Here the blocked step is the first one: the pending copy cannot become 000 because a folder
    // holds that name.
    fs::create_directories(other.File("A.000.disp"));
    EXPECT_FALSE(DE_Saver::Shift(other.Path() + "/", "A", nullptr, &stuck, &blocker));
    EXPECT_EQ(stuck, other.Path() + "/A.000.xxx");
    EXPECT_EQ(blocker, other.Path() + "/A.000.disp");
    EXPECT_EQ(Contents(other.Path()),
              (std::map<std::string, std::string>{
                  {"A.000.disp", "<dir>"}, {"A.001.disp", "one"}, {"A.000.xxx", "new"}}));
}

// With a folder at 005, backup 004 cannot move up, so the threaded shift changes nothing. onEnd
// still runs exactly once, and TakeStuckBackup returns the blocked path once and then an empty
// string.
TEST(DispBackupsThreads, AStuckShiftKeepsEveryBackupAndIsToldOnce)
{
    TempDir dir;
    for (int n : {0, 1, 2, 3, 4, 6})
        dir.Write("A." + Number(n) + ".disp", "b" + std::to_string(n));
    dir.Write("A.000.xxx", "new");
    // A folder under a backup's name is no backup: it is not moved, and the
    // file below it cannot replace it.
    fs::create_directories(dir.File("A.005.disp"));
    DE_Saver saver;
    std::atomic<int> ends{0};
    saver.onEnd = [&ends] { ++ends; };
    ASSERT_TRUE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    saver.Join();
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(saver.Progress(), DE_Saver::Idle);
    EXPECT_EQ(Contents(dir.Path()), (std::map<std::string, std::string>{{"A.000.disp", "b0"},
                                                                        {"A.001.disp", "b1"},
                                                                        {"A.002.disp", "b2"},
                                                                        {"A.003.disp", "b3"},
                                                                        {"A.004.disp", "b4"},
                                                                        {"A.005.disp", "<dir>"},
                                                                        {"A.006.disp", "b6"},
                                                                        {"A.000.xxx", "new"}}));
    wxString blocker;
    EXPECT_EQ(saver.TakeStuckBackup(&blocker), wxString::FromUTF8(dir.File("A.004.disp")));
    EXPECT_EQ(blocker, wxString::FromUTF8(dir.File("A.005.disp")));
    EXPECT_EQ(saver.TakeStuckBackup(&blocker), "") << "told once";
    EXPECT_EQ(blocker, "");

    // Once the folder is gone the next shift ends well and tells nothing.
    fs::remove(dir.File("A.005.disp"));
    ASSERT_TRUE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    saver.Join();
    EXPECT_EQ(ends.load(), 2);
    EXPECT_EQ(saver.TakeStuckBackup(), "");
    EXPECT_EQ(TempDir::Read(dir.File("A.000.disp")), "new");
    EXPECT_EQ(TempDir::Read(dir.File("A.005.disp")), "b4");
    EXPECT_EQ(TempDir::Read(dir.File("A.006.disp")), "b6");
}

TEST(DispBackupsThreads, OneShiftRunsAtATimeAndTheProgressEndsIdle)
{
    TempDir dir;
    dir.Write("A.000.disp", "older");
    dir.Write("A.000.xxx", "new");
    DE_Saver saver;
    EXPECT_EQ(saver.Progress(), DE_Saver::Idle);
    // The shift holds at its first step until the test lets it go.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    // beforeStep runs on the shift's thread. It marks itself held, wakes the test, then blocks
    // until the test sets `released`.
    saver.beforeStep = [&](int) {
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
    };
    ASSERT_TRUE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    {
        std::unique_lock<std::mutex> hold(lock);
        // Waiting here until the thread is held makes the IsRunning and second-Start checks happen
        // while the shift is certainly in progress.
        changed.wait(hold, [&] { return held; });
    }
    EXPECT_TRUE(saver.IsRunning());
    // While a shift is running, Start refuses a second one and returns false.
    EXPECT_FALSE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    {
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    saver.Join();
    EXPECT_EQ(saver.Progress(), DE_Saver::Idle);
    // The single existing backup moves to 001 and the new copy becomes 000.
    EXPECT_EQ(Contents(dir.Path()),
              (std::map<std::string, std::string>{{"A.000.disp", "new"}, {"A.001.disp", "older"}}));
}

} // namespace
