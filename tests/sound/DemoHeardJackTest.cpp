// The demo organ played by the real engine on a JACK server of the test's own
// (dummy driver), and heard through jack_rec: each windchest's pan, swell box
// and tremulant act on its own division only, and the couplers let the keys of
// their own manual play the other division; its full organ leaves headroom.
#include "DemoSoundSupport.h"

#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "support/Poll.h"
#include "support/JackMidiTools.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace demo_sound;

constexpr int Pedal = 0, Great = 1, Swell = 2;
// Great key A (Principal 8': 220 Hz) and Swell key c' (Flute 4': 523 Hz).
constexpr int GreatNote = 57, SwellNote = 60;
const double GreatHz = NoteHz(GreatNote), SwellHz = 2 * NoteHz(SwellNote);

// The median level of the component at `hz` over windows of 20 ms: a piece
// the recorder lost on a busy machine does not count.
double MedianLevel(const std::vector<double>& x, double hz)
{
    std::vector<double> levels;
    for (size_t at = 0; at + 882 <= x.size(); at += 441)
        levels.push_back(ToneLevel(x, hz, at, 882));
    if (levels.empty())
        return 0.0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

class DemoHeardJack : public DemoSoundJackTest {
protected:
    OrgStop& Stop(int manual, const char* name)
    {
        for (auto& stop : demo.organ->Manuals[manual].stops)
            if (stop->name == name)
                return *stop;
        ADD_FAILURE() << name;
        return *demo.organ->Manuals[manual].stops[0];
    }
    OrgCoupler& Coupler(int manual, const char* name)
    {
        for (auto& coupler : demo.organ->Manuals[manual].couplers)
            if (coupler->name == name)
                return *coupler;
        ADD_FAILURE() << name;
        return *demo.organ->Manuals[manual].couplers[0];
    }
    // The parts of the one test below, which loads the demo once.
    void WindchestPan();
    void SwellBoxAndTremulant();
    void Couplers();
    void FullOrgan();
};

void DemoHeardJack::WindchestPan()
{
    auto& chests = demo.organ->Windchests;
    ASSERT_EQ(chests.size(), 4u) << "the built-in group and one per division";
    Stop(Swell, "Flute 4'").SetState(true);
    demo.Key(Swell, SwellNote, true);
    // The Great's windchest to one side, the Swell's to the other, and back.
    double balance[2];
    for (int turn = 0; turn < 2; ++turn) {
        chests[2]->Panpot = turn == 0 ? 127 : 0;
        chests[3]->Panpot = turn == 0 ? 0 : 127;
        const auto [left, right] = Listen();
        balance[turn] = Rms(left) / Rms(right);
    }
    RecordProperty("left_right_swell_left", std::to_string(balance[0]));
    RecordProperty("left_right_swell_right", std::to_string(balance[1]));
    EXPECT_GT(balance[0], 2.0) << "windchest 3 at the left";
    EXPECT_LT(balance[1], 0.5) << "windchest 3 at the right";
    chests[2]->Panpot = 64;
    chests[3]->Panpot = 64;
}

void DemoHeardJack::SwellBoxAndTremulant()
{
    ASSERT_EQ(demo.organ->Enclosures.size(), 1u);
    OrgEnclosure& box = *demo.organ->Enclosures[0];
    Stop(Great, "Principal 8'").SetState(true);
    Stop(Swell, "Flute 4'").SetState(true);
    demo.Key(Great, GreatNote, true);
    demo.Key(Swell, SwellNote, true);

    box.SetValue(127);
    ASSERT_EQ(box.GetPosition(), 127);
    const auto open = Listen();
    box.SetValue(0);
    ASSERT_EQ(box.GetPosition(), 0);
    const auto closed = Listen();
    const double swell = MedianLevel(closed.first, SwellHz) / MedianLevel(open.first, SwellHz);
    const double great = MedianLevel(closed.first, GreatHz) / MedianLevel(open.first, GreatHz);
    RecordProperty("swell_closed_over_open", std::to_string(swell));
    RecordProperty("great_closed_over_open", std::to_string(great));
    EXPECT_NEAR(swell, box.minimumLevel / 100.0, 0.03) << "the box's minimum level";
    EXPECT_NEAR(great, 1.0, 0.03);

    // The tremulant: the level of each division in steps of 10 ms.
    box.SetValue(127);
    ASSERT_EQ(demo.organ->Tremulants.size(), 1u);
    OrgTremulant& tremulant = *demo.organ->Tremulants[0];
    tremulant.SetState(true);
    const auto trembling = Listen();
    const size_t window = 882, hop = 441;
    std::vector<double> swellLevels, greatLevels;
    for (size_t at = 0; at + window <= trembling.first.size(); at += hop) {
        swellLevels.push_back(ToneLevel(trembling.first, SwellHz, at, window));
        greatLevels.push_back(ToneLevel(trembling.first, GreatHz, at, window));
    }
    // The swing between the 5th and the 95th percentile, so that a frame the
    // recorder lost on a busy machine does not count.
    const auto depth = [](std::vector<double> levels) {
        std::sort(levels.begin(), levels.end());
        const double low = levels[levels.size() / 20], high = levels[levels.size() * 19 / 20];
        return (high - low) / (high + low);
    };
    // The swell's level repeats: the first peak of its autocorrelation
    // between 100 and 400 ms that reaches half the highest there.
    double mean = 0;
    for (double v : swellLevels)
        mean += v / double(swellLevels.size());
    std::vector<double> repeat(42, 0.0);
    for (int lag = 9; lag <= 41 && size_t(lag) < swellLevels.size(); ++lag) {
        for (size_t i = 0; i + size_t(lag) < swellLevels.size(); ++i)
            repeat[size_t(lag)] += (swellLevels[i] - mean) * (swellLevels[i + size_t(lag)] - mean);
        repeat[size_t(lag)] /= double(swellLevels.size() - size_t(lag));
    }
    const double highest = *std::max_element(repeat.begin() + 10, repeat.begin() + 41);
    int bestLag = 0;
    for (int lag = 10; lag <= 40 && bestLag == 0; ++lag)
        if (repeat[size_t(lag)] >= 0.5 * highest &&
            repeat[size_t(lag)] >= repeat[size_t(lag) - 1] &&
            repeat[size_t(lag)] >= repeat[size_t(lag) + 1])
            bestLag = lag;
    const int periodMs = bestLag * 10;
    RecordProperty("swell_tremulant_depth", std::to_string(depth(swellLevels)));
    RecordProperty("great_depth", std::to_string(depth(greatLevels)));
    RecordProperty("swell_tremulant_period_ms", std::to_string(periodMs));
    EXPECT_GT(depth(swellLevels), 0.04) << "the Swell trembles";
    EXPECT_LT(depth(greatLevels), 0.02) << "the Great stays steady";
    EXPECT_NEAR(periodMs, double(tremulant.Period.Load()), 20.0) << "at the tremulant's period";
    tremulant.SetState(false);
}

void DemoHeardJack::Couplers()
{
    struct Case {
        int manual; // holds the coupler and is played
        const char* coupler;
        int stopManual; // the division of the only stop drawn
        const char* stop;
        int note;
        double hz;
    };
    const Case cases[] = {
        // I+P: a pedal key sounds the Great's Principal 8'.
        {Pedal, "I+P", Great, "Principal 8'", 45, NoteHz(45)},
        // II+I: a Great key sounds the Swell's Flute 4'.
        {Great, "II+I", Swell, "Flute 4'", 60, 2 * NoteHz(60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coupler);
        Silence();
        Stop(c.stopManual, c.stop).SetState(true);
        Coupler(c.manual, c.coupler).SetState(true);
        demo.Key(c.manual, c.note, true);
        EXPECT_EQ(sound->voicesInUse.load(), 1);
        const auto heard = Listen();
        const double level = MedianLevel(heard.first, c.hz);
        RecordProperty(std::string(c.coupler) + "_level", std::to_string(level));
        EXPECT_GT(level, 0.003) << "the coupled stop is heard";
        EXPECT_GT(level, Rms(heard.first)) << "its pitch carries the sound";
    }
    // The other way round nothing sounds: the Great's keys do not reach the
    // pedal, nor the Swell's the Great.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coupler) + " backwards");
        Silence();
        for (auto& stop : demo.organ->Manuals[c.manual].stops)
            stop->SetState(true);
        Coupler(c.manual, c.coupler).SetState(true);
        demo.Key(c.stopManual, c.note, true);
        EXPECT_EQ(sound->voicesInUse.load(), 0);
    }
    Silence();
}

void DemoHeardJack::FullOrgan()
{
    // Every stop and coupler, two chords of five on the Great, a fifth in the
    // pedal, at the default volume.
    Silence();
    OrgFile& organ = *demo.organ;
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
        for (auto& stop : organ.Manuals[m].stops)
            stop->SetState(true);
        for (auto& coupler : organ.Manuals[m].couplers)
            coupler->SetState(true);
    }
    for (int note : {48, 52, 55, 60, 64, 67, 72, 76, 79, 84})
        demo.Key(Great, note, true);
    for (int note : {36, 43})
        demo.Key(Pedal, note, true);
    EXPECT_GT(sound->voicesInUse.load(), 70) << "every stop of three divisions sounds";
    const auto heard = Listen();
    double peak = 0;
    size_t full = 0;
    for (const auto* channel : {&heard.first, &heard.second})
        for (double x : *channel) {
            peak = std::max(peak, std::fabs(x));
            full += std::fabs(x) >= 32767.0 / 32768.0;
        }
    const double share = 50.0 * double(full) / double(heard.first.size());
    RecordProperty("full_organ_peak", std::to_string(peak));
    RecordProperty("full_organ_percent_at_full_scale", std::to_string(share));
    EXPECT_LT(peak, 32767.0 / 32768.0) << share << " % of the samples at full scale";
    EXPECT_GT(peak, 0.25) << "and still a full sound";
    Silence();
}

TEST_F(DemoHeardJack, EachDivisionHasItsOwnWindchestCouplersAndHeadroom)
{
    {
        SCOPED_TRACE("only the Swell's windchest pans the Swell");
        WindchestPan();
    }
    Silence();
    {
        SCOPED_TRACE("the swell pedal and the tremulant act on the Swell alone");
        SwellBoxAndTremulant();
    }
    {
        SCOPED_TRACE("couplers let the keys of their manual play the other division");
        Couplers();
    }
    {
        SCOPED_TRACE("the full organ stays below full scale");
        FullOrgan();
    }
}

} // namespace
