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
// is no file or it cannot be read, which `problem` then says.
class OrgFileConfig::Source {
public:
    Source(const wxString& path, bool repairUtf8) : bytes_(Read(path, repairUtf8)) {}
    wxMemoryInputStream& Stream() { return stream_; }

    regular_file::Problem problem = regular_file::Problem::None;
    // Some lines were not UTF-8 and were taken as Windows-1252.
    bool repaired = false;

private:
    std::string Read(const wxString& path, bool repairUtf8)
    {
        std::string bytes;
        problem =
            regular_file::ReadAll(std::string(path.fn_str()), bytes, OrgTextReader::MaxFileBytes);
        return repairUtf8 ? AsUtf8(bytes) : bytes;
    }

    // The framework's parser turns a file with one byte that is not UTF-8
    // into no settings at all; the lines that hold such bytes are read as
    // every text file of the program reads them, so that each entry stays.
    std::string AsUtf8(const std::string& bytes)
    {
        std::string text;
        for (size_t at = 0; at < bytes.size();) {
            size_t end = bytes.find('\n', at);
            end = end == std::string::npos ? bytes.size() : end + 1;
            const std::string line = bytes.substr(at, end - at);
            bool utf8 = true;
            const wxString decoded = DecodeTextLine(line, &utf8);
            if (utf8) {
                text += line;
            } else {
                repaired = true;
                const wxScopedCharBuffer encoded = decoded.utf8_str();
                text.append(encoded.data(), encoded.length());
            }
            at = end;
        }
        return repaired ? text : bytes;
    }

    std::string bytes_;
    wxMemoryInputStream stream_{bytes_.data(), bytes_.size()};
};

OrgFileConfig::OrgFileConfig(const wxString& path)
    : OrgFileConfig(path, wxConvUTF8, true, Source(path, true))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv)
    : OrgFileConfig(path, conv, false, Source(path, false))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv, bool tellUser,
                             Source&& source)
    : wxFileConfig(source.Stream(), conv),
      path_(path),
      conv_(conv.Clone()),
      tellUser_(tellUser),
      unread_(source.problem != regular_file::Problem::None &&
              source.problem != regular_file::Problem::Missing)
{
    // What interrupted saves left behind.
    replace_file::RemoveStaleTemporaries(std::string(path.fn_str()));
    wxMemoryOutputStream out;
    if (Save(out, *conv_)) {
        written_.resize(static_cast<size_t>(out.GetLength()));
        out.CopyTo(written_.data(), written_.size());
    }
    if (unread_)
        readError_ = tellUser_ ? wxString::Format(_("The settings file %s could not be read: %s.\n"
                                                    "Pelmora starts on default settings and "
                                                    "leaves the file as it is; settings changed "
                                                    "now are not saved."),
                                                  path, UnreadableReason(path, source.problem))
                               : _("Error reading file: ") + path;
    if (source.repaired) {
        // Written again whole, in UTF-8.
        written_.clear();
        dirty_ = true;
    }
    if (!tellUser_)
        return;
    if (unread_)
        Tell(readError_);
    else if (source.repaired)
        Tell(wxString::Format(_("The settings file %s held bytes that were not UTF-8. They were "
                                "read as Latin-1 (Windows-1252), every setting was kept, and the "
                                "file is saved as UTF-8."),
                              path));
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
    // A file that could not be read is never replaced by what was not read
    // from it: the settings of this run stay in memory.
    if (!dirty_ || path_.empty() || unread_)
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
