#pragma once
// What the organ model sends through the MIDI output: short messages on the
// priority ring (the manuals' key echo). The MIDI manager installs itself;
// tests install a recording double. Without one nothing is sent.
#include <cstdint>

class MidiOutSeam {
public:
    virtual ~MidiOutSeam() = default;
    // Queues status, data1, data2 on the priority ring of the output queue.
    virtual void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // A lamp: note-on velocity 64 (on) or 0 (off) on the normal ring, from a
    // feedback code (channel from 0) << 8 | note; nothing for a code of 0 or
    // less. The default sends nothing.
    virtual void SendFeedback(int16_t code, bool on)
    {
        (void)code;
        (void)on;
    }
    // Queues status, data1, data2 on the normal ring. The default sends nothing.
    virtual void SendShort(uint8_t status, uint8_t data1, uint8_t data2)
    {
        (void)status;
        (void)data1;
        (void)data2;
    }
    // The same from a thread that must not wait (the audio thread): a full
    // ring drops the word. False when it was dropped.
    virtual bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2)
    {
        SendShort(status, data1, data2);
        return true;
    }
    // The number of MIDI output devices the manager counted when it opened
    // its outputs. The default counts none.
    virtual int OutputDeviceCount() const { return 0; }
    // Sends status, data1, data2 at once to every output whose channel mask
    // holds the channel. The default sends nothing.
    virtual void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2)
    {
        (void)status;
        (void)data1;
        (void)data2;
    }
    // Stops MIDI input processing and returns when no input callback is busy;
    // Resume lets input through again. The defaults do nothing.
    virtual void Suspend() {}
    virtual void Resume() {}
};

// The installed output, or null. Not owned; reset to null between tests.
MidiOutSeam* GetMidiOutSeam();
void SetMidiOutSeam(MidiOutSeam* out);

// Forwards to the installed output; nothing without one.
void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2);
void SendFeedback(int16_t code, bool on);
void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2);
void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2);
void SuspendMidiInput();
void ResumeMidiInput();
// 0 without an installed output.
int MidiOutputDeviceCount();
