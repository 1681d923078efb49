// The analog inputs: their settings, order texts, MIDI bits, the five MIDI
// functions they handle, the values they apply to the organ and the output
// commands they send through the real MIDI manager.
#include "sound/OrgAnalogBits.h"
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgEnclosure.h"
#include "model/OrgRedrawSink.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingReceiver.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Thirty-two characters that, as an order text, map pattern p to level p (the order test reads
// back 0, 1, 2 and 31).
constexpr char Identity[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";

// The main frame's part: fine tune (which reaches the sound, as the real
// frame's does) and the enclosure meters.
class FineTuneFrame : public RecordingFrameLink {
public:
    // Records the call as the base class does and also applies the cents to the sound, so a later
    // fine-tune value compares against what was set.
    void SetFineTune(int cents) override
    {
        RecordingFrameLink::SetFineTune(cents);
        SetFineTuneCents(cents);
    }
};

class AnalogBitsTest : public ::testing::Test {
protected:
    // The settings are opened before OrgSound is built, so the analog bits read the test store.
    // Both receivers are registered so that posted events get recorded.
    void SetUp() override
    {
        config = &settings.Open();
        RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
        RegisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
        SetRedrawSink(&PanelRedrawSink());
        sound = std::make_unique<OrgSound>();
    }
    // theOrgan is cleared before the organ it points to is freed, and the fine tune goes back to
    // 0, so the next test starts from a neutral state.
    void TearDown() override
    {
        UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
        UnregisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
        SetRedrawSink(nullptr);
        theOrgan = nullptr;
        organ.reset();
        sound.reset();
        SetFineTuneCents(0);
    }

    OrgAnalogBits& Bits() { return sound->analogBits; }

    // Creates the organ lazily and publishes it as theOrgan. A test that never calls this runs
    // with no organ, which several cases rely on.
    OrgFile& Organ()
    {
        if (!organ) {
            organ = std::make_unique<OrgFile>();
            theOrgan = organ.get();
        }
        return *organ;
    }

    // Enclosures are numbered from 1 in the order they are added and start at full value 127.
    // NumberOfEnclosures is kept equal to the vector's size.
    OrgEnclosure& AddEnclosure(int input)
    {
        auto enclosure = std::make_unique<OrgEnclosure>();
        enclosure->number = static_cast<int>(Organ().Enclosures.size()) + 1;
        enclosure->midiInputNumber = static_cast<int16_t>(input);
        enclosure->value = 127;
        Organ().Enclosures.push_back(std::move(enclosure));
        Organ().NumberOfEnclosures = static_cast<int16_t>(Organ().Enclosures.size());
        return *Organ().Enclosures.back();
    }

    // The events that reached the main frame since the last call: type, int.
    std::vector<std::pair<wxEventType, int>> FrameEvents()
    {
        // Posts are queued rather than run, so they are delivered before the recorded calls are
        // read. Clearing the calls makes each read return only new events.
        DeliverPendingEvents();
        std::vector<std::pair<wxEventType, int>> events;
        for (const auto& call : frame.calls)
            events.emplace_back(call.type, call.value);
        frame.calls.clear();
        return events;
    }
    // Same as FrameEvents for the console panel, but it returns the control that each notice
    // carried.
    std::vector<OrgControl*> PanelNotices()
    {
        DeliverPendingEvents();
        std::vector<OrgControl*> targets;
        for (const auto& call : panel.calls)
            targets.push_back(call.target);
        panel.calls.clear();
        return targets;
    }

    TestSettings settings;
    OrgConfig* config = nullptr;
    RecordingReceiver frame;
    RecordingReceiver panel;
    std::unique_ptr<OrgSound> sound;
    std::unique_ptr<OrgFile> organ;
};

// --- Settings -------------------------------------------------------------

TEST_F(AnalogBitsTest, SettingsAreWrittenOnlyWhenChangedAndReadBackByTheNextRun)
{
    // Every bit, order entry and out command gets a distinct value, so the reload comparison below
    // catches any field that is lost or mixed up. (p + i) % 33 also produces 32, the no-level
    // entry.
    for (int i = 0; i < OrgAnalogBits::InputCount; ++i) {
        for (int b = 0; b < OrgAnalogBits::BitCount; ++b)
            Bits().SetBitEvent(i, b, 0x9000 + i * 16 + b);
        for (int p = 0; p < OrgAnalogBits::LevelCount; ++p) {
            Bits().SetOrder(i, p, (p + i) % 33);
            // High byte (p % 18), low byte i * 10 + p; for example, input 5, level 9 gives 9 << 8
            // | 59.
            Bits().SetOutCmd(i, p, (p % 18) << 8 | (i * 10 + p));
        }
    }
    // Only writes made after the fill are inspected.
    auto& store = settings.Store();
    store.ClearLog();
    Bits().SetBitEvent(3, 2, 0x9000 + 3 * 16 + 2);
    Bits().SetOrder(4, 7, (7 + 4) % 33);
    Bits().SetOutCmd(5, 9, (9 % 18) << 8 | (5 * 10 + 9));
    EXPECT_TRUE(store.changes.empty()) << "unchanged values write nothing";

    // A changed bit writes exactly one key, holding the event as a decimal number.
    Bits().SetBitEvent(3, 2, 0xB007);
    ASSERT_EQ(store.changes.size(), 1u);
    EXPECT_EQ(store.changes[0].key, "MIDI/Analog3Bit2");
    EXPECT_EQ(store.changes[0].value, wxString::Format("%d", 0xB007));
    store.ClearLog();

    // Out of range: nothing changes, getters give 0 and "".
    Bits().SetBitEvent(9, 0, 1);
    // Input 9, bit 5 and level 32 all lie outside the tables.
    Bits().SetBitEvent(0, 5, 1);
    Bits().SetOrder(-1, 0, 3);
    Bits().SetOrder(0, 32, 3);
    Bits().SetOutCmd(0, 32, 0x345);
    Bits().SetOutCmd(9, 0, 0x345);
    EXPECT_TRUE(store.changes.empty());
    EXPECT_EQ(Bits().GetBitEvent(9, 0), 0);
    EXPECT_EQ(Bits().GetBitEvent(0, -1), 0);
    EXPECT_EQ(Bits().GetOrder(0, 32), 0);
    EXPECT_EQ(Bits().GetOutCmd(-1, 0), 0);
    EXPECT_EQ(Bits().GetOrderText(9), "");

    // A batch holds the order writes until its end writes the whole text.
    Bits().BeginUpdate();
    Bits().SetOrder(6, 0, 31);
    // Level 40 is beyond the alphabet. The written text therefore starts "V" for level 31
    // (Identity[31]) and then "x" for this entry.
    Bits().SetOrder(6, 1, 40);
    EXPECT_TRUE(store.changes.empty());
    Bits().EndUpdate(6);
    ASSERT_EQ(store.changes.size(), 1u);
    EXPECT_EQ(store.changes[0].key, "MIDI/AnalogOrder6");
    EXPECT_EQ(store.changes[0].value, Bits().GetOrderText(6));
    EXPECT_EQ(Bits().GetOrderText(6).substr(0, 2), "Vx");
    store.ClearLog();
    Bits().BeginUpdate();
    Bits().EndUpdate(2);
    ASSERT_EQ(store.changes.size(), 1u) << "the end writes even an unchanged text";
    EXPECT_EQ(store.changes[0].key, "MIDI/AnalogOrder2");

    std::vector<int> before;
    for (int i = 0; i < OrgAnalogBits::InputCount; ++i) {
        for (int b = 0; b < OrgAnalogBits::BitCount; ++b)
            before.push_back(Bits().GetBitEvent(i, b));
        for (int p = 0; p < OrgAnalogBits::LevelCount; ++p) {
            // Entries of 32 and more all come back as "no level".
            before.push_back(std::min(Bits().GetOrder(i, p), AnalogNoLevel));
            before.push_back(Bits().GetOutCmd(i, p));
        }
    }
    // The old OrgSound is destroyed and the store restarted before a new OrgSound is built, so the
    // values must come from the saved settings and not from memory.
    sound.reset();
    settings.Restart();
    settings.Open();
    sound = std::make_unique<OrgSound>();
    std::vector<int> after;
    for (int i = 0; i < OrgAnalogBits::InputCount; ++i) {
        for (int b = 0; b < OrgAnalogBits::BitCount; ++b)
            after.push_back(Bits().GetBitEvent(i, b));
        for (int p = 0; p < OrgAnalogBits::LevelCount; ++p) {
            after.push_back(Bits().GetOrder(i, p));
            after.push_back(Bits().GetOutCmd(i, p));
        }
    }
    EXPECT_EQ(after, before);
}

// --- Order text -----------------------------------------------------------

TEST(AnalogOrderText, ParsesAndWritesTheAlphabet)
{
    struct Case {
        const char* text;
        std::vector<int> levels; // patterns 0, 1, 2, 31
        const char* written;
    };
    // The first 32 characters name levels 0 to 31, and the last one, 'x', names "no level" (32).
    const std::string alphabet = AnalogOrderAlphabet;
    // A short or empty text fills the remaining patterns with 0. Any character outside the level
    // alphabet, lowercase included, parses as 32 and is written back as 'x'.
    const Case cases[] = {
        {Identity, {0, 1, 2, 31}, Identity},
        {"x", {32, 0, 0, 0}, "x0000000000000000000000000000000"},
        {"", {0, 0, 0, 0}, "00000000000000000000000000000000"},
        {"1a", {1, 32, 0, 0}, "1x000000000000000000000000000000"},
        {"W?v", {32, 32, 32, 0}, "xxx00000000000000000000000000000"},
    };
    EXPECT_EQ(alphabet.substr(0, 32), Identity);
    EXPECT_EQ(alphabet.back(), 'x');
    for (const Case& c : cases) {
        // The parse must fill all 32 entries, since index 31 is read even for "".
        uint8_t order[32];
        ParseAnalogOrder(c.text, order);
        EXPECT_EQ((std::vector<int>{order[0], order[1], order[2], order[31]}), c.levels) << c.text;
        EXPECT_EQ(AnalogOrderText(order), c.written) << c.text;
    }
}

// --- Bits -----------------------------------------------------------------

TEST_F(AnalogBitsTest, BitsSelectLevelsThroughTheOrder)
{
    // The order is put into the config and the sound rebuilt, because OrgSound reads it at
    // construction. Input 8 then maps each pattern to the same level.
    config->SetMidiAnalogOrder(8, Identity);
    sound.reset();
    sound = std::make_unique<OrgSound>();
    // Bits 0 to 4 of input 8 are bound to Note On for notes 0x40 to 0x44.
    for (int b = 0; b < 5; ++b)
        Bits().SetBitEvent(8, b, 0x9040 + b);

    // Bit 0 on gives pattern 1, hence level 1. The values in this test fit round(level × 127 /
    // 31): level 1 gives 4, and level 16 gives 66.
    Bits().HandleMidiEvent(0x90, 0x40, 100);
    EXPECT_EQ(Bits().GetBitPattern(8), 1);
    EXPECT_EQ(Bits().GetInputValue(8), 4);
    for (int b = 1; b < 5; ++b)
        Bits().HandleMidiEvent(0x90, 0x40 + b, 1);
    EXPECT_EQ(Bits().GetInputValue(8), 127);
    FrameEvents();

    // The same state again changes nothing and posts nothing.
    Bits().HandleMidiEvent(0x90, 0x43, 50);
    EXPECT_EQ(Bits().GetInputValue(8), 127);
    EXPECT_TRUE(FrameEvents().empty());

    // Note Off arrives as value 0; with the down flag the levels turn over.
    config->SetMidiDown(47, true);
    for (int b = 1; b < 5; ++b)
        Bits().HandleMidiEvent(0x90, 0x40 + b, 0);
    EXPECT_EQ(Bits().GetInputValue(8), 123);
    for (int b = 1; b < 5; ++b)
        Bits().HandleMidiEvent(0x90, 0x40 + b, 9);
    EXPECT_EQ(Bits().GetInputValue(8), 0);
    // Input 8 is the fine tune, and value 0 posts -64.
    EXPECT_EQ(FrameEvents().back(), std::make_pair(wxEventType(EVT_ORG_FINETUNE), -64));

    // A pattern without a level only changes the stored pattern.
    Bits().SetOrder(8, 0, 32);
    for (int b = 0; b < 4; ++b)
        Bits().HandleMidiEvent(0x90, 0x40 + b, 0);
    EXPECT_EQ(Bits().GetInputValue(8), 127 - 66); // pattern 16
    FrameEvents();
    Bits().HandleMidiEvent(0x90, 0x44, 0);
    EXPECT_EQ(Bits().GetBitPattern(8), 0);
    EXPECT_EQ(Bits().GetInputValue(8), 61);
    EXPECT_TRUE(FrameEvents().empty());
}

// --- Functions ------------------------------------------------------------

TEST_F(AnalogBitsTest, FunctionsThroughTheMessageHandler)
{
    FineTuneFrame tune;
    const int crescendo = 0xB001, crescOff = 0xB002, crescSet = 0x9030, volume = 0xB003,
              fineTune = 0xB004;
    // Each code's high byte is the status and its low byte the first data byte, as the split at
    // the handler call shows. Groups 27, 28, 29, 46 and 47 are the crescendo, crescendo off,
    // crescendo set, volume and fine tune.
    SetMidiGroupWord(27, crescendo);
    SetMidiGroupWord(28, crescOff);
    SetMidiGroupWord(29, crescSet);
    SetMidiGroupWord(46, volume);
    SetMidiGroupWord(47, fineTune);
    using Events = std::vector<std::pair<wxEventType, int>>;
    struct Case {
        const char* what;
        bool organ;
        bool down46;
        int step;   // crescendo step before
        int volume; // main volume before
        int code, value;
        int stepAfter;
        Events events;
        std::vector<std::string> tune;
    };
    // Value 64 maps back to the current step 16 and does nothing, while 70 moves to step 18.
    // Volume spans 20 to 200, and the down flag turns it over. Crescendo set posts an apply on
    // both press and release, even with no organ.
    const Case cases[] = {
        {"crescendo in its window", true, false, 16, 100, crescendo, 64, 16, {}, {}},
        {"crescendo moves",
         true,
         false,
         16,
         100,
         crescendo,
         70,
         18,
         {{EVT_ORG_CRESCENDO_CHANGED, 0}},
         {}},
        {"volume bottom", true, false, 0, 100, volume, 0, 0, {{EVT_ORG_MAIN_VOLUME, 20}}, {}},
        {"volume top", true, false, 0, 100, volume, 127, 0, {{EVT_ORG_MAIN_VOLUME, 200}}, {}},
        {"volume down bottom", true, true, 0, 100, volume, 0, 0, {{EVT_ORG_MAIN_VOLUME, 199}}, {}},
        {"volume down top", true, true, 0, 100, volume, 127, 0, {{EVT_ORG_MAIN_VOLUME, 20}}, {}},
        // cur = ((100 - 20) × 127 + 90) / 180 = 56
        {"volume within one", true, false, 0, 100, volume, 57, 0, {}, {}},
        {"volume beyond one", true, false, 0, 100, volume, 58, 0, {{EVT_ORG_MAIN_VOLUME, 102}}, {}},
        {"fine tune bottom", true, false, 0, 100, fineTune, 0, 0, {}, {"SetFineTune(-64)"}},
        {"fine tune top", true, false, 0, 100, fineTune, 127, 0, {}, {"SetFineTune(64)"}},
        {"fine tune equal", true, false, 0, 100, fineTune, 64, 0, {}, {}},
        {"cresc set press",
         true,
         false,
         0,
         100,
         crescSet,
         90,
         0,
         {{EVT_ORG_CRESCENDO_APPLY, 0}},
         {}},
        {"cresc set release",
         true,
         false,
         0,
         100,
         crescSet,
         0,
         0,
         {{EVT_ORG_CRESCENDO_APPLY, 0}},
         {}},
        {"cresc off", true, false, 3, 100, crescOff, 127, 3, {{EVT_ORG_CRESCENDO_CHANGED, 0}}, {}},
        {"no organ: crescendo", false, false, 0, 0, crescendo, 127, 0, {}, {}},
        {"no organ: volume", false, false, 0, 0, volume, 0, 0, {}, {}},
        {"no organ: cresc off", false, false, 0, 0, crescOff, 127, 0, {}, {}},
        {"no organ: cresc set",
         false,
         false,
         0,
         0,
         crescSet,
         1,
         0,
         {{EVT_ORG_CRESCENDO_APPLY, 0}},
         {}},
        {"no organ: fine tune", false, false, 0, 0, fineTune, 0, 0, {}, {"SetFineTune(-64)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The organ is dropped before every case, so no-organ cases see none and organ cases start
        // fresh through Organ().
        theOrgan = nullptr;
        organ.reset();
        if (c.organ) {
            Organ().Crescendo.value = c.step;
            Organ().VolumeAdjust = c.volume;
        }
        config->SetMidiDown(46, c.down46);
        // The tune starts at 30 cents except in the "equal" case. There it is 0, so the centre
        // value 64 matches and nothing is sent, while every other fine-tune value differs from the
        // current tune.
        SetFineTuneCents(c.code == fineTune && c.value == 64 ? 0 : 30);
        tune.calls.clear();
        // Drains anything left from the previous case.
        FrameEvents();
        Bits().HandleMidiEvent(c.code >> 8, c.code & 0xFF, c.value);
        EXPECT_EQ(FrameEvents(), c.events);
        EXPECT_EQ(tune.calls, c.tune);
        if (c.organ)
            EXPECT_EQ(organ->Crescendo.value, c.stepAfter);
    }

    // While the crescendo change waits, further moves post nothing; Cresc-off
    // follows the value.
    Organ().Crescendo.value = 0;
    // 127 posts the crescendo change. The move to 20 then sets step 5 without a second post while
    // the change is still pending.
    Bits().HandleMidiEvent(0xB0, 0x01, 127);
    Bits().HandleMidiEvent(0xB0, 0x01, 20);
    // Crescendo off follows its value: any nonzero value sets CrescendoOut, and 0 clears it.
    Bits().HandleMidiEvent(0xB0, 0x02, 1);
    EXPECT_EQ(organ->Crescendo.value, 5);
    EXPECT_TRUE(organ->CrescendoOut);
    EXPECT_EQ(FrameEvents(), (Events{{EVT_ORG_CRESCENDO_CHANGED, 0}}));
    Bits().HandleMidiEvent(0xB0, 0x02, 0);
    EXPECT_FALSE(organ->CrescendoOut);
}

// --- Inputs ---------------------------------------------------------------

TEST_F(AnalogBitsTest, EnclosuresOnOneInputMoveTogether)
{
    // Enclosures whose MIDI input number is 3 follow analog input 4. The one on input 2 is not
    // touched and stays at 127.
    SetMidiGroupWord(4, 0xB007); // "Encl. 3"
    OrgEnclosure& a = AddEnclosure(3);
    OrgEnclosure& other = AddEnclosure(2);
    OrgEnclosure& b = AddEnclosure(3);
    PanelNotices();

    Bits().SetInputValue(4, 40, true);
    EXPECT_EQ(a.GetPosition(), 40);
    EXPECT_EQ(b.GetPosition(), 40);
    EXPECT_EQ(other.GetPosition(), 127);
    // One notice per moved enclosure, in organ order.
    EXPECT_EQ(PanelNotices(), (std::vector<OrgControl*>{&a, &b}));

    // A console move of either one moves the other.
    b.SetValue(90);
    EXPECT_EQ(a.GetPosition(), 90);
    EXPECT_EQ(Bits().GetInputValue(4), 90);
    EXPECT_EQ(PanelNotices(), (std::vector<OrgControl*>{&a, &b}));

    // post false stores the value and posts nothing.
    Bits().SetInputValue(4, 10, false);
    EXPECT_EQ(a.GetPosition(), 10);
    EXPECT_TRUE(PanelNotices().empty());

    // With no organ the value is kept and nothing is touched.
    theOrgan = nullptr;
    Bits().SetInputValue(4, 70, true);
    Bits().SetInputValue(0, 64, true);
    EXPECT_EQ(Bits().GetInputValue(4), 70);
    EXPECT_EQ(Bits().GetInputValue(0), 64);
    EXPECT_TRUE(PanelNotices().empty());
    EXPECT_TRUE(FrameEvents().empty());
}

TEST_F(AnalogBitsTest, VolumeAndFineTuneInputsPostTheirValues)
{
    using Events = std::vector<std::pair<wxEventType, int>>;
    // Input 1 is the main volume: 0 posts 20, 127 posts 199 and 128 posts 200. Input 8 is the fine
    // tune, running from -64 to 63. The call with post false stores 50 and posts nothing.
    Bits().SetInputValue(1, 0, true);
    Bits().SetInputValue(1, 127, true);
    Bits().SetInputValue(1, 128, true);
    Bits().SetInputValue(8, 0, true);
    Bits().SetInputValue(8, 127, true);
    Bits().SetInputValue(1, 50, false);
    EXPECT_EQ(FrameEvents(), (Events{{EVT_ORG_MAIN_VOLUME, 20},
                                     {EVT_ORG_MAIN_VOLUME, 199},
                                     {EVT_ORG_MAIN_VOLUME, 200},
                                     {EVT_ORG_FINETUNE, -64},
                                     {EVT_ORG_FINETUNE, 63}}));
    EXPECT_EQ(Bits().GetInputValue(1), 50);
    // The meter's loudest volumes hold the top value instead of wrapping.
    Bits().SetInputValue(1, (500 * 127 - 2450) / 180, false);
    EXPECT_EQ(Bits().GetInputValue(1), 255);
}

TEST_F(AnalogBitsTest, CrescendoStepsReachInputZero)
{
    // Step 5 appears on input 0 as 20. Step 40 is held at 32, which appears as 128.
    Organ().StepCrescendo(5);
    EXPECT_EQ(Bits().GetInputValue(0), 20);
    EXPECT_EQ(organ->Crescendo.value, 5);
    Organ().StepCrescendo(40);
    EXPECT_EQ(Bits().GetInputValue(0), 128);
    EXPECT_EQ(organ->Crescendo.value, 32);
    using Events = std::vector<std::pair<wxEventType, int>>;
    // The second step change posts nothing, because the first change is still waiting.
    EXPECT_EQ(FrameEvents(), (Events{{EVT_ORG_CRESCENDO_CHANGED, 0}})) << "once while pending";
}

// --- Output commands ------------------------------------------------------

class AnalogOutputTest : public AnalogBitsTest {
protected:
    using Message = FakeMidiOutput::Message;
    // Collects every message the output sends, so each case can compare them and then clear.
    FakeMidiOutput out;
};

TEST_F(AnalogOutputTest, LevelChangesSendTheCommandsBetween)
{
    // Command channel 17 sends on the default channel, here status 0x90 + 9, as the lambda below
    // encodes.
    config->SetDefaultFBChannel(9);
    for (int g = 0; g < 32; ++g)
        Bits().SetOutCmd(1, g, (g % 18 == 0 ? 1 : g % 18) << 8 | (g + 10));
    Bits().SetOutCmd(1, 7, 0);      // no command
    Bits().SetOutCmd(1, 6, 0x00FF); // below 256: no command either
    // Level g's command: channel 1..17 cycling, note g + 10.
    auto command = [](int g, int velocity) -> Message {
        const int c = g % 18 == 0 ? 1 : g % 18;
        return {0x90 + (c == 17 ? 9 : c - 1), g + 10, velocity};
    };
    struct Case {
        int value;
        std::vector<int> levels;
        int velocity;
    };
    // Values map to levels 12 → 3, 20 → 5, 13 → 3, 14 → 3 and 128 → 31. Moving up sends each level
    // from the old one through the new one at velocity 64. Moving down sends them in reverse at
    // velocity 0. Levels 6 and 7, which have no command, are skipped.
    const Case cases[] = {
        {12, {0, 1, 2, 3}, 64},
        {20, {3, 4, 5}, 64},
        {13, {5, 4, 3}, 0},
        {14, {}, 0}, // the same level: nothing, and 13 stays the sent value
        {128,
         {3,  4,  5,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
          19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         64},
    };
    for (const Case& c : cases) {
        Bits().SetInputValue(1, c.value, false);
        Bits().SendOutCommands(1);
        std::vector<Message> expected;
        for (int g : c.levels)
            expected.push_back(command(g, c.velocity));
        EXPECT_EQ(out.Sent(), expected) << c.value;
        out.Clear();
    }
}

// Every third level has no command. A move from 0 to 128 sends all the others on channel 1 in
// ascending order.
TEST_F(AnalogOutputTest, FromZeroToTheTopSendsEveryLevel)
{
    for (int g = 0; g < 32; ++g)
        Bits().SetOutCmd(0, g, g % 3 == 0 ? 0 : 1 << 8 | g);
    Bits().SetInputValue(0, 128, false);
    Bits().SendOutCommands(0);
    std::vector<Message> expected;
    for (int g = 0; g < 32; ++g)
        if (g % 3 != 0)
            expected.push_back({0x90, g, 64});
    EXPECT_EQ(out.Sent(), expected);
}

TEST_F(AnalogOutputTest, EventsChooseTheirInput)
{
    FineTuneFrame meters;
    // Input i's level-1 command is note 60 on channel i + 1, so the status of a sent message shows
    // which input the event chose.
    for (int i = 0; i < 9; ++i)
        Bits().SetOutCmd(i, 1, (i + 1) << 8 | 60);
    // Value 4 is level 1, stored without posting; the event then decides which input's commands go
    // out.
    auto send = [&](wxEventType type, int input) {
        Bits().SetInputValue(input, 4, false);
        OrgEvent event(type, 0);
        Bits().SendOutCommandsForEvent(event);
        const std::vector<Message> sent = out.Sent();
        out.Clear();
        return sent;
    };
    // No organ: the crescendo sends nothing.
    EXPECT_TRUE(send(EVT_ORG_CRESCENDO_CHANGED, 0).empty());
    // The main volume event uses input 1.
    EXPECT_EQ(send(EVT_ORG_MAIN_VOLUME, 1), (std::vector<Message>{{0x91, 60, 64}}));
    EXPECT_TRUE(send(EVT_ORG_FINETUNE, 8).empty());
    out.Clear();

    // With an apply pending, the crescendo event sends input 0's command and clears the pending
    // flag.
    Organ().CrescendoApplyPending = true;
    EXPECT_EQ(send(EVT_ORG_CRESCENDO_CHANGED, 0), (std::vector<Message>{{0x90, 60, 64}}));
    EXPECT_FALSE(organ->CrescendoApplyPending) << "the stops were re-evaluated";
    out.Clear();

    OrgEnclosure& enclosure = AddEnclosure(6);
    // The enclosure on MIDI input 6 selects input 7, so its command goes out as 0x97.
    Bits().SetInputValue(7, 4, false);
    OrgNoticeEvent event(
        OrgRedrawNotice(OrgRedrawKind::EnclosureChanged, &enclosure, enclosure.Life()));
    event.SetEventType(EVT_ORG_ENCLOSURE_CHANGED);
    Bits().SendOutCommandsForEvent(event);
    EXPECT_EQ(out.Sent(), (std::vector<Message>{{0x97, 60, 64}}));
    // The enclosure event also asks the frame to update its enclosure meters.
    EXPECT_EQ(meters.calls, (std::vector<std::string>{"UpdateEnclosureMeters"}));
}

} // namespace
