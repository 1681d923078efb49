#pragma once
#include "foundation/OrgClock.h"
#include "platform/OrgReplaceable.h"

#include <atomic>
#include <cstdint>

// A clock that moves only when the test says so. The local date and time are a
// separate field that the test sets; Advance moves only the monotonic time.
//
// A rushing clock (rushMs above 0) also moves on by rushMs before every
// reading, so that a wait with a time limit gives up after limit / rushMs
// readings without taking that time. Readings may come from any thread: the
// time is atomic, and each reading sees a time of its own.
class FakeClock : public OrgClock {
public:
    int64_t NowMs() const override
    {
        const int64_t step = rushMs.load(std::memory_order_relaxed);
        // Relaxed: the time orders nothing else between the threads.
        return now.fetch_add(step, std::memory_order_relaxed) + step;
    }
    OrgLocalTime NowLocal() const override { return local; }
    void Advance(int64_t ms) { now += ms; }
    mutable std::atomic<int64_t> now{1000000};
    std::atomic<int64_t> rushMs{0};
    OrgLocalTime local{2024, 3, 5, 7, 8, 9, 12};
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
public:
    FakeClock clock;

private:
    OrgScopedSet<OrgClock*> install_{SetClock, &clock};
};
