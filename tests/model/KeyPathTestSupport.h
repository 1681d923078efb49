#pragma once
// Doubles and a fixture for the key path tests: the real engine, read through
// the voices it starts (VoiceLog.h), a MIDI output that records what the
// manuals echo, and an organ of four manuals (pedal and I to III, keys from
// note 36) to which stops and couplers are added.
#include "ControlTestSupport.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "VoiceLog.h"
#include "support/FakeMidiPorts.h"
#include "support/TestSettings.h"

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace key_doubles {

struct PipeCall {
    const OrgStop* stop;
    int pipe;
    int velocity;
    bool operator==(const PipeCall& o) const
    {
        return stop == o.stop && pipe == o.pipe && velocity == o.velocity;
    }
};

// The engine as the key path tests read it: the pipes started (velocity as
// heard) and released, oldest first.
class RecordingEngine : public voice_log::TestEngine {
public:
    std::vector<PipeCall> Calls() const
    {
        std::vector<PipeCall> calls;
        for (const voice_log::VoiceEvent& e : Events())
            calls.push_back({e.stop, e.pipe, e.velocity});
        return calls;
    }
    void ClearCalls() { Forget(); }
    int Started() const { return Count(false); }
    int Released() const { return Count(true); }
};

struct MidiMessage {
    int status;
    int note;
    int velocity;
    bool operator==(const MidiMessage& o) const
    {
        return status == o.status && note == o.note && velocity == o.velocity;
    }
};

// What the MIDI output sends (the manuals' key echo), through the real manager.
class RecordingMidiOut {
public:
    std::vector<MidiMessage> Sent() { return out.SentAs<MidiMessage>(); }
    void Clear() { out.Clear(); }
    FakeMidiOutput out;
};

// An organ with the pedal and manuals I..III, 61 keys each from note 36.
class KeyPathTest : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        settings.Open(); // ShortOctave
        // Velocities come back from the voices' volumes.
        g_orgConfig->SetDynamicLevel(1);
        organ->FirstManual = 0;
        organ->LastManual = 3;
        for (int m = 0; m < 7; ++m) {
            OrgManual& manual = organ->Manuals[m];
            manual.manualIndex = static_cast<int16_t>(m);
            manual.firstMidiNote = 36;
            manual.logicalKeyCount = 61;
            manual.accessibleKeyCount = 61;
            manual.firstAccessibleKey = 1;
            // Each manual on a MIDI input of its own (the pedal on the sixth).
            manual.midiInput = static_cast<int16_t>(m == 0 ? 6 : m);
        }
    }

    // A drawn-off, loaded stop with `pipes` pipes, each with a sample.
    OrgStop& AddStop(int manual, int pipes, const char* name = "stop")
    {
        auto stop = std::make_unique<OrgStop>();
        stop->name = name;
        stop->manualIndex = static_cast<int16_t>(manual);
        stop->NumberOfLogicalPipes = static_cast<int16_t>(pipes);
        stop->NumberOfAccessiblePipes = static_cast<int16_t>(pipes);
        stop->SinglePipe = pipes == 1;
        voice_log::AddTestSamples(*organ, *stop);
        OrgStop& ref = *stop;
        organ->Manuals[manual].stops.push_back(std::move(stop));
        return ref;
    }

    OrgCoupler& AddCoupler(int source, int destination, int shift, int number = 1)
    {
        auto coupler = std::make_unique<OrgCoupler>();
        coupler->manualIndex = static_cast<int16_t>(source);
        coupler->destinationManual = static_cast<int16_t>(destination);
        coupler->keyShift = static_cast<int16_t>(shift);
        coupler->number = number;
        OrgCoupler& ref = *coupler;
        organ->Manuals[source].couplers.push_back(std::move(coupler));
        return ref;
    }

    OrgCoupler& MakeBass(int source, int destination, int shift = 0)
    {
        organ->BassCoupler = std::make_unique<OrgCoupler>();
        OrgCoupler& c = *organ->BassCoupler;
        c.couplerFlags = OrgCoupler::FlagBass;
        c.manualIndex = static_cast<int16_t>(source);
        c.destinationManual = static_cast<int16_t>(destination);
        c.keyShift = static_cast<int16_t>(shift);
        c.number = 898;
        return c;
    }

    OrgCoupler& MakeDiscant(int source, int destination, int shift = 0)
    {
        organ->DiscantCoupler = std::make_unique<OrgCoupler>();
        OrgCoupler& c = *organ->DiscantCoupler;
        c.couplerFlags = OrgCoupler::FlagDiscant;
        c.manualIndex = static_cast<int16_t>(source);
        c.destinationManual = static_cast<int16_t>(destination);
        c.keyShift = static_cast<int16_t>(shift);
        c.number = 899;
        return c;
    }

    OrgManual& Man(int m) { return organ->Manuals[m]; }
    // The key indices of manual `m` whose word is not 0.
    std::vector<int> HeldKeysOf(int m)
    {
        std::vector<int> keys;
        for (int i = 0; i < OrgManual::KeyCount; ++i)
            if (Man(m).keyStates[i] != 0)
                keys.push_back(i);
        return keys;
    }
    void Press(int m, int note, int velocity = 100) { Man(m).SetKeyState(note, velocity, false, nullptr); }
    void Release(int m, int note) { Man(m).SetKeyState(note, 0, false, nullptr); }

    TestSettings settings;
    RecordingEngine engine;
    RecordingMidiOut midi;
};

} // namespace key_doubles
