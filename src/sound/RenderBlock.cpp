#include "sound/RenderBlock.h"

#include <algorithm>

// Silence until the windchest groups are mixed here.
int RenderBlock(float* output, unsigned frames, SoundPort&)
{
    std::fill(output, output + 2 * static_cast<size_t>(frames), 0.0f);
    return 0;
}
