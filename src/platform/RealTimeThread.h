#pragma once
// Marks a thread as real-time for the length of a scope (the audio callback,
// the MIDI input callback) and counts what such a thread must never do:
// allocate, call the GUI toolkit, touch a file. The checks are a thread-local
// read, cheap enough for every call site. The program's own posting and file
// routines report themselves here; a test build adds a counting operator new.
#include <cstdint>

enum class RealTimeRole : uint8_t { None = 0, Audio = 1, Midi = 2 };

namespace realtime_detail {
inline thread_local RealTimeRole currentRole = RealTimeRole::None;
void Count(int what);
} // namespace realtime_detail

// Nested scopes keep the outer role when they end.
class RealTimeScope {
public:
    explicit RealTimeScope(RealTimeRole role) : previous_(realtime_detail::currentRole)
    {
        realtime_detail::currentRole = role;
    }
    ~RealTimeScope() { realtime_detail::currentRole = previous_; }
    RealTimeScope(const RealTimeScope&) = delete;
    RealTimeScope& operator=(const RealTimeScope&) = delete;

private:
    RealTimeRole previous_;
};

inline RealTimeRole CurrentRealTimeRole()
{
    return realtime_detail::currentRole;
}

// Each counts only on a thread inside a RealTimeScope.
inline void NoteRealTimeAllocation()
{
    if (realtime_detail::currentRole != RealTimeRole::None)
        realtime_detail::Count(0);
}
inline void NoteRealTimeWxCall()
{
    if (realtime_detail::currentRole != RealTimeRole::None)
        realtime_detail::Count(1);
}
inline void NoteRealTimeFileOp()
{
    if (realtime_detail::currentRole != RealTimeRole::None)
        realtime_detail::Count(2);
}

struct RealTimeCounts {
    uint64_t allocations = 0;
    uint64_t wxCalls = 0;
    uint64_t fileOps = 0;
};

// What threads of `role` did while marked, since the last reset.
RealTimeCounts GetRealTimeCounts(RealTimeRole role);
void ResetRealTimeCounts();
