#include "app/PlayCommandsSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
PlayCommandsSeam seam_;
const OrgResetHook reset([] { seam_ = PlayCommandsSeam(); });
} // namespace

PlayCommandsSeam& GetPlayCommandsSeam()
{
    return seam_;
}
