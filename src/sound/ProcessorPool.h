#pragma once
// Worker threads, one per processor, that mix for the block renderers.
//
// A block's windchest groups, cut into runs of voices of similar size, are a
// batch: the renderer publishes it, wakes as many idle workers as the block's
// work pays for (at most one per task beyond its own first), and then takes
// tasks itself; every thread takes the next task nobody has started. A
// worker that the system takes off the processor in the middle of a run does
// not hold the block up either: it mixes copies of the run's voices, and the
// renderer, once it has no task left and the run is late, mixes the voices
// itself; whoever claims the run first publishes it, the other drops its work.
// Each port has its own batch, so up to four ports render at once on the same
// workers.
//
// Workers run at the renderer's own scheduling policy and priority, never
// above it; when they cannot be given it (a real-time audio thread without
// the right to raise them) the renderer mixes alone.
//
// Voices can also be handed out one at a time: a job is one voice mixed over
// the group's frames into the worker's own slot of integer sums, one slot per
// output port; the caller clears its slots, posts every voice of the group
// under the group's lock, then waits for its jobs and adds every worker's
// slot into the group sum. A worker holds its mutex while it mixes such a
// job, so a poster only ever tries the lock and moves on to the next worker.
//
// Nothing is allocated after construction: slots and batches live in the pool.
#include "sound/PipeVoice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The most frames a windchest group renders for one block: 1024 frames at
// +200 cents fine tune with six tremulants of the deepest pitch modulation
// need about 1,210; the renderer clamps to this.
constexpr int MaxGroupFrames = 1280;

// Mixes `voice` for `frames` frames into `target` as the renderer does for
// every voice of a group: a voice that ended (no sample) is left silent.
void MixGroupVoice(PipeVoice& voice, int frames, int32_t windchestPan, int32_t* target);
// The same for `count` voices of one group, mixed together (MixVoices).
void MixGroupVoices(PipeVoice* const* voices, int count, int frames, int32_t windchestPan,
                    int32_t* target);

// A run of one windchest group's voices, mixed together over `frames`
// frames into `sum` (2 * (frames + 2) values, cleared first) as
// MixGroupVoices mixes them.
struct VoiceRun {
    PipeVoice* const* voices;
    int32_t count;
    int32_t frames;
    int32_t pan;
    int32_t* sum;
};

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

// A thread's scheduling policy (SCHED_OTHER, SCHED_FIFO, ...) and priority.
struct ThreadScheduling {
    int policy = 0;
    int priority = 0;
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

    // How the pool reads the calling thread's scheduling and gives it to a
    // worker (false: not allowed). Empty: the system's own calls.
    struct SchedulingAccess {
        std::function<ThreadScheduling()> ofCaller;
        std::function<bool(std::thread& worker, const ThreadScheduling& scheduling)> apply;
    };

    // One worker per processor, at least one. `launch` starts the threads
    // (tests inject failing or slow starts); empty: std::thread.
    explicit AudioProcessorPool(int cpuCount = SystemCpuCount(), Launcher launch = {},
                                SchedulingAccess scheduling = {});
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

    // Whether the workers may help the calling thread: they run, or now
    // have been given, its scheduling policy and priority. A real-time
    // caller whose workers cannot be raised to it mixes alone.
    bool ServesCaller();

    // Runs task(context, i) for every i below `count` (at most MaxBatch)
    // on the calling thread and up to `helpers` workers, each task once, and
    // returns when all have run. `slot` is the caller's port index.
    using Task = void (*)(void* context, int index);
    static constexpr int MaxBatch = 64;
    void RunBatch(int32_t slot, int count, Task task, void* context, int helpers = MaxBatch);
    // RunBatch in steps, for a caller with work of its own as soon as some
    // tasks are done: StartBatch publishes the tasks and wakes up to
    // `helpers` workers, HelpBatch runs tasks on the calling thread until none
    // is left to take, and WaitBatch returns once every task has run. The
    // tasks and `context` must stay valid until then.
    void StartBatch(int32_t slot, int count, Task task, void* context, int helpers);
    void HelpBatch(int32_t slot);
    void WaitBatch(int32_t slot);
    // A count of tasks a caller waits for: each task lowers it when done, and
    // the caller spins a little, then sleeps until it reaches 0.
    static void CountDown(std::atomic<int32_t>& counter);
    static void WaitForZero(std::atomic<int32_t>& counter);
    // Sums for task `index` of slot `slot`'s batches: BatchSumValues values
    // (a windchest group's sum), kept by the pool so that no renderer needs
    // room for every group's sum on its own stack.
    static constexpr int BatchSumValues = 2 * (MaxGroupFrames + 2);
    // Each task's sums start on a cache line of their own.
    static constexpr int BatchSumStride = (BatchSumValues + 15) / 16 * 16;
    int32_t* BatchSums(int32_t slot, int index);

    // Voice runs, the renderer's batches: StartRuns publishes `count` runs
    // (at most MaxBatch) and wakes up to `helpers` workers; HelpRuns mixes
    // runs nobody has started on the calling thread, in place, until none is
    // left; FinishRun returns once run `index` is mixed into its sum and its
    // voices are up to date. A run a worker has not finished by then, once it
    // is late (about twice as long as the caller's own runs took), the caller
    // mixes itself, and the worker's copies are dropped. The caller holds the
    // runs' voices (their groups' locks) and keeps `runs` valid until it has
    // finished every run; after that no worker reads or writes them again.
    void StartRuns(int32_t slot, const VoiceRun* runs, int count, int helpers);
    void HelpRuns(int32_t slot);
    void FinishRun(int32_t slot, int index);
    // The most voices of one run a worker copies; a longer run is left to
    // the caller.
    static constexpr int MaxRunVoices = 512;

    // Returns once no worker of any pool still mixes copies of voices that it
    // took before this call. A worker whose run the renderer took over may
    // still be mixing its copies after the block is done and the group is
    // unlocked, and those copies read their pipes' sample data: whoever frees
    // sample data that no voice refers to any more calls this first
    // (ReleasePipeSample does). Never on the audio thread; it may wait for a
    // worker the system has not run for a while.
    static void WaitForStaleCopies();

    // Batch tasks and voice runs the workers have run (tests).
    uint64_t TasksHelped() const { return helped_.load(std::memory_order_relaxed); }
    // Runs a worker had taken that the renderer mixed itself (tests).
    uint64_t RunsTakenOver() const { return takenOver_.load(std::memory_order_relaxed); }

    // Where a voice run stands when the test hook is called: a worker holds
    // its copies and has not claimed the run; a worker published it; a
    // worker dropped its copies because the run was taken over; the renderer
    // is about to take over a run whose worker holds copies. And the
    // renderer is about to mix the runs nobody has started (run -1).
    enum class RunPoint { WorkerCopied, WorkerPublished, WorkerLost, TakingOver, RendererHelps };
    using RunHook = void (*)(void* context, RunPoint point, int32_t slot, int run);
    // Tests only: called on the worker's or the renderer's thread at each
    // point (null: none). Set it while no block renders.
    void SetRunHookForTests(RunHook hook, void* context)
    {
        runHookContext_.store(context, std::memory_order_relaxed);
        runHook_.store(hook, std::memory_order_release);
    }

    // The voice-frames of a block's mixing that pay for waking one worker: a
    // renderer wakes one helper per this much work, so that a light organ is
    // mixed alone. A worker woken for less arrives when most of the block is
    // mixed already: on the running demo organ's full organ (about 80 voices
    // in 1024 frames) the woken workers ran for more processor time than they
    // saved the renderer, and the program took more with the pool than without.
    static constexpr int64_t DefaultVoiceFramesPerHelper = 256 * 1024;
    int64_t VoiceFramesPerHelper() const
    {
        return voiceFramesPerHelper_.load(std::memory_order_relaxed);
    }
    // Tests spread lighter blocks; at least 1.
    void SetVoiceFramesPerHelper(int64_t voiceFrames)
    {
        voiceFramesPerHelper_.store(voiceFrames > 0 ? voiceFrames : 1, std::memory_order_relaxed);
    }

private:
    struct Worker {
        std::mutex mutex;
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
        // A voice run's copies and their sum: what the worker mixes, so that
        // nothing shared is written unless it claims the run.
        std::vector<PipeVoice> runCopies = std::vector<PipeVoice>(MaxRunVoices);
        PipeVoice* runMixed[MaxRunVoices] = {};
        PipeVoice* runOrigins[MaxRunVoices] = {};
        std::vector<int32_t> runSum = std::vector<int32_t>(BatchSumValues);
        // While the worker holds copies of voices: the copy epoch it read as
        // it began (WaitForStaleCopies); 0 otherwise.
        std::atomic<uint64_t> copiesEpoch{0};
    };

    // One port's batch. `ticket` packs the batch number (above bit 16),
    // whether the tasks are voice runs (bit 15), the task count (bits 8..14)
    // and the next task to take (bits 0..7): a taker that read an older batch
    // fails its compare-and-swap.
    struct alignas(64) Batch {
        std::atomic<uint64_t> ticket{0};
        std::atomic<int32_t> remaining{0}; // tasks not finished; the owner waits on it
        std::atomic<int32_t> ownerSleeps{0};
        Task task = nullptr;               // written before the ticket
        void* context = nullptr;
        const VoiceRun* runs = nullptr;    // written before the ticket
        uint64_t number = 0;               // owner only
        // Owner only: the processor time one of the owner's own runs took,
        // and from when a worker's run counts as late.
        int64_t runNs = 0;
        int64_t lateNs = 0;
    };
    // Where one voice run stands: its batch number (bits 4 and up), whether
    // the renderer sleeps on it (bit 3) and its state (bits 0..2).
    struct alignas(64) RunState {
        std::atomic<uint32_t> word{0};
    };

    bool TryPostVoice(Worker& worker, PipeVoice* voice, int32_t slot, int32_t frames,
                      int32_t pan);
    void Entry(Worker& worker);
    // Takes and runs one task of `batch`, on `worker` or (null) on the
    // batch's owner; false when none is left.
    bool TakeTask(Batch& batch, Worker* worker);
    void MixRunOnWorker(Worker& worker, int32_t slot, uint32_t number, int index);
    void MixRunHere(int32_t slot, uint32_t number, int index);
    void CallRunHook(RunPoint point, int32_t slot, int run);
    void WakeWorkers(int count);

    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<CountingSemaphore> idleWorkers_;
    int started_ = 0;
    SchedulingAccess scheduling_;
    Batch batches_[SlotCount];
    std::vector<int32_t> batchSums_; // SlotCount x MaxBatch x BatchSumStride
    // Bumped for every batch, voice job and the stop; idle workers sleep on it.
    alignas(64) std::atomic<int32_t> wakeups_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> helped_{0};
    std::atomic<uint64_t> takenOver_{0};
    RunState runStates_[SlotCount][MaxBatch];
    std::atomic<RunHook> runHook_{nullptr};
    std::atomic<void*> runHookContext_{nullptr};
    // The scheduling the workers were last given and whether they serve it.
    std::atomic<uint64_t> workersScheduling_{~uint64_t(0)};
    std::atomic<bool> workersServe_{false};
    std::atomic<bool> adjusting_{false};
    std::atomic<int64_t> voiceFramesPerHelper_{DefaultVoiceFramesPerHelper};
};
