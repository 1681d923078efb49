#include "foundation/SaveProblemText.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>

namespace {

// A relative link leaves "folder/../other" in the path; the name the user
// knows is the one without: its folder as the system resolves it. The path
// as it stands when that folder is not there.
wxString Tidy(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return wxString::FromUTF8(path);
    char* folder = ::realpath(path.substr(0, slash).c_str(), nullptr);
    if (folder == nullptr)
        return wxString::FromUTF8(path);
    std::string tidy = folder;
    std::free(folder);
    return wxString::FromUTF8((tidy == "/" ? "" : tidy) + path.substr(slash));
}

} // namespace

wxString NotRegularFileText(const wxString& path)
{
    return wxString::Format(_("%s is not a regular file."), path);
}

wxString SystemReason(int systemError)
{
    return wxSysErrorMsgStr(static_cast<unsigned long>(systemError));
}

wxString SaveProblemText(const wxString& path, replace_file::Problem problem, int systemError)
{
    using replace_file::Problem;
    if (problem == Problem::NoName || path.empty())
        return _("No file name");
    // A save through links writes the file they lead to; that is the one
    // the reason is about.
    const std::string followed = replace_file::FollowLinks(path.utf8_string());
    const bool throughLinks = followed != path.utf8_string();
    const wxString end = throughLinks ? Tidy(followed) : path;
    wxString text;
    if (throughLinks)
        text = wxString::Format(_("%s leads to %s."), path, end) + "\n";
    const wxString reason = systemError != 0 ? ": " + SystemReason(systemError) : wxString(".");
    switch (problem) {
    case Problem::NotRegular:
        return text + NotRegularFileText(end);
    case Problem::CannotCreate: {
        const size_t slash = end.find_last_of('/');
        const wxString folder = slash == wxString::npos ? wxString(".")
                                : slash == 0            ? wxString("/")
                                                        : end.Left(slash);
        return text + wxString::Format(_("No new file could be made in %s"), folder) + reason;
    }
    case Problem::CannotRead:
        return text + wxString::Format(_("%s could not be read"), end) + reason;
    default:
        return text + wxString::Format(_("%s could not be written"), end) + reason;
    }
}

wxString FileProblemText(const wxString& path, replace_file::Problem problem, int systemError)
{
    const wxString why = SaveProblemText(path, problem, systemError);
    if (problem != replace_file::Problem::CannotCreate || path.empty())
        return why;
    return wxString::Format(_("%s could not be created."), path) + "\n" + why;
}
