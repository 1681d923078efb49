#pragma once
// A small additive synthesiser for pipe samples: a few harmonics of a base
// frequency, a short attack, a loop of whole periods and a release tail.
//
// The loop is seamless by construction: the pitch is nudged (by well under one
// cent) so that the loop holds a whole number of periods in a whole number of
// frames, and every frame is taken from one precomputed period table, so the
// frame after the loop's end is bit for bit the loop's first frame. Everything
// is plain arithmetic on the arguments: the same ToneSpec gives the same samples.
#include "WavWriter.h"

#include <cstdint>
#include <vector>

namespace testdata {

// One harmonic: `harmonic` times the base frequency, at a relative amplitude.
struct Partial {
    int harmonic = 1;
    double amplitude = 1.0;
};

// Tone colours of the usual ranks of a small organ.
enum class PipeCharacter {
    Principal, // open metal: a strong fundamental, a falling row of harmonics
    Gedackt,   // stopped: almost only odd harmonics
    Flute,     // open flute: nearly pure
    Subbass,   // stopped bass: fundamental and a trace of the twelfth
    Reed,      // oboe: weak fundamental, strong middle harmonics
    Mixture,   // 2', 1 1/3' and 1' ranks over the 4' base (harmonics 2, 3, 4)
};

std::vector<Partial> PartialsFor(PipeCharacter character);

struct ToneSpec {
    double frequency = 440.0; // wanted frequency of harmonic 1, Hz
    std::vector<Partial> partials{{1, 1.0}};
    double level = 0.5; // peak of the steady sound, a fraction of full scale
    uint32_t sampleRate = 44100;
    double attackSeconds = 0.025;
    // The loop is the best fit of whole periods whose length lies in this span;
    // it grows beyond the span only when one period is longer.
    double minLoopSeconds = 0.04;
    double maxLoopSeconds = 0.06;
    double releaseSeconds = 0.06;
};

struct PipeTone {
    std::vector<double> samples; // mono, -1..1
    uint32_t loopStart = 0;      // first frame of the loop (even)
    uint32_t loopEnd = 0;        // last frame of the loop (inclusive)
    uint32_t releaseStart = 0;   // first frame of the release tail, loopEnd + 1
    uint32_t periods = 0;        // whole periods in the loop
    double frequency = 0.0;      // the frequency actually synthesised, Hz
};

// Frequency of a MIDI note in equal temperament with A4 (note 69) at 440 Hz.
double NoteFrequency(int midiNote);

PipeTone MakePipeTone(const ToneSpec& spec);

// A WAV writer for the tone: 16-bit mono (or the given format, the same sound in
// every channel), one forward loop and a cue point at the release start.
WavWriter PipeToneToWav(const PipeTone& tone, const WavFormat& format = WavFormat(),
                        uint32_t unityNote = 60);

} // namespace testdata
