// The console panel's keyboards while two threads play them: the PC keyboard
// and the key refresh timer on the GUI thread, a MIDI keyboard on the MIDI
// input thread.
#include "console/ConsoleTestSupport.h"
#include "console/PelmorPanel.h"

#include "sound/OrgEvents.h"
#include "sound/OrgEventReceivers.h"
#include "midi/MidiCriticalSection.h"
#include "midi/OrgMidi.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingReceiver.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using console_test::ConsoleOrgan;

// Function keys and refresh timer ticks on this thread overlap with MIDI note words delivered on a
// second thread, both playing manual 1. Afterwards no key may be left held.
TEST(PelmorPanelGuiThreads, PcKeysTimerAndMidiKeysShareTheManualsWithoutARace)
{
    PELMORA_REQUIRE_GUI();
    TestSettings settings;
    settings.Open();
    FakeMidiPorts fake;
    fake.AddInput("Keys");
    SetMidiPorts(&fake);
    RecordingReceiver mainFrame;
    // Registered for the main frame target and removed again at the end of the test.
    RegisterEventReceiver(OrgEventTarget::MainFrame, &mainFrame);
    auto sound = std::make_unique<OrgSound>();
    sound->organSounding = true;
    SetMidiGroupWord(8, 0x9000); // manual input 1: channel 1, no shift
    {
        ConsoleOrgan console;
        console.AddWorkedConsole();
        // Input 1 is the manual input that the group word above sets to channel 1.
        console->Manuals[1].midiInput = 1;
        console.AddStop(1, "Principal");
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Keys");
        auto* panel = new PelmorPanel(frame);
        panel->RebuildConsole();

        auto midi = std::make_unique<OrgMidi>(false);
        // The inputs are opened before Resume.
        midi->OpenInputs();
        midi->Resume();

        // The MIDI keyboard plays the upper half of manual 1 ...
        std::vector<uint32_t> words;
        for (int round = 0; round < 40; ++round)
            for (int note = 72; note < 96; ++note) {
                // Status byte 0x90 or 0x80 in the low byte, the note next, then velocity 100.
                // Every note-on for notes 72 to 95 is paired with a note-off, so the MIDI side
                // ends with every key released.
                words.push_back(static_cast<uint32_t>(0x90 | note << 8 | 100 << 16));
                words.push_back(static_cast<uint32_t>(0x80 | note << 8));
            }
        std::atomic<bool> played{false};
        std::thread keyboard([&] {
            // Delivers every word on input 0, then sets played. The loop below watches played.
            fake.DeliverOnThread(0, words);
            played = true;
        });
        // ... while F1..F12 play the lower half and the timer draws.
        auto key = [&](wxEventType type, int code) {
            wxKeyEvent event(type);
            event.m_keyCode = code;
            event.SetEventObject(panel);
            panel->ProcessWindowEvent(event);
        };
        int rounds = 0;
        // Keeps going until the MIDI thread is done and at least 20 rounds have run, so the two
        // threads overlap.
        while (!played || rounds < 20) {
            for (int f = 0; f < 12; ++f)
                key(wxEVT_KEY_DOWN, WXK_F1 + f);
            // A timer event from RefreshTimer, sent once with the keys down and once with them up,
            // so that drawing overlaps the MIDI updates.
            wxTimerEvent tick(panel->RefreshTimer);
            panel->ProcessWindowEvent(tick);
            for (int f = 0; f < 12; ++f)
                key(wxEVT_KEY_UP, WXK_F1 + f);
            panel->ProcessWindowEvent(tick);
            DrainMidiInput();
            ++rounds;
        }
        keyboard.join();
        // Called once more after the join, so the last words are handled before the check.
        DrainMidiInput();

        {
            // The key states are read under MidiLock while MIDI input is still open. Only the low
            // bit of each of the 61 states is checked.
            MidiLock lock;
            for (int k = 0; k < 61; ++k)
                EXPECT_EQ(console->Manuals[1].keyStates[k] & 1, 0) << "key " << k << " left held";
        }
        // MIDI is shut down before deleting the frame, which holds the panel.
        midi->Shutdown();
        delete frame;
    }
    sound.reset();
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &mainFrame);
    SetMidiPorts(nullptr);
}

} // namespace
