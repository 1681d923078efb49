/*
 * Drives a real OrgFrame with menu commands and update-UI events to check which commands are
 * enabled or checked, which dialog each one opens, and what follows. SetUp opens the test settings
 * and installs CountingSaves and RecordingDialogs before it builds the frame; it then records the
 * commands that reach the frame. A test "loads" an organ by pointing the global theOrgan at a bare
 * OrgFile that the fixture owns. Tests that need the sound engine put an OrgSound on the stack.
 * TearDown destroys the frame and clears the globals, so the next test starts without an organ or
 * a dialog provider.
 */
#include "app/OrgFrame.h"

#include "FrameTestSupport.h"

#include "console/FrameDialogs.h"
#include "app/OrgLoadSteps.h"
#include "console/OrgMainMenu.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "app/MidiLogDlg.h"
#include "model/OrgCoupler.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Every window the frame opens, with what it was given; answers as told.
class RecordingDialogs : public FrameDialogs {
public:
    // One opened window: its label and the parent the frame passed.
    struct Call {
        std::string window;
        wxWindow* parent;
    };
    // Every Show override goes through here, so each reports the answer the test scripted in
    // `answer`.
    int Record(const char* window, wxWindow* parent)
    {
        calls.push_back({window, parent});
        return answer;
    }
    int ShowProperties(wxWindow* parent) override { return Record("properties", parent); }
    int ShowSetzerSettings(wxWindow* parent) override { return Record("setzer", parent); }
    // The return value comes from crescChanged, not from `answer`, because this dialog reports
    // whether a step changed.
    bool ShowCrescSettings(wxWindow* parent) override
    {
        Record("cresc", parent);
        return crescChanged;
    }
    int ShowBalances(wxWindow* parent) override { return Record("balances", parent); }
    // onOk runs before SettingsModified is sampled. modifiedWhileOpen therefore shows whether the
    // frame marked the organ from inside the dialog, before it returned.
    int ShowIntonation(wxWindow* parent, const std::function<void()>& onOk) override
    {
        Record("intonation", parent);
        if (answer == wxID_OK)
            onOk();
        modifiedWhileOpen = theOrgan != nullptr && theOrgan->SettingsModified;
        return answer;
    }
    bool ShowDispositionsSettings(wxWindow* parent) override
    {
        Record("dispositions", parent);
        // Lets a test change the configuration as a user would in the dialog, before the frame
        // acts on the answer.
        if (beforeDispositionsClose)
            beforeDispositionsClose();
        return answer == wxID_OK;
    }
    int ShowMidiSettings(wxWindow* parent) override { return Record("midi", parent); }
    int ShowAudioSettings(wxWindow* parent, bool outputsOnly) override
    {
        return Record(outputsOnly ? "audio outputs" : "audio", parent);
    }
    int ShowReverbSettings(wxWindow* parent) override { return Record("reverb", parent); }
    int ShowPreferences(wxWindow* parent) override { return Record("preferences", parent); }
    int ShowStopSettings(wxWindow* parent) override { return Record("stops", parent); }
    int ShowTuneSettings(wxWindow* parent) override { return Record("tune", parent); }
    // This window gets no parent, so its record holds nullptr.
    void ShowWaveDump() override { Record("wave dump", nullptr); }

    std::vector<Call> calls;
    // Cancel by default, so no dialog changes anything unless a test sets wxID_OK.
    int answer = wxID_CANCEL;
    bool crescChanged = false;
    bool modifiedWhileOpen = false;
    std::function<void()> beforeDispositionsClose;
};

// A real main frame over a test settings store, the dialogs recorded.
class CommandsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        SetLoadSteps(&counting);
        SetFrameDialogs(&dialogs);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        // delivered collects the ids of commands that reach the frame's handlers. This is how
        // tests tell an enabled item from a disabled one.
        RecordMenuCommands(frame, delivered);
    }
    void TearDown() override
    {
        // The frame may already be gone. Destroy is deferred, so events are pumped for up to 5000
        // ms until the main frame is cleared.
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        // theOrgan points into `organ`, which the fixture frees after TearDown, so the global is
        // cleared first to leave nothing dangling.
        theOrgan = nullptr;
        SetFrameDialogs(nullptr);
    }
    void LoadOrgan()
    {
        // The OrgFile is bare, with only a church name; tests set the other fields they need.
        organ = std::make_unique<OrgFile>();
        organ->ChurchName = "Test";
        theOrgan = organ.get();
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    struct State {
        bool enabled;
        bool checkSet;
        bool checked;
    };
    // A handler that never sets enabled counts as disabled. checked is read as the event holds it,
    // which is false unless a handler set it.
    State Ask(int id)
    {
        wxUpdateUIEvent event(id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        return {event.GetSetEnabled() && event.GetEnabled(), event.GetSetChecked(),
                event.GetChecked()};
    }
    // Scans every id from FirstId to LastId, asking each in turn.
    std::set<int> EnabledIds()
    {
        std::set<int> ids;
        for (int id = OrgCmd::FirstId; id <= OrgCmd::LastId; ++id)
            if (Ask(id).enabled)
                ids.insert(id);
        return ids;
    }
    std::set<int> CheckedIn(int first, int last)
    {
        std::set<int> ids;
        for (int id = first; id <= last; ++id)
            if (Ask(id).checked)
                ids.insert(id);
        return ids;
    }

    TestSettings settings;
    CountingSaves counting;
    RecordingDialogs dialogs;
    OrgFrame* frame = nullptr;
    std::unique_ptr<OrgFile> organ;
    std::vector<int> delivered;
};

// Each pair is inclusive, so {id, id} adds one id.
std::set<int> Ranges(std::initializer_list<std::pair<int, int>> ranges)
{
    std::set<int> ids;
    for (const auto& [first, last] : ranges)
        for (int id = first; id <= last; ++id)
            ids.insert(id);
    return ids;
}

} // namespace

TEST_F(CommandsGui, WithoutOrganOnlyTheOrganFreeCommandsAreEnabled)
{
    PELMORA_REQUIRE_GUI();
    const std::set<int> always = Ranges({{OrgCmd::Open, OrgCmd::OpenManaged},
                                         {OrgCmd::RecentFirst, OrgCmd::RecentLast},
                                         {OrgCmd::ToggleAutoSave, OrgCmd::ToggleAutoSave},
                                         {OrgCmd::SetzerPanel, OrgCmd::SetzerPanel},
                                         {OrgCmd::CouplerSettings, OrgCmd::CouplerSettings},
                                         {OrgCmd::MidiLog, OrgCmd::DispositionEditor},
                                         {OrgCmd::ShortOctaveFirst, OrgCmd::ShortOctaveLast},
                                         {OrgCmd::DispositionFirst, OrgCmd::DispositionLast},
                                         {OrgCmd::ModifyDispositions, OrgCmd::AudioSettings},
                                         {OrgCmd::Preferences, OrgCmd::Preferences},
                                         {OrgCmd::About, OrgCmd::WaveDump},
                                         {OrgCmd::ViewNormal, OrgCmd::ViewCompact},
                                         {OrgCmd::LanguageHungarian, OrgCmd::LanguageGerman}});
    // With the default view mode, the two show commands are also enabled; view mode 2 leaves only
    // the always-enabled set.
    std::set<int> expected = always;
    expected.insert(OrgCmd::ShowEnclosurePedals);
    expected.insert(OrgCmd::ShowManuals);
    EXPECT_EQ(EnabledIds(), expected);
    frame->GetPanel()->ViewMode = 2;
    EXPECT_EQ(EnabledIds(), always);

    // With an organ everything is, but for the rows that say otherwise.
    LoadOrgan();
    g_orgConfig->SetBassCouplerSource(0);
    g_orgConfig->SetDiscantCouplerSource(0);
    const std::set<int> enabled = EnabledIds();
    // The submenus of recent files, layouts and panels are empty here.
    for (int id : {OrgCmd::NoDispositions, OrgCmd::Revert, OrgCmd::BassCoupler,
                   OrgCmd::DiscantCoupler, OrgCmd::ShowEnclosurePedals, OrgCmd::ShowManuals,
                   OrgCmd::RecentMenu, OrgCmd::LayoutsMenu, OrgCmd::PanelsMenu})
        EXPECT_EQ(enabled.count(id), 0u) << id;
    for (int id :
         {OrgCmd::Reload, OrgCmd::Close, OrgCmd::SaveRegistration, OrgCmd::LoadRegistration,
          OrgCmd::ShowDivisionals, OrgCmd::Panic, OrgCmd::LayoutFirst, OrgCmd::PanelFirst})
        EXPECT_EQ(enabled.count(id), 1u) << id;
    EXPECT_EQ(enabled.size(), 3332u - 9u);
    frame->GetPanel()->ViewMode = 0;
    g_orgConfig->SetBassCouplerSource(1);
    EXPECT_TRUE(Ask(OrgCmd::BassCoupler).enabled);
    EXPECT_TRUE(Ask(OrgCmd::ShowEnclosurePedals).enabled);
}

TEST_F(CommandsGui, ChecksFollowTheOrganTheSettingsAndThePanel)
{
    PELMORA_REQUIRE_GUI();
    EXPECT_EQ(CheckedIn(OrgCmd::TuningFirst, OrgCmd::TuningLast), std::set<int>{})
        << "no organ: no tuning";
    LoadOrgan();
    // TuneSystem 1 checks TuningFirst, while 0 checks none of the tuning range.
    organ->TuneSystem = 1;
    EXPECT_EQ(CheckedIn(OrgCmd::TuningFirst, OrgCmd::TuningLast),
              std::set<int>{OrgCmd::TuningFirst});
    organ->TuneSystem = 0;
    EXPECT_EQ(CheckedIn(OrgCmd::TuningFirst, OrgCmd::TuningLast), std::set<int>{});

    g_orgConfig->SetShortOctave(2);
    EXPECT_EQ(CheckedIn(OrgCmd::ShortOctaveFirst, OrgCmd::ShortOctaveLast),
              std::set<int>{OrgCmd::ShortOctave(2)});
    g_orgConfig->SetLanguage(58);
    EXPECT_EQ(CheckedIn(OrgCmd::LanguageHungarian, OrgCmd::LanguageGerman),
              std::set<int>{OrgCmd::LanguageEnglish});
    g_orgConfig->SetLanguage(0);
    EXPECT_EQ(CheckedIn(OrgCmd::LanguageHungarian, OrgCmd::LanguageGerman), std::set<int>{});
    // Each view mode checks only its own item.
    for (int mode = 0; mode < 3; ++mode) {
        frame->GetPanel()->ViewMode = mode;
        EXPECT_EQ(CheckedIn(OrgCmd::ViewNormal, OrgCmd::ViewCompact),
                  std::set<int>{OrgCmd::ViewMode(mode)});
    }
    frame->GetPanel()->ViewMode = 0;
    organ->SetLayoutCount(3);
    organ->CurrLay = 1;
    // CurrLay 1 of three layouts checks Layout(1) alone.
    EXPECT_EQ(CheckedIn(OrgCmd::LayoutFirst, OrgCmd::LayoutLast), std::set<int>{OrgCmd::Layout(1)});

    // The bass coupler's tick follows the coupler also while it is disabled.
    g_orgConfig->SetBassCouplerSource(0);
    organ->BassCoupler = std::make_unique<OrgCoupler>();
    // The check follows the StateOn bit even while source 0 disables the command.
    organ->BassCoupler->state |= OrgDrawstop::StateOn;
    const State bass = Ask(OrgCmd::BassCoupler);
    EXPECT_FALSE(bass.enabled);
    EXPECT_TRUE(bass.checked);

    // Revert needs the organ's own settings file.
    organ->SettingsPath = "/nonexistent/Test.user";
    EXPECT_FALSE(Ask(OrgCmd::Revert).enabled);
    organ->SettingsWritten = true;
    EXPECT_TRUE(Ask(OrgCmd::Revert).enabled);
}

TEST_F(CommandsGui, OpeningAMenuUpdatesItAndDisabledItemsDeliverNothing)
{
    PELMORA_REQUIRE_GUI();
    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* program = bar->GetMenu(0);
    LoadOrgan();
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, program);
    open.SetEventObject(frame);
    // Clearing the skip flag first means GetSkipped only comes back true if the frame's handler
    // skipped the event itself, passing it on.
    open.Skip(false);
    frame->ProcessWindowEvent(open);
    EXPECT_TRUE(open.GetSkipped());
    EXPECT_TRUE(bar->FindItem(OrgCmd::Close)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(OrgCmd::SaveRegistration)->IsEnabled());

    theOrgan = nullptr;
    // Removing the organ changes nothing until the update-UI pass runs again.
    frame->UpdateWindowUI();
    EXPECT_FALSE(bar->FindItem(OrgCmd::Close)->IsEnabled());
    delivered.clear();
    // Both commands need an organ, so neither is delivered and no file chooser opens.
    frame->ProcessCommand(OrgCmd::NoDispositions);
    frame->ProcessCommand(OrgCmd::SaveRegistration);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(TestPrompt().choosers.empty());
    frame->ProcessCommand(OrgCmd::WaveDump); // the wave dump needs no organ
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::WaveDump});
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].window, "wave dump");
}

TEST_F(CommandsGui, EachDialogCommandOpensItsWindowOnceOverTheFrame)
{
    PELMORA_REQUIRE_GUI();
    LoadOrgan();
    OrgSound engine;
    // `answer` stays Cancel and crescChanged stays false here, so opening every dialog must leave
    // the organ unmarked.
    const struct {
        int id;
        const char* window;
    } cases[] = {{OrgCmd::Properties, "properties"}, {OrgCmd::SetzerSettings, "setzer"},
                 {OrgCmd::CrescSettings, "cresc"},   {OrgCmd::Balances, "balances"},
                 {OrgCmd::Intonation, "intonation"}, {OrgCmd::ModifyDispositions, "dispositions"},
                 {OrgCmd::MidiSettings, "midi"},     {OrgCmd::AudioSettings, "audio"},
                 {OrgCmd::ReverbSettings, "reverb"}, {OrgCmd::Preferences, "preferences"},
                 {OrgCmd::StopSettings, "stops"},    {OrgCmd::TuneSettings, "tune"}};
    for (const auto& c : cases) {
        dialogs.calls.clear();
        Command(c.id);
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.id;
        EXPECT_EQ(dialogs.calls[0].window, c.window) << c.id;
        EXPECT_EQ(dialogs.calls[0].parent, frame) << c.id;
    }
    EXPECT_FALSE(organ->SettingsModified) << "nothing answered OK or changed";

    // The MIDI log: one window, however often asked for.
    Command(OrgCmd::MidiLog);
    MidiLogDlg* log = GetMidiLogDlg();
    ASSERT_NE(log, nullptr);
    Command(OrgCmd::MidiLog);
    EXPECT_EQ(GetMidiLogDlg(), log);
    EXPECT_TRUE(log->IsShown());
}

TEST_F(CommandsGui, CrescendoSettingsMarkTheSettingsOnlyWhenAStepChanged)
{
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock time;
    LoadOrgan();
    Command(OrgCmd::CrescSettings);
    EXPECT_FALSE(organ->SettingsModified);
    EXPECT_FALSE(frame->IsSaveTimerRunning());

    dialogs.crescChanged = true;
    Command(OrgCmd::CrescSettings);
    EXPECT_TRUE(organ->SettingsModified);
    // The frame saves 3000 ms after being marked: at 2999 ms nothing is saved, and one more
    // millisecond triggers exactly one save.
    time.clock.Advance(2999);
    frame->CheckSaveTimer();
    EXPECT_EQ(counting.saves, 0);
    time.clock.Advance(1);
    frame->CheckSaveTimer();
    EXPECT_EQ(counting.saves, 1);
}

TEST_F(CommandsGui, IntonationNeedsAnOrganAndAnEngine)
{
    PELMORA_REQUIRE_GUI();
    // Without an organ, the frame reports the missing disposition. Once an organ exists, it
    // reports the missing engine and still opens no dialog.
    Command(OrgCmd::Intonation);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "No disposition loaded!");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Intonation settings");
    EXPECT_EQ(TestPrompt().asked[0].style, wxOK | wxICON_ERROR);
    LoadOrgan();
    Command(OrgCmd::Intonation);
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_EQ(TestPrompt().asked[1].message, "No sound I/O!");
    EXPECT_EQ(TestPrompt().asked[1].caption, "Intonation");
    EXPECT_TRUE(dialogs.calls.empty());

    OrgSound engine;
    Command(OrgCmd::Intonation);
    EXPECT_FALSE(organ->SettingsModified) << "Cancel";
    // With OK, onOk marks the organ while the dialog is open, and the save timer starts.
    dialogs.answer = wxID_OK;
    Command(OrgCmd::Intonation);
    EXPECT_TRUE(dialogs.modifiedWhileOpen) << "marked before the dialog goes";
    EXPECT_TRUE(frame->IsSaveTimerRunning());
}

TEST_F(CommandsGui, TheDispositionsDialogRebuildsTheMenuAndTheEngineTableOnOk)
{
    PELMORA_REQUIRE_GUI();
    OrgSound engine;
    // Stands in for the user's edit: one disposition whose path contains an ampersand, with a MIDI
    // value.
    dialogs.beforeDispositionsClose = [] {
        g_orgConfig->SetDispositionCount(1);
        g_orgConfig->SetDispositionFile(0, "/organs/Bach & Son.disp");
        g_orgConfig->SetDispositionMidi(0, 0x9040);
    };
    Command(OrgCmd::ModifyDispositions);
    EXPECT_EQ(frame->GetMenuBar()->FindItem(OrgCmd::DispositionFirst), nullptr) << "Cancel";
    EXPECT_TRUE(engine.dispositionMap.empty());

    dialogs.answer = wxID_OK;
    Command(OrgCmd::ModifyDispositions);
    wxMenuItem* item = frame->GetMenuBar()->FindItem(OrgCmd::DispositionFirst);
    ASSERT_NE(item, nullptr);
    // The label gets a numbered accelerator prefix, a doubled ampersand so it shows literally, and
    // no file extension. The engine table keeps the full path.
    EXPECT_EQ(item->GetItemLabel(), "&1. /organs/Bach && Son");
    ASSERT_EQ(engine.dispositionMap.size(), 1u);
    EXPECT_EQ(engine.dispositionMap.begin()->second, "/organs/Bach & Son.disp");
}

TEST_F(CommandsGui, RegistrationCommandsNeedAnOrgan)
{
    PELMORA_REQUIRE_GUI();
    Command(OrgCmd::SaveRegistration);
    Command(OrgCmd::LoadRegistration);
    EXPECT_TRUE(TestPrompt().choosers.empty());
    LoadOrgan();
    Command(OrgCmd::SaveRegistration);
    Command(OrgCmd::LoadRegistration);
    // With an organ, each command opens one chooser in the current directory, titled for saving or
    // loading.
    ASSERT_EQ(TestPrompt().choosers.size(), 2u);
    EXPECT_EQ(TestPrompt().choosers[0].title, "Registration set saving");
    EXPECT_EQ(TestPrompt().choosers[0].wildcard, "Registration set files (*.drg)|*.drg");
    EXPECT_EQ(TestPrompt().choosers[0].folder, wxGetCwd());
    EXPECT_EQ(TestPrompt().choosers[1].title, "Registration set loading");
    EXPECT_TRUE(TestPrompt().asked.empty()) << "cancelled choosers end the command";
}
