/*
 * Holds the one process-wide PlayCommandsSeam, which GetPlayCommandsSeam hands out.
 */
#include "app/PlayCommandsSeam.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<PlayCommandsSeam> seam_;
} // namespace

PlayCommandsSeam& GetPlayCommandsSeam()
{
    return seam_.Get();
}
