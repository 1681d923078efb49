// The toolbar strip on a real frame: the row its setting builds, its buttons
// under synthesized mouse events and the frame's check marks, its pixels, the
// fold and slide driven tick by tick, and the status line on a fake clock.
#include "console/OrgToolbar.h"

#include "console/OrgSetzer.h"
#include "console/ConsoleNeighbours.h"
#include "console/OrgFrameMeters.h"
#include "console/MidiMeter.h"
#include "console/OrgMeter.h"
#include "console/OrgTransMeter.h"
#include "console/OrgMousePosition.h"
#include "files/OrgStatusLine.h"
#include "console/PelmorPanel.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

class ToolbarGui : public ::testing::Test {
protected:
    // The setting is stored before any window exists, so the row is built from it; the default -1
    // gives the full row, and RowFollowsTheSetting also tries 0, 1 << 8 and 1 << 14.
    void Build(int controls = -1)
    {
        config.SetTBControls(controls);
        frame = new wxFrame(nullptr, wxID_ANY, "Toolbar");
        auto* bar = new wxMenuBar;
        auto* menu = new wxMenu;
        menu->Append(OrgCmd::Open, "Open");
        menu->Append(OrgCmd::Panic, "Panic");
        // Four commands are check items while Open and Panic stay plain;
        // CheckItemsLightTheirButtons relies on this split to expect light only on the four.
        for (int id :
             {OrgCmd::BassCoupler, OrgCmd::DiscantCoupler, OrgCmd::Record, OrgCmd::SetzerSet})
            menu->AppendCheckItem(id, wxString::Format("Check %d", id));
        bar->Append(menu, "Test");
        frame->SetMenuBar(bar);
        // Every menu command that reaches the frame is appended in order, so a test can tell a
        // button that fired once from one that fired twice or not at all.
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
        // Every id from FirstId to LastId is enabled and is checked only while it is in `checked`;
        // tests edit `checked` and then call Enable(true) on a button before reading IsLit.
        frame->Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e) {
                e.Enable(true);
                e.Check(checked.count(e.GetId()) > 0);
            },
            OrgCmd::FirstId, OrgCmd::LastId);
        panel = new PelmorPanel(frame);
        // A 600 by 300 client area fixes the strip width the pixel checks rely on:
        // StripAndTabPixels expects a 600 by 34 strip and the tab at x 580.
        frame->SetClientSize(600, 300);
        panel->LayoutInFrame();
        CreateFrameMeters(frame);
        toolbar = GetToolbar();
    }
    // RowFollowsTheSetting deletes and nulls the frame itself after each case, and deleting a null
    // pointer does nothing, so this stays harmless there.
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
    }
    // Null both when no child has the id and when that child is not a TBButton; callers assert on
    // it.
    TBButton* Button(int id) { return dynamic_cast<TBButton*>(toolbar->FindWindow(id)); }
    // Children come back in creation order, which RowFollowsTheSetting compares against its
    // left-to-right list of x positions.
    std::vector<TBButton*> Buttons()
    {
        std::vector<TBButton*> found;
        for (wxWindow* child : toolbar->GetChildren())
            if (auto* b = dynamic_cast<TBButton*>(child))
                found.push_back(b);
        return found;
    }
    // The event is handed straight to the window's handlers, so enter, leave, press and release
    // run synchronously and their effects can be checked on the next line.
    static void Mouse(wxWindow* window, wxEventType type, bool leftDown)
    {
        wxMouseEvent event(type);
        event.m_leftDown = leftDown;
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    }
    // The bitmap is cleared to blue first, so any pixel Draw leaves untouched reads as blue and
    // cannot pass a white, black or dark check by accident. The inner scope destroys the DC before
    // the bitmap is converted.
    template <typename Drawable> static wxImage Painted(Drawable& window)
    {
        wxBitmap bitmap(window.GetSize().x, window.GetSize().y);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
            window.Draw(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // Replaces the global mouse-position source with a fixed screen point, which the hover and
    // slide logic read instead of the real pointer.
    void MouseAt(wxPoint screen)
    {
        SetOrgMousePositionSource([screen] { return screen; });
    }
    // A point 5000 pixels up and left lies outside any window, so nothing counts as hovered.
    void MouseAway() { MouseAt(wxPoint(-5000, -5000)); }

    // Declared before `config` so it is constructed first; members initialise in declaration
    // order, and `config` binds to the result of Open().
    TestSettings settings;
    OrgConfig& config = settings.Open();
    wxFrame* frame = nullptr;
    PelmorPanel* panel = nullptr;
    OrgToolbar* toolbar = nullptr;
    std::vector<int> commands;
    std::set<int> checked;
};

TEST_F(ToolbarGui, RowFollowsTheSetting)
{
    PELMORA_REQUIRE_GUI();
    struct Case {
        int controls;
        std::vector<int> buttonXs;
        int setzerX; // -1: not placed
        int separators;
        int fixedEndX; // -1: beyond the meters
    };
    // Full row: eight buttons 30 pixels apart from x 3 with a 6-pixel wider gap between 63 and 99,
    // then the setzer at 249 (219 + 30), three separators. Setting 0 and 1 << 14 place nothing and
    // end the row at x 3; 1 << 8 places only the setzer at x 3 with one separator.
    const Case cases[] = {
        {-1, {3, 33, 63, 99, 129, 159, 189, 219}, 249, 3, -1},
        {0, {}, -1, 0, 3},
        {1 << 8, {}, 3, 1, -1},
        {1 << 14, {}, -1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controls);
        Build(c.controls);
        std::vector<int> xs;
        for (TBButton* b : Buttons()) {
            xs.push_back(b->GetPosition().x);
            EXPECT_EQ(b->GetPosition().y, 3);
        }
        EXPECT_EQ(xs, c.buttonXs);
        OrgSetzer* setzer = toolbar->GetSetzerControl();
        ASSERT_NE(setzer, nullptr);
        EXPECT_EQ(GetSetzer(), setzer);
        if (c.setzerX >= 0) {
            // The setzer is centred vertically in the 34-pixel strip; a 24-pixel-high setzer would
            // sit at y 5. The second separator lies 4 pixels past its right edge.
            EXPECT_EQ(setzer->GetPosition(), wxPoint(c.setzerX, (34 - setzer->GetSize().y) / 2));
            EXPECT_EQ(toolbar->separatorX[1], c.setzerX + setzer->GetSize().x + 4);
        }
        int separators = 0;
        // Slots left at 0 are unused, so counting nonzero entries counts the drawn separators.
        for (int x : toolbar->separatorX)
            separators += x != 0 ? 1 : 0;
        EXPECT_EQ(separators, c.separators);
        if (c.fixedEndX >= 0) {
            EXPECT_EQ(toolbar->fixedEndX, c.fixedEndX);
        }
        // The meters exist whatever the setting.
        const OrgFrameMeters& meters = FrameMeters();
        EXPECT_NE(meters.volume, nullptr);
        EXPECT_NE(meters.crescendo, nullptr);
        EXPECT_NE(meters.midi, nullptr);
        EXPECT_NE(meters.transpose, nullptr);
        EXPECT_NE(meters.fineTune, nullptr);
        if (c.controls == -1) {
            // The first separator falls in the wider gap between the buttons at x 63 and 99.
            EXPECT_EQ(toolbar->separatorX[0], 95);
            // Fine tune, transpose, a separator, then volume, MIDI and crescendo,
            // each centred in the strip's height.
            int x = toolbar->separatorX[1] + 4;
            for (wxWindow* w : std::vector<wxWindow*>{meters.fineTune, meters.transpose}) {
                EXPECT_EQ(w->GetPosition(), wxPoint(x, (34 - w->GetSize().y) / 2));
                x += w->GetSize().x + 2;
            }
            // After the loop x is the end of the transpose meter plus its 2-pixel gap; the
            // separator is 2 further and the next meters start 4 past the separator, the same
            // spacing the setzer has.
            EXPECT_EQ(toolbar->separatorX[2], x + 2);
            x += 6;
            for (wxWindow* w :
                 std::vector<wxWindow*>{meters.volume, meters.midi, meters.crescendo}) {
                // These three meters sit at a fixed y 5; for the 24-pixel-high MIDI meter that
                // equals (34 - 24) / 2.
                EXPECT_EQ(w->GetPosition(), wxPoint(x, 5));
                x += w->GetSize().x + 2;
            }
            EXPECT_EQ(toolbar->fixedEndX, x);
            EXPECT_EQ(meters.midi->GetSize(), wxSize(32, 24));
        } else if (c.fixedEndX == 3) {
            // The enclosure meters start where the row ends.
            ResetEnclosureMeterPlace();
            wxWindow* enclosure = CreateEnclosureMeter(0, "Enclosure 1 (Swell)");
            ASSERT_NE(enclosure, nullptr);
            EXPECT_EQ(enclosure->GetPosition().x, 3);
        }
        // Build makes a new frame on every case, so the previous one is removed here.
        delete frame;
        frame = nullptr;
    }
}

TEST_F(ToolbarGui, ButtonRunsItsCommandOnlyWhenReleasedOverIt)
{
    PELMORA_REQUIRE_GUI();
    Build();
    TBButton* panic = Button(OrgCmd::Panic);
    ASSERT_NE(panic, nullptr);
    // Pressed, dragged off and released outside: nothing.
    Mouse(panic, wxEVT_ENTER_WINDOW, false);
    Mouse(panic, wxEVT_LEFT_DOWN, true);
    Mouse(panic, wxEVT_LEAVE_WINDOW, true);
    Mouse(panic, wxEVT_LEFT_UP, false);
    EXPECT_TRUE(commands.empty());
    // Pressed, dragged off and back with the button held, released: once,
    // before the release returns.
    Mouse(panic, wxEVT_ENTER_WINDOW, false);
    Mouse(panic, wxEVT_LEFT_DOWN, true);
    Mouse(panic, wxEVT_LEAVE_WINDOW, true);
    Mouse(panic, wxEVT_ENTER_WINDOW, true);
    Mouse(panic, wxEVT_LEFT_UP, false);
    EXPECT_EQ(commands, std::vector<int>{OrgCmd::Panic});
    EXPECT_FALSE(panic->pressed);
}

TEST_F(ToolbarGui, CheckItemsLightTheirButtons)
{
    PELMORA_REQUIRE_GUI();
    Build();
    const int ids[] = {OrgCmd::Open,   OrgCmd::BassCoupler, OrgCmd::DiscantCoupler,
                       OrgCmd::Record, OrgCmd::Panic,       OrgCmd::SetzerSet};
    for (int id : ids)
        checked.insert(id);
    for (int id : ids) {
        TBButton* b = Button(id);
        ASSERT_NE(b, nullptr) << id;
        b->Enable(true);
        // Open and Panic are plain menu items, so putting them in `checked` lights nothing; only
        // the four check items light.
        const bool checkItem = id != OrgCmd::Open && id != OrgCmd::Panic;
        EXPECT_EQ(b->IsLit(), checkItem) << id;
    }
    checked.clear();
    for (int id : ids) {
        Button(id)->Enable(true);
        EXPECT_FALSE(Button(id)->IsLit()) << id;
    }
}

TEST_F(ToolbarGui, ButtonFaces)
{
    PELMORA_REQUIRE_GUI();
    Build();
    TBButton* b = Button(OrgCmd::Record);
    ASSERT_NE(b, nullptr);
    const wxImage& picture = b->GetImage();
    // Centres the picture in a 28-pixel face, and cx, cy is its middle pixel used as a probe
    // throughout; a 16 by 16 picture gives ox = oy = 6 and a probe at (14, 14).
    const int ox = (28 - picture.GetWidth()) / 2;
    const int oy = (28 - picture.GetHeight()) / 2;
    const int cx = picture.GetWidth() / 2;
    const int cy = picture.GetHeight() / 2;
    const wxColour original(picture.GetRed(cx, cy), picture.GetGreen(cx, cy),
                            picture.GetBlue(cx, cy));

    // Disabled: the picture in grey.
    b->Enable(false);
    wxImage image = Painted(*b);
    // These are the usual luma weights for red, green and blue; the painted pixel must match this
    // greyscale exactly.
    const wxImage grey = picture.ConvertToGreyscale(0.299, 0.587, 0.114);
    EXPECT_EQ(At(image, ox + cx, oy + cy),
              wxColour(grey.GetRed(cx, cy), grey.GetGreen(cx, cy), grey.GetBlue(cx, cy)));
    // A middle pixel that was already grey would make the previous check pass without greying
    // anything.
    EXPECT_NE(At(image, ox + cx, oy + cy), original);
    b->Enable(true);

    // Hovered: white lines along rows 1, 2 and columns 1, 2.
    b->MouseEnter(false);
    image = Painted(*b);
    // Samples at 4, 9, 14 and 19 along the top rows and the left columns.
    for (int i = 4; i < 24; i += 5) {
        EXPECT_EQ(At(image, i, 1), *wxWHITE);
        EXPECT_EQ(At(image, i, 2), *wxWHITE);
        EXPECT_EQ(At(image, 1, i), *wxWHITE);
        EXPECT_EQ(At(image, 2, i), *wxWHITE);
    }
    EXPECT_EQ(At(image, ox + cx, oy + cy), original);

    // Pressed while hovered: dark lines and the picture one pixel right and down.
    b->LeftDown();
    image = Painted(*b);
    const wxColour dark(64, 64, 0);
    EXPECT_EQ(At(image, 10, 1), dark);
    EXPECT_EQ(At(image, 2, 10), dark);
    EXPECT_EQ(At(image, ox + cx + 1, oy + cy + 1), original);
    // The mouse state is cleared by hand so the lit face below is drawn without hover or press.
    b->MouseLeave();
    b->pressed = false;

    // Lit: the same look without the mouse.
    checked.insert(OrgCmd::Record);
    b->Enable(true);
    ASSERT_TRUE(b->IsLit());
    image = Painted(*b);
    EXPECT_EQ(At(image, 10, 2), dark);
    EXPECT_EQ(At(image, ox + cx + 1, oy + cy + 1), original);
}

TEST_F(ToolbarGui, StripAndTabPixels)
{
    PELMORA_REQUIRE_GUI();
    Build();
    ASSERT_EQ(toolbar->GetSize(), wxSize(600, 34));
    wxImage image = Painted(*toolbar);
    const wxColour dark(64, 64, 0);
    // Bottom two rows and right two columns dark, top two rows and left two columns white.
    for (int x : {2, 100, 580}) {
        EXPECT_EQ(At(image, x, 32), dark) << x;
        EXPECT_EQ(At(image, x, 33), dark) << x;
    }
    for (int y : {5, 20, 33}) {
        EXPECT_EQ(At(image, 598, y), dark) << y;
        EXPECT_EQ(At(image, 599, y), dark) << y;
    }
    for (int x : {5, 300, 590}) {
        EXPECT_EQ(At(image, x, 0), *wxWHITE);
        EXPECT_EQ(At(image, x, 1), *wxWHITE);
    }
    for (int y : {5, 20}) {
        EXPECT_EQ(At(image, 0, y), *wxWHITE);
        EXPECT_EQ(At(image, 1, y), *wxWHITE);
    }
    const int sx = toolbar->separatorX[0];
    // The separator is a black vertical line from y 4 through y 30; y 31 must be something else.
    for (int y = 4; y <= 30; ++y)
        EXPECT_EQ(At(image, sx, y), *wxBLACK) << y;
    EXPECT_NE(At(image, sx, 31), *wxBLACK);

    TBLockerPanel* tab = GetToolbarLocker();
    ASSERT_NE(tab, nullptr);
    // The 20 by 10 tab hangs under the strip's right end: 600 - 20 = 580, just below the 34-pixel
    // height.
    EXPECT_EQ(tab->GetPosition(), wxPoint(580, 34));
    EXPECT_EQ(tab->GetSize(), wxSize(20, 10));
    // True only if every mostly opaque pixel of the 15 by 6 picture, shifted 2 right, is black in
    // the painted tab; the first mismatch returns false.
    const auto showsTab = [&](bool pinned) {
        const wxImage shown = Painted(*tab);
        const wxImage picture = ToolbarTabPicture(pinned);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 15; ++x)
                if (picture.GetAlpha(x, y) > 128 && At(shown, x + 2, y) != *wxBLACK)
                    return false;
        return true;
    };
    EXPECT_TRUE(showsTab(true));
    EXPECT_FALSE(showsTab(false));
    toolbar->TogglePinned();
    EXPECT_TRUE(showsTab(false));
}

TEST_F(ToolbarGui, FoldsAndSlides)
{
    PELMORA_REQUIRE_GUI();
    Build();
    MouseAway();
    const int height = frame->GetClientSize().y;
    toolbar->TogglePinned();
    EXPECT_FALSE(toolbar->pinned);
    EXPECT_FALSE(IsToolbarShown());
    // Unpinning shrinks the client height by 30, the strip's 34 pixels less the 4 that stay
    // visible when folded.
    EXPECT_EQ(frame->GetClientSize().y, height - 30);
    // With the timer stopped only the explicit SlideTick calls move the strip, so positions can be
    // traced tick by tick.
    toolbar->slideTimer.Stop();
    // The mouse leaves the tab: 30 ticks of waiting, then a pixel a tick.
    toolbar->hoverLocker = false;
    toolbar->slideDelay = -1;
    // Trace: the first tick arms the wait and 30 more count it down, so y is still 0; the 32nd
    // tick moves to -1. Forty further ticks are more than the 29 needed, and y stops at -30 with
    // the timer off.
    for (int tick = 0; tick < 31; ++tick)
        toolbar->SlideTick();
    EXPECT_EQ(toolbar->GetPosition().y, 0);
    toolbar->SlideTick();
    EXPECT_EQ(toolbar->GetPosition().y, -1);
    for (int tick = 0; tick < 40; ++tick)
        toolbar->SlideTick();
    EXPECT_EQ(toolbar->GetPosition().y, -30);
    EXPECT_EQ(GetToolbarLocker()->GetPosition().y, 4);
    EXPECT_FALSE(toolbar->slideTimer.IsRunning());

    // The mouse on the 4 pixels still shown brings it back.
    MouseAt(toolbar->ClientToScreen(wxPoint(100, 32)));
    for (int tick = 0; tick < 40; ++tick)
        toolbar->SlideTick();
    EXPECT_EQ(toolbar->GetPosition().y, 0);
    EXPECT_EQ(GetToolbarLocker()->GetPosition().y, 34);

    toolbar->TogglePinned();
    EXPECT_TRUE(toolbar->pinned);
    EXPECT_EQ(frame->GetClientSize().y, height);
    toolbar->slideTimer.Stop();
}

TEST_F(ToolbarGui, DividedViewFitsTheFrameToTheStrip)
{
    PELMORA_REQUIRE_GUI();
    Build();
    MouseAway();
    panel->SetViewMode(1);
    toolbar->pinned = false;
    toolbar->slideDelay = -1;
    // Setting the delay to 0 after arming skips the wait, so each following tick moves one pixel.
    toolbar->SlideTick(); // arms the delay
    toolbar->slideDelay = 0;
    for (int step = 1; step <= 30; ++step) {
        toolbar->SlideTick();
        ASSERT_EQ(toolbar->GetPosition().y, -step);
        // In divided view the frame follows the strip: step 1 gives y -1 and client height 43.
        // Equal min, max and current sizes keep the frame from being resized while it slides.
        EXPECT_EQ(frame->GetClientSize().y, 44 - step);
        EXPECT_EQ(frame->GetMinSize(), frame->GetSize());
        EXPECT_EQ(frame->GetMaxSize(), frame->GetSize());
    }
    toolbar->slideTimer.Stop();
}

TEST_F(ToolbarGui, StatusLine)
{
    PELMORA_REQUIRE_GUI();
    // The fake clock is installed before Build so every time the strip reads is fake.
    ScopedFakeClock fake;
    Build();
    const auto allShown = [&] {
        for (wxWindow* child : toolbar->GetChildren())
            if (!child->IsShown())
                return false;
        return true;
    };

    // Over within 50 ms: nothing drawn, the controls stay.
    toolbar->SetStatusText("Quick");
    fake.clock.Advance(30);
    EXPECT_TRUE(allShown());
    toolbar->SetStatusText("");
    EXPECT_TRUE(allShown());
    EXPECT_FALSE(toolbar->IsStatusShown());

    struct Case {
        int style;
        wxColour outer;
        wxColour inner;
    };
    // The last case sets no style yet expects style 0's colours, so clearing the status text at
    // the end of each case must return the style to 0.
    const Case cases[] = {{0, {0, 255, 255}, {224, 255, 255}},
                          {1, {255, 255, 0}, {0, 0, 214}},
                          {2, {255, 0, 0}, {255, 214, 214}},
                          {0, {0, 255, 255}, {224, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        if (c.style != 0)
            toolbar->SetProgressStyle(c.style);
        toolbar->SetProgress(0);
        EXPECT_TRUE(allShown());
        // 60 ms passes the 50 ms threshold, so the next progress call hides the controls and shows
        // the status line.
        fake.clock.Advance(60);
        toolbar->SetProgress(10);
        EXPECT_FALSE(allShown());
        ASSERT_TRUE(toolbar->IsStatusShown());
        const wxImage image = Painted(*toolbar);
        // (600 - 8) * 10 / 100 = 59 after integer division, so the bar runs from x 4 to x 62 and x
        // 65 is past it.
        const int length = (600 - 8) * 10 / 100;
        EXPECT_EQ(At(image, 4, 4), c.outer);
        EXPECT_EQ(At(image, 4 + length - 1, 4), c.outer);
        // Rows 16 and 17 carry the inner colour, while rows 4 and 29 carry the outer one.
        EXPECT_EQ(At(image, 50, 16), c.inner);
        EXPECT_EQ(At(image, 50, 17), c.inner);
        EXPECT_EQ(At(image, 50, 29), c.outer);
        EXPECT_NE(At(image, 4 + length + 2, 8), c.outer);
        // Black text over a white shadow from x 6.
        bool black = false;
        for (int y = 4; y < 30 && !black; ++y)
            for (int x = 6; x < 20 && !black; ++x)
                black = At(image, x, y) == *wxBLACK;
        EXPECT_TRUE(black);
        toolbar->SetStatusText("");
        EXPECT_TRUE(allShown());
    }

    // At 0 % only the text shows.
    toolbar->SetStatusText("Working");
    fake.clock.Advance(60);
    toolbar->SetProgress(0);
    const wxImage image = Painted(*toolbar);
    EXPECT_NE(At(image, 300, 4), wxColour(0, 255, 255));
    toolbar->SetStatusText("");

    // A folded strip comes down a pixel per call and slides away after the end.
    MouseAway();
    toolbar->pinned = false;
    // The strip is placed folded by hand; each progress call after the threshold lowers it one
    // pixel, -30 to -29 to -28.
    toolbar->Move(0, -30);
    toolbar->SetStatusText("Saving...");
    fake.clock.Advance(60);
    toolbar->SetProgress(5);
    EXPECT_EQ(toolbar->GetPosition().y, -29);
    toolbar->SetProgress(6);
    EXPECT_EQ(toolbar->GetPosition().y, -28);
    toolbar->SetStatusText("");
    // Ending the status starts the slide back; the timer is stopped and the ticks drive the strip
    // up to -30.
    EXPECT_TRUE(toolbar->slideTimer.IsRunning());
    toolbar->slideTimer.Stop();
    for (int tick = 0; tick < 40; ++tick)
        toolbar->SlideTick();
    EXPECT_EQ(toolbar->GetPosition().y, -30);
}

// The disposition writer reports from its own thread; the reports reach the
// strip on the GUI thread, in order, the latest progress winning.
TEST_F(ToolbarGui, ReportsFromAnotherThreadReachTheStrip)
{
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock fake;
    Build();
    // The writer reports a status and progress 0, 10, 20, 30, 40 and is joined before any event is
    // pumped, so nothing has reached the strip yet.
    std::thread writer([&] {
        ShowToolbarStatus("Saving...");
        for (int p = 0; p <= 40; p += 10)
            ShowToolbarProgress(p);
    });
    writer.join();
    EXPECT_TRUE(toolbar->statusText.empty());
    // The clock is moved past the threshold before pumping, so the queued reports are shown when
    // handled; the second argument of PumpEventsUntil bounds the wait.
    fake.clock.Advance(100);
    ASSERT_TRUE(PumpEventsUntil([&] { return toolbar->progress == 40; }, 5000));
    EXPECT_EQ(toolbar->statusText, "Saving...");
    std::thread end([] { ShowToolbarStatus(""); });
    end.join();
    // An empty status from another thread ends the status line: progress goes negative and the
    // controls are shown again.
    ASSERT_TRUE(PumpEventsUntil([&] { return toolbar->progress < 0; }, 5000));
    EXPECT_TRUE(toolbar->childrenShown);
}

} // namespace
