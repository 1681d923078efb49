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
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] =
            entry.is_directory() ? "<dir>" : TempDir::Read(entry.path().string());
    return files;
}

std::string Number(int n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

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

TEST(DispBackups, AShiftThatCannotDropTheOldestMovesNothing)
{
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    dir.Write("A.000.disp", "zero");
    dir.Write("A.998.disp", "older");
    dir.Write("A.000.xxx", "new");
    // The oldest is a folder with a file in it: it cannot be deleted.
    fs::create_directories(dir.File("A.999.disp/inside"));
    std::string stuck;
    EXPECT_FALSE(DE_Saver::Shift(folder, "A", nullptr, &stuck));
    EXPECT_EQ(stuck, folder + "A.998.disp");
    EXPECT_EQ(TempDir::Read(dir.File("A.000.disp")), "zero");
    EXPECT_EQ(TempDir::Read(dir.File("A.998.disp")), "older");
    EXPECT_EQ(TempDir::Read(dir.File("A.000.xxx")), "new");
}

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
                                                                        {"A.007.disp", "b6"},
                                                                        {"A.000.xxx", "new"}}));
    EXPECT_EQ(saver.TakeStuckBackup(), wxString::FromUTF8(dir.File("A.004.disp")));
    EXPECT_EQ(saver.TakeStuckBackup(), "") << "told once";

    // Once the folder is gone the next shift ends well and tells nothing.
    fs::remove(dir.File("A.005.disp"));
    ASSERT_TRUE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    saver.Join();
    EXPECT_EQ(ends.load(), 2);
    EXPECT_EQ(saver.TakeStuckBackup(), "");
    EXPECT_EQ(TempDir::Read(dir.File("A.000.disp")), "new");
    EXPECT_EQ(TempDir::Read(dir.File("A.005.disp")), "b4");
    EXPECT_EQ(TempDir::Read(dir.File("A.008.disp")), "b6");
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
    saver.beforeStep = [&](int) {
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
    };
    ASSERT_TRUE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return held; });
    }
    EXPECT_TRUE(saver.IsRunning());
    EXPECT_FALSE(saver.Start(wxString::FromUTF8(dir.Path() + "/"), "A"));
    {
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    saver.Join();
    EXPECT_EQ(saver.Progress(), DE_Saver::Idle);
    EXPECT_EQ(Contents(dir.Path()),
              (std::map<std::string, std::string>{{"A.000.disp", "new"}, {"A.001.disp", "older"}}));
}

} // namespace
