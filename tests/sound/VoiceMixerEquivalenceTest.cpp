// The mixer against the straightforward mixing loop it replaced, kept here as
// the reference: its loops specialised per format and envelope must give the
// same sums and leave every voice field as the plain loop does, sample for
// sample, for every data format with pitch and filter on and off.
#include "sound/VoiceMixer.h"

#include "RenderTestSupport.h"
#include "sound/PipeSample.h"
#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int ReferenceDecodeFrames = 2307;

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

    void Step()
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
    int64_t Apply(int16_t s, int64_t w, int64_t g) const { return (((s * w) >> 7) * g) >> shift; }
};

struct Filter {
    bool on;
    int64_t coefficient;
    int64_t left;
    int64_t right;

    int64_t Run(int64_t x, int64_t& y) const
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
inline void AdvanceRead(int64_t& t, Index& j)
{
    if (t < 0)
        t += 65536;
    else if (t > 65535) {
        t -= 65536;
        j += 2;
    } else
        ++j;
}

inline void Add(int32_t* target, int64_t value)
{
    // Group sums wrap: computed unsigned, two's complement.
    *target = static_cast<int32_t>(static_cast<uint32_t>(*target) + static_cast<uint32_t>(value));
}

// Decodes `need` frames of `voice` into `out`, two per step, following loops.
// Answers the frames written (need, or need + 1 when the last step overshot);
// the frames after a voice's end are silence.
int Decode(PipeVoice& voice, int need, int16_t (*out)[2])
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
        int16_t lanes[4];
        voice.position += pipe_codec::DecodeStep(voice.format, voice.segmentEnd + voice.position,
                                                 voice.decoderValue, voice.decoderDelta, lanes);
        out[got][0] = lanes[0];
        out[got][1] = lanes[1];
        ++got;
        // A position beyond the end means the step's second frame lies after the part.
        if (voice.position <= 0) {
            out[got][0] = lanes[2];
            out[got][1] = lanes[3];
            ++got;
        }
    }
    for (int i = got; i < need; ++i)
        out[i][0] = out[i][1] = 0;
    return std::max(got, need);
}

void MixChunk(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target)
{
    int16_t buffer[ReferenceDecodeFrames + 1][2];

    const int32_t pitch = std::clamp(voice.pitchStep, MinPitchStep, MaxPitchStep);
    // Frames the block consumes: one past the last frame the interpolation
    // reads. The next block starts there with the phase carried over, so a
    // phase above 65535 is counted once, by the next block's first step.
    int count = frames;
    if (pitch != 0) {
        int64_t t = voice.phase;
        int64_t j = -1;
        for (int k = 0; k < frames; ++k) {
            AdvanceRead(t, j);
            t += pitch;
        }
        count = static_cast<int>(std::clamp<int64_t>(j + 1, 0, ReferenceDecodeFrames - 3));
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
    // A value above 100 (a hand-edited definition) would make the filter's
    // coefficient reach 1 and its output grow without bound: 100 is the top.
    Filter filter{voice.filter > 1, int64_t(std::min<int32_t>(voice.filter, 100)) + 155,
                  voice.filterLeft, voice.filterRight};

    // The envelope steps once per two frames, counted across blocks: after
    // the second frame of a pair without pitch, before it with pitch.
    const int parity = voice.oddMixFrame & 1;
    if (pitch == 0) {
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
}

void ReferenceMixVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target)
{
    while (frames > 0) {
        const int chunk = std::min(frames, ChunkFrames);
        MixChunk(voice, chunk, windchestPan, target);
        target += 2 * chunk;
        frames -= chunk;
    }
}

using render_test::MakeBlock;
using render_test::StartVoice;

// The envelopes a voice meets: level (the sustained pipe), a rising attack
// ramp, a fade to silence, a falling release ramp, a level above full
// amplitude at more than unity volume (sums that need 64 bits), a negative
// envelope value from a hand-made voice.
enum class Shape { Level, Rising, Fade, Falling, Loud, Negative };

void Shaped(PipeVoice& v, Shape shape, int index)
{
    switch (shape) {
    case Shape::Level:
        v.gain = v.gainTarget = 20000 + 997 * index;
        break;
    case Shape::Rising:
        v.gain = 100;
        v.gainTarget = 30000;
        v.gainStep = 37;
        v.nextGainStep = -3;
        break;
    case Shape::Fade:
        v.gainStep = -(v.gain >> 11);
        break;
    case Shape::Falling:
        v.gainTarget = 9000;
        v.gainStep = -25;
        break;
    case Shape::Loud:
        v.gain = v.gainTarget = 70000;
        v.volume = 3500000;
        v.volumeShift = 0;
        break;
    case Shape::Negative:
        v.gain = -300;
        break;
    }
}

TEST(VoiceMixingEquivalence, EveryFormatPitchFilterAndEnvelopeMixesAsThePlainLoop)
{
    const int32_t pitches[] = {0, 3897, -65535, 65536};
    const int32_t filters[] = {1, 2, 100};
    const Shape shapes[] = {Shape::Level, Shape::Rising, Shape::Fade, Shape::Falling, Shape::Loud,
                            Shape::Negative};
    // Block lengths: odd ones, a group block stretched by tremulants, one
    // frame, and more than one pass of the mixer.
    const int lengths[] = {517, 1151, 33, 1, 2047, 64};
    int cases = 0;
    for (int format = 0; format < 4; ++format) {
        // A sustained block with a long odd loop, a one-shot that ends within
        // a block, and a block of short loops that jump several times a block.
        std::vector<PipeSamplePtr> blocks;
        blocks.push_back(MakeBlock(format, true, 301, 250, 777));
        blocks.push_back(MakeBlock(format, false, 64, 64, 1501));
        blocks.push_back(MakeBlock(format, true, 33, 64, 41));
        for (size_t b = 0; b < blocks.size(); ++b)
            for (int32_t pitch : pitches)
                for (int32_t filter : filters)
                    for (Shape shape : shapes) {
                        const int index = cases++;
                        SCOPED_TRACE(testing::Message()
                                     << "format " << format << ", block " << b << ", pitch "
                                     << pitch << ", filter " << filter << ", shape " << int(shape));
                        PipeVoice mine;
                        StartVoice(mine, *blocks[b], 0, pitch, filter);
                        mine.pan = (index * 37) % 128;
                        mine.phase = (index * 7919) % 65536;
                        Shaped(mine, shape, index % 7);
                        PipeVoice reference = mine;
                        for (int round = 0; round < 6; ++round) {
                            const int frames = lengths[(index + round) % 6];
                            const int32_t pan = (index * 13 + round) % 128;
                            std::vector<int32_t> want(size_t(2 * frames), 0), got(want);
                            for (size_t i = 0; i < want.size(); ++i)
                                want[i] = got[i] = static_cast<int32_t>(i * 2654435761u);
                            if (round == 4) // a release part, which ends the voice
                                for (PipeVoice* v : {&mine, &reference}) {
                                    blocks[b]->EnterPart(*v, blocks[b]->releases[0]);
                                    v->state = 2;
                                }
                            ReferenceMixVoice(reference, frames, pan, want.data());
                            MixVoice(mine, frames, pan, got.data());
                            ASSERT_EQ(got, want) << "round " << round;
                            ASSERT_EQ(0, std::memcmp(&mine, &reference, sizeof(PipeVoice)))
                                << "round " << round;
                        }
                    }
    }
}

// Restores the mixer's choice of vector instructions when a test ends.
struct VectorChoice {
    bool saved;
    explicit VectorChoice(bool wide) : saved(UseVoiceMixerWideVectors(wide)) {}
    ~VectorChoice() { UseVoiceMixerWideVectors(saved); }
};

// Frames of output that read `source` frames at `pitch`, rounded: a block this
// long ends near the end of a part of that length.
int FramesReading(int source, int32_t pitch)
{
    return std::max(
        1, static_cast<int>((int64_t(source) * 65536 + (65536 + pitch) / 2) / (65536 + pitch)));
}

// Blocks whose edges fall on, just before and just after the attack's end (the
// first loop jump), the loop's end, and the end of the release that ends the
// voice: with both vector choices, every format, pitch up and down, the
// filter on and off, and level, rising and loud envelopes.
TEST(VoiceMixingEquivalence, LoopJumpsAndReleaseEndsAtBlockEdgesMixAsThePlainLoop)
{
    struct Case {
        int format;
        int32_t pitch;
        int32_t filter;
        Shape shape;
        int attack; // frames of the attack, loop and release
        int loop;
        int release;
    };
    const Case cases[] = {
        {0, 0, 1, Shape::Level, 40, 64, 64},         {0, 3897, 40, Shape::Rising, 41, 63, 65},
        {0, -32768, 1, Shape::Loud, 300, 127, 90},   {0, 65536, 100, Shape::Level, 520, 300, 77},
        {1, 0, 40, Shape::Level, 40, 64, 64},        {1, 3897, 1, Shape::Loud, 41, 63, 65},
        {1, -32768, 2, Shape::Rising, 300, 127, 90}, {1, 65536, 1, Shape::Level, 520, 300, 77},
        {2, 0, 1, Shape::Rising, 40, 64, 64},        {2, 3897, 40, Shape::Level, 41, 63, 65},
        {2, -32768, 1, Shape::Level, 300, 127, 90},  {2, 65536, 40, Shape::Loud, 520, 300, 77},
        {3, 0, 2, Shape::Loud, 40, 64, 64},          {3, 3897, 1, Shape::Level, 41, 63, 65},
        {3, -32768, 40, Shape::Level, 300, 127, 90}, {3, 65536, 1, Shape::Rising, 520, 300, 77},
        {2, -1, 40, Shape::Level, 1001, 999, 1003},  {0, 1, 1, Shape::Level, 1001, 999, 1003},
    };
    for (bool wide : {true, false}) {
        const VectorChoice choice(wide);
        for (const Case& c : cases) {
            auto block = MakeBlock(c.format, true, c.loop, c.release, c.attack);
            for (int edge = -2; edge <= 2; ++edge) {
                SCOPED_TRACE(testing::Message()
                             << "wide " << wide << ", format " << c.format << ", pitch " << c.pitch
                             << ", filter " << c.filter << ", edge " << edge);
                PipeVoice mine;
                StartVoice(mine, *block, 0, c.pitch, c.filter);
                Shaped(mine, c.shape, 3);
                PipeVoice reference = mine;
                // Up to the attack's end, over one loop, a second loop, then a
                // release that ends at the edge of the next block.
                const int lengths[] = {FramesReading(c.attack + edge, c.pitch),
                                       FramesReading(c.loop + edge, c.pitch),
                                       FramesReading(c.loop - edge, c.pitch),
                                       FramesReading(c.release + edge, c.pitch), 7};
                for (int round = 0; round < 5; ++round) {
                    if (round == 3)
                        for (PipeVoice* v : {&mine, &reference}) {
                            block->EnterPart(*v, block->releases[0]);
                            v->state = 2;
                        }
                    const int frames = lengths[round];
                    std::vector<int32_t> want(size_t(2 * frames), 0), got(want);
                    for (size_t i = 0; i < want.size(); ++i)
                        want[i] = got[i] = static_cast<int32_t>(i * 40503u);
                    ReferenceMixVoice(reference, frames, 64, want.data());
                    MixVoice(mine, frames, 64, got.data());
                    ASSERT_EQ(got, want) << "round " << round;
                    ASSERT_EQ(0, std::memcmp(&mine, &reference, sizeof(PipeVoice)))
                        << "round " << round;
                }
                EXPECT_EQ(nullptr, mine.sample) << "the release has ended the voice";
            }
        }
    }
}

// A windchest group's voices mixed together: filtered voices run their
// filters several at a time, level or not, pitched or not, in runs that do
// not fill every lane, beside unfiltered ones and voices that end within a
// block. Each round's sums and every voice's fields are those of the plain
// loop mixing one voice after the other, with both vector choices.
TEST(VoiceMixingEquivalence, AGroupMixedTogetherMixesAsEachVoiceInTurn)
{
    const int32_t pitches[] = {0, 3897, -2000, 65536, -65535};
    const int32_t filters[] = {40, 1, 100, 2, 77, 40, 1};
    const Shape shapes[] = {Shape::Level, Shape::Level, Shape::Rising, Shape::Level,
                            Shape::Loud,  Shape::Fade,  Shape::Level,  Shape::Falling};
    std::vector<PipeSamplePtr> blocks;
    for (int format = 0; format < 4; ++format) {
        blocks.push_back(MakeBlock(format, true, 301, 250, 777));
        blocks.push_back(MakeBlock(format, false, 64, 64, 1501));
    }
    // Group sizes: one voice, lanes not filled, and several runs of lanes.
    for (int count : {1, 3, 6, 23}) {
        for (bool wide : {true, false}) {
            const VectorChoice choice(wide);
            SCOPED_TRACE(testing::Message() << count << " voices, wide " << wide);
            std::vector<PipeVoice> mine(size_t(count), PipeVoice{}), reference;
            for (int i = 0; i < count; ++i) {
                PipeVoice& v = mine[size_t(i)];
                StartVoice(v, *blocks[size_t(i * 3 % 8)], 0, pitches[i % 5], filters[i % 7]);
                v.pan = (i * 37) % 128;
                v.phase = (i * 7919) % 65536;
                Shaped(v, shapes[i % 8], i % 7);
                v.filterLeft = 3000 * i - 20000;
                v.filterRight = 17 - 1500 * i;
            }
            reference = mine;
            std::vector<PipeVoice*> group;
            for (PipeVoice& v : mine)
                group.push_back(&v);
            const int lengths[] = {1024, 517, 1280, 1, 2047, 64};
            for (int round = 0; round < 6; ++round) {
                const int frames = lengths[round];
                std::vector<int32_t> want(size_t(2 * frames), 0), got(want);
                for (size_t i = 0; i < want.size(); ++i)
                    want[i] = got[i] = static_cast<int32_t>(i * 2654435761u);
                for (PipeVoice& v : reference)
                    ReferenceMixVoice(v, frames, 64 + round, want.data());
                MixVoices(group.data(), count, frames, 64 + round, got.data());
                ASSERT_EQ(got, want) << "round " << round;
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(0, std::memcmp(&mine[size_t(i)], &reference[size_t(i)],
                                             sizeof(PipeVoice)))
                        << "round " << round << ", voice " << i;
            }
        }
    }
}

// Level voices at the loudest envelope the level loops take, and one step
// louder (the plain path), over raw frames that swing between full scale
// up and down from one frame to the next: the differences the pitched
// interpolation takes are as wide as they get. Pitched up and down, with the
// filter off, on, and on at a level low enough to be filtered later; both
// vector choices.
TEST(VoiceMixingEquivalence, FullScaleSwingsAtTheLoudestLevelMixAsThePlainLoop)
{
    constexpr int Frames = 600;
    for (int format : {1, 3}) {
        const int channels = format == 3 ? 2 : 1;
        std::vector<int16_t> swing(size_t(Frames * channels));
        for (size_t i = 0; i < swing.size(); ++i)
            swing[i] = (i / size_t(channels) + i % size_t(channels)) % 2 ? 32767 : -32768;
        PipeBlockBuilder builder(channels, false);
        builder.SetPeak(32767);
        builder.SetSustained(true);
        const int32_t a = 40 * channels, l = (Frames - 40) * channels;
        builder.WriteAttack({swing.data(), a, a});
        PipeLoopPoints points;
        points.count = 1;
        points.ends[0] = Frames - 40;
        builder.WriteLoopData({swing.data() + a, l, l}, points);
        builder.WriteRelease(0, {swing.data(), a, a});
        const PipeSamplePtr block(builder.Finish());
        for (bool wide : {true, false}) {
            const VectorChoice choice(wide);
            for (int32_t pitch : {3897, -32768, 65536, -65535, 1})
                for (int32_t p : {0, 254}) // left weight 255, or right weight 254
                    for (int32_t filter : {1, 40})
                        for (int loudness = 0; loudness < 4; ++loudness) {
                            // The level loops take a level whose widest frame
                            // stays below 2^30; one filtered later, below 2^29.
                            const int64_t widest = 256 * std::max(255 - p, p) + 1;
                            const int64_t bound = (int64_t(1) << (loudness < 2 ? 30 : 29)) - 1;
                            PipeVoice mine;
                            StartVoice(mine, *block, 0, pitch, filter);
                            mine.volumeShift = 0;
                            mine.pan = p / 2;
                            mine.gain = mine.gainTarget =
                                static_cast<int32_t>(bound / widest + loudness % 2);
                            PipeVoice reference = mine;
                            SCOPED_TRACE(testing::Message()
                                         << "wide " << wide << ", format " << format
                                         << ", pitch " << pitch << ", pan " << p << ", filter "
                                         << filter << ", gain " << mine.gain);
                            for (int frames : {1027, 5, 1024, 333}) {
                                std::vector<int32_t> want(size_t(2 * frames), 0), got(want);
                                for (size_t i = 0; i < want.size(); ++i)
                                    want[i] = got[i] = static_cast<int32_t>(i * 2246822519u);
                                ReferenceMixVoice(reference, frames, p - p / 2, want.data());
                                MixVoice(mine, frames, p - p / 2, got.data());
                                ASSERT_EQ(got, want);
                                ASSERT_EQ(0, std::memcmp(&mine, &reference, sizeof(PipeVoice)));
                            }
                        }
        }
    }
}

} // namespace
