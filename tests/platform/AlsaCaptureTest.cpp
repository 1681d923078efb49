// The capture thread over a fake device that hands out odd-sized pieces.
#include "platform/AlsaCapture.h"

#include "audio/FakeAlsa.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Gathers what the capture thread hands to its sink: the sink and the test thread touch sizes_ and
// bytes_ only under mutex_.
class AlsaCaptureThreads : public testing::Test {
protected:
    AlsaCapture::Sink Collect()
    {
        // Runs on the capture thread for each chunk. Every size is recorded, but bytes are kept
        // only while fewer than 6 KiB are held, so the byte check stays bounded however long the
        // thread runs.
        return [this](const uint8_t* samples, int count) {
            std::lock_guard<std::mutex> lock(mutex_);
            sizes_.push_back(count);
            if (bytes_.size() < 6 * 1024)
                bytes_.insert(bytes_.end(), samples, samples + count);
        };
    }
    size_t Chunks()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sizes_.size();
    }

    std::mutex mutex_;
    std::vector<int> sizes_;
    std::vector<uint8_t> bytes_;
};

TEST_F(AlsaCaptureThreads, HandsOutWholeChunksInOrderUntilClosed)
{
    FakeAlsa alsa;
    // A 3001-byte ramp with period 251 does not line up with 1024-byte chunks, so a lost or
    // repeated piece would shift the pattern and fail the byte check below.
    std::vector<uint8_t> ramp(3001);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i % 251);
    alsa.Add("mic").captured = ramp;

    AlsaCapture capture;
    ASSERT_TRUE(capture.Open("mic", 11025, 1024, Collect()));
    // Waits for at least six chunks, polling every millisecond, but gives up after ten seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Chunks() < 6 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    capture.Close();
    EXPECT_FALSE(capture.IsOpen());
    const FakeAlsaRecord record = alsa.Record();
    // After Close no capture may still be live, and the device must have been dropped exactly
    // once.
    EXPECT_EQ(record.liveCaptures, 0);
    EXPECT_EQ(record.captureDrops, 1);

    std::lock_guard<std::mutex> lock(mutex_);
    ASSERT_GE(sizes_.size(), 6u);
    for (int size : sizes_)
        EXPECT_EQ(size, 1024);
    // The device's pieces of 300 frames arrive joined, nothing lost or repeated.
    for (size_t i = 0; i < bytes_.size(); ++i)
        ASSERT_EQ(bytes_[i], ramp[i % ramp.size()]) << "byte " << i;
    const size_t chunks = sizes_.size();
    // Lets go of the lock so that a late sink call could still land during the 10 ms wait. It is
    // locked again before the lock_guard releases it at the end of scope.
    mutex_.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mutex_.lock();
    EXPECT_EQ(sizes_.size(), chunks) << "no chunk after Close";
}

// A device set to fail and an unknown name both refuse to open. Close on a capture that never
// opened drops nothing and delivers no chunk.
TEST_F(AlsaCaptureThreads, ADeviceThatWillNotOpenLeavesItClosed)
{
    FakeAlsa alsa;
    alsa.Add("broken").captureFails = true;
    AlsaCapture capture;
    EXPECT_FALSE(capture.Open("broken", 11025, 1024, Collect()));
    EXPECT_FALSE(capture.Open("missing", 11025, 1024, Collect()));
    EXPECT_FALSE(capture.IsOpen());
    capture.Close();
    EXPECT_EQ(alsa.Record().captureDrops, 0);
    EXPECT_EQ(Chunks(), 0u);
}

} // namespace
