/*
 * Keeps the installed frame seam as one unowned pointer, which the registered reset lambda sets
 * back to null.
 */
#include "app/OrgFrameSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgFrameSeam* installedFrame = nullptr;
const OrgResetHook resetFrame([] { installedFrame = nullptr; });
} // namespace

OrgFrameSeam* GetOrgFrameSeam()
{
    return installedFrame;
}

void SetOrgFrameSeam(OrgFrameSeam* frame)
{
    installedFrame = frame;
}
