// The cost of rendering whole blocks on one port: a synthetic organ of all 13
// windchest groups, equally loaded, with looping voices of every format (some
// pitched, some filtered), tremulants on two groups and the reverb on,
// 1024-frame blocks, mixed inline (workers 0) or with a pool of k workers. tools/bench.sh prints
// the cost per voice-frame beside the reference mixer and, per worker count,
// the largest voice count that still renders a block in real time.
#include "BenchBlocks.h"
#include "files/OrgFile.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/ProcessorPool.h"
#include "sound/RenderBlock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int BlockFrames = 1024;
constexpr int Groups = OrgSound::GroupCount;
constexpr int SourceFrames = 22050;
// One 1024-frame block at 44.1 kHz, in nanoseconds.
constexpr double BlockBudgetNs = 1e9 * BlockFrames / 44100.0;

BenchBlockPtr MakeBlock(int format)
{
    const int channels = format >= 2 ? 2 : 1;
    std::vector<int16_t> tone(size_t(2 * SourceFrames * channels));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(
            11000.0 * std::sin(0.029 * double(i / size_t(channels))) + 300.0 * std::sin(0.9 * double(i))));
    return MakeBenchBlock(format, tone, SourceFrames, 11300);
}

// The organ, the engine and `voices` sounding voices spread over the groups.
struct Scene {
    OrgFile organ;
    std::unique_ptr<OrgSound> sound;
    std::vector<BenchBlockPtr> blocks;
    PipeVoice* owners[OrgSound::VoiceCount] = {};

    Scene(int voices, int workers)
    {
        theOrgan = &organ;
        organ.VolumeAdjust = 100;
        for (int t = 0; t < 2; ++t) {
            auto tremulant = std::make_unique<OrgTremulant>();
            tremulant->Period = 200 + 50 * t;
            tremulant->AmpModDepth = 20;
            tremulant->TuneModDepth = 30;
            tremulant->state = OrgDrawstop::StateOn;
            organ.Tremulants.push_back(std::move(tremulant));
        }
        for (int g = 0; g < Groups; ++g) {
            auto chest = std::make_unique<OrgWindchest>();
            if (g == 1 || g == 3) {
                chest->NumberOfTremulants = 1;
                chest->Tremulants[0] = static_cast<int16_t>(g / 2);
            }
            organ.Windchests.push_back(std::move(chest));
        }
        sound = std::make_unique<OrgSound>();
        sound->processorPool = std::make_unique<AudioProcessorPool>(workers > 0 ? workers : 1);
        sound->multiThread = workers > 0;
        sound->SetVoiceLimit(OrgSound::VoiceCount);
        sound->organSounding = true;
        sound->internalReverb = true;
        sound->volume = 30;
        sound->mainPort = 0;
        sound->ports[0].flags = SoundPort::Active;
        for (int format = 0; format < 4; ++format)
            blocks.push_back(MakeBlock(format));
        for (int i = 0; i < voices; ++i) {
            PipeVoice* v = sound->TakeVoice();
            PipeSample& block = *blocks[size_t(i % 4)];
            block.EnterPart(*v, block.attack);
            v->sample = &block;
            v->gain = v->gainTarget = 32768;
            v->volumeShift = 7;
            v->pan = i % 128;
            v->volume = 100000;
            v->pitchStep = i % 3 == 0 ? 3897 : 0;
            v->filter = i % 5 == 0 ? 40 : 1;
            v->windchestGroup = static_cast<uint8_t>(i % Groups);
            owners[i] = v;
            v->ownerSlot = &owners[i];
            v->next = sound->groupVoices[v->windchestGroup].load();
            sound->groupVoices[v->windchestGroup].store(v);
        }
        // Past the tremulants' start ramps.
        for (int b = 0; b < 30; ++b)
            Render();
    }
    ~Scene()
    {
        sound.reset();
        theOrgan = nullptr;
    }
    void Render()
    {
        RenderBlock(out, BlockFrames, sound->ports[0]);
        benchmark::DoNotOptimize(out);
    }
    float out[2 * BlockFrames];
};

// Args: voices, workers (0 inline).
void BM_RenderBlock(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    Scene scene(voices, static_cast<int>(state.range(1)));
    for (auto _ : state)
        scene.Render();
    state.SetItemsProcessed(state.iterations() * voices * BlockFrames);
}

// The processor time of the whole process (renderer and workers) per block,
// pool off (workers 0) and on: what the pool costs beyond the mixing itself.
void BM_RenderCpu(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    Scene scene(voices, static_cast<int>(state.range(1)));
    for (auto _ : state)
        scene.Render();
    state.SetItemsProcessed(state.iterations() * voices * BlockFrames);
}

// The largest voice count whose block renders within one block's time, by
// bisection; reported as the counter "fits". When even the engine's 16384
// voices fit, the count is extrapolated from their time (voices x budget /
// time), so that worker counts beyond the voice limit still compare.
void BM_RenderCapacity(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    // Runs of late workers that the renderer mixed itself, per block.
    double takenOver = 0, blocks = 0;
    const auto best = [workers, &takenOver, &blocks](int voices) {
        Scene scene(voices, workers);
        const uint64_t before = scene.sound->processorPool->RunsTakenOver();
        double fastest = 1e300;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            scene.Render();
            const std::chrono::duration<double, std::nano> took =
                std::chrono::steady_clock::now() - start;
            fastest = std::min(fastest, took.count());
        }
        takenOver += double(scene.sound->processorPool->RunsTakenOver() - before);
        blocks += 5;
        return fastest;
    };
    double largest = 0;
    for (auto _ : state) {
        int low = 0, high = OrgSound::VoiceCount;
        const double full = best(high);
        if (full <= BlockBudgetNs) {
            largest = high * BlockBudgetNs / full;
            continue;
        }
        while (high - low > 16) {
            const int middle = (low + high) / 2;
            (best(middle) <= BlockBudgetNs ? low : high) = middle;
        }
        largest = low;
    }
    state.counters["fits"] = largest;
    state.counters["takenOver"] = blocks > 0 ? takenOver / blocks : 0;
}

} // namespace

// By the wall clock: the workers' share of the mixing is not the renderer's
// own processor time.
BENCHMARK(BM_RenderBlock)
    ->ArgNames({"voices", "workers"})
    ->ArgsProduct({{256, 2048}, {0, 1, 2, 4}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCpu)
    ->ArgNames({"voices", "workers"})
    ->ArgsProduct({{48, 512, 2048}, {0, 7}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCapacity)
    ->ArgNames({"workers"})
    ->DenseRange(0, 7, 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
