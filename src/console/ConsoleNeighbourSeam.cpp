/*
 * Keeps the console's neighbour hooks in one file-local struct that the global reset empties
 * again. Each wrapper calls its hook only when it is set; otherwise the toolbar counts as shown
 * and commands and refreshes do nothing.
 */
#include "console/ConsoleNeighbourSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
ConsoleNeighbourHooks hooks_;
const OrgResetHook reset([] { hooks_ = ConsoleNeighbourHooks(); });
} // namespace

ConsoleNeighbourHooks& ConsoleNeighbours()
{
    return hooks_;
}

bool IsToolbarShown()
{
    return hooks_.toolbarShown ? hooks_.toolbarShown() : true;
}

void ProcessFrameCommand(int id)
{
    if (hooks_.processCommand)
        hooks_.processCommand(id);
}

void UpdateChangedSkinObjects()
{
    if (hooks_.updateSkinPanels)
        hooks_.updateSkinPanels();
}
