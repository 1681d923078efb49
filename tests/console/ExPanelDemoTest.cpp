// A bitmap panel end to end: the demo organ with a plain panel added to its
// disposition, loaded through the main frame's real load path.
#include "ExTestSupport.h"
#include "app/OrgFrame.h"
#include "console/ExFrame.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgStop.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <DemoOrgan.h>
#include <gtest/gtest.h>
#include <wx/app.h>

namespace {

// Each test gets fresh user settings, its own copy of the demo organ with one panel added to the
// disposition, and a shown main frame with no organ loaded yet.
class ExPanelDemoGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // UserPath is set before Open, so the settings the test saves, such as the panel's place,
        // go into the temporary folder.
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0);
        // Questions from the program go to the scripted prompt; Load shows the first one if
        // loading fails.
        SetPrompt(&prompt);
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        path = wxString::FromUTF8(demo.dispPath);
        // The disposition is edited before the frame exists, so its first load already sees the
        // panel.
        AddPanel();
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
    }
    void TearDown() override
    {
        // The frame's destruction is deferred, so events are pumped until it is gone, for at most
        // 5000 ms, before the prompt is detached.
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        SetPrompt(nullptr);
    }

    // A 600 x 400 background and two knobs, linked to the Great's Principal
    // (stop 3) and the Swell's Gedackt (stop 6), shown.
    void AddPanel()
    {
        // WritePicture writes PNGs, which needs the PNG handler registered.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // The trailing separator lets the picture names be appended directly.
        const wxString folder = wxString::FromUTF8(dir.File("demo/panel/"));
        ex_test::PanelFiles::WritePicture(folder + "bg.png", 600, 400, *wxBLUE);
        ex_test::PanelFiles::WritePicture(folder + "off.png", 40, 40, *wxLIGHT_GREY);
        ex_test::PanelFiles::WritePicture(folder + "on.png", 40, 40, *wxRED);
        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(path));
        // NPanels 1 makes the loader read the group Panel1.
        disp.SetValue("Main", "NPanels", "1");
        // Each knob shows off.png or on.png at the same place, with the second picture placed the
        // same as the first. Ctrl1 and Ctrl2 link the knobs to stops. Only the width is given,
        // while the test still expects the frame to be 600 x 400.
        const char* const keys[][2] = {
            {"Name", "Demo panel"}, {"BgFile", "panel/bg.png"}, {"NObj", "2"},
            {"Obj1File1", "panel/off.png"}, {"Obj1File2", "panel/on.png"},
            {"Obj1X1", "100"}, {"Obj1Y1", "100"}, {"Obj1X2", "100"}, {"Obj1Y2", "100"},
            {"Ctrl1", "S3"},
            {"Obj2File1", "panel/off.png"}, {"Obj2File2", "panel/on.png"},
            {"Obj2X1", "200"}, {"Obj2Y1", "100"}, {"Obj2X2", "200"}, {"Obj2Y2", "100"},
            {"Ctrl2", "S6"}, {"X", "40"}, {"Y", "30"}, {"W", "600"}, {"Show", "Y"},
        };
        for (const auto& kv : keys)
            disp.SetValue("Panel1", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(path));
    }
    void Load()
    {
        ASSERT_TRUE(frame->LoadOrgan(path, false))
            << (prompt.asked.empty() ? wxString() : prompt.asked[0].message);
        ASSERT_NE(theOrgan, nullptr);
        // Exactly one panel window must exist, and panelFrame is reset to it on every load.
        ASSERT_EQ(PanelWindows(*theOrgan).Count(), 1);
        panelFrame = PanelWindows(*theOrgan).Frames[0];
    }
    // Sends a press and then a release straight to the panel's handler, with the left button
    // flagged only on the press, so no real mouse is needed.
    void Click(int x, int y)
    {
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.m_x = x;
            event.m_y = y;
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.SetEventObject(panelFrame->panel);
            panelFrame->panel->GetEventHandler()->ProcessEvent(event);
        }
    }

    TestSettings settings;
    TempDir dir;
    ScriptedPrompt prompt;
    wxString path;
    OrgFrame* frame = nullptr;
    ExFrame* panelFrame = nullptr;
};

TEST_F(ExPanelDemoGui, APanelLoadsPlaysAndKeepsItsPlace)
{
    Load();
    EXPECT_TRUE(prompt.asked.empty()) << prompt.asked.front().message;
    EXPECT_TRUE(panelFrame->IsShown());
    EXPECT_EQ(panelFrame->GetTitle(), "Demo panel");
    EXPECT_EQ(panelFrame->GetPosition(), wxPoint(40, 30));
    EXPECT_EQ(panelFrame->GetSize(), wxSize(600, 400));
    // The first knob is 40 x 40 at (100, 100), covering x and y from 100 to 139. The click at
    // (120, 120) therefore hits it and not the second knob at x 200.
    OrgStop& principal = *theOrgan->Manuals[1].stops[0];
    ASSERT_EQ(panelFrame->panel->objects[0].control, &principal);

    // The stop's starting state is not fixed, so the click is checked as a change from it.
    const bool before = principal.IsOnBit();
    Click(120, 120);
    EXPECT_NE(principal.IsOnBit(), before);

    // Keys typed on the panel reach the console's key handling.
    int keys = 0;
    // Skip lets the console's own key handling run after the count.
    frame->GetPanel()->Bind(wxEVT_KEY_DOWN, [&keys](wxKeyEvent& e) {
        ++keys;
        e.Skip();
    });
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'A';
    key.SetEventObject(panelFrame->panel);
    panelFrame->panel->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(keys, 1);

    // Moved: the user settings keep the new place for the next load.
    panelFrame->Move(140, 90);
    // The settings are saved before closing; the reload then reads the moved place from them.
    frame->SaveOrganSettings();
    ASSERT_TRUE(frame->CloseOrgan());
    Load();
    EXPECT_EQ(panelFrame->GetPosition(), wxPoint(140, 90));
    EXPECT_TRUE(panelFrame->IsShown());
}

} // namespace
