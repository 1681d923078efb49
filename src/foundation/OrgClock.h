#pragma once
// Whatever reads the time (timers, double presses, save waits, trace stamps) asks
// OrgClock, so that tests can move time on by hand.
#include <cstdint>

// A reading of the local wall clock, for time stamps that people read.
struct OrgLocalTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class OrgClock {
public:
    virtual ~OrgClock() = default;
    // Milliseconds on a monotonic clock; only differences mean anything.
    virtual int64_t NowMs() const = 0;
    // The local date and time to the millisecond. The default reads the system's
    // wall clock, so a clock that only fakes the monotonic time still stamps.
    virtual OrgLocalTime NowLocal() const;
};

// The clock in force: the steady system clock unless a test installed another.
OrgClock& GetClock();

// Installs `clock` (not owned); nullptr restores the system clock. Answers the
// clock installed before (nullptr: the system clock), to put back later.
OrgClock* SetClock(OrgClock* clock);
