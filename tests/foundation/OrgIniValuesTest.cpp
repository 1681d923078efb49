/*
 * Tests OrgIniValues, which reads and writes typed settings in a section/key store. The store is
 * an OrgIniFile reached through its file pointer, or a wxFileConfig reached through config. The
 * settings are integers, hex words, strings, booleans, font sizes, screen sizes and colours.
 * Readers return the parsed value or a fallback and pass the problems shown here to ReportError,
 * which asks the scripted TestPrompt. Depending on the answer, the record keeps the error text,
 * ignores all later errors or shows the next one. Writers store formatted text or remove the key
 * when the value equals its default. The OverBase writers keep in "_"-prefixed sections only what
 * differs from a base file.
 */
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <climits>
#include <functional>
#include <string>

namespace {

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

std::string Rgb(const OrgColour& c)
{
    // Renders a colour as "r,g,b" so expected colours can be written as plain strings.
    return Utf8(wxString::Format("%d,%d,%d", c.red, c.green, c.blue));
}

// A record on a file whose section "G" holds the key "K" with the given value.
struct Reader {
    OrgIniFile ini;
    OrgIniValues values;
    explicit Reader(const char* value)
    {
        values.file = &ini;
        // A missing value still creates G through another key, so readers see a missing value, not
        // a missing group.
        if (value)
            ini.SetValue("G", "K", value);
        else
            ini.SetValue("G", "Other", "1");
    }
};

// A reader lambda turns each typed result into a string, so readers with different return types
// fit one table.
struct ReadCase {
    const char* value; // nullptr: key missing
    std::function<std::string(OrgIniValues&)> read;
    std::string result;
    std::string error; // the kept error text; empty when nothing is reported
};

std::string Int(int64_t n)
{
    return std::to_string(n);
}

// These reads are not required, so a missing key gives the fallback without a report. The rows
// show the minimum doubling as that fallback: a missing key read with a minimum of 4 gives 4.
auto Integer(int32_t minimum, int32_t maximum)
{
    return [=](OrgIniValues& v) { return Int(v.ReadInteger("G", "K", minimum, maximum, false)); };
}
auto Hex = [](OrgIniValues& v) { return Int(v.ReadHex("G", "K", false)); };
auto String(int32_t maximum)
{
    // A missing key gives "dflt", and a value longer than maximum is cut to that many characters
    // and reported.
    return [=](OrgIniValues& v) { return Utf8(v.ReadString("G", "K", maximum, false, "dflt")); };
}
auto Boolean = [](OrgIniValues& v) { return std::string(v.ReadBoolean("G", "K", false) ? "true" : "false"); };
auto FontSize = [](OrgIniValues& v) { return Int(v.ReadFontSize("G", "K", false)); };
// The bool selects the height presets instead of the width presets.
auto Width = [](OrgIniValues& v) { return Int(v.ReadScreenSize("G", "K", false, false)); };
auto Height = [](OrgIniValues& v) { return Int(v.ReadScreenSize("G", "K", true, false)); };
// OrgColour(1, 2, 3) is what comes back when the text names no colour.
auto Colour = [](OrgIniValues& v) { return Rgb(v.ReadColour("G", "K", false, OrgColour(1, 2, 3))); };

// Before numbers, sizes and colours are parsed, text after ';' and blanks are dropped and case is
// folded, which shows in the quoted 'ABC' and '0X'; strings are kept as written. Empty or "none"
// (even "NONE5") reads silently as the minimum for integers and hex. Values beyond 32 bits are
// invalid, not out of range: "2147483648" is INT32_MAX + 1, so it is reported and the minimum
// INT32_MIN comes back. Booleans take yes/Y/t/.T. and any non-zero number as true; an empty
// boolean is invalid. Font sizes under 4, such as 3, and widths of 400 fall back.
const ReadCase readCases[] = {
    {"12 ; note", Integer(0, 99), "12", ""},
    {" 7", Integer(0, 99), "7", ""},
    {"007", Integer(0, 99), "7", ""},
    {"+7", Integer(0, 99), "7", ""},
    {"", Integer(0, 99), "0", ""},
    {"  ; only a comment", Integer(3, 99), "3", ""},
    {"none", Integer(0, 99), "0", ""},
    {"NONE5", Integer(0, 99), "0", ""},
    {nullptr, Integer(4, 99), "4", ""},
    {"abc", Integer(0, 99), "0", "Invalid value: G/K='ABC'"},
    {"1 2", Integer(0, 99), "0", "Invalid value: G/K='1 2'"},
    {"100", Integer(0, 99), "0", "Out of range: G/K"},
    {"-1", Integer(0, 99), "0", "Out of range: G/K"},
    {"-5", Integer(-10, 99), "-5", ""},
    {"3000000000", Integer(0, 99), "0", "Invalid value: G/K='3000000000'"},
    {"-2147483648", Integer(INT32_MIN, INT32_MAX), "-2147483648", ""},
    {"2147483648", Integer(INT32_MIN, INT32_MAX), "-2147483648",
     "Invalid value: G/K='2147483648'"},

    {"0001f", Hex, "31", ""},
    {"0x10", Hex, "16", ""},
    {"FFFFFFFF", Hex, "4294967295", ""},
    {"none", Hex, "0", ""},
    {"", Hex, "0", ""},
    {"XYZ", Hex, "0", "Invalid value: G/K='XYZ'"},
    {"100000000", Hex, "0", "Invalid value: G/K='100000000'"},
    {"0x", Hex, "0", "Invalid value: G/K='0X'"},

    {"Trumpet", String(5), "Trump", "Too long string: G/K"},
    {"Trump", String(5), "Trump", ""},
    {" a ; b", String(10), " a ; b", ""},
    {nullptr, String(10), "dflt", ""},

    {"yes", Boolean, "true", ""},
    {"Y", Boolean, "true", ""},
    {"t", Boolean, "true", ""},
    {".T.", Boolean, "true", ""},
    {"1", Boolean, "true", ""},
    {"-3", Boolean, "true", ""},
    {"no", Boolean, "false", ""},
    {"F", Boolean, "false", ""},
    {".F. ; off", Boolean, "false", ""},
    {"0", Boolean, "false", ""},
    {"", Boolean, "false", "Invalid value: G/K"},
    {"maybe", Boolean, "false", "Invalid value: G/K"},
    {nullptr, Boolean, "false", ""},

    {"normal", FontSize, "7", ""},
    {"#12", FontSize, "12", ""},
    {"-12", FontSize, "-12", ""},
    {"3", FontSize, "7", "Invalid value: G/K"},
    {"HUGE", FontSize, "7", "Invalid value: G/K"},
    {nullptr, FontSize, "7", ""},

    {"SMALL", Width, "800", ""},
    {"SMALL", Height, "500", ""},
    {"medium large", Height, "855", ""},
    {"#1024", Width, "1024", ""},
    {"32767", Width, "32767", ""},
    {"400", Width, "800", "Invalid value: G/K"},
    {"40000", Height, "500", "Invalid value: G/K"},
    {nullptr, Height, "500", ""},

    {"dark red", Colour, "128,0,0", ""},
    {"#00ff80 ; green", Colour, "0,255,128", ""},
    {"light grey", Colour, "192,192,192", ""},
    {"", Colour, "1,2,3", "Invalid value: G/K"},
    {"orange", Colour, "1,2,3", "Invalid value: G/K"},
    {nullptr, Colour, "1,2,3", ""},
};

} // namespace

// Each row builds a fresh record and clears the recorded questions. It then checks the value, the
// kept error text, and that a box appears exactly when an error is reported.
TEST(OrgIniValues, TypedReadersReturnValueOrFallbackAndReport)
{
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        Reader r(c.value);
        TestPrompt().asked.clear();
        EXPECT_EQ(c.read(r.values), c.result);
        // The scripted prompt answers Cancel, so the reported text is kept.
        EXPECT_EQ(Utf8(r.values.errorText), c.error);
        EXPECT_EQ(TestPrompt().asked.size(), c.error.empty() ? 0u : 1u);
    }
}

// A read that is not required stays silent even for a missing group. A required one names the
// group when the group is missing and the key otherwise. Both give the default "d".
TEST(OrgIniValues, RequiredReadsReportMissingGroupAndValue)
{
    OrgIniFile ini;
    ini.SetValue("Stop001", "Other", "x");
    struct {
        const char* group;
        bool required;
        const char* error;
    } cases[] = {
        {"Stop002", false, ""},
        {"Stop001", false, ""},
        {"Stop002", true, "Missing group: Stop002"},
        {"Stop001", true, "Missing value: Stop001/Name"},
    };
    for (const auto& c : cases) {
        OrgIniValues values;
        values.file = &ini;
        EXPECT_EQ(values.ReadString(c.group, "Name", 32, c.required, "d"), "d");
        EXPECT_EQ(Utf8(values.errorText), c.error) << c.group << c.required;
    }
    OrgIniValues values;
    values.file = &ini;
    wxString out = "unchanged";
    // ReadValue returns whether the key was found and leaves the output alone when it was not.
    // Section and key names fold case.
    EXPECT_FALSE(values.ReadValue("Stop001", "Name", out, false));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(values.ReadValue("stop001", "OTHER", out, true));
    EXPECT_EQ(out, "x");
    EXPECT_TRUE(values.HasGroup("STOP001"));
    EXPECT_FALSE(values.HasGroup("Stop002"));
}

// A is out of range, B is not a number and C is out of range again, and each read returns its
// minimum 5, 6 or 7. Yes sets ignoreAllErrors, so no further box appears. No moves on to the next
// error. Cancel keeps that error's text, which silences the rest: No then Cancel gives two boxes
// and keeps B's text.
TEST(OrgIniValues, ErrorPolicyFollowsTheAnswer)
{
    struct {
        const char* name;
        std::initializer_list<int> answers;
        size_t boxes;
        bool ignoreAll;
        const char* errorText;
    } cases[] = {
        {"Yes ignores every further error", {wxYES}, 1, true, ""},
        {"No shows the next one", {wxNO, wxNO, wxNO}, 3, false, ""},
        {"No then Yes", {wxNO, wxYES}, 2, true, ""},
        {"Cancel keeps the first text", {wxCANCEL}, 1, false, "Out of range: G/A"},
        {"No then Cancel keeps the second", {wxNO, wxCANCEL}, 2, false, "Invalid value: G/B='X'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompt().asked.clear();
        TestPrompt().script.clear();
        TestPrompt().Answer(c.answers);
        OrgIniFile ini;
        ini.SetValue("G", "A", "100");
        ini.SetValue("G", "B", "x");
        ini.SetValue("G", "C", "200");
        OrgIniValues values;
        values.file = &ini;
        EXPECT_EQ(values.ReadInteger("G", "A", 5, 99, true), 5);
        EXPECT_EQ(values.ReadInteger("G", "B", 6, 99, true), 6);
        EXPECT_EQ(values.ReadInteger("G", "C", 7, 99, true), 7);
        EXPECT_EQ(TestPrompt().asked.size(), c.boxes);
        EXPECT_EQ(values.ignoreAllErrors, c.ignoreAll);
        EXPECT_EQ(Utf8(values.errorText), c.errorText);
    }
}

// The scripted prompt answers Cancel, as the table test relies on, so the text stays in errorText
// after the single box.
TEST(OrgIniValues, ErrorBoxTextCaptionAndButtons)
{
    OrgIniValues values;
    values.ReportError("Out of range: Stop001/Gain");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    const AskedQuestion& q = TestPrompt().asked[0];
    EXPECT_EQ(q.caption, "Error loading file");
    EXPECT_EQ(q.message, "Out of range: Stop001/Gain\nIgnore error and continue loading?\n\n"
                         "[Yes] = ignore all errors\n[No] = continue until the next error");
    EXPECT_EQ(q.style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
    EXPECT_TRUE(q.style & wxICON_ERROR);
    EXPECT_EQ(values.errorText, "Out of range: Stop001/Gain");
}

// Once errorText holds something, later errors neither show a box nor replace it, so the first
// problem reported is the one kept.
TEST(OrgIniValues, KeptErrorTextSilencesEveryBox)
{
    OrgIniFile ini;
    ini.SetValue("G", "K", "bad");
    OrgIniValues values;
    values.file = &ini;
    values.errorText = "earlier";
    EXPECT_EQ(values.ReadInteger("G", "K", 0, 9, true), 0);
    values.ReportError("own error");
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(values.errorText, "earlier");
}

// NormaliseIniValue cuts at the first ';', strips whitespace of any kind at both ends and converts
// to upper case, so "a;b;c" becomes "A".
TEST(OrgIniValues, NormaliseIniValue)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  abc ; x", "ABC"}, {"\t\v1\f\r\n", "1"}, {";", ""}, {"a;b;c", "A"}, {"", ""},
    };
    for (const auto& c : cases) {
        wxString text = c.in;
        NormaliseIniValue(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// --- Writers ---------------------------------------------------------------

namespace {

struct WriteCase {
    const char* name;
    const char* stored; // the value of G/K before the write; nullptr: absent
    std::function<void(OrgIniValues&)> write;
    const char* after;  // G/K after the write; nullptr: absent
};

// A value equal to its default removes the key, and NoIntegerDefault forces a write. Format 1 pads
// to three characters with the sign counted ("-05"), and format 2 always signs and pads to four
// ("+000"). Hex words are eight upper-case digits, with 0 removing the key. Booleans are Y or N.
// Font sizes are always stored, by name where one exists, otherwise as "#n". Screen sizes use a
// preset name only for the dimension it belongs to: 500 is a height preset but is written "#500"
// as a width. With false as the first argument, the OverBase writers act on G directly.
const WriteCase writeCases[] = {
    {"IntegerEqualToDefaultRemoves", "64", [](OrgIniValues& v) { v.WriteInteger("G", "K", 64, 64, 0); }, nullptr},
    {"IntegerOtherThanDefault", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", 65, 64, 0); }, "65"},
    {"IntegerWithoutDefault", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", 64, NoIntegerDefault, 0); }, "64"},
    {"IntegerFormat1", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", 5, 0, 1); }, "005"},
    {"IntegerFormat1Negative", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", -5, 0, 1); }, "-05"},
    {"IntegerFormat2", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", 5, 0, 2); }, "+005"},
    {"IntegerFormat2Negative", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", -5, 0, 2); }, "-005"},
    {"IntegerFormat2Zero", nullptr, [](OrgIniValues& v) { v.WriteInteger("G", "K", 0, NoIntegerDefault, 2); }, "+000"},
    {"HexZeroRemoves", "00000001", [](OrgIniValues& v) { v.WriteHex("G", "K", 0); }, nullptr},
    {"HexEightDigits", nullptr, [](OrgIniValues& v) { v.WriteHex("G", "K", 0xA1B2); }, "0000A1B2"},
    {"BooleanTrue", nullptr, [](OrgIniValues& v) { v.WriteBoolean("G", "K", true, false); }, "Y"},
    {"BooleanDefaultRemoves", "Y", [](OrgIniValues& v) { v.WriteBoolean("G", "K", false, false); }, nullptr},
    {"BooleanFalseOverTrueDefault", nullptr, [](OrgIniValues& v) { v.WriteBoolean("G", "K", false, true); }, "N"},
    {"FontSizeName", nullptr, [](OrgIniValues& v) { v.WriteFontSize("G", "K", 10); }, "LARGE"},
    {"FontSizeNumber", nullptr, [](OrgIniValues& v) { v.WriteFontSize("G", "K", 9); }, "#9"},
    {"FontSizeAlwaysStored", nullptr, [](OrgIniValues& v) { v.WriteFontSize("G", "K", 7); }, "NORMAL"},
    {"ScreenWidthPreset", nullptr, [](OrgIniValues& v) { v.WriteScreenSize("G", "K", 1263, false); }, "MEDIUM LARGE"},
    {"ScreenWidthPixels", nullptr, [](OrgIniValues& v) { v.WriteScreenSize("G", "K", 1200, false); }, "#1200"},
    {"ScreenWidthOfHeightPreset", nullptr, [](OrgIniValues& v) { v.WriteScreenSize("G", "K", 500, false); }, "#500"},
    {"ScreenHeightPreset", nullptr, [](OrgIniValues& v) { v.WriteScreenSize("G", "K", 500, true); }, "SMALL"},
    {"ScreenHeightOfWidthPreset", nullptr, [](OrgIniValues& v) { v.WriteScreenSize("G", "K", 800, true); }, "#800"},
    {"ColourName", nullptr, [](OrgIniValues& v) { v.WriteColour("G", "K", OrgColour(255, 0, 0)); }, "RED"},
    {"ColourHex", nullptr, [](OrgIniValues& v) { v.WriteColour("G", "K", OrgColour(1, 2, 3)); }, "#010203"},
    {"StringEqualToStoredKeepsIt", "same", [](OrgIniValues& v) { v.WriteString("G", "K", "same", "d"); }, "same"},
    {"StringEqualToDefaultRemoves", "other", [](OrgIniValues& v) { v.WriteString("G", "K", "d", "d"); }, nullptr},
    {"StringReplaces", "other", [](OrgIniValues& v) { v.WriteString("G", "K", "new", "d"); }, "new"},
    {"EmptyStringOtherThanDefaultIsStored", nullptr, [](OrgIniValues& v) { v.WriteString("G", "K", "", "d"); }, ""},
    {"OverBaseClearFalseDefaultRemoves", "N", [](OrgIniValues& v) { v.WriteBooleanOverBase(false, "G", "K", false, false); }, nullptr},
    {"OverBaseClearTrueDefaultStoresY", nullptr, [](OrgIniValues& v) { v.WriteBooleanOverBase(false, "G", "K", true, true); }, "Y"},
    {"OverBaseClearInteger", nullptr, [](OrgIniValues& v) { v.WriteIntegerOverBase(false, "G", "K", 3, 0, 0); }, "3"},
    {"OverBaseClearIntegerDefaultRemoves", "3", [](OrgIniValues& v) { v.WriteIntegerOverBase(false, "G", "K", 0, 0, 0); }, nullptr},
};

} // namespace

// Each writer must touch only G/K. The other key, and so the single section, survives even when K
// is removed, and no box appears.
TEST(OrgIniValues, WritersStoreTextOrRemoveKey)
{
    for (const WriteCase& c : writeCases) {
        SCOPED_TRACE(c.name);
        OrgIniFile ini;
        ini.SetValue("G", "Other", "1");
        if (c.stored)
            ini.SetValue("G", "K", c.stored);
        OrgIniValues values;
        values.file = &ini;
        c.write(values);
        if (c.after) {
            EXPECT_TRUE(ini.HasKey("G", "K"));
            EXPECT_EQ(Utf8(ini.GetValue("G", "K")), c.after);
        } else {
            EXPECT_FALSE(ini.HasKey("G", "K"));
        }
        EXPECT_EQ(ini.GetValue("G", "Other"), "1");
        EXPECT_EQ(ini.GetSectionCount(), 1);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST(OrgIniValues, OverBaseWritersKeepOnlyDifferencesFromBase)
{
    OrgIniFile base;
    base.SetValue("Stop001", "Gain", "3");
    base.SetValue("Stop001", "On", "Y");
    OrgIniFile user;
    user.SetValue("_Stop001", "Gain", "9");
    OrgIniValues values;
    values.file = &user;
    values.baseFile = &base;

    // "3" equals the base's Gain, so the earlier override of 9 is removed.
    values.WriteStringOverBase(true, "Stop001", "Gain", "3", "0");
    EXPECT_FALSE(user.HasKey("_Stop001", "Gain"));
    EXPECT_TRUE(user.HasSection("_Stop001")); // emptied sections stay
    values.WriteStringOverBase(true, "Stop001", "Gain", "4", "0");
    EXPECT_EQ(user.GetValue("_Stop001", "Gain"), "4");

    // Without a base value the default is the reference.
    values.WriteIntegerOverBase(true, "Stop001", "Pitch", 0, 0, 0);
    EXPECT_FALSE(user.HasKey("_Stop001", "Pitch"));
    values.WriteIntegerOverBase(true, "Stop001", "Pitch", 1, 0, 0);
    EXPECT_EQ(user.GetValue("_Stop001", "Pitch"), "1");

    // The base holds "Y": writing true leaves nothing, false is an override.
    values.WriteBooleanOverBase(true, "Stop001", "On", true, false);
    EXPECT_FALSE(user.HasKey("_Stop001", "On"));
    values.WriteBooleanOverBase(true, "Stop001", "On", false, false);
    EXPECT_EQ(user.GetValue("_Stop001", "On"), "N");

    // No base file at all: the default decides.
    values.baseFile = nullptr;
    // With no base and the value equal to the default, nothing is written and no "_Stop002"
    // section is made.
    values.WriteStringOverBase(true, "Stop002", "Gain", "0", "0");
    EXPECT_FALSE(user.HasSection("_Stop002"));
    values.WriteStringOverBase(true, "Stop002", "Gain", "1", "0");
    EXPECT_EQ(user.GetValue("_Stop002", "Gain"), "1");
    // Overrides never go into the unprefixed sections of the user file.
    EXPECT_FALSE(user.HasSection("Stop001"));
    EXPECT_FALSE(user.HasSection("Stop002"));
}

// Round trips: each written value must read back unchanged through required reads, with no error
// and no box. Sizes cover both dimensions with every preset and plain numbers, and integers go
// through all three formats, the 32-bit extremes included.
TEST(OrgIniValues, WrittenValuesReadBack)
{
    OrgIniFile ini;
    OrgIniValues values;
    values.file = &ini;
    for (bool isHeight : {false, true}) {
        for (int16_t size : {500, 663, 800, 855, 1007, 1095, 1263, 1583, 1024, 32767}) {
            values.WriteScreenSize("G", "S", size, isHeight);
            EXPECT_EQ(values.ReadScreenSize("G", "S", isHeight, true), size) << isHeight << " " << size;
        }
    }
    for (int16_t size : {6, 7, 8, 10, 4, 9, 99, -12, -4}) {
        values.WriteFontSize("G", "F", size);
        EXPECT_EQ(values.ReadFontSize("G", "F", true), size);
    }
    for (const OrgColour& colour : {OrgColour(0, 0, 0), OrgColour(128, 128, 0), OrgColour(128, 128, 1),
                                   OrgColour(255, 255, 255), OrgColour(10, 200, 30)}) {
        values.WriteColour("G", "C", colour);
        EXPECT_EQ(Rgb(values.ReadColour("G", "C", true, OrgColour(9, 9, 9))), Rgb(colour));
    }
    for (int selector : {0, 1, 2}) {
        for (int32_t n : {0, 5, -5, 1234, INT32_MIN, INT32_MAX}) {
            values.WriteInteger("G", "I", n, NoIntegerDefault, selector);
            EXPECT_EQ(values.ReadInteger("G", "I", INT32_MIN, INT32_MAX, true), n);
        }
    }
    // Writing 0 removes the key, and reading a missing key silently gives 0, so that case still
    // reads back.
    for (uint32_t w : {0u, 1u, 0xA1B2u, 0xFFFFFFFFu}) {
        values.WriteHex("G", "H", w);
        EXPECT_EQ(values.ReadHex("G", "H", false), w);
    }
    EXPECT_TRUE(values.errorText.empty());
    EXPECT_TRUE(TestPrompt().asked.empty());
}

// The same record works on a wxFileConfig, where group and key become a path. A required read of a
// missing key reports it by name. A write equal to its default removes the entry and leaves no
// group behind. The over-base write treats the value under the plain group as the base, so "12 ;
// loud" writes nothing while "13" is stored under "/_Stop001".
TEST(OrgIniValues, ConfigStoreVariant)
{
    TempDir dir;
    wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(dir.File("store.ini")),
                        wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config.Write("/Stop001/Gain", "12 ; loud");
    OrgIniValues values;
    values.config = &config;
    EXPECT_TRUE(values.HasGroup("Stop001"));
    EXPECT_FALSE(values.HasGroup("Stop002"));
    EXPECT_EQ(values.ReadInteger("Stop001", "Gain", 0, 99, true), 12);
    // The read leaves the config's current path in the group it read.
    EXPECT_EQ(config.GetPath(), "/Stop001");
    EXPECT_EQ(values.ReadInteger("Stop001", "Pitch", 0, 99, true), 0);
    EXPECT_EQ(values.errorText, "Missing value: Stop001/Pitch");

    // Back to the root, since the reads above left the path at /Stop001.
    config.SetPath("/");
    values.WriteInteger("Stop003", "Gain", 5, 0, 0);
    EXPECT_EQ(config.Read("/Stop003/Gain", ""), "5");
    values.WriteInteger("Stop003", "Gain", 0, 0, 0);
    // Writing the default removes the only entry, and the now empty group is gone as well.
    EXPECT_FALSE(config.HasGroup("/Stop003"));

    values.WriteStringOverBase(true, "Stop001", "Gain", "12 ; loud", "0");
    EXPECT_FALSE(config.HasGroup("/_Stop001"));
    values.WriteStringOverBase(true, "Stop001", "Gain", "13", "0");
    EXPECT_EQ(config.Read("/_Stop001/Gain", ""), "13");
}
