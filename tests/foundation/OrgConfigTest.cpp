/*
 * Tests OrgConfig against a settings store held by TestSettings, checking what each getter
 * answers, what each setter writes and when writes reach the file. Open() builds the config over
 * the current store, and Store() shows the raw entries, a log of writes in `changes`, a read
 * counter in `reads`, and a switch that records defaults when it is on. Most tests preload keys
 * with Store().Write before Open, call getters and setters, then check the cached value against
 * the logged key and text. Table tests walk arrays of cases and name each case in the failure
 * output, so one failing row does not hide the others.
 */
#include "foundation/OrgConfig.h"
#include "foundation/OrgUtil.h"

#include "support/TestNeeds.h"
#include "support/ScopedEnv.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

// Fixture: each test gets its own TestSettings, so the store starts empty and keys written in one
// test do not leak into the next.
class OrgConfigTest : public ::testing::Test {
protected:
    // The value under `key` in the store, or nothing when it is missing.
    std::optional<wxString> Stored(const wxString& key)
    {
        // Copies the whole entry map each call; cheap enough for the handful of keys these tests
        // write.
        const auto entries = settings.Store().Entries();
        const auto it = entries.find(key);
        // The optional tells a missing key apart from a key stored as an empty string, which the
        // organPath and UserPath tests depend on.
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }

    // Owns the store and the config; Open() can be called again to rebuild the config over what
    // the store holds now.
    TestSettings settings;
};

// One row of the defaults table. Each getter is wrapped to return long, so flags, numbers and
// string lengths share one comparison.
struct DefaultCase {
    // Only used as the label in the failure message; it is not read from the store.
    const char* key;
    std::function<long(const OrgConfig&)> get;
    // For string getters this is the expected length, so 0 means an empty default.
    long expected;
};

} // namespace

// Opens over an empty store. Every getter must answer its built-in default, and building the
// config may write exactly one key.
TEST_F(OrgConfigTest, EmptyStoreGivesTableDefaultsAndHoldsOnlyTheDispositionCount)
{
    const OrgConfig& c = settings.Open();
    // Indexed getters are sampled at one index each. For example, MIDI/Max5 reads function 5's
    // upper bound (127), and IsMidiLogController(77) falls in the word stored under
    // MidiLog/MidiLogCtrl2 because 77 / 32 = 2.
    const DefaultCase cases[] = {
        {"StereoEnabled", [](const OrgConfig& c) { return c.GetStereoEnabled(); }, 1},
        {"LosslessCompression", [](const OrgConfig& c) { return c.GetLosslessCompression(); }, 1},
        {"ScaleRelease", [](const OrgConfig& c) { return c.GetScaleRelease(); }, 1},
        {"ReleaseAmp", [](const OrgConfig& c) { return c.GetReleaseAmp(); }, 1},
        {"MultiThread", [](const OrgConfig& c) { return c.GetMultiThread(); }, 1},
        {"LoopType", [](const OrgConfig& c) { return c.GetLoopType(); }, 0},
        {"MultiRel", [](const OrgConfig& c) { return c.GetMultiRel(); }, 1},
        {"FineTune", [](const OrgConfig& c) { return c.GetFineTune(); }, 0},
        {"Transpose", [](const OrgConfig& c) { return c.GetTranspose(); }, 0},
        {"Volume", [](const OrgConfig& c) { return c.GetVolume(); }, 50},
        {"Polyphony", [](const OrgConfig& c) { return c.GetPolyphony(); }, 2048},
        {"HFFLen", [](const OrgConfig& c) { return c.GetHFFLen(); }, 1},
        {"DynamicLevel", [](const OrgConfig& c) { return c.GetDynamicLevel(); }, 0},
        {"EchoUse", [](const OrgConfig& c) { return c.GetEchoUse(); }, 1},
        {"EchoDry", [](const OrgConfig& c) { return c.GetEchoDry(); }, 33},
        {"EchoWet", [](const OrgConfig& c) { return c.GetEchoWet(); }, 33},
        {"EchoWidth", [](const OrgConfig& c) { return c.GetEchoWidth(); }, 100},
        {"EchoRoom", [](const OrgConfig& c) { return c.GetEchoRoom(); }, 50},
        {"EchoDamp", [](const OrgConfig& c) { return c.GetEchoDamp(); }, 50},
        {"DefaultFBChannel", [](const OrgConfig& c) { return c.GetDefaultFBChannel(); }, 0},
        {"ActiveCtrlChannel", [](const OrgConfig& c) { return c.GetActiveCtrlChannel(); }, 0},
        {"TransposeChannel", [](const OrgConfig& c) { return c.GetTransposeChannel(); }, 0},
        {"MIDI/LcdChannel", [](const OrgConfig& c) { return c.GetMidiLcdChannel(); }, 0},
        {"MidiActSense", [](const OrgConfig& c) { return c.GetMidiActSense(); }, 0},
        {"MidiOutName", [](const OrgConfig& c) { return long(c.GetMidiOutName().length()); }, 0},
        {"MIDIout/Count", [](const OrgConfig& c) { return c.GetMidiOutCount(); }, 0},
        {"MidiMeterType", [](const OrgConfig& c) { return c.GetMidiMeterType(); }, 2},
        {"MidiLog/MidiLog9x", [](const OrgConfig& c) { return c.GetMidiLog9x(); }, 1},
        {"MidiLog/MidiLogAx", [](const OrgConfig& c) { return c.GetMidiLogAx(); }, 1},
        {"MidiLog/MidiLogBx", [](const OrgConfig& c) { return c.GetMidiLogBx(); }, 1},
        {"MidiLog/MidiLogCx", [](const OrgConfig& c) { return c.GetMidiLogCx(); }, 1},
        {"MidiLog/MidiLogEx", [](const OrgConfig& c) { return c.GetMidiLogEx(); }, 1},
        {"MidiLog/MidiLogFx", [](const OrgConfig& c) { return c.GetMidiLogFx(); }, 1},
        {"BassCouplerSource", [](const OrgConfig& c) { return c.GetBassCouplerSource(); }, 0},
        {"DiscantCouplerSource", [](const OrgConfig& c) { return c.GetDiscantCouplerSource(); }, 0},
        {"DiscantCouplerDest", [](const OrgConfig& c) { return c.GetDiscantCouplerDest(); }, 0},
        {"DiscantCouplerShift", [](const OrgConfig& c) { return c.GetDiscantCouplerShift(); }, 0},
        {"SaveSpecCouplers", [](const OrgConfig& c) { return c.GetSaveSpecCouplers(); }, 1},
        {"SetzerType", [](const OrgConfig& c) { return c.GetSetzerType(); }, 0},
        {"ShortOctave", [](const OrgConfig& c) { return c.GetShortOctave(); }, 0},
        {"TBControls", [](const OrgConfig& c) { return c.GetTBControls(); }, -1},
        {"BalanceLeft", [](const OrgConfig& c) { return c.GetBalanceLeft(); }, -1},
        {"BalanceRight", [](const OrgConfig& c) { return c.GetBalanceRight(); }, -1},
        {"AutoLoadFirstFile", [](const OrgConfig& c) { return c.GetAutoLoadFirstFile(); }, 1},
        {"AutoLoadInhibit", [](const OrgConfig& c) { return c.GetAutoLoadInhibit(); }, 0},
        {"AutoSave", [](const OrgConfig& c) { return c.GetAutoSave(); }, 0},
        {"LoadManaged", [](const OrgConfig& c) { return c.GetLoadManaged(); }, 0},
        {"PipesFileNotExist", [](const OrgConfig& c) { return c.GetPipesFileNotExist(); }, 1},
        {"PipesFileBad", [](const OrgConfig& c) { return c.GetPipesFileBad(); }, 1},
        {"PipesFileOld", [](const OrgConfig& c) { return c.GetPipesFileOld(); }, 1},
        {"PipesFileDelete", [](const OrgConfig& c) { return c.GetPipesFileDelete(); }, 1},
        {"UserFileDelete", [](const OrgConfig& c) { return c.GetUserFileDelete(); }, 1},
        {"Language", [](const OrgConfig& c) { return c.GetLanguage(); }, 0},
        {"Autotune/Use", [](const OrgConfig& c) { return c.GetAutotuneUse(); }, 0},
        {"Autotune/WaitSec", [](const OrgConfig& c) { return c.GetAutotuneWaitSec(); }, 0},
        {"Autotune/Freq", [](const OrgConfig& c) { return c.GetAutotuneFreq(); }, 0},
        {"Autotune/Stop", [](const OrgConfig& c) { return c.GetAutotuneStop(); }, 0},
        {"Autotune/Note", [](const OrgConfig& c) { return c.GetAutotuneNote(); }, 0},
        {"Autotune/StartStr",
         [](const OrgConfig& c) { return long(c.GetAutotuneStartStr().length()); }, 0},
        {"Autotune/EndStr", [](const OrgConfig& c) { return long(c.GetAutotuneEndStr().length()); },
         0},
        {"AudioInDev", [](const OrgConfig& c) { return long(c.GetAudioInDev().length()); }, 0},
        {"MIDI/Max5", [](const OrgConfig& c) { return c.GetMidiMax(5); }, 127},
        {"MIDI/Min5", [](const OrgConfig& c) { return c.GetMidiMin(5); }, 0},
        {"MIDI/Down5", [](const OrgConfig& c) { return c.GetMidiDown(5); }, 0},
        {"MidiLog/Channel9", [](const OrgConfig& c) { return c.GetMidiLogChannel(9); }, 1},
        {"MidiLog/MidiLogCtrl2", [](const OrgConfig& c) { return c.IsMidiLogController(77); }, 1},
        {"MIDI/Manual3Out", [](const OrgConfig& c) { return c.GetMidiManualOut(3); }, 0},
        {"MIDI/SetzerNum17Out", [](const OrgConfig& c) { return c.GetMidiSetzerNumOut(17); }, 0},
    };
    // Streaming the key into EXPECT_EQ names the failing setting in the output without stopping
    // the loop.
    for (const DefaultCase& test : cases)
        EXPECT_EQ(test.get(c), test.expected) << test.key;
    // The user path is compared with the helper's folder rather than a literal, because it depends
    // on HOME and XDG_DATA_HOME.
    EXPECT_EQ(c.GetUserPath(), UserDataFolder());

    const std::map<wxString, wxString> expected{{"Dispositions/Count", "0"}};
    // Reading defaults must not write them back; only the disposition count lands in the store.
    EXPECT_EQ(settings.Store().Entries(), expected);
}

// Even with default recording switched on, construction writes only the one count key, and the
// recording switch is left on afterwards.
TEST_F(OrgConfigTest, ConstructorRecordsNoDefaultsEvenWhenRecordingIsOn)
{
    settings.RecordDefaults();
    settings.Open();
    EXPECT_EQ(settings.Store().Entries().size(), 1u);
    EXPECT_TRUE(settings.Store().IsRecordingDefaults()); // and the switch is given back
}

// Preloads out-of-range values and checks that most are kept exactly as stored, while some
// families still narrow or bound them on read.
TEST_F(OrgConfigTest, StoredValuesAreCachedAsReadNotClamped)
{
    wxFileConfig& store = settings.Store();
    // A flag stored as 5 still reads as true.
    store.Write("StereoEnabled", 5L);
    store.Write("EchoDry", 500L);
    store.Write("EchoWet", 250L);
    // 300 reads back as 44, which matches keeping the low eight bits: 300 - 256 = 44.
    store.Write("DynamicLevel", 300L);
    // 200 reads back as -56, which is 200 - 256: the value is taken as a signed byte.
    store.Write("BalanceLeft", 200L);
    store.Write("SetzerType", 7L);
    // The range bounds are held to 0..127 on read: 300 becomes 127 and -4 becomes 0.
    store.Write("MIDI/Max27", 300L);
    store.Write("MIDI/Min27", -4L);
    store.Write("MIDI/Group60", 5L); // no such function: never read
    store.Write("Language", 89L);
    store.Write("organPath", "/some/organs");

    // Open only after every key is in place, because the config reads its cached values at
    // construction.
    const OrgConfig& c = settings.Open();
    EXPECT_TRUE(c.GetStereoEnabled());
    EXPECT_EQ(c.GetEchoDry(), 500);
    EXPECT_EQ(c.GetEchoWet(), 250);
    // 300 - 256 = 44, as explained at the preload.
    EXPECT_EQ(c.GetDynamicLevel(), 44);
    EXPECT_EQ(c.GetBalanceLeft(), -56);
    EXPECT_EQ(c.GetSetzerType(), 7);
    EXPECT_EQ(c.GetMidiMax(27), 127);
    EXPECT_EQ(c.GetMidiMin(27), 0);
    EXPECT_EQ(c.GetLanguage(), 89);
    EXPECT_EQ(c.GetOrganPath(), "/some/organs");
    // An empty change log means opening over bad values does not correct them in the store.
    EXPECT_TRUE(settings.Store().changes.empty());
}

namespace {

// A setter case, giving both the text expected in the store and the value expected in the cache,
// because they can differ.
struct SetterCase {
    const char* name;
    // Used when the clamped result would equal the current cache. Without it the setter would see
    // no change and write nothing, so the single-write check could not pass.
    std::function<void(OrgConfig&)> prepare; // brings the cached value elsewhere first
    std::function<void(OrgConfig&)> set;
    const char* key;
    // The exact text in the log, so clamping is checked on the stored form as well as the cached
    // one.
    const char* written;
    std::function<long(const OrgConfig&)> get;
    long cached;
};

} // namespace

// For each case: clamp on set, cache the clamped value, write once, then write nothing when the
// same value is set again.
TEST_F(OrgConfigTest, SettersClampStoreAndWriteOnce)
{
    // The no-op prepare for cases whose clamped value already differs from the default.
    const auto none = [](OrgConfig&) {};
    // Worked examples: SetzerType accepts 0..2 and turns anything else into 0; EchoDry 150 becomes
    // 100; DefaultFBChannel 16 becomes 15 while the other channels allow 16; ShortOctave and
    // DynamicLevel 300 become 44; WaitSec 200 becomes -56; MidiMeterType keeps 255.
    const SetterCase cases[] = {
        {"SetzerType 3", [](OrgConfig& c) { c.SetSetzerType(1); },
         [](OrgConfig& c) { c.SetSetzerType(3); }, "SetzerType", "0",
         [](const OrgConfig& c) { return c.GetSetzerType(); }, 0},
        {"SetzerType -1", [](OrgConfig& c) { c.SetSetzerType(2); },
         [](OrgConfig& c) { c.SetSetzerType(-1); }, "SetzerType", "0",
         [](const OrgConfig& c) { return c.GetSetzerType(); }, 0},
        {"SetzerType 2", none, [](OrgConfig& c) { c.SetSetzerType(2); }, "SetzerType", "2",
         [](const OrgConfig& c) { return c.GetSetzerType(); }, 2},
        {"EchoDry 150", none, [](OrgConfig& c) { c.SetEchoDry(150); }, "EchoDry", "100",
         [](const OrgConfig& c) { return c.GetEchoDry(); }, 100},
        {"EchoDry -5", none, [](OrgConfig& c) { c.SetEchoDry(-5); }, "EchoDry", "0",
         [](const OrgConfig& c) { return c.GetEchoDry(); }, 0},
        {"EchoWet 150", none, [](OrgConfig& c) { c.SetEchoWet(150); }, "EchoWet", "100",
         [](const OrgConfig& c) { return c.GetEchoWet(); }, 100},
        {"EchoWidth -5", none, [](OrgConfig& c) { c.SetEchoWidth(-5); }, "EchoWidth", "0",
         [](const OrgConfig& c) { return c.GetEchoWidth(); }, 0},
        {"EchoWidth 150", [](OrgConfig& c) { c.SetEchoWidth(40); },
         [](OrgConfig& c) { c.SetEchoWidth(150); }, "EchoWidth", "100",
         [](const OrgConfig& c) { return c.GetEchoWidth(); }, 100},
        {"EchoRoom 150", none, [](OrgConfig& c) { c.SetEchoRoom(150); }, "EchoRoom", "100",
         [](const OrgConfig& c) { return c.GetEchoRoom(); }, 100},
        {"EchoDamp -5", none, [](OrgConfig& c) { c.SetEchoDamp(-5); }, "EchoDamp", "0",
         [](const OrgConfig& c) { return c.GetEchoDamp(); }, 0},
        {"DefaultFBChannel 16", none, [](OrgConfig& c) { c.SetDefaultFBChannel(16); },
         "DefaultFBChannel", "15", [](const OrgConfig& c) { return c.GetDefaultFBChannel(); }, 15},
        {"DefaultFBChannel -1", [](OrgConfig& c) { c.SetDefaultFBChannel(4); },
         [](OrgConfig& c) { c.SetDefaultFBChannel(-1); }, "DefaultFBChannel", "0",
         [](const OrgConfig& c) { return c.GetDefaultFBChannel(); }, 0},
        {"ActiveCtrlChannel 17", none, [](OrgConfig& c) { c.SetActiveCtrlChannel(17); },
         "ActiveCtrlChannel", "16", [](const OrgConfig& c) { return c.GetActiveCtrlChannel(); },
         16},
        {"TransposeChannel 17", none, [](OrgConfig& c) { c.SetTransposeChannel(17); },
         "TransposeChannel", "16", [](const OrgConfig& c) { return c.GetTransposeChannel(); }, 16},
        {"ShortOctave 300", none, [](OrgConfig& c) { c.SetShortOctave(300); }, "ShortOctave", "44",
         [](const OrgConfig& c) { return c.GetShortOctave(); }, 44},
        {"DynamicLevel 300", none, [](OrgConfig& c) { c.SetDynamicLevel(300); }, "DynamicLevel",
         "44", [](const OrgConfig& c) { return c.GetDynamicLevel(); }, 44},
        {"BalanceLeft -1", [](OrgConfig& c) { c.SetBalanceLeft(20); },
         [](OrgConfig& c) { c.SetBalanceLeft(-1); }, "BalanceLeft", "-1",
         [](const OrgConfig& c) { return c.GetBalanceLeft(); }, -1},
        {"Autotune/WaitSec 200", none, [](OrgConfig& c) { c.SetAutotuneWaitSec(200); },
         "Autotune/WaitSec", "-56", [](const OrgConfig& c) { return c.GetAutotuneWaitSec(); }, -56},
        {"MidiMeterType 255", none, [](OrgConfig& c) { c.SetMidiMeterType(255); }, "MidiMeterType",
         "255", [](const OrgConfig& c) { return c.GetMidiMeterType(); }, 255},
        {"MidiActSense true", none, [](OrgConfig& c) { c.SetMidiActSense(true); }, "MidiActSense",
         "1", [](const OrgConfig& c) { return c.GetMidiActSense(); }, 1},
        {"EchoUse false", none, [](OrgConfig& c) { c.SetEchoUse(false); }, "EchoUse", "0",
         [](const OrgConfig& c) { return c.GetEchoUse(); }, 0},
        {"Volume 70", none, [](OrgConfig& c) { c.SetVolume(70); }, "Volume", "70",
         [](const OrgConfig& c) { return c.GetVolume(); }, 70},
        {"MIDIout/Count 2", none, [](OrgConfig& c) { c.SetMidiOutCount(2); }, "MIDIout/Count", "2",
         [](const OrgConfig& c) { return c.GetMidiOutCount(); }, 2},
        {"organPath case", [](OrgConfig& c) { c.SetOrganPath("/Organs"); },
         [](OrgConfig& c) { c.SetOrganPath("/organs"); }, "organPath", "/organs",
         [](const OrgConfig& c) { return long(c.GetOrganPath() == "/organs"); }, 1},
    };
    for (const SetterCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Rebuilds the config over the store, which DeleteAll emptied at the end of the previous
        // case.
        OrgConfig& c = settings.Open();
        test.prepare(c);
        // Clearing after prepare keeps prepare's own write out of the count.
        settings.Store().ClearLog();
        test.set(c);
        EXPECT_EQ(test.get(c), test.cached);
        // ASSERT stops this case before changes[0] is read from an empty log.
        ASSERT_EQ(settings.Store().changes.size(), 1u);
        EXPECT_EQ(settings.Store().changes[0].key, test.key);
        EXPECT_EQ(settings.Store().changes[0].value, test.written);
        // The same value again writes nothing.
        test.set(c);
        // Setting the same value again compares against the cache and must leave the log at one
        // entry.
        EXPECT_EQ(settings.Store().changes.size(), 1u);
        // Empties the store so the next case starts from defaults.
        settings.Store().DeleteAll();
    }
}

// A setter compares with the cached value, not with the store, so setting a default writes nothing
// even while its key has never been stored.
TEST_F(OrgConfigTest, SetterWithTheCachedValueWritesNothingEvenForAMissingKey)
{
    OrgConfig& c = settings.Open();
    c.SetVolume(50);
    // 3 is outside 0..2 and becomes 0, which equals the default 0, so nothing is written.
    c.SetSetzerType(3); // clamps to the cached 0
    c.SetMidiOutName(wxString());
    c.SetStereoEnabled(true);
    // The table default for function 0, so nothing is written.
    c.SetMidiGroup(0, 0xC400);
    EXPECT_TRUE(settings.Store().changes.empty());
    // The default stays unstored after the set.
    EXPECT_FALSE(Stored("Volume"));
    EXPECT_FALSE(Stored("MIDI/Group0"));

    c.SetMidiOutName("Port");
    // String comparison is case-sensitive, so Port to port is a change and a second write.
    c.SetMidiOutName("port"); // letter case counts
    ASSERT_EQ(settings.Store().changes.size(), 2u);
    EXPECT_EQ(c.GetMidiOutName(), "port");
}

// Each write is saved straight to the file, so a separate reader sees it while the config is still
// open.
TEST_F(OrgConfigTest, WritesReachTheFileAtOnce)
{
    OrgConfig& c = settings.Open();
    c.SetVolume(61);
    c.SetRecentFile(1, "/o/x.disp");
    // Another reader of the same file sees the values without any closing.
    wxFileConfig reader(wxString(), wxString(), settings.FilePath(), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    // A fresh wxFileConfig over the same path reads from disk, not from the config's memory.
    EXPECT_EQ(reader.ReadLong("Volume", 0), 61);
    EXPECT_EQ(reader.Read("file1", wxString()), "/o/x.disp");
}

// With no organPath key at all, the working directory is answered and nothing is stored.
TEST_F(OrgConfigTest, OrganPathMissingIsTheWorkingDirectory)
{
    const OrgConfig& c = settings.Open();
    EXPECT_EQ(c.GetOrganPath(), wxGetCwd());
    EXPECT_FALSE(Stored("organPath"));
}

// A stored empty organPath means the documents folder, or its Pelmora subfolder when that folder
// already exists.
TEST_F(OrgConfigTest, OrganPathStoredEmptyIsTheDocumentsFolderOrItsPelmoraFolder)
{
    TempDir home;
    // Points HOME at a temporary directory so the documents folder and the Pelmora subfolder are
    // made under it.
    ScopedEnv env("HOME", home.Path());
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    // Guards the premise: if the documents folder does not follow HOME, the checks below would
    // touch a real user folder.
    ASSERT_TRUE(documents.StartsWith(wxString::FromUTF8(home.Path())));
    settings.Store().Write("organPath", wxString());

    // The Pelmora folder does not exist yet, so the plain documents folder is answered.
    EXPECT_EQ(settings.Open().GetOrganPath(), documents);
    const wxString own = wxFileName(documents, "Pelmora").GetFullPath();
    EXPECT_FALSE(wxDirExists(own));             // nothing created
    EXPECT_EQ(Stored("organPath"), wxString()); // nothing written back

    // Creating the folder makes the next Open prefer it; no write is logged for the choice.
    ASSERT_TRUE(wxFileName::Mkdir(own, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    EXPECT_EQ(settings.Open().GetOrganPath(), own);
    EXPECT_TRUE(settings.Store().changes.empty());
}

// The user path is XDG_DATA_HOME/Pelmora when that variable holds an absolute path, otherwise
// HOME/.local/share/Pelmora. The default is never stored or created, and a stored value wins.
TEST_F(OrgConfigTest, UserPathDefaultsToTheXdgDataFolderAndAStoredOneIsKept)
{
    TempDir home;
    ScopedEnv homeEnv("HOME", home.Path());
    const std::string fallback = home.Path() + "/.local/share/Pelmora";
    struct Case {
        const char* xdg; // nullptr: unset
        std::string expected;
    };
    // Unset, empty and relative values all fall back; only /srv/data is used, giving
    // /srv/data/Pelmora.
    const Case cases[] = {
        {nullptr, fallback},
        {"", fallback},
        {"relative/data", fallback},
        {"/srv/data", "/srv/data/Pelmora"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.xdg ? test.xdg : "(unset)");
        // ScopedEnv is given an empty string in the unset case, then unsetenv removes the variable
        // so the unset case really has no XDG_DATA_HOME.
        ScopedEnv xdg("XDG_DATA_HOME", test.xdg ? test.xdg : "");
        if (!test.xdg)
            unsetenv("XDG_DATA_HOME");
        // Open runs inside the loop so each case reads the environment as it is set for that case.
        EXPECT_EQ(settings.Open().GetUserPath(), wxString::FromUTF8(test.expected));
        EXPECT_FALSE(Stored("UserPath")) << "the default is not written";
    }
    // The fallback folder is computed but must never be made on disk.
    EXPECT_FALSE(wxDirExists(wxString::FromUTF8(fallback))) << "nothing created";

    settings.Store().Write("UserPath", "/home/organist/Pelmora files");
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    // The stored path is answered as is, even though XDG_DATA_HOME points elsewhere.
    EXPECT_EQ(settings.Open().GetUserPath(), "/home/organist/Pelmora files");
}

// These setters have no cache to compare against, so they write every call: two identical
// SetAutoLoadFile calls plus a count of 0 give three writes.
TEST_F(OrgConfigTest, UncachedScalarsWriteEveryTime)
{
    OrgConfig& c = settings.Open();
    c.SetAutoLoadFile("/o/a.disp");
    c.SetAutoLoadFile("/o/a.disp");
    c.SetDispositionCount(0);
    EXPECT_EQ(settings.Store().changes.size(), 3u);
    c.SetMidiOnOpen("F0 7F F7");
    EXPECT_EQ(c.GetMidiOnOpen(), "F0 7F F7");
    // The close string defaults to empty and is separate from the open string.
    EXPECT_EQ(c.GetMidiOnClose(), wxString());
}

// --- Indexed families ---

TEST_F(OrgConfigTest, FunctionEventsDefaultToTheTable)
{
    // Each function's default event, checked against a switch; any function not listed there
    // defaults to 0.
    const OrgConfig& c = settings.Open();
    for (int n = 0; n < OrgConfig::MidiFunctionCount; ++n) {
        int32_t expected = 0;
        switch (n) {
        case 0:
            expected = 0xC400;
            break;
        case 1:
            expected = 0xC401;
            break;
        case 2:
            expected = 0xB001;
            break;
        case 3:
            expected = 0xB101;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            // Functions 8..11 step by 0x100 from 0x9000: for n = 10 the value is 0x9000 + 2 *
            // 0x100 = 0x9200.
            expected = 0x9000 + (n - 8) * 0x100;
            break;
        case 12:
            expected = 0x9500;
            break;
        case 13:
            expected = 0x9600;
            break;
        case 14:
            expected = 0x9400;
            break;
        case 27:
            expected = 0xB002;
            break;
        default:
            break;
        }
        // Logs the index so a failure names the function.
        EXPECT_EQ(c.GetMidiGroup(n), expected) << "function " << n;
    }
}

// Function indices out of range are pulled to the nearest end, and range values (min, max, down)
// exist only for some functions; the others answer the fixed 0, 127 and false.
TEST_F(OrgConfigTest, FunctionIndicesAreClampedAndRangesBelongToRangeFunctionsOnly)
{
    // Stored under the last index, 47, so that a clamped read of 60 has something to find.
    settings.Store().Write("MIDI/Group47", 0xB107L);
    // Function 0 is not a range function, so these stored range keys are ignored on read.
    settings.Store().Write("MIDI/Min0", 5L);
    settings.Store().Write("MIDI/Max0", 9L);
    settings.Store().Write("MIDI/Down0", 1L);
    OrgConfig& c = settings.Open();

    // 60 clamps to 47 and reads the stored 0xB107; -3 clamps to 0 and gets its table default
    // 0xC400.
    EXPECT_EQ(c.GetMidiGroup(60), 0xB107);
    EXPECT_EQ(c.GetMidiGroup(-3), 0xC400);
    EXPECT_EQ(c.GetMidiMin(0), 0);
    EXPECT_EQ(c.GetMidiMax(0), 127);
    EXPECT_FALSE(c.GetMidiDown(0));
    EXPECT_EQ(c.GetMidiMax(-1), 127);
    EXPECT_EQ(c.GetMidiMax(48), 127);

    // Setting a range on a function that has none, or a value equal to its fixed answer, writes
    // nothing.
    c.SetMidiMin(0, 5);
    c.SetMidiMax(14, 5);
    c.SetMidiDown(1, true);
    EXPECT_TRUE(settings.Store().changes.empty());

    // Function 27 does have a range; min 200 is held to 127, and that bound is both written and
    // cached.
    c.SetMidiMin(27, 200);
    ASSERT_EQ(settings.Store().changes.size(), 1u);
    EXPECT_EQ(settings.Store().changes[0].key, "MIDI/Min27");
    EXPECT_EQ(settings.Store().changes[0].value, "127");
    EXPECT_EQ(c.GetMidiMin(27), 127);

    // The setter clamps the index the same way as the getter: 99 goes to 47.
    c.SetMidiGroup(99, 0x9F00);
    EXPECT_EQ(settings.Store().changes.back().key, "MIDI/Group47");
    EXPECT_EQ(c.GetMidiGroup(47), 0x9F00);
}

// The monitor flags for 128 controllers are packed 32 to a word, and a change rewrites the whole
// word.
TEST_F(OrgConfigTest, MonitorControllerMaskWritesWholeWordsOnChangeOnly)
{
    OrgConfig& c = settings.Open();
    // Controllers outside 0..127 answer false.
    EXPECT_FALSE(c.IsMidiLogController(128));
    EXPECT_FALSE(c.IsMidiLogController(-1));
    // Setting a flag that is already on, or one out of range, writes nothing.
    c.SetMidiLogControllers(40, true); // already set
    c.SetMidiLogControllers(128, false);
    EXPECT_TRUE(settings.Store().changes.empty());

    // Controller 40 is bit 40 - 32 = 8 of word 1. All bits start set, so the word is -1, and
    // clearing bit 8 gives -1 - 256 = -257.
    c.SetMidiLogControllers(40, false);
    ASSERT_EQ(settings.Store().changes.size(), 1u);
    EXPECT_EQ(settings.Store().changes[0].key, "MidiLog/MidiLogCtrl1");
    EXPECT_EQ(settings.Store().changes[0].value, "-257");
    EXPECT_FALSE(c.IsMidiLogController(40));
    // Only the one bit changes; 41 in the same word stays on.
    EXPECT_TRUE(c.IsMidiLogController(41));

    // Channel 20 clamps to 15. A read of 99 also clamps to 15 and now sees false, while 14 keeps
    // its default true.
    c.SetMidiLogChannel(20, false); // clamped to channel index 15
    EXPECT_EQ(settings.Store().changes.back().key, "MidiLog/Channel15");
    EXPECT_FALSE(c.GetMidiLogChannel(99));
    EXPECT_TRUE(c.GetMidiLogChannel(14));
}

// These arrays do not clamp: an index outside range answers 0 on read and is ignored on set.
TEST_F(OrgConfigTest, ArraysOutsideTheirRangeAnswerZeroAndAreNotSet)
{
    OrgConfig& c = settings.Open();
    // 17 is the last valid SetzerNum index, so 18 is outside.
    EXPECT_EQ(c.GetMidiSetzerNumOut(18), 0);
    c.SetMidiSetzerNumOut(18, 0x105);
    c.SetMidiSetzerNumOut(-1, 0x105);
    // 7Seg index 4 is outside its range and -1 is outside as well; neither set writes.
    c.SetMidi7SegChannel(4, 3);
    c.SetMidi7SegType(-1, 3);
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_EQ(c.GetMidi7SegChannel(4), 0);
    EXPECT_EQ(c.GetMidi7SegType(100), 0);

    c.SetMidi7SegType(3, 2);
    // Manual outputs clamp instead: index 9 becomes 5, as the logged key shows.
    c.SetMidiManualOut(9, 0x9024); // manual index clamped to 5
    ASSERT_EQ(settings.Store().changes.size(), 2u);
    EXPECT_EQ(settings.Store().changes[0].key, "MIDI/7SegType3");
    EXPECT_EQ(settings.Store().changes[1].key, "MIDI/Manual5Out");
    EXPECT_EQ(c.GetMidiManualOut(5), 0x9024);
}

// Analog getters answer 0 or empty for bad indices before touching the store, which the read
// counter proves.
TEST_F(OrgConfigTest, AnalogFamiliesOutsideTheirRangeAnswerWithoutAStoreRead)
{
    settings.Store().Write("MIDI/Analog1Bit2", 0x12345L);
    OrgConfig& c = settings.Open();
    // Bad first index 9, bad second index 5, and bad command index 32 are all refused before any
    // read.
    EXPECT_EQ(c.GetMidiAnalogBit(9, 0), 0);
    EXPECT_EQ(c.GetMidiAnalogBit(0, 5), 0);
    EXPECT_EQ(c.GetMidiAnalogOutCmd(0, 32), 0);
    EXPECT_EQ(c.GetMidiAnalogOrder(9), wxString());
    // Zero reads means the range checks run before any store lookup.
    EXPECT_EQ(settings.Store().reads, 0);

    // The stored 0x12345 comes back as 0x2345, its low sixteen bits.
    EXPECT_EQ(c.GetMidiAnalogBit(1, 2), 0x2345);
    c.SetMidiAnalogBit(9, 0, 1);
    c.SetMidiAnalogOutCmd(0, 32, 1);
    c.SetMidiAnalogOrder(-1, "ab");
    EXPECT_TRUE(settings.Store().changes.empty());
    // The full value is written unchanged (0x1B007 is 110599 in decimal), but the cache keeps only
    // the low sixteen bits, 0xB007.
    c.SetMidiAnalogOutCmd(8, 31, 0x1B007);
    EXPECT_EQ(settings.Store().changes.back().value, "110599"); // written unchanged
    EXPECT_EQ(c.GetMidiAnalogOutCmd(8, 31), 0xB007);
}

// Output entries are valid only below MIDIout/Count. A missing mask reads as 65535, and it is
// written only while default recording is on.
TEST_F(OrgConfigTest, MidiOutputEntriesFollowTheCountAndRecordTheirDefaultMask)
{
    settings.Store().Write("MIDIout/Count", 2L);
    settings.Store().Write("MIDIout/Name1", "Synth");
    settings.Store().Write("MIDIout/Mask2", 7L);
    settings.Store().Write("MIDIout/Name2", "Beyond");
    OrgConfig& c = settings.Open();
    // With Count 2, index 2 is beyond the list, so its stored mask and name are ignored.
    EXPECT_EQ(c.GetMidiOutMask(2), 0);
    EXPECT_EQ(c.GetMidiOutPortName(2), wxString());
    EXPECT_EQ(c.GetMidiOutMask(-1), 0);
    EXPECT_EQ(c.GetMidiOutPortName(1), "Synth");

    // The first read happens while recording is off, so the default is answered but not stored.
    EXPECT_EQ(c.GetMidiOutMask(1), 65535);
    EXPECT_FALSE(Stored("MIDIout/Mask1"));
    // Once recording is on, the same read stores the default and saves it to the file.
    settings.RecordDefaults();
    EXPECT_EQ(c.GetMidiOutMask(1), 65535);
    EXPECT_EQ(Stored("MIDIout/Mask1"), "65535");
    wxFileConfig reader(wxString(), wxString(), settings.FilePath(), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(reader.ReadLong("MIDIout/Mask1", 0), 65535); // and it is in the file

    // The mask keeps sixteen bits: 0x1FFFF reads back as 0xFFFF.
    c.SetMidiOutMask(0, 0x1FFFF);
    EXPECT_EQ(c.GetMidiOutMask(0), 0xFFFF);
}

// FlushBatch scopes nest, and file saving waits until the outermost one closes, so several changes
// reach disk in a single write.
TEST_F(OrgConfigTest, ABatchWritesTheFileOnceWhenItsLastScopeCloses)
{
    settings.Store().Write("MIDIout/Count", 2L);
    OrgConfig& c = settings.Open();
    settings.RecordDefaults();
    // Opens a new reader each time so the check sees the file on disk, not the store in memory.
    const auto inFile = [&](const wxString& key) {
        wxFileConfig reader(wxString(), wxString(), settings.FilePath(), wxString(),
                            wxCONFIG_USE_LOCAL_FILE);
        return reader.HasEntry(key);
    };
    {
        // The outer batch holds saving back after the inner one ends.
        OrgConfig::FlushBatch outer(c);
        {
            OrgConfig::FlushBatch inner(c);
            // A recorded default inside the batch is held in memory like a normal write.
            EXPECT_EQ(c.GetMidiOutMask(1), 65535);
            c.SetMidiOutMask(0, 5);
        }
        // Recorded and written, but only in memory while a batch is open.
        EXPECT_EQ(Stored("MIDIout/Mask1"), "65535");
        EXPECT_FALSE(inFile("MIDIout/Mask1"));
        EXPECT_FALSE(inFile("MIDIout/Mask0"));
    }
    // Both the recorded default and the explicit set appear once the outer batch closes.
    EXPECT_TRUE(inFile("MIDIout/Mask1"));
    EXPECT_TRUE(inFile("MIDIout/Mask0"));
}

// A VST parameter is stored as C-locale text. Values outside 0..1 delete the key, and -1 means
// missing or unreadable.
TEST_F(OrgConfigTest, VstParametersAreCLocaleTextAndOutOfRangeDeletes)
{
    OrgConfig& c = settings.Open();
    c.SetVstParameter("Reverb", 3, 0.25f);
    EXPECT_EQ(Stored("VST/Reverb/param3"), "0.25");
    EXPECT_FLOAT_EQ(c.GetVstParameter("Reverb", 3), 0.25f);

    // 1.5 is outside 0..1, so the key is removed and its now-empty group is removed with it.
    c.SetVstParameter("Reverb", 3, 1.5f);
    EXPECT_FALSE(Stored("VST/Reverb/param3"));
    EXPECT_FALSE(settings.Store().HasGroup("VST/Reverb")); // the emptied group goes too
    EXPECT_EQ(c.GetVstParameter("Reverb", 3), -1);
    // -1 is also outside the range; deleting a missing key leaves the answer at -1.
    c.SetVstParameter("Reverb", 3, -1);
    EXPECT_EQ(c.GetVstParameter("Reverb", 3), -1);

    // The bounds 0 and 1 are inside the range and are stored as "0" and "1".
    c.SetVstParameter("Reverb", 0, 0);
    c.SetVstParameter("Reverb", 1, 1);
    EXPECT_EQ(Stored("VST/Reverb/param0"), "0");
    EXPECT_EQ(Stored("VST/Reverb/param1"), "1");
    EXPECT_EQ(c.GetVstParameter("Reverb", 0), 0);
    EXPECT_EQ(c.GetVstParameter("Reverb", 1), 1);

    // Text that does not parse as a number reads as -1.
    settings.Store().Write("VST/Reverb/param2", "loud");
    EXPECT_EQ(c.GetVstParameter("Reverb", 2), -1);
    settings.RecordDefaults();
    // This getter passes no default, so even with recording on nothing is stored.
    EXPECT_EQ(c.GetVstParameter("Reverb", 9), -1);
    EXPECT_FALSE(Stored("VST/Reverb/param9")); // read without a default: nothing recorded
}

// Under a decimal-comma numeric locale, the parameter must still be written and parsed with a
// point.
TEST_F(OrgConfigTest, VstParametersStayCLocaleUnderADecimalCommaLocale)
{
    // Saves the current LC_NUMERIC so it can be put back before the checks.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "hu_HU.UTF-8"};
    const char* found = nullptr;
    for (const char* name : locales) {
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    }
    // Skips the test when none of the listed locales is installed.
    PELMORA_NEEDS(found, "a decimal-comma locale (tools/deps.sh makes de_DE.UTF-8)");
    OrgConfig& c = settings.Open();
    c.SetVstParameter("Delay", 0, 0.5f);
    const auto stored = Stored("VST/Delay/param0");
    const float read = c.GetVstParameter("Delay", 0);
    // Restored right after the last call that depends on it, so the checks and later tests run
    // under the original locale.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(stored, "0.5");
    EXPECT_EQ(read, 0.5f);
}

// Device and plugin names are escaped so each stays a single key level: / becomes %2F, % becomes
// %25, and a leading dot becomes %2E.
TEST_F(OrgConfigTest, NamesInKeysStayOnePathLevel)
{
    struct Case {
        const char* name;
        const char* key;
    };
    // "50%/x" shows the order: the % is escaped to %25 and the / to %2F, giving 50%25%2Fx.
    const Case cases[] = {
        {"hw:1,0 USB Audio", "Devices/Sound/hw:1,0 USB Audio"},
        {"a/../b", "Devices/Sound/a%2F..%2Fb"},
        {"..", "Devices/Sound/%2E."},
        {".hidden", "Devices/Sound/%2Ehidden"},
        {"50%/x", "Devices/Sound/50%25%2Fx"},
    };
    OrgConfig& c = settings.Open();
    int value = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The pre-increment gives each name its own value, so a read that hit another case's key
        // would fail.
        c.SetSoundDeviceValue(test.name, ++value);
        EXPECT_EQ(settings.Store().changes.back().key, test.key);
        EXPECT_EQ(c.GetSoundDeviceValue(test.name), value);
    }
    // Without escaping, ../../Volume could reach a top-level key; the checks show it stays under
    // Devices/MIDI and Volume stays unset.
    c.SetMidiDeviceValue("../../Volume", 3);
    EXPECT_EQ(settings.Store().changes.back().key, "Devices/MIDI/%2E.%2F..%2FVolume");
    EXPECT_EQ(c.GetMidiDeviceValue("../../Volume"), 3);
    c.SetVstParameter("../Volume", 0, 0.5f);
    EXPECT_EQ(settings.Store().changes.back().key, "VST/%2E.%2FVolume/param0");
    EXPECT_FALSE(Stored("Volume"));

    const size_t before = settings.Store().changes.size();
    // An empty name writes nothing and reads as 0.
    c.SetSoundDeviceValue(wxString(), 5);
    EXPECT_EQ(settings.Store().changes.size(), before);
    EXPECT_EQ(c.GetSoundDeviceValue(wxString()), 0);
}

// Recent files refuse indices 0 and 10 without reading the store; VST files refuse 4 and -1;
// window frames default to zero.
TEST_F(OrgConfigTest, RecentFilesVstFilesAndFramesMindTheirIndices)
{
    OrgConfig& c = settings.Open();
    EXPECT_EQ(c.GetRecentFile(0), wxString());
    EXPECT_EQ(c.GetRecentFile(10), wxString());
    EXPECT_EQ(settings.Store().reads, 0);

    // Neither index produces a write.
    c.SetVstFile(4, "/x.so");
    c.SetVstFile(-1, "/x.so");
    EXPECT_TRUE(settings.Store().changes.empty());
    // Written straight to the store, so the getter has to read the key rather than a cache.
    settings.Store().Write("VST/file7", "/seven.so");
    EXPECT_EQ(c.GetVstFile(7), "/seven.so");

    EXPECT_EQ(c.GetSetzerFramePos(), (OrgWindowPos{0, 0}));
    EXPECT_EQ(c.GetSetzerFrameSize(), (OrgWindowSize{0, 0}));
    EXPECT_EQ(c.GetCouplerFramePos(), (OrgWindowPos{0, 0}));
    EXPECT_EQ(c.GetCrescFrameSize(), (OrgWindowSize{0, 0}));
    settings.Store().ClearLog();
    // Width is written before height, as two separate logged writes.
    c.SetCouplerFrameSize(300, 200);
    ASSERT_EQ(settings.Store().changes.size(), 2u);
    EXPECT_EQ(settings.Store().changes[0].key, "CouplerFrmW");
    EXPECT_EQ(settings.Store().changes[1].key, "CouplerFrmH");
    EXPECT_EQ(c.GetCouplerFrameSize(), (OrgWindowSize{300, 200}));
}

// Deleting an entry also removes any group it leaves empty, up to the top level.
TEST_F(OrgConfigTest, DeletingEntriesTakesEmptiedGroupsAlong)
{
    OrgConfig& c = settings.Open();
    c.SetDefaultSound(1, "Speakers");
    EXPECT_EQ(c.GetDefaultSound(1), "Speakers");
    c.DeleteDefaultSound(1);
    // Devices held only this one sound entry, so the whole group goes.
    EXPECT_FALSE(settings.Store().HasGroup("Devices"));

    c.SetDispositionFile(4, "/o/a.disp");
    c.SetDispositionMidi(4, 0xC005);
    EXPECT_EQ(c.GetDispositionMidi(4), 0xC005);
    // Removing disposition 4 drops its file and MIDI keys, leaving only the count written at
    // construction.
    c.DeleteDisposition(4);
    const std::map<wxString, wxString> expected{{"Dispositions/Count", "0"}};
    EXPECT_EQ(settings.Store().Entries(), expected);
}
