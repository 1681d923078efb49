#pragma once
// The range of manuals FirstManual..LastManual, shared by the GUI thread,
// which changes it while the organ plays, and the MIDI input thread, which
// walks it. A new manual's whole record is written before the range is
// widened with a release store; a reader that loads the range with acquire
// therefore never meets a half-written manual. The key path is the only
// reader off the GUI thread: control messages, pistons, collectives and the
// locker are dispatched from the GUI thread's drain of the input ring, and
// the audio callback never walks the manuals, so their reads stay plain.
#include "model/OrgModel.h"

#include <cstdint>

inline int FirstManualAcquired(const OrgModel& organ)
{
    return __atomic_load_n(&organ.FirstManual, __ATOMIC_ACQUIRE);
}

inline int LastManualAcquired(const OrgModel& organ)
{
    return __atomic_load_n(&organ.LastManual, __ATOMIC_ACQUIRE);
}

inline void PublishManualBound(int16_t& bound, int value)
{
    __atomic_store_n(&bound, static_cast<int16_t>(value), __ATOMIC_RELEASE);
}
