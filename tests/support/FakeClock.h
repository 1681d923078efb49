#pragma once
#include "foundation/OrgClock.h"

// A clock that moves only when the test says so.
class FakeClock : public OrgClock {
public:
    int64_t NowMs() const override { return now; }
    void Advance(int64_t ms) { now += ms; }
    int64_t now = 1000000;
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() { SetClock(&clock); }
    ~ScopedFakeClock() { SetClock(nullptr); }
    FakeClock clock;
};
