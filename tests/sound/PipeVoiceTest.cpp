/*
 * Checks the helpers that turn cents into a pitch step and that write and read pipe reference
 * texts. It then drives PipeSample::PlayPipe against a small organ held in the global theOrgan.
 * The PipeVoicePlay fixture builds that organ, a four-pipe stop and an OrgSound engine. Each test
 * calls Play with a velocity, where 0 is key up, and moves the organ clock with At to set hold
 * times. Results are read from the head of windchest group 1's voice list and from the stop's
 * per-pipe voiceSlot and soundingMark arrays.
 */
#include "sound/PipeVoice.h"

#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeSampleCodec.h"
#include "support/TestPipeSamples.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(PipeVoiceHelpers, PitchAndReferenceTexts)
{
    struct Pitch {
        int cents;
        int32_t delta;
    };
    // An octave is 1200 cents: +1200 doubles the step (65536) and -1200 halves it (-32768). The
    // ±5000 cases expect the same values, so the range is limited to one octave each way. 100
    // cents gives 65536 × (2^(1/12) − 1) ≈ 3897.
    for (const Pitch& p : {Pitch{0, 0}, Pitch{1200, 65536}, Pitch{-1200, -32768},
                           Pitch{5000, 65536}, Pitch{-5000, -32768}, Pitch{100, 3897}})
        EXPECT_EQ(CentsToPitchDelta(p.cents), p.delta) << p.cents << " cents";

    EXPECT_EQ(FormatPipeRef(2, 3, 4), "REF:002:003:004");
    struct Ref {
        const char* text;
        bool check;
        bool result;
        int manual, stop, pipe;
    };
    // Numbers that fail to parse come back as -1 without failing the parse, but a wrong prefix
    // fails it. A checked parse with no organ loaded fails even though it still fills in the
    // numbers.
    const Ref refs[] = {
        {"REF:002:003:004", false, true, 2, 3, 4},
        {"REF1:2:3", false, false, 0, 0, 0},
        {"REF:7", false, true, 7, -1, -1}, // unread numbers come back as -1
        {"REF:x", false, true, -1, -1, -1},
        {"REF:002:003:004", true, false, 2, 3, 4}, // no organ loaded
    };
    for (const Ref& r : refs) {
        int m = 0, s = 0, p = 0;
        EXPECT_EQ(ParsePipeRef(r.text, m, s, p, r.check), r.result) << r.text;
        // A failed unchecked parse has no defined output, so its numbers are compared only on
        // success or when checked.
        if (r.result || r.check)
            EXPECT_EQ((std::vector<int>{m, s, p}), (std::vector<int>{r.manual, r.stop, r.pipe}))
                << r.text;
    }
}

TEST(PipeVoiceHelpers, CheckedReferenceMustNameAPipeOfTheOrgan)
{
    // Manuals run 1..2 and only manual 2 has a stop, with five pipes. Each failing case oversteps
    // exactly one bound: pipe 6 or 0, stop 2, manual 3 or 0. That shows all three numbers are
    // 1-based and inclusive.
    OrgFile organ;
    theOrgan = &organ;
    organ.FirstManual = 1;
    organ.LastManual = 2;
    auto stop = std::make_unique<OrgStop>();
    stop->NumberOfLogicalPipes = 5;
    organ.Manuals[2].stops.push_back(std::move(stop));
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c : {Case{"REF:2:1:5", true}, Case{"REF:2:1:6", false}, Case{"REF:2:2:1", false},
                          Case{"REF:3:1:1", false}, Case{"REF:0:1:1", false}, Case{"REF:2:1:0", false}}) {
        int m, s, p;
        EXPECT_EQ(ParsePipeRef(c.text, m, s, p, true), c.ok) << c.text;
    }
    // theOrgan is global, so it must be cleared before the local organ goes out of scope.
    theOrgan = nullptr;
}

// One organ with manual 1 and a stop of four pipes on windchest group 1, a
// real engine with room for every voice, and the organ clock in hand.
class PipeVoicePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        organ.FirstManual = organ.LastManual = 1;
        // Record 0 is the built-in group; the stop sits on windchest 1.
        for (int g = 0; g < 2; ++g)
            organ.Windchests.push_back(std::make_unique<OrgWindchest>());
        theOrgan = &organ;
        manual = &organ.Manuals[1];
        stop.WindchestGroup = 1;
        stop.manualIndex = 1;
        stop.NumberOfLogicalPipes = 4;
        // Both per-pipe arrays must match NumberOfLogicalPipes, since PlayPipe indexes them by
        // pipe.
        stop.voiceSlot.assign(4, nullptr);
        stop.soundingMark.assign(4, 0);
        // Gives room for every voice, so only tests that lower the limit can run out.
        sound.SetVoiceLimit(OrgSound::VoiceCount);
        sample.reset(MakeSustainedTestSample());
    }
    void TearDown() override { theOrgan = nullptr; }
    void At(int32_t ms) { organ.RenderClock = ms; }
    void Play(int velocity, int pipe = 0) { sample->PlayPipe(velocity, pipe, stop, *manual); }
    // New voices go in at the head of the group list, as release->next == attack shows, so this is
    // the latest voice.
    PipeVoice* Head() { return sound.groupVoices[1].load(); }

    TestSettings settings;
    OrgFile organ;
    OrgManual* manual = nullptr;
    OrgStop stop;
    OrgSound sound;
    PipeSamplePtr sample;
};

TEST_F(PipeVoicePlay, LevelsPortAndVolumeFollowTheDefinition)
{
    struct Case {
        int organLevel, stopLevel, pipeLevel;
        int32_t gain, shift;
        int stopVolume, dynamic, velocity;
        int32_t volume;
        int outPort, port;
    };
    // Doubling the stop level drops the shift from 7 to 6, and a stop level of 0 gives gain 0.
    // Output ports 5 and -1 both end up at port 0, while port 2 is kept. Stop volume 200 doubles
    // the volume to 2000000, and dynamic 1 with velocity 1 halves it to 500000.
    const Case cases[] = {
        {100, 100, 100, 32768, 7, 100, 0, 100, 1000000, 2, 2},
        {100, 200, 100, 32768, 6, 100, 0, 100, 1000000, 5, 0},
        {100, 0, 100, 0, 7, 100, 1, 1, 500000, 0, 0},
        // 10,000,000 needs ten halvings; the shift stops at 0 and the level stays high.
        {1000, 1000, 1000, 256000, 0, 200, 0, 64, 2000000, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.organLevel << "/" << c.stopLevel << "/" << c.pipeLevel);
        // Each Play starts a voice in pipe 0's slot, so the pool and the slots are emptied between
        // cases.
        sound.ResetVoices();
        stop.voiceSlot.assign(4, nullptr);
        stop.soundingMark.assign(4, 0);
        organ.AmplitudeLevel = static_cast<int16_t>(c.organLevel);
        stop.AmplitudeLevel = static_cast<int16_t>(c.stopLevel);
        stop.PipeAmpli.assign(4, static_cast<int16_t>(c.pipeLevel));
        stop.StopVolume = c.stopVolume;
        g_orgConfig->SetDynamicLevel(c.dynamic);
        manual->outPort = c.outPort;
        Play(c.velocity);
        PipeVoice* v = Head();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->gain, c.gain);
        EXPECT_EQ(v->gainTarget, c.gain);
        EXPECT_EQ(v->volumeShift, c.shift);
        EXPECT_EQ(v->volume, c.volume);
        EXPECT_EQ(v->outputPort, c.port);
        EXPECT_EQ(v->state, 0);
        EXPECT_EQ(v->ownerSlot, &stop.voiceSlot[0]);
    }
}

TEST_F(PipeVoicePlay, TwoKeyDownsStartOneVoiceAndKeyUpHandsOverToARelease)
{
    Play(64);
    Play(64);
    EXPECT_EQ(sound.voicesInUse, 1);
    PipeVoice* attack = stop.voiceSlot[0];
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(stop.soundingMark[0], 1);
    At(1000);
    Play(0);
    EXPECT_EQ(sound.voicesInUse, 2);
    EXPECT_EQ(stop.voiceSlot[0], nullptr);
    EXPECT_EQ(stop.soundingMark[0], 0);
    EXPECT_EQ(attack->ownerSlot, nullptr);
    // The fade step is -(32768 >> 10) = -32 per step, about 1024 steps to silence.
    EXPECT_EQ(attack->gainStep, -(32768 >> 10)) << "the old voice fades";
    PipeVoice* release = Head();
    ASSERT_NE(release, attack);
    EXPECT_EQ(release->next, attack);
    EXPECT_EQ(release->state, 2);
    EXPECT_EQ(release->gain, 0);
    EXPECT_EQ(release->gainTarget, 32768);
    // (32768 + 512) >> 10 = 33280 >> 10 = 32, so the release rises from 0 to 32768 in about 1024
    // steps while the attack falls.
    EXPECT_EQ(release->gainStep, (32768 + 512) >> 10);
}

TEST_F(PipeVoicePlay, NoVoiceWithoutRoom)
{
    // Limit 0 leaves no room at all. Limit 1 is used up by pipe 3 first, so pipe 0 then finds
    // none.
    for (int limit : {0, 1}) {
        sound.ResetVoices();
        sound.SetVoiceLimit(limit);
        if (limit == 1)
            Play(64, 3); // fills the pool
        const int before = sound.voicesInUse;
        Play(64, 0);
        EXPECT_EQ(sound.voicesInUse, before);
        EXPECT_EQ(stop.voiceSlot[0], nullptr);
        EXPECT_EQ(stop.soundingMark[0], 0);
    }
}

// A block with all three releases (long in format 1, middle 2, short 3 frames
// apart by length) and the given release limits.
PipeSamplePtr ThreeReleases(bool withShort)
{
    std::vector<int16_t> tone(64, 100);
    PipeBlockBuilder builder(1, true);
    builder.SetPeak(100);
    builder.SetSustained(true);
    // By the cases below, a hold under 200 picks the short release when there is one and the long
    // one otherwise. From 200 up to under 500 it picks the middle release, and from 500 on the
    // long one.
    builder.SetReleaseLimits(500, 200);
    builder.WriteAttack({tone.data(), 16, 64});
    builder.WriteRelease(0, {tone.data(), 40, 64});
    builder.WriteRelease(1, {tone.data(), 20, 64});
    if (withShort)
        builder.WriteRelease(2, {tone.data(), 10, 64});
    return PipeSamplePtr(builder.Finish());
}

TEST_F(PipeVoicePlay, ReleaseFollowsTheHoldTime)
{
    struct Case {
        int32_t held;
        bool withShort;
        int release;
    };
    const Case cases[] = {{100, true, 2}, {100, false, 0}, {300, true, 1}, {600, true, 0},
                          {500, true, 0}, {200, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << " short " << c.withShort);
        sample = ThreeReleases(c.withShort);
        At(0);
        Play(64);
        At(c.held);
        Play(0);
        const PipeVoice* release = Head();
        EXPECT_EQ(release->segmentEnd, sample->Data() + sample->releases[c.release].end);
        // The voice state is 2 plus the index of the chosen release.
        EXPECT_EQ(release->state, 2 + c.release);
    }
}

TEST_F(PipeVoicePlay, OnlyTheFadeWhenNoReleaseMaySound)
{
    enum What { ClosedChest, Hidden, Envelope1, Envelope2, Envelope3, FullPool };
    for (What what : {ClosedChest, Hidden, Envelope1, Envelope2, Envelope3, FullPool}) {
        SCOPED_TRACE(testing::Message() << "case " << what);
        sound.ResetVoices();
        sound.SetVoiceLimit(OrgSound::VoiceCount);
        stop.soundingMark.assign(4, 0);
        stop.voiceSlot.assign(4, nullptr);
        organ.Windchests[1]->currentGain = what == ClosedChest ? 0.0 : 1.0;
        organ.HideRelease = what == Hidden;
        // 0x704 is the envelope used everywhere else; only the Envelope cases swap in
        // 0x701..0x703.
        stop.ADSR.assign(4, what >= Envelope1 && what <= Envelope3 ? 0x700u + (what - Envelope1 + 1) : 0x704u);
        Play(64);
        // The limit is lowered after key down, so the attack voice exists but no release voice
        // fits.
        if (what == FullPool)
            sound.SetVoiceLimit(1);
        Play(0);
        EXPECT_EQ(sound.voicesInUse, 1);
        EXPECT_LT(Head()->gainStep, 0);
        EXPECT_EQ(Head()->ownerSlot, nullptr);
    }
}

TEST_F(PipeVoicePlay, ReleaseLevelFollowsWindchestGainAndAttackPosition)
{
    sound.releaseAmp = true;
    sound.scaleRelease = true;
    organ.Windchests[1]->currentGain = 0.5;
    At(0);
    Play(64);
    // Half-way through the attack, held 100 ms.
    PipeVoice* attack = stop.voiceSlot[0];
    attack->position = (sample->attack.start - sample->attack.end) / 2;
    At(100);
    Play(0);
    int64_t a = 32768;
    // With an even attack length, half-way gives 32768 − 32768·½/2 = 24576. Then 24576 × 19584 >>
    // 15 = 14688 for the 100 ms hold, and the 0.5 windchest gain gives (14688 + 1) / 2 = 7344.
    a -= a * attack->position / (2 * int64_t(sample->attack.start - sample->attack.end));
    a = (a * (100 * 32 + 16384)) >> 15;
    EXPECT_EQ(Head()->gainTarget, (a + 1) / 2);
}

TEST_F(PipeVoicePlay, RestartOffsetOutsideTheReleaseEntersAtItsStart)
{
    // Every restart offset is out of range, so none can be used as an entry point.
    for (int32_t& offset : sample->restartOffsets[0])
        offset = 12345;
    Play(64);
    Play(0);
    const PipePart& part = sample->releases[0];
    // Entering at the start means the full part length and the part's own decoder start values.
    EXPECT_EQ(Head()->position, part.start - part.end);
    EXPECT_EQ(std::vector<int16_t>(Head()->decoderValue, Head()->decoderValue + 4),
              std::vector<int16_t>(part.startValues, part.startValues + 4));
}

} // namespace
