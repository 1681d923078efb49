#include "files/OrgDefinitionSeams.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgPanelListSections* installedPanels = nullptr;
const OrgResetHook resetSeams([] {
    installedPanels = nullptr;
});
} // namespace

OrgPanelListSections* GetOrgPanelListSections()
{
    return installedPanels;
}

void SetOrgPanelListSections(OrgPanelListSections* panels)
{
    installedPanels = panels;
}
