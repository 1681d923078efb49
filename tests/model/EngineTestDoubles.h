#pragma once
// Recording doubles of the sound engine, the MIDI output, the MIDI-listen
// dialog and the main frame's commands, for tests of the sostenuto, the
// locker, the crescendo inhibitor and the manual's MIDI settings. Each
// installs itself on construction and leaves on destruction.
#include "model/OrgFrameLink.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/MIDIListenRunner.h"
#include "support/FakeMidiPorts.h"
#include "support/RecordingFrameLink.h"
#include "support/ScriptedMidiListen.h"
#include "VoiceLog.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace engine_doubles {

// One PlayPipe call: the stop's manual, the pipe and the velocity.
struct PipeCall {
    int manual = 0;
    int pipe = 0;
    int velocity = 0;
    bool operator==(const PipeCall& o) const
    {
        return manual == o.manual && pipe == o.pipe && velocity == o.velocity;
    }
};

inline std::ostream& operator<<(std::ostream& out, const PipeCall& c)
{
    return out << "{manual " << c.manual << ", pipe " << c.pipe << ", velocity " << c.velocity
               << "}";
}

// The real engine, read through its voices.
class RecordingEngine : public voice_log::TestEngine {
public:
    // The pipes started and released since the last ClearPipes, oldest first.
    std::vector<PipeCall> Pipes() const
    {
        std::vector<PipeCall> calls;
        for (const voice_log::VoiceEvent& e : Events())
            calls.push_back({e.manual, e.pipe, e.velocity});
        return calls;
    }
    void ClearPipes() { Forget(); }
};

struct MidiMessage {
    int status = 0;
    int data1 = 0;
    int data2 = 0;
    bool operator==(const MidiMessage& o) const
    {
        return status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MidiMessage& m)
{
    return out << "{" << m.status << ", " << m.data1 << ", " << m.data2 << "}";
}

// What the MIDI output sends (the manuals' key echo), through the real manager.
class RecordingMidiOut {
public:
    std::vector<MidiMessage> Sent() { return out.SentAs<MidiMessage>(); }
    void Clear() { out.Clear(); }
    // Input suspensions since this double was made.
    unsigned Suspends() const { return out.midi->SuspendCount() - suspendsBefore; }
    FakeMidiOutput out;
    unsigned suspendsBefore = out.midi->SuspendCount();
};

// The main frame: records the calls; `onCommand` plays the frame's handler
// when the test hands the posted commands over with Deliver().
class CommandFrame : public RecordingFrameLink {
public:
    // Handles what was posted so far, in order, as the frame's event loop would.
    void Deliver()
    {
        std::vector<int> queue;
        queue.swap(posted);
        for (int id : queue) {
            handled.push_back(id);
            if (onCommand)
                onCommand(id);
        }
    }

    std::vector<int> handled;
    std::function<void(int)> onCommand;
};

} // namespace engine_doubles
