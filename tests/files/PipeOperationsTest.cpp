// The pipe manager's work without its window: exchanging pipes with the
// references that name them, keeping references valid before a pipe goes,
// giving back a sample slot, and the stop's release limits reaching the
// loaded samples.
#include "files/PipeOperations.h"

#include "console/ConsoleTestSupport.h"
#include "model/OrgStop.h"
#include "sound/PipeSample.h"

#include <gtest/gtest.h>

namespace {

// A stop of the given pipe texts, every per-pipe list filled with values
// that tell the pipes apart (pipe i has volume 100 + i, and so on).
OrgStop& AddPipes(console_test::ConsoleOrgan& organ, int manual, const char* name,
                  const std::vector<wxString>& pipes)
{
    OrgStop& stop = organ.AddStop(manual, name);
    const auto n = static_cast<int16_t>(pipes.size());
    stop.NumberOfLogicalPipes = n;
    stop.NumberOfAccessiblePipes = n;
    stop.Pipe = pipes;
    for (int16_t i = 0; i < n; ++i) {
        stop.PipeVolume.push_back(static_cast<int16_t>(100 + i));
        stop.PipePanpot.push_back(static_cast<int16_t>(10 + i));
        stop.PipePitch.push_back(static_cast<int16_t>(20 + i));
        stop.PipeHFF.push_back(static_cast<int16_t>(30 + i));
        stop.LongRelFile.push_back(wxString::Format("long%d.wav", i));
        stop.MidRelFile.push_back(wxString::Format("mid%d.wav", i));
        stop.ShortRelFile.push_back(wxString::Format("short%d.wav", i));
        stop.PipeMidRelLimit.push_back(static_cast<int16_t>(40 + i));
        stop.PipeShortRelLimit.push_back(static_cast<int16_t>(50 + i));
        stop.PipeAmpli.push_back(static_cast<int16_t>(60 + i));
        stop.LoadCent.push_back(static_cast<int16_t>(70 + i));
        stop.ADSR.push_back(static_cast<uint32_t>(80 + i));
        stop.sampleIndex.push_back(-1);
        stop.voiceSlot.push_back(nullptr);
        stop.soundingMark.push_back(0);
    }
    return stop;
}

// Manual 1: stop 1 with five pipes of their own and one reference, stop 2
// of references only; manual 2: a reference and a pipe of its own.
class PipeReferences : public ::testing::Test {
protected:
    PipeReferences()
    {
        organ.AddManual(1);
        organ.AddManual(2);
        AddPipes(organ, 1, "S",
                 {"p1.wav", "p2.wav", "p3.wav", "p4.wav", "p5.wav", "REF:001:001:004"});
        AddPipes(organ, 1, "T",
                 {"REF:001:001:003", "REF:001:001:002", "REF:001:001:005", "REF:001:001:003"});
        AddPipes(organ, 2, "U", {"REF:001:001:003", "u.wav"});
    }
    OrgStop& Stop(int manual, int index) { return *organ->Manuals[manual].stops[index]; }
    std::vector<wxString> Texts(int manual, int index) { return Stop(manual, index).Pipe; }

    console_test::ConsoleOrgan organ;
};

TEST_F(PipeReferences, ExchangingPipesThreeAndFourExchangesTheReferencesToThemEverywhere)
{
    FixReferencesOnMove(1, 0, 2, +1);
    EXPECT_EQ(Texts(1, 0)[5], "REF:001:001:003");
    EXPECT_EQ(Texts(1, 1), (std::vector<wxString>{"REF:001:001:004", "REF:001:001:002",
                                                  "REF:001:001:005", "REF:001:001:004"}));
    EXPECT_EQ(Texts(2, 0)[0], "REF:001:001:004");

    // The same pair seen from pipe 4 going up.
    FixReferencesOnMove(1, 0, 3, -1);
    EXPECT_EQ(Texts(1, 0)[5], "REF:001:001:004");
    EXPECT_EQ(Texts(1, 1)[0], "REF:001:001:003");
}

TEST_F(PipeReferences, DeletingAReferencedPipeMakesItsFirstReferenceARealPipe)
{
    OrgStop& t = Stop(1, 1);
    EXPECT_TRUE(FixReferencesOnDelete(1, 0, 2));
    // The first reference in manual, stop and pipe order takes pipe 3's
    // files and limits and keeps its own other values.
    EXPECT_EQ(t.Pipe[0], "p3.wav");
    EXPECT_EQ(t.LongRelFile[0], "long2.wav");
    EXPECT_EQ(t.MidRelFile[0], "mid2.wav");
    EXPECT_EQ(t.ShortRelFile[0], "short2.wav");
    EXPECT_EQ(t.PipeMidRelLimit[0], 42);
    EXPECT_EQ(t.PipeShortRelLimit[0], 52);
    EXPECT_EQ(t.PipeVolume[0], 100);
    EXPECT_EQ(t.LoadCent[0], 70);
    // The others name it; later pipes of the stop move down; earlier stay.
    EXPECT_EQ(t.Pipe[3], "REF:001:002:001");
    EXPECT_EQ(Texts(2, 0)[0], "REF:001:002:001");
    EXPECT_EQ(t.Pipe[2], "REF:001:001:004");
    EXPECT_EQ(Texts(1, 0)[5], "REF:001:001:003");
    EXPECT_EQ(t.Pipe[1], "REF:001:001:002");

    // Nobody references pipe 2 of stop T: nothing turns real.
    EXPECT_FALSE(FixReferencesOnDelete(1, 1, 1));
}

TEST_F(PipeReferences, AConvertedPipeLaterInTheSameStopIsNamedWhereItWillBe)
{
    OrgStop& s = Stop(1, 0);
    s.Pipe[4] = "REF:001:001:002";
    EXPECT_TRUE(FixReferencesOnDelete(1, 0, 1));
    EXPECT_EQ(s.Pipe[4], "p2.wav");
    // Stop T's reference to pipe 2 names the converted pipe 5, which is
    // pipe 4 once pipe 2 is gone.
    EXPECT_EQ(Stop(1, 1).Pipe[1], "REF:001:001:004");
    EXPECT_EQ(s.Pipe[5], "REF:001:001:003");
}

TEST_F(PipeReferences, AnExchangeSwapsEveryStoredValueOfTheTwoPipes)
{
    OrgStop& s = Stop(1, 0);
    s.sampleIndex = {7, 8, -1, -1, -1, -1};
    const OrgStop before = s;
    ExchangePipes(s, 0, 1);
    for (size_t k : {size_t{0}, size_t{1}}) {
        const size_t o = 1 - k;
        SCOPED_TRACE(k);
        EXPECT_EQ(s.sampleIndex[k], before.sampleIndex[o]);
        EXPECT_EQ(s.PipeVolume[k], before.PipeVolume[o]);
        EXPECT_EQ(s.PipePanpot[k], before.PipePanpot[o]);
        EXPECT_EQ(s.PipePitch[k], before.PipePitch[o]);
        EXPECT_EQ(s.PipeHFF[k], before.PipeHFF[o]);
        EXPECT_EQ(s.Pipe[k], before.Pipe[o]);
        EXPECT_EQ(s.LongRelFile[k], before.LongRelFile[o]);
        EXPECT_EQ(s.MidRelFile[k], before.MidRelFile[o]);
        EXPECT_EQ(s.ShortRelFile[k], before.ShortRelFile[o]);
        EXPECT_EQ(s.PipeMidRelLimit[k], before.PipeMidRelLimit[o]);
        EXPECT_EQ(s.PipeShortRelLimit[k], before.PipeShortRelLimit[o]);
        EXPECT_EQ(s.PipeAmpli[k], before.PipeAmpli[o]);
        EXPECT_EQ(s.LoadCent[k], before.LoadCent[o]);
        EXPECT_EQ(s.ADSR[k], before.ADSR[o]);
    }
    EXPECT_EQ(s.Pipe[2], before.Pipe[2]);
}

TEST_F(PipeReferences, UpAndDownMoveTheSelectedPipesAndTheirMarks)
{
    struct Case {
        const char* name;
        std::vector<bool> selected;
        int step;
        bool agree;
        std::vector<wxString> pipes;
        std::vector<bool> after;
        bool completed;
    };
    const std::vector<wxString> start = {"p1.wav", "p2.wav", "p3.wav",
                                         "p4.wav", "p5.wav", "REF:001:001:004"};
    const Case cases[] = {
        {"rows 2 and 3 up",
         {0, 1, 1, 0, 0, 0},
         -1,
         true,
         {"p2.wav", "p3.wav", "p1.wav", "p4.wav", "p5.wav", "REF:001:001:004"},
         {1, 1, 0, 0, 0, 0},
         true},
        {"row 4 down",
         {0, 0, 0, 1, 0, 0},
         +1,
         true,
         {"p1.wav", "p2.wav", "p3.wav", "p5.wav", "p4.wav", "REF:001:001:005"},
         {0, 0, 0, 0, 1, 0},
         true},
        {"the first row up", {1, 0, 0, 0, 0, 0}, -1, true, start, {1, 0, 0, 0, 0, 0}, true},
        {"the last row down", {0, 0, 0, 0, 0, 1}, +1, true, start, {0, 0, 0, 0, 0, 1}, true},
        {"declined", {0, 1, 0, 0, 0, 0}, -1, false, start, {0, 1, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stop(1, 0).Pipe = start;
        std::vector<bool> selected = c.selected;
        std::vector<std::pair<int, int>> exchanges;
        EXPECT_EQ(MovePipes(
                      1, 0, selected, c.step, [&] { return c.agree; },
                      [&](int p, int q) { exchanges.emplace_back(p, q); }),
                  c.completed);
        EXPECT_EQ(Stop(1, 0).Pipe, c.pipes);
        EXPECT_EQ(selected, c.after);
        EXPECT_EQ(exchanges.empty(), c.pipes == start);
    }

    OrgStop& empty = AddPipes(organ, 2, "Empty", {});
    (void)empty;
    std::vector<bool> none;
    int asked = 0;
    EXPECT_TRUE(MovePipes(
        2, 1, none, -1, [&] { return ++asked > 0; }, nullptr));
    EXPECT_EQ(asked, 0);
}

// Four blocks in the organ's table (which frees them), pipes of two stops on
// them.
class PipeSampleSlots : public PipeReferences {
protected:
    PipeSampleSlots()
    {
        for (int i = 0; i < 4; ++i) {
            PipeSample* block = AllocatePipeSample(16 * (i + 1));
            block->levelOffset = 100 + i;
            organ->SampleTable.push_back(block);
            organ->SampleBytes += static_cast<int64_t>(PipeSampleAllocationSize(16 * (i + 1)));
        }
        organ->SampleCount = 4;
        Stop(1, 0).sampleIndex = {0, 1, 2, 3, 3, 3};
        Stop(1, 1).sampleIndex = {2, 1, 3, 2};
    }
};

TEST_F(PipeSampleSlots, FreeingASlotMovesTheLastBlockIntoIt)
{
    PipeSample* lastBlock = organ->SampleTable[3];
    FreePipeSample(Stop(1, 0), 1);
    EXPECT_EQ(organ->SampleCount, 3);
    EXPECT_EQ(organ->SampleTable[1], lastBlock);
    EXPECT_EQ(organ->SampleTable[3], nullptr);
    EXPECT_EQ(Stop(1, 0).sampleIndex, (std::vector<int32_t>{0, 1, 2, 1, 1, 1}));
    EXPECT_EQ(Stop(1, 1).sampleIndex, (std::vector<int32_t>{2, 1, 1, 2}));
    EXPECT_EQ(organ->SampleBytes,
              static_cast<int64_t>(PipeSampleAllocationSize(16) + PipeSampleAllocationSize(48) +
                                   PipeSampleAllocationSize(64)));
}

TEST_F(PipeSampleSlots, FreeingTheLastSlotEmptiesIt)
{
    Stop(1, 0).Pipe[3] = "p4.wav";
    FreePipeSample(Stop(1, 0), 3);
    EXPECT_EQ(organ->SampleCount, 3);
    EXPECT_EQ(organ->SampleTable[3], nullptr);
    EXPECT_NE(organ->SampleTable[2], nullptr);
}

TEST_F(PipeSampleSlots, APipeWithoutSlotOrAStopNotLoadedFreesNothing)
{
    Stop(1, 0).sampleIndex[1] = -1;
    FreePipeSample(Stop(1, 0), 1);
    Stop(1, 1).state = static_cast<uint8_t>(Stop(1, 1).state & ~OrgDrawstop::StateLoaded);
    FreePipeSample(Stop(1, 1), 0);
    EXPECT_EQ(organ->SampleCount, 4);
    for (const PipeSample* block : organ->SampleTable)
        EXPECT_NE(block, nullptr);
}

TEST_F(PipeSampleSlots, StopLimitsReachTheLoadedSamplesOfRealPipes)
{
    OrgStop& s = Stop(1, 0);
    s.PipeMidRelLimit = {0, 90, 0, 0, 0, 0};
    s.PipeShortRelLimit = {0, 0, 0, 0, 0, 0};
    // Pipe 6 is a reference to pipe 4's block: that block keeps pipe 4's limits.
    s.PipeMidRelLimit[5] = 999;
    SetStopReleaseLimits(s, 300, 120, wxString());
    EXPECT_EQ(s.MidRelLimit, 300);
    EXPECT_EQ(s.ShortRelLimit, 120);
    EXPECT_EQ(organ->SampleTable[0]->midReleaseLimit, 300);
    EXPECT_EQ(organ->SampleTable[0]->shortReleaseLimit, 120);
    EXPECT_EQ(organ->SampleTable[1]->midReleaseLimit, 90);
    EXPECT_EQ(organ->SampleTable[1]->shortReleaseLimit, 120);
    EXPECT_EQ(organ->SampleTable[3]->midReleaseLimit, 300);
}

// Stop U's real pipe sounds the same block as pipe 3 of stop S (one WAV file
// with the same settings): S's new limits go to a copy of it, and U keeps
// the block with its limits.
TEST_F(PipeSampleSlots, ABlockSharedWithAnotherStopKeepsItsLimitsThere)
{
    Stop(1, 0).PipeMidRelLimit.assign(6, 0);
    Stop(1, 0).PipeShortRelLimit.assign(6, 0);
    PipeSample* shared = organ->SampleTable[2];
    shared->midReleaseLimit = 11;
    shared->shortReleaseLimit = 22;
    organ->SampleTable.push_back(SharePipeSample(shared));
    organ->SampleCount = 5;
    Stop(2, 0).sampleIndex = {2, 4};
    const int64_t bytes = organ->SampleBytes;
    SetStopReleaseLimits(Stop(1, 0), 300, 120, wxString());
    PipeSample* copy = organ->SampleTable[2];
    ASSERT_NE(copy, shared);
    EXPECT_EQ(copy->midReleaseLimit, 300);
    EXPECT_EQ(copy->shortReleaseLimit, 120);
    EXPECT_EQ(copy->levelOffset, 102) << "the same sound";
    EXPECT_EQ(organ->SampleTable[4], shared);
    EXPECT_EQ(shared->midReleaseLimit, 11);
    EXPECT_EQ(shared->shortReleaseLimit, 22);
    EXPECT_EQ(PipeSampleUsers(shared), 1);
    EXPECT_EQ(PipeSampleUsers(copy), 1);
    EXPECT_EQ(organ->SampleBytes, bytes + static_cast<int64_t>(PipeSampleAllocationSize(48)));

    // Both of stop S's slots on one block of their own: written in place.
    organ->SampleTable.push_back(SharePipeSample(copy));
    organ->SampleCount = 6;
    Stop(1, 0).sampleIndex = {0, 1, 2, 5, 3, 3};
    SetStopReleaseLimits(Stop(1, 0), 310, 130, wxString());
    EXPECT_EQ(organ->SampleTable[2], copy);
    EXPECT_EQ(organ->SampleTable[5], copy);
    EXPECT_EQ(copy->midReleaseLimit, 310);
    EXPECT_EQ(PipeSampleUsers(copy), 2);
}

} // namespace
