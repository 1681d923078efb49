/*
 * Tests the register locker drawstop. While the console is locked, operating another drawstop only
 * flips its pending bit. Releasing the lock applies the pending states of MIDI-bound drawstops in
 * a fixed order, or, when unlock text is set, sends that text as MIDI instead. Logged wraps each
 * drawstop class so every SetState call is appended to the fixture's shared log. RecordingEngine
 * captures the pipes that sound, RecordingMidiOut captures sent messages, and TestPrompt records
 * error dialogs. Further tests cover how SetState writes ConsoleLocked, release with no organ, and
 * the locker's defaults and ini section in both key forms.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine_doubles;

using SetStateLog = std::vector<std::string>;

// A drawstop of any class that logs its SetState calls by name.
template <class Base>
class Logged : public Base {
public:
    // Sets the wrapped drawstop's name and MIDI key; a key of 0 leaves it unbound, which is what
    // separates S2 from the other stops on release.
    Logged(SetStateLog& log, const char* tag, int key) : log_(&log)
    {
        this->name = tag;
        this->midiKey = static_cast<int16_t>(key);
    }
    bool SetState(bool on) override
    {
        // Each entry is the name followed by "+" or "-", for example "S1+", and it is logged
        // before the base class runs.
        log_->push_back(std::string(this->name.utf8_str()) + (on ? "+" : "-"));
        return Base::SetState(on);
    }

private:
    SetStateLog* log_;
};

// Manuals 1 and 2 with a stop bound to MIDI and one that is not; one coupler
// on manual 2; a tremulant, a divisional coupler, the bass and discant couplers.
// Stop "S1" has one pipe, so drawing it sounds at once.
class LockerTest : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        organ->FirstManual = 1;
        organ->LastManual = 2;
        for (int m = 1; m <= 2; ++m)
            organ->Manuals[m].manualIndex = static_cast<int16_t>(m);
        auto s1 = std::make_unique<Logged<OrgStop>>(log, "S1", 10);
        s1->manualIndex = 1;
        // One logical and accessible pipe plus test samples give S1 exactly one pipe, so the
        // release test can expect a single pipe event with pipe 0.
        s1->NumberOfLogicalPipes = 1;
        s1->SinglePipe = true;
        s1->NumberOfAccessiblePipes = 1;
        voice_log::AddTestSamples(*organ, *s1);
        stop = s1.get();
        organ->Manuals[1].stops.push_back(std::move(s1));
        // Key 0 leaves S2 without a MIDI binding, so release must not apply its pending state.
        auto s2 = std::make_unique<Logged<OrgStop>>(log, "S2", 0);
        s2->manualIndex = 1;
        unbound = s2.get();
        organ->Manuals[1].stops.push_back(std::move(s2));
        auto c = std::make_unique<Logged<OrgCoupler>>(log, "C", 11);
        c->manualIndex = 2;
        c->destinationManual = 1;
        organ->Manuals[2].couplers.push_back(std::move(c));
        auto s3 = std::make_unique<Logged<OrgStop>>(log, "S3", 12);
        s3->manualIndex = 2;
        organ->Manuals[2].stops.push_back(std::move(s3));
        organ->Tremulants.push_back(std::make_unique<Logged<OrgTremulant>>(log, "T", 13));
        organ->DivisionalCouplers.push_back(
            std::make_unique<Logged<OrgDivisionalCoupler>>(log, "D", 14));
        organ->BassCoupler = std::make_unique<Logged<OrgCoupler>>(log, "B", 15);
        organ->BassCoupler->couplerFlags = OrgCoupler::FlagBass;
        organ->DiscantCoupler = std::make_unique<Logged<OrgCoupler>>(log, "K", 16);
        organ->DiscantCoupler->couplerFlags = OrgCoupler::FlagDiscant;
        // A fresh locker starts unlocked, so each test locks it explicitly with Operate or
        // SetState.
        organ->Locker = std::make_unique<OrgLocker>();
    }
    OrgLocker& Locker() { return *organ->Locker; }
    // Every drawstop but the locker operated once, as clicks or MIDI would.
    void OperateAll()
    {
        for (int m = 1; m <= 2; ++m) {
            for (auto& s : organ->Manuals[m].stops)
                s->Operate();
            for (auto& c : organ->Manuals[m].couplers)
                c->Operate();
        }
        organ->Tremulants[0]->Operate();
        organ->DivisionalCouplers[0]->Operate();
        organ->BassCoupler->Operate();
        organ->DiscantCoupler->Operate();
    }

    SetStateLog log;
    OrgStop* stop = nullptr;
    OrgStop* unbound = nullptr;
    RecordingEngine engine;
    RecordingMidiOut midi;
};

TEST_F(LockerTest, LockedTriggersOnlyFlipThePendingBit)
{
    // Once locked, each Operate only toggles the pending bit, so neither SetState, the on bit nor
    // the engine is reached, however many times it runs.
    Locker().Operate();
    ASSERT_TRUE(ConsoleLocked);
    stop->Operate();
    stop->Operate();
    stop->Operate();
    EXPECT_FALSE(stop->IsOnBit());
    EXPECT_TRUE(engine.Pipes().empty()) << "the stop stays silent";
    EXPECT_TRUE(log.empty());
}

TEST_F(LockerTest, ReleaseAppliesPendingStatesOfMidiBoundDrawstopsInOrder)
{
    Locker().Operate();
    // Each drawstop toggles once, leaving every pending bit set; nothing may be logged before the
    // release.
    OperateAll();
    ASSERT_TRUE(log.empty());
    Locker().Operate();
    EXPECT_FALSE(ConsoleLocked);
    EXPECT_FALSE(Locker().IsOnBit());
    // Release order: the stops S1 and S3, then coupler C, the tremulant, the divisional coupler,
    // and the bass and discant couplers; S2 is skipped because its key is 0.
    const SetStateLog expected = {"S1+", "S3+", "C+", "T+", "D+", "B+", "K+"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(stop->IsOnBit());
    EXPECT_FALSE(unbound->IsOnBit()) << "no MIDI key: left as it was";
    ASSERT_EQ(engine.Pipes().size(), 1u) << "the one-pipe stop sounds once drawn";
    EXPECT_EQ(engine.Pipes()[0].pipe, 0);
    EXPECT_GT(engine.Pipes()[0].velocity, 0);
}

TEST_F(LockerTest, UnlockTextIsSentInsteadOfApplyingPendingStates)
{
    // The three hex bytes form one MIDI message; release sends it and applies no pending state, so
    // S1 stays off and no prompt appears.
    Locker().unlockText = "B0 07 64";
    Locker().Operate();
    OperateAll();
    Locker().Operate();
    EXPECT_EQ(midi.Sent(), std::vector<MidiMessage>({{0xB0, 0x07, 0x64}}));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(stop->IsOnBit());
    EXPECT_FALSE(ConsoleLocked);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(LockerTest, RejectedUnlockTextShowsTheErrorAndUnlocksAllTheSame)
{
    // "XY" fails to parse: the error goes to the prompt, nothing is sent, and the console is still
    // unlocked.
    Locker().unlockText = "B0 XY";
    Locker().Operate();
    Locker().Operate();
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "Not a valid hexa number: 'XY'");
    EXPECT_TRUE(midi.Sent().empty());
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
    EXPECT_FALSE(ConsoleLocked);
    EXPECT_FALSE(Locker().IsOnBit());
}

TEST_F(LockerTest, SetStateAlwaysRewritesConsoleLocked)
{
    // The return value tracks the locker's own previous state, not ConsoleLocked: false from off,
    // false on the first set, true on the second, while ConsoleLocked always takes the argument.
    ConsoleLocked = true;
    EXPECT_FALSE(Locker().SetState(false));
    EXPECT_FALSE(ConsoleLocked);
    EXPECT_FALSE(Locker().SetState(true));
    EXPECT_TRUE(ConsoleLocked);
    EXPECT_TRUE(Locker().SetState(true));
    EXPECT_TRUE(ConsoleLocked);
    EXPECT_NE(Locker().state & OrgDrawstop::StatePending, 0);
}

TEST_F(LockerTest, ReleaseWithoutAnOrganAppliesNothing)
{
    Locker().SetState(true);
    // With no organ, release still clears ConsoleLocked but applies nothing; theOrgan is restored
    // before the log check.
    theOrgan = nullptr;
    EXPECT_TRUE(Locker().SetState(false));
    EXPECT_FALSE(ConsoleLocked);
    theOrgan = organ.get();
    EXPECT_TRUE(log.empty());
}

TEST_F(LockerTest, DefaultsAndSection)
{
    // Mode 0 writes long keys and mode 1 short ones, so the unlock text lands under UnlockStr or
    // UlStr.
    organ->DispDrawstopCols = 4;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        DispKeyMode = mode;
        OrgLocker locker;
        locker.SetDefaultName();
        EXPECT_EQ(locker.name, "Reg.Locker");
        EXPECT_FALSE(locker.displayed);
        EXPECT_EQ(locker.midiKey, 0);
        EXPECT_EQ(locker.midiType, 0);

        OrgIniFile ini;
        OrgIniValues values;
        values.file = &ini;
        locker.WriteDefinition(values, "Locker");
        EXPECT_FALSE(ini.HasKey("Locker", DispKey(DK_UnlockStr))) << "only when not empty";
        locker.unlockText = "F0 7F 7F 06 02 F7";
        locker.WriteDefinition(values, "Locker");
        EXPECT_EQ(ini.GetValue("Locker", mode == 0 ? "UnlockStr" : "UlStr"), "F0 7F 7F 06 02 F7");
        // Reading the section back into a fresh locker restores the text and the default name
        // without an error.
        OrgLocker read;
        read.ReadDefinition(values, "Locker");
        EXPECT_TRUE(values.errorText.empty());
        EXPECT_EQ(read.unlockText, "F0 7F 7F 06 02 F7");
        EXPECT_EQ(read.name, "Reg.Locker");
    }
}

} // namespace
