// The Setzer and crescendo grid dialogs over the real frame and the loaded
// demo organ: a click in either reaches the per-organ user settings file
// through the frame's save timer.
#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"

#include "console/CrescendoDlg.h"
#include "combination/OrgRegSet.h"
#include "console/SetzerDlg.h"
#include "console/SetzerFrame.h"
#include "console/CouplerFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgStop.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

namespace {

class DemoDialogsGui : public DemoFrameTest {
protected:
    // The text of the organ's user settings file, empty before it exists.
    wxString UserFile() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(userDir, &files, "*.user");
        wxString text;
        if (files.size() == 1)
            wxFFile(files[0]).ReadAll(&text);
        return text;
    }

    // Clicks the grid a pixel into row `row`, column 1, then OK.
    template <typename Dialog> static std::vector<std::function<void()>> ClickThenOk(Dialog* (*open)(), int row)
    {
        return {[open, row] {
                    CombinationGridDlg* dlg = open();
                    ASSERT_NE(dlg, nullptr);
                    wxMouseEvent click(wxEVT_LEFT_DOWN);
                    click.m_x = 3;
                    click.m_y = dlg->GetRowTops()[row] + 1;
                    dlg->GetGridCtrl()->GetEventHandler()->ProcessEvent(click);
                },
                [open] {
                    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
                    wxWindow* ok = open()->FindWindow(wxID_OK);
                    press.SetEventObject(ok);
                    ok->GetEventHandler()->ProcessEvent(press);
                }};
    }

};

TEST_F(DemoDialogsGui, SetzerClickReachesTheUserFile)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ScopedFakeClock time;
    OrgFrameGeneral* general = theOrgan->GetCombination(1);
    ASSERT_NE(general, nullptr);
    const uint64_t before = general->stopMasks[theOrgan->FirstManual];
    QueueModalSteps(ClickThenOk(&GetSetzerDlg, 1)); // the first manual's first stop
    EXPECT_EQ(ShowSetzerDlg(frame), wxID_OK);
    EXPECT_EQ(general->stopMasks[theOrgan->FirstManual], before ^ 1u);
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    time.clock.Advance(2999);
    frame->CheckSaveTimer();
    EXPECT_TRUE(theOrgan->SettingsModified);
    time.clock.Advance(1);
    frame->CheckSaveTimer();
    EXPECT_FALSE(theOrgan->SettingsModified);
    const wxString saved = UserFile();
    EXPECT_NE(saved.Find(general->SettingsSectionName(wxEmptyString)), wxNOT_FOUND) << saved;
}

TEST_F(DemoDialogsGui, CrescendoClickReachesTheUserFile)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ScopedFakeClock time;
    QueueModalSteps(ClickThenOk(&GetCrescDlg, 1));
    EXPECT_TRUE(ShowCrescendoDlg(frame));
    EXPECT_EQ(theOrgan->Manuals[theOrgan->FirstManual].stops[0]->crescendoMask, 0xFFFFFFFFu);
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    const wxString saved = UserFile();
    EXPECT_TRUE(saved.Contains("CrBits") || saved.Contains("CrescBits")) << saved;
}

} // namespace

namespace {

// What a menu click delivers: the command event processed by the frame.
void RunMenu(OrgFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

// Presses the dialog's OK button once `open` answers it.
template <typename Dialog> std::vector<std::function<void()>> PressOk(Dialog* (*open)(), bool* seen)
{
    return {[open, seen] {
        Dialog* dlg = open();
        *seen = dlg != nullptr;
        ASSERT_NE(dlg, nullptr);
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        wxWindow* ok = dlg->FindWindow(wxID_OK);
        press.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(press);
    }};
}

} // namespace

// The menu's window commands open the real windows: the Setzer window and the
// "Couplers" window toggle, the Setzer and crescendo grids run modally.
TEST_F(DemoDialogsGui, MenuCommandsOpenTheirWindows)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    RunMenu(frame, OrgCmd::SetzerPanel);
    EXPECT_TRUE(IsSetzerFrameOpen());
    RunMenu(frame, OrgCmd::SetzerPanel);
    EXPECT_FALSE(IsSetzerFrameOpen());

    RunMenu(frame, OrgCmd::CouplerSettings);
    ASSERT_NE(GetCouplerFrame(), nullptr);
    EXPECT_TRUE(GetCouplerFrame()->IsShown());
    RunMenu(frame, OrgCmd::CouplerSettings);
    EXPECT_EQ(GetCouplerFrame(), nullptr);

    bool seen = false;
    QueueModalSteps(PressOk(&GetSetzerDlg, &seen));
    RunMenu(frame, OrgCmd::SetzerSettings);
    EXPECT_TRUE(seen);
    EXPECT_EQ(GetSetzerDlg(), nullptr);

    seen = false;
    QueueModalSteps(PressOk(&GetCrescDlg, &seen));
    RunMenu(frame, OrgCmd::CrescSettings);
    EXPECT_TRUE(seen);
    EXPECT_EQ(GetCrescDlg(), nullptr);
}

// With the demo's user settings as tools/run.sh writes them, a load draws
// the demo's small main registration: the Setzer on the toolbar recalls
// number 0.
TEST_F(DemoDialogsGui, LoadDrawsTheDemoMainRegistration)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // The first load stored its window positions; saved at the unload, they
    // would replace the file written here.
    frame->StopSaveTimer();
    theOrgan->SettingsModified = false;
    bool written = false;
    std::string error;
    ASSERT_TRUE(testdata::WriteDemoUserSettings(userDir.ToStdString(), written, error)) << error;
    ASSERT_TRUE(frame->LoadOrgan(wxString::FromUTF8(dir.File("demo/Demo.disp")), false));
    struct Expect {
        int manual, stop;
        bool on;
    };
    for (const Expect& e : {Expect{0, 0, true}, Expect{0, 1, false}, Expect{1, 0, true}, Expect{1, 2, false},
                            Expect{2, 0, false}, Expect{2, 1, true}})
        EXPECT_EQ(theOrgan->Manuals[e.manual].stops[e.stop]->IsOn(), e.on) << e.manual << "/" << e.stop;
}
