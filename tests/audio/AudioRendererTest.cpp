/*
 * Drives AudioRenderer against the in-memory ALSA backend and checks probing, open-time sizing,
 * failed opens and what the render thread writes. Each test builds its FakeAlsa before the
 * renderer, so the renderer and its PCMs are destroyed before the backend they point into. A
 * Source stands in for the engine callback. The tests open a stream, wait on the backend's
 * written-frame count and close it. They then inspect a copy of the record, whose bytes hold the
 * silent first cycle followed by the engine's blocks. Timing checks bound how long CloseStream and
 * a self-stop take.
 */
#include "audio/AlsaOutput.h"
#include "audio/AudioRenderer.h"

#include "FakeAlsa.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// A callback double: block n (from 1) holds the value n * 1e-3 in every
// sample, or stays unwritten or throws as the test asks.
struct Source {
    // Atomic because the render thread increments it while the test thread reads it.
    std::atomic<int> calls{0};
    bool leaveOddUnwritten = false;
    bool throwOnSecond = false;
    float constant = 0.0f; // a steady value instead of the block number

    // Fills frames * 2 floats, so the output is interleaved stereo float. The count goes up before
    // any check, so a throwing or skipped call still uses up a block number: with
    // leaveOddUnwritten, calls 1 and 3 leave the buffer as it was, and call 4 writes 0.004
    // everywhere.
    static int Callback(void* output, void*, unsigned frames, double, unsigned, void* user)
    {
        auto& self = *static_cast<Source*>(user);
        const int n = ++self.calls;
        if (self.throwOnSecond && n == 2)
            throw std::runtime_error("engine failed");
        if (self.leaveOddUnwritten && n % 2 == 1)
            return 0;
        auto* out = static_cast<float*>(output);
        for (unsigned i = 0; i < frames * 2; ++i)
            out[i] = self.constant != 0.0f ? self.constant : n * 1e-3f;
        return 0;
    }
};

// Polls done every millisecond and returns false once the deadline passes, so callers wrap it in
// ASSERT_TRUE to fail rather than hang; the default allows five seconds.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every test Adds the device to its FakeAlsa before calling this, so the renderer's Init and later
// probe find it.
std::unique_ptr<AudioRenderer> MakeRenderer(const std::string& id, Source& source)
{
    auto r = std::make_unique<AudioRenderer>();
    r->Init(id);
    r->SetCallbackContext(&source);
    r->SetCallback(&Source::Callback);
    return r;
}

// Reads the left sample of a frame, taking each frame as 8 bytes of two floats; it means something
// only for float rows.
float FloatAt(const std::vector<uint8_t>& bytes, size_t frame)
{
    float v;
    std::memcpy(&v, &bytes[frame * 8], 4);
    return v;
}

TEST(AudioRenderer, ProbesAndOpensTheFirstRowTheDeviceTakes)
{
    struct Case {
        const char* what;
        int exclusiveRow, sharedRow; // -1: none
        // What ProbeMode should return, as the checks below treat it: 0 none, 1 shared, 2
        // exclusive.
        int probe;
        int rowsAsked; // by the open, in table order
    } cases[] = {
        {"48 kHz float shared only", -1, 6, 1, 7},
        {"16-bit exclusive", 2, -1, 2, 3},
        {"nothing", -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAlsa alsa;
        FakeAlsaDevice& d = alsa.Add("dev");
        if (c.exclusiveRow >= 0)
            d.exclusiveRows[c.exclusiveRow] = true;
        if (c.sharedRow >= 0)
            d.sharedRows[c.sharedRow] = true;
        Source source;
        auto r = MakeRenderer("dev", source);
        EXPECT_EQ(r->ProbeMode(), c.probe);
        // A probe leaves no PCM, thread or staging buffer.
        EXPECT_EQ(alsa.Record().livePcms, 0);
        EXPECT_FALSE(r->Streaming());
        EXPECT_EQ(r->StagingCapacity(), 0u);
        for (const auto& open : alsa.Record().opens)
            EXPECT_FALSE(open.forStream);
        // A device is listed only when the probe found a mode, so the nothing case lists none.
        EXPECT_EQ(ListAlsaOutputDevices().size(), c.probe ? 1u : 0u);
        if (!c.probe)
            continue;

        // The probe's queries are already recorded, so only the ones after this count belong to
        // the open. With shared row 6 the open asks rows 0 through 6, seven queries, and stops at
        // the first row the device takes.
        const size_t before = alsa.Record().supportsAsked.size();
        ASSERT_TRUE(c.probe == 2 ? r->OpenExclusive(60) : r->OpenShared(60));
        const int row = c.probe == 2 ? c.exclusiveRow : c.sharedRow;
        EXPECT_EQ(r->ModeIndex(), row);
        const auto asked = alsa.Record().supportsAsked;
        ASSERT_EQ(asked.size() - before, static_cast<size_t>(c.rowsAsked));
        for (int i = 0; i < c.rowsAsked; ++i)
            EXPECT_EQ(asked[before + i].second, static_cast<unsigned>(OutputModeTable[i].rate));
        // The last open is the stream's, and its share mode must match the kind opened.
        EXPECT_EQ(alsa.Record().opens.back().exclusive, c.probe == 2);
        r->CloseStream();
        EXPECT_EQ(alsa.Record().livePcms, 0);
    }
}

TEST(AudioRenderer, SizesPeriodsTargetAndStaging)
{
    struct Case {
        const char* what;
        bool shared;
        int row;
        int32_t ms;
        unsigned minPeriodUs;
        unsigned long granted;
        int32_t target;
        unsigned long askedPeriod, askedBuffer;
        uint32_t deviceFrames, cycleFrames;
    } cases[] = {
        {"shared 60 ms at 48 kHz", true, 6, 60, 3000, 0, 2880, 128, 3008, 3008, 128},
        {"exclusive 1 ms raised to the 3 ms minimum", false, 0, 1, 3000, 0, 132, 132, 264, 132, 132},
        {"exclusive with an aligned period", false, 0, 1, 3000, 96, 132, 132, 264, 96, 96},
        {"shared 1 ms raised to 10 ms", true, 2, 1, 3000, 0, 441, 128, 569, 569, 128},
    };
    // The expected numbers follow from the row rate and the duration. Shared 60 ms at 48 kHz gives
    // a target of 48000 * 0.060 = 2880 and an asked buffer of 2880 + 128 = 3008. Exclusive 1 ms at
    // 44.1 kHz is raised to the 3000 us minimum, giving 132 frames and a buffer of 2 * 132 = 264.
    // Shared 1 ms at 44.1 kHz is raised to 10 ms: 441, plus 128 makes 569. In the granted case the
    // device returns a period of 96, and the device and cycle sizes follow that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAlsa alsa;
        FakeAlsaDevice& d = alsa.Add("dev");
        (c.shared ? d.sharedRows : d.exclusiveRows)[c.row] = true;
        d.minPeriodUs = c.minPeriodUs;
        d.grantedPeriod = c.granted;
        d.waitResult = 0; // keep the thread from writing while we look
        Source source;
        auto r = MakeRenderer("dev", source);
        ASSERT_TRUE(c.shared ? r->OpenShared(c.ms) : r->OpenExclusive(c.ms));
        EXPECT_EQ(r->TargetFrames(), c.target);
        EXPECT_EQ(alsa.Record().askedPeriod, c.askedPeriod);
        EXPECT_EQ(alsa.Record().askedBuffer, c.askedBuffer);
        EXPECT_EQ(r->DeviceBufferFrames(), c.deviceFrames);
        EXPECT_EQ(r->CycleFrames(), c.cycleFrames);
        const OutputMode& mode = OutputModeTable[c.row];
        const uint32_t bpf = static_cast<uint32_t>(BytesPerDeviceFrame(mode));
        // For the 48 kHz float row the threshold is 2880 * 8 bytes, because that beats one
        // 128-frame cycle of 128 * 8.
        EXPECT_EQ(r->FillThreshold(), std::max(static_cast<uint32_t>(c.target) * bpf, c.cycleFrames * bpf));
        // The extra bytes are the most that one converted block may add on top of the threshold.
        EXPECT_EQ(r->StagingCapacity(), r->FillThreshold() + static_cast<size_t>(mode.extraBytes));
        if (c.shared && c.row == 6) {
            EXPECT_EQ(r->RequestedBufferDuration(), 626666);
        }
    }
}

TEST(AudioRenderer, AFailedOpenLeavesNoStreamAndKeepsTheDevice)
{
    const char* steps[] = {"open", "format", "period", "configure"};
    // Each pass breaks exactly one step. For format the device takes no exclusive row at all, so
    // every Supports query fails.
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        FakeAlsa alsa;
        FakeAlsaDevice& d = alsa.Add("dev");
        d.exclusiveRows[0] = std::string(step) != "format";
        d.openFails = std::string(step) == "open";
        d.periodFails = std::string(step) == "period";
        d.configureFails = std::string(step) == "configure";
        Source source;
        auto r = MakeRenderer("dev", source);
        EXPECT_FALSE(r->OpenExclusive(20));
        EXPECT_FALSE(r->Streaming());
        EXPECT_EQ(r->StagingCapacity(), 0u);
        EXPECT_EQ(alsa.Record().livePcms, 0);
        EXPECT_EQ(source.calls.load(), 0);
        // The swap happens under the lock, and the second open then succeeds on the same renderer
        // with no new Init.
        alsa.Change([](std::vector<FakeAlsaDevice>& devices) {
            devices[0] = FakeAlsaDevice{};
            devices[0].name = "dev";
            devices[0].exclusiveRows[0] = true;
        });
        EXPECT_TRUE(r->OpenExclusive(20)); // same renderer, device kept
    }
}

TEST(AudioRendererThreads, WritesASilentCycleThenWholeCyclesOfTheEnginesBlocks)
{
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        FakeAlsa alsa;
        FakeAlsaDevice& d = alsa.Add("dev");
        (shared ? d.sharedRows : d.exclusiveRows)[0] = true;
        d.minPeriodUs = 5000; // 220 frames, not a multiple of a block
        Source source;
        auto r = MakeRenderer("dev", source);
        ASSERT_TRUE(shared ? r->OpenShared(20) : r->OpenExclusive(20));
        // Forty blocks of 128 frames carry the thread past the staging threshold and through many
        // real cycles.
        ASSERT_TRUE(WaitUntil([&] { return alsa.Written() > 40 * 128; }));
        const uint32_t cycle = r->CycleFrames();
        const uint32_t threshold = r->FillThreshold();
        const auto start = Clock::now();
        r->CloseStream();
        // Closing a 20 ms stream must return well inside half a second.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(alsa.Record().livePcms, 0);
        const int calls = source.calls.load();
        // Waiting several cycles lets a thread that is still running show up as more calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(source.calls.load(), calls); // the thread has ended

        const FakeAlsaRecord rec = alsa.Record();
        // Exactly one write, the silent cycle, reaches the device before Start.
        EXPECT_EQ(rec.writesBeforeStart, 1);
        // Every write is a whole cycle even though 220 frames is not a multiple of 128, yet the
        // block values below stay contiguous across writes.
        for (unsigned long frames : rec.writeFrames)
            ASSERT_EQ(frames, cycle);
        for (uint32_t i = 0; i < cycle; ++i)
            ASSERT_EQ(FloatAt(rec.bytes, i), 0.0f);
        // Then the blocks in order, each of 128 frames.
        const size_t frames = rec.bytes.size() / 8;
        // For example, frame cycle + 130 lies in the second block and must read 0.002.
        for (size_t f = cycle; f < frames; ++f)
            ASSERT_EQ(FloatAt(rec.bytes, f), static_cast<int>((f - cycle) / 128 + 1) * 1e-3f) << "frame " << f;
        // The staging buffer held the whole threshold before the first real cycle.
        EXPECT_GE(static_cast<uint32_t>(calls) * 1024, threshold);
    }
}

TEST(AudioRendererThreads, BlocksTheEngineLeavesOrFailsAreSilent)
{
    FakeAlsa alsa;
    alsa.Add("dev").exclusiveRows[0] = true;
    Source source;
    source.leaveOddUnwritten = true;
    source.throwOnSecond = true;
    auto r = MakeRenderer("dev", source);
    ASSERT_TRUE(r->OpenExclusive(10));
    ASSERT_TRUE(WaitUntil([&] { return alsa.Written() > 20 * 128; }));
    const size_t cycle = r->CycleFrames();
    r->CloseStream();
    const FakeAlsaRecord rec = alsa.Record();
    // Reading starts after the silent first cycle; 16 blocks fit inside the 20 * 128 frames waited
    // for.
    for (int block = 0; block < 16; ++block) {
        const int n = block + 1;
        // Blocks 1 and 3 were left unwritten and block 2 threw, yet all come out as zeros; block 4
        // is the first with data, 0.004.
        const float want = (n % 2 == 1 || n == 2) ? 0.0f : n * 1e-3f;
        for (int f = 0; f < 128; ++f)
            ASSERT_EQ(FloatAt(rec.bytes, cycle + block * 128 + f), want) << "block " << n;
    }
}

TEST(AudioRendererThreads, RecoversFromUnderrunsAndStopsWhenTheDeviceIsGone)
{
    FakeAlsa alsa;
    FakeAlsaDevice& d = alsa.Add("dev");
    d.exclusiveRows[0] = true;
    // Each error is returned by one write in turn, an underrun and then a suspend, and each must
    // lead to one Recover with playback going on.
    d.writeErrors = {-EPIPE, -ESTRPIPE};
    Source source;
    auto r = MakeRenderer("dev", source);
    ASSERT_TRUE(r->OpenExclusive(10));
    ASSERT_TRUE(WaitUntil([&] { return alsa.Written() > 20 * 128; }));
    EXPECT_EQ(alsa.Record().recovers, 2);
    EXPECT_FALSE(r->StoppedByItself());

    // Changed under the lock so the render thread's next write sees ENODEV. After that it must
    // stop writing and must not recover.
    alsa.Change([](std::vector<FakeAlsaDevice>& devices) { devices[0].writeErrors = {-ENODEV}; });
    ASSERT_TRUE(WaitUntil([&] { return r->StoppedByItself(); }));
    const size_t written = alsa.Written();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(alsa.Written(), written);
    EXPECT_EQ(alsa.Record().recovers, 2);
    EXPECT_TRUE(r->Streaming()); // open and silent until closed
    r->CloseStream();
    EXPECT_EQ(alsa.Record().livePcms, 0);
}

TEST(AudioRendererThreads, ASilentExclusiveDeviceStopsTheThread)
{
    FakeAlsa alsa;
    FakeAlsaDevice& d = alsa.Add("dev");
    d.exclusiveRows[0] = true;
    d.waitResult = 0; // the 2000 ms wait ran out
    Source source;
    auto r = MakeRenderer("dev", source);
    ASSERT_TRUE(r->OpenExclusive(10));
    ASSERT_TRUE(WaitUntil([&] { return r->StoppedByItself(); }));
    EXPECT_TRUE(r->Streaming());
    EXPECT_EQ(alsa.Record().writeFrames.size(), 1u); // the silent cycle only
    r->CloseStream();
    EXPECT_FALSE(r->Streaming());
    // Closing drops the PCM once, even though the thread had already ended.
    EXPECT_EQ(alsa.Record().drops, 1);
}

TEST(AudioRendererThreads, AStalledSharedDeviceNeitherHoldsTheCloseNorRunsForever)
{
    FakeAlsa alsa;
    FakeAlsaDevice& d = alsa.Add("dev");
    d.sharedRows[0] = true;
    d.delayFrames = 1 << 20; // never any room
    Source source;
    auto r = MakeRenderer("dev", source);
    ASSERT_TRUE(r->OpenShared(10));
    // The thread is now waiting for room it never gets, and the close must still return within 200
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = Clock::now();
    r->CloseStream();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));

    // A second stream on the same renderer, left open, must give up by itself, and no sooner than
    // 1.9 s.
    ASSERT_TRUE(r->OpenShared(10));
    start = Clock::now();
    ASSERT_TRUE(WaitUntil([&] { return r->StoppedByItself(); }, 5000));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1900));
    r->CloseStream();
}

// The rate converter's state belongs to the renderer: it starts at zero and a
// new stream of the same renderer goes on from where the last one ended.
TEST(AudioRendererThreads, ConverterStateLastsAcrossOpens)
{
    FakeAlsa alsa;
    FakeAlsaDevice& d = alsa.Add("dev");
    // Row 6 is the 48 kHz float mode, so each block's first output comes from the carried frame.
    d.exclusiveRows[6] = true;
    Source source;
    source.constant = 0.5f;
    auto r = MakeRenderer("dev", source);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        // Frames already recorded, at 8 bytes each for this float row.
        const size_t before = alsa.Record().bytes.size() / 8;
        ASSERT_TRUE(r->OpenExclusive(10));
        const size_t cycle = r->CycleFrames();
        ASSERT_TRUE(WaitUntil([&] { return alsa.Written() > before + cycle + 300; }));
        r->CloseStream();
        // The frame right after the silent cycle is the first converted output. A fresh state
        // carries zero, as FirstBlockOfAFreshStateStartsFromZero shows. The second open carries
        // 0.5, the first stream's last frame.
        EXPECT_EQ(FloatAt(alsa.Record().bytes, before + cycle), open == 0 ? 0.0f : 0.5f);
    }
}

} // namespace
