/*
 * Defines the fixed version string and joins it to the program name, either translated or
 * untranslated.
 */
#include "app/OrgVersion.h"

#include <wx/intl.h>

const char* const kOrgVersionBuild = "5.0 (build: 8223)";

wxString NameAndVersionText()
{
    return wxGetTranslation("Pelmora v") + kOrgVersionBuild;
}

wxString InstanceNameText()
{
    return wxString("Pelmora v") + kOrgVersionBuild;
}
