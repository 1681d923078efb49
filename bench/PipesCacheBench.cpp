// The `.pipes` cache load beside a plain read of the same file. A generated
// cache of PELMORA_BENCH_CACHE_MB megabytes (default 256) of sample blocks in
// all four data formats, with the organ model that owns them (one stop of 64
// pipes per 64 blocks), lies in a temporary folder for the whole run. Each
// benchmark reads the whole file and reports bytes per second:
//   BM_PipesPlainRead   read() in 1 MB pieces into one buffer;
//   BM_PipesPlainReadIntoNewMemory  the same into fresh memory of the file's size;
//   BM_PipesReader      PipesReader over every record (blocks built and freed);
//   BM_PipesCacheLoad   OrgFile::LoadPipesFile, the organ load's cache walk.
// The file stays in the page cache, so all three measure the program's own
// work, not the disk.
#include "BenchBlocks.h"
#include "files/OrgFile.h"
#include "files/PipesFile.h"
#include "model/OrgStop.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PipesPerStop = 64;

struct CacheOrgan {
    std::string folder;
    std::string cachePath;
    int64_t bytes = 0;
    std::unique_ptr<OrgFile> organ;

    CacheOrgan()
    {
        char pattern[] = "/tmp/pelmora_bench_pipesXXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        folder = pattern;
        cachePath = folder + "/Bench.pipes";
        const char* mb = std::getenv("PELMORA_BENCH_CACHE_MB");
        const int64_t wanted = int64_t(mb ? std::atoi(mb) : 256) << 20;

        // Sixteen distinct blocks of one to two seconds, repeated.
        std::vector<BenchBlockPtr> blocks;
        for (int i = 0; i < 16; ++i) {
            const int format = i % 4;
            const int channels = format >= 2 ? 2 : 1;
            const int frames = 22050 + 1500 * i;
            std::vector<int16_t> tone(size_t(2 * frames * channels));
            for (size_t k = 0; k < tone.size(); ++k)
                tone[k] = static_cast<int16_t>(std::lround(
                    9000.0 * std::sin((0.011 + 0.002 * i) * double(k / size_t(channels))) +
                    1500.0 * std::sin(0.37 * double(k))));
            blocks.push_back(MakeBenchBlock(format, tone, frames, 10500));
        }
        PipesWriter writer;
        if (!writer.Open(wxString(cachePath)))
            std::abort();
        int records = 0;
        // Each record a block of its own: the writer stores a block of the
        // same bytes once, and the reads measured here are of whole records.
        std::vector<BenchBlockPtr> written;
        for (bytes = pipes_file::HeaderSize; bytes < wanted || records % PipesPerStop != 0;
             ++records) {
            written.emplace_back(CopyPipeSample(*blocks[size_t(records) % blocks.size()]));
            PipeSample* block = written.back().get();
            if (!block)
                std::abort();
            block->midReleaseLimit = 1000 + records;
            if (!writer.WriteRecord(block))
                std::abort();
            bytes += writer.lastRecordSize;
        }
        if (!writer.Close())
            std::abort();

        organ = std::make_unique<OrgFile>();
        organ->DispositionPath = wxString(folder + "/Bench.disp");
        organ->FirstManual = organ->LastManual = 1;
        for (int s = 0; s < records / PipesPerStop; ++s) {
            auto stop = std::make_unique<OrgStop>();
            stop->NumberOfLogicalPipes = PipesPerStop;
            stop->Pipe.assign(PipesPerStop, "pipe.wav");
            stop->sampleIndex.assign(PipesPerStop, -1);
            organ->Manuals[1].stops.push_back(std::move(stop));
        }
        organ->SampleCount = records;
        organ->SampleTable.assign(size_t(records), nullptr);
    }
    ~CacheOrgan()
    {
        organ.reset();
        std::remove(cachePath.c_str());
        ::rmdir(folder.c_str());
    }
};

CacheOrgan& Organ()
{
    static CacheOrgan organ;
    return organ;
}

void BM_PipesPlainRead(benchmark::State& state)
{
    CacheOrgan& cache = Organ();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(cache.cachePath.c_str(), O_RDONLY);
        int64_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += got;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * cache.bytes);
}
BENCHMARK(BM_PipesPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read into memory taken fresh for every pass, as a load that keeps
// what it reads must: on machines where the first touch of a page is dear
// (virtual machines whose host backs memory lazily) this, not the plain
// read, is what a cache load can come near.
void BM_PipesPlainReadIntoNewMemory(benchmark::State& state)
{
    CacheOrgan& cache = Organ();
    for (auto _ : state) {
        std::unique_ptr<char[]> memory(new char[size_t(cache.bytes)]);
        const int fd = ::open(cache.cachePath.c_str(), O_RDONLY);
        int64_t total = 0;
        for (ssize_t got; (got = ::read(fd, memory.get() + total, 1 << 20)) > 0;)
            total += got;
        ::close(fd);
        benchmark::DoNotOptimize(memory.get());
    }
    state.SetBytesProcessed(state.iterations() * cache.bytes);
}
BENCHMARK(BM_PipesPlainReadIntoNewMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PipesReader(benchmark::State& state)
{
    CacheOrgan& cache = Organ();
    const int records = cache.organ->SampleCount;
    for (auto _ : state) {
        PipesReader reader;
        if (!reader.Open(wxString(cache.cachePath)))
            state.SkipWithError("open");
        for (int i = 0; i < records; ++i)
            ReleasePipeSample(reader.ReadRecord());
        if (!reader.CheckEnd())
            state.SkipWithError("end");
    }
    state.SetBytesProcessed(state.iterations() * cache.bytes);
}
BENCHMARK(BM_PipesReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PipesCacheLoad(benchmark::State& state)
{
    CacheOrgan& cache = Organ();
    OrgFile& organ = *cache.organ;
    for (auto _ : state) {
        if (!organ.LoadPipesFile(nullptr))
            state.SkipWithError("load");
        state.PauseTiming();
        organ.ReleaseSamples();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * cache.bytes);
}
BENCHMARK(BM_PipesCacheLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
