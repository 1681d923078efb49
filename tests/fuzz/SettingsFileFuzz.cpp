// Hands arbitrary bytes to the program's settings store as its file. Reading
// must not crash and must take every byte as some text; a change must be
// written, and the file written must read back as the store held it: the same
// groups and entries with the same values, the change among them.
#include "FuzzSupport.h"

#include "foundation/OrgFileConfig.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using fuzz::Check;

namespace {

std::string settingsPath;

using Entries = std::vector<std::pair<wxString, wxString>>;

// Every group and entry under the store's current path, depth first, as
// full paths with their values.
void Collect(wxFileConfig& config, Entries& entries, int depth = 0)
{
    const wxString here = config.GetPath();
    long index = 0;
    wxString name;
    for (bool more = config.GetFirstEntry(name, index); more;
         more = config.GetNextEntry(name, index))
        entries.emplace_back(here + "/" + name, config.Read(name, wxString()));
    std::vector<wxString> groups;
    for (bool more = config.GetFirstGroup(name, index); more;
         more = config.GetNextGroup(name, index))
        groups.push_back(name);
    for (const wxString& group : groups) {
        entries.emplace_back(here + "/" + group + "/", wxString());
        // A group name that is itself a path leads elsewhere; it is listed,
        // not entered.
        if (depth > 8 || group.Find('/') != wxNOT_FOUND || group.StartsWith(".."))
            continue;
        config.SetPath(group);
        if (config.GetPath() == (here == "/" ? "" : here) + "/" + group)
            Collect(config, entries, depth + 1);
        config.SetPath(here);
    }
}

// Takes the framework's notes on odd lines instead of showing them, and
// remembers whether a key stood more than once in its group.
class RepeatedKeyLog : public wxLog {
public:
    bool repeated = false;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
    {
        if (text.Contains("was first found at line"))
            repeated = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::UsePrompt(wxOK);
    settingsPath = fuzz::ScratchPath("Pelmora.conf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RepeatedKeyLog notes;
    wxLog* const previousLog = wxLog::SetActiveTarget(&notes);
    Check(fuzz::WriteBytes(settingsPath, data, size));
    const wxString name = wxString::FromUTF8(settingsPath);
    Entries before;
    // An entry of the root group: the framework puts a new group after the
    // root's last entry, and lines after that which it ignored (a second
    // copy of a fixed "!" entry, say) would then read as that group's.
    const wxString mark = "/FuzzWritten";
    bool markWasThere = false;
    {
        OrgFileConfig first(name);
        Check(first.ReadError().empty());
        markWasThere = first.HasEntry(mark) || first.HasGroup(mark);
        first.Write(mark, "1 \"two\"\\ three");
        Collect(first, before);
        Check(first.Flush());
    }
    const std::string written = fuzz::ReadBytes(settingsPath);
    Check(written.find('\0') == std::string::npos);
    Check(written.compare(0, 3, "\xEF\xBB\xBF") != 0);
    OrgFileConfig second(name);
    Check(second.ReadError().empty());
    Entries after;
    Collect(second, after);
    // A key that stands more than once in a group has no one value: which
    // copy the framework keeps depends on where its own new lines go, so such
    // a file is only required to read and write without harm.
    Check(notes.repeated || before == after);
    Check(markWasThere || second.Read(mark, "") == "1 \"two\"\\ three");
    std::remove(settingsPath.c_str());
    wxLog::SetActiveTarget(previousLog);
    return 0;
}
