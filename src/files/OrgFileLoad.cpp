// Turning a freshly constructed organ model into a playable organ: the
// definition with the organist's settings merged in, the parser, the sample
// table from the `.pipes` cache or the WAV files, the pipe references and the
// offer to write the cache.
#include "files/OrgFileLoad.h"

#include "model/OrgFrameLink.h"
#include "files/OrgLoadProgress.h"
#include "files/OrgBuiltInImages.h"
#include "files/OrgDefinitionParser.h"
#include "files/PipesFile.h"
#include "platform/ReplaceFile.h"
#include "files/OrgFile.h"
#include "files/OrgDispWriter.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgMainWindow.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgTrace.h"
#include "model/OrgDrawstop.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "sound/PipeLoadPool.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"
#include "sound/PipeVoice.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include <unistd.h>

regular_file::Problem OrganFileProblem(const wxString& path)
{
    // Opened without waiting for a FIFO's writer, looked at and closed.
    regular_file::Problem problem = regular_file::Problem::None;
    const int64_t limit = path.EndsWith(".pipes") ? -1 : OrgTextReader::MaxFileBytes;
    const int fd = regular_file::Open(std::string(path.fn_str()), problem, limit);
    if (fd >= 0)
        ::close(fd);
    return problem;
}

wxString OrganFileProblemText(const wxString& path, regular_file::Problem problem)
{
    if (problem != regular_file::Problem::Missing)
        return _("Error reading file: ") + path + ": " + UnreadableReason(path, problem) + ".";
    wxString text = _("File not found: ") + path;
    // A link to nothing is there to be seen beside the cache: where it leads
    // is what is missing.
    const std::string name(path.fn_str());
    const std::string end = replace_file::FollowLinks(name);
    if (end != name)
        text += "\n" + wxString::Format(_("%s leads to %s."), path, wxString(end.c_str(), wxConvFile));
    return text;
}

wxString CacheDefinitionProblemText(const wxString& cachePath, const wxString& definition,
                                    regular_file::Problem problem)
{
    if (problem != regular_file::Problem::Missing ||
        regular_file::AnythingAt(std::string(definition.fn_str())))
        return OrganFileProblemText(definition, problem);
    return pipes_file::NoDefinitionText(cachePath);
}

namespace {

// The loaders' progress runs over 0..ProgressMaximum.
constexpr int ProgressMaximum = 32768;
// Progress is shown at most this often.
constexpr int64_t ProgressStepMs = 100;

bool IsPipeRef(const wxString& text)
{
    return text.StartsWith("REF:");
}

int FirstManualOf(const OrgFile& organ)
{
    return std::max<int>(organ.FirstManual, 0);
}

int LastManualOf(const OrgFile& organ)
{
    return std::min<int>(organ.LastManual, 6);
}

// Every pipe of a stop, in the order of its pipe texts; the run-time slot list
// follows the definition's pipe count.
int PipeCountOf(const OrgStop& stop)
{
    return std::min<int>(std::max<int>(stop.NumberOfLogicalPipes, 0),
                         static_cast<int>(stop.Pipe.size()));
}

int64_t CountSamples(const OrgFile& organ)
{
    int64_t count = 0;
    for (int m = FirstManualOf(organ); m <= LastManualOf(organ); ++m)
        for (const auto& stop : organ.Manuals[m].stops)
            if (stop)
                for (int p = 0; p < PipeCountOf(*stop); ++p)
                    if (!IsPipeRef(stop->Pipe[static_cast<size_t>(p)]))
                        ++count;
    return count;
}

// Resolves the "REF:" pipes against the organ just loaded: each takes the
// slot of the pipe it names. An earlier reference in walk order passes its
// slot on; a later one is not resolved yet. Empty, or the text to report.
wxString ResolvePipeRefs(OrgFile& organ)
{
    for (int m = FirstManualOf(organ); m <= LastManualOf(organ); ++m)
        for (auto& stop : organ.Manuals[m].stops) {
            if (!stop)
                continue;
            for (int p = 0; p < PipeCountOf(*stop); ++p) {
                const wxString& text = stop->Pipe[static_cast<size_t>(p)];
                if (!IsPipeRef(text))
                    continue;
                int manual = -1;
                int stopNumber = -1;
                int pipe = -1;
                // Checked against this model, whether or not it is theOrgan yet.
                bool ok = ParsePipeRef(text, manual, stopNumber, pipe, false) &&
                          manual >= FirstManualOf(organ) && manual <= LastManualOf(organ) &&
                          stopNumber >= 1 &&
                          static_cast<size_t>(stopNumber) <= organ.Manuals[manual].stops.size();
                const OrgStop* target =
                    ok ? organ.Manuals[manual].stops[static_cast<size_t>(stopNumber - 1)].get()
                       : nullptr;
                ok = target != nullptr && pipe >= 1 && pipe <= PipeCountOf(*target) &&
                     static_cast<size_t>(pipe) <= target->sampleIndex.size();
                if (!ok)
                    return _("Bad reference: ") + text;
                if (static_cast<size_t>(p) < stop->sampleIndex.size())
                    stop->sampleIndex[static_cast<size_t>(p)] =
                        target->sampleIndex[static_cast<size_t>(pipe - 1)];
            }
        }
    return wxString();
}

// Step by step; the caller catches what is thrown and owns the dialog.
class OrganLoad {
public:
    OrganLoad(OrgFile& organ, const wxString& path, const wxString& settingsPath, bool managed)
        : organ_(organ), path_(path), settingsPath_(settingsPath), managed_(managed)
    {
    }

    wxString Run()
    {
        wxString definition = path_;
        organ_.DispositionPath = path_;
        organ_.SettingsPath = settingsPath_;
        // A FIFO, a device or an outsized file is told as such before a
        // byte is read; a missing one below, as the definition.
        const regular_file::Problem problem = OrganFileProblem(path_);
        if (problem != regular_file::Problem::None && problem != regular_file::Problem::Missing)
            return OrganFileProblemText(path_, problem);
        if (path_.EndsWith(".pipes")) {
            // The cache names its definition; a file that is no cache says so.
            PipesReader reader;
            if (!reader.Open(path_))
                return reader.error;
            definition = reader.FindDefinition();
            if (definition.empty())
                return reader.error;
            organ_.DispositionPath = definition;
        }
        // The console's own pictures; the definition's "Img" section may
        // replace some of them while it is parsed.
        FillBuiltInImages(organ_);

        dialog_ = MakeLoadProgress(wxFileName(path_).GetName(), _("Parsing definitions"),
                                     ProgressMaximum, FindMainWindow());

        // Named as what it is: a cache's definition that went (a link to
        // nothing beside the cache) is no missing cache.
        const regular_file::Problem definitionProblem = OrganFileProblem(definition);
        if (definitionProblem != regular_file::Problem::None)
            return definition == path_ ? OrganFileProblemText(definition, definitionProblem)
                                       : CacheDefinitionProblemText(path_, definition,
                                                                    definitionProblem);
        // What killed saves of this disposition left beside it.
        RemoveDispositionLeftovers(std::string(definition.fn_str()));
        OrgIniFile file;
        regular_file::Problem readProblem = regular_file::Problem::None;
        if (!file.Load(definition, &readProblem))
            return OrganFileProblemText(definition, readProblem);
        // The organist's settings (or an imported .cmb) go over the definition;
        // SettingsPath stays the organ's own user file either way.
        organ_.MergeUserSettings(file, organ_.DispositionPath, settingsPath_);

        OrgIniValues values;
        values.file = &file;
        organ_.LoadError = ParseDefinition(organ_, values, dialog_.get());
        if (!organ_.LoadError.empty())
            return organ_.LoadError;

        if (dialog_)
            dialog_->Show(true);
        file.Clear();
        if (dialog_)
            dialog_->CreateManagedPanel(managed_);

        // No change of the working directory: the pipe loader takes relative
        // sample paths against the disposition's folder.
        organ_.DispositionFile = wxFileName(path_);
        organ_.DispositionFile.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE |
                                         wxPATH_NORM_ABSOLUTE);

        organ_.ReleaseSamples();
        const int64_t count = CountSamples(organ_);
        if (count > INT32_MAX)
            throw std::bad_alloc();
        organ_.SampleTable.assign(static_cast<size_t>(count), nullptr);
        organ_.SampleCount = static_cast<int32_t>(count);

        const wxString samples = LoadSamples(values);
        if (!samples.empty())
            return samples;

        const wxString refs = ResolvePipeRefs(organ_);
        if (!refs.empty())
            return refs;

        // The cache's question and boxes may come now. The samples are in,
        // so the load's progress dialog has nothing more to show, and left
        // up it would stay above them.
        const auto hideProgress = [this] {
            if (dialog_)
                dialog_->Show(false);
        };
        if (OrgFile::AskToWritePipesFile(organ_.CacheStatus, FindMainWindow(), hideProgress)) {
            // Written before the load goes on, by the frame's own command
            // when there is a frame.
            if (OrgFrameLink* frame = GetOrgFrameLink())
                frame->RunMenuCommand(OrgCmd::CreatePipes);
            else
                organ_.WritePipesFile();
        }
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->CreateEnclosureMeters();
        return organ_.LoadError;
    }

private:
    // The cache first; on its failure the WAV files. Empty on success, else
    // the text Load answers ("X" after a Cancel).
    wxString LoadSamples(OrgIniValues& values)
    {
        organ_.ReleaseSamples();
        if (organ_.LoadPipesFile(dialog_.get()))
            return wxString();
        if (!organ_.LoadError.empty()) {
            if (organ_.LoadError == "X")
                return organ_.LoadError;
            const int answer = GetPrompt().ShowMessage(
                organ_.LoadError + _("\n\nLoading now restarts."), _("Load error"),
                wxOK | wxCANCEL | wxICON_EXCLAMATION | wxCENTRE, FindMainWindow());
            if (answer == wxCANCEL)
                return "X";
        }
        organ_.ReleaseSamples();
        organ_.LoadError.clear();
        if (organ_.LoadPipeSamples(values, dialog_.get()))
            return wxString();
        // The loader's own text: "X" after a Cancel, else the kept error.
        return organ_.LoadError.empty() ? values.errorText : organ_.LoadError;
    }

    OrgFile& organ_;
    wxString path_;
    wxString settingsPath_;
    bool managed_;
    std::unique_ptr<OrgLoadProgress> dialog_;
};

// The walk over every pipe the WAV loader does: restarts on a managed-load
// change, progress, the free-slot search and the stop's loaded bit. The
// samples themselves are prepared ahead on a pool of threads; the walk takes
// them in its own order, so that progress, Cancel, the error questions and the
// trace come exactly as in a load of one pipe after the other.
class WavWalk {
public:
    WavWalk(OrgFile& organ, OrgIniValues& values, OrgLoadProgress* dialog)
        : organ_(organ), values_(values), dialog_(dialog),
          pipes_(static_cast<int64_t>(organ.SampleTable.size()))
    {
        loader_.UseProgramSettings(organ.DispositionPath);
    }

    bool Run()
    {
        mark_ = GetClock().NowMs();
    restart:
        counter_ = 0;
        cursor_ = 0;
        StartPool();
        size_t position = 0;
        for (int m = FirstManualOf(organ_); m <= LastManualOf(organ_); ++m) {
            auto& stops = organ_.Manuals[m].stops;
            for (size_t s = 0; s < stops.size(); ++s) {
                OrgStop* stop = stops[s].get();
                if (!stop)
                    continue;
                for (int p = 0; p < PipeCountOf(*stop); ++p, ++position) {
                    if (dialog_ && dialog_->WaitForManagedLoad())
                        goto restart;
                    if (!Progress(m, static_cast<int>(s), p, stop->Pipe[static_cast<size_t>(p)]))
                        return false;
                    if (!LoadPipe(*stop, m, static_cast<int>(s), p, jobOf_[position]))
                        return false;
                }
                const bool loaded = !dialog_ || dialog_->MustLoadPipe(m, static_cast<int>(s), -1);
                const uint8_t state = stop->state;
                stop->state = static_cast<uint8_t>(loaded ? state | OrgDrawstop::StateLoaded
                                                          : state & ~OrgDrawstop::StateLoaded);
            }
        }
        organ_.MinLoops = loader_.minLoops;
        organ_.MaxLoops = loader_.maxLoops;
        organ_.LoopsDropped = loader_.loopsDropped;
        organ_.LoadError.clear();
        return true;
    }

private:
    // Every pipe of this pass that will need a block, in walk order, goes to
    // a new pool; jobOf_ gives each walk position its job (-1 none).
    void StartPool()
    {
        pool_.reset();
        jobOf_.clear();
        std::vector<PipeLoadJob> jobs;
        for (int m = FirstManualOf(organ_); m <= LastManualOf(organ_); ++m) {
            auto& stops = organ_.Manuals[m].stops;
            for (size_t s = 0; s < stops.size(); ++s) {
                OrgStop* stop = stops[s].get();
                if (!stop)
                    continue;
                if (stop->sampleIndex.size() < static_cast<size_t>(PipeCountOf(*stop)))
                    stop->sampleIndex.resize(static_cast<size_t>(PipeCountOf(*stop)), -1);
                for (int p = 0; p < PipeCountOf(*stop); ++p) {
                    const bool needed =
                        !IsPipeRef(stop->Pipe[static_cast<size_t>(p)]) &&
                        stop->sampleIndex[static_cast<size_t>(p)] < 0 &&
                        (!dialog_ || dialog_->MustLoadPipe(m, static_cast<int>(s), p));
                    jobOf_.push_back(needed ? static_cast<int64_t>(jobs.size()) : -1);
                    if (needed)
                        jobs.push_back(JobFor(*stop, p));
                }
            }
        }
        const int threads = organ_.WavLoadThreads > 0 ? organ_.WavLoadThreads
                                                      : PipeLoadPool::DefaultThreads();
        pool_ = std::make_unique<PipeLoadPool>(std::move(jobs), loader_, threads);
    }

    PipeLoadJob JobFor(const OrgStop& stop, int p)
    {
        PipeLoadJob job;
        loader_.ResolveFiles(stop, p);
        job.files = loader_.files;
        job.cents = stop.LoadCentsOf(p);
        job.percussive = stop.Percussive;
        return job;
    }

    bool Progress(int m, int s, int p, const wxString& text)
    {
        const int64_t now = GetClock().NowMs();
        if (now <= mark_)
            return true;
        const int value = static_cast<int>((counter_ + 1) * ProgressMaximum / (pipes_ + 1));
        if (dialog_) {
            if (!dialog_->UpdateProgress(value, text)) {
                organ_.LoadError = "X";
                return false;
            }
            dialog_->MarkLoadPosition(m, s, p);
        }
        mark_ = now + ProgressStepMs;
        return true;
    }

    // The prepared result of `job`; while it is not ready yet, progress goes on
    // (so that Cancel answers). False after a Cancel.
    bool Await(int64_t job, int m, int s, int p, const wxString& text, PipeLoadResult& result)
    {
        // Short slices: the progress dialog comes every ProgressStepMs.
        constexpr int SliceMs = 20;
        while (!pool_->WaitFor(static_cast<size_t>(job), SliceMs))
            if (!Progress(m, s, p, text))
                return false;
        result = pool_->Take(static_cast<size_t>(job));
        return true;
    }

    // A pipe the pool was not asked for (it became wanted in this pass):
    // prepared here, as the pool would have.
    PipeLoadResult BuildHere(const OrgStop& stop, int p)
    {
        std::vector<PipeLoadJob> one{JobFor(stop, p)};
        PipeLoadPool single(std::move(one), loader_, 1);
        while (!single.WaitFor(0, 1000)) {
        }
        return single.Take(0);
    }

    // False when the load stops here (LoadError says why).
    bool LoadPipe(OrgStop& stop, int m, int s, int p, int64_t job)
    {
        const wxString& text = stop.Pipe[static_cast<size_t>(p)];
        if (IsPipeRef(text))
            return true;
        ++counter_;
        int32_t& slot = stop.sampleIndex[static_cast<size_t>(p)];
        const bool wanted = !dialog_ || dialog_->MustLoadPipe(m, s, p);
        if (!wanted) {
            Free(slot);
            return true;
        }
        if (slot >= 0)
            return true;
        const int64_t entry = FreeEntry();
        if (entry < 0) {
            // Only a table smaller than the organ's pipes gets here.
            organ_.LoadError = _("No free entry in the sample table for ") + text;
            return false;
        }

        PipeLoadResult result;
        if (job >= 0) {
            if (!Await(job, m, s, p, text, result))
                return false;
        } else {
            result = BuildHere(stop, p);
        }
        for (const wxString& line : result.trace)
            WriteTrace(line);
        loader_.minLoops = std::min(loader_.minLoops, result.minLoops);
        loader_.maxLoops = std::max(loader_.maxLoops, result.maxLoops);
        loader_.loopsDropped = loader_.loopsDropped || result.loopsDropped;

        PipeSample* block = result.block;
        if (!block) {
            // Memory runs short for every pipe after the first that lacked it:
            // the builder hears of it once, the other pipes pass silently.
            if (result.outOfMemory && memoryReported_)
                return true;
            memoryReported_ = memoryReported_ || result.outOfMemory;
            values_.ReportError(result.thrown ? result.error
                                              : _("Pipe load error: ") + text + "\n" + result.error);
            if (!values_.errorText.empty()) {
                organ_.LoadError = values_.errorText;
                return false;
            }
            return true; // passed over: the pipe keeps no sample
        }
        organ_.SampleTable[static_cast<size_t>(entry)] = block;
        if (!result.shared)
            organ_.SampleBytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        slot = static_cast<int32_t>(entry);
        return true;
    }

    void Free(int32_t& slot)
    {
        if (slot < 0)
            return;
        if (static_cast<size_t>(slot) < organ_.SampleTable.size()) {
            ReleaseTableEntry(organ_.SampleTable[static_cast<size_t>(slot)], organ_.SampleBytes);
        }
        slot = -1;
    }

    // From the cursor up, wrapping to entry 0, one lap at most; -1 when full.
    int64_t FreeEntry()
    {
        const int64_t size = static_cast<int64_t>(organ_.SampleTable.size());
        for (int64_t i = 0; i < size; ++i) {
            const int64_t entry = (cursor_ + i) % size;
            if (organ_.SampleTable[static_cast<size_t>(entry)] == nullptr) {
                cursor_ = entry;
                return entry;
            }
        }
        return -1;
    }

    OrgFile& organ_;
    OrgIniValues& values_;
    OrgLoadProgress* dialog_;
    PipeLoader loader_; // the options, the files of a job, and the loop statistics
    std::unique_ptr<PipeLoadPool> pool_;
    std::vector<int64_t> jobOf_;
    int64_t pipes_;
    int64_t mark_ = 0;
    int64_t counter_ = 0;
    int64_t cursor_ = 0;
    bool memoryReported_ = false; // a pipe of this load lacked memory
};

} // namespace

wxString OrgFile::Load(const wxString& path, const wxString& settingsPath, bool managed)
{
    try {
        OrganLoad load(*this, path, settingsPath, managed);
        return load.Run();
    } catch (const wxString& text) {
        return text;
    } catch (const std::exception& e) {
        return wxString::FromUTF8(e.what());
    } catch (...) {
        return _("Definition read error");
    }
}

bool OrgFile::LoadPipeSamples(OrgIniValues& values, OrgLoadProgress* dialog)
{
    WavWalk walk(*this, values, dialog);
    return walk.Run();
}

bool OrgFile::AskToWritePipesFile(int32_t cacheStatus, wxWindow* parent,
                                  const std::function<void()>& beforeShowing)
{
    int32_t (OrgConfig::*get)() const = nullptr;
    void (OrgConfig::*set)(int32_t) = nullptr;
    wxString question;
    switch (cacheStatus) {
    case 2:
        question = _("The .pipes file not exists. Generate?");
        get = &OrgConfig::GetPipesFileNotExist;
        set = &OrgConfig::SetPipesFileNotExist;
        break;
    case 3:
        question = _("The .pipes file is bad. Re-generate?");
        get = &OrgConfig::GetPipesFileBad;
        set = &OrgConfig::SetPipesFileBad;
        break;
    case 4:
        question = _("The .pipes file has old version. Re-generate?");
        get = &OrgConfig::GetPipesFileOld;
        set = &OrgConfig::SetPipesFileOld;
        break;
    default:
        return false;
    }
    int answer = g_orgConfig != nullptr ? (g_orgConfig->*get)() : AnswerAsk;
    // A question, or a write with its progress and its box, comes next.
    if ((answer == AnswerAsk || answer == AnswerYes) && beforeShowing)
        beforeShowing();
    const bool yes = AskWithDoNotAskAgain(parent, question, &answer);
    if (g_orgConfig != nullptr)
        (g_orgConfig->*set)(answer);
    return yes;
}
