// The table of the MIDI-assignable functions and the event-type choices.
#include "foundation/MidiFunctionName.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Indices 0 to 47 have names; any other index is named "Bad index: " followed by its number.
TEST(MidiFunctionName, NamesTheFunctionsAndReportsBadIndices)
{
    const struct {
        int n;
        const char* name;
    } cases[] = {
        {0, "Prev Setzer"},       {2, "Encl. 1"},          {7, "Encl. 6"},
        {8, "Manual 0 (Ped)"},    {10, "Manual 2 (Enclos.)"}, {13, "Manual 5 (Echo)"},
        {14, "Command channel"},  {26, "Setzer 9 digit"},  {27, "Crescendo"},
        {28, "Cresc-off"},        {29, "Cresc SET"},       {35, "Setzer -100"},
        {45, "Setzer H block"},   {47, "Finetune"},
        {48, "Bad index: 48"},    {-1, "Bad index: -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiFunctionName(c.n), c.name) << c.n;
}

TEST(MidiFunctionTable, PagesRowsAndDefaults)
{
    const struct {
        int n;
        int page;
        int32_t defaultEvent;
        bool range;
    } cases[] = {
        {47, 1, 0, true},      {7, 4, 0, true},        {27, 2, 0xB002, true}, {16, 8, 0, false},
        {0, 8, 0xC400, false}, {1, 8, 0xC401, false},  {2, 4, 0xB001, true},  {3, 4, 0xB101, true},
        {8, 1, 0x9000, true},  {12, 1, 0x9500, true},  {13, 1, 0x9600, true}, {14, 1, 0x9400, false},
        {46, 1, 0, true},      {28, 2, 0, false},      {45, 8, 0, false},
        {-1, 0, 0, false},     {48, 0, 0, false},
    };
    // Each function's page, its default event code and whether it takes a range; indices -1 and 48
    // give page 0, event 0 and no range.
    for (const auto& c : cases) {
        EXPECT_EQ(MidiFunctionPage(c.n), c.page) << c.n;
        EXPECT_EQ(MidiFunctionDefaultEvent(c.n), c.defaultEvent) << c.n;
        EXPECT_EQ(MidiFunctionHasRange(c.n), c.range) << c.n;
    }

    // Indexed by the page value itself, which is 1, 2, 4 or 8.
    int perPage[9] = {};
    for (int n = 0; n < MidiFunctionTotal; ++n)
        ++perPage[MidiFunctionPage(n)];
    // The page counts 9 + 6 + 3 + 30 add up to 48, so every one of the 48 functions is on one of
    // these four pages.
    EXPECT_EQ(perPage[1], 9);
    EXPECT_EQ(perPage[4], 6);
    EXPECT_EQ(perPage[2], 3);
    EXPECT_EQ(perPage[8], 30);

    const struct {
        int row;
        int function;
    } rows[] = {{0, 8}, {6, 14}, {13, 46}, {16, 29}, {18, 0}, {47, 45}, {48, 48}, {-1, -1}};
    // A row outside 0 to 47 comes back unchanged, as -1 and 48 show.
    for (const auto& r : rows)
        EXPECT_EQ(MidiFunctionAtRow(r.row), r.function) << r.row;
}

// The row of each function by ranges, written out independently of the table.
int RowByRanges(int n)
{
    // Functions 0 and 1 fall on rows 18 and 19.
    if (n <= 1)
        return 18 + n;
    // Functions 2 to 7 fall on rows 7 to 12.
    if (n <= 7)
        return n + 5;
    // Functions 8 to 13 fall on rows 0 to 5, and 30 to 35 fall on rows 22 to 27; for example,
    // function 8, "Manual 0 (Ped)", is row 0.
    if (n <= 13 || (n >= 30 && n <= 35))
        return n - 8;
    // Functions 17 to 26 fall on rows 28 to 37, and the next range, 36 to 45, falls on rows 38 to
    // 47.
    if (n >= 17 && n <= 26)
        return n + 11;
    if (n >= 36 && n <= 45)
        return n + 2;
    switch (n) {
    case 14:
        return 6;
    case 15:
        return 20;
    case 16:
        return 21;
    case 27:
        return 15;
    case 28:
        return 17;
    case 29:
        return 16;
    case 46:
        return 13;
    default:
        // Only valid indices reach this point, so the default is function 47 alone.
        return 14; // 47
    }
}

TEST(MidiFunctionTable, DisplayRowsAreAPermutationAgreeingWithTheRanges)
{
    std::set<int> shown;
    // Each row's function must lie in range, and the set must end with 48 distinct functions, so
    // rows and functions form a permutation. Both RowByRanges and MidiFunctionRow must invert it.
    for (int row = 0; row < MidiFunctionTotal; ++row) {
        const int n = MidiFunctionAtRow(row);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, MidiFunctionTotal);
        shown.insert(n);
        EXPECT_EQ(RowByRanges(n), row) << "function " << n;
        EXPECT_EQ(MidiFunctionRow(n), row) << "function " << n;
    }
    EXPECT_EQ(shown.size(), size_t(MidiFunctionTotal));
}

TEST(MidiEventType, NamesTheStatusTypes)
{
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {0x7F, "(nothing)"},   {0x100, "(nothing)"},         {-1, "(nothing)"},
        {0x80, "8x Note Off"}, {0x90, "9x Note On"},         {0xA0, "Ax Pressure"},
        {0xB0, "Bx Controller"}, {0xC0, "Cx Program Change"}, {0xD0, "D0 ??"},
        {0xFF, "FF ??"},
        // A channel nibble does not change the type's name.
        {0x93, "9x Note On"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiEventTypeName(c.status), c.text) << std::hex << c.status;
}

TEST(MidiEventType, ChoicesFollowTheKind)
{
    const std::vector<std::pair<const char*, int32_t>> controller = {{"(nothing)", 0},
                                                                     {"Bx Controller", 0xB000}};
    const std::vector<std::pair<const char*, int32_t>> note = {{"(nothing)", 0},
                                                               {"9x Note On", 0x9000}};
    const std::vector<std::pair<const char*, int32_t>> every = {
        {"(nothing)", 0}, {"9x Note On", 0x9000}, {"Bx Controller", 0xB000},
        {"Cx Program Change", 0xC000}};
    const struct {
        int kind;
        const std::vector<std::pair<const char*, int32_t>>& choices;
    } cases[] = {{0, controller}, {1, note}, {6, note}, {2, every}, {5, every}, {-1, every}};
    for (const auto& c : cases) {
        const MidiEventTypeList list = BuildMidiEventTypeList(c.kind);
        ASSERT_EQ(list.count, static_cast<int32_t>(c.choices.size())) << c.kind;
        // All four slots are checked, and slots past the count must stay empty with a code of 0.
        for (size_t i = 0; i < 4; ++i) {
            if (i < c.choices.size()) {
                EXPECT_EQ(list.texts[i], c.choices[i].first) << c.kind;
                EXPECT_EQ(list.codes[i], c.choices[i].second) << c.kind;
            } else {
                EXPECT_TRUE(list.texts[i].empty()) << c.kind;
                EXPECT_EQ(list.codes[i], 0) << c.kind;
            }
        }
    }

    // A default-built list has no choices and four empty slots.
    const MidiEventTypeList fresh;
    EXPECT_EQ(fresh.count, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(fresh.texts[i].empty());
        EXPECT_EQ(fresh.codes[i], 0);
    }
}

} // namespace
