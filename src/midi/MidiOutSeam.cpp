/*
 * Holds the one installed MidiOutSeam in a file-local pointer and forwards each free function to
 * it. While none is installed, calls do nothing and queries answer 0 or false. The reset hook
 * clears the pointer without deleting anything.
 */
#include "midi/MidiOutSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

MidiOutSeam* out_ = nullptr;
const OrgResetHook hook([] { out_ = nullptr; });

} // namespace

MidiOutSeam* GetMidiOutSeam()
{
    return out_;
}

void SetMidiOutSeam(MidiOutSeam* out)
{
    out_ = out;
}

void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (out_)
        out_->SendShortFirst(status, data1, data2);
}

void SendFeedback(int16_t code, bool on)
{
    if (out_)
        out_->SendFeedback(code, on);
}

void SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (out_)
        out_->SendShort(status, data1, data2);
}

int MidiOutputDeviceCount()
{
    return out_ ? out_->OutputDeviceCount() : 0;
}

void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (out_)
        out_->SendShortNow(status, data1, data2);
}

void SuspendMidiInput()
{
    if (out_)
        out_->Suspend();
}

void ResumeMidiInput()
{
    if (out_)
        out_->Resume();
}

bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    // False both when no output is installed and when the installed one dropped the word, so a
    // caller cannot tell the two apart.
    return out_ ? out_->TrySendShort(status, data1, data2) : false;
}
