#pragma once
// Whatever reads the time (timers, double presses, save waits) asks OrgClock, so
// that tests can move time on by hand.
#include <cstdint>

class OrgClock {
public:
    virtual ~OrgClock() = default;
    // Milliseconds on a monotonic clock; only differences mean anything.
    virtual int64_t NowMs() const = 0;
};

// The clock in force: the steady system clock unless a test installed another.
OrgClock& GetClock();

// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(OrgClock* clock);
