// The save of the demo organ's user settings, the one that follows every stop
// change the organist makes: the whole writer (main section, stops, couplers,
// generals, the Setzer memory...) compared against the demo's disposition and
// written to its `.user` file. Two states of the organ: as loaded (the
// Setzer memory empty, as on a first start) and with every Setzer general
// holding a registration (a memory the organist has filled). The demo is
// written once into PELMORA_BENCH_ORGAN (default "bench-organ" in the working
// folder), its user folder beside it.
#include "combination/OrgRegSet.h"
#include "files/MakeUserFilePath.h"
#include "files/OrgDefinitionParser.h"
#include "files/OrgFile.h"
#include "files/OrgStatusLine.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"

#include "DemoOrgan.h"

#include <benchmark/benchmark.h>

#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// The demo's disposition, written once; the user folder lies beside it.
const std::string& DemoDisposition()
{
    static const std::string path = [] {
        const char* folderText = std::getenv("PELMORA_BENCH_ORGAN");
        const fs::path folder = fs::path(folderText ? folderText : "bench-organ") / "demo";
        const fs::path disposition = folder / testdata::DemoDispName;
        if (!fs::exists(disposition)) {
            const testdata::DemoOrganResult made = testdata::WriteDemoOrgan(folder.string());
            if (!made.ok)
                return std::string();
        }
        // Without a settings store the user folder is XDG_DATA_HOME's.
        const fs::path data = fs::absolute(folder / "data");
        fs::create_directories(data);
        wxSetEnv("XDG_DATA_HOME", wxString::FromUTF8(data.string()));
        return disposition.string();
    }();
    return path;
}

// Counts what the saver reports to the toolbar: in the program each report
// of a new progress repaints the toolbar's line before the save goes on.
class CountingStatusLine final : public OrgStatusLineListener {
public:
    void SetStatusText(const wxString&) override {}
    void SetProgress(int) override { ++reports; }
    long reports = 0;
};

struct LoadedDemo {
    OrgIniFile file;
    OrgFile organ;
};

std::unique_ptr<LoadedDemo> LoadDemo(benchmark::State& state)
{
    const std::string& path = DemoDisposition();
    if (path.empty()) {
        state.SkipWithError("the demo organ could not be written");
        return nullptr;
    }
    auto demo = std::make_unique<LoadedDemo>();
    demo->organ.DispositionPath = wxString::FromUTF8(path);
    demo->file.Load(demo->organ.DispositionPath);
    OrgIniValues values;
    values.file = &demo->file;
    if (!ParseDefinition(demo->organ, values, nullptr).empty()) {
        state.SkipWithError("the demo organ does not parse");
        return nullptr;
    }
    return demo;
}

void BM_UserSettingsSave(benchmark::State& state)
{
    std::unique_ptr<LoadedDemo> demo = LoadDemo(state);
    if (!demo)
        return;
    OrgFile& organ = demo->organ;
    if (state.range(0) != 0) {
        // Every Setzer general holds a registration of its own.
        uint64_t bits = 1;
        for (const auto& general : organ.SetzerGenerals) {
            for (size_t d = 0; d < general->stopMasks.size(); ++d)
                general->stopMasks[d] = (bits << d) | 1;
            general->couplerMasks[1] = bits & 3;
            general->tremulantMask = static_cast<uint32_t>(bits & 1);
            bits = bits * 3 % 61 + 1;
        }
    }
    organ.Manuals[1].stops[0]->midiKey = 42;
    CountingStatusLine statusLine;
    SetStatusLineListener(&statusLine);
    for (auto _ : state) {
        if (!organ.SaveSettings(organ.DispositionPath, false)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    SetStatusLineListener(nullptr);
    state.counters["progress_reports"] =
        static_cast<double>(statusLine.reports) / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(
        fs::file_size(std::string(MakeUserFilePath(organ.DispositionPath).fn_str())));
}

BENCHMARK(BM_UserSettingsSave)
    ->ArgName("setzer_full")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
