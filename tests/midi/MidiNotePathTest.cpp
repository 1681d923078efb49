/*
 * Tests the note path and the control fan-out. ProcessMidiNoteInCallback turns a packed word into
 * held keys on the manuals bound to its MIDI input, and DispatchMidiToControls offers one decoded
 * message to stops, pistons and tremulants. ResetMidiControls switches the MIDI-driven state off
 * again. The fixture's organ has manuals 1..3, 61 keys each from note 36, with manual m on input
 * m. Held(m) lists the key indexes whose held bit is set.
 */
#include "MidiTestSupport.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "foundation/MidiCriticalSection.h"
#include "midi/MidiNotePath.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgDrawstop.h"
#include "model/OrgRedrawSink.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "support/RecordingRedrawSink.h"

namespace {

class NotePathTest : public MidiWorld {
protected:
    // The callback is called with MidiLock held, the same lock KeysWhere takes when it reads the
    // keys.
    void Play(unsigned word)
    {
        MidiLock lock;
        ProcessMidiNoteInCallback(word);
    }
};

TEST_F(NotePathTest, ManualInputsPlayTheirManuals)
{
    struct Case {
        const char* what;
        // BindManualInput stores into function word 7 + input, so input 3 is function 10; the code
        // is status << 8 | shift byte.
        int code;      // event code of function 10 (manual input 3)
        int transpose;
        bool accepted;
        std::vector<unsigned> words;
        std::vector<int> held; // key indexes of manual 3 afterwards
    };
    // Key index = note - 36 + transpose + shift. Note 0x24 (36) with transpose 2 gives index 2,
    // and note 35 is below Min 36 and is dropped. For note 0x30 (48, index 12), shift byte 128
    // gives 0, byte 140 gives 12 and byte 12 gives 24. A controller-bound input plays keys, but
    // program change, channel pressure, poly pressure and pitch bend do not. With organSounding
    // false, nothing is accepted.
    const Case cases[] = {
        {"in range, transposed", 0x9200, 2, true, {0x402492}, {2}},
        {"below Min", 0x9200, 2, true, {0x402392}, {}},
        {"byte 128: octave down", 0x9280, 0, true, {0x403092}, {0}},
        {"byte 140: as is", 0x928C, 0, true, {0x403092}, {12}},
        {"byte 12: octave up", 0x920C, 0, true, {0x403092}, {24}},
        {"channel 16 off releases on", 0x9F00, 0, true, {0x40309F, 0x00308F}, {}},
        {"channel 16 on", 0x9F00, 0, true, {0x40309F}, {12}},
        {"not accepted", 0x9200, 0, false, {0x403092}, {}},
        {"controller input", 0xB200, 0, true, {0x4030B2}, {12}},
        {"program change", 0xC200, 0, true, {0x0030C2}, {}},
        {"channel pressure", 0xD200, 0, true, {0x0030D2}, {}},
        {"poly pressure", 0xA200, 0, true, {0x4030A2}, {}},
        {"pitch bend", 0xE200, 0, true, {0x4030E2}, {}},
    };
    // Min and Max apply to function 10 only, and they stay the same for every case.
    g_orgConfig->SetMidiMin(10, 36);
    g_orgConfig->SetMidiMax(10, 96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys are cleared before each case, but transpose and organSounding are set anew in each
        // case, so no state carries over.
        for (int m = 1; m <= 3; ++m)
            organ->Manuals[m].ResetKeyStates();
        BindManualInput(3, c.code);
        sound->transpose = c.transpose;
        sound->organSounding = c.accepted;
        for (unsigned word : c.words)
            Play(word);
        EXPECT_EQ(Held(3), c.held);
        // Manuals 1 and 2 listen on other inputs, so a message on input 3 must not touch them.
        EXPECT_TRUE(Held(1).empty());
        EXPECT_TRUE(Held(2).empty());
    }
}

TEST_F(NotePathTest, OneMessagePlaysEveryDisplayedManualOnItsInput)
{
    // All three manuals now share input 3. Note 0x3C (60) is index 24 on manual 1 and manual 3,
    // while manual 2 is skipped because it is not displayed.
    organ->Manuals[1].midiInput = 3;
    organ->Manuals[2].midiInput = 3;
    organ->Manuals[2].displayed = false;
    BindManualInput(3, 0x9200);
    Play(0x403C92);
    EXPECT_EQ(Held(1), std::vector<int>{24});
    EXPECT_TRUE(Held(2).empty()) << "not displayed";
    EXPECT_EQ(Held(3), std::vector<int>{24});
}

TEST_F(NotePathTest, AllNotesOffReleasesByKeyIndexOnMatchingInputs)
{
    // A short octave is set, yet the release below still clears the stored key indexes 0, 4 and 30
    // as they stand.
    g_orgConfig->SetShortOctave(2);
    // Controller 123 (All Notes Off) arrives on channel 2 (0xB1). It releases the keys whenever
    // the input's bound status is on the same channel, whatever the message kind (0x81, 0x91,
    // 0xA1, 0xB1), but not when it is bound to 0x92 on channel 3.
    const int statuses[] = {0x81, 0x91, 0xA1, 0xB1, 0x92};
    for (int status : statuses) {
        SCOPED_TRACE(status);
        organ->Manuals[1].ResetKeyStates();
        for (int k : {0, 4, 30})
            organ->Manuals[1].keyStates[k] |= 1;
        BindManualInput(1, status << 8);
        Play(0x007BB1);
        const bool released = status != 0x92;
        EXPECT_EQ(Held(1), released ? std::vector<int>{} : (std::vector<int>{0, 4, 30}));
    }
    // All Sound Off does the same.
    organ->Manuals[1].keyStates[7] |= 1;
    BindManualInput(1, 0x9100);
    // Controller 120 (All Sound Off) on channel 2 releases key 7 in the same way.
    Play(0x0078B1);
    EXPECT_TRUE(Held(1).empty());
}

// A piston that counts its operations.
class CountingPiston : public OrgPiston {
public:
    void Operate(int) override { ++operated; }
    int operated = 0;
};

// One decoded message as DispatchMidiToControls takes it. The channel is 1-based (status 0x92 is
// channel 3), and channel 0 is the command-channel pass.
struct Message {
    int channel;
    int status;
    int number;
    int value; // MidiNoValue for two-byte messages
};

class FanOutTest : public NotePathTest {
protected:
    // Adds one displayed stop on manual 1, one counting piston and tremulant number 1. Each test
    // then binds these through their own MIDI fields.
    void SetUp() override
    {
        NotePathTest::SetUp();
        auto stop = std::make_unique<OrgStop>();
        stop->manualIndex = 1;
        stop->displayed = true;
        organ->Manuals[1].stops.push_back(std::move(stop));
        auto piston = std::make_unique<CountingPiston>();
        organ->Pistons.push_back(std::move(piston));
        auto tremulant = std::make_unique<OrgTremulant>();
        tremulant->number = 1;
        organ->Tremulants.push_back(std::move(tremulant));
    }
    void TearDown() override
    {
        // ConsoleLocked is global, so it is cleared here in case a failed assertion left a locked
        // case behind for later tests.
        ConsoleLocked = false;
        NotePathTest::TearDown();
    }
    OrgStop& Stop() { return *organ->Manuals[1].stops[0]; }
    CountingPiston& Piston() { return static_cast<CountingPiston&>(*organ->Pistons[0]); }
};

TEST_F(FanOutTest, StopBindingsFollowTheDrawstopRule)
{
    struct Step {
        Message message;
        bool on; // the stop's state afterwards
    };
    struct Case {
        const char* what;
        int type, key, key2, channel;
        bool locked;
        std::vector<Step> steps;
    };
    // With a single key (key2 255), the stop follows the key: on at a press, still on at a repeat,
    // off at value 0. With a second key, the first key sets it on and the second sets it off, and
    // releases do nothing. When key2 equals key, or for a program change, each matching message
    // toggles the stop. A stop on channel 0 reacts only to the command pass (channel 0). A stop
    // bound to channel 5 ignores that pass, even for status 0x94.
    const Case cases[] = {
        {"latching note", 0x90, 60, 255, 3, false,
         {{{3, 0x92, 60, 64}, true}, {{3, 0x92, 60, 64}, true}, {{3, 0x92, 60, 0}, false}}},
        {"other channel", 0x90, 60, 255, 3, false, {{{4, 0x93, 60, 64}, false}}},
        {"second key", 0x90, 60, 62, 3, false,
         {{{3, 0x92, 60, 64}, true}, {{3, 0x92, 60, 0}, true}, {{3, 0x92, 62, 64}, false},
          {{3, 0x92, 62, 0}, false}}},
        {"same key twice toggles", 0x90, 60, 60, 3, false,
         {{{3, 0x92, 60, 64}, true}, {{3, 0x92, 60, 64}, false}, {{3, 0x92, 60, 64}, true}}},
        {"program change toggles", 0xC0, 5, 255, 3, false,
         {{{3, 0xC2, 5, MidiNoValue}, true}, {{3, 0xC2, 5, MidiNoValue}, false},
          {{3, 0xC2, 6, MidiNoValue}, false}}},
        {"locked console", 0x90, 60, 255, 3, true, {{{3, 0x92, 60, 64}, false}}},
        {"command channel", 0x90, 60, 255, 0, false,
         {{{3, 0x92, 60, 64}, false}, {{0, 0x92, 60, 64}, true}}},
        {"own channel skips the command pass", 0x90, 60, 255, 5, false, {{{0, 0x94, 60, 64}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts off and with StatePending cleared, so the check on the locked case sees
        // only the pending bit set by its own message.
        Stop().SetState(false);
        Stop().state &= static_cast<uint8_t>(~OrgDrawstop::StatePending); // a fresh MIDI position
        Stop().midiType = static_cast<uint16_t>(c.type);
        Stop().midiKey = static_cast<int16_t>(c.key);
        Stop().midiKey2 = static_cast<int16_t>(c.key2);
        Stop().midiChannel = static_cast<int16_t>(c.channel);
        ConsoleLocked = c.locked;
        for (const Step& step : c.steps) {
            const Message& m = step.message;
            DispatchMidiToControls(m.channel, m.status, m.number, m.value);
            EXPECT_EQ(Stop().IsOnBit(), step.on) << std::hex << m.status << " " << m.number;
        }
        // On a locked console the stop stays off, but the message still moves its MIDI position
        // and sets StatePending.
        if (c.locked) {
            EXPECT_NE(Stop().state & OrgDrawstop::StatePending, 0) << "the MIDI position moved";
        }
        ConsoleLocked = false;
    }
}

TEST_F(FanOutTest, PushButtonsIgnoreTheMessageType)
{
    struct Case {
        const char* what;
        int type, key;
        Message message;
        int operated;
    };
    // A piston bound to note 36 on channel 2 fires for any message with number 36 on that channel,
    // whether note-on, controller or program change. It does not fire for a note-on with value 0
    // or for another channel.
    const Case cases[] = {
        {"its note", 0x90, 36, {2, 0x91, 36, 64}, 1},
        {"controller 36", 0x90, 36, {2, 0xB1, 36, 10}, 1},
        {"program change 36", 0x90, 36, {2, 0xC1, 36, MidiNoValue}, 1},
        {"note-off", 0x90, 36, {2, 0x91, 36, 0}, 0},
        {"other channel", 0x90, 36, {3, 0x92, 36, 64}, 0},
        {"bound program change", 0xC0, 4, {2, 0xC1, 4, MidiNoValue}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Piston().operated = 0;
        Piston().midiType = static_cast<uint16_t>(c.type);
        Piston().midiKey = static_cast<int16_t>(c.key);
        Piston().midiChannel = 2;
        DispatchMidiToControls(c.message.channel, c.message.status, c.message.number, c.message.value);
        EXPECT_EQ(Piston().operated, c.operated);
    }
}

TEST_F(FanOutTest, TremulantPeriodControllerActsWithoutItsSwitchBinding)
{
    OrgTremulant& tremulant = *organ->Tremulants[0];
    // Period and switch bindings are separate fields. The switch keeps its default binding, and
    // controller 7 on channel 3 still sets the period.
    tremulant.PeriodMidiChannel = 3;
    tremulant.PeriodMidiCtrl = 8; // controller 7
    tremulant.Period = 200;
    // Controller value 127 is the top of the range and must give MaxPeriod, while the tremulant's
    // on/off state stays unchanged.
    DispatchMidiToControls(3, 0xB2, 7, 127);
    EXPECT_EQ(tremulant.Period.Load(), OrgTremulant::MaxPeriod);
    EXPECT_FALSE(tremulant.IsOnBit());
}

TEST_F(FanOutTest, ResetSwitchesMidiStateOffAndDarkensLamps)
{
    // Builds one control of each kind and switches each on, with two lamps lit (the divisional and
    // Generals[0]) and a dark general. This shows which state the reset turns off and which it
    // leaves alone.
    auto coupler = std::make_unique<OrgCoupler>();
    coupler->manualIndex = 1;
    coupler->destinationManual = 2;
    organ->Manuals[1].couplers.push_back(std::move(coupler));
    auto divisional = std::make_unique<OrgDivisional>();
    divisional->manualIndex = 1;
    divisional->lit = true;
    organ->Manuals[1].divisionals.push_back(std::move(divisional));
    organ->DivisionalCouplers.push_back(std::make_unique<OrgDivisionalCoupler>());
    auto general = std::make_unique<OrgGeneral>();
    general->lit = true;
    organ->Generals.push_back(std::move(general));
    auto dark = std::make_unique<OrgGeneral>();
    organ->Generals.push_back(std::move(dark));
    Piston().lit = true;
    Stop().SetState(true);
    organ->Manuals[1].couplers[0]->SetState(true);
    organ->Tremulants[0]->SetState(true);
    organ->DivisionalCouplers[0]->SetState(true);
    organ->Manuals[2].keyStates[3] |= 1;

    // Created before the reset so that it records the notices the reset posts; the dark general
    // must add none, which makes exactly 2.
    RecordingRedrawSink notices; // the button notices the reset posts
    ResetMidiControls();
    EXPECT_FALSE(Stop().IsOnBit());
    EXPECT_FALSE(organ->Manuals[1].couplers[0]->IsOnBit());
    EXPECT_FALSE(organ->Tremulants[0]->IsOnBit());
    EXPECT_FALSE(organ->DivisionalCouplers[0]->IsOnBit());
    EXPECT_FALSE(organ->Manuals[1].divisionals[0]->lit);
    EXPECT_FALSE(organ->Generals[0]->lit);
    EXPECT_EQ(notices.Targets(OrgRedrawKind::ButtonChanged).size(), 2u) << "one per lamp that went dark";
    EXPECT_TRUE(Piston().lit) << "pistons stay";
    EXPECT_EQ(Held(2), std::vector<int>{3}) << "keys stay";
}

} // namespace
