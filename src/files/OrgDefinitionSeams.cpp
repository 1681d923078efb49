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
