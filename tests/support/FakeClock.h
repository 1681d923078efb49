#pragma once
#include "foundation/OrgClock.h"
#include "platform/OrgReplaceable.h"

// A clock that moves only when the test says so. The local date and time are a
// separate field that the test sets; Advance moves only the monotonic time.
class FakeClock : public OrgClock {
public:
    int64_t NowMs() const override { return now; }
    OrgLocalTime NowLocal() const override { return local; }
    void Advance(int64_t ms) { now += ms; }
    int64_t now = 1000000;
    OrgLocalTime local{2024, 3, 5, 7, 8, 9, 12};
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
public:
    FakeClock clock;

private:
    OrgScopedSet<OrgClock*> install_{SetClock, &clock};
};
