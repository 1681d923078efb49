// The editor's files: the opening question that converts a .organ organ and
// folds in its user file, the auto-save with its numbered backups, and the
// faults that must lose nothing. Real files in a temporary folder; the
// auto-save timer is fired by the test instead of waiting for it.
#include "EditorTestSupport.h"

#include "files/DispBackups.h"
#include "files/OrgDispWriter.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"
#include "platform/OrgReplaceable.h"
#include "support/FakeClock.h"
#include "support/Poll.h"
#include "support/ReadOnlyFolder.h"
#include "support/RecordingStatusLine.h"
#include "support/ScriptedPrompt.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace DispoItem;
using namespace editor_test;
namespace fs = std::filesystem;

bool Exists(const std::string& path)
{
    return fs::exists(path);
}

// The files of a folder by name with their contents; folders show as "<dir>".
std::map<std::string, std::string> Contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    if (fs::is_directory(folder))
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

class EditorFilesGui : public EditorGui {
protected:
    void SetUp() override
    {
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        organ->DispositionPath = Path("A.disp");
        organ->SettingsPath = Path("A.user");
        // Values a disposition file may hold, so that what is saved parses back.
        for (int16_t* image :
             {&organ->DispDrawstopBackgroundImageNum, &organ->DispConsoleBackgroundImageNum,
              &organ->DispKeyHorizBackgroundImageNum, &organ->DispKeyVertBackgroundImageNum,
              &organ->DispDrawstopInsetBackgroundImageNum})
            *image = 1;
        // Each stop its own section in the saved file.
        int number = 0;
        for (OrgManual& manual : organ->Manuals)
            for (auto& stop : manual.stops)
                stop->number = ++number;
        CountSaves();
    }
    void TearDown() override
    {
        EditorGui::TearDown();
        // No report of this test's saves reaches the next one.
        SaveDispThread::Join();
        wxTheApp->ProcessPendingEvents();
        DispKeyMode = 0;
    }

    // Counts the saves that ended, before the editor's own observer (which
    // a new editor installs anew).
    void CountSaves()
    {
        SaveDispThread::EndObserver editors = SaveDispThread::SetEndObserver(nullptr);
        SaveDispThread::SetEndObserver(
            [this, editors](const wxString& target, const wxString& error) {
                ++ended;
                return editors && editors(target, error);
            });
    }

    wxString Path(const std::string& name) const { return wxString::FromUTF8(dir.File(name)); }
    std::string Backup(int n) const { return dir.File("backup/A." + Number(n) + ".disp"); }

    // What the timer does when its 5 seconds are over.
    void FireTimer() { FireAutoSaveTimer(*editor); }
    // The writer and the backup shift have ended and told the GUI thread.
    void WaitForWrites()
    {
        SaveDispThread::Join();
        // The end of a write starts the shift, whose end may report.
        for (int round = 0; round < 2; ++round) {
            if (editor.get() != nullptr)
                editor->backups.Join();
            wxTheApp->ProcessPendingEvents();
        }
    }

    // The file as the writer makes it from the model now: a saved file
    // that equals it holds every edit.
    std::string ModelAsFile()
    {
        OrgIniFile image;
        OrgIniValues writer;
        writer.file = &image;
        WriteDispositionDefinition(*organ, writer);
        const std::string path = dir.File("expected.txt");
        EXPECT_TRUE(image.Save(wxString::FromUTF8(path)));
        const std::string text = TempDir::Read(path);
        fs::remove(path);
        return text;
    }

    // Errors the user saw: boxes and the writer's reports.
    size_t Errors() const
    {
        size_t boxes = 0;
        for (const AskedQuestion& q : TestPrompt().asked)
            if (q.caption == "Error found!")
                ++boxes;
        return boxes + frameLink.errors.size();
    }

    TestSettings settings;
    OrgConfig& config = settings.Open();
    TempDir dir;
    int ended = 0;
};

// ---- Opening ----

TEST_F(EditorFilesGui, OpeningConvertsAndFoldsInAfterOneQuestion)
{
    const wxString convert = "The ORGAN file will now be converted to DISP file.\n";
    const wxString user = "The USER file will now be integrated into the DISP file.\n";
    struct Case {
        const char* name;
        std::vector<std::string> onDisk;
        int userFileDelete;
        wxString asked; // empty: nothing asked
        bool written;   // A.disp saved
        bool unread = false; // A.user could not be read at the load
    };
    const Case cases[] = {
        {"disp only", {"A.disp"}, 1, "", false},
        {"organ only", {"A.organ"}, 1, convert + "Ok to continue?", true},
        {"organ only, 0 asks", {"A.organ"}, 0, convert + "Ok to continue?", true},
        {"disp and user", {"A.disp", "A.user"}, 1, user + "Ok to continue?", true},
        {"organ and user, yes kept", {"A.organ", "A.user"}, 2, "", true},
        // Nothing of it was taken in, so it has nothing to give and stays.
        {"disp and an unread user", {"A.disp", "A.user"}, 1, "", false, true},
        {"organ and an unread user", {"A.organ", "A.user"}, 2, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        for (const std::string& name : c.onDisk)
            folder.Write(name, "[Main]\n; " + name + "\n");
        const bool fromOrgan = !Exists(folder.File("A.disp"));
        organ->DispositionPath = wxString::FromUTF8(folder.File(fromOrgan ? "A.organ" : "A.disp"));
        organ->SettingsPath = wxString::FromUTF8(folder.File("A.user"));
        organ->SettingsUnread = c.unread;
        config.SetUserFileDelete(c.userFileDelete);
        TestPrompt().asked.clear();
        TestPrompt().AnswerChecked({{wxOK, false}});
        const int before = ended;

        ASSERT_TRUE(editor->PrepareDisposition());
        WaitForWrites();
        if (c.asked.empty()) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            TestPrompt().checkedScript.clear();
        } else {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_EQ(TestPrompt().asked[0].message, c.asked);
        }
        EXPECT_EQ(ended - before, c.written ? 1 : 0);
        EXPECT_EQ(config.GetUserFileDelete(), c.userFileDelete);
        EXPECT_TRUE(fs::is_directory(folder.File("backup")));
        if (c.unread) {
            EXPECT_EQ(TempDir::Read(folder.File("A.user")), "[Main]\n; A.user\n");
            EXPECT_FALSE(Exists(folder.File("A.user.bak")));
        }
        if (!c.written) {
            EXPECT_EQ(TempDir::Read(folder.File("A.disp")), "[Main]\n; A.disp\n");
            continue;
        }
        // The new file is this organ; what it replaced is kept.
        EXPECT_EQ(organ->DispositionPath, wxString::FromUTF8(folder.File("A.disp")));
        EXPECT_EQ(TempDir::Read(folder.File("A.disp")), ModelAsFile());
        const bool hadUser = !c.unread && (c.asked.Contains("USER") || c.userFileDelete == 2);
        EXPECT_EQ(Exists(folder.File("A.user")), c.unread);
        EXPECT_EQ(Exists(folder.File("A.user.bak")), hadUser);
        EXPECT_EQ(Exists(folder.File("A.organ")), false);
        EXPECT_EQ(Exists(folder.File("A.organ.bak")), fromOrgan);
    }
}

TEST_F(EditorFilesGui, NoTouchesNothingAndATickedYesIsKept)
{
    dir.Write("A.organ", "[Main]\n");
    dir.Write("A.user", "[User]\n");
    organ->DispositionPath = Path("A.organ");
    config.SetUserFileDelete(1);
    TestPrompt().AnswerChecked({{wxCANCEL, true}});
    EXPECT_FALSE(editor->PrepareDisposition());
    EXPECT_EQ(Contents(dir.Path()), (std::map<std::string, std::string>{{"A.organ", "[Main]\n"},
                                                                        {"A.user", "[User]\n"}}));
    EXPECT_EQ(config.GetUserFileDelete(), 1);
    EXPECT_EQ(organ->DispositionPath, Path("A.organ"));

    TestPrompt().AnswerChecked({{wxOK, true}});
    EXPECT_TRUE(editor->PrepareDisposition());
    WaitForWrites();
    EXPECT_EQ(config.GetUserFileDelete(), 2);
    EXPECT_TRUE(Exists(dir.File("A.disp")));
    EXPECT_EQ(TempDir::Read(dir.File("A.organ.bak")), "[Main]\n");
    EXPECT_EQ(TempDir::Read(dir.File("A.user.bak")), "[User]\n");
}

TEST_F(EditorFilesGui, WithoutItsFilesTheEditorStops)
{
    organ->DispositionPath = Path("A.DISP");
    EXPECT_FALSE(editor->PrepareDisposition());
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "A.DISP file not exists, the Dispositon Editor can work only on .DISP file!");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Disposition Editor Stops");
    EXPECT_TRUE(dir.Path().empty() || Contents(dir.Path()).empty());

    // The extension's letter case does not matter.
    dir.Write("A.DISP", "[Main]\n");
    EXPECT_TRUE(editor->PrepareDisposition());
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(ended, 0);
}

TEST_F(EditorFilesGui, AConversionThatCannotBeWrittenRenamesNothing)
{
    dir.Write("A.organ", "[Main]\n");
    // A folder where the new file should go: the writer cannot replace it.
    fs::create_directory(dir.File("A.disp.new"));
    fs::create_directory(dir.File("A.disp"));
    organ->DispositionPath = Path("A.organ");
    config.SetUserFileDelete(2);
    EXPECT_FALSE(editor->PrepareDisposition());
    WaitForWrites();
    EXPECT_EQ(TempDir::Read(dir.File("A.organ")), "[Main]\n");
    EXPECT_FALSE(Exists(dir.File("A.organ.bak")));
    EXPECT_EQ(organ->DispositionPath, Path("A.organ"));
    // Told once, ending as every refused fold ends.
    ASSERT_EQ(Errors(), 1u);
    const wxString told =
        frameLink.errors.empty() ? TestPrompt().asked.back().message : frameLink.errors[0];
    EXPECT_TRUE(told.StartsWith("Could not save the disposition to " + Path("A.disp"))) << told;
    EXPECT_TRUE(
        told.EndsWith("\nNothing was converted or integrated, and the editor does not open."))
        << told;
}

// ---- Auto-save ----

TEST_F(EditorFilesGui, EditsArmTheTimerAndOneSaveKeepsTheFileBefore)
{
    dir.Write("A.disp", "[Main]\n; first\n");
    Select(Stop, 1, 0);
    OrgStop& stop = *organ->Manuals[1].stops[0];
    const bool shown = stop.displayed;
    for (int i = 0; i < 5; ++i) {
        const int rebuilds = panelLink.rebuilds;
        ActivateRow("Displayed?");
        EXPECT_EQ(stop.displayed, i % 2 == 0 ? !shown : shown);
        EXPECT_EQ(panelLink.rebuilds, rebuilds + 1);
        EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
        EXPECT_TRUE(editor->autoSaveTimer.IsOneShot());
        EXPECT_EQ(editor->autoSaveTimer.GetInterval(), DispoEd::AutoSaveDelayMs);
    }
    FireTimer();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(TempDir::Read(Backup(0)), "[Main]\n; first\n");
    EXPECT_FALSE(Exists(Backup(1)));
    const std::string firstSave = TempDir::Read(dir.File("A.disp"));
    EXPECT_EQ(firstSave, ModelAsFile());

    ActivateRow("Displayed?");
    FireTimer();
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(TempDir::Read(Backup(1)), "[Main]\n; first\n");
    EXPECT_EQ(TempDir::Read(Backup(0)), firstSave);
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
    EXPECT_NE(TempDir::Read(dir.File("A.disp")), firstSave);
    EXPECT_EQ(Contents(dir.File("backup")).size(), 2u);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(EditorFilesGui, ClosingWithinTheDelaySavesAtOnceAndLaterNothing)
{
    dir.Write("A.disp", "[Main]\n; before\n");
    Select(Stop, 1, 0);
    ActivateRow("Displayed?");
    Close();
    WaitForWrites();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(TempDir::Read(Backup(0)), "[Main]\n; before\n");

    // Opened again and closed without an edit: nothing more.
    Open();
    CountSaves();
    Close();
    WaitForWrites();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Contents(dir.File("backup")).size(), 1u);
}

TEST_F(EditorFilesGui, WithAThousandBackupsOneSaveKeepsAThousand)
{
    dir.Write("A.disp", "current");
    fs::create_directory(dir.File("backup"));
    for (int n = 0; n < DE_Saver::BackupCount; ++n)
        dir.Write("backup/A." + Number(n) + ".disp", std::to_string(n));
    std::vector<int> progress;
    editor->backups.beforeStep = [&progress](int p) { progress.push_back(p); };
    editor->RestartAutoSaveTimer();
    FireTimer();
    EXPECT_EQ(editor->BackupProgress(), 100);
    const std::map<std::string, std::string> files = Contents(dir.File("backup"));
    ASSERT_EQ(files.size(), 1000u);
    EXPECT_EQ(files.at("A.000.disp"), "current");
    for (int n = 1; n < DE_Saver::BackupCount; ++n)
        ASSERT_EQ(files.at("A." + Number(n) + ".disp"), std::to_string(n - 1)) << n;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 99);
}

TEST_F(EditorFilesGui, EachSaveKeepsTheFileBeforeItAndMovesTheOlderUp)
{
    const std::string start = "[Main]\n; start\n";
    struct Case {
        const char* name;
        const char* disposition;
        // Whether the disposition is there before the first save.
        bool onDisk;
        std::map<std::string, std::string> before; // the backup folder
        int saves;
        // "<start>" is the disposition before the first save, "<save1>" as
        // the first save left it, and so on.
        std::map<std::string, std::string> after;
        size_t errors;
    };
    const Case cases[] = {
        {"empty backup folder", "A.disp", true, {}, 1, {{"A.000.disp", "<start>"}}, 0},
        {"three saves in a row",
         "A.disp",
         true,
         {},
         3,
         {{"A.000.disp", "<save2>"}, {"A.001.disp", "<save1>"}, {"A.002.disp", "<start>"}},
         0},
        // A gap that a killed save left is closed, the order kept.
        {"a gap is closed",
         "A.disp",
         true,
         {{"A.000.disp", "b0"}, {"A.001.disp", "b1"}, {"A.003.disp", "b3"}},
         1,
         {{"A.000.disp", "<start>"},
          {"A.001.disp", "b0"},
          {"A.002.disp", "b1"},
          {"A.003.disp", "b3"}},
         0},
        {"several dots", "Chapel.v2.disp", true, {}, 1, {{"Chapel.v2.000.disp", "<start>"}}, 0},
        // A copy that holds another version than the disposition was left by
        // a save killed before its shift: the only copy of that version.
        {"a copy left by a killed save is the newest backup",
         "A.disp",
         true,
         {{"A.000.xxx", "killed"}, {"A.000.disp", "b0"}},
         1,
         {{"A.000.disp", "<start>"}, {"A.001.disp", "killed"}, {"A.002.disp", "b0"}},
         0},
        // One equal to it was left by a write that failed: nothing new.
        {"a copy of a failed write is no version",
         "A.disp",
         true,
         {{"A.000.xxx", "<start>"}, {"A.000.disp", "b0"}},
         1,
         {{"A.000.disp", "<start>"}, {"A.001.disp", "b0"}},
         0},
        {"disposition missing",
         "A.disp",
         false,
         {{"A.000.xxx", "killed"}, {"A.000.disp", "b0"}},
         1,
         {{"A.000.disp", "killed"}, {"A.001.disp", "b0"}},
         0},
        {"a folder under a backup's name",
         "A.disp",
         true,
         {{"A.000.disp", "b0"},
          {"A.001.disp", "b1"},
          {"A.002.disp", "b2"},
          {"A.003.disp", "b3"},
          {"A.004.disp", "b4"},
          {"A.005.disp", "<dir>"}},
         1,
         {{"A.000.disp", "b0"},
          {"A.001.disp", "b1"},
          {"A.002.disp", "b2"},
          {"A.003.disp", "b3"},
          {"A.004.disp", "b4"},
          {"A.005.disp", "<dir>"},
          {"A.000.xxx", "<start>"}},
         1},
    };
    Select(Stop, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        fs::create_directory(folder.File("backup"));
        for (const auto& file : c.before) {
            if (file.second == "<dir>")
                fs::create_directory(folder.File("backup/" + file.first));
            else
                folder.Write("backup/" + file.first, file.second == "<start>" ? start : file.second);
        }
        if (c.onDisk)
            folder.Write(c.disposition, start);
        organ->DispositionPath = wxString::FromUTF8(folder.File(c.disposition));
        TestPrompt().asked.clear();
        frameLink.errors.clear();
        std::map<std::string, std::string> states{{"<start>", start}};
        RecordingStatusLine status;
        for (int k = 1; k <= c.saves; ++k) {
            ActivateRow("Displayed?");
            FireTimer();
            states["<save" + std::to_string(k) + ">"] = TempDir::Read(folder.File(c.disposition));
        }
        EXPECT_EQ(TempDir::Read(folder.File(c.disposition)), ModelAsFile());
        std::map<std::string, std::string> expected;
        for (const auto& file : c.after)
            expected[file.first] = states.count(file.second) ? states[file.second] : file.second;
        EXPECT_EQ(Contents(folder.File("backup")), expected);
        EXPECT_EQ(Errors(), c.errors);
        if (c.errors > 0) {
            ASSERT_FALSE(TestPrompt().asked.empty());
            EXPECT_TRUE(TestPrompt().asked.back().message.Contains(
                wxString::FromUTF8(folder.File("backup/A.004.disp")) +
                " could not be moved, because " +
                wxString::FromUTF8(folder.File("backup/A.005.disp")) + " stood in the way"))
                << TestPrompt().asked.back().message;
        }
        // Every save says it waits for the backups and clears it at once; one
        // that first makes a left copy backup 000 waits for that shift too.
        const bool leftVersion = c.before.count("A.000.xxx") && c.before.at("A.000.xxx") != "<start>";
        EXPECT_EQ(status.TextsAfter("Waiting for backup..."),
                  std::vector<wxString>(c.saves + (leftVersion ? 1 : 0), wxString()));
    }
}

TEST_F(EditorFilesGui, AWaitingSaveShowsEveryStepOfTheShiftAndThenTheFullBar)
{
    dir.Write("A.disp", "first");
    // The first shift goes on to a new percentage only once the waiting save
    // has shown the one before, and ends only once it has shown 99; the
    // second save's own shift runs free.
    RecordingStatusLine log;
    int stored = 0; // these three: the shift's own, read after it ended
    int steps = 0;
    bool gaveUp = false;
    editor->backups.beforeStep = [&](int percent) {
        const int renames = DE_Saver::BackupCount - 1;
        if (++steps > renames)
            return;
        if (!gaveUp && (percent != stored || steps == renames)) {
            // Bounded, so that a fault fails the test instead of hanging it.
            gaveUp |= !PollUntil([&] {
                const std::vector<int> shown = log.ProgressUnder("Waiting for backup...");
                return !shown.empty() && shown.back() == stored;
            });
        }
        stored = percent;
    };
    editor->RestartAutoSaveTimer();
    editor->autoSaveTimer.Stop();
    editor->OnAutoSaveTimer();
    // The first save's own reports are all made before the second begins.
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    const std::string firstSave = TempDir::Read(dir.File("A.disp"));
    // The second save waits for the first one's shift.
    editor->OnAutoSaveTimer();
    WaitForWrites();
    EXPECT_FALSE(gaveUp);
    std::vector<int> shown;
    for (int p : log.ProgressUnder("Waiting for backup..."))
        if (shown.empty() || shown.back() != p)
            shown.push_back(p);
    std::vector<int> expected;
    for (int p = 0; p <= 100; ++p)
        expected.push_back(p);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(log.TextsAfter("Waiting for backup..."), (std::vector<wxString>{wxString(), wxString()}));
    EXPECT_EQ(TempDir::Read(Backup(1)), "first");
    EXPECT_EQ(TempDir::Read(Backup(0)), firstSave);
}

TEST_F(EditorFilesGui, TheCopyIsTakenOnceTheRunningSaveHasEnded)
{
    dir.Write("A.disp", "older");
    // A save still runs; it ends while the auto-save waits for it.
    organ->Saving = true;
    wxTheApp->CallAfter([this] {
        dir.Write("A.disp", "as the running save left it");
        organ->Saving = false;
    });
    editor->RestartAutoSaveTimer();
    FireTimer();
    EXPECT_EQ(TempDir::Read(Backup(0)), "as the running save left it");
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(EditorFilesGui, ASecondSaveWaitsForTheShiftWithoutFreezingTheEvents)
{
    dir.Write("A.disp", "first");
    // The first shift holds at its first step until an event lets it go.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    editor->backups.beforeStep = [&](int) {
        std::unique_lock<std::mutex> hold(lock);
        held = true;
        changed.notify_all();
        changed.wait(hold, [&] { return released; });
    };
    editor->RestartAutoSaveTimer();
    editor->autoSaveTimer.Stop();
    editor->OnAutoSaveTimer();
    // The shift starts once the write is on disk.
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return held; });
    }
    EXPECT_LT(editor->BackupProgress(), 100);
    SaveDispThread::Join();
    const std::string firstSave = TempDir::Read(dir.File("A.disp"));

    bool eventRan = false;
    wxTheApp->CallAfter([&] {
        eventRan = true;
        const std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    });
    editor->OnAutoSaveTimer();
    WaitForWrites();
    EXPECT_TRUE(eventRan);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(TempDir::Read(Backup(1)), "first");
    EXPECT_EQ(TempDir::Read(Backup(0)), firstSave);
}

// ---- Faults ----

TEST_F(EditorFilesGui, FaultsLoseNothingAreToldOnceAndTheEditIsSavedLater)
{
    // Files larger than this cannot be written while the limit stands: the
    // disk is full for the whole process.
    constexpr rlim_t FullDisk = 64;
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<void()> mend;
        bool written; // the old file reached the backups before the fault
        // What the box says of the backup's trouble; empty when the box is
        // about something else.
        wxString told;
    };
    std::optional<ReadOnlyFolder> readOnly;
    // Every reading six seconds after the one before: a wait for a running
    // save gives up at once.
    FakeClock rushing;
    rushing.rushMs = 6000;
    OrgClock* clock = nullptr;
    rlimit limit{};
    const Case cases[] = {
        {"backup folder is a file",
         [&] {
             fs::rename(dir.File("backup"), dir.File("aside"));
             dir.Write("backup", "not a folder");
         },
         [&] {
             fs::remove(dir.File("backup"));
             fs::rename(dir.File("aside"), dir.File("backup"));
         },
         false, "because " + Path("backup") + " stood in the way"},
        {"backup folder not writable",
         [&] {
             readOnly.emplace(dir.File("backup"));
             ASSERT_TRUE(readOnly->ok());
         },
         [&] { readOnly.reset(); }, false,
         "No new file could be made in " + Path("backup") + ": " + wxSysErrorMsgStr(EACCES)},
        {"disk full while writing",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &limit);
             rlimit full = limit;
             full.rlim_cur = FullDisk;
             setrlimit(RLIMIT_FSIZE, &full);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &limit); }, true, wxString()},
        {"disk full for the backup",
         [&] {
             dir.Write("A.disp", std::string(2 * FullDisk, ';'));
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &limit);
             rlimit full = limit;
             full.rlim_cur = FullDisk;
             setrlimit(RLIMIT_FSIZE, &full);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &limit); }, false,
         Path("backup/A.000.xxx") + " could not be written: " + wxSysErrorMsgStr(EFBIG)},
        {"previous save does not end",
         [&] {
             clock = SetClock(&rushing);
             organ->Saving = true;
         },
         [&] {
             organ->Saving = false;
             SetClock(clock);
         },
         false, wxString()},
    };
    Select(Stop, 1, 0);
    OrgStop& stop = *organ->Manuals[1].stops[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A small last good file and one older backup.
        dir.Write("A.disp", "[Main]\n");
        fs::remove_all(dir.File("backup"));
        fs::create_directory(dir.File("backup"));
        dir.Write("backup/A.000.disp", "older");
        frameLink.errors.clear();
        TestPrompt().asked.clear();

        ActivateRow("Displayed?");
        const bool edited = stop.displayed;
        c.fault();
        const std::string good = TempDir::Read(dir.File("A.disp"));
        FireTimer();
        c.mend();
        // The writer's report reaches the GUI thread through the queue.
        PumpEventsUntil([this] { return Errors() > 0; }, 5000);
        EXPECT_EQ(Errors(), 1u);
        EXPECT_EQ(TempDir::Read(dir.File("A.disp")), good);
        std::set<std::string> kept;
        for (const auto& file : Contents(dir.File("backup")))
            kept.insert(file.second);
        const std::set<std::string> expected =
            c.written ? std::set<std::string>{"older", good} : std::set<std::string>{"older"};
        EXPECT_EQ(kept, expected);
        EXPECT_FALSE(Exists(dir.File("backup/A.000.xxx")) && !c.written);
        if (!c.told.empty()) {
            ASSERT_FALSE(TestPrompt().asked.empty());
            EXPECT_NE(TestPrompt().asked.back().message.Find(c.told), wxNOT_FOUND)
                << TestPrompt().asked.back().message;
        }

        // Once the fault is gone the edit is saved with the next run.
        ASSERT_TRUE(editor->autoSaveTimer.IsRunning());
        FireTimer();
        EXPECT_EQ(Errors(), 1u);
        EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
        EXPECT_EQ(stop.displayed, edited);
        EXPECT_EQ(TempDir::Read(Backup(0)), good);
    }
}

// One "Error found!" box was shown, it says each of `told` (its lines may
// break anywhere a blank or a slash is), and it lies within the display with
// nothing cut off.
void ExpectOneErrorBoxThatFits(const ShownBoxes& shown, const std::vector<wxString>& told)
{
    ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
    const ShownBox& box = shown.boxes()[0];
    const auto squeezed = [](wxString text) {
        text.Replace("\n", "");
        text.Replace(" ", "");
        return text;
    };
    EXPECT_EQ(box.caption, "Error found!");
    for (const wxString& part : told)
        EXPECT_NE(squeezed(box.text).Find(squeezed(part)), wxNOT_FOUND)
            << part << " in " << box.text;
    EXPECT_TRUE(box.screen.Contains(box.rect))
        << box.rect.width << " wide on a screen " << box.screen.width << " wide";
    EXPECT_TRUE(box.layoutFaults.empty()) << box.layoutFaults.front();
}

TEST_F(EditorFilesGui, ALinkInAReadOnlyFolderIsToldWhyInABoxThatFits)
{
    // Folders of long names, which a box names more than once.
    const std::string links = "links-" + std::string(120, 'l');
    const std::string files = "files-" + std::string(120, 'f');
    struct Case {
        const char* name;
        std::string readOnly; // the folder that takes no new name
        std::vector<wxString> told;
    };
    const Case cases[] = {
        {"the link's folder, where the backups go", links,
         {"Could not keep a backup of " + Path(links + "/A.disp"),
          "The folder " + Path(links + "/backup/") + " could not be made: " +
              wxSysErrorMsgStr(EACCES)}},
        {"the folder of the file it leads to", files,
         {"Could not save the disposition to " + Path(links + "/A.disp"),
          Path(links + "/A.disp") + " leads to " + Path(files + "/A.disp") + ".",
          "No new file could be made in " + Path(files) + ": " + wxSysErrorMsgStr(EACCES)}},
    };
    fs::create_directory(dir.File(links));
    fs::create_directory(dir.File(files));
    fs::create_symlink("../" + files + "/A.disp", dir.File(links + "/A.disp"));
    organ->DispositionPath = Path(links + "/A.disp");
    Select(Stop, 1, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(files + "/A.disp", "[Main]\n");
        fs::remove_all(dir.File(links + "/backup"));
        ActivateRow("Displayed?");
        RealBoxesPrompt prompt;
        {
            ReadOnlyFolder readOnly(dir.File(c.readOnly));
            ASSERT_TRUE(readOnly.ok());
            SetPrompt(&prompt);
            ShownBoxes shown;
            FireTimer();
            // A failed write is told once its report reaches the GUI thread.
            WaitForWrites();
            SetPrompt(&TestPrompt());
            ExpectOneErrorBoxThatFits(shown, c.told);
            ASSERT_FALSE(shown.boxes().empty());
            EXPECT_EQ(shown.boxes()[0].text.Find("stood in the way"), wxNOT_FOUND)
                << shown.boxes()[0].text;
        }
        EXPECT_EQ(TempDir::Read(dir.File(files + "/A.disp")), "[Main]\n") << "nothing saved";
        // Once the folder takes names again, the edit is saved through the link.
        ASSERT_TRUE(editor->autoSaveTimer.IsRunning());
        FireTimer();
        WaitForWrites();
        EXPECT_EQ(TempDir::Read(dir.File(files + "/A.disp")), ModelAsFile());
        EXPECT_TRUE(fs::is_symlink(dir.File(links + "/A.disp")));
    }
}

// The size limit of files this process writes, lowered to a full disk for
// files larger than `bytes` while the object lives.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit full = limit_;
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &limit_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit limit_{};
};

// Folding the user file into the disposition writes over it like any save:
// without a backup it is refused as the auto-save refuses, and nothing is
// lost; the editor stays closed until a backup can be kept. So it does when
// the disk fills as the disposition is written.
TEST_F(EditorFilesGui, AFoldThatCannotKeepABackupChangesNothingAndSaysWhy)
{
    using Files = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        std::string disposition; // the name the organ was loaded from
        std::string file;        // the file that holds it
        std::string readOnly;    // the folder that takes no new name; empty: none
        std::vector<wxString> told;
        bool fullDisk = false;  // the disk fills after the backup's copy
        Files backupsLeft = {}; // what the backup folder holds afterwards
    };
    const wxString closed = "Nothing was converted or integrated, and the editor does not open.";
    const Case cases[] = {
        {"a link in a read-only folder", "links/A.disp", "files/A.disp", "links",
         {"Could not keep a backup of " + Path("links/A.disp") + " in " + Path("links/backup/") +
              ", so the disposition was not saved.",
          "The folder " + Path("links/backup/") + " could not be made: " +
              wxSysErrorMsgStr(EACCES),
          closed}},
        {"a read-only backup folder", "plain/A.disp", "plain/A.disp", "plain/backup",
         {"Could not keep a backup of " + Path("plain/A.disp") + " in " + Path("plain/backup/") +
              ", so the disposition was not saved.",
          "No new file could be made in " + Path("plain/backup") + ": " +
              wxSysErrorMsgStr(EACCES),
          closed}},
        {"a full disk as the disposition is written", "plain/A.disp", "plain/A.disp", "",
         {"Could not save the disposition to " + Path("plain/A.disp"),
          Path("plain/A.disp") + " could not be written: " + wxSysErrorMsgStr(EFBIG), closed},
         true,
         // The copy that would have become backup 000 waits beside the others.
         {{"A.000.xxx", "[Main]\n; as built\n"}}},
    };
    fs::create_directories(dir.File("links"));
    fs::create_directories(dir.File("files"));
    fs::create_directories(dir.File("plain/backup"));
    fs::create_symlink("../files/A.disp", dir.File("links/A.disp"));
    const std::string user = "[User]\n; window and volume\n";
    config.SetUserFileDelete(1); // asked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write(c.file, "[Main]\n; as built\n");
        dir.Write("A.user", user);
        organ->DispositionPath = Path(c.disposition);
        const std::string backups =
            (fs::path(dir.File(c.disposition)).parent_path() / "backup").string();
        // What an earlier case kept there goes.
        if (fs::is_directory(backups))
            for (const auto& entry : fs::directory_iterator(backups))
                fs::remove_all(entry.path());
        RealBoxesPrompt prompt;
        {
            std::optional<ReadOnlyFolder> readOnly;
            if (!c.readOnly.empty()) {
                readOnly.emplace(dir.File(c.readOnly));
                ASSERT_TRUE(readOnly->ok());
            }
            std::optional<FullDisk> full;
            if (c.fullDisk)
                full.emplace(64);
            SetPrompt(&prompt);
            prompt.AnswerChecked({{wxOK, false}});
            ShownBoxes shown;
            EXPECT_FALSE(editor->PrepareDisposition()) << "the editor stays closed";
            WaitForWrites();
            SetPrompt(&TestPrompt());
            ExpectOneErrorBoxThatFits(shown, c.told);
        }
        ASSERT_FALSE(prompt.asked.empty());
        EXPECT_TRUE(prompt.asked[0].message.StartsWith(
            "The USER file will now be integrated into the DISP file.\n"))
            << prompt.asked[0].message;
        EXPECT_EQ(ended, c.fullDisk ? 1 : 0) << "a write that failed, or none";
        EXPECT_EQ(TempDir::Read(dir.File(c.file)), "[Main]\n; as built\n");
        EXPECT_EQ(TempDir::Read(dir.File("A.user")), user);
        EXPECT_FALSE(Exists(dir.File("A.user.bak")));
        EXPECT_EQ(Contents(backups), c.backupsLeft);
        EXPECT_EQ(organ->DispositionPath, Path(c.disposition));

        // Once a backup can be kept, the next opening folds the user file in
        // and keeps the disposition as it was.
        config.SetUserFileDelete(2);
        EXPECT_TRUE(editor->PrepareDisposition());
        WaitForWrites();
        config.SetUserFileDelete(1);
        EXPECT_EQ(TempDir::Read(dir.File(c.file)), ModelAsFile());
        EXPECT_EQ(Contents(backups),
                  (std::map<std::string, std::string>{{"A.000.disp", "[Main]\n; as built\n"}}));
        EXPECT_FALSE(Exists(dir.File("A.user")));
        EXPECT_EQ(TempDir::Read(dir.File("A.user.bak")), user);
        fs::remove(dir.File("A.user.bak"));
        ended = 0;
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("links/A.disp")));
}

TEST_F(EditorFilesGui, ALeftVersionThatCannotBecomeABackupHoldsTheSaveBack)
{
    dir.Write("A.disp", "[Main]\n");
    fs::create_directory(dir.File("backup"));
    dir.Write("backup/A.000.xxx", "killed");
    dir.Write("backup/A.000.disp", "b0");
    // A folder where backup 000 has to move: the shift cannot pass it.
    fs::create_directory(dir.File("backup/A.001.disp"));
    Select(Stop, 1, 0);
    ActivateRow("Displayed?");
    for (int retry = 0; retry < 3; ++retry) {
        FireTimer();
        ASSERT_TRUE(editor->autoSaveTimer.IsRunning());
    }
    ASSERT_EQ(Errors(), 1u);
    EXPECT_TRUE(TestPrompt().asked.back().message.StartsWith("Could not keep a backup of "))
        << TestPrompt().asked.back().message;
    EXPECT_NE(
        TestPrompt().asked.back().message.Find(
            "because " + wxString::FromUTF8(dir.File("backup/A.001.disp")) + " stood in the way"),
        wxNOT_FOUND)
        << TestPrompt().asked.back().message;
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), "[Main]\n");
    EXPECT_EQ(Contents(dir.File("backup")),
              (std::map<std::string, std::string>{
                  {"A.000.xxx", "killed"}, {"A.000.disp", "b0"}, {"A.001.disp", "<dir>"}}));

    // Once the way is free the left version is kept before the save.
    fs::remove(dir.File("backup/A.001.disp"));
    FireTimer();
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
    EXPECT_EQ(Contents(dir.File("backup")),
              (std::map<std::string, std::string>{
                  {"A.000.disp", "[Main]\n"}, {"A.001.disp", "killed"}, {"A.002.disp", "b0"}}));
}

TEST_F(EditorFilesGui, RetriesOfAFailedWriteShowOneBoxAndShiftNothing)
{
    dir.Write("A.disp", "[Main]\n");
    fs::create_directory(dir.File("backup"));
    dir.Write("backup/A.000.disp", "older");
    Select(Stop, 1, 0);
    ActivateRow("Displayed?");
    {
        // The small disposition is copied, the model's file cannot be written.
        FullDisk full(64);
        for (int retry = 0; retry < 14; ++retry) {
            FireTimer();
            ASSERT_TRUE(editor->autoSaveTimer.IsRunning()) << "tried again";
        }
        EXPECT_EQ(Errors(), 1u) << "the retries stack no boxes";
        EXPECT_EQ(Contents(dir.File("backup")),
                  (std::map<std::string, std::string>{{"A.000.disp", "older"},
                                                      {"A.000.xxx", "[Main]\n"}}))
            << "a write that failed shifts nothing";

        // An edit is news: its failure is told once more.
        ActivateRow("Displayed?");
        FireTimer();
        FireTimer();
        EXPECT_EQ(Errors(), 2u);
    }
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), "[Main]\n");

    // Once the disk has room the edit is saved, the file before it kept once.
    FireTimer();
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
    EXPECT_EQ(Contents(dir.File("backup")),
              (std::map<std::string, std::string>{{"A.000.disp", "[Main]\n"},
                                                  {"A.001.disp", "older"}}));
    // A failure after a save that succeeded is told again.
    ActivateRow("Displayed?");
    {
        FullDisk full(64);
        FireTimer();
    }
    EXPECT_EQ(Errors(), 3u);
}

TEST_F(EditorFilesGui, SavesKeepTheModesOfTheDispositionAndItsBackups)
{
    ScopedUmask mask(022);
    const std::string disposition = dir.Write("A.disp", "[Main]\n");
    ASSERT_EQ(::chmod(disposition.c_str(), 0644), 0);
    Select(Stop, 1, 0);
    for (int save = 0; save < 3; ++save) {
        ActivateRow("Displayed?");
        FireTimer();
    }
    EXPECT_EQ(TempDir::Mode(disposition), 0644u);
    EXPECT_EQ(TempDir::Mode(dir.File("A.BAK")), 0644u);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(TempDir::Mode(Backup(n)), 0644u) << n;
    EXPECT_EQ(Contents(dir.File("backup")).size(), 3u);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(EditorFilesGui, APendingCopyNameLeadingToAFifoHoldsNoSaveBack)
{
    dir.Write("A.disp", "[Main]\n");
    fs::create_directory(dir.File("backup"));
    const std::string fifo = dir.File("fifo");
    const std::string pending = dir.File("backup/A.000.xxx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), pending.c_str()), 0);
    Select(Stop, 1, 0);
    ActivateRow("Displayed?");
    for (int retry = 0; retry < 3; ++retry) {
        // The test's own thread cannot run the timer's work: it blocks here
        // if the copy writes into the FIFO, and the check below lets it go.
        ASSERT_TRUE(editor->autoSaveTimer.IsRunning());
        editor->autoSaveTimer.Stop();
        std::atomic<bool> ended{false};
        std::atomic<bool> released{false};
        std::thread release([&] {
            for (int waited = 0; waited < 1000 && !ended; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) {
                released = true;
                const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                if (end >= 0)
                    ::close(end);
            }
        });
        editor->OnAutoSaveTimer();
        ended = true;
        release.join();
        EXPECT_FALSE(released) << "the save blocked on the FIFO";
        WaitForWrites();
    }
    EXPECT_EQ(Errors(), 1u);
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), "[Main]\n") << "never saved without its backup";
    EXPECT_TRUE(fs::is_symlink(pending));
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Without the link the edit is saved.
    fs::remove(pending);
    FireTimer();
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), ModelAsFile());
    EXPECT_EQ(TempDir::Read(Backup(0)), "[Main]\n");
}

} // namespace
