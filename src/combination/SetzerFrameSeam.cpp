/*
 * Keeps the single pointer to the open Setzer window behind get and set calls; an organ reset hook
 * clears it back to null.
 */
#include "combination/SetzerFrameSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

SetzerFrameSeam* frame_ = nullptr;
const OrgResetHook hook([] { frame_ = nullptr; });

} // namespace

SetzerFrameSeam* GetSetzerFrame()
{
    return frame_;
}

void SetSetzerFrame(SetzerFrameSeam* frame)
{
    frame_ = frame;
}

bool IsSetzerFrameOpen()
{
    return frame_ != nullptr;
}
