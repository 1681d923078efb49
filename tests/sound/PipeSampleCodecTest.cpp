/*
 * Exercises the pipe sample codec by building blocks with PipeBlockBuilder, decoding them with
 * pipe_codec::DecodePart or ReadCode, and comparing the result with the source values. Helpers
 * generate reproducible input, wrap a one-part build, and fold the decoder's two-values-per-frame
 * output back to mono. The tests cover exact round trips across channel counts, compression and
 * lengths. They also cover the choice between compressed and raw formats, the parsing of single
 * codes, and the ranges of the level scale and phase index. Release restart points, loop records
 * and block allocation have their own tests.
 */
#include "sound/PipeSampleCodec.h"
#include "support/TestPipeSamples.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Output is fixed by the seed. Extreme values are drawn at random from the two int16 limits, which
// gives the largest possible jumps. The other values follow a sine of amplitude 9000 plus noise in
// -32..31, so neighbouring values stay close.
std::vector<int16_t> Values(int count, bool extreme, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (extreme)
            v[static_cast<size_t>(i)] = (rng() & 1) ? INT16_MAX : INT16_MIN;
        else
            v[static_cast<size_t>(i)] = static_cast<int16_t>(
                std::lround(9000.0 * std::sin(i * 0.05)) + int(rng() % 64) - 32);
    }
    return v;
}

PipeSamplePtr OneShot(const std::vector<int16_t>& values, int channels, bool compress)
{
    PipeBlockBuilder builder(channels, compress);
    // The part gives the data, the number of values to encode and the number available. Here both
    // counts are the whole vector, so no frame follows the part.
    builder.WriteAttack({values.data(), static_cast<int32_t>(values.size()),
                         static_cast<int32_t>(values.size())});
    return PipeSamplePtr(builder.Finish());
}

std::vector<int16_t> DecodedAttack(const PipeSample& block, int channels)
{
    std::vector<int16_t> frames;
    // The decoder emits two values per frame even for mono, so mono output is checked for
    // duplicates and halved below.
    pipe_codec::DecodePart(block, block.attack, frames);
    if (channels == 2)
        return frames;
    std::vector<int16_t> mono;
    for (size_t i = 0; i < frames.size(); i += 2) {
        EXPECT_EQ(frames[i], frames[i + 1]) << "a mono frame carries one value twice";
        mono.push_back(frames[i]);
    }
    return mono;
}

TEST(PipeBlockCodec, EncodeThenDecodeIsExact)
{
    // The frame counts mix zero and several tiny lengths with long odd and even lengths, and every
    // combination is tried with smooth and extreme data.
    for (int channels : {1, 2})
        for (bool compress : {true, false})
            for (int frames : {0, 1, 2, 3, 4, 5, 9, 2999, 4000})
                for (bool extreme : {false, true}) {
                    SCOPED_TRACE(testing::Message() << channels << " ch, compress " << compress
                                                    << ", " << frames << " frames, extreme "
                                                    << extreme);
                    // Seeding with the frame count gives each length its own reproducible data.
                    const auto values = Values(frames * channels, extreme, unsigned(frames));
                    const PipeSamplePtr block = OneShot(values, channels, compress);
                    ASSERT_TRUE(block);
                    EXPECT_EQ(DecodedAttack(*block, channels), values);
                    // Raw formats are odd numbers: 1 for mono, 3 for stereo.
                    if (!compress)
                        EXPECT_EQ(block->attack.format, channels * 2 - 1);
                    // The data length runs 2 × channels units past the attack end, which is 4 for
                    // stereo.
                    EXPECT_EQ(block->dataLength, block->attack.end + 2 * channels);
                }
}

TEST(PipeBlockCodec, StereoPartOfFiveFramesTakesThreeCodesAndDecodesFiveFrames)
{
    // A sixth frame follows in the source: the encoder reads it for the last step.
    const std::vector<int16_t> source = {1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
    PipeBlockBuilder builder(2, true);
    // Ten values, that is five stereo frames, are encoded out of the twelve available.
    builder.WriteAttack({source.data(), 10, 12});
    const PipeSamplePtr block(builder.Finish());
    // Format 2 is compressed stereo; raw stereo would be 3.
    EXPECT_EQ(block->attack.format, 2);
    // Three 16-bit codes, the last counted half: its second frame lies beyond.
    EXPECT_EQ(block->attack.end - block->attack.start, 2 + 2 + 1);
    EXPECT_EQ(DecodedAttack(*block, 2), std::vector<int16_t>(source.begin(), source.begin() + 10));
}

// A jump at frame 4 lands in an early step and turns the whole part raw. A jump at frame 6 keeps
// it compressed and only enlarges the last code, to 8 bytes for stereo or 4 for mono.
TEST(PipeBlockCodec, LargeSecondDifferenceIsRawUnlessInTheLastStep)
{
    struct Case {
        int channels;
        int jumpFrame; // the frame whose value makes a second difference of 16384
        bool raw;
        int lastCode; // bytes of the last code when compressed
    };
    const Case cases[] = {
        {2, 4, true, 0}, {2, 6, false, 8}, {1, 4, true, 0}, {1, 6, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, jump at " << c.jumpFrame);
        // Seven frames: the initial state covers frames 0..3, frame 6 opens the
        // last step.
        std::vector<int16_t> values(static_cast<size_t>(7 * c.channels), 0);
        // Only the first channel of the jump frame is set. With zeros around it, its second
        // difference is 16384.
        values[static_cast<size_t>(c.jumpFrame * c.channels)] = 16384;
        const PipeSamplePtr block = OneShot(values, c.channels, true);
        EXPECT_EQ((block->attack.format & 1) == 1, c.raw);
        EXPECT_EQ(DecodedAttack(*block, c.channels), values);
        if (!c.raw) {
            const int firstCodes = 3 * 2; // the first three steps are small
            // For stereo this is 6 + 8/2 = 10; for mono it is 6 + 4/2 = 8.
            EXPECT_EQ(block->attack.end - block->attack.start, firstCodes + c.lastCode / 2);
        }
    }
}

TEST(PipeBlockCodec, HandMadeCodesOfEverySizeDecodeWithNegativeFields)
{
    struct Case {
        bool stereo;
        std::vector<uint8_t> bytes;
        int size;
        int32_t s[4];
    };
    const Case cases[] = {
        // mono 16-bit: F = -1 (0xFF), G = -2 (0x7E)
        {false, {0xFF, 0xFD, 0, 0}, 2, {-1, -1, -2, -2}},
        // mono 32-bit: F = -300 (0xFED4), G = -1000 (0x7C18 in 15 bits)
        {false, {0xFC, 0xF9, 0xD4, 0x18}, 4, {-300, -300, -1000, -1000}},
        // stereo 16-bit: F = -1, G = -8, H = 7, I = -4
        {true, {0x1F, 0x8F, 0, 0}, 2, {-1, -8, 7, -4}},
        // stereo 32-bit: F = -128, G = 127, H = -64, I = 63
        {true, {0x02, 0xFE, 0x01, 0x7F}, 4, {-128, 127, -64, 63}},
        // stereo 64-bit: F = -32768, G = 32767, H = -16384, I = -2
        {true, {0x00, 0xFE, 0x01, 0xFF, 0x00, 0xFF, 0x00, 0xFE}, 8, {-32768, 32767, -16384, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " stereo " << c.stereo);
        int32_t s[4] = {};
        // ReadCode returns the code's size in bytes and fills four fields. A mono code holds two
        // fields, each written twice: F into s[0] and s[1], G into s[2] and s[3].
        EXPECT_EQ(pipe_codec::ReadCode(c.stereo, c.bytes.data(), s), c.size);
        EXPECT_EQ(std::vector<int32_t>(s, s + 4), std::vector<int32_t>(c.s, c.s + 4));
    }
}

TEST(PipeBlockCodec, LevelScaleAndPhaseIndexStayInRange)
{
    // The scale is 1040187392 divided by the argument plus one, so 0 gives the full constant.
    EXPECT_EQ(PipeLevelScale(0), 1040187392);
    EXPECT_EQ(PipeLevelScale(32768), 1040187392 / 32769);
    // An argument of -1 would divide by zero, so it yields 0.
    EXPECT_EQ(PipeLevelScale(-1), 0) << "no division by zero";
    // With -2 the divisor wraps to 0xFFFFFFFF as unsigned, so the quotient is 0.
    EXPECT_EQ(PipeLevelScale(-2), static_cast<int32_t>(1040187392u / 0xFFFFFFFFu));
    std::mt19937 rng(7);
    PipeSample header{};
    // The index must stay within 0..63 for any of 20000 random headers and value and delta sets.
    for (int i = 0; i < 20000; ++i) {
        header.levelOffset = static_cast<int32_t>(rng());
        header.levelScale = static_cast<int32_t>(rng());
        int16_t v[4], d[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = static_cast<int16_t>(rng());
            d[k] = static_cast<int16_t>(rng());
        }
        const int index = header.ReleasePhaseIndex(v, d);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 64);
    }
}

// A release of `frames` frames with a slow then fast sine, so that it visits
// most phase indices in its first 2206 frames but not all of them.
PipeSamplePtr WithRelease(int channels, bool compress, int frames, int peak)
{
    std::vector<int16_t> values(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values[static_cast<size_t>(f * channels + c)] =
                static_cast<int16_t>(std::lround(peak * std::sin(f * 0.02 + c)));
    PipeBlockBuilder builder(channels, compress);
    builder.SetPeak(32767);
    builder.SetSustained(true);
    // The attack takes only the first 8 frames, while release 0 encodes the whole buffer from
    // frame 0. Its peak of 12000 stays well below the declared 32767.
    builder.WriteAttack({values.data(), 8 * channels, static_cast<int32_t>(values.size())});
    builder.WriteRelease(0, {values.data(), static_cast<int32_t>(values.size()),
                             static_cast<int32_t>(values.size())});
    return PipeSamplePtr(builder.Finish());
}

TEST(PipeBlockCodec, RestartPointsDecodeLikeTheReleaseAndUnvisitedOnesStartAtTheBeginning)
{
    for (int channels : {1, 2})
        for (bool compress : {true, false}) {
            SCOPED_TRACE(testing::Message() << channels << " ch, compress " << compress);
            const PipeSamplePtr block = WithRelease(channels, compress, 3001, 12000);
            const PipePart& part = block->releases[0];
            std::vector<int16_t> whole;
            pipe_codec::DecodePart(*block, part, whole);
            int visited = 0;
            for (int i = 0; i < PipeSample::RestartPoints; ++i) {
                const int32_t offset = block->restartOffsets[0][i];
                // Offsets count back from the part end, so valid ones lie between start - end,
                // which is negative, and 0.
                const int32_t startOffset = part.start - part.end;
                ASSERT_GE(offset, startOffset);
                ASSERT_LE(offset, 0);
                // An offset equal to the part start marks an index the release never reached. Its
                // stored values must match the part's own start values.
                if (offset == startOffset) {
                    EXPECT_EQ(std::vector<int16_t>(block->restartValues[0][i],
                                                   block->restartValues[0][i] + 4),
                              std::vector<int16_t>(part.startValues, part.startValues + 4));
                    continue;
                }
                ++visited;
                std::vector<int16_t> tail;
                // Decoding from a reached point to the part end must reproduce the last frames of
                // the full decode.
                pipe_codec::DecodePart(*block, part.end + offset, part.end, part.format,
                                       block->restartValues[0][i], block->restartDeltas[0][i],
                                       tail);
                ASSERT_LE(tail.size(), whole.size());
                EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.end() - tail.size()))
                    << "restart point " << i;
            }
            // Between 11 and 63 indices must be reached.
            EXPECT_GT(visited, 10);
            EXPECT_LT(visited, 64) << "a quiet release leaves the loud indices unvisited";
        }
}

TEST(PipeBlockCodec, LoopRecordsPairStartsWithEndsAndCountOverlaps)
{
    // Loops (frames) 0..20, 4..30 and 10..40 of 40 frames: every end lies
    // beyond every start. With `odd`, the second and third loops start a
    // frame later, on odd frames: such loop data is entered only raw.
    std::vector<int16_t> values(40);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(i * 100);
    using Shape = std::pair<bool, int>; // compress, odd
    for (const auto& [compress, odd] :
         {Shape{true, 0}, Shape{false, 0}, Shape{true, 1}, Shape{false, 1}}) {
        PipeBlockBuilder builder(1, compress);
        builder.SetSustained(true);
        builder.WriteAttack({values.data(), 4, 40});
        PipeLoopPoints loops;
        loops.count = 3;
        // Each loop is paired with its own record index.
        const int32_t starts[] = {0, 4 + odd, 10 + odd}, ends[] = {20, 30, 40}, pairs[] = {0, 1, 2};
        std::copy(starts, starts + 3, loops.starts);
        std::copy(ends, ends + 3, loops.ends);
        std::copy(pairs, pairs + 3, loops.pairs);
        builder.WriteLoopData({values.data(), 40, 40}, loops);
        const PipeSamplePtr block(builder.Finish());
        EXPECT_EQ(block->lastLoop, 2);
        // Format 0 is compressed and 1 is raw. Odd loop starts force raw even when compression is
        // asked for.
        EXPECT_EQ(block->loops[0].format, compress && !odd ? 0 : 1);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message()
                         << "compress " << compress << " odd " << odd << " loop " << k);
            // Each overlap count is 3, because every loop end lies beyond all three starts.
            EXPECT_EQ(block->loopOverlap[k], 3);
            EXPECT_EQ(block->loopPair[k], k);
            // Decoding a loop from its start record to its end record gives
            // exactly the frames between the loop points.
            std::vector<int16_t> frames;
            const PipePart& from = block->loops[k];
            pipe_codec::DecodePart(*block, from.start, block->loops[k].end, from.format,
                                   from.startValues, from.startDeltas, frames);
            // Two values come per frame. For example, with odd starts loop 1 spans frames 5..30,
            // giving 50 values, the first 500 and the last 2900.
            ASSERT_EQ(frames.size(), size_t(2 * (ends[k] - starts[k])));
            EXPECT_EQ(frames[0], values[static_cast<size_t>(starts[k])]);
            EXPECT_EQ(frames.back(), values[static_cast<size_t>(ends[k] - 1)]);
        }
    }
}

TEST(PipeBlockCodec, AllocationKeepsZeroedSpareBytesBehindTheData)
{
    PipeSample* block = AllocatePipeSample(3);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->dataLength, 3);
    // The 3 data bytes and the 8 spare bytes behind them must all read zero.
    for (int i = 0; i < 3 + 8; ++i)
        EXPECT_EQ(block->Data()[i], 0);
    ReleasePipeSample(block);
    // Releasing null is accepted, and a negative size yields no block.
    ReleasePipeSample(nullptr);
    EXPECT_EQ(AllocatePipeSample(-1), nullptr);
}

} // namespace
