// The event wiring of the coupler window and the bitmap panel windows on the
// real main frame: one table of events sent to the real windows of an organ
// with one skin panel and one plain panel, the "Couplers" window open.
#include "ExTestSupport.h"
#include "app/OrgFrame.h"
#include "console/OrgSetzer.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/PelmorPanel.h"
#include "console/SubFrame.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgCoupler.h"
#include "support/EventPump.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using ex_test::Block;
using ex_test::PanelFiles;

namespace {

// Fixture: an organ with a worked console and two couplers on manual 1, the real main frame, a
// skin panel and a plain panel, and the Couplers window. Menu ids reaching the frame and each
// panel are recorded.
class PanelWiringGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        files = std::make_unique<PanelFiles>();
        files->organ.AddWorkedConsole();
        files->organ.AddCoupler(1, "I 1");
        files->organ.AddCoupler(1, "I 2");
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        // This Bind handler runs before the frame's own handling. Skip lets that handling still
        // happen after the id is recorded.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            atFrame.push_back(e.GetId());
            e.Skip();
        });
        OrgFile& organ = *files->organ;
        skin = PanelWindows(organ).AddPanel();
        skin->skinName = "Skin";
        plain = PanelWindows(organ).AddPanel();
        for (ExFrame* panel : {skin, plain}) {
            // A 900x600 background. The "Original size" row expects exactly this size back.
            panel->panel->background = Block(900, 600, *wxBLUE);
            panel->panel->ApplyBackgroundSize();
            // The binding is on the inner panel and tags each id with its window, so a command
            // sent to one panel cannot be credited to the other.
            panel->panel->Bind(wxEVT_MENU, [this, panel](wxCommandEvent& e) {
                atPanel.push_back((panel == skin ? "skin " : "plain ") + std::to_string(e.GetId()));
                e.Skip();
            });
        }
        ShowCouplerFrame(frame);
        couplers = GetCouplerFrame();
    }
    void TearDown() override
    {
        // Called again while the Couplers window still exists, so that it is gone before the frame
        // is destroyed.
        if (GetCouplerFrame())
            ShowCouplerFrame(frame);
        // The panel windows are released while the organ they belong to still exists.
        if (files)
            PanelWindows(*files->organ).Release();
        if (GetMainFrame() != nullptr) {
            // wxWidgets deletes top-level windows after Destroy at idle time, so events are pumped
            // until the main frame is gone, with a limit of 5000.
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        // The organ files go last, after every window that used them.
        files.reset();
    }

    static void Command(wxWindow* window, int id)
    {
        // The event is handled synchronously through the window's handler chain, as a menu
        // selection would be.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void Key(wxWindow* window, wxEventType type, int code)
    {
        wxKeyEvent key(type);
        key.m_keyCode = code;
        key.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(key);
    }
    int HeldKeys() const
    {
        // Counts the keys of manual 1 whose state is not zero. The key rows expect 1 after a press
        // and 0 after a release.
        const OrgManual& manual = files->organ->Manuals[1];
        return static_cast<int>(std::count_if(std::begin(manual.keyStates), std::end(manual.keyStates),
                                              [](int16_t s) { return s != 0; }));
    }

    TestSettings settings;
    std::unique_ptr<PanelFiles> files;
    OrgFrame* frame = nullptr;
    ExFrame* skin = nullptr;
    ExFrame* plain = nullptr;
    CouplerFrame* couplers = nullptr;
    std::vector<int> atFrame;
    std::vector<std::string> atPanel;
};

// The rows run in order and share state. Each release undoes the press before it, and "Original
// size" restores the size that "Fit to screen" changed.
TEST_F(PanelWiringGui, EventsReachTheirHandlers)
{
    ASSERT_NE(couplers, nullptr);
    OrgFile& organ = *files->organ;
    // The client area of display 0 is the area the fitted panel must lie inside.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    struct Row {
        const char* what;
        std::function<void()> send;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"toggle 201 switches manual 1's coupler 1",
         [&] {
             wxToggleButton* button = couplers->GetButton(1, 1);
             ASSERT_NE(button, nullptr);
             // Button ids are 100 + manual * 100 + coupler, so manual 1's coupler 1 gets 201.
             ASSERT_EQ(button->GetId(), 100 + 1 * 100 + 1);
             // SetValue sends no event in wxWidgets, so the toggle event is built by hand.
             // SetInt(1) gives it the pressed state.
             button->SetValue(true);
             wxCommandEvent press(wxEVT_TOGGLEBUTTON, button->GetId());
             press.SetInt(1);
             press.SetEventObject(button);
             button->GetEventHandler()->ProcessEvent(press);
         },
         [&] { EXPECT_TRUE(organ.Manuals[1].couplers[1]->IsOnBit()); }},
        {"key down in the coupler window plays", [&] { Key(couplers, wxEVT_KEY_DOWN, WXK_F1); },
         [&] { EXPECT_EQ(HeldKeys(), 1); }},
        {"key up in the coupler window releases", [&] { Key(couplers, wxEVT_KEY_UP, WXK_F1); },
         [&] { EXPECT_EQ(HeldKeys(), 0); }},
        // A click can give the keyboard to one of the Setzer's digit fields.
        {"key down on a digit field of the toolbar's Setzer plays",
         [&] {
             ASSERT_NE(GetSetzer(), nullptr);
             ASSERT_FALSE(GetSetzer()->GetChildren().empty());
             // The first child of the Setzer is taken as the digit field. F2 is pressed here and
             // released on another window in the next row.
             Key(GetSetzer()->GetChildren()[0], wxEVT_KEY_DOWN, WXK_F2);
         },
         [&] { EXPECT_EQ(HeldKeys(), 1); }},
        {"key up on the toolbar's Panic button releases",
         [&] {
             // The Panic button is found by its command id. The F2 released on it ends the note
             // pressed through the Setzer.
             wxWindow* panic = frame->FindWindow(OrgCmd::Panic);
             ASSERT_NE(panic, nullptr);
             Key(panic, wxEVT_KEY_UP, WXK_F2);
         },
         [&] { EXPECT_EQ(HeldKeys(), 0); }},
        {"a vetoable close hides the plain panel",
         [&] {
             plain->Show();
             // Cleared first so that the check sees the close itself set the flag.
             organ.SettingsModified = false;
             // A vetoed close returns false. The panel is hidden but stays in the list, so the
             // count is still 2.
             EXPECT_FALSE(plain->Close());
         },
         [&] {
             EXPECT_FALSE(plain->IsShown());
             EXPECT_TRUE(organ.SettingsModified);
             EXPECT_EQ(PanelWindows(organ).Count(), 2);
         }},
        {"Fit to screen fits the plain panel to the screen",
         [&] {
             // Starting at the picture's size means any change of size shows the fit acted.
             plain->SetSize(100, 50, 900, 600);
             Command(plain, OrgCmd::ZoomFit);
         },
         [&] {
             EXPECT_NE(plain->GetSize(), wxSize(900, 600));
             EXPECT_TRUE(screen.Contains(plain->GetRect()));
         }},
        {"Original size gives it its picture's size", [&] { Command(plain, OrgCmd::ZoomOriginal); },
         [&] { EXPECT_EQ(plain->GetSize(), wxSize(900, 600)); }},
        {"Setzer +1 on the plain panel is ignored",
         [&] {
             atFrame.clear();
             Command(plain, OrgCmd::SetzerPlus1);
         },
         [&] { EXPECT_TRUE(atFrame.empty()); }},
        {"Setzer +1 on the skin panel steps the Setzer through the main frame",
         [&] {
             atFrame.clear();
             ASSERT_NE(GetSetzer(), nullptr);
             // Sets the Setzer to 3, so one step through the main frame should give 4.
             GetSetzer()->SetNumber(3, true);
             Command(skin, OrgCmd::SetzerPlus1);
         },
         [&] {
             EXPECT_EQ(atFrame, std::vector<int>{OrgCmd::SetzerPlus1});
             EXPECT_EQ(GetSetzer()->GetNumber(), 4);
         }},
        {"1000 to 1005 reach the panel",
         [&] {
             atPanel.clear();
             // Ids 1000 to 1005 go to the plain panel and 1003 also to the skin panel. Each id is
             // recorded with the window it reached.
             for (int id = 1000; id <= 1005; ++id)
                 Command(plain, id);
             Command(skin, 1003);
         },
         [&] {
             EXPECT_EQ(atPanel, (std::vector<std::string>{"plain 1000", "plain 1001", "plain 1002", "plain 1003",
                                                           "plain 1004", "plain 1005", "skin 1003"}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.send();
        row.check();
    }
}

TEST_F(PanelWiringGui, ShowingAPanelAsTheMainViewEndsTheDividedView)
{
    PelmorPanel* console = GetMainPanel();
    ASSERT_NE(console, nullptr);
    // The console is rebuilt before the divided view is set, and the check that follows requires
    // sub frame 0 to exist afterwards.
    console->RebuildConsole();
    console->SetDividedScreen(1);
    ASSERT_NE(console->SubFrames[0], nullptr);
    // Index -1 here ends the divided view. The view mode, sub frame 0 and the organ's PanelMode
    // all go back to 0.
    frame->ShowPanel(-1);
    EXPECT_EQ(console->ViewMode, 0);
    EXPECT_EQ(console->SubFrames[0], nullptr);
    EXPECT_EQ(files->organ->PanelMode, 0);
}

} // namespace
