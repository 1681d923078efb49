#include "sound/ProcessorPool.h"

#include "sound/PipeVoice.h"
#include "sound/VoiceMixer.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace {

// The idle workers and a renderer waiting for its batch sleep in the kernel
// on a 32-bit counter: a futex wakes exactly as many as asked, takes no lock
// the audio thread could wait on, and costs nothing while nobody sleeps.
void FutexWait(std::atomic<int32_t>& word, int32_t seen)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

void FutexWake(std::atomic<int32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

// Sleeps while `word` holds `seen`, at most `timeoutNs` when that is above 0.
void FutexWait(std::atomic<uint32_t>& word, uint32_t seen, int64_t timeoutNs)
{
    timespec timeout{static_cast<time_t>(timeoutNs / 1000000000),
                     static_cast<long>(timeoutNs % 1000000000)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
            timeoutNs > 0 ? &timeout : nullptr, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>& word, int count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processor time the calling thread has used.
int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool RealTime(const ThreadScheduling& s)
{
    return s.policy == SCHED_FIFO || s.policy == SCHED_RR;
}

uint64_t Key(const ThreadScheduling& s)
{
    return (uint64_t(uint32_t(s.policy)) << 32) | uint32_t(s.priority);
}

ThreadScheduling CallerScheduling()
{
    ThreadScheduling s;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &s.policy, &param) == 0)
        s.priority = param.sched_priority;
    s.policy &= ~SCHED_RESET_ON_FORK;
    return s;
}

bool ApplyScheduling(std::thread& worker, const ThreadScheduling& s)
{
    sched_param param{};
    param.sched_priority = s.priority;
    return pthread_setschedparam(worker.native_handle(), s.policy, &param) == 0;
}

bool LaunchThread(std::thread& thread, std::function<void()> entry)
{
    try {
        thread = std::thread(std::move(entry));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

inline bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < AudioProcessorPool::SlotCount;
}

// The ticket's fields.
constexpr uint64_t TicketNext = 0xFF;
constexpr int TicketCountShift = 8;
constexpr uint64_t TicketCount = 0x7F;
constexpr uint64_t TicketRuns = uint64_t(1) << 15;
constexpr int TicketNumberShift = 16;

// A voice run's states, in bits 0..2 of its word; bit 3 is set while the
// renderer sleeps on the word, the batch number fills the bits above.
//
//   Open     nobody has started it. A worker that took its ticket moves it
//            to Copying; the renderer, once it has no ticket left to take,
//            may claim it and mix it in place.
//   Copying  a worker reads the run (on the renderer's stack) and copies its
//            voices into storage of its own. The renderer waits.
//   Mixing   the worker mixes its copies into its own sum and touches nothing
//            shared. Whoever moves the run on to Claimed first owns it: the
//            worker when it is done, the renderer when the worker is late.
//            (The renderer claims before it mixes and takes no copies: it
//            could not read the voices while a worker that won writes them.)
//   Claimed  the renderer mixes the voices in place, or the worker that won
//            writes its copies and its sum back. The renderer waits for the
//            worker; a worker that lost has dropped its work.
//   Done     the run's voices and sum are final.
//
// So no worker ever touches a group the renderer has released: the renderer
// releases a group only once it saw each of its runs Done. A worker reads
// shared memory only in Copying, which it entered from Open by a
// compare-and-swap and which the renderer waits out, and writes it only in
// Claimed after its compare-and-swap from Mixing succeeded, until Done, which
// the renderer waits for. Every compare-and-swap includes the batch number:
// a worker that comes back after the renderer took its run over finds the
// run Claimed or Done, or a later batch's run in that place, and leaves with
// nothing shared touched; neither the later batch's voices nor the sum buffer
// it reuses can be written by it. (The number has 28 bits: it comes round
// again after months of blocks.)
constexpr uint32_t RunOpen = 0;
constexpr uint32_t RunCopying = 1;
constexpr uint32_t RunMixing = 2;
constexpr uint32_t RunClaimed = 3;
constexpr uint32_t RunDone = 4;
constexpr uint32_t RunStateMask = 7;
constexpr uint32_t RunSleeper = 8;
constexpr uint32_t RunNumberMask = ~uint32_t(15);

inline uint32_t RunNumber(uint64_t batchNumber)
{
    return static_cast<uint32_t>(batchNumber << 4);
}

inline uint32_t RunWord(uint32_t number, uint32_t state)
{
    return number | state;
}

// Moves a run on; wakes the renderer when it sleeps on the run.
void SetRunState(std::atomic<uint32_t>& word, uint32_t value)
{
    if (word.exchange(value, std::memory_order_acq_rel) & RunSleeper)
        FutexWake(word, 1);
}

// Returns once the run's word no longer holds `seen`, or after about
// `timeoutNs` (above 0); a short spin, then sleep.
void WaitForRun(std::atomic<uint32_t>& word, uint32_t seen, int64_t timeoutNs)
{
    for (int spin = 0; spin < 256; ++spin) {
        if (word.load(std::memory_order_acquire) != seen)
            return;
        CpuRelax();
    }
    const uint32_t asleep = seen | RunSleeper;
    if (seen != asleep && !word.compare_exchange_strong(seen, asleep, std::memory_order_acq_rel,
                                                        std::memory_order_acquire))
        return;
    FutexWait(word, asleep, timeoutNs);
}

// A worker's run counts as late this long after the renderer ran out of
// runs, at the least.
constexpr int64_t MinRunPatienceNs = 20000;

void MixRunInPlace(const VoiceRun& run)
{
    std::fill(run.sum, run.sum + 2 * (run.frames + 2), 0);
    MixGroupVoices(run.voices, run.count, run.frames, run.pan, run.sum);
}

// Every pool, for WaitForStaleCopies; changed only as a pool is made or ends.
std::mutex poolsLock;
std::vector<AudioProcessorPool*> pools;
// Raised by every WaitForStaleCopies: a worker that read an older value as it
// began copying may still hold voices that the caller has just taken away.
std::atomic<uint64_t> copyEpoch{1};

} // namespace

void MixGroupVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target)
{
    if (voice.sample)
        MixVoice(voice, frames, windchestPan, target);
    if (!voice.sample)
        voice.gain = 0;
}

void MixGroupVoices(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
                    int32_t* target)
{
    constexpr int Run = 32;
    PipeVoice* sounding[Run];
    for (int at = 0; at < count; at += Run) {
        const int end = std::min(count, at + Run);
        int n = 0;
        for (int i = at; i < end; ++i)
            if (voices[i]->sample)
                sounding[n++] = voices[i];
        MixVoices(sounding, n, frames, windchestPan, target);
        for (int i = at; i < end; ++i)
            if (!voices[i]->sample)
                voices[i]->gain = 0;
    }
}

void CountingSemaphore::Acquire()
{
    std::unique_lock<std::mutex> lock(mutex_);
    available_.wait(lock, [this] { return count_ > 0; });
    --count_;
}

void CountingSemaphore::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
    }
    available_.notify_one();
}

int AudioProcessorPool::SystemCpuCount()
{
    return static_cast<int>(std::thread::hardware_concurrency());
}

AudioProcessorPool::AudioProcessorPool(int cpuCount, Launcher launch, SchedulingAccess scheduling)
    : scheduling_(std::move(scheduling))
{
    if (!scheduling_.ofCaller)
        scheduling_.ofCaller = CallerScheduling;
    if (!scheduling_.apply)
        scheduling_.apply = ApplyScheduling;
    batchSums_.assign(size_t(SlotCount) * MaxBatch * BatchSumStride + 16, 0);
    const int count = cpuCount > 0 ? cpuCount : 1;
    idleWorkers_ = std::make_unique<CountingSemaphore>(count);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.push_back(std::make_unique<Worker>());
    {
        std::lock_guard<std::mutex> lock(poolsLock);
        pools.push_back(this);
    }
    // All workers exist before the first thread runs.
    for (auto& worker : workers_) {
        Worker* w = worker.get();
        auto entry = [this, w] { Entry(*w); };
        if (launch ? launch(w->thread, entry) : LaunchThread(w->thread, entry))
            ++started_;
    }
}

AudioProcessorPool::~AudioProcessorPool()
{
    for (auto& worker : workers_) {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->stopRequested = true;
    }
    stopping_.store(true, std::memory_order_release);
    wakeups_.fetch_add(1, std::memory_order_release);
    FutexWake(wakeups_, INT32_MAX);
    // A worker that has not reached its loop yet finds the request there.
    for (auto& worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
    std::lock_guard<std::mutex> lock(poolsLock);
    pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
}

void AudioProcessorPool::WaitForStaleCopies()
{
    // The caller has taken the voices away under their groups' locks. A
    // worker that copies voices after the raise below copies a run that its
    // renderer built under such a lock later, without them; one that began
    // before shows an older epoch until it has dropped or published its copies.
    const uint64_t epoch = copyEpoch.fetch_add(1, std::memory_order_seq_cst) + 1;
    std::lock_guard<std::mutex> lock(poolsLock);
    for (AudioProcessorPool* pool : pools)
        for (auto& worker : pool->workers_)
            for (;;) {
                const uint64_t began = worker->copiesEpoch.load(std::memory_order_seq_cst);
                if (began == 0 || began >= epoch)
                    break;
                std::this_thread::yield();
            }
}

void AudioProcessorPool::Entry(Worker& worker)
{
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.state.store(1, std::memory_order_release);
    }
    for (;;) {
        const int32_t seen = wakeups_.load(std::memory_order_acquire);
        bool worked = false;
        {
            std::unique_lock<std::mutex> lock(worker.mutex);
            if (worker.stopRequested)
                break;
            if (worker.hasJob) {
                worker.hasJob = false;
                const int32_t slot = worker.jobSlot.load(std::memory_order_relaxed);
                if (worker.jobVoice && ValidSlot(slot))
                    MixGroupVoice(*worker.jobVoice, worker.jobFrames, worker.jobPan,
                                  worker.slots[slot] + 2);
                worker.jobVoice = nullptr;
                worker.state.store(1, std::memory_order_release);
                worker.done.notify_all();
                worked = true;
            }
        }
        if (worked)
            idleWorkers_->Release();
        for (Batch& batch : batches_)
            while (TakeTask(batch, &worker))
                worked = true;
        if (!worked)
            FutexWait(wakeups_, seen);
    }
}

void AudioProcessorPool::WakeWorkers(int count)
{
    wakeups_.fetch_add(1, std::memory_order_release);
    FutexWake(wakeups_, count);
}

bool AudioProcessorPool::TakeTask(Batch& batch, Worker* worker)
{
    uint64_t ticket = batch.ticket.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t next = ticket & TicketNext;
        const uint64_t count = (ticket >> TicketCountShift) & TicketCount;
        if (next >= count)
            return false;
        if (batch.ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
            break;
    }
    const int index = static_cast<int>(ticket & TicketNext);
    if (ticket & TicketRuns) {
        // A voice run: its batch may end without this thread (see the
        // states), so nothing of it is read before the run's word says so.
        const int32_t slot = static_cast<int32_t>(&batch - batches_);
        const uint32_t number = RunNumber(ticket >> TicketNumberShift);
        if (worker)
            MixRunOnWorker(*worker, slot, number, index);
        else
            MixRunHere(slot, number, index);
        return true;
    }
    // The batch cannot end before this task does: its task and context hold.
    batch.task(batch.context, index);
    if (worker)
        helped_.fetch_add(1, std::memory_order_relaxed);
    if (batch.remaining.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
        batch.ownerSleeps.load(std::memory_order_seq_cst))
        FutexWake(batch.remaining, 1);
    return true;
}

void AudioProcessorPool::RunBatch(int32_t slot, int count, Task task, void* context, int helpers)
{
    count = std::min(count, MaxBatch);
    if (count <= 0)
        return;
    if (!ValidSlot(slot) || std::min({helpers, count - 1, started_}) <= 0) {
        for (int i = 0; i < count; ++i)
            task(context, i);
        return;
    }
    StartBatch(slot, count, task, context, helpers);
    HelpBatch(slot);
    WaitBatch(slot);
}

void AudioProcessorPool::StartBatch(int32_t slot, int count, Task task, void* context, int helpers)
{
    count = std::clamp(count, 0, MaxBatch);
    slot = std::clamp<int32_t>(slot, 0, SlotCount - 1);
    Batch& batch = batches_[slot];
    batch.task = task;
    batch.context = context;
    batch.remaining.store(count, std::memory_order_relaxed);
    batch.ownerSleeps.store(0, std::memory_order_relaxed);
    ++batch.number;
    batch.ticket.store((batch.number << TicketNumberShift) | (uint64_t(count) << TicketCountShift),
                       std::memory_order_release);
    helpers = std::min({helpers, count - 1, started_});
    if (helpers > 0)
        WakeWorkers(helpers);
}

void AudioProcessorPool::StartRuns(int32_t slot, const VoiceRun* runs, int count, int helpers)
{
    count = std::clamp(count, 0, MaxBatch);
    slot = std::clamp<int32_t>(slot, 0, SlotCount - 1);
    Batch& batch = batches_[slot];
    batch.runs = runs;
    ++batch.number;
    const uint32_t number = RunNumber(batch.number);
    for (int i = 0; i < count; ++i)
        runStates_[slot][i].word.store(RunWord(number, RunOpen), std::memory_order_relaxed);
    batch.ticket.store((batch.number << TicketNumberShift) | TicketRuns |
                           (uint64_t(count) << TicketCountShift),
                       std::memory_order_release);
    helpers = std::min({helpers, count - 1, started_});
    if (helpers > 0)
        WakeWorkers(helpers);
}

void AudioProcessorPool::HelpRuns(int32_t slot)
{
    slot = std::clamp<int32_t>(slot, 0, SlotCount - 1);
    Batch& batch = batches_[slot];
    CallRunHook(RunPoint::RendererHelps, slot, -1);
    const int64_t start = ThreadCpuNs();
    int own = 0;
    while (TakeTask(batch, nullptr))
        ++own;
    // A worker that has the processor mixes a run in about the processor
    // time one of this thread's took; one that is still not done twice that
    // long after the last run was taken has most likely lost the processor.
    // (By processor time: a renderer that lost the processor itself for a
    // while would otherwise wait all the longer.)
    if (own > 0)
        batch.runNs = (ThreadCpuNs() - start) / own;
    batch.lateNs = NowNs() + std::max(2 * batch.runNs, MinRunPatienceNs);
}

void AudioProcessorPool::MixRunHere(int32_t slot, uint32_t number, int index)
{
    // Nobody else holds this run's ticket: it is Open.
    std::atomic<uint32_t>& word = runStates_[slot][index].word;
    word.store(RunWord(number, RunClaimed), std::memory_order_relaxed);
    MixRunInPlace(batches_[slot].runs[index]);
    word.store(RunWord(number, RunDone), std::memory_order_relaxed);
}

void AudioProcessorPool::FinishRun(int32_t slot, int index)
{
    if (!ValidSlot(slot) || index < 0 || index >= MaxBatch)
        return;
    Batch& batch = batches_[slot];
    std::atomic<uint32_t>& word = runStates_[slot][index].word;
    const uint32_t number = RunNumber(batch.number);
    for (;;) {
        uint32_t seen = word.load(std::memory_order_acquire);
        // An index beyond the batch's runs holds an older number.
        if ((seen & RunNumberMask) != number)
            return;
        const uint32_t state = seen & RunStateMask;
        if (state == RunDone)
            return;
        if (state == RunOpen || state == RunMixing) {
            if (state == RunMixing) {
                const int64_t left = batch.lateNs - NowNs();
                if (left > 0) {
                    WaitForRun(word, seen, left);
                    continue;
                }
                CallRunHook(RunPoint::TakingOver, slot, index);
            }
            // Taken from a worker that has not started it, or is late.
            if (word.compare_exchange_strong(seen, RunWord(number, RunClaimed),
                                             std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
                MixRunInPlace(batch.runs[index]);
                word.store(RunWord(number, RunDone), std::memory_order_relaxed);
                takenOver_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            continue;
        }
        // A worker copies the run's voices or writes its results back.
        WaitForRun(word, seen, 0);
    }
}

void AudioProcessorPool::MixRunOnWorker(Worker& worker, int32_t slot, uint32_t number, int index)
{
    // Seen by WaitForStaleCopies until every copy is dropped or published.
    worker.copiesEpoch.store(copyEpoch.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
    struct Drop {
        std::atomic<uint64_t>& epoch;
        ~Drop() { epoch.store(0, std::memory_order_seq_cst); }
    } drop{worker.copiesEpoch};
    std::atomic<uint32_t>& word = runStates_[slot][index].word;
    uint32_t seen = RunWord(number, RunOpen);
    if (!word.compare_exchange_strong(seen, RunWord(number, RunCopying),
                                      std::memory_order_acq_rel, std::memory_order_relaxed))
        return; // taken over, or the batch is over
    const VoiceRun run = batches_[slot].runs[index];
    if (run.count < 0 || run.count > MaxRunVoices || run.frames < 0 ||
        run.frames > MaxGroupFrames) {
        SetRunState(word, RunWord(number, RunOpen)); // the renderer mixes it
        return;
    }
    for (int k = 0; k < run.count; ++k) {
        worker.runOrigins[k] = run.voices[k];
        worker.runCopies[static_cast<size_t>(k)] = *run.voices[k];
        worker.runMixed[k] = &worker.runCopies[static_cast<size_t>(k)];
    }
    SetRunState(word, RunWord(number, RunMixing));
    CallRunHook(RunPoint::WorkerCopied, slot, index);

    const int values = 2 * (run.frames + 2);
    std::fill(worker.runSum.begin(), worker.runSum.begin() + values, 0);
    MixGroupVoices(worker.runMixed, run.count, run.frames, run.pan, worker.runSum.data());
    seen = word.load(std::memory_order_relaxed);
    do {
        if ((seen & ~RunSleeper) != RunWord(number, RunMixing)) {
            CallRunHook(RunPoint::WorkerLost, slot, index);
            return;
        }
    } while (!word.compare_exchange_weak(seen, RunWord(number, RunClaimed) | (seen & RunSleeper),
                                         std::memory_order_acq_rel, std::memory_order_relaxed));
    for (int k = 0; k < run.count; ++k)
        *worker.runOrigins[k] = worker.runCopies[static_cast<size_t>(k)];
    std::copy(worker.runSum.begin(), worker.runSum.begin() + values, run.sum);
    SetRunState(word, RunWord(number, RunDone));
    helped_.fetch_add(1, std::memory_order_relaxed);
    CallRunHook(RunPoint::WorkerPublished, slot, index);
}

void AudioProcessorPool::CallRunHook(RunPoint point, int32_t slot, int run)
{
    if (RunHook hook = runHook_.load(std::memory_order_acquire))
        hook(runHookContext_.load(std::memory_order_relaxed), point, slot, run);
}

void AudioProcessorPool::HelpBatch(int32_t slot)
{
    Batch& batch = batches_[std::clamp<int32_t>(slot, 0, SlotCount - 1)];
    while (TakeTask(batch, nullptr)) {
    }
}

void AudioProcessorPool::WaitBatch(int32_t slot)
{
    Batch& batch = batches_[std::clamp<int32_t>(slot, 0, SlotCount - 1)];
    // The last tasks are running on workers: a short spin, then sleep.
    for (int spin = 0; spin < 256; ++spin) {
        if (batch.remaining.load(std::memory_order_acquire) == 0)
            return;
        CpuRelax();
    }
    batch.ownerSleeps.store(1, std::memory_order_seq_cst);
    for (;;) {
        const int32_t left = batch.remaining.load(std::memory_order_seq_cst);
        if (left == 0)
            break;
        FutexWait(batch.remaining, left);
    }
}

namespace {
// Set in a countdown while its waiter sleeps.
constexpr int32_t Sleeper = int32_t(1) << 30;
} // namespace

void AudioProcessorPool::CountDown(std::atomic<int32_t>& counter)
{
    const int32_t before = counter.fetch_sub(1, std::memory_order_seq_cst);
    if (before == (Sleeper | 1))
        FutexWake(counter, 1);
}

void AudioProcessorPool::WaitForZero(std::atomic<int32_t>& counter)
{
    for (int spin = 0; spin < 256; ++spin) {
        if ((counter.load(std::memory_order_acquire) & ~Sleeper) == 0)
            return;
        CpuRelax();
    }
    int32_t seen = counter.fetch_or(Sleeper, std::memory_order_seq_cst) | Sleeper;
    while ((seen & ~Sleeper) != 0) {
        FutexWait(counter, seen);
        seen = counter.load(std::memory_order_seq_cst);
    }
    counter.store(0, std::memory_order_relaxed);
}

int32_t* AudioProcessorPool::BatchSums(int32_t slot, int index)
{
    slot = std::clamp<int32_t>(slot, 0, SlotCount - 1);
    index = std::clamp(index, 0, MaxBatch - 1);
    // The vector's storage is aligned to 16 bytes: start on the next 64.
    int32_t* base = batchSums_.data();
    base += (16 - (reinterpret_cast<uintptr_t>(base) / sizeof(int32_t)) % 16) % 16;
    return base + (size_t(slot) * MaxBatch + size_t(index)) * BatchSumStride;
}

bool AudioProcessorPool::ServesCaller()
{
    if (started_ == 0)
        return false;
    const ThreadScheduling want = scheduling_.ofCaller();
    const uint64_t key = Key(want);
    if (workersScheduling_.load(std::memory_order_acquire) == key)
        return workersServe_.load(std::memory_order_acquire);
    // Another port's thread is giving the workers its scheduling: mix alone.
    if (adjusting_.exchange(true, std::memory_order_acq_rel))
        return false;
    bool all = true;
    for (auto& worker : workers_)
        if (worker->thread.joinable())
            all = scheduling_.apply(worker->thread, want) && all;
    if (!all && RealTime(want)) {
        // Never leave some workers real-time and the others not.
        const ThreadScheduling normal{SCHED_OTHER, 0};
        for (auto& worker : workers_)
            if (worker->thread.joinable())
                scheduling_.apply(worker->thread, normal);
    }
    workersServe_.store(all, std::memory_order_release);
    workersScheduling_.store(key, std::memory_order_release);
    adjusting_.store(false, std::memory_order_release);
    return all;
}

bool AudioProcessorPool::TryPostVoice(Worker& worker, PipeVoice* voice, int32_t slot,
                                      int32_t frames, int32_t pan)
{
    std::unique_lock<std::mutex> lock(worker.mutex, std::try_to_lock);
    if (!lock.owns_lock() || worker.state.load(std::memory_order_relaxed) != 1 || worker.hasJob)
        return false;
    worker.jobVoice = voice;
    worker.jobFrames = std::clamp<int32_t>(frames, 0, MaxGroupFrames);
    worker.jobPan = pan;
    worker.jobSlot.store(slot, std::memory_order_release);
    worker.state.store(2, std::memory_order_release);
    worker.hasJob = true;
    lock.unlock();
    // The sleeping workers cannot be told apart: all wake, the others sleep again.
    WakeWorkers(INT32_MAX);
    return true;
}

bool AudioProcessorPool::PostVoice(PipeVoice* voice, int32_t slot, int32_t frames,
                                   int32_t windchestPan)
{
    if (started_ == 0 || !ValidSlot(slot))
        return false;
    idleWorkers_->Acquire();
    // A count may be free before its worker reached its loop: try again.
    for (;;) {
        for (auto& worker : workers_)
            if (TryPostVoice(*worker, voice, slot, frames, windchestPan))
                return true;
        std::this_thread::yield();
    }
}

void AudioProcessorPool::ClearSlots(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    for (auto& worker : workers_)
        std::memset(worker->slots[slot], 0, sizeof(worker->slots[slot]));
}

void AudioProcessorPool::WaitAndMix(int32_t slot, int32_t* dest, int32_t frames)
{
    if (!ValidSlot(slot))
        return;
    frames = std::min<int32_t>(frames, MaxGroupFrames);
    for (auto& worker : workers_) {
        Worker& w = *worker;
        const auto busyForSlot = [&] {
            return w.state.load(std::memory_order_acquire) == 2 &&
                   w.jobSlot.load(std::memory_order_acquire) == slot;
        };
        if (busyForSlot()) {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.done.wait(lock, [&] { return !busyForSlot(); });
        }
        const int32_t* sums = w.slots[slot] + 2;
        for (int32_t i = 0; i < 2 * frames; ++i)
            dest[i] = static_cast<int32_t>(static_cast<uint32_t>(dest[i]) +
                                           static_cast<uint32_t>(sums[i]));
    }
}

const int32_t* AudioProcessorPool::SlotData(int worker, int slot) const
{
    return workers_[static_cast<size_t>(worker)]->slots[slot];
}
