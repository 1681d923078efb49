/*
 * Holds the one installed console panel link. It is null until SetConsolePanelLink is called, and
 * null again after the global reset.
 */
#include "console/ConsolePanelLink.h"

#include "foundation/OrgGlobals.h"

namespace {
ConsolePanelLink* installedPanel = nullptr;
const OrgResetHook resetPanel([] { installedPanel = nullptr; });
} // namespace

ConsolePanelLink* GetConsolePanelLink()
{
    return installedPanel;
}

void SetConsolePanelLink(ConsolePanelLink* panel)
{
    installedPanel = panel;
}
