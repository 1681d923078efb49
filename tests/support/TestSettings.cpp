/*
 * Keeps tests off real settings by swapping the framework's default wxConfigBase store. A reset
 * hook installs a file-less store in memory, and a wxFileConfig subclass on a temporary file logs
 * each write and delete and counts reads. TestSettings owns that store and installs it. Open then
 * builds an OrgConfig against it and clears the log, and Restart deletes and reloads the store
 * from its file.
 */
#include "support/TestSettings.h"

#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"

namespace {

// A store that lives in memory only.
wxConfigBase* NewMemoryStore()
{
    // With empty names and style 0, neither a local nor a global file is used, so nothing is read
    // from or saved to disk.
    return new wxFileConfig(wxString(), wxString(), wxString(), wxString(), 0);
}

} // namespace

// Set returns the store installed before, which is deleted, so each reset leaves only the fresh
// in-memory store.
const OrgResetHook TestSettingsGuard([] { delete wxConfigBase::Set(NewMemoryStore()); });

RecordingFileConfig::RecordingFileConfig(const wxString& path)
    : wxFileConfig(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE, wxConvUTF8)
{
}

bool RecordingFileConfig::DeleteEntry(const wxString& key, bool groupIfEmptyAlso)
{
    changes.push_back({'D', key, wxString()});
    return wxFileConfig::DeleteEntry(key, groupIfEmptyAlso);
}

bool RecordingFileConfig::DeleteGroup(const wxString& key)
{
    changes.push_back({'G', key, wxString()});
    return wxFileConfig::DeleteGroup(key);
}

void RecordingFileConfig::ClearLog()
{
    changes.clear();
    reads = 0;
}

namespace {

void CollectEntries(wxConfigBase& store, const wxString& group, std::map<wxString, wxString>& out)
{
    store.SetPath(group.empty() ? wxString("/") : "/" + group);
    std::vector<wxString> entries;
    std::vector<wxString> groups;
    wxString name;
    // The entry and group names are gathered before reading or recursing, because the recursive
    // SetPath would disturb an enumeration still in progress.
    long index = 0;
    for (bool more = store.GetFirstEntry(name, index); more; more = store.GetNextEntry(name, index))
        entries.push_back(name);
    for (bool more = store.GetFirstGroup(name, index); more; more = store.GetNextGroup(name, index))
        groups.push_back(name);
    const wxString prefix = group.empty() ? wxString() : group + "/";
    for (const wxString& entry : entries) {
        wxString value;
        store.Read(entry, &value);
        out[prefix + entry] = value;
    }
    for (const wxString& sub : groups)
        CollectEntries(store, prefix + sub, out);
    store.SetPath("/");
}

} // namespace

std::map<wxString, wxString> RecordingFileConfig::Entries()
{
    const int readsBefore = reads;
    const bool recording = IsRecordingDefaults();
    const bool expanding = IsExpandingEnvVars();
    // Both are turned off during the walk so values come back as the stored text, and restored
    // afterwards.
    SetRecordDefaults(false);
    SetExpandEnvVars(false);
    std::map<wxString, wxString> out;
    CollectEntries(*this, wxString(), out);
    SetRecordDefaults(recording);
    SetExpandEnvVars(expanding);
    reads = readsBefore; // looking is not the program's reading
    return out;
}

bool RecordingFileConfig::DoReadString(const wxString& key, wxString* value) const
{
    ++reads;
    return wxFileConfig::DoReadString(key, value);
}

bool RecordingFileConfig::DoReadLong(const wxString& key, long* value) const
{
    ++reads;
    return wxFileConfig::DoReadLong(key, value);
}

bool RecordingFileConfig::DoWriteString(const wxString& key, const wxString& value)
{
    changes.push_back({'W', key, value});
    return wxFileConfig::DoWriteString(key, value);
}

bool RecordingFileConfig::DoWriteLong(const wxString& key, long value)
{
    changes.push_back({'W', key, wxString::Format("%ld", value)});
    // Not through DoWriteString, so that a number is logged once.
    return wxFileConfig::DoWriteString(key, wxString::Format("%ld", value));
}

TestSettings::TestSettings()
{
    store_ = new RecordingFileConfig(FilePath());
    delete wxConfigBase::Set(store_);
}

TestSettings::~TestSettings()
{
    delete g_orgConfig;
    // The global is replaced only while it is still this store, so that deleting store_ below does
    // not leave the framework holding a freed pointer.
    if (wxConfigBase::Get(false) == store_)
        wxConfigBase::Set(NewMemoryStore());
    delete store_;
}

void TestSettings::Restart()
{
    delete g_orgConfig;
    // The framework is detached first, so that deleting the old store (which saves its file) never
    // leaves a dangling default.
    wxConfigBase::Set(nullptr);
    delete store_;
    store_ = new RecordingFileConfig(FilePath());
    wxConfigBase::Set(store_);
}

OrgConfig& TestSettings::Open()
{
    delete g_orgConfig;
    auto* settings = new OrgConfig;
    // Cleared after construction, so the log and read count show only what the test does next.
    store_->ClearLog();
    return *settings;
}

wxString TestSettings::FilePath() const
{
    return wxString::FromUTF8(dir_.File("settings.ini"));
}
