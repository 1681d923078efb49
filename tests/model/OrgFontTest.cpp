#include "model/OrgFont.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"

#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Every character 10 pixels wide: widths that need no font.
const OrgLineWidth TenPerChar = [](const wxString& line) { return int(line.length()) * 10; };

// A caption with its breaks spelled out, for failure messages.
std::string Shown(const char* text)
{
    std::string shown;
    for (const char* c = text; *c; ++c)
        shown += *c == '\n'   ? std::string("\\n")
                 : *c == '\r' ? std::string("\\r")
                              : std::string(1, *c);
    return shown;
}

bool HaveDisplay()
{
    return TestHasGui();
}

// A font with every field away from its construction value.
OrgFont EveryFieldSet()
{
    OrgFont font;
    font.fontName = "DejaVu Serif";
    font.xSize = 9;
    font.size = -14;
    font.ySpacing = 4;
    font.bold = true;
    font.italic = true;
    font.graved = true;
    font.underline = true;
    font.textColour = wxColour(1, 2, 3);
    font.engraveColour = wxColour(200, 100, 50);
    return font;
}

void ExpectSameStyle(const OrgFont& a, const OrgFont& b)
{
    EXPECT_EQ(a.fontName, b.fontName);
    EXPECT_EQ(a.xSize, b.xSize);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.ySpacing, b.ySpacing);
    EXPECT_EQ(a.bold, b.bold);
    EXPECT_EQ(a.italic, b.italic);
    EXPECT_EQ(a.graved, b.graved);
    EXPECT_EQ(a.underline, b.underline);
    EXPECT_EQ(a.textColour, b.textColour);
}

} // namespace

TEST(OrgFont, ConstructionGivesBlackOpaqueTextWhiteEngravingAndNormalSize)
{
    const OrgFont font;
    EXPECT_EQ(font.fontName, "");
    EXPECT_EQ(font.GetFontName(), "");
    EXPECT_EQ(font.xSize, 0);
    EXPECT_EQ(font.size, 7);
    EXPECT_EQ(font.ySpacing, 0);
    EXPECT_FALSE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_FALSE(font.graved);
    EXPECT_FALSE(font.underline);
    EXPECT_EQ(font.textColour, wxColour(0, 0, 0, 255));
    EXPECT_EQ(font.engraveColour, wxColour(255, 255, 255, 255));
}

TEST(OrgFont, CopyAndAssignmentCopyEveryField)
{
    OrgFont source = EveryFieldSet();
    source.rotation[2][1] = 0.5f;
    source.perspective = 0.25f;

    const OrgFont copy(source);
    OrgFont assigned;
    assigned = source;
    for (const OrgFont* font : {&copy, static_cast<const OrgFont*>(&assigned)}) {
        ExpectSameStyle(*font, source);
        EXPECT_EQ(font->engraveColour, source.engraveColour);
        EXPECT_EQ(font->rotation[2][1], 0.5f);
        EXPECT_EQ(font->perspective, 0.25f);
    }
}

// ---- Caption arithmetic, with a given line height -------------------------------

TEST(OrgFont, SplitCaptionEndsALineAtEveryBreak)
{
    struct Case {
        const char* text;
        std::vector<OrgCaptionLine> lines;
        int halfLines;
    };
    const Case cases[] = {
        {"", {{"", false}}, 2},
        {"Open", {{"Open", false}}, 2},
        {"A\nB", {{"A", false}, {"B", false}}, 4},
        {"A\rB", {{"A", true}, {"B", false}}, 3},
        {"A\r\nB", {{"A", true}, {"", false}, {"B", false}}, 5},
        {"A\n", {{"A", false}, {"", false}}, 4},
        {"\r\r", {{"", true}, {"", true}, {"", false}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        const std::vector<OrgCaptionLine> lines = SplitCaption(c.text);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << "line " << i;
            EXPECT_EQ(lines[i].halfLine, c.lines[i].halfLine) << "line " << i;
        }
        EXPECT_EQ(CountHalfLines(c.text), c.halfLines);
    }
}

TEST(OrgFont, MeasureLinesCountsHalfLinesOfThePitch)
{
    struct Case {
        const char* text;
        int lineHeight;
        int ySpacing;
        wxSize expected;
    };
    const Case cases[] = {
        {"AB\nCDE", 15, 3, {30, 27}},     // 15 + 12
        {"AB\rCDE", 15, 3, {30, 21}},     // 3 + (12 * 3) / 2
        {"", 15, 3, {0, 15}},             // one line's height
        {"A\r\nB", 15, 3, {10, 33}},      // 3 + (12 * 5) / 2: the empty middle line counts
        {"A\rB", 16, 0, {10, 24}},        // (16 * 3) / 2
        {"AB\nC\nDEFG", 10, 2, {40, 26}}, // 3 lines: 3 * 10 - 2 * 2
        {"A\rB", 14, 3, {10, 19}},        // 3 + (11 * 3) / 2 truncates 16.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        OrgFont font;
        font.ySpacing = static_cast<int16_t>(c.ySpacing);
        EXPECT_EQ(font.MeasureLines(c.text, c.lineHeight, TenPerChar), c.expected);
    }
}

TEST(OrgFont, LayoutLinesCentresEachLineAndAdvancesByPitchOrHalfPitch)
{
    struct Case {
        const char* text;
        wxRect rect;
        int lineHeight;
        int ySpacing;
        std::vector<wxPoint> corners;
    };
    const Case cases[] = {
        // One line centred: ((64 - 16) / 2).
        {"AB", {0, 0, 51, 64}, 16, 3, {{15, 24}}},
        // Pitch 13: two CRs advance 6, then 7.
        {"A\rBCD\rE", {0, 0, 51, 64}, 16, 3, {{20, 17}, {10, 23}, {20, 30}}},
        // A lone CR advances 6.
        {"A\rB", {0, 0, 51, 64}, 16, 3, {{20, 24}, {20, 30}}},
        // LF advances a whole pitch; the half-pitch rounding keeps alternating across it.
        {"A\rB\nC\rD", {0, 0, 51, 64}, 16, 3, {{20, 11}, {20, 17}, {20, 30}, {20, 37}}},
        // The rectangle's origin is added; divisions truncate toward zero.
        {"ABCDEFGHIJKLMNO", {100, 50, 141, 9}, 16, 0, {{96, 47}}},
        // An empty middle line takes the rectangle's centre.
        {"A\r\nB", {0, 0, 40, 80}, 20, 4, {{15, 22}, {20, 30}, {15, 46}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.text));
        OrgFont font;
        font.ySpacing = static_cast<int16_t>(c.ySpacing);
        EXPECT_EQ(font.LayoutLines(c.text, c.rect, c.lineHeight, TenPerChar), c.corners);
    }
}

// ---- Definition keys -----------------------------------------------------------

class OrgFontKeys : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        DispKeyMode = GetParam();
        values.file = &file;
    }
    // The key of `row` with `suffix` in the form under test.
    wxString Key(int row, const char* suffix = "") const
    {
        return DispKeyIn(GetParam(), row) + suffix;
    }

    OrgIniFile file;
    OrgIniValues values;
};

TEST_P(OrgFontKeys, NoKeyGivesTheDefaults)
{
    file.SetValue("Stop001", "Name", "Open");
    OrgFont font = EveryFieldSet();
    font.ReadDefinition(values, "Stop001", 0);
    OrgFont defaults;
    defaults.engraveColour = font.engraveColour; // no key sets it
    ExpectSameStyle(font, defaults);
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(values.errorText, "");
}

TEST_P(OrgFontKeys, AnIndexAboveZeroIsAppendedToEveryKey)
{
    const bool longForm = GetParam() == 0;
    file.SetValue("Obj", longForm ? "DispLabelFontSize2" : "FontSize2", "12");
    file.SetValue("Obj", longForm ? "DispLabelColour3" : "TxtColor3", "RED");
    file.SetValue("Obj", Key(DK_DispLabelFontSize), "LARGE");
    file.SetValue("Obj", Key(DK_DispLabelBold), "Y");

    OrgFont second;
    second.ReadDefinition(values, "Obj", 2);
    EXPECT_EQ(second.size, 12);
    EXPECT_EQ(second.textColour, *wxBLACK);
    EXPECT_FALSE(second.bold);

    OrgFont third;
    third.ReadDefinition(values, "Obj", 3);
    EXPECT_EQ(third.textColour, wxColour(255, 0, 0));
    EXPECT_EQ(third.size, 7);

    for (int index : {0, -1}) {
        OrgFont plain;
        plain.ReadDefinition(values, "Obj", index);
        EXPECT_EQ(plain.size, 10) << index;
        EXPECT_TRUE(plain.bold) << index;
    }
}

TEST_P(OrgFontKeys, WritingLeavesDefaultsOutButAlwaysNamesColourAndSize)
{
    const OrgFont font;
    font.WriteDefinition(values, "Lbl", 0);
    // The colour and font-size writers have no default of their own.
    EXPECT_EQ(file.GetKeyCount("Lbl"), 2);
    EXPECT_EQ(file.GetValue("Lbl", Key(DK_DispLabelColour)), "BLACK");
    EXPECT_EQ(file.GetValue("Lbl", Key(DK_DispLabelFontSize)), "NORMAL");
}

TEST_P(OrgFontKeys, EveryFieldRoundTripsWithAndWithoutIndex)
{
    const OrgFont written = EveryFieldSet();
    written.WriteDefinition(values, "Obj", 0);
    written.WriteDefinition(values, "Obj", 12);

    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelColour)), "#010203");
    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelFontName, "12")), "DejaVu Serif");
    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelFontXSize)), "9");
    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelFontSize, "12")), "#-14");
    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelUnderline)), "Y");
    EXPECT_EQ(file.GetValue("Obj", Key(DK_DispLabelYSpacing, "12")), "4");
    EXPECT_EQ(file.GetKeyCount("Obj"), 18);

    for (int index : {0, 12}) {
        OrgFont read;
        read.ReadDefinition(values, "Obj", index);
        read.engraveColour = written.engraveColour;
        SCOPED_TRACE(index);
        ExpectSameStyle(read, written);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(OrgFontKeys, ValuesOutsideTheirRangeAreReportedAndReplaced)
{
    struct Case {
        int row;
        const char* value;
        bool reported;
        std::function<bool(const OrgFont&)> check;
    };
    const Case cases[] = {
        {DK_DispLabelFontXSize, "99", false, [](const OrgFont& f) { return f.xSize == 99; }},
        {DK_DispLabelFontXSize, "100", true, [](const OrgFont& f) { return f.xSize == 0; }},
        {DK_DispLabelYSpacing, "10", false, [](const OrgFont& f) { return f.ySpacing == 10; }},
        {DK_DispLabelYSpacing, "11", true, [](const OrgFont& f) { return f.ySpacing == 0; }},
        {DK_DispLabelFontName, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl",
         false, [](const OrgFont& f) { return f.fontName.length() == 64; }},
        {DK_DispLabelFontName, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm",
         true, [](const OrgFont& f) { return f.fontName.length() == 64; }},
        {DK_DispLabelFontSize, "-12", false, [](const OrgFont& f) { return f.size == -12; }},
        {DK_DispLabelFontSize, "HUGE", true, [](const OrgFont& f) { return f.size == 7; }},
        {DK_DispLabelColour, "orange", true,
         [](const OrgFont& f) { return f.textColour == *wxBLACK; }},
        {DK_DispLabelItalic, "maybe", true, [](const OrgFont& f) { return !f.italic; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.value) + " in " + Key(c.row));
        OrgIniFile one;
        one.SetValue("Lbl", Key(c.row), c.value);
        OrgIniValues record;
        record.file = &one;
        TestPrompt().asked.clear();
        TestPrompt().Answer({wxNO});

        OrgFont font;
        font.ReadDefinition(record, "Lbl", 0);
        EXPECT_TRUE(c.check(font));
        ASSERT_EQ(TestPrompt().asked.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Lbl/" + Key(c.row)));
        }
        TestPrompt().script.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(BothKeyForms, OrgFontKeys, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "Long" : "Short";
                         });

// ---- Font creation ---------------------------------------------------------------

namespace {

// A caption that falls back to an organ-wide face, as displayed controls do.
class FallbackFont : public OrgFont {
public:
    wxString GetFontName() const override { return fontName.empty() ? "DejaVu Sans" : fontName; }
};

} // namespace

TEST(OrgFont, PositiveSizesArePointsAndOthersPixelHeights)
{
    struct Case {
        int size;
        int xSize;
        bool inPixels;
        int points;
        wxSize pixels;
    };
    const Case cases[] = {
        {12, 0, false, 12, {}},
        {12, 30, false, 12, {}}, // xSize counts only for pixel sizes
        {-12, 0, true, 0, {0, 12}},
        {-12, 8, true, 0, {0, 12}}, // Pango cannot set the width: the height holds
        {0, 5, false, 7, {}},       // never a pixel height of 0: the normal size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " xSize " << c.xSize);
        OrgFont font;
        font.size = static_cast<int16_t>(c.size);
        font.xSize = static_cast<int16_t>(c.xSize);
        const wxFontInfo info = font.GetFontInfo();
        EXPECT_EQ(info.IsUsingSizeInPixels(), c.inPixels);
        if (c.inPixels) {
            EXPECT_EQ(info.GetPixelSize(), c.pixels);
        } else {
            EXPECT_EQ(info.GetPointSize(), c.points);
        }
    }
}

TEST(OrgFont, FontInfoCarriesFaceAndStyleFlags)
{
    FallbackFont font;
    EXPECT_EQ(font.GetFontInfo().GetFaceName(), "DejaVu Sans");
    EXPECT_EQ(font.GetFontInfo().GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(font.GetFontInfo().GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(font.GetFontInfo().IsUnderlined());

    font.fontName = "DejaVu Serif";
    font.bold = true;
    font.italic = true;
    font.underline = true;
    const wxFontInfo info = font.GetFontInfo();
    EXPECT_EQ(info.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(info.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(info.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(info.IsUnderlined());
    EXPECT_EQ(info.GetFamily(), wxFONTFAMILY_DEFAULT);
}

// ---- On a real device context (Xvfb) --------------------------------------------

TEST(OrgFontGui, RealFontsHonourPointSizeAndPixelHeight)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    FallbackFont font;
    font.size = 12;
    font.xSize = 30;
    const wxFont points = font.CreateWxFont();
    ASSERT_TRUE(points.IsOk());
    EXPECT_EQ(points.GetPointSize(), 12);
    EXPECT_EQ(points.GetFaceName(), "DejaVu Sans");

    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    int previous = 0;
    for (int height : {12, 24}) {
        font.size = static_cast<int16_t>(-height);
        font.xSize = 0;
        const wxFont pixels = font.CreateWxFont();
        ASSERT_TRUE(pixels.IsOk());
        dc.SetFont(pixels);
        EXPECT_LE(dc.GetCharHeight(), height);
        EXPECT_GT(dc.GetCharHeight(), previous);
        previous = dc.GetCharHeight();
    }
}

TEST(OrgFontGui, MeasureTextTakesTheLineHeightOfJInTheSelectedFont)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    FallbackFont font;
    font.size = 14;
    font.ySpacing = 3;
    wxBitmap bitmap(200, 200, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font.CreateWxFont());
    const int h = dc.GetTextExtent("J").y;
    ASSERT_GT(h, 3);

    const wxString caption = "Open\nDiapason\r8'";
    const wxSize size = font.MeasureText(caption, dc);
    EXPECT_EQ(size.y, 3 + ((h - 3) * 5) / 2);
    EXPECT_EQ(size.x, dc.GetTextExtent("Diapason").x);
    EXPECT_EQ(font.MeasureText("", dc), wxSize(0, h));
    // Measuring selects nothing: the caller's font stays.
    EXPECT_EQ(dc.GetFont().GetPointSize(), 14);
}

namespace {

// Draws `font`'s caption on black and answers the picture.
wxImage DrawOnBlack(const OrgFont& font, const wxString& text, const wxRect& rect,
                    wxMemoryDC* keep = nullptr)
{
    wxBitmap bitmap(rect.width + 4, rect.height + 4, 24);
    wxMemoryDC own;
    wxMemoryDC& dc = keep ? *keep : own;
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    font.DrawText(text, dc, rect);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

} // namespace

TEST(OrgFontGui, DrawTextLeavesNoFontAndTheTextColour)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    FallbackFont font;
    font.size = 16;
    font.graved = true;
    font.textColour = wxColour(10, 200, 30);
    wxMemoryDC dc;
    DrawOnBlack(font, "Trumpet\n8'", wxRect(0, 0, 80, 60), &dc);
    EXPECT_FALSE(dc.GetFont().IsOk());
    EXPECT_EQ(dc.GetTextForeground(), font.textColour);
}

TEST(OrgFontGui, EngravedShadowLiesOnePixelRightAndDownUnderTheText)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "needs a display";
    FallbackFont font;
    font.size = -28;
    font.bold = true;
    font.textColour = wxColour(0, 255, 0);
    font.engraveColour = wxColour(255, 0, 0);
    const wxRect rect(0, 0, 120, 50);
    const wxString caption = "HIL";

    const wxImage plain = DrawOnBlack(font, caption, rect);
    font.graved = true;
    const wxImage engraved = DrawOnBlack(font, caption, rect);

    auto inked = [&plain](int x, int y) { return plain.GetGreen(x, y) > 220; };
    auto blank = [&plain](int x, int y) { return plain.GetGreen(x, y) < 10; };
    int shadowOnly = 0;
    int textOver = 0;
    for (int y = 1; y < plain.GetHeight(); ++y) {
        for (int x = 1; x < plain.GetWidth(); ++x) {
            // Without engraving, nothing takes the engrave colour.
            ASSERT_EQ(plain.GetRed(x, y), 0) << x << "," << y;
            if (inked(x - 1, y - 1) && blank(x, y)) {
                ++shadowOnly;
                EXPECT_GT(engraved.GetRed(x, y), 200) << x << "," << y;
                EXPECT_LT(engraved.GetGreen(x, y), 20) << x << "," << y;
            }
            if (inked(x, y)) {
                ++textOver;
                EXPECT_GT(engraved.GetGreen(x, y), 220) << x << "," << y;
                EXPECT_LT(engraved.GetRed(x, y), 40) << x << "," << y;
            }
            if (blank(x - 1, y - 1) && blank(x, y) && plain.GetGreen(x - 1, y - 1) == 0) {
                EXPECT_EQ(engraved.GetRed(x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(shadowOnly, 10);
    EXPECT_GT(textOver, 10);
}
