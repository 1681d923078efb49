#include "sound/ProcessorPool.h"

#include "sound/PipeVoice.h"
#include "sound/VoiceMixer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// Workers run at real-time priority where the user's limits allow it, else
// at normal priority; either way silently.
void RaiseWorkerPriority()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return;
    sched_param param{};
    const int top = sched_get_priority_max(SCHED_FIFO);
    param.sched_priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(top)));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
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

} // namespace

void MixGroupVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target)
{
    if (voice.sample)
        MixVoice(voice, frames, windchestPan, target);
    if (!voice.sample)
        voice.gain = 0;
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

AudioProcessorPool::AudioProcessorPool(int cpuCount, Launcher launch)
{
    const int count = cpuCount > 0 ? cpuCount : 1;
    idleWorkers_ = std::make_unique<CountingSemaphore>(count);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.push_back(std::make_unique<Worker>());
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
        {
            std::lock_guard<std::mutex> lock(worker->mutex);
            worker->stopRequested = true;
        }
        worker->wake.notify_all();
    }
    // A worker that has not reached its loop yet finds the request there.
    for (auto& worker : workers_)
        if (worker->thread.joinable())
            worker->thread.join();
}

void AudioProcessorPool::Entry(Worker& worker)
{
    RaiseWorkerPriority();
    std::unique_lock<std::mutex> lock(worker.mutex);
    worker.state.store(1, std::memory_order_release);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.hasJob || worker.stopRequested; });
        if (worker.stopRequested)
            break;
        worker.hasJob = false;
        const int32_t slot = worker.jobSlot.load(std::memory_order_relaxed);
        if (worker.jobVoice && ValidSlot(slot))
            MixGroupVoice(*worker.jobVoice, worker.jobFrames, worker.jobPan,
                          worker.slots[slot] + 2);
        worker.jobVoice = nullptr;
        worker.state.store(1, std::memory_order_release);
        worker.done.notify_all();
        idleWorkers_->Release();
    }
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
    worker.wake.notify_one();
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
