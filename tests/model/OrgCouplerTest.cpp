// Couplers: switching with held keys, collective masks, bass and discant
// couplers, structure changes, the definition and user-settings sections and
// the default names.
#include "KeyPathTestSupport.h"
#include "ModelTestDoubles.h"

#include "files/OrgDefinitionParser.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

using namespace key_doubles;

namespace {

using OrgCouplerSwitch = KeyPathTest;

TEST_F(OrgCouplerSwitch, SetStateCouplesAndUncouplesKeysHeldDirectly)
{
    // Keys map to index note minus 36: key 62 pressed on manual 3 reaches manual 1 through the
    // unshifted feeder at index 26, and key 60 on manual 1 is index 24, which the coupler's shift
    // of 12 sends to index 36 on manual 2.
    OrgStop& stop = AddStop(2, 61);
    stop.SetState(true);
    OrgCoupler& coupler = AddCoupler(1, 2, 12);
    OrgCoupler& feeder = AddCoupler(3, 1, 0);
    feeder.SetState(true);
    Press(1, 60);
    Press(1, 64);
    Press(3, 62); // held on manual I only through a coupler
    ASSERT_EQ(Man(1).keyStates[26], 2);

    // Drawing the coupler passes on only the keys held directly on manual 1 (indices 24 and 28
    // become 36 and 40); index 26, held there only through the feeder, is not passed on, so manual
    // 2 index 38 stays 0.
    EXPECT_FALSE(coupler.SetState(true));
    EXPECT_EQ(Man(2).keyStates[36], 2);
    EXPECT_EQ(Man(2).keyStates[40], 2);
    EXPECT_EQ(Man(2).keyStates[38], 0);
    // Each coupled key starts one pipe of the drawn stop at velocity 64.
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&stop, 36, 64}, {&stop, 40, 64}}));

    EXPECT_TRUE(coupler.SetState(false));
    EXPECT_EQ(Man(2).keyStates[36], 0);
    EXPECT_EQ(Man(2).keyStates[40], 0);
    // Turning the coupler off releases as many pipes as it started.
    EXPECT_EQ(engine.Started(), engine.Released());
}

TEST_F(OrgCouplerSwitch, KeysOutsideTheRangeNeverCouple)
{
    // The range holds source notes: shifted up an octave, 59 would land in it.
    OrgCoupler& coupler = AddCoupler(1, 2, 12);
    coupler.firstKey = 60;
    coupler.lastKey = 72;
    Press(1, 59);
    Press(1, 72);
    // Drawing the coupler while 59 and 72 are held passes on only 72.
    coupler.SetState(true);
    Press(1, 73);
    // Of the keys held, only 72 lies in 60 to 72, and it arrives on manual 2 at index 72 - 36 + 12
    // = 48; 59 and 73 stay out however they are pressed.
    EXPECT_EQ(HeldKeysOf(2), std::vector<int>{48});
    Release(1, 59);
    Press(1, 59);
    EXPECT_EQ(HeldKeysOf(2), std::vector<int>{48});
}

TEST_F(OrgCouplerSwitch, UnisonOffOnlyFlipsItsSoundingBit)
{
    OrgCoupler& coupler = AddCoupler(1, 2, 0);
    // A unison-off coupler sets its sounding bit when drawn but presses nothing on manual 2.
    coupler.couplerFlags = OrgCoupler::FlagUnisonOff;
    Press(1, 60);
    coupler.SetState(true);
    EXPECT_TRUE(coupler.state & OrgDrawstop::StateSounding);
    EXPECT_EQ(Man(2).keyStates[24], 0);
}

TEST_F(OrgCouplerSwitch, MutuallyLinkedCouplersSwitchOnceEach)
{
    OrgCoupler& a = AddCoupler(1, 2, 0);
    a.name = "a";
    OrgCoupler& b = AddCoupler(1, 3, 0, 2);
    b.name = "b";
    a.links = {1, 7, -1}; // positions beyond the list are skipped
    b.links = {0};
    Press(1, 60);
    // Switching a on switches b through its link, and b's link back to a does not switch a a
    // second time: two notices, one per coupler, and key 60 reaches index 24 on both destination
    // manuals.
    a.SetState(true);
    EXPECT_TRUE(b.IsOnBit());
    EXPECT_EQ(Man(2).keyStates[24], 2);
    EXPECT_EQ(Man(3).keyStates[24], 2);
    EXPECT_EQ(sink.posted.size(), 2u);
    // The link works in the off direction too, releasing the key on both manuals.
    b.SetState(false);
    EXPECT_FALSE(a.IsOnBit());
    EXPECT_EQ(Man(2).keyStates[24], 0);
    EXPECT_EQ(Man(3).keyStates[24], 0);
}

TEST_F(OrgCouplerSwitch, CollectiveMasksDecideIsOn)
{
    enum Kind { Ordinary, Bass, Discant, Unlisted };
    struct Case {
        Kind kind;
        bool drawn, add, sub, on;
    };
    // A subtracting mask beats an adding one, an adding mask turns a coupler on, and with neither
    // the drawn state decides.
    const Case cases[] = {
        {Ordinary, false, true, false, true}, {Ordinary, true, false, true, false},
        {Ordinary, false, true, true, false}, {Ordinary, true, false, false, true},
        {Bass, false, true, false, true},     {Bass, true, false, true, false},
        {Bass, true, true, true, false},      {Discant, false, true, false, true},
        {Discant, true, false, true, false},  {Discant, false, false, false, false},
        {Unlisted, true, false, true, true},  {Unlisted, false, true, false, false},
    };
    AddCoupler(1, 2, 0);
    OrgCoupler& second = AddCoupler(1, 3, 0, 2);
    OrgCoupler& bass = MakeBass(1, 0);
    OrgCoupler& discant = MakeDiscant(1, 2);
    // A coupler not added to the organ ignores the collective masks, even all-ones ones, and
    // follows only its drawn state.
    OrgCoupler unlisted;
    unlisted.manualIndex = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " drawn " << c.drawn << " add "
                                        << c.add << " sub " << c.sub);
        OrgCoupler& coupler = c.kind == Ordinary ? second
                              : c.kind == Bass   ? bass
                              : c.kind == Discant ? discant
                                                  : unlisted;
        coupler.state = c.drawn ? OrgDrawstop::StateOn : 0;
        // second, the second coupler added on manual 1, answers to bit 0x2 of manual 1's masks;
        // the bass and discant couplers read their own flags instead.
        organ->CollCouplerAdd[1] = c.add && c.kind != Bass && c.kind != Discant ? 0x2 : 0;
        organ->CollCouplerSub[1] = c.sub && c.kind != Bass && c.kind != Discant ? 0x2 : 0;
        organ->CollBassAdd = c.kind == Bass && c.add;
        organ->CollBassSub = c.kind == Bass && c.sub;
        organ->CollDiscantAdd = c.kind == Discant && c.add;
        organ->CollDiscantSub = c.kind == Discant && c.sub;
        if (c.kind == Unlisted) {
            organ->CollCouplerAdd[1] = c.add ? ~uint64_t(0) : 0;
            organ->CollCouplerSub[1] = c.sub ? ~uint64_t(0) : 0;
        }
        EXPECT_EQ(coupler.IsOn(), c.on);
        // ResolveSounding gives the same answer as IsOn for the drawn state passed in.
        EXPECT_EQ(coupler.ResolveSounding(c.drawn), c.on);
    }
}

// Pushing a coupler that a collective keeps on or off moves no key: the held
// keys are coupled by the effective state, once per change of it.
TEST_F(OrgCouplerSwitch, PushAgainstACollectiveMovesNoKey)
{
    OrgCoupler& coupler = AddCoupler(1, 2, 0);
    Press(1, 60);
    coupler.SetState(true);
    ASSERT_EQ(Man(2).keyStates[24], 2);
    organ->CollCouplerAdd[1] = 1; // a collective now keeps it on
    coupler.SetState(false);
    // The effective state stays on, so pushing the coupler off moves no key.
    EXPECT_EQ(Man(2).keyStates[24], 2);
    Release(1, 60);
    // Releasing the source key still ends the coupled key, because the coupler is in effect on.
    EXPECT_EQ(Man(2).keyStates[24], 0);

    organ->CollCouplerAdd[1] = 0;
    organ->CollCouplerSub[1] = 1; // drawn while subtracted: nothing couples
    Press(1, 60);
    coupler.SetState(true);
    // Drawn but subtracted, the coupler is in effect off, so neither push passes the held key on.
    EXPECT_EQ(Man(2).keyStates[24], 0);
    coupler.SetState(false);
    EXPECT_EQ(Man(2).keyStates[24], 0);
}

TEST_F(OrgCouplerSwitch, UpdateSoundingFollowsTheCollective)
{
    OrgCoupler& coupler = AddCoupler(1, 2, 0);
    Press(1, 60);
    organ->CollCouplerAdd[1] = 1;
    // UpdateSounding re-reads the masks and presses or releases the coupled keys of held source
    // keys to match.
    coupler.UpdateSounding();
    EXPECT_EQ(Man(2).keyStates[24], 2);
    organ->CollCouplerAdd[1] = 0;
    coupler.UpdateSounding();
    EXPECT_EQ(Man(2).keyStates[24], 0);
}

// The preferences re-aim the bass and discant couplers while keys are held:
// the key a coupler passed moves to where the new fields send it, and the
// release of the played key leaves no pipe sounding.
TEST_F(OrgCouplerSwitch, ReaimingASoundingSpecialCouplerLeavesNoKeyHeld)
{
    struct Case {
        bool discant;
        int bassSource, discantShift; // the new settings
        int before, after;            // the destination key held through the coupler
    };
    // Bass: key 40 is index 4, shifted by 5 to 9; after the change the bass coupler has shift 0
    // and sends it to 4. Discant: index 4 with shift 0, then 4 + 12 = 16 under the new shift.
    for (const Case c : {Case{false, 1, 0, 4 + 5, 4}, Case{true, 0, 12, 40 - 36, 40 - 36 + 12}}) {
        SCOPED_TRACE(c.discant ? "discant" : "bass");
        const int destination = c.discant ? 2 : 0;
        OrgStop& stop = AddStop(destination, 61);
        stop.SetState(true);
        OrgCoupler& coupler = c.discant ? MakeDiscant(1, 2, 0) : MakeBass(1, 0, 5);
        coupler.SetState(true);
        Press(1, 40);
        // Before the change, the one key held through the coupler is c.before.
        ASSERT_EQ(HeldKeysOf(destination), std::vector<int>{c.before});
        ApplySpecialCouplers(*organ, c.bassSource, 1, 2, c.discantShift);
        EXPECT_EQ(coupler.keyShift, c.discant ? c.discantShift : 0); // with a pedal: as played
        // The held key has moved to c.after without any release of the played key.
        EXPECT_EQ(HeldKeysOf(destination), std::vector<int>{c.after});
        Release(1, 40);
        // Releasing the played key then clears the moved key too, and every started pipe has been
        // released.
        EXPECT_TRUE(HeldKeysOf(destination).empty());
        EXPECT_EQ(engine.Started(), engine.Released());
        // Reset the coupler, both special couplers, the stops and the recorded calls, so the next
        // case starts from an empty destination.
        coupler.SetState(false);
        organ->BassCoupler.reset();
        organ->DiscantCoupler.reset();
        Man(destination).stops.clear();
        engine.ClearCalls();
    }
}

// A new source manual forgets the old manual's key: nothing is pressed by it
// and the next key on the new source couples.
TEST_F(OrgCouplerSwitch, ANewSourceForgetsTheOldKey)
{
    // Key 40 on manual 1 reaches manual 0 at index 4 through the bass coupler.
    OrgCoupler& bass = MakeBass(1, 0);
    bass.SetState(true);
    Press(1, 40);
    ASSERT_EQ(HeldKeysOf(0), std::vector<int>{4});
    // Changing the source to manual 2 releases the key passed on from manual 1 and sets
    // manualIndex to 2.
    ApplySpecialCouplers(*organ, 2, 0, 0, 0);
    EXPECT_TRUE(HeldKeysOf(0).empty());
    EXPECT_EQ(bass.manualIndex, 2);
    // The old key's release on manual 1 no longer affects the coupler; key 43 on manual 2 then
    // couples at index 7.
    Release(1, 40);
    Press(2, 43);
    EXPECT_EQ(HeldKeysOf(0), std::vector<int>{7});
    Release(2, 43);
    EXPECT_TRUE(HeldKeysOf(0).empty());
}

TEST_F(OrgCouplerSwitch, BassCouplerFollowsTheLowestKey)
{
    // The bass coupler tracks the lowest held source key as currentKey and passes only that one
    // on.
    OrgCoupler& bass = MakeBass(1, 0, 0);
    bass.SetState(true);
    Press(1, 40, 90);
    Press(1, 45, 90);
    EXPECT_EQ(bass.currentKey, 4);
    EXPECT_EQ(Man(0).keyStates[4], 2);
    EXPECT_EQ(Man(0).keyStates[9], 0);
    // Releasing the lowest key hands the role to the next one up: 45 becomes index 9 and is
    // pressed on manual 0.
    Release(1, 40);
    EXPECT_EQ(bass.currentKey, 9);
    EXPECT_EQ(Man(0).keyStates[4], 0);
    EXPECT_EQ(Man(0).keyStates[9], 2);
    Release(1, 45);
    // With no key held, currentKey goes back to -1 and nothing stays held.
    EXPECT_EQ(bass.currentKey, -1);
    EXPECT_EQ(Man(0).keyStates[9], 0);
}

TEST_F(OrgCouplerSwitch, ReleasingTheLowestKeyCouplesTheNextAtVelocity64)
{
    OrgStop& pedal = AddStop(0, 61);
    pedal.SetState(true);
    MakeBass(1, 0).SetState(true);
    Press(1, 40, 90);
    Press(1, 45, 90);
    engine.ClearCalls();
    Release(1, 40);
    // The freed key releases its pipe with velocity 0, and the next key is started at 64 rather
    // than at the velocity 90 it was played with.
    EXPECT_EQ(engine.Calls(), (std::vector<PipeCall>{{&pedal, 4, 0}, {&pedal, 9, 64}}));
}

TEST_F(OrgCouplerSwitch, BassAndDiscantSwitchOnlyTheirCurrentKey)
{
    struct Case {
        bool discant;
        int current;
    };
    for (const Case c : {Case{false, 3}, Case{true, 7}}) {
        SCOPED_TRACE(c.discant ? "discant" : "bass");
        // Keys 39 and 43 are indices 3 and 7: the bass coupler's current key is the lower, 3, and
        // the discant coupler's the higher, 7.
        OrgCoupler& coupler = c.discant ? MakeDiscant(1, 2, 5) : MakeBass(1, 2, 5);
        Press(1, 36 + 3);
        Press(1, 36 + 7);
        ASSERT_EQ(coupler.currentKey, c.current);
        coupler.SetState(true);
        // Drawn, each passes only its current key on, shifted by 5 to index 8 or 12.
        EXPECT_EQ(HeldKeysOf(2), std::vector<int>{c.current + 5});
        // Turned off, it releases its key even when that key is no longer held.
        Man(1).keyStates[c.current] = 0;
        coupler.SetState(false);
        EXPECT_EQ(HeldKeysOf(2), std::vector<int>{});
        // Clear the source keys and drop both special couplers for the next case.
        Man(1).keyStates[3] = Man(1).keyStates[7] = 0;
        organ->BassCoupler.reset();
        organ->DiscantCoupler.reset();
    }
}

// One notice: its code, the first reference's index and division, the second reference's index,
// the coupler's source and destination manuals and links before it, and what they must be after.
struct StructureCase {
    uint32_t code;
    int a, aDivision, b;
    int manual, destination;
    std::vector<int16_t> links;
    int expManual, expDestination;
    std::vector<int16_t> expLinks;
};

TEST(OrgCouplerStructure, RenumbersManualsAndLinks)
{
    // Moving manuals 1 and 2 swaps those numbers in either field and leaves 3 and 4 alone;
    // deleting coupler 1 in division 2, the coupler's own manual, drops the link to 1 and
    // renumbers 2 to 1, while the same notice for division 3 changes nothing; moving couplers 0
    // and 2 swaps those links.
    const StructureCase cases[] = {
        {SC_ManualMoved, 1, 0, 2, 3, 1, {}, 3, 2, {}},
        {SC_ManualMoved, 1, 0, 2, 1, 2, {}, 2, 1, {}},
        {SC_ManualMoved, 1, 0, 2, 3, 4, {}, 3, 4, {}},
        {SC_CouplerDeleted, 1, 2, 0, 2, 1, {0, 1, 2}, 2, 1, {0, 1}},
        {SC_CouplerDeleted, 1, 3, 0, 2, 1, {0, 1, 2}, 2, 1, {0, 1, 2}},
        {SC_CouplerMoved, 0, 2, 2, 2, 1, {0, 1, 2}, 2, 1, {2, 1, 0}},
    };
    for (const StructureCase& c : cases) {
        OrgCoupler coupler;
        coupler.manualIndex = static_cast<int16_t>(c.manual);
        coupler.destinationManual = static_cast<int16_t>(c.destination);
        coupler.links = c.links;
        StructureRef first;
        first.index = c.a;
        first.division = c.aDivision;
        StructureRef second;
        second.index = c.b;
        // Both references carry the same division.
        second.division = c.aDivision;
        EXPECT_EQ(coupler.OnStructureChange(c.code, &first, &second, nullptr), 1);
        EXPECT_EQ(coupler.manualIndex, c.expManual) << c.code;
        EXPECT_EQ(coupler.destinationManual, c.expDestination) << c.code;
        EXPECT_EQ(coupler.links, c.expLinks) << c.code;
    }
}

TEST(OrgCouplerStructure, ManualDeleteQueryListsOrdinaryCouplersOfOtherManuals)
{
    struct Case {
        int manual, destination, number;
        bool listed;
    };
    // With manual 1 deleted, a coupler from another manual into it is listed when its number is 5
    // or 98 but not 99 or 898; one within manual 1, or into manual 3, is not listed.
    const Case cases[] = {
        {2, 1, 5, true}, {2, 1, 98, true}, {2, 1, 99, false}, {2, 1, 898, false},
        {1, 1, 5, false}, {2, 3, 5, false},
    };
    for (const Case& c : cases) {
        OrgCoupler coupler;
        coupler.manualIndex = static_cast<int16_t>(c.manual);
        coupler.destinationManual = static_cast<int16_t>(c.destination);
        coupler.number = c.number;
        coupler.name = "II+I_sub";
        wxString names = "start";
        StructureRef deleted;
        deleted.index = 1;
        coupler.OnStructureChange(SC_ManualDeleteQuery, &deleted, nullptr, &names);
        // A listed coupler's plain name is appended after "; ".
        EXPECT_EQ(names, c.listed ? "start; II+I sub" : "start") << c.number;
    }
}

TEST(OrgCouplerNames, DefaultNames)
{
    struct Case {
        uint8_t flags;
        int source, destination, shift;
        const char* name;
    };
    const Case cases[] = {
        {0, 2, 1, 0, "II+I"},         {0, 1, 0, -12, "I+P sub"},
        {0, 2, 1, 7, "II+I +7"},      {0, 3, 2, 12, "III+II sup"},
        {0, 1, 1, -5, "I+I -5"},      {OrgCoupler::FlagBass, 1, 0, 0, "Bass coupler"},
        {OrgCoupler::FlagDiscant, 1, 2, 3, "Discant coupler"},
    };
    for (const Case& c : cases) {
        OrgCoupler coupler;
        coupler.couplerFlags = c.flags;
        coupler.manualIndex = static_cast<int16_t>(c.source);
        coupler.destinationManual = static_cast<int16_t>(c.destination);
        coupler.keyShift = static_cast<int16_t>(c.shift);
        // GetDefaultName stores its result in name, which is what each case checks.
        coupler.GetDefaultName();
        EXPECT_EQ(coupler.name, c.name);
    }
}

// The definition and user-settings sections in both key forms.
class OrgCouplerSection : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        // The parameter picks the long (0) or short (1) key names for every DispKey lookup in the
        // case.
        DispKeyMode = GetParam();
        organ->FirstManual = 1;
        organ->LastManual = 3;
        organ->DispDrawstopCols = 8;
        values.file = &file;
        // The drawstop row and column keys are given as 1 with no suffix and with suffixes 1 and
        // 2.
        for (int i = 0; i < 3; ++i) {
            const wxString suffix = i == 0 ? wxString() : wxString::Format("%d", i);
            Set(DispKey(DK_DispDrawstopRow) + suffix, "1");
            Set(DispKey(DK_DispDrawstopCol) + suffix, "1");
        }
    }
    bool Long() const { return GetParam() == 0; }
    // Both forms name coupler number 3, which ReadDefinition takes as the coupler's number.
    wxString Section() const { return Long() ? "Coupler003" : "Cpl3"; }
    void Set(const wxString& key, const wxString& value) { file.SetValue(Section(), key, value); }
    void Set(const char* longKey, const char* shortKey, const wxString& value)
    {
        // Writes the key under its name in the current form.
        Set(Long() ? longKey : shortKey, value);
    }

    OrgIniFile file;
    OrgIniValues values;
};

// Runs each case once per form, named Long and Short.
INSTANTIATE_TEST_SUITE_P(BothForms, OrgCouplerSection, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Long" : "Short"; });

TEST_P(OrgCouplerSection, UnisonOffNeedsNoDestination)
{
    // A unison-off coupler reads without a DestinationManual key: no error text and no prompt.
    Set("UnisonOff", "UOff", "Y");
    OrgCoupler coupler;
    coupler.ReadDefinition(values, Section());
    EXPECT_TRUE(values.errorText.empty());
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_TRUE(coupler.IsUnisonOff());
    // Without those keys the destination is 1 and the key shift -24.
    EXPECT_EQ(coupler.destinationManual, 1);
    EXPECT_EQ(coupler.keyShift, -24);
    EXPECT_EQ(coupler.number, 3);
}

TEST_P(OrgCouplerSection, MissingDestinationIsReported)
{
    // Only a shift is given, so the missing destination manual raises a prompt.
    Set("DestinationKeyshift", "Shift", "0");
    OrgCoupler coupler;
    coupler.ReadDefinition(values, Section());
    ASSERT_FALSE(TestPrompt().asked.empty());
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error loading file");
}

TEST_P(OrgCouplerSection, KeyRangeAndFlags)
{
    struct Case {
        const char* last;
        int lastKey;
    };
    // A LastKey of -1 or NONE reads as 127, and FirstKey, left out, reads as 0.
    for (const Case c : {Case{"-1", 127}, Case{"NONE", 127}, Case{"72", 72}}) {
        Set("DestinationManual", "DMan", "2");
        Set("DestinationKeyshift", "Shift", "-12");
        Set("LastKey", "LKey", c.last);
        Set("CoupleToSubsequentUnisonIntermanualCouplers", "NextUni", "Y");
        Set("CoupleToSubsequentDownwardIntramanualCouplers", "NextDnIntra", "Y");
        OrgCoupler coupler;
        coupler.couplerFlags = OrgCoupler::FlagBass;
        coupler.manualIndex = 1;
        coupler.ReadDefinition(values, Section());
        EXPECT_EQ(coupler.firstKey, 0);
        EXPECT_EQ(coupler.lastKey, c.lastKey) << c.last;
        EXPECT_EQ(coupler.destinationManual, 2);
        EXPECT_EQ(coupler.keyShift, -12);
        // The two subsequent-coupler flags are added to the bass flag set before the read, not put
        // in its place.
        EXPECT_EQ(coupler.couplerFlags, OrgCoupler::FlagBass | OrgCoupler::FlagNextUnisonInter |
                                            OrgCoupler::FlagNextDownwardIntra);
        EXPECT_EQ(coupler.manualIndex, 1); // SourceManual is the organ's to read
    }
    EXPECT_TRUE(values.errorText.empty());
}

TEST_P(OrgCouplerSection, WriteLeavesDefaultsAndNextFlagsOutAndRoundTrips)
{
    OrgCoupler coupler;
    coupler.manualIndex = 2;
    coupler.destinationManual = 1;
    coupler.keyShift = 0;
    coupler.couplerFlags = OrgCoupler::FlagNextUnisonInter;
    coupler.name = "II+I";
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    // Keys left at their defaults and the subsequent-coupler flag are not written, while the
    // destination and the zero shift are.
    coupler.WriteDefinition(writer, Section());
    const wxString section = Section();
    EXPECT_EQ(out.GetValue(section, DispKey(DK_DestinationManual)), "1");
    EXPECT_EQ(out.GetValue(section, DispKey(DK_DestinationKeyshift)), "0");
    for (int row : {DK_UnisonOff, DK_FirstKey, DK_LastKey, DK_SourceManual,
                    DK_CoupleToSubsequentUnisonIntermanualCouplers})
        EXPECT_FALSE(out.HasKey(section, DispKey(row))) << DispKey(row);

    coupler.firstKey = 36;
    coupler.lastKey = 96;
    coupler.keyShift = 12;
    coupler.couplerFlags = OrgCoupler::FlagUnisonOff;
    // The second write into the same file carries the range, shift and unison-off flag; reading it
    // back gives each value, and the name reads back as II+I.
    coupler.WriteDefinition(writer, section);
    OrgIniValues reader;
    reader.file = &out;
    OrgCoupler again;
    again.ReadDefinition(reader, section);
    EXPECT_TRUE(reader.errorText.empty());
    EXPECT_EQ(again.firstKey, 36);
    EXPECT_EQ(again.lastKey, 96);
    EXPECT_EQ(again.keyShift, 12);
    EXPECT_EQ(again.destinationManual, 1);
    EXPECT_EQ(again.couplerFlags, OrgCoupler::FlagUnisonOff);
    EXPECT_EQ(again.name, "II+I");
}

TEST_P(OrgCouplerSection, SourceManualOnlyForBassAndDiscant)
{
    for (uint8_t flags : {OrgCoupler::FlagBass, OrgCoupler::FlagDiscant}) {
        OrgCoupler coupler;
        coupler.couplerFlags = flags;
        coupler.manualIndex = 2;
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        // For a bass or discant coupler, SourceManual is written with the coupler's manual index.
        coupler.WriteDefinition(writer, "BassCoupler");
        EXPECT_EQ(out.GetValue("BassCoupler", DispKey(DK_SourceManual)), "2");
    }
}

TEST_P(OrgCouplerSection, UserSettingsSectionIsNamedFromTheNumber)
{
    OrgCoupler coupler;
    coupler.number = 12;
    coupler.midiKey = 40;
    coupler.midiType = 0x90;
    coupler.midiChannel = 3;
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    // The settings section is named from the number in the current form and is the only section
    // written.
    coupler.WriteSettings(writer, false);
    const wxString section = Long() ? "Coupler012" : "Cpl12";
    EXPECT_EQ(out.GetValue(section, DispKey(DK_StopControlMIDIKeyNumber)), "40");
    EXPECT_EQ(out.GetSectionCount(), 1);
}

} // namespace
