/*
 * Forwards each MIDI call of the program to the MidiOutputLink held in one atomic pointer, and
 * does nothing, or answers false or 0, while none is installed. Each wrapper loads the pointer
 * once and uses that copy for both the null test and the call, so a link swapped in between cannot
 * cause a call through null.
 */
#include "foundation/MidiOutput.h"

#include <atomic>

namespace {

// Read on the MIDI, audio and GUI threads; written when a manager is made.
std::atomic<MidiOutputLink*> installed{nullptr};

} // namespace

void SetMidiOutputLink(MidiOutputLink* link)
{
    // The store does not wait for calls still running on the old link, so the old link must stay
    // alive until they end.
    installed.store(link);
}

MidiOutputLink* GetMidiOutputLink()
{
    return installed.load();
}

void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiOutputLink* link = installed.load())
        link->SendShortFirst(status, data1, data2);
}

void SendFeedback(int16_t code, bool on)
{
    if (MidiOutputLink* link = installed.load())
        link->SendFeedback(code, on);
}

void SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiOutputLink* link = installed.load())
        link->SendShort(status, data1, data2);
}

bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    MidiOutputLink* link = installed.load();
    return link && link->TrySendShort(status, data1, data2);
}

void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (MidiOutputLink* link = installed.load())
        link->SendShortNow(status, data1, data2);
}

void SuspendMidiInput()
{
    if (MidiOutputLink* link = installed.load())
        link->SuspendInput();
}

void ResumeMidiInput()
{
    if (MidiOutputLink* link = installed.load())
        link->ResumeInput();
}

int MidiOutputDeviceCount()
{
    MidiOutputLink* link = installed.load();
    return link ? link->OutputDeviceCount() : 0;
}

void PollMidiInput()
{
    if (MidiOutputLink* link = installed.load())
        link->PollInput();
}
