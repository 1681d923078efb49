#include "foundation/OrgFileConfig.h"

#include "foundation/OrgIniFile.h"
#include "foundation/ShowErrorBox.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/mstream.h>

#include <string>

// The file's bytes as a stream for the framework's parser; empty when there
// is no file or it cannot be read, which `error` then says.
class OrgFileConfig::Source {
public:
    explicit Source(const wxString& path) : bytes_(Read(path, error)) {}
    wxMemoryInputStream& Stream() { return stream_; }

    wxString error;

private:
    static std::string Read(const wxString& path, wxString& error)
    {
        std::string bytes;
        const regular_file::Problem problem =
            regular_file::ReadAll(std::string(path.fn_str()), bytes, OrgTextReader::MaxFileBytes);
        if (problem != regular_file::Problem::None && problem != regular_file::Problem::Missing)
            error = _("Error reading file: ") + path;
        return bytes;
    }

    std::string bytes_;
    wxMemoryInputStream stream_{bytes_.data(), bytes_.size()};
};

OrgFileConfig::OrgFileConfig(const wxString& path)
    : OrgFileConfig(path, wxConvUTF8, true, Source(path))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv)
    : OrgFileConfig(path, conv, false, Source(path))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv, bool tellUser,
                             Source&& source)
    : wxFileConfig(source.Stream(), conv),
      path_(path),
      conv_(conv.Clone()),
      tellUser_(tellUser),
      readError_(source.error)
{
    // What interrupted saves left behind.
    replace_file::RemoveStaleTemporaries(std::string(path.fn_str()));
    wxMemoryOutputStream out;
    if (Save(out, *conv_)) {
        written_.resize(static_cast<size_t>(out.GetLength()));
        out.CopyTo(written_.data(), written_.size());
    }
    if (tellUser_ && !readError_.empty())
        Tell(readError_);
}

void OrgFileConfig::Tell(const wxString& text)
{
    // A copy that owns its characters: the text waits for the event loop.
    const wxString shown(text.wc_str());
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter([shown] { ShowErrorBox(shown); });
}

OrgFileConfig::~OrgFileConfig()
{
    Flush();
}

bool OrgFileConfig::Flush(bool)
{
    if (!dirty_ || path_.empty())
        return true;
    wxMemoryOutputStream out;
    if (!Save(out, *conv_))
        return false;
    std::string bytes(static_cast<size_t>(out.GetLength()), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    dirty_ = false;
    // A value written again as it was changes nothing on disk.
    if (bytes == written_)
        return true;
    if (replace_file::ReplaceContents(std::string(path_.fn_str()), bytes) !=
        replace_file::Problem::None) {
        dirty_ = true;
        if (tellUser_ && !writeFailureTold_)
            Tell(wxString::Format(_("Could not save the settings to %s"), path_));
        writeFailureTold_ = true;
        return false;
    }
    writeFailureTold_ = false;
    written_ = std::move(bytes);
    return true;
}

bool OrgFileConfig::RenameEntry(const wxString& oldName, const wxString& newName)
{
    return Changed(wxFileConfig::RenameEntry(oldName, newName));
}

bool OrgFileConfig::RenameGroup(const wxString& oldName, const wxString& newName)
{
    return Changed(wxFileConfig::RenameGroup(oldName, newName));
}

bool OrgFileConfig::DeleteEntry(const wxString& key, bool groupIfEmptyAlso)
{
    return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
}

bool OrgFileConfig::DeleteGroup(const wxString& key)
{
    return Changed(wxFileConfig::DeleteGroup(key));
}

bool OrgFileConfig::DeleteAll()
{
    // Built from a stream, the framework's store has no file of its own to
    // delete here: the next Flush replaces the file with the empty settings.
    dirty_ = true;
    return wxFileConfig::DeleteAll();
}

bool OrgFileConfig::DoWriteString(const wxString& key, const wxString& value)
{
    return Changed(wxFileConfig::DoWriteString(key, value));
}

bool OrgFileConfig::DoWriteLong(const wxString& key, long value)
{
    return Changed(wxFileConfig::DoWriteLong(key, value));
}

#if wxUSE_BASE64
bool OrgFileConfig::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer)
{
    return Changed(wxFileConfig::DoWriteBinary(key, buffer));
}
#endif
