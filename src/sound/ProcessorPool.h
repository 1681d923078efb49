#pragma once
// Worker threads, one per processor, that mix the voices of one windchest
// group for the block renderer while it waits. A job is one voice mixed over
// the group's frames into the worker's own slot of integer sums; each worker
// has one slot per output port, so up to four ports render at once and share
// the workers without sharing sums. The renderer clears its slots, posts
// every voice of the group under the group's lock, then waits for its jobs
// and adds every worker's slot into the group sum.
//
// Hand-off: a worker waits on its condition for a job or the stop request,
// both written under its mutex; it holds the mutex while it mixes, so a
// poster only ever tries the lock and moves on to the next worker. `state`
// and `jobSlot` are also read without the mutex (release/acquire), so that a
// renderer skips workers busy with another port's job.
//
// Nothing is allocated after construction: slots live in the workers.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct PipeVoice;

// The most frames a windchest group renders for one block: 1024 frames at
// +200 cents fine tune with six tremulants of the deepest pitch modulation
// need about 1,210; the renderer clamps to this.
constexpr int MaxGroupFrames = 1280;

// Mixes `voice` for `frames` frames into `target` as the renderer does for
// every voice of a group: a voice that ended (no sample) is left silent.
void MixGroupVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target);

// A counting semaphore: C++17 has none.
class CountingSemaphore {
public:
    explicit CountingSemaphore(int count) : count_(count) {}
    void Acquire();
    void Release();

private:
    std::mutex mutex_;
    std::condition_variable available_;
    int count_;
};

class AudioProcessorPool {
public:
    static constexpr int SlotCount = 4;
    // Slot frame 0 is only ever cleared; a job writes from frame 1 on.
    static constexpr int SlotFrames = MaxGroupFrames + 1;

    // Starts a thread that runs `entry`; false when none could be started.
    using Launcher = std::function<bool(std::thread& thread, std::function<void()> entry)>;

    // The processors the system reports (0 when it cannot tell).
    static int SystemCpuCount();

    // One worker per processor, at least one. `launch` starts the threads
    // (tests inject failing or slow starts); empty: std::thread.
    explicit AudioProcessorPool(int cpuCount = SystemCpuCount(), Launcher launch = {});
    // Ends every worker, whether it waits, mixes or has not reached its loop.
    ~AudioProcessorPool();
    AudioProcessorPool(const AudioProcessorPool&) = delete;
    AudioProcessorPool& operator=(const AudioProcessorPool&) = delete;

    int WorkerCount() const { return static_cast<int>(workers_.size()); }
    // Workers whose thread started; with none the caller mixes itself.
    int StartedWorkers() const { return started_; }

    // Hands `voice` to a worker and returns once one took it; blocks while
    // every worker holds a job. False (nothing posted) when no worker thread
    // exists: the caller then mixes the voice itself.
    bool PostVoice(PipeVoice* voice, int32_t slot, int32_t frames, int32_t windchestPan);
    // Zeroes slot `slot` of every worker. Every job of the slot has finished
    // in the previous WaitAndMix, and only one renderer uses a slot.
    void ClearSlots(int32_t slot);
    // Waits for every job given for `slot`, then adds that slot of every
    // worker into `dest` (`frames` interleaved stereo frames, wrapping sums).
    void WaitAndMix(int32_t slot, int32_t* dest, int32_t frames);

    // Slot `slot` of worker `worker`, SlotFrames stereo frames (tests).
    const int32_t* SlotData(int worker, int slot) const;

private:
    struct Worker {
        std::mutex mutex;
        std::condition_variable wake; // a job or the stop request
        std::condition_variable done; // a job finished
        bool hasJob = false;          // under mutex
        bool stopRequested = false;   // under mutex
        // 0 not in its loop yet, 1 idle, 2 job given and not finished.
        std::atomic<int32_t> state{0};
        std::atomic<int32_t> jobSlot{-1};
        PipeVoice* jobVoice = nullptr;
        int32_t jobFrames = 0;
        int32_t jobPan = 64;
        std::thread thread;
        int32_t slots[SlotCount][2 * SlotFrames] = {};
    };

    bool TryPostVoice(Worker& worker, PipeVoice* voice, int32_t slot, int32_t frames,
                      int32_t pan);
    void Entry(Worker& worker);

    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<CountingSemaphore> idleWorkers_;
    int started_ = 0;
};
