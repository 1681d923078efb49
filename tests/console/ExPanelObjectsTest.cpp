// The bitmap panels' objects and keyboards: which picture they show, where they
// lie and take clicks, their captions and their copies.
#include "ExTestSupport.h"
#include "console/ExPanelObjects.h"
#include "model/OrgEnclosure.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include <memory>
#include <string>
#include <vector>

using ex_test::PanelFiles;

namespace {

// Each case sets count, control, value and fixed index and expects a picture index. An enclosure
// at 64 of 10 gives 4, consistent with 64 × 9 / 127 = 4.5 truncated. A switch that is on shows the
// last picture, a fixed index wins over the value and is clamped to the last picture, and no
// pictures gives -1.
TEST(ExBitmapChoice, PictureFollowsValueRangeAndSelection)
{
    OrgControl onOff;       // a switch: maximum 1
    OrgEnclosure enclosure; // maximum 127
    struct Case {
        const char* what;
        int count;
        OrgControl* control;
        int value;
        int selected;
        int expected;
    };
    const Case cases[] = {
        {"switch of 2, off", 2, &onOff, 0, -1, 0},
        {"switch of 2, on", 2, &onOff, 1, -1, 1},
        {"switch of 3, off", 3, &onOff, 0, -1, 0},
        {"switch of 3, on", 3, &onOff, 1, -1, 2},
        {"switch of 1, on", 1, &onOff, 1, -1, 0},
        {"switch without pictures", 0, &onOff, 1, -1, -1},
        {"enclosure at 127 of 10", 10, &enclosure, 127, -1, 9},
        {"enclosure at 64 of 10", 10, &enclosure, 64, -1, 4},
        {"enclosure at 0 of 10", 10, &enclosure, 0, -1, 0},
        {"selected, switch off", 3, &onOff, 0, 1, 1},
        {"selected beyond the count", 3, &onOff, 1, 7, 2},
        {"key held", 2, nullptr, 1, -1, 1},
        {"key released", 2, nullptr, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // A fresh object per case keeps one case's count or index out of the next.
        tExControlBmps object;
        object.SetCount(c.count);
        // A null control makes the picture follow state alone, as for a key.
        object.control = c.control;
        object.state = static_cast<uint8_t>(c.value);
        object.fixedIndex = static_cast<int16_t>(c.selected);
        EXPECT_EQ(object.CurrentBitmapIndex(), c.expected) << c.what;
    }
}

TEST(ExBitmapChoice, KeysPaintFromBothEndsTowardsTheMiddle)
{
    // Alternates lowest and highest remaining indices, so an odd count paints its middle key last.
    EXPECT_EQ(KeyPaintOrder(9), (std::vector<int>{0, 8, 1, 7, 2, 6, 3, 5, 4}));
    EXPECT_EQ(KeyPaintOrder(4), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(KeyPaintOrder(1), (std::vector<int>{0}));
    EXPECT_TRUE(KeyPaintOrder(0).empty());
}

TEST(ExPanelObjectDefaults, NewObjectsAndThePlainBase)
{
    tExControl object;
    EXPECT_EQ(object.fixedIndex, -1);
    EXPECT_EQ(object.state, 0);
    EXPECT_FALSE(object.hideFrame);
    EXPECT_TRUE(object.shown);
    EXPECT_EQ(object.control, nullptr);

    tExControlBase base;
    EXPECT_FALSE(base.HasImage());
    EXPECT_TRUE(base.GetRect().IsEmpty());
    // An empty message means no load error, as the loading test below relies on.
    EXPECT_EQ(base.LoadBitmaps(-1), "");

    // Growing fills every list with zero entries; a keyboard's new keys get an
    // off and an on picture.
    object.SetCount(3);
    object.clickRects[0].w = 9;
    object.SetCount(5);
    EXPECT_EQ(object.bitmaps.size(), 5u);
    EXPECT_EQ(object.fileNames.size(), 5u);
    EXPECT_EQ(object.positions.size(), 5u);
    EXPECT_EQ(object.captionOffsets.size(), 5u);
    EXPECT_EQ(object.rotations.size(), 5u);
    EXPECT_EQ(object.clickRects.size(), 5u);
    EXPECT_EQ(object.clickRects[0].w, 9);
    EXPECT_EQ(object.rotations[4].p, 0);
    object.SetCount(1);
    EXPECT_EQ(object.clickRects.size(), 1u);

    tExManual keyboard;
    keyboard.SetCount(3);
    keyboard.keys[0].SetCount(5);
    // Growing a keyboard leaves existing keys as they are (key 0 keeps 5 pictures); only the new
    // keys get the two-picture default.
    keyboard.SetCount(4);
    EXPECT_EQ(keyboard.count, 4);
    EXPECT_EQ(keyboard.keys[0].count, 5);
    EXPECT_EQ(keyboard.keys[3].count, 2);
    EXPECT_EQ(keyboard.keys[3].bitmaps.size(), 2u);
}

// A caption renderer that records what it is asked and renders a w x h block
// of opaque white (the flat text's stand-in).
struct CaptionRecorder {
    // Installs a process-wide caption renderer, so only one recorder may live at a time; the
    // destructor clears it. Each call records the text and the four angles and returns a w x h
    // white 32-bit bitmap.
    CaptionRecorder(int w, int h)
    {
        SetExCaptionRenderer([this, w, h](OrgFont&, const wxString& text, const int16_t angles[4]) {
            texts.push_back(text);
            rotations.push_back({angles[0], angles[1], angles[2], angles[3]});
            wxImage block(w, h);
            block.SetRGB(wxRect(0, 0, w, h), 255, 255, 255);
            // InitAlpha on an image without a mask makes every pixel opaque, which the alpha
            // checks below rely on.
            block.InitAlpha();
            return wxBitmap(block, 32);
        });
    }
    ~CaptionRecorder() { SetExCaptionRenderer(nullptr); }
    std::vector<wxString> texts;
    std::vector<std::vector<int>> rotations;
};

// Local default of black for the shared helper, which takes a colour explicitly.
wxBitmap Block(int w, int h, const wxColour& colour = *wxBLACK)
{
    return ex_test::Block(w, h, colour);
}

class ExPanelObjectsGui : public ::testing::Test {
protected:
    void SetUp() override { PELMORA_REQUIRE_GUI(); }
};

// Click rectangles are {x, y, w, h}: x and y shift the hit area, and a zero w or h takes the
// picture's size. For a 40 x 30 picture at (100, 200), {10, 5, 0, 0} gives (110, 205, 40, 30), and
// {-2, -3, 8, 0} gives (98, 197, 8, 30). Passing true ignores the click rectangle.
TEST_F(ExPanelObjectsGui, RectanglesAndClickRectangles)
{
    tExControl object;
    object.SetCount(3);
    object.bitmaps[0] = Block(40, 30);
    object.positions[0] = {100, 200};
    object.clickRects[0] = {10, 5, 0, 0};
    EXPECT_EQ(object.GetHitRect(0, false), wxRect(110, 205, 40, 30));
    EXPECT_EQ(object.GetHitRect(0, true), wxRect(100, 200, 40, 30));
    object.clickRects[0] = {-2, -3, 8, 0};
    EXPECT_EQ(object.GetHitRect(0, false), wxRect(98, 197, 8, 30));
    EXPECT_EQ(object.GetHitRect(0, true), wxRect(100, 200, 40, 30));
    // No image: 50 x 50; the current picture when no index is given.
    object.positions[1] = {10, 20};
    EXPECT_EQ(object.GetHitRect(1, true), wxRect(10, 20, 50, 50));
    object.fixedIndex = 1;
    EXPECT_EQ(object.GetHitRect(-1, true), wxRect(10, 20, 50, 50));

    // The union of the pictures that hold an image; empty pictures do not
    // pull it towards their positions.
    object.bitmaps[2] = Block(10, 10);
    object.positions[2] = {150, 180};
    // Picture 0 spans 100..140 x 200..230 and picture 2 spans 150..160 x 180..190; their union is
    // (100, 180, 60, 50). Picture 1 at (10, 20) has no image and is left out.
    EXPECT_EQ(object.GetRect(), wxRect(100, 180, 60, 50));
    EXPECT_TRUE(object.HasImage());
    object.shown = false;
    EXPECT_TRUE(object.GetRect().IsEmpty());
    EXPECT_FALSE(object.HasImage());

    tExControl none;
    // With no pictures at all, both rectangles are empty rather than falling back to the 50 x 50
    // default.
    none.SetCount(0);
    EXPECT_TRUE(none.GetRect().IsEmpty());
    EXPECT_TRUE(none.GetHitRect(-1, false).IsEmpty());
}

TEST_F(ExPanelObjectsGui, ACopySharesPicturesButNotLists)
{
    tExControl source;
    source.SetCount(3);
    source.bitmaps[1] = Block(4, 4, *wxRED);
    source.caption = "Flute";
    tExControl copy = source;
    // wx bitmaps are reference counted, so the copy refers to the same picture data.
    EXPECT_TRUE(copy.bitmaps[1].IsSameAs(source.bitmaps[1]));
    // Shrinking the copy and changing its caption must leave the source's vectors and text
    // untouched.
    copy.SetCount(1);
    copy.caption = "Oboe";
    EXPECT_EQ(source.bitmaps.size(), 3u);
    EXPECT_EQ(source.clickRects.size(), 3u);
    EXPECT_EQ(source.caption, "Flute");
}

// Objects owned through a base pointer are destroyed whole: their lists and
// pictures go with them (the address sanitizer reports what would be left).
TEST_F(ExPanelObjectsGui, ObjectsDestroyedThroughTheBaseFreeEverything)
{
    std::vector<std::unique_ptr<tExControlBase>> owned;
    auto control = std::make_unique<tExControl>();
    control->SetCount(3);
    control->bitmaps[0] = Block(4, 4, *wxRED);
    control->caption = "Principal 8'";
    owned.push_back(std::move(control));
    auto manual = std::make_unique<tExManual>();
    manual->SetCount(5);
    owned.push_back(std::move(manual));
    auto bmps = std::make_unique<tExControlBmps>();
    bmps->SetCount(2);
    bmps->fileNames[1] = "knob.png";
    owned.push_back(std::move(bmps));
    // True because the control's first picture was set before ownership moved into the vector.
    EXPECT_TRUE(owned[0]->HasImage());
    owned.clear();
}

TEST_F(ExPanelObjectsGui, CaptionsAreDrawnIntoThePictures)
{
    PanelFiles files;
    CaptionRecorder recorder(10, 6);
    tExControl object = files.ObjectWithPicture("knob.png", 40, 20, *wxBLUE, 2);
    // Each rotation entry is handed to the renderer as its four angles unchanged.
    object.rotations[0] = {1, 2, 3, 100};
    object.rotations[1] = {0, 0, 900, 50};
    object.captionOffsets[1] = {-8, 0};
    object.caption = "Open|Flute";
    // Loads the pictures and renders the caption into them; the renderer is called once per
    // picture, last to first.
    object.UpdateBitmaps();

    EXPECT_FALSE(object.captionPending);
    // "|" is a line break; picture 1 is drawn first (last to first).
    EXPECT_EQ(object.displayCaption, "Open\nFlute");
    ASSERT_EQ(recorder.rotations.size(), 2u);
    EXPECT_EQ(recorder.rotations[0], (std::vector<int>{0, 0, 900, 50}));
    EXPECT_EQ(recorder.rotations[1], (std::vector<int>{1, 2, 3, 100}));

    // Picture 0 from its file, the caption centred: white over blue.
    const wxImage knob = object.bitmaps[0].ConvertToImage();
    EXPECT_EQ(knob.GetSize(), wxSize(40, 20));
    // The 10 x 6 caption centred on the 40 x 20 picture covers x 15..24 and y 7..12, so (20, 10)
    // is white and (14, 10) is still blue.
    EXPECT_EQ(wxColour(knob.GetRed(20, 10), knob.GetGreen(20, 10), knob.GetBlue(20, 10)), *wxWHITE);
    EXPECT_EQ(knob.GetBlue(14, 10), 255);
    EXPECT_EQ(knob.GetRed(14, 10), 0);

    // Picture 1 has no file: a transparent picture exactly as large as the
    // caption; the offset moved the caption out of it except two columns.
    const wxImage alone = object.bitmaps[1].ConvertToImage();
    ASSERT_EQ(alone.GetSize(), wxSize(10, 6));
    ASSERT_TRUE(alone.HasAlpha());
    // The offset of -8 places the caption at x -8..1 in the 10-wide picture, leaving only columns
    // 0 and 1 opaque.
    EXPECT_EQ(alone.GetAlpha(0, 3), 255);
    EXPECT_EQ(alone.GetAlpha(1, 3), 255);
    EXPECT_EQ(alone.GetAlpha(2, 3), 0);
    EXPECT_EQ(alone.GetAlpha(9, 3), 0);

    // Loading again reloads and draws the caption once more: still one caption.
    EXPECT_EQ(object.LoadAllBitmaps(), "");
    // Reloading renders both captions again (two more calls), but over freshly loaded pictures, so
    // column 14 is still blue rather than overdrawn.
    EXPECT_EQ(recorder.texts.size(), 4u);
    const wxImage again = object.bitmaps[0].ConvertToImage();
    EXPECT_EQ(again.GetRed(14, 10), 0);
    EXPECT_EQ(again.GetRed(20, 10), 255);
}

TEST_F(ExPanelObjectsGui, LongCaptionsBreakAtBlanksForTheObjectsWidth)
{
    PanelFiles files;
    CaptionRecorder recorder(4, 4);
    // A 30 px wide picture, narrower than the three-word caption.
    tExControl object = files.ObjectWithPicture("narrow.png", 30, 20, *wxBLUE);
    object.caption = "Principal Diapason Major";
    object.UpdateBitmaps();
    // Three words, each on its own line, give two line breaks.
    EXPECT_EQ(object.displayCaption.Freq('\n'), 2) << object.displayCaption;
}

TEST_F(ExPanelObjectsGui, HiddenObjectsAreNeitherLoadedNorPainted)
{
    PanelFiles files;
    CaptionRecorder recorder(4, 4);
    tExControl object = files.ObjectWithPicture("knob.png", 8, 8, *wxRED);
    object.caption = "x";
    object.shown = false;
    object.UpdateBitmaps();
    // A hidden object loads no picture and renders no caption.
    EXPECT_FALSE(object.bitmaps[0].IsOk());
    EXPECT_TRUE(recorder.texts.empty());

    object.bitmaps[0] = Block(8, 8, *wxRED);
    wxBitmap canvas = Block(16, 16, *wxWHITE);
    wxMemoryDC dc(canvas);
    // Even with a red picture set by hand, painting a hidden object leaves the white canvas
    // untouched.
    object.Paint(dc, wxRect(0, 0, 16, 16));
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(canvas.ConvertToImage().GetGreen(2, 2), 255);
}

TEST_F(ExPanelObjectsGui, LoadingStopsAtTheFirstMissingPictureLastFirst)
{
    PanelFiles files;
    PanelFiles::WritePicture(files.Organ("ok.png"), 8, 8, *wxRED);
    tExControl object;
    object.SetCount(3);
    object.fileNames = {"ok.png", "img\\gone.png", "ok.png"};
    // Loading runs from the last picture to the first: picture 2 loads, picture 1 fails with its
    // name as written, and picture 0 is never tried.
    EXPECT_EQ(object.LoadAllBitmaps(), "Cannot load bitmap file: img\\gone.png");
    EXPECT_TRUE(object.bitmaps[2].IsOk());
    EXPECT_FALSE(object.bitmaps[1].IsOk());
    EXPECT_FALSE(object.bitmaps[0].IsOk());

    tExManual keyboard;
    keyboard.SetCount(2);
    keyboard.keys[0].fileNames = {"ok.png", "ok.png"};
    keyboard.keys[1].fileNames = {"ok.png", "off.png"};
    // Keys also load last to first, so key 1's missing file stops loading before key 0 is reached.
    EXPECT_EQ(keyboard.LoadBitmaps(-1), "Cannot load bitmap file: off.png");
    EXPECT_FALSE(keyboard.keys[0].bitmaps[0].IsOk());
    keyboard.keys[1].fileNames[1].clear();
    // A cleared file name is skipped rather than reported, so every remaining file now loads.
    EXPECT_EQ(keyboard.LoadBitmaps(-1), "");
    EXPECT_TRUE(keyboard.keys[0].bitmaps[1].IsOk());
    // FreeBitmaps frees only the given key's pictures; key 1 keeps its own.
    keyboard.FreeBitmaps(0);
    EXPECT_FALSE(keyboard.keys[0].bitmaps[1].IsOk());
    EXPECT_TRUE(keyboard.keys[1].bitmaps[0].IsOk());
}

} // namespace
