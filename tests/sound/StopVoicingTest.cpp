// Voicing a stop while it plays: the model's values and the voices that sound
// them now, through the real engine and renderer.
#include "sound/StopVoicing.h"

#include "RenderTestSupport.h"

#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/RenderBlock.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Manual 1 with two stops of `pipes` pipes on windchest 1, every pipe with a
// sample of its own in the organ's table.
class StopVoicingTest : public ::testing::Test {
protected:
    static constexpr int Pipes = 6;
    void SetUp() override
    {
        o.organ.FirstManual = o.organ.LastManual = 1;
        manual = &o.organ.Manuals[1];
        manual->firstMidiNote = 36;
        for (int s = 0; s < 2; ++s) {
            auto stop = std::make_unique<OrgStop>();
            stop->manualIndex = 1;
            stop->WindchestGroup = 1;
            stop->NumberOfLogicalPipes = Pipes;
            stop->PipeVolume.assign(Pipes, 100);
            stop->PipePanpot.assign(Pipes, 63);
            stop->PipePitch.assign(Pipes, 0);
            stop->PipeHFF.assign(Pipes, 1);
            stop->voiceSlot.assign(Pipes, nullptr);
            stop->soundingMark.assign(Pipes, 0);
            for (int p = 0; p < Pipes; ++p) {
                stop->sampleIndex.push_back(static_cast<int32_t>(o.organ.SampleTable.size()));
                o.organ.SampleTable.push_back(render_test::MakeBlock(3).release());
            }
            manual->stops.push_back(std::move(stop));
        }
        stop = manual->stops[0].get();
    }
    // Starts pipe `pipe` of stop `s` as a key would.
    PipeVoice* Play(int pipe, int s = 0)
    {
        OrgStop& st = *manual->stops[static_cast<size_t>(s)];
        MidiLock lock;
        o.organ.SampleTable[static_cast<size_t>(st.sampleIndex[static_cast<size_t>(pipe)])]->PlayPipe(
            64, pipe, st, *manual);
        return st.voiceSlot[static_cast<size_t>(pipe)];
    }

    render_test::Organ o;
    OrgManual* manual = nullptr;
    OrgStop* stop = nullptr;
};

TEST_F(StopVoicingTest, APipesValuesReachTheModelAndItsSoundingVoiceOnly)
{
    StopVoicing voicing(*manual, *stop, o.organ.Windchests[1].get());
    EXPECT_EQ(voicing.NoteOfPipe(0), 36);
    PipeVoice* sounding = Play(2);
    ASSERT_NE(sounding, nullptr);
    PipeVoice* other = Play(3);
    stop->StopPitch = 100;

    voicing.SetPipe(2, {50, 0, -50, 7});
    EXPECT_EQ(stop->PipeVolume[2], 50);
    EXPECT_EQ(stop->PipePanpot[2], 0);
    EXPECT_EQ(stop->PipePitch[2], -50);
    EXPECT_EQ(stop->PipeHFF[2], 7);
    EXPECT_EQ(sounding->volume, 100 * 50 * 100);
    EXPECT_EQ(sounding->pan, 0);
    EXPECT_EQ(sounding->pitchStep, CentsToPitchDelta(50));
    EXPECT_EQ(sounding->filter, 7);
    EXPECT_EQ(other->volume, 1000000) << "another pipe's voice is left alone";

    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case silent[] = {
        {"the stop's pipes are not loaded", [&] { stop->state &= static_cast<uint8_t>(~OrgDrawstop::StateLoaded); }},
        {"the pipe has no sample", [&] { stop->sampleIndex[3] = -1; }},
        {"the voice went to another key", [&] { stop->voiceSlot[3]->ownerSlot = nullptr; }},
    };
    for (const Case& c : silent) {
        SCOPED_TRACE(c.what);
        const uint8_t state = stop->state;
        const int32_t index = stop->sampleIndex[3];
        PipeVoice* v = Play(3);
        ASSERT_NE(v, nullptr);
        PipeVoice** owner = v->ownerSlot;
        c.arrange();
        voicing.SetPipe(3, {150, 127, 300, 9});
        EXPECT_EQ(stop->PipeVolume[3], 150) << "the model changes all the same";
        EXPECT_EQ(v->volume, 1000000);
        EXPECT_EQ(v->pan, 63);
        EXPECT_EQ(v->filter, 1);
        stop->state = state;
        stop->sampleIndex[3] = index;
        v->ownerSlot = owner;
    }
}

TEST_F(StopVoicingTest, ManualAndStopLevelsRewriteEveryVoiceTheyScale)
{
    StopVoicing voicing(*manual, *stop, o.organ.Windchests[1].get());
    PipeVoice* own = Play(0);
    PipeVoice* neighbour = Play(1, 1); // the other stop of the manual
    manual->stops[1]->PipeVolume[1] = 80;

    voicing.SetManualVolume(150);
    EXPECT_EQ(manual->volume, 150);
    EXPECT_EQ(own->volume, 150 * 100 * 100);
    EXPECT_EQ(neighbour->volume, 150 * 80 * 100) << "the manual's other stop follows too";

    voicing.SetStopVolume(50);
    voicing.SetStopPitch(1200);
    EXPECT_EQ(own->volume, 150 * 100 * 50);
    EXPECT_EQ(own->pitchStep, 65536);
    EXPECT_EQ(neighbour->volume, 150 * 80 * 100) << "only this stop's voices";
    voicing.SetPipe(0, {100, 63, 300, 1});
    EXPECT_EQ(own->pitchStep, 65536) << "pipe and stop pitch clamp at an octave";

    voicing.SetWindchestPan(127);
    EXPECT_EQ(o.organ.Windchests[1]->Panpot.Load(), 127);
    EXPECT_EQ(own->pan, 63) << "the renderer adds the group's pan; no voice is rewritten";
}

TEST_F(StopVoicingTest, RestorePutsBackExactlyWhatWasKeptAndLeavesUntouchedPipesAlone)
{
    stop->PipePanpot[4] = 63;
    o.organ.Windchests[1]->Panpot = 63;
    StopVoicing voicing(*manual, *stop, o.organ.Windchests[1].get());
    PipeVoice* v = Play(1);
    voicing.SetPipe(1, {190, 0, 20, 3});
    voicing.SetManualVolume(40);
    voicing.SetStopVolume(120);
    voicing.SetStopPitch(-30);
    voicing.SetWindchestPan(PercentToPan(80));

    voicing.Restore();
    EXPECT_EQ(stop->PipeVolume[1], 100);
    EXPECT_EQ(stop->PipePanpot[1], 63) << "a stored pan comes back exactly";
    EXPECT_EQ(stop->PipePanpot[4], 63) << "an untouched pipe keeps its stored pan";
    EXPECT_EQ(o.organ.Windchests[1]->Panpot.Load(), 63);
    EXPECT_EQ(manual->volume, 100);
    EXPECT_EQ(stop->StopVolume, 100);
    EXPECT_EQ(stop->StopPitch, 0);
    EXPECT_EQ(v->volume, 1000000);
    EXPECT_EQ(v->pan, 63);
    EXPECT_EQ(v->pitchStep, 0);
    EXPECT_EQ(v->filter, 1);

    // What is kept after an edit stays.
    voicing.SetPipe(1, {70, 127, 5, 2});
    voicing.Keep();
    voicing.Restore();
    EXPECT_EQ(stop->PipeVolume[1], 70);
    EXPECT_EQ(stop->PipePanpot[1], 127);

    EXPECT_EQ(PanToPercent(63), 50);
    EXPECT_EQ(PercentToPan(50), 64);
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(PanToPercent(PercentToPan(percent)), percent);
}

// The voicing writes from the GUI thread while a device thread renders the
// group and voices start and end under the MIDI lock: every write lands in a
// voice that still belongs to its pipe, and ThreadSanitizer sees no race.
TEST(StopVoicingThreads, RewritesWhileTheRendererMixesAndVoicesComeAndGo)
{
    render_test::Organ o;
    o.organ.FirstManual = o.organ.LastManual = 1;
    OrgManual& manual = o.organ.Manuals[1];
    auto owned = std::make_unique<OrgStop>();
    OrgStop& stop = *owned;
    manual.stops.push_back(std::move(owned));
    constexpr int pipes = 8;
    stop.manualIndex = 1;
    stop.WindchestGroup = 1;
    stop.NumberOfLogicalPipes = pipes;
    stop.PipeVolume.assign(pipes, 100);
    stop.PipePanpot.assign(pipes, 64);
    stop.PipePitch.assign(pipes, 0);
    stop.PipeHFF.assign(pipes, 1);
    stop.voiceSlot.assign(pipes, nullptr);
    stop.soundingMark.assign(pipes, 0);
    for (int p = 0; p < pipes; ++p) {
        stop.sampleIndex.push_back(static_cast<int32_t>(o.organ.SampleTable.size()));
        // Short one-shot and sustained blocks, so that voices end while written.
        o.organ.SampleTable.push_back(render_test::MakeBlock(p % 4, p % 2 == 0, 64, 64, 40).release());
    }
    StopVoicing voicing(manual, stop, o.organ.Windchests[1].get());

    std::atomic<bool> stopRendering{false};
    std::atomic<int> blocks{0};
    std::thread renderer([&] {
        std::vector<float> out(2 * 256);
        while (!stopRendering.load()) {
            RenderBlock(out.data(), 256, o.sound->ports[0]);
            blocks.fetch_add(1);
        }
    });
    std::thread keys([&] {
        for (int round = 0; round < 400; ++round) {
            const int pipe = round % pipes;
            MidiLock lock;
            PipeSample* sample = o.organ.SampleTable[static_cast<size_t>(stop.sampleIndex[static_cast<size_t>(pipe)])];
            sample->PlayPipe(round % 3 == 2 ? 0 : 64, pipe, stop, manual);
        }
    });
    for (int round = 0; round < 400; ++round) {
        voicing.SetPipe(round % pipes, {20 + round % 180, round % 128, round % 1200, 1 + round % 100});
        if (round % 50 == 0) {
            voicing.SetManualVolume(50 + round % 100);
            voicing.SetStopPitch(round % 300);
        }
    }
    keys.join();
    // Some blocks rendered while the writes went on. On a busy machine the
    // renderer may not have had the CPU yet: wait for it in real time (a
    // count of yields can pass before it ever runs); the bound only keeps a
    // broken renderer from hanging the test.
    PollUntil([&] { return blocks.load() >= 4; });
    voicing.Restore();
    stopRendering = true;
    renderer.join();
    EXPECT_GE(blocks.load(), 1);
    EXPECT_EQ(stop.PipeVolume[0], 100);
    EXPECT_EQ(manual.volume, 100);
}

} // namespace
