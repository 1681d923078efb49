#include "foundation/OrgClock.h"

#include "foundation/OrgGlobals.h"

#include <chrono>

namespace {

class SteadyClock final : public OrgClock {
public:
    int64_t NowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

SteadyClock systemClock;
OrgClock* currentClock = nullptr;

const OrgResetHook resetClock([] { currentClock = nullptr; });

} // namespace

OrgClock& GetClock()
{
    return currentClock ? *currentClock : systemClock;
}

void SetClock(OrgClock* clock)
{
    currentClock = clock;
}
