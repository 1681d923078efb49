/*
 * Frees a pipe sample block with std::free, since blocks live on the C heap.
 */
#include "sound/PipeSampleRelease.h"

#include <cstdlib>

void ReleasePipeSample(PipeSample* block)
{
    // std::free does nothing when given null.
    std::free(block);
}
