// Playing a bitmap panel with the mouse: synthetic wx events through the real
// handlers of a real panel window under a display.
#include "ExTestSupport.h"
#include "model/OrgFrameLink.h"
#include "model/ConsolePanelLink.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "support/TestGui.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingPanelLink.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>

#include <string>
#include <vector>

using ex_test::Block;
using ex_test::PanelFiles;

namespace {

// The console as the panels see it, with a window that records the commands
// that reach it.
class RecordingConsole : public RecordingPanelLink {
public:
    // Creates a top-level frame as the console's window and records the ID of every menu event it
    // receives, so tests can tell which commands a panel hands on rather than handling itself.
    RecordingConsole()
    {
        window = new wxFrame(nullptr, wxID_ANY, "console");
        window->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    }
    // Destroy() on a top-level window defers deletion to idle time; TearDown's ProcessIdle lets it
    // complete before the next test.
    ~RecordingConsole() override { window->Destroy(); }

    // Menu command IDs in arrival order; stays empty when the panel handles every command itself.
    std::vector<int> commands;
};

// The panel starts at 900 x 600 on a blue background, shown at (100, 50), with four 40 x 40 knobs
// at x = 100, 200, 300, 400 and y = 100, each bound to a new stop numbered 1 to 4.
class ExPanelMouseGui : public ::testing::Test {
protected:
    static constexpr int KnobCount = 4;

    void SetUp() override
    {
        // Checked before anything is built; see TearDown for how a skipped test is cleaned up.
        PELMORA_REQUIRE_GUI();
        files = std::make_unique<PanelFiles>();
        files->organ.AddWorkedConsole();
        console = std::make_unique<RecordingConsole>();
        frame = list.AddPanel();
        panel = frame->panel;
        // 900 x 600: the window's minimum is 768 x 512.
        panel->background = Block(900, 600, *wxBLUE);
        for (int i = 0; i < KnobCount; ++i) {
            // Stop(i) reads manual 1's stop at index i, so knob i and Stop(i) match only while
            // these are the only stops appended there.
            OrgStop& stop = files->organ.AddStop(1, "Stop");
            stop.number = i + 1;
            panel->objects.emplace_back();
            tExControl& knob = panel->objects.back();
            // Both pictures are the same red block at the same place, so knob i is hit over x
            // 100+100i to 140+100i and y 100 to 140; for knob 2 that is 300..340, centre (320,
            // 120).
            knob.SetCount(2);
            knob.control = &stop;
            for (int j = 0; j < 2; ++j) {
                knob.bitmaps[j] = Block(40, 40, *wxRED);
                knob.positions[j] = {static_cast<int16_t>(100 + 100 * i), 100};
            }
        }
        // Sizes the window from the background before it is shown; every case below assumes this
        // 900 x 600 start.
        panel->ApplyBackgroundSize();
        frame->Move(100, 50);
        frame->Show();
    }
    void TearDown() override
    {
        // Panels are released before the console that received their popups and commands.
        list.Release();
        console.reset();
        // Tests change SkinLock on the shared organ; theOrgan can be null when the test was
        // skipped.
        if (theOrgan)
            theOrgan->SkinLock = false;
        // A test skipped for want of a display runs on a console application.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessIdle();
    }

    // Runs a mouse event in panel coordinates synchronously through the panel's real handler
    // chain. m_leftDown is what separates a drag from a hover for the same motion event type.
    bool Send(wxEventType type, int x, int y, bool left)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = left;
        event.SetEventObject(panel);
        event.SetId(panel->GetId());
        return panel->GetEventHandler()->ProcessEvent(event);
    }
    void Hover(int x, int y) { Send(wxEVT_MOTION, x, y, false); }
    void Press(int x, int y) { Send(wxEVT_LEFT_DOWN, x, y, true); }
    void Drag(int x, int y) { Send(wxEVT_MOTION, x, y, true); }
    void Release(int x, int y) { Send(wxEVT_LEFT_UP, x, y, false); }
    // The centre of knob i.
    static wxPoint Knob(int i) { return wxPoint(120 + 100 * i, 120); }
    OrgStop& Stop(int i) { return *files->organ->Manuals[1].stops[static_cast<size_t>(i)]; }

    std::unique_ptr<PanelFiles> files;
    std::unique_ptr<RecordingConsole> console;
    ExFrameList list;
    ExFrame* frame = nullptr;
    ExPanel* panel = nullptr;
};

TEST_F(ExPanelMouseGui, DraggingEmptySpaceMovesAndEdgesResize)
{
    struct Case {
        const char* name;
        wxPoint hover, press, drag;
        bool locked;
        wxRect expected; // the window afterwards
        int mode;        // while the button is held
    };
    // Worked cases: a 3 px drag stays put and 5 px moves the window by (5, 3). From the left edge,
    // 20 px left gives x 80 and width 920, with height 613 = 920 × 600 / 900 rounded down.
    // Dragging the right edge to x 300 stops at the 768 x 512 minimum.
    const Case cases[] = {
        {"3 px stays", {500, 400}, {500, 400}, {503, 400}, false, {100, 50, 900, 600}, 1},
        {"5 px moves", {500, 400}, {500, 400}, {505, 403}, false, {105, 53, 900, 600}, 4},
        {"left edge", {2, 300}, {2, 300}, {-18, 300}, false, {80, 50, 920, 613}, 5},
        {"right edge below minimum", {897, 300}, {897, 300}, {300, 300}, false,
         {100, 50, 768, 512}, 5},
        {"locked: no move", {500, 400}, {500, 400}, {540, 400}, true, {100, 50, 900, 600}, 1},
        {"locked: no resize", {2, 300}, {2, 300}, {-18, 300}, true, {100, 50, 900, 600}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theOrgan->SkinLock = c.locked;
        // Every case restarts from the same window, cursor and hover zone so an earlier case
        // cannot leak into it.
        frame->SetSize(100, 50, 900, 600);
        panel->SetSize(900, 600);
        panel->SetCursor(wxNullCursor);
        panel->hoverZone = 0;
        Hover(c.hover.x, c.hover.y);
        // The edge cursor only while unlocked.
        EXPECT_EQ(panel->GetCursor().IsOk(), !c.locked && panel->hoverZone != 0);
        Press(c.press.x, c.press.y);
        Drag(c.drag.x, c.drag.y);
        EXPECT_EQ(panel->dragMode, c.mode);
        EXPECT_EQ(wxRect(frame->GetPosition(), frame->GetSize()), c.expected);
        EXPECT_EQ(panel->GetSize(), c.expected.GetSize());
        // Capture is expected exactly for the mode values of 4 and above.
        EXPECT_EQ(panel->mouseCaptured, c.mode >= 4);
        // Release must end the drag both in the panel's flag and in wx's own capture, or the next
        // case would start captured.
        Release(c.drag.x, c.drag.y);
        EXPECT_EQ(panel->dragMode, 0);
        EXPECT_FALSE(panel->mouseCaptured);
        EXPECT_FALSE(panel->HasCapture());
    }
}

TEST_F(ExPanelMouseGui, ClickingAndSweepingKnobsSetsTheirStops)
{
    // Knob clicks must behave the same whether or not the skin is locked.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        theOrgan->SkinLock = locked;
        for (int i = 0; i < KnobCount; ++i)
            Stop(i).SetOn(i == 2); // the third is on already
        const wxPoint where = frame->GetPosition();
        // Knob 0 is off, so the press turns it on. Dragging over knobs 1 to 3 then turns them on
        // too, and the already-on knob 2 stays on.
        Press(Knob(0).x, Knob(0).y);
        EXPECT_TRUE(Stop(0).IsOnBit());
        EXPECT_EQ(panel->dragMode, 7);
        for (int i = 1; i < KnobCount; ++i)
            Drag(Knob(i).x, Knob(i).y);
        Release(Knob(3).x, Knob(3).y);
        for (int i = 0; i < KnobCount; ++i)
            EXPECT_TRUE(Stop(i).IsOnBit()) << i;
        EXPECT_EQ(frame->GetPosition(), where); // a press on a knob never moves

        // Sweeping from a knob that goes off switches the others off.
        Press(Knob(3).x, Knob(3).y);
        EXPECT_EQ(panel->dragMode, 6);
        // One motion event jumps straight from knob 3 to knob 1; knob 2 is never crossed, so it
        // keeps its on state.
        Drag(Knob(1).x, Knob(1).y);
        Release(Knob(1).x, Knob(1).y);
        EXPECT_FALSE(Stop(3).IsOnBit());
        EXPECT_FALSE(Stop(1).IsOnBit());
        EXPECT_TRUE(Stop(2).IsOnBit());
    }
}

TEST_F(ExPanelMouseGui, HiddenPicturesAndDoubleClicks)
{
    // Knob 1's picture is hidden, yet a click on its place still toggles its stop.
    panel->objects[1].shown = false;
    Stop(1).SetOn(false);
    Press(Knob(1).x, Knob(1).y);
    Release(Knob(1).x, Knob(1).y);
    EXPECT_TRUE(Stop(1).IsOnBit());

    // A double click comes after a press and toggles once more.
    Stop(0).SetOn(false);
    Press(Knob(0).x, Knob(0).y);
    Release(Knob(0).x, Knob(0).y);
    // The press and release turned stop 0 on; the double click turns it off again.
    Send(wxEVT_LEFT_DCLICK, Knob(0).x, Knob(0).y, true);
    EXPECT_FALSE(Stop(0).IsOnBit());

    // On empty space it fits the window to the screen, unless locked.
    const wxRect area = wxDisplay(0u).GetClientArea();
    theOrgan->SkinLock = true;
    Send(wxEVT_LEFT_DCLICK, 500, 400, true);
    EXPECT_EQ(frame->GetSize(), wxSize(900, 600));
    theOrgan->SkinLock = false;
    // The fitted size need only match the client area in one dimension, since the other may stay
    // smaller.
    Send(wxEVT_LEFT_DCLICK, 500, 400, true);
    const wxSize fitted = frame->GetSize();
    EXPECT_TRUE(fitted.x == area.width || fitted.y == area.height)
        << fitted.x << "x" << fitted.y << " in " << area.width << "x" << area.height;
}

TEST_F(ExPanelMouseGui, CaptureLostClearsTheFlagOnly)
{
    // A 20 px drag on empty space passes the move threshold and captures the mouse.
    Press(500, 400);
    Drag(520, 400);
    ASSERT_TRUE(panel->mouseCaptured);
    // Real capture is released first so wx's state agrees with the capture-lost event that
    // follows.
    if (panel->HasCapture())
        panel->ReleaseMouse();
    wxMouseCaptureLostEvent lost(panel->GetId());
    lost.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(panel->mouseCaptured);
    // The drag mode survives the lost capture; the final Release ends it so TearDown starts clean.
    EXPECT_EQ(panel->dragMode, 4);
    Release(520, 400);
}

TEST_F(ExPanelMouseGui, RightClicksOpenTheirMenusAndCommandsAct)
{
    // Popup menus are recorded by the panel link, not shown: item IDs in popups and the owning
    // window in popupWindows.
    Send(wxEVT_RIGHT_DOWN, Knob(2).x, Knob(2).y, false);
    Send(wxEVT_RIGHT_DOWN, 500, 400, false);
    ASSERT_EQ(console->popups.size(), 2u);
    EXPECT_GE(console->popups[0].size(), 2u); // the control's own menu: MIDI, shortcut, ...
    EXPECT_EQ(console->popupWindows[0], panel);
    EXPECT_EQ(console->popups[1], (std::vector<int>{OrgCmd::ZoomOriginal, OrgCmd::ZoomFit}));
    EXPECT_EQ(console->popupWindows[1], panel);

    // The zoom commands act on a plain panel.
    frame->SetSize(100, 50, 900, 600);
    wxCommandEvent fit(wxEVT_MENU, OrgCmd::ZoomFit);
    // Zoom commands go through the frame's handler chain; neither reaches the console's window.
    frame->GetEventHandler()->ProcessEvent(fit);
    EXPECT_NE(frame->GetSize(), wxSize(900, 600));
    wxCommandEvent original(wxEVT_MENU, OrgCmd::ZoomOriginal);
    frame->GetEventHandler()->ProcessEvent(original);
    EXPECT_EQ(frame->GetSize(), wxSize(900, 600));
    EXPECT_TRUE(console->commands.empty());

    // A skin panel offers the whole main menu (its eight menus, then
    // "Program exit") and hands its commands on.
    frame->skinName = "Skin";
    // Once skinName is set, an empty-space right click gets the nine-entry menu, and commands the
    // panel does not handle are passed on to the console window.
    Send(wxEVT_RIGHT_DOWN, 500, 400, false);
    ASSERT_EQ(console->popups.size(), 3u);
    ASSERT_EQ(console->popups[2].size(), 9u);
    EXPECT_EQ(console->popups[2].back(), OrgCmd::Exit);
    wxCommandEvent command(wxEVT_MENU, OrgCmd::CouplerSettings);
    frame->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(console->commands, std::vector<int>{OrgCmd::CouplerSettings});
}

TEST_F(ExPanelMouseGui, MovingAwayFromTheStoredPlaceMarksTheSettings)
{
    // Records frame-link calls for the duration of the test, as the log checked below shows.
    RecordingFrameLink recorder;
    frame->storedX = 100;
    frame->storedY = 50;
    // Processes a wxMoveEvent directly so the frame's move handler runs synchronously after
    // Move().
    auto moveTo = [this](const wxPoint& where) {
        frame->Move(where);
        wxMoveEvent move(where, frame->GetId());
        move.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(move);
    };
    // Moving to the stored place itself records nothing; only a departure from it marks the
    // settings.
    moveTo(wxPoint(100, 50));
    EXPECT_TRUE(recorder.calls.empty());
    moveTo(wxPoint(130, 50));
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), "SetModified(true,false)");
}

} // namespace
