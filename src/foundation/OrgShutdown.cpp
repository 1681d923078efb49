#include "foundation/OrgShutdown.h"

#include "foundation/OrgGlobals.h"

std::atomic<bool> appExiting{false};

namespace {
const OrgResetHook resetExiting([] { appExiting.store(false, std::memory_order_relaxed); });
} // namespace
