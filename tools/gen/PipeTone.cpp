#include "PipeTone.h"

#include <algorithm>
#include <cmath>

namespace testdata {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Harmonics at or above this fraction of the sample rate are left out: they
// would fold back as inharmonic tones.
constexpr double HighestPartialFraction = 0.45;

struct LoopFit {
    uint32_t frames = 0;
    uint32_t periods = 0;
};

// The loop length in frames holding a whole number of periods whose pitch comes
// closest to `frequency`, among lengths from `minFrames` to `maxFrames`.
LoopFit FitLoop(double frequency, double sampleRate, double minFrames, double maxFrames)
{
    const double period = sampleRate / frequency;
    const uint32_t firstPeriods = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(minFrames / period)));
    LoopFit best;
    double bestError = 0.0;
    for (uint32_t k = firstPeriods;; ++k) {
        const double exact = k * period;
        if (k > firstPeriods && exact > maxFrames)
            break;
        const double frames = std::nearbyint(exact);
        if (frames < 1.0)
            continue;
        const double error = std::fabs(std::log2(exact / frames)); // relative pitch error
        if (best.frames == 0 || error < bestError) {
            best.frames = static_cast<uint32_t>(frames);
            best.periods = k;
            bestError = error;
        }
    }
    return best;
}

} // namespace

std::vector<Partial> PartialsFor(PipeCharacter character)
{
    switch (character) {
    case PipeCharacter::Principal:
        return {{1, 1.0}, {2, 0.45}, {3, 0.3}, {4, 0.16}, {5, 0.1}, {6, 0.07}, {8, 0.04}};
    case PipeCharacter::Gedackt:
        return {{1, 1.0}, {2, 0.04}, {3, 0.22}, {5, 0.07}, {7, 0.03}};
    case PipeCharacter::Flute:
        return {{1, 1.0}, {2, 0.12}, {3, 0.05}, {4, 0.02}};
    case PipeCharacter::Subbass:
        return {{1, 1.0}, {2, 0.05}, {3, 0.12}, {5, 0.03}};
    case PipeCharacter::Reed:
        return {{1, 0.5},  {2, 0.8},  {3, 1.0},  {4, 0.85}, {5, 0.6},
                {6, 0.45}, {7, 0.32}, {8, 0.22}, {9, 0.14}, {10, 0.09}};
    case PipeCharacter::Mixture:
        return {{2, 1.0}, {3, 0.8}, {4, 0.65}};
    }
    return {{1, 1.0}};
}

double NoteFrequency(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

PipeTone MakePipeTone(const ToneSpec& spec)
{
    PipeTone tone;
    const double rate = spec.sampleRate;
    const LoopFit fit = FitLoop(spec.frequency, rate, spec.minLoopSeconds * rate,
                                spec.maxLoopSeconds * rate);
    const uint32_t loopFrames = fit.frames;
    tone.periods = fit.periods;
    tone.frequency = fit.periods * rate / loopFrames;

    // One loop's worth of the steady sound, normalised so that its peak is
    // `level`. Phases are fixed per harmonic so that the peak stays moderate.
    std::vector<double> table(loopFrames, 0.0);
    for (const Partial& partial : spec.partials) {
        if (partial.harmonic < 1 || partial.amplitude == 0.0 ||
            partial.harmonic * tone.frequency >= HighestPartialFraction * rate)
            continue;
        const double phase = 0.5 * Pi * (partial.harmonic - 1) * (partial.harmonic - 1) / 3.0;
        const double step = 2.0 * Pi * partial.harmonic * static_cast<double>(tone.periods) / loopFrames;
        for (uint32_t n = 0; n < loopFrames; ++n)
            table[n] += partial.amplitude * std::sin(step * n + phase);
    }
    double peak = 0.0;
    for (double v : table)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0)
        for (double& v : table)
            v *= spec.level / peak;

    const uint32_t attackFrames = static_cast<uint32_t>(std::lround(spec.attackSeconds * rate));
    tone.loopStart = attackFrames + (attackFrames % 2); // the loader prefers an even start
    tone.loopEnd = tone.loopStart + loopFrames - 1;
    tone.releaseStart = tone.loopEnd + 1;
    const uint32_t releaseFrames =
        std::max<uint32_t>(2, static_cast<uint32_t>(std::lround(spec.releaseSeconds * rate)));
    const uint32_t total = tone.releaseStart + releaseFrames;

    tone.samples.resize(total);
    for (uint32_t n = 0; n < total; ++n) {
        double envelope = 1.0; // exactly 1 from the loop start to the release start
        if (n < attackFrames) {
            const double x = static_cast<double>(n) / attackFrames;
            envelope = 0.5 - 0.5 * std::cos(Pi * x); // from 0 up to 1
        } else if (n > tone.releaseStart) {
            const double x = static_cast<double>(n - tone.releaseStart) / (releaseFrames - 1);
            envelope = 0.5 + 0.5 * std::cos(Pi * x); // from 1 down to 0
        }
        tone.samples[n] = envelope * table[n % loopFrames];
    }
    return tone;
}

WavWriter PipeToneToWav(const PipeTone& tone, const WavFormat& format, uint32_t unityNote)
{
    WavWriter wav;
    wav.format = format;
    wav.unityNote = unityNote;
    const size_t channels = std::max<uint16_t>(1, format.channels);
    wav.normalized.reserve(tone.samples.size() * channels);
    for (double v : tone.samples)
        for (size_t c = 0; c < channels; ++c)
            wav.normalized.push_back(v);
    wav.loops.push_back(WavLoop{tone.loopStart, tone.loopEnd, 0, 0, 0});
    wav.cues.push_back(tone.releaseStart);
    return wav;
}

} // namespace testdata
