// The console panel under a real frame: the controls it collects, the layout
// it gives them, the show options, the compact rows, the captions it wraps
// and the background it restores.
#include "console/ConsoleCanvas.h"
#include "console/ConsoleTestSupport.h"
#include "console/OrgFontPainter.h"
#include "console/PelmorPanel.h"

#include "combination/OrgCombinationHooks.h"
#include "combination/OrgRegSet.h"
#include "files/ConsoleStack.h"
#include "files/OrgBuiltInImages.h"
#include "model/OrgControlHooks.h"
#include "model/OrgFrameLink.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingFrameLink.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using console_test::ConsoleOrgan;

// ---------------------------------------------------------------------------
// Caption wrapping, measured at 6 pixels per character

int SixPerChar(const wxString& line)
{
    return 6 * static_cast<int>(line.length());
}

TEST(WrapCaption, BreaksJoinsAndShrinks)
{
    const struct {
        const char* text;
        int limit;
        const char* wrapped;
    } cases[] = {
        {"Open Diapason", 52, "Open\nDiapason"},
        {"Octave|4'", 52, "Octave\n4'"},
        {"Tuba\\8'", 52, "Tuba\r8'"},
        {"Voix_celeste 8'", 52, "Voix celeste\n8'"},
        {"A   B", 52, "A B"},
        {"Contrabombarde 32'", 52, "Contrabombarde\n32'"},
        // The rest of a broken line is measured again.
        {"Open Diapason 8'", 52, "Open\nDiapason\n8'"},
        {"Fl 4", 52, "Fl 4"},
        // At 52 a line must be narrower than the caption box ...
        {"AAAA BBBB", 52, "AAAA\nBBBB"},
        {"Bourdon 16'", 999, "Bourdon 16'"},
        // ... elsewhere it may fill the limit exactly.
        {"AAAA BBBB", 54, "AAAA BBBB"},
        {"AAAA BBBB", 53, "AAAA\nBBBB"},
        {"Gedackt Pommer", 28, "Gedackt\nPommer"},
        {"Großgedackt 8'", 999, "Großgedackt 8'"},
        {"", 52, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PelmorPanel::WrapCaption(wxString::FromUTF8(c.text), SixPerChar, c.limit),
                  wxString::FromUTF8(c.wrapped));
    }
}

TEST(WrapCaption, AtFiftyTwoALineOfExactlyFiftyTwoBreaks)
{
    const auto fourPerChar = [](const wxString& line) { return 4 * int(line.length()); };
    // 13 characters: 52 pixels.
    EXPECT_EQ(PelmorPanel::WrapCaption("AAAAAA BBBBBB", fourPerChar, 52), "AAAAAA\nBBBBBB");
    EXPECT_EQ(PelmorPanel::WrapCaption("AAAAAA BBBBBB", fourPerChar, 51), "AAAAAA\nBBBBBB");
    EXPECT_EQ(PelmorPanel::WrapCaption("AAAAAA BBBBBB", fourPerChar, 60), "AAAAAA BBBBBB");
}

// ---------------------------------------------------------------------------
// The panel under a frame

// How often the settings were marked modified for a later save.
int Marks(const RecordingFrameLink& frame)
{
    return static_cast<int>(
        std::count(frame.modifications.begin(), frame.modifications.end(), std::make_pair(true, false)));
}


class PelmorPanelGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "Console test");
        panel = new PelmorPanel(frame);
    }
    void TearDown() override
    {
        delete frame;
        console.reset();
    }
    // The organ of the worked example with stops in two corners of the grid.
    void LoadWorkedOrgan()
    {
        console = std::make_unique<ConsoleOrgan>();
        console->AddWorkedConsole();
        first = &console->AddStop(1, "Principal 8'", 1, 1);
        last = &console->AddStop(2, "Trompete 8'", 5, 8);
    }

    wxFrame* frame = nullptr;
    PelmorPanel* panel = nullptr;
    std::unique_ptr<ConsoleOrgan> console;
    OrgStop* first = nullptr;
    OrgStop* last = nullptr;
    RecordingFrameLink seam;
};

TEST_F(PelmorPanelGui, ConstructionRegistersAndDestructionClears)
{
    PELMORA_REQUIRE_GUI();
    EXPECT_EQ(GetMainPanel(), panel);
    EXPECT_EQ(GetConsolePanelLink(), panel);
    EXPECT_TRUE(panel->RefreshTimer.IsRunning());
    EXPECT_EQ(panel->RefreshTimer.GetId(), 9999);
    EXPECT_EQ(panel->RefreshTimer.GetInterval(), 50);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_TRUE(panel->HasFlag(wxWANTS_CHARS));
    EXPECT_TRUE(IsConsoleCompactView() == false);
    panel->SetViewMode(2);
    EXPECT_TRUE(IsConsoleCompactView());
    delete frame;
    frame = nullptr;
    EXPECT_EQ(GetMainPanel(), nullptr);
    EXPECT_EQ(GetConsolePanelLink(), nullptr);
    EXPECT_FALSE(IsConsoleCompactView());
}

TEST_F(PelmorPanelGui, CollectsEveryControlInTheOrderItIsDrawn)
{
    PELMORA_REQUIRE_GUI();
    ConsoleOrgan o;
    o.AddManual(0, 36, 30);
    o.AddManual(1);
    OrgFile& organ = *o;
    std::vector<OrgDispControl*> expected;
    OrgLabel& label = o.Add(organ.Labels, "Label");
    OrgLabel& hiddenLabel = o.Add(organ.Labels, "Hidden");
    hiddenLabel.displayed = false;
    // Bottom first: the labels, the keyboards, then what is drawn over them.
    expected = {&label, &hiddenLabel, &organ.Manuals[0], &organ.Manuals[1]};
    expected.push_back(&o.AddStop(0, "Subbass"));
    expected.push_back(&o.AddCoupler(0, "I/P"));
    expected.push_back(&o.AddDivisional(0, "P1"));
    OrgStop& hiddenStop = o.AddStop(1, "Hidden stop");
    hiddenStop.displayed = false;
    expected.push_back(&hiddenStop);
    expected.push_back(&o.AddStop(1, "Flute"));
    expected.push_back(&o.Add(organ.Tremulants, "Trem"));
    expected.push_back(&o.Add(organ.DivisionalCouplers, "DivCpl"));
    expected.push_back(&o.Set(organ.GeneralClear, "GC"));
    expected.push_back(&o.Set(organ.GeneralMain, "GM"));
    expected.push_back(&o.Add(organ.Generals, "G1"));
    expected.push_back(&o.Add(organ.FixGenerals, "F1"));
    expected.push_back(&o.Add(organ.Pistons, "Rev"));
    expected.push_back(&o.Set(organ.BassCoupler, "Bass"));
    expected.push_back(&o.Set(organ.DiscantCoupler, "Discant"));
    OrgLocker& locker = o.Set(organ.Locker, "Lock");
    const size_t lockerAt = expected.size();
    expected.push_back(&o.Set(organ.Sostenuto, "Sost"));
    expected.push_back(&o.Set(organ.CrescendoInhibitor, "Inhib"));
    expected.push_back(&o.Add(organ.CollAdd, "Add"));
    expected.push_back(&o.Add(organ.CollSub, "Sub"));
    expected.push_back(&o.AddEnclosure("Swell"));

    panel->CollectControls();
    EXPECT_EQ(panel->Controls, expected);

    organ.HasLocker = true;
    expected.insert(expected.begin() + static_cast<long>(lockerAt), &locker);
    panel->CollectControls();
    EXPECT_EQ(panel->Controls, expected);

    // Without the optional single controls their entries are simply missing.
    organ.Sostenuto.reset();
    organ.CrescendoInhibitor.reset();
    organ.GeneralClear.reset();
    panel->CollectControls();
    EXPECT_EQ(panel->Controls.size(), expected.size() - 3);
}

// Whether the console's picture shows `control` over its whole rectangle:
// painting it once more over the picture changes nothing there.
bool DrawnOnTop(PelmorPanel& panel, OrgDispControl& control)
{
    const OrgRect16 r = control.GetRect();
    const wxRect area(r.x, r.y, r.width, r.height);
    const wxBitmap& picture = panel.ConsoleBitmap;
    const wxImage before = picture.GetSubBitmap(area).ConvertToImage();
    wxBitmap copy = picture.GetSubBitmap(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    {
        wxMemoryDC dc(copy);
        ConsoleCanvas canvas = panel.CanvasOn(dc);
        control.Paint(0, 0, &canvas);
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage after = copy.GetSubBitmap(area).ConvertToImage();
    const size_t bytes = static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 3;
    return std::equal(before.GetData(), before.GetData() + bytes, after.GetData());
}

// Two controls on one spot of the console: whichever the picture shows on
// top is the one a click there reaches, after the whole console is drawn and
// after either of them alone is drawn again (as a lamp that changes is).
TEST_F(PelmorPanelGui, TheControlDrawnOnTopIsTheOneAClickFinds)
{
    PELMORA_REQUIRE_GUI();
    // The lower control first; a braced list is built from left to right.
    using Pair = std::pair<OrgDispControl*, OrgDispControl*>;
    const struct Case {
        const char* name;
        std::function<Pair(ConsoleOrgan&)> make;
    } cases[] = {
        {"a general over the main-registration general",
         [](ConsoleOrgan& o) -> Pair {
             return {&o.Set(o->GeneralMain, "GM"), &o.Add(o->Generals, "G.5")};
         }},
        {"a reversible piston over a general",
         [](ConsoleOrgan& o) -> Pair {
             return {&o.Add(o->Generals, "p"), &o.Add(o->Pistons, "Rev")};
         }},
        {"a later general over an earlier one",
         [](ConsoleOrgan& o) -> Pair {
             return {&o.Add(o->Generals, "p"), &o.Add(o->Generals, "G.5")};
         }},
        {"a tremulant over a stop",
         [](ConsoleOrgan& o) -> Pair {
             return {&o.AddStop(1, "Flute"), &o.Add(o->Tremulants, "Trem")};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleOrgan o;
        o.AddWorkedConsole();
        const auto [a, b] = c.make(o);
        a->SetPosition(1, 1);
        b->SetPosition(1, 1);
        panel->RebuildConsole();
        ASSERT_TRUE(a->IsVisible() && b->IsVisible());
        const OrgRect16 r = a->GetRect();
        ASSERT_EQ(r.x, b->GetRect().x);
        ASSERT_EQ(r.y, b->GetRect().y);
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        OrgDispControl* hit = panel->FindControlAt(centre.x, centre.y);
        ASSERT_EQ(hit, b) << "the later one of the drawing order";
        OrgDispControl* under = a;
        EXPECT_TRUE(DrawnOnTop(*panel, *hit)) << "the whole console";
        EXPECT_FALSE(DrawnOnTop(*panel, *under)) << "the whole console";
        for (OrgDispControl* redrawn : {under, hit}) {
            panel->RedrawControl(redrawn);
            EXPECT_EQ(panel->FindControlAt(centre.x, centre.y), hit);
            EXPECT_TRUE(DrawnOnTop(*panel, *hit)) << redrawn->name << " drawn again";
            EXPECT_FALSE(DrawnOnTop(*panel, *under)) << redrawn->name << " drawn again";
        }
    }
}

// A spot of the console of a given rectangle, for the stacking rule alone.
class Spot : public OrgDispControl {
public:
    Spot(int x, int y, int width, int height, bool shown = true)
    {
        rect = OrgRect16{static_cast<int16_t>(x), static_cast<int16_t>(y),
                         static_cast<int16_t>(width), static_cast<int16_t>(height)};
        displayed = shown;
    }
    bool Paint(int, int, OrgCanvas*) override { return false; }
};

// What a redraw of one control paints again above it: each control painted
// again covers part of what lies above it, so that is painted again too.
TEST(ConsoleStackRedraw, WhatIsPaintedAgainGrowsTheAreaThatTheControlsAboveAreTestedAgainst)
{
    // A 10 x 10 control at the origin is the one drawn again.
    Spot redrawn(0, 0, 10, 10);
    Spot below(5, 5, 10, 10);
    Spot over(6, 0, 10, 10);          // overlaps it
    Spot overOver(14, 0, 10, 10);     // overlaps only `over`
    Spot apart(40, 40, 5, 5);         // overlaps nothing
    Spot hidden(8, 8, 30, 30, false); // not drawn: paints nothing, covers nothing
    Spot pastHidden(30, 30, 5, 5);    // would overlap only `hidden`
    Spot corner(0, 12, 4, 4);         // in the box around `redrawn` and `over`, on neither
    Spot empty(2, 2, 0, 5);           // no area at all
    const struct Case {
        const char* name;
        std::vector<OrgDispControl*> stack;
        std::vector<OrgDispControl*> painted;
    } cases[] = {
        {"a chain: the one above the one above",
         {&below, &redrawn, &over, &overOver},
         {&over, &overOver}},
        {"the chain in the order it is drawn, whatever lies between",
         {&redrawn, &apart, &over, &corner, &overOver},
         {&over, &overOver}},
        {"the link painted after the one it holds up: not reached",
         {&redrawn, &overOver, &over},
         {&over}},
        {"what is not drawn carries nothing", {&redrawn, &hidden, &pastHidden}, {}},
        {"controls below stay as they are", {&over, &overOver, &redrawn}, {}},
        {"an empty rectangle overlaps nothing", {&redrawn, &empty}, {}},
        {"not in the stack: nothing", {&over, &overOver}, {}},
    };
    const auto drawn = [](const OrgDispControl& control) { return control.displayed; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaintedAgainAbove(c.stack, redrawn, drawn), c.painted);
    }
}

// Three buttons of the pedal's rows, where the second row is offset by half a
// column: A, then B over A's right edge, then C over B's right edge, clear
// of A. A drawn again paints B again, and B covers part of C.
class ChainedButtons {
public:
    explicit ChainedButtons(ConsoleOrgan& o)
        : a(o.Add(o->Generals, "A")), b(o.Add(o->Generals, "B")), c(o.Add(o->Generals, "C"))
    {
        FillBuiltInImages(*o); // the buttons' own pictures, as a load gives them
        o->DispExtraPedalButtonRowOffset = true;
        a.SetPosition(0, 1);
        b.SetPosition(99, 2);
        c.SetPosition(0, 2);
    }
    // The shared strip of B and C, which the picture must show as C's.
    wxRect Strip() const
    {
        const OrgRect16 rb = b.GetRect();
        const OrgRect16 rc = c.GetRect();
        return wxRect(rb.x, rb.y, rb.width, rb.height)
            .Intersect(wxRect(rc.x, rc.y, rc.width, rc.height));
    }
    // The layout gives the chain that the case needs.
    void ExpectAChain() const
    {
        const auto box = [](const OrgDispControl& control) {
            const OrgRect16 r = control.GetRect();
            return wxRect(r.x, r.y, r.width, r.height);
        };
        EXPECT_TRUE(a.IsVisible() && b.IsVisible() && c.IsVisible());
        EXPECT_TRUE(box(a).Intersects(box(b)));
        EXPECT_TRUE(box(b).Intersects(box(c)));
        EXPECT_FALSE(box(a).Intersects(box(c)));
    }

    OrgGeneral& a;
    OrgGeneral& b;
    OrgGeneral& c;
};

bool SamePicture(const wxBitmap& x, const wxBitmap& y)
{
    const wxImage a = x.ConvertToImage();
    const wxImage b = y.ConvertToImage();
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(),
                      a.GetData() + static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}

TEST_F(PelmorPanelGui, AControlDrawnAgainLeavesThePictureAsTheWholeConsoleDrawsIt)
{
    PELMORA_REQUIRE_GUI();
    ConsoleOrgan o;
    o.AddWorkedConsole();
    ChainedButtons chain(o);
    panel->RebuildConsole();
    ASSERT_NO_FATAL_FAILURE(chain.ExpectAChain());
    const wxRect strip = chain.Strip();
    ASSERT_FALSE(strip.IsEmpty());
    const wxPoint inStrip(strip.x + strip.width / 2, strip.y + strip.height / 2);
    ASSERT_EQ(panel->FindControlAt(inStrip.x, inStrip.y), &chain.c);
    const wxBitmap whole = panel->ConsoleBitmap.GetSubBitmap(
        wxRect(0, 0, panel->ConsoleBitmap.GetWidth(), panel->ConsoleBitmap.GetHeight()));
    for (OrgDispControl* redrawn :
         std::initializer_list<OrgDispControl*>{&chain.a, &chain.b, &chain.c}) {
        SCOPED_TRACE(redrawn->name);
        panel->RedrawControl(redrawn);
        EXPECT_TRUE(SamePicture(panel->ConsoleBitmap, whole));
        EXPECT_TRUE(DrawnOnTop(*panel, chain.c));
    }
}

// The chain on the screen, played with the mouse through the display.
class ChainedButtonsInputGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "Pelmora", wxPoint(0, 0), wxSize(1200, 900));
        panel = new PelmorPanel(frame);
        console.AddWorkedConsole();
        chain = std::make_unique<ChainedButtons>(console);
        frame->Show();
        panel->RebuildConsole();
        PumpUntilSettled();
    }
    void TearDown() override
    {
        delete frame;
        PumpUntilSettled();
    }
    static wxImage Part(const wxImage& picture, const wxRect& area)
    {
        return picture.GetSubImage(area);
    }

    wxFrame* frame = nullptr;
    PelmorPanel* panel = nullptr;
    ConsoleOrgan console;
    std::unique_ptr<ChainedButtons> chain;
};

// A click lights A, which is drawn again at once; the screen then shows the
// strip where B and C overlap as the whole console draws it, and a click
// there reaches C.
TEST_F(ChainedButtonsInputGui, AfterAButtonIsDrawnAgainTheScreenShowsWhatAClickReaches)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_NO_FATAL_FAILURE(chain->ExpectAChain());
    const OrgRect16 ra = chain->a.GetRect();
    const wxPoint centreOfA(ra.x + ra.width / 2, ra.y + ra.height / 2);
    ASSERT_EQ(panel->FindControlAt(centreOfA.x, centreOfA.y), &chain->a);
    ASSERT_TRUE(ClickThroughDisplay(*panel, panel->ConsoleOrigin + centreOfA,
                                    [this] { return chain->a.lit; }));
    ASSERT_TRUE(PumpUntilRepainted(*panel));
    const wxRect strip = chain->Strip();
    const wxRect onScreen(panel->ConsoleOrigin + strip.GetTopLeft(), strip.GetSize());
    const wxImage shown = Part(GrabWindow(*panel), onScreen);

    // The whole console drawn from scratch, with A lit as it is now.
    panel->RebuildConsole();
    const wxImage whole = Part(panel->ConsoleBitmap.ConvertToImage(), strip);
    EXPECT_EQ(WherePicturesDiffer(shown, whole), "") << "the strip on the screen";

    const wxPoint inStrip(strip.x + strip.width / 2, strip.y + strip.height / 2);
    ASSERT_EQ(panel->FindControlAt(inStrip.x, inStrip.y), &chain->c);
    EXPECT_TRUE(ClickThroughDisplay(*panel, panel->ConsoleOrigin + inStrip,
                                    [this] { return chain->c.lit; }));
    EXPECT_FALSE(chain->b.lit);
}

TEST_F(PelmorPanelGui, RebuildWithoutOrganEmptiesTheListAndKeepsThePictures)
{
    PELMORA_REQUIRE_GUI();
    LoadWorkedOrgan();
    panel->SetContextControl(first);
    panel->RebuildConsole();
    ASSERT_FALSE(panel->Controls.empty());
    const wxBitmap background = panel->BackgroundBitmap;
    const wxBitmap console = panel->ConsoleBitmap;
    ASSERT_TRUE(background.IsOk() && console.IsOk());
    EXPECT_EQ(console.GetSize(), wxSize(1263, 855));

    theOrgan = nullptr;
    panel->RebuildConsole();
    EXPECT_TRUE(panel->Controls.empty());
    EXPECT_TRUE(panel->BackgroundBitmap.IsSameAs(background));
    EXPECT_TRUE(panel->ConsoleBitmap.IsSameAs(console));

    panel->ClearControls();
    EXPECT_EQ(panel->ContextControl, nullptr);
}

TEST_F(PelmorPanelGui, RebuildPlacesTheControls)
{
    PELMORA_REQUIRE_GUI();
    LoadWorkedOrgan();
    panel->RebuildConsole();
    const struct {
        const char* name;
        OrgDispControl* control;
        OrgRect16 rect;
    } cases[] = {
        {"row 1, column 1", first, {37, 273, 78, 69}},
        {"row 5, column 8", last, {1158, 549, 78, 69}},
        {"enclosure", (*console)->Enclosures[0].get(), {608, 700, 46, 61}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OrgRect16 r = c.control->GetRect();
        EXPECT_EQ(r.x, c.rect.x);
        EXPECT_EQ(r.y, c.rect.y);
        EXPECT_EQ(r.width, c.rect.width);
        EXPECT_EQ(r.height, c.rect.height);
    }
    // The push buttons read their grid from the same layout.
    const OrgButtonGrid& grid = CombinationHooks().grid;
    EXPECT_EQ(grid.left, 411);
    EXPECT_EQ(grid.rightJambOffset, 918);
    EXPECT_EQ(grid.manualStackTop, 544);
    EXPECT_EQ((*console)->Manuals[1].pistonsTop, 648);
}

TEST_F(PelmorPanelGui, ShowOptions)
{
    PELMORA_REQUIRE_GUI();
    LoadWorkedOrgan();
    OrgFile& organ = **console;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
        int marks;
    };
    const Step steps[] = {
        {"manuals already shown", [&] { panel->ShowManuals(true); },
         [&] { EXPECT_FALSE(organ.HideManuals); }, 0},
        {"hide manuals", [&] { panel->ShowManuals(false); },
         [&] {
             EXPECT_TRUE(organ.HideManuals);
             EXPECT_FALSE(panel->ManualsShown);
             EXPECT_FALSE(organ.Manuals[1].IsVisible());
         },
         1},
        {"show manuals", [&] { panel->ShowManuals(true); },
         [&] { EXPECT_FALSE(organ.HideManuals); }, 1},
        {"hide enclosure pedals", [&] { panel->ShowEnclosurePedals(false); },
         [&] {
             EXPECT_TRUE(organ.HideEnclosure);
             EXPECT_FALSE(organ.Enclosures[0]->IsVisible());
         },
         1},
        {"show them, organ flag cleared elsewhere",
         [&] {
             organ.HideEnclosure = false;
             panel->ShowEnclosurePedals(true);
         },
         [&] {
             EXPECT_FALSE(organ.HideEnclosure);
             EXPECT_TRUE(panel->EnclosurePedalsShown);
         },
         0},
        {"hide them, organ flag already set",
         [&] {
             organ.HideEnclosure = true;
             panel->ShowEnclosurePedals(false);
         },
         [&] {
             EXPECT_TRUE(organ.HideEnclosure);
             EXPECT_FALSE(panel->EnclosurePedalsShown);
         },
         0},
        {"hide divisionals", [&] { panel->ShowDivisionals(false); },
         [&] { EXPECT_FALSE(AreDivisionalsShown()); }, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        seam.modifications.clear();
        panel->Geometry = ConsoleGeometry();
        s.act();
        s.check();
        EXPECT_EQ(Marks(seam), s.marks);
        // A change rebuilds: the layout is there again.
        if (s.marks > 0) {
            EXPECT_NE(panel->Geometry.JambWidth, 0);
        }
    }

    // Without an organ only the flag changes.
    theOrgan = nullptr;
    seam.modifications.clear();
    panel->ShowManuals(false);
    EXPECT_FALSE(panel->ManualsShown);
    EXPECT_FALSE(organ.HideManuals);
    EXPECT_EQ(Marks(seam), 0);
}

TEST_F(PelmorPanelGui, CompactViewPacksDrawstopsIntoRows)
{
    PELMORA_REQUIRE_GUI();
    ConsoleOrgan o;
    OrgFile& organ = *o;
    o.AddManual(0, 36, 30);
    o.AddManual(1);
    o.AddManual(2);
    o.AddManual(3);
    std::vector<OrgStop*> great;
    for (int i = 0; i < 17; ++i)
        great.push_back(&o.AddStop(2, "S"));
    for (int i = 0; i < 16; ++i)
        o.AddStop(1, "S");
    o.AddStop(1, "Not shown").displayed = false;
    for (int i = 0; i < 15; ++i)
        o.AddStop(0, "S");
    OrgDivisional& divisional = o.AddDivisional(1, "1");
    OrgGeneral& g1 = o.Add(organ.Generals, "G1");
    g1.row = 2;
    OrgGeneral& g2 = o.Add(organ.Generals, "G2");
    g2.row = 2;
    OrgGeneral& g3 = o.Add(organ.Generals, "G3");
    g3.row = 1;
    OrgLabel& label = o.Add(organ.Labels, "Label");
    OrgTremulant& tremulant = o.Add(organ.Tremulants, "Trem");
    // A tremulant in a manual's list closes that manual's lines.
    OrgTremulant& listed = o.Add(organ.Tremulants, "Listed");
    organ.Manuals[0].tremulants[0] = 2;
    organ.Manuals[0].tremulantCount = 1;
    OrgCollective& collective = o.Add(organ.CollAdd, "Add");
    OrgEnclosure& enclosure = o.AddEnclosure("Swell");

    great[0]->name = "Open Diapason 8'";
    panel->SetViewMode(2);
    panel->RebuildConsole();
    EXPECT_TRUE(great[0]->caption.Contains("\n"));

    // Manual III (no drawstops) 46 high, II (17) 184, I (16) 115, pedal (15) 115.
    EXPECT_EQ(organ.Manuals[3].GetRect().y, 0);
    EXPECT_EQ(organ.Manuals[2].GetRect().y, 46);
    EXPECT_EQ(organ.Manuals[1].GetRect().y, 230);
    EXPECT_EQ(organ.Manuals[0].GetRect().y, 345);
    EXPECT_EQ(panel->CompactHeight, 460);
    // Every line from x 10, so that a wide caption stays on the panel.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(great[i]->rect.x, 10 + 50 * i);
        EXPECT_EQ(great[i]->rect.y, 86);
    }
    EXPECT_EQ(great[16]->rect.x, 10);
    EXPECT_EQ(great[16]->rect.y, 155);
    EXPECT_EQ(great[16]->rect.width, 50);
    EXPECT_TRUE(great[16]->IsVisible());
    EXPECT_EQ(organ.Manuals[1].stops[15]->rect.x, 760);
    EXPECT_EQ(organ.Manuals[1].stops[16]->rect.x, 0);
    EXPECT_EQ(listed.rect.x, 760);
    EXPECT_EQ(listed.rect.y, 345 + 40);
    EXPECT_TRUE(listed.IsVisible());

    // Buttons from x 90, 44 apart, in their manual's row.
    EXPECT_EQ(g1.rect.x, 90);
    EXPECT_EQ(g1.rect.y, 46 + 5);
    EXPECT_EQ(g2.rect.x, 134);
    EXPECT_EQ(divisional.rect.x, 90);
    EXPECT_EQ(divisional.rect.y, 230 + 5);
    EXPECT_EQ(g3.rect.x, 134);
    EXPECT_EQ(g3.rect.y, 230 + 5);

    const OrgDispControl* unplaced[] = {&label, &tremulant, &collective, &enclosure};
    for (const OrgDispControl* control : unplaced) {
        SCOPED_TRACE(control->name);
        EXPECT_EQ(control->rect.x, 0);
        EXPECT_EQ(control->rect.y, 0);
        EXPECT_FALSE(control->IsVisible());
    }
    // A manual keeps only the y of its rows, for its name plate.
    EXPECT_EQ(organ.Manuals[1].rect.x, 0);
    EXPECT_FALSE(organ.Manuals[1].IsVisible());
    EXPECT_EQ(panel->BackgroundBitmap.GetSize(), wxSize(820, 460));
    EXPECT_EQ(panel->ConsoleBitmap.GetSize(), wxSize(820, 460));
}

TEST_F(PelmorPanelGui, CaptionsAreWrappedForShownControlsInTheirFont)
{
    PELMORA_REQUIRE_GUI();
    LoadWorkedOrgan();
    OrgFile& organ = **console;
    first->name = "Open Diapason 8'";
    first->size = 10;
    OrgStop& hidden = console->AddStop(1, "Hidden stop name");
    hidden.displayed = false;
    hidden.caption = "old";
    OrgDivisional& divisional = console->AddDivisional(1, "Set one");
    divisional.column = 1;
    OrgLabel& label = console->Add(organ.Labels, "Church|of St Peter");
    label.row = 20;
    label.column = 20;

    panel->RebuildConsole();

    wxBitmap scratch(8, 8);
    wxMemoryDC dc(scratch);
    const auto expected = [&dc](const OrgDispControl& c, int limit) {
        dc.SetFont(OrgFontPainter::CreateWxFont(c));
        return PelmorPanel::WrapCaption(c.name, dc, limit);
    };
    EXPECT_EQ(first->caption, expected(*first, 52));
    EXPECT_TRUE(first->caption.Contains("\n"));
    EXPECT_EQ(divisional.caption, expected(divisional, 28));
    EXPECT_EQ(label.caption, "Church\nof St Peter");
    EXPECT_GT(label.rect.width, 1);
    EXPECT_EQ(hidden.caption, "old");

    // Small drawstops wrap to the room on their knobs.
    first->name = "Oboe Flute 8'";
    first->size = 7;
    organ.DrawSmallDS = true;
    panel->RebuildConsole();
    EXPECT_EQ(first->caption, expected(*first, OrgDrawstop::SmallCaptionWidth));
    dc.SetFont(OrgFontPainter::CreateWxFont(*first));
    EXPECT_GT(dc.GetTextExtent("Oboe Flute").x, OrgDrawstop::SmallCaptionWidth);
    EXPECT_LE(OrgFontPainter::MeasureText(*first, first->caption, dc).x,
              OrgDrawstop::SmallCaptionWidth);
    EXPECT_EQ(divisional.caption, expected(divisional, 28));
}

TEST_F(PelmorPanelGui, RestoreBackgroundCopiesTheClippedPart)
{
    PELMORA_REQUIRE_GUI();
    LoadWorkedOrgan();
    panel->RebuildConsole();
    const wxImage background = panel->BackgroundBitmap.ConvertToImage();

    const struct {
        const char* name;
        wxRect rect;
        wxPoint inside;  // restored
        wxPoint outside; // left alone
    } cases[] = {
        {"top-left corner, cut", {-10, -10, 30, 30}, {5, 5}, {25, 25}},
        {"bottom-right corner, cut", {1250, 845, 40, 40}, {1260, 850}, {1240, 850}},
        {"inside", {100, 100, 10, 10}, {105, 105}, {115, 105}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxBitmap target(1263, 855);
        wxMemoryDC dc(target);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
        panel->RestoreBackground(dc, c.rect);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = target.ConvertToImage();
        const wxPoint in = c.inside;
        EXPECT_EQ(wxColour(image.GetRed(in.x, in.y), image.GetGreen(in.x, in.y), image.GetBlue(in.x, in.y)),
                  wxColour(background.GetRed(in.x, in.y), background.GetGreen(in.x, in.y),
                           background.GetBlue(in.x, in.y)));
        const wxPoint out = c.outside;
        EXPECT_EQ(wxColour(image.GetRed(out.x, out.y), image.GetGreen(out.x, out.y),
                           image.GetBlue(out.x, out.y)),
                  *wxRED);
    }
    // Wholly outside the picture: nothing, and no failure.
    wxBitmap target(20, 20);
    wxMemoryDC dc(target);
    panel->RestoreBackground(dc, wxRect(2000, 2000, 10, 10));
    panel->RestoreBackground(dc, wxRect(-50, -50, 10, 10));
}

TEST_F(PelmorPanelGui, StateChangeRepaintsTheDrawstopLater)
{
    PELMORA_REQUIRE_GUI();
    FeedbackRecorder lamps;
    LoadWorkedOrgan();
    first->feedback = 0x0130;
    panel->RebuildConsole();
    lamps.Clear();

    first->OrgDrawstop::SetState(true);
    // The notice is queued, not painted at once.
    EXPECT_TRUE(lamps.Lamps().empty());
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(lamps.Lamps().size(), 1u);
    EXPECT_EQ(lamps.Lamps()[0], std::make_pair(int16_t(0x0130), true));

    // A notice for a control that is gone by then is dropped.
    console->AddStop(1, "Gone").OrgDrawstop::SetState(true);
    (*console)->Manuals[1].stops.pop_back();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(lamps.Lamps().size(), 1u);
}

} // namespace
