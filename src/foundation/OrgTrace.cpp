#include "foundation/OrgTrace.h"

#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgUtil.h"
#include "platform/OrgGlobals.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>

namespace {

wxString redirectedPath;

const OrgResetHook resetTracePath([] { redirectedPath.clear(); });

} // namespace

wxString TraceFilePath()
{
    if (!redirectedPath.empty())
        return redirectedPath;
    // The program's own folder is read-only once installed, so the trace goes
    // where the user's files of the program go.
    wxString folder =
        g_orgConfig ? g_orgConfig->GetUserPath() : UserDataFolder();
    return wxFileName(folder, "trace.txt").GetFullPath();
}

void SetTraceFilePath(const wxString& path)
{
    redirectedPath = path;
}

void WriteTrace(const wxString& text)
{
    const wxString path = TraceFilePath();
    {
        wxLogNull quiet; // a folder that cannot be made just loses the line below
        const wxFileName file(path);
        if (!file.DirExists())
            wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    std::FILE* out = std::fopen(path.fn_str(), "ab");
    if (!out)
        return;

    const OrgLocalTime t = GetClock().NowLocal();
    wxString line = wxString::Format(_("[%04d/%02d/%02d %02d:%02d:%02d.%03d] "), t.year, t.month,
                                     t.day, t.hour, t.minute, t.second, t.millisecond);
    line << text << "\r\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    std::fwrite(bytes.data(), 1, bytes.length(), out);
    std::fclose(out);
}
