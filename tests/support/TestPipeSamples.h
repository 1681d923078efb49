#pragma once
// Small real sample blocks for tests: built with the program's own encoder from
// a short synthetic tone, so that a voice started from one decodes and loops.
#include "sound/PipeSample.h"

#include <memory>

struct PipeSampleDeleter {
    void operator()(PipeSample* block) const { ReleasePipeSample(block); }
};
using PipeSamplePtr = std::unique_ptr<PipeSample, PipeSampleDeleter>;

// A sustained mono block: 16-frame attack, one 16-frame loop, a 16-frame long
// release, compressed. Allocated with AllocatePipeSample.
PipeSample* MakeSustainedTestSample();
