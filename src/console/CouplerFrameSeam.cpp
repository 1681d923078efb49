/*
 * Holds the one installed seam pointer; the reset hook sets it back to null.
 */
#include "console/CouplerFrameSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

CouplerFrameSeam* frame_ = nullptr;
const OrgResetHook hook([] { frame_ = nullptr; });

} // namespace

CouplerFrameSeam* GetCouplerFrameSeam()
{
    return frame_;
}

void SetCouplerFrameSeam(CouplerFrameSeam* frame)
{
    frame_ = frame;
}
