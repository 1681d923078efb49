#include "combination/OrgCollectiveSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgCollectiveSeam* installedUpdater = nullptr;
const OrgResetHook resetUpdater([] { installedUpdater = nullptr; });
} // namespace

OrgCollectiveSeam* GetOrgCollectiveSeam()
{
    return installedUpdater;
}

void SetOrgCollectiveSeam(OrgCollectiveSeam* updater)
{
    installedUpdater = updater;
}
