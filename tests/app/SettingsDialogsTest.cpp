// The preferences and the dispositions list, opened by their menu commands
// over the real frame with the demo organ: what they show from the settings,
// what OK stores and applies, and that Cancel changes nothing.
#include "settings/DispoSettingsDlg.h"
#include "settings/PrefSettingsDlg.h"

#include "DemoFrameFixture.h"
#include "app/AppFrameDialogs.h"
#include "console/OrgMainMenu.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgCoupler.h"
#include "support/ModalSteps.h"
#include "support/RecordingPanelLink.h"
#include "support/ScreenGrab.h"
#include "support/ScriptedMidiListen.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <iterator>

namespace {

// Returns the first top-level window of type `Dialog`, or nullptr when none is open. The modal
// steps call it while the command's dialog is running, and the dialog then shows up among the
// top-level windows.
template <typename Dialog> Dialog* OpenDialog()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* found = dynamic_cast<Dialog*>(top))
            return found;
    return nullptr;
}

// Sends the button's click event straight to its own handler, as a real press would. The handler
// runs before this returns, so an OK or Cancel handler has closed the dialog by then.
void Click(wxWindow* button)
{
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
}

// SetSelection alone raises no event, so the choice event is sent by hand. It carries `item` in
// its int, so a handler that reads the event and one that reads the control both see the same
// item.
void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(item);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

// SetValue sends no event of its own, so the radio event is sent as well, and the dialog reacts as
// it would to a click.
void Pick(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent picked(wxEVT_RADIOBUTTON, button->GetId());
    picked.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(picked);
}

// Steps the spin control as the arrow keys do.
void Spin(wxSpinCtrl* spin, int value)
{
    // The new value is set on the control and also carried as the event's position, so a handler
    // may read either one.
    spin->SetValue(value);
    wxSpinEvent stepped(wxEVT_SPINCTRL, spin->GetId());
    stepped.SetEventObject(spin);
    stepped.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(stepped);
}

wxString Setting(TestSettings& settings, const wxString& key)
{
    const auto entries = settings.Store().Entries();
    const auto found = entries.find(key);
    return found == entries.end() ? "<none>" : found->second;
}

// The frame's windows are the program's own, not the recording double.
class SettingsDialogsFrame : public DemoFrameTest {
protected:
    // SetUp installs the program's own dialogs, lets pending events run out, stops the timed save
    // and clears SettingsModified. A test therefore sees only the writes and marks its own steps
    // cause.
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        SetFrameDialogs(&AppFrameDialogs());
        if (!HasFatalFailure() && frame != nullptr) {
            // The condition is never true, so this simply pumps events for 50 ms and lets what the
            // load posted run.
            PumpEventsUntil([] { return false; }, 50);
            frame->StopSaveTimer();
            if (theOrgan != nullptr)
                theOrgan->SettingsModified = false;
        }
    }
    void TearDown() override
    {
        // The dialogs installed in SetUp are unhooked before the base fixture tears down.
        SetFrameDialogs(nullptr);
        DemoFrameTest::TearDown();
    }

    // Runs command `id` on the frame with `steps` driving the dialog it opens.
    void RunCommand(int id, std::vector<std::function<void()>> steps)
    {
        // The steps must be queued before the menu event. The dialog runs modally inside
        // ProcessWindowEvent, the steps run while it is open, and the call returns only once a
        // step has closed it.
        QueueModalSteps(std::move(steps));
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
    }
};

using PreferencesGui = SettingsDialogsFrame;

TEST_F(PreferencesGui, TheStopStyleShowsAtOnceAndCancelPutsItBackWritingNothing)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    const int16_t original = theOrgan->DispButtonStyle;
    // Stays within 0..14 and always differs from the original: 13 becomes 1, and 4 becomes 7.
    const int changed = (original + 3) % 15;
    // Clears the log first, so `changes` afterwards holds only what the dialog wrote.
    settings.Store().ClearLog();
    int whileOpen = -1;
    wxSize size;
    wxString title, userLabel;
    std::vector<wxString> pages;
    RunCommand(OrgCmd::Preferences, {[&] {
                   auto* dialog = OpenDialog<PrefSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   EXPECT_EQ(dialog->GetParent(), frame);
                   title = dialog->GetTitle();
                   size = dialog->GetSize();
                   wxBookCtrlBase* book = dialog->GetBookCtrl();
                   for (size_t i = 0; i < book->GetPageCount(); ++i)
                       pages.push_back(book->GetPageText(i));
                   // The first static text on the first page is taken as the user-settings label.
                   for (wxWindow* child : book->GetPage(0)->GetChildren())
                       if (auto* text = dynamic_cast<wxStaticText*>(child);
                           text && userLabel.empty())
                           userLabel = text->GetLabel();
                   EXPECT_TRUE(dialog->stopsStyle->IsEnabled());
                   EXPECT_EQ(dialog->stopsStyle->GetValue(), original);
                   Spin(dialog->stopsStyle, changed);
                   // Read while the dialog is still open, to show that the spin already changed
                   // the organ.
                   whileOpen = theOrgan->DispButtonStyle;
                   // Choices made before Cancel are dropped with it.
                   Choose(dialog->bassSource, 3);
                   Pick(dialog->cache[0][2]);
                   Click(dialog->FindWindow(wxID_CANCEL));
               }});
    EXPECT_EQ(title, "Preferences");
    EXPECT_EQ(size, wxSize(600, 550));
    EXPECT_EQ(pages, (std::vector<wxString>{"File", "Registration", "Toolbar"}));
    EXPECT_EQ(userLabel, "User settings: " + userDir);
    EXPECT_EQ(whileOpen, changed);
    EXPECT_EQ(theOrgan->DispButtonStyle, original);
    // Cancel leaves no write in the store, even though the style was applied while the dialog was
    // open.
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_FALSE(theOrgan->SettingsModified);
}

// Reads the console back from the screen, so the suite takes a display of its
// own: the stop style chosen in "&Preferences..." shows at once, and Cancel
// brings back the picture the console had.
class PreferencesInputGui : public SettingsDialogsFrame {
protected:
    // Waits until the panel has repainted, then grabs it from the screen. Returns an invalid image
    // when the frame has no panel.
    wxImage Console()
    {
        PelmorPanel* panel = frame->GetPanel();
        if (panel == nullptr)
            return wxImage();
        PumpUntilRepainted(*panel, 5000);
        return GrabWindow(*panel);
    }
    // Counts the pixels whose red, green or blue byte differs between the two images, since
    // wxImage data holds three bytes per pixel. Returns -1 when either image is invalid or their
    // sizes differ, so a failed grab never passes as "no difference".
    static int DifferentPixels(const wxImage& a, const wxImage& b)
    {
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
            return -1;
        const unsigned char* p = a.GetData();
        const unsigned char* q = b.GetData();
        const int pixels = a.GetWidth() * a.GetHeight();
        int different = 0;
        for (int i = 0; i < pixels; ++i)
            different += p[3 * i] != q[3 * i] || p[3 * i + 1] != q[3 * i + 1] ||
                         p[3 * i + 2] != q[3 * i + 2];
        return different;
    }
};

TEST_F(PreferencesInputGui, TheConsoleShowsAChangedStopStyleAtOnceAndCancelPutsItBack)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    const wxImage before = Console();
    ASSERT_TRUE(before.IsOk());
    const int original = theOrgan->DispButtonStyle;
    const int changed = (original + 3) % 15;
    wxImage during;
    RunCommand(OrgCmd::Preferences, {[&] {
                   auto* dialog = OpenDialog<PrefSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   // Off the screen, so that it covers nothing of the console.
                   dialog->Move(wxGetDisplaySize().x + 10, 0);
                   Spin(dialog->stopsStyle, changed);
                   // Grabbed while the dialog is still open, after the style spin has been
                   // applied.
                   during = Console();
                   Click(dialog->FindWindow(wxID_CANCEL));
               }});
    const wxImage after = Console();
    EXPECT_EQ(theOrgan->DispButtonStyle, original);
    EXPECT_GT(DifferentPixels(before, during), 0) << "the new style shows while the dialog is open";
    EXPECT_EQ(DifferentPixels(before, after), 0) << "Cancel shows the old style again";
}

TEST_F(PreferencesGui, OkKeepsTheStyleStoresTheAnswersAndMarksTheOrgan)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    OrgConfig& config = *g_orgConfig;
    // Each stored answer below should show in the dialog. For example, PipesFileDelete 0 checks
    // pipesDelete, UserFileDelete 1 checks userDeleteAsk, and PipesFileBad 2 selects cache[1][2].
    config.SetPipesFileDelete(0);
    config.SetUserFileDelete(1);
    config.SetPipesFileBad(2);
    // A toolbar mask of -1 should show every toolbar entry checked.
    config.SetTBControls(-1);
    config.SetDynamicLevel(2);
    const int changed = (theOrgan->DispButtonStyle + 1) % 15;
    bool deleteShown = false, askShown = false, badShown = false, allChecked = true;
    int dynamicShown = -1;
    RunCommand(OrgCmd::Preferences, {[&] {
                   auto* dialog = OpenDialog<PrefSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   deleteShown = dialog->pipesDelete->GetValue();
                   askShown = dialog->userDeleteAsk->GetValue();
                   badShown = dialog->cache[1][2]->GetValue();
                   dynamicShown = dialog->dynamicLevel->GetSelection();
                   for (int i = 0; i < PrefSettingsDlg::ToolbarEntries; ++i)
                       allChecked = allChecked && dialog->toolbar->IsChecked(i);
                   Spin(dialog->stopsStyle, changed);
                   Pick(dialog->cache[0][0]);
                   Pick(dialog->userDelete);
                   Choose(dialog->setzerType, 2);
                   Choose(dialog->dynamicLevel, 3);
                   Click(dialog->FindWindow(wxID_OK));
               }});
    EXPECT_TRUE(deleteShown);
    EXPECT_TRUE(askShown);
    EXPECT_TRUE(badShown);
    EXPECT_EQ(dynamicShown, 2);
    EXPECT_TRUE(allChecked);
    // The style picked in the dialog stays after OK, unlike after Cancel.
    EXPECT_EQ(theOrgan->DispButtonStyle, changed);
    EXPECT_EQ(Setting(settings, "PipesFileNotExist"), "0");
    EXPECT_EQ(Setting(settings, "PipesFileBad"), "2");
    EXPECT_EQ(Setting(settings, "PipesFileDelete"), "2");
    EXPECT_EQ(Setting(settings, "UserFileDelete"), "2");
    EXPECT_EQ(Setting(settings, "SetzerType"), "2");
    EXPECT_EQ(Setting(settings, "DynamicLevel"), "3");
    // With all entries left checked, OK stores 32767 (the fifteen low bits set) rather than the -1
    // it started with.
    EXPECT_EQ(Setting(settings, "TBControls"), "32767");
    // OK also marks the organ's settings as modified.
    EXPECT_TRUE(theOrgan->SettingsModified);
}

TEST_F(PreferencesGui, TheStartUpChoiceFollowsTheStoredFlagsAndTheFileField)
{
    PELMORA_REQUIRE_GUI();
    // The shown choice follows these cases. "first" set always shows the last disposition. Without
    // it, "inhibit" or an empty file shows nothing, and a file without "inhibit" shows "&file:".
    struct Case {
        bool first, inhibit;
        const char* file;
        int shown; // 0 nothing, 1 last disposition, 2 file
    };
    for (const Case c :
         {Case{true, false, "", 1}, Case{true, true, "/o/a.organ", 1}, Case{false, false, "", 0},
          Case{false, true, "/o/a.organ", 0}, Case{false, false, "/o/a.organ", 2}}) {
        SCOPED_TRACE(c.file);
        g_orgConfig->SetAutoLoadFirstFile(c.first);
        g_orgConfig->SetAutoLoadInhibit(c.inhibit);
        g_orgConfig->SetAutoLoadFile(c.file);
        // The dialog is built directly rather than through the menu, so its constructor state can
        // be read without running it modally.
        PrefSettingsDlg dialog(frame);
        wxRadioButton* const buttons[3] = {dialog.loadNothing, dialog.loadLast, dialog.loadFile};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buttons[i]->GetValue(), i == c.shown) << i;
        // The file field shows the stored file in every case, whichever button is chosen.
        EXPECT_EQ(dialog.fileText->GetValue(), c.file);
    }

    // "&nothing" at OK keeps the stored file; typing chooses "&file:".
    {
        PrefSettingsDlg dialog(frame);
        Pick(dialog.loadNothing);
        Click(dialog.FindWindow(wxID_OK));
    }
    // The config still holds the last case here (a file, no inhibit). Choosing "&nothing" keeps
    // that file and stores the inhibit flag instead.
    EXPECT_EQ(Setting(settings, "AutoLoadFile"), "/o/a.organ");
    EXPECT_EQ(Setting(settings, "AutoLoadInhibit"), "1");
    {
        PrefSettingsDlg dialog(frame);
        // ChangeValue sends no text event, but WriteText does, and that event is what selects
        // "&file:".
        dialog.fileText->ChangeValue("");
        dialog.fileText->WriteText("/typed/b.disp");
        EXPECT_TRUE(dialog.loadFile->GetValue());
        Click(dialog.FindWindow(wxID_OK));
    }
    EXPECT_EQ(Setting(settings, "AutoLoadFile"), "/typed/b.disp");
    EXPECT_EQ(Setting(settings, "AutoLoadInhibit"), "0");
    EXPECT_EQ(Setting(settings, "AutoLoadFirstFile"), "0");

    // "..." asks for a loadable file and selects "&file:" by itself.
    g_orgConfig->SetAutoLoadFirstFile(true);
    // Scripts the answer of the next file chooser before the dialog asks.
    prompt.ChooseFiles({"/chosen/c.pipes"});
    PrefSettingsDlg dialog(frame);
    // AutoLoadFirstFile is set again, so the dialog opens on the last disposition rather than on
    // "&file:".
    ASSERT_TRUE(dialog.loadLast->GetValue());
    Click(dialog.browse);
    ASSERT_EQ(prompt.choosers.size(), 1u);
    EXPECT_EQ(prompt.choosers[0].title, "Select file");
    EXPECT_TRUE(prompt.choosers[0].wildcard.EndsWith("|*.organ;*.disp;*.pipes"));
    EXPECT_EQ(dialog.fileText->GetValue(), "/chosen/c.pipes");
    EXPECT_TRUE(dialog.loadFile->GetValue());
}

// OK aims the loaded organ's couplers as a reload of the organ would.
TEST_F(PreferencesGui, OkAimsTheCouplersAsTheNextLoadDoes)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ASSERT_NE(theOrgan->BassCoupler, nullptr);
    ASSERT_NE(theOrgan->DiscantCoupler, nullptr);
    std::vector<wxString> manuals;
    // Item 0 of each source choice is "(nothing)", so item 2 of bassSource is the second manual in
    // the list.
    RunCommand(OrgCmd::Preferences, {[&] {
                   auto* dialog = OpenDialog<PrefSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   for (const wxString& name : dialog->bassSource->GetStrings())
                       manuals.push_back(name);
                   Choose(dialog->bassSource, 2);
                   Choose(dialog->discantSource, 1);
                   Choose(dialog->discantDest, 2);
                   Choose(dialog->discantOrder, 1);
                   Click(dialog->FindWindow(wxID_OK));
               }});
    EXPECT_EQ(manuals,
              (std::vector<wxString>{"(nothing)", "Manual 1 (Main)", "Manual 2 (Enclos.)",
                                     "Manual 3 (Positiv)", "Manual 4 (Solo)", "Manual 5 (Echo)"}));
    // The discant shift is stored with the other coupler answers.
    EXPECT_EQ(Setting(settings, "DiscantCouplerShift"), "12");
    struct Aim {
        int bassSource, bassShift, discantSource, discantDest, discantShift;
        // Compares all five fields, so a single EXPECT after the reload checks the whole aim at
        // once.
        bool operator==(const Aim& o) const
        {
            return bassSource == o.bassSource && bassShift == o.bassShift &&
                   discantSource == o.discantSource && discantDest == o.discantDest &&
                   discantShift == o.discantShift;
        }
    };
    // Reads the couplers of whatever organ is loaded at call time, so after the reload it reads
    // the new organ's couplers.
    auto aim = [] {
        return Aim{theOrgan->BassCoupler->manualIndex, theOrgan->BassCoupler->keyShift,
                   theOrgan->DiscantCoupler->manualIndex,
                   theOrgan->DiscantCoupler->destinationManual, theOrgan->DiscantCoupler->keyShift};
    };
    const Aim afterOk = aim();
    EXPECT_EQ(afterOk.bassSource, 2);
    EXPECT_EQ(afterOk.discantSource, 1);
    EXPECT_EQ(afterOk.discantDest, 2);
    EXPECT_EQ(afterOk.discantShift, 12);
    // The bass shift depends on the organ's first manual: -12 when FirstManual is 1, otherwise 0.
    EXPECT_EQ(afterOk.bassShift, theOrgan->FirstManual == 1 ? -12 : 0);
    // The timed save is stopped before the reload, so the reload happens without a pending save.
    frame->StopSaveTimer();
    // Reloading the organ must aim the couplers exactly as OK did.
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_TRUE(aim() == afterOk);
}

TEST(PreferencesNoOrganGui, TheStyleIsOffAndClosingStillRedrawsTheConsole)
{
    PELMORA_REQUIRE_GUI();
    TestSettings settings;
    settings.Open();
    ASSERT_EQ(theOrgan, nullptr);
    RecordingPanelLink panel;
    {
        // With no organ loaded, the style spin is disabled and reads 0.
        PrefSettingsDlg dialog(nullptr);
        EXPECT_FALSE(dialog.stopsStyle->IsEnabled());
        EXPECT_EQ(dialog.stopsStyle->GetValue(), 0);
        Click(dialog.FindWindow(wxID_OK));
        // OK alone calls nothing on the panel while the dialog still exists.
        EXPECT_TRUE(panel.calls.empty());
    }
    // The rebuild and refresh show up only once the dialog has been destroyed at the end of its
    // scope.
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"RebuildConsole(0,0)", "RefreshAll"}));
}

using DispositionsGui = SettingsDialogsFrame;

// The rows' cells read back from the dialog, one stored entry per event word.
TEST(DispositionCellsGui, EachEventWordShowsItsTypeChannelAndData)
{
    PELMORA_REQUIRE_GUI();
    TestSettings settings;
    OrgConfig& config = settings.Open();
    struct Case {
        int32_t event;
        const char *type, *channel, *data;
    };
    // The high byte's upper nibble gives the type, its lower nibble the channel counted from 1,
    // and the low byte the data. So 0x9F3C reads Note On, channel 16, data 60. Program changes
    // show their data plus one: 0xC004 reads 5 and 0xC17F reads 128. A word of 0 shows "(nothing)"
    // with an empty channel, and 0xE1 shows no type name.
    const Case cases[] = {{0xC004, "Cx Program Change", "1", "5"},
                          {0, "(nothing)", "", "0"},
                          {0x9F3C, "9x Note On", "16", "60"},
                          {0xB207, "Bx Controller", "3", "7"},
                          {0xE100, "", "2", "0"},
                          {0xC17F, "Cx Program Change", "2", "128"}};
    const int count = static_cast<int>(std::size(cases));
    for (int i = 0; i < count; ++i) {
        config.SetDispositionFile(i, wxString::Format("/organs/%d.disp", i));
        config.SetDispositionMidi(i, cases[i].event);
    }
    config.SetDispositionCount(count);
    DispoSettingsDlg dialog(nullptr);
    ASSERT_EQ(dialog.list->GetItemCount(), count);
    for (int i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.event);
        EXPECT_EQ(dialog.list->GetItemText(i, 1), c.type);
        EXPECT_EQ(dialog.list->GetItemText(i, 2), c.channel);
        EXPECT_EQ(dialog.list->GetItemText(i, 3), c.data);
    }
}

// Three entries, the middle one deleted, a file added twice with an event
// learnt for one of them: OK rewrites the list in row order and rebuilds the
// "&Instruments" menu.
TEST_F(DispositionsGui, OkStoresTheRowsInOrderAndRebuildsTheMenu)
{
    PELMORA_REQUIRE_GUI();
    OrgConfig& config = *g_orgConfig;
    const wxString files[3] = {"/a/one.disp", "/b/two.disp", "/c/three.disp"};
    for (int i = 0; i < 3; ++i) {
        config.SetDispositionFile(i, files[i]);
        // Only the third entry carries an event, so only that row's cells show one.
        config.SetDispositionMidi(i, i == 2 ? 0xC004 : 0);
    }
    config.SetDispositionCount(3);
    ScriptedMidiListen listen;
    // The answer the scripted MIDI listen gives, to be learnt for the row chosen at the end.
    listen.answer.event = 0x9130;
    // One file answer for each of the two clicks on add.
    prompt.ChooseFiles({"/d/four.pipes", "/d/four.pipes"});
    std::vector<wxString> thirdRow;
    bool startedOff = false, enabledBySelection = false;
    wxString title;
    wxSize size;
    RunCommand(OrgCmd::ModifyDispositions, {[&] {
                   auto* dialog = OpenDialog<DispoSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   title = dialog->GetTitle();
                   size = dialog->GetSize();
                   wxListCtrl* list = dialog->list;
                   ASSERT_EQ(list->GetItemCount(), 3);
                   for (int column = 0; column < 4; ++column)
                       thirdRow.push_back(list->GetItemText(2, column));
                   // With no row selected, Remove and Properties start disabled.
                   startedOff = !dialog->remove->IsEnabled() && !dialog->properties->IsEnabled();
                   list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                   // The selection reaches the dialog through the event queue, so events are
                   // pumped until Remove follows it.
                   PumpEventsUntil([&] { return dialog->remove->IsEnabled(); }, 2000);
                   enabledBySelection =
                       dialog->remove->IsEnabled() && dialog->properties->IsEnabled();
                   // Removing row 1 leaves one and three. The two adds then append four twice, at
                   // rows 2 and 3.
                   Click(dialog->remove);
                   Click(dialog->add);
                   Click(dialog->add);
                   // Properties on row 3, the second copy of four, opens the listen dialog. Its
                   // answer is stored for that row alone.
                   list->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                   Click(dialog->properties);
                   Click(dialog->FindWindow(wxID_OK));
               }});
    EXPECT_EQ(title, "Dispositions");
    EXPECT_EQ(size, wxSize(600, 400));
    EXPECT_EQ(thirdRow, (std::vector<wxString>{files[2], "Cx Program Change", "1", "5"}));
    EXPECT_TRUE(startedOff);
    EXPECT_TRUE(enabledBySelection);
    ASSERT_EQ(listen.runs.size(), 1u);
    EXPECT_EQ(listen.Last().title, "/d/four.pipes");
    EXPECT_EQ(listen.Last().kind, 2);
    // The row had no event yet, so the listen dialog starts from 0. Its kind is checked as 2.
    EXPECT_EQ(listen.Last().preset.event, 0);
    ASSERT_EQ(prompt.choosers.size(), 2u);
    EXPECT_EQ(prompt.choosers[0].title, "Select file");
    EXPECT_EQ(prompt.choosers[0].wildcard,
              "Loadable files (*.disp;*.pipes)|*.disp;*.pipes|Disposition files (*.disp)|*.disp|"
              "Pipes files (*.pipes)|*.pipes");
    EXPECT_EQ(Setting(settings, "Dispositions/Count"), "4");
    const wxString stored[4][2] = {{files[0], "0"},
                                   {files[2], wxString::Format("%d", 0xC004)},
                                   {"/d/four.pipes", "0"},
                                   {"/d/four.pipes", wxString::Format("%d", 0x9130)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(config.GetDispositionFile(i), stored[i][0]) << i;
        EXPECT_EQ(Setting(settings, wxString::Format("Dispositions/Organ%d.midi", i)), stored[i][1])
            << i;
    }
    // The menu counts as listing the new file if any item holds "four" or carries a submenu.
    wxMenu* menu = frame->GetMainMenu().GetInstrumentsMenu();
    bool listsFour = false;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetSubMenu() != nullptr || item->GetItemLabelText().Contains("four"))
            listsFour = true;
    EXPECT_TRUE(listsFour);
}

TEST_F(DispositionsGui, DeletingEntriesRemovesTheirKeysAndAnEmptyListStoresZero)
{
    PELMORA_REQUIRE_GUI();
    OrgConfig& config = *g_orgConfig;
    for (int i = 0; i < 3; ++i)
        config.SetDispositionFile(i, wxString::Format("/x%d/o.disp", i));
    config.SetDispositionCount(3);
    auto deleteRows = [&](int rows) {
        RunCommand(OrgCmd::ModifyDispositions, {[&, rows] {
                       auto* dialog = OpenDialog<DispoSettingsDlg>();
                       ASSERT_NE(dialog, nullptr);
                       for (int i = 0; i < rows; ++i) {
                           // Deleting one row removes row 1. Deleting two removes row 0 twice,
                           // which empties the two-row list left by the first call.
                           dialog->list->SetItemState(rows == 1 ? 1 : 0, wxLIST_STATE_SELECTED,
                                                      wxLIST_STATE_SELECTED);
                           Click(dialog->remove);
                       }
                       Click(dialog->FindWindow(wxID_OK));
                   }});
    };
    deleteRows(1);
    EXPECT_EQ(Setting(settings, "Dispositions/Count"), "2");
    // The rows close up, so the former third file becomes entry 1.
    EXPECT_EQ(config.GetDispositionFile(1), "/x2/o.disp");
    // The keys of the last index, now beyond the count, are removed rather than left stale.
    EXPECT_EQ(Setting(settings, "Dispositions/Organ2.file"), "<none>");
    EXPECT_EQ(Setting(settings, "Dispositions/Organ2.midi"), "<none>");
    deleteRows(2);
    EXPECT_EQ(Setting(settings, "Dispositions/Count"), "0");
    wxMenu* menu = frame->GetMainMenu().GetInstrumentsMenu();
    ASSERT_GE(menu->GetMenuItemCount(), 1u);
    // An empty list stores a count of 0, and the menu then shows a single placeholder item.
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "<no dispositions>");
}

TEST_F(DispositionsGui, CancelAfterAddingAndDeletingChangesNothing)
{
    PELMORA_REQUIRE_GUI();
    OrgConfig& config = *g_orgConfig;
    config.SetDispositionFile(0, "/a/one.disp");
    config.SetDispositionCount(1);
    // The menu is rebuilt from the one stored entry, so the counts compared after Cancel start
    // from it.
    frame->GetMainMenu().UpdateInstrumentsMenu();
    wxMenu* menu = frame->GetMainMenu().GetInstrumentsMenu();
    const size_t items = menu->GetMenuItemCount();
    const wxString first = menu->FindItemByPosition(0)->GetItemLabelText();
    settings.Store().ClearLog();
    prompt.ChooseFiles({"/d/four.pipes"});
    RunCommand(OrgCmd::ModifyDispositions, {[&] {
                   auto* dialog = OpenDialog<DispoSettingsDlg>();
                   ASSERT_NE(dialog, nullptr);
                   Click(dialog->add);
                   dialog->list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                   Click(dialog->remove);
                   // The added row and the removed first row cancel out, leaving one row in the
                   // dialog.
                   EXPECT_EQ(dialog->list->GetItemCount(), 1);
                   Click(dialog->FindWindow(wxID_CANCEL));
               }});
    // Cancel writes nothing, and the menu keeps its items and its first label.
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_EQ(menu->GetMenuItemCount(), items);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), first);
}

} // namespace
