#pragma once
// The MIDI manager's critical section: the one re-entrant lock that serialises
// key changes (MIDI input thread, PC keyboard, Panic, coupler switching) with
// stop and coupler sounding changes. It is taken before the sound engine's own
// locks. It lives for the whole run, like the MIDI manager that uses it.
//
// Who takes it: the MIDI input thread around the direct note path; the GUI
// thread around key, stop, coupler and sostenuto changes and to copy the key
// words for drawing. The MIDI input thread waits for it, so the GUI thread
// never calls the toolkit, touches a file or allocates while it holds it:
// redraw notices raised meanwhile are held back and posted by the unlock hook
// once the outermost lock of the thread is released.
#include <mutex>

std::recursive_mutex& MidiCriticalSection();

// Whether the calling thread holds the critical section now.
bool MidiLockHeldHere();
// Runs on a thread right after it released its outermost MidiLock; null for
// none. Set once at start-up (static initialisation).
void SetMidiUnlockHook(void (*hook)());

// Holds the critical section for the life of the object.
class MidiLock {
public:
    MidiLock();
    ~MidiLock();
    MidiLock(const MidiLock&) = delete;
    MidiLock& operator=(const MidiLock&) = delete;

private:
    std::unique_lock<std::recursive_mutex> guard_;
};
