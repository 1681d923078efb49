#include "model/ConsolePanelLink.h"

#include "files/OrgFile.h"
#include "foundation/OrgGlobals.h"

namespace {
// One pedal with its gap is this many pixels wide.
constexpr int EnclosurePitch = 52;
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

int ConsolePanelLink::GetEnclosureRowWidth() const
{
    return theOrgan != nullptr ? EnclosurePitch * theOrgan->NumberOfEnclosures : 0;
}

bool ShowEnclosurePedals()
{
    return installedPanel == nullptr || installedPanel->AreEnclosurePedalsShown();
}

int EnclosureRowTop()
{
    return installedPanel != nullptr ? installedPanel->GetEnclosureRowTop() : 0;
}

int EnclosureRowWidth()
{
    if (installedPanel != nullptr)
        return installedPanel->GetEnclosureRowWidth();
    return theOrgan != nullptr ? EnclosurePitch * theOrgan->NumberOfEnclosures : 0;
}

void GetDragStart(int& x, int& y)
{
    x = 0;
    y = 0;
    if (installedPanel != nullptr)
        installedPanel->GetPressPoint(x, y);
}
