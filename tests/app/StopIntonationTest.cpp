// The stop intonation dialog in the running program: opened by command 7291
// on the demo organ, and what OK leaves in the organ's user settings.
#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"

#include "files/OrgFile.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "intonation/Inton2Dlg.h"
#include "model/ConsolePanelLink.h"
#include "model/ControlDialogRunner.h"
#include "files/MakeUserFilePath.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "console/PelmorPanel.h"
#include "support/DemoOrganCopy.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"
#include "support/PopupMenuPick.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <functional>
#include <memory>

namespace {

// The intonation dialog that is open now, if any.
Inton2Dlg* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<Inton2Dlg*>(w))
            if (dlg->IsModal())
                return dlg;
    return nullptr;
}

// Runs `check` on the intonation dialog once it is open (within the modal
// loop that shows it), then closes it with `button`. `seen` tells whether it
// opened at all; the bound only keeps a broken test from hanging.
void WhenDialogOpens(std::function<void(Inton2Dlg&)> check, int button, bool* seen, int triesLeft = 2000)
{
    wxTheApp->CallAfter([check, button, seen, triesLeft] {
        Inton2Dlg* dlg = OpenDialog();
        if (!dlg) {
            if (triesLeft > 0)
                WhenDialogOpens(check, button, seen, triesLeft - 1);
            return;
        }
        *seen = true;
        check(*dlg);
        if (dlg->IsModal())
            dlg->EndModal(button);
    });
}

// A value change as the user makes it, on the slider or the spin box `id`.
void Move(wxWindow& dlg, int id, int value)
{
    if (dynamic_cast<wxSlider*>(dlg.FindWindow(id)))
        SendSlider(&dlg, id, value);
    else
        SendSpin(&dlg, id, value);
}

class StopIntonationInputGui : public DemoFrameTest {
protected:
    // What the frame gets for a command id: the command event itself.
    void RunCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        InstallStopIntonationDialog();
    }
};

TEST_F(StopIntonationInputGui, OkKeepsTheVoicingAndTheUserFileHasItThreeSecondsLater)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    ScopedFakeClock time;
    frame->StopSaveTimer();
    theOrgan->SettingsModified = false;
    OrgStop& stop = *theOrgan->Manuals[0].stops[0];
    theOrgan->TuneSystem = 2;
    bool seen = false;
    WhenDialogOpens(
        [&](Inton2Dlg& dlg) {
            Move(dlg, 215, 77);   // pipe 1's volume
            Move(dlg, 471, 0);    // pipe 1's pan
            Move(dlg, 727, -35);  // pipe 1's pitch
            Move(dlg, 983, 12);   // pipe 1's filter
            Move(dlg, 106, 90);   // the stop's volume
            Move(dlg, 108, 15);   // the stop's pitch
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dlg.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
        },
        wxID_OK, &seen);
    RunCommand(OrgCmd::ObjectIntonation);
    ASSERT_TRUE(seen);
    EXPECT_EQ(stop.PipeVolume[1], 77);
    EXPECT_EQ(theOrgan->TuneSystem, 0);
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    EXPECT_FALSE(theOrgan->SettingsModified);
    wxString saved;
    ASSERT_TRUE(wxFFile(MakeUserFilePath(demoPath)).ReadAll(&saved));
    // The file may use the short form of the keys.
    for (const wxString& key : {wxString("=77"), DispKey(DK_StopVolume) + "=90", DispKey(DK_StopPitch) + "=15",
                                wxString("=-35"), wxString("=12")})
        EXPECT_TRUE(saved.Contains(key)) << key;
}

TEST_F(StopIntonationInputGui, ARightClickOnAStopAndItsIntonationEntryOpenTheDialogOnThatStop)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    // The Great's first stop: not the pedal's, which command 7291 would open.
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    const OrgRect16 r = stop.GetRect();
    ASSERT_GT(r.width, 1) << "the stop is on the console";
    const wxPoint centre(r.x + r.width / 2 + panel->ConsoleOrigin.x,
                         r.y + r.height / 2 + panel->ConsoleOrigin.y);

    bool seen = false;
    int pipes = 0;
    bool named = false;
    PopupMenuPick pick("&Intonation...", [&] {
        WhenDialogOpens(
            [&](Inton2Dlg& dlg) {
                pipes = dlg.PipeCount();
                for (wxWindow* child : dlg.GetChildren())
                    if (auto* text = dynamic_cast<wxStaticText*>(child))
                        named = named || text->GetLabel() == stop.name;
            },
            wxID_CANCEL, &seen);
    });
    ASSERT_TRUE(ClickThroughDisplay(*panel, centre, [&] { return seen; }, wxMOUSE_BTN_RIGHT))
        << "menu opened: " << pick.Opened();
    EXPECT_TRUE(pick.Picked());
    EXPECT_EQ(pick.Labels(), (std::vector<wxString>{"&MIDI settings...", "&Shortcut...",
                                                    "&Intonation..."}));
    EXPECT_EQ(pipes, int(stop.NumberOfLogicalPipes)) << "the dialog of the Great's stop";
    EXPECT_TRUE(named) << stop.name;
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(StopIntonationInputGui, Command7291OpensNothingWithoutAStopOfManualZero)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    struct Recorder : ControlDialogRunner {
        int runs = 0;
        void RunStopIntonation(wxWindow*, int, int) override { ++runs; }
    } recorder;
    SetControlDialogRunner(&recorder);
    // An organ without a pedal stop.
    auto pedalStops = std::move(theOrgan->Manuals[0].stops);
    RunCommand(OrgCmd::ObjectIntonation);
    EXPECT_EQ(recorder.runs, 0);
    theOrgan->Manuals[0].stops = std::move(pedalStops);
    RunCommand(OrgCmd::ObjectIntonation);
    EXPECT_EQ(recorder.runs, 1);
    // No organ at all.
    frame->CloseOrgan();
    RunCommand(OrgCmd::ObjectIntonation);
    EXPECT_EQ(recorder.runs, 1);
    SetControlDialogRunner(nullptr);
}

} // namespace

