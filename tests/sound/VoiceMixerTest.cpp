/*
 * Checks MixVoice sample by sample against frames computed straight from a generated source.
 * MakeSource fills attack and loop data, and Build turns them into a sustained block whose single
 * loop covers the whole loop data. Start zeroes a voice, enters the block's attack and sets a
 * fixed gain, and Mix adds the voice into a zeroed stereo buffer in chunks of a chosen size, so
 * each result can be compared with Weighted applied to Source::At. The later tests set voice or
 * block fields by hand to reach gain ramps, filters, one-shot endings, loop segment choice through
 * NextLoopSegment and 32-bit wrapping.
 */
#include "sound/VoiceMixer.h"

#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"
#include "support/TestPipeSamples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Start gives every voice Pan and Mix always passes ChestPan to MixVoice; the expected values
// below use the weights these two are meant to give.
constexpr int Pan = 64, ChestPan = 63; // weights: left 128, right 127

// The source frames of a sustained block: a 20-frame attack, then 30 frames of
// loop data looped whole.
struct Source {
    // Interleaved samples, 20 frames times channels values.
    std::vector<int16_t> attack;
    // Interleaved samples, 30 frames times channels values, replayed from its first frame each
    // time round.
    std::vector<int16_t> loop;
    // Either 1 or 2; a mono source answers both output channels with its one sample.
    int channels;
    // Interleaved frame f of the endless sound, with the three silent frames
    // that every voice starts with.
    int16_t At(int frame, int channel) const
    {
        // Removes the three leading silent frames: At(2, c) gives frame -1 and returns 0, while
        // At(3, c) gives the first attack frame.
        frame -= 3;
        if (frame < 0)
            return 0;
        const int c = channels == 2 ? channel : 0;
        const int attackFrames = static_cast<int>(attack.size()) / channels;
        if (frame < attackFrames)
            return attack[static_cast<size_t>(frame * channels + c)];
        // Past the attack, frames wrap over the 30-frame loop: At(58, c) gives frame 55, then 55 -
        // 20 = 35 and 35 % 30 = 5, the sixth loop frame.
        frame = (frame - attackFrames) % (static_cast<int>(loop.size()) / channels);
        return loop[static_cast<size_t>(frame * channels + c)];
    }
};

// The values come from fixed arithmetic, so every variant sees the same source; attack values stay
// within -15000..14999 and loop values within -30000..29999, both inside int16_t.
Source MakeSource(int channels)
{
    Source s{{}, {}, channels};
    for (int i = 0; i < 20 * channels; ++i)
        s.attack.push_back(static_cast<int16_t>(i * 997 % 30000 - 15000));
    for (int i = 0; i < 30 * channels; ++i)
        s.loop.push_back(static_cast<int16_t>((i * 7919) % 60000 - 30000));
    return s;
}

// Writes the attack first, then the loop data with one loop whose end is 30, the loop's frame
// count, so the block wraps where Source::At wraps.
PipeSamplePtr Build(const Source& s, bool compress)
{
    PipeBlockBuilder builder(s.channels, compress);
    builder.SetSustained(true);
    builder.WriteAttack({s.attack.data(), static_cast<int32_t>(s.attack.size()),
                         static_cast<int32_t>(s.attack.size())});
    PipeLoopPoints loop;
    loop.count = 1;
    loop.ends[0] = 30;
    builder.WriteLoopData({s.loop.data(), static_cast<int32_t>(s.loop.size()),
                           static_cast<int32_t>(s.loop.size())},
                          loop);
    return PipeSamplePtr(builder.Finish());
}

// Zeroing before EnterPart makes every field a test leaves alone start at zero; gain equal to
// gainTarget means no ramp runs, and volume 1000000 with volumeShift 7 is the scaling Weighted
// assumes.
PipeVoice Start(PipeSample& block, int32_t pitch)
{
    PipeVoice v;
    std::memset(&v, 0, sizeof(v));
    block.EnterPart(v, block.attack);
    v.gain = v.gainTarget = 32768;
    v.volumeShift = 7;
    v.pan = Pan;
    v.volume = 1000000;
    v.pitchStep = pitch;
    return v;
}

// Expected output for one sample at pan weight w and gain 32768, shifting right after each
// product: for s = 1000 and w = 127, 127000 >> 7 = 992, and 992 * 32768 >> 7 = 253952.
int64_t Weighted(int16_t s, int w)
{
    return ((int64_t(s) * w) >> 7) * 32768 >> 7;
}

// Calls MixVoice with block frames at a time and a shorter last call: a total of 1100 in blocks of
// 1024 gives calls of 1024 and 76 frames.
std::vector<int32_t> Mix(PipeVoice& v, int total, int block)
{
    std::vector<int32_t> out(static_cast<size_t>(2 * total), 0);
    for (int at = 0; at < total; at += block)
        MixVoice(v, std::min(block, total - at), ChestPan, out.data() + 2 * at);
    return out;
}

TEST(VoiceMixing, UnpitchedAndOctaveUpVoicesFollowTheSourceThroughAttackAndLoops)
{
    // Every combination of channel count, codec, pitch and block size must give the same frames;
    // pitch 65536 advances two source frames per output frame, which step reproduces.
    for (int channels : {1, 2})
        for (bool compress : {true, false})
            for (int32_t pitch : {0, 65536})
                for (int block : {1, 7, 128, 1024}) {
                    SCOPED_TRACE(testing::Message() << channels << " ch, compress " << compress
                                                    << ", pitch " << pitch << ", block " << block);
                    const Source s = MakeSource(channels);
                    PipeSamplePtr sample = Build(s, compress);
                    PipeVoice v = Start(*sample, pitch);
                    // 1100 frames run far past the 23 frames of silence and attack, so at either
                    // pitch the loop wraps many times.
                    const int total = 1100;
                    const std::vector<int32_t> out = Mix(v, total, block);
                    const int step = pitch ? 2 : 1;
                    for (int k = 0; k < total; ++k) {
                        ASSERT_EQ(out[size_t(2 * k)], Weighted(s.At(step * k, 0), 128)) << k;
                        ASSERT_EQ(out[size_t(2 * k + 1)], Weighted(s.At(step * k, 1), 127)) << k;
                    }
                    EXPECT_EQ(v.state, 1);
                }
}

// With gainStep 1 the gain rises by one every two frames: 2046 frames give 1023, and two more
// reach the target 1024. The step is then cleared, so later frames leave the gain at its target.
// Every block size must give the same counts, so the ramp's progress carries across MixVoice
// calls.
TEST(VoiceMixing, RampReachesItsTargetAfter2048Frames)
{
    const Source s = MakeSource(1);
    PipeSamplePtr sample = Build(s, true);
    for (int block : {1, 7, 128, 1024}) {
        PipeVoice v = Start(*sample, 0);
        v.gain = 0;
        v.gainTarget = 1024;
        v.gainStep = 1;
        Mix(v, 2046, block);
        EXPECT_EQ(v.gain, 1023) << block;
        Mix(v, 2, block);
        EXPECT_EQ(v.gain, 1024) << block;
        EXPECT_EQ(v.gainStep, 0);
        Mix(v, 100, block);
        EXPECT_EQ(v.gain, 1024) << "and stays";
    }
}

// Mixing 256 frames one at a time must equal mixing them in one call, so the filter's history is
// kept in the voice between calls. Pitch 3897 gives a step that is not a whole frame (pitch 0
// steps one frame and 65536 two). The last check proves that filter 2 changes the sound at all.
TEST(VoiceMixing, FilterKeepsItsStateAcrossBlocks)
{
    const Source s = MakeSource(2);
    PipeSamplePtr sample = Build(s, true);
    for (int32_t pitch : {0, 3897}) {
        std::vector<int32_t> byBlock[2];
        int i = 0;
        for (int block : {1, 256}) {
            PipeVoice v = Start(*sample, pitch);
            v.filter = 2;
            byBlock[i++] = Mix(v, 256, block);
        }
        EXPECT_EQ(byBlock[0], byBlock[1]) << pitch;
        PipeVoice plain = Start(*sample, pitch);
        EXPECT_NE(Mix(plain, 256, 256), byBlock[1]) << "the filter changes the sound";
    }
}

TEST(VoiceMixing, FilterAbove100ActsAs100)
{
    // A hand-edited definition may hold any filter value; the output must stay
    // that of the strongest stable filter instead of growing without bound.
    const Source s = MakeSource(2);
    PipeSamplePtr sample = Build(s, true);
    for (int32_t pitch : {0, 3897}) {
        PipeVoice top = Start(*sample, pitch);
        top.filter = 100;
        PipeVoice wild = Start(*sample, pitch);
        wild.filter = 30000;
        // 4096 frames in blocks of 256 give an unbounded filter time to grow; the two outputs must
        // match exactly.
        EXPECT_EQ(Mix(wild, 4096, 256), Mix(top, 4096, 256)) << pitch;
    }
}

// A one-shot block: no SetSustained call, and ten mono values as its only data.
TEST(VoiceMixing, OneShotEndingMidBlockAddsSilenceAndEnds)
{
    const std::vector<int16_t> values = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    PipeBlockBuilder builder(1, true);
    builder.WriteAttack({values.data(), 10, 10});
    PipeSamplePtr sample(builder.Finish());
    PipeVoice v = Start(*sample, 0);
    v.state = 2;
    // The first 8 frames hold the 3 silent frames and values 0 to 4, so the sample is still
    // present afterwards.
    std::vector<int32_t> out = Mix(v, 8, 8);
    EXPECT_NE(v.sample, nullptr);
    // Filled with 7 to show that MixVoice adds to what is already there: frames 8 to 12 carry the
    // last five values, and frames 13 to 15 keep only the 7.
    std::vector<int32_t> second(16, 7);
    MixVoice(v, 8, ChestPan, second.data());
    // Running out of data partway through a call clears the voice's sample.
    EXPECT_EQ(v.sample, nullptr);
    out.insert(out.end(), second.begin(), second.end());
    for (int k = 0; k < 16; ++k) {
        // Only the left slots are compared: frame k holds values[k - 3] for k from 3 to 12 and
        // silence elsewhere.
        const int16_t s = k >= 3 && k < 13 ? values[size_t(k - 3)] : 0;
        EXPECT_EQ(out[size_t(2 * k)], Weighted(s, 128) + (k >= 8 ? 7 : 0)) << k;
    }
}

// Three loops over 60 bytes of data whose ends all lie beyond every start.
PipeSamplePtr ThreeLoops()
{
    PipeSamplePtr block(AllocatePipeSample(60));
    block->sustained = 1;
    // lastLoop is the index of the last loop, so 2 gives three loops; the sustained-block test
    // sets it to -1 for none.
    block->lastLoop = 2;
    const int32_t starts[] = {0, 4, 8}, ends[] = {20, 40, 60};
    for (int k = 0; k < 3; ++k) {
        block->loops[k].start = starts[k];
        block->loops[k].end = ends[k];
        block->loops[k].format = 1;
        block->loopOverlap[k] = 3;
        block->loopPair[k] = static_cast<uint8_t>(k);
    }
    return block;
}

// Starting from a zeroed voice, each call picks a segment from the current loop's start to one of
// the loop ends.
TEST(VoiceMixing, EachLoopStartCyclesThroughItsEndsNearestFirst)
{
    PipeSamplePtr block = ThreeLoops();
    PipeVoice v;
    std::memset(&v, 0, sizeof(v));
    std::vector<int> endsOf[3];
    for (int jump = 0; jump < 30; ++jump) {
        const int from = v.loopIndex;
        ASSERT_TRUE(block->NextLoopSegment(v));
        // segmentEnd points into the block data; its offset is one of the ends 20, 40 or 60,
        // recorded below as loop 0, 1 or 2.
        const int32_t end = static_cast<int32_t>(v.segmentEnd - block->Data());
        // position counts back from the segment end to the start, so it equals start - end: from
        // start 4 to end 40 it is -36.
        EXPECT_EQ(end + v.position, block->loops[from].start);
        endsOf[from].push_back(end == 20 ? 0 : end == 40 ? 1 : 2);
    }
    // The ends seen from each start must come round as 0, 1, 2, 0, 1, 2 and so on, nearest first.
    for (int i = 0; i < 3; ++i)
        for (size_t n = 0; n < endsOf[i].size(); ++n)
            EXPECT_EQ(endsOf[i][n], int(n % 3)) << "start " << i;

    // A segment from start 2 to end 0 would be empty: it is skipped.
    block->loops[2].start = 20;
    std::memset(&v, 0, sizeof(v));
    for (int jump = 0; jump < 30; ++jump) {
        ASSERT_TRUE(block->NextLoopSegment(v));
        // A negative position means the segment has frames; the empty 20-to-20 segment never comes
        // up.
        EXPECT_LT(v.position, 0);
    }
}

TEST(VoiceMixing, SustainedBlockWithoutLoopsStaysSilentUntilReleased)
{
    // There are two ways to leave no playable loop: lastLoop -1, or every start equal to its end.
    for (bool empty : {true, false}) {
        PipeSamplePtr block = ThreeLoops();
        if (empty) {
            block->lastLoop = -1;
        } else {
            for (int k = 0; k < 3; ++k) // every segment empty
                block->loops[k].start = block->loops[k].end = 20;
        }
        PipeVoice v = Start(*block, 0);
        EXPECT_FALSE(block->NextLoopSegment(v));
        v.position = 0; // the attack is over
        v.format = 1;
        std::vector<int32_t> out(2 * 64, 0);
        // With no segment to enter, the mix must add nothing yet keep the voice and its sample.
        MixVoice(v, 64, ChestPan, out.data());
        EXPECT_EQ(out, std::vector<int32_t>(2 * 64, 0));
        EXPECT_EQ(v.state, 1);
        EXPECT_NE(v.sample, nullptr) << "it waits for its key up";
    }
}

// Volume 8000000 with volumeShift 0 and gain 256000 push the product far past 32 bits on top of an
// INT32_MAX start. The expected value is built in 64 bits and cut to its low 32 bits, which is the
// wrap the test requires.
TEST(VoiceMixing, LoudVoicesWrapInsteadOfOverflowing)
{
    const Source s = MakeSource(2);
    PipeSamplePtr sample = Build(s, false);
    PipeVoice v = Start(*sample, 0);
    v.volume = 8000000; // StopVolume 200 x PipeVolume 200 x ManualVolume 200
    v.gain = v.gainTarget = 256000;
    v.volumeShift = 0;
    std::vector<int32_t> out(2 * 64, INT32_MAX);
    MixVoice(v, 64, ChestPan, out.data());
    // The pan weight scaled by volume / 1000000: 128 * 8 = 1024.
    const int64_t w = 128LL * 8000000 / 1000000;
    // Frame 5 is the third attack frame after the silence, stored in the left slot out[10]. Its
    // sample is negative, so the 64-bit sum lies far below INT32_MIN and only the wrapped value
    // can match.
    const int64_t expected = int64_t(INT32_MAX) + ((int64_t(s.At(5, 0)) * w >> 7) * 256000);
    EXPECT_EQ(out[10], static_cast<int32_t>(static_cast<uint32_t>(expected)));
}

} // namespace
