#pragma once
// The program's settings file. wxFileConfig writes its file by deleting the
// old one and renaming the new one after it, so a crash in between leaves no
// settings at all. This store keeps the framework's parsing and lines but
// does its own file work: it reads the file once when built and every Flush
// with changes writes a whole new version beside it and renames it over the
// old one (platform/ReplaceFile.h), so the file is always one complete
// version.
#include <wx/fileconf.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

//
// Only a regular file is read (a FIFO or a link to a device would hold the
// start for ever), and at most as much as a text file of the program may
// hold; no more than that is ever written either, so every file the store
// writes is one it reads again. A file that is there but could not be read is
// never written over: the store then starts empty and keeps its changes in
// memory. A symbolic link at the name stays: a write replaces the file it
// leads to (creating it when the link leads nowhere yet).
//
// The program's own store skips a UTF-8 byte-order mark, leaves out zero
// bytes (which end the framework's parsing of the whole file there), reads
// lines that are not UTF-8 as Windows-1252 and writes the file again as
// clean UTF-8; it tells the user, through the prompt once the event loop runs,
// once when its file could not be read (and why) or had to be mended so, and
// once when a write failed (again only after a write has succeeded meanwhile).
class OrgFileConfig : public wxFileConfig {
public:
    // The largest file read or written: that of every text file of the program.
    static const int64_t DefaultMaxBytes;

    // The program's settings at `path` (absent: none yet), read and written
    // up to `maxBytes`.
    explicit OrgFileConfig(const wxString& path, int64_t maxBytes = DefaultMaxBytes);
    // Another file of this form at `path`, decoded and written with `conv`;
    // its caller reports what fails (ReadError, Flush).
    OrgFileConfig(const wxString& path, const wxMBConv& conv);
    ~OrgFileConfig() override;

    // Writes the settings when something changed since the last write; false
    // when the file could not be replaced or the settings would take more
    // than the limit (the changes stay to be written). Writes nothing when
    // the file could not be read. The file's content is built (Save) only
    // when something changed since it was last built: a write that failed
    // is tried again with what was built, and content over the limit waits
    // for a change.
    bool Flush(bool currentOnly = false) override;

    // What the user is told when the file is there but could not be read
    // (the store then starts empty and never writes the file); else empty.
    const wxString& ReadError() const { return readError_; }

    bool RenameEntry(const wxString& oldName, const wxString& newName) override;
    bool RenameGroup(const wxString& oldName, const wxString& newName) override;
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override;
    bool DeleteGroup(const wxString& key) override;
    bool DeleteAll() override;

    const wxString& FilePath() const { return path_; }
    // How often a flush built the file's content, and wrote it, since the start.
    int64_t Builds() const { return builds_; }
    int64_t Writes() const { return writes_; }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
#if wxUSE_BASE64
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) override;
#endif

private:
    // Whether `group` is there and holds an entry, in it or below.
    bool HoldsEntries(const wxString& group) const;
    bool Changed(bool result)
    {
        dirty_ = dirty_ || result;
        return result;
    }

    // The file's bytes and what went wrong reading them.
    class Source;
    OrgFileConfig(const wxString& path, const wxMBConv& conv, bool tellUser, int64_t maxBytes,
                  Source&& source);
    // Shows `text` once the event loop gets to it, as an error box or else
    // as an information.
    static void Tell(const wxString& text, bool error = true);

    wxString path_;
    int64_t maxBytes_;
    std::unique_ptr<wxMBConv> conv_;
    bool tellUser_ = false;
    // A failed write was told; cleared by a write that succeeds.
    bool writeFailureTold_ = false;
    // The file is there but could not be read.
    bool unread_ = false;
    wxString readError_;
    // Changed since the content was last built.
    bool dirty_ = false;
    std::string written_; // the file's content as this store last saw it
    // Content built and not yet written (its write failed); none while
    // `tooLarge_`, as content over the limit is never written.
    std::optional<std::string> unwritten_;
    // The content as it stands is over the limit: no flush builds it again
    // until something changes.
    bool tooLarge_ = false;
    int64_t builds_ = 0;
    int64_t writes_ = 0;
};

// The program's end: flushes `config`, the program's settings store, for the
// last time and lets it go without taking it apart, as the process ends right
// after. The framework frees the tree of a large file entry by entry, which
// took seconds for a file near the size limit; nothing is left unwritten, as
// the flush is the one its destructor would make. A flush that had work to do
// leaves a line in the trace (OrgTrace.h). Answers whether the flush
// succeeded. `config` may be null.
bool EndSettingsStore(wxConfigBase* config);
