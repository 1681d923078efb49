#pragma once
// The MIDI calls the rest of the program makes (the organ's key echo and
// lamps, the Setzer's number, the engine's panic and suspension, the real-time
// drain's look into the input rings). The MIDI
// manager answers them through the MidiOutputLink it installs when it is made;
// until then each call does nothing (answers 0 or false). The link forwards
// to the manager of the moment, so the calls may come from any thread the
// manager's own calls allow.
#include <cstdint>

class MidiOutputLink {
public:
    virtual ~MidiOutputLink() = default;
    virtual void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void SendFeedback(int16_t code, bool on) = 0;
    virtual void SendShort(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void SuspendInput() = 0;
    virtual void ResumeInput() = 0;
    virtual int OutputDeviceCount() = 0;
    virtual void PollInput() = 0;
};

// Installs the link (null: none); the link must outlive every call.
void SetMidiOutputLink(MidiOutputLink* link);
// The installed link, or null.
MidiOutputLink* GetMidiOutputLink();

void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2);
void SendFeedback(int16_t code, bool on);
void SendShort(uint8_t status, uint8_t data1, uint8_t data2);
bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2);
void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2);
void SuspendMidiInput();
void ResumeMidiInput();
int MidiOutputDeviceCount();
// Wakes the main frame when an input ring holds words.
void PollMidiInput();
