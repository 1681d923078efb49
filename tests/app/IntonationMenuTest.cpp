// "&Intonation..." on the real frame with the demo organ: the program's own
// notebook opens over the frame, shows the organ's figures, and what OK keeps
// reaches the user file; Cancel leaves nothing behind. The main volume is
// also typed and stepped with keys through the display.
#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"
#include "app/AppFrameDialogs.h"
#include "console/CouplerFrame.h"
#include "console/FrameDialogs.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "intonation/IntonationDlg.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Fixture for the demo organ's frame that installs the program's own dialogs and starts each test
// with no save pending, so flag and timer checks see only what the command does.
class IntonationMenu : public DemoFrameTest {
protected:
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        // Without the program's own dialogs the Intonation command would not open the real
        // notebook; TearDown sets this back to null.
        SetFrameDialogs(&AppFrameDialogs());
        // Only touches the frame and organ when the base setup got that far, so a failed load
        // reports its own failure instead of crashing here.
        if (!HasFatalFailure() && frame != nullptr && theOrgan != nullptr) {
            frame->StopSaveTimer();
            theOrgan->SettingsModified = false;
        }
    }
    void TearDown() override
    {
        // The dialogs are cleared before the base teardown removes the frame, so nothing is left
        // pointing at the program's dialogs afterwards.
        SetFrameDialogs(nullptr);
        DemoFrameTest::TearDown();
    }
    // The steps are queued before the menu event is sent, since the dialog it opens is modal and
    // the steps must run while it is up; each step gets the open dialog from OpenModalDialog.
    void RunCommand(std::vector<std::function<void()>> steps)
    {
        QueueModalSteps(std::move(steps));
        wxCommandEvent command(wxEVT_MENU, OrgCmd::Intonation);
        frame->ProcessWindowEvent(command);
    }
    // Gives empty text unless exactly one ".user" file is in userDir, so no file, or more than
    // one, makes the later Contains checks fail.
    wxString UserFile() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(userDir, &files, "*.user");
        wxString text;
        if (files.size() == 1)
            wxFFile(files[0]).ReadAll(&text);
        return text;
    }
    // The first coupler of the demo organ's manuals that the console does
    // not show, with its manual; null when there is none.
    static OrgCoupler* ExtraCoupler(int& manual)
    {
        // The manual argument is left at the coupler's manual; when nothing is found it ends one
        // past LastManual and must not be used.
        for (manual = theOrgan->FirstManual; manual <= theOrgan->LastManual; ++manual)
            for (const auto& coupler : theOrgan->Manuals[manual].couplers)
                if (coupler && !coupler->displayed)
                    return coupler.get();
        return nullptr;
    }
    // The coupler window's shown buttons as their labels.
    static std::vector<wxString> CouplerButtons()
    {
        std::vector<wxString> labels;
        // The lambda calls itself through the std::function it is stored in, visiting every
        // descendant depth first.
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            // Hidden toggle buttons are skipped, so a coupler counts only while its button is
            // actually shown.
            if (auto* button = dynamic_cast<wxToggleButton*>(w); button && button->IsShown())
                labels.push_back(button->GetLabel());
            for (wxWindow* child : w->GetChildren())
                walk(child);
        };
        if (GetCouplerFrame() != nullptr)
            walk(GetCouplerFrame());
        return labels;
    }

    OrgSound engine; // the command asks for a sound engine; none plays here
};

using IntonationMenuGui = IntonationMenu;

TEST_F(IntonationMenuGui, OpensTheNotebookAndOkKeepsTheValuesForTheUserFile)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ScopedFakeClock time;
    // A nonzero tuning-system mark, so that OK clearing it to 0 can be seen.
    theOrgan->TuneSystem = 2;
    int manuals = 0, stops = 0;
    // FirstManual to LastManual is inclusive, so with 1 and 3 the count is 3 manuals, with their
    // stops added up.
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m, ++manuals)
        stops += static_cast<int>(theOrgan->Manuals[m].stops.size());

    std::vector<wxString> pages, figures;
    wxWindow* parent = nullptr;
    RunCommand({[&] {
        auto* dialog = dynamic_cast<IntonationDlg*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        parent = dialog->GetParent();
        for (size_t i = 0; i < dialog->Book()->GetPageCount(); ++i)
            pages.push_back(dialog->Book()->GetPageText(i));
        // Static texts are kept in child order, and the checks below rely on that order: index 0
        // manuals, 1 windchests, 4 stops.
        for (wxWindow* child : dialog->Book()->GetPage(0)->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                figures.push_back(text->GetLabel());
        SendSpin(dialog, IntonationDlg::IdVolumeAdjust, 150);
        // The grid's first pipe of the first stop shown, accepted as a cell.
        wxGrid* grid = dialog->PipeGrid();
        // SetCellValue raises no grid event, so the cell-changed event for row 0, column 2 is sent
        // by hand to make the dialog take the new pitch.
        grid->SetCellValue(0, 2, "37");
        wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, 0, 2);
        grid->GetEventHandler()->ProcessEvent(changed);
        SendButton(dialog, wxID_OK);
    }});
    // at(0) throws when the first manual has no stop, which fails the test instead of reading past
    // the end.
    const OrgStop& firstStop = *theOrgan->Manuals[theOrgan->FirstManual].stops.at(0);
    EXPECT_EQ(firstStop.PipePitch.at(0), 37);
    EXPECT_EQ(parent, frame);
    EXPECT_EQ(pages, (std::vector<wxString>{"Disposition", "Manuals", "Windchests", "Enclosures",
                                            "Tremulants", "Intonation"}));
    // Nine figures at least, so the indices read below exist.
    ASSERT_GE(figures.size(), 9u);
    EXPECT_EQ(figures[0], wxString::Format("%d manuals", manuals));
    EXPECT_EQ(figures[1], wxString::Format("%d windchests", theOrgan->NumberOfWindchestGroups));
    EXPECT_EQ(figures[4], wxString::Format("%d stops", stops));
    EXPECT_EQ(theOrgan->VolumeAdjust, 150);
    EXPECT_EQ(theOrgan->TuneSystem, 0) << "OK clears the tuning-system mark";
    EXPECT_TRUE(theOrgan->SettingsModified);
    // The save must happen exactly at 3000 on the fake clock: still pending at 2999, done after
    // one more.
    time.clock.Advance(2999);
    frame->CheckSaveTimer();
    EXPECT_TRUE(theOrgan->SettingsModified);
    time.clock.Advance(1);
    frame->CheckSaveTimer();
    EXPECT_FALSE(theOrgan->SettingsModified);
    const wxString saved = UserFile();
    // Either key spelling is accepted for the saved volume; the pitch check below does the same.
    EXPECT_TRUE(saved.Contains("VolumeAdjust=150") || saved.Contains("VolAdj=150")) << saved;
    EXPECT_TRUE(saved.Contains("PipePitch001=37") || saved.Contains("Pit1=37")) << saved;

    // Cancel: the value goes back and nothing is marked for saving.
    RunCommand({[&] {
        // Both calls get the same open dialog: the spin changes to 300 and Cancel then has to undo
        // it.
        SendSpin(OpenModalDialog(), IntonationDlg::IdVolumeAdjust, 300);
        SendButton(OpenModalDialog(), wxID_CANCEL);
    }});
    // 150 is the value kept by the earlier OK, not the 300 typed before Cancel.
    EXPECT_EQ(theOrgan->VolumeAdjust, 150);
    EXPECT_FALSE(theOrgan->SettingsModified);
    // Cancel must not start the save timer as well as leave the flag clear.
    EXPECT_FALSE(frame->IsSaveTimerRunning());
}

TEST_F(IntonationMenuGui, AnUncheckedCouplerLeavesTheOpenCouplerWindowOnlyAfterOk)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    int manual = 0;
    OrgCoupler* coupler = ExtraCoupler(manual);
    // With every coupler already on the console, the first one of the first manual is taken off it
    // so the dialog has one to uncheck.
    if (coupler == nullptr) {
        // Every coupler on the console: take one off it for the test.
        manual = theOrgan->FirstManual;
        ASSERT_FALSE(theOrgan->Manuals[manual].couplers.empty());
        coupler = theOrgan->Manuals[manual].couplers[0].get();
        coupler->displayed = false;
    }
    // The coupler starts unhidden so its button shows and can then go away.
    coupler->hidden = false;
    ShowCouplerFrame(frame);
    ASSERT_NE(GetCouplerFrame(), nullptr);
    // Rebuilds the buttons after the flags were changed above, so before counts the coupler's
    // button.
    GetCouplerFrame()->UpdateAll();
    const wxString label = coupler->GetPlainName();
    // Counts buttons by label, so a coupler sharing its name with another button counts more than
    // once; the checks compare counts, not presence.
    const auto shown = [&] {
        const std::vector<wxString> buttons = CouplerButtons();
        return std::count(buttons.begin(), buttons.end(), label);
    };
    const auto before = shown();
    ASSERT_GT(before, 0) << label;

    // Unchecks the coupler's item on its manual's entry.
    const auto uncheck = [&] {
        wxWindow* dialog = OpenModalDialog();
        // The choice index is zero-based, counted from FirstManual.
        SendChoice(dialog, IntonationDlg::IdManualChoice, manual - theOrgan->FirstManual);
        auto* list =
            dynamic_cast<wxCheckListBox*>(dialog->FindWindow(IntonationDlg::IdCouplerList));
        ASSERT_NE(list, nullptr);
        const int item = list->FindString(label);
        ASSERT_NE(item, wxNOT_FOUND);
        // Check changes the box without raising an event, so the toggle event is built and sent by
        // hand with the item and its list.
        list->Check(static_cast<unsigned>(item), false);
        wxCommandEvent toggled(wxEVT_CHECKLISTBOX, IntonationDlg::IdCouplerList);
        toggled.SetInt(item);
        toggled.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(toggled);
    };
    // Uncheck and Cancel are separate queued steps, each taking the dialog afresh.
    RunCommand({uncheck, [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
    EXPECT_FALSE(coupler->hidden) << "Cancel puts the flag back";
    EXPECT_EQ(shown(), before) << "and leaves the window as it was";
    RunCommand({uncheck, [] { SendButton(OpenModalDialog(), wxID_OK); }});
    EXPECT_TRUE(coupler->hidden);
    // One button fewer shows that OK hid the coupler and rebuilt the window.
    EXPECT_EQ(shown(), before - 1) << "OK rebuilds the coupler window";
    ShowCouplerFrame(frame); // closes it
    // OK marked the settings modified, so the save timer is stopped before the fixture goes.
    frame->StopSaveTimer();
}

// Keys typed into "Main vol: " and the Up key, through the display.
using IntonationMenuInputGui = IntonationMenu;

TEST_F(IntonationMenuInputGui, MainVolumeFollowsTypedAndSteppedKeys)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // A known starting volume, which the last check expects to find again.
    theOrgan->VolumeAdjust = 100;
    {
        // A plain shown dialog, not modal, destroyed at the end of this block without OK.
        IntonationDlg dialog(frame);
        dialog.Show();
        auto* spin = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(IntonationDlg::IdVolumeAdjust));
        ASSERT_NE(spin, nullptr);
        ASSERT_TRUE(PumpUntilShown(dialog));
        // The display gives keys to the window under the pointer, the
        // dialog to its focused control.
        dialog.Raise();
        spin->SetFocus();
        wxUIActionSimulator sim;
        // The point is 8 pixels in from the spin's left edge and halfway down, on its text.
        const wxPoint onSpin = spin->GetScreenPosition() + wxPoint(8, spin->GetSize().y / 2);
        sim.MouseMove(onSpin);
        ASSERT_TRUE(PumpUntilPointerAt(onSpin));
        ASSERT_TRUE(PumpUntilSettled());
        // Replaces the text: to its end, three characters back, then "150".
        sim.Char(WXK_END);
        for (int i = 0; i < 3; ++i)
            sim.Char(WXK_BACK);
        sim.Text("150");
        EXPECT_TRUE(PumpEventsUntil([] { return theOrgan->VolumeAdjust == 150; }, 5000))
            << theOrgan->VolumeAdjust;
        // Up steps the spin by one, 150 to 151.
        sim.Char(WXK_UP);
        EXPECT_TRUE(PumpEventsUntil([] { return theOrgan->VolumeAdjust == 151; }, 5000))
            << theOrgan->VolumeAdjust;
        EXPECT_EQ(spin->GetValue(), 151);
        dialog.Hide();
    }
    EXPECT_EQ(theOrgan->VolumeAdjust, 100) << "the dialog went without OK";
}

} // namespace
