/*
 * Checks RenderBlock against a small organ built by RenderTestSupport. It covers silence and the
 * organ clock, a mix that trails its voices by three frames, fine tune changing how many frames
 * are mixed, treble filter averaging, clipping and peak meters, fading under voice pressure with
 * every voice returned, and extreme settings staying finite. Each test builds its own Organ and
 * starts voices by hand with Play, or through PlayPipe under MidiLock. Expected mixes a copy of a
 * voice alone to give the reference output. Fine tune is global, so TearDown puts it back to 0
 * after every test.
 */
#include "sound/RenderBlock.h"

#include "RenderTestSupport.h"
#include "foundation/OrgConfig.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/ProcessorPool.h"
#include "sound/TremulantModulation.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using render_test::MakeBlock;
using render_test::Organ;

// Render fills its buffer with NaN first. Any sample RenderBlock leaves unwritten stays NaN, and
// since NaN never compares equal, the vector comparisons then fail.
constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// Interleaved stereo: two floats per frame. A nonzero return from RenderBlock fails the calling
// test.
std::vector<float> Render(SoundPort& port, int frames)
{
    std::vector<float> out(size_t(2 * frames), Nan);
    EXPECT_EQ(RenderBlock(out.data(), unsigned(frames), port), 0);
    return out;
}

// What the group of one voice contributes to the mix for `frames` frames, as
// float: the voice's copy mixed alone, scaled by the group gain.
std::vector<float> Expected(PipeVoice& copy, int frames, float gain)
{
    // The integer sum starts at zero, so it holds only this voice's contribution. It is sized past
    // 2 * frames and only the first 2 * frames entries are converted.
    std::vector<int32_t> sum(size_t(2 * frames + 4), 0);
    MixGroupVoice(copy, frames, 64, sum.data());
    std::vector<float> out(size_t(2 * frames));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = 0.0f + static_cast<float>(sum[i]) * gain;
    return out;
}

// The gain of a group at factor 1.0 with both other arguments at 100. Expected uses it for a mix
// made of a single group.
const float UnitGain = GroupOutputGain(1.0, 100, 100);

struct RendererTest : testing::Test {
    // The fine tune set by some tests is global state and would otherwise carry into later tests.
    void TearDown() override { SetFineTuneCents(0); }
};

TEST_F(RendererTest, SilenceAndTheOrganClock)
{
    ScopedFakeClock clock;
    Organ o;
    auto block = MakeBlock(1);
    o.Play(*block);
    SoundPort& port = o.sound->ports[0];

    // With appExiting set, the port outputs zeros even though a voice is playing.
    appExiting = true;
    EXPECT_EQ(Render(port, 64), std::vector<float>(128, 0.0f));
    appExiting = false;

    // When the organ is not sounding the output is silent, yet the render still copies the fake
    // clock (1234) into RenderClock.
    o.sound->organSounding = false;
    clock.clock.Advance(1234);
    EXPECT_EQ(Render(port, 64), std::vector<float>(128, 0.0f));
    EXPECT_EQ(o.organ.RenderClock.load(), 1234);
    // Only the main port sets the clock.
    clock.clock.Advance(10);
    // Rendering the active port 1 after the clock moved on by 10 leaves RenderClock at 1234.
    o.sound->ports[1].flags = SoundPort::Active;
    Render(o.sound->ports[1], 64);
    EXPECT_EQ(o.organ.RenderClock.load(), 1234);

    // Without voices the reverb tail goes on.
    o.sound->organSounding = true;
    o.sound->internalReverb = true;
    port.reverb.SetWet(0.5f);
    Render(port, 1024);
    // The first 1024 frames feed the reverb. The three blocks after ResetVoices must still carry a
    // tail.
    o.sound->ResetVoices();
    float tail = 0;
    for (int b = 0; b < 3; ++b)
        for (float x : Render(port, 1024))
            tail = std::max(tail, std::fabs(x));
    EXPECT_GT(tail, 0.0f);
}

// The stream starts with 6 zeros, that is 3 stereo frames of delay, then the solo mixes of each
// block. It is cut to the rendered length, so the last 3 frames mixed are not yet heard. Block
// sizes 100, 257, 1024 and 3 include one smaller than the delay.
TEST_F(RendererTest, MixFollowsThreeFramesLateWithoutFineTune)
{
    // Inline, pooled, and with a pool whose workers could not start.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Organ o;
        o.sound->multiThread = mode > 0;
        // Mode 2 gives a pool whose launcher reports failure for each worker, so rendering must
        // manage without helpers.
        if (mode == 2)
            o.sound->processorPool = std::make_unique<AudioProcessorPool>(
                2, [](std::thread&, std::function<void()>) { return false; });
        auto block = MakeBlock(2);
        PipeVoice* v = o.Play(*block, 1, 0, 5000, 90);
        // The copy is taken before any render, so Expected mixes from the same starting state as
        // the engine.
        PipeVoice copy = *v;
        std::vector<float> stream(6, 0.0f), got;
        for (int frames : {100, 257, 1024, 3}) {
            auto e = Expected(copy, frames, UnitGain);
            stream.insert(stream.end(), e.begin(), e.end());
            auto out = Render(o.sound->ports[0], frames);
            got.insert(got.end(), out.begin(), out.end());
        }
        stream.resize(got.size());
        EXPECT_EQ(got, stream);
    }
}

TEST_F(RendererTest, FineTuneChangesTheMixFramesAndStaysContinuous)
{
    struct Case {
        int cents;
        int32_t step;
        int mixFrames;
    };
    // mixFrames is how many frames of voice mix a 1024-frame output block consumes at that fine
    // tune: more than 1024 above pitch, fewer below.
    for (const Case& c : {Case{200, 8026, 1148}, Case{-200, -7150, 912}}) {
        SCOPED_TRACE(c.cents);
        Organ o;
        SetFineTuneCents(c.cents);
        ASSERT_EQ(GetFineTunePitchDelta(), c.step);
        auto block = MakeBlock(3, true, 100);
        PipeVoice* v = o.Play(*block);
        PipeVoice copy = *v;
        ASSERT_EQ(o.sound->ports[0].fineTunePhase, 1024);
        Render(o.sound->ports[0], 1024);
        Expected(copy, c.mixFrames, UnitGain);
        // Mixing the copy for mixFrames frames must leave it byte-identical to the engine's voice,
        // which proves the engine advanced it by exactly that many frames.
        EXPECT_EQ(std::memcmp(&copy, v, sizeof(PipeVoice)), 0) << "voice mixed for other than "
                                                              << c.mixFrames << " frames";
        // The 100-frame sine has no jump at block edges: consecutive output
        // frames differ by at most about 2 pi / period of its amplitude.
        std::vector<float> out;
        for (int b = 0; b < 6; ++b) {
            auto piece = Render(o.sound->ports[0], 300);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        float amplitude = 0, largestStep = 0;
        // Only the left channel is scanned: every second sample, each compared with the left
        // sample one frame before.
        for (size_t i = 2; i < out.size(); i += 2) {
            amplitude = std::max(amplitude, std::fabs(out[i]));
            largestStep = std::max(largestStep, std::fabs(out[i] - out[i - 2]));
        }
        EXPECT_GT(amplitude, 0.05f);
        // A sine of amplitude A and period P changes by at most A·2π/P per frame. At +200 cents
        // the period shrinks to about 100/1.12 ≈ 89 frames, and the factor 1.3 covers that plus
        // resampling.
        EXPECT_LT(largestStep, amplitude * 2 * float(M_PI) / 100 * 1.3f);
    }
}

TEST_F(RendererTest, TrebleFilterClampAndPeaks)
{
    // The same voice rendered with filter lengths 1 and 2, across blocks.
    auto run = [](int length, int volume) {
        Organ o;
        g_orgConfig->SetHFFLen(length);
        o.sound->volume = volume;
        auto block = MakeBlock(3, true, 10);
        o.Play(*block);
        std::vector<float> out;
        for (int frames : {50, 77, 128}) {
            auto piece = Render(o.sound->ports[0], frames);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    };
    const auto plain = run(1, 100);
    const auto averaged = run(2, 100);
    float previous[2] = {0, 0};
    for (size_t i = 0; i < plain.size(); ++i) {
        // With length 2, each output is the mean of the current and the previous plain sample of
        // the same channel, starting from 0. This holds across the 50/77/128 block edges, so
        // filter state carries between calls.
        EXPECT_NEAR(averaged[i], (plain[i] + previous[i % 2]) / 2, 1e-6f) << i;
        previous[i % 2] = plain[i];
    }

    Organ o;
    o.sound->volume = 100000;
    auto block = MakeBlock(3, true, 10);
    o.Play(*block);
    // These 300 voices are taken but never linked into a group. peakVoices still counts them,
    // together with the played voice: 301.
    for (int i = 0; i < 300; ++i)
        o.sound->TakeVoice();
    auto out = Render(o.sound->ports[0], 256);
    // Volume 100000 drives the mix far past full scale, so the output is clamped to exactly ±1,
    // and both peak meters report 1.0.
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 1.0f);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -1.0f);
    EXPECT_EQ(o.sound->peakLeft.load(), 1.0f);
    EXPECT_EQ(o.sound->peakRight.load(), 1.0f);
    EXPECT_EQ(o.sound->peakVoices.load(), 301);
}

TEST_F(RendererTest, VoicesFadeEndAndFindAPort)
{
    // voiceLimit 400 with 300 in use: old releases fade, held voices do not,
    // young releases only near their end. Port 1 renders, so the clock
    // stays where the test puts it.
    {
        Organ o;
        o.sound->SetVoiceLimit(400);
        o.sound->ports[1].flags = SoundPort::Active;
        o.organ.RenderClock = 10000;
        auto longRelease = MakeBlock(3, true, 64, 4000);
        PipeVoice* oldRelease = o.Play(*longRelease, 1, 1, 0, 1, 2);
        longRelease->EnterPart(*oldRelease, longRelease->releases[0]);
        // With RenderClock at 10000, this release is 251 old against the young one's 100. Only the
        // older starts fading, at -(32768 >> 11) = -16 per step.
        oldRelease->startTime = 10000 - 251;
        PipeVoice* youngRelease = o.Play(*longRelease, 1, 1, 0, 1, 2);
        longRelease->EnterPart(*youngRelease, longRelease->releases[0]);
        youngRelease->startTime = 10000 - 100;
        PipeVoice* held = o.Play(*longRelease, 1, 1);
        held->startTime = 0;
        PipeVoice* nearEnd = o.Play(*longRelease, 1, 1, 0, 1, 2);
        longRelease->EnterPart(*nearEnd, longRelease->releases[0]);
        // Positions -10240 and -10244 lie on either side of where a young release counts as near
        // its end: the first fades, the second does not.
        nearEnd->position = -10240;
        nearEnd->startTime = 10000;
        PipeVoice* notYet = o.Play(*longRelease, 1, 1, 0, 1, 2);
        longRelease->EnterPart(*notYet, longRelease->releases[0]);
        notYet->position = -10244;
        notYet->startTime = 10000;
        // A release as a key up starts it, fading in from 0 while the key's
        // voice fades out, whose part is short enough to start near its end:
        // it rises to its level and fades from there, instead of falling
        // silent before it is heard.
        PipeVoice* rising = o.Play(*longRelease, 1, 1, 0, 1, 2);
        longRelease->EnterPart(*rising, longRelease->releases[0]);
        rising->position = -10000;
        rising->startTime = 10000;
        rising->gain = 0;
        rising->gainTarget = 32768;
        rising->gainStep = 32;
        // Taking pool voices up to 300 of the limit of 400 creates the pressure that triggers
        // fading.
        while (o.sound->voicesInUse < 300)
            o.sound->TakeVoice();
        Render(o.sound->ports[1], 2); // one envelope step
        EXPECT_LT(oldRelease->gainStep, 0);
        EXPECT_EQ(oldRelease->gainStep, -(32768 >> 11));
        EXPECT_GE(youngRelease->gainStep, 0);
        EXPECT_GE(held->gainStep, 0);
        EXPECT_LT(nearEnd->gainStep, 0);
        EXPECT_GE(notYet->gainStep, 0);
        // One step from gain 0 with step 32 gives 32. The fade step of -16 waits in nextGainStep
        // until the level is reached.
        EXPECT_EQ(rising->gain, 32);
        EXPECT_EQ(rising->gainStep, 32);
        EXPECT_EQ(rising->nextGainStep, -(32768 >> 11));
        // 1023 more steps reach the level, the next falls from it.
        Render(o.sound->ports[1], 2 * 1024);
        // 2048 frames are 1024 steps. 32 + 1023·32 = 32768 reaches the target, and the last step
        // falls by 16 to 32752.
        EXPECT_EQ(rising->gain, 32768 - (32768 >> 11));
        EXPECT_EQ(rising->gainStep, -(32768 >> 11));
    }

    // Keys down and up through the stop: every voice comes back, whichever
    // port renders it; a voice of a port that is not open sounds on the main.
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled" : "inline");
        Organ o;
        o.sound->multiThread = pooled;
        o.sound->ports[1].flags = SoundPort::Active;
        OrgManual& manual = o.organ.Manuals[1];
        // Port 2 is not open, so these voices sound on the main port 0, and port 1's render stays
        // silent.
        manual.outPort = 2; // not open
        OrgStop stop;
        stop.WindchestGroup = 2;
        stop.voiceSlot.assign(4, nullptr);
        stop.soundingMark.assign(4, 0);
        auto block = PipeSamplePtr(MakeSustainedTestSample());
        {
            MidiLock lock;
            for (int p = 0; p < 4; ++p)
                block->PlayPipe(100, p, stop, manual);
        }
        ASSERT_EQ(o.sound->voicesInUse, 4);
        float loudest = 0;
        for (float x : Render(o.sound->ports[1], 256))
            EXPECT_EQ(x, 0.0f); // not port 1's voices
        for (float x : Render(o.sound->ports[0], 256))
            loudest = std::max(loudest, std::fabs(x));
        EXPECT_GT(loudest, 0.0f);
        {
            MidiLock lock;
            for (int p = 0; p < 4; ++p)
                block->PlayPipe(0, p, stop, manual);
        }
        // At most 100 blocks are given for the releases to end. Then the group list must be empty
        // and every stop slot cleared.
        for (int b = 0; b < 100 && o.sound->voicesInUse > 0; ++b)
            Render(o.sound->ports[0], 1024);
        EXPECT_EQ(o.sound->voicesInUse, 0);
        EXPECT_EQ(o.sound->groupVoices[2].load(), nullptr);
        for (PipeVoice* slot : stop.voiceSlot)
            EXPECT_EQ(slot, nullptr);
    }
}

TEST_F(RendererTest, ExtremeSettingsStayInsideTheBuffers)
{
    for (bool pooled : {false, true}) {
        SCOPED_TRACE(pooled ? "pooled" : "inline");
        Organ o;
        o.sound->multiThread = pooled;
        o.sound->internalReverb = true;
        // Together with filter length 1000, +200 cents, six full-depth tremulants on group 1, and
        // all four formats an octave up, this pushes every buffer toward its limit.
        o.sound->ports[0].reverb.SetRoomSize(5.0f); // EchoRoom 500
        g_orgConfig->SetHFFLen(1000);
        SetFineTuneCents(200);
        OrgWindchest& chest = *o.organ.Windchests[1];
        chest.NumberOfTremulants = 6;
        for (int t = 0; t < 6; ++t) {
            auto tremulant = std::make_unique<OrgTremulant>();
            tremulant->TuneModDepth = 100;
            tremulant->StartRate = 1;
            tremulant->Period = 150;
            tremulant->state = OrgDrawstop::StateOn;
            o.organ.Tremulants.push_back(std::move(tremulant));
            // Each windchest tremulant entry is an index into the organ's Tremulants list.
            chest.Tremulants[t] = static_cast<int16_t>(t);
        }
        std::vector<PipeSamplePtr> blocks;
        for (int format = 0; format < 4; ++format) {
            blocks.push_back(MakeBlock(format));
            o.Play(*blocks.back(), 1, 0, CentsToPitchDelta(1200), 50);
        }
        for (int b = 0; b < 12; ++b) {
            auto out = Render(o.sound->ports[0], b == 11 ? 2048 : 1024);
            for (float x : out)
                ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 1.0f);
            if (b == 11) {
                float tail = 0;
                // Samples from index 2048 on are frames 1024 to 2047. A nonzero tail shows a
                // 2048-frame call renders its second half too.
                for (size_t i = 2048; i < out.size(); ++i)
                    tail = std::max(tail, std::fabs(out[i]));
                EXPECT_GT(tail, 0.0f) << "second half of a 2048-frame call";
            }
        }
    }

    // A stored filter length of 1000 acts as 128.
    auto run = [](int length) {
        Organ o;
        g_orgConfig->SetHFFLen(length);
        auto block = MakeBlock(1, true, 30);
        o.Play(*block);
        std::vector<float> out;
        for (int b = 0; b < 3; ++b) {
            auto piece = Render(o.sound->ports[0], 100);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    };
    // The outputs are identical, so lengths above 128 are clamped to 128.
    EXPECT_EQ(run(1000), run(128));
}

} // namespace
