/*
 * Defines appExiting and a reset hook whose callback stores false in it.
 */
#include "foundation/OrgShutdown.h"

#include "platform/OrgGlobals.h"

std::atomic<bool> appExiting{false};

namespace {
const OrgResetHook resetExiting([] { appExiting.store(false, std::memory_order_relaxed); });
} // namespace
