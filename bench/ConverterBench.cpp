// The cost of converting one engine block (128 stereo float frames) for each
// device mode of OutputModeTable, on the render thread's path.
#include "audio/OutputConverters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_OutputConverter(benchmark::State& state)
{
    const OutputMode& mode = OutputModeTable[state.range(0)];
    std::vector<float> block(kEngineBlockFrames * 2);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.9f * std::sin(0.01f * static_cast<float>(i));
    std::vector<uint8_t> out(static_cast<size_t>(mode.extraBytes));
    ConverterState converter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mode.convert(block.data(), out.data(), converter));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEngineBlockFrames);
    state.SetLabel(std::to_string(mode.rate) + " Hz, " + (mode.bits ? std::to_string(mode.bits) + "-bit" : "float"));
}
BENCHMARK(BM_OutputConverter)->DenseRange(0, kOutputModeCount - 1)->ArgName("row");

} // namespace
