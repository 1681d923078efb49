// The period detector and the frequency measurement, fed with synthetic bytes.
#include "audio/AudioInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// `periods` periods of a sine of `period` samples around the zero line 128.
std::vector<uint8_t> Tone(int period, int periods, double amplitude = 100.0)
{
    std::vector<uint8_t> samples;
    for (int i = 0; i < period * periods; ++i)
        samples.push_back(static_cast<uint8_t>(
            std::lround(128.0 + amplitude * std::sin(2.0 * M_PI * (i + 0.5) / period))));
    return samples;
}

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
    const float expected[] = {f / 4, f * 2 / 4, f * 3 / 4, f, f};
    for (float e : expected) {
        input.AnalyseSamples(tone.data(), 25);
        EXPECT_FLOAT_EQ(input.MeasureFrequency(), e);
    }
    EXPECT_FLOAT_EQ(f, 441.0f);
    EXPECT_EQ(input.MeasureFrequency(), 0.0f) << "no new period since the last answer";
    input.ClearHistory();
    input.AnalyseSamples(tone.data(), 25);
    EXPECT_FLOAT_EQ(input.MeasureFrequency(), f / 4);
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
    for (int32_t period : input.Periods())
        if (period != 0)
            EXPECT_EQ(period, 40);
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

} // namespace
