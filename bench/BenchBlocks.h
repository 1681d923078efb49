#pragma once
// Sample blocks for the benchmarks: an attack followed by one looped stretch,
// built with the program's own encoder.
#include "sound/PipeSample.h"
#include "sound/PipeSampleCodec.h"

#include <cstdint>
#include <memory>
#include <vector>

struct BenchBlockFree {
    void operator()(PipeSample* b) const { ReleasePipeSample(b); }
};
using BenchBlockPtr = std::unique_ptr<PipeSample, BenchBlockFree>;

// `tone` holds 2 x `frames` frames (interleaved when stereo): the first half
// is the attack, the second the loop. Format 0..3 as the voices know it.
inline BenchBlockPtr MakeBenchBlock(int format, const std::vector<int16_t>& tone, int frames,
                                    int32_t peak)
{
    const int channels = format >= 2 ? 2 : 1;
    const int32_t n = frames * channels;
    PipeBlockBuilder builder(channels, (format & 1) == 0);
    builder.SetPeak(peak);
    builder.SetSustained(true);
    builder.WriteAttack({tone.data(), n, 2 * n});
    PipeLoopPoints loop;
    loop.count = 1;
    loop.ends[0] = frames;
    builder.WriteLoopData({tone.data() + n, n, n}, loop);
    return BenchBlockPtr(builder.Finish());
}
