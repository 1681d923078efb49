#pragma once
// The MIDI manager's critical section: the one re-entrant lock that serialises
// key changes (MIDI input thread, PC keyboard, Panic, coupler switching) with
// stop and coupler sounding changes. It is taken before the sound engine's own
// locks. It lives for the whole run, like the MIDI manager that uses it.
#include <mutex>

std::recursive_mutex& MidiCriticalSection();

// Holds the critical section for the life of the object.
class MidiLock {
public:
    MidiLock() : guard_(MidiCriticalSection()) {}
    MidiLock(const MidiLock&) = delete;
    MidiLock& operator=(const MidiLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> guard_;
};
