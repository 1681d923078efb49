// The toolbar strip as the X server shows it in the real main frame: its
// edges, separators, buttons and pin tab read back from the screen, a real
// click on the tab, and the progress line painted inside a loop that never
// returns to the event loop.
#include "DemoFrameFixture.h"

#include "console/OrgToolbar.h"
#include "foundation/OrgCommandIds.h"
#include "platform/AudioOutputApi.h"
#include "support/FakeClock.h"
#include "support/JackDummyServer.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <memory>
#include <ostream>

// Colours print as their components in failure messages.
static void PrintTo(const wxColour& colour, std::ostream* out)
{
    *out << "(" << int(colour.Red()) << ", " << int(colour.Green()) << ", " << int(colour.Blue()) << ")";
}

namespace {

wxColour At(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The pixels of the tab picture that are drawn are black on the tab.
bool ShowsTabPicture(const wxImage& tab, bool pinned)
{
    const wxImage picture = ToolbarTabPicture(pinned);
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (picture.GetAlpha(x, y) > 128 && At(tab, x + 2, y) != *wxBLACK)
                return false;
    return true;
}

// Reads the screen, so the suite needs a display no other test's window can
// cover; it also clicks with the real pointer. Both take a display of its own.
class StripOnScreenInputGui : public DemoFrameFixture {
protected:
    // Waits until the window (just raised) is on the screen and painted.
    wxImage Shown(wxWindow& window)
    {
        PumpUntilRepainted(window, 5000);
        return GrabWindow(window);
    }
    // The window once the program has done all it does about a change: a
    // repaint it owes is not forced here.
    wxImage Settled(const wxWindow& window)
    {
        PumpUntilSettled();
        return GrabWindow(window);
    }
};

TEST_F(StripOnScreenInputGui, TheStripItsButtonsAndItsTabOnTheScreen)
{
    PELMORA_REQUIRE_GUI();
    // The sound goes to a JACK server of the test's own when one can start.
    std::unique_ptr<JackDummyServer> jack = std::make_unique<JackDummyServer>();
    if (jack->Running())
        SetAudioApiFactory(CreateRtAudioApi);
    const bool loaded = frame->LoadOrgan(demoPath, false);
    SetAudioApiFactory(nullptr);
    ASSERT_TRUE(loaded);
    frame->Raise();

    OrgToolbar* toolbar = GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    const wxImage strip = Shown(*toolbar);
    PELMORA_NEEDS(strip.IsOk(), "a screen that can be read back");
    const int w = strip.GetWidth();
    ASSERT_EQ(strip.GetHeight(), OrgToolbar::Height);
    ASSERT_GT(w, 400);

    // Edges: dark along the bottom up to the tab and down the right side,
    // white along the top and the left side (drawn last, so white holds the
    // corners).
    const wxColour dark(64, 64, 0);
    for (int x : {2, 250, w - 21, w - 20}) {
        EXPECT_EQ(At(strip, x, 32), dark) << x;
        EXPECT_EQ(At(strip, x, 33), dark) << x;
    }
    for (int y : {2, 5, 20, 33}) {
        EXPECT_EQ(At(strip, w - 2, y), dark) << y;
        EXPECT_EQ(At(strip, w - 1, y), dark) << y;
    }
    for (int x : {0, 2, 96, w / 2, w - 1}) {
        EXPECT_EQ(At(strip, x, 0), *wxWHITE) << x;
        EXPECT_EQ(At(strip, x, 1), *wxWHITE) << x;
    }
    for (int y : {2, 20, 33}) {
        EXPECT_EQ(At(strip, 0, y), *wxWHITE) << y;
        EXPECT_EQ(At(strip, 1, y), *wxWHITE) << y;
    }
    // The three separators of the full row, black from y 4 to 30 only.
    for (int i = 0; i < 3; ++i) {
        const int sx = toolbar->separatorX[i];
        ASSERT_GT(sx, 0) << i;
        for (int y = 4; y <= 30; ++y)
            EXPECT_EQ(At(strip, sx, y), *wxBLACK) << sx << "," << y;
        EXPECT_NE(At(strip, sx, 3), *wxBLACK) << sx;
        EXPECT_NE(At(strip, sx, 31), *wxBLACK) << sx;
    }
    EXPECT_EQ(toolbar->separatorX[0], 95);

    // Each button on the screen is exactly what it draws: face, frame and picture.
    for (int id : {OrgCmd::Open, OrgCmd::Reload, OrgCmd::Properties, OrgCmd::BassCoupler,
                   OrgCmd::DiscantCoupler, OrgCmd::Record, OrgCmd::Panic, OrgCmd::SetzerSet}) {
        auto* button = dynamic_cast<TBButton*>(toolbar->FindWindow(id));
        ASSERT_NE(button, nullptr) << id;
        wxBitmap drawn(button->GetClientSize().x, button->GetClientSize().y, 24);
        {
            wxMemoryDC dc(drawn);
            button->Draw(dc);
        }
        const wxImage expected = drawn.ConvertToImage();
        const wxPoint at = button->GetPosition();
        const wxImage onScreen = strip.GetSubImage(wxRect(at, button->GetClientSize()));
        int differing = 0;
        const int bw = expected.GetWidth();
        const int bh = expected.GetHeight();
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x) {
                // The frame's rounded corners blend with what lies below.
                const bool corner = (x < 3 || x >= bw - 3) && (y < 3 || y >= bh - 3);
                differing += !corner && At(expected, x, y) != At(onScreen, x, y);
            }
        EXPECT_EQ(differing, 0) << id << " at " << at.x;
    }

    // The pin tab under the strip's right end shows the pinned picture.
    TBLockerPanel* tab = GetToolbarLocker();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetPosition(), wxPoint(w - 20, OrgToolbar::Height));
    wxImage tabShown = GrabWindow(*tab);
    ASSERT_TRUE(tabShown.IsOk());
    EXPECT_EQ(At(tabShown, 0, 5), *wxWHITE);
    EXPECT_EQ(At(tabShown, 19, 5), dark);
    EXPECT_EQ(At(tabShown, 10, 9), dark);
    EXPECT_TRUE(ShowsTabPicture(tabShown, true));
    EXPECT_FALSE(ShowsTabPicture(tabShown, false));

    // A real click on the tab folds the strip: the frame loses 30 pixels of
    // height and the tab shows the folded picture.
    const int height = frame->GetClientSize().y;
    const PaintCounter foldedPaints(*tab, [toolbar] { return !toolbar->pinned; });
    wxUIActionSimulator sim;
    const wxPoint onTab = tab->GetScreenPosition() + wxPoint(10, 5);
    sim.MouseMove(onTab);
    PumpUntilPointerAt(onTab, 3000);
    sim.MouseClick();
    PELMORA_NEEDS(PumpEventsUntil([&] { return !toolbar->pinned; }, 3000),
                  "a display that takes simulated input (the click on the tab never arrived)");
    EXPECT_EQ(frame->GetClientSize().y, height - OrgToolbar::FoldPixels);
    // The tab repaints itself folded (the display's answer to the smaller
    // frame comes in its own time).
    EXPECT_TRUE(PumpEventsUntil([&] { return foldedPaints.Count() > 0; }, 10000));
    tabShown = Settled(*tab);
    EXPECT_TRUE(ShowsTabPicture(tabShown, false));
    EXPECT_FALSE(ShowsTabPicture(tabShown, true));
    // While the pointer rests on the tab the strip stays in view.
    EXPECT_EQ(toolbar->GetPosition().y, 0);
}

// Long work reports from loops that never return to the event loop: every
// SetProgress must be on the screen before it returns.
TEST_F(StripOnScreenInputGui, ProgressReachesTheScreenInsideABusyLoop)
{
    PELMORA_REQUIRE_GUI();
    frame->Raise();
    OrgToolbar* toolbar = GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    const wxImage before = Shown(*toolbar);
    PELMORA_NEEDS(before.IsOk(), "a screen that can be read back");
    const int w = before.GetWidth();
    const wxPoint openButton = toolbar->FindWindow(OrgCmd::Open)->GetPosition() + wxPoint(20, 8);

    ScopedFakeClock fake;
    const wxColour outer(0, 255, 255);
    const wxColour inner(224, 255, 255);
    toolbar->SetProgress(0);
    fake.clock.Advance(OrgToolbar::ProgressDelayMs + 10);
    for (int percent : {20, 55, 90}) {
        SCOPED_TRACE(percent);
        toolbar->SetProgress(percent);
        const wxImage strip = GrabWindow(*toolbar);
        ASSERT_TRUE(strip.IsOk());
        const int length = (w - 8) * percent / 100;
        const int end = 4 + length - 1;
        EXPECT_EQ(At(strip, end, 4), outer);
        EXPECT_EQ(At(strip, end, 16), inner);
        EXPECT_EQ(At(strip, end, 17), inner);
        EXPECT_EQ(At(strip, end, 29), outer);
        EXPECT_NE(At(strip, end + 2, 4), outer);
        EXPECT_NE(At(strip, end + 2, 29), outer);
        // The buttons are gone from under the bar.
        EXPECT_EQ(At(strip, openButton.x, 4), outer);
        // Black digits on the bar's left end.
        bool black = false;
        for (int y = 5; y < 29 && !black; ++y)
            for (int x = 6; x < 16 && !black; ++x)
                black = At(strip, x, y) == *wxBLACK;
        EXPECT_TRUE(black);
    }
    toolbar->SetStatusText("");
    // The buttons come back through the event loop, in the display's own time
    // on a busy machine.
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return At(GrabWindow(*toolbar), openButton.x, 4) != outer; }, 10000))
        << "the buttons are back";
}

} // namespace
