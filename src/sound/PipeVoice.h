#pragma once
// One sounding pipe sample: the attack of a pipe, or one of its releases after
// the key was let go. Voices live in the engine's pool; a sounding voice sits
// in exactly one windchest group's list, and every field below is read and
// written only under that group's lock (or before it is linked).
#include "model/PipeRef.h"

#include <cstdint>

struct PipeSample;

struct PipeVoice {
    PipeVoice* next;         // next voice of the same windchest group
    PipeSample* sample;      // null: finished, the renderer returns it to the pool
    PipeVoice** ownerSlot;   // the stop's voice slot pointing here; null after key up
    const uint8_t* segmentEnd; // end of the data segment being played
    int32_t gain;            // envelope; 32768 is the pipe's full amplitude
    int32_t gainStep;        // signed change of gain per envelope step (two frames)
    int32_t gainTarget;      // where a ramp stops
    int32_t startTime;       // organ clock (ms) when the voice started
    int32_t format;          // data format of the current segment
    int32_t nextGainStep;    // taken over when a rising ramp reaches its target
    int32_t position;        // negative byte offset from segmentEnd; >= 0: exhausted
    int32_t state;           // 0 attack, 1 looping, 2 to its end, 3 middle, 4 short release
    int32_t volumeShift;     // right shift of every weighted sample, 0..7
    int32_t pan;             // 0..127
    int32_t volume;          // 1,000,000 = unity
    int32_t pitchStep;       // 16.16 ratio minus one; 0 plays one frame per output frame
    int32_t loopIndex;       // loop record whose start the next jump uses
    uint8_t loopCounters[16]; // per loop record, passes left before its end moves on
    int32_t phase;           // 16.16 fraction of the pitched read position
    int16_t history[3][2];   // the last three decoded frames, not mixed yet
    int32_t filterLeft;      // per-voice treble filter state
    int32_t filterRight;
    int32_t filter;          // 1 or less: no filter
    int16_t decoderValue[4]; // compressed decoder: values per lane
    int16_t decoderDelta[4]; // compressed decoder: first differences per lane
    int16_t oddFrame[2];     // one decoded frame carried into the next block
    uint8_t outputPort;      // 0..3
    uint8_t windchestGroup;  // 0..12
    uint8_t hasOddFrame;
    uint8_t oddMixFrame; // an odd number of frames mixed: the envelope owes half a step
};

// The 16.16 pitch step (frequency ratio minus one) of `cents`, clamped to
// -1200..+1200: 0 -> 0, +1200 -> 65536, -1200 -> -32768.
int32_t CentsToPitchDelta(int cents);
