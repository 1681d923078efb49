// Restarts of the sound heard: the demo organ in the real frame plays on a
// JACK server of the test's own while keys are held. A restart (Panic,
// Settings > Audio... > OK) gives every voice back to the pool; a key held
// across it must not reach, when it is let go or its stop cancelled, the
// voice another key took since. A restart or Reload while keys sound ends
// the notes with a short fade, not a cut, and plays no block twice.
#include "support/DemoJackFrame.h"

#include "foundation/OrgCommandIds.h"
#include "sound/OrgSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A namespace of its own: the test files of a batch share one anonymous one.
namespace sound_restart {

constexpr int Great = 1, Swell = 2;
// Low notes: the waveform moves little from one frame to the next, so a cut
// stands out from the sound around it.
constexpr int GreatNote = 48, SwellNote = 36;
constexpr size_t Second = 44100;

// Both channels of `take` from frame `from` (to the end).
std::vector<double> Both(const StereoTake& take, size_t from, size_t to = SIZE_MAX)
{
    std::vector<double> both;
    for (const auto* channel : {&take.left, &take.right})
        for (size_t i = from; i < std::min(to, channel->size()); ++i)
            both.push_back((*channel)[i]);
    return both;
}

// The largest change between two neighbouring frames of either channel of
// `take` from frame `from` on.
double LargestStep(const StereoTake& take, size_t from)
{
    double largest = 0.0;
    for (const auto* channel : {&take.left, &take.right})
        for (size_t i = std::max<size_t>(from, 1); i < channel->size(); ++i)
            largest = std::max(largest, std::fabs((*channel)[i] - (*channel)[i - 1]));
    return largest;
}

// The first frame from `from` on at which a sounding stretch of `length`
// frames of the left channel comes again at once, sample for sample; 0 when
// none does. A fading or silent stretch never repeats by itself.
size_t RepeatedStretch(const StereoTake& take, size_t from, size_t length)
{
    const std::vector<double>& x = take.left;
    for (size_t n = from; n + 2 * length <= x.size(); ++n) {
        if (!std::equal(x.begin() + n, x.begin() + n + length, x.begin() + n + length))
            continue;
        const bool sounding = std::any_of(x.begin() + n, x.begin() + n + length,
                                          [](double v) { return std::fabs(v) > 1e-4; });
        if (sounding)
            return n;
    }
    return 0;
}

class SoundRestartGuiJackThreads : public DemoJackFrameTest {
protected:
    OrgStop& FirstStop(int manual) { return *theOrgan->Manuals[manual].stops[0]; }
    // Nothing held, nothing drawn, nothing sounding.
    void Quiet()
    {
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            MidiLock lock;
            theOrgan->Manuals[m].ResetKeyStates();
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(false);
        }
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
    }
    // The first stops of the Great and the Swell drawn.
    void DrawStops()
    {
        FirstStop(Great).SetState(true);
        FirstStop(Swell).SetState(true);
    }
    // Whether the recorder hears the organ from now on (within the limit).
    bool Heard()
    {
        recorder.Reset();
        return PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, 30000);
    }
    // What a case does while keys are held.
    struct Change {
        const char* name;
        std::function<void()> change;
    };
};

TEST_F(SoundRestartGuiJackThreads, AKeyHeldAcrossARestartLeavesTheVoiceAnotherKeyTookSince)
{
    const Change cases[] = {
        {"the Great key let go", [&] { Key(Great, GreatNote, false); }},
        {"the Great stop cancelled", [&] { FirstStop(Great).SetState(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Quiet());
        DrawStops();
        Key(Great, GreatNote, true);
        ASSERT_TRUE(Heard());
        // As Settings > Audio... > OK restarts it, with the Great key held.
        rig.engine->RestartSound();
        Key(Swell, SwellNote, true);
        ASSERT_TRUE(Heard()) << "the Swell key sounds after the restart";
        const StereoTake before = Record(Second / 4);
        ASSERT_FALSE(before.Empty());
        const double swellDb = RmsDb(Both(before, 0));
        size_t changedAt = 0;
        const StereoTake after = RecordAcross(Second, c.change, changedAt);
        ASSERT_FALSE(after.Empty());
        // The fade of a voice let go ends within 50 ms; the renderer cuts a
        // voice whose key lost it within a few blocks.
        const double laterDb = RmsDb(Both(after, changedAt + Second / 4));
        EXPECT_GT(laterDb, swellDb - 3.0) << "the held Swell key goes on sounding (" << swellDb
                                          << " dB before, " << laterDb << " dB after)";
    }
    Quiet();
}

TEST_F(SoundRestartGuiJackThreads, ARestartOrReloadWhileKeysSoundFadesAndRepeatsNothing)
{
    const Change cases[] = {
        {"restart", [&] { rig.engine->RestartSound(); }},
        {"Panic", [&] { RunCommand(OrgCmd::Panic); }},
        {"Reload", [&] { RunCommand(OrgCmd::Reload); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Quiet());
        DrawStops();
        Key(Swell, SwellNote, true);
        Key(Great, GreatNote, true);
        ASSERT_TRUE(Heard());
        // How far the held notes move from frame to frame by themselves.
        const StereoTake steady = Record(Second / 4);
        ASSERT_FALSE(steady.Empty());
        const double steadyStep = LargestStep(steady, 0);
        ASSERT_GT(steadyStep, 0.0);
        size_t changedAt = 0;
        const StereoTake across = RecordAcross(Second, c.change, changedAt);
        ASSERT_FALSE(across.Empty());
        // A cut drops the notes from wherever their waveform was to nothing
        // in one frame; the fade only lowers them.
        EXPECT_LE(LargestStep(across, 0), steadyStep * 1.25)
            << "the held notes end with a fade (steady steps up to " << steadyStep << ")";
        EXPECT_EQ(RepeatedStretch(across, changedAt > 256 ? changedAt - 256 : 0, 256), 0u)
            << "no block is played twice";
        EXPECT_EQ(PeakDb(Both(across, across.left.size() - Second / 4)), SilenceDb)
            << "nothing sounds after it: the keys held across it sound again when pressed anew";
    }
    Quiet();
}

// The same restarts with the device threads rendering, for the
// ThreadSanitizer pass, which runs this suite (its name ends in "GuiThreads",
// not "JackThreads"): any report of the sanitizer fails the run. Only
// what keeps the steps in order is checked here; under the sanitizer's
// slowdown the server misses its time, so the sound is checked above.
class SoundRestartJackTsanGuiThreads : public SoundRestartGuiJackThreads {
protected:
    void PressAndHear()
    {
        DrawStops();
        Key(Great, GreatNote, true);
        Key(Swell, SwellNote, true);
        ASSERT_TRUE(Heard());
    }
};

TEST_F(SoundRestartJackTsanGuiThreads, KeysHeldAcrossPanicRestartSetzerStepAndReload)
{
    ASSERT_NO_FATAL_FAILURE(PressAndHear());
    // Panic lets the keys go after its restart: pressed again, they sound.
    RunCommand(OrgCmd::Panic);
    ASSERT_NO_FATAL_FAILURE(PressAndHear());
    // Settings > Audio... > OK with the keys held, then let go.
    rig.engine->RestartSound();
    Key(Great, GreatNote, false);
    Key(Swell, SwellNote, false);
    ASSERT_NO_FATAL_FAILURE(PressAndHear());
    // A Setzer step recalls a combination while they are held.
    RunCommand(OrgCmd::SetzerStep(0));
    rig.engine->RestartSound();
    RunCommand(OrgCmd::SetzerStep(3));
    // A Reload while they sound hands the new organ to the device threads.
    RunCommand(OrgCmd::Reload);
    ASSERT_NE(theOrgan, nullptr);
    ASSERT_NO_FATAL_FAILURE(PressAndHear());
    Quiet();
}

} // namespace sound_restart
