// Capture on real libasound, with no sound card: the test's own ALSA
// configuration defines a file PCM over the null device whose input is a raw
// 8-bit 11025 Hz mono tone the test writes.
#include "audio/AlsaTestConfig.h"
#include "audio/AudioInput.h"
#include "audio/ToneBytes.h"
#include "platform/AlsaCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kCaptureDesc = "Pelmora test capture";

class AudioInputAlsaThreads : public AlsaTestConfig {
protected:
    void SetUp() override
    {
        // Long enough that the reader, which the null device never paces, is
        // still in the file while the measurement is asked for.
        tone_ = Tone(25, 40000);
        InstallFileCapture("pelmora_capture", kCaptureDesc,
                           std::string(tone_.begin(), tone_.end()));
    }

    std::vector<uint8_t> tone_;
};

TEST_F(AudioInputAlsaThreads, TheFileDeviceDeliversItsBytesInWholeChunks)
{
    std::mutex mutex;
    std::vector<int> sizes;
    std::vector<uint8_t> bytes;
    AlsaCapture capture;
    ASSERT_TRUE(capture.Open("pelmora_capture", 11025, 1024, [&](const uint8_t* samples, int count) {
        std::lock_guard<std::mutex> lock(mutex);
        sizes.push_back(count);
        if (bytes.size() < 4 * 1024)
            bytes.insert(bytes.end(), samples, samples + count);
    }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (sizes.size() >= 4 || std::chrono::steady_clock::now() > end)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    capture.Close();
    ASSERT_GE(sizes.size(), 4u);
    for (int size : sizes)
        EXPECT_EQ(size, 1024);
    ASSERT_GE(bytes.size(), 4096u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4096, tone_.begin()));
}

TEST_F(AudioInputAlsaThreads, AudioInputListsOpensAndMeasuresTheTone)
{
    AudioInput input;
    ASSERT_EQ(input.ListDevices(), 1);
    EXPECT_EQ(input.GetDeviceName(0), kCaptureDesc);
    const int id = input.FindDevice("PELMORA test CAPTURE");
    ASSERT_EQ(id, input.GetDeviceId(0));
    ASSERT_TRUE(input.Open(id));
    input.StartCollecting();
    float f = 0.0f;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((f = input.MeasureFrequency()) != 441.0f && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    input.Close();
    EXPECT_EQ(f, 441.0f);
}

} // namespace
