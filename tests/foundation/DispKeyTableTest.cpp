/*
 * Tests the table of disposition key names, whose rows each hold a long and a short wide text and
 * are ended by a null row at DispKeyCount. It checks that both columns carry matching printf
 * conversions and that named rows sit at fixed indices with fixed texts. It also checks that
 * DispKey builds names from the column picked by the global DispKeyMode, giving exactly what
 * wxString::Format gives for the same pattern. Several tests write DispKeyMode, and the last test
 * expects it to be 0 when it starts.
 */
#include "foundation/DispKeyTable.h"
#include "platform/OrgGlobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The printf conversions of a pattern text ("%03d", "%s", ...), in order.
std::vector<std::wstring> Conversions(const wchar_t* text)
{
    // Each found conversion runs from '%' through the first non-digit after it. For example,
    // "%s%03d" gives "%s" and then "%03d".
    std::vector<std::wstring> found;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p != L'%')
            continue;
        const wchar_t* start = p++;
        while (*p >= L'0' && *p <= L'9')
            ++p;
        // A '%' followed only by digits up to the text's end is not a conversion, so the scan
        // stops.
        if (!*p)
            break;
        // p now points at the conversion letter, and the loop's ++p moves past it.
        found.emplace_back(start, p + 1);
    }
    return found;
}

// The short form may drop the zero padding of a long conversion ("%03d" becomes
// "%d"); otherwise both forms format the same way.
bool SameConversion(const std::wstring& longForm, const std::wstring& shortForm)
{
    if (longForm == shortForm)
        return true;
    // Only a four-character zero-padded "%0Nd" may become "%d". So "%03d" and "%02d" match "%d",
    // while "%1d" must stay "%1d" in both columns.
    return shortForm == L"%d" && longForm.size() == 4 && longForm[1] == L'0' && longForm[3] == L'd';
}

} // namespace

TEST(DispKeyTable, HoldsEveryRowThenTheNullRow)
{
    for (int row = 0; row < DispKeyCount; ++row) {
        SCOPED_TRACE(row);
        ASSERT_NE(DispKeyTable[row][0], nullptr);
        ASSERT_NE(DispKeyTable[row][1], nullptr);
        EXPECT_NE(DispKeyTable[row][0][0], L'\0');
        EXPECT_NE(DispKeyTable[row][1][0], L'\0');
    }
    // The row at DispKeyCount is the terminator, so the table has DispKeyCount + 1 rows.
    EXPECT_EQ(DispKeyTable[DispKeyCount][0], nullptr);
    EXPECT_EQ(DispKeyTable[DispKeyCount][1], nullptr);
}

TEST(DispKeyTable, BothColumnsCarryTheSameConversionsInOrder)
{
    const std::vector<std::wstring> known = {L"%d", L"%s", L"%1d", L"%02d", L"%03d"};
    int patternRows = 0;
    for (int row = 0; row < DispKeyCount; ++row) {
        SCOPED_TRACE(row);
        const auto longForm = Conversions(DispKeyTable[row][0]);
        const auto shortForm = Conversions(DispKeyTable[row][1]);
        // The counts must match before the pairwise check, which reads both lists by the same
        // index.
        ASSERT_EQ(longForm.size(), shortForm.size());
        for (size_t i = 0; i < longForm.size(); ++i) {
            EXPECT_TRUE(SameConversion(longForm[i], shortForm[i]));
            // Only the long form is checked against the known list; the short form is tied to it
            // through SameConversion.
            EXPECT_NE(std::find(known.begin(), known.end(), longForm[i]), known.end());
        }
        if (!longForm.empty())
            ++patternRows;
    }
    // Guards the check above against a table that lost its patterns.
    EXPECT_GT(patternRows, 60);
}

TEST(DispKeyTable, RowsSitWhereTheVocabularyPutsThem)
{
    struct Case {
        int row;
        const wchar_t* longText;
        const wchar_t* shortText;
    };
    const Case cases[] = {
        {DK_Organ, L"Organ", L"Main"},
        {DK_CrInhib, L"CrInhib", L"CrInhib"},
        {DK_ChurchName, L"ChurchName", L"ChurchName"},
        {DK_DispShortcutKeyLabelColour, L"DispShortcutKeyLabelColour", L"KbdColor"},
        {DK_General000, L"General000", L"GenGC"},
        {DK_Coupler899, L"Coupler899", L"CplDISC"},
        {DK_NImg, L"NImg", L"NImg"},
        {DK_DiscantCoupler, L"DiscantCoupler", L"DiscCpl"},
        {DK_XN, L"X%d", L"X%d"},
        {DK_HN, L"H%d", L"H%d"},
        {DK_PrefixN, L"%s%03d", L"%s%d"},
        {DK_StopN, L"Stop%03d", L"Stp%d"},
        {DK_ControlDispButtonStyle, L"DispButtonStyle", L"Style"},
        {DK_MIDIProgramChangeNumber, L"MIDIProgramChangeNumber", L"MidiPC"},
        {DK_ClkNHN, L"Clk%dH%d", L"Clk%dH%d"},
        {DK_LoadSetNameN, L"Name%d", L"Name%d"},
        {DK_DispLabelUnderline, L"DispLabelUnderline", L"UL"},
        {DK_RegStop, L"Stop", L"Stp"},
        {DK_StopNN, L"Stop%1d%02d", L"Stp%1d%02d"},
        {DK_RegTremulantN, L"Tremulant%03d", L"Trm%d"},
        {DK_RegCouplerN, L"Coupler%1d", L"Cpl%1d"},
        {DK_FreeXPlacement, L"FreeXPlacement", L"FreeX"},
        {DK_DispAtTopOfDrawstopCol, L"DispAtTopOfDrawstopCol", L"Top"},
        {DK_Fname, L"Fname", L"Fname"},
        {DK_OutPort, L"OutPort", L"OPort"},
        {DK_NumberOfLogicalPipes, L"NumberOfLogicalPipes", L"NLogPipe"},
        {DK_ADSRN, L"ADSR%d", L"ADSR%d"},
        {DK_Period, L"Period", L"Period"},
        {DK_HOff, L"HOff", L"HOff"},
        {DK_DSYN, L"DSY%d", L"DSY%d"},
    };
    // These numbers pin the value of each DK_ constant, so adding or removing a row before one of
    // them shifts it and fails here. For example, DK_StopN must stay 127.
    const int expectedRows[] = {0,   15,  16,  39,  79,  82,  90,  93,  98,  101,
                                115, 127, 137, 139, 174, 177, 190, 205, 219, 224,
                                228, 229, 233, 242, 250, 259, 285, 286, 305, 312};
    // Keeps the cases and the expected rows paired one to one.
    ASSERT_EQ(std::size(cases), std::size(expectedRows));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.longText);
        EXPECT_EQ(c.row, expectedRows[i]);
        EXPECT_EQ(std::wstring(DispKeyTable[c.row][0]), c.longText);
        EXPECT_EQ(std::wstring(DispKeyTable[c.row][1]), c.shortText);
    }
}

TEST(DispKeyTable, KeyNamesBuildInBothModes)
{
    struct Case {
        int row;
        int number;
        const char* longName;
        const char* shortName;
    };
    const Case cases[] = {
        {DK_ManualN, 0, "Manual000", "Man0"},
        {DK_ManualN, 2, "Manual002", "Man2"},
        {DK_CrescBitN, 5, "CrescBit05", "CrBit5"},
        {DK_PipeN, 12, "Pipe012", "Pipe12"},
        {DK_ShortRelFileN, 12, "ShortRelFile012", "SRelF12"},
        {DK_MidRelFileN, 12, "MidRelFile012", "MRelF12"},
        {DK_LongRelFileN, 12, "LongRelFile012", "LRelF12"},
        {DK_ShortRelLimitN, 12, "ShortRelLimit012", "SRelL12"},
        {DK_MidRelLimitN, 12, "MidRelLimit012", "MRelL12"},
        {DK_LoadCentN, 12, "LoadCent012", "LCent12"},
        {DK_PipeAmpliN, 12, "PipeAmpli012", "Amp12"},
        {DK_PipeVolumeN, 12, "PipeVolume012", "Vol12"},
        {DK_PipePanpotN, 12, "PipePanpot012", "Pan12"},
        {DK_PipePitchN, 12, "PipePitch012", "Pit12"},
        {DK_PipeHFFN, 12, "PipeHFF012", "HFF12"},
        {DK_ADSRN, 12, "ADSR12", "ADSR12"},
        {DK_StopNumberN, 7, "StopNumber007", "StopNumber007"},
        {DK_StopN, 120, "Stop120", "Stp120"},
        {DK_NumberOfLogicalPipes, 0, "NumberOfLogicalPipes", "NLogPipe"},
    };
    for (int mode = 0; mode < 2; ++mode) {
        DispKeyMode = mode;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.longName);
            const char* expected = mode == 0 ? c.longName : c.shortName;
            // DK_NumberOfLogicalPipes has no conversion, so it is asked for without a number.
            // Every other row gets one, as in "%03d" with 12 giving "Pipe012" and "%d" giving
            // "Pipe12".
            if (c.row == DK_NumberOfLogicalPipes)
                EXPECT_EQ(DispKey(c.row), expected);
            else
                EXPECT_EQ(DispKey(c.row, c.number), expected);
        }
    }
}

TEST(DispKeyTable, PrefixPatternAndTwoNumberPatterns)
{
    DispKeyMode = 0;
    EXPECT_EQ(DispKey(DK_PrefixN, "Stop", 4), "Stop004");
    // Without a number, DispKey returns the pattern itself, and Format fills it: "Stop%1d%02d"
    // with 2 and 7 gives "Stop207".
    EXPECT_EQ(wxString::Format(DispKey(DK_StopNN), 2, 7), "Stop207");
    DispKeyMode = 1;
    EXPECT_EQ(DispKey(DK_PrefixN, "Stp", 4), "Stp4");
    EXPECT_EQ(wxString::Format(DispKey(DK_StopNN), 2, 7), "Stp207");
}

// Keys are built without a format text: each one-number row (and the prefix
// row) must read as printf makes it, for every row in both forms, including
// negative, wide and extreme numbers.
TEST(DispKeyTable, EveryOneNumberRowBuildsAsPrintfWould)
{
    // The negative numbers test printf's padding after the sign, so "%03d" with -1 gives "-01".
    // Values such as 1000 and 123456 are wider than the padding and must not be cut.
    const int numbers[] = {0, 1, 7, 42, 99, 100, 123, 999, 1000, 123456, -1, -42, -1000,
                           INT_MAX, INT_MIN};
    for (int mode = 0; mode < 2; ++mode) {
        DispKeyMode = mode;
        for (int row = 0; row < DispKeyCount; ++row) {
            if (!DispKeyTable[row][mode])
                continue;
            const std::vector<std::wstring> conversions = Conversions(DispKeyTable[row][mode]);
            // A prefixed row is "%s" followed by one more conversion; only its first conversion is
            // checked here.
            const bool prefixed = conversions.size() == 2 && conversions[0] == L"%s";
            // Rows with no conversion, or with two numbers such as "Stop%1d%02d", are skipped,
            // because DispKey fills at most one number.
            if (!(conversions.size() == 1 && conversions[0].back() == L'd') && !prefixed)
                continue;
            // The expected text comes from the same column that DispKeyMode selects, fetched
            // through DispKeyIn.
            const wxString pattern = DispKeyIn(mode, row);
            for (const int n : numbers) {
                SCOPED_TRACE(::testing::Message() << "row " << row << " mode " << mode << " " << n);
                if (prefixed)
                    EXPECT_EQ(DispKey(row, "Pfx", n), wxString::Format(pattern, "Pfx", n));
                else
                    EXPECT_EQ(DispKey(row, n), wxString::Format(pattern, n));
            }
        }
    }
    // Puts the long form back for the tests after this one.
    DispKeyMode = 0;
}

// Code names keys only by rows of the table; a row outside it is a programming
// error that test builds stop at.
TEST(DispKeyTableDeathTest, RowOutsideTheTableIsCaught)
{
    // The empty pattern accepts any death message; -1 is below the table and DispKeyCount is the
    // terminator row.
    EXPECT_DEATH(DispKey(-1), "");
    EXPECT_DEATH(DispKey(DispKeyCount), "");
}

TEST(DispKeyTable, SwitchPicksTheColumnAndResetsToLong)
{
    EXPECT_EQ(DispKeyMode.load(), 0);
    EXPECT_EQ(DispKey(DK_Organ), "Organ");
    DispKeyMode = 1;
    EXPECT_EQ(DispKey(DK_Organ), "Main");
    // DispKeyIn reads the named column whatever DispKeyMode holds, which is 1 here.
    EXPECT_EQ(DispKeyIn(0, DK_StopVolume), "StopVolume");
    EXPECT_EQ(DispKeyIn(1, DK_StopVolume), "Vol");
    // ResetGlobalState puts DispKeyMode back to 0.
    ResetGlobalState();
    EXPECT_EQ(DispKey(DK_Organ), "Organ");
}
