/*
 * Turns one engine block of 128 interleaved stereo float frames into the bytes of one device
 * format and rate. Four sample formats each give a scale and a Put that stores one scaled sample;
 * the integer formats saturate through RoundClamped. Three loops walk the block and call Put: one
 * device frame per input frame, two per input frame for 88200 Hz, or linear interpolation for
 * 48000 and 96000 Hz. The rate-changing loops read and update the caller's ConverterState, so
 * consecutive blocks of one stream must pass through the same state in order. OutputModeTable
 * pairs each converter with its rate, bit depth and the bytes reserved for one block's output.
 */
#include "audio/OutputConverters.h"

#include <cmath>
#include <cstring>

namespace {

// One sample format: its scale and how a scaled value is stored. Every integer
// format saturates: a full positive peak must never wrap into a negative one.
struct FloatFormat {
    // Scale 1: the engine's float is stored unchanged in native byte order.
    static constexpr float scale = 1.0f;
    static constexpr int bytes = 4;
    static void Put(uint8_t* out, float scaled) { std::memcpy(out, &scaled, 4); }
};

// Rounds to the nearest integer, ties to even, and clamps to [lo, hi]. The
// float is clamped first so that lrintf never sees a value it cannot convert
// (its result would be unspecified); NaN becomes silence.
inline long RoundClamped(float scaled, long lo, long hi)
{
    // NaN is tested first because every comparison with NaN is false, so it would pass both clamps
    // and reach lrintf.
    if (std::isnan(scaled))
        return 0;
    const float flo = static_cast<float>(lo), fhi = static_cast<float>(hi);
    if (scaled <= flo)
        return lo;
    if (scaled >= fhi) // for 32-bit, fhi is 2^31 itself
        return hi;
    const long r = std::lrintf(scaled);
    return r > hi ? hi : (r < lo ? lo : r);
}

struct Int16Format {
    // Full scale 1.0 maps to 32767 and -1.0 to -32767; only input below -1.0 reaches -32768.
    static constexpr float scale = 32767.0f;
    static constexpr int bytes = 2;
    static void Put(uint8_t* out, float scaled)
    {
        const auto v = static_cast<int16_t>(RoundClamped(scaled, -32768, 32767));
        std::memcpy(out, &v, 2);
    }
};

struct Int24Format {
    static constexpr float scale = 8388607.0f;
    static constexpr int bytes = 3;
    static void Put(uint8_t* out, float scaled)
    {
        // The cast keeps the two's-complement bits, and the low three bytes go out little-endian:
        // -1 gives FF FF FF, and 8388607 gives FF FF 7F.
        const auto v = static_cast<uint32_t>(RoundClamped(scaled, -8388608, 8388607));
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v >> 16);
    }
};

struct Int32Format {
    // The scale is 2^31: 1.0 scales to 2147483648, which RoundClamped saturates to 2147483647,
    // while -1.0 lands exactly on -2147483648.
    static constexpr float scale = 2147483648.0f;
    static constexpr int bytes = 4;
    static void Put(uint8_t* out, float scaled)
    {
        const auto v = static_cast<int32_t>(RoundClamped(scaled, -2147483647L - 1, 2147483647L));
        std::memcpy(out, &v, 4);
    }
};

template <class F>
int32_t OneToOne(const float* in, void* dest, ConverterState&)
{
    auto* out = static_cast<uint8_t*>(dest);
    // The block holds kEngineBlockFrames * 2 interleaved samples, left then right, and each
    // becomes one device sample in the same order.
    for (int i = 0; i < kEngineBlockFrames * 2; ++i, out += F::bytes)
        F::Put(out, in[i] * F::scale);
    // For example, 256 samples give 512 bytes as Int16 and 768 as Int24.
    return kEngineBlockFrames * 2 * F::bytes;
}

// Float output has the same layout and scale as the input, so the whole block (kEngineBlockBytes,
// 1024 bytes) is copied in one step.
template <>
int32_t OneToOne<FloatFormat>(const float* in, void* dest, ConverterState&)
{
    std::memcpy(dest, in, kEngineBlockBytes);
    return kEngineBlockBytes;
}

// Each input frame gives the mid-point from the frame before it, then itself.
template <class F>
int32_t Doubled(const float* in, void* dest, ConverterState& state)
{
    constexpr float half = F::scale * 0.5f;
    auto* out = static_cast<uint8_t*>(dest);
    // pl and pr start at the last frame of the previous block, so the first mid-point of a block
    // bridges the boundary; with a fresh all-zero state it is half the first frame.
    float pl = state.prevLeft, pr = state.prevRight;
    for (int i = 0; i < kEngineBlockFrames; ++i) {
        const float l = in[2 * i], r = in[2 * i + 1];
        F::Put(out, (pl + l) * half);
        F::Put(out + F::bytes, (pr + r) * half);
        F::Put(out + 2 * F::bytes, l * F::scale);
        F::Put(out + 3 * F::bytes, r * F::scale);
        out += 4 * F::bytes;
        pl = l;
        pr = r;
    }
    // Only the previous frame is carried; phase is left untouched.
    state.prevLeft = pl;
    state.prevRight = pr;
    // Two device frames per input frame: 2048 bytes for float, 1024 for Int16.
    return kEngineBlockFrames * 4 * F::bytes;
}

// Linear interpolation at output positions `step` input frames apart; the
// phase is where the next output lies between the previous and the current
// input frame, and stays in [0, 1) from block to block.
template <class F>
int32_t Interpolated(const float* in, void* dest, ConverterState& state, float step)
{
    // t < 1 - step is the same as t + step < 1, meaning the next output still lies before the
    // current input frame. At 48 kHz the threshold is 0.08125.
    const float threshold = 1.0f - step;
    auto* out = static_cast<uint8_t*>(dest);
    float pl = state.prevLeft, pr = state.prevRight;
    // The first interval of a block runs from the carried frame to in[0].
    float cl = in[0], cr = in[1];
    float t = state.phase;
    int current = 0;
    for (;;) {
        // t = 0 gives the previous frame itself, and t near 1 gives nearly the current one.
        F::Put(out, ((cl - pl) * t + pl) * F::scale);
        F::Put(out + F::bytes, ((cr - pr) * t + pr) * F::scale);
        out += 2 * F::bytes;
        // Tracing 48 kHz from phase 0: t = 0 outputs the previous frame, and 0 < 0.08125, so t =
        // 0.91875 gives a second output. That fails the test, so the next interval starts at
        // 0.8375, then 0.75625, with one output each until t drops below 0.08125 again.
        if (t < threshold) {
            t += step;
            continue;
        }
        // The block ends with the interval that reaches its last input frame; no output lies
        // beyond it.
        if (++current == kEngineBlockFrames)
            break;
        pl = cl;
        pr = cr;
        cl = in[2 * current];
        cr = in[2 * current + 1];
        // Here t >= 1 - step, so the new t is at least 0, and since t < 1 it stays below step.
        t = (t + step) - 1.0f;
    }
    state.prevLeft = cl;
    state.prevRight = cr;
    // This is the phase of the next output inside the interval from this block's last frame to the
    // next block's first, kept in [0, 1) by the same reasoning.
    state.phase = (t + step) - 1.0f;
    // The byte count varies with the phase: at 48 kHz, 128 input frames give 139 or 140 device
    // frames (128 / 0.91875 ≈ 139.3), which is 1112 or 1120 bytes for float.
    return static_cast<int32_t>(out - static_cast<uint8_t*>(dest));
}

// Each step is the number of input frames per output frame: 0.91875 at 48 kHz and 0.459375 at 96
// kHz.
constexpr float kStep48k = 44100.0f / 48000.0f;
constexpr float kStep96k = 44100.0f / 96000.0f;

template <class F>
int32_t To48k(const float* in, void* dest, ConverterState& state)
{
    return Interpolated<F>(in, dest, state, kStep48k);
}

template <class F>
int32_t To96k(const float* in, void* dest, ConverterState& state)
{
    return Interpolated<F>(in, dest, state, kStep96k);
}

} // namespace

int32_t ConvertFloat(const float* b, void* d, ConverterState& s) { return OneToOne<FloatFormat>(b, d, s); }
int32_t ConvertInt32(const float* b, void* d, ConverterState& s) { return OneToOne<Int32Format>(b, d, s); }
int32_t ConvertInt16(const float* b, void* d, ConverterState& s) { return OneToOne<Int16Format>(b, d, s); }
int32_t ConvertInt24(const float* b, void* d, ConverterState& s) { return OneToOne<Int24Format>(b, d, s); }
int32_t ConvertFloatX2(const float* b, void* d, ConverterState& s) { return Doubled<FloatFormat>(b, d, s); }
int32_t ConvertInt32X2(const float* b, void* d, ConverterState& s) { return Doubled<Int32Format>(b, d, s); }
int32_t ConvertInt16X2(const float* b, void* d, ConverterState& s) { return Doubled<Int16Format>(b, d, s); }
int32_t ConvertInt24X2(const float* b, void* d, ConverterState& s) { return Doubled<Int24Format>(b, d, s); }
int32_t ConvertFloatTo48k(const float* b, void* d, ConverterState& s) { return To48k<FloatFormat>(b, d, s); }
int32_t ConvertInt32To48k(const float* b, void* d, ConverterState& s) { return To48k<Int32Format>(b, d, s); }
int32_t ConvertInt16To48k(const float* b, void* d, ConverterState& s) { return To48k<Int16Format>(b, d, s); }
int32_t ConvertInt24To48k(const float* b, void* d, ConverterState& s) { return To48k<Int24Format>(b, d, s); }
int32_t ConvertFloatTo96k(const float* b, void* d, ConverterState& s) { return To96k<FloatFormat>(b, d, s); }
int32_t ConvertInt32To96k(const float* b, void* d, ConverterState& s) { return To96k<Int32Format>(b, d, s); }
int32_t ConvertInt16To96k(const float* b, void* d, ConverterState& s) { return To96k<Int16Format>(b, d, s); }
int32_t ConvertInt24To96k(const float* b, void* d, ConverterState& s) { return To96k<Int24Format>(b, d, s); }

// Rows are {rate, bits, extraBytes, convert}; the 88200 Hz rows use the doubling converters, and
// the 24-bit rows follow all the others.
const OutputMode OutputModeTable[kOutputModeCount] = {
    {44100, 0, 1024, ConvertFloat},
    {44100, 32, 8192, ConvertInt32},
    {44100, 16, 4096, ConvertInt16},
    {88200, 0, 2048, ConvertFloatX2},
    {88200, 32, 16384, ConvertInt32X2},
    {88200, 16, 8192, ConvertInt16X2},
    {48000, 0, 1123, ConvertFloatTo48k},
    {48000, 32, 8925, ConvertInt32To48k},
    {48000, 16, 4463, ConvertInt16To48k},
    {96000, 0, 2238, ConvertFloatTo96k},
    {96000, 32, 17841, ConvertInt32To96k},
    {96000, 16, 8921, ConvertInt16To96k},
    {44100, 24, 6144, ConvertInt24},
    {88200, 24, 12288, ConvertInt24X2},
    {48000, 24, 6694, ConvertInt24To48k},
    {96000, 24, 8923, ConvertInt24To96k},
};

int BytesPerDeviceFrame(const OutputMode& mode)
{
    // Two samples per frame gives bits / 8 * 2 = bits / 4, so 16 bits gives 4, 24 gives 6 and 32
    // gives 8; float (0) takes 8.
    return mode.bits == 0 ? 8 : mode.bits / 4;
}
