#pragma once
// Prepares the sample blocks of many pipes at once on worker threads, one
// PipeLoader per thread, while the caller takes the results one by one in its
// own order (the order a single loader would have built them in), so that it
// can report progress and failures exactly as a one-by-one load does.
//
// Workers run at most a window of pipes ahead of the caller. Pipes whose files,
// tuning and kind are all the same (one WAV file used by many pipes with the
// same settings) are read and prepared once; the later ones share the first
// one's block (SharePipeSample).
#include "sound/PipeFiles.h"
#include "sound/PipeSample.h"

#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class PipeLoader;

struct PipeLoadJob {
    PipeFiles files; // as PipeLoader::ResolveFiles left them
    int32_t cents = 0;
    bool percussive = false;
};

// What makes two jobs give blocks of the same bytes with one loader set-up:
// the files, the release limits, the tuning and the kind. Equal texts, equal
// jobs.
wxString PipeLoadJobKey(const PipeLoadJob& job);

struct PipeLoadResult {
    PipeSample* block = nullptr; // null: failed (`error` says why)
    wxString error;              // the loader's message, or an exception's whole text
    bool thrown = false;         // `error` is the text of an exception
    std::vector<wxString> trace; // the loader's trace lines, to be written in order
    // The loader's loop statistics of this pipe alone.
    int32_t minLoops = 16;
    int32_t maxLoops = 0;
    bool loopsDropped = false;
    // The block is an earlier pipe's too (its memory is counted there).
    bool shared = false;
    // The pipe could not be prepared for want of memory.
    bool outOfMemory = false;
};

class PipeLoadPool {
public:
    // Source bytes prepared at once by default: a worker holds the file, its
    // output and the block being built, so a few huge files on many threads
    // would otherwise take several times the memory of a load on one thread.
    static constexpr int64_t DefaultBytesAtOnce = int64_t(512) << 20;

    // Starts `threads` workers (at least one) on `jobs`; the loaders take
    // their options (stereo, compression, loop mode, releases) from
    // `settings`. Workers start a pipe only while the main files of the pipes
    // under way stay within `bytesAtOnce` (one pipe always may).
    PipeLoadPool(std::vector<PipeLoadJob> jobs, const PipeLoader& settings, int threads,
                 int64_t bytesAtOnce = DefaultBytesAtOnce);
    // Stops the workers (a pipe under way gives up soon), waits for them, and
    // frees every block that was not taken.
    ~PipeLoadPool();
    PipeLoadPool(const PipeLoadPool&) = delete;
    PipeLoadPool& operator=(const PipeLoadPool&) = delete;

    // One thread per core.
    static int DefaultThreads();

    size_t Size() const { return jobs_.size(); }

    // Tells the pool that the caller has come to job `i` (jobs before it are
    // no longer waited for, so workers may run further ahead) and waits up
    // to `ms` milliseconds for its result. True when it is ready.
    bool WaitFor(size_t i, int ms);

    // The result of job `i`, which WaitFor found ready. Its block (one use
    // of it) passes to the caller; a result never taken is freed with the
    // pool.
    PipeLoadResult Take(size_t i);

    // The most main-file bytes that were under way at once so far (tests).
    int64_t PeakBytesUnderWay()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return peakBytesUnderWay_;
    }

private:
    struct Slot {
        PipeLoadResult result;
        int64_t sameAs = -1; // an earlier job with the same files and settings
        int64_t bytes = 0;   // size of the main file
        bool ready = false;
        bool taken = false;
    };

    void Work(PipeLoader& loader);
    // Builds job `j` with `loader`; no lock held.
    PipeLoadResult Build(PipeLoader& loader, size_t j);

    std::vector<PipeLoadJob> jobs_;
    std::vector<Slot> slots_;
    size_t window_;
    std::mutex mutex_;
    std::condition_variable ready_; // a result became ready
    std::condition_variable room_;  // the caller moved on, or the pool stops
    size_t next_ = 0;               // the next job a worker takes
    size_t reached_ = 0;            // the job the caller has come to
    int64_t bytesAtOnce_;
    int64_t bytesUnderWay_ = 0; // main files of the pipes being prepared
    int64_t peakBytesUnderWay_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<PipeLoader*> loaders_;
    std::vector<std::thread> threads_;
};
