// Drawstop placement on the jamb grid (cells to pixels and back, dragging to
// another cell) and painting: the face picture, the caption, the lamp sent to
// MIDI and the crescendo bits of the state byte.
#include "RecordingDC.h"
#include "support/CanvasPaint.h"
#include "console/OrgImages.h"
#include "model/ControlTestSupport.h"
#include "model/OrgDrawstop.h"

#include "support/FakeMidiPorts.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using dc_doubles::RecordingDC;

// Fixture grid: 8 columns and 5 rows. The left jamb starts at x 10, the right jamb at x 500 and
// the extra rows at (300, 700), under a drawstop top of 100. Each pixel expected below comes from
// these numbers, a 78 by 69 cell and the flags each case sets.
class DrawstopGridTest : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        organ->DispDrawstopCols = 8;
        organ->DispDrawstopRows = 5;
        organ->DispExtraDrawstopRows = 1;
        organ->DispExtraDrawstopCols = 4;
        OrgDrawstopGrid& grid = ControlHooks().drawstopGrid;
        grid.drawstopTop = 100;
        grid.leftJambLeft = 10;
        grid.rightJambLeft = 500;
        grid.extraRowsLeft = 300;
        grid.extraRowsTop = 700;
        // Built before the organ was there.
        drawstop.SetLayoutCount(organ->NLay);
    }
    // Reads the cell's top-left corner from the drawstop under test, so the answer follows the
    // organ's current display flags.
    OrgPixel At(int row, int column) { return drawstop.CellToPixel(row, column); }

    OrgDrawstop drawstop;
};

TEST_F(DrawstopGridTest, CellsToPixels)
{
    struct Case {
        const char* name;
        std::function<void(OrgFile&)> setup;
        std::vector<std::pair<OrgCell, OrgPixel>> cells;
    };
    // Tracing the plain case: (1,1) is x 10 + 6 = 16 and y 100 + 32 + 3 = 135. Each column adds 78
    // and each row 69. Columns 5 to 8 start again from the right jamb, so (5,8) is 500 + 6 + 3 *
    // 78 = 740 and 135 + 4 * 69 = 411.
    const Case cases[] = {
        {"plain", [](OrgFile&) {},
         {{{1, 1}, {16, 135}}, {{1, 3}, {172, 135}}, {{2, 5}, {506, 204}}, {{5, 8}, {740, 411}}}},
        {"small cells, no pad", [](OrgFile& o) { o.DrawSmallDS = true; },
         {{{1, 3}, {110, 135}}, {{1, 6}, {550, 135}}}},
        {"without the 32-pixel lift", [](OrgFile& o) { o.NoDS32 = true; }, {{{1, 1}, {16, 103}}}},
        {"extra rows", [](OrgFile&) {}, {{{100, 1}, {306, 702}}, {{101, 2}, {384, 771}}}},
        {"outer columns lower",
         [](OrgFile& o) { o.DispDrawstopColsOffset = true; },
         {{{1, 1}, {16, 170}},
          {{1, 2}, {94, 135}},
          {{1, 3}, {172, 170}},
          {{1, 4}, {250, 135}},
          {{1, 5}, {506, 135}},
          {{1, 6}, {584, 170}},
          {{1, 7}, {662, 135}},
          {{1, 8}, {740, 170}}}},
        {"outer columns up",
         [](OrgFile& o) {
             o.DispDrawstopColsOffset = true;
             o.DispDrawstopOuterColOffsetUp = true;
         },
         {{{1, 1}, {16, 135}},
          {{1, 2}, {94, 170}},
          {{1, 4}, {250, 170}},
          {{1, 5}, {506, 170}},
          {{1, 7}, {662, 170}},
          {{1, 8}, {740, 135}}}},
        {"pairs", [](OrgFile& o) { o.DispPairDrawstopCols = true; },
         {{{1, 2}, {94, 135}},
          {{1, 3}, {190, 135}},
          {{1, 4}, {268, 135}},
          {{1, 5}, {506, 135}},
          {{1, 7}, {680, 135}},
          {{1, 8}, {758, 135}}}},
        {"pairs of one column",
         [](OrgFile& o) {
             o.DispPairDrawstopCols = true;
             o.DispDrawstopCols = 1;
         },
         {{{1, 1}, {506, 135}}}},
    };
    // The cases share one organ and each setup sets only its own flags, so each flag any case
    // touches is reset first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        organ->NoDS32 = false;
        organ->DispDrawstopColsOffset = false;
        organ->DispDrawstopOuterColOffsetUp = false;
        organ->DispPairDrawstopCols = false;
        organ->DrawSmallDS = false;
        organ->DispDrawstopCols = 8;
        c.setup(*organ);
        for (const auto& [cell, pixel] : c.cells) {
            SCOPED_TRACE(testing::Message() << cell.row << "/" << cell.column);
            const OrgPixel p = At(cell.row, cell.column);
            EXPECT_EQ(p.x, pixel.x);
            EXPECT_EQ(p.y, pixel.y);
        }
    }
}

// UpdateRect places the rectangle at the cell's corner, (172, 204) for (2,3). It sizes the
// rectangle from the organ's current flags: 78 by 69 normally, and only 50 wide once small
// drawstops are on.
TEST_F(DrawstopGridTest, UpdateRectSizesTheCell)
{
    drawstop.SetPosition(2, 3);
    drawstop.UpdateRect();
    EXPECT_EQ(drawstop.rect.x, 172);
    EXPECT_EQ(drawstop.rect.y, 204);
    EXPECT_EQ(drawstop.rect.width, 78);
    EXPECT_EQ(drawstop.rect.height, 69);
    organ->DrawSmallDS = true;
    drawstop.UpdateRect();
    EXPECT_EQ(drawstop.rect.width, 50);
}

// PixelToCell inverts CellToPixel. A cell covers 78 by 69 pixels from its corner with the far
// edges excluded, so +77/+68 stays in (2,3) while +78 moves to column 4. At(1,4).x + 78 = 328 lies
// between the left jamb's last column and the right jamb, so it gives (0,0), meaning no cell. This
// also holds for the screen corner.
TEST_F(DrawstopGridTest, PixelsToCells)
{
    const OrgPixel p = At(2, 3);
    const struct {
        int x, y;
        OrgCell cell;
    } cases[] = {
        {p.x, p.y, {2, 3}},
        {p.x + 77, p.y + 68, {2, 3}},
        {p.x + 78, p.y, {2, 4}},       // the right edge is the next cell
        {p.x, p.y + 69, {3, 3}},
        {At(1, 4).x + 78, p.y, {0, 0}}, // the gap between the jambs
        {At(100, 2).x + 1, At(100, 2).y + 1, {100, 2}},
        {0, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const OrgCell cell = drawstop.PixelToCell(c.x, c.y);
        EXPECT_EQ(cell.row, c.cell.row);
        EXPECT_EQ(cell.column, c.cell.column);
    }
}

// MoveToPixel succeeds only for a pixel inside a different cell. (20,140) lies in the drawstop's
// own cell (1,1) at (16,135), and (5,5) lies in no cell. A success stores the new row and column,
// records them in the layout slot chosen by CurrLay, and snaps the rectangle to the new cell.
TEST_F(DrawstopGridTest, MoveToPixelTakesAnotherCellOnly)
{
    drawstop.SetPosition(1, 1);
    drawstop.UpdateRect();
    EXPECT_FALSE(drawstop.MoveToPixel(20, 140)); // its own cell
    EXPECT_FALSE(drawstop.MoveToPixel(5, 5));    // no cell
    EXPECT_EQ(drawstop.row, 1);

    // Layout 1 is the slot that receives the new cell; slot 0 is not read in this test.
    organ->CurrLay = 1;
    const OrgPixel target = At(3, 6);
    EXPECT_TRUE(drawstop.MoveToPixel(target.x + 10, target.y + 10));
    EXPECT_EQ(drawstop.row, 3);
    EXPECT_EQ(drawstop.column, 6);
    EXPECT_EQ(drawstop.layoutRows[1], 3);
    EXPECT_EQ(drawstop.layoutColumns[1], 6);
    EXPECT_EQ(drawstop.rect.x, target.x);
    EXPECT_EQ(drawstop.rect.y, target.y);
    // The editor's placement goes the same way; the size is the cell's.
    const OrgPixel extra = At(100, 2);
    // SetGeometry takes a cell from the point and ignores the requested 5 by 5 size: the width
    // stays the cell's 78.
    drawstop.SetGeometry(extra.x + 1, extra.y + 1, 5, 5);
    EXPECT_EQ(drawstop.row, 100);
    EXPECT_EQ(drawstop.column, 2);
    EXPECT_EQ(drawstop.rect.width, 78);

    // The compact view has no grid: a drag moves nothing.
    ControlHooks().isCompactView = [] { return true; };
    EXPECT_FALSE(drawstop.MoveToPixel(target.x + 10, target.y + 10));
    EXPECT_EQ(drawstop.row, 100);
}

// In the compact view UpdateRect keeps the position the panel gave it and sets only the size, 50
// by 69, the same as a small drawstop.
TEST_F(DrawstopGridTest, CompactViewKeepsThePanelsPlace)
{
    ControlHooks().isCompactView = [] { return true; };
    drawstop.rect.x = 52;
    drawstop.rect.y = 40;
    drawstop.UpdateRect();
    EXPECT_EQ(drawstop.rect.x, 52);
    EXPECT_EQ(drawstop.rect.y, 40);
    EXPECT_EQ(drawstop.rect.width, 50);
    EXPECT_EQ(drawstop.rect.height, 69);
}

// Paint with no context is a hit test on a disc of radius 32 centred at rect + (32, 32). Points
// exactly 32 away, such as (164,232) and (132,200), hit, while (165,232) and (132,265), 33 away,
// miss. The rectangle's own corner (100,200) misses too.
TEST_F(DrawstopGridTest, HitTestWithoutContextIsADisc)
{
    drawstop.displayed = true;
    drawstop.rect.x = 100;
    drawstop.rect.y = 200;
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {132, 232, true}, {132, 200, true}, {164, 232, true},
        {100, 200, false}, {165, 232, false}, {132, 265, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drawstop.Paint(c.x, c.y, nullptr), c.hit) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------
// Painting


OrgImage Solid(int width, int height, const wxColour& colour)
{
    // The bitmap is filled through a memory context and deselected before conversion, so the image
    // holds the cleared colour.
    wxBitmap bitmap(width, height);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return ToOrgImage(bitmap.ConvertToImage());
}

// Paint fixture: the drawstop is shown at cell (1,1), rectangle (16,135). Lamp messages carry the
// feedback code 0x205, and `out` records them.
class DrawstopPaintGui : public DrawstopGridTest {
protected:
    void SetUp() override
    {
        DrawstopGridTest::SetUp();
        drawstop.displayed = true;
        drawstop.SetPosition(1, 1);
        drawstop.UpdateRect();
        drawstop.feedback = 0x205;
    }
    // Every face a picture of its own, the grey copies and small faces too.
    void GiveFaces()
    {
        // Each full face gets red i * 4, so every index is a distinct colour. Grey copies differ
        // by green 200, and the two small faces differ by green 0 or 100, with blue 200 for their
        // grey copies.
        for (int i = 0; i < 60; ++i) {
            organ->DrawstopImages[i] = Solid(78, 69, wxColour(i * 4, 100, 50));
            organ->DrawstopImagesGrey[i] = Solid(78, 69, wxColour(i * 4, 200, 50));
        }
        for (int i = 0; i < 2; ++i) {
            organ->AuxDrawstopImages[i] = Solid(50, 69, wxColour(250, i * 100, 0));
            organ->AuxDrawstopImagesGrey[i] = Solid(50, 69, wxColour(250, i * 100, 200));
        }
    }
    // The picture Paint hands to a recording context, or an invalid bitmap.
    wxBitmap DrawnFace(wxPoint* textAt = nullptr)
    {
        // Returns the first bitmap the drawstop drew and, if asked, where its first text went. An
        // empty log yields an invalid bitmap, which the tests read as "no face".
        RecordingDC dc;
        PaintOn(drawstop, 0, 0, &dc);
        if (textAt != nullptr && !dc.Log().texts.empty())
            *textAt = dc.Log().texts.front().at;
        return dc.Log().bitmaps.empty() ? wxBitmap() : dc.Log().bitmaps.front().bitmap;
    }

    FeedbackRecorder out;
};

TEST_F(DrawstopPaintGui, FaceFollowsStyleImageLampAndLoad)
{
    PELMORA_REQUIRE_GUI();
    GiveFaces();
    // A drawstop style of 0 takes the organ's style 2, which the "organ's style" case shows as
    // face 8 for image 1.
    organ->DispButtonStyle = 2;
    struct Case {
        const char* name;
        std::function<void(OrgDrawstop&, OrgFile&)> setup;
        const OrgImage* face; // null: no face drawn
    };
    OrgFile& o = *organ;
    // Style 3 with image 2 gives face 10 off and 11 on, and inverted display swaps the two. A
    // drawstop that is not loaded draws the grey copy of the same index. Small faces are picked as
    // auxiliary 0 off and 1 on, and compact always draws auxiliary 0. Image 0, style 16 and organ
    // style 15 draw no face at all.
    const Case cases[] = {
        {"style 3, image 2, off", [](OrgDrawstop& d, OrgFile&) { d.buttonStyle = 3; d.imageNum = 2; },
         &o.DrawstopImages[10]},
        {"style 3, image 2, on",
         [](OrgDrawstop& d, OrgFile&) { d.buttonStyle = 3; d.imageNum = 2; d.state |= OrgDrawstop::StateOn; },
         &o.DrawstopImages[11]},
        {"inverted, off", [](OrgDrawstop& d, OrgFile&) { d.buttonStyle = 3; d.imageNum = 2; d.invertedDisplay = true; },
         &o.DrawstopImages[11]},
        {"inverted, on",
         [](OrgDrawstop& d, OrgFile&) {
             d.buttonStyle = 3;
             d.imageNum = 2;
             d.invertedDisplay = true;
             d.state |= OrgDrawstop::StateOn;
         },
         &o.DrawstopImages[10]},
        {"organ's style", [](OrgDrawstop&, OrgFile&) {}, &o.DrawstopImages[8]},
        {"not loaded: grey copy",
         [](OrgDrawstop& d, OrgFile&) { d.state &= ~OrgDrawstop::StateLoaded; },
         &o.DrawstopImagesGrey[8]},
        {"small, on", [](OrgDrawstop& d, OrgFile& f) { f.DrawSmallDS = true; d.state |= OrgDrawstop::StateOn; },
         &o.AuxDrawstopImages[1]},
        {"small, not loaded",
         [](OrgDrawstop& d, OrgFile& f) { f.DrawSmallDS = true; d.state &= ~OrgDrawstop::StateLoaded; },
         &o.AuxDrawstopImagesGrey[0]},
        {"compact",
         [](OrgDrawstop&, OrgFile&) { ControlHooks().isCompactView = [] { return true; }; },
         &o.AuxDrawstopImages[0]},
        {"picture number 0", [](OrgDrawstop& d, OrgFile&) { d.imageNum = 0; }, nullptr},
        {"style 16", [](OrgDrawstop& d, OrgFile&) { d.buttonStyle = 16; }, nullptr},
        {"organ's style out of range", [](OrgDrawstop&, OrgFile& f) { f.DispButtonStyle = 15; }, nullptr},
    };
    // Each case starts from style 0, image 1, not inverted, loaded only and off, with the organ
    // back at style 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawstop.buttonStyle = 0;
        drawstop.imageNum = 1;
        drawstop.invertedDisplay = false;
        drawstop.state = OrgDrawstop::StateLoaded;
        organ->DrawSmallDS = false;
        organ->DispButtonStyle = 2;
        // The compact hook is shared and would stay set after the compact case, so it is cleared
        // each time.
        ControlHooks().isCompactView = nullptr;
        c.setup(drawstop, *organ);
        const wxBitmap drawn = DrawnFace();
        if (c.face == nullptr)
            EXPECT_FALSE(drawn.IsOk());
        else
            EXPECT_TRUE(drawn.IsOk() && drawn.IsSameAs(BitmapOf(*c.face)));
    }
}

// The caption moves by the offset stored for the face drawn: row 0 when off and row 1 when on.
// Small faces use fixed shifts, (0,-2) off and (0,7) on, and ignore the table.
TEST_F(DrawstopPaintGui, CaptionOffsetFollowsTheFace)
{
    PELMORA_REQUIRE_GUI();
    GiveFaces();
    drawstop.caption = "Flute";
    organ->DrawstopImageOffsets[0][0] = 3;
    organ->DrawstopImageOffsets[0][1] = -4;
    organ->DrawstopImageOffsets[1][0] = -2;
    organ->DrawstopImageOffsets[1][1] = 6;
    organ->DispButtonStyle = 0;
    // With a face style out of range the caption sits unshifted: the reference.
    drawstop.imageNum = 0;
    wxPoint base;
    DrawnFace(&base);
    drawstop.imageNum = 1;

    const struct {
        const char* name;
        bool small;
        bool on;
        wxPoint shift;
    } cases[] = {
        {"off", false, false, {3, -4}},
        {"on", false, true, {-2, 6}},
        {"small, off", true, false, {0, -2}},
        {"small, on", true, true, {0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        organ->DrawSmallDS = c.small;
        // The state is rebuilt whole so the on bit from one case cannot carry into the next.
        drawstop.state = OrgDrawstop::StateLoaded | (c.on ? OrgDrawstop::StateOn : 0);
        wxPoint at;
        DrawnFace(&at);
        // The caption box keeps its size: the same text lands shifted only.
        EXPECT_EQ(at - base, c.shift);
    }
}

// Paints onto a real bitmap with a front context as well. The face is drawn into the target and
// copied into the front bitmap at the same place. Pixel (86, 137) lies inside the rectangle at
// (16,135).
TEST_F(DrawstopPaintGui, PaintedFaceShowsOnTheBitmap)
{
    PELMORA_REQUIRE_GUI();
    GiveFaces();
    drawstop.state |= OrgDrawstop::StateOn;
    wxBitmap target(ToWxImage(Solid(300, 300, *wxWHITE)));
    wxBitmap front(ToWxImage(Solid(300, 300, *wxBLACK)));
    {
        wxMemoryDC dc(target);
        wxMemoryDC frontDc(front);
        PaintOn(drawstop, 0, 0, &dc, &frontDc);
    }
    const wxImage image = target.ConvertToImage();
    const wxImage copied = front.ConvertToImage();
    // Face 1 of the organ's style 0, image 1: (4, 100, 50).
    const int x = drawstop.rect.x + 70;
    const int y = drawstop.rect.y + 2;
    EXPECT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)),
              wxColour(4, 100, 50));
    EXPECT_EQ(wxColour(copied.GetRed(x, y), copied.GetGreen(x, y), copied.GetBlue(x, y)),
              wxColour(4, 100, 50));
    // Outside the rectangle nothing is drawn or copied.
    EXPECT_EQ(copied.GetRed(5, 5), 0);
}

// A lamp message goes out only when the lamp state differs from the last one sent. The second
// paint in the same on state adds nothing, and a hit test with no context sends nothing even after
// the state flips back on.
TEST_F(DrawstopPaintGui, LampIsSentWhenItChanges)
{
    PELMORA_REQUIRE_GUI();
    drawstop.state |= OrgDrawstop::StateOn;
    RecordingDC dc;
    PaintOn(drawstop, 0, 0, &dc);
    PaintOn(drawstop, 0, 0, &dc);
    ASSERT_EQ(out.Lamps().size(), 1u);
    EXPECT_EQ(out.Lamps()[0], std::make_pair(int16_t(0x205), true));

    // A drawstop that is not shown still lights its lamp.
    drawstop.displayed = false;
    drawstop.state &= ~OrgDrawstop::StateOn;
    PaintOn(drawstop, 0, 0, &dc);
    ASSERT_EQ(out.Lamps().size(), 2u);
    EXPECT_EQ(out.Lamps()[1], std::make_pair(int16_t(0x205), false));

    // A hit test sends nothing.
    drawstop.state |= OrgDrawstop::StateOn;
    drawstop.Paint(20, 140, nullptr);
    EXPECT_EQ(out.Lamps().size(), 2u);
}

// Painting refreshes two crescendo bits in the state. The step bit is set when the current step is
// in the mask, and step 40 reads as 32, so it is set. The out bit copies the organ's CrescendoOut
// whatever the step is: step 5 is outside the mask but still gets it. At rest, step 0 sets neither
// bit.
TEST_F(DrawstopPaintGui, PaintMarksTheCrescendoBits)
{
    PELMORA_REQUIRE_GUI();
    drawstop.crescendoMask = 1u << 31; // step 32 only
    const struct {
        int step;
        bool out;
        uint8_t bits;
    } cases[] = {
        {40, false, OrgDrawstop::StateCrescStep},
        {32, true, OrgDrawstop::StateCrescStep | OrgDrawstop::StateCrescOut},
        {0, false, 0},
        {5, true, OrgDrawstop::StateCrescOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        SetCrescendo(*organ, c.step);
        organ->CrescendoOut = c.out;
        // A fresh context for each case, so only this paint's state matters.
        RecordingDC dc;
        PaintOn(drawstop, 0, 0, &dc);
        EXPECT_EQ(drawstop.state & (OrgDrawstop::StateCrescStep | OrgDrawstop::StateCrescOut),
                  c.bits);
    }
}

} // namespace
