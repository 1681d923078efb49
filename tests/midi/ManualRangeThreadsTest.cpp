// A manual added while the organ plays: the GUI thread writes the new
// manual's record and then widens the manual range, as "&Add" does, while a
// keyboard plays through the real MIDI input path on a thread of its own.
// The key path must meet the new manual only whole, and play it at once.
#include "MidiTestSupport.h"

#include "model/ManualRange.h"
#include "support/Poll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

namespace {

class ManualRangeThreads : public MidiWorld {
protected:
    // The fields the key path reads, written as the editor writes a new
    // manual's record: all of it before the range reaches the manual.
    void WriteNewManual(int number, int input)
    {
        OrgManual& manual = organ->Manuals[number];
        std::fill(std::begin(manual.keyStates), std::end(manual.keyStates), int16_t{0});
        manual.manualIndex = static_cast<int16_t>(number);
        manual.midiInput = static_cast<int16_t>(input);
        manual.firstAccessibleKey = 1;
        manual.firstMidiNote = 36;
        manual.logicalKeyCount = 49;
        manual.accessibleKeyCount = 49;
        manual.midiLowNote = 0;
        manual.midiHighNote = 127;
        manual.displayed = true;
    }
};

TEST_F(ManualRangeThreads, AManualAddedWhileAKeyboardPlaysIsPlayedWholeAndReleased)
{
    // The record behind the range is one a deleted manual left on the same
    // input: it must not be played before the range reaches it.
    WriteNewManual(4, 4);
    organ->Manuals[4].logicalKeyCount = 61;

    fake.AddInput("In");
    BindManualInput(4, 0x9300); // channel 4
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();

    std::atomic<bool> running{true};
    std::atomic<bool> newManualPlayed{false};
    std::atomic<int> rounds{0};
    std::thread keyboard([&] {
        while (running.load()) {
            fake.Deliver(0, 0x403C90); // manual 1, note 60
            fake.Deliver(0, 0x403C93); // the new manual, note 60
            // The manual's keys are the GUI thread's until the range
            // reaches it.
            if (LastManualAcquired(*organ) >= 4 && Held(4) == std::vector<int>{24})
                newManualPlayed = true;
            fake.Deliver(0, 0x003C83);
            fake.Deliver(0, 0x003C80);
            ++rounds;
        }
    });

    // Let the keyboard play the old range for a while first.
    ASSERT_TRUE(PollUntil([&] {
        midi.DrainInput();
        return rounds.load() >= 20;
    }));
    EXPECT_TRUE(Held(4).empty()) << "a manual outside the range was played";

    WriteNewManual(4, 4);
    PublishManualBound(organ->LastManual, 4);

    // No drain meanwhile: it would take the MIDI lock after the store and
    // hide from the race checker a key path that read the range plainly.
    const bool reached = PollUntil([&] { return newManualPlayed.load(); });
    running = false;
    keyboard.join();
    midi.DrainInput();

    EXPECT_TRUE(reached) << "the new manual never played";
    EXPECT_EQ(LastManualAcquired(*organ), 4);
    EXPECT_TRUE(Held(4).empty()) << "every note on was followed by its note off";
    EXPECT_TRUE(Held(1).empty());
    for (int m : {2, 3})
        EXPECT_TRUE(Held(m).empty());
}

} // namespace
