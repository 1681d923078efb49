// The organ load from WAV files beside a plain read of the same files: a
// generated organ of `ranks` stops of `pipes` stereo pipes of `seconds` each
// (PELMORA_BENCH_RANKS, PELMORA_BENCH_PIPES, PELMORA_BENCH_SECONDS; by default
// 8 x 61 x 3 s, about 250 MB of samples), written once into
// PELMORA_BENCH_ORGAN (default "bench-organ" in the working folder). Both
// benchmarks report bytes per second of WAV data; tools/bench.sh prints them
// side by side as MB/s. The load runs with one preparing thread and with one
// per core.
#include "files/OrgDefinitionParser.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"

#include "PipeTone.h"
#include "WavWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads a positive whole number from the environment; unset, zero, negative or non-numeric text
// falls back, so "0" or "abc" give `fallback` while "12x" gives 12 through atoi.
int Parameter(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The generated organ: the path of its disposition, every WAV file in the order the Pipe entries
// name them, and their summed size, which both benchmarks report as bytes per pass.
struct BenchOrgan {
    std::string disposition;
    std::vector<std::string> files;
    uint64_t bytes = 0;
};

// Writes the organ unless a complete one of the same parameters is there.
const BenchOrgan& Organ()
{
    // A function-local static, so the organ is built once, on the first call, and both benchmarks
    // then share the same files.
    static BenchOrgan organ = [] {
        const int ranks = Parameter("PELMORA_BENCH_RANKS", 8);
        // Capped at 192 pipes whatever the environment asks.
        const int pipes = std::min(Parameter("PELMORA_BENCH_PIPES", 61), 192);
        const int seconds = Parameter("PELMORA_BENCH_SECONDS", 3);
        const char* folderText = std::getenv("PELMORA_BENCH_ORGAN");
        // The folder is named after the parameters, for example "8x61x3", so each parameter set
        // keeps its own files and later runs reuse them.
        const fs::path folder = fs::path(folderText ? folderText : "bench-organ") /
                                (std::to_string(ranks) + "x" + std::to_string(pipes) + "x" +
                                 std::to_string(seconds));
        fs::create_directories(folder);
        BenchOrgan made;
        made.disposition = (folder / "Bench.disp").string();
        // One manual on one windchest, with one stop per rank.
        std::string text = "[Main]\nChurchName=Bench\nW=MEDIUM\nH=MEDIUM\nPed=N\nNMan=1\n"
                           "NWnd=1\nCtrlFont=Sans\nKbdFont=Sans\nLblFont=Serif\nDSCols=10\n"
                           "DSRows=10\n\n[Wnd1]\nName=W\n\n[Man1]\nLogKey=61\nKey0=1\n"
                           "Note0=36\nAccKey=61\nMidiIn=1\nNStp=" +
                           std::to_string(ranks) + "\n";
        for (int r = 1; r <= ranks; ++r)
            text += "Stp" + std::to_string(r) + "=" + std::to_string(r) + "\n";
        text += "\n";
        for (int r = 1; r <= ranks; ++r) {
            // Ten stops per drawstop row: rank 13 gets row 2, column 3.
            text += "[Stp" + std::to_string(r) + "]\nName=Rank " + std::to_string(r) +
                    "\nDSRow=" + std::to_string((r - 1) / 10 + 1) +
                    "\nDSCol=" + std::to_string((r - 1) % 10 + 1) + "\nNLogPipe=" +
                    std::to_string(pipes) + "\nNAccPipe=" + std::to_string(pipes) +
                    "\nAPipe0=1\nAKey0=1\nWnd=1\n";
            for (int p = 0; p < pipes; ++p) {
                const std::string name = "r" + std::to_string(r) + "/" + std::to_string(p) + ".wav";
                text += "Pipe" + std::to_string(p + 1) + "=" + name + "\n";
                const fs::path file = folder / name;
                made.files.push_back(file.string());
                // Only missing files are generated; existing ones are kept as they are.
                if (!fs::exists(file)) {
                    fs::create_directories(file.parent_path());
                    testdata::ToneSpec spec;
                    // Each rank sounds at one to four times the note's frequency, in turn, so rank
                    // 5 is back at the fundamental.
                    spec.frequency = testdata::NoteFrequency(36 + p) * (1 + (r - 1) % 4);
                    spec.partials = testdata::PartialsFor(testdata::PipeCharacter::Principal);
                    spec.attackSeconds = seconds * 0.3;
                    spec.releaseSeconds = seconds * 0.3;
                    testdata::WavFormat format;
                    format.channels = 2;
                    testdata::PipeToneToWav(testdata::MakePipeTone(spec), format,
                                            static_cast<uint32_t>(36 + p))
                        .Save(file.string());
                }
                // Counted for existing files as well, so the byte total holds on runs that
                // generate nothing.
                made.bytes += fs::file_size(file);
            }
            text += "\n";
        }
        // The disposition is written out again on every run, whether or not the WAV files already
        // existed.
        std::ofstream(made.disposition, std::ios::binary) << text;
        return made;
    }();
    return organ;
}

void BM_PlainRead(benchmark::State& state)
{
    const BenchOrgan& organ = Organ();
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const std::string& path : organ.files) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file)
                continue;
            // The buffer grows to the largest file seen so far and is reused for the rest.
            buffer.resize(fs::file_size(path));
            benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
            std::fclose(file);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * organ.bytes));
}

void BM_WavLoad(benchmark::State& state)
{
    const BenchOrgan& organ = Organ();
    for (auto _ : state) {
        OrgFile model;
        // The benchmark's argument sets how many threads prepare the samples.
        model.WavLoadThreads = static_cast<int32_t>(state.range(0));
        // The parse and the load reach the model through this global, so it must point at `model`
        // before either call.
        theOrgan = &model;
        OrgIniFile file;
        file.Load(wxString::FromUTF8(organ.disposition));
        OrgIniValues values;
        values.file = &file;
        model.DispositionPath = wxString::FromUTF8(organ.disposition);
        // A non-empty result counts as a parse failure.
        if (!ParseDefinition(model, values, nullptr).empty()) {
            state.SkipWithError("the bench organ does not parse");
            break;
        }
        // The sample table is emptied and then sized to the file count, so the load has one slot
        // per WAV file.
        model.ReleaseSamples();
        model.SampleTable.assign(organ.files.size(), nullptr);
        model.SampleCount = static_cast<int32_t>(organ.files.size());
        if (!model.LoadPipeSamples(values, nullptr)) {
            state.SkipWithError("the bench organ does not load");
            break;
        }
        theOrgan = nullptr;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * organ.bytes));
}

// Each benchmark runs for at least two seconds, which evens out the page cache's effect.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One thread, and one per core; hardware_concurrency may return 0, so the count is at least 1.
BENCHMARK(BM_WavLoad)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseRealTime() // the work is on other threads: wall time, not this thread's CPU
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
