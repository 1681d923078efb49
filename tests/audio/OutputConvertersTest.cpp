/*
 * Checks the output mode table row by row against an expected copy, and runs each converter on
 * single engine blocks of interleaved stereo floats. The Convert helper runs a row's converter
 * into an oversized buffer and trims it to the byte count returned, so each test reads only what
 * was written. The tests cover silence, integer rounding and saturation, and packed 24-bit byte
 * order. They also cover what a fresh ConverterState adds to the first block, and how the
 * interpolating converters join blocks and keep the rate over many calls.
 */
#include "audio/OutputConverters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

enum class RateMode { OneToOne, Double, To48k, To96k };

struct Row {
    int32_t rate, bits, extraBytes;
    Converter convert;
    RateMode mode;
};

// The whole table as the device search must see it, in search order.
const Row kRows[kOutputModeCount] = {
    {44100, 0, 1024, ConvertFloat, RateMode::OneToOne},
    {44100, 32, 8192, ConvertInt32, RateMode::OneToOne},
    {44100, 16, 4096, ConvertInt16, RateMode::OneToOne},
    {88200, 0, 2048, ConvertFloatX2, RateMode::Double},
    {88200, 32, 16384, ConvertInt32X2, RateMode::Double},
    {88200, 16, 8192, ConvertInt16X2, RateMode::Double},
    {48000, 0, 1123, ConvertFloatTo48k, RateMode::To48k},
    {48000, 32, 8925, ConvertInt32To48k, RateMode::To48k},
    {48000, 16, 4463, ConvertInt16To48k, RateMode::To48k},
    {96000, 0, 2238, ConvertFloatTo96k, RateMode::To96k},
    {96000, 32, 17841, ConvertInt32To96k, RateMode::To96k},
    {96000, 16, 8921, ConvertInt16To96k, RateMode::To96k},
    {44100, 24, 6144, ConvertInt24, RateMode::OneToOne},
    {88200, 24, 12288, ConvertInt24X2, RateMode::Double},
    {48000, 24, 6694, ConvertInt24To48k, RateMode::To48k},
    {96000, 24, 8923, ConvertInt24To96k, RateMode::To96k},
};

// Frames one block may give in each rate mode.
void FrameRange(RateMode mode, int& lo, int& hi)
{
    // To48k averages 128 * 48000 / 44100 = 139.3 frames, so a block gives 139 or 140. To96k
    // averages 278.6, so a block gives 278 or 279.
    switch (mode) {
    case RateMode::OneToOne: lo = hi = 128; break;
    case RateMode::Double: lo = hi = 256; break;
    case RateMode::To48k: lo = 139; hi = 140; break;
    case RateMode::To96k: lo = 278; hi = 279; break;
    }
}

// One sample of a device buffer as a number: the float, or the integer.
double Sample(const std::vector<uint8_t>& bytes, int bits, size_t index)
{
    switch (bits) {
    case 0: { float v; std::memcpy(&v, &bytes[index * 4], 4); return v; }
    case 16: { int16_t v; std::memcpy(&v, &bytes[index * 2], 2); return v; }
    case 32: { int32_t v; std::memcpy(&v, &bytes[index * 4], 4); return v; }
    // Packed 24-bit is three little-endian bytes, sign-extended from bit 23: bytes FF FF FF read
    // 0xFFFFFF and become -1.
    default: {
        const uint8_t* p = &bytes[index * 3];
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return v;
    }
    }
}

// Bytes per sample, with float samples taking 4.
int SampleBytes(int bits) { return bits == 0 ? 4 : bits / 8; }

std::vector<float> Constant(float v) { return std::vector<float>(kEngineBlockFrames * 2, v); }

// Converts one block into a buffer of exactly the bytes written, checking that
// they fit the row's extra bytes.
std::vector<uint8_t> Convert(const Row& row, const std::vector<float>& block, ConverterState& state)
{
    // Filled with 0xAB so that any byte inside the returned count that the converter skips is
    // nonzero and fails the silence test. The 64 spare bytes absorb a small overrun past
    // extraBytes while EXPECT_LE reports it.
    std::vector<uint8_t> out(row.extraBytes + 64, 0xAB);
    const int32_t n = row.convert(block.data(), out.data(), state);
    EXPECT_LE(n, row.extraBytes);
    // The count must cover whole stereo frames, e.g. a multiple of 6 bytes for 24-bit.
    EXPECT_EQ(n % (2 * SampleBytes(row.bits)), 0);
    // A negative count gives an empty result.
    out.resize(n > 0 ? n : 0);
    return out;
}

TEST(OutputModeTable, ListsTheSixteenModesInSearchOrder)
{
    for (int i = 0; i < kOutputModeCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(OutputModeTable[i].rate, kRows[i].rate);
        EXPECT_EQ(OutputModeTable[i].bits, kRows[i].bits);
        EXPECT_EQ(OutputModeTable[i].extraBytes, kRows[i].extraBytes);
        EXPECT_EQ(OutputModeTable[i].convert, kRows[i].convert);
        // A device frame is two samples: 8 bytes for float, bits / 4 for integers, e.g. 6 for
        // 24-bit.
        EXPECT_EQ(BytesPerDeviceFrame(OutputModeTable[i]), kRows[i].bits == 0 ? 8 : kRows[i].bits / 4);
    }
}

TEST(OutputConverters, SilenceGivesZeroBytesAndTheRowsFrameCount)
{
    for (const Row& row : kRows) {
        // The trace id joins rate and bits, so 48000 and 16 give 4800016.
        SCOPED_TRACE(row.rate * 100 + row.bits);
        ConverterState state;
        const auto out = Convert(row, Constant(0.0f), state);
        int lo, hi;
        FrameRange(row.mode, lo, hi);
        const int frames = static_cast<int>(out.size()) / (2 * SampleBytes(row.bits));
        EXPECT_GE(frames, lo);
        EXPECT_LE(frames, hi);
        for (uint8_t b : out)
            ASSERT_EQ(b, 0);
    }
}

// Every integer format saturates, in every rate mode; in-range values round
// to nearest, ties to even.
TEST(OutputConverters, IntegerResultsRoundAndSaturateInEveryRateMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        double int16, int24, int32;
    } cases[] = {
        {1.0f, 32767, 8388607, 2147483647.0},
        {-1.0f, -32767, -8388607, -2147483648.0},
        {1.5f, 32767, 8388607, 2147483647.0},
        {-1.5f, -32768, -8388608, -2147483648.0},
        {0.5f, 16384, 4194304, 1073741824.0},
        {-0.5f, -16384, -4194304, -1073741824.0},
        {1e30f, 32767, 8388607, 2147483647.0},
        {-1e30f, -32768, -8388608, -2147483648.0},
        {nan, 0, 0, 0},
    };
    for (const Row& row : kRows) {
        for (const Case& c : cases) {
            if (row.bits == 0 && !std::isfinite(c.in))
                continue; // a float device gets what the engine gave
            SCOPED_TRACE(testing::Message() << "row " << row.rate << "/" << row.bits << " value " << c.in);
            // A steady signal, with the carried frame equal to it, gives the
            // same value at every output position.
            ConverterState state;
            state.prevLeft = state.prevRight = c.in;
            const auto out = Convert(row, Constant(c.in), state);
            const size_t samples = out.size() / SampleBytes(row.bits);
            // Float rows must pass even out-of-range input through unchanged. Integer rows scale
            // by the format's largest positive value and clamp to its full range, so -1.0 gives
            // -32767 but -1.5 gives -32768. 0.5 * 32767 = 16383.5 rounds to the even 16384.
            const double want = row.bits == 16 ? c.int16 : row.bits == 24 ? c.int24 : row.bits == 32 ? c.int32 : c.in;
            for (size_t i = 0; i < samples; ++i) {
                const double got = Sample(out, row.bits, i);
                ASSERT_EQ(got, want) << "sample " << i;
            }
        }
    }
}

TEST(OutputConverters, Packed24BitBytesAreLittleEndian)
{
    ConverterState state;
    std::vector<float> block = Constant(0.0f);
    block[0] = 1.0f;
    block[1] = -1.0f;
    block[2] = 0.5f;
    std::vector<uint8_t> out(6144);
    // 768 bytes is 128 frames * 2 channels * 3 bytes.
    ASSERT_EQ(ConvertInt24(block.data(), out.data(), state), 768);
    // Nine bytes: left and right of frame 0, then left of frame 1, three bytes each, low byte
    // first.
    const uint8_t want[9] = {0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0x00, 0x00, 0x40};
    EXPECT_EQ(0, std::memcmp(out.data(), want, 9));
}

TEST(OutputConverters, FirstBlockOfAFreshStateStartsFromZero)
{
    std::vector<float> block = Constant(0.25f);
    block[0] = 0.8f;
    block[1] = -0.4f;
    for (const Row& row : kRows) {
        // Only float rows that double or interpolate draw on the carried frame.
        if (row.bits != 0 || row.mode == RateMode::OneToOne)
            continue;
        SCOPED_TRACE(row.rate);
        ConverterState state;
        const auto out = Convert(row, block, state);
        // Doubling first puts out the midpoint between the carried zero and the first input, 0.8 *
        // 0.5 = 0.4, and then the input itself.
        if (row.mode == RateMode::Double) {
            EXPECT_EQ(Sample(out, 0, 0), 0.8f * 0.5f);
            EXPECT_EQ(Sample(out, 0, 1), -0.4f * 0.5f);
            EXPECT_EQ(Sample(out, 0, 2), 0.8f);
        } else {
            // At phase 0 the first output is the carried zero frame. The next lies 44100 / 48000 =
            // 0.91875 of the way to the first input, or 44100 / 96000 = 0.459375 at 96 kHz.
            const float step = row.mode == RateMode::To48k ? 0.91875f : 0.459375f;
            EXPECT_EQ(Sample(out, 0, 0), 0.0f);
            EXPECT_EQ(Sample(out, 0, 1), 0.0f);
            EXPECT_EQ(Sample(out, 0, 2), 0.8f * step);
            EXPECT_EQ(Sample(out, 0, 3), -0.4f * step);
        }
    }
}

// A rising ramp over many blocks: every output lies between the two input
// frames around it, so blocks join without a gap, and the frame counts keep
// the exact rate ratio.
TEST(OutputConverters, InterpolatedBlocksJoinAndKeepTheRate)
{
    struct Case {
        Converter convert;
        int lo, hi;
        double mean;
    } cases[] = {{ConvertFloatTo48k, 139, 140, 128 * 48000.0 / 44100.0},
                 {ConvertFloatTo96k, 278, 279, 128 * 96000.0 / 44100.0}};
    for (const Case& c : cases) {
        ConverterState state;
        std::vector<float> block(kEngineBlockFrames * 2);
        // 300 frames is above the 279 that a block may give at most.
        std::vector<float> out(300 * 2);
        const int blocks = 10000;
        long total = 0;
        float last = 0.0f, previousInput = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kEngineBlockFrames; ++i)
                block[2 * i] = block[2 * i + 1] = static_cast<float>(b * kEngineBlockFrames + i + 1) * 1e-6f;
            // Eight bytes per float stereo frame.
            const int frames = c.convert(block.data(), out.data(), state) / 8;
            ASSERT_GE(frames, c.lo);
            ASSERT_LE(frames, c.hi);
            ASSERT_GE(state.phase, 0.0f);
            ASSERT_LT(state.phase, 1.0f);
            // The first output lies between the previous block's last input and this block's first.
            ASSERT_GE(out[0], previousInput);
            ASSERT_LE(out[0], block[0]);
            for (int i = 0; i < frames; ++i) {
                ASSERT_GE(out[2 * i], last) << "block " << b << " frame " << i;
                last = out[2 * i];
            }
            // The left channel of this block's last frame, the lower bound for the next block's
            // first output.
            previousInput = block[2 * (kEngineBlockFrames - 1)];
            total += frames;
        }
        // Over 10000 blocks the mean must come within 0.01 of 139.32 or 278.64 frames, so
        // per-block rounding does not drift.
        EXPECT_NEAR(static_cast<double>(total) / blocks, c.mean, 0.01);
    }
}

} // namespace
