/*
 * Keeps one relaxed atomic counter for each role and each forbidden kind (0 allocation, 1 GUI
 * call, 2 file operation), which the inline Note functions bump through Count and tests read or
 * zero.
 */
#include "platform/RealTimeThread.h"

#include <atomic>

namespace {

// [role][what]; relaxed: the counts are read after the threads are done.
std::atomic<uint64_t> counts[3][3];

} // namespace

void realtime_detail::Count(int what)
{
    counts[static_cast<int>(currentRole)][what].fetch_add(1, std::memory_order_relaxed);
}

RealTimeCounts GetRealTimeCounts(RealTimeRole role)
{
    const int r = static_cast<int>(role);
    RealTimeCounts c;
    c.allocations = counts[r][0].load(std::memory_order_relaxed);
    c.wxCalls = counts[r][1].load(std::memory_order_relaxed);
    c.fileOps = counts[r][2].load(std::memory_order_relaxed);
    return c;
}

void ResetRealTimeCounts()
{
    for (auto& role : counts)
        for (auto& c : role)
            c.store(0, std::memory_order_relaxed);
}
