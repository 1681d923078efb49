// The bitmap panel windows under a real display: loading a panel, its window
// geometry, what its paint draws, following the organ, and the panel list.
#include "ExTestSupport.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "model/OrgFrameLink.h"
#include "files/DispoEdLink.h"
#include "support/TestGui.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingDispoEd.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/display.h>

#include <string>
#include <vector>

using ex_test::Block;
using ex_test::PanelFiles;

namespace {

// Each test starts from one empty panel in the list and a PanelFiles root; frame and panel point
// into that first entry.
class ExFrameGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        files = std::make_unique<PanelFiles>();
        frame = list.AddPanel();
        panel = frame->panel;
    }
    void TearDown() override
    {
        list.Release();
        // Top-level windows are deleted when the application is next idle.
        // A test skipped for want of a display runs on a console application.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessIdle();
    }

    // An object with one picture of `colour` at (x, y).
    tExControl& AddObject(int x, int y, int w, int h, const wxColour& colour)
    {
        // The object gets one picture slot from SetCount(1), filled with the given place and a
        // solid block.
        panel->objects.emplace_back();
        tExControl& object = panel->objects.back();
        object.SetCount(1);
        object.positions[0] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        object.bitmaps[0] = Block(w, h, colour);
        return object;
    }

    // The panel's paint of the whole window (or of `update`) into a bitmap.
    wxImage Painted(const wxRegion* update = nullptr)
    {
        // Paints at the panel's current window size; the whole panel is the update region unless
        // one is given.
        const wxSize size = panel->GetSize();
        wxBitmap target(size);
        wxMemoryDC dc(target);
        panel->PaintTo(dc, update ? *update : wxRegion(wxRect(size)));
        // The bitmap is deselected from the memory DC before it is converted to an image.
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    }

    // Red, green and blue only; alpha is not compared.
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    std::unique_ptr<PanelFiles> files;
    ExFrameList list;
    ExFrame* frame = nullptr;
    ExPanel* panel = nullptr;
};

TEST_F(ExFrameGui, LoadingReportsProgressAndStopsAtTheFirstMissingPicture)
{
    // Two manuals exist, so keyboards 1 and 2 each load their one key's two pictures from k.png.
    files->organ.AddManual(1);
    files->organ.AddManual(2);
    PanelFiles::WritePicture(files->Organ("k.png"), 8, 8, *wxRED);
    PanelFiles::WritePicture(files->Organ("bg.png"), 300, 200, *wxBLUE);
    for (int i = 0; i < 10; ++i) {
        tExControl& object = AddObject(0, 0, 1, 1, *wxBLACK);
        object.fileNames[0] = "k.png";
    }
    panel->objects[3].shown = false;
    for (int k : {1, 2}) {
        panel->keyboards[k].SetCount(1);
        panel->keyboards[k].keys[0].fileNames = {"k.png", "k.png"};
    }
    panel->backgroundFile = "bg.png";

    std::vector<int> reported;
    SetExProgressListener([&](OrgLoadProgress*, int value, int total) {
        reported.push_back(value);
        EXPECT_EQ(total, 400);
    });
    auto* progress = reinterpret_cast<OrgLoadProgress*>(&reported); // only passed on
    // Loading from 200 of 400 returns an empty string on success; the reports rise in steps from
    // 200, skip 215, and end at 299.
    EXPECT_EQ(panel->LoadBitmaps(progress, 200, 400), "");
    EXPECT_EQ(reported, (std::vector<int>{200, 205, 210, 220, 225, 230, 235, 240, 245, 250, 275, 299}));
    EXPECT_TRUE(panel->keyboards[2].keys[0].bitmaps[1].IsOk());
    // The background sets both the logical and the window size.
    EXPECT_EQ(panel->GetLogicalSize(), wxSize(300, 200));
    EXPECT_EQ(panel->GetSize(), wxSize(300, 200));

    // A missing picture of the third object: nothing after it is loaded.
    for (tExControl& object : panel->objects)
        object.FreeBitmaps(-1);
    panel->keyboards[1].FreeBitmaps(-1);
    panel->background = wxBitmap();
    panel->objects[2].fileNames[0] = "img\\gone.png";
    // Loading stops at the first missing picture and returns its name; object 1 before it is
    // loaded, while object 4, the keys and the background after it are not.
    EXPECT_EQ(panel->LoadBitmaps(nullptr, 0, 100), "Cannot load bitmap file: img\\gone.png");
    EXPECT_TRUE(panel->objects[1].bitmaps[0].IsOk());
    EXPECT_FALSE(panel->objects[4].bitmaps[0].IsOk());
    EXPECT_FALSE(panel->keyboards[1].keys[0].bitmaps[0].IsOk());
    EXPECT_FALSE(panel->background.IsOk());

    // A failing background: its name, and the grey 512 x 512 picture.
    panel->objects[2].fileNames[0] = "k.png";
    panel->backgroundFile = "no-bg.png";
    EXPECT_EQ(panel->LoadBitmaps(nullptr, 0, 100), "Cannot load bitmap file: no-bg.png");
    // A failed background leaves a 512 x 512 logical size, which paints in the grey brush's colour
    // once the objects are gone.
    EXPECT_EQ(panel->GetLogicalSize(), wxSize(512, 512));
    panel->SetSize(512, 512);
    panel->objects.clear();
    const wxImage grey = Painted();
    EXPECT_EQ(At(grey, 100, 300), wxGREY_BRUSH->GetColour());
    EXPECT_EQ(At(grey, 511, 511), wxGREY_BRUSH->GetColour());
}

TEST_F(ExFrameGui, BackgroundSizeGivesLimitsAndPullsObjectsIn)
{
    struct Case {
        int w, h;
        wxSize minimum, maximum;
    };
    // The limits keep the background's ratio: the minimum is 512 high unless the picture is
    // smaller (300 x 200 stays), the maximum 1080 high unless it is larger (2400 x 1200 stays);
    // 1200 x 800 gives 768 x 512 and 1620 x 1080.
    const Case cases[] = {
        {1200, 800, {768, 512}, {1620, 1080}},
        {300, 200, {300, 200}, {1620, 1080}},
        {2400, 1200, {1024, 512}, {2400, 1200}},
        {512, 512, {512, 512}, {1080, 1080}},
    };
    for (const Case& c : cases) {
        panel->background = Block(c.w, c.h, *wxBLUE);
        panel->objects.clear();
        // The object past the bottom edge is pulled in to (w - 2, h - 2); the one at (10, 20) lies
        // inside and stays.
        AddObject(c.w, c.h + 5, 4, 4, *wxRED);
        AddObject(10, 20, 4, 4, *wxRED);
        panel->ApplyBackgroundSize();
        EXPECT_EQ(frame->GetMinSize(), c.minimum) << c.w << "x" << c.h;
        EXPECT_EQ(frame->GetMaxSize(), c.maximum) << c.w << "x" << c.h;
        EXPECT_EQ(panel->GetSize(), wxSize(c.w, c.h));
        EXPECT_EQ(panel->objects[0].positions[0], (ExPoint16{static_cast<int16_t>(c.w - 2),
                                                             static_cast<int16_t>(c.h - 2)}));
        EXPECT_EQ(panel->objects[1].positions[0], (ExPoint16{10, 20}));
    }
}

TEST_F(ExFrameGui, WindowAndLogicalCoordinatesConvertBothWays)
{
    panel->background = Block(200, 100, *wxBLUE);
    // Window coordinates halve into logical ones, rounding down: (7, 9) becomes (3, 4).
    panel->SetSize(400, 200); // twice the logical size
    struct PointCase {
        int x, y;
        wxPoint logical;
    };
    for (const PointCase& c : {PointCase{0, 0, {0, 0}}, PointCase{7, 9, {3, 4}},
                               PointCase{399, 199, {199, 99}}, PointCase{100, 50, {50, 25}}}) {
        wxPoint p;
        ASSERT_TRUE(panel->WindowToLogical(c.x, c.y, p));
        EXPECT_EQ(p, c.logical) << c.x << "," << c.y;
    }
    struct RectCase {
        wxRect logical, window;
    };
    for (const RectCase& c : {RectCase{{10, 20, 30, 40}, {20, 40, 59, 79}},
                              RectCase{{0, 0, 200, 100}, {0, 0, 399, 199}},
                              RectCase{{5, 5, 1, 1}, {10, 10, 1, 1}}}) {
        // Each window rectangle converts back to exactly its logical one.
        EXPECT_EQ(panel->LogicalToWindow(c.logical), c.window) << c.logical.x;
        EXPECT_EQ(panel->WindowToLogical(c.window), c.logical) << c.logical.x;
    }

    // Before the first size event nothing converts and nothing is refreshed.
    panel->SetSize(0, 0);
    // Checked only where the platform really gives a 0 x 0 window.
    if (panel->GetSize() == wxSize(0, 0)) {
        wxPoint p;
        EXPECT_FALSE(panel->WindowToLogical(5, 5, p));
        EXPECT_TRUE(panel->LogicalToWindow(wxRect(1, 1, 5, 5)).IsEmpty());
        // Nothing is queued for repaint while the size is zero.
        panel->RefreshLogicalRect(wxRect(1, 1, 5, 5), false);
        EXPECT_TRUE(panel->pendingRepaint.IsEmpty());
    }
}

TEST_F(ExFrameGui, ZoomCommandsSizeAndPlaceTheWindow)
{
    panel->background = Block(600, 300, *wxBLUE);
    panel->ApplyBackgroundSize();
    frame->Show();
    frame->SetSize(700, 350);
    // ResetToOriginalSize gives the window the background's 600 x 300 and centres it in the
    // display's client area.
    frame->ResetToOriginalSize();
    EXPECT_EQ(frame->GetSize(), wxSize(600, 300));
    EXPECT_EQ(panel->GetSize(), wxSize(600, 300));
    const int display = wxDisplay::GetFromWindow(frame);
    ASSERT_GE(display, 0);
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    EXPECT_EQ(frame->GetPosition(),
              wxPoint(area.x + (area.width - 600) / 2, area.y + (area.height - 300) / 2));

    // FitToScreen fills the area's width at the 2:1 ratio and centres vertically; if that is too
    // tall it fills the height and centres horizontally.
    frame->FitToScreen();
    const int fitHeight = area.width * 300 / 600;
    wxRect expected(area.x, area.y + (area.height - fitHeight) / 2, area.width, fitHeight);
    if (area.height < fitHeight) {
        const int w = 600 * area.height / 300;
        expected = wxRect(area.x + (area.width - w) / 2, area.y, w, area.height);
    }
    // The maximum size (1920 x 960) does not bind on the test display.
    EXPECT_EQ(frame->GetRect(), expected);
}

TEST_F(ExFrameGui, PaintDrawsBackgroundObjectsKeysAndMarks)
{
    const wxColour ground(200, 200, 0);
    panel->background = Block(64, 32, ground);
    panel->ApplyBackgroundSize();
    AddObject(2, 2, 10, 10, *wxGREEN);
    AddObject(8, 2, 10, 10, *wxBLUE); // later objects cover earlier ones
    // Nine keys at one place, each its own grey: the middle key is painted last.
    tExManual& keyboard = panel->keyboards[1];
    // All nine keys share the spot (40, 4) and key i is grey 10 * i; the expected grey 40 at (42,
    // 6) is key 4's, the middle one.
    keyboard.SetCount(9);
    for (int i = 0; i < 9; ++i) {
        keyboard.keys[i].positions[0] = {40, 4};
        keyboard.keys[i].bitmaps[0] = Block(6, 6, wxColour(10 * i, 10 * i, 10 * i));
    }
    wxImage image = Painted();
    EXPECT_EQ(At(image, 60, 30), ground);
    EXPECT_EQ(At(image, 4, 4), *wxGREEN);
    EXPECT_EQ(At(image, 10, 4), *wxBLUE);
    EXPECT_EQ(At(image, 42, 6), wxColour(40, 40, 40));
    // A hidden keyboard leaves the background showing where its keys were.
    keyboard.shown = false;
    EXPECT_EQ(At(Painted(), 42, 6), ground);

    // Only the update region is rendered again.
    panel->objects[0].bitmaps[0] = Block(10, 10, *wxWHITE);
    // Object 0's picture is now white, but only the right half is repainted, so (4, 4) keeps its
    // green.
    const wxRegion right(wxRect(32, 0, 32, 32));
    image = Painted(&right);
    EXPECT_EQ(At(image, 4, 4), *wxGREEN);

    // The editor's selection frame: green, on the picture's edge.
    panel->objects[0].fixedIndex = 0;
    image = Painted();
    EXPECT_EQ(At(image, 5, 5), *wxWHITE);
    int green = 0;
    for (int x = 3; x < 11; ++x)
        green += At(image, x, 3) == *wxGREEN ? 1 : 0;
    EXPECT_GT(green, 0);
    // hideFrame drops the frame while the object stays selected, so (4, 3) is white.
    panel->objects[0].hideFrame = true;
    EXPECT_EQ(At(Painted(), 4, 3), *wxWHITE);

    // While the click rectangle is edited: the red frame with its handles.
    RecordingDispoEd editor;
    // While click rectangles are edited, the selected object's click rectangle, taken relative to
    // its position (8, 2), is drawn red with handles.
    editor.clickRectEditing = true;
    panel->objects[1].fixedIndex = 0; // the blue one, unframed so far
    panel->objects[0].fixedIndex = -1;
    panel->objects[1].clickRects[0] = {-6, 14, 30, 12}; // (2, 16, 30, 12)
    image = Painted();
    EXPECT_EQ(At(image, 3, 17), *wxRED);  // top-left handle
    EXPECT_EQ(At(image, 30, 26), *wxRED); // bottom-right handle
    EXPECT_EQ(At(image, 16, 17), *wxRED); // top handle (wider than 20)
    EXPECT_EQ(At(image, 5, 21), ground); // no side handles: only 12 high
    EXPECT_EQ(At(image, 16, 21), ground); // inside the frame
}

TEST_F(ExFrameGui, ChangedControlsAndKeysAreRepaintedAlone)
{
    // A five-key manual 1 and a stop; the knob and each key have a black picture 0 and a white
    // picture 1, and being switched on shows the white one.
    files->organ.AddManual(1, 36, 5);
    OrgStop& stop = files->organ.AddStop(1, "Flute");
    panel->background = Block(64, 32, *wxRED);
    panel->ApplyBackgroundSize();
    tExControl& knob = AddObject(10, 10, 8, 8, *wxBLACK);
    knob.SetCount(2);
    knob.positions[1] = {10, 10};
    knob.bitmaps[1] = Block(8, 8, *wxWHITE);
    knob.control = &stop;
    tExManual& keys = panel->keyboards[1];
    keys.SetCount(3);
    for (int i = 0; i < 3; ++i) {
        keys.keys[i].positions = {{static_cast<int16_t>(30 + 6 * i), 2}, {static_cast<int16_t>(30 + 6 * i), 2}};
        keys.keys[i].bitmaps = {Block(5, 5, *wxBLACK), Block(5, 5, *wxWHITE)};
    }
    tExManual& outside = panel->keyboards[5]; // the organ has no manual 5
    outside.SetCount(1);
    Painted();

    // With nothing changed since the first paint, no repaint is queued.
    panel->UpdateChangedObjects();
    EXPECT_TRUE(panel->pendingRepaint.IsEmpty());

    // A stop switched on shows its lamp, whether the console painted it or not.
    stop.SetOn(true);
    panel->UpdateChangedObjects();
    // Only the knob's 8 x 8 rectangle at (10, 10) is queued, in window coordinates.
    EXPECT_EQ(panel->pendingRepaint.GetBox(), panel->LogicalToWindow(wxRect(10, 10, 8, 8)));
    EXPECT_EQ(At(Painted(), 12, 12), *wxWHITE);
    // A second update without a new change queues nothing.
    panel->UpdateChangedObjects();
    EXPECT_TRUE(panel->pendingRepaint.IsEmpty());

    // Key 1 of manual 1 is pressed, and a key of manual 5, which the panel also holds a keyboard
    // for.
    files->organ->Manuals[1].keyStates[1] = 1;
    files->organ->Manuals[5].keyStates[0] = 1;
    panel->UpdateChangedObjects();
    // Only key 1's rectangle, at x = 30 + 6 = 36, is queued, and the keyboard for manual 5 stays
    // at state 0.
    EXPECT_EQ(panel->pendingRepaint.GetBox(), panel->LogicalToWindow(wxRect(36, 2, 5, 5)));
    EXPECT_EQ(outside.keys[0].state, 0);
    const wxImage image = Painted();
    EXPECT_EQ(At(image, 37, 3), *wxWHITE);
    // Key 0 is still black.
    EXPECT_EQ(At(image, 31, 3), *wxBLACK);
}

TEST_F(ExFrameGui, ListShowsOneSkinAtATimeAndKeepsLinks)
{
    // frame 0 plain; 1, 2 skins; 3 plain.
    ExFrame* skinA = list.AddPanel();
    ExFrame* skinB = list.AddPanel();
    list.AddPanel();
    skinA->skinName = "Baroque";
    skinB->skinName = "Romantic";
    // Counted by skinName: two with one, two without.
    EXPECT_EQ(list.CountWithSkin(), 2);
    EXPECT_EQ(list.CountWithoutSkin(), 2);
    auto shown = [&] {
        std::string s;
        for (ExFrame* f : list.Frames)
            s += f->IsShown() ? '1' : '0';
        return s;
    };
    // Each step shows, hides or calls ShowSkin, then compares the four frames' shown flags in list
    // order.
    struct Step {
        const char* what;
        int index;
        int show; // 1 show, 0 hide, -1 ShowSkin
        const char* after;
    };
    // Showing a skin hides the other skin but leaves plain panels alone; an index past the list
    // changes nothing; ShowSkin on a plain panel keeps the state, and ShowSkin(-1) hides the shown
    // skin.
    const Step steps[] = {
        {"show skin A", 1, 1, "0100"}, {"show skin B hides A", 2, 1, "0010"},
        {"show plain 0 keeps B", 0, 1, "1010"}, {"show plain 3", 3, 1, "1011"},
        {"hide plain 0 only", 0, 0, "0011"}, {"out of range", 9, 1, "0011"},
        {"ShowSkin A", 1, -1, "0101"}, {"ShowSkin plain", 3, -1, "0101"},
        {"ShowSkin none", -1, -1, "0001"}, {"hide B", 2, 0, "0001"},
    };
    for (const Step& s : steps) {
        if (s.show >= 0)
            list.Show(s.index, s.show == 1);
        else
            list.ShowSkin(s.index);
        EXPECT_EQ(shown(), s.after) << s.what;
    }
    list.Show(2, true);
    // ShowSkin on a plain panel returns the skin already shown.
    EXPECT_EQ(list.ShowSkin(3), skinB);
    EXPECT_EQ(list.IndexOfShownSkin(), 2);
    EXPECT_EQ(list.ShowSkin(-1), nullptr);
    EXPECT_EQ(list.LastShownSkin(), nullptr);
    // FindBySkin ignores letter case but needs the whole name.
    EXPECT_EQ(list.FindBySkin("romantic"), skinB);
    EXPECT_EQ(list.FindBySkin("Romanti"), nullptr);

    // Links across panels.
    OrgControl a, b, c;
    frame->panel->objects.resize(2);
    skinB->panel->objects.resize(2);
    frame->panel->objects[0].control = &a;
    frame->panel->objects[1].control = &b;
    skinB->panel->objects[0].control = &b;
    skinB->panel->objects[1].control = &c;
    // SwapControlLinks exchanges the two controls on every panel in the list; with a null partner
    // nothing changes.
    list.SwapControlLinks(&a, &b);
    EXPECT_EQ(frame->panel->objects[0].control, &b);
    EXPECT_EQ(frame->panel->objects[1].control, &a);
    EXPECT_EQ(skinB->panel->objects[0].control, &a);
    list.SwapControlLinks(&a, nullptr);
    EXPECT_EQ(skinB->panel->objects[0].control, &a);
    // UnlinkControl clears every link to a and leaves other links as they were.
    list.UnlinkControl(&a);
    EXPECT_EQ(frame->panel->objects[1].control, nullptr);
    EXPECT_EQ(skinB->panel->objects[0].control, nullptr);
    EXPECT_EQ(skinB->panel->objects[1].control, &c);

    // Reordering objects.
    frame->panel->objects.resize(3);
    frame->panel->objects[0].name = "first";
    struct Swap {
        int i, j;
        bool refused;
    };
    // SwapObjects returns true when it refuses, as for equal indexes or an index of 3 with three
    // objects; after these calls the object named "first" sits at index 1.
    for (const Swap& s : {Swap{2, 2, true}, Swap{-1, 0, false}, Swap{0, -1, true},
                          Swap{0, 3, true}, Swap{3, 0, true}, Swap{0, 1, false}})
        EXPECT_EQ(frame->panel->SwapObjects(s.i, s.j), s.refused) << s.i << "," << s.j;
    EXPECT_EQ(frame->panel->objects[1].name, "first");

    // Out-of-range indexes leave the list as it was; removing index 1 removes the Baroque skin,
    // which is then no longer found.
    list.RemoveAt(4);
    list.RemoveAt(-1);
    EXPECT_EQ(list.Count(), 4);
    list.RemoveAt(1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.FindBySkin("Baroque"), nullptr);
    list.DestroyAll();
    EXPECT_EQ(list.Count(), 0);
    // DestroyAll empties the list but keeps its storage.
    EXPECT_GE(list.Frames.capacity(), 3u);
}

TEST_F(ExFrameGui, ClosingHidesAndMarksTheSettings)
{
    RecordingFrameLink recorder;
    frame->Show();
    // Close is refused: the panel is only hidden and stays in the list, and the recorder sees one
    // SetModified(true,false) call.
    EXPECT_FALSE(frame->Close());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"SetModified(true,false)"}));
}

} // namespace
