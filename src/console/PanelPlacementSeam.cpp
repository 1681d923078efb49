/*
 * Keeps the one set of placement hooks, hands it out for installing, and answers each question
 * through its hook or, when that hook is empty, through a default.
 */
#include "console/PanelPlacementSeam.h"

#include "files/OrgFile.h"
#include "foundation/OrgGlobals.h"

namespace {

// One pedal with its gap is this many pixels wide.
constexpr int EnclosurePitch = 52;

PanelPlacementHooks hooks_;
// Runs at a global reset and replaces every hook with an empty one, so the defaults answer again.
const OrgResetHook hook([] { hooks_ = PanelPlacementHooks(); });

} // namespace

PanelPlacementHooks& PanelPlacement()
{
    return hooks_;
}

bool ShowEnclosurePedals()
{
    return hooks_.showEnclosurePedals ? hooks_.showEnclosurePedals() : true;
}

int EnclosureRowTop()
{
    return hooks_.enclosureRowTop ? hooks_.enclosureRowTop() : 0;
}

int EnclosureRowWidth()
{
    if (hooks_.enclosureRowWidth)
        return hooks_.enclosureRowWidth();
    // e.g. three enclosures give 156 pixels.
    return theOrgan != nullptr ? EnclosurePitch * theOrgan->NumberOfEnclosures : 0;
}

void GetDragStart(int& x, int& y)
{
    x = 0;
    y = 0;
    if (hooks_.dragStart)
        hooks_.dragStart(x, y);
}
