/*
 * Drives OrgManual's key path through the KeyPathTest fixture. Press, Release and SetKeyState play
 * notes, and each test reads the per-key state counters, the pipe calls the engine recorded and
 * the MIDI messages echoed. Note 60 lands on key index 24, so the first note is 36. A key held
 * directly has state 1, a key held through a coupler has state 2, and a key held both ways has
 * state 3. The cases cover repeated and stray events, couplers and unison off, the short octave,
 * the echo's channel, note and range, the Panic's ResetKeyStates, sostenuto, visibility, tremulant
 * renumbering and a run on two threads.
 */
#include "KeyPathTestSupport.h"
#include "ModelTestDoubles.h"

#include "foundation/OrgConfig.h"
#include "foundation/MidiCriticalSection.h"
#include "combination/OrgRegSet.h"
#include "model/OrgControlHooks.h"
#include "model/SostenutoCpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>

using namespace key_doubles;

namespace {

class OrgManualKeys : public KeyPathTest {
protected:
    // name labels the SCOPED_TRACE, and press and letGo each start and end manual I's middle C in
    // one way.
    struct KeyWay {
        const char* name;
        std::function<void()> press, letGo;
    };
    // The ways manual I's middle C is played and ended: pressed there or
    // through a coupler from manual II, let go or reset by the Panic.
    std::vector<KeyWay> WaysToPlayMiddleC()
    {
        return {
            {"released", [this] { Press(1, 60); }, [this] { Release(1, 60); }},
            {"reset", [this] { Press(1, 60); }, [this] { Man(1).ResetKeyStates(); }},
            {"released on the coupled manual", [this] { Press(2, 60); },
             [this] { Release(2, 60); }},
            {"reset on the coupled manual", [this] { Press(2, 60); },
             [this] {
                 Man(1).ResetKeyStates();
                 Man(2).ResetKeyStates();
             }},
        };
    }
};

// Lists the key indices whose state is nonzero, so a check that nothing is held compares the
// result with an empty vector.
std::vector<int> HeldKeys(const OrgManual& manual)
{
    std::vector<int> keys;
    for (int i = 0; i < OrgManual::KeyCount; ++i)
        if (manual.keyStates[i] != 0)
            keys.push_back(i);
    return keys;
}

TEST_F(OrgManualKeys, RepeatedPressAndStrayReleaseChangeNothing)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    // In output word 0x0200 | 36, the high byte gives channel 2 and status 0x92, and key 24 echoes
    // 36 + 24 = 60.
    SetManualMidiOutWord(1, 0x0200 | 36); // channel 2 (from 0), key 0 sends note 36
    Press(1, 60);
    // A second press of a held key must start no pipe and send no echo, and a release of key 61,
    // which was never pressed, must change nothing.
    Press(1, 60);
    Release(1, 61);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 24, 100}}));
    EXPECT_EQ(midi.Sent(), (std::vector<MidiMessage>{{0x92, 60, 100}}));
    EXPECT_EQ(Man(1).keyStates[24], 1);
    EXPECT_EQ(Man(1).keyStates[25], 0);

    Release(1, 60);
    // Releasing a key that is already up must neither stop the pipe again nor send a second
    // note-off.
    Release(1, 60);
    EXPECT_EQ(engine.Calls().back(), (PipeCall{&stop, 24, 0}));
    EXPECT_EQ(engine.Calls().size(), 2u);
    EXPECT_EQ(midi.Sent().back(), (MidiMessage{0x92, 60, 0}));
    EXPECT_EQ(midi.Sent().size(), 2u);
}

TEST_F(OrgManualKeys, KeyHeldDirectlyAndCoupledSoundsOnce)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    AddCoupler(2, 1, 0).SetState(true);
    Man(2).midiInput = 2; // no output word: only manual I echoes
    SetManualMidiOutWord(1, 36);

    Press(1, 60);
    Press(2, 60);
    // The value 3 is the direct bit 1 plus the coupled bit 2, and a single pipe start and a single
    // echo cover both.
    EXPECT_EQ(Man(1).keyStates[24], 3);
    EXPECT_EQ(engine.Calls().size(), 1u);
    EXPECT_EQ(midi.Sent().size(), 1u);

    Release(1, 60); // still held through the coupler
    EXPECT_EQ(Man(1).keyStates[24], 2);
    EXPECT_EQ(engine.Calls().size(), 1u);
    EXPECT_EQ(midi.Sent().size(), 1u);

    Release(2, 60);
    EXPECT_EQ(Man(1).keyStates[24], 0);
    EXPECT_EQ(engine.Calls().back(), (PipeCall{&stop, 24, 0}));
    // Word 36 has no channel bits, which gives status 0x90.
    EXPECT_EQ(midi.Sent().back(), (MidiMessage{0x90, 60, 0}));
    EXPECT_EQ(midi.Sent().size(), 2u);
}

// The crescendo moves a coupler in or out at once, while its sounding state
// follows when the frame handles the change: a key played between the two
// is coupled by the sounding state, so that the change itself moves it by
// exactly one press or release and no coupled key stays down after its key.
TEST_F(OrgManualKeys, AKeyPlayedWhileTheCrescendoMovesACouplerLeavesNoCoupledKeyDown)
{
    OrgStop& stop = AddStop(2, 61);
    stop.SetState(true);
    OrgCoupler& coupler = AddCoupler(1, 2, 0);
    coupler.SetCrescendoStep(true, 1);
    // step sets the crescendo value, and only with update does UpdateAllSounding move the
    // coupler's sounding state, so a key can be played between the two.
    const auto step = [&](int value, bool update) {
        organ->Crescendo.value = value;
        if (update)
            organ->UpdateAllSounding();
    };
    {
        SCOPED_TRACE("the crescendo brings the coupler in as the key goes down");
        step(1, false);
        Press(1, 60);
        step(1, true);
        EXPECT_EQ(HeldKeysOf(2), std::vector<int>{24});
        Release(1, 60);
        EXPECT_TRUE(HeldKeysOf(2).empty()) << "the coupled key let go with its key";
    }
    {
        SCOPED_TRACE("the crescendo takes the coupler out as the key goes up");
        Press(1, 60);
        step(0, false);
        Release(1, 60);
        step(0, true);
        EXPECT_TRUE(HeldKeysOf(2).empty()) << "the coupled key let go with its key";
    }
    // Every pipe started in the two phases must have been released.
    EXPECT_EQ(engine.Started(), engine.Released());
}

TEST_F(OrgManualKeys, CoupledReleaseWithoutPressIsIgnored)
{
    AddStop(1, 61).SetState(true);
    OrgCoupler& coupler = AddCoupler(2, 1, 0);
    // A coupled release that arrives before any press must not push the counter below zero.
    Man(1).SetKeyState(60, 0, true, &coupler);
    Press(1, 60);
    // While the key is held directly, a coupled release finds no coupled bit, so the state stays 1
    // and there is still only one pipe call.
    Man(1).SetKeyState(60, 0, true, &coupler); // held directly, no coupled press
    EXPECT_EQ(Man(1).keyStates[24], 1);
    EXPECT_EQ(engine.Calls().size(), 1u);
}

TEST_F(OrgManualKeys, DirectNoteBeyondAccessibleKeysIsIgnoredCoupledOneSounds)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    // With accessibleKeyCount at 30, the direct note 76 is key 40, which lies beyond it, so it
    // sounds nothing. The same key arriving through the coupler sounds and gets state 2.
    Man(1).accessibleKeyCount = 30;
    OrgCoupler& coupler = AddCoupler(2, 1, 0);
    Press(1, 36 + 40);
    EXPECT_EQ(Man(1).keyStates[40], 0);
    Man(1).SetKeyState(36 + 40, 64, true, &coupler);
    EXPECT_EQ(Man(1).keyStates[40], 2);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 40, 64}}));
    Man(1).SetKeyState(36 + 61, 64, true, &coupler); // beyond logicalKeyCount
    EXPECT_EQ(engine.Calls().size(), 1u);
}

TEST_F(OrgManualKeys, ShortOctaveRemapsDirectNotes)
{
    struct Step {
        int note;
        int velocity;
    };
    struct Case {
        int mode;
        int firstMidiNote;
        bool coupled;
        std::vector<Step> steps;
        std::vector<int> held; // key indices held afterwards
        int firstEcho;         // echoed note of the first step (output word 0: key index)
    };
    // In mode 2 with first note 36, note 40 (key 4) plays key 0, 42 plays key 2, 44 plays key 4
    // and 45 keeps key 9. In mode 1, 42 and 44 move to keys 0 and 2, and 40 stays on key 4. Mode
    // 0, a coupled note, and a first note of 24 (where note 40 is key 16) remap nothing.
    const Case cases[] = {
        {2, 36, false, {{40, 90}}, {0}, 0},
        {2, 36, false, {{42, 90}}, {2}, 2},
        {2, 36, false, {{44, 90}}, {4}, 4},
        {2, 36, false, {{42, 90}, {38, 90}}, {}, 2},
        {2, 36, false, {{45, 90}}, {9}, 9},
        {1, 36, false, {{42, 90}}, {0}, 0},
        {1, 36, false, {{44, 90}}, {2}, 2},
        {1, 36, false, {{42, 90}, {36, 90}}, {}, 0},
        {1, 36, false, {{44, 90}, {39, 90}}, {2}, 2}, // 39 releases key 3, which is not held
        {1, 36, false, {{40, 90}}, {4}, 4},
        {0, 36, false, {{40, 90}}, {4}, 4},
        {2, 36, true, {{40, 90}}, {4}, 4},
        {2, 24, false, {{40, 90}}, {16}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " first " << c.firstMidiNote
                                        << " coupled " << c.coupled << " note " << c.steps[0].note);
        g_orgConfig->SetShortOctave(c.mode);
        OrgManual& manual = Man(1);
        // Each case starts with no keys held, because an earlier case can leave keys down.
        std::fill(std::begin(manual.keyStates), std::end(manual.keyStates), int16_t(0));
        manual.firstMidiNote = static_cast<int16_t>(c.firstMidiNote);
        // Output word 0x0100 echoes the key index itself on channel 1, so the first echo shows
        // which key the remap chose.
        SetManualMidiOutWord(1, 0x0100); // channel 1, key 0 sends note 0
        midi.Clear();
        OrgCoupler* via = c.coupled ? &AddCoupler(2, 1, 0) : nullptr;
        for (const Step& s : c.steps)
            manual.SetKeyState(s.note, s.velocity, c.coupled, via);
        std::vector<int> held;
        for (int key : HeldKeys(manual))
            held.push_back(key);
        EXPECT_EQ(held, c.held);
        ASSERT_FALSE(midi.Sent().empty());
        EXPECT_EQ(midi.Sent()[0], (MidiMessage{0x91, c.firstEcho, 90}));
    }
}

TEST_F(OrgManualKeys, UnisonOffSilencesOwnStopsAndEchoButCouplersStillCouple)
{
    OrgStop& own = AddStop(1, 61, "own");
    own.SetState(true);
    OrgStop& other = AddStop(2, 61, "other");
    other.SetState(true);
    OrgCoupler& unisonOff = AddCoupler(1, 1, 0);
    // A coupler from manual 1 to itself that carries FlagUnisonOff acts as unison off.
    unisonOff.couplerFlags = OrgCoupler::FlagUnisonOff;
    unisonOff.SetState(true);
    AddCoupler(1, 2, 0, 2).SetState(true);
    SetManualMidiOutWord(1, 36);
    Press(1, 60);
    EXPECT_EQ(Man(1).keyStates[24], 1);
    // Manual 2 still gets the coupled key with state 2, and only its stop sounds. Manual 1 keeps
    // its direct state 1 but starts no pipe and echoes nothing.
    EXPECT_EQ(Man(2).keyStates[24], 2);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&other, 24, 100}}));
    EXPECT_TRUE(midi.Sent().empty());
}

TEST_F(OrgManualKeys, CoupledKeyHonoursDestinationUnisonOnlyWithTheFlag)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    OrgCoupler& unisonOff = AddCoupler(1, 1, 0);
    unisonOff.couplerFlags = OrgCoupler::FlagUnisonOff;
    unisonOff.SetState(true);
    OrgCoupler& coupler = AddCoupler(2, 1, 0);
    coupler.SetState(true);

    Press(2, 60);
    // Without FlagNextUnisonInter, the coupled key ignores manual 1's unison off and sounds its
    // stop.
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 24, 100}}));
    Release(2, 60);
    engine.ClearCalls();

    coupler.couplerFlags |= OrgCoupler::FlagNextUnisonInter;
    Press(2, 60);
    // With the flag set, the key is still counted on manual 1, but it starts nothing.
    EXPECT_EQ(Man(1).keyStates[24], 2);
    EXPECT_TRUE(engine.Calls().empty());
}

TEST_F(OrgManualKeys, CoupledKeyIsNotHandedOnThroughTheDestinationsCouplers)
{
    AddCoupler(1, 2, 0).SetState(true);
    AddCoupler(2, 3, 0).SetState(true);
    AddCoupler(2, 1, 0, 2).SetState(true); // a cycle back to the source
    // Manual 2 gets the coupled key, but neither its coupler to manual 3 nor its coupler back to
    // manual 1 passes it on, so manual 1 keeps only its direct bit.
    Press(1, 60);
    EXPECT_EQ(Man(1).keyStates[24], 1);
    EXPECT_EQ(Man(2).keyStates[24], 2);
    EXPECT_EQ(Man(3).keyStates[24], 0);
}

TEST_F(OrgManualKeys, EchoOnlyWellFormedNotesInTheManualsRange)
{
    struct Case {
        int32_t word;
        int low, high;
        int note;
        bool sent;
        MidiMessage message;
    };
    // Word 0x0300 | 48 puts key 24 on note 72 with status 0x93, and 0x0F00 puts it on note 24 with
    // status 0x9F. The range is compared with the played note, not the echoed one: 61..127
    // suppresses note 60 even though 72 would be sent, while the inclusive range 60..60 still
    // echoes it.
    const Case cases[] = {
        {0, 0, 127, 60, false, {}},
        {0x0300 | 48, 0, 127, 60, true, {0x93, 72, 100}},
        {0x0F00, 0, 127, 60, true, {0x9F, 24, 100}},
        {0x0300 | 48, 61, 127, 60, false, {}},  // below midiLowNote
        {0x0300 | 48, 0, 59, 60, false, {}},    // above midiHighNote
        {0x0300 | 48, 60, 60, 60, true, {0x93, 72, 100}},
        {0x0300 | 120, 0, 127, 60, false, {}},  // note 144
        {0x1000, 0, 127, 60, false, {}},        // channel 16 would be another status
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << std::dec << " range " << c.low
                                        << ".." << c.high);
        midi.Clear();
        SetManualMidiOutWord(1, c.word);
        Man(1).midiLowNote = static_cast<int16_t>(c.low);
        Man(1).midiHighNote = static_cast<int16_t>(c.high);
        Press(1, c.note);
        Release(1, c.note);
        if (c.sent) {
            // The expected release is the same message with a velocity of 0.
            MidiMessage off = c.message;
            off.velocity = 0;
            EXPECT_EQ(midi.Sent(), (std::vector<MidiMessage>{c.message, off}));
        } else {
            EXPECT_TRUE(midi.Sent().empty());
        }
    }
}

TEST_F(OrgManualKeys, CoupledNoteOutsideDestinationRangeSoundsWithoutEcho)
{
    OrgStop& stop = AddStop(2, 61);
    stop.SetState(true);
    // A shift of 12 brings note 60 to manual 2 as note 72, which is key 36. Its midiHighNote of 70
    // stops the echo but not the pipe.
    AddCoupler(1, 2, 12).SetState(true);
    Man(2).midiInput = 2;
    Man(2).midiHighNote = 70;
    SetManualMidiOutWord(2, 0x0400 | 36);
    Press(1, 60);
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 36, 100}}));
    EXPECT_TRUE(midi.Sent().empty());
}

// Gear listening to the echo holds a note for every note-on it got: a key's
// release goes out as the note-off of exactly what its press sent, whatever
// changed while it was held, and a press that sent nothing sends no release.
// Both by a plain release and by the Panic's reset, directly and coupled.
TEST_F(OrgManualKeys, ReleaseEchoesWhatThePressEchoedWhateverChangedMeanwhile)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    OrgCoupler& unisonOff = AddCoupler(1, 1, 0);
    unisonOff.couplerFlags = OrgCoupler::FlagUnisonOff;
    AddCoupler(2, 1, 0, 2).SetState(true);
    Man(2).midiInput = 2;
    // Word 0x0324 means channel 3 and base note 36, so key 24 echoes note 60 with status 0x93.
    const MidiMessage on{0x93, 60, 100}, off{0x93, 60, 0};
    struct Case {
        const char* name;
        int32_t word; // the output word at the press
        int low, high; // the range at the press
        std::function<void()> change;
        std::vector<MidiMessage> sent;
    };
    const Case cases[] = {
        {"the range narrowed below the key", 0x0324, 0, 127,
         [&] { Man(1).midiHighNote = 59; }, {on, off}},
        {"the range moved above the key", 0x0324, 0, 127,
         [&] { Man(1).midiLowNote = 61; }, {on, off}},
        {"the output moved to channel 6 and note 48", 0x0324, 0, 127,
         [] { SetManualMidiOutWord(1, 0x0530); }, {on, off}},
        {"the output turned off", 0x0324, 0, 127, [] { SetManualMidiOutWord(1, 0); }, {on, off}},
        {"a unison-off coupler drawn", 0x0324, 0, 127, [&] { unisonOff.SetState(true); },
         {on, off}},
        {"a press outside the range, the range widened", 0x0324, 0, 59,
         [&] { Man(1).midiHighNote = 127; }, {}},
        {"a press without output, the output turned on", 0, 0, 127,
         [] { SetManualMidiOutWord(1, 0x0324); }, {}},
    };
    for (const KeyWay& way : WaysToPlayMiddleC())
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << way.name);
            // Each case first puts back what earlier cases changed: the unison-off coupler, the
            // output word and the range.
            unisonOff.SetState(false);
            SetManualMidiOutWord(1, c.word);
            Man(1).midiLowNote = static_cast<int16_t>(c.low);
            Man(1).midiHighNote = static_cast<int16_t>(c.high);
            midi.Clear();
            way.press();
            // The case stops here if the press left nothing held, because the key's end would then
            // prove nothing.
            ASSERT_NE(Man(1).keyStates[24], 0);
            c.change();
            way.letGo();
            EXPECT_EQ(Man(1).keyStates[24], 0);
            EXPECT_EQ(midi.Sent(), c.sent);
        }
}

// A key's end stops the pipes of the manual's own stops that its press
// started, whatever the unison-off coupler, the stops or the other couplers
// became while it was held: drawn by hand, by a general or by the crescendo.
// A key pressed while unison was off started none and sounds none of them
// until it is pressed again, whatever is drawn meanwhile. Both by a plain
// release and by the Panic's reset, directly and coupled.
TEST_F(OrgManualKeys, AKeysEndStopsThePipesItsPressStartedWhateverChangedMeanwhile)
{
    OrgStop& stop = AddStop(1, 61, "stop");
    OrgStop& other = AddStop(1, 61, "other");
    OrgCoupler& unisonOff = AddCoupler(1, 1, 0);
    unisonOff.couplerFlags = OrgCoupler::FlagUnisonOff;
    unisonOff.SetCrescendoStep(true, 1);
    // Its keys honour manual I's unison off.
    OrgCoupler& coupler = AddCoupler(2, 1, 0, 2);
    coupler.couplerFlags = OrgCoupler::FlagNextUnisonInter;
    organ->CombinationsStoreNonDisplayedDrawstops = true;
    // Keeps the coupler into manual I; `stops` and unison off on manual I.
    OrgGeneral general;
    const auto recall = [&](uint64_t stops, bool unisonOffDrawn) {
        general.stopMasks[1] = stops;
        general.couplerMasks[1] = unisonOffDrawn ? 1 : 0;
        general.couplerMasks[2] = 1;
        general.Recall();
    };
    const auto crescendo = [&](int value) {
        organ->Crescendo.value = value;
        organ->UpdateAllSounding();
    };
    // The pipes whose voice is still their own: what sounds on.
    const auto sounding = [&] {
        std::vector<std::string> pipes;
        for (const OrgStop* s : {&stop, &other})
            for (size_t p = 0; p < s->voiceSlot.size(); ++p)
                if (s->voiceSlot[p] != nullptr)
                    pipes.push_back(std::string(s->name.utf8_str()) + ":" + std::to_string(p));
        return pipes;
    };
    struct Case {
        const char* name;
        bool unisonAtPress;
        std::function<void()> change;
        int started; // pipes started from the press to the end
    };
    const Case cases[] = {
        {"unison off drawn", true, [&] { unisonOff.SetState(true); }, 1},
        {"unison off drawn and pushed in again", true,
         [&] {
             unisonOff.SetState(true);
             unisonOff.SetState(false);
         },
         1},
        {"unison off drawn, then the stop pushed in", true,
         [&] {
             unisonOff.SetState(true);
             stop.SetState(false);
         },
         1},
        {"unison off drawn, then another stop drawn", true,
         [&] {
             unisonOff.SetState(true);
             other.SetState(true);
         },
         2},
        {"a general draws unison off and another stop", true, [&] { recall(0b11, true); }, 2},
        {"the crescendo draws unison off", true, [&] { crescendo(1); }, 1},
        {"the crescendo draws unison off and comes back to rest", true,
         [&] {
             crescendo(1);
             crescendo(0);
         },
         1},
        {"pressed with unison off, unison off pushed in", false, [&] { unisonOff.SetState(false); },
         0},
        {"pressed with unison off, another stop drawn", false, [&] { other.SetState(true); }, 0},
        {"pressed with unison off, another stop drawn, unison off pushed in", false,
         [&] {
             other.SetState(true);
             unisonOff.SetState(false);
         },
         0},
        {"pressed with unison off, a general pushes it in and draws another stop", false,
         [&] { recall(0b11, false); }, 0},
    };
    for (const KeyWay& way : WaysToPlayMiddleC())
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << way.name);
            // Each case starts with the crescendo at rest, the stop drawn, the other stop pushed
            // in and the coupler on. Unison off is set as the case's press needs.
            crescendo(0);
            stop.SetState(true);
            other.SetState(false);
            coupler.SetState(true);
            unisonOff.SetState(!c.unisonAtPress);
            engine.ClearCalls();
            way.press();
            ASSERT_NE(Man(1).keyStates[24], 0);
            // A press with unison drawn starts the stop's one pipe, and a press with unison off
            // starts none.
            EXPECT_EQ(engine.Calls().size(), c.unisonAtPress ? 1u : 0u) << "the press";
            c.change();
            way.letGo();
            EXPECT_EQ(Man(1).keyStates[24], 0);
            EXPECT_EQ(sounding(), std::vector<std::string>{}) << "pipes sounding after the end";
            int started = 0, released = 0;
            for (const PipeCall& call : engine.Calls())
                ++(call.velocity != 0 ? started : released);
            EXPECT_EQ(started, c.started);
            EXPECT_EQ(released, c.started);
            // What a failed case left sounding does not reach the next.
            for (OrgStop* s : {&stop, &other}) {
                std::fill(s->voiceSlot.begin(), s->voiceSlot.end(), nullptr);
                std::fill(s->soundingMark.begin(), s->soundingMark.end(), int16_t{0});
            }
        }
}

TEST_F(OrgManualKeys, ResetKeyStatesReleasesEverythingHeld)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    OrgStop& destStop = AddStop(2, 61, "dest");
    destStop.SetState(true);
    AddCoupler(1, 2, 0).SetState(true);
    // Only key 24, the lower of the two held keys, reaches manual 3 through the bass coupler, with
    // coupled state 2.
    MakeBass(1, 3).SetState(true);
    SetManualMidiOutWord(1, 36);
    g_orgConfig->SetShortOctave(2); // Panic releases by key index, not by note
    Press(1, 60);
    Press(1, 64);
    ASSERT_EQ(Man(3).keyStates[24], 2);
    midi.Clear();

    // Manuals 0 to 3 are each reset, so coupled keys on manuals 2 and 3 are cleared as well.
    for (int m = 0; m <= 3; ++m)
        Man(m).ResetKeyStates();
    for (int m = 0; m <= 3; ++m)
        EXPECT_EQ(HeldKeys(Man(m)), std::vector<int>{}) << "manual " << m;
    EXPECT_EQ(engine.Started(), engine.Released());
    // The note-offs follow word 36: keys 24 and 28 give notes 60 and 64 on status 0x90.
    EXPECT_EQ(midi.Sent(), (std::vector<MidiMessage>{{0x90, 60, 0}, {0x90, 64, 0}}));
    // The bass coupler's currentKey goes back to -1.
    EXPECT_EQ(organ->BassCoupler->currentKey, -1);
}

TEST_F(OrgManualKeys, ResetReleasesByKeyIndexWithoutTheShortOctave)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    g_orgConfig->SetShortOctave(2);
    Press(1, 44); // plays key index 4, whose own note 40 would be remapped
    ASSERT_EQ(Man(1).keyStates[4], 1);
    Man(1).ResetKeyStates();
    EXPECT_EQ(HeldKeys(Man(1)), std::vector<int>{});
    EXPECT_EQ(engine.Calls().back(), (PipeCall{&stop, 4, 0}));
}

TEST_F(OrgManualKeys, ResetKeepsSostenutoKeysAndClearsSoundingMarks)
{
    OrgStop& stop = AddStop(1, 61);
    stop.SetState(true);
    organ->Sostenuto = std::make_unique<SostenutoCpl>();
    organ->Sostenuto->manualIndex = 1;
    Press(1, 60);
    Press(1, 62);
    // Sostenuto is sounding with key 24 captured. The reset must keep that key at state 1, release
    // key 26 and clear every soundingMark, including pipe 50, which no key holds.
    organ->Sostenuto->state |= OrgDrawstop::StateSounding;
    organ->Sostenuto->capturedKeys[24] = true;
    stop.soundingMark[50] = 3; // a pipe the engine still marks

    Man(1).ResetKeyStates();
    EXPECT_EQ(Man(1).keyStates[24], 1);
    EXPECT_EQ(Man(1).keyStates[26], 0);
    EXPECT_EQ(stop.soundingMark[50], 0);
    EXPECT_EQ(stop.soundingMark[24], 0);
}

TEST_F(OrgManualKeys, CoupledReleaseReachingAResetManualIsIgnored)
{
    AddCoupler(2, 1, 0).SetState(true);
    Press(2, 60);
    ASSERT_EQ(Man(1).keyStates[24], 2);
    // The reset clears the coupled bit that manual 2's key set.
    Man(1).ResetKeyStates();
    EXPECT_EQ(Man(1).keyStates[24], 0);
    Man(2).ResetKeyStates(); // its coupled release finds no press on manual I
    EXPECT_EQ(Man(1).keyStates[24], 0);
    EXPECT_EQ(Man(2).keyStates[24], 0);
}

TEST_F(OrgManualKeys, VisibilityFollowsDisplayedViewModeShowManualsAndNoCPanel)
{
    model_doubles::CallLog log;
    RecordingPanelLink panel(log);
    struct Case {
        bool displayed, compact, show, noCPanel, visible;
    };
    // Each case after the first turns off one of its conditions. Any one of these hides the
    // manual: not displayed, compact view, manuals not shown, or NoCPanel.
    const Case cases[] = {
        {true, false, true, false, true},  {false, false, true, false, false},
        {true, true, true, false, false},  {true, false, false, false, false},
        {true, false, true, true, false},
    };
    for (const Case& c : cases) {
        Man(1).displayed = c.displayed;
        ControlHooks().isCompactView = [&c] { return c.compact; };
        panel.manualsShown = c.show;
        organ->NoCPanel = c.noCPanel;
        EXPECT_EQ(Man(1).IsVisible(), c.visible)
            << c.displayed << c.compact << c.show << c.noCPanel;
    }
}

TEST_F(OrgManualKeys, TremulantStructureChanges)
{
    struct Case {
        uint32_t code;
        int a, b;
        std::vector<int16_t> before, after;
    };
    // Deleting index 2 turns {1, 3, 5} into {1, 4}, while index 9 matches nothing and leaves the
    // list as it was. Moving 0 to 2 turns the list into {3, 1, 5}. Each call returns 1.
    const Case cases[] = {
        {SC_TremulantDeleted, 2, 0, {1, 3, 5}, {1, 4}},
        {SC_TremulantDeleted, 9, 0, {1, 3, 5}, {1, 3, 5}},
        {SC_TremulantMoved, 0, 2, {1, 3, 5}, {3, 1, 5}},
    };
    for (const Case& c : cases) {
        OrgManual& manual = Man(1);
        // The whole array is cleared first, so the later check can see that the slots past the new
        // count are zero.
        std::fill(std::begin(manual.tremulants), std::end(manual.tremulants), int16_t(0));
        std::copy(c.before.begin(), c.before.end(), manual.tremulants);
        manual.tremulantCount = static_cast<int16_t>(c.before.size());
        StructureRef first;
        first.index = c.a;
        StructureRef second;
        second.index = c.b;
        EXPECT_EQ(manual.OnStructureChange(c.code, &first, &second, nullptr), 1);
        EXPECT_EQ(std::vector<int16_t>(manual.tremulants, manual.tremulants + manual.tremulantCount),
                  c.after);
        for (int i = manual.tremulantCount; i < OrgManual::MaxTremulants; ++i)
            EXPECT_EQ(manual.tremulants[i], 0);
    }

    Man(1).name = "Great|Organ";
    wxString names;
    StructureRef used;
    used.index = 0;
    // The query appends the manual's name on a new line, with its '|' shown as a space.
    Man(1).OnStructureChange(SC_TremulantDeleteQuery, &used, nullptr, &names);
    EXPECT_EQ(names, "\nGreat Organ");
}

// Keys on one thread (as the MIDI input plays them, under the MIDI lock) while
// the GUI thread switches stops and couplers and plays PC keys.
// Runs in the ThreadSanitizer pass with the other suites named ...Threads.
using OrgManualThreads = KeyPathTest;

TEST_F(OrgManualThreads, KeysAndSwitchingOnTwoThreadsLeaveNothingHeld)
{
    OrgStop& great = AddStop(1, 61, "great");
    OrgStop& swell = AddStop(2, 61, "swell");
    OrgCoupler& coupler = AddCoupler(2, 1, 0);
    OrgCoupler& octave = AddCoupler(2, 1, 12, 2);
    MakeBass(1, 0);
    SetManualMidiOutWord(1, 36);
    std::atomic<bool> done{false};

    // The MIDI thread takes MidiCriticalSection for each round, as the MIDI input does, and
    // presses and releases a key on manuals 2 and 1.
    std::thread midiThread([&] {
        for (int round = 0; round < 300; ++round) {
            // Round 1 gives note 36 + 7 = 43. Notes run from 36 to 83, and up to 84 for manual 1.
            const int note = 36 + (round * 7) % 48;
            std::lock_guard<std::recursive_mutex> lock(MidiCriticalSection());
            Man(2).SetKeyState(note, 90, false, nullptr);
            Man(1).SetKeyState(note + 1, 90, false, nullptr);
            Man(2).SetKeyState(note, 0, false, nullptr);
            Man(1).SetKeyState(note + 1, 0, false, nullptr);
        }
        done = true;
    });
    // The GUI thread runs at least 50 rounds, and keeps going until the MIDI thread is done. The
    // periods 2, 3, 2, 5 and 4 keep changing which stops and couplers are on.
    for (int round = 0; !done || round < 50; ++round) {
        great.SetState(round % 2 == 0);
        swell.SetState(round % 3 == 0);
        coupler.SetState(round % 2 == 1);
        octave.SetState(round % 5 < 2);
        organ->BassCoupler->SetState(round % 4 < 2);
        Press(1, 80);
        Release(1, 80);
    }
    midiThread.join();
    // Everything is switched off after the join, so the final checks see the manuals with no stop
    // or coupler drawn.
    great.SetState(false);
    swell.SetState(false);
    coupler.SetState(false);
    octave.SetState(false);
    organ->BassCoupler->SetState(false);

    for (int m = 0; m <= 3; ++m)
        EXPECT_EQ(HeldKeys(Man(m)), std::vector<int>{}) << "manual " << m;
    EXPECT_EQ(engine.Started(), engine.Released());
}

} // namespace
