#pragma once
// The block renderer: one block of 44.1 kHz interleaved stereo float for one
// output port, called by the port's audio callback on the device thread.
//
// Per block: the main port sets the organ clock; the tremulants of the port
// run; each windchest group is mixed under its lock (inline, or by the
// processor pool in multithread mode), its ended voices go back to the pool,
// its sum is fitted to the tremulant pitch and scaled by the group gain; then
// the treble filter, the organ fine tune (a resampler three frames behind the
// mix), the port's VST effect, the internal reverb, clamping and the peaks.
// Allocates nothing, takes only the group locks, the pool lock and the
// processor pool's hand-off.
#include "foundation/OrgShutdown.h"

struct SoundPort;
struct RenderScratch;

// The working buffers of one port's renderer, zeroed; the GUI thread makes
// them with the port record (SoundPort::scratch frees them).
RenderScratch* NewRenderScratch();

// Fills `frames` stereo frames of `output`; always answers 0. More than 1024
// frames are rendered in pieces of 1024.
int RenderBlock(float* output, unsigned frames, SoundPort& port);
