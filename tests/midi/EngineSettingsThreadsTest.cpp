// The settings that the renderer and the key path read, changed by the GUI
// thread while a port renders and the MIDI input thread plays: they read the
// engine's own copies, which every change of the setting refreshes.
#include "MidiTestSupport.h"

#include "sound/RenderBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class EngineSettingsThreads : public MidiWorld {};

TEST_F(EngineSettingsThreads, TheGuiChangesWhatTheRendererAndTheKeyPathReadWhileTheyRun)
{
    fake.AddInput("In");
    BindManualInput(2, 0x9100);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    sound->ports[0].flags = SoundPort::Active;
    sound->mainPort = 0;

    std::atomic<bool> running{true};
    std::thread render([&] {
        std::vector<float> out(2 * 256);
        while (running.load())
            RenderBlock(out.data(), 256, sound->ports[0]);
    });
    std::thread player([&] {
        for (int round = 0; running.load(); ++round) {
            const uint32_t note = 36 + round % 61;
            fake.Deliver(0, 0x91 | note << 8 | 64 << 16);
            fake.Deliver(0, 0x81 | note << 8);
        }
    });
    for (int i = 0; i < 60; ++i) {
        g_orgConfig->SetShortOctave(i % 3);
        g_orgConfig->SetHFFLen(1 + i * 7 % 128);
        g_orgConfig->SetMidiMin(9, i % 40);
        g_orgConfig->SetMidiMax(9, 127 - i % 40);
        midi.DrainInput(); // the GUI thread takes the input ring meanwhile
    }
    running = false;
    player.join();
    render.join();

    // The engine holds the last values...
    g_orgConfig->SetShortOctave(2);
    g_orgConfig->SetHFFLen(4);
    g_orgConfig->SetMidiMin(9, 50);
    g_orgConfig->SetMidiMax(9, 70);
    EXPECT_EQ(sound->shortOctave.load(), 2);
    EXPECT_EQ(sound->hffLen.load(), 4);
    EXPECT_EQ(sound->manualKeyLow[1].load(), 50);
    EXPECT_EQ(sound->manualKeyHigh[1].load(), 70);

    // ...and the key path follows them: outside the range nothing plays.
    organ->Manuals[2].ResetKeyStates();
    fake.Deliver(0, 0x403091); // note 48: below the range
    fake.Deliver(0, 0x403C91); // note 60
    EXPECT_EQ(Held(2), std::vector<int>{24});
    // With the range open again, the short octave from C plays C from note 40.
    g_orgConfig->SetMidiMin(9, 0);
    fake.Deliver(0, 0x403C81);
    fake.Deliver(0, 0x402891); // note 40
    EXPECT_EQ(Held(2), std::vector<int>{0});
}

} // namespace
