/*
 * Supplies the program's time readings: a steady, monotonic millisecond clock as the default
 * OrgClock, and a wall-clock conversion that every OrgClock inherits for local time stamps.
 * GetClock and SetClock reach the clock in force through one replaceable holder that is given
 * SystemClock as its fallback, so tests can install their own clock and later put the previous one
 * back.
 */
#include "foundation/OrgClock.h"

#include "platform/OrgReplaceable.h"

#include <chrono>
#include <ctime>

namespace {

class SteadyClock final : public OrgClock {
public:
    int64_t NowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

OrgClock& SystemClock()
{
    // Built on first use, so it exists even when another static object asks for the time during
    // start-up.
    static SteadyClock system;
    return system;
}

OrgReplaceable<OrgClock*> clock_(SystemClock);

} // namespace

OrgLocalTime OrgClock::NowLocal() const
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    // A time before the epoch gives a negative remainder: -1500 ms gives -500 below, which the
    // added 1000 turns into 500.
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);

    OrgLocalTime local;
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    // to_time_t truncates towards the earlier second, so the remainder is 0..999.
    local.millisecond = static_cast<int>(((sinceEpoch % 1000) + 1000) % 1000);
    return local;
}

OrgClock& GetClock()
{
    return clock_.Get();
}

OrgClock* SetClock(OrgClock* clock)
{
    return clock_.Set(clock);
}
