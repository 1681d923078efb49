/*
 * Keeps the one installed toolbar status pointer behind the status and progress calls; a reset
 * hook clears it, and each Show call does nothing while none is installed.
 */
#include "files/OrgDefinitionSeams.h"

#include "foundation/OrgGlobals.h"

namespace {
OrgToolbarStatus* installedToolbar = nullptr;
const OrgResetHook resetSeams([] {
    installedToolbar = nullptr;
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
