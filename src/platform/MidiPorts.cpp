#include "platform/MidiPorts.h"

#include "platform/JackClients.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"
#include "platform/RtMidiPorts.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace {

// Freed only by ReleaseMidiPorts, at the program's end: MIDI threads may
// send until the MIDI manager has stopped.
MidiPorts* realPorts_ = nullptr;
// The era of the program's JACK clients when the layer was made.
uint64_t realEra_ = 0;

MidiPorts& RealPorts()
{
    if (realPorts_ == nullptr) {
        realEra_ = JackClientsEra();
        realPorts_ = new RtMidiPorts();
    }
    return *realPorts_;
}

OrgReplaceable<MidiPorts*> ports_(RealPorts);

thread_local int lastLooks_ = 0;

} // namespace

MidiLastLook::MidiLastLook()
{
    ++lastLooks_;
}

MidiLastLook::~MidiLastLook()
{
    --lastLooks_;
}

bool MidiLastLook::Active()
{
    return lastLooks_ > 0;
}

MidiPorts& GetMidiPorts()
{
    return ports_.Get();
}

void ReleaseMidiPorts()
{
    // After a shutdown notice libjack may have freed the layer's clients
    // itself: closing them would crash. They are left to the process's end.
    if (realPorts_ == nullptr || !JackEraIsCurrent(realEra_))
        return;
    delete realPorts_;
    realPorts_ = nullptr;
}

MidiPorts* SetMidiPorts(MidiPorts* ports)
{
    return ports_.Set(ports);
}

int MidiShortMessageLength(uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xF0) {
        const uint8_t kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1: // MIDI time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    case 0xF0: // system exclusive goes out as a long message
    case 0xF7:
    case 0xF4: // undefined
    case 0xF5:
        return 0;
    default:
        return 1;
    }
}

bool MidiRaiseThreadPriority()
{
    // Above ordinary threads, below JACK's own (which defaults to 10 and more
    // for its audio thread), so that MIDI never starves the sound.
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), 5);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
