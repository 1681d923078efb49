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

#include <string>

class OrgFileConfig : public wxFileConfig {
public:
    // The settings at `path` (absent: none yet).
    explicit OrgFileConfig(const wxString& path);
    ~OrgFileConfig() override;

    // Writes the settings when something changed since the last write; false
    // when the file could not be replaced (the changes stay to be written).
    bool Flush(bool currentOnly = false) override;

    bool RenameEntry(const wxString& oldName, const wxString& newName) override;
    bool RenameGroup(const wxString& oldName, const wxString& newName) override;
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override;
    bool DeleteGroup(const wxString& key) override;
    bool DeleteAll() override;

    const wxString& FilePath() const { return path_; }

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
#if wxUSE_BASE64
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) override;
#endif

private:
    bool Changed(bool result)
    {
        dirty_ = dirty_ || result;
        return result;
    }

    wxString path_;
    bool dirty_ = false;
    std::string written_; // the file's content as this store last saw it
};
