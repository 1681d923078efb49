/*
 * Holds the one set of combination hooks; the two queries answer their defaults (Setzer off,
 * divisionals shown) while their function is empty.
 */
#include "combination/OrgCombinationHooks.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<OrgCombinationHooks> hooks_;
} // namespace

OrgCombinationHooks& CombinationHooks()
{
    return hooks_.Get();
}

bool IsSetzerSetOn()
{
    return CombinationHooks().isSetzerSet ? CombinationHooks().isSetzerSet() : false;
}

bool AreDivisionalsShown()
{
    return CombinationHooks().showDivisionals ? CombinationHooks().showDivisionals() : true;
}
