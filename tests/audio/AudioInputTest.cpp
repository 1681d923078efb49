// The period detector and the frequency measurement, fed with synthetic bytes;
// the capture device list and the capture's life over a fake ALSA.
#include "audio/AudioInput.h"

#include "FakeAlsa.h"
#include "ToneBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

int Recorded(const AudioInput& input)
{
    int n = 0;
    for (int32_t p : input.Periods())
        n += p != 0 ? 1 : 0;
    return n;
}

TEST(AudioInput, ToneRecordsItsPeriodFromTheThirdCrossing)
{
    AudioInput input;
    input.StartCollecting();
    const std::vector<uint8_t> tone = Tone(25, 4);
    // The first crossing lies at the start of each period (sample 0 of the next one).
    input.AnalyseSamples(tone.data(), 25 * 2 + 1);
    EXPECT_EQ(Recorded(input), 0) << "two crossings: no period yet";
    input.AnalyseSamples(tone.data() + 51, 25);
    EXPECT_EQ(Recorded(input), 1);
    EXPECT_EQ(input.Periods()[0], 25);
}

TEST(AudioInput, PeriodsAreDroppedUntilCollecting)
{
    AudioInput input;
    const std::vector<uint8_t> tone = Tone(25, 10);
    input.AnalyseSamples(tone.data(), static_cast<int>(tone.size()));
    EXPECT_EQ(Recorded(input), 0);
    EXPECT_EQ(input.MeasureFrequency(), 0.0f);
}

TEST(AudioInput, MeasuresTheMedianSmoothedOverFourAnswers)
{
    AudioInput input;
    input.StartCollecting();
    const std::vector<uint8_t> tone = Tone(25, 40);
    // Fewer than 16 periods: no measurement, and the history stays empty.
    input.AnalyseSamples(tone.data(), 25 * 10);
    EXPECT_EQ(input.MeasureFrequency(), 0.0f);
    input.AnalyseSamples(tone.data() + 250, static_cast<int>(tone.size()) - 250);
    EXPECT_EQ(Recorded(input), 31);
    const float f = 11025.0f / 25.0f;
    // The answers since the history was cleared are averaged, never zeros
    // in their place.
    for (int answer = 1; answer <= 5; ++answer) {
        input.AnalyseSamples(tone.data(), 25);
        EXPECT_FLOAT_EQ(input.MeasureFrequency(), f) << answer;
    }
    EXPECT_FLOAT_EQ(f, 441.0f);
    EXPECT_EQ(input.MeasureFrequency(), 0.0f) << "no new period since the last answer";
    input.ClearHistory();
    input.AnalyseSamples(tone.data(), 25);
    EXPECT_FLOAT_EQ(input.MeasureFrequency(), f);
}

TEST(AudioInput, SteeperCrossingTakesOverAsReference)
{
    AudioInput input;
    input.StartCollecting();
    const std::vector<uint8_t> soft = Tone(25, 6, 20.0);
    input.AnalyseSamples(soft.data(), static_cast<int>(soft.size()));
    const int before = Recorded(input);
    EXPECT_GT(before, 0);
    // A loud tone: its first crossing is the new reference, the soft ones
    // after it are too flat and the grouping starts again.
    const std::vector<uint8_t> loud = Tone(25, 2, 120.0);
    input.AnalyseSamples(loud.data(), 26);
    input.AnalyseSamples(soft.data() + 1, 25 * 3);
    EXPECT_EQ(Recorded(input), before) << "flat crossings are ignored after a steep one";
    // The ignored crossings lengthened the interval that opens the next group,
    // so the loud tone is measured only once a tenth interval has restarted it.
    const std::vector<uint8_t> longer = Tone(25, 16, 120.0);
    input.AnalyseSamples(longer.data(), static_cast<int>(longer.size()));
    EXPECT_GT(Recorded(input), before);
    EXPECT_EQ(input.Periods()[input.RingIndex() - 1], 25);
}

TEST(AudioInput, TenFlatCrossingsForgetTheReference)
{
    AudioInput input;
    input.StartCollecting();
    const std::vector<uint8_t> loud = Tone(25, 1, 120.0);
    const std::vector<uint8_t> soft = Tone(25, 20, 20.0);
    input.AnalyseSamples(loud.data(), 25);
    input.AnalyseSamples(soft.data(), 25 * 9);
    EXPECT_EQ(Recorded(input), 0);
    // The tenth flat crossing restarts the detector; the soft tone then
    // becomes the reference and is measured again.
    input.AnalyseSamples(soft.data(), 25 * 4 + 1);
    EXPECT_GT(Recorded(input), 0);
    EXPECT_EQ(input.Periods()[0], 25);
}

TEST(AudioInput, TwoCrossingsPerPeriodRecordTheirSum)
{
    // Per period of 40: a crossing, 10 samples, another crossing of the same
    // rise, 30 samples. The intervals differ by 20, so each period is one group.
    std::vector<uint8_t> wave;
    for (int p = 0; p < 8; ++p) {
        for (int i = 0; i < 10; ++i)
            wave.push_back(i < 5 ? 200 : 60);
        for (int i = 0; i < 30; ++i)
            wave.push_back(i < 15 ? 200 : 60);
    }
    AudioInput input;
    input.StartCollecting();
    input.AnalyseSamples(wave.data(), static_cast<int>(wave.size()));
    ASSERT_GT(Recorded(input), 0);
    for (int32_t period : input.Periods()) {
        if (period != 0) {
            EXPECT_EQ(period, 40);
        }
    }
}

TEST(AudioInput, IntervalsThatNeverMatchRestartTheGrouping)
{
    // Intervals growing by 10: none matches the one that opened the group.
    std::vector<uint8_t> wave;
    for (int n = 10; n < 300; n += 10)
        for (int i = 0; i < n; ++i)
            wave.push_back(i == 0 ? 200 : 60);
    AudioInput input;
    input.StartCollecting();
    input.AnalyseSamples(wave.data(), static_cast<int>(wave.size()));
    EXPECT_EQ(Recorded(input), 0);
    // The detector still works afterwards, once ten flat crossings have made
    // it forget the spikes' steep rise.
    const std::vector<uint8_t> tone = Tone(25, 20);
    input.AnalyseSamples(tone.data(), static_cast<int>(tone.size()));
    EXPECT_GT(Recorded(input), 0);
}

TEST(AudioInput, ListsCaptureDevicesByDescription)
{
    FakeAlsa alsa;
    alsa.Add("hw:CARD=PCH,DEV=0").description = "HDA Intel PCH\nALC892 Analog";
    alsa.Add("front:CARD=PCH,DEV=0").ioid = "Output";
    alsa.Add("default");
    FakeAlsaDevice& usb = alsa.Add("dsnoop:CARD=Mic");
    usb.ioid = "Input";
    usb.description = "USB Mic";
    alsa.Add("plughw:CARD=Mic").description = "usb MIC";
    FakeAlsaDevice& line = alsa.Add("hw:CARD=Line");
    line.ioid = "Input";
    line.description.reset();

    AudioInput input;
    ASSERT_EQ(input.ListDevices(), 4);
    const char* const names[] = {"HDA Intel PCH, ALC892 Analog", "USB Mic", "usb MIC", "hw:CARD=Line"};
    const int ids[] = {0, 3, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(input.GetDeviceName(i), names[i]);
        EXPECT_EQ(input.GetDeviceId(i), ids[i]);
    }
    EXPECT_EQ(input.GetDeviceName(-1), "");
    EXPECT_EQ(input.GetDeviceName(4), "");
    EXPECT_EQ(input.GetDeviceId(-1), 0);
    EXPECT_EQ(input.GetDeviceId(4), 0);

    EXPECT_EQ(input.FindDevice("usb mic"), 4) << "the last of equal names wins";
    EXPECT_EQ(input.FindDevice("hda intel pch, ALC892 ANALOG"), 0);
    EXPECT_EQ(input.FindDevice("USB"), -1);
    EXPECT_EQ(input.FindDevice(""), -1);

    // The list is read once per object.
    alsa.Add("hw:CARD=New").ioid = "Input";
    EXPECT_EQ(input.ListDevices(), 4);
    AudioInput fresh;
    EXPECT_EQ(fresh.ListDevices(), 5);
}

TEST(AudioInput, LooksAgainWhileNoDeviceQualifies)
{
    FakeAlsa alsa;
    alsa.Add("front").ioid = "Output";
    AudioInput input;
    EXPECT_EQ(input.ListDevices(), 0);
    EXPECT_FALSE(input.Open(0));
    alsa.Add("mic").ioid = "Input";
    EXPECT_EQ(input.FindDevice("FAKE MIC"), 1);
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(AudioInputThreads, ReopeningAndClosingKeepTheRing)
{
    FakeAlsa alsa;
    alsa.Add("tone").captured = Tone(25, 40);
    alsa.Add("quiet");
    AudioInput input;
    input.Close();
    EXPECT_TRUE(alsa.Record().captureOpens.empty());

    const int tone = input.FindDevice("Fake tone");
    ASSERT_TRUE(input.Open(tone));
    EXPECT_TRUE(input.IsOpen());
    input.StartCollecting();
    ASSERT_TRUE(WaitFor([&] { return input.MeasureFrequency() == 441.0f; }));
    FakeAlsaRecord record = alsa.Record();
    EXPECT_EQ(record.captureRate, 11025u);
    EXPECT_EQ(record.capturePeriod, 1024u);

    // Opening another device closes the first; silence adds no period.
    ASSERT_TRUE(input.Open(input.FindDevice("Fake quiet")));
    record = alsa.Record();
    EXPECT_EQ(record.captureOpens, (std::vector<std::string>{"tone", "quiet"}));
    EXPECT_EQ(record.liveCaptures, 1);
    EXPECT_EQ(record.captureDrops, 1);
    const auto ring = input.Periods();
    const int index = input.RingIndex();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    input.Close();
    record = alsa.Record();
    EXPECT_EQ(record.liveCaptures, 0);
    EXPECT_EQ(record.captureDrops, 2);
    EXPECT_FALSE(input.IsOpen());
    input.Close();
    EXPECT_EQ(alsa.Record().captureDrops, 2) << "closing a closed input does nothing";
    EXPECT_EQ(input.Periods(), ring);
    EXPECT_EQ(input.RingIndex(), index);

    // The kept ring measures at once, the fresh history taking the first
    // answer alone.
    ASSERT_TRUE(input.Open(tone));
    float first = 0.0f;
    ASSERT_TRUE(WaitFor([&] { return (first = input.MeasureFrequency()) > 0.0f; }));
    EXPECT_FLOAT_EQ(first, 441.0f);

    // A device that will not open leaves the input closed.
    alsa.Change([](std::vector<FakeAlsaDevice>& devices) { devices[0].captureFails = true; });
    EXPECT_FALSE(input.Open(tone));
    EXPECT_FALSE(input.IsOpen());
    EXPECT_EQ(alsa.Record().liveCaptures, 0);
    EXPECT_FALSE(input.Open(12345)) << "no such device";
}

} // namespace
