#include "midi/MidiCriticalSection.h"

std::recursive_mutex& MidiCriticalSection()
{
    // Never destroyed: the MIDI callback thread may still take it while static
    // objects are torn down at exit.
    static auto* section = new std::recursive_mutex;
    return *section;
}
