#pragma once
// The block renderer: one block of 44.1 kHz interleaved stereo float for one
// output port, called by the port's audio callback on the device thread.
struct SoundPort;

// Fills `frames` stereo frames of `output`; always answers 0.
int RenderBlock(float* output, unsigned frames, SoundPort& port);
