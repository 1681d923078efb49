/*
 * Finds the definition file that sits beside a cache file, with the same folder and base name. The
 * extension "disp" is tried before "organ". For each one, the exact lower-case name is checked
 * first, and only when that file is missing is the folder listed to match the extension in any
 * letter case.
 */
#include "files/OrgDefinitionPath.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The file in `folder` whose name is `name` and whose extension is
// `extension` in any letter case; empty when there is none.
wxString SiblingWithExtension(const wxString& folder, const wxString& name,
                              const wxString& extension)
{
    const wxString exact = wxFileName(folder, name, extension).GetFullPath();
    if (wxFileExists(exact))
        return exact;
    // Silences wx logging while the folder is listed, so an unreadable folder yields an empty
    // answer rather than a message.
    wxLogNull quiet;
    // An empty folder means the path had none, so the current directory is listed.
    wxDir dir(folder.empty() ? wxString(".") : folder);
    if (!dir.IsOpened())
        return wxString();
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxString(), wxDIR_FILES); more;
         more = dir.GetNext(&entry)) {
        const wxFileName candidate(folder, entry);
        // The base name must match exactly and only the extension is compared case-blind, so
        // `extension` must be given in lower case.
        if (candidate.GetName() == name && candidate.GetExt().Lower() == extension)
            return candidate.GetFullPath();
    }
    return wxString();
}

} // namespace

wxString FindDefinitionBeside(const wxString& cachePath)
{
    const wxFileName cache(cachePath);
    for (const char* extension : {"disp", "organ"}) {
        const wxString found = SiblingWithExtension(cache.GetPath(), cache.GetName(), extension);
        if (!found.empty())
            return found;
    }
    return wxString();
}
