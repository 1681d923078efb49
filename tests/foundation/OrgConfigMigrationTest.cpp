// Conversion of settings stored under the key names of earlier versions; it runs
// inside the settings store's constructor.
#include "foundation/OrgConfig.h"

#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Entries = std::map<wxString, wxString>;

// The before entries seed the store, and the after entries are the whole store once opened. This
// includes Dispositions/Count, which every result gains as "0" when it is absent.
struct MigrationCase {
    const char* name;
    Entries before;
    Entries after;
};

void Seed(wxConfigBase& store, const Entries& entries)
{
    for (const auto& [key, value] : entries)
        store.Write(key, value);
    // Flushes so the seeded entries are in the store before the settings are opened.
    store.Flush();
}

} // namespace

TEST(OrgConfigMigration, MovesOldKeysOnceAndOnlyToFreeNames)
{
    // An old key moves only when its new name is absent, and otherwise both entries stay as they
    // are. The old function names become MIDI/GroupN, for example MIDI/Group2 for the first
    // enclosure.
    const MigrationCase cases[] = {
        {"empty store", {}, {{"Dispositions/Count", "0"}}},
        {"default sound moves",
         {{"Devices/DefaultSound", "Speakers"}},
         {{"Devices/DefaultSound0", "Speakers"}, {"Dispositions/Count", "0"}}},
        {"default sound both present",
         {{"Devices/DefaultSound", "Speakers"}, {"Devices/DefaultSound0", "Headphones"}},
         {{"Devices/DefaultSound", "Speakers"},
          {"Devices/DefaultSound0", "Headphones"},
          {"Dispositions/Count", "0"}}},
        {"bass coupler moves",
         {{"BassNoteToPedal", "2"}},
         {{"BassCouplerSource", "2"}, {"Dispositions/Count", "0"}}},
        {"bass coupler target present",
         {{"BassNoteToPedal", "2"}, {"BassCouplerSource", "3"}},
         {{"BassNoteToPedal", "2"}, {"BassCouplerSource", "3"}, {"Dispositions/Count", "0"}}},
        {"dispositions list moves",
         {{"OrganMIDI/Count", "2"},
          {"OrganMIDI/Organ0.file", "/o/a.disp"},
          {"OrganMIDI/Organ0.midi", "49153"},
          {"OrganMIDI/Organ1.file", "/o/b.disp"},
          {"OrganMIDI/Organ1.midi", "49154"}},
         {{"Dispositions/Count", "2"},
          {"Dispositions/Organ0.file", "/o/a.disp"},
          {"Dispositions/Organ0.midi", "49153"},
          {"Dispositions/Organ1.file", "/o/b.disp"},
          {"Dispositions/Organ1.midi", "49154"}}},
        {"dispositions list present",
         {{"Dispositions/Count", "0"},
          {"OrganMIDI/Count", "1"},
          {"OrganMIDI/Organ0.file", "/o/a.disp"}},
         {{"Dispositions/Count", "0"},
          {"OrganMIDI/Count", "1"},
          {"OrganMIDI/Organ0.file", "/o/a.disp"}}},
        {"old function names move",
         {{wxString(L"MIDI/Redőny 1"), "45061"},
          {wxString(L"MIDI/Előző Setzer"), "50181"},
          {wxString(L"MIDI/Manuál 1 (Főmű)"), "37376"}},
         {{"MIDI/Group2", "45061"},
          {"MIDI/Group0", "50181"},
          {"MIDI/Group9", "37376"},
          {"Dispositions/Count", "0"}}},
        {"old function name with the new one present",
         {{wxString(L"MIDI/Beállítások"), "1"}, {"MIDI/Group14", "2"}},
         {{wxString(L"MIDI/Beállítások"), "1"},
          {"MIDI/Group14", "2"},
          {"Dispositions/Count", "0"}}},
    };
    for (const MigrationCase& test : cases) {
        SCOPED_TRACE(test.name);
        TestSettings settings;
        Seed(settings.Store(), test.before);
        settings.Open();
        EXPECT_EQ(settings.Store().Entries(), test.after);

        // The next run, from the file, finds nothing to do.
        settings.Restart();
        settings.Open();
        EXPECT_TRUE(settings.Store().changes.empty());
        EXPECT_EQ(settings.Store().Entries(), test.after);
    }
}

TEST(OrgConfigMigration, MovedValuesAreTheOnesCached)
{
    TestSettings settings;
    Seed(settings.Store(), {{wxString(L"MIDI/Redőny 1"), "45061"}, {"BassNoteToPedal", "2"}});
    settings.Restart(); // as an earlier version left the file
    const OrgConfig& c = settings.Open();
    // The getters return the moved values, so the cache is filled after the migration.
    EXPECT_EQ(c.GetMidiGroup(2), 45061);
    EXPECT_EQ(c.GetBassCouplerSource(), 2);
}

namespace {

struct RecentCase {
    const char* name;
    std::vector<wxString> before; // entries 1, 2, ...
    std::vector<wxString> after;  // entries 1 to 9
};

} // namespace

TEST(OrgConfigMigration, RecentFilesLoseRepeatsKeepingTheFirst)
{
    // In these cases, organ files with the same name and folder but endings .disp, .pipes or
    // .organ count as one file, and paths are compared after "." and ".." are resolved. Letter
    // case and other endings count as different files. A removed repeat closes its gap, but an
    // empty entry keeps its place.
    const RecentCase cases[] = {
        {"organ files and repeats",
         {"/o/A.disp", "/o/b.wav", "/o/A.pipes", "/o/b.wav"},
         {"/o/A.disp", "/o/b.wav", "", "", "", "", "", "", ""}},
        {"a gap stays",
         {"/o/x.disp", "", "/o/x.disp", "/o/y.disp"},
         {"/o/x.disp", "", "/o/y.disp", "", "", "", "", "", ""}},
        {"letter case counts",
         {"/o/A.disp", "/o/a.pipes", "/o/B.WAV", "/o/b.wav"},
         {"/o/A.disp", "/o/a.pipes", "/o/B.WAV", "/o/b.wav", "", "", "", "", ""}},
        {"same file spelt differently",
         {"/o/./x.organ", "/o/sub/../x.disp", "/o/x.disp.bak"},
         {"/o/./x.organ", "/o/x.disp.bak", "", "", "", "", "", "", ""}},
        {"full list of one file",
         {"/a.disp", "/a.pipes", "/a.organ", "/a.disp", "/a.disp", "/a.disp", "/a.disp", "/a.disp",
          "/a.disp"},
         {"/a.disp", "", "", "", "", "", "", "", ""}},
    };
    for (const RecentCase& test : cases) {
        SCOPED_TRACE(test.name);
        TestSettings settings;
        for (size_t i = 0; i < test.before.size(); ++i)
            settings.Store().Write(wxString::Format("file%zu", i + 1), test.before[i]);
        const OrgConfig& c = settings.Open();
        // All nine entries are checked, so a list that is too long or too short fails.
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(c.GetRecentFile(n), test.after[n - 1]) << "entry " << n;

        settings.Restart();
        settings.Open();
        // The cleaned list is final, and the next run writes nothing.
        EXPECT_TRUE(settings.Store().changes.empty());
    }
}

TEST(OrgConfigMigration, MovingTheFirstTopLevelEntryLeavesAStoreThatCanDeleteGroups)
{
    TestSettings settings;
    Seed(settings.Store(), {{"BassNoteToPedal", "4"},
                            {"Volume", "60"},
                            {"Devices/DefaultSound0", "Speakers"},
                            {"Autotune/Freq", "4400"}});
    settings.Restart(); // the old key is now the file's first line
    OrgConfig& c = settings.Open();
    // The values read back through the getters show that the moved first entry and the ones after
    // it are all still found.
    EXPECT_EQ(c.GetBassCouplerSource(), 4);
    EXPECT_EQ(c.GetVolume(), 60);
    EXPECT_EQ(c.GetAutotuneFreq(), 4400);

    c.DeleteDefaultSound(0); // takes the emptied top-level group along
    const std::map<wxString, wxString> expected{{"BassCouplerSource", "4"},
                                                {"Volume", "60"},
                                                {"Autotune/Freq", "4400"},
                                                {"Dispositions/Count", "0"}};
    EXPECT_EQ(settings.Store().Entries(), expected);
    settings.Restart();
    // The result survives a reload from the file.
    EXPECT_EQ(settings.Store().Entries(), expected);
}
