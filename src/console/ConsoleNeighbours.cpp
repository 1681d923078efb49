/*
 * Keeps the console's neighbour hooks in an OrgReplaceable and reaches them through
 * ConsoleNeighbours(). Each wrapper calls a hook only when it is set; otherwise the toolbar counts
 * as shown and nothing else happens.
 */
#include "console/ConsoleNeighbours.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<ConsoleNeighbourHooks> hooks_;
} // namespace

ConsoleNeighbourHooks& ConsoleNeighbours()
{
    return hooks_.Get();
}

bool IsToolbarShown()
{
    return ConsoleNeighbours().toolbarShown ? ConsoleNeighbours().toolbarShown() : true;
}

void ProcessFrameCommand(int id)
{
    if (ConsoleNeighbours().processCommand)
        ConsoleNeighbours().processCommand(id);
}

void UpdateChangedSkinObjects()
{
    if (ConsoleNeighbours().updateSkinPanels)
        ConsoleNeighbours().updateSkinPanels();
}
