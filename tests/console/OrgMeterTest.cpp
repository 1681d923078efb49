// The toolbar meters on real windows: their values, pictures, clicks with the
// auto-repeat driven tick by tick, and the one shared timer.
#include "console/OrgMeter.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "console/OrgMeterImages.h"
#include "console/OrgMousePosition.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "sound/OrgSound.h"
#include "support/RecordingReceiver.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

class MeterGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "Meters");
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        RegisterEventReceiver(OrgEventTarget::MainFrame, &receiver);
    }
    void TearDown() override
    {
        UnregisterEventReceiver(OrgEventTarget::MainFrame, &receiver);
        delete frame;
        theOrgan = nullptr;
    }
    OrgMeter* Make(int kind, int id = OrgCmd::CrescendoMeter)
    {
        auto* meter = new OrgMeter(frame, id, kind);
        meter->SetSize(0, 0, meter->GetSize().x, meter->GetSize().y);
        return meter;
    }
    // The meter painted into a picture of its size.
    static wxImage Painted(OrgMeter& meter)
    {
        wxBitmap bitmap(meter.GetSize().x, meter.GetSize().y);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            meter.Draw(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // Whether `glyph` (a picture with a transparent ground) shows at (x, y):
    // every solid pixel of it has its own colour there.
    static bool Shows(const wxImage& image, const wxImage& glyph, int x, int y, int firstColumn = 0)
    {
        int solid = 0;
        for (int gy = 0; gy < glyph.GetHeight(); ++gy)
            for (int gx = firstColumn; gx < glyph.GetWidth(); ++gx) {
                if (glyph.GetAlpha(gx, gy) < 128)
                    continue;
                ++solid;
                const wxColour want(glyph.GetRed(gx, gy), glyph.GetGreen(gx, gy),
                                    glyph.GetBlue(gx, gy));
                if (At(image, x + gx - firstColumn, y + gy) != want)
                    return false;
            }
        return solid > 0;
    }
    std::vector<RecordingReceiver::Call> Posted(wxEventType type)
    {
        DeliverPendingEvents();
        std::vector<RecordingReceiver::Call> found;
        for (const auto& call : receiver.calls)
            if (call.type == type)
                found.push_back(call);
        return found;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<OrgFile> organ;
    RecordingReceiver receiver;
};

TEST_F(MeterGui, ValuesMapAndClamp)
{
    PELMORA_REQUIRE_GUI();
    OrgMeter* meter = Make(OrgMeter::Enclosure, OrgCmd::EnclosureMeterFirst);
    struct Case {
        bool inverted;
        int midi;
        int shown;
    };
    const Case cases[] = {{false, 0, 0},  {false, 64, 17}, {false, 127, 32}, {false, 200, 32},
                          {false, -1, 0}, {true, 0, 32},   {true, 127, 0},   {true, -1, 32}};
    for (const Case& c : cases) {
        meter->SetInverted(c.inverted);
        meter->SetFromMidi(c.midi);
        EXPECT_EQ(meter->GetValue(), c.shown) << c.midi << (c.inverted ? " inverted" : "");
    }
    meter->SetValue(40);
    EXPECT_EQ(meter->GetValue(), 32);
    meter->SetValue(-3);
    EXPECT_EQ(meter->GetValue(), 0);
    // A maximum below the minimum swaps the two ends.
    meter->SetValue(20);
    meter->SetMaximum(-5);
    EXPECT_EQ(meter->GetMinimum(), -5);
    EXPECT_EQ(meter->GetMaximum(), 0);
    EXPECT_EQ(meter->GetValue(), 0);
}

TEST_F(MeterGui, CrescendoPointerAndDigits)
{
    PELMORA_REQUIRE_GUI();
    OrgMeter* meter = Make(OrgMeter::Crescendo);
    ASSERT_EQ(meter->GetSize(), wxSize(80, 24));
    const wxImage pointer = meter_images::PointerImage(true);

    meter->SetValue(32);
    wxImage image = Painted(*meter);
    // At the right end only the pointer's first 5 columns stand, from x 73.
    wxImage cut = pointer.GetSubImage(wxRect(0, 0, 5, 12));
    EXPECT_TRUE(Shows(image, cut, 73, 11));
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(3, meter_images::GreenDigits), 33,
                      OrgMeter::DigitsTop));
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(2, meter_images::GreenDigits), 42,
                      OrgMeter::DigitsTop));
    meter->SetAlternate(true);
    image = Painted(*meter);
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(3, meter_images::RedDigits), 33,
                      OrgMeter::DigitsTop));

    // At the left end its 2 leftmost columns are left out and the rest starts at x 2.
    meter->SetValue(0);
    image = Painted(*meter);
    EXPECT_TRUE(Shows(image, pointer, 2, 11, 2));
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(0, meter_images::RedDigits), 33,
                      OrgMeter::DigitsTop));
}

TEST_F(MeterGui, CrescendoClickStepsAndRepeats)
{
    PELMORA_REQUIRE_GUI();
    OrgSound engine;
    OrgMeter* meter = Make(OrgMeter::Crescendo);
    organ->Crescendo.value = 10;
    meter->LeftDown(60, 10);
    EXPECT_EQ(organ->GetCrescendoStep(), 11);
    std::vector<int> steps;
    for (int tick = 1; tick <= 10; ++tick) {
        meter->Tick();
        steps.push_back(organ->GetCrescendoStep());
    }
    EXPECT_EQ(steps, (std::vector<int>{11, 11, 11, 11, 11, 11, 12, 12, 13, 13}));
    // Dragged into the left half, the held press stops stepping.
    meter->Motion(20, 10);
    for (int tick = 0; tick < 6; ++tick)
        meter->Tick();
    EXPECT_EQ(organ->GetCrescendoStep(), 13);
    meter->LeftUp();

    // At the top a click changes nothing, yet the input is set and posted.
    organ->Crescendo.value = 32;
    engine.analogBits.SetInputValue(0, 0, false);
    organ->Crescendo.value = 32;
    DeliverPendingEvents();
    receiver.calls.clear();
    organ->CrescendoApplyPending = false;
    meter->LeftDown(60, 10);
    meter->LeftUp();
    EXPECT_EQ(organ->GetCrescendoStep(), 32);
    EXPECT_EQ(engine.analogBits.GetInputValue(0), 127);
    EXPECT_EQ(Posted(EVT_ORG_CRESCENDO_CHANGED).size(), 1u);
}

TEST_F(MeterGui, VolumeButtonRepeatsAndShowsTheNumber)
{
    PELMORA_REQUIRE_GUI();
    OrgSound engine;
    OrgMeter* meter = Make(OrgMeter::Volume, OrgCmd::VolumeMeter);
    meter->SetMaximum(33);
    const wxPoint upper = meter->ClientToScreen(wxPoint(5, 5));
    SetOrgMousePositionSource([upper] { return upper; });

    organ->VolumeAdjust = 100;
    meter->LeftDown(5, 5);
    EXPECT_EQ(organ->VolumeAdjust, 101);
    std::vector<int> visited{101};
    for (int tick = 0; tick < 400; ++tick) {
        meter->Tick();
        if (organ->VolumeAdjust != visited.back())
            visited.push_back(organ->VolumeAdjust);
    }
    // 21 steps of 1, then single steps up to the next multiple of 10, then
    // steps of 10 up to the top.
    std::vector<int> expected;
    for (int v = 101; v <= 130; ++v)
        expected.push_back(v);
    for (int v = 140; v <= 500; v += 10)
        expected.push_back(v);
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(engine.analogBits.GetInputValue(1), 255);

    // While held the number shows, red over black, centred on the scale.
    wxImage image = Painted(*meter);
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(5, meter_images::RedDigits), 32, 7));
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(0, meter_images::RedDigits), 38, 7));
    EXPECT_TRUE(Shows(image, meter_images::DigitImage(0, meter_images::RedDigits), 44, 7));
    meter->LeftUp();
    for (int tick = 0; tick < 39; ++tick)
        meter->Tick();
    EXPECT_EQ(meter->GetShowVolumeTicks(), 1);
    meter->Tick();
    image = Painted(*meter);
    EXPECT_FALSE(Shows(image, meter_images::DigitImage(5, meter_images::RedDigits), 32, 7));

    // The lower button, from 25, stops at 20.
    const wxPoint lower = meter->ClientToScreen(wxPoint(5, 18));
    SetOrgMousePositionSource([lower] { return lower; });
    organ->VolumeAdjust = 25;
    meter->LeftDown(5, 18);
    for (int tick = 0; tick < 60; ++tick)
        meter->Tick();
    EXPECT_EQ(organ->VolumeAdjust, 20);
    EXPECT_EQ(engine.analogBits.GetInputValue(1), 0);
    meter->LeftUp();
}

TEST_F(MeterGui, EnclosureArrowReversesAndPosts)
{
    PELMORA_REQUIRE_GUI();
    OrgMeter* meter = Make(OrgMeter::Enclosure, OrgCmd::EnclosureMeter(2));
    meter->SetLabel("3.");
    const int W = meter->GetSize().x;
    ASSERT_GT(W, 80);
    meter->SetFromMidi(64);
    meter->LeftDown(W - 75, 10);
    meter->LeftUp();
    EXPECT_TRUE(meter->IsInverted());
    EXPECT_EQ(meter->GetValue(), 17);
    auto posted = Posted(EVT_ORG_ENCLOSURE_REVERSE);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, OrgCmd::EnclosureMeter(2));
    EXPECT_EQ(posted[0].value, 1); // the new direction

    // A double click comes as a press and a double-click event: two flips.
    receiver.calls.clear();
    meter->LeftDown(W - 75, 10);
    meter->LeftUp();
    meter->LeftDClick(W - 75, 10);
    EXPECT_TRUE(meter->IsInverted());
    EXPECT_EQ(Posted(EVT_ORG_ENCLOSURE_REVERSE).size(), 2u);

    // Elsewhere on the scale a press does nothing.
    receiver.calls.clear();
    meter->LeftDown(W - 30, 10);
    EXPECT_TRUE(meter->IsInverted());
    EXPECT_TRUE(Posted(EVT_ORG_ENCLOSURE_REVERSE).empty());
}

TEST_F(MeterGui, OneTimerForAllMetersGoesWithTheLast)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_EQ(OrgMeterBase::Timer(), nullptr);
    OrgMeter* first = Make(OrgMeter::Crescendo);
    wxTimer* timer = OrgMeterBase::Timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 50);
    EXPECT_TRUE(meter_images::Images().pointerUp.IsOk());
    OrgMeter* second = Make(OrgMeter::Enclosure, OrgCmd::EnclosureMeterFirst);
    EXPECT_EQ(OrgMeterBase::Timer(), timer);
    EXPECT_EQ(OrgMeterBase::First(), second);

    // A meter destroyed while the timer runs is never ticked again.
    second->Destroy();
    EXPECT_EQ(OrgMeterBase::First(), first);
    EXPECT_EQ(first->Next(), nullptr);
    OrgMeterBase::TickAll();
    first->Destroy();
    EXPECT_EQ(OrgMeterBase::Timer(), nullptr);
    EXPECT_EQ(OrgMeterBase::First(), nullptr);
}

} // namespace
