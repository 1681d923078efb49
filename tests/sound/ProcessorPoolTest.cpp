#include "sound/ProcessorPool.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
