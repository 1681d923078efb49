// The toolbar in the real main frame: the strip with its Setzer control, the
// program events that move its meters, the Setzer commands and the enclosure
// meters of a loaded organ.
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "app/OrgFrame.h"
#include "console/OrgSetzer.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "console/OrgMousePosition.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class FrameToolbarGui : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            GetMainFrame()->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        theOrgan = nullptr;
    }
    // The enclosure meters' directions are settings.
    TestSettings settings;
    OrgConfig& config = settings.Open();
};

TEST_F(FrameToolbarGui, StripMetersAndSetzerInTheRealFrame)
{
    PELMORA_REQUIRE_GUI();
    auto* frame = new OrgFrame(nullptr, wxID_ANY, "start");
    OrgToolbar* toolbar = GetToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->GetParent(), frame->GetPanel());
    EXPECT_EQ(toolbar->GetSize().x, frame->GetClientSize().x);
    ASSERT_NE(GetSetzer(), nullptr);
    EXPECT_EQ(GetSetzer()->GetParent(), toolbar);
    const OrgFrameMeters& meters = FrameMeters();
    ASSERT_NE(meters.volume, nullptr);
    ASSERT_NE(meters.crescendo, nullptr);
    EXPECT_EQ(meters.volume->GetMaximum(), 33);

    auto organ = std::make_unique<OrgFile>();
    theOrgan = organ.get();
    OrgSound engine;

    // Keypad plus (OrgCmd::SetzerPlus1) steps the Setzer number.
    frame->SetSetzerNumber(0, false);
    wxCommandEvent plus(wxEVT_MENU, OrgCmd::SetzerPlus1);
    frame->ProcessWindowEvent(plus);
    EXPECT_EQ(GetSetzer()->GetNumber(), 1);

    // Posted events move the meters.
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_MAIN_VOLUME, 150);
    organ->Crescendo.value = 12;
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_CRESCENDO_CHANGED);
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_AUDIO_LEVELS, 0x0A05);
    ASSERT_TRUE(PumpEventsUntil([&] { return meters.volume->GetValue2() == 10; }, 5000));
    EXPECT_EQ(organ->VolumeAdjust, 150);
    EXPECT_EQ(meters.volume->GetShowVolumeTicks(), OrgMeter::VolumeShownTicks);
    EXPECT_EQ(meters.crescendo->GetValue(), 12);
    EXPECT_EQ(meters.volume->GetValue(), 5);

    // The enclosure meters start where the fixed row ends and show the
    // enclosures' positions.
    organ->Enclosures.push_back(std::make_unique<OrgEnclosure>());
    organ->Enclosures.back()->name = "Swell";
    organ->Enclosures.back()->SetValue(127);
    organ->NumberOfEnclosures = 1;
    frame->CreateEnclosureMeters();
    auto* swell = dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(0));
    ASSERT_NE(swell, nullptr);
    EXPECT_EQ(swell->GetId(), OrgCmd::EnclosureMeterFirst);
    EXPECT_EQ(swell->GetPosition().x, toolbar->fixedEndX);
    EXPECT_EQ(swell->GetValue(), 32);

    // A reversed enclosure meter stores its direction and shows it at once.
    swell->LeftDown(swell->GetSize().x - 75, 10);
    swell->LeftUp();
    PumpEventsUntil([&] { return swell->GetValue() == 0; }, 2000);
    EXPECT_TRUE(config.GetMidiDown(2));
    EXPECT_EQ(swell->GetValue(), 0);
    EXPECT_TRUE(swell->IsInverted());

    // A load of the next organ makes the meters anew, at the same place.
    frame->CreateEnclosureMeters();
    ASSERT_NE(frame->GetEnclosureMeter(0), nullptr);
    EXPECT_EQ(frame->GetEnclosureMeter(0)->GetPosition().x, toolbar->fixedEndX);

    theOrgan = nullptr;
    frame->Destroy();
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    EXPECT_EQ(OrgMeterBase::Timer(), nullptr);
    EXPECT_EQ(GetToolbar(), nullptr);
}

// The meters' shared timer asks where the pointer is only for a held button
// (its auto-repeat pauses while the pointer is off it): an answer waits for
// the display, which a busy machine makes longer than a tick, and a tick
// that always asks keeps the program's loop from ever running out of work.
// With none held, full rounds of ticks over every meter of the real frame
// (the probe meter, newest, is ticked first) never ask; with the volume
// meter's button held, they do.
TEST_F(FrameToolbarGui, MetersAskWhereThePointerIsOnlyWhileAButtonIsHeld)
{
    PELMORA_REQUIRE_GUI();
    auto* frame = new OrgFrame(nullptr, wxID_ANY, "start");
    // A held button's tick reads the pointer in the meter's own terms.
    frame->Show();
    ASSERT_TRUE(PumpUntilShown(*frame));
    auto organ = std::make_unique<OrgFile>();
    theOrgan = organ.get();
    OrgSound engine;
    const OrgFrameMeters& meters = FrameMeters();
    ASSERT_NE(meters.volume, nullptr);

    class ProbeMeter : public OrgMeterBase {
    public:
        explicit ProbeMeter(wxWindow* parent) : OrgMeterBase(parent, wxID_ANY, wxSize(1, 1)) {}
        void Tick() override { ++ticks; }
        int ticks = 0;
    };
    auto* probe = new ProbeMeter(frame->GetPanel());
    ASSERT_EQ(OrgMeterBase::First(), probe);
    // Shared with the source, which a failed step leaves installed until
    // the next test's start puts the system's back.
    auto askedFlag = std::make_shared<bool>(false);
    bool& asked = *askedFlag;
    SetOrgMousePositionSource([askedFlag] {
        *askedFlag = true;
        return wxPoint(-100, -100);
    });
    // Two ticks of the probe: the round of the first went over every meter.
    const auto fullRound = [&] {
        const int from = probe->ticks;
        return PumpEventsUntil([&] { return probe->ticks >= from + 2; }, 20000);
    };

    ASSERT_TRUE(fullRound());
    EXPECT_FALSE(asked) << "a tick with no button held asked where the pointer is";

    meters.volume->LeftDown(meters.volume->buttonX + 5, 5);
    ASSERT_EQ(meters.volume->pressedButton, 1);
    ASSERT_TRUE(fullRound());
    EXPECT_TRUE(asked) << "the held button's repeat looks where the pointer is";
    meters.volume->LeftUp();
    asked = false;
    ASSERT_TRUE(fullRound());
    EXPECT_FALSE(asked) << "after the button was let go";

    SetOrgMousePositionSource({});
    probe->Destroy();
    theOrgan = nullptr;
}

} // namespace
