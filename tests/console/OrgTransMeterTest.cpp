// The transpose and fine-tune meters on real windows: their texts, sizes,
// buttons with the auto-repeat driven tick by tick, resets, and where a value
// goes (engine, MIDI output, settings, the main frame).
#include "console/OrgTransMeter.h"

#include "console/FrameDialogs.h"
#include "model/OrgFrameLink.h"
#include "console/OrgMousePosition.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"
#include "support/RecordingFrameLink.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

// The main frame as the meters see it: it takes the fine tuning and shows it
// on the meter again, as the real frame does.
class TuneFrame : public RecordingFrameLink {
public:
    void SetFineTune(int cents) override
    {
        RecordingFrameLink::SetFineTune(cents);
        if (g_orgConfig != nullptr)
            g_orgConfig->SetFineTune(cents);
        if (meter != nullptr)
            meter->Update(cents);
    }
    OrgTransMeter* meter = nullptr;
};

class TuneDialogs : public FrameDialogs {
public:
    int ShowTuneSettings(wxWindow* parent) override
    {
        parents.push_back(parent);
        return wxID_CANCEL;
    }
    std::vector<wxWindow*> parents;
};

class TransMeterGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        frame = new wxFrame(nullptr, wxID_ANY, "Meters");
    }
    void TearDown() override
    {
        SetOrgMousePositionSource(nullptr);
        delete frame;
    }
    OrgTransMeter* Make(int fine)
    {
        auto* meter = new OrgTransMeter(
            frame, fine != 0 ? OrgCmd::FineTuneMeter : OrgCmd::TransposeMeter, fine);
        meter->SetPosition(wxPoint(0, 0));
        if (fine != 0)
            link.meter = meter;
        return meter;
    }
    // Holds the mouse on the upper button of `meter` for `ticks` ticks after
    // pressing it; the values after the press and after each tick.
    static std::vector<int> Hold(OrgTransMeter& meter, int ticks)
    {
        const wxPoint upper(meter.buttonX + 4, 5);
        const wxPoint onScreen = meter.ClientToScreen(upper);
        SetOrgMousePositionSource([onScreen] { return onScreen; });
        std::vector<int> values;
        meter.LeftDown(upper.x, upper.y);
        values.push_back(meter.GetValue());
        for (int i = 0; i < ticks; ++i) {
            meter.Tick();
            values.push_back(meter.GetValue());
        }
        meter.LeftUp();
        return values;
    }

    TestSettings settings;
    wxFrame* frame = nullptr;
    TuneFrame link;
};

TEST_F(TransMeterGui, ShowsTheKeyAPlayedCSoundsAndTheCents)
{
    OrgTransMeter* transpose = Make(0);
    OrgTransMeter* fine = Make(1);
    const struct {
        OrgTransMeter* meter;
        int value;
        const char* text;
    } cases[] = {
        {transpose, 0, " C"},  {transpose, 2, "+D "},  {transpose, -1, "-B "},
        {transpose, 6, "+F#"}, {transpose, -6, "-F#"}, {transpose, 11, "+B "},
        {fine, 0, "   0"},     {fine, 12, "+12"},      {fine, -200, "-200"},
    };
    for (const auto& c : cases) {
        c.meter->SetValue(c.value);
        EXPECT_EQ(c.meter->ValueText(), c.text) << c.value;
    }
    // The engine's range is the meter's: values beyond it are clamped.
    fine->SetValue(350);
    EXPECT_EQ(fine->GetValue(), 200);
    transpose->SetValue(-15);
    EXPECT_EQ(transpose->GetValue(), -11);
}

TEST_F(TransMeterGui, IsAsWideAsItsWidestTextInASixteenPixelFontPlusTheButtons)
{
    for (int fine : {0, 1}) {
        OrgTransMeter* meter = Make(fine);
        const wxSize ppi = wxDisplay(0u).GetPPI();
        wxFont font = frame->GetFont();
        font.SetPointSize(1152 / ppi.y);
        EXPECT_EQ(meter->GetFont().GetPointSize(), 1152 / ppi.y);
        int tw = 0;
        frame->GetTextExtent(fine != 0 ? " +200 " : "+C#+", &tw, nullptr, nullptr, nullptr, &font);
        EXPECT_EQ(meter->GetSize(), wxSize(tw + 14, 24)) << fine;
        EXPECT_EQ(meter->GetMinSize(), meter->GetMaxSize());
        EXPECT_EQ(meter->buttonX, tw);
    }
}

// Displays of their own at 96 and at 144 dpi: the launcher starts one for
// each of these suites.
class TransMeterDpi96Gui : public TransMeterGui {
protected:
    // The width of `text` in the frame's font at `points`.
    int Width(const char* text, int points)
    {
        wxFont font = frame->GetFont();
        font.SetPointSize(points);
        int tw = 0;
        frame->GetTextExtent(text, &tw, nullptr, nullptr, nullptr, &font);
        return tw;
    }
    // Both meters take the font at `points` and are as wide as their widest
    // text in it plus 14 pixels. The launcher gives these suites a display
    // at the resolution their name says, as a desktop sets it for the
    // toolkit: the font must follow it.
    void ExpectSizedFor(int points)
    {
        const struct {
            int fine;
            const char* widest;
        } cases[] = {{0, "+C#+"}, {1, " +200 "}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.widest);
            OrgTransMeter* meter = Make(c.fine);
            EXPECT_EQ(meter->GetFont().GetPointSize(), points);
            const int tw = Width(c.widest, points);
            EXPECT_EQ(meter->GetSize(), wxSize(tw + 14, 24));
            EXPECT_EQ(meter->GetMinSize(), meter->GetSize());
            EXPECT_EQ(meter->buttonX, tw);
        }
    }
};
class TransMeterDpi144Gui : public TransMeterDpi96Gui {};

TEST_F(TransMeterDpi96Gui, TakesATwelvePointFontAndItsWidestTextsWidthInIt)
{
    ExpectSizedFor(12);
}

TEST_F(TransMeterDpi144Gui, TakesAnEightPointFontAndItsWidestTextsWidthInIt)
{
    ExpectSizedFor(8);
    if (!IsSkipped())
        EXPECT_LT(Width(" +200 ", 8), Width(" +200 ", 12));
}

TEST_F(TransMeterGui, TransposeButtonsStepOnceAndADoubleClickBesideThemResets)
{
    OrgTransMeter* meter = Make(0);
    meter->SetValue(11);
    meter->LeftDown(meter->buttonX + 4, 5); // "#" at the top of the range
    meter->LeftUp();
    EXPECT_EQ(meter->GetValue(), 11);
    meter->LeftDClick(3, 10);
    EXPECT_EQ(meter->GetValue(), 0);
    EXPECT_EQ(meter->ValueText(), " C");
    // Held, "#" does not repeat.
    const std::vector<int> held = Hold(*meter, 30);
    EXPECT_EQ(held.front(), 1);
    EXPECT_EQ(held.back(), 1);
    // "b" steps down; a double click on a button is one more press.
    meter->LeftDown(meter->buttonX + 4, 18);
    meter->LeftUp();
    meter->LeftDClick(meter->buttonX + 4, 18);
    meter->LeftUp();
    EXPECT_EQ(meter->GetValue(), -1);
}

TEST_F(TransMeterGui, TransposeGoesToTheEngineTheSettingAndTheTransposeChannel)
{
    FakeMidiOutput output;
    auto sound = std::make_unique<OrgSound>();
    theSound = sound.get();
    OrgTransMeter* meter = Make(0);
    g_orgConfig->SetTransposeChannel(3);
    settings.Store().ClearLog();
    meter->SetValue(-2);
    EXPECT_EQ(theSound->transpose.load(), -2);
    EXPECT_EQ(g_orgConfig->GetTranspose(), -2);
    EXPECT_EQ(settings.Store().Entries()["Transpose"], "-2");
    EXPECT_EQ(output.Sent(), (std::vector<FakeMidiOutput::Message>{{0xB2, 0x01, 0x3E}}));
    output.Clear();
    g_orgConfig->SetTransposeChannel(0);
    meter->SetValue(4);
    EXPECT_TRUE(output.Sent().empty());
    EXPECT_EQ(theSound->transpose.load(), 4);
    theSound = nullptr;
}

TEST_F(TransMeterGui, FineTuneResetsToTheNextHundredAndGoesThroughTheFrame)
{
    OrgTransMeter* meter = Make(1);
    meter->SetValue(150);
    std::vector<int> after;
    for (int i = 0; i < 3; ++i) {
        meter->LeftDClick(3, 10);
        after.push_back(meter->GetValue());
    }
    EXPECT_EQ(after, (std::vector<int>{200, -200, -100}));
    EXPECT_EQ(link.fineTunes, (std::vector<int>{150, 200, -200, -100}));
    EXPECT_EQ(g_orgConfig->GetFineTune(), -100);
    // A right click opens the tuning settings over the frame.
    TuneDialogs dialogs;
    SetFrameDialogs(&dialogs);
    meter->RightDown();
    SetFrameDialogs(nullptr);
    EXPECT_EQ(dialogs.parents.size(), 1u);
}

TEST_F(TransMeterGui, HeldPlusStepsByOneThenByTenFromMultiplesOfTen)
{
    OrgTransMeter* meter = Make(1);
    // Press: 1; ticks 1..6 wait; the 7th repeats, then every 2nd tick.
    const std::vector<int> values = Hold(*meter, 6 + 2 * 24);
    std::vector<int> steps;
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] != values[i - 1])
            steps.push_back(values[i] - values[i - 1]);
    // Steps 2..19 are single cents; from the 20th on, 10 at multiples of 10.
    ASSERT_GE(steps.size(), 24u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(steps[i], 1) << i;
    EXPECT_EQ(values[1 + 6], 2); // the first repeat
    // At the 20th step the value stands at 19, so it steps by one to 20,
    // then by ten.
    EXPECT_EQ(steps[18], 1);
    EXPECT_EQ(steps[19], 10);
    EXPECT_EQ(steps[20], 10);
    EXPECT_EQ(link.fineTunes.back(), meter->GetValue());
}

} // namespace
