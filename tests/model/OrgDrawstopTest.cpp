// Drawstop state: the console lock, SetState with the reversible pistons, the
// effective state with the crescendo, the sounding state, crescendo edits and
// the MIDI match.
#include "model/ControlTestSupport.h"
#include "model/OrgDrawstop.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using OrgDrawstopTest = OrganTest;

// Builds a mask with bit s - 1 for each step number s: Steps({1, 32}) is 0x80000001.
uint32_t Steps(std::initializer_list<int> steps)
{
    uint32_t mask = 0;
    for (int s : steps)
        mask |= 1u << (s - 1);
    return mask;
}

// Covers both ends: StepRange(3, 4) sets bits 2 and 3, 0b1100.
uint32_t StepRange(int from, int to)
{
    uint32_t mask = 0;
    for (int s = from; s <= to; ++s)
        mask |= 1u << (s - 1);
    return mask;
}

// The pending bit holds the requested state, which can differ from the on bit while the console is
// locked.
bool Pending(const OrgDrawstop& d)
{
    return (d.state & OrgDrawstop::StatePending) != 0;
}

// While locked, Operate toggles only the pending bit. The on and sounding bits stay as they were,
// and no redraw is posted. Two calls return the state to exactly Loaded.
TEST_F(OrgDrawstopTest, LockedOperateFlipsOnlyThePendingBit)
{
    OrgDrawstop d;
    ConsoleLocked = true;
    d.Operate();
    EXPECT_FALSE(d.IsOnBit());
    EXPECT_TRUE(Pending(d));
    EXPECT_EQ(d.state & OrgDrawstop::StateSounding, 0);
    d.Operate();
    EXPECT_FALSE(Pending(d));
    EXPECT_EQ(d.state, OrgDrawstop::StateLoaded);
    EXPECT_TRUE(sink.posted.empty());
}

// Unlocked, each Operate toggles the on bit and the pending bit together. The first call posts one
// redraw naming this drawstop.
TEST_F(OrgDrawstopTest, UnlockedOperateSwitchesAndPostsOneRedraw)
{
    OrgDrawstop d;
    d.Operate();
    EXPECT_TRUE(d.IsOnBit());
    EXPECT_TRUE(Pending(d));
    EXPECT_EQ(sink.Deliver(), std::vector<OrgControl*>{&d});
    d.Operate();
    EXPECT_FALSE(d.IsOnBit());
    EXPECT_FALSE(Pending(d));
    EXPECT_EQ(sink.posted.size(), 1u);
}

// SetState(true) on a drawstop already on returns true, the previous state, and brings pending
// into line. It posts nothing and leaves the reversible piston unredrawn and unlit.
TEST_F(OrgDrawstopTest, SetStateToTheSameStatePostsNothingButSetsPending)
{
    OrgDrawstop d;
    pistons.emplace_back(&d);
    d.state = OrgDrawstop::StateLoaded | OrgDrawstop::StateOn; // on, pending clear
    EXPECT_TRUE(d.SetState(true));
    EXPECT_TRUE(Pending(d));
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_EQ(pistons[0].redraws, 0);
    EXPECT_FALSE(pistons[0].lit);
}

// The return value is the previous on bit. Only the two calls that change it post a redraw.
TEST_F(OrgDrawstopTest, SetStateReturnsThePreviousState)
{
    OrgDrawstop d;
    EXPECT_FALSE(d.SetState(true));
    EXPECT_TRUE(d.SetState(false));
    EXPECT_FALSE(d.SetState(false));
    EXPECT_EQ(sink.posted.size(), 2u);
}

// Locked, SetState still sets the on bit but leaves pending clear, the opposite of Operate, which
// moves only pending.
TEST_F(OrgDrawstopTest, SetStateWhileLockedKeepsPending)
{
    OrgDrawstop d;
    ConsoleLocked = true;
    d.SetState(true);
    EXPECT_TRUE(d.IsOnBit());
    EXPECT_FALSE(Pending(d));
}

// Every change of a target's state redraws its reversible piston once. After on then off, the
// inverted drawstop's piston has 2 redraws and is lit, because the drawstop is now off.
TEST_F(OrgDrawstopTest, ReversiblePistonsFollowTheirTarget)
{
    OrgDrawstop inverted;
    inverted.invertedDisplay = true;
    OrgDrawstop plain;
    OrgDrawstop other;
    pistons.emplace_back(&inverted);
    pistons.emplace_back(&plain);
    pistons.emplace_back(&other);
    // The third piston is lit by hand. Its target never changes, so it keeps that and gets no
    // redraw.
    pistons[2].lit = true;

    inverted.SetState(true);
    inverted.SetState(false);
    // Inverted display: lit while the drawstop is off.
    EXPECT_TRUE(pistons[0].lit);
    EXPECT_EQ(pistons[0].redraws, 2);

    plain.SetState(true);
    EXPECT_TRUE(pistons[1].lit);
    EXPECT_EQ(pistons[1].redraws, 1);

    EXPECT_TRUE(pistons[2].lit); // other targets untouched
    EXPECT_EQ(pistons[2].redraws, 0);
}

// With no organ loaded, IsOn reads only the on bit, and a full crescendo mask adds nothing.
TEST(OrgDrawstopNoOrganTest, IsOnIsTheOnBit)
{
    OrgDrawstop d;
    d.crescendoMask = 0xFFFFFFFFu;
    EXPECT_FALSE(d.IsOn());
    d.state |= OrgDrawstop::StateOn;
    EXPECT_TRUE(d.IsOn());
}

// The organ's step 40 counts as step 32 for membership. An edit given step 40, or -1 while the
// current step is 40, is outside 1..32 and leaves the mask as it was.
TEST_F(OrgDrawstopTest, IsOnFollowsTheCrescendo)
{
    OrgDrawstop d;
    d.crescendoMask = Steps({32});
    SetCrescendo(*organ, 40); // above 32 reads as step 32
    EXPECT_TRUE(d.IsOn());
    EXPECT_TRUE(d.IsInCrescendoStep(-1));
    d.SetCrescendoStep(true, 40);
    EXPECT_EQ(d.crescendoMask, Steps({32}));
    d.SetCrescendoStep(false, -1); // the current step is 40: outside 1..32
    EXPECT_EQ(d.crescendoMask, Steps({32}));

    // With the crescendo out, only the on bit decides.
    organ->CrescendoOut = true;
    EXPECT_FALSE(d.IsOn());
    d.state |= OrgDrawstop::StateOn;
    EXPECT_TRUE(d.IsOn());

    organ->CrescendoOut = false;
    d.state &= ~OrgDrawstop::StateOn;
    SetCrescendo(*organ, 0); // at rest
    EXPECT_FALSE(d.IsOn());
}

// Counts SetSounding calls. UpdateSounding computes the effective state and calls SetSounding only
// when that differs from the sounding bit. Each such change posts one redraw.
TEST_F(OrgDrawstopTest, UpdateSoundingPostsOnlyOnAChange)
{
    class Recording : public OrgDrawstop {
    public:
        void SetSounding(bool sounding) override
        {
            ++calls;
            OrgDrawstop::SetSounding(sounding);
        }
        int calls = 0;
    } d;
    d.crescendoMask = Steps({3});
    d.UpdateSounding(); // off, crescendo at rest: silent already
    EXPECT_EQ(d.calls, 0);
    EXPECT_TRUE(sink.posted.empty());

    SetCrescendo(*organ, 3);
    d.UpdateSounding();
    EXPECT_EQ(d.calls, 1);
    EXPECT_NE(d.state & OrgDrawstop::StateSounding, 0);
    EXPECT_EQ(sink.posted.size(), 1u);

    d.UpdateSounding();
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(sink.posted.size(), 1u);

    organ->CrescendoOut = true; // the crescendo no longer counts
    d.UpdateSounding();
    EXPECT_EQ(d.state & OrgDrawstop::StateSounding, 0);
    EXPECT_EQ(sink.posted.size(), 2u);
}

// Rising on sets bits from the step upward until it meets a set step or passes 32: {9,10} with 5
// becomes 5..10. Rising off clears bits from the step downward until an unset one: 3..9 off at 5
// becomes 6..9. Falling is the mirror: on fills downward, {1,2} with 5 becomes 1..5, and off
// clears upward, 3..9 becomes 3..4. A step already in the requested state changes nothing.
TEST_F(OrgDrawstopTest, CrescendoEdits)
{
    enum Edit { Rising, Falling, Single };
    const struct {
        const char* what;
        Edit edit;
        bool on;
        int step;
        int current;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {"rising on", Rising, true, 5, 0, Steps({9, 10}), StepRange(5, 10)},
        {"rising on to the end", Rising, true, 30, 0, 0, StepRange(30, 32)},
        {"rising off", Rising, false, 5, 0, StepRange(3, 9), StepRange(6, 9)},
        {"rising already on", Rising, true, 5, 0, Steps({5}), Steps({5})},
        {"falling on", Falling, true, 5, 0, Steps({1, 2}), StepRange(1, 5)},
        {"falling off", Falling, false, 5, 0, StepRange(3, 9), StepRange(3, 4)},
        {"falling already off", Falling, false, 5, 0, Steps({4}), Steps({4})},
        {"rising current step", Rising, true, -1, 31, 0, StepRange(31, 32)},
        {"falling current step", Falling, true, -1, 2, 0, StepRange(1, 2)},
        {"rising step 0", Rising, true, 0, 0, 0, 0},
        {"rising step 33", Rising, true, 33, 0, 0, 0},
        {"falling step 33", Falling, true, 33, 0, 0, 0},
        {"current step at rest", Rising, true, -1, 0, 0, 0},
        {"single on", Single, true, 7, 0, 0, Steps({7})},
        {"single off", Single, false, 7, 0, Steps({6, 7}), Steps({6})},
        {"single current", Single, true, -1, 12, 0, Steps({12})},
        {"single step 0", Single, true, 0, 0, 0, 0},
        {"single step 33", Single, true, 33, 0, 0, 0},
    };
    // Step -1 means the organ's current step. Steps 0 and 33, and -1 while the crescendo is at
    // rest, leave the mask untouched. Single edits change just one bit.
    for (const auto& t : cases) {
        // Only the -1 cases read the crescendo position, but it is set for every case so nothing
        // carries over.
        SetCrescendo(*organ, t.current);
        OrgDrawstop d;
        d.crescendoMask = t.before;
        switch (t.edit) {
        case Rising:
            d.SetCrescendoRising(t.on, t.step);
            break;
        case Falling:
            d.SetCrescendoFalling(t.on, t.step);
            break;
        case Single:
            d.SetCrescendoStep(t.on, t.step);
            break;
        }
        EXPECT_EQ(d.crescendoMask, t.after) << t.what;
    }
}

// Steps above 32 count as 32, so 100 matches bit 31. Step 0 and -1 (at rest) never match.
TEST_F(OrgDrawstopTest, CrescendoMembership)
{
    OrgDrawstop d;
    d.crescendoMask = Steps({1, 32});
    EXPECT_TRUE(d.IsInCrescendoStep(1));
    EXPECT_FALSE(d.IsInCrescendoStep(2));
    EXPECT_TRUE(d.IsInCrescendoStep(32));
    EXPECT_TRUE(d.IsInCrescendoStep(100));
    EXPECT_FALSE(d.IsInCrescendoStep(0));
    EXPECT_FALSE(d.IsInCrescendoStep(-1)); // crescendo at rest
}

// A message matches only when it would change the state held in the pending bit. For 0xC0 with two
// numbers, key turns on and key2 turns off, and key2 255 makes the one number a toggle. For a note
// with one number, a value above 0 means on and 0 means off. With two numbers only a nonzero value
// counts. midiInvert makes value 0 the active one. Type 0 matches nothing.
TEST_F(OrgDrawstopTest, MatchesMidi)
{
    const struct {
        const char* what;
        uint16_t type;
        int16_t key, key2;
        bool invert;
        bool pending;
        int number, value;
        bool matches;
    } cases[] = {
        // Program change, two numbers.
        {"pc on-number while off", 0xC0, 5, 6, false, false, 5, -1, true},
        {"pc off-number while off", 0xC0, 5, 6, false, false, 6, -1, false},
        {"pc off-number while on", 0xC0, 5, 6, false, true, 6, -1, true},
        {"pc on-number while on", 0xC0, 5, 6, false, true, 5, -1, false},
        // Program change, one number: toggles.
        {"pc single while off", 0xC0, 5, 255, false, false, 5, -1, true},
        {"pc single while on", 0xC0, 5, 255, false, true, 5, -1, true},
        {"pc other number", 0xC0, 5, 255, false, false, 7, -1, false},
        {"pc on a note drawstop", 0x90, 5, 255, false, false, 5, -1, false},
        // Note, one number: follows the key.
        {"note on while off", 0x90, 36, 255, false, false, 36, 100, true},
        {"note off while off", 0x90, 36, 255, false, false, 36, 0, false},
        {"note off while on", 0x90, 36, 255, false, true, 36, 0, true},
        {"note on while on", 0x90, 36, 255, false, true, 36, 100, false},
        {"other note", 0x90, 36, 255, false, false, 37, 100, false},
        // Two numbers: active messages only.
        {"first number while off", 0xB0, 20, 21, false, false, 20, 127, true},
        {"second number while on", 0xB0, 20, 21, false, true, 21, 127, true},
        {"second number while off", 0xB0, 20, 21, false, false, 21, 127, false},
        {"first number while on", 0xB0, 20, 21, false, true, 20, 127, false},
        {"inactive first while on", 0xB0, 20, 21, false, true, 20, 0, false},
        {"inactive second while on", 0xB0, 20, 21, false, true, 21, 0, false},
        // Inverted: velocity 0 is active.
        {"inverted zero while off", 0x90, 36, 255, true, false, 36, 0, true},
        {"inverted velocity while off", 0x90, 36, 255, true, false, 36, 64, false},
        {"inverted velocity while on", 0x90, 36, 255, true, true, 36, 64, true},
        // No type: nothing matches.
        {"no type note", 0, 0, 0, false, false, 0, 100, false},
        {"no type pc", 0, 0, 0, false, false, 0, -1, false},
        {"no type assigned key", 0, 36, 255, false, false, 36, 100, false},
    };
    // A fresh drawstop for each case, so the pending bit is set only where the case asks for it.
    for (const auto& t : cases) {
        OrgDrawstop d;
        d.midiType = t.type;
        d.midiKey = t.key;
        d.midiKey2 = t.key2;
        d.midiInvert = t.invert;
        if (t.pending)
            d.state |= OrgDrawstop::StatePending;
        EXPECT_EQ(d.MatchesMidi(t.number, t.value), t.matches) << t.what;
    }
}

// Locked, Operate flips only pending, and matching follows pending. The off number 6 now matches
// and the on number 5 does not, although the on bit is still clear.
TEST_F(OrgDrawstopTest, MidiMatchFollowsThePendingStateWhileLocked)
{
    OrgDrawstop d;
    d.midiType = 0xC0;
    d.midiKey = 5;
    d.midiKey2 = 6;
    ConsoleLocked = true;
    ASSERT_TRUE(d.MatchesMidi(5, -1));
    d.Operate(); // held back: pending on, registered state off
    EXPECT_FALSE(d.IsOnBit());
    EXPECT_TRUE(d.MatchesMidi(6, -1));
    EXPECT_FALSE(d.MatchesMidi(5, -1));
}

// Without an editor hook the answer is false. With one, the drawstop and the quiet flag are handed
// to it and its answer is returned.
TEST_F(OrgDrawstopTest, CheckPositionConflictAsksTheEditorWhenOpen)
{
    OrgDrawstop d;
    EXPECT_FALSE(d.CheckPositionConflict(true));
    bool askedQuiet = false;
    ControlHooks().checkDrawstopPosition = [&](OrgDrawstop& which, bool quiet) {
        askedQuiet = quiet;
        return &which == &d;
    };
    EXPECT_TRUE(d.CheckPositionConflict(true));
    EXPECT_TRUE(askedQuiet);
}

} // namespace
