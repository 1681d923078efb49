#include "sound/ProcessorPool.h"

#include "RenderTestSupport.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using render_test::MakeBlock;
using render_test::StartVoice;

// Every field alike; pointers into two copies of the same blocks count as
// alike when they point to the same place in their block.
bool SameVoice(PipeVoice a, PipeVoice b, const PipeSample* blockA = nullptr,
               const PipeSample* blockB = nullptr)
{
    for (PipeVoice* v : {&a, &b}) {
        const PipeSample* block = v == &a ? blockA : blockB;
        if (block && v->segmentEnd)
            v->segmentEnd = reinterpret_cast<const uint8_t*>(v->segmentEnd - block->Data());
        if (block && v->sample)
            v->sample = reinterpret_cast<PipeSample*>(1);
    }
    return std::memcmp(&a, &b, sizeof(PipeVoice)) == 0;
}

// A group of voices with the mixing paths a block meets: every format,
// pitch up and down, the treble filter, a rising ramp, a fade, a loop
// jump within the block, and a one-shot that ends within the job.
struct Group {
    std::vector<PipeSamplePtr> blocks;
    std::vector<PipeVoice> voices;
    std::vector<const PipeSample*> blockOf; // per voice

    explicit Group(int variant)
    {
        for (int format = 0; format < 4; ++format) {
            blocks.push_back(MakeBlock(format, true, 30 + 4 * format));
            blocks.push_back(MakeBlock(format, false, 64, 64, 300 + 50 * format));
        }
        const int32_t pitches[] = {0, 3000, -20000, 65536};
        for (int format = 0; format < 4; ++format) {
            PipeVoice v;
            StartVoice(v, *blocks[size_t(2 * format)], 0, pitches[(format + variant) % 4],
                       variant % 2 ? 90 : 1);
            if (format == 1) { // rising ramp
                v.gain = 1000;
                v.gainTarget = 30000;
                v.gainStep = 40;
            }
            if (format == 2) // fading out
                v.gainStep = -60;
            voices.push_back(v);
            blockOf.push_back(blocks[size_t(2 * format)].get());
            StartVoice(v, *blocks[size_t(2 * format + 1)], 0, pitches[(format + variant + 1) % 4]);
            voices.push_back(v);
            blockOf.push_back(blocks[size_t(2 * format + 1)].get());
        }
        for (size_t i = 0; i < voices.size(); ++i)
            voices[i].pan = static_cast<int32_t>(20 + 11 * i);
    }
};

constexpr int Pan = 70;

TEST(ProcessorPool, MixesEveryGroupAsTheRendererDoesInline)
{
    struct Case {
        int workers;
        int frames;
        int variant;
    };
    const Case cases[] = {{1, 1024, 0}, {2, 1150, 1}, {8, 1024, 2}, {8, 333, 3}, {2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.frames << " frames");
        Group inlineGroup(c.variant), pooledGroup(c.variant);
        AudioProcessorPool pool(c.workers);
        ASSERT_EQ(pool.WorkerCount(), c.workers);
        for (int block = 0; block < 4; ++block) {
            std::vector<int32_t> expected(size_t(2 * (c.frames + 2)), 0);
            std::vector<int32_t> got(expected.size(), 0);
            for (PipeVoice& v : inlineGroup.voices)
                MixGroupVoice(v, c.frames, Pan, expected.data());
            pool.ClearSlots(2);
            for (PipeVoice& v : pooledGroup.voices)
                ASSERT_TRUE(pool.PostVoice(&v, 2, c.frames, Pan));
            pool.WaitAndMix(2, got.data(), c.frames);
            ASSERT_EQ(got, expected) << "block " << block;
            for (size_t i = 0; i < inlineGroup.voices.size(); ++i)
                ASSERT_TRUE(SameVoice(pooledGroup.voices[i], inlineGroup.voices[i],
                                      pooledGroup.blockOf[i], inlineGroup.blockOf[i]))
                    << "voice " << i << ", block " << block;
        }
        // The one-shot ended within a job and was silenced.
        if (c.frames > 100) {
            EXPECT_EQ(pooledGroup.voices[1].sample, nullptr);
            EXPECT_EQ(pooledGroup.voices[1].gain, 0);
        }
    }
}

TEST(ProcessorPool, SlotsHandOffAndEdges)
{
    auto block = MakeBlock(3);
    AudioProcessorPool pool(1);

    // With one worker the second post waits until the first voice is mixed.
    PipeVoice first, second, reference;
    StartVoice(first, *block);
    StartVoice(second, *block);
    reference = first;
    std::vector<int32_t> scratch(2 * 1200, 0);
    MixGroupVoice(reference, 1000, Pan, scratch.data());
    pool.ClearSlots(0);
    ASSERT_TRUE(pool.PostVoice(&first, 0, 1000, Pan));
    ASSERT_TRUE(pool.PostVoice(&second, 0, 1000, Pan));
    EXPECT_TRUE(SameVoice(first, reference));
    std::vector<int32_t> sum(2 * 1000, 0);
    pool.WaitAndMix(0, sum.data(), 1000);

    // A group without voices adds zeros.
    std::vector<int32_t> untouched(2 * 50, 7);
    pool.ClearSlots(1);
    pool.WaitAndMix(1, untouched.data(), 50);
    EXPECT_EQ(untouched, std::vector<int32_t>(2 * 50, 7));

    // A job of 1,173 frames fills slot frames 1..1,173; frame 0 stays zero.
    PipeVoice v;
    StartVoice(v, *block);
    PipeVoice alone = v;
    std::vector<int32_t> expected(2 * 1173, 0);
    MixGroupVoice(alone, 1173, Pan, expected.data());
    pool.ClearSlots(3);
    ASSERT_TRUE(pool.PostVoice(&v, 3, 1173, Pan));
    std::vector<int32_t> dest(2 * 1173, 0);
    pool.WaitAndMix(3, dest.data(), 1173);
    EXPECT_EQ(dest, expected);
    const int32_t* slot = pool.SlotData(0, 3);
    EXPECT_EQ(slot[0], 0);
    EXPECT_EQ(slot[1], 0);
    EXPECT_EQ(0, std::memcmp(slot + 2, expected.data(), expected.size() * sizeof(int32_t)));
    EXPECT_EQ(slot[2 * 1174], 0);

    // No CPU count below one worker.
    for (int cpus : {0, -3})
        EXPECT_EQ(AudioProcessorPool(cpus).WorkerCount(), 1) << cpus;
}

TEST(ProcessorPool, FourPortsKeepTheirSumsApart)
{
    AudioProcessorPool pool(2);
    std::vector<PipeSamplePtr> blocks;
    for (int format = 0; format < 4; ++format)
        blocks.push_back(MakeBlock(format));
    std::atomic<int> failures{0};
    std::vector<std::thread> ports;
    for (int port = 0; port < 4; ++port)
        ports.emplace_back([&, port] {
            PipeVoice pooled[3], alone[3];
            for (int i = 0; i < 3; ++i) {
                StartVoice(pooled[i], *blocks[size_t(port)], port, 1000 * i * port);
                alone[i] = pooled[i];
            }
            for (int block = 0; block < 40; ++block) {
                std::vector<int32_t> expected(2 * 512, 0), got(2 * 512, 0);
                for (PipeVoice& v : alone)
                    MixGroupVoice(v, 512, Pan, expected.data());
                pool.ClearSlots(port);
                for (PipeVoice& v : pooled)
                    pool.PostVoice(&v, port, 512, Pan);
                pool.WaitAndMix(port, got.data(), 512);
                if (got != expected)
                    ++failures;
            }
        });
    for (auto& t : ports)
        t.join();
    EXPECT_EQ(failures, 0);
}

TEST(ProcessorPool, EndsEveryWorkerAndFallsBackWithoutThreads)
{
    auto block = MakeBlock(0);
    // Every worker waiting.
    { AudioProcessorPool pool(4); }
    // One mixing a long job while the pool goes.
    {
        PipeVoice v;
        StartVoice(v, *block);
        AudioProcessorPool pool(2);
        pool.ClearSlots(0);
        ASSERT_TRUE(pool.PostVoice(&v, 0, MaxGroupFrames, Pan));
    }
    // None has reached its loop yet.
    {
        AudioProcessorPool pool(3, [](std::thread& thread, std::function<void()> entry) {
            thread = std::thread([entry] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                entry();
            });
            return true;
        });
    }
    // No worker can start: nothing is posted and the caller mixes.
    AudioProcessorPool none(2, [](std::thread&, std::function<void()>) { return false; });
    EXPECT_EQ(none.StartedWorkers(), 0);
    PipeVoice v;
    StartVoice(v, *block);
    EXPECT_FALSE(none.PostVoice(&v, 0, 64, Pan));
    none.ClearSlots(0);
    std::vector<int32_t> sum(2 * 64, 5);
    none.WaitAndMix(0, sum.data(), 64);
    EXPECT_EQ(sum, std::vector<int32_t>(2 * 64, 5));
}

// The workers take the renderer's own policy and priority, read from its
// thread and never raised above it; a real-time renderer whose workers
// cannot be raised is told to mix alone, and the workers go back to normal.
TEST(ProcessorPool, WorkersTakeTheCallersSchedulingAndNeverMore)
{
    struct Fake {
        ThreadScheduling caller{SCHED_OTHER, 0};
        bool realTimeAllowed = true;
        std::vector<ThreadScheduling> applied;
    };
    Fake fake;
    AudioProcessorPool::SchedulingAccess access;
    access.ofCaller = [&fake] { return fake.caller; };
    access.apply = [&fake](std::thread&, const ThreadScheduling& s) {
        fake.applied.push_back(s);
        return fake.realTimeAllowed || (s.policy != SCHED_FIFO && s.policy != SCHED_RR);
    };
    AudioProcessorPool pool(3, {}, access);
    using Given = std::vector<std::pair<int, int>>; // policy, priority per call
    const auto applied = [&fake] {
        Given got;
        for (const ThreadScheduling& s : fake.applied)
            got.emplace_back(s.policy, s.priority);
        fake.applied.clear();
        return got;
    };
    const std::pair<int, int> normal{SCHED_OTHER, 0};

    // A normal renderer: the workers are made normal once, then serve it.
    EXPECT_TRUE(pool.ServesCaller());
    EXPECT_EQ(applied(), Given(3, normal));
    EXPECT_TRUE(pool.ServesCaller());
    EXPECT_TRUE(fake.applied.empty()) << "asked again although nothing changed";

    // A real-time renderer at 70 with the right: every worker at FIFO 70.
    fake.caller = {SCHED_FIFO, 70};
    EXPECT_TRUE(pool.ServesCaller());
    EXPECT_EQ(applied(), Given(3, {SCHED_FIFO, 70}));

    // Without the right: tried, then all back to normal, and the renderer
    // mixes alone until its scheduling changes.
    fake.caller = {SCHED_RR, 40};
    fake.realTimeAllowed = false;
    EXPECT_FALSE(pool.ServesCaller());
    EXPECT_EQ(applied(),
              Given({{SCHED_RR, 40}, {SCHED_RR, 40}, {SCHED_RR, 40}, normal, normal, normal}));
    EXPECT_FALSE(pool.ServesCaller());
    EXPECT_TRUE(fake.applied.empty());
    fake.caller = {SCHED_OTHER, 0};
    EXPECT_TRUE(pool.ServesCaller());
    EXPECT_EQ(applied(), Given(3, normal));

    // Without started workers nobody is asked.
    AudioProcessorPool none(2, [](std::thread&, std::function<void()>) { return false; }, access);
    fake.caller = {SCHED_OTHER, 0};
    EXPECT_FALSE(none.ServesCaller());
    EXPECT_TRUE(fake.applied.empty());
}

// Four ports run batches on the same workers at once: every task of every
// batch runs exactly once, and a batch returns only when all its tasks ran.
TEST(ProcessorPoolThreads, BatchesOfFourPortsRunEveryTaskOnce)
{
    AudioProcessorPool pool(3);
    struct Batch {
        std::atomic<int> runs[AudioProcessorPool::MaxBatch];
    };
    std::atomic<int> failures{0};
    std::vector<std::thread> ports;
    for (int port = 0; port < 4; ++port)
        ports.emplace_back([&, port] {
            Batch batch;
            for (int round = 0; round < 300; ++round) {
                const int count = 1 + (round * 7 + port) % AudioProcessorPool::MaxBatch;
                for (auto& r : batch.runs)
                    r.store(0);
                pool.RunBatch(port, count, [](void* context, int index) {
                    static_cast<Batch*>(context)->runs[index].fetch_add(1);
                }, &batch);
                for (int i = 0; i < AudioProcessorPool::MaxBatch; ++i)
                    if (batch.runs[i].load() != (i < count ? 1 : 0))
                        ++failures;
            }
        });
    for (auto& t : ports)
        t.join();
    EXPECT_EQ(failures, 0);
}

// A caller finishes a batch's tasks group by group, as the renderer finishes
// windchest groups: each group's countdown returns only once every task of
// the group ran, whether its last task ended before the caller waited, while
// it spun, or after it went to sleep; the batch still runs each task once.
TEST(ProcessorPoolThreads, GroupsOfABatchAreFinishedOneByOne)
{
    constexpr int Groups = 4;
    AudioProcessorPool pool(3);
    struct Work {
        std::atomic<int> runs[AudioProcessorPool::MaxBatch];
        std::atomic<int32_t> left[Groups];
        int slowTask = -1;
    };
    Work work;
    int failures = 0;
    for (int round = 0; round < 200; ++round) {
        const int count = Groups + round % (AudioProcessorPool::MaxBatch - Groups);
        for (auto& r : work.runs)
            r.store(0);
        for (auto& l : work.left)
            l.store(0);
        for (int i = 0; i < count; ++i)
            work.left[i % Groups].fetch_add(1);
        // Every fifth round the last group's first task waits until the
        // caller sleeps on that group's count (a sleeper marks it); the
        // caller leaves the tasks to the workers then.
        const bool sleepy = round % 5 == 0;
        work.slowTask = sleepy ? Groups - 1 : -1;
        pool.StartBatch(
            0, count,
            [](void* context, int index) {
                Work& w = *static_cast<Work*>(context);
                if (index == w.slowTask)
                    PollUntil(
                        [&] { return w.left[Groups - 1].load() > AudioProcessorPool::MaxBatch; },
                        2000);
                w.runs[index].fetch_add(1);
                AudioProcessorPool::CountDown(w.left[index % Groups]);
            },
            &work, 3);
        if (!sleepy)
            pool.HelpBatch(0);
        for (int g = 0; g < Groups; ++g) {
            AudioProcessorPool::WaitForZero(work.left[g]);
            for (int i = g; i < count; i += Groups)
                if (work.runs[i].load() != 1)
                    ++failures;
        }
        pool.WaitBatch(0);
        for (int i = 0; i < AudioProcessorPool::MaxBatch; ++i)
            if (work.runs[i].load() != (i < count ? 1 : 0))
                ++failures;
    }
    EXPECT_EQ(failures, 0);
}

// A worker that does not get the processor holds up no task it has not
// started: with workers that never reach their loop the caller runs the whole
// batch itself, and while the only worker is stuck in its first task the
// caller runs all the others, so the batch waits for that one task alone.
TEST(ProcessorPoolThreads, AWorkerWithoutTheProcessorHoldsUpNoOtherTask)
{
    struct Work {
        std::atomic<int> runs[AudioProcessorPool::MaxBatch];
        std::atomic<int> done{0};
        std::atomic<bool> held{false};
        std::atomic<bool> othersRanMeanwhile{false};
        std::thread::id caller = std::this_thread::get_id();
        int count = 40;
    };
    const AudioProcessorPool::Task task = [](void* context, int index) {
        Work& w = *static_cast<Work*>(context);
        if (std::this_thread::get_id() != w.caller && !w.held.exchange(true))
            w.othersRanMeanwhile = PollUntil([&] { return w.done.load() == w.count - 1; }, 5000);
        w.runs[index].fetch_add(1);
        w.done.fetch_add(1);
    };
    const auto ranOnce = [](Work& w) {
        for (int i = 0; i < AudioProcessorPool::MaxBatch; ++i)
            if (w.runs[i].load() != (i < w.count ? 1 : 0))
                return false;
        return true;
    };

    std::atomic<bool> go{false};
    {
        AudioProcessorPool asleep(3, [&go](std::thread& thread, std::function<void()> entry) {
            thread = std::thread([&go, entry] {
                PollUntil([&] { return go.load(); });
                entry();
            });
            return true;
        });
        Work w;
        for (auto& r : w.runs)
            r.store(0);
        asleep.RunBatch(0, w.count, task, &w);
        EXPECT_TRUE(ranOnce(w));
        EXPECT_EQ(asleep.TasksHelped(), 0u);
        go = true;
    }

    AudioProcessorPool one(1);
    Work w;
    for (auto& r : w.runs)
        r.store(0);
    one.StartBatch(0, w.count, task, &w, 1);
    ASSERT_TRUE(PollUntil([&] { return w.held.load(); }, 5000));
    one.HelpBatch(0);
    one.WaitBatch(0);
    EXPECT_TRUE(w.othersRanMeanwhile.load());
    EXPECT_TRUE(ranOnce(w));
    EXPECT_EQ(one.TasksHelped(), 1u);
}

} // namespace

// Voice runs: whoever mixes a run - a worker, the caller because nobody had
// started it, or the caller because the worker holding it was late - its sum
// and its voices are those of mixing inline. Some rounds hold a worker in the
// middle of a run: until the caller takes the run over and let go then, so
// that the two race; or until the next batch, which reuses the run's place
// and sum, so that it comes back long after it lost: it changes nothing.
TEST(ProcessorPoolThreads, VoiceRunsMixAsInlineWhoeverMixesThem)
{
    using Point = AudioProcessorPool::RunPoint;
    struct Hold {
        std::atomic<int> round{0};
        std::atomic<int> mode{0}; // 1: until the next batch, 3: until taken over
        std::atomic<int> heldRound{0};
        std::atomic<int> heldMode{0};
        std::atomic<bool> claimed{false}; // by the one worker held in a round
        std::atomic<bool> holding{false}; // it is held, its run and mode set
        std::atomic<bool> release{false};
        std::atomic<int> run{-1};
        std::atomic<int> reports{0};
        std::atomic<int> lost{0};
    };
    const AudioProcessorPool::RunHook hook = [](void* context, Point point, int32_t, int run) {
        Hold& h = *static_cast<Hold*>(context);
        static thread_local bool heldHere = false;
        switch (point) {
        case Point::RendererHelps:
            if (h.holding.load() && h.heldMode.load() == 1 && h.heldRound.load() < h.round.load()) {
                const int before = h.reports.load();
                h.release = true;
                PollUntil([&] { return h.reports.load() != before; });
            }
            if (h.mode.load() != 0)
                PollUntil([&] { return h.holding.load(); });
            break;
        case Point::WorkerCopied:
            if (h.mode.load() != 0 && !h.claimed.exchange(true)) {
                heldHere = true;
                h.run = run;
                h.heldRound = h.round.load();
                h.heldMode = h.mode.load();
                h.holding = true;
                PollUntil([&] { return h.release.load(); });
            }
            break;
        case Point::TakingOver:
            if (h.holding.load() && h.heldMode.load() == 3 && run == h.run.load())
                h.release = true;
            break;
        case Point::WorkerPublished:
        case Point::WorkerLost:
            if (heldHere) {
                heldHere = false;
                if (point == Point::WorkerLost)
                    h.lost.fetch_add(1);
                h.release = false;
                h.heldMode = 0;
                h.holding = false;
                h.reports.fetch_add(1);
            }
            break;
        }
    };

    std::vector<Group> inlineGroups, pooledGroups;
    for (int g = 0; g < 6; ++g) {
        inlineGroups.emplace_back(g);
        pooledGroups.emplace_back(g);
    }
    std::vector<PipeVoice*> alone, pooled;
    for (int g = 0; g < 6; ++g)
        for (size_t i = 0; i < inlineGroups[size_t(g)].voices.size(); ++i) {
            alone.push_back(&inlineGroups[size_t(g)].voices[i]);
            pooled.push_back(&pooledGroups[size_t(g)].voices[i]);
        }
    const int voices = static_cast<int>(pooled.size());

    AudioProcessorPool pool(3);
    Hold hold;
    pool.SetRunHookForTests(hook, &hold);
    const int frameCounts[] = {1024, 333, 1150, 1};
    constexpr int Rounds = 24;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int size = 1 + round % 5;
        const int frames = frameCounts[round % 4];
        hold.round = round;
        hold.mode = round % 4 == 1 || round % 4 == 3 ? round % 4 : 0;
        if (hold.mode.load() != 0)
            hold.claimed = false;
        std::vector<VoiceRun> runs;
        std::vector<std::vector<int32_t>> sums, expected;
        for (int at = 0; at < voices; at += size) {
            const int count = std::min(size, voices - at);
            sums.emplace_back(AudioProcessorPool::BatchSumValues, 99);
            expected.emplace_back(size_t(2 * (frames + 2)), 0);
            MixGroupVoices(alone.data() + at, count, frames, Pan, expected.back().data());
            runs.push_back({pooled.data() + at, count, frames, Pan, sums.back().data()});
        }
        const int count = static_cast<int>(runs.size());
        pool.StartRuns(1, runs.data(), count, 3);
        pool.HelpRuns(1);
        for (int r = 0; r < count; ++r)
            pool.FinishRun(1, r);
        for (int r = 0; r < count; ++r)
            ASSERT_TRUE(std::equal(expected[size_t(r)].begin(), expected[size_t(r)].end(),
                                   sums[size_t(r)].begin()))
                << "run " << r;
        for (int v = 0; v < voices; ++v)
            ASSERT_TRUE(SameVoice(*pooled[size_t(v)], *alone[size_t(v)],
                                  pooledGroups[size_t(v / 8)].blockOf[size_t(v % 8)],
                                  inlineGroups[size_t(v / 8)].blockOf[size_t(v % 8)]))
                << "voice " << v;
        // A worker let go as the caller takes over has reported before the
        // next round, so that it holds no one.
        if (hold.mode.load() == 3)
            ASSERT_TRUE(PollUntil([&] { return !hold.holding.load(); }));
    }
    pool.SetRunHookForTests(nullptr, nullptr);
    // Each worker held until the next batch had lost.
    EXPECT_GE(hold.lost.load(), Rounds / 4);
    EXPECT_GE(pool.RunsTakenOver(), uint64_t(Rounds / 4));
    EXPECT_GT(pool.TasksHelped(), 0u);

    // A run longer than a worker copies is mixed by the caller.
    std::vector<PipeVoice> many(AudioProcessorPool::MaxRunVoices + 8), manyAlone;
    for (size_t i = 0; i < many.size(); ++i)
        StartVoice(many[i], *pooledGroups[0].blocks[i % 8], 0, int32_t(i % 3) * 1000);
    manyAlone = many;
    std::vector<PipeVoice*> manyPointers, aloneList;
    for (size_t i = 0; i < many.size(); ++i) {
        manyPointers.push_back(&many[i]);
        aloneList.push_back(&manyAlone[i]);
    }
    std::vector<int32_t> small(2 * 66, 0), big(2 * 66, 0), smallExpected(2 * 66, 0),
        bigExpected(2 * 66, 0);
    MixGroupVoices(aloneList.data(), 4, 64, Pan, smallExpected.data());
    MixGroupVoices(aloneList.data() + 4, int(many.size()) - 4, 64, Pan, bigExpected.data());
    const VoiceRun two[] = {{manyPointers.data(), 4, 64, Pan, small.data()},
                            {manyPointers.data() + 4, int(many.size()) - 4, 64, Pan, big.data()}};
    pool.StartRuns(2, two, 2, 3);
    pool.HelpRuns(2);
    pool.FinishRun(2, 0);
    pool.FinishRun(2, 1);
    EXPECT_EQ(small, smallExpected);
    EXPECT_EQ(big, bigExpected);
    for (size_t i = 0; i < many.size(); ++i)
        ASSERT_TRUE(SameVoice(many[i], manyAlone[i])) << "voice " << i;
}

namespace {

// A worker whose run the caller took over goes on mixing its copies of the
// voices, which read their pipes' sample data, after the batch is done: the
// data may be freed only once it has dropped them. Freeing a pipe's block
// (ReleasePipeSample) waits for such a worker; a worker that copies later is
// not waited for.
TEST(ProcessorPoolThreads, SampleDataOutlivesAStaleWorkersCopies)
{
    using Point = AudioProcessorPool::RunPoint;
    struct Hold {
        std::atomic<bool> claimed{false};
        std::atomic<bool> holding{false};
        std::atomic<bool> release{false};
        std::atomic<bool> dropped{false};
    };
    const AudioProcessorPool::RunHook hook = [](void* context, Point point, int32_t, int) {
        Hold& h = *static_cast<Hold*>(context);
        static thread_local bool heldHere = false;
        if (point == Point::WorkerCopied && !h.claimed.exchange(true)) {
            heldHere = true;
            h.holding = true;
            PollUntil([&] { return h.release.load(); });
        } else if ((point == Point::WorkerLost || point == Point::WorkerPublished) && heldHere) {
            heldHere = false;
            h.dropped = true;
        }
    };
    Group group(0);
    std::vector<PipeVoice*> voices;
    for (PipeVoice& v : group.voices)
        voices.push_back(&v);
    std::vector<std::vector<int32_t>> sums(voices.size(),
                                           std::vector<int32_t>(AudioProcessorPool::BatchSumValues));
    std::vector<VoiceRun> runs;
    for (size_t i = 0; i < voices.size(); ++i)
        runs.push_back({voices.data() + i, 1, 256, Pan, sums[i].data()});

    AudioProcessorPool pool(2);
    Hold hold;
    pool.SetRunHookForTests(hook, &hold);
    pool.StartRuns(0, runs.data(), static_cast<int>(runs.size()), 2);
    ASSERT_TRUE(PollUntil([&] { return hold.holding.load(); }));
    pool.HelpRuns(0);
    for (int r = 0; r < static_cast<int>(runs.size()); ++r)
        pool.FinishRun(0, r);
    EXPECT_GE(pool.RunsTakenOver(), 1u) << "the held worker's run was taken over";

    // The batch is done; the held worker still has its copies.
    std::atomic<bool> waited{false};
    std::thread freer([&] {
        AudioProcessorPool::WaitForStaleCopies();
        waited = true;
    });
    // Nothing the freer could be waiting for ends on its own: a return now
    // would be the fault itself, so a short look is enough to see it.
    EXPECT_FALSE(PollUntil([&] { return waited.load(); }, 200))
        << "returned while a worker still mixed copies";
    hold.release = true;
    EXPECT_TRUE(PollUntil([&] { return waited.load(); }));
    freer.join();
    EXPECT_TRUE(hold.dropped.load());
    pool.SetRunHookForTests(nullptr, nullptr);

    // With no stale worker it returns at once, whatever the pools do.
    AudioProcessorPool::WaitForStaleCopies();
}

} // namespace
