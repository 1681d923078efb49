/*
 * Checks the per-port tremulant engine block by block: RunTremulant advances a 32-bit phase
 * through a 256-entry sine table, writes a gain per frame, ramps depth up and down between modes,
 * and returns a pitch offset or a skipped flag. The group tests feed several such results into
 * GroupPitchOffset and ApplyGroupTremulants, then FitGroupFrames squeezes or stretches the group's
 * longer or shorter integer sum into the port's block. On the main port, the hybrid valve sends
 * MIDI note on and off through the fake output as the phase crosses its window. The enclosure
 * tests cover the gain of a group's swell boxes and its final output scale.
 */
#include "sound/TremulantModulation.h"

#include "model/OrgEnclosure.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "support/FakeMidiPorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

// One degree of phase as the hybrid-window tests scale it: 180 of them split a cycle into the
// halves tested against tremPhase.
constexpr uint32_t PhasePerDegree = 11930465u;

// One MIDI message as the fake output reports it; equality and the stream operator let gtest
// compare and print whole message lists.
struct Sent {
    int status, data1, data2;
    bool operator==(const Sent& o) const
    {
        return std::tie(status, data1, data2) == std::tie(o.status, o.data1, o.data2);
    }
};

std::ostream& operator<<(std::ostream& out, const Sent& m)
{
    return out << "{" << m.status << ", " << m.data1 << ", " << m.data2 << "}";
}

// What the MIDI output sends, through the real manager.
class RecordingMidiOut {
public:
    // Each call returns everything sent so far, not just what is new, so the tests compare the
    // full sequence or its size.
    std::vector<Sent> Messages() { return out.SentAs<Sent>(); }
    FakeMidiOutput out;
};

// One tremulant on one port, run block by block.
class TremulantTest : public ::testing::Test {
protected:
    // A 200 ms period gives one sine cycle every 8820 frames at 44100 Hz. Start and stop rates of
    // 5 give 22050-frame ramps, and the amplitude depth is 50 with no pitch modulation.
    TremulantTest()
    {
        trem.Period = 200;
        trem.StartRate = 5;
        trem.StopRate = 5;
        trem.AmpModDepth = 50;
        trem.TuneModDepth = 0;
    }

    // The returned result and the refilled gain vector describe only this block; state carries
    // phase, mode and depth over to the next call.
    TremulantResult Block(bool on, int frames, bool mainPort = true)
    {
        // A skipped block must leave this sentinel in place, which is how OffAndAtRestIsSkipped
        // tells that no frame was written.
        gain.assign(static_cast<size_t>(frames), -7.0f); // untouched frames stay -7
        return RunTremulant(trem, on, state, gain.data(), frames, mainPort);
    }

    // Blocks of one frame until the mode differs from `mode`; the frames it took.
    int FramesWhile(bool on, int mode, int limit)
    {
        int frames = 0;
        // The limit keeps a mode that never changes from looping forever; a return equal to the
        // limit means the mode did not change.
        while (state.tremMode == mode && frames < limit) {
            Block(on, 1);
            ++frames;
        }
        return frames;
    }

    // A running tremulant with a hybrid output on `control` between two
    // phase angles.
    void RunningHybrid(int control, int onDegrees, int offDegrees)
    {
        // The control packs a channel in the high byte and a note in the low byte, so 3 << 8 | 60
        // is note 60 on channel 3. The window opens at onDegrees and closes at offDegrees.
        trem.HCtrl = static_cast<int16_t>(control);
        trem.HOn = static_cast<int16_t>(onDegrees);
        trem.HOff = static_cast<int16_t>(offDegrees);
        state.tremMode = TremRunning;
    }

    OrgTremulant trem;
    TremulantState state;
    std::vector<float> gain;
};

// Index 64 is the crest and 192 the trough, so the phase's top eight bits pick the entry (64u <<
// 24 is the crest in later tests).
TEST(TremulantSineTable, HoldsOneSinePeriodWithExactZeroCrossings)
{
    EXPECT_EQ(TremulantSineTable[0], 0.0f);
    EXPECT_EQ(TremulantSineTable[128], 0.0f);
    EXPECT_FLOAT_EQ(TremulantSineTable[64], 1.0f);
    EXPECT_FLOAT_EQ(TremulantSineTable[192], -1.0f);
    EXPECT_FLOAT_EQ(TremulantSineTable[32], std::sqrt(0.5f));
}

// Each step times the frames in one period comes close to 2^32: 8820 frames × 486957 ≈ 4.29e9, so
// the unsigned phase wraps once per period. A period of 1 or less gets the same step as 1 ms.
TEST(TremulantSineTable, PhaseStepMakesOnePeriodLastPeriodMilliseconds)
{
    const struct {
        int32_t period;
        uint32_t step;
    } cases[] = {
        {200, 486957}, // 5 Hz
        {150, 649276},
        {500, 194783},
        {1, 97391549},
        // Not from a definition, but must not divide by zero or go negative.
        {0, 97391549},
        {-40, 97391549},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TremulantPhaseStep(c.period), c.step) << c.period;
}

// An undrawn tremulant in mode off with phase 0 does no work: no gain written, no phase moved, and
// no MIDI even with a valid hybrid control set.
TEST_F(TremulantTest, OffAndAtRestIsSkipped)
{
    RecordingMidiOut midi;
    // Channel 3, note 60: a valid control, so the absence of messages comes from skipping and not
    // from a missing channel.
    trem.HCtrl = 3 << 8 | 60;
    const TremulantResult r = Block(false, 64);
    EXPECT_TRUE(r.skipped);
    EXPECT_EQ(r.pitchOffset, 0);
    EXPECT_EQ(gain, std::vector<float>(64, -7.0f));
    EXPECT_EQ(state.tremPhase, 0u);
    EXPECT_TRUE(midi.Messages().empty());
}

// With depth 0 the gain must be exactly 1.0, not merely close, through starting, running and
// stopping. The loop ends at the first skipped block, and the last mode seen before that must be
// off.
TEST_F(TremulantTest, DepthZeroLeavesTheGainAtExactlyOneInEveryMode)
{
    trem.AmpModDepth = 0;
    trem.StartRate = 1;
    trem.StopRate = 1;
    std::vector<int> modes;
    for (int block = 0; block < 20; ++block) {
        // Drawn for 8 blocks of 1024, then off until at rest.
        const TremulantResult r = Block(block < 8, 1024);
        if (r.skipped)
            break;
        modes.push_back(state.tremMode);
        for (float g : gain)
            ASSERT_EQ(g, 1.0f) << "block " << block;
    }
    EXPECT_EQ(modes.front(), TremStarting);
    EXPECT_NE(std::find(modes.begin(), modes.end(), TremRunning), modes.end());
    EXPECT_EQ(modes.back(), TremOff);
}

TEST_F(TremulantTest, DepthRampsTakeTheirRateInTenthsOfASecond)
{
    for (int rate : {1, 5, 100}) {
        SCOPED_TRACE(rate);
        state = {};
        trem.StartRate = static_cast<int16_t>(rate);
        trem.StopRate = static_cast<int16_t>(rate);
        // An empty block still applies the switch to starting, so ramp frames are counted from a
        // clean start.
        Block(true, 0); // the start takes effect
        ASSERT_EQ(state.tremMode, TremStarting);
        const int up = FramesWhile(true, TremStarting, 10000000);
        // The rate is in tenths of a second at 44100 Hz: rate 5 gives 22050 frames, and the
        // tolerance of 1 absorbs rounding of the per-frame depth step.
        EXPECT_NEAR(up, rate * 4410, 1);
        EXPECT_EQ(state.tremMode, TremRunning);

        Block(false, 0);
        ASSERT_EQ(state.tremMode, TremStopping);
        EXPECT_EQ(state.tremDepth, 1.0);
        const int down = FramesWhile(false, TremStopping, 10000000);
        EXPECT_NEAR(down, rate * 4410, 1);
        EXPECT_EQ(state.tremMode, TremOff);
    }
}

// The gain is 1 + depth fraction × ramp depth × sine, and the phase step is scaled by the ramp
// depth as well.
TEST_F(TremulantTest, GainFollowsTheSineScaledByDepthAndRamp)
{
    trem.AmpModDepth = 40;
    state.tremMode = TremRunning;
    // Crest at full running depth and 40% amplitude: 1 + 0.4 × 1 = 1.4. At the trough with ramp
    // depth 0.5: 1 − 0.4 × 0.5 = 0.8.
    state.tremPhase = 64u << 24; // the crest
    Block(true, 1);
    EXPECT_FLOAT_EQ(gain[0], 1.4f);
    EXPECT_EQ(state.tremPhase, (64u << 24) + 486957u);

    // Half-way up the ramp the swing is half as wide and the phase moves half
    // as fast.
    state.tremMode = TremStarting;
    state.tremPhase = 192u << 24; // the trough
    state.tremDepth = 0.5;
    Block(true, 1);
    EXPECT_FLOAT_EQ(gain[0], 0.8f);
    EXPECT_EQ(state.tremPhase, (192u << 24) + 486957u / 2);
}

// Guards the ramped step: adding half a step to 0xFFFFFF00 must wrap modulo 2^32 as unsigned
// arithmetic does, not saturate or be carried in floating point.
TEST_F(TremulantTest, RampingPhaseWrapsThroughTheTopOfItsRange)
{
    // A phase just below 2^32 plus a ramped step passes 2^32; the sum wraps.
    for (int mode : {TremStarting, TremStopping}) {
        state.tremMode = mode;
        state.tremPhase = 0xFFFFFF00u;
        state.tremDepth = 0.5;
        state.tremDepthStep = 0.0;
        Block(mode == TremStarting, 1);
        EXPECT_EQ(state.tremPhase, 0xFFFFFF00u + 486957u / 2) << mode;
    }
}

// After 3000 of the 22050 starting frames the depth is about 0.14. A release jumps it to 1 and
// ramps down from there; drawing it again while stopping restarts from 0.
TEST_F(TremulantTest, SwitchingMidRampKeepsPhaseAndRestartsTheDepth)
{
    Block(true, 3000); // part of the 22050-frame ramp
    ASSERT_EQ(state.tremMode, TremStarting);
    ASSERT_GT(state.tremDepth, 0.1);
    const uint32_t phase = state.tremPhase;
    ASSERT_NE(phase, 0u);

    // Put off before full depth: jumps to full depth, then ramps down.
    Block(false, 1);
    EXPECT_EQ(state.tremMode, TremStopping);
    // One stopping frame has run: 1 − 10 / (44100 × 5) is full depth minus one step of the rate-5
    // ramp, taken after that frame moved the phase by a full step.
    EXPECT_DOUBLE_EQ(state.tremDepth, 1.0 - 10.0 / (44100.0 * 5));
    EXPECT_EQ(state.tremPhase, phase + 486957u) << "the first stopping frame runs at full depth";

    // Drawn again while stopping: from depth 0, with the phase running on.
    const uint32_t before = state.tremPhase;
    Block(true, 1);
    EXPECT_EQ(state.tremMode, TremStarting);
    EXPECT_DOUBLE_EQ(state.tremDepth, 10.0 / (44100.0 * 5));
    EXPECT_EQ(state.tremPhase, before) << "a start at depth 0 does not move or reset the phase";
}

// The offset is the truncation toward zero of a value read at the phase the block ends on.
// Starting and stopping blocks give 0 even at the crest, and a tune depth of 0 gives 0 while
// running.
TEST_F(TremulantTest, PitchOffsetOnlyWhileRunning)
{
    const struct {
        int mode;
        uint32_t phaseAfter; // the phase the block ends on
        int16_t tuneDepth;
        int32_t offset;
    } cases[] = {
        {TremRunning, 64u << 24, 100, 5},    // trunc(5.4)
        {TremRunning, 192u << 24, 100, -4},  // trunc(-4.6), toward zero
        {TremRunning, 0, 100, 0},            // trunc(0.4)
        {TremRunning, 64u << 24, 20, 1},     // trunc(1.4)
        {TremRunning, 64u << 24, 0, 0},
        {TremStarting, 64u << 24, 100, 0},
        {TremStopping, 64u << 24, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " phase " << c.phaseAfter);
        trem.TuneModDepth = c.tuneDepth;
        state = {};
        state.tremMode = c.mode;
        state.tremDepth = 0.5;
        // A zero-frame block leaves the phase unchanged, so the offset is read exactly at this
        // angle.
        state.tremPhase = c.phaseAfter; // an empty block ends where it starts
        const TremulantResult r = Block(c.mode != TremStopping, 0);
        EXPECT_FALSE(r.skipped);
        EXPECT_EQ(r.pitchOffset, c.offset);
    }
}

// --- The hybrid organ's tremulant valve ----------------------------------

TEST_F(TremulantTest, HybridNoteFollowsItsPhaseWindowOncePerBlock)
{
    RecordingMidiOut midi;
    // A window from 0 to 180 degrees: the note is on for the first half of each cycle and off for
    // the second.
    RunningHybrid(3 << 8 | 60, 0, 180);
    // Two cycles of 200 ms in 256-frame blocks.
    for (int block = 0; block < 2 * 8820 / 256 + 1; ++block) {
        Block(true, 256);
        // The valve is set once per block from the phase the block ends on, so the check compares
        // that phase with 180 degrees.
        const bool firstHalf = state.tremPhase < 180u * PhasePerDegree;
        ASSERT_EQ(bool(trem.HOutputOn), firstHalf) << block;
    }
    // Channel 3 goes out as status 0x92, with velocity 64 for on and 0 for off. Each crossing of
    // the window sends exactly one message, with no repeats while the state holds.
    const Sent on{0x92, 60, 64}, off{0x92, 60, 0};
    EXPECT_EQ(midi.Messages(), (std::vector<Sent>{on, off, on, off, on}));

    // Another port runs the same tremulant but leaves the valve alone.
    TremulantState other;
    other.tremMode = TremRunning;
    other.tremPhase = 270u * PhasePerDegree;
    std::vector<float> g(64);
    // Passing false for the main port advances this state's phase but must neither send nor flip
    // HOutputOn, although 270 degrees lies outside the window.
    RunTremulant(trem, true, other, g.data(), 64, false);
    EXPECT_EQ(midi.Messages().size(), 5u);
    EXPECT_TRUE(trem.HOutputOn);
}

TEST_F(TremulantTest, HybridWindowMayWrapThroughZero)
{
    RecordingMidiOut midi;
    // On at 270 and off at 90: a window whose start is past its end covers 270 through 359 and 0
    // through 89 across the wrap.
    RunningHybrid(1 << 8 | 70, 270, 90);
    const struct {
        uint32_t degrees;
        bool on;
    } cases[] = {{300, true}, {0, true}, {89, true}, {90, false}, {180, false}, {269, false},
                 {270, true}, {359, true}};
    for (const auto& c : cases) {
        state.tremPhase = c.degrees * PhasePerDegree;
        Block(true, 0);
        EXPECT_EQ(bool(trem.HOutputOn), c.on) << c.degrees;
    }
    // Eight angles give only three messages: consecutive angles on the same side of the window
    // send nothing.
    const Sent on{0x90, 70, 64}, off{0x90, 70, 0};
    EXPECT_EQ(midi.Messages(), (std::vector<Sent>{on, off, on}));
}

TEST_F(TremulantTest, TremulantComingToRestEndsItsHybridNote)
{
    RecordingMidiOut midi;
    // A window of 0 to 359 degrees keeps the valve open during running and stopping, so only the
    // move to off closes it.
    RunningHybrid(3 << 8 | 60, 0, 359);
    trem.StopRate = 1;
    Block(true, 16);
    ASSERT_TRUE(trem.HOutputOn);
    Block(false, 2048); // stopping, not yet at rest
    EXPECT_EQ(state.tremMode, TremStopping);
    EXPECT_TRUE(trem.HOutputOn);
    Block(false, 4096);
    EXPECT_EQ(state.tremMode, TremOff);
    EXPECT_FALSE(trem.HOutputOn);
    EXPECT_EQ(midi.Messages(), (std::vector<Sent>{{0x92, 60, 64}, {0x92, 60, 0}}));

    // A port reopened with fresh state while the note was still on.
    trem.HOutputOn = true;
    state = {};
    // Fresh state is off and at rest, so the block is skipped, yet a valve left open must still
    // get its note off.
    EXPECT_TRUE(Block(false, 64).skipped);
    EXPECT_FALSE(trem.HOutputOn);
    EXPECT_EQ(midi.Messages().back(), (Sent{0x92, 60, 0}));
}

TEST_F(TremulantTest, NoHybridOutputWithoutAChannel)
{
    RecordingMidiOut midi;
    // Channel 0 (both plain note 60 and 0) and channel 17 are outside the range that sends, so
    // nothing goes out and the valve stays shut.
    for (int control : {0, 60, 17 << 8 | 60}) {
        RunningHybrid(control, 0, 359);
        Block(true, 16);
        EXPECT_FALSE(trem.HOutputOn) << control;
    }
    EXPECT_TRUE(midi.Messages().empty());
}

// --- Windchest groups ------------------------------------------------------

OrgWindchest GroupWithTremulants(std::initializer_list<int16_t> tremulants)
{
    // The returned group's Tremulants array lists the tremulants that apply to it, with
    // NumberOfTremulants as the count in use.
    OrgWindchest group;
    for (int16_t t : tremulants)
        group.Tremulants[group.NumberOfTremulants++] = t;
    return group;
}

// Only tremulants named by the group, not skipped, and below the result count contribute to its
// pitch offset and gain.
TEST(GroupTremulants, OnlyTheGroupsRunningTremulantsApply)
{
    TremulantResult results[4];
    results[0] = {false, 2};
    results[1] = {false, 7};
    results[2] = {true, 0}; // skipped
    results[3] = {false, -1};
    std::vector<float> g0(3, 0.5f), g1(3, 3.0f), g2(3, 100.0f), g3{1.0f, 2.0f, 4.0f};
    const float* gains[4] = {g0.data(), g1.data(), g2.data(), g3.data()};

    // Tremulant 1 belongs to another group; 9 is beyond the port's results.
    const OrgWindchest group = GroupWithTremulants({0, 2, 3, 9});
    // Entry 0 gives 2, entry 2 is skipped, entry 3 gives −1 and entry 9 is ignored: 2 + (−1) = 1.
    // Tremulant 1's 7 never counts.
    EXPECT_EQ(GroupPitchOffset(group, results, 4), 1);
    std::vector<float> frameGain(3, 2.0f);
    // The frame gain is multiplied by each running member's gain: 2.0 × 0.5 × {1, 2, 4} = {1, 2,
    // 4}; g1 and the skipped g2 are left out.
    ApplyGroupTremulants(group, results, gains, 4, frameGain.data(), 3);
    EXPECT_EQ(frameGain, (std::vector<float>{1.0f, 2.0f, 4.0f}));

    const OrgWindchest none;
    EXPECT_EQ(GroupPitchOffset(none, results, 4), 0);
}

// Frame i of the input holds (i, -i).
std::vector<int32_t> Ramp(int frames, int room)
{
    // The buffer has room for the larger of the two lengths, since a shorter sum is spread out in
    // place over the longer block.
    std::vector<int32_t> v(static_cast<size_t>(2 * room), 0);
    for (int i = 0; i < frames; ++i) {
        v[static_cast<size_t>(2 * i)] = i;
        v[static_cast<size_t>(2 * i + 1)] = -i;
    }
    return v;
}

// FitGroupFrames rewrites the interleaved stereo sum in place so that its first `frames` frames
// are drawn from the group's frames in order, dropping or repeating single frames.
TEST(GroupTremulants, GroupSumIsFittedIntoTheBlockByPickingFrames)
{
    const struct {
        int groupFrames, frames;
    } cases[] = {{1034, 1024}, {1026, 1024}, {1014, 1024}, {1022, 1024}, {2048, 1024},
                 {512, 1024}, {7, 5}, {3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupFrames << " into " << c.frames);
        // Room for the longer side keeps the in-place rewrite within the vector when the block is
        // longer than the sum.
        const int room = std::max(c.groupFrames, c.frames);
        std::vector<int32_t> sum = Ramp(c.groupFrames, room);
        FitGroupFrames(sum.data(), c.groupFrames, c.frames);
        int dropped = 0, repeated = 0;
        for (int k = 0; k < c.frames; ++k) {
            const int32_t in = sum[static_cast<size_t>(2 * k)];
            ASSERT_EQ(sum[static_cast<size_t>(2 * k + 1)], -in) << "channels stay paired";
            ASSERT_GE(in, 0);
            ASSERT_LT(in, c.groupFrames);
            if (k > 0) {
                const int32_t stride = in - sum[static_cast<size_t>(2 * k - 2)];
                // A longer sum may skip one frame (stride 2) and a shorter sum may repeat one
                // (stride 0), but the read position never moves backward.
                ASSERT_TRUE(stride >= 0 && stride <= (c.groupFrames > c.frames ? 2 : 1)) << k;
                dropped += stride == 2;
                repeated += stride == 0;
            }
        }
        // Pitch moves by the whole difference, spread over the block.
        if (c.groupFrames > c.frames)
            EXPECT_NEAR(dropped, c.groupFrames - c.frames, 1);
        else
            EXPECT_NEAR(repeated, c.frames - c.groupFrames, 1);
    }

    // Equal lengths and a group length of 0 must both leave the buffer untouched.
    std::vector<int32_t> same = Ramp(16, 16);
    const std::vector<int32_t> before = same;
    FitGroupFrames(same.data(), 16, 16);
    FitGroupFrames(same.data(), 0, 16);
    EXPECT_EQ(same, before);
}

TEST(GroupTremulants, RunningTremulantBendsTheGroupsBlock)
{
    OrgTremulant trem;
    trem.Period = 200;
    trem.TuneModDepth = 100;
    TremulantState state;
    state.tremMode = TremRunning;
    // Starting 1024 steps before the crest makes the 1024-frame block end exactly on it, where
    // tune depth 100 gives an offset of 5.
    state.tremPhase = (64u << 24) - 1024 * 486957u; // ends the block on the crest
    std::vector<float> gain(1024);
    TremulantResult results[1] = {RunTremulant(trem, true, state, gain.data(), 1024, false)};
    ASSERT_EQ(results[0].pitchOffset, 5);

    const OrgWindchest group = GroupWithTremulants({0});
    // Each unit of offset lengthens the group's sum by two frames: 1024 + 2 × 5 = 1034.
    const int groupFrames = 1024 + 2 * GroupPitchOffset(group, results, 1);
    EXPECT_EQ(groupFrames, 1034);
    std::vector<int32_t> sum = Ramp(groupFrames, groupFrames);
    FitGroupFrames(sum.data(), groupFrames, 1024);
    EXPECT_EQ(sum[0], 0);
    // With 10 extra frames to drop, the last output frame must come from frame 1032 or later of
    // the 1034.
    EXPECT_GE(sum[2 * 1023], 1032) << "the block reads through the longer sum";
}

// --- Enclosures ------------------------------------------------------------

TEST(EnclosureGain, RunsFromTheMinimumLevelClosedToFullOpen)
{
    const struct {
        int level, position;
        double factor;
    } cases[] = {
        {30, 0, 0.3},     {30, 127, 1.0},  {0, 63, 63.0 / 127}, {50, 0, 0.5},
        {20, 0, 0.2},     {100, 0, 1.0},   {30, 300, 1.0},      {-10, -3, 0.0},
        {250, 0, 1.0},
    };
    // The factor is level/100 + (1 − level/100) × position/127, with the level clamped to 0–100
    // and the position to 0–127: level 30 closed gives 0.3, and level 0 at 63 gives 63/127.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EnclosureFactor(c.level, c.position), c.factor)
            << c.level << " at " << c.position;
}

TEST(EnclosureGain, GroupGainIsTheProductOfItsEnclosuresAndIsStored)
{
    std::vector<std::unique_ptr<OrgEnclosure>> enclosures;
    auto add = [&](int level, int position) {
        enclosures.push_back(std::make_unique<OrgEnclosure>());
        enclosures.back()->minimumLevel = static_cast<int16_t>(level);
        enclosures.back()->value = position;
    };
    add(50, 127);
    add(20, 0);
    add(40, 0);

    OrgWindchest group;
    group.currentGain = 0.25;
    // With no enclosures the gain is 1.0, and it overwrites the stale 0.25 stored in the group.
    EXPECT_EQ(UpdateEnclosureGain(group, enclosures), 1.0) << "no enclosures";
    EXPECT_EQ(group.currentGain, 1.0);

    group.NumberOfEnclosures = 2;
    group.Enclosures[0] = 0;
    group.Enclosures[1] = 1;
    EXPECT_DOUBLE_EQ(UpdateEnclosureGain(group, enclosures), 0.2);
    EXPECT_DOUBLE_EQ(group.currentGain, 0.2);

    // A third enclosure multiplies in; an entry naming none is passed over.
    group.NumberOfEnclosures = 4;
    group.Enclosures[2] = 2;
    // Index 7 is beyond the three enclosures, so it is skipped and the product stays 0.2 × 0.4.
    group.Enclosures[3] = 7;
    EXPECT_DOUBLE_EQ(UpdateEnclosureGain(group, enclosures), 0.2 * 0.4);

    // The enclosure moves: the next block's gain follows.
    enclosures[1]->value = 127;
    EXPECT_DOUBLE_EQ(UpdateEnclosureGain(group, enclosures), 0.4);
    EXPECT_DOUBLE_EQ(group.currentGain, 0.4);
}

TEST(EnclosureGain, OutputGainScalesTheIntegerSumByBothVolumes)
{
    // The gain is enclosure gain × both volumes, divided by 16777216 for the integer sum and by
    // 10000 for the two volume percentages: 1.0 at 100 and 100 makes a sum of 16777216 equal 1.0.
    EXPECT_FLOAT_EQ(GroupOutputGain(0.2, 50, 100), static_cast<float>(0.2 * 50 * 100 / 16777216.0 / 10000.0));
    EXPECT_FLOAT_EQ(GroupOutputGain(1.0, 100, 100) * 16777216.0f, 1.0f);
    EXPECT_EQ(GroupOutputGain(1.0, 0, 100), 0.0f) << "volume 0 mutes";
}

} // namespace
