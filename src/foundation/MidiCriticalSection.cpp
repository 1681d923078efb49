#include "foundation/MidiCriticalSection.h"

#include <atomic>

namespace {

thread_local int depth = 0; // MidiLocks this thread holds
std::atomic<void (*)()> unlockHook{nullptr};

} // namespace

std::recursive_mutex& MidiCriticalSection()
{
    // Never destroyed: the MIDI callback thread may still take it while static
    // objects are torn down at exit.
    static auto* section = new std::recursive_mutex;
    return *section;
}

bool MidiLockHeldHere()
{
    return depth > 0;
}

void SetMidiUnlockHook(void (*hook)())
{
    unlockHook.store(hook);
}

MidiLock::MidiLock() : guard_(MidiCriticalSection())
{
    ++depth;
}

MidiLock::~MidiLock()
{
    const bool outermost = --depth == 0;
    guard_.unlock();
    if (outermost)
        if (void (*hook)() = unlockHook.load(std::memory_order_relaxed))
            hook();
}
