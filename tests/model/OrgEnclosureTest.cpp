/*
 * Covers the enclosure control from its definition section to the screen. Its keys are read and
 * written in both key forms. SetValue clamps a position to 0..127 and skips small moves within a
 * dead band. Enclosures sharing a MIDI input move together, and input n is reported to the sound
 * engine's analog input n + 1. The pedal has a geometry, a hit test and a painted plate. The MIDI
 * settings dialog stores the assignment in configuration slot n + 1, updates the meters, then
 * restarts the sound. The fixtures put the enclosures in the organ and collect the redraw notices.
 */
#include "ControlTestSupport.h"
#include "support/CanvasPaint.h"
#include "RecordingDC.h"

#include "model/OrgFrameLink.h"
#include "support/RecordingPanelLink.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "sound/OrgAnalogBits.h"
#include "midi/OrgMidi.h"
#include "model/OrgControlHooks.h"
#include "model/OrgEnclosure.h"
#include "foundation/MidiFunctionName.h"
#include "model/MIDIListenRunner.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingFrameLink.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/msgdlg.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using dc_doubles::RecordingDC;

// An organ whose enclosures are owned by the model, as after a load, with the
// redraw sink installed.
class EnclosureTest : public OrganTest {
protected:
    // Hands ownership to the organ's list and keeps NumberOfEnclosures equal to its size. The
    // returned reference stays valid when the vector grows, because each enclosure is held by its
    // own unique_ptr. New enclosures start fully open, at 127.
    OrgEnclosure& Add(int number, int input, int position = 127)
    {
        auto enclosure = std::make_unique<OrgEnclosure>();
        enclosure->number = number;
        enclosure->midiInputNumber = static_cast<int16_t>(input);
        enclosure->value = position;
        enclosure->displayed = true;
        organ->Enclosures.push_back(std::move(enclosure));
        organ->NumberOfEnclosures = static_cast<int16_t>(organ->Enclosures.size());
        return *organ->Enclosures.back();
    }

    // The enclosures whose change notices reached the panel, in order.
    std::vector<OrgControl*> Notices() { return sink.Deliver(); }

    // The engine holds the analog inputs the enclosures report to.
    std::unique_ptr<OrgSound> sound = std::make_unique<OrgSound>();
};

// --- Definition section ---------------------------------------------------

class EnclosureSectionTest : public ::testing::TestWithParam<int> {
protected:
    // The parameter picks the key form. Two layouts give the per-layout Displayed key a slot, and
    // the organ is made current so the reads can reach it.
    void SetUp() override
    {
        DispKeyMode = GetParam();
        organ.NLay = 2;
        theOrgan = &organ;
        values.file = &ini;
    }
    // Clears the current organ so it does not outlive the fixture's member.
    void TearDown() override { theOrgan = nullptr; }

    // The section of enclosure 3; reading takes the enclosure number from it.
    wxString Section() const { return DispKey(DK_EnclosureN, 3); }
    std::unique_ptr<OrgSound> sound = std::make_unique<OrgSound>();
    void Set(int row, const wxString& text) { ini.SetValue(Section(), DispKey(row), text); }

    // Reads with a fresh reader and fails the test on any error text, so the round trips below
    // need clean sections.
    OrgEnclosure Read(OrgIniFile& file)
    {
        OrgIniValues reader;
        reader.file = &file;
        OrgEnclosure enclosure;
        enclosure.ReadDefinition(reader, Section());
        EXPECT_TRUE(reader.errorText.empty()) << reader.errorText;
        return enclosure;
    }
    void Write(OrgEnclosure& enclosure, OrgIniFile& out)
    {
        OrgIniValues writer;
        writer.file = &out;
        enclosure.WriteDefinition(writer, Section());
    }

    OrgFile organ;
    OrgIniFile ini;
    OrgIniValues values;
};

// With no Displayed key the enclosure reads as shown. Reading also opens it to 127 and tells
// analog input 4, which is MIDI input 3 + 1.
TEST_P(EnclosureSectionTest, SectionWithoutDisplayedReadsAsDisplayed)
{
    Set(DK_AmpMinimumLevel, "20");
    Set(DK_MIDIInputNumber, "3");
    OrgEnclosure enclosure = Read(ini);
    EXPECT_TRUE(enclosure.displayed);
    EXPECT_EQ(enclosure.minimumLevel, 20);
    EXPECT_EQ(enclosure.midiInputNumber, 3);
    EXPECT_EQ(enclosure.number, 3);
    // Read open, and its input has been told so.
    EXPECT_EQ(enclosure.GetPosition(), 127);
    EXPECT_EQ(GetAnalogInputValue(4), 127);
}

TEST_P(EnclosureSectionTest, DisplayedNReadsAsHidden)
{
    Set(DK_AmpMinimumLevel, "0");
    Set(DK_MIDIInputNumber, "1");
    Set(DK_Displayed, "N");
    EXPECT_FALSE(Read(ini).displayed);
}

// The writer always writes Displayed, as N or Y, so both states survive a write and a read.
TEST_P(EnclosureSectionTest, HiddenEnclosureStaysHiddenAfterWriteAndRead)
{
    Set(DK_AmpMinimumLevel, "0");
    Set(DK_MIDIInputNumber, "1");
    Set(DK_Displayed, "N");
    OrgEnclosure hidden = Read(ini);
    OrgIniFile written;
    Write(hidden, written);
    EXPECT_EQ(written.GetValue(Section(), DispKey(DK_Displayed)), "N");
    EXPECT_FALSE(Read(written).displayed);

    // And a shown one keeps its explicit Y.
    hidden.displayed = true;
    OrgIniFile shown;
    Write(hidden, shown);
    EXPECT_EQ(shown.GetValue(Section(), DispKey(DK_Displayed)), "Y");
    EXPECT_TRUE(Read(shown).displayed);
}

// The name with its '|' survives. The key Displayed1 lands in displayedPerLayout[1]. The name and
// shortcut are written only when set.
TEST_P(EnclosureSectionTest, KeysRoundTripWithDefaultsLeftOut)
{
    Set(DK_AmpMinimumLevel, "35");
    Set(DK_MIDIInputNumber, "6");
    Set(DK_Name, "Swell|box");
    Set(DK_ShortcutKey, "70");
    ini.SetValue(Section(), DispKey(DK_Displayed) + "1", "Y");
    OrgEnclosure first = Read(ini);
    OrgIniFile written;
    Write(first, written);
    OrgEnclosure again = Read(written);
    EXPECT_EQ(again.minimumLevel, 35);
    EXPECT_EQ(again.midiInputNumber, 6);
    EXPECT_EQ(again.name, "Swell|box");
    EXPECT_EQ(again.shortcutKey, 70);
    ASSERT_EQ(again.displayedPerLayout.size(), 2u);
    EXPECT_TRUE(again.displayedPerLayout[1]);
    EXPECT_TRUE(again.displayed);

    // A default enclosure writes only its two numbers and Displayed.
    OrgEnclosure plain;
    plain.displayed = true;
    OrgIniFile minimal;
    Write(plain, minimal);
    EXPECT_EQ(minimal.GetValue(Section(), DispKey(DK_AmpMinimumLevel)), "0");
    EXPECT_EQ(minimal.GetValue(Section(), DispKey(DK_MIDIInputNumber)), "1");
    EXPECT_FALSE(minimal.HasKey(Section(), DispKey(DK_Name)));
    EXPECT_FALSE(minimal.HasKey(Section(), DispKey(DK_ShortcutKey)));
    EXPECT_TRUE(minimal.HasKey(Section(), DispKey(DK_Displayed)));
}

// The minimum level is missing and input 7 is rejected as well. Both reports are answered No, and
// the values fall back to 0 and 1.
TEST_P(EnclosureSectionTest, MissingOrBadNumbersAreReportedAndReadAsLowerBounds)
{
    Set(DK_MIDIInputNumber, "7");
    TestPrompt().Answer({wxNO, wxNO});
    OrgEnclosure enclosure;
    enclosure.ReadDefinition(values, Section());
    EXPECT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_EQ(enclosure.minimumLevel, 0);
    EXPECT_EQ(enclosure.midiInputNumber, 1);
}

// Runs every section test under key form 0 and key form 1.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, EnclosureSectionTest, ::testing::Values(0, 1));

// --- Position ---------------------------------------------------------------

TEST_F(EnclosureTest, DeadBandIgnoresSmallMovesMostlyBelowThePosition)
{
    // Positions are clamped to 0..127 first. From 64, values 60..63 are ignored while 59 and 65
    // apply. From 0, nothing below 3 moves it. From 127, the same 127 or 300 (clamped to 127)
    // still applies and posts a notice, unlike 64 to 64. "Applied" means exactly one notice was
    // posted.
    struct Case {
        int from;
        int v;
        bool applied;
        int position; // afterwards
    };
    const Case cases[] = {
        {64, 65, true, 65}, {64, 64, false, 64},     {64, 60, false, 64},   {64, 59, true, 59},
        {0, -5, false, 0},  {0, 0, false, 0},        {0, 1, false, 0},      {0, 2, false, 0},
        {0, 3, true, 3},    {127, 126, false, 127},  {127, 127, true, 127}, {127, 300, true, 127},
        {64, -40, true, 0}, {64, 100000, true, 127},
    };
    OrgEnclosure& enclosure = Add(1, 1);
    for (const Case& c : cases) {
        enclosure.value = c.from;
        // Cleared for each case, so the count is this SetValue's alone.
        sink.posted.clear();
        enclosure.SetValue(c.v);
        EXPECT_EQ(enclosure.GetPosition(), c.position) << c.from << " -> " << c.v;
        EXPECT_EQ(sink.posted.size(), c.applied ? 1u : 0u) << c.from << " -> " << c.v;
    }
}

// Each band lists the values ignored from position s. The band sits mostly below s and widens as s
// grows: 10 ignores 7..12, while 127 ignores 121..126. Every value from 0 to 127 is tried, and
// "ignored" means the position stayed at s although v differs.
TEST_F(EnclosureTest, DeadBandMatchesTheTableOfIgnoredValues)
{
    struct Band {
        int s;
        int first; // first and last value ignored
        int last;
    };
    const Band bands[] = {{0, 0, 2},    {3, 0, 5},     {10, 7, 12},
                          {64, 60, 64}, {100, 95, 99}, {127, 121, 126}};
    OrgEnclosure& enclosure = Add(1, 1);
    for (const Band& band : bands) {
        for (int v = 0; v <= 127; ++v) {
            enclosure.value = band.s;
            enclosure.SetValue(v);
            const bool ignored = enclosure.GetPosition() == band.s && v != band.s;
            const bool expectIgnored = v >= band.first && v <= band.last && v != band.s;
            EXPECT_EQ(ignored, expectIgnored) << "s " << band.s << " v " << v;
        }
    }
}

// Setting the first enclosure moves every enclosure on input 2, and the notices come in list
// order. The enclosure on input 3 stays at 127, and analog input 3 gets 40.
TEST_F(EnclosureTest, EnclosuresOnOneInputMoveTogetherAndEachPostsItsNotice)
{
    OrgEnclosure& first = Add(1, 2);
    OrgEnclosure& other = Add(2, 3);
    OrgEnclosure& second = Add(3, 2);
    first.SetValue(40);
    EXPECT_EQ(first.GetPosition(), 40);
    EXPECT_EQ(second.GetPosition(), 40);
    EXPECT_EQ(other.GetPosition(), 127);
    EXPECT_EQ(Notices(), (std::vector<OrgControl*>{&first, &second}));
    EXPECT_EQ(GetAnalogInputValue(3), 40);
}

// The analog input receives the clamped values 127 and 0. From 0, a move to 1 falls in the dead
// band, so the input keeps 0 and there are only two notices.
TEST_F(EnclosureTest, SetValueTellsItsInputTheClampedPosition)
{
    OrgEnclosure& enclosure = Add(1, 4, 64);
    enclosure.SetValue(300);
    EXPECT_EQ(GetAnalogInputValue(5), 127);
    enclosure.SetValue(-20);
    EXPECT_EQ(GetAnalogInputValue(5), 0);
    enclosure.SetValue(1); // dead band of 0: the input keeps 0
    EXPECT_EQ(GetAnalogInputValue(5), 0);
    EXPECT_EQ(Notices(), (std::vector<OrgControl*>{&enclosure, &enclosure}));
}

// The lambda hit-tests the point first, then steps by 16. From 127: down to 111, up to 127, then
// up to 143, which is clamped to 127.
TEST_F(EnclosureTest, WheelStepsOverThePedalMoveItBySixteen)
{
    OrgEnclosure& enclosure = Add(1, 1);
    organ->DispScreenSizeHoriz = 200;
    enclosure.UpdateRect();
    const OrgRect16 r = enclosure.GetRect();
    // What the console panel does for a wheel rotation over the pedal.
    auto wheel = [&](int rotation) {
        if (enclosure.Paint(r.x + 20, r.y + 30, nullptr))
            enclosure.SetValue(enclosure.GetPosition() + (rotation > 0 ? 16 : -16));
    };
    wheel(-1);
    EXPECT_EQ(enclosure.GetPosition(), 111);
    wheel(1);
    wheel(1);
    EXPECT_EQ(enclosure.GetPosition(), 127);
}

// --- Geometry and painting ------------------------------------------------

TEST_F(EnclosureTest, PedalsFormACentredRowBelowTheKeyboards)
{
    // Three pedals 52 apart, with the row centred on the screen: the first is at (1000 + 6 - 156)
    // / 2 = 425 and the second one step right. The top is the panel's row top.
    Add(1, 1);
    OrgEnclosure& second = Add(2, 1);
    Add(3, 1);
    organ->DispScreenSizeHoriz = 1000;
    RecordingPanelLink panel;
    panel.rowTop = 600;
    second.UpdateRect();
    const OrgRect16 r = second.GetRect();
    EXPECT_EQ(r.x, 477); // (1000 + 6 - 156) / 2 + 52
    EXPECT_EQ(r.y, 600);
    EXPECT_EQ(r.width, 46);
    EXPECT_EQ(r.height, 61);
}

// The hit area is the 46 by 61 rectangle with the right and bottom edges excluded. Each hiding
// condition alone makes the pedal invisible, makes the hit test miss and stops all drawing.
TEST_F(EnclosureTest, HiddenPedalMissesItsHitTest)
{
    OrgEnclosure& enclosure = Add(1, 1);
    organ->DispScreenSizeHoriz = 200;
    enclosure.UpdateRect();
    const int x = enclosure.rect.x + 5;
    const int y = enclosure.rect.y + 5;
    EXPECT_TRUE(enclosure.Paint(x, y, nullptr));
    EXPECT_FALSE(enclosure.Paint(enclosure.rect.x + 46, y, nullptr));
    EXPECT_FALSE(enclosure.Paint(x, enclosure.rect.y + 61, nullptr));

    struct Hide {
        const char* what;
        std::function<void()> apply;
    };
    RecordingPanelLink panel;
    const Hide hides[] = {
        {"not displayed", [&] { enclosure.displayed = false; }},
        {"compact view", [] { ControlHooks().isCompactView = [] { return true; }; }},
        {"pedals off", [&] { panel.pedalsShown = false; }},
        {"NoCPanel", [&] { organ->NoCPanel = true; }},
    };
    for (const Hide& hide : hides) {
        hide.apply();
        EXPECT_FALSE(enclosure.IsVisible()) << hide.what;
        EXPECT_FALSE(enclosure.Paint(x, y, nullptr)) << hide.what;
        RecordingDC dc;
        PaintOn(enclosure, 0, 0, &dc);
        EXPECT_TRUE(dc.Log().rectangles.empty() && dc.Log().polygons.empty()) << hide.what;
        // Undo for the next case.
        enclosure.displayed = true;
        ControlHooks().isCompactView = nullptr;
        panel.pedalsShown = true;
        organ->NoCPanel = false;
    }
}

// The plate for a position, relative to the pedal's top-left corner.
std::vector<wxPoint> PlateAt(OrgEnclosure& enclosure, int position)
{
    // Sets the value directly, bypassing SetValue's dead band. It expects a single polygon and
    // returns its points relative to the pedal's corner, so the results do not depend on the
    // layout.
    enclosure.value = position;
    RecordingDC dc;
    PaintOn(enclosure, 0, 0, &dc);
    EXPECT_EQ(dc.Log().polygons.size(), 1u);
    if (dc.Log().polygons.empty())
        return {};
    std::vector<wxPoint> points = dc.Log().polygons[0].points;
    for (wxPoint& p : points)
        p -= wxPoint(enclosure.rect.x, enclosure.rect.y);
    return points;
}

// Closed at 0, the plate runs from y 14 to 55 and is narrow at the top. Fully open at 127, it
// shrinks to 27..42 and is wider at the bottom. The black box sits at the pedal's y + 13, 46 by
// 44, and is drawn before the plate.
TEST_F(EnclosureTest, PlateIsDrawnAsATrapezoidThatFlattensAsItOpens)
{
    OrgEnclosure& enclosure = Add(1, 1);
    organ->DispScreenSizeHoriz = 300;
    RecordingPanelLink panel;
    panel.rowTop = 50;
    enclosure.UpdateRect();
    const std::vector<wxPoint> closed = {{8, 14}, {37, 14}, {39, 55}, {6, 55}};
    const std::vector<wxPoint> open = {{11, 27}, {34, 27}, {42, 42}, {3, 42}};
    EXPECT_EQ(PlateAt(enclosure, 0), closed);
    EXPECT_EQ(PlateAt(enclosure, 127), open);

    enclosure.value = 0;
    RecordingDC dc;
    RecordingDC front;
    EXPECT_FALSE(PaintOn(enclosure, 0, 0, &dc, &front));
    const OrgRect16 r = enclosure.GetRect();
    // The black box first, then the plate in a visible fill, odd-even rule.
    ASSERT_EQ(dc.Log().rectangles.size(), 1u);
    EXPECT_EQ(dc.Log().rectangles[0].rect, wxRect(r.x, r.y + 13, 46, 44));
    EXPECT_EQ(dc.Log().rectangles[0].brush.GetColour(), *wxBLACK);
    const dc_doubles::DrawnShape& plate = dc.Log().polygons.at(0);
    EXPECT_EQ(plate.fill, wxODDEVEN_RULE);
    EXPECT_EQ(plate.brush.GetStyle(), wxBRUSHSTYLE_SOLID);
    EXPECT_NE(plate.brush.GetColour(), *wxBLACK);
    // The box is copied to the front context, from the same place.
    ASSERT_EQ(front.Log().copies.size(), 1u);
    EXPECT_EQ(front.Log().copies[0].destination, wxRect(r.x, r.y + 13, 46, 44));
    EXPECT_EQ(front.Log().copies[0].source, &dc);
    EXPECT_EQ(front.Log().copies[0].sourcePoint, wxPoint(r.x, r.y + 13));
}

// Slot 2 serves input 1 and is reversed, with min 127 and max 0, so position 0 draws the fully
// open plate. Input 2 reads slot 3, which keeps its normal range.
TEST_F(EnclosureTest, ReversedMidiRangeDrawsClosedAsFullyOpen)
{
    new OrgConfig; // owned through g_orgConfig, deleted by the global reset
    g_orgConfig->SetMidiMin(2, 127);
    g_orgConfig->SetMidiMax(2, 0);
    OrgEnclosure& enclosure = Add(1, 1);
    enclosure.UpdateRect();
    const std::vector<wxPoint> open = {{11, 27}, {34, 27}, {42, 42}, {3, 42}};
    EXPECT_EQ(PlateAt(enclosure, 0), open);
    // Another input keeps its normal range.
    enclosure.midiInputNumber = 2;
    EXPECT_NE(PlateAt(enclosure, 0), open);
}

using EnclosurePaintGui = EnclosureTest;

TEST_F(EnclosurePaintGui, PlateShowsOnTheBlackBoxInAMemoryBitmap)
{
    PELMORA_REQUIRE_GUI();
    OrgEnclosure& enclosure = Add(1, 1);
    // The single pedal is placed at (66 + 6 - 52) / 2 = 10.
    organ->DispScreenSizeHoriz = 52 - 6 + 20; // puts the pedal at x = 10
    RecordingPanelLink panel;
    panel.rowTop = 10;
    enclosure.UpdateRect();
    ASSERT_EQ(enclosure.rect.x, 10);
    enclosure.value = 0;

    wxBitmap bitmap(80, 80, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    PaintOn(enclosure, 0, 0, &dc);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    auto pixel = [&](int dx, int dy) {
        return wxColour(image.GetRed(10 + dx, 10 + dy), image.GetGreen(10 + dx, 10 + dy),
                        image.GetBlue(10 + dx, 10 + dy));
    };
    // The box starts 13 pixels below the pedal's top, so the pixel 5 pixels down is still
    // background.
    EXPECT_EQ(pixel(22, 35), wxColour(200, 184, 144)); // inside the plate
    EXPECT_EQ(pixel(2, 15), *wxBLACK);                 // the box beside the plate
    EXPECT_EQ(pixel(22, 5), *wxWHITE);                 // above the box: untouched
}

// --- MIDI settings dialog -------------------------------------------------

// The real engine over the real MIDI manager; a restart of its sound shows
// as MIDI input suspended twice (while it closes and while it opens).
class RecordingEngine {
public:
    RecordingEngine()
    {
        // Each of the 48 functions gets group word 0xB000 + function, so a preset event shows
        // which function was read: input 2 gives 0xB003.
        for (int function = 0; function < 48; ++function)
            SetMidiGroupWord(function, 0xB000 + function);
    }
    // One sound restart suspends MIDI input twice, so half the count is the number of restarts.
    unsigned Restarts() const { return out_.midi->SuspendCount() / 2; }

private:
    FakeMidiOutput out_;
    std::unique_ptr<OrgSound> sound_ = std::make_unique<OrgSound>();
};

class MeterFrame : public RecordingFrameLink {
public:
    MeterFrame(CallLog& log, const RecordingEngine& engine) : RecordingFrameLink(log), engine_(engine) {}
    // Noted with the restarts so far, so the order of the two shows.
    void UpdateEnclosureMeters() override
    {
        Record("UpdateEnclosureMeters after " + std::to_string(engine_.Restarts()) + " restarts");
        ++meterUpdates;
    }

private:
    const RecordingEngine& engine_;
};

class EnclosureDialogTest : public EnclosureTest {
protected:
    // Slot 3, which serves input 2, gets the range 10..100. The settings log is cleared so only
    // the dialog's writes show, and the dialog cancels unless a test confirms.
    void SetUp() override
    {
        EnclosureTest::SetUp();
        settings.Open();
        g_orgConfig->SetMidiMin(3, 10);
        g_orgConfig->SetMidiMax(3, 100);
        settings.Store().ClearLog();
        dialog.confirm = false; // cancelled unless a test confirms
    }

    TestSettings settings;
    std::vector<std::string> log;
    ScriptedMidiListen dialog;
    RecordingEngine engine;
    MeterFrame frame{log, engine};
};

TEST_F(EnclosureDialogTest, CancelChangesNoSettingAndDoesNotRestart)
{
    OrgEnclosure& enclosure = Add(1, 2);
    EXPECT_FALSE(enclosure.EditMidiSettings());
    ASSERT_EQ(dialog.runs.size(), 1u);
    EXPECT_EQ(dialog.runs[0].title, "Encl. 2");
    EXPECT_EQ(dialog.runs[0].kind, ListenController);
    EXPECT_EQ(dialog.runs[0].preset.event, 0xB003);
    EXPECT_EQ(dialog.runs[0].preset.value, 255);
    EXPECT_EQ(dialog.runs[0].preset.rangeMin, 10);
    EXPECT_EQ(dialog.runs[0].preset.rangeMax, 100);
    EXPECT_FALSE(dialog.runs[0].preset.downOrder);
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.Restarts(), 0u);
}

// The confirmed answer is stored in slot 3. The meter entry records 0 restarts, and one restart
// follows, so the meters are updated before the sound restarts.
TEST_F(EnclosureDialogTest, OkStoresTheFunctionsSettingsAndRestartsTheSound)
{
    OrgEnclosure& enclosure = Add(1, 2);
    OrgEnclosure& sharing = Add(2, 2);
    dialog.confirm = true;
    dialog.answer.event = 0xB207;
    dialog.answer.rangeMin = 5;
    dialog.answer.rangeMax = 120;
    dialog.answer.downOrder = true;
    EXPECT_TRUE(enclosure.EditMidiSettings());
    EXPECT_EQ(g_orgConfig->GetMidiGroup(3), 0xB207);
    EXPECT_EQ(g_orgConfig->GetMidiMin(3), 5);
    EXPECT_EQ(g_orgConfig->GetMidiMax(3), 120);
    EXPECT_TRUE(g_orgConfig->GetMidiDown(3));
    EXPECT_EQ(log, (std::vector<std::string>{"UpdateEnclosureMeters after 0 restarts"}));
    EXPECT_EQ(engine.Restarts(), 1u);

    // The enclosure sharing the input sees the same assignment.
    log.clear();
    dialog.confirm = false;
    EXPECT_FALSE(sharing.EditMidiSettings());
    EXPECT_EQ(dialog.runs.back().preset.rangeMin, 5);
    EXPECT_TRUE(dialog.runs.back().preset.downOrder);
    EXPECT_TRUE(log.empty());
}

} // namespace
