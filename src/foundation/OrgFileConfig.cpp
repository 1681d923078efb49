#include "foundation/OrgFileConfig.h"

#include "platform/ReplaceFile.h"

#include <wx/mstream.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// The file's bytes as a stream for the framework's parser; empty when there
// is no file.
class FileBytes {
public:
    explicit FileBytes(const wxString& path) : bytes_(Read(path)) {}
    wxMemoryInputStream& Stream() { return stream_; }

private:
    static std::string Read(const wxString& path)
    {
        std::ifstream in(std::string(path.fn_str()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string bytes_;
    wxMemoryInputStream stream_{bytes_.data(), bytes_.size()};
};

} // namespace

OrgFileConfig::OrgFileConfig(const wxString& path)
    : wxFileConfig(FileBytes(path).Stream(), wxConvUTF8), path_(path)
{
    // What interrupted saves left behind.
    replace_file::RemoveStaleTemporaries(std::string(path.fn_str()));
    wxMemoryOutputStream out;
    if (Save(out, wxConvUTF8)) {
        written_.resize(static_cast<size_t>(out.GetLength()));
        out.CopyTo(written_.data(), written_.size());
    }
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
    if (!Save(out, wxConvUTF8))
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
        return false;
    }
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
