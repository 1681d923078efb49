#include "sound/RenderBlock.h"

#include "RenderTestSupport.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/ProcessorPool.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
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
