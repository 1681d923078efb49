#pragma once
// A dialog's hold on the engine's one MIDI-learn switch and receiver: while
// the switch is set, the MIDI dispatcher queues a copy of every incoming
// channel message to the receiver as EVT_ORG_MIDI_LEARN. GUI thread only.
//
// Destroying the holder clears the switch and, when the receiver is still its
// own handler, the receiver too, so that no message is ever queued to a
// dialog that is gone.
class wxEvtHandler;

class MidiLearnSwitch {
public:
    explicit MidiLearnSwitch(wxEvtHandler* receiver) : receiver_(receiver) {}
    ~MidiLearnSwitch();
    MidiLearnSwitch(const MidiLearnSwitch&) = delete;
    MidiLearnSwitch& operator=(const MidiLearnSwitch&) = delete;

    // Makes the receiver the engine's learn receiver and sets the switch.
    void Start();
    // Clears the switch; the receiver stays (a later Start replaces it).
    void Stop();

private:
    wxEvtHandler* const receiver_;
};
