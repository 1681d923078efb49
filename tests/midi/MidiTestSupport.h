#pragma once
// The MIDI tests' world: the fake device layer, a settings store, a main frame
// that records what it is sent, the engine (for its routing words and flags)
// and an organ of manuals 1..3 with 61 keys from note 36, manual m on MIDI
// input m. Tests build the manager themselves (Manager()), after they have set
// up the devices it should find.
#include "sound/OrgEventReceivers.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/MidiCriticalSection.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingReceiver.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class MidiWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMidiPorts(&fake);
        settings.Open();
        RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
        sound = std::make_unique<OrgSound>();
        sound->organSounding = true;
        organ = MakeOrgan();
        theOrgan = organ.get();
    }

    // An organ of manuals 1..3 with 61 keys from note 36, manual m on MIDI
    // input m.
    static std::unique_ptr<OrgFile> MakeOrgan()
    {
        auto made = std::make_unique<OrgFile>();
        made->FirstManual = 1;
        made->LastManual = 3;
        for (int m = 1; m <= 3; ++m) {
            OrgManual& manual = made->Manuals[m];
            manual.manualIndex = static_cast<int16_t>(m);
            manual.displayed = true;
            manual.firstMidiNote = 36;
            manual.logicalKeyCount = 61;
            manual.accessibleKeyCount = 61;
            manual.firstAccessibleKey = 1;
            manual.midiInput = static_cast<int16_t>(m);
        }
        return made;
    }

    void TearDown() override
    {
        if (midi)
            midi->Shutdown();
        midi.reset();
        UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
        theOrgan = nullptr;
        organ.reset();
        sound.reset();
        SetMidiPorts(nullptr);
    }

    OrgMidi& Manager()
    {
        if (!midi)
            midi = std::make_unique<OrgMidi>(false);
        return *midi;
    }

    // Binds manual input `input` (1..6) to `code` (status << 8 | shift byte).
    void BindManualInput(int input, int code) { SetMidiGroupWord(7 + input, code); }

    // The key indexes of manual `m` held now.
    std::vector<int> Held(int m) const { return KeysWhere(m, 1); }
    // The key indexes of manual `m` drawn pressed now: held, or coupled from
    // another manual.
    std::vector<int> Drawn(int m) const { return KeysWhere(m, ~0); }

    // The words the frame would drain now, without running the dispatcher.
    int MidiInputEvents() const
    {
        int n = 0;
        for (const auto& call : frame.calls)
            n += call.type == EVT_ORG_MIDI_INPUT;
        return n;
    }

    // The key indexes of manual `m` whose key word has a bit of `mask`.
    std::vector<int> KeysWhere(int m, int mask) const
    {
        MidiLock lock; // the input thread changes keys under it
        std::vector<int> keys;
        for (int k = 0; k < 61; ++k)
            if (organ->Manuals[m].keyStates[k] & mask)
                keys.push_back(k);
        return keys;
    }

    FakeMidiPorts fake;
    TestSettings settings;
    RecordingReceiver frame;
    std::unique_ptr<OrgSound> sound;
    std::unique_ptr<OrgFile> organ;
    std::unique_ptr<OrgMidi> midi;
};
