/*
 * Checks OrgLabel: reading and writing its definition section, its rectangle and box on the
 * console, dragging and resizing, built-in and file pictures, and painting. The section tests
 * build an OrgFile of three layouts on an 800 by 600 console and install it as the global theOrgan
 * before any read, since reading sizes the per-layout position vectors from NLay and checks
 * positions against the console size; TearDown clears the pointer again. The later fixtures build
 * on OrganTest. The picture and painting tests draw on recording DCs or a memory bitmap and
 * measure captions with OrgFontPainter, so they need the GUI.
 */
#include "ControlTestSupport.h"
#include "support/CanvasPaint.h"
#include "console/OrgFontPainter.h"
#include "RecordingDC.h"

#include "support/RecordingPanelLink.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgControlHooks.h"
#include "model/OrgLabel.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/msgdlg.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using dc_doubles::RecordingDC;

using Keys = std::vector<std::pair<wxString, wxString>>;

// An organ of three layouts on a console of 800 x 600 pixels, and a label
// section to read in the key form of the parameter.
class LabelSectionTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The key form must be chosen before Section() or Key() builds a name.
        DispKeyMode = GetParam();
        organ.NLay = 3;
        organ.CurrLay = 0;
        organ.DispScreenSizeHoriz = 800;
        organ.DispScreenSizeVert = 600;
        // theOrgan points at this fixture's member, so it is valid only until TearDown nulls it.
        theOrgan = &organ;
    }
    void TearDown() override { theOrgan = nullptr; }

    // Section 4 of the label kind; reading takes the label's number from it, which is why number
    // is 4.
    static wxString Section() { return DispKey(DK_LabelN, 4); }
    static wxString Key(int row) { return DispKey(row); }

    void Read(OrgLabel& label, OrgIniFile& file)
    {
        OrgIniValues reader;
        reader.file = &file;
        label.ReadDefinition(reader, Section());
    }
    // Builds a file holding only the given keys, all in the one label section.
    void Read(OrgLabel& label, const Keys& keys)
    {
        OrgIniFile file;
        for (const auto& key : keys)
            file.SetValue(Section(), key.first, key.second);
        Read(label, file);
    }
    void Write(OrgLabel& label, OrgIniFile& out)
    {
        OrgIniValues writer;
        writer.file = &out;
        label.WriteDefinition(writer, Section());
    }

    OrgFile organ;
};

TEST_P(LabelSectionTest, NameOnlyGivesTheDefaultLabel)
{
    OrgLabel label;
    Read(label, {{Key(DK_Name), "Great"}});
    EXPECT_EQ(label.name, "Great");
    EXPECT_EQ(label.number, 4);
    // One entry per layout because NLay is 3, each starting at 1.
    EXPECT_EQ(label.layoutColumns, (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(label.layoutRows, (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(label.column, 1);
    EXPECT_EQ(label.row, 1);
    EXPECT_EQ(label.imageNum, 1);
    EXPECT_EQ(label.backgroundColour, OrgColour(0, 0, 0));
    EXPECT_EQ(label.frameColour, OrgColour(0, 0, 0));
    EXPECT_FALSE(label.fillBackground);
    EXPECT_EQ(label.frameWidth, 0);
    EXPECT_EQ(label.padWidth, 0);
    // 78 by 22 is the default label size, which the fixed-size multipliers below scale.
    EXPECT_EQ(label.fixedWidth, 78);
    EXPECT_EQ(label.fixedHeight, 22);
    EXPECT_TRUE(label.imageFile.empty());
    EXPECT_EQ(label.flags, OrgControl::FlagDraggable | OrgControl::FlagResizable);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(LabelSectionTest, FixedSizeComesFromPixelsOrFromMultiplesOfTheDefault)
{
    struct Case {
        Keys keys;
        int width;
        int height;
    };
    // A nonzero W or H is a size in pixels and wins over FX or FY; otherwise the multiplier scales
    // the default, so FX 3 gives 3 * 78 = 234 and FY 4 gives 4 * 22 = 88. The key names are
    // written literally, and the results are expected in both key forms.
    const Case cases[] = {
        {{{"W", "0"}, {"FX", "3"}}, 234, 22},
        {{{"W", "100"}, {"FX", "3"}}, 100, 22},
        {{{"H", "0"}, {"FY", "4"}}, 78, 88},
        {{{"H", "50"}, {"FY", "2"}, {"FX", "2"}}, 156, 50},
    };
    for (const Case& c : cases) {
        OrgLabel label;
        Read(label, c.keys);
        EXPECT_EQ(label.fixedWidth, c.width);
        EXPECT_EQ(label.fixedHeight, c.height);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(LabelSectionTest, PictureNumberZeroIsNoneAndMinusOneIsTheFirst)
{
    // Zero means no picture and -1 becomes picture 1; other numbers are kept.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"-1", 1}, {"13", 13}, {"5", 5}};
    for (const auto& c : cases) {
        OrgLabel label;
        Read(label, {{Key(DK_DispImageNum), c.first}});
        EXPECT_EQ(label.imageNum, c.second) << c.first;
    }
}

TEST_P(LabelSectionTest, PositionsAreReadPerLayoutAndZeroOrOutOfRangeBecomeOne)
{
    // The answer is queued for the one report the out-of-range position raises.
    TestPrompt().Answer({wxNO});
    OrgLabel label;
    // With layout 1 current, column and row come from layout 1's keys.
    organ.CurrLay = 1;
    // The unsuffixed keys are layout 0 and a suffix names a later layout. Layout 2 has only an X
    // of 801, past the 800-pixel width, so it is reported and replaced by 1, and its missing Y
    // also becomes 1, as does layout 0's zero Y.
    Read(label, {{Key(DK_DispXpos), "120"},
                 {Key(DK_DispYpos), "0"},
                 {Key(DK_DispXpos) + "1", "300"},
                 {Key(DK_DispYpos) + "1", "40"},
                 {Key(DK_DispXpos) + "2", "801"}});
    EXPECT_EQ(TestPrompt().asked.size(), 1u); // 801 is beyond the console
    EXPECT_EQ(label.layoutColumns, (std::vector<int16_t>{120, 300, 1}));
    EXPECT_EQ(label.layoutRows, (std::vector<int16_t>{1, 40, 1}));
    EXPECT_EQ(label.column, 300);
    EXPECT_EQ(label.row, 40);
}

TEST_P(LabelSectionTest, AllKeysRoundTripAndDefaultsAreLeftOut)
{
    OrgLabel label;
    Read(label, {{Key(DK_DispXpos), "120"},
                 {Key(DK_DispYpos), "80"},
                 {Key(DK_DispXpos) + "2", "7"},
                 {Key(DK_DispYpos) + "2", "9"},
                 {Key(DK_DispImageNum), "4"},
                 {Key(DK_BgColor), "#102030"},
                 {Key(DK_FrColor), "#405060"},
                 {Key(DK_FillBg), "Y"},
                 {Key(DK_FrW), "2"},
                 {Key(DK_PadW), "3"},
                 {Key(DK_W), "90"},
                 {Key(DK_H), "30"},
                 {Key(DK_Name), "Swell"},
                 {Key(DK_DispLabelBold), "Y"},
                 {Key(DK_Displayed) + "1", "Y"}});
    // Writing a label read from a full section must give a file that reads back to the same
    // values.
    OrgIniFile written;
    Write(label, written);
    // FX and FY were folded into the pixel size on reading, and no picture file was given, so none
    // of these is written.
    EXPECT_FALSE(written.HasKey(Section(), Key(DK_FX)));
    EXPECT_FALSE(written.HasKey(Section(), Key(DK_FY)));
    EXPECT_FALSE(written.HasKey(Section(), Key(DK_Fname)));
    // Positions are written for every layout, even layout 1, which had no keys and holds the
    // default 1.
    EXPECT_EQ(written.GetValue(Section(), Key(DK_DispXpos) + "1"), "1");

    OrgLabel again;
    Read(again, written);
    EXPECT_EQ(again.layoutColumns, label.layoutColumns);
    EXPECT_EQ(again.layoutRows, label.layoutRows);
    EXPECT_EQ(again.imageNum, 4);
    EXPECT_EQ(again.backgroundColour, OrgColour(0x10, 0x20, 0x30));
    EXPECT_EQ(again.frameColour, OrgColour(0x40, 0x50, 0x60));
    EXPECT_TRUE(again.fillBackground);
    EXPECT_EQ(again.frameWidth, 2);
    EXPECT_EQ(again.padWidth, 3);
    EXPECT_EQ(again.fixedWidth, 90);
    EXPECT_EQ(again.fixedHeight, 30);
    EXPECT_EQ(again.name, "Swell");
    EXPECT_TRUE(again.bold);
    // The per-layout displayed flags, including the one read for layout 1, come back as read.
    EXPECT_EQ(again.displayedPerLayout, label.displayedPerLayout);
    EXPECT_EQ(again.displayed, label.displayed);

    // A label with its defaults writes neither picture number nor frame keys.
    OrgLabel plain;
    Read(plain, {{Key(DK_Name), "X"}});
    OrgIniFile minimal;
    Write(plain, minimal);
    // Each of these is at its default here (picture 1, no fill, zero frame and padding, no file),
    // so none is written, while position and background colour always are.
    for (int row : {DK_DispImageNum, DK_FillBg, DK_FrW, DK_PadW, DK_Fname})
        EXPECT_FALSE(minimal.HasKey(Section(), Key(row))) << Key(row);
    EXPECT_TRUE(minimal.HasKey(Section(), Key(DK_DispXpos)));
    EXPECT_TRUE(minimal.HasKey(Section(), Key(DK_BgColor)));
}

TEST_P(LabelSectionTest, MissingDisplayedShowsTheLabelOnlyInTheLongForm)
{
    OrgLabel label;
    Read(label, {{Key(DK_Name), "Great"}});
    // A missing Displayed key shows the label in the long form (parameter 0) and hides it in the
    // short one.
    EXPECT_EQ(label.displayed, GetParam() == 0);
}

TEST_P(LabelSectionTest, HiddenLabelStaysHiddenAfterWriteAndRead)
{
    OrgLabel label;
    Read(label, {{Key(DK_Name), "Great"}, {Key(DK_Displayed), "N"}});
    ASSERT_FALSE(label.displayed);
    OrgIniFile written;
    Write(label, written);
    EXPECT_EQ(written.GetValue(Section(), Key(DK_Displayed)), "N");
    OrgLabel again;
    Read(again, written);
    EXPECT_FALSE(again.displayed);

    // A shown label must also come back shown, which in the short form needs the written section
    // to say so, since a missing key there hides the label.
    again.displayed = true;
    OrgIniFile shown;
    Write(again, shown);
    OrgLabel third;
    Read(third, shown);
    EXPECT_TRUE(third.displayed);
}

TEST_P(LabelSectionTest, UnreadablePictureIsReportedOnceAndTheBuiltInOneStays)
{
    // The answer is for the one report the missing picture raises.
    TestPrompt().Answer({wxNO});
    OrgLabel label;
    Read(label, {{Key(DK_Fname), "no/such/picture.png"}, {Key(DK_DispImageNum), "2"}});
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(
        TestPrompt().asked[0].message.StartsWith("Can not load image file\nno/such/picture.png"))
        << TestPrompt().asked[0].message;
    // The file name and picture number are kept for writing back, while the size stays the default
    // and no picture size is recorded.
    EXPECT_EQ(label.imageFile, "no/such/picture.png");
    EXPECT_EQ(label.imageNum, 2);
    EXPECT_EQ(label.fixedWidth, 78);
    EXPECT_EQ(label.imageWidth, 0);
}

INSTANTIATE_TEST_SUITE_P(BothKeyForms, LabelSectionTest, ::testing::Values(0, 1));

// --- Rectangle, drag and resize -------------------------------------------

class LabelTest : public OrganTest {
protected:
    void SetUp() override
    {
        // OrganTest::SetUp supplies organ; the layout count is set before the position, which is
        // stored per layout.
        OrganTest::SetUp();
        organ->DispScreenSizeHoriz = 800;
        organ->DispScreenSizeVert = 600;
        label.SetLayoutCount(organ->NLay);
        // SetPosition takes the row first: row 50, column 100, so the rectangle starts at x 100, y
        // 50.
        label.SetPosition(50, 100);
        label.fixedWidth = 60;
        label.fixedHeight = 20;
    }

    OrgLabel label;
};

TEST_F(LabelTest, FilledBackgroundGrowsTheRectangleLeftAndUpByFrameAndPad)
{
    struct Case {
        bool fill;
        bool graved;
        wxRect rect;
        wxRect box;
    };
    // In each case the box is the rectangle grown by padWidth (3) on every side. A fill moves the
    // rectangle's corner up and left by frameWidth + padWidth = 5 and adds 5 to width and height
    // (100 - 5 = 95, 60 + 5 = 65); engraving adds one more pixel to width and height.
    const Case cases[] = {
        {true, false, wxRect(95, 45, 65, 25), wxRect(92, 42, 71, 31)},
        {false, false, wxRect(100, 50, 60, 20), wxRect(97, 47, 66, 26)},
        {true, true, wxRect(95, 45, 66, 26), wxRect(92, 42, 73, 33)},
    };
    label.frameWidth = 2;
    label.padWidth = 3;
    for (const Case& c : cases) {
        label.fillBackground = c.fill;
        label.graved = c.graved;
        label.UpdateRect();
        const OrgRect16 r = label.GetRect();
        EXPECT_EQ(wxRect(r.x, r.y, r.width, r.height), c.rect) << c.fill << c.graved;
        const OrgBox box = label.GetBoxRect();
        EXPECT_EQ(wxRect(box.x, box.y, box.width, box.height), c.box) << c.fill << c.graved;
    }
}

TEST_F(LabelTest, DragKeepsTheLabelOnTheConsole)
{
    label.flags = 0; // labels move whatever their flags say
    label.UpdateRect();
    // SavePosition records where the drag starts; every move below is measured from it, not from
    // the previous move.
    label.SavePosition();
    RecordingPanelLink panel;
    // The drag began at (10, 10); a move offsets the saved position by the pointer's distance from
    // there and keeps it on the console, so x 5000 gives 100 + 4990, cut to 800, and y 30 gives 50
    // + 20 = 70.
    panel.pressX = 10;
    panel.pressY = 10;
    // MoveToPixel returns true when the position changed; the rectangle and the current layout's
    // entry follow it.
    EXPECT_TRUE(label.MoveToPixel(5000, 30));
    EXPECT_EQ(label.column, 800);
    EXPECT_EQ(label.row, 70);
    EXPECT_EQ(label.rect.x, 800);
    EXPECT_EQ(label.layoutColumns[0], 800);
    EXPECT_TRUE(label.MoveToPixel(-5000, -5000));
    EXPECT_EQ(label.column, 1);
    EXPECT_EQ(label.row, 1);
    // Back where the drag began: the saved position again.
    EXPECT_TRUE(label.MoveToPixel(10, 10));
    EXPECT_EQ(label.column, 100);
    EXPECT_EQ(label.row, 50);
}

TEST_F(LabelTest, DragEndingWhereItBeganChangesNothing)
{
    label.UpdateRect();
    label.SavePosition();
    RecordingPanelLink panel;
    panel.pressX = 300;
    panel.pressY = 200;
    const OrgRect16 before = label.rect;
    // A move of zero from the press point leaves position and rectangle as they were and returns
    // false.
    EXPECT_FALSE(label.MoveToPixel(300, 200));
    EXPECT_EQ(label.column, 100);
    EXPECT_EQ(label.row, 50);
    EXPECT_EQ(label.rect.x, before.x);
    EXPECT_EQ(label.rect.y, before.y);
}

TEST_F(LabelTest, SetGeometryPlacesAndSizesTheLabel)
{
    // Arguments are column, row, width and height; the new place also goes into the current
    // layout's entries.
    label.SetGeometry(30, 40, 120, 35);
    EXPECT_EQ(label.column, 30);
    EXPECT_EQ(label.row, 40);
    EXPECT_EQ(label.fixedWidth, 120);
    EXPECT_EQ(label.fixedHeight, 35);
    EXPECT_EQ(label.rect.width, 120);
    EXPECT_EQ(label.rect.height, 35);
    EXPECT_EQ(label.layoutColumns[0], 30);
    EXPECT_EQ(label.layoutRows[0], 40);
}

TEST_F(LabelTest, BuiltInPictureChosenInTheEditorGivesTheDefaultSize)
{
    // Picture 3 with no file and no fitting: LoadImage returns an empty string, takes the default
    // 78 by 22 and records no picture size.
    label.imageNum = 3;
    EXPECT_TRUE(label.LoadImage(wxString(), false).empty());
    EXPECT_EQ(label.fixedWidth, 78);
    EXPECT_EQ(label.fixedHeight, 22);
    EXPECT_EQ(label.imageWidth, 0);
    // Fitting keeps the size the label has.
    label.fixedWidth = 200;
    label.LoadImage(wxString(), true);
    EXPECT_EQ(label.fixedWidth, 200);
}

TEST_F(LabelTest, CellsArePixelsAndTheFontFallsBackToTheGroupLabelFont)
{
    // CellToPixel takes the row first and returns it unchanged as y, and the column as x.
    EXPECT_EQ(label.CellToPixel(7, 9).x, 9);
    EXPECT_EQ(label.CellToPixel(7, 9).y, 7);
    organ->DispGroupLabelFont = "Serif";
    organ->DispControlLabelFont = "Sans";
    // With no name of its own the label uses the group label font, not the control label font.
    EXPECT_EQ(label.GetFontName(), "Serif");
    label.fontName = "Mono";
    EXPECT_EQ(label.GetFontName(), "Mono");
}

// --- Pictures and painting (need the GUI) ---------------------------------

class LabelGui : public LabelTest {
protected:
    void SetUp() override
    {
        LabelTest::SetUp();
        // Labels sized by their caption measure it as the program does.
        OrgFontPainter::InstallCaptionMeasure();
        // The PNG handler is added only when missing, since this SetUp runs for every test.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    // Writes a PNG of w x h pixels in `colour` and points the organ's
    // disposition at the same folder.
    wxString WritePicture(const std::string& name, int w, int h, const wxColour& colour)
    {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
        const wxString path = dir.File(name);
        EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        organ->DispositionFile = wxFileName(dir.File("organ.disp"));
        return path;
    }

    // The caption's size as the label measures it.
    wxSize Measure(const wxString& caption)
    {
        // A 1 by 1 bitmap gives the memory DC something to select, and the label's own font is set
        // before measuring.
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(OrgFontPainter::CreateWxFont(label));
        return OrgFontPainter::MeasureText(label, caption, dc);
    }

    TempDir dir;
};

TEST_F(LabelGui, SectionWithoutPictureKeysShowsBuiltInPictureOne)
{
    PELMORA_REQUIRE_GUI();
    // PlateImages[0] is what picture number 1 shows, as the check below compares against it.
    organ->PlateImages[0] = OrgImage(78, 22);
    organ->PlateImages[1] = OrgImage(78, 22);
    OrgIniFile ini;
    ini.SetValue("Lbl1", "Name", "Choir");
    OrgIniValues reader;
    reader.file = &ini;
    // Short key form, where the picture number key is "Img".
    DispKeyMode = 1;
    label.ReadDefinition(reader, "Lbl1");
    EXPECT_EQ(label.bitmap, organ->PlateImages[0]);

    ini.SetValue("Lbl1", "Img", "0");
    OrgLabel none;
    none.ReadDefinition(reader, "Lbl1");
    // Picture number 0 leaves no bitmap at all.
    EXPECT_FALSE(none.bitmap.IsOk());
}

TEST_F(LabelGui, ABuiltInPlateTooShortForTheCaptionTakesTheLabelsWidth)
{
    PELMORA_REQUIRE_GUI();
    organ->PlateImages[0] = OrgImage(78, 22);
    label.imageNum = 1;
    const wxString caption = "Pelmora Demo Organ of Many Words";
    const int text = Measure(caption).x;
    // Guards the cases below: the long caption with a PlateMargin on each side needs more than the
    // plate's 78 pixels.
    ASSERT_GT(text + 2 * OrgLabel::PlateMargin, 78);
    struct Case {
        const char* caption;
        int labelWidth;
        int plateWidth;
    };
    const int wide = text + 2 * OrgLabel::PlateMargin;
    // The caption is centred in the label: a plate too short for it takes
    // the label's width.
    for (const Case& c : {Case{"Choir", 78, 78}, Case{"Choir", 300, 300}, Case{caption, 78, 78},
                          Case{caption, wide + 40, wide + 40},
                          Case{caption, wide - 10, wide - 10}}) {
        // The caption is set before SetGeometry, which rebuilds the plate; in every case the plate
        // comes out as wide as the label and 22 high, whether the label is narrower or wider than
        // the caption needs.
        label.caption = c.caption;
        label.SetGeometry(10, 10, c.labelWidth, 22);
        EXPECT_EQ(wxSize(label.bitmap.GetWidth(), label.bitmap.GetHeight()), wxSize(c.plateWidth, 22)) << c.caption << " " << c.labelWidth;
    }
}

TEST_F(LabelGui, NewPictureFileGivesTheLabelThePicturesSize)
{
    PELMORA_REQUIRE_GUI();
    WritePicture("pic.png", 40, 30, *wxRED);
    // Not fitting, a new picture file sets the label to the picture's 40 by 30 and records that as
    // the picture size.
    EXPECT_TRUE(label.LoadImage("pic.png", false).empty());
    EXPECT_EQ(label.fixedWidth, 40);
    EXPECT_EQ(label.fixedHeight, 30);
    EXPECT_EQ(label.imageWidth, 40);
    EXPECT_EQ(label.imageHeight, 30);
    EXPECT_EQ(wxSize(label.bitmap.GetWidth(), label.bitmap.GetHeight()), wxSize(40, 30));

    // A new size scales the picture to it; its own size is remembered.
    label.imageFile = "pic.png";
    // A resize scales the bitmap to 80 by 20 while imageWidth keeps the picture's own 40.
    label.SetGeometry(5, 5, 80, 20);
    EXPECT_EQ(wxSize(label.bitmap.GetWidth(), label.bitmap.GetHeight()), wxSize(80, 20));
    EXPECT_EQ(label.imageWidth, 40);
}

TEST_F(LabelGui, SizeZeroKeepsThePictureAndSizesTheLabelToItsCaption)
{
    PELMORA_REQUIRE_GUI();
    WritePicture("pic.png", 40, 30, *wxRED);
    label.imageFile = "pic.png";
    label.LoadImage(label.imageFile, false);
    label.caption = "Great\nOrgan";
    // Zero width and height keep the picture at its own 40 by 30 and size the rectangle to the
    // two-line caption as measured, at the given place.
    label.SetGeometry(12, 14, 0, 0);
    EXPECT_EQ(wxSize(label.bitmap.GetWidth(), label.bitmap.GetHeight()), wxSize(40, 30));
    const wxSize text = Measure(label.caption);
    ASSERT_GT(text.y, 0);
    EXPECT_EQ(label.rect.width, text.x);
    EXPECT_EQ(label.rect.height, text.y);
    EXPECT_EQ(label.rect.x, 12);
    EXPECT_EQ(label.rect.y, 14);
}

TEST_F(LabelGui, PaintDrawsBoxPictureAndCaptionAndCopiesTheRectangle)
{
    PELMORA_REQUIRE_GUI();
    label.displayed = true;
    label.fillBackground = true;
    label.backgroundColour = OrgColour(255, 0, 0);
    label.frameColour = OrgColour(0, 0, 255);
    label.frameWidth = 2;
    label.padWidth = 3;
    label.caption = "Swell";
    label.bitmap = OrgImage(10, 10);
    label.UpdateRect();
    const OrgRect16 r = label.GetRect();

    RecordingDC dc;
    RecordingDC front;
    // Filled and framed, the label draws one rectangle, its box (92, 42, 71, 31) with a blue pen
    // of frameWidth and a solid red brush, then the picture at the rectangle's corner with its
    // mask, the caption once, and one copy of the rectangle to the front DC.
    EXPECT_FALSE(PaintOn(label, 0, 0, &dc, &front));
    ASSERT_EQ(dc.Log().rectangles.size(), 1u);
    const dc_doubles::DrawnShape& box = dc.Log().rectangles[0];
    EXPECT_EQ(box.rect, wxRect(92, 42, 71, 31));
    EXPECT_EQ(box.pen.GetColour(), *wxBLUE);
    EXPECT_EQ(box.pen.GetWidth(), 2);
    EXPECT_EQ(box.brush.GetColour(), *wxRED);
    EXPECT_EQ(box.brush.GetStyle(), wxBRUSHSTYLE_SOLID);
    ASSERT_EQ(dc.Log().bitmaps.size(), 1u);
    EXPECT_EQ(dc.Log().bitmaps[0].at, wxPoint(r.x, r.y));
    EXPECT_TRUE(dc.Log().bitmaps[0].useMask);
    ASSERT_EQ(dc.Log().texts.size(), 1u);
    EXPECT_EQ(dc.Log().texts[0].text, "Swell");
    ASSERT_EQ(front.Log().copies.size(), 1u);
    EXPECT_EQ(front.Log().copies[0].destination, wxRect(r.x, r.y, r.width, r.height));

    // Without a fill the box is still framed, widened by the padding.
    label.fillBackground = false;
    label.UpdateRect();
    RecordingDC plain;
    PaintOn(label, 0, 0, &plain);
    ASSERT_EQ(plain.Log().rectangles.size(), 1u);
    // 97 = 100 - 3 and 66 = 60 + 6: unfilled, the rectangle no longer moves and the box is only
    // the padding around it, drawn with a transparent brush.
    EXPECT_EQ(plain.Log().rectangles[0].rect, wxRect(97, 47, 66, 26));
    EXPECT_EQ(plain.Log().rectangles[0].pen.GetColour(), *wxBLUE);
    EXPECT_EQ(plain.Log().rectangles[0].brush.GetStyle(), wxBRUSHSTYLE_TRANSPARENT);

    // Hidden or in the compact view: nothing drawn, but the hit test stands.
    ControlHooks().isCompactView = [] { return true; };
    RecordingDC compact;
    EXPECT_FALSE(PaintOn(label, 0, 0, &compact));
    EXPECT_TRUE(compact.Log().rectangles.empty());
    // Paint given a point inside the rectangle and no DC still returns true.
    EXPECT_TRUE(label.Paint(label.rect.x + 1, label.rect.y + 1, nullptr));
}

TEST_F(LabelGui, FilledFramedLabelShowsInAMemoryBitmap)
{
    PELMORA_REQUIRE_GUI();
    label.displayed = true;
    label.SetPosition(20, 20);
    label.fixedWidth = 30;
    label.fixedHeight = 20;
    label.fillBackground = true;
    label.backgroundColour = OrgColour(255, 0, 0);
    label.frameColour = OrgColour(0, 0, 255);
    label.frameWidth = 2;
    label.padWidth = 3;
    // Picture 0 draws nothing over the fill, so the sampled pixels show only box and frame.
    label.imageNum = 0;
    label.UpdateRect();

    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    PaintOn(label, 0, 0, &dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    auto pixel = [&](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    const OrgBox b = label.GetBoxRect();
    // The fill moves the rectangle to 20 - 5 = 15 and grows it to 35 by 25; the box is 3 further
    // out on every side.
    const wxRect box(b.x, b.y, b.width, b.height); // (12, 12, 41, 31)
    EXPECT_EQ(pixel(box.x + box.width / 2, box.y + box.height / 2), *wxRED);
    // The frame line lies on the box's edge.
    EXPECT_EQ(pixel(box.x, box.y + box.height / 2), *wxBLUE);
    // Two pixels in from the left edge is already the fill; three pixels outside the box and four
    // past its right edge are untouched.
    EXPECT_EQ(pixel(box.x + 2, box.y + box.height / 2), *wxRED);
    EXPECT_EQ(pixel(box.x - 3, box.y + box.height / 2), *wxWHITE);
    EXPECT_EQ(pixel(box.GetRight() + 4, box.y + 2), *wxWHITE);
}

} // namespace
