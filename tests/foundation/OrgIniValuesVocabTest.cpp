/*
 * Table-driven checks of the INI value vocabulary: each case feeds a text to a parser, then checks
 * both the returned recognised flag and the output argument, so a rejected text is pinned to a
 * known result. Booleans are left as they were on failure, while font sizes, screen sizes and
 * colours are reset to a fixed fallback. Formatting helpers are compared with fixed strings.
 * Screen sizes are checked per axis, since one preset maps to different pixel counts for width and
 * height.
 */
#include "foundation/OrgIniVocab.h"

#include <gtest/gtest.h>

#include <climits>

#include <string>

namespace {

// Copies the UTF-8 bytes of the wxString into a std::string, so results compare byte for byte with
// the narrow literals in the tables.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

} // namespace

TEST(OrgIniVocab, ParseIniBoolean)
{
    // Accepted forms include letters, the dotted .T. and .F., NONE, and whole numbers where zero
    // reads false and any other value, signed too, reads true; surrounding spaces are trimmed, as
    // " yes " shows. ON, OFF, a fraction, empty text and a number too long for the parser are
    // rejected.
    const struct {
        const char* text;
        bool recognised;
        bool value;
    } cases[] = {
        {"n", true, false},     {" yes ", true, true}, {"True", true, true},  {".T.", true, true},
        {".f.", true, false},   {"FALSE", true, false}, {"NONE", true, false}, {"2", true, true},
        {"-1", true, true},     {"0", true, false},     {"+0", true, false},   {"ON", false, false},
        {"OFF", false, false},  {"X", false, false},    {"", false, false},    {"1.5", false, false},
        {"99999999999", false, false},
    };
    for (const auto& c : cases) {
        bool value = !c.value; // untouched unless recognised
        // Kept so a rejected text can be checked to leave the output exactly as it was.
        const bool initial = value;
        EXPECT_EQ(ParseIniBoolean(c.text, value), c.recognised) << c.text;
        EXPECT_EQ(value, c.recognised ? c.value : initial) << c.text;
    }
    // Whatever form was read, writing gives the single letters Y and N.
    EXPECT_EQ(IniBooleanText(true), "Y");
    EXPECT_EQ(IniBooleanText(false), "N");
}

TEST(OrgIniVocab, FontSizes)
{
    // Names map to fixed sizes (small 6, normal 7, medium 8, large 10) whatever their case and
    // surrounding whitespace. A number may carry a leading # and a sign; 4 and 99 pass while 3 and
    // 100 fail, and -12 is kept as given.
    const struct {
        const char* text;
        bool recognised;
        int size;
    } cases[] = {
        {"normal", true, 7}, {" small\t", true, 6}, {"Medium", true, 8}, {"LARGE", true, 10},
        {"12", true, 12},    {"#12", true, 12},     {"-12", true, -12},  {"#-12", true, -12},
        {"4", true, 4},      {"99", true, 99},      {"3", false, 7},     {"100", false, 7},
        {"#3", false, 7},    {"HUGE", false, 7},    {"", false, 7},      {"#", false, 7},
    };
    for (const auto& c : cases) {
        // 55 matches no case, so each check shows the parser wrote the size: a rejected text
        // resets it to 7 rather than leaving 55.
        int16_t size = 55;
        EXPECT_EQ(ParseFontSize(c.text, size), c.recognised) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
    // The four named sizes are written back in upper case; any other value, such as 9 or -12, is
    // written as # and the number.
    const struct {
        int size;
        const char* name;
    } names[] = {{6, "SMALL"}, {7, "NORMAL"}, {8, "MEDIUM"}, {10, "LARGE"}, {9, "#9"}, {-12, "#-12"}};
    for (const auto& n : names)
        EXPECT_EQ(Utf8(FontSizeName(static_cast<int16_t>(n.size))), n.name);
}

TEST(OrgIniVocab, ParseScreenSize)
{
    // isHeight picks the axis, so one word gives two pixel counts: small is 800 wide but 500 high.
    // A number, with or without #, must be at least 500 and fit in int16_t, so 499 and 32768 fail
    // while 32767 passes. On failure the output becomes that axis's small value, 800 or 500. Words
    // ignore case, but MEDIUMLARGE without the space is rejected.
    const struct {
        const char* text;
        bool isHeight;
        bool recognised;
        int size;
    } cases[] = {
        {"medium large", true, true, 855}, {"MEDIUM LARGE", false, true, 1263},
        {"small", false, true, 800},       {"small", true, true, 500},
        {"Medium", true, true, 663},       {"large", false, true, 1583},
        {"#1024", false, true, 1024},      {"1024", true, true, 1024},
        {"500", false, true, 500},         {"#499", false, false, 800},
        {"499", true, false, 500},         {"32767", false, true, 32767},
        {"32768", false, false, 800},      {"#70000", true, false, 500},
        {"MEDIUMLARGE", false, false, 800}, {"", true, false, 500},
    };
    for (const auto& c : cases) {
        // 1 matches no expected value, so each check shows the parser wrote the output.
        int16_t size = 1;
        EXPECT_EQ(ParseScreenSize(c.text, size, c.isHeight), c.recognised) << c.text;
        EXPECT_EQ(size, c.size) << c.text << " " << c.isHeight;
    }
}

TEST(OrgIniVocab, ScreenSizePresetsAreAxisAware)
{
    // ScreenSizeFromPreset reads a small value as a preset index and a large one as pixels: 2
    // gives 1263 wide and 855 high, while 640 comes back unchanged. ScreenSizePresetOf maps pixels
    // back to an index and keeps pixels that match no preset of that axis, as 663 wide stays 663.
    // ScreenSizeValueName names a value only when it equals a preset of the given axis, so 663 is
    // MEDIUM high but #663 wide, and a small index such as 2 is written as #2.
    const struct {
        int value;
        bool isHeight;
        int fromPreset;
        int presetOf;
        const char* name;
    } cases[] = {
        // value, axis, ScreenSizeFromPreset, ScreenSizePresetOf, ScreenSizeValueName
        {2, false, 1263, 3, "#2"},
        {2, true, 855, 3, "#2"},
        {-1, false, 800, 3, "#-1"},
        {7, true, 1095, 3, "#7"},
        {640, false, 640, 640, "#640"},
        {640, true, 640, 640, "#640"},
        {663, true, 663, 1, "MEDIUM"},
        {663, false, 663, 663, "#663"},
        {1583, false, 1583, 3, "LARGE"},
        {1583, true, 1583, 1583, "#1583"},
        {800, false, 800, 0, "SMALL"},
        {800, true, 800, 800, "#800"},
        {500, true, 500, 0, "SMALL"},
        {500, false, 500, 500, "#500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.isHeight ? " high" : " wide"));
        EXPECT_EQ(ScreenSizeFromPreset(c.value, c.isHeight), c.fromPreset);
        EXPECT_EQ(ScreenSizePresetOf(c.value, c.isHeight), c.presetOf);
        EXPECT_EQ(Utf8(ScreenSizeValueName(static_cast<int16_t>(c.value), c.isHeight)), c.name);
    }
    // A preset index turned into pixels and back is the same index.
    for (bool isHeight : {false, true})
        for (int preset = 0; preset < ScreenSizePresetCount; ++preset)
            EXPECT_EQ(ScreenSizePresetOf(ScreenSizeFromPreset(preset, isHeight), isHeight), preset);
}

TEST(OrgIniVocab, Colours)
{
    // Names ignore case and surrounding spaces, and the # form needs exactly six hex digits.
    // Anything else, including rgb(), a bare number or an unknown name, fails and leaves the
    // colour black rather than at its 7,7,7 start.
    const struct {
        const char* text;
        bool recognised;
        int red, green, blue;
    } cases[] = {
        {"light grey", true, 192, 192, 192}, {"#0a0B0c", true, 10, 11, 12},
        {" Dark Magenta ", true, 128, 0, 128}, {"white", true, 255, 255, 255},
        {"#12345", false, 0, 0, 0},          {"orange", false, 0, 0, 0},
        {"#1234567", false, 0, 0, 0},        {"#GG0000", false, 0, 0, 0},
        {"rgb(1,2,3)", false, 0, 0, 0},      {"255", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        OrgColour colour(7, 7, 7);
        EXPECT_EQ(ParseColour(c.text, colour), c.recognised) << c.text;
        EXPECT_EQ(colour, OrgColour(c.red, c.green, c.blue)) << c.text;
    }
    // A name is given only when the colour equals a named one exactly; one channel off, as
    // 128,128,1, falls back to # and six upper-case hex digits. A default OrgColour is named
    // BLACK.
    EXPECT_EQ(ColourName(OrgColour(128, 128, 0)), "DARK YELLOW");
    EXPECT_EQ(ColourName(OrgColour(128, 128, 1)), "#808001");
    EXPECT_EQ(ColourName(OrgColour(0xAB, 0xCD, 0xEF)), "#ABCDEF");
    EXPECT_EQ(ColourName(OrgColour(0, 0, 128)), "DARK BLUE");
    EXPECT_EQ(ColourName(OrgColour()), "BLACK");
}

TEST(OrgIniVocab, FormatIniInteger)
{
    // Selector 0 prints plain. Selector 1 pads to three characters counting a minus sign, so -5
    // gives -05. Selector 2 pads to three digits and always shows a sign, giving +005 and -005,
    // and selector 5 gives the same layout for 7. Padding never cuts a longer number, and both int
    // limits print in full.
    const struct {
        int value;
        int selector;
        const char* text;
    } cases[] = {
        {5, 0, "5"},     {-5, 0, "-5"},   {0, 0, "0"},    {5, 1, "005"},   {-5, 1, "-05"},
        {0, 1, "000"},   {5, 2, "+005"},  {-5, 2, "-005"}, {0, 2, "+000"}, {7, 5, "+007"},
        {-1234, 1, "-1234"}, {12345, 2, "+12345"}, {INT_MIN, 0, "-2147483648"},
        {INT_MAX, 2, "+2147483647"}, {INT_MIN, 1, "-2147483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(FormatIniInteger(c.value, c.selector)), c.text) << c.value << "/" << c.selector;
}

TEST(OrgIniVocab, ParseIniDecimal)
{
    // Only an optional sign followed by digits within int32_t is accepted; a leading space,
    // trailing text, a lone sign, empty text and values one past either limit fail. The output is
    // compared only on success, since nothing is required of it on failure.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},           {"+7", true, 7},          {"-2147483648", true, INT32_MIN},
        {"2147483647", true, INT32_MAX}, {"2147483648", false, 0}, {"-2147483649", false, 0},
        {"", false, 0},           {"-", false, 0},          {" 1", false, 0},
        {"1x", false, 0},         {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseIniDecimal(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
