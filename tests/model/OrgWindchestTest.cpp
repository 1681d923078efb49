/*
 * Tests how a windchest group reads and writes its definition and settings, follows structure
 * changes, copies itself and behaves as a control. The parameterised fixture puts a
 * three-enclosure, three-tremulant organ in the global theOrgan, writes keys into an in-memory INI
 * section and parses them with ReadDefinition. It counts the prompts the scripted prompt records,
 * so a test can tell whether a value was rejected. Every parameterised test runs under both key
 * forms. The structure tests build groups directly with Group and compare the lists after
 * OnStructureChange or an organ-wide NotifyStructureChange.
 */
#include "ModelTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <memory>
#include <vector>

namespace {

using namespace model_doubles;

// An organ with three enclosures and three tremulants, as the definition
// reader has it when it reads the groups.
class WindchestTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The key form is set before Key or Section is called, so the keys written here and the
        // keys ReadDefinition looks up use the same form.
        DispKeyMode = GetParam();
        // ReadDefinition checks entries against this organ's counts; TearDown clears the pointer
        // because the organ dies with the fixture.
        theOrgan = &organ;
        // Three of each makes entries 1 to 3 valid and 4 out of range, as the enclosure test
        // relies on.
        organ.NumberOfEnclosures = 3;
        organ.NumberOfTremulants = 3;
        values.file = &ini;
        // Every report is answered "No": go on, and ask again next time.
        TestPrompt().Answer({wxNO, wxNO, wxNO, wxNO, wxNO, wxNO});
    }
    void TearDown() override { theOrgan = nullptr; }

    wxString Key(int row) const { return DispKey(row); }
    wxString Key(int row, int n) const { return DispKey(row, n); }
    // Every Read uses the section of group 2, matching the default name "Windchest #2" passed to
    // ReadDefinition.
    wxString Section() const { return DispKey(DK_WindchestGroupN, 2); }

    // Keys are added to the fixture's ini on top of any already there, and each call parses a
    // fresh group.
    OrgWindchest Read(const std::vector<std::pair<wxString, wxString>>& keys)
    {
        for (const auto& key : keys)
            ini.SetValue(Section(), key.first, key.second);
        OrgWindchest group;
        group.ReadDefinition(values, Section(), "Windchest #2");
        return group;
    }

    // A count of zero means no value was rejected during the read.
    size_t Reports() const { return TestPrompt().asked.size(); }

    OrgFile organ;
    OrgIniFile ini;
    OrgIniValues values;
};

// Only the name is given, so both counts stay 0 and the pan is centred at 64.
TEST_P(WindchestTest, NameOnlyGivesEmptyCentredGroupWrittenBackAsNameAlone)
{
    OrgWindchest group = Read({{Key(DK_Name), "Great"}});
    EXPECT_EQ(group.name, "Great");
    EXPECT_EQ(group.NumberOfEnclosures, 0);
    EXPECT_EQ(group.NumberOfTremulants, 0);
    EXPECT_EQ(group.Panpot, 64);
    EXPECT_EQ(Reports(), 0u);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    group.WriteDefinition(writer, "G");
    // Exactly one key proves that zero counts and a centred pan are not written back.
    ASSERT_EQ(out.GetKeyCount("G"), 1);
    EXPECT_EQ(out.GetValue("G", Key(DK_Name)), "Great");
}

TEST_P(WindchestTest, MissingNameTakesTheDefaultPassedIn)
{
    OrgWindchest group = Read({{Key(DK_Panpot), "10"}});
    EXPECT_EQ(group.name, "Windchest #2");
    EXPECT_EQ(group.Panpot, 10);
}

TEST_P(WindchestTest, PanpotMinusOneOrMissingIsCentreAndNotWritten)
{
    // The empty entry reads a section holding only a name, so the Panpot key is absent; "-1" gives
    // it explicitly.
    for (const char* pan : {"-1", ""}) {
        SCOPED_TRACE(pan);
        // Read only adds keys, so without clearing, the second pass would still see the "-1" from
        // the first.
        ini.Clear();
        OrgWindchest group = *pan ? Read({{Key(DK_Panpot), pan}}) : Read({{Key(DK_Name), "x"}});
        EXPECT_EQ(group.Panpot, 64);
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        group.WriteDefinition(writer, "G");
        EXPECT_FALSE(out.HasKey("G", Key(DK_Panpot)));
    }
    EXPECT_EQ(Reports(), 0u);
}

TEST_P(WindchestTest, TooManyTremulantsIsReportedAndLeavesNone)
{
    // A count of 7 exceeds the organ's 3 tremulants: one report, and the group keeps no entries,
    // not even entry 1, which is valid on its own.
    OrgWindchest group = Read({{Key(DK_NumberOfTremulants), "7"}, {Key(DK_TremulantN, 1), "1"}});
    EXPECT_EQ(Reports(), 1u);
    EXPECT_EQ(group.NumberOfTremulants, 0);
}

// The INI holds numbers from 1 and the arrays from 0: "2" and "3" are stored as 1 and 2, and
// WriteDefinition adds the 1 back.
TEST_P(WindchestTest, EntriesAreStoredFromZeroAndWrittenFromOne)
{
    OrgWindchest group = Read({{Key(DK_NumberOfTremulants), "2"},
                               {Key(DK_TremulantN, 1), "2"},
                               {Key(DK_TremulantN, 2), "3"},
                               {Key(DK_NumberOfEnclosures), "1"},
                               {Key(DK_EnclosureN, 1), "3"}});
    EXPECT_EQ(Reports(), 0u);
    ASSERT_EQ(group.NumberOfTremulants, 2);
    EXPECT_EQ(group.Tremulants[0], 1);
    EXPECT_EQ(group.Tremulants[1], 2);
    ASSERT_EQ(group.NumberOfEnclosures, 1);
    EXPECT_EQ(group.Enclosures[0], 2);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    group.WriteDefinition(writer, "G");
    EXPECT_EQ(out.GetValue("G", Key(DK_TremulantN, 1)), "2");
    EXPECT_EQ(out.GetValue("G", Key(DK_TremulantN, 2)), "3");
    EXPECT_EQ(out.GetValue("G", Key(DK_EnclosureN, 1)), "3");
    EXPECT_EQ(out.GetValue("G", Key(DK_NumberOfTremulants)), "2");
    EXPECT_EQ(out.GetValue("G", Key(DK_NumberOfEnclosures)), "1");
}

TEST_P(WindchestTest, EntryOutsideTheOrganIsReportedAndReadAsTheFirst)
{
    // Enclosure 4 is past the organ's 3: one report, the count stays 1 and the entry becomes 0,
    // the first enclosure.
    OrgWindchest group = Read({{Key(DK_NumberOfEnclosures), "1"}, {Key(DK_EnclosureN, 1), "4"}});
    EXPECT_EQ(Reports(), 1u);
    ASSERT_EQ(group.NumberOfEnclosures, 1);
    EXPECT_EQ(group.Enclosures[0], 0);
}

// An organ without enclosures or tremulants has nothing a group could list; a
// list there would make the renderer index an empty array.
TEST_P(WindchestTest, ListsOnAnOrganWithoutThemAreReportedAndDropped)
{
    organ.NumberOfEnclosures = 0;
    organ.NumberOfTremulants = 0;
    OrgWindchest group = Read({{Key(DK_NumberOfEnclosures), "1"},
                               {Key(DK_EnclosureN, 1), "1"},
                               {Key(DK_NumberOfTremulants), "2"},
                               {Key(DK_TremulantN, 1), "1"},
                               {Key(DK_TremulantN, 2), "1"}});
    // Three bad entries in two lists give two reports, one per list rather than one per entry.
    EXPECT_EQ(Reports(), 2u);
    EXPECT_EQ(group.NumberOfEnclosures, 0);
    EXPECT_EQ(group.NumberOfTremulants, 0);
}

TEST_P(WindchestTest, AStoppedLoadKeepsTheCountsButReadsNoEntries)
{
    // A non-empty error text marks the load as stopped: the counts are still taken, but both
    // entries stay 0 instead of being read as 2.
    values.errorText = "stopped";
    OrgWindchest group = Read({{Key(DK_NumberOfTremulants), "2"},
                               {Key(DK_TremulantN, 1), "3"},
                               {Key(DK_TremulantN, 2), "3"}});
    EXPECT_EQ(group.NumberOfTremulants, 2);
    EXPECT_EQ(group.Tremulants[0], 0);
    EXPECT_EQ(group.Tremulants[1], 0);
}

TEST_P(WindchestTest, SettingsHoldThePanOnlyAndLeaveOutWhatTheBaseHas)
{
    OrgWindchest group = Read({{Key(DK_Name), "Great"},
                               {Key(DK_NumberOfTremulants), "1"},
                               {Key(DK_TremulantN, 1), "1"},
                               {Key(DK_Panpot), "30"}});
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    // Without a base, only Panpot is written; the name and the tremulant list belong to the
    // definition, not to the settings.
    group.WriteSettings(writer, false, "G");
    ASSERT_EQ(out.GetKeyCount("G"), 1);
    EXPECT_EQ(out.GetValue("G", Key(DK_Panpot)), "30");

    // Against a base that holds the same pan nothing is written.
    OrgIniFile base;
    base.SetValue("G", Key(DK_Panpot), "30");
    OrgIniFile overBase;
    OrgIniValues baseWriter;
    baseWriter.file = &overBase;
    baseWriter.baseFile = &base;
    // With a base file, the value goes to the section "_G" and is left out when it equals the
    // base: 30 against 30 writes nothing, 31 writes "31".
    group.WriteSettings(baseWriter, true, "G");
    EXPECT_FALSE(overBase.HasKey("_G", Key(DK_Panpot)));
    group.Panpot = 31;
    group.WriteSettings(baseWriter, true, "G");
    EXPECT_EQ(overBase.GetValue("_G", Key(DK_Panpot)), "31");
}

// The parameter becomes DispKeyMode in SetUp: 0 and 1 select the two key forms.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, WindchestTest, ::testing::Values(0, 1));

// A group listing tremulants `trem` and enclosures `enc`.
OrgWindchest Group(std::vector<int> trem, std::vector<int> enc, const char* name = "G")
{
    // Counts and entries are set directly, with no check against an organ, so the structure tests
    // can list any index.
    OrgWindchest group;
    group.name = name;
    group.NumberOfTremulants = static_cast<int16_t>(trem.size());
    for (size_t i = 0; i < trem.size(); ++i)
        group.Tremulants[i] = static_cast<int16_t>(trem[i]);
    group.NumberOfEnclosures = static_cast<int16_t>(enc.size());
    for (size_t i = 0; i < enc.size(); ++i)
        group.Enclosures[i] = static_cast<int16_t>(enc[i]);
    return group;
}

std::vector<int> Tremulants(const OrgWindchest& group)
{
    // Only the first NumberOfTremulants slots are copied, so comparisons ignore whatever the
    // unused slots hold.
    return std::vector<int>(group.Tremulants, group.Tremulants + group.NumberOfTremulants);
}

std::vector<int> Enclosures(const OrgWindchest& group)
{
    return std::vector<int>(group.Enclosures, group.Enclosures + group.NumberOfEnclosures);
}

// Deleting index a drops every entry equal to a and lowers larger ones: deleting tremulant 0 from
// {0, 2, 0} gives {1}. An index not listed, such as 5, leaves the list as it is. The Moved codes
// exchange a and b: tremulants {0, 2, 1} with 0 and 2 become {2, 0, 1}. Stop deletion and layout
// selection change neither list.
TEST(WindchestStructure, ListsFollowDeletionsAndExchanges)
{
    struct Case {
        uint32_t code;
        int a;
        int b;
        std::vector<int> trem;
        std::vector<int> enc;
        std::vector<int> wantTrem;
        std::vector<int> wantEnc;
    } cases[] = {
        {SC_TremulantDeleted, 1, 0, {0, 1, 2}, {}, {0, 1}, {}},
        {SC_TremulantDeleted, 5, 0, {0, 1, 2}, {}, {0, 1, 2}, {}},
        {SC_TremulantDeleted, 0, 0, {0, 2, 0}, {1}, {1}, {1}},
        {SC_TremulantMoved, 0, 2, {0, 2, 1}, {0}, {2, 0, 1}, {0}},
        {SC_EnclosureDeleted, 1, 0, {1}, {1, 2}, {1}, {1}},
        {SC_EnclosureMoved, 0, 1, {1}, {1, 2}, {1}, {0, 2}},
        {SC_StopDeleted, 1, 0, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
        {SC_LayoutSelected, 0, 1, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " a " << c.a);
        OrgWindchest group = Group(c.trem, c.enc);
        StructureRef a;
        a.index = c.a;
        StructureRef b;
        b.index = c.b;
        wxString names;
        // Every case returns 1 and adds no names, since none of these codes is a query.
        EXPECT_EQ(group.OnStructureChange(c.code, &a, &b, &names), 1);
        EXPECT_EQ(Tremulants(group), c.wantTrem);
        EXPECT_EQ(Enclosures(group), c.wantEnc);
        EXPECT_TRUE(names.empty());
    }
}

// Four groups are stored while the organ claims three; the first, which lists tremulant 0 and
// enclosure 0, appears in neither result.
TEST(WindchestStructure, UserQueriesAppendTheGroupsInBroadcastOrder)
{
    OrgFile organ;
    theOrgan = &organ;
    organ.NumberOfWindchestGroups = 3;
    organ.Windchests.push_back(std::make_unique<OrgWindchest>(Group({0}, {0}, "Built in")));
    organ.Windchests.push_back(std::make_unique<OrgWindchest>(Group({1, 0}, {}, "Great\tchest")));
    organ.Windchests.push_back(std::make_unique<OrgWindchest>(Group({1}, {1}, "Swell")));
    organ.Windchests.push_back(std::make_unique<OrgWindchest>(Group({0}, {}, "Pedal")));

    StructureRef a;
    wxString names;
    // Each matching group appends a newline and its name, with the tab turned into a space:
    // "Great\tchest" and "Pedal" list tremulant 0, "Swell" does not.
    organ.NotifyStructureChange(SC_TremulantDeleteQuery, &a, nullptr, &names);
    EXPECT_EQ(names, "\nGreat chest\nPedal");

    names.clear();
    a.index = 1;
    // Only "Swell" lists enclosure 1.
    organ.NotifyStructureChange(SC_EnclosureDeleteQuery, &a, nullptr, &names);
    EXPECT_EQ(names, "\nSwell");
    // The organ is local, so the global pointer is cleared before it goes out of scope.
    theOrgan = nullptr;
}

TEST(WindchestDefaults, IsANeverShownControl)
{
    CallLog log;
    RecordingPanelLink panel(log);
    OrgWindchest group;
    // A group is never visible, reports a click as handled, has a maximum of 1 and no image.
    EXPECT_FALSE(group.IsVisible());
    EXPECT_TRUE(group.Click());
    EXPECT_EQ(group.GetMaxValue(), 1);
    EXPECT_TRUE(group.GetImageFile().empty());
    // Neither the context menu, even with a null argument, nor the spare hook reaches the panel
    // link: nothing is logged and no context control is set.
    group.ShowContextMenu(nullptr);
    group.SpareHook(1, 2, 3, 4);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(panel.contextControl, nullptr);
}

TEST(WindchestDefaults, CopiesCarryEveryValue)
{
    OrgWindchest source = Group({2, 1}, {0, 2, 1}, "Swell");
    source.number = 4;
    source.Panpot = 17;
    // Both the copy constructor and assignment are checked, each for name, number, pan and both
    // lists.
    OrgWindchest copy(source);
    OrgWindchest assigned;
    assigned = source;
    for (const OrgWindchest* group : {&copy, &assigned}) {
        EXPECT_EQ(group->name, "Swell");
        EXPECT_EQ(group->number, 4);
        EXPECT_EQ(group->Panpot, 17);
        EXPECT_EQ(Tremulants(*group), (std::vector<int>{2, 1}));
        EXPECT_EQ(Enclosures(*group), (std::vector<int>{0, 2, 1}));
    }
    // Self-assignment through a reference, which the compiler does not flag.
    OrgWindchest& same = assigned;
    // Assigning a group to itself must leave its lists intact.
    assigned = same;
    EXPECT_EQ(Tremulants(assigned), (std::vector<int>{2, 1}));
}

} // namespace
