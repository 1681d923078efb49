/*
 * Keeps the program's settings in the framework's configuration store. The constructor registers
 * itself as g_orgConfig, rewrites keys from earlier layouts and then reads most values into member
 * fields, which the getters answer from memory. Each setter of a cached field goes through Update,
 * which writes only when the value changed. Every write, and most reads, flush the store at once
 * unless a FlushBatch is alive. Less used values, such as devices, dispositions, plugin parameters
 * and window places, are read and written straight from the store under keys built from an index
 * or an encoded name.
 */
#include "foundation/OrgConfig.h"

#include "platform/OrgGlobals.h"
#include "foundation/OrgUtil.h"
#include "foundation/MidiFunctionName.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

OrgConfig* g_orgConfig = nullptr;

namespace {

// Tests build their own stores; whatever one leaves behind goes with the test.
const OrgResetHook resetConfig([] { delete g_orgConfig; });

// The cached MIDI function arrays are sized by MidiFunctionCount, so the build stops if it differs
// from the number of functions MidiFunctionTotal counts.
static_assert(OrgConfig::MidiFunctionCount == MidiFunctionTotal);

// Pins an index into 0..count-1, so an index out of range reaches the nearest end: n = 20 with
// count 16 gives 15, and -3 gives 0. std::clamp needs low ≤ high, so count must be at least 1.
int ClampIndex(int n, int count)
{
    return std::clamp(n, 0, count - 1);
}

bool InRange(int n, int count)
{
    return n >= 0 && n < count;
}

// Fills the single %d of a key pattern: Key("MIDI/Group%d", 3) gives "MIDI/Group3".
wxString Key(const char* pattern, int n)
{
    return wxString::Format(pattern, n);
}

// Earlier names of the event entries of functions 0 to 15.
const wchar_t* const OldFunctionNames[16] = {
    L"Előző Setzer",     L"Következő Setzer", L"Redőny 1",        L"Redőny 2",
    L"Redőny 3",         L"Redőny 4",         L"Redőny 5",        L"Redőny 6",
    L"Manuál 0 (Pedál)", L"Manuál 1 (Főmű)",  L"Manuál 2 (Szél)", L"Manuál 3 (Kórus)",
    L"Manuál 4 (Szóló)", L"Manuál 5 (Echo)",  L"Beállítások",     L"Setzer SET",
};

// Every entry below `group` ("" for the top), as full key and stored text.
void CollectEntries(wxConfigBase& store, const wxString& group,
                    std::vector<std::pair<wxString, wxString>>& out)
{
    store.SetPath("/" + group);
    std::vector<wxString> entries;
    std::vector<wxString> groups;
    wxString name;
    long index = 0;
    // The entries and groups of this level are listed before any recursion, because the recursion
    // moves the store's current path, which the running enumeration depends on.
    for (bool more = store.GetFirstEntry(name, index); more; more = store.GetNextEntry(name, index))
        entries.push_back(name);
    for (bool more = store.GetFirstGroup(name, index); more; more = store.GetNextGroup(name, index))
        groups.push_back(name);
    // Top-level entries keep their bare name and deeper ones get their group path: group "MIDI"
    // with entry "Min3" gives "MIDI/Min3".
    const wxString prefix = group.empty() ? wxString() : group + "/";
    for (const wxString& entry : entries)
        out.emplace_back(prefix + entry, store.Read(entry, wxString()));
    for (const wxString& sub : groups)
        CollectEntries(store, prefix + sub, out);
    // Leaves the path at the root for the caller, whatever depth the recursion reached.
    store.SetPath("/");
}

} // namespace

// Treats two recent-file paths as one file when wxFileName finds them the same. On either side,
// the extension is dropped first when IsOrganFileName accepts that name, so two names that differ
// only in that extension count as one.
bool SameRecentFile(const wxString& a, const wxString& b)
{
    wxFileName first(a);
    wxFileName second(b);
    if (IsOrganFileName(a))
        first.ClearExt();
    if (IsOrganFileName(b))
        second.ClearExt();
    return first.SameAs(second);
}

// The comma operator points g_orgConfig at this object before wxConfigBase::Get() runs and before
// the body converts and reads anything.
OrgConfig::OrgConfig() : config((g_orgConfig = this, wxConfigBase::Get()))
{
    // Defaults are recorded only once the application's initialisation asks
    // for it; the constructor writes nothing but what it converts.
    const bool recording = config->IsRecordingDefaults();
    config->SetRecordDefaults(false);
    // The conversion runs before the reads, so the cached fields come from the new key names;
    // BassCouplerSource, for example, already holds the old bass value.
    MigrateOldKeys();
    ReadCachedValues();
    config->SetRecordDefaults(recording);
}

OrgConfig::~OrgConfig()
{
    // Clears the global only when it still names this object, so destroying an older store after a
    // newer one registered leaves the newer one in place.
    if (g_orgConfig == this)
        g_orgConfig = nullptr;
}

// --- Store access ---

OrgConfig::FlushBatch::FlushBatch(OrgConfig& settings) : settings_(settings)
{
    // Batches nest, and only the outermost one to end flushes.
    ++settings_.flushBatches_;
}

OrgConfig::FlushBatch::~FlushBatch()
{
    // The last batch to end flushes once for every write made while any batch was open; until then
    // FlushUnlessBatched skips each single flush.
    if (--settings_.flushBatches_ == 0)
        settings_.config->Flush();
}

void OrgConfig::FlushUnlessBatched() const
{
    if (flushBatches_ == 0)
        config->Flush();
}

long OrgConfig::ReadNumber(const wxString& key, long defaultValue) const
{
    long value = defaultValue;
    config->Read(key, &value, defaultValue);
    // Reads flush too: when the store records defaults, reading a missing key writes its default,
    // and this flush saves it.
    FlushUnlessBatched();
    return value;
}

wxString OrgConfig::ReadText(const wxString& key, const wxString& defaultValue) const
{
    wxString value = config->Read(key, defaultValue);
    FlushUnlessBatched();
    return value;
}

// The file store keeps changes in memory; flushing after every write keeps the
// write-through promise when the program dies.
namespace {
// A plain function pointer kept in an atomic, so it can be set on one thread while another writes;
// null means no one listens.
std::atomic<OrgConfig::ChangeListener> changeListener{nullptr};
} // namespace

void OrgConfig::SetChangeListener(ChangeListener listener)
{
    changeListener.store(listener);
}

void OrgConfig::WriteNumber(const wxString& key, long value)
{
    config->Write(key, value);
    FlushUnlessBatched();
    // Of the write helpers, only this numeric one tells the listener. It does so after the flush,
    // so the listener finds the new value already stored.
    if (ChangeListener listener = changeListener.load())
        listener(*this);
}

void OrgConfig::WriteFlag(const wxString& key, bool value)
{
    // Flags go out as booleans, and ReadCachedValues reads them back as numbers where any nonzero
    // value is true.
    config->Write(key, value);
    FlushUnlessBatched();
}

void OrgConfig::WriteText(const wxString& key, const wxString& text)
{
    config->Write(key, text);
    FlushUnlessBatched();
}

void OrgConfig::DeleteEntry(const wxString& key)
{
    // true lets the store also remove the group when this deletion leaves it empty.
    config->DeleteEntry(key, true);
    FlushUnlessBatched();
}

void OrgConfig::Update(const wxString& key, int32_t& field, int32_t value)
{
    // Writes only on a change, so setting the same value again costs no disk write and no listener
    // call. The field changes before the write, so the cache already holds the new value when the
    // listener runs.
    if (field == value)
        return;
    field = value;
    WriteNumber(key, value);
}

void OrgConfig::Update(const wxString& key, std::atomic<int32_t>& field, int32_t value)
{
    // These atomic fields are also read on other threads. Relaxed order keeps each value whole but
    // orders nothing around it.
    if (field.load(std::memory_order_relaxed) == value)
        return;
    field.store(value, std::memory_order_relaxed);
    WriteNumber(key, value);
}

void OrgConfig::Update(const wxString& key, bool& field, bool value)
{
    if (field == value)
        return;
    field = value;
    WriteFlag(key, value);
}

void OrgConfig::Update(const wxString& key, std::atomic<bool>& field, bool value)
{
    if (field.load(std::memory_order_relaxed) == value)
        return;
    field.store(value, std::memory_order_relaxed);
    WriteFlag(key, value);
}

void OrgConfig::Update(const wxString& key, wxString& field, const wxString& value)
{
    // Text compares exactly, so a change in letter case alone is written.
    if (field == value)
        return;
    field = value;
    WriteText(key, value);
}

void OrgConfig::UpdateUnsigned8(const wxString& key, uint8_t& field, int value)
{
    // Keeps the low 8 bits: 300 becomes 44 and -1 becomes 255. The comparison and the stored
    // number both use that byte, so the store holds only 0..255.
    const auto byte = static_cast<uint8_t>(value);
    if (field == byte)
        return;
    field = byte;
    WriteNumber(key, byte);
}

void OrgConfig::UpdateSigned8(const wxString& key, int8_t& field, int value)
{
    // Passing through uint8_t wraps the low 8 bits into the signed range: 200 becomes -56 and -1
    // stays -1. The store gets the signed number.
    const auto byte = static_cast<int8_t>(static_cast<uint8_t>(value));
    if (field == byte)
        return;
    field = byte;
    WriteNumber(key, byte);
}

// wxFileConfig 3.2 loses track of the file's first line when the first entry of
// the top group is deleted while others follow, and a later deletion of any top
// group then reads freed memory. Rebuilding the store from a copy of its entries
// leaves a sound one. Only the conversion of earlier keys deletes a top-level
// entry, once per installation.
void OrgConfig::DeleteTopLevelEntry(const wxString& key)
{
    if (!config->HasEntry(key))
        return;
    const bool expanding = config->IsExpandingEnvVars();
    config->SetExpandEnvVars(false); // copy the stored text, not its expansion
    std::vector<std::pair<wxString, wxString>> entries;
    CollectEntries(*config, wxString(), entries);
    config->SetExpandEnvVars(expanding);

    // Empties the whole store, then writes back every collected entry except `key` under its full
    // path, so each group is made again by the first entry written into it.
    config->DeleteAll();
    for (const auto& [name, value] : entries) {
        if (name != key)
            config->Write(name, value);
    }
    FlushUnlessBatched();
}

// --- Construction ---

void OrgConfig::MigrateOldKeys()
{
    // Steps 1 to 4 move an old entry only when its new name is free, so a
    // second run finds nothing to do.
    if (config->Exists("Devices/DefaultSound") && !config->Exists("Devices/DefaultSound0")) {
        // Step 1: the single default sound device becomes the first of the numbered ones.
        config->Write("Devices/DefaultSound0", config->Read("Devices/DefaultSound", wxString()));
        config->DeleteEntry("Devices/DefaultSound", true);
    }

    if (config->Exists("BassNoteToPedal") && !config->Exists("BassCouplerSource")) {
        config->Write("BassCouplerSource", config->ReadLong("BassNoteToPedal", 0));
        // Step 2: the old name lies in the top group, so it is removed through DeleteTopLevelEntry
        // instead of a plain deletion.
        DeleteTopLevelEntry("BassNoteToPedal");
    }

    // Step 3 runs whenever the new count is missing, even when the old group is absent. The old
    // count then reads as 0, so it only writes a count of 0 and drops an empty group.
    if (!config->Exists("Dispositions/Count")) {
        const long count = config->ReadLong("OrganMIDI/Count", 0);
        config->Write("Dispositions/Count", count);
        for (int i = 0; i < count; ++i) {
            const wxString oldFile = Key("OrganMIDI/Organ%d.file", i);
            const wxString oldMidi = Key("OrganMIDI/Organ%d.midi", i);
            config->Write(Key("Dispositions/Organ%d.file", i), config->Read(oldFile, wxString()));
            config->Write(Key("Dispositions/Organ%d.midi", i), config->ReadLong(oldMidi, 0));
            config->DeleteEntry(oldFile, true);
            config->DeleteEntry(oldMidi, true);
        }
        config->DeleteEntry("OrganMIDI/Count", true);
        // Removes whatever is left of the old group, including any entries past the old count.
        config->DeleteGroup("OrganMIDI");
    }

    // Step 4: the event entries filed under the old function names move to MIDI/Group0..15, in the
    // order of the table.
    for (int i = 0; i < 16; ++i) {
        const wxString oldKey = wxString("MIDI/") + OldFunctionNames[i];
        const wxString newKey = Key("MIDI/Group%d", i);
        if (config->Exists(oldKey) && !config->Exists(newKey)) {
            config->Write(newKey, config->ReadLong(oldKey, 0));
            config->DeleteEntry(oldKey, true);
        }
    }

    // Recent files: keep the first occurrence of each file and close the gaps
    // that removing the repeats makes (gaps that were there stay).
    for (int u = 1; u < RecentFileCount; ++u) {
        const wxString kept = GetRecentFile(u);
        if (kept.empty())
            continue;
        int i = u + 1;
        while (i <= RecentFileCount) {
            const wxString other = GetRecentFile(i);
            if (other.empty() || !SameRecentFile(kept, other)) {
                ++i;
                continue;
            }
            for (int k = i; k < RecentFileCount; ++k)
                SetRecentFile(k, GetRecentFile(k + 1));
            SetRecentFile(RecentFileCount, wxString());
        }
    }
    FlushUnlessBatched();
}

void OrgConfig::ReadCachedValues()
{
    const auto number = [this](const wxString& key, long defaultValue) {
        // Reads go straight to the store, with no flush per key; default recording is off while
        // the constructor runs this.
        return static_cast<int32_t>(config->ReadLong(key, defaultValue));
    };
    // A flag is any number but 0; 8-bit fields keep the low 8 bits.
    const auto flag = [&](const wxString& key, bool defaultValue) {
        return number(key, defaultValue ? 1 : 0) != 0;
    };
    const auto unsigned8 = [&](const wxString& key, long defaultValue) {
        return static_cast<uint8_t>(number(key, defaultValue));
    };
    const auto signed8 = [&](const wxString& key, long defaultValue) {
        // A stored -1 reads back as -1, and so does a stored 255.
        return static_cast<int8_t>(static_cast<uint8_t>(number(key, defaultValue)));
    };
    const auto text = [this](const wxString& key, const wxString& defaultValue) {
        return config->Read(key, defaultValue);
    };

    stereoEnabled_ = flag("StereoEnabled", true);
    losslessCompression_ = flag("LosslessCompression", true);
    scaleRelease_ = flag("ScaleRelease", true);
    releaseAmp_ = flag("ReleaseAmp", true);
    multiThread_ = flag("MultiThread", true);
    loopType_ = number("LoopType", 0);
    multiRel_ = flag("MultiRel", true);
    fineTune_ = number("FineTune", 0);
    transpose_ = number("Transpose", 0);
    volume_ = number("Volume", 50);
    polyphony_ = number("Polyphony", 2048);
    hffLen_ = number("HFFLen", 1);
    dynamicLevel_.store(unsigned8("DynamicLevel", 0), std::memory_order_relaxed);

    echoUse_ = flag("EchoUse", true);
    echoDry_ = number("EchoDry", 33);
    echoWet_ = number("EchoWet", 33);
    echoWidth_ = number("EchoWidth", 100);
    echoRoom_ = number("EchoRoom", 50);
    echoDamp_ = number("EchoDamp", 50);

    defaultFBChannel_ = number("DefaultFBChannel", 0);
    activeCtrlChannel_ = number("ActiveCtrlChannel", 0);
    transposeChannel_ = number("TransposeChannel", 0);
    midiLcdChannel_ = number("MIDI/LcdChannel", 0);
    midiActSense_ = flag("MidiActSense", false);
    midiOutName_ = text("MidiOutName", wxString());
    midiOutCount_ = number("MIDIout/Count", 0);
    midiMeterType_ = unsigned8("MidiMeterType", 2);

    midiLog9x_ = flag("MidiLog/MidiLog9x", true);
    midiLogAx_ = flag("MidiLog/MidiLogAx", true);
    midiLogBx_ = flag("MidiLog/MidiLogBx", true);
    midiLogCx_ = flag("MidiLog/MidiLogCx", true);
    midiLogEx_ = flag("MidiLog/MidiLogEx", true);
    midiLogFx_ = flag("MidiLog/MidiLogFx", true);

    bassCouplerSource_ = number("BassCouplerSource", 0);
    discantCouplerSource_ = number("DiscantCouplerSource", 0);
    discantCouplerDest_ = number("DiscantCouplerDest", 0);
    discantCouplerShift_ = number("DiscantCouplerShift", 0);
    saveSpecCouplers_ = flag("SaveSpecCouplers", true);
    setzerType_ = unsigned8("SetzerType", 0);
    shortOctave_ = unsigned8("ShortOctave", 0);
    // The default -1 sets every bit of the mask.
    tbControls_ = number("TBControls", -1);
    balanceLeft_ = signed8("BalanceLeft", -1);
    balanceRight_ = signed8("BalanceRight", -1);

    autoLoadFirstFile_ = flag("AutoLoadFirstFile", true);
    autoLoadInhibit_ = flag("AutoLoadInhibit", false);
    autoSave_ = flag("AutoSave", false);
    loadManaged_ = flag("LoadManaged", false);
    pipesFileNotExist_ = number("PipesFileNotExist", 1);
    pipesFileBad_ = number("PipesFileBad", 1);
    pipesFileOld_ = number("PipesFileOld", 1);
    pipesFileDelete_ = number("PipesFileDelete", 1);
    userFileDelete_ = number("UserFileDelete", 1);
    language_ = number("Language", 0);

    autotuneUse_ = flag("Autotune/Use", false);
    autotuneWaitSec_ = signed8("Autotune/WaitSec", 0);
    autotuneFreq_ = number("Autotune/Freq", 0);
    autotuneStop_ = number("Autotune/Stop", 0);
    autotuneNote_ = number("Autotune/Note", 0);
    autotuneStartStr_ = text("Autotune/StartStr", wxString());
    autotuneEndStr_ = text("Autotune/EndStr", wxString());
    audioInDev_ = text("AudioInDev", wxString());

    for (int i = 0; i < 16; ++i)
        midiLogChannel_[i] = flag(Key("MidiLog/Channel%d", i), true);
    for (int i = 0; i < 4; ++i)
        midiLogCtrl_[i] = number(Key("MidiLog/MidiLogCtrl%d", i), -1);
    for (int i = 0; i < MidiFunctionCount; ++i) {
        const auto midiValue = [&](const char* pattern, long defaultValue) {
            // The minimum and maximum are pinned to 0..127 whatever the store holds, and they are
            // read for every function, including those without a range.
            return std::clamp<int32_t>(number(Key(pattern, i), defaultValue), 0, 127);
        };
        // A function with no stored event starts with the event that MidiFunctionDefaultEvent
        // gives for its index.
        midiGroup_[i].store(number(Key("MIDI/Group%d", i), MidiFunctionDefaultEvent(i)),
                            std::memory_order_relaxed);
        midiMin_[i].store(midiValue("MIDI/Min%d", 0), std::memory_order_relaxed);
        midiMax_[i].store(midiValue("MIDI/Max%d", 127), std::memory_order_relaxed);
        midiDown_[i].store(flag(Key("MIDI/Down%d", i), false), std::memory_order_relaxed);
    }
    for (int i = 0; i < ManualCount; ++i) {
        midiManualPort_[i] = number(Key("MIDI/Manual%dPort", i), 0);
        midiManualOut_[i] = number(Key("MIDI/Manual%dOut", i), 0);
    }
    for (int i = 0; i < SetzerNumOutCount; ++i)
        midiSetzerNumOut_[i] = number(Key("MIDI/SetzerNum%dOut", i), 0);
    for (int i = 0; i < SevenSegCount; ++i) {
        midi7SegChannel_[i] = number(Key("MIDI/7SegCh%d", i), 0);
        midi7SegType_[i] = number(Key("MIDI/7SegType%d", i), 0);
    }

    // Missing: the working directory. Stored empty: the documents folder, or
    // its Pelmora folder when there is one. Nothing is created or written.
    organPath_ = text("organPath", wxGetCwd());
    if (organPath_.empty()) {
        const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
        const wxString own = wxFileName(documents, "Pelmora").GetFullPath();
        // The named subfolder wins only when it exists as a folder; otherwise the documents folder
        // itself is used.
        organPath_ = wxDirExists(own) ? own : documents;
    }
    // The configuration folder for all users is read-only here (/etc); the
    // user's data folder takes its place. It is neither tested nor created.
    // A stored folder is kept as the organist chose it.
    userPath_ = text("UserPath", UserDataFolder());
}

// --- Cached scalar setters ---

void OrgConfig::SetStereoEnabled(bool on)
{
    Update("StereoEnabled", stereoEnabled_, on);
}
void OrgConfig::SetLosslessCompression(bool on)
{
    Update("LosslessCompression", losslessCompression_, on);
}
void OrgConfig::SetScaleRelease(bool on)
{
    Update("ScaleRelease", scaleRelease_, on);
}
void OrgConfig::SetReleaseAmp(bool on)
{
    Update("ReleaseAmp", releaseAmp_, on);
}
void OrgConfig::SetMultiThread(bool on)
{
    Update("MultiThread", multiThread_, on);
}
void OrgConfig::SetLoopType(int32_t type)
{
    Update("LoopType", loopType_, type);
}
void OrgConfig::SetFineTune(int32_t cents)
{
    Update("FineTune", fineTune_, cents);
}
void OrgConfig::SetTranspose(int32_t semitones)
{
    Update("Transpose", transpose_, semitones);
}
void OrgConfig::SetVolume(int32_t volume)
{
    Update("Volume", volume_, volume);
}
void OrgConfig::SetPolyphony(int32_t voices)
{
    Update("Polyphony", polyphony_, voices);
}
void OrgConfig::SetHFFLen(int32_t length)
{
    Update("HFFLen", hffLen_, length);
}

void OrgConfig::SetDynamicLevel(int level)
{
    // Follows the same 8-bit rule as UpdateUnsigned8, written out for the atomic byte: level 256
    // stores 0, and the listener sees the byte.
    const auto byte = static_cast<uint8_t>(level);
    if (dynamicLevel_.load(std::memory_order_relaxed) == byte)
        return;
    dynamicLevel_.store(byte, std::memory_order_relaxed);
    WriteNumber("DynamicLevel", byte);
}

void OrgConfig::SetEchoUse(bool on)
{
    Update("EchoUse", echoUse_, on);
}
void OrgConfig::SetEchoDry(int32_t percent)
{
    // The value is pinned before the change test, so setting 150 while 100 is stored writes
    // nothing.
    Update("EchoDry", echoDry_, std::clamp(percent, 0, 100));
}
void OrgConfig::SetEchoWet(int32_t percent)
{
    Update("EchoWet", echoWet_, std::clamp(percent, 0, 100));
}
void OrgConfig::SetEchoWidth(int32_t percent)
{
    Update("EchoWidth", echoWidth_, std::clamp(percent, 0, 100));
}
void OrgConfig::SetEchoRoom(int32_t percent)
{
    Update("EchoRoom", echoRoom_, std::clamp(percent, 0, 100));
}
void OrgConfig::SetEchoDamp(int32_t percent)
{
    Update("EchoDamp", echoDamp_, std::clamp(percent, 0, 100));
}

void OrgConfig::SetDefaultFBChannel(int32_t channel)
{
    // This channel allows 0..15; the two channels below also allow 16.
    Update("DefaultFBChannel", defaultFBChannel_, std::clamp(channel, 0, 15));
}

void OrgConfig::SetActiveCtrlChannel(int32_t channel)
{
    Update("ActiveCtrlChannel", activeCtrlChannel_, std::clamp(channel, 0, 16));
}

void OrgConfig::SetTransposeChannel(int32_t channel)
{
    Update("TransposeChannel", transposeChannel_, std::clamp(channel, 0, 16));
}

void OrgConfig::SetMidiLcdChannel(int32_t channel)
{
    Update("MIDI/LcdChannel", midiLcdChannel_, channel);
}
void OrgConfig::SetMidiActSense(bool on)
{
    Update("MidiActSense", midiActSense_, on);
}
void OrgConfig::SetMidiOutName(const wxString& name)
{
    Update("MidiOutName", midiOutName_, name);
}
void OrgConfig::SetMidiOutCount(int32_t count)
{
    Update("MIDIout/Count", midiOutCount_, count);
}
void OrgConfig::SetMidiMeterType(int type)
{
    UpdateUnsigned8("MidiMeterType", midiMeterType_, type);
}

void OrgConfig::SetMidiLog9x(bool on)
{
    Update("MidiLog/MidiLog9x", midiLog9x_, on);
}
void OrgConfig::SetMidiLogAx(bool on)
{
    Update("MidiLog/MidiLogAx", midiLogAx_, on);
}
void OrgConfig::SetMidiLogBx(bool on)
{
    Update("MidiLog/MidiLogBx", midiLogBx_, on);
}
void OrgConfig::SetMidiLogCx(bool on)
{
    Update("MidiLog/MidiLogCx", midiLogCx_, on);
}
void OrgConfig::SetMidiLogEx(bool on)
{
    Update("MidiLog/MidiLogEx", midiLogEx_, on);
}
void OrgConfig::SetMidiLogFx(bool on)
{
    Update("MidiLog/MidiLogFx", midiLogFx_, on);
}

void OrgConfig::SetBassCouplerSource(int32_t manual)
{
    Update("BassCouplerSource", bassCouplerSource_, manual);
}
void OrgConfig::SetDiscantCouplerSource(int32_t manual)
{
    Update("DiscantCouplerSource", discantCouplerSource_, manual);
}
void OrgConfig::SetDiscantCouplerDest(int32_t manual)
{
    Update("DiscantCouplerDest", discantCouplerDest_, manual);
}
void OrgConfig::SetDiscantCouplerShift(int32_t semitones)
{
    Update("DiscantCouplerShift", discantCouplerShift_, semitones);
}
void OrgConfig::SetSaveSpecCouplers(bool on)
{
    Update("SaveSpecCouplers", saveSpecCouplers_, on);
}

void OrgConfig::SetSetzerType(int type)
{
    // Only the three numberings exist; anything else (negative values too)
    // falls back to the linear one.
    UpdateUnsigned8("SetzerType", setzerType_, type >= 0 && type < 3 ? type : 0);
}

void OrgConfig::SetShortOctave(int mode)
{
    UpdateUnsigned8("ShortOctave", shortOctave_, mode);
}
void OrgConfig::SetTBControls(int32_t mask)
{
    Update("TBControls", tbControls_, mask);
}
void OrgConfig::SetBalanceLeft(int value)
{
    UpdateSigned8("BalanceLeft", balanceLeft_, value);
}
void OrgConfig::SetBalanceRight(int value)
{
    UpdateSigned8("BalanceRight", balanceRight_, value);
}

void OrgConfig::SetAutoLoadFirstFile(bool on)
{
    Update("AutoLoadFirstFile", autoLoadFirstFile_, on);
}
void OrgConfig::SetAutoLoadInhibit(bool on)
{
    Update("AutoLoadInhibit", autoLoadInhibit_, on);
}
void OrgConfig::SetAutoSave(bool on)
{
    Update("AutoSave", autoSave_, on);
}
void OrgConfig::SetLoadManaged(bool on)
{
    Update("LoadManaged", loadManaged_, on);
}
void OrgConfig::SetPipesFileNotExist(int32_t answer)
{
    Update("PipesFileNotExist", pipesFileNotExist_, answer);
}
void OrgConfig::SetPipesFileBad(int32_t answer)
{
    Update("PipesFileBad", pipesFileBad_, answer);
}
void OrgConfig::SetPipesFileOld(int32_t answer)
{
    Update("PipesFileOld", pipesFileOld_, answer);
}
void OrgConfig::SetPipesFileDelete(int32_t answer)
{
    Update("PipesFileDelete", pipesFileDelete_, answer);
}
void OrgConfig::SetUserFileDelete(int32_t answer)
{
    Update("UserFileDelete", userFileDelete_, answer);
}
void OrgConfig::SetOrganPath(const wxString& folder)
{
    Update("organPath", organPath_, folder);
}
void OrgConfig::SetLanguage(int32_t language)
{
    Update("Language", language_, language);
}

void OrgConfig::SetAutotuneUse(bool on)
{
    Update("Autotune/Use", autotuneUse_, on);
}
void OrgConfig::SetAutotuneWaitSec(int seconds)
{
    UpdateSigned8("Autotune/WaitSec", autotuneWaitSec_, seconds);
}
void OrgConfig::SetAutotuneFreq(int32_t frequency)
{
    Update("Autotune/Freq", autotuneFreq_, frequency);
}
void OrgConfig::SetAutotuneStop(int32_t stop)
{
    Update("Autotune/Stop", autotuneStop_, stop);
}
void OrgConfig::SetAutotuneNote(int32_t note)
{
    Update("Autotune/Note", autotuneNote_, note);
}
void OrgConfig::SetAutotuneStartStr(const wxString& hex)
{
    Update("Autotune/StartStr", autotuneStartStr_, hex);
}
void OrgConfig::SetAutotuneEndStr(const wxString& hex)
{
    Update("Autotune/EndStr", autotuneEndStr_, hex);
}
void OrgConfig::SetAudioInDev(const wxString& device)
{
    Update("AudioInDev", audioInDev_, device);
}

// --- Uncached scalars ---

void OrgConfig::SetAutoLoadFile(const wxString& file)
{
    WriteText("AutoLoadFile", file);
}
void OrgConfig::SetDispositionCount(int32_t count)
{
    WriteNumber("Dispositions/Count", count);
}
// Answered by GetSkinPassword while no password is stored.
const char* const OrgConfig::DefaultSkinPassword = "skins";

wxString OrgConfig::GetSkinPassword() const
{
    return ReadText("Editor/SkinPassword", DefaultSkinPassword);
}
void OrgConfig::SetSkinPassword(const wxString& password)
{
    WriteText("Editor/SkinPassword", password);
}

wxString OrgConfig::GetMidiOnOpen() const
{
    return ReadText("MIDI/OnOpen", wxString());
}
void OrgConfig::SetMidiOnOpen(const wxString& hex)
{
    WriteText("MIDI/OnOpen", hex);
}
wxString OrgConfig::GetMidiOnClose() const
{
    return ReadText("MIDI/OnClose", wxString());
}
void OrgConfig::SetMidiOnClose(const wxString& hex)
{
    WriteText("MIDI/OnClose", hex);
}

// --- Cached indexed families ---

bool OrgConfig::GetMidiLogChannel(int n) const
{
    // Index out of range reaches the nearest of the 16 channels instead of failing.
    return midiLogChannel_[ClampIndex(n, 16)];
}

void OrgConfig::SetMidiLogChannel(int n, bool on)
{
    n = ClampIndex(n, 16);
    Update(Key("MidiLog/Channel%d", n), midiLogChannel_[n], on);
}

bool OrgConfig::IsMidiLogController(int controller) const
{
    if (!InRange(controller, 128))
        return false;
    // The 128 controllers sit in four 32-bit words: controller 70 is bit 6 of word 2 (70 / 32 = 2,
    // 70 % 32 = 6). The word is shifted as unsigned, so bit 31 reads as 1 and not as a sign. With
    // the default -1, every controller is on.
    return (static_cast<uint32_t>(midiLogCtrl_[controller / 32]) >> (controller % 32)) & 1u;
}

void OrgConfig::SetMidiLogControllers(int controller, bool on)
{
    if (!InRange(controller, 128))
        return;
    const int word = controller / 32;
    const uint32_t bit = 1u << (controller % 32);
    uint32_t mask = static_cast<uint32_t>(midiLogCtrl_[word]);
    mask = on ? (mask | bit) : (mask & ~bit);
    // The whole word of 32 controllers is stored as one signed number, so a set bit 31 makes it
    // negative; all bits on is -1.
    Update(Key("MidiLog/MidiLogCtrl%d", word), midiLogCtrl_[word], static_cast<int32_t>(mask));
}

int32_t OrgConfig::GetMidiGroup(int n) const
{
    return midiGroup_[ClampIndex(n, MidiFunctionCount)].load(std::memory_order_relaxed);
}

void OrgConfig::SetMidiGroup(int n, int32_t event)
{
    n = ClampIndex(n, MidiFunctionCount);
    Update(Key("MIDI/Group%d", n), midiGroup_[n], event);
}

bool OrgConfig::IsRangeFunction(int n)
{
    // Only functions with a range keep a minimum, a maximum and a down flag. For the others the
    // getters answer 0, 127 and false, and the setters write nothing.
    return MidiFunctionHasRange(n);
}

int32_t OrgConfig::GetMidiMin(int n) const
{
    return IsRangeFunction(n) ? midiMin_[n].load(std::memory_order_relaxed) : 0;
}

int32_t OrgConfig::GetMidiMax(int n) const
{
    return IsRangeFunction(n) ? midiMax_[n].load(std::memory_order_relaxed) : 127;
}

bool OrgConfig::GetMidiDown(int n) const
{
    return IsRangeFunction(n) && midiDown_[n].load(std::memory_order_relaxed);
}

void OrgConfig::SetMidiMin(int n, int32_t value)
{
    // The value is pinned to 0..127 before the change test, the same range the reading side
    // applies.
    if (IsRangeFunction(n))
        Update(Key("MIDI/Min%d", n), midiMin_[n], std::clamp(value, 0, 127));
}

void OrgConfig::SetMidiMax(int n, int32_t value)
{
    if (IsRangeFunction(n))
        Update(Key("MIDI/Max%d", n), midiMax_[n], std::clamp(value, 0, 127));
}

void OrgConfig::SetMidiDown(int n, bool down)
{
    if (IsRangeFunction(n))
        Update(Key("MIDI/Down%d", n), midiDown_[n], down);
}

int32_t OrgConfig::GetMidiManualPort(int n) const
{
    // Manual indexes are pinned like the log channels, so index 99 reaches the last manual.
    return midiManualPort_[ClampIndex(n, ManualCount)];
}

void OrgConfig::SetMidiManualPort(int n, int32_t port)
{
    n = ClampIndex(n, ManualCount);
    Update(Key("MIDI/Manual%dPort", n), midiManualPort_[n], port);
}

int32_t OrgConfig::GetMidiManualOut(int n) const
{
    return midiManualOut_[ClampIndex(n, ManualCount)];
}

void OrgConfig::SetMidiManualOut(int n, int32_t value)
{
    n = ClampIndex(n, ManualCount);
    Update(Key("MIDI/Manual%dOut", n), midiManualOut_[n], value);
}

int32_t OrgConfig::GetMidiSetzerNumOut(int n) const
{
    // Indexes out of range answer 0 and are not pinned, unlike the manual entries above; the
    // setter then writes nothing.
    return InRange(n, SetzerNumOutCount) ? midiSetzerNumOut_[n] : 0;
}

void OrgConfig::SetMidiSetzerNumOut(int n, int32_t value)
{
    if (InRange(n, SetzerNumOutCount))
        Update(Key("MIDI/SetzerNum%dOut", n), midiSetzerNumOut_[n], value);
}

int32_t OrgConfig::GetMidi7SegChannel(int n) const
{
    return InRange(n, SevenSegCount) ? midi7SegChannel_[n] : 0;
}

void OrgConfig::SetMidi7SegChannel(int n, int32_t channel)
{
    if (InRange(n, SevenSegCount))
        Update(Key("MIDI/7SegCh%d", n), midi7SegChannel_[n], channel);
}

int32_t OrgConfig::GetMidi7SegType(int n) const
{
    return InRange(n, SevenSegCount) ? midi7SegType_[n] : 0;
}

void OrgConfig::SetMidi7SegType(int n, int32_t type)
{
    if (InRange(n, SevenSegCount))
        Update(Key("MIDI/7SegType%d", n), midi7SegType_[n], type);
}

// --- Uncached indexed families ---

wxString OrgConfig::EncodeKeyName(const wxString& name)
{
    // Escapes the characters that would change a key: '/' would open a group, and '%' would clash
    // with the escapes themselves. A '.' is escaped only as the first character. Example: "a/b%"
    // becomes "a%2Fb%25", and ".x" becomes "%2Ex".
    wxString encoded;
    for (wxUniChar c : name) {
        if (c == '%')
            encoded += "%25";
        else if (c == '/')
            encoded += "%2F";
        else if (c == '.' && encoded.empty())
            encoded += "%2E";
        else
            encoded += c;
    }
    return encoded;
}

int32_t OrgConfig::GetSoundDeviceValue(const wxString& device) const
{
    // An empty device name has no key, so it answers 0, and the setter writes nothing for it.
    if (device.empty())
        return 0;
    return static_cast<int32_t>(ReadNumber("Devices/Sound/" + EncodeKeyName(device), 0));
}

void OrgConfig::SetSoundDeviceValue(const wxString& device, int32_t value)
{
    if (!device.empty())
        WriteNumber("Devices/Sound/" + EncodeKeyName(device), value);
}

int32_t OrgConfig::GetMidiDeviceValue(const wxString& device) const
{
    if (device.empty())
        return 0;
    return static_cast<int32_t>(ReadNumber("Devices/MIDI/" + EncodeKeyName(device), 0));
}

void OrgConfig::SetMidiDeviceValue(const wxString& device, int32_t value)
{
    if (!device.empty())
        WriteNumber("Devices/MIDI/" + EncodeKeyName(device), value);
}

wxString OrgConfig::GetDefaultSound(int port) const
{
    return ReadText(Key("Devices/DefaultSound%d", port), wxString());
}

void OrgConfig::SetDefaultSound(int port, const wxString& device)
{
    WriteText(Key("Devices/DefaultSound%d", port), device);
}

void OrgConfig::DeleteDefaultSound(int port)
{
    DeleteEntry(Key("Devices/DefaultSound%d", port));
}

wxString OrgConfig::GetDispositionFile(int n) const
{
    return ReadText(Key("Dispositions/Organ%d.file", n), wxString());
}

void OrgConfig::SetDispositionFile(int n, const wxString& file)
{
    WriteText(Key("Dispositions/Organ%d.file", n), file);
}

int32_t OrgConfig::GetDispositionMidi(int n) const
{
    return static_cast<int32_t>(ReadNumber(Key("Dispositions/Organ%d.midi", n), 0));
}

void OrgConfig::SetDispositionMidi(int n, int32_t event)
{
    WriteNumber(Key("Dispositions/Organ%d.midi", n), event);
}

void OrgConfig::DeleteDisposition(int n)
{
    // This first deletion goes straight to the store; the second, through DeleteEntry, flushes
    // both at once.
    config->DeleteEntry(Key("Dispositions/Organ%d.file", n), true);
    DeleteEntry(Key("Dispositions/Organ%d.midi", n));
}

int32_t OrgConfig::GetMidiAnalogBit(int input, int bit) const
{
    if (!InRange(input, AnalogInputCount) || !InRange(bit, AnalogBitCount))
        return 0;
    const wxString key = wxString::Format("MIDI/Analog%dBit%d", input, bit);
    // Only the low 16 bits of the stored event are answered; the same holds for the output
    // commands below.
    return static_cast<int32_t>(ReadNumber(key, 0) & 0xFFFF);
}

void OrgConfig::SetMidiAnalogBit(int input, int bit, int32_t event)
{
    if (InRange(input, AnalogInputCount) && InRange(bit, AnalogBitCount))
        WriteNumber(wxString::Format("MIDI/Analog%dBit%d", input, bit), event);
}

wxString OrgConfig::GetMidiAnalogOrder(int input) const
{
    if (!InRange(input, AnalogInputCount))
        return wxString();
    return ReadText(Key("MIDI/AnalogOrder%d", input), wxString());
}

void OrgConfig::SetMidiAnalogOrder(int input, const wxString& order)
{
    if (InRange(input, AnalogInputCount))
        WriteText(Key("MIDI/AnalogOrder%d", input), order);
}

int32_t OrgConfig::GetMidiAnalogOutCmd(int input, int level) const
{
    if (!InRange(input, AnalogInputCount) || !InRange(level, AnalogLevelCount))
        return 0;
    const wxString key = wxString::Format("MIDI/Analog%dOutCmd%d", input, level);
    return static_cast<int32_t>(ReadNumber(key, 0) & 0xFFFF);
}

void OrgConfig::SetMidiAnalogOutCmd(int input, int level, int32_t event)
{
    if (InRange(input, AnalogInputCount) && InRange(level, AnalogLevelCount))
        WriteNumber(wxString::Format("MIDI/Analog%dOutCmd%d", input, level), event);
}

wxString OrgConfig::GetMidiOutPortName(int n) const
{
    // Ports at or past the cached MIDIout/Count answer empty, so entries stored beyond the count
    // are not read.
    if (n < 0 || n >= midiOutCount_)
        return wxString();
    return ReadText(Key("MIDIout/Name%d", n), wxString());
}

void OrgConfig::SetMidiOutPortName(int n, const wxString& device)
{
    WriteText(Key("MIDIout/Name%d", n), device);
}

int32_t OrgConfig::GetMidiOutMask(int n) const
{
    if (n < 0 || n >= midiOutCount_)
        return 0;
    // The default 0xFFFF sets all 16 bits.
    return static_cast<int32_t>(ReadNumber(Key("MIDIout/Mask%d", n), 0xFFFF) & 0xFFFF);
}

void OrgConfig::SetMidiOutMask(int n, int32_t mask)
{
    WriteNumber(Key("MIDIout/Mask%d", n), mask);
}

wxString OrgConfig::GetVstFile(int slot) const
{
    return ReadText(Key("VST/file%d", slot), wxString());
}

void OrgConfig::SetVstFile(int slot, const wxString& file)
{
    if (InRange(slot, VstSlotCount))
        WriteText(Key("VST/file%d", slot), file);
}

float OrgConfig::GetVstParameter(const wxString& plugin, int index) const
{
    // -1 means no saved value. It is answered for an empty plugin name, a missing key, or text
    // that is not one whole number after trimming: " 0.5 " reads as 0.5, and "0.5x" gives -1.
    if (plugin.empty())
        return -1;
    // Read without a default, so that nothing is recorded for a missing one.
    wxString text;
    if (!config->Read("VST/" + EncodeKeyName(plugin) + Key("/param%d", index), &text))
        return -1;
    text.Trim(true).Trim(false);
    const wxScopedCharBuffer bytes = text.utf8_str();
    const char* end = bytes.data() + bytes.length();
    float value = -1;
    // from_chars ignores the locale, matching the C-locale text that SetVstParameter writes.
    const auto result = std::from_chars(bytes.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return -1;
    return value;
}

void OrgConfig::SetVstParameter(const wxString& plugin, int index, float value)
{
    if (plugin.empty())
        return;
    const wxString key = "VST/" + EncodeKeyName(plugin) + Key("/param%d", index);
    if (!(value >= 0 && value <= 1)) { // NaN too: -1 means "not saved"
        DeleteEntry(key);
        return;
    }
    // to_chars ignores the locale: the text is always C-locale, "0.5" not "0,5",
    // and the shortest one that reads back as the same float.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    WriteText(key, wxString::FromAscii(buffer, result.ptr - buffer));
}

wxString OrgConfig::GetRecentFile(int n) const
{
    // Recent files are numbered from 1, so slots run 1..RecentFileCount, and any other n answers
    // empty.
    if (n < 1 || n > RecentFileCount)
        return wxString();
    return ReadText(Key("file%d", n), wxString());
}

void OrgConfig::SetRecentFile(int n, const wxString& file)
{
    WriteText(Key("file%d", n), file);
}

namespace {

// Reads a pair of numbers, each with default 0.
std::pair<int, int> ReadPair(const OrgConfig& settings, const char* first, const char* second)
{
    long a = 0;
    long b = 0;
    settings.config->Read(first, &a, 0L);
    settings.config->Read(second, &b, 0L);
    // Flushes once for both reads, even while a FlushBatch is open.
    settings.config->Flush();
    return {static_cast<int32_t>(a), static_cast<int32_t>(b)};
}

} // namespace

OrgWindowPos OrgConfig::GetSetzerFramePos() const
{
    const auto [x, y] = ReadPair(*this, "SetzerFrmX", "SetzerFrmY");
    return OrgWindowPos{x, y};
}

OrgWindowSize OrgConfig::GetSetzerFrameSize() const
{
    const auto [w, h] = ReadPair(*this, "SetzerFrmW", "SetzerFrmH");
    return OrgWindowSize{w, h};
}

void OrgConfig::SetSetzerFramePos(int x, int y)
{
    // Two separate writes, each flushed unless a batch is open and each reported to the change
    // listener; the other window places below behave the same.
    WriteNumber("SetzerFrmX", x);
    WriteNumber("SetzerFrmY", y);
}

void OrgConfig::SetSetzerFrameSize(int width, int height)
{
    WriteNumber("SetzerFrmW", width);
    WriteNumber("SetzerFrmH", height);
}

OrgWindowPos OrgConfig::GetCouplerFramePos() const
{
    const auto [x, y] = ReadPair(*this, "CouplerFrmX", "CouplerFrmY");
    return OrgWindowPos{x, y};
}

OrgWindowSize OrgConfig::GetCouplerFrameSize() const
{
    const auto [w, h] = ReadPair(*this, "CouplerFrmW", "CouplerFrmH");
    return OrgWindowSize{w, h};
}

void OrgConfig::SetCouplerFramePos(int x, int y)
{
    WriteNumber("CouplerFrmX", x);
    WriteNumber("CouplerFrmY", y);
}

void OrgConfig::SetCouplerFrameSize(int width, int height)
{
    WriteNumber("CouplerFrmW", width);
    WriteNumber("CouplerFrmH", height);
}

OrgWindowPos OrgConfig::GetCrescFramePos() const
{
    const auto [x, y] = ReadPair(*this, "CrescFrmX", "CrescFrmY");
    return OrgWindowPos{x, y};
}

OrgWindowSize OrgConfig::GetCrescFrameSize() const
{
    const auto [w, h] = ReadPair(*this, "CrescFrmW", "CrescFrmH");
    return OrgWindowSize{w, h};
}

void OrgConfig::SetCrescFramePos(int x, int y)
{
    WriteNumber("CrescFrmX", x);
    WriteNumber("CrescFrmY", y);
}

void OrgConfig::SetCrescFrameSize(int width, int height)
{
    WriteNumber("CrescFrmW", width);
    WriteNumber("CrescFrmH", height);
}
