/*
 * Places a disposition's user file in the settings' user folder, or in the user data folder when
 * there are no settings; /a/organ.org gives organ.user there.
 */
#include "app/MakeUserFilePath.h"

#include "foundation/OrgConfig.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

wxString MakeUserFilePath(const wxString& dispositionPath)
{
    const wxString folder =
        g_orgConfig ? g_orgConfig->GetUserPath() : wxStandardPaths::Get().GetUserDataDir();
    return wxFileName(folder, wxFileName(dispositionPath).GetName(), "user").GetFullPath();
}
