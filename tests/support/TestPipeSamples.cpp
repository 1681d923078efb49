/*
 * Builds a small compressed, sustained test sample from a synthetic sine tone, using the program's
 * own block builder.
 */
#include "support/TestPipeSamples.h"

#include "sound/PipeSampleCodec.h"

#include <cmath>
#include <vector>

PipeSample* MakeSustainedTestSample()
{
    std::vector<int16_t> tone(64);
    // The attack, loop and release below read successive 16-frame slices of these 64 frames,
    // starting at frames 0, 16 and 32.
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(0.3927 * double(i))));
    PipeBlockBuilder builder(1, true);
    builder.SetPeak(8000);
    builder.SetSustained(true);
    builder.WriteAttack({tone.data(), 16, 64});
    PipeLoopPoints loop;
    loop.count = 1;
    loop.starts[0] = 0;
    loop.ends[0] = 16;
    builder.WriteLoopData({tone.data() + 16, 16, 48}, loop);
    builder.WriteRelease(0, {tone.data() + 32, 16, 32});
    return builder.Finish();
}
