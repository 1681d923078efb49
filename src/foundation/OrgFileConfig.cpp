#include "foundation/OrgFileConfig.h"

#include "foundation/OrgIniFile.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgTrace.h"
#include "foundation/ShowErrorBox.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/base64.h>
#include <wx/intl.h>
#include <wx/mstream.h>

#include <algorithm>
#include <string>

// The file's bytes as a stream for the framework's parser; empty when there
// is no file or it cannot be read, which `problem` then says.
class OrgFileConfig::Source {
public:
    Source(const wxString& path, bool mend, int64_t maxBytes) : bytes_(Read(path, mend, maxBytes))
    {
    }
    wxMemoryInputStream& Stream() { return stream_; }

    regular_file::Problem problem = regular_file::Problem::None;
    // Some lines were not UTF-8 and were taken as Windows-1252.
    bool repaired = false;
    // Zero bytes were left out.
    bool zeros = false;

private:
    std::string Read(const wxString& path, bool mend, int64_t maxBytes)
    {
        std::string bytes;
        problem = regular_file::ReadAll(std::string(path.fn_str()), bytes, maxBytes);
        if (!mend)
            return bytes;
        // The framework's parser ends the whole file at a zero byte, and a
        // crash can leave a block of them; they go as every text file of the
        // program drops control bytes. The other control bytes are the
        // framework's own: it writes them into values as they are.
        // A byte-order mark read as text would hide the first entry's name, so
        // that a write added a second copy of it. Marks go wherever a line
        // begins, so that the file written reads as this one did, even where
        // the framework leaves out an empty line before one.
        const size_t before = bytes.size();
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        zeros = bytes.size() != before;
        std::string kept;
        kept.reserve(bytes.size());
        bool lineStart = true;
        for (size_t at = 0; at < bytes.size();) {
            if (lineStart && bytes.compare(at, 3, "\xEF\xBB\xBF") == 0) {
                at += 3;
            } else {
                lineStart = bytes[at] == '\n' || bytes[at] == '\r';
                kept.push_back(bytes[at++]);
            }
        }
        bytes.swap(kept);
        return AsUtf8(bytes);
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

namespace {

// The toolkit's message box does not wrap its text: every line of it is as
// wide as it is long, and one wider than the screen is cut off. So a box's
// text comes on lines of at most this many characters.
const size_t BoxLineWidth = 60;

// A file's name on lines of its own: a long path is broken after a "/" (and
// within a name longer than a line, anywhere), so it reads back exactly.
wxString PathLines(const wxString& path)
{
    wxString lines, line;
    const auto endLine = [&] {
        if (!lines.empty())
            lines += "\n";
        lines += line;
        line.clear();
    };
    for (size_t at = 0; at < path.length();) {
        size_t end = path.find('/', at);
        end = end == wxString::npos ? path.length() : end + 1;
        if (!line.empty() && line.length() + (end - at) > BoxLineWidth)
            endLine();
        for (; end - at > BoxLineWidth; at += BoxLineWidth) {
            line = path.substr(at, BoxLineWidth);
            endLine();
        }
        line += path.substr(at, end - at);
        at = end;
    }
    endLine();
    return lines;
}

// A sentence broken at blanks into lines of a box.
wxString SentenceLines(const wxString& text)
{
    wxString lines, line;
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        if (!line.empty() && line.length() + 1 + word.length() > BoxLineWidth) {
            lines += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return lines + line;
}

} // namespace

const int64_t OrgFileConfig::DefaultMaxBytes = OrgTextReader::MaxFileBytes;

OrgFileConfig::OrgFileConfig(const wxString& path, int64_t maxBytes)
    : OrgFileConfig(path, wxConvUTF8, true, maxBytes, Source(path, true, maxBytes))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv)
    : OrgFileConfig(path, conv, false, DefaultMaxBytes, Source(path, false, DefaultMaxBytes))
{
}

OrgFileConfig::OrgFileConfig(const wxString& path, const wxMBConv& conv, bool tellUser,
                             int64_t maxBytes, Source&& source)
    : wxFileConfig(source.Stream(), conv),
      path_(path),
      maxBytes_(maxBytes),
      conv_(conv.Clone()),
      tellUser_(tellUser),
      unread_(source.problem != regular_file::Problem::None &&
              source.problem != regular_file::Problem::Missing)
{
    // What interrupted saves left behind, beside the file a link leads to too.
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
    if (source.repaired || source.zeros) {
        // Written again whole, in clean UTF-8.
        written_.clear();
        dirty_ = true;
    }
    if (!tellUser_)
        return;
    if (unread_) {
        Tell(readError_);
        return;
    }
    wxString mended;
    if (source.repaired && source.zeros)
        mended = _("held zero bytes, as a crash can leave them, and bytes that were not UTF-8. "
                   "The zero bytes were left out and the others read as Latin-1 (Windows-1252); "
                   "every setting was kept, and the file is saved as UTF-8 without them.");
    else if (source.repaired)
        mended = _("held bytes that were not UTF-8. They were read as Latin-1 (Windows-1252), "
                   "every setting was kept, and the file is saved as UTF-8.");
    else if (source.zeros)
        mended = _("held zero bytes, as a crash can leave them. They were left out, every "
                   "setting was kept, and the file is saved without them.");
    if (!mended.empty())
        Tell(_("The settings file") + "\n" + PathLines(path) + "\n" + SentenceLines(mended), false);
}

void OrgFileConfig::Tell(const wxString& text, bool error)
{
    // A copy that owns its characters: the text waits for the event loop.
    const wxString shown(text.wc_str());
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter([shown, error] {
            if (error)
                ShowErrorBox(shown);
            else
                GetPrompt().ShowMessage(shown, _("Message"), wxOK | wxICON_INFORMATION);
        });
}

OrgFileConfig::~OrgFileConfig()
{
    Flush();
}

bool OrgFileConfig::Flush(bool)
{
    // A file that could not be read is never replaced by what was not read
    // from it: the settings of this run stay in memory.
    if (path_.empty() || unread_)
        return true;
    // Building the file's content takes as long as writing it, and the
    // program flushes after every setting it reads or writes: content once
    // built waits for its write until it is written or something changes.
    if (dirty_) {
        wxMemoryOutputStream out;
        if (!Save(out, *conv_))
            return false;
        std::string bytes(static_cast<size_t>(out.GetLength()), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        ++builds_;
        dirty_ = false;
        tooLarge_ = false;
        unwritten_.reset();
        // A value written again as it was changes nothing on disk.
        if (bytes == written_)
            return true;
        // Never a file that the next start would refuse to read: the one
        // there stays, and the changes wait in memory until one makes them
        // smaller.
        if (static_cast<int64_t>(bytes.size()) > maxBytes_) {
            tooLarge_ = true;
            if (tellUser_ && !writeFailureTold_)
                Tell(wxString::Format(_("Could not save the settings to %s: they would be "
                                        "larger than 64 MiB, more than a start reads."),
                                      path_));
            writeFailureTold_ = true;
            return false;
        }
        unwritten_ = std::move(bytes);
    }
    if (tooLarge_)
        return false;
    if (!unwritten_)
        return true;
    // A link at the name stays, and the file it leads to takes the change. A
    // write that fails is tried again at the next flush.
    if (replace_file::ReplaceContents(std::string(path_.fn_str()), *unwritten_) !=
        replace_file::Problem::None) {
        if (tellUser_ && !writeFailureTold_)
            Tell(wxString::Format(_("Could not save the settings to %s"), path_));
        writeFailureTold_ = true;
        return false;
    }
    writeFailureTold_ = false;
    ++writes_;
    written_ = std::move(*unwritten_);
    unwritten_.reset();
    return true;
}

namespace {

// The store let go at the end: held here, it stays reachable for the leak
// checkers of the sanitized builds.
wxConfigBase* endedStore = nullptr;

} // namespace

bool EndSettingsStore(wxConfigBase* config)
{
    if (config == nullptr)
        return true;
    auto* store = dynamic_cast<OrgFileConfig*>(config);
    const int64_t builds = store != nullptr ? store->Builds() : 0;
    const int64_t writes = store != nullptr ? store->Writes() : 0;
    const bool flushed = config->Flush();
    endedStore = config;
    // The end's own work, for whoever wonders why an end took long; an end
    // with nothing changed leaves no line.
    if (store != nullptr && store->Builds() != builds) {
        if (store->Writes() != writes)
            WriteTrace(wxString::Format("Settings saved at the end: %s", store->FilePath()));
        else if (flushed)
            WriteTrace(wxString::Format("Settings built again at the end and found unchanged: %s",
                                        store->FilePath()));
        else
            WriteTrace(wxString::Format("Settings could not be saved at the end: %s",
                                        store->FilePath()));
    }
    return flushed;
}

bool OrgFileConfig::RenameEntry(const wxString& oldName, const wxString& newName)
{
    return Changed(wxFileConfig::RenameEntry(oldName, newName));
}

bool OrgFileConfig::HoldsEntries(const wxString& group) const
{
    // Looked up without making the groups on the way, as a path change does.
    if (!HasGroup(group))
        return false;
    auto* self = const_cast<OrgFileConfig*>(this);
    const wxString current = GetPath();
    self->SetPath(group);
    const bool holds = GetNumberOfEntries(true) > 0;
    self->SetPath(current);
    return holds;
}

// A group without an entry in it or below holds no setting: the framework
// makes one on the way of every read or deletion of a key in a group that is
// not there, and writes none of them. Its deletion or new name alone is no
// change to write (the whole file would be built again only to find it the
// same); an empty group of the file goes with the next change.
bool OrgFileConfig::RenameGroup(const wxString& oldName, const wxString& newName)
{
    const bool holds = HoldsEntries(oldName);
    const bool renamed = wxFileConfig::RenameGroup(oldName, newName);
    Changed(renamed && holds);
    return renamed;
}

bool OrgFileConfig::DeleteEntry(const wxString& key, bool groupIfEmptyAlso)
{
    // Not there: nothing to delete, and no group made on the way to it.
    if (!HasEntry(key))
        return false;
    return Changed(wxFileConfig::DeleteEntry(key, groupIfEmptyAlso));
}

bool OrgFileConfig::DeleteGroup(const wxString& key)
{
    const bool holds = HoldsEntries(key);
    const bool deleted = wxFileConfig::DeleteGroup(key);
    Changed(deleted && holds);
    return deleted;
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
    // A value written again as it stands changes nothing: the store stays
    // clean, so that the next flush (the last one at the end too) does not
    // build the whole file again only to find it the same, which took seconds
    // for a file near the size limit.
    wxString stored;
    if (wxFileConfig::DoReadString(key, &stored) && stored == value)
        return true;
    return Changed(wxFileConfig::DoWriteString(key, value));
}

bool OrgFileConfig::DoWriteLong(const wxString& key, long value)
{
    // As the framework writes a number: its text, through the check above.
    return DoWriteString(key, wxString::Format("%ld", value));
}

#if wxUSE_BASE64
bool OrgFileConfig::DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer)
{
    // As the framework writes bytes: their Base64 text, through the check
    // above, so that the same bytes again leave the store clean.
    return DoWriteString(key, wxBase64Encode(buffer));
}
#endif
