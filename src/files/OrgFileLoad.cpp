// Turning a freshly constructed organ model into a playable organ.
#include "files/OrgFile.h"

wxString OrgFile::Load(const wxString& path, const wxString&, bool)
{
    return "File not found: " + path;
}

bool OrgFile::LoadPipeSamples(OrgIniValues&, OrgProgressDlg*)
{
    return false;
}
