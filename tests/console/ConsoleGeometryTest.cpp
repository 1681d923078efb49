// The console layout from an organ's display settings: jamb sizes, keyboard
// widths, the vertical stack and the centre's share of spare width.
#include "console/ConsoleGeometry.h"
#include "console/ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using console_test::ConsoleOrgan;

// Pairs the geometry returned by ComputeConsoleGeometry with the seven-entry band array it fills;
// the array starts zeroed, and the tests read entries 0 to 2 as the top of each manual's key band.
struct Layout {
    ConsoleGeometry g;
    int16_t bands[7] = {};
};

// Runs the layout once with default view options unless a test passes its own; manual rectangles
// and tops are written into the organ itself, so checks read them from there after this call.
Layout Compute(OrgFile& organ, const ConsoleViewOptions& options = {})
{
    Layout l;
    l.g = ComputeConsoleGeometry(organ, options, l.bands);
    return l;
}

// Each case starts from a fresh ConsoleOrgan (1263 x 855 screen, 8 columns by 5 rows of drawstops,
// 10 button columns, no manuals) and changes only what its setup names.
TEST(ConsoleGeometry, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(ConsoleOrgan&, ConsoleViewOptions&)> setup;
        std::function<void(const Layout&, ConsoleOrgan&)> check;
    };
    const Case cases[] = {
        {"ten columns", [](ConsoleOrgan& o, ConsoleViewOptions&) { o->DispDrawstopCols = 10; },
         [](const Layout& l, ConsoleOrgan&) { EXPECT_EQ(l.g.JambWidth, 390); }},
        {"ten small columns",
         [](ConsoleOrgan& o, ConsoleViewOptions&) {
             o->DispDrawstopCols = 10;
             o->DrawSmallDS = true;
         },
         [](const Layout& l, ConsoleOrgan&) { EXPECT_EQ(l.g.JambWidth, 250); }},
        {"ten paired columns",
         [](ConsoleOrgan& o, ConsoleViewOptions&) {
             o->DispDrawstopCols = 10;
             o->DispPairDrawstopCols = true;
         },
         [](const Layout& l, ConsoleOrgan&) { EXPECT_EQ(l.g.JambWidth, 418); }},
        {"five rows", [](ConsoleOrgan&, ConsoleViewOptions&) {},
         [](const Layout& l, ConsoleOrgan&) {
             // With the default five rows the jamb is 379 high and centred on the 855-pixel
             // screen: (855 - 379) / 2 = 238, the same top the worked console gets.
             EXPECT_EQ(l.g.JambHeight, 379);
             EXPECT_EQ(l.g.JambTop, (855 - 379) / 2);
         }},
        {"five rows, offset columns",
         [](ConsoleOrgan& o, ConsoleViewOptions&) { o->DispDrawstopColsOffset = true; },
         [](const Layout& l, ConsoleOrgan&) {
             // With offset columns the jamb is 414 high, yet its top centres a height of 449: (855
             // - 449) / 2 = 203.
             EXPECT_EQ(l.g.JambHeight, 414);
             EXPECT_EQ(l.g.JambTop, (855 - 449) / 2);
         }},
        {"61-key manual", [](ConsoleOrgan& o, ConsoleViewOptions&) { o.AddManual(1); },
         [](const Layout&, ConsoleOrgan& o) {
             // A 61-key manual is 449 wide, but its x centres 433 instead: (1263 - 433) / 2 = 415,
             // the x both manuals get in the worked console.
             EXPECT_EQ(o->Manuals[1].rect.width, 449);
             EXPECT_EQ(o->Manuals[1].rect.x, (1263 - 433) / 2);
         }},
        {"61-key manual, short octave from E",
         [](ConsoleOrgan& o, ConsoleViewOptions& v) {
             // Short octave from E (1) and from C (2) both narrow the 61-key manual from 449 to
             // 425.
             o.AddManual(1);
             v.shortOctave = 1;
         },
         [](const Layout&, ConsoleOrgan& o) { EXPECT_EQ(o->Manuals[1].rect.width, 409 + 16); }},
        {"61-key manual, short octave from C",
         [](ConsoleOrgan& o, ConsoleViewOptions& v) {
             o.AddManual(1);
             v.shortOctave = 2;
         },
         [](const Layout&, ConsoleOrgan& o) { EXPECT_EQ(o->Manuals[1].rect.width, 409 + 16); }},
        {"30-key pedal", [](ConsoleOrgan& o, ConsoleViewOptions&) { o.AddManual(0, 36, 30); },
         [](const Layout&, ConsoleOrgan& o) { EXPECT_EQ(o->Manuals[0].rect.width, 246 + 16); }},
        {"spare width: a third to the centre",
         [](ConsoleOrgan& o, ConsoleViewOptions&) { o->DispButtonCols = 2; },
         [](const Layout& l, ConsoleOrgan&) {
             // Buttons 88, jambs 2 x 312: (1263 - 88 - 624) / 3 = 183 more.
             EXPECT_EQ(l.g.CentreWidth, 88 + 183);
             // The centre is placed midway on the screen: (1263 - 271) / 2 = 496.
             EXPECT_EQ(l.g.CentreX, (1263 - 271) / 2);
         }},
    };
    // Setup and check share the organ, since manual rectangles are stored on it rather than in the
    // returned Layout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleOrgan organ;
        ConsoleViewOptions options;
        c.setup(organ, options);
        const Layout l = Compute(*organ, options);
        c.check(l, organ);
    }
}

TEST(ConsoleGeometry, HidingEnclosurePedalsLiftsOnlyThePedal)
{
    ConsoleOrgan organ;
    organ.AddWorkedConsole();
    const Layout shown = Compute(*organ);
    const int16_t manualTops[2] = {organ->Manuals[1].rectTop, organ->Manuals[2].rectTop};
    const int16_t pedalTop = organ->Manuals[0].rectTop;
    ConsoleViewOptions hidden;
    hidden.enclosurePedalsShown = false;
    const Layout l = Compute(*organ, hidden);
    // Only the pedal band rises, by 87; both manuals and ManualsTop keep the places they had with
    // the pedals shown.
    EXPECT_EQ(organ->Manuals[0].rectTop, pedalTop - 87);
    EXPECT_EQ(organ->Manuals[1].rectTop, manualTops[0]);
    EXPECT_EQ(organ->Manuals[2].rectTop, manualTops[1]);
    EXPECT_EQ(l.g.ManualsTop, shown.g.ManualsTop);
}

TEST(ConsoleGeometry, WorkedConsole)
{
    ConsoleOrgan organ;
    organ.AddWorkedConsole();
    const Layout l = Compute(*organ);
    const ConsoleGeometry& g = l.g;
    // Default options over the worked console; the centre is placed midway, (1263 - 512) / 2 =
    // 375, and the right jamb starts at 375 + 512 + 31 = 918.
    EXPECT_EQ(g.JambWidth, 312);
    EXPECT_EQ(g.JambHeight, 379);
    EXPECT_EQ(g.JambTop, 238);
    EXPECT_EQ(g.CentreWidth, 512);
    EXPECT_EQ(g.CentreX, 375);
    EXPECT_EQ(g.LeftJambX, 31);
    EXPECT_EQ(g.RightJambX, 918);
    EXPECT_EQ(g.ButtonsX, 411);
    EXPECT_EQ(g.EnclosuresY, 700);
    EXPECT_EQ(g.EnclosuresWidth, 52);
    EXPECT_EQ(g.ManualsTop, 544);

    // For the manuals pistonsTop is y + height (616 + 32 = 648), for the pedal y - height (815 -
    // 40 = 775); the pedal's 262 is the 30-key width; keysTop and the filled band entry both equal
    // y.
    struct Band {
        int manual;
        int x, y, width, height;
        int pistons;
    } const bands[] = {
        {0, 508, 815, 262, 40, 775},
        {1, 415, 616, 449, 32, 648},
        {2, 415, 544, 449, 32, 576},
    };
    for (const Band& b : bands) {
        SCOPED_TRACE(b.manual);
        const OrgManual& m = organ->Manuals[b.manual];
        const OrgRect16 r = m.GetRect();
        EXPECT_EQ(r.x, b.x);
        EXPECT_EQ(r.y, b.y);
        EXPECT_EQ(r.width, b.width);
        EXPECT_EQ(r.height, b.height);
        EXPECT_EQ(m.pistonsTop, b.pistons);
        EXPECT_EQ(m.keysTop, b.y);
        EXPECT_EQ(l.bands[b.manual], b.y);
    }

    // Recomputes the same organ with no centre panel and small drawstops: CentreWidth drops to 0
    // and the jambs sit 200 apart, from 431 to 631, with nothing between.
    organ->NoCPanel = true;
    organ->DrawSmallDS = true;
    const ConsoleGeometry n = Compute(*organ).g;
    EXPECT_EQ(n.CentreWidth, 0);
    EXPECT_EQ(n.JambHeight, 345);
    EXPECT_EQ(n.LeftJambX, 431);
    EXPECT_EQ(n.RightJambX, 631);
    EXPECT_EQ(n.ManualsTop, 465);
}

TEST(ConsoleGeometry, TrimsGrowTheOuterManualBands)
{
    // The lowest manual's band grows by the lower trim, the highest manual's
    // by the upper one.
    ConsoleOrgan organ;
    // Both trims add 8 to the outer bands: each height becomes 40, manual 1's keysTop becomes 648
    // - 8 - 32 = 608, eight above the worked console's 616, and manual 2's band, which ManualsTop
    // follows, starts 8 above its keys.
    organ.AddWorkedConsole();
    organ->DispTrimBelowManuals = true;
    organ->DispTrimAboveManuals = true;
    const Layout l = Compute(*organ);
    EXPECT_EQ(organ->Manuals[1].rect.height, 40);
    EXPECT_EQ(organ->Manuals[2].rect.height, 40);
    EXPECT_EQ(organ->Manuals[1].keysTop, 648 - 8 - 32);
    EXPECT_EQ(l.bands[2], organ->Manuals[2].keysTop - 8);
    EXPECT_EQ(l.g.ManualsTop, l.bands[2]);
}

} // namespace
