// A keyboard that leaves the JACK server and is back at once under its old
// name (a MIDI bridge that restarts, a keyboard that reconnects): the keys
// it held are let go, as for any keyboard gone, and the one back is
// connected to the program and plays, as any keyboard that comes is.
// Before, the device check knew a port by its name alone: the keyboard
// never counted as gone, its keys sounded on until Panic, and its
// connection, which the server dropped with the old port, was never made
// again.
#include "support/DemoJackFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace midi_keyboard_back {

constexpr int Rate = 44100;
// The bound within which the device check, once a second, must have let
// the keys go and connected the keyboard back.
constexpr int BackWithinMs = 10000;
constexpr int Rounds = 5;
constexpr uint8_t HeldNote = 60, PlayedNote = 67;

// The demo in the real frame on the test's JACK server, every stop drawn,
// its dry output recorded, the keyboard "keys" connected, the MIDI
// manager's device check running once a second as the program runs it.
class MidiKeyboardBackGuiJackThreads : public DemoJackFrameTest {
protected:
    MidiKeyboardBackGuiJackThreads() : DemoJackFrameTest(Rate, 512)
    {
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        jack.dry = true;
    }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(true);
        midi->Timer().Start(100);
    }

    // The louder channel's level of the next quarter second.
    double LevelNow()
    {
        const StereoTake take = Record(Rate / 4);
        return take.Empty() ? SilenceDb : std::max(RmsDb(take.left), RmsDb(take.right));
    }
    // The keys held on manual `m`.
    int KeysDownOn(int m) const
    {
        MidiLock lock;
        int down = 0;
        for (int k = 0; k < OrgManual::KeyCount; ++k)
            down += theOrgan->Manuals[m].keyStates[k] & 1;
        return down;
    }
    int KeysDown() const
    {
        int down = 0;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            down += KeysDownOn(m);
        return down;
    }
};

TEST_F(MidiKeyboardBackGuiJackThreads, AKeyboardBackUnderItsOldNameLetsItsKeysGoAndPlaysAgain)
{
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Three keys held, on the Pedal, the Great and the Swell (channels
        // 1 to 3), and heard.
        for (uint8_t channel = 0; channel < 3; ++channel)
            keys->Send({static_cast<uint8_t>(0x90 | channel), HeldNote, 64});
        ASSERT_TRUE(PumpEventsUntil([&] { return KeysDown() == 3; }, JackWaitMs))
            << "keys held: " << KeysDown();
        const double held = LevelNow();
        ASSERT_GT(held, -60.0) << "the held keys are heard";

        // The keyboard's client ends and another of its name starts at once.
        const std::string port = keys->Port();
        keys.reset();
        keys = std::make_unique<JackMidiKeys>("keys");
        ASSERT_TRUE(keys->Ready()) << keys->Error();
        ASSERT_EQ(keys->Port(), port) << "back under its old name";

        EXPECT_TRUE(
            PumpEventsUntil([&] { return !JackPortConnections(port).empty(); }, BackWithinMs))
            << "the keyboard back is connected to the program\n"
            << JackConnections();
        EXPECT_TRUE(PumpEventsUntil([&] { return KeysDown() == 0; }, BackWithinMs))
            << "the keys the keyboard held before it went are let go; held: " << KeysDown();
        ASSERT_TRUE(UntilTailsOut(BackWithinMs)) << "the held keys sound on";
        const double after = LevelNow();
        EXPECT_LT(after, held - 20.0)
            << "silent: under a tenth of the held level " << held << " dB";
        if (HasFailure())
            return;

        // A key on the keyboard back is played and heard. It is struck
        // again until the program has it: the connection joins the graph
        // the server runs a cycle or more after it is listed.
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                if (KeysDownOn(1) == 0)
                    keys->Send({0x91, PlayedNote, 64});
                return KeysDownOn(1) == 1;
            },
            JackWaitMs))
            << "the Great key from the keyboard back";
        EXPECT_GT(LevelNow(), held - 20.0) << "the key played on the keyboard back is heard";
        keys->Send({0x81, PlayedNote, 0});
        ASSERT_TRUE(PumpEventsUntil([&] { return KeysDown() == 0; }, JackWaitMs));
        ASSERT_TRUE(UntilTailsOut());
    }
}

} // namespace midi_keyboard_back
