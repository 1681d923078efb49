#include "sound/ReverbModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <memory>
#include <vector>

namespace {

// The model is large; tests keep it on the heap as the ports do.
std::unique_ptr<ReverbModel> MakeReverb()
{
    return std::make_unique<ReverbModel>();
}

struct Output {
    std::vector<float> left, right;
};

// Runs `frames` frames of (left, right) input through ProcessSample, with an
// impulse of (impulseLeft, impulseRight) on frame 0.
Output RunFrames(ReverbModel& reverb, int frames, float impulseLeft, float impulseRight,
           float steadyLeft = 0.0f, float steadyRight = 0.0f)
{
    Output out;
    out.left.resize(static_cast<size_t>(frames));
    out.right.resize(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        const float l = steadyLeft + (k == 0 ? impulseLeft : 0.0f);
        const float r = steadyRight + (k == 0 ? impulseRight : 0.0f);
        reverb.ProcessSample(l, r, &out.left[static_cast<size_t>(k)], &out.right[static_cast<size_t>(k)]);
    }
    return out;
}

int FirstNonZero(const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

// The five settings as the port opening applies them (percent x 0.01).
void ApplySettings(ReverbModel& reverb, int dry, int wet, int width, int room, int damp)
{
    reverb.SetDry(dry * 0.01f);
    reverb.SetWet(wet * 0.01f);
    reverb.SetWidth(width * 0.01f);
    reverb.SetRoomSize(room * 0.01f);
    reverb.SetDamp(damp * 0.01f);
}

struct Scaled {
    float dry, wet, width, roomSize, damp;
};

void ExpectScaled(const ReverbModel& reverb, const Scaled& s)
{
    EXPECT_FLOAT_EQ(reverb.GetDry(), s.dry);
    EXPECT_FLOAT_EQ(reverb.GetWet(), s.wet);
    EXPECT_FLOAT_EQ(reverb.GetWidth(), s.width);
    EXPECT_FLOAT_EQ(reverb.GetRoomSize(), s.roomSize);
    EXPECT_FLOAT_EQ(reverb.GetDamp(), s.damp);
    EXPECT_FLOAT_EQ(reverb.GetWetMain(), s.wet * (1.0f + s.width) / 2.0f);
    EXPECT_FLOAT_EQ(reverb.GetWetCross(), s.wet * (1.0f - s.width) / 2.0f);
}

TEST(ReverbModel, SettersScaleAndClampTheirParameters)
{
    auto reverb = MakeReverb();
    // As built.
    ExpectScaled(*reverb, {0.0f, 1.0f, 1.0f, 0.84f, 0.2f});

    const struct {
        int dry, wet, width, room, damp;
        Scaled expected;
    } cases[] = {
        {33, 33, 100, 50, 50, {0.66f, 0.99f, 1.0f, 0.84f, 0.2f}}, // the settings' defaults
        {0, 0, 0, 0, 0, {0.0f, 0.0f, 0.0f, 0.7f, 0.0f}},
        {100, 100, 50, 100, 100, {2.0f, 3.0f, 0.5f, 0.98f, 0.4f}},
        // Stored settings beyond their range: a room of 500 would make the
        // combs' feedback 2.1 and the tail grow to infinity.
        {500, 300, 200, 500, 250, {2.0f, 3.0f, 1.0f, 0.98f, 0.4f}},
        {-20, -1, -100, -50, -5, {0.0f, 0.0f, 0.0f, 0.7f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "settings " << c.dry << " " << c.wet << " " << c.width
                                        << " " << c.room << " " << c.damp);
        ApplySettings(*reverb, c.dry, c.wet, c.width, c.room, c.damp);
        ExpectScaled(*reverb, c.expected);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ApplySettings(*reverb, 50, 50, 50, 50, 50);
    reverb->SetDry(nan);
    reverb->SetWet(nan);
    reverb->SetWidth(nan);
    reverb->SetRoomSize(nan);
    reverb->SetDamp(nan);
    ExpectScaled(*reverb, {0.0f, 0.0f, 0.0f, 0.7f, 0.0f});
}

TEST(ReverbModel, ALeftImpulseReachesEachBankAfterItsFirstComb)
{
    auto reverb = MakeReverb(); // dry 0, width 1: each output hears only its own bank
    const Output out = RunFrames(*reverb, 1200, 1.0f, 0.0f);
    EXPECT_EQ(FirstNonZero(out.left), 1116);
    EXPECT_EQ(FirstNonZero(out.right), 1139);
}

TEST(ReverbModel, TailDecaysToExactZeroWithoutDenormals)
{
    auto reverb = MakeReverb();
    // The smallest room, so that the tail ends soon. Wet 0.99 scales tiny
    // tail values below the smallest normal float: the output must flush
    // them as the delay lines do.
    ApplySettings(*reverb, 33, 33, 100, 0, 50);
    constexpr int frames = 450000;
    const Output out = RunFrames(*reverb, frames, 1.0f, -0.5f);
    int lastNonZero = -1;
    for (int k = 0; k < frames; ++k) {
        for (float v : {out.left[static_cast<size_t>(k)], out.right[static_cast<size_t>(k)]}) {
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << "frame " << k;
            if (v != 0.0f)
                lastNonZero = k;
        }
    }
    EXPECT_GT(lastNonZero, 44100); // there was a tail
    EXPECT_LT(lastNonZero, frames - 44100) << "the tail never ended";
}

TEST(ReverbModel, MixOfDryAndWetFollowsTheSettings)
{
    const struct {
        const char* name;
        int dry, wet, width;
        float inLeft, inRight;
    } cases[] = {
        {"dry and wet off", 0, 0, 100, 0.8f, -0.3f},
        {"wet off", 50, 0, 100, 0.8f, -0.3f},
        {"width 0, dry off", 0, 100, 0, 0.8f, -0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reverb = MakeReverb();
        ApplySettings(*reverb, c.dry, c.wet, c.width, 50, 50);
        // A steady signal so that the tails overlap the input.
        const Output out = RunFrames(*reverb, 5000, 0.0f, 0.0f, c.inLeft, c.inRight);
        const float dry = reverb->GetDry();
        bool sawWet = false;
        for (size_t k = 0; k < out.left.size(); ++k) {
            if (c.wet == 0) {
                ASSERT_EQ(out.left[k], c.inLeft * dry) << k;
                ASSERT_EQ(out.right[k], c.inRight * dry) << k;
            } else {
                ASSERT_EQ(out.left[k], out.right[k]) << k;
                sawWet = sawWet || out.left[k] != 0.0f;
            }
        }
        EXPECT_EQ(sawWet, c.wet != 0);
    }
}

TEST(ReverbModel, ProcessingABlockEqualsFrameByFrame)
{
    auto byFrame = MakeReverb();
    auto byBlock = MakeReverb();
    ApplySettings(*byFrame, 20, 70, 40, 90, 30);
    ApplySettings(*byBlock, 20, 70, 40, 90, 30);
    constexpr int frames = 3000;
    std::vector<float> left(frames), right(frames);
    for (int k = 0; k < frames; ++k) {
        left[static_cast<size_t>(k)] = std::sin(k * 0.05f) * 0.5f;
        right[static_cast<size_t>(k)] = (k % 97 == 0) ? 0.9f : 0.0f;
    }
    std::vector<float> expectLeft(frames), expectRight(frames);
    for (size_t k = 0; k < frames; ++k)
        byFrame->ProcessSample(left[k], right[k], &expectLeft[k], &expectRight[k]);
    // In place, in two uneven pieces, as a renderer reusing its buffers does.
    byBlock->Process(left.data(), right.data(), left.data(), right.data(), 1024);
    byBlock->Process(left.data() + 1024, right.data() + 1024, left.data() + 1024,
                     right.data() + 1024, frames - 1024);
    EXPECT_EQ(left, expectLeft);
    EXPECT_EQ(right, expectRight);
}

TEST(ReverbModel, BadInputOrSettingsNeverGiveNaNOrEndlessGrowth)
{
    auto reverb = MakeReverb();
    // A room stored as 500 and everything else at its top.
    ApplySettings(*reverb, 100, 100, 0, 500, 0);
    const Output loud = RunFrames(*reverb, 30000, 0.0f, 0.0f, 1.0f, 1.0f);
    for (size_t k = 0; k < loud.left.size(); ++k) {
        ASSERT_TRUE(std::isfinite(loud.left[k])) << k;
        ASSERT_LT(std::fabs(loud.left[k]), 1000.0f) << k;
    }

    // A NaN or infinite frame in: no NaN out, and the delay lines are not
    // poisoned for the rest of the port's life.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float l = 0.0f, r = 0.0f;
    reverb->ProcessSample(nan, 0.5f, &l, &r);
    EXPECT_FALSE(std::isnan(l));
    EXPECT_FALSE(std::isnan(r));
    reverb->ProcessSample(inf, -inf, &l, &r);
    EXPECT_FALSE(std::isnan(l));
    EXPECT_FALSE(std::isnan(r));
    const Output after = RunFrames(*reverb, 5000, 0.0f, 0.0f, 0.5f, 0.5f);
    for (size_t k = 0; k < after.left.size(); ++k) {
        ASSERT_TRUE(std::isfinite(after.left[k])) << k;
        ASSERT_TRUE(std::isfinite(after.right[k])) << k;
    }
}

// The reverb dialog moves the settings while the port's thread renders.
TEST(ReverbModelThreads, SettingsMoveWhileAPortRenders)
{
    auto reverb = MakeReverb();
    std::atomic<bool> done{false};
    std::thread dialog([&] {
        for (int i = 0; !done.load(std::memory_order_acquire); i = (i + 7) % 600)
            ApplySettings(*reverb, i % 101, (i * 3) % 101, i % 101, i - 50, (i * 5) % 101);
    });
    std::vector<float> left(256), right(256);
    bool finite = true;
    for (int block = 0; block < 200; ++block) {
        for (size_t k = 0; k < left.size(); ++k) {
            left[k] = (k % 64 == 0) ? 0.9f : 0.0f;
            right[k] = -left[k];
        }
        reverb->Process(left.data(), right.data(), left.data(), right.data(), 256);
        for (size_t k = 0; k < left.size(); ++k)
            finite = finite && std::isfinite(left[k]) && std::isfinite(right[k]);
    }
    done.store(true, std::memory_order_release);
    dialog.join();
    EXPECT_TRUE(finite);
}

} // namespace
