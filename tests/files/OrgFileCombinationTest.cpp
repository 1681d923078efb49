// The organ model's combination and crescendo operations: Setzer numbering,
// main registration and general clear, collective masks, crescendo steps,
// "Cresc SET" and tuning.
#include "combination/CombinationTestSupport.h"
#include "combination/OrgCombinationHooks.h"
#include "files/OrgFile.h"
#include "files/OrgTune.h"
#include "model/SostenutoCpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace combination_doubles;

namespace {

// An organ with `generals` generals, Setzer generals up to `setzerCount`
// and, when asked, a main-registration general, numbered as the definition
// reader numbers them.
class SetzerNumbering : public ::testing::Test {
protected:
    // Numbers the organ the way the test expects the definition reader to. With a main general,
    // number 0 is kept for it and the offset is 1. The generals follow, then Setzer generals fill
    // up to `setzerCount`. For example, Build(true, 40, 512) gives generals 1..40 and 472 Setzer
    // generals numbered 41..512.
    void Build(bool generalMain, int generals, int setzerCount)
    {
        organ = std::make_unique<OrgFile>();
        // A test may call Build twice, so the global must follow the newest organ; the assignment
        // above has already destroyed the previous one.
        theOrgan = organ.get();
        organ->FirstManual = 1;
        organ->LastManual = 1;
        organ->HasGeneralMain = generalMain;
        organ->SetzerOffset = generalMain ? 1 : 0;
        organ->SetzerCount = static_cast<int16_t>(setzerCount);
        if (generalMain)
            organ->GeneralMain = std::make_unique<OrgGeneral>();
        for (int i = 0; i < generals; ++i) {
            organ->Generals.push_back(std::make_unique<OrgGeneral>());
            organ->Generals.back()->combinationNumber = organ->SetzerOffset + i;
        }
        organ->NumberOfGenerals = static_cast<int16_t>(generals);
        // The clamp keeps the Setzer general count at zero rather than negative when there are
        // more generals than `setzerCount`.
        organ->SetzerGeneralCount = static_cast<int16_t>(std::max(0, setzerCount - generals));
        for (int j = 0; j < organ->SetzerGeneralCount; ++j) {
            organ->SetzerGenerals.push_back(std::make_unique<OrgFrameGeneral>());
            organ->SetzerGenerals.back()->number = 100 + j;
            organ->SetzerGenerals.back()->combinationNumber = organ->SetzerOffset + generals + j;
        }
    }
    void TearDown() override
    {
        // The global is cleared before the organ is destroyed, so no later code sees a pointer to
        // a freed organ.
        theOrgan = nullptr;
        organ.reset();
    }

    std::unique_ptr<OrgFile> organ;
};

TEST_F(SetzerNumbering, NumbersMapToTheMainRegistrationGeneralsAndSetzerGenerals)
{
    Build(true, 40, 512);
    EXPECT_EQ(organ->Generals[0]->combinationNumber, 1);
    EXPECT_EQ(organ->Generals[39]->combinationNumber, 40);
    EXPECT_EQ(organ->SetzerGenerals[0]->combinationNumber, 41);

    EXPECT_EQ(organ->GetCombination(0), organ->GeneralMain.get());
    EXPECT_EQ(organ->GetCombination(1), organ->Generals[0].get());
    EXPECT_EQ(organ->GetCombination(40), organ->Generals[39].get());
    EXPECT_EQ(organ->GetCombination(41), organ->SetzerGenerals[0].get());
    // 512 is the highest number Build assigns (41 + 471), so 513 is the first number with no
    // combination.
    EXPECT_EQ(organ->GetCombination(512), organ->SetzerGenerals.back().get());
    EXPECT_EQ(organ->GetCombination(513), nullptr);

    CallLog log;
    RecordingFrameLink frame(log);
    // The recalled general shows its number last (a lit main general first
    // takes the hand registration).
    for (int n : {0, 1, 41}) {
        organ->SelectCombination(n);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "SetSetzerNumber(" + std::to_string(n) + ",true)");
    }
    log.clear();
    // Selecting a number with no combination must leave the frame untouched, which the empty log
    // checks.
    organ->SelectCombination(513);
    EXPECT_TRUE(log.empty()) << "nothing beyond the last Setzer general";
}

TEST_F(SetzerNumbering, WithoutMainGeneralAndGeneralsTheFirstSetzerGeneralIsMain)
{
    // With offset 0 and no generals, the 65 Setzer generals take numbers 0..64, so number 0 is
    // both the first Setzer general and the main registration.
    Build(false, 0, 65);
    EXPECT_EQ(organ->GetGeneralMain(), organ->SetzerGenerals[0].get());
    EXPECT_EQ(organ->GetCombination(0), organ->SetzerGenerals[0].get());
    EXPECT_EQ(organ->GetCombination(65), nullptr);
    CallLog log;
    RecordingFrameLink frame(log);
    organ->SelectCombination(0);
    organ->RecallGeneralMain();
    EXPECT_EQ(log, (CallLog{"SetSetzerNumber(0,true)", "SetSetzerNumber(0,true)"}));

    // With three generals and offset 0, the generals take 0..2 and the first Setzer general moves
    // to 3.
    Build(false, 3, 65);
    EXPECT_EQ(organ->GetGeneralMain(), organ->Generals[0].get());
    EXPECT_EQ(organ->GetCombination(0), organ->Generals[0].get());
    EXPECT_EQ(organ->GetCombination(3), organ->SetzerGenerals[0].get());
}

using OrganOperations = CombinationOrgan;

// Without a general-clear general, clearing turns off stops, manual couplers and tremulants only.
// Divisional, bass and discant couplers, the sostenuto and the crescendo position must survive.
TEST_F(OrganOperations, GeneralClearWithoutAGeneralClearGeneral)
{
    organ->HasGeneralClear = false;
    organ->Sostenuto = std::make_unique<SostenutoCpl>();
    for (int m = 1; m <= 3; ++m) {
        for (auto& stop : organ->Manuals[m].stops)
            stop->SetState(true);
        for (auto& coupler : organ->Manuals[m].couplers)
            coupler->SetState(true);
    }
    for (auto& tremulant : organ->Tremulants)
        tremulant->SetState(true);
    organ->DivisionalCouplers[0]->SetState(true);
    organ->BassCoupler->SetState(true);
    organ->DiscantCoupler->SetState(true);
    organ->Sostenuto->SetState(true);
    organ->Crescendo.value = 7;

    organ->RecallGeneralClear();
    for (int m = 1; m <= 3; ++m) {
        for (auto& stop : organ->Manuals[m].stops)
            EXPECT_FALSE(stop->IsOnBit());
        for (auto& coupler : organ->Manuals[m].couplers)
            EXPECT_FALSE(coupler->IsOnBit()) << "coupler " << coupler->number;
    }
    for (auto& tremulant : organ->Tremulants)
        EXPECT_FALSE(tremulant->IsOnBit());
    EXPECT_TRUE(organ->DivisionalCouplers[0]->IsOnBit());
    EXPECT_TRUE(organ->BassCoupler->IsOnBit());
    EXPECT_TRUE(organ->DiscantCoupler->IsOnBit());
    EXPECT_TRUE(organ->Sostenuto->IsOnBit());
    EXPECT_EQ(organ->Crescendo.value, 7);
}

TEST_F(OrganOperations, GeneralClearRecallsTheGeneralClearGeneral)
{
    // The general's mask for manual 2 holds only bit 0. After the recall, the manual's sounding
    // stops equal that mask: stop 0 is turned on and stop 3 is turned off.
    organ->GeneralClear->stopMasks[2] = 0b1;
    Stop(2, 3).SetState(true);
    organ->RecallGeneralClear();
    EXPECT_EQ(StopsOn(2), 0b1u);
}

TEST_F(OrganOperations, CollectiveMasksFollowTheEngagedCollectives)
{
    OrgCollective& a = *organ->CollAdd[0];
    OrgCollective& b = *organ->CollAdd[1];
    // Masks of engaged add collectives are ORed per manual, so bits 3 and 5 together are expected
    // below.
    a.stopMasks[1] = 1u << 3;
    b.stopMasks[1] = 1u << 5;
    b.tremulantMask = 0b10;
    b.bassCoupler = true;
    a.SetState(true);
    b.SetState(true);
    // A subtracting collective is appended already engaged; its coupler mask must land in
    // CollCouplerSub and not in the add side.
    auto sub = std::make_unique<OrgCollective>();
    sub->couplerMasks[2] = 0b1;
    sub->SetState(true);
    organ->CollSub.push_back(std::move(sub));

    organ->UpdateCollectives();
    EXPECT_EQ(organ->CollStopAdd[1], (1u << 3) | (1u << 5));
    EXPECT_EQ(organ->CollTremulantAdd, 0b10u);
    EXPECT_TRUE(organ->CollBassAdd);
    EXPECT_EQ(organ->CollCouplerSub[2], 0b1u);
    EXPECT_EQ(organ->CollStopSub[1], 0u);

    // Disengaging b must withdraw everything it contributed: its stop bit, its tremulant bit and
    // the bass coupler.
    b.SetState(false);
    organ->UpdateCollectives();
    EXPECT_EQ(organ->CollStopAdd[1], 1u << 3);
    EXPECT_EQ(organ->CollTremulantAdd, 0u);
    EXPECT_FALSE(organ->CollBassAdd);
}

TEST_F(OrganOperations, UpdateCollectivesReevaluatesSoundingAndClearsThePendingCrescendo)
{
    organ->CrescendoApplyPending = true;
    Stop(1, 0).crescendoMask = 1u << 2; // step 3
    // At step 3 the stop's crescendo bit is reached, so the update must make it sound even though
    // it is not drawn.
    organ->Crescendo.value = 3;
    organ->UpdateCollectives();
    EXPECT_FALSE(organ->CrescendoApplyPending);
    EXPECT_TRUE(Stop(1, 0).state & OrgDrawstop::StateSounding);

    // Position 0 reaches no crescendo step, so the same stop must stop sounding.
    organ->Crescendo.value = 0;
    organ->CrescendoApplyPending = true;
    organ->UpdateAllSounding();
    EXPECT_FALSE(organ->CrescendoApplyPending);
    EXPECT_FALSE(Stop(1, 0).state & OrgDrawstop::StateSounding);
}

TEST_F(OrganOperations, StepCrescendoMovesWithinItsRange)
{
    std::vector<std::string> inputs;
    CombinationHooks().setInputValue = [&](int input, int value, bool post) {
        inputs.push_back(std::to_string(input) + "," + std::to_string(value) + "," +
                         (post ? "post" : "no post"));
    };
    // The crescendo stays within 0..32. A move that changes the position posts four times the new
    // step (3 → 12, 32 → 128). A move clamped to the position it started from posts nothing.
    const struct {
        int from;
        int delta;
        int to;
        const char* input;
    } cases[] = {
        {30, 5, 32, "0,128,post"}, {32, 1, 32, nullptr}, {0, -1, 0, nullptr},
        {5, -2, 3, "0,12,post"},   {1, -9, 0, "0,0,post"},
    };
    for (const auto& c : cases) {
        inputs.clear();
        organ->Crescendo.value = c.from;
        organ->StepCrescendo(c.delta);
        EXPECT_EQ(organ->Crescendo.value, c.to) << c.from << " by " << c.delta;
        if (c.input)
            EXPECT_EQ(inputs, std::vector<std::string>{c.input}) << c.from << " by " << c.delta;
        else
            EXPECT_TRUE(inputs.empty()) << c.from << " by " << c.delta;
    }
}

// Builds a mask where step s is bit s-1; for example, Steps(6, 7) sets bits 5 and 6.
uint32_t Steps(int first, int last)
{
    uint32_t mask = 0;
    for (int s = first; s <= last; ++s)
        mask |= 1u << (s - 1);
    return mask;
}

// Storing at step n makes every sounding element present from n upward and every silent element
// absent up to n. At step 5, 10..32 grows to 5..32 and 1..7 shrinks to 6..7.
TEST_F(OrganOperations, CrescendoSetStoresTheRegistrationIntoTheCurrentStep)
{
    int repaints = 0;
    CombinationHooks().repaintCrescendoDialog = [&] { ++repaints; };
    OrgStop& on = Stop(1, 0);
    OrgStop& off = Stop(1, 1);
    on.SetState(true);
    on.crescendoMask = Steps(10, 32);
    off.crescendoMask = Steps(1, 7);
    Tremulant(0).SetState(true);

    organ->Crescendo.value = 0;
    // Position 0 is no step, so nothing may be stored or repainted.
    EXPECT_FALSE(organ->CrescendoSet());
    EXPECT_EQ(on.crescendoMask, Steps(10, 32));
    EXPECT_EQ(repaints, 0);

    organ->Crescendo.value = 5;
    organ->CrescendoApplyPending = true;
    EXPECT_TRUE(organ->CrescendoSet());
    EXPECT_EQ(on.crescendoMask, Steps(5, 32));
    EXPECT_EQ(off.crescendoMask, Steps(6, 7));
    EXPECT_EQ(Tremulant(0).crescendoMask, Steps(5, 32));
    EXPECT_FALSE(organ->CrescendoApplyPending);
    EXPECT_EQ(repaints, 1);
}

// Each pipe takes the cents of its MIDI note's pitch class, counted from the manual's first note.
TEST_F(OrganOperations, ApplyTuningGoesByPitchClass)
{
    OrgTune tune;
    for (int d = 0; d < 12; ++d)
        tune.cents[d] = d * 3 - 10;
    // Note 36 is pitch class 0 and note 37 is class 1. So manual 1 pipe 12 wraps back to cents[0],
    // and manual 2 starts at cents[1].
    organ->Manuals[1].firstMidiNote = 36;
    organ->Manuals[2].firstMidiNote = 37;
    Stop(1, 0).NumberOfLogicalPipes = 13;
    // The value 77 only marks entries the tuning must overwrite.
    Stop(1, 0).PipePitch.assign(13, 77);
    Stop(2, 0).NumberOfLogicalPipes = 2;
    Stop(2, 0).PipePitch.assign(2, 77);
    Stop(1, 1).PipePitch.assign(3, 77); // a table longer than the stop's pipes
    organ->ApplyTuning(tune);
    // The tuning is each pipe's own pitch deviation, which voices play.
    ASSERT_EQ(Stop(1, 0).PipePitch.size(), 13u);
    EXPECT_EQ(Stop(1, 0).PipePitch[0], tune.cents[0]);
    EXPECT_EQ(Stop(1, 0).PipePitch[1], tune.cents[1]);
    EXPECT_EQ(Stop(1, 0).PipePitch[12], tune.cents[0]);
    EXPECT_EQ(Stop(2, 0).PipePitch[0], tune.cents[1]);
    EXPECT_EQ(Stop(2, 0).PipePitch[1], tune.cents[2]);
    EXPECT_EQ(Stop(1, 1).PipePitch, std::vector<int16_t>(3, 77)) << "a stop without pipes";
}

} // namespace
