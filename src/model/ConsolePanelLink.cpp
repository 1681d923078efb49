/*
 * Holds the one installed console panel in a replaceable slot and answers the model's questions
 * through it. When no panel is installed it falls back to fixed defaults. The default enclosure
 * row width is one 52-pixel pitch per enclosure of the loaded organ.
 */
#include "model/ConsolePanelLink.h"

#include "model/OrgModel.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"

namespace {
// One pedal with its gap is this many pixels wide.
constexpr int EnclosurePitch = 52;
OrgReplaceable<ConsolePanelLink*> panel_;
} // namespace

ConsolePanelLink* GetConsolePanelLink()
{
    return panel_.Find();
}

ConsolePanelLink* SetConsolePanelLink(ConsolePanelLink* panel)
{
    return panel_.Set(panel);
}

int ConsolePanelLink::GetEnclosureRowWidth() const
{
    // Four enclosures give 208 pixels; without a loaded organ the width is 0.
    return theOrganModel != nullptr ? EnclosurePitch * theOrganModel->NumberOfEnclosures : 0;
}

bool ShowEnclosurePedals()
{
    ConsolePanelLink* panel = panel_.Find();
    // Without a panel, the pedals count as shown.
    return panel == nullptr || panel->AreEnclosurePedalsShown();
}

int EnclosureRowTop()
{
    ConsolePanelLink* panel = panel_.Find();
    return panel != nullptr ? panel->GetEnclosureRowTop() : 0;
}

int EnclosureRowWidth()
{
    if (ConsolePanelLink* panel = panel_.Find())
        return panel->GetEnclosureRowWidth();
    return theOrganModel != nullptr ? EnclosurePitch * theOrganModel->NumberOfEnclosures : 0;
}

void GetDragStart(int& x, int& y)
{
    // Zeroed first, so that without a panel the drag start stays at the origin.
    x = 0;
    y = 0;
    if (ConsolePanelLink* panel = panel_.Find())
        panel->GetPressPoint(x, y);
}

void ShowControlMenu(OrgDispControl* control, wxWindow* window, const OrgMenuItems& items)
{
    ConsolePanelLink* panel = GetConsolePanelLink();
    if (panel == nullptr || items.empty())
        return;
    panel->SetContextControl(control);
    panel->PopupMenu(window, items);
}
