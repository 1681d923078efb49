// The `.pipes` cache of a loaded organ: reading it back and writing it.
#include "files/OrgLoadProgress.h"
#include "foundation/ShowErrorBox.h"
#include "files/OrgFile.h"
#include "files/PipesFile.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "model/OrgStop.h"
#include "platform/ReplaceFile.h"
#include "sound/PipeFiles.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The shortest time between two progress calls of the cache's write.
constexpr int64_t WriteProgressStepMs = 100;

// The cache beside a disposition: same folder and base name, extension "pipes".
wxString CachePathOf(const wxString& dispositionPath)
{
    wxFileName cache(dispositionPath);
    cache.SetExt("pipes");
    cache.MakeAbsolute();
    return cache.GetFullPath();
}

bool IsReference(const wxString& pipe)
{
    return pipe.StartsWith("REF:");
}

// Why pipe `p` of a fully loaded stop has no sample: its load failed, most
// often for a file that is not there. Names the pipe and its main file.
wxString NoSampleText(const OrgStop& stop, int p, const wxString& organPath)
{
    PipeFiles files;
    files.Resolve(stop, p, organPath);
    const wxString reason = wxFileExists(files.mainPath)
                                ? _("Its file could not be loaded: ") + files.mainPath
                                : _("File not found: ") + files.mainPath;
    return wxString::Format(_("The pipe %s has no sample, so no .PIPES file is written."),
                            stop.Pipe[static_cast<size_t>(p)]) +
           "\n" + reason;
}

// What the cache can be checked against: its pipes' WAV files.
struct CacheSources {
    bool newerThanCache = false;       // a file was modified after the cache was written
    std::vector<int64_t> recordLimits; // per record: the largest data area its files can make
};

bool ModifiedAfter(const struct stat& file, const struct stat& cache)
{
    return file.st_mtim.tv_sec > cache.st_mtim.tv_sec ||
           (file.st_mtim.tv_sec == cache.st_mtim.tv_sec &&
            file.st_mtim.tv_nsec > cache.st_mtim.tv_nsec);
}

// Looks at the files of every pipe that owns a record, in the cache's order.
// A pipe whose main file is missing sets no limit of its own.
CacheSources LookAtSources(const OrgFile& organ, int first, int last, const struct stat& cache)
{
    CacheSources sources;
    PipeFiles files;
    for (int m = first; m <= last; ++m)
        for (const auto& stop : organ.Manuals[m].stops) {
            if (!stop)
                continue;
            for (size_t p = 0; p < stop->Pipe.size(); ++p) {
                if (IsReference(stop->Pipe[p]))
                    continue;
                files.Resolve(*stop, static_cast<int>(p), organ.DispositionPath);
                int64_t bytes = 0;
                bool haveMain = false;
                for (const wxString* path :
                     {&files.mainPath, &files.longPath, &files.midPath, &files.shortPath}) {
                    struct stat info;
                    if (path->empty() || ::stat(path->fn_str(), &info) != 0 ||
                        !S_ISREG(info.st_mode))
                        continue;
                    haveMain = haveMain || path == &files.mainPath;
                    bytes += info.st_size;
                    sources.newerThanCache = sources.newerThanCache || ModifiedAfter(info, cache);
                }
                sources.recordLimits.push_back(haveMain ? LargestBlockFrom(bytes) : -1);
            }
        }
    return sources;
}

} // namespace

bool OrgFile::LoadPipesFile(OrgLoadProgress* dialog)
{
    CacheStatus = PipesReader::StateMissing;
    LoadError.clear();
    MaxLoops = 1;
    const wxString cachePath = CachePathOf(DispositionPath);
    // What interrupted saves of this cache left behind.
    replace_file::RemoveStaleTemporaries(std::string(cachePath.fn_str()));
    struct stat cacheInfo;
    if (!wxFileName::FileExists(cachePath) || ::stat(cachePath.fn_str(), &cacheInfo) != 0)
        return false;

    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    const CacheSources sources = LookAtSources(*this, first, last, cacheInfo);
    if (sources.newerThanCache) {
        // A sample changed since the cache was written: its record is out of
        // date. The WAV files are read instead and the cache is offered for
        // renewal as a bad one.
        CacheStatus = PipesReader::StateBad;
        return false;
    }

    PipesReader reader;
    if (!reader.Open(cachePath)) {
        // A file that is there but no cache counts as a bad cache, so that the
        // loader offers to write it again.
        LoadError = reader.error;
        CacheStatus = reader.state;
        return false;
    }
    CacheStatus = reader.state;
    reader.loopMode = g_orgConfig ? g_orgConfig->GetLoopType() : 0;
    if (dialog)
        dialog->UpdateProgress(0, _("loading ") + wxFileName(cachePath).GetFullName());

    int64_t pipesToLoad = 0; // the non-reference pipes, each owning one record
    for (int m = first; m <= last; ++m)
        for (const auto& stop : Manuals[m].stops)
            if (stop)
                for (const wxString& pipe : stop->Pipe)
                    pipesToLoad += IsReference(pipe) ? 0 : 1;

    MinLoops = 0;
    MaxLoops = 0;
    const size_t slots = SampleTable.size();
    int64_t mark = GetClock().NowMs();
    enum class Walk { Done, Restart, Failed };
    // One walk over every pipe; a managed load that changes the selection
    // starts it again from the first pipe and the first record.
    // Per record: the table entry of the pipe holding its block, -1 when no
    // pipe of this load holds it (yet).
    std::vector<int32_t> recordSlots;
    const auto walk = [&]() {
        int64_t counter = 0;
        size_t cursor = 0;
        recordSlots.assign(static_cast<size_t>(pipesToLoad), -1);
        for (int m = first; m <= last; ++m) {
            for (size_t s = 0; s < Manuals[m].stops.size(); ++s) {
                OrgStop* stop = Manuals[m].stops[s].get();
                if (!stop)
                    continue;
                const int stopIndex = static_cast<int>(s);
                if (stop->sampleIndex.size() < stop->Pipe.size())
                    stop->sampleIndex.resize(stop->Pipe.size(), -1);
                for (size_t p = 0; p < stop->Pipe.size(); ++p) {
                    const int pipeIndex = static_cast<int>(p);
                    if (dialog && dialog->WaitForManagedLoad())
                        return Walk::Restart;
                    const int64_t now = GetClock().NowMs();
                    if (dialog && now > mark) {
                        const int value =
                            static_cast<int>((counter + 1) * 32768 / (pipesToLoad + 1));
                        if (!dialog->UpdateProgress(value, wxString())) {
                            LoadError = "X";
                            return Walk::Failed;
                        }
                        dialog->MarkLoadPosition(m, stopIndex, pipeIndex);
                        mark = now + 100;
                    }
                    if (IsReference(stop->Pipe[p]))
                        continue;
                    ++counter;
                    int32_t& slot = stop->sampleIndex[p];
                    const bool wanted = !dialog || dialog->MustLoadPipe(m, stopIndex, pipeIndex);
                    const size_t record = static_cast<size_t>(counter - 1);
                    if (!wanted && slot >= 0 && static_cast<size_t>(slot) < slots)
                        ReleaseTableEntry(SampleTable[static_cast<size_t>(slot)], SampleBytes);
                    if (!wanted)
                        slot = -1;
                    if (!wanted || slot >= 0) {
                        if (!reader.SkipRecord()) {
                            LoadError = reader.error;
                            return Walk::Failed;
                        }
                        // A pipe kept from the walk before holds the block of
                        // its record, or of the record that one shares.
                        const size_t holder = reader.sharedWith >= 0
                                                  ? static_cast<size_t>(reader.sharedWith)
                                                  : record;
                        if (slot >= 0 && recordSlots[holder] < 0)
                            recordSlots[holder] = slot;
                        continue;
                    }
                    // The first free entry from the cursor on, once round the table.
                    size_t free = slots;
                    for (size_t step = 0; step < slots && free == slots; ++step)
                        if (!SampleTable[(cursor + step) % slots])
                            free = (cursor + step) % slots;
                    if (free == slots) {
                        LoadError = _("Pipe load error: ") + stop->Pipe[p] + "\n" +
                                    _("The sample table is full.");
                        return Walk::Failed;
                    }
                    cursor = free;
                    const auto limitOf = [&](size_t r) {
                        return r < sources.recordLimits.size() ? sources.recordLimits[r] : -1;
                    };
                    reader.recordLimit = limitOf(record);
                    PipeSample* block = reader.ReadRecord();
                    bool shared = false;
                    if (!block && reader.sharedWith >= 0) {
                        // The block of an earlier pipe: shared when that pipe
                        // holds it, else read from that pipe's record now.
                        const auto holder = static_cast<size_t>(reader.sharedWith);
                        const int32_t held = recordSlots[holder];
                        if (held >= 0 && static_cast<size_t>(held) < slots &&
                            SampleTable[static_cast<size_t>(held)]) {
                            block = SharePipeSample(SampleTable[static_cast<size_t>(held)]);
                            shared = true;
                        } else {
                            reader.recordLimit = limitOf(holder);
                            block = reader.ReadEarlierRecord(reader.sharedWith);
                            if (block)
                                recordSlots[holder] = static_cast<int32_t>(free);
                        }
                    } else if (block) {
                        recordSlots[record] = static_cast<int32_t>(free);
                    }
                    if (!block) {
                        LoadError = reader.error;
                        return Walk::Failed;
                    }
                    SampleTable[free] = block;
                    if (!shared)
                        SampleBytes +=
                            static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
                    slot = static_cast<int32_t>(free);
                    const int32_t loops = block->lastLoop + 1;
                    if (MinLoops == 0 || MinLoops > loops)
                        MinLoops = loops;
                    if (MaxLoops < loops)
                        MaxLoops = loops;
                }
                const bool loaded = !dialog || dialog->MustLoadPipe(m, stopIndex, -1);
                stop->state =
                    static_cast<uint8_t>(loaded ? stop->state | OrgDrawstop::StateLoaded
                                                : stop->state & ~OrgDrawstop::StateLoaded);
            }
        }
        return Walk::Done;
    };
    for (Walk result = walk(); result != Walk::Done; result = walk()) {
        if (result == Walk::Failed) {
            // A damaged record makes the cache bad, which the loader asks about.
            CacheStatus = reader.state;
            return false;
        }
        if (!reader.Rewind()) {
            LoadError = reader.error;
            return false;
        }
    }
    if (!reader.CheckEnd())
        LoadError = reader.error;
    CacheStatus = reader.state;
    LoopsDropped = reader.loopsReduced;
    return LoadError.empty();
}

void OrgFile::WritePipesFile()
{
    struct Writing {
        explicit Writing(bool& flag) : flag_(flag) { flag_ = true; }
        ~Writing() { flag_ = false; }
        bool& flag_;
    } writing(writingPipesFile_);
    const wxString notLoaded =
        _("Not all pipes are loaded - please reload dispo with full register set.");
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m)
        for (const auto& stop : Manuals[m].stops)
            if (stop && !(stop->state & OrgDrawstop::StateLoaded)) {
                ShowErrorBox(notLoaded);
                return;
            }
    // The reader hands the records out one per real pipe in manual, stop and
    // pipe order, so they are written in that order and not in table order,
    // which reordered or freed pipes leave different. A pipe passed over
    // after a failed build has no block: its record would be missing and
    // every later one would belong to the wrong pipe.
    std::vector<const PipeSample*> records;
    bool complete = SampleTable.size() >= static_cast<size_t>(std::max<int32_t>(SampleCount, 0));
    wxString refusal = notLoaded;
    for (int m = first; m <= last && complete; ++m)
        for (const auto& stop : Manuals[m].stops) {
            if (!stop)
                continue;
            for (size_t p = 0; p < stop->Pipe.size() && complete; ++p) {
                if (IsReference(stop->Pipe[p]))
                    continue;
                const int32_t slot = p < stop->sampleIndex.size() ? stop->sampleIndex[p] : -1;
                const PipeSample* block =
                    slot >= 0 && static_cast<size_t>(slot) < SampleTable.size()
                        ? SampleTable[static_cast<size_t>(slot)]
                        : nullptr;
                complete = block != nullptr;
                if (!complete)
                    refusal = NoSampleText(*stop, static_cast<int>(p), DispositionPath);
                records.push_back(block);
            }
        }
    if (!complete) {
        ShowErrorBox(refusal);
        return;
    }
    const size_t count = records.size();
    if (LoopsDropped &&
        GetPrompt().ShowMessage(_("Some pipe loops was not loaded - these will be unavailable "
                                  "from the .PIPES file.\nContinue?"),
                                _("Creating .PIPES file"),
                                wxOK | wxCANCEL | wxICON_INFORMATION) != wxOK)
        return;

    const wxString cachePath = CachePathOf(DispositionPath);
    std::unique_ptr<OrgLoadProgress> dialog =
        MakeLoadProgress(_("Save pipes"), wxString::Format(_("creating %s"), cachePath),
                           static_cast<int>(count), nullptr);
    if (dialog)
        dialog->Show(true);
    // The progress dialog goes before any box: it stays above the windows
    // it disables, so a box under it would leave the user a frozen dialog.
    const auto fail = [&dialog](const wxString& text) {
        dialog.reset();
        ShowErrorBox(text);
    };
    PipesWriter writer;
    if (!writer.Open(cachePath)) {
        fail(_("Error creating .PIPES file: ") + writer.error);
        return;
    }
    uint64_t written = 0;
    // Progress as the cache walk gives it: at the first record, then at most
    // every tenth of a second. Each call lets the toolkit run and repaints
    // the dialog, which on a busy desktop took many times what the records
    // themselves take, one call per pipe.
    int64_t mark = 0;
    try {
        for (size_t i = 0; i < count; ++i) {
            const int64_t now = GetClock().NowMs();
            if (dialog && (i == 0 || now > mark)) {
                if (!dialog->UpdateProgress(static_cast<int>(i), wxString()))
                    return; // the writer removes its unfinished file
                mark = now + WriteProgressStepMs;
            }
            if (!writer.WriteRecord(records[i])) {
                fail(_("Error writing .PIPES file: ") + writer.error);
                return;
            }
            written += static_cast<uint64_t>(writer.lastRecordSize);
        }
    } catch (const std::exception&) {
        fail(_("Error writing .PIPES file!"));
        return;
    }
    if (!writer.Close()) {
        fail(_("Error writing .PIPES file: ") + writer.error);
        return;
    }
    if (dialog)
        dialog->UpdateProgress(static_cast<int>(count), wxString());
    dialog.reset();
    GetPrompt().ShowMessage(
        wxString::Format(_("To %s file\n%s written."), cachePath, FormatByteSize(written)),
        _("Save pipes"), wxOK | wxCENTRE);
}
