/*
 * Keeps the installed collective updater in updater_, with a function-local
 * CombinationCollectives, built on first use, as the own one that forwards to the organ's
 * RecomputeCollectives.
 */
#include "combination/OrgCollectiveSeam.h"

#include "combination/OrgCombinationModel.h"
#include "foundation/OrgGlobals.h"
#include "platform/OrgReplaceable.h"

namespace {

class CombinationCollectives : public OrgCollectiveSeam {
public:
    void UpdateCollectives(OrgCombinationModel& organ) override { organ.RecomputeCollectives(); }
};

OrgCollectiveSeam& OwnUpdater()
{
    static CombinationCollectives own;
    return own;
}

OrgReplaceable<OrgCollectiveSeam*> updater_(OwnUpdater);

} // namespace

OrgCollectiveSeam* GetOrgCollectiveSeam()
{
    return updater_.Find();
}

OrgCollectiveSeam* SetOrgCollectiveSeam(OrgCollectiveSeam* updater)
{
    return updater_.Set(updater);
}
