// The measures the heard tests take of recorded sound, on tones whose level
// and pitch are known.
#include "support/HeardSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Rate = 44100.0;

// `seconds` of a tone at `hz` with the given harmonic amplitudes.
std::vector<double> Tone(double hz, std::vector<double> harmonics, double seconds = 0.4)
{
    std::vector<double> x(size_t(seconds * Rate));
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t h = 0; h < harmonics.size(); ++h)
            x[i] += harmonics[h] * std::sin(2 * M_PI * hz * double(h + 1) * double(i) / Rate);
    return x;
}

TEST(HeardSound, PitchOfTonesOfEveryKindIsFoundWithinATenthOfACent)
{
    struct Case {
        const char* what;
        double hz;
        std::vector<double> harmonics;
    };
    const Case cases[] = {
        {"a sine off the sample grid", 65.406, {0.3}},
        {"a stopped pipe: strong third harmonic", 63.5, {0.3, 0.01, 0.1}},
        {"a reed: the third stronger than the first", 130.81, {0.1, 0.16, 0.2, 0.17}},
        {"a high flute", 1046.5, {0.2, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double hz = PitchHz(Tone(c.hz, c.harmonics), Rate, 40.0, 2000.0);
        EXPECT_NEAR(CentsBetween(hz, c.hz), 0.0, 0.1) << hz;
    }
}

// One piece of three off the steady tone (here 30 cents sharp, as when the
// recorder lost frames or caught a change) leaves the median's pitch alone;
// silence has none.
TEST(HeardSound, APieceOffTheSteadyToneDoesNotMoveItsPitch)
{
    const double hz = 220.0;
    const std::vector<double> harmonics{1.0, 0.5, 0.25};
    std::vector<double> x = Tone(hz * std::pow(2.0, 30.0 / 1200.0), harmonics);
    const std::vector<double> steady = Tone(hz, harmonics, 0.8);
    x.insert(x.end(), steady.begin(), steady.end());
    EXPECT_GT(std::fabs(CentsBetween(PitchHz(x, Rate, 150.0, 300.0), hz)), 2.0)
        << "measured as a whole, the piece pulls the pitch";
    EXPECT_NEAR(CentsBetween(SteadyPitchHz(x, Rate, 150.0, 300.0), hz), 0.0, 0.1);
    EXPECT_EQ(SteadyPitchHz(std::vector<double>(x.size(), 0.0), Rate, 150.0, 300.0), 0.0);
}

TEST(HeardSound, NothingRepeatingHasNoPitch)
{
    EXPECT_EQ(PitchHz(std::vector<double>(17640, 0.0), Rate, 40.0, 400.0), 0.0);
    std::vector<double> noise(17640);
    unsigned seed = 1;
    for (double& v : noise) {
        seed = seed * 1103515245u + 12345u;
        v = double(seed >> 16) / 65536.0 - 0.5;
    }
    EXPECT_EQ(PitchHz(noise, Rate, 40.0, 400.0), 0.0);
    // Too short for the lowest pitch asked for.
    EXPECT_EQ(PitchHz(Tone(65.4, {0.3}, 0.05), Rate, 40.0, 400.0), 0.0);
}

TEST(HeardSound, LevelsInDecibelsOfFullScale)
{
    EXPECT_NEAR(RmsDb(Tone(440.0, {1.0}, 1.0)), -3.01, 0.01);
    EXPECT_NEAR(PeakDb(Tone(440.0, {0.5}, 1.0)), -6.02, 0.01);
    EXPECT_NEAR(RmsDb(Tone(440.0, {0.5}, 1.0)) - RmsDb(Tone(440.0, {1.0}, 1.0)), -6.02, 0.01);
    EXPECT_EQ(RmsDb(std::vector<double>(100, 0.0)), SilenceDb);
    EXPECT_EQ(PeakDb({}), SilenceDb);
    EXPECT_NEAR(CentsBetween(880.0, 440.0), 1200.0, 1e-9);
}

} // namespace
