#include "sound/RenderBlock.h"

#include "RenderTestSupport.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/ProcessorPool.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Two ports render on their own threads while two players press and release
// keys and the GUI moves the reverb, a tremulant, an enclosure and the fine
// tune; afterwards every voice is back in the pool.
TEST(RenderThreads, PortsRenderWhilePlayersAndTheGuiChangeThings)
{
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled" : "inline");
        render_test::Organ o(3);
        o.sound->multiThread = pooled;
        o.sound->internalReverb = true;
        o.sound->ports[1].flags = SoundPort::Active;
        o.organ.FirstManual = o.organ.LastManual = 2;
        o.organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
        o.organ.Enclosures.push_back(std::make_unique<OrgEnclosure>());
        OrgTremulant& tremulant = *o.organ.Tremulants[0];
        OrgEnclosure& enclosure = *o.organ.Enclosures[0];
        for (int g = 1; g <= 2; ++g) {
            OrgWindchest& chest = *o.organ.Windchests[size_t(g)];
            chest.NumberOfTremulants = chest.NumberOfEnclosures = 1;
        }
        o.organ.Manuals[1].outPort = 0;
        o.organ.Manuals[2].outPort = 1;
        OrgStop stops[2];
        for (int s = 0; s < 2; ++s) {
            stops[s].WindchestGroup = static_cast<int16_t>(s + 1);
            stops[s].voiceSlot.assign(8, nullptr);
            stops[s].soundingMark.assign(8, 0);
        }
        auto block = PipeSamplePtr(MakeSustainedTestSample());

        std::atomic<bool> running{true};
        const auto port = [&](int index) {
            std::vector<float> out(2 * 256);
            while (running.load())
                RenderBlock(out.data(), 256, o.sound->ports[index]);
        };
        const auto player = [&](int manual) {
            for (int round = 0; round < 300; ++round) {
                MidiLock lock;
                block->PlayPipe(round % 3 ? 100 : 0, round % 8, stops[round % 2],
                                o.organ.Manuals[manual]);
            }
            MidiLock lock;
            for (int s = 0; s < 2; ++s)
                for (int p = 0; p < 8; ++p)
                    block->PlayPipe(0, p, stops[s], o.organ.Manuals[manual]);
        };
        std::thread render0(port, 0), render1(port, 1);
        std::thread gui([&] {
            for (int i = 0; running.load(); ++i) {
                o.sound->ports[i % 2].reverb.SetRoomSize(float(i % 100) / 100);
                o.sound->ports[i % 2].reverb.SetWet(float(i % 70) / 100);
                tremulant.state ^= OrgDrawstop::StateOn;
                tremulant.Period = 150 + i % 300;
                enclosure.value = i % 128;
                enclosure.minimumLevel = static_cast<int16_t>(i % 100);
                SetFineTuneCents(i % 400 - 200);
                std::this_thread::yield();
            }
        });
        std::thread a(player, 1), b(player, 2);
        a.join();
        b.join();
        // Let the tails end (a few seconds at most, even under the sanitizer).
        for (int i = 0; i < 20000 && o.sound->voicesInUse.load() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running = false;
        render0.join();
        render1.join();
        gui.join();
        SetFineTuneCents(0);
        EXPECT_EQ(o.sound->voicesInUse, 0);
    }
}

// An organ with voices in all 13 windchest groups: enough for the renderer to
// spread a block's groups over the pool's workers.
struct FullOrgan {
    render_test::Organ o{OrgSound::GroupCount};
    std::vector<PipeSamplePtr> blocks;

    // The voices go round the first `groups` groups.
    explicit FullOrgan(bool pooled, std::unique_ptr<AudioProcessorPool> pool = nullptr,
                       int groups = OrgSound::GroupCount)
    {
        o.sound->multiThread = pooled;
        if (pool)
            o.sound->processorPool = std::move(pool);
        // Helpers from 64 voices of a 1024-frame block on: the lighter
        // blocks of this organ are spread too.
        o.sound->processorPool->SetVoiceFramesPerHelper(64 * 1024);
        OrgWindchest& chest = *o.organ.Windchests[5];
        chest.NumberOfTremulants = 1;
        o.organ.Tremulants.push_back(std::make_unique<OrgTremulant>());
        o.organ.Tremulants[0]->TuneModDepth = 60;
        o.organ.Tremulants[0]->state = OrgDrawstop::StateOn;
        for (int format = 0; format < 4; ++format) {
            blocks.push_back(render_test::MakeBlock(format, true, 90 + format));
            blocks.push_back(render_test::MakeBlock(format, false, 64, 64, 3000 + 700 * format));
        }
        // 64 held voices and 200 one-shots that end on the way: first four
        // workers help, then one.
        for (int i = 0; i < 264; ++i) {
            const bool held = i < 64;
            PipeSample& block = *blocks[size_t(2 * (i % 4) + (held ? 0 : 1))];
            const int32_t pitch = i % 3 == 0 ? 0 : i % 3 == 1 ? 3897 : -2000 - 17 * i;
            PipeVoice* v = o.Play(block, i % groups, 0, pitch, i % 5 ? 1 : 60);
            v->pan = (i * 29) % 128;
        }
    }

    std::vector<float> Render(int blocks)
    {
        std::vector<float> all, out(2 * 1024);
        for (int b = 0; b < blocks; ++b) {
            const unsigned frames = b % 4 == 3 ? 512 : 1024;
            RenderBlock(out.data(), frames, o.sound->ports[0]);
            all.insert(all.end(), out.begin(), out.begin() + 2 * frames);
        }
        return all;
    }
};

// The pool's workers mix runs of the groups' voices while the renderer mixes
// others: the output is the inline output, sample for sample, and every
// voice that ended is returned. (One organ at a time: the engine is global.)
TEST(RenderThreads, GroupsSpreadOverTheWorkersSoundAsInline)
{
    std::vector<float> expected;
    {
        FullOrgan alone(false);
        expected = alone.Render(8);
        ASSERT_EQ(alone.o.sound->voicesInUse.load(), 64);
    }
    for (int workers : {1, 3, 7}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        FullOrgan pooled(true, std::make_unique<AudioProcessorPool>(workers));
        EXPECT_EQ(pooled.Render(8), expected);
        EXPECT_EQ(pooled.o.sound->voicesInUse.load(), 64);
    }
}

// All voices in one group, with the pool on: the output is the inline
// output and every voice that ended is returned.
TEST(RenderThreads, OneCrowdedGroupWithThePoolOnSoundsAsInline)
{
    std::vector<float> expected;
    {
        FullOrgan alone(false, nullptr, 1);
        expected = alone.Render(8);
        ASSERT_EQ(alone.o.sound->voicesInUse.load(), 64);
    }
    for (int workers : {2, 7}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        FullOrgan pooled(true, std::make_unique<AudioProcessorPool>(workers), 1);
        EXPECT_EQ(pooled.Render(8), expected);
        EXPECT_EQ(pooled.o.sound->voicesInUse.load(), 64);
    }
}

// A block with about as many voices as the demo organ's full organ (64 held
// keys' voices in 1024 frames) is mixed by the renderer alone with the pool on: a worker woken
// for so little arrives when the block is nearly mixed and costs more than it
// saves. It sounds as inline.
TEST(RenderThreads, ALightBlockWakesNoWorker)
{
    const auto render = [](bool pooled, AudioProcessorPool** used) {
        render_test::Organ o(OrgSound::GroupCount);
        o.sound->multiThread = pooled;
        o.sound->processorPool = std::make_unique<AudioProcessorPool>(7);
        *used = o.sound->processorPool.get();
        std::vector<PipeSamplePtr> blocks;
        for (int format = 0; format < 4; ++format)
            blocks.push_back(render_test::MakeBlock(format, true, 90 + format));
        for (int i = 0; i < 64; ++i)
            o.Play(*blocks[size_t(i % 4)], i % 4 + 1, 0, i % 2 ? 3897 : 0, 50);
        std::vector<float> all, out(2 * 1024);
        for (int b = 0; b < 6; ++b) {
            RenderBlock(out.data(), 1024, o.sound->ports[0]);
            all.insert(all.end(), out.begin(), out.end());
        }
        EXPECT_EQ(o.sound->voicesInUse.load(), 64);
        return std::make_pair(all, (*used)->TasksHelped());
    };
    AudioProcessorPool* pool = nullptr;
    const auto alone = render(false, &pool);
    const auto pooled = render(true, &pool);
    EXPECT_EQ(pooled.first, alone.first);
    EXPECT_EQ(pooled.second, 0u) << "tasks taken by woken workers";
}

// Every voice of the organ's groups in list order, with its pointers made
// comparable between two organs built alike: the block it plays and its
// owner slot by index, its place in the data from the block's start.
std::vector<PipeVoice> VoiceStates(const FullOrgan& organ)
{
    std::vector<PipeVoice> states;
    for (int g = 0; g < OrgSound::GroupCount; ++g)
        for (PipeVoice* v = organ.o.sound->groupVoices[g].load(); v; v = v->next) {
            PipeVoice s = *v;
            size_t block = 0;
            while (block < organ.blocks.size() && organ.blocks[block].get() != s.sample)
                ++block;
            if (s.sample && s.segmentEnd)
                s.segmentEnd = reinterpret_cast<const uint8_t*>(
                    uintptr_t(s.segmentEnd - s.sample->Data()));
            s.sample = reinterpret_cast<PipeSample*>(uintptr_t(block + 1));
            if (s.ownerSlot)
                s.ownerSlot = reinterpret_cast<PipeVoice**>(
                    uintptr_t(s.ownerSlot - organ.o.owners + 1));
            s.next = nullptr;
            states.push_back(s);
        }
    return states;
}

bool SameStates(const std::vector<PipeVoice>& a, const std::vector<PipeVoice>& b)
{
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(PipeVoice)) == 0;
}

// A worker that the test holds in the middle of a voice run, after it took
// copies of the run's voices and before it claims the run; the first block's
// renderer waits for it before it mixes anything itself, so that one is
// surely held. It is let go when the renderer is about to take the run over
// (it wins), or else in the next block (it lost long ago).
struct HeldWorker {
    bool letItWin = false; // released when the renderer is about to take over
    std::atomic<int> blocks{0}; // batches the renderer started
    std::atomic<bool> claimed{false}; // by the one worker to be held
    std::atomic<bool> holding{false}; // it is held and its run is known
    std::atomic<bool> release{false};
    std::atomic<int> run{-1};
    enum Outcome { None, Published, Lost };
    std::atomic<int> outcome{None};

    static void Hook(void* context, AudioProcessorPool::RunPoint point, int32_t slot, int run)
    {
        using Point = AudioProcessorPool::RunPoint;
        HeldWorker& h = *static_cast<HeldWorker*>(context);
        static thread_local bool heldHere = false;
        switch (point) {
        case Point::RendererHelps:
            if (h.blocks.fetch_add(1) == 0) {
                PollUntil([&] { return h.holding.load(); }, 60000);
            } else if (!h.letItWin && !h.release.load()) {
                // Taken over in the block before, the held worker comes
                // back while this block mixes the same voices into the same
                // sums again: it must change nothing.
                h.release = true;
                PollUntil([&] { return h.outcome.load() != None; }, 60000);
            }
            break;
        case Point::WorkerCopied:
            if (slot == 0 && !h.claimed.exchange(true)) {
                h.run = run;
                h.holding = true;
                heldHere = true;
                PollUntil([&] { return h.release.load(); }, 60000);
            }
            break;
        case Point::TakingOver:
            if (h.letItWin && run == h.run.load() && !h.release.load()) {
                h.release = true;
                PollUntil([&] { return h.outcome.load() != None; }, 60000);
            }
            break;
        case Point::WorkerPublished:
        case Point::WorkerLost:
            if (heldHere) {
                heldHere = false;
                h.outcome = point == Point::WorkerPublished ? Published : Lost;
            }
            break;
        }
    }
};

// A worker taken off the processor in the middle of a run does not hold the
// block up: the renderer mixes the run itself, and the worker, when it runs
// again, drops its copies and changes nothing. Or the worker comes back
// while the renderer is about to take over, and its result counts. Either way
// the output and every voice after each block are those of inline rendering.
TEST(RenderThreads, AWorkerHeldInTheMiddleOfARunHoldsNoBlockUp)
{
    constexpr int Blocks = 5;
    std::vector<std::vector<float>> outputs;
    std::vector<std::vector<PipeVoice>> states;
    {
        FullOrgan alone(false);
        std::vector<float> out(2 * 1024);
        for (int b = 0; b < Blocks; ++b) {
            RenderBlock(out.data(), 1024, alone.o.sound->ports[0]);
            outputs.push_back(out);
            states.push_back(VoiceStates(alone));
        }
    }
    for (bool workerWins : {false, true}) {
        SCOPED_TRACE(workerWins ? "the worker wins" : "the renderer takes over");
        auto pool = std::make_unique<AudioProcessorPool>(7);
        AudioProcessorPool& p = *pool;
        FullOrgan pooled(true, std::move(pool));
        p.SetVoiceFramesPerHelper(1); // every worker helps
        HeldWorker held;
        held.letItWin = workerWins;
        p.SetRunHookForTests(HeldWorker::Hook, &held);
        std::vector<float> out(2 * 1024);
        for (int b = 0; b < Blocks; ++b) {
            std::atomic<bool> rendered{false};
            std::thread renderer([&] {
                RenderBlock(out.data(), 1024, pooled.o.sound->ports[0]);
                rendered = true;
            });
            const bool finished = PollUntil([&] { return rendered.load(); }, 60000);
            if (!finished)
                held.release = true; // a renderer that waits for the worker ends now
            renderer.join();
            ASSERT_TRUE(finished) << "block " << b << " waited for the held worker";
            ASSERT_TRUE(held.holding.load());
            if (b == (workerWins ? 0 : 1))
                EXPECT_EQ(held.outcome.load(),
                          workerWins ? HeldWorker::Published : HeldWorker::Lost);
            EXPECT_EQ(out, outputs[size_t(b)]) << "block " << b;
            EXPECT_TRUE(SameStates(VoiceStates(pooled), states[size_t(b)])) << "block " << b;
        }
        p.SetRunHookForTests(nullptr, nullptr);
        if (!workerWins)
            EXPECT_GE(p.RunsTakenOver(), 1u);
        EXPECT_GT(p.TasksHelped(), 0u);
    }
}

// A real-time renderer whose workers may not be raised to its priority does
// not wait for them: it mixes every group itself, and sounds the same.
TEST(RenderThreads, RealTimeRendererWithoutTheRightMixesAlone)
{
    std::vector<float> expected;
    {
        FullOrgan alone(false);
        expected = alone.Render(3);
    }
    AudioProcessorPool::SchedulingAccess access;
    access.ofCaller = [] { return ThreadScheduling{SCHED_FIFO, 80}; };
    access.apply = [](std::thread&, const ThreadScheduling& s) { return s.policy == SCHED_OTHER; };
    auto pool = std::make_unique<AudioProcessorPool>(4, AudioProcessorPool::Launcher{}, access);
    AudioProcessorPool* p = pool.get();
    FullOrgan pooled(true, std::move(pool));
    EXPECT_EQ(pooled.Render(3), expected);
    EXPECT_EQ(p->TasksHelped(), 0u);
}

} // namespace
