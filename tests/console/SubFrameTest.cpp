// The divided view on real windows: the three part windows of the worked
// console (1263 x 855, centre from 375, 512 wide), the main frame's sizes in
// every view with and without an organ, the stored window positions, and the
// part windows' painting and input.
#include "console/SubFrame.h"

#include "ConsoleTestSupport.h"
#include "model/OrgFrameLink.h"
#include "console/ConsoleNeighbours.h"
#include "console/PelmorPanel.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"
#include "support/RecordingFrameLink.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using console_test::ConsoleOrgan;

// How often the settings were marked modified.
int Marks(const RecordingFrameLink& link)
{
    // Counts only the recorded calls whose first member is true; a test that clears
    // `modifications` first counts just the marks its own steps caused.
    return static_cast<int>(std::count_if(link.modifications.begin(), link.modifications.end(),
                                          [](const auto& call) { return call.first; }));
}

// A main panel that records each key it is asked to play as text, "1:60+" for a press of note 60
// on manual 1 and "1:60-" for its release, and counts focus requests, so the tests can check both
// without sound.
class NotePanel : public PelmorPanel {
public:
    using PelmorPanel::PelmorPanel;
    int SendPcKey(int manual, int note, bool down) override
    {
        notes.push_back(std::to_string(manual) + ":" + std::to_string(note) + (down ? "+" : "-"));
        return -1;
    }
    // Without a window manager no window of Xvfb is active, so the focus
    // itself cannot be observed; the request is.
    void SetFocus() override
    {
        ++focusRequests;
        // The request is counted and then still passed on, so the panel's own focus handling runs
        // as usual.
        PelmorPanel::SetFocus();
    }
    std::vector<std::string> notes;
    int focusRequests = 0;
};

// The pixel at (x, y) of a picture.
wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    // Converts the whole bitmap on every call, which suits reading one pixel; the slice tests
    // convert once and read many.
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// What part window `part` paints, as a picture of its size.
wxBitmap Shown(SubPanel* part)
{
    // Paints the part through PaintTo into an off-screen bitmap of its client size, so the picture
    // does not depend on the window being visible or uncovered.
    wxBitmap copy(part->GetClientSize());
    wxMemoryDC memory(copy);
    part->PaintTo(memory);
    // The bitmap is taken out of the DC before it is returned, as wxWidgets requires before a
    // bitmap selected into a memory DC is used elsewhere.
    memory.SelectObject(wxNullBitmap);
    return copy;
}

// Each test starts with the worked console in a 900 x 600 frame at the screen origin, its panel
// built after the frame is shown and all pending events handled.
class DividedGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        organ = std::make_unique<ConsoleOrgan>();
        organ->AddWorkedConsole();
        frame = new wxFrame(nullptr, wxID_ANY, "Pelmora", wxPoint(0, 0), wxSize(900, 600));
        panel = new NotePanel(frame);
        frame->Show();
        panel->RebuildConsole();
        PumpUntilSettled();
    }
    void TearDown() override
    {
        // A test that closed the frame sets `frame` to null, and a frame already being destroyed
        // is not deleted a second time.
        if (frame != nullptr && !frame->IsBeingDeleted())
            delete frame;
        // Pumping first lets windows closed at idle time go before the organ is released; the
        // toolbar hook set by the no-organ test is cleared so it cannot reach a later test.
        PumpUntilSettled();
        organ.reset();
        ConsoleNeighbours().toolbarShown = nullptr;
    }
    // Two dereferences: the unique_ptr, then ConsoleOrgan's own operator*, giving the OrgFile it
    // wraps.
    OrgFile& Organ() { return **organ; }
    // How many part windows exist: SubFrames keeps a null slot for a part without a window, as
    // with no centre panel.
    int Count() const
    {
        int n = 0;
        for (SubFrame* sub : panel->SubFrames)
            n += sub != nullptr ? 1 : 0;
        return n;
    }

    // Marks counts the modifications recorded here; tests clear them to look at one step alone.
    RecordingFrameLink link;
    std::unique_ptr<ConsoleOrgan> organ;
    wxFrame* frame = nullptr;
    NotePanel* panel = nullptr;
};

TEST_F(DividedGui, FirstDividedViewPlacesAndStoresThePartWindows)
{
    PELMORA_REQUIRE_GUI();
    // The worked console's geometry, from which the slices follow: left 0..374 (375 wide), centre
    // 375..886 (512), right 887..1262 (1263 - 887 = 376).
    ASSERT_EQ(panel->Geometry.CentreX, 375);
    ASSERT_EQ(panel->Geometry.CentreWidth, 512);
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    const int widths[3] = {375, 512, 376};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panel->SubPanels[i]->GetSize(), wxSize(widths[i], 855)) << i;
        EXPECT_EQ(panel->SubFrames[i]->GetClientSize(), wxSize(widths[i], 855)) << i;
        EXPECT_EQ(panel->SubPanels[i]->GetPart(), i + 1);
    }
    // The main frame keeps the console's width but only a 34-pixel strip, and equal minimum and
    // maximum sizes keep it from being resized.
    EXPECT_EQ(frame->GetClientSize(), wxSize(1263, 34));
    EXPECT_EQ(frame->GetMinSize(), frame->GetSize());
    EXPECT_EQ(frame->GetMaxSize(), frame->GetSize());
    // Each part window is expected right below that strip, at the screen point of its slice's left
    // edge: client x 0, 375 and 375 + 512 = 887, client y 34.
    const wxPoint left = frame->ClientToScreen(wxPoint(0, 34));
    const wxPoint centre = frame->ClientToScreen(wxPoint(375, 34));
    const wxPoint right = frame->ClientToScreen(wxPoint(887, 34));
    EXPECT_EQ(wxPoint(Organ().LeftWndX, Organ().LeftWndY), left);
    EXPECT_EQ(wxPoint(Organ().CenterWndX, Organ().CenterWndY), centre);
    EXPECT_EQ(wxPoint(Organ().RightWndX, Organ().RightWndY), right);
    EXPECT_EQ(Organ().MainWndY, 0);
    EXPECT_NE(Organ().MainWndX, -9999);
    // The mode is stored, and the organ's settings are marked modified at least once.
    EXPECT_EQ(Organ().PanelMode, 1);
    EXPECT_GT(Marks(link), 0);
}

TEST_F(DividedGui, WithoutCentrePanelOnlyTheJambsGetWindows)
{
    PELMORA_REQUIRE_GUI();
    // With no centre panel only slots 0 and 2 get windows, leaving slot 1 null.
    Organ().NoCPanel = true;
    panel->SetDividedScreen(1);
    EXPECT_NE(panel->SubFrames[0], nullptr);
    EXPECT_EQ(panel->SubFrames[1], nullptr);
    EXPECT_NE(panel->SubFrames[2], nullptr);
}

TEST_F(DividedGui, LeavingDestroysTheWindowsAndReturningUsesTheStoredPositions)
{
    PELMORA_REQUIRE_GUI();
    // Positions already stored are used as they stand instead of being derived from the main
    // frame.
    Organ().LeftWndX = 20;
    Organ().LeftWndY = 300;
    Organ().CenterWndX = 420;
    Organ().CenterWndY = 310;
    Organ().RightWndX = 950;
    Organ().RightWndY = 320;
    Organ().MainWndX = 10;
    Organ().MainWndY = 5;
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    // Kept to check afterwards that the closed windows are really gone.
    std::vector<wxWindow*> first(panel->SubFrames, panel->SubFrames + 3);
    EXPECT_EQ(panel->SubFrames[0]->GetPosition(), wxPoint(20, 300));
    EXPECT_EQ(panel->SubFrames[1]->GetPosition(), wxPoint(420, 310));
    EXPECT_EQ(panel->SubFrames[2]->GetPosition(), wxPoint(950, 320));

    panel->SetDividedScreen(0);
    // The slots are emptied at once, though the windows themselves are destroyed later.
    EXPECT_EQ(Count(), 0);
    // Closed windows go at idle time.
    PumpUntilSettled();
    for (wxWindow* gone : first)
        EXPECT_EQ(wxTopLevelWindows.Find(gone), nullptr);
    // Back in the undivided view the frame holds the 855-pixel console below the 34-pixel strip
    // again, and its maximum size is no longer fixed.
    EXPECT_EQ(frame->GetClientSize(), wxSize(1263, 855 + 34));
    EXPECT_EQ(frame->GetMaxSize(), wxDefaultSize);
    EXPECT_EQ(Organ().PanelMode, 0);

    // Re-entering reads the positions stored earlier, unchanged by leaving.
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(panel->SubFrames[1]->GetPosition(), wxPoint(420, 310));
}

TEST_F(DividedGui, MovingAPartWindowStoresItsPairUnlessTheLayoutRuns)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    SubFrame* right = panel->SubFrames[2];
    // Moves the window and delivers the move event straight to it, so the handler runs at once
    // instead of whenever the display reports the move.
    const auto move = [right](int x, int y) {
        right->Move(x, y);
        wxMoveEvent moved(wxPoint(x, y));
        moved.SetEventObject(right);
        right->ProcessWindowEvent(moved);
    };
    link.modifications.clear();
    move(600, 400);
    EXPECT_EQ(wxPoint(Organ().RightWndX, Organ().RightWndY), wxPoint(600, 400));
    EXPECT_GT(Marks(link), 0);

    link.modifications.clear();
    // While LayoutBusy is set a move counts as the layout's own doing: the stored pair keeps 600,
    // 400 and nothing is marked modified.
    panel->LayoutBusy = true;
    move(650, 420);
    panel->LayoutBusy = false;
    EXPECT_EQ(wxPoint(Organ().RightWndX, Organ().RightWndY), wxPoint(600, 400));
    EXPECT_EQ(Marks(link), 0);
}

TEST_F(DividedGui, EnteringAndLeavingCompactRebuildsTheConsole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_EQ(panel->ConsoleBitmap.GetWidth(), 1263);
    // Compact view rebuilds the console picture 820 wide; the frame's client height is the compact
    // console plus two 34-pixel strips.
    panel->SetDividedScreen(2);
    EXPECT_EQ(panel->ConsoleBitmap.GetWidth(), 820);
    EXPECT_EQ(frame->GetClientSize(), wxSize(820, panel->CompactHeight + 2 * 34));
    // Returning to the divided view rebuilds the full 1263-wide picture and all three part
    // windows.
    panel->SetDividedScreen(1);
    EXPECT_EQ(panel->ConsoleBitmap.GetWidth(), 1263);
    EXPECT_EQ(Count(), 3);
}

TEST_F(DividedGui, WithoutOrganTheFrameTakesTheFixedSizes)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    // With no organ loaded every size comes from fixed values instead of the organ's console.
    theOrgan = nullptr;
    struct Case {
        int mode;
        bool toolbar;
        wxSize client;
    };
    // The toolbar accounts for 30 pixels in each pair, 34 against 4 in mode 1 and 529 against 499
    // in mode 0, and mode 2 narrows the width to 820.
    for (const Case& c : {Case{1, true, {880, 34}}, Case{0, true, {880, 529}}, Case{2, true, {820, 529}},
                          Case{0, false, {880, 499}}, Case{1, false, {880, 4}}}) {
        // The hook captures the loop's case by reference, so it must not outlive the loop;
        // TearDown clears it.
        ConsoleNeighbours().toolbarShown = [&c] { return c.toolbar; };
        panel->SetViewMode(c.mode);
        panel->RestoreWindowLayout();
        EXPECT_EQ(frame->GetClientSize(), c.client) << c.mode << " " << c.toolbar;
    }
    EXPECT_FALSE(panel->ConsoleBitmap.IsOk());
    // The windows of the organ's divided view stay until the view changes.
    const int widths[3] = {240, 400, 240};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel->SubPanels[i]->GetSize(), wxSize(widths[i], 495)) << i;
    // And show the idle picture: its dark ground in the top-left corner.
    EXPECT_EQ(PixelOf(Shown(panel->SubPanels[0]), 0, 0), wxColour(64, 64, 64));
}

TEST_F(DividedGui, EachPartWindowShowsItsSliceOfTheConsole)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    // The right window is the last one made; wait until it is on screen, up to the limit of 2000.
    PumpEventsUntil([this] { return panel->SubFrames[2]->IsShownOnScreen(); }, 2000);
    const wxImage console = panel->ConsoleBitmap.ConvertToImage();
    const int offsets[3] = {0, 375, 887};
    for (int i = 0; i < 3; ++i) {
        const wxImage shown = Shown(panel->SubPanels[i]).ConvertToImage();
        int differing = 0;
        // Samples every 37th row and 23rd column and compares red and green; pixel x of part i is
        // console x plus its offset, so x 10 of the right part is console x 897.
        for (int y = 0; y < 855; y += 37)
            for (int x = 0; x < shown.GetWidth(); x += 23)
                differing += shown.GetRed(x, y) != console.GetRed(x + offsets[i], y) ||
                             shown.GetGreen(x, y) != console.GetGreen(x + offsets[i], y);
        EXPECT_EQ(differing, 0) << "part " << i + 1;
    }
}

// A real click: the suite gets a display of its own.
class DividedInputGui : public DividedGui {};

TEST_F(DividedInputGui, ClickInTheCentreWindowReachesTheConsolePoint)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    // An origin left over from another view must not move the point.
    panel->ConsoleOrigin = wxPoint(9, 41);
    SubPanel* centre = panel->SubPanels[1];
    bool arrived = false;
    // The handler only notes arrival; Skip lets the panel's own handler still record the press.
    panel->Bind(wxEVT_LEFT_DOWN, [&arrived](wxMouseEvent& event) {
        arrived = true;
        event.Skip();
    });
    ASSERT_TRUE(ClickThroughDisplay(*centre, wxPoint(10, 700), [&arrived] { return arrived; }))
        << "the click did not arrive";
    int x = 0;
    int y = 0;
    panel->GetPressPoint(x, y);
    EXPECT_EQ(x, 385);
    EXPECT_EQ(y, 700);
}

// Real keys typed while the pointer is over a part window (without a window
// manager the keyboard follows the pointer) play as on the main panel.
TEST_F(DividedInputGui, KeysTypedInAPartWindowPlay)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    for (int part : {0, 1, 2}) {
        SCOPED_TRACE(part);
        SubPanel* target = panel->SubPanels[part];
        // Each part waits until shown, and its notes start empty so only its own keys are checked.
        PumpUntilShown(*target, 5000);
        panel->notes.clear();
        wxUIActionSimulator simulator;
        const wxPoint inside = target->ClientToScreen(wxPoint(20, 20));
        // The pointer is moved in and awaited first, since the keyboard follows the pointer here.
        simulator.MouseMove(inside);
        PumpUntilPointerAt(inside, 3000);
        target->SetFocus();
        PumpUntilSettled();
        simulator.KeyDown(WXK_F1);
        simulator.KeyUp(WXK_F1);
        ASSERT_TRUE(PumpEventsUntil([this] { return panel->notes.size() >= 2; }, 2000))
            << "the keys did not arrive";
        // F1 plays note 60 on manual 1, as a press then a release.
        EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:60-"}));
    }
}

// As the X server shows them (a display of the suite's own, so no other
// window covers them): each part window its slice of the console picture.
TEST_F(DividedInputGui, PartWindowsOnTheScreenShowTheirSlices)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    PumpUntilSettled();
    const wxImage console = panel->ConsoleBitmap.ConvertToImage();
    const int offsets[3] = {0, 375, 887};
    for (int i = 0; i < 3; ++i) {
        SubPanel* part = panel->SubPanels[i];
        // Without a window manager nothing keeps the windows apart: read each
        // one while it is on top.
        panel->SubFrames[i]->Raise();
        PumpUntilRepainted(*part, 5000);
        const wxImage shown = GrabWindow(*part);
        PELMORA_NEEDS(shown.IsOk(), "a screen that can be read back");
        // Only the part of the window inside the display is compared, so a window partly off
        // screen is sampled just where it can be read.
        const wxRect visible =
            wxRect(part->ClientToScreen(wxPoint(0, 0)), part->GetClientSize()).Intersect(wxGetClientDisplayRect());
        int differing = 0;
        int compared = 0;
        for (int y = 0; y < visible.height; y += 31)
            for (int x = 0; x < visible.width; x += 17) {
                ++compared;
                differing += shown.GetRed(x, y) != console.GetRed(x + offsets[i], y) ||
                             shown.GetGreen(x, y) != console.GetGreen(x + offsets[i], y) ||
                             shown.GetBlue(x, y) != console.GetBlue(x + offsets[i], y);
            }
        // At least 100 samples must be taken, so a window mostly off the display cannot pass by
        // comparing almost nothing; all three channels must match here.
        EXPECT_GT(compared, 100) << "part " << i + 1;
        EXPECT_EQ(differing, 0) << "part " << i + 1;
    }
}

TEST_F(DividedGui, KeysInAPartWindowPlayAndTheFocusReturnsToTheConsole)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    struct Case {
        wxWindow* target;
        int focusRequests; // the part panel hands the focus back, the frame has no need
    };
    // Each panel key requests the focus once, two for a press and release; keys sent to the right
    // part's frame request none.
    for (const Case& c : {Case{panel->SubPanels[0], 2}, Case{panel->SubPanels[1], 2}, Case{panel->SubFrames[2], 0}}) {
        wxWindow* target = c.target;
        panel->notes.clear();
        panel->focusRequests = 0;
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent key(type);
            key.m_keyCode = WXK_F1;
            key.SetEventObject(target);
            target->GetEventHandler()->ProcessEvent(key);
        }
        EXPECT_EQ(panel->notes, (std::vector<std::string>{"1:60+", "1:60-"})) << target->GetName();
        EXPECT_EQ(panel->focusRequests, c.focusRequests) << target->GetName();
    }
    // A part frame that gets the focus passes it on.
    panel->focusRequests = 0;
    // A focus event delivered to a part frame yields exactly one focus request on the panel.
    wxFocusEvent focus(wxEVT_SET_FOCUS, panel->SubFrames[0]->GetId());
    focus.SetEventObject(panel->SubFrames[0]);
    panel->SubFrames[0]->GetEventHandler()->ProcessEvent(focus);
    EXPECT_EQ(panel->focusRequests, 1);
}

TEST_F(DividedGui, ClosingAPartWindowClosesTheMainFrame)
{
    PELMORA_REQUIRE_GUI();
    panel->SetDividedScreen(1);
    ASSERT_EQ(Count(), 3);
    bool asked = false;
    // The handler notes the close request and skips, so the frame's own close handling still runs.
    frame->Bind(wxEVT_CLOSE_WINDOW, [&asked](wxCloseEvent& event) {
        asked = true;
        event.Skip();
    });
    // Closing one part window asks the main frame to close, which schedules it for destruction;
    // once that has run no main panel is left.
    panel->SubFrames[0]->Close();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    PumpEventsUntil([] { return GetMainPanel() == nullptr; }, 2000);
    EXPECT_EQ(GetMainPanel(), nullptr);
    // The frame is gone, so TearDown must not delete it again.
    frame = nullptr;
}

} // namespace
