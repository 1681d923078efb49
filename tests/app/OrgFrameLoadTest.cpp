/*
 * Tests how the main frame loads, unloads and closes organs, how it resolves names to files, and
 * how it keeps the recent-files list, the open commands, revert and the delayed settings save. In
 * the LoadGui tests a RecordingSteps object replaces the steps a load runs. Each step writes a
 * string to one log, and the tests compare that log with the order they expect. A ScriptedPrompt
 * stands in for every box and file chooser. The DemoLoadGui tests install no steps, so they load a
 * copy of the demo organ with the real progress dialog. There, FifoGuard makes a wait on a FIFO
 * fail the test instead of hanging it.
 */
#include "app/OrgFrame.h"

#include "app/OrgAppHooks.h"
#include "sound/OrgEvents.h"
#include "app/OrgLoadSteps.h"
#include "app/OrgProgressDlg.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/RecordingDispoEd.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts to UTF-8 so that log entries and test messages compare as plain byte strings, whatever
// the locale.
std::string Narrow(const wxString& text)
{
    return text.ToStdString(wxConvUTF8);
}

// Every step a load or an unload asks of the other parts, in order.
class RecordingSteps : public OrgLoadSteps {
public:
    // A model whose end is seen in the log.
    class LoggedOrgan : public OrgFile {
    public:
        // The log belongs to the RecordingSteps that created this organ, so that object must
        // outlive every organ it creates.
        explicit LoggedOrgan(std::vector<std::string>& log) : log_(log) {}
        // Puts the organ's destruction into the same log as the steps, so a test can check whether
        // it came before or after ClearControls.
        ~LoggedOrgan() override { log_.push_back("~OrgFile"); }

    private:
        std::vector<std::string>& log_;
    };

    // Tests turn this off to see a load and an unload with no sound engine.
    bool HasSound() override { return withSound; }
    // When soundReady is false the load goes on, and the log then shows "Sounding 0" instead of
    // "Sounding 1".
    bool OpenAllSounds() override
    {
        log.push_back("OpenAllSounds");
        return soundReady;
    }
    void CloseAllSounds() override { log.push_back("CloseAllSounds"); }
    void SuspendMidi() override { log.push_back("SuspendMidi"); }
    void ResumeMidi() override { log.push_back("ResumeMidi"); }
    void MidiPanic() override { log.push_back("MidiPanic"); }
    // An empty configured string is still sent and logged as "MIDI ". The text returned by
    // SendMidiHexText is what the frame shows; an invalid string such as "ZZ" gives the "Not a
    // valid hexa number" boxes.
    wxString SendMidiHex(const wxString& text) override
    {
        log.push_back("MIDI " + Narrow(text));
        return SendMidiHexText(text, true);
    }
    void SetOrganSounding(bool sounding) override { log.push_back(sounding ? "Sounding 1" : "Sounding 0"); }
    // Returning a LoggedOrgan lets the log show when the frame lets go of the model.
    std::unique_ptr<OrgFile> CreateOrgan() override { return std::make_unique<LoggedOrgan>(log); }
    // Logs only file names, not folders, so the expected strings do not depend on the temporary
    // folder. The " current" suffix checks that theOrgan already points at the model being filled.
    // An empty loadResult means success. Any other text is a failure the frame reports, except
    // "X", which the failure test treats as a cancel with no box.
    wxString LoadOrgan(OrgFile& organ, const wxString& path, const wxString& settingsPath, bool managed) override
    {
        log.push_back("Load " + Narrow(wxFileName(path).GetFullName()) + " " +
                      Narrow(wxFileName(settingsPath).GetFullName()) + (managed ? " managed" : "") +
                      (theOrgan == &organ ? " current" : " NOT CURRENT"));
        loadedPaths.push_back(path);
        userPaths.push_back(settingsPath);
        // Fills the fields the frame reads after the load. ChurchName goes into the title, which
        // then ends with "Chapel". SettingsModified is set to true so that a later step shows
        // whether the frame cleared it.
        organ.DispositionPath = path;
        organ.DispositionFile.Assign(path);
        // settingsOverride lets a test point SettingsPath at a file that cannot be deleted; the
        // revert test uses /proc/self/status.
        organ.SettingsPath = settingsOverride.empty() ? settingsPath : settingsOverride;
        organ.ChurchName = church;
        organ.HideManuals = hideManuals;
        organ.SettingsModified = true;
        // Runs test code while the frame is inside the load, for checks on the half-built state.
        if (duringLoad)
            duringLoad();
        return loadResult;
    }
    // The log records whether the model was still marked modified at the moment of the save. A
    // false saveResult makes the frame keep the change and start the save timer again.
    bool SaveSettings(OrgFile& organ) override
    {
        log.push_back(std::string("SaveSettings") + (organ.SettingsModified ? " modified" : ""));
        return saveResult;
    }
    // The first load expects "clear" here, so by this step the frame has already set the title and
    // cleared the modified flag that LoadOrgan set.
    void RebuildConsole() override
    {
        OrgFrame* frame = GetMainFrame();
        log.push_back("RebuildConsole " + Narrow(frame->GetTitle()) +
                      (theOrgan->SettingsModified ? " modified" : " clear"));
    }
    void RestoreWindowLayout() override { log.push_back("RestoreWindowLayout"); }
    void ShowEnclosurePedals(bool show) override { log.push_back(show ? "Pedals 1" : "Pedals 0"); }
    void ShowManuals(bool show) override { log.push_back(show ? "Manuals 1" : "Manuals 0"); }
    void RefreshAll() override { log.push_back("RefreshAll"); }
    // "LOADED" would mean the frame cleared the controls while theOrgan still pointed at the
    // model. The expected logs hold only the plain form, so theOrgan is reset first.
    void ClearControls() override { log.push_back(theOrgan == nullptr ? "ClearControls" : "ClearControls LOADED"); }
    void EnableShownSkin() override {}
    void LightGeneralMain() override { log.push_back("LightGeneralMain"); }
    void UpdateCouplerWindow() override {}
    void SetSetzerNumber(int number, bool displayOnly) override
    {
        log.push_back("SetNumber " + std::to_string(number) + (displayOnly ? " display" : ""));
    }
    // Calls the base version after logging, so the real recent-files menu is built and the tests
    // can read its labels.
    void UpdateRecentFilesMenu() override
    {
        log.push_back("RecentFiles");
        OrgLoadSteps::UpdateRecentFilesMenu();
    }
    void UpdatePanelMenus() override { log.push_back("PanelMenus"); }
    void UpdateLayoutsMenu() override { log.push_back("LayoutsMenu"); }
    void LcdReset() override { log.push_back("LcdReset"); }
    void ScheduleAutoTune() override { log.push_back("ScheduleAutoTune"); }
    void FocusEditor() override { log.push_back("FocusEditor"); }
    NewDispoEd* CreateEditor(wxWindow*) override;

    // Every step in order, as strings. Tests clear it between phases.
    std::vector<std::string> log;
    std::vector<wxString> loadedPaths;
    std::vector<wxString> userPaths;
    bool withSound = true;
    bool soundReady = true;
    bool saveResult = true;
    bool hideManuals = false;
    wxString church = "Chapel";
    wxString settingsOverride;
    // Empty means the load succeeded; any other text is the failure the load returns.
    wxString loadResult;
    std::function<void()> duringLoad;
    // Returned by PrepareDisposition. False makes the disposition-editor command load the file and
    // destroy the editor.
    bool editorAccepts = true;
};

class RecordedEditor : public NewDispoEd {
public:
    explicit RecordedEditor(RecordingSteps& steps) : steps_(steps) {}
    bool PrepareDisposition() override
    {
        steps_.log.push_back("PrepareDisposition");
        return steps_.editorAccepts;
    }
    void ShowEditor() override { steps_.log.push_back("ShowEditor"); }
    void DestroyEditor() override { steps_.log.push_back("DestroyEditor"); }

private:
    RecordingSteps& steps_;
};

// Keeps one editor at a time in a function-local static. Each call destroys the previous editor,
// and the pointer returned stays valid until the next call.
NewDispoEd* RecordingSteps::CreateEditor(wxWindow*)
{
    static std::unique_ptr<RecordedEditor> editor;
    editor = std::make_unique<RecordedEditor>(*this);
    log.push_back("CreateEditor");
    return editor.get();
}

class LoadGui : public ::testing::Test {
protected:
    // UserPath is written before Open so that user settings files land in the test's own settings
    // folder. AutoLoadFirstFile is set to 0 so the new frame starts with no organ. Steps and
    // prompt are installed before the frame is created.
    void SetUp() override
    {
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Store().Write("AutoLoadFirstFile", 0L);
        settings.Open();
        SetLoadSteps(&steps);
        SetPrompt(&prompt);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
    }
    void TearDown() override
    {
        // A test may already have closed the frame and let the event loop delete it; in that case
        // nothing is destroyed here. Destroy only queues the deletion, so events are pumped for up
        // to 5000 ms until the frame is gone. Only then are the steps and prompt unhooked.
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        SetPrompt(nullptr);
        SetLoadSteps(nullptr);
    }
    wxString Touch(const std::string& name)
    {
        // A one-line "[Organ]" file is enough, because the recording steps never parse it. The
        // file only has to exist as a regular file for name resolution.
        std::ofstream(dir.File(name)) << "[Organ]\n";
        return wxString::FromUTF8(dir.File(name));
    }
    wxString Path(const std::string& name) const { return wxString::FromUTF8(dir.File(name)); }
    // Sends a menu event straight to the frame, as a click or an accelerator would. Some commands
    // take a path in the event string.
    void Command(int id, const wxString& text = wxString())
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetString(text);
        frame->ProcessWindowEvent(event);
    }
    // Fills slots from 1 upward in the given order; slots after the list keep their values.
    void SetRecent(std::initializer_list<const char*> entries)
    {
        int n = 1;
        for (const char* entry : entries)
            g_orgConfig->SetRecentFile(n++, entry);
    }
    // Reads every slot, with empty ones as empty strings, so comparisons cover the full list of
    // RecentFileCount entries.
    std::vector<wxString> Recent() const
    {
        std::vector<wxString> entries;
        for (int n = 1; n <= OrgConfig::RecentFileCount; ++n)
            entries.push_back(g_orgConfig->GetRecentFile(n));
        return entries;
    }

    TestSettings settings;
    TempDir dir;
    RecordingSteps steps;
    ScriptedPrompt prompt;
    OrgFrame* frame = nullptr;
};

} // namespace

// Worked cases for a name that is already present, which is opened as given. "X.disp" is missing,
// so its cache "X.pipes" is opened. "Y" has no extension: Y.pipes is tried before Y.disp, and "Z"
// falls back to Z.organ. A name with nothing behind it comes back unchanged. The recent entry
// drops only .disp, .pipes or .organ, so "plain.txt" keeps its extension and "Chapel v1.2" keeps
// its dot.
TEST(OrgFileNames, ResolveTriesTheCacheThenTheDefinition)
{
    TempDir dir;
    auto touch = [&](const std::string& name) { std::ofstream(dir.File(name)) << "x"; };
    auto path = [&](const std::string& name) { return wxString::FromUTF8(dir.File(name)); };
    touch("Chapel v1.2.disp");
    touch("X.pipes");
    touch("Y.pipes");
    touch("Y.disp");
    touch("Z.organ");
    touch("plain.txt");
    const struct {
        const char* given;
        const char* opened;
        const char* recent;
    } cases[] = {
        {"plain.txt", "plain.txt", "plain.txt"},
        {"Y.disp", "Y.disp", "Y"},
        {"Chapel v1.2", "Chapel v1.2.disp", "Chapel v1.2"},
        {"X.disp", "X.pipes", "X"},
        {"Y", "Y.pipes", "Y"},
        {"Z", "Z.organ", "Z"},
        {"nowhere", "nowhere", "nowhere"},
        {"nowhere.disp", "nowhere.disp", "nowhere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveOrganPath(path(c.given)), path(c.opened)) << c.given;
        EXPECT_EQ(RecentFileEntry(ResolveOrganPath(path(c.given))), path(c.recent)) << c.given;
    }
}

// Whatever stands at the name given is the file opened, to be read or refused
// as it is: the cache and the other forms beside it are tried only when
// nothing stands there. A cache is asked about together with the definition
// it is read with. Each case has a folder of its own, with real files, FIFOs,
// folders and links.
TEST(OrgFileNames, WhateverStandsAtTheNameGivenIsOpenedAndACacheBringsItsDefinition)
{
    namespace fs = std::filesystem;
    using regular_file::Problem;
    TempDir dir;
    enum class Kind { File, Fifo, Folder, DeviceLink, BrokenLink };
    struct Standing {
        const char* name;
        Kind kind;
    };
    // given is passed in, opened is what ResolveOrganPath must return, and asked and problem are
    // what FindOrganLoadProblem must report.
    const struct {
        const char* what;
        std::vector<Standing> standing;
        const char* given;
        const char* opened;
        const char* asked; // the file a load finds it cannot read, or the one it reads
        Problem problem;
    } cases[] = {
        {"a disposition alone", {{"X.disp", Kind::File}}, "X.disp", "X.disp", "X.disp", Problem::None},
        {"a FIFO alone", {{"X.disp", Kind::Fifo}}, "X.disp", "X.disp", "X.disp", Problem::NotRegular},
        {"a FIFO, its cache beside it",
         {{"X.disp", Kind::Fifo}, {"X.pipes", Kind::File}}, "X.disp", "X.disp", "X.disp",
         Problem::NotRegular},
        {"a folder, its cache beside it",
         {{"X.disp", Kind::Folder}, {"X.pipes", Kind::File}}, "X.disp", "X.disp", "X.disp",
         Problem::NotRegular},
        {"a link to /dev/zero, its cache beside it",
         {{"X.disp", Kind::DeviceLink}, {"X.pipes", Kind::File}}, "X.disp", "X.disp", "X.disp",
         Problem::NotRegular},
        {"a broken link, an .organ beside it",
         {{"X.disp", Kind::BrokenLink}, {"X.organ", Kind::File}}, "X.disp", "X.disp", "X.disp",
         Problem::Missing},
        {"a FIFO .organ, an earlier conversion beside it",
         {{"X.organ", Kind::Fifo}, {"X.disp", Kind::File}}, "X.organ", "X.organ", "X.organ",
         Problem::NotRegular},
        {"the cache, its disposition a FIFO",
         {{"X.disp", Kind::Fifo}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::NotRegular},
        {"the cache, its disposition a folder",
         {{"X.disp", Kind::Folder}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::NotRegular},
        {"the cache, its disposition a link to /dev/zero",
         {{"X.disp", Kind::DeviceLink}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::NotRegular},
        {"the cache, its disposition readable",
         {{"X.disp", Kind::File}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::None},
        {"the cache of an .organ",
         {{"X.organ", Kind::File}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.organ",
         Problem::None},
        {"the cache alone", {{"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::Missing},
        {"the cache, its disposition a broken link",
         {{"X.disp", Kind::BrokenLink}, {"X.pipes", Kind::File}}, "X.pipes", "X.pipes", "X.disp",
         Problem::Missing},
        {"a recent entry, its disposition a FIFO", {{"X.disp", Kind::Fifo}}, "X", "X.disp",
         "X.disp", Problem::NotRegular},
        {"a recent entry, its disposition a link to /dev/zero", {{"X.disp", Kind::DeviceLink}},
         "X", "X.disp", "X.disp", Problem::NotRegular},
        {"a recent entry, its disposition a folder", {{"X.disp", Kind::Folder}}, "X", "X.disp",
         "X.disp", Problem::NotRegular},
        {"a recent entry, its disposition a FIFO, its cache beside it",
         {{"X.disp", Kind::Fifo}, {"X.pipes", Kind::File}}, "X", "X.pipes", "X.disp",
         Problem::NotRegular},
        {"a recent entry, its disposition a folder, its cache beside it",
         {{"X.disp", Kind::Folder}, {"X.pipes", Kind::File}}, "X", "X.pipes", "X.disp",
         Problem::NotRegular},
        {"a recent entry, disposition and cache",
         {{"X.disp", Kind::File}, {"X.pipes", Kind::File}}, "X", "X.pipes", "X.disp",
         Problem::None},
        {"a recent entry, the disposition gone from beside its cache",
         {{"X.pipes", Kind::File}}, "X", "X.pipes", "X.disp", Problem::Missing},
        {"a recent entry, a FIFO cache before a readable disposition",
         {{"X.pipes", Kind::Fifo}, {"X.disp", Kind::File}}, "X", "X.pipes", "X.pipes",
         Problem::NotRegular},
        {"a recent entry, an .organ only", {{"X.organ", Kind::File}}, "X", "X.organ", "X.organ",
         Problem::None},
        {"a recent entry, nothing anywhere", {}, "X", "X", "X", Problem::Missing},
        {"a disposition gone, its cache beside it", {{"X.pipes", Kind::File}}, "X.disp",
         "X.pipes", "X.disp", Problem::Missing},
    };
    // Each case builds its files in a fresh folder case1, case2 and so on, so no case sees what
    // another case left behind.
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir.File("case" + std::to_string(++number));
        ASSERT_TRUE(fs::create_directory(folder));
        for (const Standing& standing : c.standing) {
            const std::string at = folder + "/" + standing.name;
            switch (standing.kind) {
            case Kind::File:
                std::ofstream(at) << "[Organ]\n";
                break;
            case Kind::Fifo:
                // A FIFO opened for reading blocks until a writer comes, so code that opened it to
                // learn what it is would hang the test here.
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                break;
            case Kind::Folder:
                ASSERT_TRUE(fs::create_directory(at));
                break;
            case Kind::DeviceLink:
                // The link leads to a character device, which must be reported as NotRegular even
                // though it can be opened and read.
                fs::create_symlink("/dev/zero", at);
                break;
            case Kind::BrokenLink:
                // A link whose target does not exist: an entry stands at the name, but there is
                // nothing to read, and the case expects Missing.
                fs::create_symlink(folder + "/nowhere", at);
                break;
            }
        }
        const auto path = [&](const char* name) { return wxString::FromUTF8(folder + "/" + name); };
        EXPECT_EQ(Narrow(ResolveOrganPath(path(c.given))), Narrow(path(c.opened)));
        const OrganLoadProblem found = FindOrganLoadProblem(path(c.given));
        EXPECT_EQ(Narrow(found.file), Narrow(path(c.asked)));
        EXPECT_EQ(static_cast<int>(found.problem), static_cast<int>(c.problem));
        // The cache is named beside its definition, which it is read with.
        const bool definitionOfCache = wxString(c.opened).EndsWith(".pipes") &&
                                       std::string(c.asked) != c.opened;
        EXPECT_EQ(Narrow(found.cache), definitionOfCache ? Narrow(path(c.opened)) : std::string());
    }
}

TEST_F(LoadGui, FirstLoadRunsEveryStepInOrder)
{
    PELMORA_REQUIRE_GUI();
    // With both files present and no extension given, the name resolves to the .pipes cache, as
    // the log line of the load shows.
    Touch("Chapel v1.2.pipes");
    Touch("Chapel v1.2.disp"); // the cache is read with it
    // The close string is sent by the unload that runs before the load, and the open string after
    // MIDI resumes. Both show in the expected log.
    g_orgConfig->SetMidiOnOpen("90 40 7F");
    g_orgConfig->SetMidiOnClose("B0 7B 00");
    frame->GetPanel(); // the real panel stays; the steps stand in for it
    // The second argument is the managed flag; the log gains " managed" only when it is true.
    ASSERT_TRUE(frame->LoadOrgan(Path("Chapel v1.2"), false));
    // An unload comes first: panic, close string, sound closed, controls cleared, layout, refresh
    // and menus. Then sound opens and MIDI is suspended around the model load and console rebuild.
    // After that the organ is made to sound, MIDI resumes, and the menus and auto-tune follow.
    const std::vector<std::string> expected = {
        "MidiPanic", "MIDI B0 7B 00", "CloseAllSounds", "ClearControls", "RestoreWindowLayout", "RefreshAll",
        "PanelMenus", "OpenAllSounds", "SuspendMidi", "Load Chapel v1.2.pipes Chapel v1.2.user current",
        "RebuildConsole Pelmora - Chapel clear", "RestoreWindowLayout", "Pedals 1", "Manuals 1", "Sounding 1",
        "ResumeMidi", "MIDI 90 40 7F", "LightGeneralMain", "SetNumber 0", "RecentFiles", "PanelMenus",
        "LayoutsMenu", "LcdReset", "ScheduleAutoTune"};
    // The unload before the first load has no model: no ClearControls.
    std::vector<std::string> wanted = expected;
    // Index 3 of the expected list is "ClearControls". Entries 0 to 2 are the panic, the close
    // string and the closing of the sounds.
    wanted.erase(wanted.begin() + 3);
    EXPECT_EQ(steps.log, wanted);
    // The user settings file takes the organ's name without its extension, "Chapel v1.2.user",
    // inside the configured user folder.
    EXPECT_EQ(steps.userPaths.at(0), wxString::FromUTF8(settings.Dir().File("user/Chapel v1.2.user")));
    EXPECT_NE(theOrgan, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Pelmora - Chapel");
    // The recent entry stores the name without an extension, so it matches what was given.
    EXPECT_EQ(Recent().at(0), Path("Chapel v1.2"));
    EXPECT_TRUE(prompt.asked.empty());

    // Hidden manuals, a silent engine, a managed load.
    steps.log.clear();
    steps.hideManuals = true;
    steps.soundReady = false;
    // A load given the .pipes name directly reaches the same cache and the same user file as the
    // load by bare name.
    ASSERT_TRUE(frame->LoadOrgan(Path("Chapel v1.2.pipes"), true));
    EXPECT_NE(std::find(steps.log.begin(), steps.log.end(), "Manuals 0"), steps.log.end());
    EXPECT_NE(std::find(steps.log.begin(), steps.log.end(), "Sounding 0"), steps.log.end());
    EXPECT_NE(std::find(steps.log.begin(), steps.log.end(), "Load Chapel v1.2.pipes Chapel v1.2.user managed current"),
              steps.log.end());
}

TEST_F(LoadGui, FailuresLeaveNoOrganAndMidiRunning)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        const char* result;
        bool withSound;
        bool box;
    } cases[] = {{"Broken section [Stop003]", true, true}, {"X", true, false}, {"Broken", false, true}};
    for (const auto& c : cases) {
        steps.log.clear();
        prompt.asked.clear();
        steps.loadResult = c.result;
        steps.withSound = c.withSound;
        EXPECT_FALSE(frame->LoadOrgan(Path("A.disp"), false)) << c.result;
        EXPECT_EQ(theOrgan, nullptr);
        if (c.box) {
            ASSERT_EQ(prompt.asked.size(), 1u) << c.result;
            EXPECT_EQ(prompt.asked[0].message, c.result);
            EXPECT_EQ(prompt.asked[0].caption, "Load error!");
            EXPECT_TRUE(prompt.asked[0].style & wxICON_ERROR);
        } else {
            EXPECT_TRUE(prompt.asked.empty()) << "a cancel shows nothing";
        }
        // The log is cleared for each case, so a count of one means exactly the model of this
        // failed load was destroyed.
        EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "~OrgFile"), 1);
        EXPECT_EQ(steps.log.back(), "PanelMenus");
        // The failed load ends with an unload: the sound closed again (which
        // resumes MIDI input) and the model destroyed after the panel forgot it.
        const auto close = std::find(steps.log.begin() + 3, steps.log.end(), c.withSound ? "CloseAllSounds" : "ClearControls");
        EXPECT_NE(close, steps.log.end()) << c.result;
        const auto clear = std::find(steps.log.begin(), steps.log.end(), "ClearControls");
        const auto gone = std::find(steps.log.begin(), steps.log.end(), "~OrgFile");
        EXPECT_LT(clear, gone);
        // The settings start empty, so a first slot that is still empty shows that the failure
        // added nothing.
        EXPECT_EQ(Recent().at(0), "") << "a failed load enters nothing";
    }
}

// An accelerator reaches only an enabled menu item, and GTK updates menu
// items only as a menu opens or on the frame's idle pass, which may come
// long after: the organ's commands are alive as soon as a load has returned
// and dead while one runs or after an unload, without an event in between.
TEST_F(LoadGui, TheOrgansCommandsFollowTheLoadWithoutWaitingForAnIdlePass)
{
    PELMORA_REQUIRE_GUI();
    wxMenuItem* properties = frame->GetMenuBar()->FindItem(OrgCmd::Properties);
    ASSERT_NE(properties, nullptr);
    // Forces one update pass so the starting state is right. After this, no update pass is asked
    // for, so each later check sees what the load itself set.
    frame->UpdateWindowUI();
    ASSERT_FALSE(properties->IsEnabled()) << "no organ yet";
    bool enabledInside = true;
    // Starts true so that a hook that never ran cannot pass. The second load overwrites the value
    // recorded by the first.
    steps.duringLoad = [&] { enabledInside = properties->IsEnabled(); };

    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    EXPECT_TRUE(properties->IsEnabled());
    // Another organ: the one loaded before is gone while the new one loads.
    ASSERT_TRUE(frame->LoadOrgan(Path("B.disp"), false));
    EXPECT_FALSE(enabledInside) << "a command into the half-built model";
    EXPECT_TRUE(properties->IsEnabled());

    steps.loadResult = "Broken";
    EXPECT_FALSE(frame->LoadOrgan(Path("C.disp"), false));
    EXPECT_FALSE(properties->IsEnabled()) << "a failed load leaves no organ";

    steps.loadResult.clear();
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    Command(OrgCmd::Close);
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_FALSE(properties->IsEnabled()) << "the closed organ's commands";
}

TEST_F(LoadGui, MidiStringErrorsAreShownButDoNotStopTheLoad)
{
    PELMORA_REQUIRE_GUI();
    // "ZZ" is not valid hexadecimal. The close string fails first, in the unload before the load,
    // and the open string fails after the model is built.
    g_orgConfig->SetMidiOnOpen("ZZ");
    g_orgConfig->SetMidiOnClose("ZZ");
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_TRUE(prompt.asked[0].message.StartsWith("Error sending MIDI close string.\nNot a valid hexa number"))
        << prompt.asked[0].message;
    EXPECT_TRUE(prompt.asked[1].message.StartsWith("Error sending MIDI open string.\nNot a valid hexa number"))
        << prompt.asked[1].message;
    EXPECT_EQ(prompt.asked[1].caption, "Error found!");
    EXPECT_NE(theOrgan, nullptr);
}

TEST_F(LoadGui, CloseRunsItsStepsAlsoWithoutOrgan)
{
    PELMORA_REQUIRE_GUI();
    // With no organ, the unload still sends the empty close string and closes the sound, but there
    // is no ClearControls and no model to destroy.
    EXPECT_TRUE(frame->CloseOrgan());
    EXPECT_EQ(steps.log, (std::vector<std::string>{"MidiPanic", "MIDI ", "CloseAllSounds", "RestoreWindowLayout",
                                                    "RefreshAll", "PanelMenus"}));

    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    std::vector<std::string> editorLog;
    // An open editor is flushed and destroyed by the close, in the order editorLog records.
    RecordingDispoEd editor(editorLog);
    // Marks the settings changed without saving at once, which starts the delayed save the close
    // must stop.
    frame->SetModified(true, false);
    steps.log.clear();
    EXPECT_TRUE(frame->CloseOrgan());
    EXPECT_EQ(editorLog, (std::vector<std::string>{"FlushAutoSave", "RestartAutoSaveTimer", "RefreshAllValues",
                                                   "DestroyEditor"}));
    EXPECT_EQ(steps.log, (std::vector<std::string>{"MidiPanic", "MIDI ", "CloseAllSounds", "ClearControls",
                                                    "~OrgFile", "RestoreWindowLayout", "RefreshAll", "PanelMenus"}));
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_FALSE(frame->IsSaveTimerRunning());
    EXPECT_EQ(frame->GetTitle(), "Pelmora v5.0 (build: 8223)");
}

// A close (the session's end, say) that went through before a queued open
// request arrives: the frame only waits to be deleted by the event loop, which
// a load's yields run, so the load must not begin.
TEST_F(LoadGui, NothingLoadsOnceTheFrameIsClosed)
{
    PELMORA_REQUIRE_GUI();
    // A forced close is done, but the frame still waits for the event loop to delete it.
    frame->Close(true);
    steps.log.clear();
    EXPECT_FALSE(frame->LoadOrgan(Path("A.disp"), false));
    OrgEvent open(EVT_ORG_OPEN_FILE);
    open.SetString(Path("A.disp"));
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(theOrgan, nullptr);
    // An empty log shows that not even the unload steps ran for either request.
    EXPECT_TRUE(steps.log.empty());
    // The frame is deleted once events run, so TearDown then has nothing to destroy.
    EXPECT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
}

TEST_F(LoadGui, RecentFilesMoveUpAndDropTheOldest)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        const char* opened;
        std::vector<const char*> before;
        std::vector<const char*> after;
    } cases[] = {
        {"D.disp", {"A", "B", "C", "D", "E"}, {"D", "A", "B", "C", "E", "", "", "", ""}},
        {"A.pipes", {"A", "B"}, {"A", "B", "", "", "", "", "", "", ""}},
        {"N.disp", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"N", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"Q.disp", {}, {"Q", "", "", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        // Every slot is written, including empty ones, because the configuration keeps the list
        // from one case to the next.
        for (int n = 1; n <= OrgConfig::RecentFileCount; ++n)
            g_orgConfig->SetRecentFile(n, n <= static_cast<int>(c.before.size()) ? Path(c.before[n - 1]) : wxString());
        Touch(c.opened);
        // A cache is read with its definition.
        if (wxString(c.opened).EndsWith(".pipes"))
            Touch(wxString(c.opened).BeforeLast('.').utf8_string() + ".disp");
        ASSERT_TRUE(frame->LoadOrgan(Path(c.opened), false));
        std::vector<wxString> expected;
        for (const char* entry : c.after)
            expected.push_back(*entry != '\0' ? Path(entry) : wxString());
        EXPECT_EQ(Recent(), expected) << c.opened;
    }
    // The menu lists them.
    wxMenuItem* first = frame->GetMenuBar()->FindItem(OrgCmd::RecentFirst);
    ASSERT_NE(first, nullptr);
    // "&1. " puts a mnemonic on the first entry before its path.
    EXPECT_EQ(first->GetItemLabel(), "&1. " + Path("Q"));
    EXPECT_EQ(frame->GetMenuBar()->FindItem(OrgCmd::RecentFile(1)), nullptr);
}

TEST_F(LoadGui, OpenCommands)
{
    PELMORA_REQUIRE_GUI();
    const wxString loadable = "Loadable files (*.disp;*.pipes)|*.disp;*.pipes|Disposition files (*.disp)|*.disp|"
                              "Pipes files (*.pipes)|*.pipes";
    Touch("A.disp");
    Touch("sub/../B.disp");
    // The organ path starts as the test folder, written with a trailing separator.
    g_orgConfig->SetOrganPath(Path(""));

    // Recent entries: RecentFile(i) opens entry i + 1; an empty one nothing.
    SetRecent({"/nowhere/R1", "", "/elsewhere/R3"});
    // RecentFile(2) opens entry 3. Nothing exists at "/elsewhere/R3", so the path is loaded as
    // given, and the organ path becomes its folder.
    Command(OrgCmd::RecentFile(2));
    ASSERT_EQ(steps.loadedPaths.size(), 1u);
    EXPECT_EQ(steps.loadedPaths[0], "/elsewhere/R3");
    EXPECT_EQ(g_orgConfig->GetOrganPath(), "/elsewhere");
    // R3 moved to the top: R3, R1, "".
    Command(OrgCmd::RecentFile(2));
    EXPECT_EQ(steps.loadedPaths.size(), 1u) << "an empty entry does nothing";
    Command(OrgCmd::OldRecentFirst + 1);
    EXPECT_EQ(steps.loadedPaths.size(), 1u) << "the old recent-file ids are passed on";

    // Open and managed open, and a cancelled chooser.
    for (const int id : {OrgCmd::Open, OrgCmd::OpenManaged}) {
        prompt.choosers.clear();
        // An empty chosen name stands for a cancelled chooser.
        prompt.ChooseFiles({""});
        Command(id);
        EXPECT_EQ(steps.loadedPaths.size(), 1u) << "cancel does nothing";
        ASSERT_EQ(prompt.choosers.size(), 1u);
        EXPECT_EQ(prompt.choosers[0].title, "Open disposition");
        EXPECT_EQ(prompt.choosers[0].wildcard, loadable);
    }
    steps.log.clear();
    prompt.ChooseFiles({Path("A.disp")});
    Command(OrgCmd::OpenManaged);
    ASSERT_EQ(steps.loadedPaths.size(), 2u);
    EXPECT_EQ(steps.loadedPaths[1], Path("A.disp"));
    EXPECT_NE(std::find(steps.log.begin(), steps.log.end(), "Load A.disp A.user managed current"), steps.log.end());
    // Both sides go through wxFileName, because the starting value had a trailing separator and
    // the stored folder does not.
    EXPECT_EQ(wxFileName(g_orgConfig->GetOrganPath()).GetFullPath(), wxFileName(Path("")).GetPath());

    // Open-file events: loaded unless a modal dialog disables the frame.
    OrgEvent open(EVT_ORG_OPEN_FILE, 0);
    open.SetString(Path("A.disp"));
    // Disabling the frame is how a modal dialog shows, and an open-file event is dropped while it
    // lasts.
    frame->Disable();
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(steps.loadedPaths.size(), 2u);
    frame->Enable();
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(steps.loadedPaths.size(), 3u);
}

TEST_F(LoadGui, ImportAsksBeforeOverwritingAndWritesTheDisp)
{
    PELMORA_REQUIRE_GUI();
    Touch("A.organ");
    Touch("A.disp");
    prompt.ChooseFiles({Path("A.organ")});
    // A.disp already exists, so the import asks before overwriting; a cancel stops it before
    // anything loads.
    prompt.Answer({wxCANCEL});
    Command(OrgCmd::ImportOrgan);
    ASSERT_EQ(prompt.choosers.size(), 1u);
    EXPECT_EQ(prompt.choosers[0].wildcard, "Organ files (*.organ)|*.organ");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message, Path("A.disp") + "\nFile exists. Overwrite?");
    EXPECT_EQ(prompt.asked[0].caption, "Convert ORGAN file");
    EXPECT_TRUE(steps.loadedPaths.empty());

    prompt.ChooseFiles({Path("A.organ")});
    prompt.Answer({wxOK});
    Command(OrgCmd::ImportOrgan);
    // The steps' LoadOrgan set DispositionPath to the .organ path. It reads A.disp afterwards, so
    // the frame pointed the model at the converted file after the load. The test then waits for
    // the model's save and expects it to succeed.
    ASSERT_EQ(steps.loadedPaths.size(), 1u);
    EXPECT_EQ(steps.loadedPaths[0], Path("A.organ"));
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_EQ(theOrgan->DispositionPath, Path("A.disp"));
    EXPECT_TRUE(theOrgan->WaitForSave());
}

TEST_F(LoadGui, DispositionEditorCommand)
{
    PELMORA_REQUIRE_GUI();
    Touch("New.disp");
    // With the editor refusing, an existing file is loaded and the editor is destroyed. With the
    // editor accepting, a missing file is not loaded and the editor is shown.
    steps.editorAccepts = false;
    Command(OrgCmd::DispositionEditor, Path("New.disp"));
    ASSERT_EQ(steps.loadedPaths.size(), 1u);
    EXPECT_EQ(steps.loadedPaths[0], Path("New.disp"));
    EXPECT_EQ(steps.log.back(), "DestroyEditor");
    steps.editorAccepts = true;
    Command(OrgCmd::DispositionEditor, Path("missing.disp"));
    EXPECT_EQ(steps.loadedPaths.size(), 1u) << "a file that does not exist is not loaded";
    EXPECT_EQ(steps.log.back(), "ShowEditor");
    std::vector<std::string> editorLog;
    // While this editor exists, the command with no path only brings the editor forward.
    RecordingDispoEd editor(editorLog);
    Command(OrgCmd::DispositionEditor);
    EXPECT_EQ(steps.log.back(), "FocusEditor");
}

TEST_F(LoadGui, RevertDeletesTheUserSettingsAndReloads)
{
    PELMORA_REQUIRE_GUI();
    // The user file changes the [_General001] section. A revert must delete that file and strip
    // the section from the definition, keeping the other sections.
    const std::string definition = "[Organ]\nChurchName=Chapel\n[_General001]\nStops=1\n[Stop001]\nName=Principal\n";
    std::ofstream(dir.File("A.disp")) << definition;
    std::ofstream(dir.File("A.pipes")) << "cache";
    const wxString userFile = wxString::FromUTF8(settings.Dir().File("user/A.user"));
    wxFileName::Mkdir(wxString::FromUTF8(settings.Dir().File("user")), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    std::ofstream(settings.Dir().File("user/A.user")) << "[_General001]\nStops=2\n";
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));

    // Answering no leaves both the definition and the user file untouched.
    prompt.Answer({wxNO});
    Command(OrgCmd::Revert);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].caption, "Pelmora v5.0 (build: 8223)");
    EXPECT_TRUE(prompt.asked[0].message.StartsWith("All settings for this disposition is now about to delete."));
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")), definition);
    EXPECT_TRUE(wxFileExists(userFile));

    prompt.Answer({wxYES});
    steps.loadedPaths.clear();
    // Set so that the reload can be seen clearing it.
    theOrgan->SettingsModified = true;
    Command(OrgCmd::Revert);
    EXPECT_FALSE(wxFileExists(userFile));
    const std::string after = TempDir::Read(dir.File("A.disp"));
    EXPECT_EQ(after.find("_General001"), std::string::npos) << after;
    EXPECT_NE(after.find("ChurchName=Chapel"), std::string::npos) << after;
    EXPECT_NE(after.find("[Stop001]"), std::string::npos) << after;
    EXPECT_NE(after.find("Name=Principal"), std::string::npos) << after;
    ASSERT_EQ(steps.loadedPaths.size(), 1u) << "reloads recent entry 1";
    // Recent entry 1 is "A", and with A.pipes and A.disp both present it resolves to the cache.
    EXPECT_EQ(steps.loadedPaths[0], Path("A.pipes")) << "entry 1 prefers the cache";
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_FALSE(theOrgan->SettingsModified);

    // Loaded from the cache: the cache is never rewritten, the definition is.
    std::ofstream(dir.File("A.disp")) << definition;
    prompt.Answer({wxYES});
    Command(OrgCmd::Revert);
    EXPECT_EQ(TempDir::Read(dir.File("A.pipes")), "cache");
    EXPECT_EQ(TempDir::Read(dir.File("A.disp")).find("_General001"), std::string::npos);

    // A user file that stays (not even root deletes a file of /proc) is
    // reported with its path.
    steps.settingsOverride = "/proc/self/status";
    // Reloading entry 1 makes the steps apply the override, so the model's SettingsPath now names
    // a file that cannot be deleted.
    Command(OrgCmd::RecentFirst);
    ASSERT_EQ(theOrgan->SettingsPath, "/proc/self/status");
    prompt.asked.clear();
    prompt.Answer({wxYES});
    Command(OrgCmd::Revert);
    // Two boxes: the confirmation, then the error naming the file.
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].caption, "Error found!");
    EXPECT_EQ(prompt.asked[1].message, "The user settings file could not be deleted:\n/proc/self/status");
}

// The names of the folder whose entries were deleted, as inotify saw it.
class DeletionWatch {
public:
    // Nonblocking, so Deleted returns whatever has queued instead of waiting. Only IN_DELETE
    // events are watched. A rename onto an existing name raises IN_MOVED_TO, so it does not count
    // as a deletion here.
    explicit DeletionWatch(const std::string& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_DELETE), 0);
    }
    ~DeletionWatch() { ::close(fd_); }
    DeletionWatch(const DeletionWatch&) = delete;
    DeletionWatch& operator=(const DeletionWatch&) = delete;

    std::vector<std::string> Deleted()
    {
        std::vector<std::string> names;
        // Aligned for the cast below. Each record is a header followed by len bytes of name.
        alignas(inotify_event) char buffer[4096];
        // Reads until the queue is empty. With no events, read fails instead of blocking, which
        // ends the loop.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // A record with len 0 concerns the watched folder itself and carries no entry
                // name.
                if (event->len > 0)
                    names.push_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int fd_;
};

TEST_F(LoadGui, RevertReplacesTheDispositionInOneStepWithItsPermissions)
{
    PELMORA_REQUIRE_GUI();
    const std::string definition = "[Organ]\nChurchName=Chapel\n[_General001]\nStops=1\n";
    const std::string disposition = dir.File("A.disp");
    std::ofstream(disposition) << definition;
    // The mode is set explicitly, so the check afterwards does not depend on the umask.
    ASSERT_EQ(::chmod(disposition.c_str(), 0640), 0);
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    {
        DeletionWatch watch(dir.Path());
        prompt.asked.clear();
        prompt.Answer({wxYES});
        Command(OrgCmd::Revert);
        EXPECT_EQ(prompt.asked.size(), 1u) << "no error";
        const std::vector<std::string> deleted = watch.Deleted();
        EXPECT_EQ(std::count(deleted.begin(), deleted.end(), "A.disp"), 0)
            << "the file is never gone, not even for a moment";
    }
    EXPECT_EQ(TempDir::Read(disposition).find("_General001"), std::string::npos);
    struct stat info;
    ASSERT_EQ(::stat(disposition.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // A rewrite that cannot be made leaves the file and says so.
    std::ofstream(disposition) << definition;
    ASSERT_EQ(::chmod(disposition.c_str(), 0640), 0);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of
    // killing the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit full = limit;
    // An 8-byte limit makes any write of the definition fail, since the text is longer than that.
    // The old limit is restored right after the command.
    full.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &full);
    prompt.asked.clear();
    prompt.Answer({wxYES});
    Command(OrgCmd::Revert);
    setrlimit(RLIMIT_FSIZE, &limit);
    // Two boxes: the confirmation, then the failed save. The definition on disk must still hold
    // its old text.
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.asked[1].caption, "Error found!");
    EXPECT_EQ(prompt.asked[1].message, "Could not save the disposition to " + Path("A.disp"));
    EXPECT_EQ(TempDir::Read(disposition), definition);
}

TEST_F(LoadGui, SettingsAreSavedThreeSecondsAfterTheLastChange)
{
    PELMORA_REQUIRE_GUI();
    // Replaces the clock the frame reads; CheckSaveTimer then polls it the way the frame's timer
    // would.
    ScopedFakeClock time;
    frame->SetModified(true, false);
    EXPECT_FALSE(frame->IsSaveTimerRunning()) << "without organ nothing happens";
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    steps.log.clear();

    // Changes come at 0, 500, 1000, 1500 and 2000 ms, and each one restarts the countdown. The
    // loop ends at 2500 ms. Adding 2499 ms gives 4999 ms, which is 2999 ms after the fifth change,
    // so nothing is saved yet. One more millisecond reaches 3000 ms.
    for (int i = 0; i < 5; ++i) {
        frame->SetModified(true, false);
        time.clock.Advance(500);
        frame->CheckSaveTimer();
    }
    EXPECT_TRUE(steps.log.empty());
    time.clock.Advance(2499);
    frame->CheckSaveTimer();
    EXPECT_TRUE(steps.log.empty()) << "3000 ms after the fifth change, not before";
    time.clock.Advance(1);
    frame->CheckSaveTimer();
    EXPECT_EQ(steps.log, std::vector<std::string>{"SaveSettings modified"});
    EXPECT_FALSE(theOrgan->SettingsModified);
    EXPECT_FALSE(frame->IsSaveTimerRunning());

    // At once.
    steps.log.clear();
    // A true second argument saves at once instead of starting the countdown.
    frame->SetModified(true, true);
    EXPECT_EQ(steps.log, std::vector<std::string>{"SaveSettings modified"});

    // A dropped save keeps the change and tries again.
    steps.log.clear();
    steps.saveResult = false;
    frame->SetModified(true, true);
    EXPECT_TRUE(theOrgan->SettingsModified);
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    steps.saveResult = true;
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    // Two entries: the failed immediate save and the retry 3000 ms later.
    EXPECT_EQ(steps.log.size(), 2u);
    EXPECT_FALSE(theOrgan->SettingsModified);

    // A change, then the unload: written before the model goes.
    steps.log.clear();
    // The change is still pending when the close starts, so the close saves it before destroying
    // the model.
    frame->SetModified(true, false);
    frame->CloseOrgan();
    ASSERT_GE(steps.log.size(), 2u);
    EXPECT_EQ(steps.log[0], "SaveSettings modified");
    EXPECT_LT(std::find(steps.log.begin(), steps.log.end(), "SaveSettings modified"),
              std::find(steps.log.begin(), steps.log.end(), "~OrgFile"));
}

TEST_F(LoadGui, EventsInsideTheLoadLeaveTheHalfBuiltModelAlone)
{
    PELMORA_REQUIRE_GUI();
    int drains = 0;
    // Counts how often the frame drains MIDI input, to show that none happens inside the load.
    AppHooks().drainMidiInput = [&] { ++drains; };
    bool wasLoading = false;
    steps.duringLoad = [&] {
        wasLoading = frame->IsLoading();
        OrgEvent wake(EVT_ORG_MIDI_INPUT, 0);
        frame->ProcessWindowEvent(wake);
        EXPECT_EQ(drains, 0) << "no MIDI into the half-built model";
        // A termination request, even a forced one: done after the load.
        EXPECT_FALSE(frame->Close(false));
        frame->Close(true);
        wxTheApp->ProcessIdle();
        EXPECT_NE(GetMainFrame(), nullptr) << "not deleted inside the load";
    };
    ASSERT_TRUE(frame->LoadOrgan(Path("A.disp"), false));
    EXPECT_TRUE(wasLoading);
    EXPECT_FALSE(frame->IsLoading());
    // The MIDI event received during the load is handled once, after it.
    EXPECT_EQ(drains, 1) << "the deferred drain runs after the load";
    EXPECT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000)) << "the frame closes afterwards";
}

namespace {

// The real load of the demo organ, with the real progress dialog.
class DemoLoadGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unlike LoadGui, this fixture installs no steps, so the real load runs. The frame is
        // shown because the progress dialog disables it and must enable it again.
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Open();
        SetPrompt(&prompt);
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        SetPrompt(nullptr);
    }
    TestSettings settings;
    TempDir dir;
    ScriptedPrompt prompt;
    wxString demoPath;
    OrgFrame* frame = nullptr;
};

} // namespace

TEST_F(DemoLoadGui, TheDemoOrganLoadsAndEntersTheRecentList)
{
    PELMORA_REQUIRE_GUI();
    g_orgConfig->SetPipesFileNotExist(0); // no cache question in this test
    const bool loaded = frame->LoadOrgan(demoPath, false);
    ASSERT_TRUE(loaded) << (prompt.asked.empty() ? wxString() : prompt.asked[0].message);
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().message;
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Pelmora - Pelmora Demo Organ");
    // The window has a place, stored by this load when the organ had none
    // yet (which marks the settings modified) or read from its user file.
    EXPECT_NE(theOrgan->MainWndX, -9999);
    EXPECT_NE(theOrgan->MainWndY, -9999);
    EXPECT_TRUE(frame->IsEnabled()) << "the progress dialog gave the frame back";
    EXPECT_EQ(OrgProgressDlg::Active(), nullptr);
    // The first recent entry is the demo path reduced by RecentFileEntry, the same as for any
    // other load.
    EXPECT_EQ(g_orgConfig->GetRecentFile(1), RecentFileEntry(demoPath));
    EXPECT_TRUE(frame->CloseOrgan());
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Pelmora v5.0 (build: 8223)");
}

TEST_F(DemoLoadGui, CancelInTheDialogShowsNothingAndLeavesNoOrgan)
{
    PELMORA_REQUIRE_GUI();
    // Pressed as soon as the dialog lets events in.
    wxTheApp->CallAfter([] {
        if (OrgProgressDlg* dialog = OrgProgressDlg::Active()) {
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            dialog->ProcessWindowEvent(cancel);
        }
    });
    const bool loaded = frame->LoadOrgan(demoPath, false);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(prompt.asked.empty()) << "a cancelled load shows no box";
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_EQ(OrgProgressDlg::Active(), nullptr);
    EXPECT_TRUE(frame->IsEnabled());
}

namespace {

// Lets a FIFO go should the GUI thread wait on it: unless released before,
// a thread of its own opens the FIFO at both ends after `limitMs`, so that an
// open waiting for a writer returns and the test fails rather than hangs.
class FifoGuard {
public:
    // The thread waits for release for up to limitMs. When the limit passes, it opens the FIFO
    // read-write without blocking, which on Linux counts as both a reader and a writer. An open
    // blocked on the other side then returns.
    FifoGuard(std::string fifo, int limitMs) : fifo_(std::move(fifo))
    {
        thread_ = std::thread([this, limitMs] {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate form of the wait also catches a release that came before the thread
            // started waiting.
            if (!done_.wait_for(lock, std::chrono::milliseconds(limitMs),
                                [this] { return released_; })) {
                letGo_ = true;
                // Kept open until the destructor, so the unblocked side does not meet a FIFO with
                // no peer again.
                held_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
            }
        });
    }
    // Releasing under the lock and notifying wakes the thread early, and join waits for it to
    // finish before the descriptor is closed.
    ~FifoGuard()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        done_.notify_all();
        thread_.join();
        if (held_ >= 0)
            ::close(held_);
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    // Whether the limit passed and the FIFO was let go.
    bool LetGo()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return letGo_;
    }

private:
    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool released_ = false;
    bool letGo_ = false;
    int held_ = -1;
    std::thread thread_;
};

} // namespace

// A disposition that cannot be read is refused with one box that names it
// and says why, found out without reading it or waiting on it, before the
// organ being played is closed: through the open-file event (the
// dispositions list, MIDI, a second start) and through the frame's load that
// the open commands run. A missing file the event refuses alike; the load
// hands it to the model, which tells it and leaves no organ.
TEST_F(DemoLoadGui, AnUnreadableDispositionIsToldWhyWithoutReadingIt)
{
    PELMORA_REQUIRE_GUI();
    g_orgConfig->SetPipesFileNotExist(0); // no cache question in this test
    // A first organ is loaded so the tests can check that a refused file leaves it playing.
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    const std::string fifo = dir.File("Fifo.disp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: a gibibyte that takes no room.
    const std::string large = dir.Write("Large.disp", "[Organ]\n");
    // The file becomes exactly 1 GiB, more than the 64 MiB limit the box names.
    ASSERT_EQ(::truncate(large.c_str(), off_t(1) << 30), 0);
    const std::string missing = dir.File("Missing.disp");
    const auto name = [](const std::string& path) { return wxString::FromUTF8(path); };
    const struct {
        const char* what;
        std::string path;
        wxString told;
    } cases[] = {
        {"a FIFO", fifo, "Error reading file: " + name(fifo) + ": it is a FIFO."},
        {"larger than a disposition is read", large,
         "Error reading file: " + name(large) + ": it is larger than 64 MiB."},
        {"missing", missing, "File not found: " + name(missing)},
    };
    // A box breaks its lines where a blank or a slash is.
    const auto squeezed = [](wxString text) {
        text.Replace("\n", "");
        text.Replace(" ", "");
        return text.utf8_string();
    };
    const auto expectOneBox = [&](const ShownBoxes& shown, const wxString& told) {
        ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
        EXPECT_EQ(shown.boxes()[0].caption, "Load error!");
        EXPECT_EQ(squeezed(shown.boxes()[0].text), squeezed(told)) << shown.boxes()[0].text;
    };
    // Thirty seconds: if the window ever blocks opening the FIFO, the guard frees it and LetGo
    // reports it at the end.
    FifoGuard guard(fifo, 30000);
    // Without the scripted prompt the boxes go the normal way, where ShownBoxes catches them. The
    // prompt is put back before the test ends.
    SetPrompt(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("open-file event: ") + c.what);
        const ShownBoxes shown;
        OrgEvent open(EVT_ORG_OPEN_FILE, 0);
        open.SetString(name(c.path));
        frame->ProcessWindowEvent(open);
        expectOneBox(shown, c.told);
        EXPECT_NE(theOrgan, nullptr) << "the organ being played plays on";
        EXPECT_EQ(frame->GetTitle(), "Pelmora - Pelmora Demo Organ");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("load: ") + c.what);
        const ShownBoxes shown;
        EXPECT_FALSE(frame->LoadOrgan(name(c.path), false));
        expectOneBox(shown, c.told);
        // A missing file passes the early checks and goes to the model, which reports it and
        // leaves no organ. The other cases are refused before the playing organ is closed.
        if (c.path != missing) {
            EXPECT_NE(theOrgan, nullptr) << "the organ being played plays on";
            EXPECT_EQ(frame->GetTitle().utf8_string(), "Pelmora - Pelmora Demo Organ");
        } else {
            EXPECT_EQ(theOrgan, nullptr);
        }
    }
    SetPrompt(&prompt);
    // False means the limit never passed, so nothing waited on the FIFO.
    EXPECT_FALSE(guard.LetGo()) << "the window waited on the FIFO";
}
