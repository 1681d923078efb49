#include "platform/OrgGlobals.h"

#include <vector>

namespace {

// A function-local static, so that hooks registered from other files' static
// initialisers never see an unconstructed list.
std::vector<std::function<void()>>& Hooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

} // namespace

OrgResetHook::OrgResetHook(std::function<void()> reset)
{
    Hooks().push_back(std::move(reset));
}

void ResetGlobalState()
{
    for (auto& hook : Hooks())
        hook();
}
