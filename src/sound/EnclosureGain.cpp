/*
 * Maps an enclosure's 0..127 position onto a straight line from its clamped minimum level up to
 * 100 percent. For example, level 40 at position 64 gives about 70.2.
 */
#include "sound/EnclosureGain.h"

#include "model/OrgEnclosure.h"

#include <algorithm>

float EnclosureGainPercent(int minimumLevel, int position)
{
    const float level = static_cast<float>(std::clamp(minimumLevel, 0, 100));
    const float open = static_cast<float>(std::clamp(position, 0, 127));
    return level + (100.0f - level) * open / 127.0f;
}

float EnclosureGain(const OrgEnclosure& enclosure)
{
    return EnclosureGainPercent(enclosure.minimumLevel, enclosure.GetPosition()) / 100.0f;
}
