#include "files/OrgDefinitionSeams.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgToolbarStatus* installedToolbar = nullptr;
OrgPanelListSections* installedPanels = nullptr;
const OrgResetHook resetSeams([] {
    installedToolbar = nullptr;
    installedPanels = nullptr;
});
} // namespace

OrgToolbarStatus* GetOrgToolbarStatus()
{
    return installedToolbar;
}

void SetOrgToolbarStatus(OrgToolbarStatus* toolbar)
{
    installedToolbar = toolbar;
}

OrgPanelListSections* GetOrgPanelListSections()
{
    return installedPanels;
}

void SetOrgPanelListSections(OrgPanelListSections* panels)
{
    installedPanels = panels;
}

void ShowToolbarStatus(const wxString& text)
{
    if (installedToolbar)
        installedToolbar->SetStatusText(text);
}

void ShowToolbarProgress(int percent)
{
    if (installedToolbar)
        installedToolbar->SetProgress(percent);
}
