/*
 * Tests OrgFile's per-layout storage of names, display values and flags, and the structure-change
 * receiver that keeps those arrays in step when layouts are selected, added, deleted or exchanged.
 * They also cover the broadcast that carries one structure change to every control and panel
 * window, and the two-way conversion between controls and their short reference texts. Each
 * fixture points the global theOrgan at its organ in SetUp and clears it in TearDown. Panel
 * windows added through PanelWindows(organ) are removed from Frames before the stack-held windows
 * go away. The recording doubles write each call they receive into a shared CallLog, and the tests
 * compare that log with the expected calls.
 */
#include "model/ModelTestDoubles.h"
#include "model/RecordingControls.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/ExFrameList.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace model_doubles;

// Sets only index and division; every other field of the StructureRef keeps its default.
StructureRef Ref(int index, int division = 0)
{
    StructureRef ref;
    ref.index = index;
    ref.division = division;
    return ref;
}

// The organ is a member, so theOrgan names it for exactly the life of one test.
class OrgFileLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { theOrgan = &organ; }
    void TearDown() override { theOrgan = nullptr; }

    // Layout i holds drawstop columns 10 (i + 1) and the "pair" flag for odd i.
    void MakeLayouts(int count)
    {
        organ.SetLayoutCount(count);
        for (int i = 0; i < count; ++i) {
            // Layouts are named "A", "B", "C", … by their offset from 'A'.
            organ.LayoutNames[i] = wxString(wxUniChar('A' + i));
            organ.LayoutValues[OrgFile::LV_DrawstopCols][i] = static_cast<int16_t>(10 * (i + 1));
            organ.LayoutFlags[OrgFile::LF_PairDrawstopCols][i] = (i % 2) == 1;
        }
        // Loading layout 0 makes the current members match it, so each test starts with
        // DispDrawstopCols 10 and the pair flag off.
        organ.LoadLayout(0);
    }

    OrgFile organ;
    CallLog log;
};

// A count of zero is raised to one layout. That layout takes the current members, so
// DispDrawstopCols 12 reappears as LayoutValues[LV_DrawstopCols][0].
TEST_F(OrgFileLayoutTest, CountZeroLeavesOneDefaultLayoutWithTheCurrentValues)
{
    organ.DispDrawstopCols = 12;
    organ.DispTrimBelowManuals = true;
    organ.SetLayoutCount(0);
    EXPECT_EQ(organ.NLay, 1);
    ASSERT_EQ(organ.LayoutNames.size(), 1u);
    EXPECT_EQ(organ.LayoutNames[0], "Layout-1");
    for (const auto& values : organ.LayoutValues)
        EXPECT_EQ(values.size(), 1u);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols][0], 12);
    EXPECT_TRUE(organ.LayoutFlags[OrgFile::LF_TrimBelowManuals][0]);
}

// Growing from 2 to 4 keeps "A" and "B" with their values (layout 1 still 20). The new slots get
// default names and a copy of the current members: ButtonStyle 9, the pair flag true, and
// DrawstopCols 10 left over from LoadLayout(0).
TEST_F(OrgFileLayoutTest, GrowingAppendsDefaultNamesWithTheCurrentValues)
{
    MakeLayouts(2);
    organ.DispButtonStyle = 9;
    organ.DispPairDrawstopCols = true;
    organ.SetLayoutCount(4);
    EXPECT_EQ(organ.NLay, 4);
    EXPECT_EQ(organ.LayoutNames, (std::vector<wxString>{"A", "B", "Layout-3", "Layout-4"}));
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_ButtonStyle][2], 9);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_ButtonStyle][3], 9);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols][1], 20);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols][3], 10);
    EXPECT_TRUE(organ.LayoutFlags[OrgFile::LF_PairDrawstopCols][3]);

    // Shrinking drops layouts from the end, and every value and flag array shrinks with the names.
    organ.SetLayoutCount(1);
    EXPECT_EQ(organ.LayoutNames, (std::vector<wxString>{"A"}));
    for (const auto& flags : organ.LayoutFlags)
        EXPECT_EQ(flags.size(), 1u);
}

// The current members keep rows before columns for the extra drawstops, the
// arrays columns before rows: the copies go by name.
TEST_F(OrgFileLayoutTest, StoreAndLoadCopyByName)
{
    MakeLayouts(2);
    organ.DispExtraDrawstopRows = 3;
    organ.DispExtraDrawstopCols = 7;
    organ.DrawSmallDS = true;
    // StoreLayout copies the current members into slot 1 only; layout 0 keeps its stored zero
    // rows.
    organ.StoreLayout(1);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_ExtraDrawstopRows][1], 3);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_ExtraDrawstopCols][1], 7);
    EXPECT_TRUE(organ.LayoutFlags[OrgFile::LF_DrawSmallDS][1]);

    organ.LoadLayout(0);
    EXPECT_EQ(organ.DispExtraDrawstopRows, 0);
    organ.LoadLayout(1);
    EXPECT_EQ(organ.DispExtraDrawstopRows, 3);
    EXPECT_EQ(organ.DispExtraDrawstopCols, 7);
    EXPECT_TRUE(organ.DrawSmallDS);

    // Negative: the current layout; beyond NLay: nothing.
    organ.CurrLay = 0;
    // With CurrLay 0, -1 reloads layout 0, so DispDrawstopCols goes back from anything to 10.
    organ.LoadLayout(-1);
    EXPECT_EQ(organ.DispDrawstopCols, 10);
    organ.DispDrawstopCols = 99;
    // Slot 2 is past NLay 2 and is left alone, while -1 stores into CurrLay 0; the column array
    // therefore becomes {99, 10}.
    organ.StoreLayout(2);
    organ.StoreLayout(-1);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols],
              (std::vector<int16_t>{99, 10}));
    // Out of range: nothing is loaded, and the unstored 99 stays in the current member.
    organ.LoadLayout(7);
    EXPECT_EQ(organ.DispDrawstopCols, 99);
}

// Layout 0 is refused because it is already current; -1 and 2 are refused because NLay is 2. In
// all three cases nothing reaches the panel window and CurrLay stays 0.
TEST_F(OrgFileLayoutTest, SelectLayoutRefusesTheCurrentAndOutOfRange)
{
    MakeLayouts(2);
    RecordingPanelLink panel(log);
    RecordingPanelWindow window(log, "panel");
    PanelWindows(organ).Add(&window);
    for (int layout : {0, -1, 2})
        EXPECT_FALSE(organ.SelectLayout(layout)) << layout;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(organ.CurrLay, 0);
    // Frames is emptied before the local window goes out of scope.
    PanelWindows(organ).Frames.clear();
}

// Selecting 1 first stores the unsaved 15 into layout 0 and then loads layout 1 (20, pair on).
// Coming back to 0 loads 15, which shows the store happened when layout 0 was left.
TEST_F(OrgFileLayoutTest, SelectLayoutSwitchesAndComesBack)
{
    MakeLayouts(2);
    RecordingPanelLink panel(log);
    RecordingPanelWindow window(log, "panel");
    PanelWindows(organ).Add(&window);
    organ.DispDrawstopCols = 15; // a change to layout 0 not yet stored

    EXPECT_TRUE(organ.SelectLayout(1));
    // The panel window gets one structure change carrying the old layout 0 as a and the new layout
    // 1 as b, followed by a console rebuild and a refresh.
    EXPECT_EQ(log, (CallLog{"panel:19 a=(0,0,0) b=(1,0,0)", "RebuildConsole(0,0)", "RefreshAll"}));
    EXPECT_EQ(organ.CurrLay, 1);
    EXPECT_EQ(organ.DispDrawstopCols, 20);
    EXPECT_TRUE(organ.DispPairDrawstopCols);

    EXPECT_TRUE(organ.SelectLayout(0));
    EXPECT_EQ(organ.CurrLay, 0);
    EXPECT_EQ(organ.DispDrawstopCols, 15);
    EXPECT_FALSE(organ.DispPairDrawstopCols);
    PanelWindows(organ).Frames.clear();
}

TEST_F(OrgFileLayoutTest, ReceiverDeletesAndAddsLayouts)
{
    MakeLayouts(3);
    StructureRef a = Ref(0);
    // Deleting slot 0 removes the same index from the names, values and flags: columns {10,20,30}
    // become {20,30}, and flags {false,true,false} become {true,false}. The receiver answers 1.
    EXPECT_EQ(organ.OnStructureChange(SC_LayoutDeleted, &a, nullptr, nullptr), 1);
    EXPECT_EQ(organ.NLay, 2);
    EXPECT_EQ(organ.LayoutNames, (std::vector<wxString>{"B", "C"}));
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols], (std::vector<int16_t>{20, 30}));
    EXPECT_EQ(organ.LayoutFlags[OrgFile::LF_PairDrawstopCols], (std::vector<bool>{true, false}));

    a = Ref(3);
    // Index 3 lies past the two remaining layouts, yet a third slot is still appended to the names
    // and values.
    EXPECT_EQ(organ.OnStructureChange(SC_LayoutAdded, &a, nullptr, nullptr), 1);
    EXPECT_EQ(organ.NLay, 3);
    EXPECT_EQ(organ.LayoutNames.size(), 3u);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols].size(), 3u);
}

// An exchange of layouts must take their values along, or the next switch
// would store one layout's values over the other's.
TEST_F(OrgFileLayoutTest, ReceiverExchangesLayoutValuesAndFlags)
{
    MakeLayouts(3);
    StructureRef a = Ref(0);
    StructureRef b = Ref(2);
    // SC_LayoutMoved exchanges slots a and b: 0 and 2 turn columns {10,20,30} into {30,20,10}.
    EXPECT_EQ(organ.OnStructureChange(SC_LayoutMoved, &a, &b, nullptr), 1);
    EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols], (std::vector<int16_t>{30, 20, 10}));
    EXPECT_EQ(organ.LayoutFlags[OrgFile::LF_PairDrawstopCols],
              (std::vector<bool>{false, true, false}));
    // Names are the editor's to exchange.
    EXPECT_EQ(organ.LayoutNames, (std::vector<wxString>{"A", "B", "C"}));
}

// Every case names a layout outside 0..1: selecting 0→2, selecting -1, deleting 2 or -1, and
// moving 0 with 5. Each still answers 1 but changes neither NLay, the arrays, nor the current
// members.
TEST_F(OrgFileLayoutTest, ReceiverIgnoresLayoutsOutsideTheRange)
{
    MakeLayouts(2);
    const auto before = organ.LayoutValues[OrgFile::LV_DrawstopCols];
    struct Case {
        uint32_t code;
        int a;
        int b;
    } cases[] = {{SC_LayoutSelected, 0, 2}, {SC_LayoutSelected, -1, 1}, {SC_LayoutDeleted, 2, 0},
                 {SC_LayoutDeleted, -1, 0}, {SC_LayoutMoved, 0, 5}};
    for (const Case& c : cases) {
        StructureRef a = Ref(c.a);
        StructureRef b = Ref(c.b);
        // A sentinel that any LoadLayout would overwrite with 10 or 20.
        organ.DispDrawstopCols = 77;
        EXPECT_EQ(organ.OnStructureChange(c.code, &a, &b, nullptr), 1);
        EXPECT_EQ(organ.NLay, 2);
        EXPECT_EQ(organ.LayoutValues[OrgFile::LV_DrawstopCols], before) << c.code;
        EXPECT_EQ(organ.DispDrawstopCols, 77) << c.code;
    }
}

// CollStopAdd is recomputed from the engaged add collectives' stop masks when a collective is
// added or deleted. A delete query and the other codes leave it stale.
TEST_F(OrgFileLayoutTest, ReceiverRefreshesCollectives)
{
    MakeLayouts(2);
    // One engaged add collective that draws stop 3 of manual 0.
    auto collective = std::make_unique<OrgCollective>();
    collective->stopMasks[0] = 1u << 3;
    collective->SetState(true);
    organ.CollAdd.push_back(std::move(collective));
    const struct {
        uint32_t code;
        bool refreshes;
    } cases[] = {{SC_CollectiveAdded, true}, {SC_CollectiveDeleteQuery, false},
                 {SC_CollectiveDeleted, true}, {26u, false}, {3u, false}};
    StructureRef a = Ref(1, 1);
    for (const auto& c : cases) {
        // Reset to 0xFF each round, so a refresh shows up as exactly 1 << 3, the mask of the
        // single engaged collective.
        organ.CollStopAdd[0] = 0xFF; // stale
        EXPECT_EQ(organ.OnStructureChange(c.code, &a, nullptr, nullptr), 1);
        EXPECT_EQ(organ.CollStopAdd[0], c.refreshes ? (1u << 3) : 0xFFu) << c.code;
    }
    // Collective changes never touch the layouts.
    EXPECT_EQ(organ.NLay, 2);
}

// Names are one-based: index 0 gives "Layout-1" and index 11 gives "Layout-12".
TEST(OrgFileLayoutNames, DefaultNames)
{
    EXPECT_EQ(OrgFile::DefaultLayoutName(0), "Layout-1");
    EXPECT_EQ(OrgFile::DefaultLayoutName(11), "Layout-12");
}

// A small organ with one recording control in every place the broadcast visits.
class OrgFileBroadcastTest : public ::testing::Test {
protected:
    // Manuals 1 and 2 are in use, so S0 on manual 0 and S3 on manual 3 must not be reached. The
    // log checks both what is reached and the order of the visits.
    void SetUp() override
    {
        theOrgan = &organ;
        organ.FirstManual = 1;
        organ.LastManual = 2;
        organ.Manuals[0].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S0"));
        organ.Manuals[1].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S1a"));
        organ.Manuals[1].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S1b"));
        organ.Manuals[1].couplers.push_back(std::make_unique<Rec<OrgCoupler>>(log, "C1"));
        organ.Manuals[1].divisionals.push_back(std::make_unique<Rec<OrgDivisional>>(log, "d1"));
        organ.Manuals[2].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S2"));
        organ.Manuals[3].stops.push_back(std::make_unique<Rec<OrgStop>>(log, "S3"));
        for (const char* tag : {"W0", "W1", "W2"})
            organ.Windchests.push_back(std::make_unique<Rec<OrgWindchest>>(log, tag));
        // With two groups the broadcast reaches W1 and W2 but never W0.
        organ.NumberOfWindchestGroups = 2;
        organ.Enclosures.push_back(std::make_unique<Rec<OrgEnclosure>>(log, "E"));
        organ.Tremulants.push_back(std::make_unique<Rec<OrgTremulant>>(log, "T0"));
        organ.Tremulants.push_back(std::make_unique<Rec<OrgTremulant>>(log, "T1"));
        organ.Pistons.push_back(std::make_unique<Rec<OrgPiston>>(log, "P"));
        organ.DivisionalCouplers.push_back(std::make_unique<Rec<OrgDivisionalCoupler>>(log, "c"));
        organ.Labels.push_back(std::make_unique<Rec<OrgLabel>>(log, "L"));
        organ.Generals.push_back(std::make_unique<Rec<OrgGeneral>>(log, "G"));
        organ.SetzerGenerals.push_back(std::make_unique<Rec<OrgFrameGeneral>>(log, "f"));
        organ.FixGenerals.push_back(std::make_unique<Rec<OrgGeneral>>(log, "F"));
        organ.CollAdd.push_back(std::make_unique<Rec<OrgCollective>>(log, "+"));
        organ.CollSub.push_back(std::make_unique<Rec<OrgCollective>>(log, "-"));
        organ.GeneralClear = std::make_unique<Rec<OrgGeneral>>(log, "GC");
        organ.GeneralMain = std::make_unique<Rec<OrgGeneral>>(log, "GM");
        organ.Locker = std::make_unique<Rec<OrgLocker>>(log, "Locker");
        organ.Sostenuto = std::make_unique<Rec<SostenutoCpl>>(log, "Sost");
        organ.BassCoupler = std::make_unique<Rec<OrgCoupler>>(log, "Bass");
        organ.DiscantCoupler = std::make_unique<Rec<OrgCoupler>>(log, "Discant");
        // The crescendo inhibitor is set up but never appears in the broadcast log.
        organ.CrescendoInhibitor = std::make_unique<Rec<OrgCrescInhib>>(log, "CrInhib");
        // The log shows panel2 answering before panel1: panel windows are visited from the last
        // one added.
        PanelWindows(organ).Add(&first);
        PanelWindows(organ).Add(&second);
        organ.SetLayoutCount(1);
    }
    void TearDown() override
    {
        PanelWindows(organ).Frames.clear();
        theOrgan = nullptr;
    }

    CallLog log;
    OrgFile organ;
    RecordingPanelWindow first{log, "panel1"};
    RecordingPanelWindow second{log, "panel2"};
};

TEST_F(OrgFileBroadcastTest, ReachesEveryReceiverInOrder)
{
    StructureRef a = Ref(0);
    wxString names;
    // A code no receiver acts on, so only the visit order and the summed answers show.
    const int32_t sum = organ.NotifyStructureChange(26, &a, nullptr, &names);
    const CallLog expected = {
        "S1a", "S1b", "C1", "d1", "S2", "W1", "W2", "E", "T0", "T1", "P", "c", "L", "G", "f",
        "F", "+", "-", "GC", "GM", "Locker", "Sost", "Bass", "Discant", "panel2:26 a=(0,0,0)",
        "panel1:26 a=(0,0,0)"};
    EXPECT_EQ(log, expected);
    // The model's receiver, two manuals and every logged receiver answer 1.
    EXPECT_EQ(sum, static_cast<int32_t>(expected.size()) + 3);
}

// SC_LayoutAdded gives each manual in use (1 and 2) one more displayedPerLayout entry and leaves
// manual 0 alone.
TEST_F(OrgFileBroadcastTest, ReachesTheManualsInUse)
{
    StructureRef a = Ref(1);
    const size_t before = organ.Manuals[1].displayedPerLayout.size();
    organ.NotifyStructureChange(SC_LayoutAdded, &a, nullptr, nullptr);
    EXPECT_EQ(organ.Manuals[1].displayedPerLayout.size(), before + 1);
    EXPECT_EQ(organ.Manuals[2].displayedPerLayout.size(), before + 1);
    EXPECT_EQ(organ.Manuals[0].displayedPerLayout.size(), before);
}

// Deleting tremulant 1 drops it from group lists and link lists and lowers higher indexes by one:
// {0,1,2} → {0,2} → {0,1}, and the group's count goes from 3 to 2.
TEST_F(OrgFileBroadcastTest, DeletingATremulantRenumbersGroupsAndLinks)
{
    OrgWindchest& group = *organ.Windchests[1];
    group.NumberOfTremulants = 3;
    group.Tremulants[0] = 0;
    group.Tremulants[1] = 1;
    group.Tremulants[2] = 2;
    organ.Tremulants[0]->links = {0, 1, 2};
    StructureRef a = Ref(1);
    organ.NotifyStructureChange(SC_TremulantDeleted, &a, nullptr, nullptr);
    EXPECT_EQ(group.NumberOfTremulants, 2);
    EXPECT_EQ(group.Tremulants[0], 0);
    EXPECT_EQ(group.Tremulants[1], 1);
    EXPECT_EQ(organ.Tremulants[0]->links, (std::vector<int16_t>{0, 1}));
}

// The first character picks the kind. The rest is compared with each control's number field, not
// its position, and manuals are searched in order among those in use.
TEST_F(OrgFileBroadcastTest, FindsControlsByReference)
{
    organ.Manuals[1].stops[0]->number = 5;
    organ.Manuals[1].stops[1]->number = 12;
    organ.Manuals[2].stops[0]->number = 12;
    // "S12" therefore resolves to manual 1's stop: manual 2 also has a 12, but it comes later, and
    // manual 0 is skipped.
    organ.Manuals[0].stops[0]->number = 12; // outside the manuals in use
    organ.Windchests[2]->number = 2;
    organ.Tremulants[1]->number = 2;
    organ.CollAdd[0]->number = 3;

    struct Case {
        const char* ref;
        const OrgControl* want;
    } cases[] = {
        {"S12", organ.Manuals[1].stops[1].get()},
        {"S5", organ.Manuals[1].stops[0].get()},
        {"S", nullptr},
        {"R7", &organ.Crescendo},
        {"R", &organ.Crescendo},
        {"D3", nullptr},
        {"", nullptr},
        {"T2", organ.Tremulants[1].get()},
        {"T5", nullptr},
        {"W2", organ.Windchests[2].get()},
        {"W0", organ.Windchests[0].get()},
        {"+3", organ.CollAdd[0].get()},
        {"-3", nullptr},
        {"C0", organ.Manuals[1].couplers[0].get()},
        {"d0", organ.Manuals[1].divisionals[0].get()},
        {"E0", organ.Enclosures[0].get()},
        {"P0", organ.Pistons[0].get()},
        {"c0", organ.DivisionalCouplers[0].get()},
        {"L0", organ.Labels[0].get()},
        {"G0", organ.Generals[0].get()},
        {"F0", organ.FixGenerals[0].get()},
        {"f0", organ.SetzerGenerals[0].get()},
        {"?0", nullptr},
        {"_0", nullptr},
    };
    // "R" with or without a number yields the crescendo. "-3" fails because the only subtractive
    // collective keeps number 0. "?", "_" and "D" find nothing.
    for (const Case& c : cases)
        EXPECT_EQ(organ.FindControlByRef(c.ref), c.want) << c.ref;

    // No number, or no decimal number, looks for number 0.
    organ.Manuals[2].stops[0]->number = 0;
    EXPECT_EQ(organ.FindControlByRef("S"), organ.Manuals[2].stops[0].get());
    EXPECT_EQ(organ.FindControlByRef("Sx"), organ.Manuals[2].stops[0].get());
}

// The letter comes from the control's exact class: a fix general gives F and another general G. A
// plain OrgControl gives "_", and a null pointer gives "?". The crescendo gives "R" with no
// number, and the manual gives "M".
TEST_F(OrgFileBroadcastTest, ReferenceTextsByExactClass)
{
    // Sets the number and hands the same unique_ptr back, so each control stays owned by its
    // local.
    auto numbered = [](auto control, int number) {
        control->number = number;
        return control;
    };
    auto fix = numbered(std::make_unique<OrgGeneral>(), 5);
    fix->isFix = true;
    auto general = numbered(std::make_unique<OrgGeneral>(), 5);
    auto coupler = numbered(std::make_unique<OrgCoupler>(), 3);
    auto locker = numbered(std::make_unique<OrgLocker>(), 2);
    auto stop = numbered(std::make_unique<OrgStop>(), 4);
    auto tremulant = numbered(std::make_unique<OrgTremulant>(), 1);
    auto group = numbered(std::make_unique<OrgWindchest>(), 6);
    auto enclosure = numbered(std::make_unique<OrgEnclosure>(), 7);
    auto label = numbered(std::make_unique<OrgLabel>(), 8);
    auto button = numbered(std::make_unique<OrgPushbutton>(), 9);
    auto divisional = numbered(std::make_unique<OrgDivisional>(), 10);
    auto setzer = numbered(std::make_unique<OrgFrameGeneral>(), 100);
    auto piston = numbered(std::make_unique<OrgPiston>(), 11);
    auto divCoupler = numbered(std::make_unique<OrgDivisionalCoupler>(), 12);
    auto drawstop = numbered(std::make_unique<OrgDrawstop>(), 13);
    auto plain = numbered(std::make_unique<OrgControl>(), 14);
    auto sostenuto = numbered(std::make_unique<SostenutoCpl>(), 15);
    // A collective held in neither CollAdd nor CollSub has no list to name it, so it gets "?".
    auto loose = numbered(std::make_unique<OrgCollective>(), 16);
    // A subclass of OrgStop is not matched as a stop; the class must match exactly, so the text is
    // "?17" and not "S17".
    auto recording = numbered(std::make_unique<Rec<OrgStop>>(log, "x"), 17);
    organ.Manuals[4].number = 4;
    organ.CollAdd.clear();
    for (int n = 1; n <= 3; ++n)
        organ.CollAdd.push_back(numbered(std::make_unique<OrgCollective>(), n));
    organ.CollSub.clear();
    organ.CollSub.push_back(numbered(std::make_unique<OrgCollective>(), 2));

    struct Case {
        const OrgControl* control;
        const char* want;
    } cases[] = {
        {fix.get(), "F5"},        {general.get(), "G5"},     {coupler.get(), "C3"},
        {&organ.Crescendo, "R"},  {nullptr, "?"},            {locker.get(), "?2"},
        {stop.get(), "S4"},       {tremulant.get(), "T1"},   {group.get(), "W6"},
        {enclosure.get(), "E7"},  {label.get(), "L8"},       {button.get(), "B9"},
        {divisional.get(), "d10"}, {setzer.get(), "f100"},   {piston.get(), "P11"},
        {divCoupler.get(), "c12"}, {drawstop.get(), "D13"},  {plain.get(), "_14"},
        {sostenuto.get(), "?15"}, {loose.get(), "?16"},      {recording.get(), "?17"},
        {&organ.Manuals[4], "M4"}, {organ.CollAdd[2].get(), "+3"},
        {organ.CollSub[0].get(), "-2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(organ.GetControlRef(c.control), c.want) << c.want;
    // The text built for the third add collective leads back to that same collective.
    EXPECT_EQ(organ.FindControlByRef("+3"), organ.CollAdd[2].get());
}

} // namespace
