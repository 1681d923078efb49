/*
 * Turns file names written in an organ definition into absolute paths, and fills one pipe's file
 * record from its stop. OrganFilePath turns backslashes into slashes, normalises "." and ".." with
 * NormalComponents and Join, and passes the result to ResolveOrganPath, except for names that
 * climb out of the folder, which are joined as written. Resolve works out the main file first,
 * then the long, middle and short releases in that order. A level is only looked at when the level
 * before it was found, and each level found adds one to `resolved`.
 */
#include "sound/PipeFiles.h"

#include "model/OrgStopCommon.h"
#include "foundation/OrgUtil.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>

#include <vector>

namespace {

// Drops "." components and cancels "name/.." pairs. Leading ".." components
// of a relative text stay; those of an absolute one stop at the root.
std::vector<wxString> NormalComponents(const wxString& text, bool absolute)
{
    std::vector<wxString> parts;
    // wxTOKEN_STRTOK returns no empty tokens, so "a//b" and a trailing "/" add no empty
    // components.
    wxStringTokenizer tokens(text, "/", wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens()) {
        const wxString part = tokens.GetNextToken();
        if (part == ".")
            continue;
        if (part == "..") {
            // Each ".." pops the last real name: "a/../b" gives [b]. With nothing to cancel, a
            // relative text keeps it ("../../x" gives [.., .., x]), while an absolute one drops it
            // ("/../x" gives [x]).
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

wxString Join(const std::vector<wxString>& parts, bool absolute)
{
    wxString joined;
    for (const wxString& part : parts)
        joined += (joined.empty() && !absolute ? "" : "/") + part;
    // An absolute text whose components all cancel, such as "/..", ends at the root "/".
    return absolute && joined.empty() ? wxString("/") : joined;
}

} // namespace

wxString OrganFilePath(const wxString& text, const wxString& folder)
{
    wxString written = text;
    // Backslashes are turned into slashes first, so "\o\a.wav" is taken as absolute.
    written.Replace("\\", "/");
    if (written.empty())
        return wxString();
    wxString path;
    if (written.StartsWith("/")) {
        ResolveOrganPath(Join(NormalComponents(written, true), true), wxString(), path);
        return path;
    }
    if (folder.empty())
        return wxString();
    const std::vector<wxString> parts = NormalComponents(written, false);
    // A ".." can only lead after normalisation when the text climbs above the folder. It is then
    // cancelled against the folder: "../s/a.wav" with folder "/o/p" becomes "/o/s/a.wav".
    if (!parts.empty() && parts.front() == "..") {
        // Out of the organ's folder: taken as written, without case matching.
        wxString base = folder;
        base.Replace("\\", "/");
        return Join(NormalComponents(base + "/" + Join(parts, false), true), true);
    }
    // A text made only of "." components, such as "./.", names nothing.
    if (parts.empty())
        return wxString();
    ResolveOrganPath(Join(parts, false), folder, path);
    return path;
}

void PipeFiles::Clear()
{
    *this = PipeFiles();
}

void PipeFiles::Resolve(const OrgStopCommon& stop, int n, const wxString& basePath)
{
    Clear();
    // Clear runs first, so an index out of range leaves an empty record with `resolved` at 0.
    if (n < 0 || n >= stop.PipesInTables())
        return;
    mainPath = stop.Pipe[n];
    resolved = 1;
    // A "REF:" text stays as written, and no release level is worked out for it.
    if (mainPath.StartsWith("REF:")) {
        isReference = true;
        return;
    }

    wxString folder;
    if (!basePath.empty())
        folder = wxFileName(basePath).GetPath();
    mainPath = OrganFilePath(stop.Pipe[n], folder);

    // A pipe's own limit counts only when it is above 0; otherwise the stop's limit is used.
    ownMidLimit = stop.PipeMidRelLimit[n] > 0;
    midLimit = ownMidLimit ? stop.PipeMidRelLimit[n] : stop.MidRelLimit;
    ownShortLimit = stop.PipeShortRelLimit[n] > 0;
    shortLimit = ownShortLimit ? stop.PipeShortRelLimit[n] : stop.ShortRelLimit;

    // "." stands for the main file's own tail only for the long release; for
    // the others it is an ordinary relative name.
    const wxString& longFile = stop.LongRelFile[n];
    if (!longFile.empty()) {
        ownLongFile = true;
        if (longFile == ".")
            tailRelease = true;
        else
            longPath = OrganFilePath(longFile, folder);
    } else if (stop.LongRelDir.empty()) {
        tailRelease = true;
        return;
    } else if (stop.LongRelDir == ".") {
        tailRelease = true;
    } else {
        longPath = OrganFilePath(stop.ReleaseFolderFile(stop.LongRelDir, n), folder);
    }
    ++resolved;

    // The pipe's own file wins over the folder convention. With neither, the level is missing and
    // the lambda returns false, which ends the chain.
    auto level = [&](const wxString& ownFile, const wxString& releaseFolder, bool& own,
                     wxString& path) {
        if (!ownFile.empty()) {
            own = true;
            path = OrganFilePath(ownFile, folder);
        } else if (releaseFolder.empty()) {
            return false;
        } else {
            path = OrganFilePath(stop.ReleaseFolderFile(releaseFolder, n), folder);
        }
        ++resolved;
        return true;
    };
    // The short level is reached only after a middle one was found. With every level present,
    // `resolved` ends at 4.
    if (midLimit <= 0 || !level(stop.MidRelFile[n], stop.MidRelDir, ownMidFile, midPath))
        return;
    if (shortLimit > 0)
        level(stop.ShortRelFile[n], stop.ShortRelDir, ownShortFile, shortPath);
}
