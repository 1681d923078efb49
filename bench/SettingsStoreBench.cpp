// The end of the settings store with a large settings file: its last flush
// and letting it go, as the program ends. A file of PELMORA_BENCH_SETTINGS_MB
// megabytes (default 8) of groups of 100 entries, written by the store itself,
// lies in a temporary folder for the whole run. Before each end (not timed)
// the store is read from the file and goes through what changes nothing, as
// the program's own steps make it: a value written again as it stands, the
// same bytes again, a missing entry deleted, and the group a read of a
// missing key left on its way deleted.
//   BM_SettingsStoreEnd/mode:0  flush and delete, the framework's own end;
//   BM_SettingsStoreEnd/mode:1  EndSettingsStore, the program's end.
// The file must stay as it is; a run that finds it changed stops with an error.
#include "foundation/OrgFileConfig.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct SettingsFile {
    std::string folder;
    std::string path;
    int64_t bytes = 0;

    SettingsFile()
    {
        char pattern[] = "/tmp/pelmora_bench_settingsXXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        folder = pattern;
        path = folder + "/Pelmora.conf";
        const char* mb = std::getenv("PELMORA_BENCH_SETTINGS_MB");
        const int64_t wanted = int64_t(mb ? std::atoi(mb) : 8) << 20;
        std::string text = "Volume=40\nBlob=AAEC\n";
        char line[96];
        for (int group = 0; int64_t(text.size()) < wanted; ++group) {
            std::snprintf(line, sizeof line, "[Organ%05d]\n", group);
            text += line;
            for (int entry = 0; entry < 100; ++entry) {
                std::snprintf(line, sizeof line, "Setting%03d=value %d of group %d\n", entry, entry,
                              group);
                text += line;
            }
        }
        if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
        bytes = int64_t(text.size());
    }
    ~SettingsFile()
    {
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    // The file's identity and time: a replaced file has another inode.
    std::pair<ino_t, int64_t> Stamp() const
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return {info.st_ino, int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
};

SettingsFile& File()
{
    static SettingsFile file;
    return file;
}

void BM_SettingsStoreEnd(benchmark::State& state)
{
    wxInitializer toolkit;
    SettingsFile& file = File();
    const auto stamp = file.Stamp();
    const bool program = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto* config = new OrgFileConfig(wxString::FromUTF8(file.path));
        config->Write("Volume", 40L);
        const char bytes[] = {0, 1, 2};
        wxMemoryBuffer buffer;
        buffer.AppendData(bytes, sizeof bytes);
        config->Write("Blob", buffer);
        config->DeleteEntry("Organ00000/Missing");
        wxString missing;
        config->Read("Nowhere/Missing", &missing);
        config->DeleteGroup("Nowhere");
        state.ResumeTiming();
        if (program) {
            benchmark::DoNotOptimize(EndSettingsStore(config));
            // The process would end here; the next round needs the memory.
            state.PauseTiming();
            delete config;
            state.ResumeTiming();
        } else {
            delete config;
        }
    }
    if (file.Stamp() != stamp)
        state.SkipWithError("the settings file was written again");
    state.counters["MiB"] = double(file.bytes) / (1 << 20);
}
BENCHMARK(BM_SettingsStoreEnd)
    ->ArgName("mode")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
