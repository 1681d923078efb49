#include "combination/OrgCombinationHooks.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgCombinationHooks hooks;
const OrgResetHook resetHooks([] { hooks = OrgCombinationHooks(); });
} // namespace

OrgCombinationHooks& CombinationHooks()
{
    return hooks;
}

bool IsSetzerSetOn()
{
    return hooks.isSetzerSet ? hooks.isSetzerSet() : false;
}

bool AreDivisionalsShown()
{
    return hooks.showDivisionals ? hooks.showDivisionals() : true;
}
