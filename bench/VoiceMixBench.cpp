// The cost of mixing voices, per voice-frame, for each data format with pitch
// and filter on or off, beside a plain float reference mixer that does the
// same work the simplest way: linear interpolation of float samples times a
// left and right gain into a float block. tools/bench.sh prints the ratio.
#include "BenchBlocks.h"
#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"
#include "sound/VoiceMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int BlockFrames = 1024;
constexpr int SourceFrames = 44100; // one second of attack, then a looped second
constexpr int32_t PitchStep = 3897;  // +100 cents

std::vector<int16_t> Tone(int channels)
{
    std::vector<int16_t> v(static_cast<size_t>(2 * SourceFrames * channels));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(std::lround(12000.0 * std::sin(0.031 * double(i / size_t(channels))) +
                                                400.0 * std::sin(0.7 * double(i))));
    return v;
}

BenchBlockPtr Block(int format)
{
    return MakeBenchBlock(format, Tone(format >= 2 ? 2 : 1), SourceFrames, 12400);
}

void Start(PipeVoice& v, PipeSample& block, int index, bool pitch, bool filter)
{
    std::memset(&v, 0, sizeof(v));
    block.EnterPart(v, block.attack);
    v.gain = v.gainTarget = 32768;
    v.volumeShift = 7;
    v.pan = index % 128;
    v.volume = 700000;
    v.pitchStep = pitch ? PitchStep : 0;
    v.filter = filter ? 40 : 1;
}

// Args: format 0..3, pitch 0/1, filter 0/1, voices.
void BM_MixVoices(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const bool pitch = state.range(1) != 0;
    const bool filter = state.range(2) != 0;
    const int count = static_cast<int>(state.range(3));
    auto block = Block(format);
    std::vector<PipeVoice> voices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        Start(voices[size_t(i)], *block, i, pitch, filter);
    std::vector<PipeVoice*> group;
    for (PipeVoice& v : voices)
        group.push_back(&v);
    std::vector<int32_t> sum(2 * BlockFrames);
    for (auto _ : state) {
        std::fill(sum.begin(), sum.end(), 0);
        // As the renderer mixes a windchest group's voices.
        MixVoices(group.data(), count, BlockFrames, 64, sum.data());
        benchmark::DoNotOptimize(sum.data());
    }
    state.SetItemsProcessed(state.iterations() * count * BlockFrames);
}

// The reference: float samples, linear interpolation, a gain per channel.
struct RefVoice {
    const float* samples; // interleaved stereo
    int64_t length;       // frames
    double position;
    double step;
    float left, right;
};

void BM_ReferenceMix(benchmark::State& state)
{
    const bool pitch = state.range(1) != 0;
    const int count = static_cast<int>(state.range(3));
    const std::vector<int16_t> tone = Tone(2);
    std::vector<float> samples(tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        samples[i] = tone[i] / 32768.0f;
    std::vector<RefVoice> voices;
    for (int i = 0; i < count; ++i)
        voices.push_back({samples.data(), 2 * SourceFrames, 0.0, pitch ? 1.0 + PitchStep / 65536.0 : 1.0,
                          0.5f + 0.001f * float(i % 128), 0.5f - 0.001f * float(i % 128)});
    std::vector<float> out(2 * BlockFrames);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (RefVoice& v : voices) {
            for (int k = 0; k < BlockFrames; ++k) {
                int64_t i = static_cast<int64_t>(v.position);
                const float t = static_cast<float>(v.position - double(i));
                if (i + 1 >= v.length) {
                    v.position -= double(SourceFrames); // loop the second half
                    i -= SourceFrames;
                }
                const float* a = v.samples + 2 * i;
                const float l = a[0] + (a[2] - a[0]) * t;
                const float r = a[1] + (a[3] - a[1]) * t;
                out[size_t(2 * k)] += l * v.left;
                out[size_t(2 * k + 1)] += r * v.right;
                v.position += v.step;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * count * BlockFrames);
}

void Formats(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"format", "pitch", "filter", "voices"});
    for (int format = 0; format < 4; ++format)
        for (int pitch : {0, 1})
            for (int filter : {0, 1})
                for (int voices : {16, 256})
                    b->Args({format, pitch, filter, voices});
}

void Reference(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"format", "pitch", "filter", "voices"});
    for (int pitch : {0, 1})
        for (int voices : {16, 256})
            b->Args({-1, pitch, 0, voices});
}

} // namespace

BENCHMARK(BM_MixVoices)->Apply(Formats);
BENCHMARK(BM_ReferenceMix)->Apply(Reference);
BENCHMARK_MAIN();
