/*
 * Checks OrgFont's construction values and copying, its caption arithmetic and its reading and
 * writing of definition keys. Caption tests split text at LF, which ends a full line, and at CR,
 * which ends a half line. They then measure and lay out those lines with every character ten
 * pixels wide, so the expected sizes and corners follow from the line height and ySpacing alone.
 * Key tests run once per key form: the fixture sets the global DispKeyMode from the parameter
 * before any key is built, and reads and writes go through an OrgIniValues pointing at an
 * in-memory OrgIniFile, with reports of bad values counted through TestPrompt.
 */
#include "model/OrgFont.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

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
    // Walks to the terminating NUL, so an empty caption yields an empty string and SCOPED_TRACE
    // still labels the case.
    for (const char* c = text; *c; ++c)
        shown += *c == '\n'   ? std::string("\\n")
                 : *c == '\r' ? std::string("\\r")
                              : std::string(1, *c);
    return shown;
}

// A font with every field away from its construction value.
OrgFont EveryFieldSet()
{
    OrgFont font;
    font.fontName = "DejaVu Serif";
    font.xSize = 9;
    // A negative size survives the round trip below, written as "#-14".
    font.size = -14;
    font.ySpacing = 4;
    font.bold = true;
    font.italic = true;
    font.graved = true;
    font.underline = true;
    font.textColour = OrgColour(1, 2, 3);
    font.engraveColour = OrgColour(200, 100, 50);
    return font;
}

// Compares every field except engraveColour, rotation and perspective; the reading tests copy
// engraveColour across because no definition key carries it.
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
    // 7 is also what ReadDefinition leaves when no size key matches the index, as the index test
    // shows for the third font.
    EXPECT_EQ(font.size, 7);
    EXPECT_EQ(font.ySpacing, 0);
    EXPECT_FALSE(font.bold);
    EXPECT_FALSE(font.italic);
    EXPECT_FALSE(font.graved);
    EXPECT_FALSE(font.underline);
    EXPECT_EQ(font.textColour, OrgColour(0, 0, 0, 255));
    EXPECT_EQ(font.engraveColour, OrgColour(255, 255, 255, 255));
}

TEST(OrgFont, CopyAndAssignmentCopyEveryField)
{
    OrgFont source = EveryFieldSet();
    // rotation and perspective lie outside ExpectSameStyle, so one cell and the perspective are
    // set here and checked by hand after both the copy and the assignment.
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
    // The expected count adds 2 for each line ended by LF or by the end of the text and 1 for each
    // ended by CR, so "A\r\nB" gives 1 + 2 + 2 = 5; the last line is never a half line, and an
    // empty text still yields one empty line worth 2.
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
        // CountHalfLines works from the raw text and must agree with the split above.
        EXPECT_EQ(CountHalfLines(c.text), c.halfLines);
    }
}

TEST(OrgFont, MeasureLinesCountsHalfLinesOfThePitch)
{
    struct Case {
        const char* text;
        int lineHeight;
        int ySpacing;
        OrgExtent expected;
    };
    // Width is the widest line; height is ySpacing + (pitch * halfLines) / 2 with pitch =
    // lineHeight - ySpacing, so a single line is exactly lineHeight tall: 3 + (12 * 2) / 2 = 15.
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
        // ySpacing is an int16_t field, hence the cast from the table's int.
        font.ySpacing = static_cast<int16_t>(c.ySpacing);
        EXPECT_EQ(font.MeasureLines(c.text, c.lineHeight, TenPerChar), c.expected);
    }
}

TEST(OrgFont, LayoutLinesCentresEachLineAndAdvancesByPitchOrHalfPitch)
{
    struct Case {
        const char* text;
        OrgBox rect;
        int lineHeight;
        int ySpacing;
        std::vector<OrgPixel> corners;
    };
    // Each corner is the top-left of one line: x centres the line's width in the rectangle, and a
    // line's top lies (pitch * h) / 2 below the first, h being the half lines before it, so pitch
    // 13 gives offsets 0, 6, 13, 19, 26. The first top in these cases is (rectangle height -
    // block) / 2 with block = ySpacing + pitch * (halfLines / 2): "A\rBCD\rE" has 4 half lines, 3
    // + 13 * 2 = 29 and (64 - 29) / 2 = 17, while "A\rB" has 3 and centres like a single line at
    // 24.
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
        // DispKeyMode is global and picks the key form for every DispKey lookup, so it must be set
        // before a test builds or reads any key.
        DispKeyMode = GetParam();
        // values reads and writes the fixture's file, which each test fills or inspects directly.
        values.file = &file;
    }
    // The key of `row` with `suffix` in the form under test.
    wxString Key(int row, const char* suffix = "") const
    {
        // The suffix carries a definition index such as "12", appended after the form's key name.
        return DispKeyIn(GetParam(), row) + suffix;
    }

    OrgIniFile file;
    OrgIniValues values;
};

TEST_P(OrgFontKeys, NoKeyGivesTheDefaults)
{
    file.SetValue("Stop001", "Name", "Open");
    // Starting from a font with every field set shows that reading puts back each default instead
    // of keeping the old value.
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
    // An index is appended straight to the key name in either form, and the unsuffixed keys belong
    // to index 0 only, so index 2 sees size 12 but neither the colour nor the bold key.
    file.SetValue("Obj", longForm ? "DispLabelFontSize2" : "FontSize2", "12");
    file.SetValue("Obj", longForm ? "DispLabelColour3" : "TxtColor3", "RED");
    file.SetValue("Obj", Key(DK_DispLabelFontSize), "LARGE");
    file.SetValue("Obj", Key(DK_DispLabelBold), "Y");

    OrgFont second;
    second.ReadDefinition(values, "Obj", 2);
    EXPECT_EQ(second.size, 12);
    EXPECT_EQ(second.textColour, OrgColour());
    EXPECT_FALSE(second.bold);

    OrgFont third;
    third.ReadDefinition(values, "Obj", 3);
    EXPECT_EQ(third.textColour, OrgColour(255, 0, 0));
    EXPECT_EQ(third.size, 7);

    // Zero and a negative index both read the unsuffixed keys, where "LARGE" gives size 10.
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
    // Writing the same font again at index 12 adds a second set of keys, giving 18 in all, nine
    // per index; engraveColour is never written.
    written.WriteDefinition(values, "Obj", 12);

    // Colours are written as a hash and six hex digits, so (1, 2, 3) becomes "#010203".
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
    // Each case sets one key at or just past its limit: xSize takes up to 99, ySpacing up to 10
    // and fontName 64 characters. A reported xSize or ySpacing falls back to 0, a longer name is
    // reported and cut to 64 characters, an unknown size name gives 7, and an unreadable colour or
    // flag gives its default.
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
         [](const OrgFont& f) { return f.textColour == OrgColour(); }},
        {DK_DispLabelItalic, "maybe", true, [](const OrgFont& f) { return !f.italic; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.value) + " in " + Key(c.row));
        // A fresh file and record per case keeps one key's report out of the other cases.
        OrgIniFile one;
        one.SetValue("Lbl", Key(c.row), c.value);
        OrgIniValues record;
        record.file = &one;
        // Clears earlier prompts and queues the No answer given to a report, so the count below
        // sees only this case's prompts.
        TestPrompt().asked.clear();
        TestPrompt().Answer({wxNO});

        OrgFont font;
        font.ReadDefinition(record, "Lbl", 0);
        EXPECT_TRUE(c.check(font));
        ASSERT_EQ(TestPrompt().asked.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            // The report names the offending entry as section/key.
            EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Lbl/" + Key(c.row)));
        }
        // Drops any unused answer so it cannot carry into the next case.
        TestPrompt().script.clear();
    }
}

// Parameter 0 is the long key form and 1 the short one; the names label the two runs.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, OrgFontKeys, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "Long" : "Short";
                         });
