/*
 * Uses the configured user folder, or the default user data folder when no configuration is
 * loaded.
 */
#include "files/MakeUserFilePath.h"

#include "foundation/OrgConfig.h"
#include "foundation/OrgUtil.h"

#include <wx/filename.h>

wxString MakeUserFilePath(const wxString& dispositionPath)
{
    const wxString folder =
        g_orgConfig ? g_orgConfig->GetUserPath() : UserDataFolder();
    return wxFileName(folder, wxFileName(dispositionPath).GetName(), "user").GetFullPath();
}
