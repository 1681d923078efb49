#include "sound/VoiceMixer.h"

#include "sound/PipeSample.h"
#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <atomic>

// The mixing below is compiled twice: for every x86-64 processor and for those
// with 256-bit integer vectors (chosen at run time). Everything a block's mixing
// calls is inlined into each copy, so that each is vectorised as a whole.
#if defined(__GNUC__) && defined(__x86_64__)
#define MIX_INLINE inline __attribute__((always_inline))
#define MIX_WIDE_VECTORS 1
#else
#define MIX_INLINE inline
#define MIX_WIDE_VECTORS 0
#endif

namespace {

// Frames mixed per pass: with the pitch step limited to one octave up a pass
// decodes at most 2 x 1024 + 2 frames, well inside the decode buffer.
constexpr int ChunkFrames = 1024;
constexpr int32_t MaxPitchStep = 65536;
constexpr int32_t MinPitchStep = -65535;

struct Envelope {
    int64_t g;
    int64_t step;
    int64_t next;
    int64_t target;
    bool falling;

    MIX_INLINE void Step()
    {
        if (step == 0) {
            g = std::max<int64_t>(g, 0);
            return;
        }
        g += step;
        if (g < 0) {
            g = 0;
            step = 0;
        }
        if (falling) {
            if (g <= target) {
                g = target;
                step = 0;
            }
        } else if (g >= target) {
            g = target;
            step = next;
            next = 0;
        }
    }
};

struct Weights {
    int64_t left;
    int64_t right;
    int shift;

    // ((s x W) >> 7) x g >> shift, in 64 bits: volumes above unity and levels
    // above 100 % exceed 32 bits.
    MIX_INLINE int64_t Apply(int16_t s, int64_t w, int64_t g) const
    {
        return (((s * w) >> 7) * g) >> shift;
    }
};

struct Filter {
    bool on;
    int64_t coefficient;
    int64_t left;
    int64_t right;

    MIX_INLINE int64_t Run(int64_t x, int64_t& y) const
    {
        if (!on)
            return x;
        y = x + (y - x) * coefficient / 256; // truncates toward zero
        return y;
    }
};

// One output frame's move of the pitched read position j with its 16.16
// fraction t: a fraction below 0 holds the read, one above 65535 skips a frame.
template <typename Index>
MIX_INLINE void AdvanceRead(int64_t& t, Index& j)
{
    if (t < 0)
        t += 65536;
    else if (t > 65535) {
        t -= 65536;
        j += 2;
    } else
        ++j;
}

MIX_INLINE void Add(int32_t* target, int64_t value)
{
    // Group sums wrap: computed unsigned, two's complement.
    *target = static_cast<int32_t>(static_cast<uint32_t>(*target) + static_cast<uint32_t>(value));
}

// Decoded frames one step of two writes; a step may write its second frame
// one past the frames wanted, so the decode buffer keeps one frame spare.
using Frame = int16_t[2];

// Decodes `steps` raw steps of the current segment, all but the last wholly
// inside it. Answers the frames written.
template <int Format>
MIX_INLINE int DecodeRaw(PipeVoice& voice, int steps, Frame* out)
{
    constexpr int stepBytes = Format == 3 ? 8 : 4;
    const uint8_t* p = voice.segmentEnd + voice.position;
    // A last step that ends beyond the segment gives only its first frame.
    const int frames =
        2 * steps - (int64_t(voice.position) + int64_t(steps) * stepBytes > 0 ? 1 : 0);
    if (Format == 3) {
        std::memcpy(out, p, static_cast<size_t>(frames) * 4);
    } else {
        for (int i = 0; i < frames; ++i) {
            int16_t s;
            std::memcpy(&s, p + 2 * i, 2);
            out[i][0] = out[i][1] = s;
        }
    }
    voice.position += steps * stepBytes;
    return frames;
}

// Sign-extends the low `bits` bits: the codec's Signed without its masking
// of the top, for values already shifted into place.
template <int Bits>
MIX_INLINE int32_t Low(uint32_t v)
{
    return static_cast<int32_t>(v << (32 - Bits)) >> (32 - Bits);
}

#if defined(__SSE2__)
// Compressed stereo codes, all three lengths decoded side by side in the four
// 16-bit lanes of one register and the right one kept: the fields are moved to
// the top of their lane by a multiplication (a shift per lane) and back down,
// sign-extended, by a high multiplication. The lanes wrap as int16 do. Decodes
// while `steps` are left and a whole eight-byte read stays inside the segment.
MIX_INLINE int32_t DecodeStereoCodes(const uint8_t* end, int32_t position, int& steps, int16_t v[4],
                                     int16_t d[4], Frame* out, int& got)
{
    // Lanes of the four-byte code: bits 2-9, 10-17, 18-24, 25-31 of the code,
    // read from the 16-bit words at bytes 0, 1, 2 and 3.
    const __m128i fourUp = _mm_setr_epi16(64, 64, 128, 256, 0, 0, 0, 0);
    const __m128i fourDown = _mm_setr_epi16(256, 256, 128, 128, 0, 0, 0, 0);
    // Lanes of the two-byte code: bits 1-4, 5-8, 9-12, 13-15.
    const __m128i twoUp = _mm_setr_epi16(2048, 128, 8, 1, 0, 0, 0, 0);
    const __m128i twoDown = _mm_setr_epi16(16, 16, 16, 8, 0, 0, 0, 0);
    const __m128i zero = _mm_setzero_si128();
    __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v));
    __m128i delta = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
    for (; steps > 0 && position <= -8; --steps, got += 2) {
        const uint8_t* p = end + position;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i words = _mm_unpacklo_epi16(bytes, _mm_srli_epi64(bytes, 8));
        const __m128i four = _mm_mulhi_epi16(_mm_mullo_epi16(words, fourUp), fourDown);
        const __m128i first = _mm_shufflelo_epi16(words, 0);
        const __m128i two = _mm_mulhi_epi16(_mm_mullo_epi16(first, twoUp), twoDown);
        // The eight-byte code: the four-byte fields are the high bytes of
        // 16-bit differences whose low bytes are bytes 4 to 7.
        const __m128i eight = _mm_or_si128(_mm_slli_epi16(four, 8),
                                           _mm_unpacklo_epi8(_mm_srli_epi64(bytes, 32), zero));
        // Bit 0 set: two bytes; else bit 1 set: four; else eight.
        const __m128i isTwo = _mm_srai_epi16(_mm_slli_epi16(first, 15), 15);
        const __m128i isFour = _mm_srai_epi16(_mm_slli_epi16(first, 14), 15);
        __m128i s = _mm_xor_si128(eight, _mm_and_si128(_mm_xor_si128(eight, four), isFour));
        s = _mm_xor_si128(s, _mm_and_si128(_mm_xor_si128(s, two), isTwo));
        delta = _mm_add_epi16(delta, s);
        value = _mm_add_epi16(value, delta);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + got), value);
        const uint32_t w = p[0];
        position += (w & 1u) ? 2 : (w & 2u) ? 4 : 8;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), value);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), delta);
    return position;
}
#endif

// Decodes compressed steps of the current segment until `steps` steps are
// done or the segment ends; the code lengths are chosen without branches.
template <int Format>
MIX_INLINE int DecodeCompressed(PipeVoice& voice, int steps, Frame* out)
{
    const uint8_t* end = voice.segmentEnd;
    int32_t position = voice.position;
    int16_t v[4], d[4];
    std::memcpy(v, voice.decoderValue, sizeof(v));
    std::memcpy(d, voice.decoderDelta, sizeof(d));
    int got = 0;
    // The branch-free reader reads four (mono) or eight (stereo) bytes: the
    // last codes of a segment go through the codec's own reader.
    constexpr int32_t reach = Format == 0 ? 4 : 8;
#if defined(__SSE2__)
    // It leaves no whole eight-byte read for the loop below.
    if (Format == 2)
        position = DecodeStereoCodes(end, position, steps, v, d, out, got);
#endif
    while (steps > 0 && position <= -reach) {
        const uint8_t* p = end + position;
        int32_t s[4];
        int size;
        if (Format == 0) {
            const uint32_t w = pipe_codec::Load32(p);
            const bool shortCode = w & 1u;
            const int32_t f = Low<8>(w >> 1), g = Low<7>(w >> 9);
            const int32_t fl =
                static_cast<int32_t>(static_cast<uint32_t>(f) << 8) | ((w >> 16) & 0xFFu);
            const int32_t gl =
                static_cast<int32_t>(static_cast<uint32_t>(g) << 8) | ((w >> 24) & 0xFFu);
            s[0] = s[1] = shortCode ? f : fl;
            s[2] = s[3] = shortCode ? g : gl;
            size = shortCode ? 2 : 4;
        } else {
            const uint32_t w0 = pipe_codec::Load32(p);
            const uint32_t w1 = pipe_codec::Load32(p + 4);
            const bool two = w0 & 1u;
            const bool four = (w0 & 3u) == 2u;
            const int32_t a0 = Low<8>(w0 >> 2), a1 = Low<8>(w0 >> 10), a2 = Low<7>(w0 >> 18),
                          a3 = Low<7>(w0 >> 25);
            const auto join = [](int32_t high, uint32_t low) {
                return static_cast<int32_t>(static_cast<uint32_t>(high) << 8) |
                       static_cast<int32_t>(low & 0xFFu);
            };
            const int32_t l0 = join(a0, w1), l1 = join(a1, w1 >> 8), l2 = join(a2, w1 >> 16),
                          l3 = join(a3, w1 >> 24);
            s[0] = two ? Low<4>(w0 >> 1) : four ? a0 : l0;
            s[1] = two ? Low<4>(w0 >> 5) : four ? a1 : l1;
            s[2] = two ? Low<4>(w0 >> 9) : four ? a2 : l2;
            s[3] = two ? Low<3>(w0 >> 13) : four ? a3 : l3;
            size = two ? 2 : four ? 4 : 8;
        }
        for (int i = 0; i < 4; ++i) {
            d[i] = static_cast<int16_t>(d[i] + s[i]);
            v[i] = static_cast<int16_t>(v[i] + d[i]);
        }
        position += size;
        out[got][0] = v[0];
        out[got][1] = v[1];
        out[got + 1][0] = v[2];
        out[got + 1][1] = v[3];
        got += position <= 0 ? 2 : 1;
        --steps;
    }
    while (steps > 0 && position < 0) {
        int16_t lanes[4];
        position += pipe_codec::DecodeStep(Format, end + position, v, d, lanes);
        out[got][0] = lanes[0];
        out[got][1] = lanes[1];
        out[got + 1][0] = lanes[2];
        out[got + 1][1] = lanes[3];
        got += position <= 0 ? 2 : 1;
        --steps;
    }
    voice.position = position;
    std::memcpy(voice.decoderValue, v, sizeof(v));
    std::memcpy(voice.decoderDelta, d, sizeof(d));
    return got;
}

// Decodes `need` frames of `voice` into `out`, two per step, following loops.
// Answers the frames written (need, or need + 1 when the last step overshot);
// the frames after a voice's end are silence. `out` has room for need + 1.
MIX_INLINE int Decode(PipeVoice& voice, int need, Frame* out)
{
    int got = 0;
    while (got < need) {
        const PipeSample* sample = voice.sample;
        if (!sample)
            break;
        if (voice.position >= 0) {
            if (voice.state >= 2) {
                voice.sample = nullptr;
                break;
            }
            voice.state = 1;
            if (!sample->NextLoopSegment(voice))
                break; // nothing to loop: silent until the key up releases it
            continue;
        }
        const int steps = (need - got + 1) / 2;
        switch (voice.format) {
        case 3: {
            // Whole steps left in the segment, the last one possibly half.
            const int left = static_cast<int>((-int64_t(voice.position) + 7) / 8);
            got += DecodeRaw<3>(voice, std::min(steps, left), out + got);
            break;
        }
        case 1: {
            const int left = static_cast<int>((-int64_t(voice.position) + 3) / 4);
            got += DecodeRaw<1>(voice, std::min(steps, left), out + got);
            break;
        }
        case 2:
            got += DecodeCompressed<2>(voice, steps, out + got);
            break;
        default:
            got += DecodeCompressed<0>(voice, steps, out + got);
            break;
        }
    }
    for (int i = got; i < need; ++i)
        out[i][0] = out[i][1] = 0;
    return std::max(got, need);
}

// The frames of a voice whose envelope stays level for the whole chunk (the
// usual sustained pipe) all get the same weights, so they are weighted in one
// pass and mixed by loops without branches. The filter's division rounding
// toward zero is an arithmetic shift after adding 255 to negative products.
struct Level {
    int32_t left;  // weights
    int32_t right;
    int32_t g;     // envelope value, 0 or above
    int shift;
    // The whole product (s w >> 7) g fits 32 bits.
    bool narrow;
};

MIX_INLINE int64_t FilterStep(int64_t x, int64_t& y, int64_t c)
{
    const int64_t d = y - x;
    // c > 0: the product has the sign of d, and 255 added to a negative one
    // makes the shift round toward zero.
    y = x + ((d * c + ((d >> 63) & 255)) >> 8);
    return y;
}

template <bool Narrow>
MIX_INLINE int32_t Weigh(int32_t s, int32_t w, int32_t g, int shift)
{
    if (Narrow)
        return (((s * w) >> 7) * g) >> shift;
    return static_cast<int32_t>((int64_t((s * w) >> 7) * g) >> shift);
}

template <bool Narrow>
MIX_INLINE void WeighFrames(const Frame* in, int n, const Level& level, int32_t* out)
{
    for (int i = 0; i < n; ++i) {
        out[2 * i] = Weigh<Narrow>(in[i][0], level.left, level.g, level.shift);
        out[2 * i + 1] = Weigh<Narrow>(in[i][1], level.right, level.g, level.shift);
    }
}

// What a level loop does with its frames: adds them, filters and adds them,
// or writes them unfiltered to the frames a later pass filters (they fit 32
// bits: a level chunk's frames stay below 2^30).
enum class Out { Add, Filter, Later };

template <Out Mode>
MIX_INLINE void Put(int64_t left, int64_t right, int64_t& yl, int64_t& yr, int64_t c,
                    int32_t* target, int32_t* later, int k)
{
    if (Mode == Out::Later) {
        later[2 * k] = static_cast<int32_t>(left);
        later[2 * k + 1] = static_cast<int32_t>(right);
        return;
    }
    if (Mode == Out::Filter) {
        left = FilterStep(left, yl, c);
        right = FilterStep(right, yr, c);
    }
    Add(&target[2 * k], left);
    Add(&target[2 * k + 1], right);
}

template <bool Narrow, Out Mode>
MIX_INLINE void MixLevel(const Frame* in, int frames, const Level& level, Filter& filter,
                         int32_t* target, int32_t* later)
{
    int64_t yl = filter.left, yr = filter.right;
    const int64_t c = filter.coefficient;
    for (int k = 0; k < frames; ++k) {
        const int64_t left = Weigh<Narrow>(in[k][0], level.left, level.g, level.shift);
        const int64_t right = Weigh<Narrow>(in[k][1], level.right, level.g, level.shift);
        Put<Mode>(left, right, yl, yr, c, target, later, k);
    }
    filter.left = yl;
    filter.right = yr;
}

// `weighted` (left, right) frame i + 1 is buffer frame i, and frame 0 repeats buffer frame
// 0: the read position before the first frame (a phase below 0) reads it.
// The read position of output frame k is phase + k (65536 + pitch) in 16.16:
// the stepping of AdvanceRead for a phase from -65536 to 131071.
template <Out Mode>
MIX_INLINE void MixPitchedLevel(const int32_t* weighted, int frames, int64_t phase, int32_t pitch,
                                Filter& filter, int32_t* target, int32_t* later)
{
    int64_t yl = filter.left, yr = filter.right;
    const int64_t c = filter.coefficient;
    const int64_t step = 65536 + int64_t(pitch);
    int64_t at = phase;
    for (int k = 0; k < frames; ++k, at += step) {
        const int32_t* a = weighted + 2 * ((at >> 16) + 1); // then b = a + 2
        const int64_t frac = (at & 0xFFFF) >> 8;
        const int64_t left = a[0] + (((int64_t(a[2]) - a[0]) * frac) >> 8);
        const int64_t right = a[1] + (((int64_t(a[3]) - a[1]) * frac) >> 8);
        Put<Mode>(left, right, yl, yr, c, target, later, k);
    }
    filter.left = yl;
    filter.right = yr;
}

#if MIX_WIDE_VECTORS
// MixPitchedLevel's adding and deferring loops, four output frames at a time
// with 256-bit vectors; answers the frames done, the rest are the caller's.
// Read positions offset by one frame are never negative and stay far below
// 2^31, so 32-bit lanes hold them and a logical shift gives the frame. Level
// frames lie within -2^30 .. 2^30 - 1, so the difference of two fits 32
// bits; its product with the fraction needs 64, and the low half of the
// logically shifted product is the arithmetic shift's (the result fits 32).
template <Out Mode>
__attribute__((target("avx2"))) inline int MixPitchedLevelWide(const int32_t* weighted, int frames,
                                                               int64_t phase, int32_t pitch,
                                                               int32_t* target, int32_t* later)
{
    const int32_t step = 65536 + pitch;
    const int32_t start = static_cast<int32_t>(phase + 65536);
    __m128i at = _mm_setr_epi32(start, start + step, start + 2 * step, start + 3 * step);
    const __m128i advance = _mm_set1_epi32(4 * step);
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const auto* pairs = reinterpret_cast<const long long*>(weighted);
    int k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128i index = _mm_srli_epi32(at, 16);
        const __m256i frac = _mm256_cvtepu32_epi64(_mm_srli_epi32(_mm_and_si128(at, low16), 8));
        const __m256i a = _mm256_i32gather_epi64(pairs, index, 8);
        const __m256i b = _mm256_i32gather_epi64(pairs + 1, index, 8);
        const __m256i d = _mm256_sub_epi32(b, a);
        const __m256i left = _mm256_srli_epi64(_mm256_mul_epi32(d, frac), 8);
        const __m256i right =
            _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), frac), 24);
        const __m256i value = _mm256_add_epi32(a, _mm256_blend_epi32(left, right, 0xAA));
        auto* out = reinterpret_cast<__m256i*>((Mode == Out::Later ? later : target) + 2 * k);
        if (Mode == Out::Later)
            _mm256_storeu_si256(out, value);
        else
            _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), value));
        at = _mm_add_epi32(at, advance);
    }
    return k;
}
#endif

template <bool Wide, Out Mode>
MIX_INLINE void MixLevelChunk(const Frame* buffer, int frames, int last, int32_t pitch,
                              int64_t phase, const Level& level, Filter& filter, int32_t* target,
                              int32_t* later)
{
    if (pitch == 0) {
        if (level.narrow)
            MixLevel<true, Mode>(buffer, frames, level, filter, target, later);
        else
            MixLevel<false, Mode>(buffer, frames, level, filter, target, later);
        return;
    }
    int32_t weighted[2 * (MaxVoiceDecodeFrames + 1)];
    if (level.narrow)
        WeighFrames<true>(buffer, last + 1, level, weighted + 2);
    else
        WeighFrames<false>(buffer, last + 1, level, weighted + 2);
    weighted[0] = weighted[2];
    weighted[1] = weighted[3];
#if MIX_WIDE_VECTORS
    if constexpr (Wide && Mode != Out::Filter) {
        const int done = MixPitchedLevelWide<Mode>(weighted, frames, phase, pitch, target, later);
        const int64_t at = phase + int64_t(done) * (65536 + pitch);
        MixPitchedLevel<Mode>(weighted, frames - done, at, pitch, filter, target + 2 * done,
                              later ? later + 2 * done : later);
        return;
    }
#endif
    MixPitchedLevel<Mode>(weighted, frames, phase, pitch, filter, target, later);
}

// A value above 100 (a hand-edited definition) would make the filter's
// coefficient reach 1 and its output grow without bound: 100 is the top.
MIX_INLINE int64_t FilterCoefficient(const PipeVoice& voice)
{
    return int64_t(std::min<int32_t>(voice.filter, 100)) + 155;
}

// Mixes one chunk of `voice` into `target`. A filtered voice whose chunk is
// level is not filtered here when `later` is given: its unfiltered frames go
// there, the answer is true, and FilterLater filters and adds them.
template <bool Wide>
MIX_INLINE bool MixChunk(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target,
                         int32_t* later)
{
    int16_t buffer[MaxVoiceDecodeFrames + 1][2];

    const int32_t pitch = std::clamp(voice.pitchStep, MinPitchStep, MaxPitchStep);
    // Frames the block consumes: one past the last frame the interpolation
    // reads. The next block starts there with the phase carried over, so a
    // phase above 65535 is counted once, by the next block's first step.
    // A phase from -65536 to 131071 (all a block leaves) moves the read
    // position by exactly 65536 + pitch per frame.
    const bool steadyPhase = voice.phase >= -65536 && voice.phase <= 131071;
    int count = frames;
    if (pitch != 0 && steadyPhase) {
        const int64_t j = (voice.phase + int64_t(frames - 1) * (65536 + pitch)) >> 16;
        count = static_cast<int>(std::clamp<int64_t>(j + 1, 0, MaxVoiceDecodeFrames - 3));
    } else if (pitch != 0) {
        int64_t t = voice.phase;
        int64_t j = -1;
        for (int k = 0; k < frames; ++k) {
            AdvanceRead(t, j);
            t += pitch;
        }
        count = static_cast<int>(std::clamp<int64_t>(j + 1, 0, MaxVoiceDecodeFrames - 3));
    }

    std::memcpy(buffer, voice.history, sizeof(voice.history));
    int filled = 3;
    int need = count;
    if (voice.hasOddFrame && need > 0) {
        buffer[filled][0] = voice.oddFrame[0];
        buffer[filled][1] = voice.oddFrame[1];
        ++filled;
        --need;
        voice.hasOddFrame = 0;
    }
    const int got = Decode(voice, need, buffer + filled);
    if (got > need) {
        voice.hasOddFrame = 1;
        voice.oddFrame[0] = buffer[filled + got - 1][0];
        voice.oddFrame[1] = buffer[filled + got - 1][1];
    }
    const int last = 3 + count - 1; // the last buffer frame of this block

    const int32_t p = voice.pan + windchestPan;
    Weights w{255 - p, p, std::clamp(voice.volumeShift, 0, 31)};
    if (voice.volume != 1000000) {
        w.left = w.left * voice.volume / 1000000;
        w.right = w.right * voice.volume / 1000000;
    }
    Envelope env{voice.gain, voice.gainStep, voice.nextGainStep, voice.gainTarget,
                 voice.gainTarget < voice.gain};
    Filter filter{voice.filter > 1, FilterCoefficient(voice), voice.filterLeft,
                  voice.filterRight};
    bool deferred = false;

    // The envelope steps once per two frames, counted across blocks: after
    // the second frame of a pair without pitch, before it with pitch.
    const int parity = voice.oddMixFrame & 1;
    const int64_t widest = 256 * std::max(std::abs(w.left), std::abs(w.right)) + 1;
    const bool level = env.step == 0 && env.g >= 0 && w.shift <= 31 &&
                       ((widest * env.g) >> w.shift) < (int64_t(1) << 30) && widest < 65536 * 256;
    if (level && (pitch == 0 || steadyPhase)) {
        const Level lv{static_cast<int32_t>(w.left), static_cast<int32_t>(w.right),
                       static_cast<int32_t>(env.g), w.shift, widest * env.g < (int64_t(1) << 31)};
        // Frames and filter states below 2^29 keep every difference the
        // filters later take within 32 bits.
        constexpr int64_t laterBound = int64_t(1) << 29;
        deferred = filter.on && later && ((widest * env.g) >> w.shift) < laterBound &&
                   std::abs(filter.left) < laterBound && std::abs(filter.right) < laterBound;
        if (deferred)
            MixLevelChunk<Wide, Out::Later>(buffer, frames, last, pitch, voice.phase, lv, filter,
                                            target, later);
        else if (filter.on)
            MixLevelChunk<Wide, Out::Filter>(buffer, frames, last, pitch, voice.phase, lv, filter,
                                             target, later);
        else
            MixLevelChunk<Wide, Out::Add>(buffer, frames, last, pitch, voice.phase, lv, filter,
                                          target, later);
        if (pitch != 0) {
            const int64_t t =
                ((voice.phase + int64_t(frames - 1) * (65536 + pitch)) & 0xFFFF) + pitch;
            voice.phase = static_cast<int32_t>(t < 0 ? t + 65536 : t);
        }
    } else if (pitch == 0) {
        for (int k = 0; k < frames; ++k) {
            const int64_t left = w.Apply(buffer[k][0], w.left, env.g);
            const int64_t right = w.Apply(buffer[k][1], w.right, env.g);
            if ((parity + k) & 1)
                env.Step();
            Add(&target[2 * k], filter.Run(left, filter.left));
            Add(&target[2 * k + 1], filter.Run(right, filter.right));
        }
    } else {
        int64_t t = voice.phase;
        int j = -1;
        int readA = -2, readB = -2; // buffer frames held in a and b
        int64_t a[2] = {0, 0}, b[2] = {0, 0};
        const auto weigh = [&](int index, int64_t out[2]) {
            index = std::clamp(index, 0, last);
            out[0] = w.Apply(buffer[index][0], w.left, env.g);
            out[1] = w.Apply(buffer[index][1], w.right, env.g);
        };
        for (int k = 0; k < frames; ++k) {
            AdvanceRead(t, j);
            if ((parity + k) & 1)
                env.Step();
            // A frame keeps the weighting of its first read when b becomes a.
            if (readA != j) {
                if (readB == j) {
                    a[0] = b[0];
                    a[1] = b[1];
                } else
                    weigh(j, a);
                readA = j;
            }
            if (readB != j + 1) {
                weigh(j + 1, b);
                readB = j + 1;
            }
            const int64_t frac = t >> 8;
            const int64_t left = a[0] + (((b[0] - a[0]) * frac) >> 8);
            const int64_t right = a[1] + (((b[1] - a[1]) * frac) >> 8);
            Add(&target[2 * k], filter.Run(left, filter.left));
            Add(&target[2 * k + 1], filter.Run(right, filter.right));
            t += pitch;
        }
        voice.phase = static_cast<int32_t>(t < 0 ? t + 65536 : t);
    }

    voice.oddMixFrame = static_cast<uint8_t>((parity + frames) & 1);
    std::memcpy(voice.history, buffer + count, sizeof(voice.history));
    voice.gain = static_cast<int32_t>(env.g);
    voice.gainStep = static_cast<int32_t>(env.step);
    voice.nextGainStep = static_cast<int32_t>(env.next);
    voice.filterLeft = static_cast<int32_t>(filter.left);
    voice.filterRight = static_cast<int32_t>(filter.right);
    return deferred;
}

// Filtered voices whose filters run side by side: each filter's output
// depends on its previous one through a multiplication, so one voice's two
// channels leave the processor waiting; this many voices keep it busy.
constexpr int FilterLanes = 8;

// Filters the unfiltered frames `later` of N voices, each with its own state,
// and adds them into `target`: the sums of filtering each voice on its own.
template <int N>
MIX_INLINE void FilterLater(PipeVoice* const* voices, const int32_t (*later)[2 * ChunkFrames],
                            int frames, int32_t* target)
{
    int64_t y[N][2];
    int64_t c[N];
    for (int i = 0; i < N; ++i) {
        y[i][0] = voices[i]->filterLeft;
        y[i][1] = voices[i]->filterRight;
        c[i] = FilterCoefficient(*voices[i]);
    }
    for (int k = 0; k < frames; ++k) {
        uint32_t left = 0, right = 0;
        for (int i = 0; i < N; ++i) {
            left += static_cast<uint32_t>(FilterStep(later[i][2 * k], y[i][0], c[i]));
            right += static_cast<uint32_t>(FilterStep(later[i][2 * k + 1], y[i][1], c[i]));
        }
        Add(&target[2 * k], left);
        Add(&target[2 * k + 1], right);
    }
    for (int i = 0; i < N; ++i) {
        voices[i]->filterLeft = static_cast<int32_t>(y[i][0]);
        voices[i]->filterRight = static_cast<int32_t>(y[i][1]);
    }
}

#if MIX_WIDE_VECTORS
// FilterLater for up to eight voices with 256-bit vectors: the left and right
// filters of two voices in the four 64-bit lanes of each of `Pairs`
// registers. Frames, states and their differences fit 32 bits (MixChunk
// defers no others), so a lane's low half carries the value: the product
// comes from the low halves, and a logical shift leaves the low half as the
// arithmetic one would. Lanes of voices past `n` hold silence: zero frames
// (the caller zeroes them), state 0, which stays 0.
template <int Pairs>
__attribute__((target("avx2"))) inline void FilterLaterWide(PipeVoice* const* voices, int n,
                                                            const int32_t (*later)[2 * ChunkFrames],
                                                            int frames, int32_t* target)
{
    __m256i y[Pairs], c[Pairs];
    for (int r = 0; r < Pairs; ++r) {
        int64_t ys[4] = {0, 0, 0, 0}, cs[4] = {155, 155, 155, 155};
        for (int j = 0; j < 2; ++j)
            if (2 * r + j < n) {
                const PipeVoice& v = *voices[2 * r + j];
                ys[2 * j] = v.filterLeft;
                ys[2 * j + 1] = v.filterRight;
                cs[2 * j] = cs[2 * j + 1] = FilterCoefficient(v);
            }
        y[r] = _mm256_setr_epi64x(ys[0], ys[1], ys[2], ys[3]);
        c[r] = _mm256_setr_epi64x(cs[0], cs[1], cs[2], cs[3]);
    }
    const __m256i low = _mm256_set1_epi64x(255);
    for (int k = 0; k < frames; ++k) {
        for (int r = 0; r < Pairs; ++r) {
            const __m128i a =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(later[2 * r] + 2 * k));
            const __m128i b =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(later[2 * r + 1] + 2 * k));
            const __m256i x = _mm256_cvtepi32_epi64(_mm_unpacklo_epi64(a, b));
            const __m256i d = _mm256_sub_epi32(y[r], x);
            const __m256i product = _mm256_mul_epi32(d, c[r]);
            // 255 added to a negative product makes the shift round toward zero.
            const __m256i round = _mm256_and_si256(_mm256_srai_epi32(d, 31), low);
            y[r] = _mm256_add_epi32(x, _mm256_srli_epi64(_mm256_add_epi64(product, round), 8));
        }
        __m256i sum = y[0];
        for (int r = 1; r < Pairs; ++r)
            sum = _mm256_add_epi32(sum, y[r]);
        __m128i half = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        half = _mm_shuffle_epi32(half, _MM_SHUFFLE(3, 1, 2, 0)); // left, right
        __m128i* out = reinterpret_cast<__m128i*>(target + 2 * k);
        _mm_storel_epi64(out, _mm_add_epi32(_mm_loadl_epi64(out), half));
    }
    for (int r = 0; r < Pairs; ++r) {
        alignas(32) int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), y[r]);
        for (int j = 0; j < 2; ++j)
            if (2 * r + j < n) {
                voices[2 * r + j]->filterLeft = lanes[4 * j];
                voices[2 * r + j]->filterRight = lanes[4 * j + 2];
            }
    }
}
#endif

// Filters the deferred voices, `held` of them (at most FilterLanes).
template <bool Wide>
MIX_INLINE void FilterHeld(PipeVoice* const* voices, int held,
                           int32_t (*later)[2 * ChunkFrames], int frames, int32_t* target)
{
#if MIX_WIDE_VECTORS
    if constexpr (Wide) {
        if (held % 2)
            std::memset(later[held], 0, sizeof(int32_t) * 2 * static_cast<size_t>(frames));
        switch ((held + 1) / 2) {
        case 4:
            FilterLaterWide<4>(voices, held, later, frames, target);
            break;
        case 3:
            FilterLaterWide<3>(voices, held, later, frames, target);
            break;
        case 2:
            FilterLaterWide<2>(voices, held, later, frames, target);
            break;
        case 1:
            FilterLaterWide<1>(voices, held, later, frames, target);
            break;
        default:
            break;
        }
        return;
    }
#endif
    // Without wide vectors four voices at a time fill the registers.
    for (; held >= 4; held -= 4, voices += 4, later += 4)
        FilterLater<4>(voices, later, frames, target);
    switch (held) {
    case 3:
        FilterLater<3>(voices, later, frames, target);
        break;
    case 2:
        FilterLater<2>(voices, later, frames, target);
        break;
    case 1:
        FilterLater<1>(voices, later, frames, target);
        break;
    default:
        break;
    }
}

// One chunk of every voice, in order; the filters of level voices run
// FilterLanes at a time once their frames are known.
template <bool Wide>
MIX_INLINE void MixChunks(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
                          int32_t* target)
{
    alignas(64) int32_t later[FilterLanes][2 * ChunkFrames];
    PipeVoice* waiting[FilterLanes];
    int held = 0;
    for (int i = 0; i < count; ++i) {
        if (!MixChunk<Wide>(*voices[i], frames, windchestPan, target, later[held]))
            continue;
        waiting[held++] = voices[i];
        if (held == FilterLanes) {
            FilterHeld<Wide>(waiting, held, later, frames, target);
            held = 0;
        }
    }
    FilterHeld<Wide>(waiting, held, later, frames, target);
}

void MixChunksBaseline(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
                       int32_t* target)
{
    MixChunks<false>(voices, count, frames, windchestPan, target);
}

#if MIX_WIDE_VECTORS
__attribute__((target("avx2,bmi2"))) void MixChunksWide(PipeVoice* const* voices, int count,
                                                         int frames, int32_t windchestPan,
                                                         int32_t* target)
{
    MixChunks<true>(voices, count, frames, windchestPan, target);
}

bool ProcessorHasWideVectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
}

const bool hasWideVectors = ProcessorHasWideVectors();
std::atomic<bool> useWideVectors{hasWideVectors};
#endif

} // namespace

bool UseVoiceMixerWideVectors(bool on)
{
#if MIX_WIDE_VECTORS
    return useWideVectors.exchange(on && hasWideVectors, std::memory_order_relaxed);
#else
    (void)on;
    return false;
#endif
}

void MixVoices(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
               int32_t* target)
{
#if MIX_WIDE_VECTORS
    const auto mix =
        useWideVectors.load(std::memory_order_relaxed) ? MixChunksWide : MixChunksBaseline;
#else
    const auto mix = MixChunksBaseline;
#endif
    while (frames > 0 && count > 0) {
        const int chunk = std::min(frames, ChunkFrames);
        mix(voices, count, chunk, windchestPan, target);
        target += 2 * chunk;
        frames -= chunk;
    }
}

void MixVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target)
{
    PipeVoice* const one = &voice;
    MixVoices(&one, 1, frames, windchestPan, target);
}
