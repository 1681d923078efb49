/*
 * Tests of OrgPiston, a piston that refers to a single organ object through a kind text, a manual
 * index and an object index. They check reading and writing its definition and settings under both
 * key-naming modes chosen by DispKeyMode, and resolving its target. They also check operating it,
 * how its lit state follows the target, and how structure-change notices keep the reference
 * pointing at the same object. Problems found while reading are reported through the scripted
 * prompt that TestPrompt exposes.
 */
#include "CombinationTestSupport.h"

#include "combination/OrgPiston.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

using combination_doubles::CombinationOrgan;

// Adds one subtract collective and an ini file; the reader values are pointed at that file.
class PistonTest : public CombinationOrgan {
public:
    void SetUp() override
    {
        CombinationOrgan::SetUp();
        organ->DispButtonCols = 5;
        auto subtract = std::make_unique<OrgCollective>();
        subtract->number = 1;
        organ->CollSub.push_back(std::move(subtract));
        organ->NCollSub = 1;
        values.file = &file;
    }

    // The piston's number is its 1-based position, and NumberOfReversiblePistons is kept equal to
    // the list size. The returned reference stays valid as the list grows because the list holds
    // unique_ptrs.
    OrgPiston& AddPiston(const char* kind, int manual, int object)
    {
        auto piston = std::make_unique<OrgPiston>();
        piston->kindText = kind;
        piston->manualIndex = static_cast<int16_t>(manual);
        piston->objectNumber = object;
        piston->number = static_cast<int32_t>(organ->Pistons.size()) + 1;
        piston->name = "P" + std::to_string(piston->number);
        organ->Pistons.push_back(std::move(piston));
        organ->NumberOfReversiblePistons = static_cast<int16_t>(organ->Pistons.size());
        return *organ->Pistons.back();
    }

    // Every section also receives display row and column 1 besides the given keys.
    void Section(const wxString& section, std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        for (const auto& key : keys)
            file.SetValue(section, key.first, key.second);
        file.SetValue(section, DispKey(DK_DispButtonRow), "1");
        file.SetValue(section, DispKey(DK_DispButtonCol), "1");
    }

    OrgIniFile file;
    OrgIniValues values;
};

TEST_F(PistonTest, ReadsAndWritesItsReference)
{
    // Mode 0 uses long key names under "ReversiblePiston001"; mode 1 uses short names under
    // "Pis1".
    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        file.Clear();
        const wxString section = mode ? "Pis1" : "ReversiblePiston001";
        Section(section, {{mode ? "Type" : "ObjectType", "stop"},
                          {mode ? "Man" : "ManualNumber", "1"},
                          {mode ? "Obj" : "ObjectNumber", "3"}});
        OrgPiston piston;
        piston.ReadDefinition(values, section);
        // The kind is stored upper-cased, and the 1-based "3" in the file becomes index 2, which
        // resolves to Stop(1, 2). Writing converts it back to "3".
        EXPECT_EQ(piston.kindText, "STOP");
        EXPECT_EQ(piston.manualIndex, 1);
        EXPECT_EQ(piston.objectNumber, 2);
        EXPECT_EQ(piston.GetTarget(), &Stop(1, 2));
        // A valid definition produces no prompt.
        EXPECT_TRUE(TestPrompt().asked.empty());

        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        piston.WriteDefinition(writer, section);
        EXPECT_EQ(out.GetValue(section, DispKey(DK_ObjectType)), "STOP");
        EXPECT_EQ(out.GetValue(section, DispKey(DK_ManualNumber)), "1");
        EXPECT_EQ(out.GetValue(section, DispKey(DK_ObjectNumber)), "3");
    }
}

TEST_F(PistonTest, TremulantAndCollectivePistonsWriteNoManual)
{
    DispKeyMode = 1;
    // For these kinds the manual reads as -1 even though the file gives 2, and writing omits the
    // manual key entirely.
    for (const char* kind : {"TREMULANT", "COLLADD", "COLLSUB"}) {
        file.Clear();
        Section("Pis1", {{"Type", kind}, {"Man", "2"}, {"Obj", "1"}});
        OrgPiston piston;
        // Preset to 2 to show that reading overwrites the manual.
        piston.manualIndex = 2;
        piston.ReadDefinition(values, "Pis1");
        EXPECT_EQ(piston.manualIndex, -1) << kind;
        EXPECT_NE(piston.GetTarget(), nullptr) << kind;
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        piston.WriteDefinition(writer, "Pis1");
        EXPECT_FALSE(out.HasKey("Pis1", "Man")) << kind;
        EXPECT_EQ(out.GetValue("Pis1", "Obj"), "1") << kind;
    }
}

TEST_F(PistonTest, SettingsGoToThePistonSection)
{
    OrgPiston& piston = AddPiston("STOP", 1, 0);
    piston.midiKey = 33;
    const struct {
        int mode;
        const char* section;
        const char* key;
    } cases[] = {{1, "Pis1", "MidiKey"}, {0, "ReversiblePiston001", "MIDIKeyNumber"}};
    for (const auto& c : cases) {
        DispKeyMode = c.mode;
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        // Settings go to exactly one section, named by the key mode and the piston number.
        piston.WriteSettings(writer, false);
        EXPECT_EQ(out.GetSectionCount(), 1);
        EXPECT_EQ(out.GetValue(c.section, c.key), "33") << c.section;
    }
}

TEST_F(PistonTest, BadManualIsReportedAndReadsAsFirstManual)
{
    DispKeyMode = 1;
    // Manual 9 is outside 1..3. It is reported once as "Out of range" and replaced by the first
    // manual. "2" then resolves to index 1 of manual 1, which is the coupler numbered 700.
    Section("Pis1", {{"Type", "COUPLER"}, {"Man", "9"}, {"Obj", "2"}});
    OrgPiston piston;
    piston.ReadDefinition(values, "Pis1");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Out of range"));
    EXPECT_EQ(piston.manualIndex, organ->FirstManual);
    EXPECT_EQ(piston.GetTarget(), &Coupler(1, 1));
}

TEST_F(PistonTest, UnknownKindOrMissingObjectResolvesToNothing)
{
    DispKeyMode = 1;
    Section("Pis1", {{"Type", "PEDAL"}, {"Obj", "1"}});
    OrgPiston unknown;
    // Queues a "no" answer for the prompt about the unknown kind.
    TestPrompt().Answer({wxNO});
    unknown.ReadDefinition(values, "Pis1");
    ASSERT_FALSE(TestPrompt().asked.empty());
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("PEDAL"));
    EXPECT_EQ(unknown.GetTarget(), nullptr);
    // With no target, Operate must simply do nothing.
    unknown.Operate(0); // nothing to push

    // An empty list: the object number names nothing.
    organ->CollSub.clear();
    organ->NCollSub = 0;
    file.Clear();
    Section("Pis2", {{"Type", "COLLSUB"}, {"Obj", "1"}});
    OrgPiston empty;
    empty.ReadDefinition(values, "Pis2");
    EXPECT_EQ(empty.GetTarget(), nullptr);
    empty.Operate(0);

    // Index 4 is one past manual 1's four stops, and manual 7 does not exist.
    OrgPiston& outside = AddPiston("STOP", 1, 4);
    EXPECT_EQ(outside.GetTarget(), nullptr);
    OrgPiston& noManual = AddPiston("STOP", 7, 0);
    EXPECT_EQ(noManual.GetTarget(), nullptr);
    // A stop change relights pistons, so targetless pistons must be skipped rather than
    // dereferenced.
    Stop(1, 0).SetState(true); // relighting walks past them
}

TEST_F(PistonTest, OperatePushesTheTargetOnce)
{
    OrgPiston& piston = AddPiston("TREMULANT", -1, 1);
    // Each push toggles the target once. Operate draws tremulant index 1 and lights the piston;
    // Click releases both.
    piston.Operate(0);
    EXPECT_TRUE(Tremulant(1).IsOnBit());
    EXPECT_TRUE(piston.lit);
    piston.Click();
    EXPECT_FALSE(Tremulant(1).IsOnBit());
    EXPECT_FALSE(piston.lit);
}

TEST_F(PistonTest, CollectiveUnderSetStoresIntoItself)
{
    combination_doubles::CallLog log;
    RecordingFrameLink frame(log);
    Stop(2, 1).SetState(true);
    // While Setzer set is on, pushing an add collective stores the current registration into it.
    // Stop index 1 of manual 2 becomes bit 0x2 at stopMasks[2].
    SetSetzerSet(true);
    OrgPiston& piston = AddPiston("COLLADD", -1, 0);
    piston.Operate(0);
    OrgCollective& collective = *organ->CollAdd[0];
    EXPECT_TRUE(collective.IsOnBit());
    EXPECT_EQ(collective.stopMasks[2], 0x2u);
}

TEST_F(PistonTest, InvertedTargetStartsLitAndGoesOutWhenDrawn)
{
    DispKeyMode = 1;
    // An inverted target lights its piston while the target is off.
    Stop(1, 0).invertedDisplay = true;
    Section("Pis1", {{"Type", "STOP"}, {"Man", "1"}, {"Obj", "1"}});
    // Created with an empty kind so that ReadDefinition alone sets the STOP reference.
    OrgPiston& piston = AddPiston("", -1, 0);
    piston.ReadDefinition(values, "Pis1");
    EXPECT_TRUE(piston.lit);
    Stop(1, 0).SetState(true);
    EXPECT_FALSE(piston.lit);
}

TEST_F(PistonTest, EveryPistonOfADrawstopRelightsInArrayOrder)
{
    RecordingRedrawSink sink;
    OrgPiston& other = AddPiston("STOP", 1, 0);
    OrgPiston& first = AddPiston("COUPLER", 2, 2);
    OrgPiston& second = AddPiston("COUPLER", 2, 2);
    // Both pistons on coupler index 2 of manual 2 light, and their redraws are posted in list
    // order. The stop piston stays dark and posts nothing.
    Coupler(2, 2).SetState(true);
    EXPECT_TRUE(first.lit);
    EXPECT_TRUE(second.lit);
    EXPECT_FALSE(other.lit);
    const std::vector<OrgControl*> expected = {&first, &second};
    EXPECT_EQ(sink.Targets(OrgRedrawKind::ButtonChanged), expected);
}

// In each StructureRef the first field is a list index and the second is a manual, or for
// collectives 1 for add and 0 for sub. The before and after fields give the piston's reference
// around the notice.
struct NoticeCase {
    const char* what;
    uint32_t code;
    StructureRef a;
    StructureRef b;
    const char* kind;
    int manual, object;
    int manualAfter, objectAfter;
};

TEST_F(PistonTest, NoticesKeepTheReference)
{
    // On deletion, later indexes drop by one. A moved item takes its new place: indexes after it
    // on the source manual drop, and indexes at or after the target place rise. Manual and
    // tremulant moves exchange the two numbers. Collective changes only touch pistons of the
    // matching list, and pistons of other kinds or manuals are untouched.
    const NoticeCase cases[] = {
        {"tremulant 1 deleted, piston on 0", SC_TremulantDeleted, {1, 0, 0}, {}, "TREMULANT", -1, 0, -1, 0},
        {"tremulant 1 deleted, piston on 2", SC_TremulantDeleted, {1, 0, 0}, {}, "TREMULANT", -1, 2, -1, 1},
        {"tremulants 0 and 2 exchanged", SC_TremulantMoved, {0, 0, 0}, {2, 0, 0}, "TREMULANT", -1, 0, -1, 2},
        // The last stop of manual 1 (index 4) moved to place 0 of manual 2.
        {"down: the mover", SC_StopMoved, {4, 1, 0}, {0, 2, 0}, "STOP", 1, 4, 2, 0},
        {"down: manual 2 stop 0", SC_StopMoved, {4, 1, 0}, {0, 2, 0}, "STOP", 2, 0, 2, 1},
        {"down: manual 2 stop 3", SC_StopMoved, {4, 1, 0}, {0, 2, 0}, "STOP", 2, 3, 2, 4},
        // The first stop of manual 2 moved to the end (place 5) of manual 1.
        {"up: the mover", SC_StopMoved, {0, 2, 0}, {5, 1, 0}, "STOP", 2, 0, 1, 5},
        {"up: manual 2 stop 2", SC_StopMoved, {0, 2, 0}, {5, 1, 0}, "STOP", 2, 2, 2, 1},
        {"up: manual 1 stop 4", SC_StopMoved, {0, 2, 0}, {5, 1, 0}, "STOP", 1, 4, 1, 4},
        {"swap: stop 3", SC_StopMoved, {3, 1, 0}, {4, 1, 0}, "STOP", 1, 3, 1, 4},
        {"swap: stop 4", SC_StopMoved, {3, 1, 0}, {4, 1, 0}, "STOP", 1, 4, 1, 3},
        {"swap: stop 2", SC_StopMoved, {3, 1, 0}, {4, 1, 0}, "STOP", 1, 2, 1, 2},
        {"move: tremulant piston", SC_StopMoved, {0, 2, 0}, {5, 1, 0}, "TREMULANT", -1, 0, -1, 0},
        {"manuals 1, 2: stop of 1", SC_ManualMoved, {1, 0, 0}, {2, 0, 0}, "STOP", 1, 2, 2, 2},
        {"manuals 1, 2: stop of 2", SC_ManualMoved, {1, 0, 0}, {2, 0, 0}, "STOP", 2, 1, 1, 1},
        {"manuals 1, 2: stop of 3", SC_ManualMoved, {1, 0, 0}, {2, 0, 0}, "STOP", 3, 1, 3, 1},
        {"manuals 1, 2: tremulant", SC_ManualMoved, {1, 0, 0}, {2, 0, 0}, "TREMULANT", -1, 1, -1, 1},
        {"add collective 2 deleted: add 3", SC_CollectiveDeleted, {2, 1, 0}, {}, "COLLADD", -1, 3, -1, 2},
        {"add collective 2 deleted: add 1", SC_CollectiveDeleted, {2, 1, 0}, {}, "COLLADD", -1, 1, -1, 1},
        {"add collective 2 deleted: sub 3", SC_CollectiveDeleted, {2, 1, 0}, {}, "COLLSUB", -1, 3, -1, 3},
        {"sub collective 0 deleted: sub 3", SC_CollectiveDeleted, {0, 0, 0}, {}, "COLLSUB", -1, 3, -1, 2},
        {"couplers 0, 2 of manual 2", SC_CouplerMoved, {0, 2, 0}, {2, 2, 0}, "COUPLER", 2, 0, 2, 2},
        {"couplers 0, 2 of manual 2: manual 1", SC_CouplerMoved, {0, 2, 0}, {2, 2, 0}, "COUPLER", 1, 0, 1, 0},
        {"stop 1 of manual 2 deleted", SC_StopDeleted, {1, 2, 0}, {}, "STOP", 2, 3, 2, 2},
        {"stop 1 of manual 2 deleted: manual 1", SC_StopDeleted, {1, 2, 0}, {}, "STOP", 1, 3, 1, 3},
        {"coupler deleted: not the piston's", SC_CouplerDeleted, {0, 2, 0}, {}, "COUPLER", 2, 2, 2, 2},
    };
    for (const NoticeCase& c : cases) {
        OrgPiston piston;
        piston.kindText = c.kind;
        piston.manualIndex = static_cast<int16_t>(c.manual);
        piston.objectNumber = c.object;
        wxString names;
        // Every update notice answers 1 and collects no names.
        EXPECT_EQ(piston.OnStructureChange(c.code, &c.a, &c.b, &names), 1) << c.what;
        EXPECT_EQ(piston.manualIndex, c.manualAfter) << c.what;
        EXPECT_EQ(piston.objectNumber, c.objectAfter) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;
    }
}

// Check and query codes leave the reference unchanged. When the queried object is the piston's
// own, they append a newline and the piston name with its newlines turned into spaces.
TEST_F(PistonTest, CheckCodesCollectThePlainName)
{
    struct Case {
        uint32_t code;
        StructureRef a;
        const char* kind;
        int manual, object;
        bool collected;
    };
    const Case cases[] = {
        {SC_TremulantDeleteCheck, {2, 0, 0}, "TREMULANT", -1, 2, true},
        {SC_TremulantDeleteCheck, {2, 0, 0}, "TREMULANT", -1, 1, false},
        {SC_CouplerDeleteQuery, {1, 2, 0}, "COUPLER", 2, 1, true},
        {SC_CouplerDeleteQuery, {1, 2, 0}, "COUPLER", 3, 1, false},
        {SC_StopDeleteQuery, {0, 1, 0}, "STOP", 1, 0, true},
        {SC_StopDeleteQuery, {0, 1, 0}, "COUPLER", 1, 0, false},
        {SC_CollectiveDeleteQuery, {1, 1, 0}, "COLLADD", -1, 1, true},
        {SC_CollectiveDeleteQuery, {1, 0, 0}, "COLLSUB", -1, 1, true},
        {SC_CollectiveDeleteQuery, {1, 0, 0}, "COLLADD", -1, 1, false},
    };
    for (const Case& c : cases) {
        OrgPiston piston;
        piston.kindText = c.kind;
        piston.manualIndex = static_cast<int16_t>(c.manual);
        piston.objectNumber = c.object;
        piston.name = "Tutti\npiston";
        wxString names = "Used by:";
        piston.OnStructureChange(c.code, &c.a, nullptr, &names);
        EXPECT_EQ(names, c.collected ? wxString("Used by:\nTutti piston") : wxString("Used by:"))
            << c.code << " " << c.kind;
        EXPECT_EQ(piston.objectNumber, c.object);
    }
}

TEST_F(PistonTest, BroadcastReachesThePistons)
{
    OrgPiston& piston = AddPiston("TREMULANT", -1, 2);
    const StructureRef a{1, 0, 0};
    // The organ's broadcast reaches the pistons in its list: tremulant 1 deleted moves a piston on
    // index 2 to index 1.
    organ->NotifyStructureChange(SC_TremulantDeleted, &a, nullptr, nullptr);
    EXPECT_EQ(piston.objectNumber, 1);
}

} // namespace
