/*
 * Stress-tests the voice pool. Two threads start and stop pipes under MidiLock, a mixer thread
 * keeps mixing and pruning every voice group, and another thread keeps changing fine tuning;
 * afterwards no voice may still be in use. MixAllGroups makes the renderer's pass: under each
 * group's lock it walks the singly linked voice list and mixes each voice that has a sample. It
 * unlinks each voice with no sample or zero gain, clears the owning slot if that slot still points
 * at the voice, and gives the voice back to the pool.
 */
#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeSample.h"
#include "sound/VoiceMixer.h"
#include "support/TestPipeSamples.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Mixes every group once under its lock, as the renderer does, and returns
// the voices that ended or faded out. Answers whether any voice is left.
bool MixAllGroups(OrgSound& sound, std::vector<int32_t>& sum)
{
    bool any = false;
    for (int g = 0; g < OrgSound::GroupCount; ++g) {
        std::lock_guard<std::mutex> group(sound.groupLocks[g]);
        PipeVoice* head = sound.groupVoices[g].load(std::memory_order_relaxed);
        PipeVoice* previous = nullptr;
        for (PipeVoice* v = head; v;) {
            // next is read before v can be handed back to the pool.
            PipeVoice* next = v->next;
            if (v->sample)
                MixVoice(*v, 128, 64, sum.data());
            if (!v->sample || v->gain == 0) {
                // A slot that already names another voice is left alone; only a slot still
                // pointing at this voice is cleared.
                if (v->ownerSlot && *v->ownerSlot == v)
                    *v->ownerSlot = nullptr;
                // Unlinking either patches the previous node or moves the group's head to the next
                // voice.
                if (previous)
                    previous->next = next;
                else
                    sound.groupVoices[g].store(next, std::memory_order_relaxed);
                sound.GiveBackVoice(v); // pool lock inside the group lock: the allowed order
            } else {
                previous = v;
                any = true;
            }
            v = next;
        }
    }
    return any;
}

TEST(VoicePoolThreads, PlayingMixingAndTuningTogetherLeaveNoVoiceBehind)
{
    TestSettings settings;
    settings.Open();
    OrgFile organ;
    theOrgan = &organ;
    organ.FirstManual = organ.LastManual = 1;
    // Two windchests, one for each of the stops' WindchestGroup values 1 and 2.
    for (int g = 0; g < 2; ++g)
        organ.Windchests.push_back(std::make_unique<OrgWindchest>());
    OrgSound sound;
    sound.SetVoiceLimit(2000);
    OrgManual& manual = organ.Manuals[1];
    OrgStop stops[2];
    std::vector<PipeSamplePtr> samples;
    for (int s = 0; s < 2; ++s) {
        stops[s].WindchestGroup = static_cast<int16_t>(s + 1);
        // Each stop gets eight pipe slots, one per sample.
        stops[s].voiceSlot.assign(8, nullptr);
        stops[s].soundingMark.assign(8, 0);
    }
    for (int p = 0; p < 8; ++p)
        samples.emplace_back(MakeSustainedTestSample());

    std::atomic<bool> playing{true};
    const auto player = [&](int first) {
        for (int round = 0; round < 400; ++round) {
            const int pipe = first + round % 4;
            MidiLock lock;
            // Every third round plays with 0 instead of 90, and the stops alternate; the two
            // players share stops but never pipes (0 to 3 against 4 to 7).
            samples[size_t(pipe)]->PlayPipe(round % 3 ? 90 : 0, pipe, stops[round % 2], manual);
        }
    };
    std::thread a(player, 0), b(player, 4);
    std::thread mixer([&] {
        std::vector<int32_t> sum(256);
        while (playing.load())
            MixAllGroups(sound, sum);
    });
    std::thread tuner([&] {
        for (int i = 0; playing.load(); ++i)
            SetFineTuneCents(i % 400 - 200);
    });
    a.join();
    b.join();
    {
        MidiLock lock;
        for (int s = 0; s < 2; ++s)
            for (int p = 0; p < 8; ++p)
                samples[size_t(p)]->PlayPipe(0, p, stops[s], manual);
    }
    playing = false;
    mixer.join();
    tuner.join();
    std::vector<int32_t> sum(256);
    // Up to 100 more passes drain the remaining voices, so a stuck voice fails the test instead of
    // hanging it.
    for (int block = 0; block < 100 && MixAllGroups(sound, sum); ++block) {
    }
    EXPECT_EQ(sound.voicesInUse, 0);
    theOrgan = nullptr;
}

} // namespace
