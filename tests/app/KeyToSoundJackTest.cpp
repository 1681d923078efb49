// How long a key takes to be heard: the demo organ on a JACK server of the
// test's own at 512-frame periods, a sender client that plays the pedal at
// the first frame of a cycle and a recorder client on the program's outputs,
// both timed on the server's frame clock.
#include "files/OrgFile.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/JackKeyToSound.h"
#include "support/JackMidiTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Period = 512;
constexpr int Notes = 9;
constexpr int PedalNote = 40;

class KeyToSoundGuiJackThreads : public DemoJackFrame {
protected:
    KeyToSoundGuiJackThreads() : DemoJackFrame(44100, Period)
    {
        jack.midi = JackParts::Midi::Inputs;
    }
    // The keyboard is there before the program looks for inputs.
    void BeforeFrame() override
    {
        probe = std::make_unique<JackKeyToSound>();
        ASSERT_TRUE(probe->Ready());
        ASSERT_EQ(probe->Period(), static_cast<jack_nframes_t>(Period));
    }

    std::unique_ptr<JackKeyToSound> probe;
};

TEST_F(KeyToSoundGuiJackThreads, ANoteSentAtTheStartOfACycleIsHeardWithinOnePeriod)
{
    OrgManual& pedal = theOrgan->Manuals[0];
    ASSERT_FALSE(pedal.stops.empty());
    pedal.stops[0]->SetState(true);

    const std::vector<std::string> outputs = ProgramOutputs();
    ASSERT_EQ(outputs.size(), 2u);
    ASSERT_TRUE(probe->Listen(outputs));
    // The MIDI input feeds the audio stream's input, which orders them.
    const std::string order = FindJackPort("MIDI order");
    ASSERT_FALSE(order.empty());
    const std::vector<std::string> fed = JackPortConnections(order);
    ASSERT_EQ(fed.size(), 1u);
    EXPECT_NE(fed[0].find(":inport 0"), std::string::npos) << fed[0];
    ASSERT_TRUE(
        PumpEventsUntil([&] { return !JackPortConnections(probe->SenderPort()).empty(); }, JackWaitMs));

    std::vector<long> frames;
    for (int i = 0; i < Notes; ++i) {
        const long heard = probe->KeyToSound(PedalNote);
        ASSERT_GE(heard, 0) << "note " << i << " was heard";
        frames.push_back(heard);
        ASSERT_TRUE(probe->Release(PedalNote)) << "note " << i << " died away";
        // What the note left for the GUI thread (its level reports) is taken
        // before the next one.
        PumpUntilSettled();
    }
    const long median = Median(frames);
    std::printf("key to sound at period %d: median %ld frames, min %ld, max %ld over %d notes\n",
                Period, median, *std::min_element(frames.begin(), frames.end()),
                *std::max_element(frames.begin(), frames.end()), Notes);
    std::string all;
    for (long f : frames)
        all += std::to_string(f) + " ";
    std::printf("  each: %s\n", all.c_str());
    RecordProperty("key_to_sound_median_frames", static_cast<int>(median));
    // The MIDI input runs before the audio each cycle, so a note sounds in the
    // block of the cycle it was sent in. A machine so busy that JACK gives up
    // waiting for a late client can still push a single note into the next
    // cycle, hence the median, not every note.
    EXPECT_LT(median, Period + 32) << all;
}

} // namespace
