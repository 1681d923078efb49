#include "PipeTone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace testdata;

namespace {

constexpr double Pi = 3.14159265358979323846;

double Cents(double actual, double wanted)
{
    return 1200.0 * std::log2(actual / wanted);
}

// Magnitude of DFT bin `bin` over `count` frames from `first`.
double BinMagnitude(const std::vector<double>& s, size_t first, size_t count, double bin)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < count; ++n) {
        const double a = 2.0 * Pi * bin * static_cast<double>(n) / static_cast<double>(count);
        re += s[first + n] * std::cos(a);
        im -= s[first + n] * std::sin(a);
    }
    return std::sqrt(re * re + im * im) / static_cast<double>(count);
}

struct ToneCase {
    const char* name;
    int note;
    double footFactor;
    PipeCharacter character;
};

const ToneCase toneCases[] = {
    {"Subbass lowest C", 36, 0.5, PipeCharacter::Subbass},
    {"Principal C", 36, 1.0, PipeCharacter::Principal},
    {"Gedackt a'", 69, 1.0, PipeCharacter::Gedackt},
    {"Flute top g", 91, 2.0, PipeCharacter::Flute},
    {"Oboe f#''", 78, 1.0, PipeCharacter::Reed},
    {"Mixture top g", 91, 2.0, PipeCharacter::Mixture},
    {"very high", 120, 1.0, PipeCharacter::Principal},
    {"very low", 12, 1.0, PipeCharacter::Principal},
};

ToneSpec SpecFor(const ToneCase& c)
{
    ToneSpec spec;
    spec.frequency = NoteFrequency(c.note) * c.footFactor;
    spec.partials = PartialsFor(c.character);
    return spec;
}

} // namespace

TEST(PipeTone, LoopHoldsWholePeriodsAtThePitchAsked)
{
    for (const ToneCase& c : toneCases) {
        SCOPED_TRACE(c.name);
        const ToneSpec spec = SpecFor(c);
        const PipeTone tone = MakePipeTone(spec);
        const uint32_t loopFrames = tone.loopEnd - tone.loopStart + 1;
        ASSERT_GE(tone.periods, 1u);
        // Whole periods in whole frames: periods x rate / frequency is the loop length.
        EXPECT_NEAR(tone.periods * 44100.0 / tone.frequency, loopFrames, 1e-6);
        // The nudge that makes the loop fit stays far below what an ear hears.
        EXPECT_LT(std::fabs(Cents(tone.frequency, spec.frequency)), 0.5);
        // The loop is at least 40 ms long, and not much longer unless one period is.
        EXPECT_GE(loopFrames, 0.04 * 44100 - 1);
        EXPECT_LE(loopFrames, std::max(0.06 * 44100, 2 * 44100.0 / spec.frequency) + 1);
    }
}

TEST(PipeTone, TheLoopSeamIsContinuous)
{
    for (const ToneCase& c : toneCases) {
        SCOPED_TRACE(c.name);
        const PipeTone tone = MakePipeTone(SpecFor(c));
        const WavWriter wav = PipeToneToWav(tone);
        std::vector<int32_t> pcm;
        for (double v : wav.normalized)
            pcm.push_back(ToPcm(v, 16));
        // After the loop's last frame the sound goes on exactly as at the loop's
        // first frame, so jumping back is inaudible.
        EXPECT_EQ(pcm[tone.loopEnd + 1], pcm[tone.loopStart]);
        // And the jump back is no larger than the steps inside the loop.
        int maxStep = 0;
        for (uint32_t n = tone.loopStart; n < tone.loopEnd; ++n)
            maxStep = std::max(maxStep, std::abs(pcm[n + 1] - pcm[n]));
        EXPECT_LE(std::abs(pcm[tone.loopStart] - pcm[tone.loopEnd]), maxStep);
        // The loop repeats the steady sound: one whole loop later is the same frame.
        for (uint32_t n = tone.loopStart; n + (tone.loopEnd - tone.loopStart + 1) <= tone.releaseStart; ++n)
            ASSERT_EQ(pcm[n], pcm[n + tone.loopEnd - tone.loopStart + 1]);
    }
}

TEST(PipeTone, ShapeAttackLoopAndRelease)
{
    for (const ToneCase& c : toneCases) {
        SCOPED_TRACE(c.name);
        const ToneSpec spec = SpecFor(c);
        const PipeTone tone = MakePipeTone(spec);
        EXPECT_EQ(tone.loopStart % 2, 0u) << "the loop begins on an even frame";
        EXPECT_GE(tone.loopStart, static_cast<uint32_t>(0.025 * 44100));
        EXPECT_EQ(tone.releaseStart, tone.loopEnd + 1);
        // A release tail remains behind the loop, as pipe samples need.
        EXPECT_EQ(tone.samples.size() - tone.releaseStart, static_cast<size_t>(std::lround(0.06 * 44100)));
        EXPECT_EQ(tone.samples.front(), 0.0) << "the attack starts from silence";
        EXPECT_NEAR(tone.samples.back(), 0.0, 1e-12) << "the release ends in silence";
        double peak = 0.0;
        for (uint32_t n = tone.loopStart; n <= tone.loopEnd; ++n)
            peak = std::max(peak, std::fabs(tone.samples[n]));
        EXPECT_NEAR(peak, spec.level, 1e-9);
        // The attack rises: its first quarter is quieter than the steady sound.
        double early = 0.0;
        for (uint32_t n = 0; n < tone.loopStart / 4; ++n)
            early = std::max(early, std::fabs(tone.samples[n]));
        EXPECT_LT(early, 0.25 * peak);
    }
}

TEST(PipeTone, SpectrumHoldsTheHarmonicsAsked)
{
    ToneSpec spec;
    spec.frequency = NoteFrequency(57); // 220 Hz
    spec.partials = {{1, 1.0}, {3, 0.5}};
    const PipeTone tone = MakePipeTone(spec);
    const size_t loop = tone.loopEnd - tone.loopStart + 1;
    const double k = tone.periods;
    const double h1 = BinMagnitude(tone.samples, tone.loopStart, loop, k);
    const double h2 = BinMagnitude(tone.samples, tone.loopStart, loop, 2 * k);
    const double h3 = BinMagnitude(tone.samples, tone.loopStart, loop, 3 * k);
    EXPECT_NEAR(h3 / h1, 0.5, 1e-6);
    EXPECT_LT(h2, 1e-9);
    EXPECT_LT(BinMagnitude(tone.samples, tone.loopStart, loop, k + 1), 1e-9);
}

TEST(PipeTone, HarmonicsNearNyquistAreLeftOut)
{
    ToneSpec spec;
    spec.frequency = 5000.0;
    spec.partials = {{1, 1.0}, {4, 1.0}, {5, 1.0}}; // 20 and 25 kHz lie above 0.45 x 44.1 kHz
    const PipeTone tone = MakePipeTone(spec);
    const size_t loop = tone.loopEnd - tone.loopStart + 1;
    const double k = tone.periods;
    // 20 kHz and 25 kHz would fold back to 24.1 and 19.1 kHz: nothing is there.
    const double folded20 = loop - 4 * k, folded25 = 5 * k - loop;
    EXPECT_LT(BinMagnitude(tone.samples, tone.loopStart, loop, 4 * k), 1e-9);
    EXPECT_LT(BinMagnitude(tone.samples, tone.loopStart, loop, folded20), 1e-9);
    EXPECT_LT(BinMagnitude(tone.samples, tone.loopStart, loop, folded25), 1e-9);
    EXPECT_GT(BinMagnitude(tone.samples, tone.loopStart, loop, k), 0.1);
}

TEST(PipeTone, SameSpecGivesTheSameBytes)
{
    for (const ToneCase& c : toneCases) {
        SCOPED_TRACE(c.name);
        const Bytes a = PipeToneToWav(MakePipeTone(SpecFor(c))).Encode();
        const Bytes b = PipeToneToWav(MakePipeTone(SpecFor(c))).Encode();
        EXPECT_EQ(a, b);
    }
}

TEST(PipeTone, WavCarriesLoopAndReleaseCue)
{
    const PipeTone tone = MakePipeTone(SpecFor(toneCases[2]));
    WavFormat stereo24{WavPcm, 2, 44100, 24};
    const Bytes bytes = PipeToneToWav(tone, stereo24, 69).Encode();
    const size_t smpl = static_cast<size_t>(FindChunk(bytes, "smpl"));
    EXPECT_EQ(ReadLe32(bytes, smpl + 20), 69u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 36), 1u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 44 + 8), tone.loopStart);
    EXPECT_EQ(ReadLe32(bytes, smpl + 44 + 12), tone.loopEnd);
    const size_t cue = static_cast<size_t>(FindChunk(bytes, "cue "));
    EXPECT_EQ(ReadLe32(bytes, cue + 12 + 20), tone.releaseStart);
    const size_t data = static_cast<size_t>(FindChunk(bytes, "data"));
    EXPECT_EQ(ReadLe32(bytes, data + 4), tone.samples.size() * 2 * 3) << "both channels, 3 bytes each";
}
