// Registration sets: the record, store and recall with the organ's flags,
// hand registration and lamps, divisional couplers, menus and structure
// notices.
#include "combination/CombinationTestSupport.h"
#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <functional>

using namespace combination_doubles;

namespace {

// ---------------------------------------------------------------------------
// The record

TEST(OrgRegSetRecord, MaskCountsByKind)
{
    // A divisional record is expected to hold one stop mask and one coupler mask, while the
    // general, setzer and collective records hold seven of each; later tests index these seven by
    // manual number, for example stopMasks[1] for manual 1.
    OrgDivisional divisional;
    OrgGeneral general;
    OrgFrameGeneral setzer;
    OrgCollective collective;
    EXPECT_EQ(divisional.stopMasks.size(), 1u);
    EXPECT_EQ(divisional.couplerMasks.size(), 1u);
    EXPECT_EQ(divisional.kind, RegSetDivisional);
    for (OrgRegSet* set : std::initializer_list<OrgRegSet*>{&general, &setzer, &collective}) {
        EXPECT_EQ(set->stopMasks.size(), 7u);
        EXPECT_EQ(set->couplerMasks.size(), 7u);
    }
    EXPECT_EQ(general.kind, RegSetGeneral);
    EXPECT_EQ(setzer.kind, RegSetSetzerGeneral);
    EXPECT_EQ(collective.kind, RegSetCollective);
}

TEST(OrgRegSetRecord, InitEmptiesButKeepsTheFixFlag)
{
    OrgGeneral general;
    general.isFix = true;
    general.stopMasks[3] = 5;
    general.couplerMasks[6] = 1;
    general.tremulantMask = 3;
    general.divCouplerMask = 1;
    general.bassCoupler = true;
    general.combinationNumber = 9;
    // Init takes the new kind, so passing RegSetDivisional to a general shrinks both mask vectors
    // to a single zero entry. Every other stored value is zeroed, but isFix set before the call
    // survives.
    general.Init(RegSetDivisional);
    EXPECT_EQ(general.stopMasks, std::vector<uint64_t>{0});
    EXPECT_EQ(general.couplerMasks, std::vector<uint64_t>{0});
    EXPECT_EQ(general.tremulantMask, 0u);
    EXPECT_EQ(general.divCouplerMask, 0u);
    EXPECT_FALSE(general.bassCoupler);
    EXPECT_EQ(general.combinationNumber, 0);
    EXPECT_TRUE(general.isFix);
    // Clear goes further than Init: the kind becomes RegSetNone and the masks are emptied.
    // KindNoneDoesNothing relies on this state.
    general.Clear();
    EXPECT_EQ(general.kind, RegSetNone);
    EXPECT_TRUE(general.stopMasks.empty());
}

TEST(OrgRegSetRecord, SectionNamesInBothForms)
{
    OrgDivisional divisional;
    OrgGeneral general;
    OrgGeneral fix;
    fix.isFix = true;
    OrgFrameGeneral setzer;
    OrgCollective collective;
    const struct {
        OrgRegSet* set;
        const char* longForm;
        const char* shortForm;
    } cases[] = {{&divisional, "Divisional", "Div"}, {&general, "General", "Gen"},
                 {&fix, "FixGen", "Fix"},            {&setzer, "General", "Gen"},
                 {&collective, "", ""}};
    // Mode 0 expects the long section names and mode 1 the short ones. The isFix general differs
    // from the plain general only by its flag, the setzer general reports the same names as a
    // general, and the collective reports an empty string in both modes.
    for (int mode : {0, 1})
        for (const auto& c : cases) {
            // DispKeyMode is a global read by GetSectionName, so it is set before each query. It
            // is left at 1 when the loops end.
            DispKeyMode = mode;
            EXPECT_EQ(c.set->GetSectionName(), mode == 0 ? c.longForm : c.shortForm) << c.longForm;
        }
}

TEST(OrgRegSetRecord, KindNoneDoesNothing)
{
    CallLog log;
    RecordingFrameLink frame(log);
    OrgGeneral general;
    // After Clear the kind is RegSetNone, and each of the three calls below must leave the frame
    // link's call log empty.
    general.Clear();
    general.Operate(0);
    general.Store();
    general.Select(false);
    EXPECT_TRUE(log.empty());
}

// ---------------------------------------------------------------------------
// Store and recall

using RegSetTest = CombinationOrgan;

TEST_F(RegSetTest, OnePressUnderSetStoresIntoOneSetAndPostsOnce)
{
    CallLog log;
    RecordingFrameLink frame(log);
    // Set mode makes the click below store the console into general 2 instead of recalling it.
    SetSetzerSet(true);
    Stop(1, 0).SetState(true);
    Stop(2, 3).SetState(true);
    Stop(3, 1).displayed = false;
    Stop(3, 1).SetState(true);
    Coupler(2, 2).SetState(true);
    Tremulant(2).SetState(true);
    organ->DivisionalCouplers[0]->SetState(true);
    organ->DiscantCoupler->SetState(true);

    General(2).Click();
    const OrgGeneral& stored = General(2);
    // Bit n stands for drawstop n of the manual. Stop(1,0) gives 0b1, Stop(2,3) gives 0b1000, and
    // the hidden Stop(3,1) gives 0b10 even though it is not displayed.
    EXPECT_EQ(stored.stopMasks[1], 0b1u);
    EXPECT_EQ(stored.stopMasks[2], 0b1000u);
    EXPECT_EQ(stored.stopMasks[3], 0b10u) << "hidden drawstops are stored too";
    // Coupler(2,2) lands on bit 1, not bit 2. Tremulant(2) gives 0b100, and the engaged divisional
    // coupler 0 gives divCouplerMask 1.
    EXPECT_EQ(stored.couplerMasks[2], 0b10u) << "coupler 2 is the second ordinary one";
    EXPECT_EQ(stored.tremulantMask, 0b100u);
    EXPECT_EQ(stored.divCouplerMask, 1u);
    EXPECT_FALSE(stored.bassCoupler);
    EXPECT_TRUE(stored.discantCoupler);
    // SetzerSetOff is posted exactly once, so a single press stores into one record and ends set
    // mode.
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "PostMenuCommand(" + std::to_string(OrgCmd::SetzerSetOff) + ")"),
        1);
    // Only general 2 changed: the other generals and the main general still hold zero for manual
    // 1.
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(General(i).stopMasks[1], 0u) << "general " << i;
    EXPECT_EQ(organ->GeneralMain->stopMasks[1], 0u);
}

TEST_F(RegSetTest, StoredDivisionalHoldsItsOwnDivisionOnly)
{
    CallLog log;
    RecordingFrameLink frame(log);
    Stop(2, 1).SetState(true);
    Stop(1, 0).SetState(true);
    Coupler(2, 0).SetState(true);
    // Manual 2's divisional keeps only manual 2's drawstops. Stop(2,1) gives 0b10, Coupler(2,0)
    // gives 0b1, and Tremulant(2) gives 0b10 because it is entry 1 of manual 2's tremulant list.
    // No DivisionalsStoreTremulants flag is set here.
    Tremulant(2).SetState(true); // entry 1 of manual 2's list
    Tremulant(0).SetState(true); // not in manual 2's list
    Divisional(2, 0).StoreDivisional();
    EXPECT_EQ(Divisional(2, 0).stopMasks[0], 0b10u);
    EXPECT_EQ(Divisional(2, 0).couplerMasks[0], 0b1u);
    EXPECT_EQ(Divisional(2, 0).tremulantMask, 0b10u);
    // StoreDivisional posts SetzerSetOff itself, even though set mode was never turned on in this
    // test.
    EXPECT_EQ(log, CallLog{"PostMenuCommand(" + std::to_string(OrgCmd::SetzerSetOff) + ")"});
}

// One recall case: `prepare` sets the organ's flags, `target` is the
// drawstop checked, `set` stores it while on and recalls it after it was
// switched off; `recalled` says whether the recall brings it back on.
struct RecallCase {
    // Label streamed into the failure message.
    const char* what;
    // Runs on the freshly built organ before the drawstop is fetched, so flags are in place for
    // both store and recall.
    std::function<void(OrgFile&)> prepare;
    // May also alter the drawstop, as hiddenStop hides it before returning it.
    std::function<OrgDrawstop&(RegSetTest&)> target;
    std::function<OrgRegSet&(RegSetTest&)> set;
    bool recalled;
};

TEST_F(RegSetTest, RecallFollowsTheOrgansFlags)
{
    // Hiding happens inside the target lambda, so each case gets a newly built stop that is then
    // hidden.
    const auto hiddenStop = [](RegSetTest& t) -> OrgDrawstop& {
        t.Stop(1, 2).displayed = false;
        return t.Stop(1, 2);
    };
    const auto general = [](RegSetTest& t) -> OrgRegSet& { return t.General(0); };
    const auto divisional1 = [](RegSetTest& t) -> OrgRegSet& { return t.Divisional(1, 0); };
    const auto divisional2 = [](RegSetTest& t) -> OrgRegSet& { return t.Divisional(2, 0); };
    const auto intraCoupler = [](RegSetTest& t) -> OrgDrawstop& { return t.Coupler(1, 0); };
    const auto interCoupler = [](RegSetTest& t) -> OrgDrawstop& { return t.Coupler(1, 2); };
    const auto tremulant = [](RegSetTest& t) -> OrgDrawstop& { return t.Tremulant(1); };
    const auto bass = [](RegSetTest& t) -> OrgDrawstop& { return *t.organ->BassCoupler; };
    const auto discant = [](RegSetTest& t) -> OrgDrawstop& { return *t.organ->DiscantCoupler; };
    const auto divCoupler = [](RegSetTest& t) -> OrgDrawstop& {
        return *t.organ->DivisionalCouplers[0];
    };
    const auto none = [](OrgFile&) {};
    // Most flags appear in an off/on pair. In the "flag off" coupler cases the other coupler flag
    // is switched on, to show that each flag governs only its own kind of coupler.
    const RecallCase cases[] = {
        {"hidden stop, hidden ones left alone", none, hiddenStop, general, false},
        {"hidden stop, hidden ones recalled",
         [](OrgFile& o) { o.CombinationsStoreNonDisplayedDrawstops = true; }, hiddenStop, general, true},
        {"divisional tremulant, flag off", none, tremulant, divisional2, false},
        {"divisional tremulant, flag on", [](OrgFile& o) { o.DivisionalsStoreTremulants = true; },
         tremulant, divisional2, true},
        {"general tremulant", none, tremulant, general, true},
        {"intra coupler, intra flag off", [](OrgFile& o) { o.DivisionalsStoreIntermanualCouplers = true; },
         intraCoupler, divisional1, false},
        {"intra coupler, intra flag on", [](OrgFile& o) { o.DivisionalsStoreIntramanualCouplers = true; },
         intraCoupler, divisional1, true},
        {"inter coupler, inter flag off", [](OrgFile& o) { o.DivisionalsStoreIntramanualCouplers = true; },
         interCoupler, divisional1, false},
        {"inter coupler, inter flag on", [](OrgFile& o) { o.DivisionalsStoreIntermanualCouplers = true; },
         interCoupler, divisional1, true},
        {"general coupler ignores the divisional flags", none, interCoupler, general, true},
        {"bass coupler with special couplers", none, bass, general, true},
        {"bass coupler without special couplers",
         [](OrgFile&) { g_orgConfig->SetSaveSpecCouplers(false); }, bass, general, false},
        {"discant coupler without special couplers",
         [](OrgFile&) { g_orgConfig->SetSaveSpecCouplers(false); }, discant, general, false},
        {"divisional coupler, flag off", none, divCoupler, general, false},
        {"divisional coupler, flag on", [](OrgFile& o) { o.GeneralsStoreDivisionalCouplers = true; },
         divCoupler, general, true},
    };
    for (const RecallCase& c : cases) {
        // TEST_F builds the fixture only once, so SetUp is called again to give each case a fresh
        // organ.
        SetUp();
        // A fresh config for every case keeps SetSaveSpecCouplers(false) from carrying over to the
        // cases after it.
        new OrgConfig; // owned through g_orgConfig, deleted by the global reset
        c.prepare(*organ);
        OrgDrawstop& target = c.target(*this);
        OrgRegSet& set = c.set(*this);
        target.SetState(true);
        // The kind chooses the store path: divisionals use StoreDivisional and the generals use
        // StoreGeneral.
        set.kind == RegSetDivisional ? set.StoreDivisional() : set.StoreGeneral();
        // Switching the target off first means that only the recall can bring it back on.
        target.SetState(false);
        set.Recall();
        EXPECT_EQ(target.IsOnBit(), c.recalled) << c.what;
        // Freeing the config here pairs with the new at the top of the loop, so no config outlives
        // its case.
        delete g_orgConfig;
    }
}

TEST_F(RegSetTest, GeneralRecallTouchesOnlyTheManualsInUse)
{
    OrgGeneral& general = General(0);
    // An all-ones mask for manual 0 would switch on any stop there, yet the stop added below must
    // stay off. Manual 1's 0b101 switches on stops 0 and 2.
    general.stopMasks[0] = ~uint64_t(0);
    general.stopMasks[1] = 0b101;
    // Adds one displayed stop to manual 0 so that a recall of that manual would have something to
    // switch on.
    organ->Manuals[0].stops.push_back(std::make_unique<OrgStop>());
    organ->Manuals[0].stops[0]->displayed = true;
    general.Recall();
    EXPECT_FALSE(organ->Manuals[0].stops[0]->IsOnBit());
    EXPECT_EQ(StopsOn(1), 0b101u);
}

TEST_F(RegSetTest, PositionsPastTheMaskWidthAreSkipped)
{
    // Extends manual 1 to 70 stops, past the 64 bits a uint64_t mask can hold.
    for (int i = stopsPerManual; i < 70; ++i) {
        auto stop = std::make_unique<OrgStop>();
        stop->displayed = true;
        organ->Manuals[1].stops.push_back(std::move(stop));
    }
    Stop(1, 63).SetState(true);
    Stop(1, 69).SetState(true);
    OrgGeneral& general = General(0);
    general.StoreGeneral();
    // Only stop 63 fits the mask; stop 69 is dropped silently when stored.
    EXPECT_EQ(general.stopMasks[1], uint64_t(1) << 63);
    Stop(1, 69).SetState(false);
    // Even with every bit set, recall turns on stop 63 but can never reach stop 69.
    general.stopMasks[1] = ~uint64_t(0);
    general.Recall();
    EXPECT_TRUE(Stop(1, 63).IsOnBit());
    EXPECT_FALSE(Stop(1, 69).IsOnBit()) << "no bit holds stop 69";
}

// ---------------------------------------------------------------------------
// Hand registration and lamps

TEST_F(RegSetTest, PressingAGeneralKeepsTheHandRegistrationInTheMainGeneral)
{
    CallLog log;
    RecordingFrameLink frame(log);
    General(3).stopMasks[1] = 0b0110;
    // A lit main general marks the console as the hand registration. Clicking general 3 copies
    // Stop(1,0), giving 0b1, into the main general before recalling 0b0110, which is stops 1 and
    // 2.
    organ->GeneralMain->lit = true;
    Stop(1, 0).SetState(true);

    General(3).Click();
    EXPECT_EQ(organ->GeneralMain->stopMasks[1], 0b1u) << "the console went into the GM";
    EXPECT_FALSE(organ->GeneralMain->lit);
    EXPECT_EQ(StopsOn(1), 0b0110u);
    EXPECT_TRUE(General(3).lit);

    // The GM brings the hand registration back.
    General(3).lit = false;
    // Recalling the main general brings back the captured 0b1 and lights its lamp again.
    organ->RecallGeneralMain();
    EXPECT_EQ(StopsOn(1), 0b1u);
    EXPECT_TRUE(organ->GeneralMain->lit);
}

TEST_F(RegSetTest, GeneralClearKeepsTheMainGeneralLit)
{
    organ->GeneralMain->lit = true;
    Stop(2, 2).SetState(true);
    // The clear button also captures the console into the lit main general: Stop(2,2) gives 0b100.
    // It then switches off every stop on manual 2 and leaves its own lamp dark.
    organ->GeneralClear->Click();
    EXPECT_EQ(organ->GeneralMain->stopMasks[2], 0b100u);
    EXPECT_TRUE(organ->GeneralMain->lit);
    EXPECT_EQ(StopsOn(2), 0u);
    EXPECT_FALSE(organ->GeneralClear->lit);
}

TEST_F(RegSetTest, WithoutAMainGeneralTheFirstGeneralTakesItsPart)
{
    // With no main general, general 0 takes its part. Stop(3,3) is captured there as 0b1000 before
    // general 1 recalls 0b1 on manual 3.
    organ->HasGeneralMain = false;
    organ->GeneralMain.reset();
    General(0).lit = true;
    Stop(3, 3).SetState(true);
    General(1).stopMasks[3] = 0b1;
    General(1).Click();
    EXPECT_EQ(General(0).stopMasks[3], 0b1000u);
    EXPECT_FALSE(General(0).lit);
    EXPECT_TRUE(General(1).lit);
    EXPECT_EQ(StopsOn(3), 0b1u);
}

TEST_F(RegSetTest, ACurrentGeneralPutsDivisionalLampsOutRedrawingOnlyChanges)
{
    CallLog log;
    RecordingFrameLink frame(log);
    RecordingRedrawSink sink;
    Divisional(1, 0).lit = true;
    General(1).lit = true;
    // The combination number 7 is expected to reach the frame link as SetSetzerNumber(7,true).
    General(4).combinationNumber = 7;
    General(4).Click();
    EXPECT_FALSE(Divisional(1, 0).lit);
    EXPECT_TRUE(General(4).lit);
    EXPECT_FALSE(General(1).lit);
    // Only the three lamps that changed state are redrawn: general 1 goes off, general 4 comes on
    // and divisional (1,0) goes off. Both lists are sorted so that the order of redraws does not
    // matter.
    std::vector<OrgControl*> expected{&General(1), &General(4), &Divisional(1, 0)};
    std::vector<OrgControl*> redrawn = sink.Targets(OrgRedrawKind::ButtonChanged);
    std::sort(expected.begin(), expected.end());
    std::sort(redrawn.begin(), redrawn.end());
    EXPECT_EQ(redrawn, expected);
    EXPECT_NE(std::find(log.begin(), log.end(), "SetSetzerNumber(7,true)"), log.end());
}

TEST_F(RegSetTest, FixGeneralLampsFollowTheCurrentGeneral)
{
    // The isFix general is placed among the organ's FixGenerals so that pressing an ordinary
    // general can reach its lamp.
    auto fix = std::make_unique<OrgGeneral>();
    fix->isFix = true;
    organ->FixGenerals.push_back(std::move(fix));
    OrgGeneral& fixGeneral = *organ->FixGenerals[0];
    fixGeneral.Click();
    EXPECT_TRUE(fixGeneral.lit);
    General(0).Click();
    EXPECT_FALSE(fixGeneral.lit);
    EXPECT_TRUE(General(0).lit);
}

TEST_F(RegSetTest, DivisionalLampShowsTheLastNonEmptyDivisional)
{
    // A divisional with a non-empty mask lights when pressed. Pressing an empty one lights nothing
    // and still puts out the lamp of the last one pressed.
    Divisional(1, 1).stopMasks[0] = 0b1;
    Divisional(1, 1).Click();
    EXPECT_TRUE(Divisional(1, 1).lit);
    EXPECT_FALSE(Divisional(1, 0).lit);
    Divisional(1, 0).Click(); // empty
    EXPECT_FALSE(Divisional(1, 0).lit);
    EXPECT_FALSE(Divisional(1, 1).lit);
}

// ---------------------------------------------------------------------------
// Divisional couplers

TEST_F(RegSetTest, DivisionalCouplerRecallsTheSameDivisionalOnCoupledManuals)
{
    // Engaged coupler 0 makes a press on manual 2's divisional 0 also recall manual 3's divisional
    // 0, giving 0b100. Manual 1 is left out until BiDirectionalCoupling is set.
    organ->DivisionalCouplers[0]->SetState(true);
    Divisional(1, 0).stopMasks[0] = 0b1;
    Divisional(2, 0).stopMasks[0] = 0b10;
    Divisional(3, 0).stopMasks[0] = 0b100;

    Divisional(2, 0).Click();
    EXPECT_EQ(StopsOn(2), 0b10u);
    EXPECT_EQ(StopsOn(3), 0b100u);
    EXPECT_EQ(StopsOn(1), 0u) << "not bidirectional";
    EXPECT_TRUE(Divisional(3, 0).lit);

    organ->DivisionalCouplers[0]->BiDirectionalCoupling = true;
    Divisional(2, 0).Click();
    EXPECT_EQ(StopsOn(1), 0b1u);

    // Manual 3 has no divisional 1: skipped; manual 1's (empty) follows.
    Divisional(2, 1).stopMasks[0] = 0b1000;
    Divisional(2, 1).Click();
    EXPECT_EQ(StopsOn(2), 0b1000u);
    EXPECT_EQ(StopsOn(3), 0b100u);
    EXPECT_EQ(StopsOn(1), 0u);

    // A disengaged coupler couples nothing.
    organ->DivisionalCouplers[0]->SetState(false);
    // Had the coupler still coupled, manual 1 would read 0b1 from its divisional 0; it stays 0.
    Divisional(2, 0).Click();
    EXPECT_EQ(StopsOn(2), 0b10u);
    EXPECT_EQ(StopsOn(1), 0u);
}

TEST_F(RegSetTest, StoresNeverPropagate)
{
    CallLog log;
    RecordingFrameLink frame(log);
    organ->DivisionalCouplers[0]->SetState(true);
    organ->DivisionalCouplers[0]->BiDirectionalCoupling = true;
    SetSetzerSet(true);
    Stop(2, 0).SetState(true);
    Stop(3, 0).SetState(true);
    // Under set mode a coupled press stores only into manual 2's divisional 0, giving 0b1. Manuals
    // 3 and 1 keep zero masks even though Stop(3,0) is on and the coupler is bidirectional.
    Divisional(2, 0).Click();
    EXPECT_EQ(Divisional(2, 0).stopMasks[0], 0b1u);
    EXPECT_EQ(Divisional(3, 0).stopMasks[0], 0u);
    EXPECT_EQ(Divisional(1, 0).stopMasks[0], 0u);
    EXPECT_EQ(log, CallLog{"PostMenuCommand(" + std::to_string(OrgCmd::SetzerSetOff) + ")"});
}

// ---------------------------------------------------------------------------
// Collectives

TEST_F(RegSetTest, CollectivePressFlipsAndStoresUnderSet)
{
    // Under set mode a collective press switches the collective on and stores Stop(1,1) as 0b10.
    // The organ's CollStopAdd[1] carries that mask while the collective is on.
    OrgCollective& collective = *organ->CollAdd[0];
    Stop(1, 1).SetState(true);
    SetSetzerSet(true);
    collective.Click();
    EXPECT_TRUE(collective.IsOnBit());
    EXPECT_EQ(collective.stopMasks[1], 0b10u);
    EXPECT_EQ(organ->CollStopAdd[1], 0b10u);

    // Outside set mode the press only switches it off. The stored mask stays 0b10, while
    // CollStopAdd[1] drops back to 0.
    SetSetzerSet(false);
    collective.Click();
    EXPECT_FALSE(collective.IsOnBit());
    EXPECT_EQ(collective.stopMasks[1], 0b10u);
    EXPECT_EQ(organ->CollStopAdd[1], 0u);
}

// ---------------------------------------------------------------------------
// Menus

TEST_F(RegSetTest, MenuItemsByKind)
{
    // This isFix general is never added to the organ; only its menu is queried.
    auto fix = std::make_unique<OrgGeneral>();
    fix->isFix = true;
    EXPECT_TRUE(Divisional(1, 0).ContextMenuItems().empty());
    EXPECT_TRUE(organ->SetzerGenerals[0]->ContextMenuItems().empty());
    EXPECT_EQ(General(0).ContextMenuItems().size(), 2u);
    EXPECT_EQ(organ->GeneralClear->ContextMenuItems().size(), 2u);
    const auto fixItems = fix->ContextMenuItems();
    ASSERT_EQ(fixItems.size(), 3u);
    // The third isFix item has command id 1004, the same id that OnMenuCommand takes in the
    // overwrite test.
    EXPECT_EQ(fixItems[2], std::make_pair(1004, wxString("&Overwrite registration")));
    EXPECT_EQ(OrgCollective::CollectiveMenuItems().size(), 3u);
}

using RegSetGui = CombinationOrgan;

TEST_F(RegSetGui, MenusPopUpThroughThePanel)
{
    PELMORA_REQUIRE_GUI();
    RecordingPanelLink panel;
    // A divisional has no menu items, so no popup reaches the panel. The general's two items and
    // the collective's three do reach it, with the pressed control recorded as contextControl.
    Divisional(1, 0).ShowContextMenu(nullptr);
    EXPECT_TRUE(panel.popups.empty());
    General(0).ShowContextMenu(nullptr);
    EXPECT_EQ(panel.menuItems.size(), 2u);
    EXPECT_EQ(panel.contextControl, &General(0));
    organ->CollAdd[0]->ShowContextMenu(nullptr);
    EXPECT_EQ(panel.menuItems.size(), 3u);
    EXPECT_EQ(panel.contextControl, organ->CollAdd[0].get());
}

TEST_F(RegSetTest, OverwriteAsksDefaultNoAndStoresOnYes)
{
    CallLog log;
    RecordingFrameLink frame(log);
    auto fix = std::make_unique<OrgGeneral>();
    fix->isFix = true;
    organ->FixGenerals.push_back(std::move(fix));
    OrgGeneral& fixGeneral = *organ->FixGenerals[0];
    OrgCollective& collective = *organ->CollAdd[1];
    Stop(1, 3).SetState(true);

    // Answers are used in order: No then Yes for the isFix general, then No then Yes for the
    // collective.
    TestPrompt().Answer({wxNO, wxYES, wxNO, wxYES});
    // A No answer stores nothing, and the frame link sees no call.
    fixGeneral.OnMenuCommand(1004);
    EXPECT_EQ(fixGeneral.stopMasks[1], 0u);
    EXPECT_TRUE(log.empty());
    fixGeneral.OnMenuCommand(1004);
    // A Yes answer stores the console: Stop(1,3) gives 0b1000, and the organ is marked modified
    // through SetModified(true,false).
    EXPECT_EQ(fixGeneral.stopMasks[1], 0b1000u);
    EXPECT_EQ(log.back(), "SetModified(true,false)");

    log.clear();
    collective.OnMenuCommand(1004);
    EXPECT_EQ(collective.stopMasks[1], 0u);
    EXPECT_TRUE(log.empty());
    collective.OnMenuCommand(1004);
    EXPECT_EQ(collective.stopMasks[1], 0b1000u);
    EXPECT_EQ(log.back(), "SetModified(true,false)");

    // Four questions are expected; entries 0 and 2 are the first question of each pair. Every one
    // carries a Yes/No style with No as the default and an exclamation icon.
    const auto& asked = TestPrompt().asked;
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].message, "Are you sure you want to overwrite fix registration?");
    EXPECT_EQ(asked[0].caption, "Fix general registration");
    EXPECT_EQ(asked[2].message, "Are you sure you want to overwrite registration?");
    EXPECT_EQ(asked[2].caption, "Collective registration");
    for (const AskedQuestion& q : asked) {
        EXPECT_TRUE(q.style & wxYES_NO);
        EXPECT_TRUE(q.style & wxNO_DEFAULT);
        EXPECT_TRUE(q.style & wxICON_EXCLAMATION);
    }
}

// ---------------------------------------------------------------------------
// Structure notices

StructureRef Ref(int index, int division = 0)
{
    // Builds a structure reference; division defaults to 0 for notices that need only an index.
    StructureRef ref;
    ref.index = index;
    ref.division = division;
    return ref;
}

TEST_F(RegSetTest, NoticesMoveTheMaskBits)
{
    struct Case {
        const char* what;
        uint32_t code;
        StructureRef a;
        StructureRef b;
        std::function<void(OrgRegSet&)> before;
        std::function<void(const OrgRegSet&)> check;
    };
    // Worked results for each notice. A swap of tremulants 0 and 2 turns 0b011 into 0b110.
    // Deleting tremulant 1 shifts the bits above it down, so 0b101 becomes 0b11. A move of manual
    // 1 to 2 swaps whole mask entries and leaves entry 3 alone. A swap of couplers 0 and 2 moves
    // bit 0 to bit 1, the same coupler numbering the store test shows.
    const Case cases[] = {
        {"4 swaps tremulant bits", SC_TremulantMoved, Ref(0), Ref(2),
         [](OrgRegSet& s) { s.tremulantMask = 0b011; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.tremulantMask, 0b110u); }},
        {"3 drops a tremulant", SC_TremulantDeleted, Ref(1), Ref(0),
         [](OrgRegSet& s) { s.tremulantMask = 0b101; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.tremulantMask, 0b11u); }},
        {"12 swaps manual masks", SC_ManualMoved, Ref(1), Ref(2),
         [](OrgRegSet& s) {
             s.stopMasks[1] = 1;
             s.couplerMasks[2] = 2;
             s.stopMasks[3] = 4;
         },
         [](const OrgRegSet& s) {
             EXPECT_EQ(s.stopMasks[2], 1u);
             EXPECT_EQ(s.stopMasks[1], 0u);
             EXPECT_EQ(s.couplerMasks[1], 2u);
             EXPECT_EQ(s.stopMasks[3], 4u);
         }},
        {"15 swaps ordinary coupler bits", SC_CouplerMoved, Ref(0, 1), Ref(2, 1),
         [](OrgRegSet& s) { s.couplerMasks[1] = 0b01; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.couplerMasks[1], 0b10u); }},
        {"14 drops a coupler", SC_CouplerDeleted, Ref(0, 1), Ref(0),
         [](OrgRegSet& s) { s.couplerMasks[1] = 0b110; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.couplerMasks[1], 0b11u); }},
        {"17 drops a stop", SC_StopDeleted, Ref(1, 2), Ref(0),
         [](OrgRegSet& s) { s.stopMasks[2] = 0b1101; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.stopMasks[2], 0b111u); }},
        {"17 drops stop 63", SC_StopDeleted, Ref(63, 2), Ref(0),
         [](OrgRegSet& s) { s.stopMasks[2] = (uint64_t(1) << 63) | 1; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.stopMasks[2], 1u); }},
        {"18 within a division swaps", SC_StopMoved, Ref(0, 1), Ref(1, 1),
         [](OrgRegSet& s) { s.stopMasks[1] = 0b01; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.stopMasks[1], 0b10u); }},
        {"18 to another division moves the bit", SC_StopMoved, Ref(1, 1), Ref(0, 2),
         [](OrgRegSet& s) {
             s.stopMasks[1] = 0b110;
             s.stopMasks[2] = 0b1;
         },
         [](const OrgRegSet& s) {
             EXPECT_EQ(s.stopMasks[1], 0b10u);
             EXPECT_EQ(s.stopMasks[2], 0b11u);
         }},
        {"18 pushes the top bit out", SC_StopMoved, Ref(0, 1), Ref(0, 2),
         [](OrgRegSet& s) {
             s.stopMasks[1] = 0b1;
             s.stopMasks[2] = uint64_t(1) << 63;
         },
         [](const OrgRegSet& s) {
             EXPECT_EQ(s.stopMasks[1], 0u);
             EXPECT_EQ(s.stopMasks[2], 1u);
         }},
        {"a notice past the width changes nothing", SC_StopDeleted, Ref(70, 1), Ref(0),
         [](OrgRegSet& s) { s.stopMasks[1] = 0b1; },
         [](const OrgRegSet& s) { EXPECT_EQ(s.stopMasks[1], 1u); }},
    };
    for (const Case& c : cases) {
        // Each case runs against a general, a collective and a setzer general, so all three record
        // kinds that hold seven masks are checked.
        for (OrgRegSet* set : std::initializer_list<OrgRegSet*>{&General(0), organ->CollAdd[0].get(),
                                                                organ->SetzerGenerals[0].get()}) {
            // Re-running Init with the record's own kind zeroes what the previous case left
            // behind.
            set->Init(set->kind);
            c.before(*set);
            // The registration the disposition defines moves with the masks.
            set->KeepAsDefined();
            wxString names;
            set->AsControl()->OnStructureChange(c.code, &c.a, &c.b, &names);
            SCOPED_TRACE(c.what);
            c.check(*set);
            EXPECT_EQ(set->defined.stopMasks, set->stopMasks);
            EXPECT_EQ(set->defined.couplerMasks, set->couplerMasks);
            EXPECT_EQ(set->defined.tremulantMask, set->tremulantMask);
        }
    }
}

TEST_F(RegSetTest, DivisionalNoticesConcernItsOwnDivision)
{
    OrgDivisional& d1 = Divisional(1, 0);
    OrgDivisional& d3 = Divisional(3, 0);
    wxString names;
    StructureRef a = Ref(1);
    StructureRef b = Ref(2);
    // A manual move renumbers only the divisional on a moved manual: d1 becomes manual 2, while d3
    // stays on manual 3.
    d1.OnStructureChange(SC_ManualMoved, &a, &b, &names);
    d3.OnStructureChange(SC_ManualMoved, &a, &b, &names);
    EXPECT_EQ(d1.manualIndex, 2);
    EXPECT_EQ(d3.manualIndex, 3);

    d3.stopMasks[0] = 0b111;
    d3.tremulantMask = 0b1;
    a = Ref(0);
    b = Ref(1);
    // A divisional ignores tremulant notices, so 0b1 stays put.
    d3.OnStructureChange(SC_TremulantMoved, &a, &b, &names);
    EXPECT_EQ(d3.tremulantMask, 0b1u) << "tremulant notices leave divisionals alone";
    a = Ref(1, 1);
    // The notice is for division 1 and d3 is on manual 3, so its 0b111 is untouched.
    d3.OnStructureChange(SC_StopDeleted, &a, &b, &names);
    EXPECT_EQ(d3.stopMasks[0], 0b111u) << "another division";
    a = Ref(1, 3);
    d3.OnStructureChange(SC_StopDeleted, &a, &b, &names);
    // Deleting stop 1 on d3's own division shifts bit 2 down: 0b111 becomes 0b11.
    EXPECT_EQ(d3.stopMasks[0], 0b11u);
    a = Ref(0, 3);
    b = Ref(1, 3);
    d3.stopMasks[0] = 0b01;
    d3.OnStructureChange(SC_StopMoved, &a, &b, &names);
    EXPECT_EQ(d3.stopMasks[0], 0b10u) << "a swap within the division";
    a = Ref(1, 3);
    b = Ref(0, 1);
    // Moving stop 1 out of division 3 removes its set bit, so 0b10 becomes 0.
    d3.OnStructureChange(SC_StopMoved, &a, &b, &names);
    EXPECT_EQ(d3.stopMasks[0], 0u) << "moved out";
    d3.stopMasks[0] = 0b1;
    a = Ref(0, 1);
    b = Ref(0, 3);
    // A stop moving into position 0 enters switched off, and the existing bit shifts up: 0b1
    // becomes 0b10.
    d3.OnStructureChange(SC_StopMoved, &a, &b, &names);
    EXPECT_EQ(d3.stopMasks[0], 0b10u) << "a stop moving in enters clear";
}

TEST_F(RegSetTest, NoticesStillMoveTheLayoutData)
{
    organ->NLay = 2;
    OrgGeneral general;
    // Two layouts with rows 100 and 101. Selecting layout 1 returns 1 and moves row to
    // layoutRows[1], that is 101.
    general.SetLayoutCount(2);
    general.layoutRows = {100, 101};
    general.row = 100;
    StructureRef a = Ref(0);
    StructureRef b = Ref(1);
    wxString names;
    EXPECT_EQ(general.OnStructureChange(SC_LayoutSelected, &a, &b, &names), 1);
    EXPECT_EQ(general.row, 101);
}

} // namespace
