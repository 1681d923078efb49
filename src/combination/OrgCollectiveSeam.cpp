#include "combination/OrgCollectiveSeam.h"

#include "combination/OrgCombinationModel.h"
#include "foundation/OrgGlobals.h"

namespace {

class CombinationCollectives : public OrgCollectiveSeam {
public:
    void UpdateCollectives(OrgCombinationModel& organ) override { organ.RecomputeCollectives(); }
};

CombinationCollectives ownUpdater;
OrgCollectiveSeam* installedUpdater = nullptr;
const OrgResetHook resetUpdater([] { installedUpdater = nullptr; });

} // namespace

OrgCollectiveSeam* GetOrgCollectiveSeam()
{
    return installedUpdater != nullptr ? installedUpdater : &ownUpdater;
}

void SetOrgCollectiveSeam(OrgCollectiveSeam* updater)
{
    installedUpdater = updater;
}
