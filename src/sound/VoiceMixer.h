#pragma once
// Mixes one voice for one block into its windchest group's integer sum:
// decoding its sample data, following loops and ending it, stepping in pitch
// with linear interpolation, the per-voice treble filter, the linear envelope,
// pan and volume. Runs on the thread that holds the voice's group lock (or a
// worker mixing for it); allocates nothing, never throws.
#include <cstdint>

struct PipeVoice;

// Frames a group block may have: the decode buffer holds three history frames
// and up to 2304 further ones.
constexpr int MaxVoiceDecodeFrames = 2307;

// Adds `frames` stereo frames (left, right interleaved) of `voice` into
// `target`, with the windchest's pan position `windchestPan` (0..127). The
// sums wrap (two's complement) rather than overflow.
void MixVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target);

// Mixes `count` voices of one windchest group into `target` as MixVoice mixes
// each of them in turn: the same sums and voice fields. Cheaper for filtered
// voices, whose filters run several at a time.
void MixVoices(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
               int32_t* target);

// Whether MixVoice uses the processor's 256-bit integer vectors (when it has
// them; by default it does) or the code every x86-64 processor runs: both give
// the same sums, sample for sample. Answers the previous choice. Set it only
// while no voice is being mixed (tests and benchmarks compare the two).
bool UseVoiceMixerWideVectors(bool on);
