/*
 * Builds pipe samples on worker threads ahead of a caller that takes them by index. The
 * constructor keys each job so that a repeat points at its first occurrence (`sameAs`), and
 * records each main file's size. Workers take jobs strictly in order under `mutex_`, held back by
 * a window past the highest index the caller has waited for and by a byte budget. The caller calls
 * WaitFor and then Take for each index. The destructor stops and joins the workers and releases
 * the results that were never taken.
 */
#include "sound/PipeLoadPool.h"

#include "sound/PipeLoader.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <system_error>

namespace {

// Pipes prepared ahead of the caller per worker: enough to keep every worker
// busy while the caller asks a question, few enough to bound the memory.
constexpr size_t AheadPerThread = 4;

} // namespace

wxString PipeLoadJobKey(const PipeLoadJob& job)
{
    const PipeFiles& f = job.files;
    // The fields are separated by the unit separator control character, so that different splits
    // of the paths cannot produce equal keys.
    const wxChar gap = 0x1F;
    return f.mainPath + gap + f.longPath + gap + f.midPath + gap + f.shortPath + gap +
           wxString::Format("%d %d %d %d %d", f.midLimit, f.shortLimit, f.tailRelease ? 1 : 0,
                            job.cents, job.percussive ? 1 : 0);
}

int PipeLoadPool::DefaultThreads()
{
    // hardware_concurrency may return 0; taking the larger of it and 1 gives at least one thread.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

PipeLoadPool::PipeLoadPool(std::vector<PipeLoadJob> jobs, const PipeLoader& settings, int threads,
                           int64_t bytesAtOnce)
    : jobs_(std::move(jobs)), slots_(jobs_.size()), bytesAtOnce_(bytesAtOnce)
{
    std::map<wxString, size_t> first;
    for (size_t j = 0; j < jobs_.size(); ++j) {
        const auto found = first.emplace(PipeLoadJobKey(jobs_[j]), j);
        // A repeat points at the first job with its key, which always has a lower index, so
        // in-order hand-out gives the original to a worker first.
        if (!found.second)
            slots_[j].sameAs = static_cast<int64_t>(found.first->second);
        std::error_code failed;
        const auto size = std::filesystem::file_size(
            std::filesystem::path(jobs_[j].files.mainPath.utf8_string()), failed);
        // The size only feeds the byte budget. A main file whose size cannot be read counts as 0
        // bytes and never holds a job back.
        slots_[j].bytes = failed ? 0 : static_cast<int64_t>(size);
    }
    // There are never more workers than jobs. For example, 8 threads and 100 jobs give 8 workers
    // and a window of 32.
    const size_t count = std::min(static_cast<size_t>(std::max(threads, 1)), jobs_.size());
    window_ = std::max<size_t>(count, 1) * AheadPerThread;
    for (size_t t = 0; t < count; ++t) {
        auto loader = std::make_unique<PipeLoader>();
        loader->basePath = settings.basePath;
        loader->stereo = settings.stereo;
        loader->compress = settings.compress;
        loader->multiRelease = settings.multiRelease;
        loader->loopMode = settings.loopMode;
        loader->stop = &stop_;
        try {
            // The loader moves into `loaders_` only once its thread has started; if starting
            // fails, the unique_ptr deletes it.
            threads_.emplace_back([this, l = loader.get()] { Work(*l); });
        } catch (const std::system_error&) {
            break; // fewer workers; with none, WaitFor builds on the caller's thread
        }
        loaders_.push_back(loader.release());
    }
}

PipeLoadPool::~PipeLoadPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // `stop_` is set under the lock, so a worker between checking its predicate and waiting
        // cannot miss the notify.
        stop_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    for (PipeLoader* loader : loaders_)
        delete loader;
    for (Slot& slot : slots_)
        if (slot.ready && !slot.taken)
            ReleasePipeSample(slot.result.block);
}

bool PipeLoadPool::WaitFor(size_t i, int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // `reached_` only grows; raising it widens the window for waiting workers.
    if (i > reached_) {
        reached_ = i;
        room_.notify_all();
    }
    if (threads_.empty() && !slots_[i].ready) {
        // No worker could be started: the caller's own thread builds.
        lock.unlock();
        PipeLoader loader;
        loader.stop = &stop_;
        PipeLoadResult result = Build(loader, i);
        lock.lock();
        slots_[i].result = std::move(result);
        slots_[i].ready = true;
        return true;
    }
    // Returns false on timeout, so the caller can do other things between waits.
    return ready_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return slots_[i].ready; });
}

PipeLoadResult PipeLoadPool::Take(size_t i)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[i];
    // A slot that is not ready, or that was already taken, gives an error result instead of its
    // block.
    if (!slot.ready || slot.taken) {
        PipeLoadResult none;
        none.error = _("Pipe load error");
        none.thrown = true;
        return none;
    }
    slot.taken = true;
    // The pool keeps the pointer for later jobs with the same files, which
    // share it; the caller's use of the block keeps it alive as long as the
    // pool.
    return slot.result;
}

void PipeLoadPool::Work(PipeLoader& loader)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A worker wakes to exit when the pool stops or no jobs are left. Otherwise the next job
        // must lie inside the window and fit the budget, but a job with nothing else under way
        // always starts: with a budget of 100 and 80 under way, a job of 30 waits, while with 0
        // under way a job of 300 starts.
        room_.wait(lock, [&] {
            if (stop_ || next_ >= jobs_.size())
                return true;
            return next_ < reached_ + window_ &&
                   (bytesUnderWay_ == 0 || bytesUnderWay_ + slots_[next_].bytes <= bytesAtOnce_);
        });
        if (stop_ || next_ >= jobs_.size())
            return;
        const size_t j = next_++;
        bytesUnderWay_ += slots_[j].bytes;
        peakBytesUnderWay_ = std::max(peakBytesUnderWay_, bytesUnderWay_);
        PipeLoadResult result;
        const int64_t sameAs = slots_[j].sameAs;
        if (sameAs >= 0) {
            // The earlier job was taken by a worker before this one.
            const Slot& original = slots_[static_cast<size_t>(sameAs)];
            // While this waits, the lock is released. On stop the bytes are given back and the
            // slot is never marked ready.
            ready_.wait(lock, [&] { return stop_ || original.ready; });
            if (stop_) {
                bytesUnderWay_ -= slots_[j].bytes;
                return;
            }
            result = original.result;
            // Counted under the lock, before the caller can take the first
            // job and so hold the only other use of the block.
            result.shared = SharePipeSample(result.block) != nullptr;
        } else {
            // The build runs with the lock released, so the workers build in parallel.
            lock.unlock();
            result = Build(loader, j);
        }
        // The lock is still held after the repeat branch but not after a build.
        if (!lock.owns_lock())
            lock.lock();
        slots_[j].result = std::move(result);
        slots_[j].ready = true;
        bytesUnderWay_ -= slots_[j].bytes;
        // `ready_` wakes WaitFor and any workers waiting on an original; `room_` wakes workers
        // held back by the byte budget.
        ready_.notify_all();
        room_.notify_all();
    }
}

PipeLoadResult PipeLoadPool::Build(PipeLoader& loader, size_t j)
{
    const PipeLoadJob& job = jobs_[j];
    PipeLoadResult result;
    loader.files = job.files;
    // The loop counts are set again for each job because one loader serves many jobs.
    loader.minLoops = 16;
    loader.maxLoops = 0;
    loader.loopsDropped = false;
    // The pointer is cleared after the build, so the loader keeps no pointer into the result that
    // is returned.
    loader.traceLines = &result.trace;
    try {
        result.block = loader.Build(0, job.cents, job.percussive);
        if (!result.block) {
            result.error = loader.error;
            result.outOfMemory = loader.error == _("Out of memory!");
        }
    } catch (const std::bad_alloc&) {
        result.error = _("Out of memory!");
        result.outOfMemory = true;
    } catch (const std::exception& e) {
        result.thrown = true;
        result.error = wxString::FromUTF8(e.what());
    } catch (...) {
        result.thrown = true;
        result.error = _("Pipe load error");
    }
    loader.traceLines = nullptr;
    result.minLoops = loader.minLoops;
    result.maxLoops = loader.maxLoops;
    result.loopsDropped = loader.loopsDropped;
    return result;
}
