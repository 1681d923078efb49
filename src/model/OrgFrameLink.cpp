/*
 * Holds the main-frame link as an unowned pointer, set by SetOrgFrameLink and cleared by the reset
 * hook.
 */
#include "model/OrgFrameLink.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgFrameLink* installedFrame = nullptr;
const OrgResetHook resetFrame([] { installedFrame = nullptr; });
} // namespace

OrgFrameLink* GetOrgFrameLink()
{
    return installedFrame;
}

void SetOrgFrameLink(OrgFrameLink* frame)
{
    installedFrame = frame;
}
