/*
 * Holds one process-wide PelmorPanelSeam pointer, read and set through two functions; the reset
 * hook's lambda sets it back to null.
 */
#include "console/PelmorPanelSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
PelmorPanelSeam* installedPanel = nullptr;
const OrgResetHook resetPanel([] { installedPanel = nullptr; });
} // namespace

PelmorPanelSeam* GetPelmorPanelSeam()
{
    return installedPanel;
}

void SetPelmorPanelSeam(PelmorPanelSeam* panel)
{
    installedPanel = panel;
}
