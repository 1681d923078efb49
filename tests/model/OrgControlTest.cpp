// The base classes of the console controls: construction, copying, the base
// bodies of the virtual operations and the structure-change notices.
#include "model/ControlTestSupport.h"
#include "model/OrgControl.h"
#include "model/OrgDrawstop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OrgControlTest = OrganTest;

// A drawstop with every field away from its construction value.
void FillEveryField(OrgDrawstop& d)
{
    // The values differ from the ones NewDrawstopHasConstructionValues expects (flags 7 against 5,
    // imageNum 2 against 1, row 3 against 1, and so on), so a copy that left any field at its
    // construction value would fail ExpectSameDrawstop.
    d.flags = 7;
    d.number = 12;
    d.name = "Open_Diapason|8'";
    d.value = 1;
    d.fontName = "DejaVu Sans";
    d.xSize = 5;
    d.size = -12;
    d.ySpacing = 2;
    d.bold = d.italic = d.graved = d.underline = true;
    d.textColour = OrgColour(1, 2, 3);
    d.engraveColour = OrgColour(4, 5, 6);
    d.displayed = true;
    d.manualIndex = 2;
    d.shortcutKey = 65;
    d.rect = OrgRect16{10, 20, 78, 69};
    d.row = 3;
    d.column = 4;
    d.savedRow = 5;
    d.savedColumn = 6;
    d.caption = "Open\nDiapason";
    d.midiKey = 36;
    d.midiKey2 = 37;
    d.midiChannel = 5;
    d.midiType = 0xB0;
    d.midiInvert = true;
    d.feedback = 0x0324;
    // Three entries, the count a new drawstop gets under the fixture's organ; the copy test later
    // writes into entries 0 and 1 to check that the copy's lists are its own.
    d.displayedPerLayout = {true, false, true};
    d.layoutRows = {3, 7, 8};
    d.layoutColumns = {4, 9, 10};
    // Three state bits at once, so a copy that kept only some of them would differ.
    d.state = OrgDrawstop::StateOn | OrgDrawstop::StateSounding | OrgDrawstop::StatePending;
    d.invertedDisplay = true;
    d.hidden = true;
    d.imageNum = 2;
    d.buttonStyle = 3;
    d.crescendoMask = 0x80000001u;
    d.links = {1, 4};
}

TEST_F(OrgControlTest, NewDrawstopHasConstructionValues)
{
    OrgDrawstop d;
    // A new drawstop carries only StateLoaded, so it starts neither on nor sounding.
    EXPECT_EQ(d.state, OrgDrawstop::StateLoaded);
    EXPECT_EQ(d.imageNum, 1);
    EXPECT_EQ(d.buttonStyle, 0);
    EXPECT_EQ(d.flags, 5u);
    EXPECT_EQ(d.rect.x, 0);
    EXPECT_EQ(d.rect.y, 0);
    EXPECT_EQ(d.rect.width, 1);
    EXPECT_EQ(d.rect.height, 1);
    EXPECT_EQ(d.row, 1);
    EXPECT_EQ(d.column, 1);
    EXPECT_EQ(d.manualIndex, -1);
    EXPECT_EQ(d.midiKey2, 0);
    EXPECT_EQ(d.number, 0);
    EXPECT_EQ(d.value, 0);
    EXPECT_FALSE(d.displayed);
    // With the fixture's organ the three per-layout lists already have three entries, each hidden
    // at cell (1,1); without an organ they stay empty, as the next test shows.
    EXPECT_EQ(d.displayedPerLayout, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(d.layoutRows, (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(d.layoutColumns, (std::vector<int16_t>{1, 1, 1}));
    // The text-style part.
    EXPECT_EQ(d.textColour, OrgColour(0, 0, 0));
    EXPECT_EQ(d.textColour.alpha, 255);
    EXPECT_EQ(d.engraveColour, OrgColour(255, 255, 255));
    EXPECT_EQ(d.size, 7);
    EXPECT_TRUE(d.fontName.empty());
    EXPECT_FALSE(d.bold || d.italic || d.graved || d.underline);
}

TEST(OrgControlNoOrganTest, DrawstopWithoutOrganHasNoLayouts)
{
    // A plain TEST has no fixture and so no organ: there is no layout count to size the lists
    // from, and no organ font for GetFontName to fall back to, giving an empty name.
    OrgDrawstop d;
    EXPECT_TRUE(d.displayedPerLayout.empty());
    EXPECT_TRUE(d.layoutRows.empty());
    EXPECT_EQ(d.GetFontName(), wxString());
}

TEST_F(OrgControlTest, CopyConstructorAndAssignmentCopyEveryField)
{
    OrgDrawstop original;
    FillEveryField(original);

    // Both the copy constructor and assignment are checked, each against the fully filled
    // original.
    OrgDrawstop copied(original);
    ExpectSameDrawstop(original, copied);

    OrgDrawstop assigned;
    assigned = original;
    ExpectSameDrawstop(original, assigned);

    // The copy owns its lists: changing them leaves the original alone.
    copied.displayedPerLayout[1] = true;
    copied.layoutRows[0] = 99;
    copied.links.push_back(8);
    EXPECT_FALSE(original.displayedPerLayout[1]);
    EXPECT_EQ(original.layoutRows[0], 3);
    EXPECT_EQ(original.links.size(), 2u);

    // Assigning the object to itself through a reference must keep every field, the owned lists
    // included.
    OrgDrawstop& self = assigned;
    assigned = self;
    ExpectSameDrawstop(original, assigned);
}

TEST_F(OrgControlTest, ClickAndSetOnSwitchThroughPush)
{
    OrgDrawstop d;
    // An off drawstop switches on when clicked, Click answers true, and exactly one redraw notice
    // reaches the fixture's sink.
    EXPECT_TRUE(d.Click());
    EXPECT_TRUE(d.IsOnBit());
    EXPECT_EQ(sink.posted.size(), 1u);

    d.SetOn(true); // already on: nothing
    EXPECT_TRUE(d.IsOnBit());
    EXPECT_EQ(sink.posted.size(), 1u);

    // SetOn(false) clears the bit, so the next Click is again a switch from off to on.
    d.SetOn(false);
    EXPECT_FALSE(d.IsOnBit());
    EXPECT_TRUE(d.Click()); // off again, so the click switches it on
    EXPECT_TRUE(d.IsOnBit());
}

TEST_F(OrgControlTest, HitTestIncludesLeftAndTopEdgesOnly)
{
    PlainDispControl c;
    // A rectangle at (10,20), 5 wide and 4 high, covers x 10 to 14 and y 20 to 23: the left and
    // top edges belong to it, x 15 and y 24 do not.
    c.rect = OrgRect16{10, 20, 5, 4};
    const struct {
        int x, y;
        bool hit;
    } cases[] = {
        {10, 20, true},  // top-left corner
        {14, 23, true},  // last pixel inside
        {15, 21, false}, // right edge
        {12, 24, false}, // bottom edge
        {9, 21, false},
        {12, 19, false},
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.HitTest(t.x, t.y), t.hit) << t.x << "," << t.y;
}

TEST_F(OrgControlTest, BaseGeometryAnswers)
{
    PlainDispControl c;
    // The base class has no grid: CellToPixel answers (-1,-1) and PixelToCell answers (0,0) here.
    const OrgPixel pixel = c.CellToPixel(3, 4);
    EXPECT_EQ(pixel.x, -1);
    EXPECT_EQ(pixel.y, -1);
    const OrgCell cell = c.PixelToCell(100, 100);
    EXPECT_EQ(cell.row, 0);
    EXPECT_EQ(cell.column, 0);
    // With the base PixelToCell no point is a cell, so nothing moves.
    c.flags = OrgControl::FlagDraggable;
    EXPECT_FALSE(c.MoveToPixel(100, 100));
}

// A control on a grid of 10-pixel cells, counted from 1.
class GridControl : public OrgPosable {
public:
    bool Paint(int, int, OrgCanvas*) override { return false; }
    // Maps a pixel to row y/10+1 and column x/10+1, so (35,12) lands in row 2, column 4 and (5,5)
    // in row 1, column 1; a negative coordinate answers (0,0), which MoveToPixel takes as no cell.
    OrgCell PixelToCell(int x, int y) const override
    {
        if (x < 0 || y < 0)
            return OrgCell{0, 0};
        return OrgCell{y / 10 + 1, x / 10 + 1};
    }
    // Counts calls, so each case can see that a move recomputes the rectangle once and a refusal
    // not at all.
    void UpdateRect() override { ++updates; }
    int updates = 0;
};

TEST_F(OrgControlTest, MoveToPixel)
{
    // Each case starts from row 1, column 1; only a draggable control pointed at a real cell other
    // than its own moves.
    const struct {
        const char* what;
        uint32_t flags;
        int x, y;
        bool moved;
        int16_t row, column;
    } cases[] = {
        {"to another cell", OrgControl::FlagDraggable, 35, 12, true, 2, 4},
        {"onto its own cell", OrgControl::FlagDraggable, 5, 5, false, 1, 1},
        {"outside every cell", OrgControl::FlagDraggable, -5, -5, false, 1, 1},
        {"not draggable", 0, 35, 12, false, 1, 1},
    };
    for (const auto& t : cases) {
        GridControl c;
        // Gives the control three layout entries, so a move has a layout-0 entry to store its new
        // cell in.
        c.SetLayoutCount(3);
        c.flags = t.flags;
        EXPECT_EQ(c.MoveToPixel(t.x, t.y), t.moved) << t.what;
        EXPECT_EQ(c.row, t.row) << t.what;
        EXPECT_EQ(c.column, t.column) << t.what;
        EXPECT_EQ(c.layoutRows[0], t.row) << t.what; // stored for the current layout
        EXPECT_EQ(c.updates, t.moved ? 1 : 0) << t.what;
    }
}

TEST_F(OrgControlTest, VisibilityOfDrawstopAndDisplayedControl)
{
    bool compact = false;
    // The compact-view hook reads the local flag through a reference, so each case can switch the
    // view before asking for visibility.
    ControlHooks().isCompactView = [&compact] { return compact; };
    // A drawstop needs displayed set and neither x nor y at 0 to count as visible, in either view;
    // the plain control ignores its position but is hidden by the compact view.
    const struct {
        bool displayed;
        int16_t x, y;
        bool compact;
        bool drawstopVisible;
        bool plainVisible;
    } cases[] = {
        {true, 1, 1, false, true, true},
        {true, 0, 5, false, false, true},
        {true, 5, 0, false, false, true},
        {false, 5, 5, false, false, false},
        {true, 5, 5, true, true, false}, // the compact view hides plain controls only
    };
    for (const auto& t : cases) {
        compact = t.compact;
        OrgDrawstop d;
        PlainDispControl c;
        d.displayed = c.displayed = t.displayed;
        d.rect.x = c.rect.x = t.x;
        d.rect.y = c.rect.y = t.y;
        EXPECT_EQ(d.IsVisible(), t.drawstopVisible) << t.x << "," << t.y;
        EXPECT_EQ(c.IsVisible(), t.plainVisible) << t.x << "," << t.y;
    }
}

// Records which of the three editors a menu command reaches.
class MenuRecorder : public PlainDispControl {
public:
    bool EditMidiSettings() override
    {
        calls.push_back("midi");
        return true;
    }
    void EditShortcut() override { calls.push_back("shortcut"); }
    void EditIntonation() override { calls.push_back("intonation"); }
    std::vector<std::string> calls;
};

TEST_F(OrgControlTest, OnMenuCommandDispatchesTheThreeIds)
{
    const struct {
        int id;
        const char* call;
    } cases[] = {{1001, "midi"}, {1002, "shortcut"}, {1003, "intonation"}, {1000, nullptr},
                 {1004, nullptr}};
    // Ids 1001, 1002 and 1003 each reach exactly one editor; their neighbours 1000 and 1004 reach
    // none.
    for (const auto& t : cases) {
        MenuRecorder c;
        c.OnMenuCommand(t.id);
        if (t.call) {
            EXPECT_EQ(c.calls, std::vector<std::string>{t.call}) << t.id;
        } else {
            EXPECT_TRUE(c.calls.empty()) << t.id;
        }
    }
}

TEST_F(OrgControlTest, ClearMidiSettingsKeepsFeedbackAndHidden)
{
    OrgDrawstop d;
    d.midiKey = 36;
    d.midiKey2 = 255;
    d.midiChannel = 3;
    d.midiType = 0x90;
    d.midiInvert = true;
    d.feedback = 0x0224;
    d.hidden = true;
    // Clearing zeroes the MIDI key, second key, channel, type and invert flag but leaves the
    // feedback value and the hidden flag as they were.
    d.ClearMidiSettings();
    EXPECT_EQ(d.midiKey, 0);
    EXPECT_EQ(d.midiKey2, 0);
    EXPECT_EQ(d.midiChannel, 0);
    EXPECT_EQ(d.midiType, 0);
    EXPECT_FALSE(d.midiInvert);
    EXPECT_EQ(d.feedback, 0x0224);
    EXPECT_TRUE(d.hidden);
    // Without a type it answers no MIDI message.
    EXPECT_FALSE(d.MatchesMidi(0, 127));
    EXPECT_FALSE(d.MatchesMidi(0, -1));
}

TEST_F(OrgControlTest, FontNameFallsBackToTheOrgansControlFont)
{
    // The organ-wide label font is used while the drawstop's own fontName is empty.
    organ->DispControlLabelFont = "Organ Face";
    OrgDrawstop d;
    EXPECT_EQ(d.GetFontName(), "Organ Face");
    d.fontName = "Own Face";
    EXPECT_EQ(d.GetFontName(), "Own Face");
    // Called through the text-style base it is still the control's body.
    const OrgFont& font = d;
    EXPECT_EQ(font.GetFontName(), "Own Face");
    d.fontName.clear();
    EXPECT_EQ(font.GetFontName(), "Organ Face");
}

TEST_F(OrgControlTest, BaseControlBodies)
{
    // Bare overrides only EditMidiSettings, so every other call below runs the OrgControl body.
    class Bare : public OrgControl {
    public:
        bool EditMidiSettings() override
        {
            ++edits;
            return false;
        }
        int edits = 0;
    } c;
    // The base control is not visible here, Click answers true, its maximum value is 1 and it
    // names no image file.
    EXPECT_FALSE(c.IsVisible());
    EXPECT_TRUE(c.Click());
    EXPECT_EQ(c.GetMaxValue(), 1);
    EXPECT_TRUE(c.GetImageFile().empty());
    // With a null window the base context menu ends in one EditMidiSettings call, counted on the
    // next line.
    c.ShowContextMenu(nullptr);
    EXPECT_EQ(c.edits, 1);
    StructureRef first;
    // The base OnStructureChange answers 1 for a stop-deleted notice.
    EXPECT_EQ(c.OnStructureChange(SC_StopDeleted, &first, nullptr, nullptr), 1);
}

TEST_F(OrgControlTest, SavePositionThenRestoreGivesThePositionBack)
{
    OrgDrawstop d;
    // SetPosition writes both the current row and column and the layout-0 entries, as the check
    // after the second SetPosition shows.
    d.SetPosition(4, 5);
    d.SavePosition();
    d.SetPosition(9, 2);
    EXPECT_EQ(d.layoutRows[0], 9);
    // RestorePosition brings the saved (4,5) back into the current values and into layout 0's
    // entries.
    d.RestorePosition();
    EXPECT_EQ(d.row, 4);
    EXPECT_EQ(d.column, 5);
    EXPECT_EQ(d.layoutRows[0], 4);
    EXPECT_EQ(d.layoutColumns[0], 5);
}

TEST(OrgControlNameTest, PlainName)
{
    // Underscores, vertical bars, backslashes, tabs and line breaks become spaces and each run of
    // inner whitespace shrinks to one, while a single leading or trailing space is kept;
    // GetPlainName leaves name itself unchanged.
    const struct {
        const char* name;
        const char* plain;
    } cases[] = {
        {"Open_Diapason|8'", "Open Diapason 8'"},
        {"A \t  B", "A B"},
        {"Trumpet\\8'", "Trumpet 8'"},
        {"Line\r\nBreak", "Line Break"},
        {" Edge ", " Edge "},
        {"A     B", "A B"},
    };
    for (const auto& t : cases) {
        OrgDrawstop d;
        d.name = t.name;
        EXPECT_EQ(d.GetPlainName(), t.plain) << t.name;
        EXPECT_EQ(d.name, t.name);
    }
}

TEST(OrgControlNameTest, NumberFromSectionName)
{
    // The number is the run of digits that ends the name, leading zeros ignored
    // ("Stp0000000000012" gives 12); a name not ending in digits, an empty name, or digits beyond
    // the int32_t range ("Cpl11234567890") give 0, while 2147483647 itself is kept.
    const struct {
        const char* section;
        int32_t number;
    } cases[] = {
        {"Stop012", 12},   {"Coupler899", 899}, {"Stp12", 12},  {"Locker", 0},
        {"Stop12a", 0},    {"", 0},             {"7", 7},       {"Cpl99999999999", 0},
        {"Cpl11234567890", 0}, {"Stp0000000000012", 12}, {"Gen2147483647", 2147483647},
    };
    for (const auto& t : cases)
        EXPECT_EQ(OrgControl::NumberFromSectionName(t.section), t.number) << t.section;
}

// ---------------------------------------------------------------------------
// Structure changes

struct LayoutState {
    std::vector<bool> shown;
    std::vector<int16_t> rows;
    std::vector<int16_t> columns;
    bool displayed;
    int16_t row;
    int16_t column;
};

LayoutState StateOf(const OrgDrawstop& d)
{
    return {d.displayedPerLayout, d.layoutRows, d.layoutColumns, d.displayed, d.row, d.column};
}

void ExpectState(const OrgDrawstop& d, const LayoutState& s, const char* what)
{
    EXPECT_EQ(d.displayedPerLayout, s.shown) << what;
    EXPECT_EQ(d.layoutRows, s.rows) << what;
    EXPECT_EQ(d.layoutColumns, s.columns) << what;
    EXPECT_EQ(d.displayed, s.displayed) << what;
    EXPECT_EQ(d.row, s.row) << what;
    EXPECT_EQ(d.column, s.column) << what;
}

// A drawstop shown in layouts 0 and 2, at (1,1), (2,2) and (3,3); layout 0 current.
void PrepareLayouts(OrgDrawstop& d)
{
    // Layout 0 is current, so the current values set below repeat its entries.
    d.displayedPerLayout = {true, false, true};
    d.layoutRows = {1, 2, 3};
    d.layoutColumns = {1, 2, 3};
    d.displayed = true;
    d.row = 1;
    d.column = 1;
}

TEST_F(OrgControlTest, LayoutNotices)
{
    // l0 to l2 name the three existing layouts; bad (3) and negative (-1) lie outside them.
    StructureRef l0{0, 0, 0}, l1{1, 0, 0}, l2{2, 0, 0}, bad{3, 0, 0}, negative{-1, 0, 0};
    // Selecting from 0 to 1 loads layout 1's values (hidden, at 2,2) into the current ones and
    // leaves the lists alone; deleting layout 0 removes its entries and keeps the current values;
    // moving swaps two entries; adding appends an entry equal to the current values (shown, at
    // 1,1).
    const struct {
        const char* what;
        uint32_t code;
        const StructureRef* first;
        const StructureRef* second;
        LayoutState expected;
    } cases[] = {
        {"select 0 -> 1", 19, &l0, &l1, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, false, 2, 2}},
        {"delete 0", 20, &l0, nullptr, {{false, true}, {2, 3}, {2, 3}, true, 1, 1}},
        {"move 0 <-> 2", 21, &l0, &l2, {{true, false, true}, {3, 2, 1}, {3, 2, 1}, true, 1, 1}},
        {"move 0 <-> 1", 21, &l0, &l1, {{false, true, true}, {2, 1, 3}, {2, 1, 3}, true, 1, 1}},
        {"add", 22, &l1, nullptr,
         {{true, false, true, true}, {1, 2, 3, 1}, {1, 2, 3, 1}, true, 1, 1}},
        // Codes the base classes leave alone.
        {"stop deleted", 17, &l0, nullptr, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"unknown code", 26, &l0, &l1, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        // Notices that name no valid layout change nothing.
        {"select to 3", 19, &l0, &bad, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"select from -1", 19, &negative, &l1, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"select without second", 19, &l0, nullptr,
         {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"delete 3", 20, &bad, nullptr, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"delete without first", 20, nullptr, nullptr,
         {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"move without second", 21, &l0, nullptr,
         {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
        {"move to -1", 21, &l0, &negative, {{true, false, true}, {1, 2, 3}, {1, 2, 3}, true, 1, 1}},
    };
    // Any notice with an index outside 0 to 2 or a missing reference changes nothing.
    for (const auto& t : cases) {
        OrgDrawstop d;
        PrepareLayouts(d);
        // Every notice answers 1, whether or not it changed the drawstop.
        EXPECT_EQ(d.OnStructureChange(t.code, t.first, t.second, nullptr), 1) << t.what;
        ExpectState(d, t.expected, t.what);
    }
}

TEST_F(OrgControlTest, SelectingALayoutAndBackRestoresTheValues)
{
    OrgDrawstop d;
    PrepareLayouts(d);
    // The move to (5,6) is made while layout 0 is current, so it has to survive the round trip
    // through layout 1.
    d.SetPosition(5, 6); // moved while layout 0 is current
    const LayoutState before = StateOf(d);
    StructureRef l0{0, 0, 0}, l1{1, 0, 0};
    // Layout 1 is hidden at (2,2), so after selecting it the drawstop is not displayed and sits in
    // row 2.
    d.OnStructureChange(SC_LayoutSelected, &l0, &l1, nullptr);
    EXPECT_FALSE(d.displayed);
    EXPECT_EQ(d.row, 2);
    // Selecting layout 0 again must bring back (5,6) and the shown flag, which SetPosition had
    // already written into layout 0's entries.
    d.OnStructureChange(SC_LayoutSelected, &l1, &l0, nullptr);
    ExpectState(d, before, "back to layout 0");
}

TEST_F(OrgControlTest, DisplayedOnlyControlHandlesItsFlags)
{
    PlainDispControl c;
    c.displayedPerLayout = {true, false, true};
    c.displayed = true;
    StructureRef l0{0, 0, 0}, l1{1, 0, 0}, bad{5, 0, 0};
    // Only the shown flags are handled here: selecting layout 1 clears displayed, a move to the
    // out-of-range layout 5 is ignored, and deleting layout 0 drops its flag.
    c.OnStructureChange(SC_LayoutSelected, &l0, &l1, nullptr);
    EXPECT_FALSE(c.displayed);
    c.OnStructureChange(SC_LayoutMoved, &l1, &bad, nullptr);
    EXPECT_EQ(c.displayedPerLayout, (std::vector<bool>{true, false, true}));
    c.OnStructureChange(SC_LayoutDeleted, &l0, nullptr, nullptr);
    EXPECT_EQ(c.displayedPerLayout, (std::vector<bool>{false, true}));
    // The added entry is false, matching the current displayed flag after the switch to layout 1;
    // in LayoutNotices, with displayed true, the added entry was true.
    c.OnStructureChange(SC_LayoutAdded, &l0, nullptr, nullptr);
    EXPECT_EQ(c.displayedPerLayout, (std::vector<bool>{false, true, false}));
}

TEST_F(OrgControlTest, SetLayoutCountGrowsHiddenAndTruncates)
{
    OrgDrawstop d;
    PrepareLayouts(d);
    d.row = 7;
    d.column = 8;
    // Growing to five layouts adds hidden entries at the current (7,8), not at any existing
    // layout's cell; shrinking to two cuts the tail, and neither step touches the current
    // displayed flag, row or column.
    d.SetLayoutCount(5);
    EXPECT_EQ(d.displayedPerLayout, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(d.layoutRows, (std::vector<int16_t>{1, 2, 3, 7, 7}));
    EXPECT_EQ(d.layoutColumns, (std::vector<int16_t>{1, 2, 3, 8, 8}));
    d.SetLayoutCount(2);
    EXPECT_EQ(d.displayedPerLayout, (std::vector<bool>{true, false}));
    EXPECT_EQ(d.layoutRows, (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(d.layoutColumns, (std::vector<int16_t>{1, 2}));
    EXPECT_TRUE(d.displayed);
    EXPECT_EQ(d.row, 7);
    EXPECT_EQ(d.column, 8);
}

// ---------------------------------------------------------------------------
// Redraw notices

TEST_F(OrgControlTest, NoticeOfADeletedControlIsDropped)
{
    // Both drawstops post a notice, and the sink holds them until Deliver is called.
    auto kept = std::make_unique<OrgDrawstop>();
    auto deleted = std::make_unique<OrgDrawstop>();
    kept->SetState(true);
    deleted->SetState(true);
    ASSERT_EQ(sink.posted.size(), 2u);
    deleted.reset(); // the editor deletes it while its notice waits
    // Deliver answers the controls whose notices were delivered, so only the kept one comes back.
    EXPECT_EQ(sink.Deliver(), std::vector<OrgControl*>{kept.get()});
}

TEST_F(OrgControlTest, NoticesAreDroppedOnceTheOrganIsGone)
{
    OrgDrawstop d;
    d.SetState(true);
    ASSERT_EQ(sink.posted.size(), 1u);
    // A change of state posts a DrawstopChanged notice.
    EXPECT_EQ(sink.posted[0].Kind(), OrgRedrawKind::DrawstopChanged);
    // With the fixture's organ destroyed, Deliver hands out no notice at all.
    organ.reset();
    EXPECT_TRUE(sink.Deliver().empty());
}

TEST_F(OrgControlTest, CopyHasALifetimeOfItsOwn)
{
    auto original = std::make_unique<OrgDrawstop>();
    // The copy gets a lifetime of its own: destroying the original drops the original's notice but
    // still delivers the copy's, so exactly one control comes back.
    OrgDrawstop copy(*original);
    original->SetState(true);
    copy.SetState(true);
    original.reset();
    EXPECT_EQ(sink.Deliver(), std::vector<OrgControl*>{&copy});
}

} // namespace
