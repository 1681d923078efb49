// MIDI input reaching the real main frame: the wake-up event, the frame's
// drain and the dispatcher behind it, with the manager over the fake layer.
#include "app/OrgAppHooks.h"
#include "sound/OrgEventReceivers.h"
#include "app/OrgFrame.h"
#include "files/OrgFile.h"
#include "midi/MidiDispatch.h"
#include "midi/OrgMidi.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/FakeMidiPorts.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

using Triple = std::tuple<int, int, int>;

class MidiFrameGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        fake.AddInput("Keys");
        SetMidiPorts(&fake);
        sound = std::make_unique<OrgSound>();
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        SetMidiAnalogHandler([this](int s, int n, int v) { seen.emplace_back(s, n, v); });
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        midi.reset();
        theOrgan = nullptr;
        organ.reset();
        sound.reset();
        SetMidiPorts(nullptr);
    }
    // The frame first, as at start-up: input without a main frame is lost.
    void Start()
    {
        frame = new OrgFrame(nullptr, wxID_ANY, "midi");
        midi = std::make_unique<OrgMidi>(false);
        midi->OpenInputs();
        midi->Resume();
    }

    TestSettings settings;
    FakeMidiPorts fake;
    std::unique_ptr<OrgSound> sound;
    std::unique_ptr<OrgFile> organ;
    std::unique_ptr<OrgMidi> midi;
    OrgFrame* frame = nullptr;
    std::vector<Triple> seen; // what the dispatcher handled, in order
};

TEST_F(MidiFrameGui, BurstBeforeTheLoopRunsIsDrainedInOrderByTheFrame)
{
    PELMORA_REQUIRE_GUI();
    Start();
    std::vector<uint32_t> words;
    std::vector<Triple> expected;
    for (int i = 0; i < 200; ++i) {
        words.push_back(static_cast<uint32_t>(0xB0 | (i % 100) << 8 | (i / 100 + 1) << 16));
        expected.emplace_back(0xB0, i % 100, i / 100 + 1);
    }
    ASSERT_TRUE(fake.DeliverOnThread(0, words));
    EXPECT_TRUE(seen.empty()) << "nothing is dispatched on the input thread";
    ASSERT_TRUE(PumpEventsUntil([&] { return seen.size() >= expected.size(); }, 5000));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(midi->WaitingInputWords(), 0u);

    // The next message wakes the frame again.
    ASSERT_TRUE(fake.DeliverOnThread(0, {0x7F05B0}));
    ASSERT_TRUE(PumpEventsUntil([&] { return seen.size() == expected.size() + 1; }, 5000));
    EXPECT_EQ(seen.back(), Triple(0xB0, 5, 0x7F));
}

TEST_F(MidiFrameGui, SetzerSetKeyArmsWhileHeldThroughTheFrame)
{
    PELMORA_REQUIRE_GUI();
    SetMidiGroupWord(15, 0x9040); // "Setzer SET" on note 0x40, channel 1
    Start();
    ASSERT_TRUE(fake.DeliverOnThread(0, {0x404090}));
    ASSERT_TRUE(PumpEventsUntil([&] { return sound->setzerSetArmed.load(); }, 5000));
    // The mode follows the key: its release ends it.
    ASSERT_TRUE(fake.DeliverOnThread(0, {0x004080}));
    ASSERT_TRUE(PumpEventsUntil([&] { return !sound->setzerSetArmed.load(); }, 5000));
}

// The program's manager over the system's MIDI layer, as at start-up on a
// machine without MIDI devices or a JACK server: it starts with whatever it
// finds, its drain hook reaches it, and the stop leaves nothing behind.
TEST(ProgramMidiGui, StartsAndStopsOverTheSystemsLayer)
{
    PELMORA_REQUIRE_GUI();
    TestSettings settings;
    settings.Open();
    AppHooks().startMidi();
    OrgMidi* midi = theMidi.load();
    ASSERT_NE(midi, nullptr);
    EXPECT_TRUE(midi->Timer().IsRunning());
    EXPECT_LE(midi->OpenInputCount(), midi->InputCount());
    EXPECT_TRUE(midi->IsSuspended()) << "input waits for the sound to open";
    AppHooks().startMidi();
    EXPECT_EQ(theMidi.load(), midi) << "one manager";
    AppHooks().drainMidiInput();
    AppHooks().stopMidi();
    EXPECT_EQ(theMidi.load(), nullptr);
}

} // namespace
