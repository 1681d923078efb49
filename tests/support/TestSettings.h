#pragma once
// The settings store of a test: a wxFileConfig on a file of its own, installed
// as the framework's default store, that logs what the program writes and
// counts what it reads. Between tests the harness removes it and any OrgConfig
// left behind, and installs an empty store without a file, so that no test ever
// reaches the user's real settings.
#include "support/TempDir.h"

#include <wx/fileconf.h>

#include <map>
#include <vector>

class OrgConfig;
class OrgResetHook;

// The reset that installs the empty store in memory before every test.
extern const OrgResetHook TestSettingsGuard;

// One change made to the store: a write (kind 'W', with the value as text), a
// deleted entry ('D') or a deleted group ('G').
struct StoreChange {
    char kind = 'W';
    wxString key;
    wxString value;
};

class RecordingFileConfig : public wxFileConfig {
public:
    explicit RecordingFileConfig(const wxString& path);

    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override;
    bool DeleteGroup(const wxString& key) override;

    // Forgets the log and the read count (e.g. after the test seeded the store).
    void ClearLog();
    // Every entry of the store as full key ("MIDI/Group3") → value text.
    std::map<wxString, wxString> Entries();

    std::vector<StoreChange> changes;
    mutable int reads = 0;

protected:
    bool DoReadString(const wxString& key, wxString* value) const override;
    bool DoReadLong(const wxString& key, long* value) const override;
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
};

class TestSettings {
public:
    // Installs an empty store on a fresh file.
    TestSettings();
    // Deletes the OrgConfig, then removes the store.
    ~TestSettings();
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    RecordingFileConfig& Store() { return *store_; }
    // Builds the settings store as the application's constructor does (after
    // deleting one built before, as a new run would), then clears the log.
    OrgConfig& Open();
    // Ends the run and starts another: deletes the OrgConfig and the store
    // (which saves its file), then installs a new store read from the file.
    void Restart();
    // The application's first step of initialisation.
    void RecordDefaults() { store_->SetRecordDefaults(true); }
    const TempDir& Dir() const { return dir_; }
    wxString FilePath() const;

private:
    TempDir dir_;
    RecordingFileConfig* store_ = nullptr;
};
