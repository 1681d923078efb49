// The organ load: definition, settings merge, the WAV sample walk, pipe
// references and the cache question, through OrgFile::Load on real files.
#include "files/OrgFileLoadSupport.h"

#include "files/MakeUserFilePath.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgDrawstop.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <wx/filefn.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace load_test;

// Each test gets a fresh settings store, a temp folder for organs, another for user files, and the
// scripted dialog factory. Members are built in declaration order, so `script` exists before
// `factory` captures it by reference and outlives it on destruction. Every dialog the loader makes
// during a test records into `script`.
class OrganLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user path is stored before Open, so the opened settings point user files (the
        // settings path, saves left behind) into `userDir`.
        settings.Store().Write("UserPath", wxString::FromUTF8(userDir.Path()));
        settings.Open();
        // No cache question unless a test asks for one.
        g_orgConfig->SetPipesFileNotExist(0);
    }
    // The organ goes first, while the fixture's folders and settings still exist. DispKeyMode is a
    // global and would otherwise carry into the next test.
    void TearDown() override
    {
        organ.reset();
        DispKeyMode = 0;
    }

    // The previous organ is destroyed before the new one is made. `theOrgan` is set before Load
    // because RecordingFrame::RunMenuCommand writes the cache through it during the load. The
    // result is the loader's error text, empty on success.
    wxString Load(const std::string& path, const wxString& settingsPath = wxString(),
                  bool managed = false)
    {
        organ.reset();
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        return organ->Load(wxString::FromUTF8(path), settingsPath, managed);
    }

    // Returns the written path. The default name makes the cache beside it "Organ.pipes", which
    // the cache tests below rely on.
    std::string WriteOrgan(const std::vector<std::vector<std::string>>& stops,
                           const std::string& name = "Organ.disp")
    {
        return dir.Write(name, OrganText(stops));
    }

    TestSettings settings;
    TempDir dir;
    TempDir userDir;
    ProgressScript script;
    ScopedProgressFactory factory{script};
    std::unique_ptr<OrgFile> organ;
};

// Stop 1 has three WAV pipes; stop 2 has only references, written as REF:manual:stop:pipe, each
// counted from 1. For example, REF:001:001:002 names stop 1, pipe 2, so it must share slots[0][1].
TEST_F(OrganLoadTest, ReferencesTakeNoSlotAndShareTheNamedSample)
{
    std::vector<std::string> own = TonePipes(dir, "own", 3);
    const std::string path =
        WriteOrgan({own, {"REF:001:001:002", "REF:001:002:001", "REF:001:001:003"}});
    ASSERT_EQ(Load(path), "");

    // Only the three WAV pipes are counted and get a table entry.
    EXPECT_EQ(organ->SampleCount, 3);
    ASSERT_EQ(organ->SampleTable.size(), 3u);
    const auto slots = Slots(*organ);
    for (int32_t slot : slots[0])
        EXPECT_GE(slot, 0);
    // A reference to an earlier reference sees its slot, and a reference to a
    // real pipe its sample; no reference holds a table entry of its own.
    EXPECT_EQ(slots[1][0], slots[0][1]);
    // Stop 2's pipe 2 names stop 2's pipe 1, itself a reference. It ends on the same slot as
    // slots[0][1].
    EXPECT_EQ(slots[1][1], slots[1][0]);
    EXPECT_EQ(slots[1][2], slots[0][2]);
    // SampleBytes counts each shared block once, matching the sum over distinct blocks.
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
    // A stop of references only is still flagged as loaded.
    EXPECT_TRUE(organ->Manuals[1].stops[1]->state & OrgDrawstop::StateLoaded);
    // The generated tones all give the same loop count, so the minimum and maximum meet at 1.
    EXPECT_EQ(organ->MinLoops, 1);
    EXPECT_EQ(organ->MaxLoops, 1);
    // Load was called with managed false, so the panel flag is 0, yet the dialog is still shown.
    EXPECT_EQ(script.managedPanel, 0);
    EXPECT_TRUE(script.shown);
    // SetUp turned the cache question off, so no prompt comes.
    EXPECT_TRUE(TestPrompt().asked.empty());
}

// Each pipe names the other, so neither reaches a WAV. The load still succeeds, with no entries
// and both slots at -1.
TEST_F(OrganLoadTest, OnlyReferencesGiveAnEmptyTable)
{
    const std::string path = WriteOrgan({{"REF:001:001:002", "REF:001:001:001"}});
    ASSERT_EQ(Load(path), "");
    EXPECT_EQ(organ->SampleCount, 0);
    EXPECT_TRUE(organ->SampleTable.empty());
    EXPECT_EQ(Slots(*organ)[0], (std::vector<int32_t>{-1, -1}));
}

// Each case loads into a new organ and compares the whole error text.
TEST_F(OrganLoadTest, FailuresAnswerTheirText)
{
    const std::vector<std::string> pipes = TonePipes(dir, "p", 2);
    struct Case {
        const char* what;
        std::string path;
        wxString expected;
    };
    const std::string missing = dir.File("Missing.disp");
    // These are the same six bytes as the header-only cache below. No definition sits beside this
    // one.
    dir.Write("Alone.pipes", std::string("\x06PI00\x0B", 6));
    dir.Write("Linked.pipes", std::string("\x06PI00\x0B", 6));
    // The link is relative and its target never exists. The message names both the link and where
    // it leads.
    std::filesystem::create_symlink("Gone.disp", dir.File("Linked.disp"));
    // The reference cases run against a two-stop organ whose stop 1 has two pipes. Stop 9, pipe 3
    // and manual 4 are out of range, and "REF:x" has no numbers. Each case gets its own file name.
    const std::vector<Case> cases = {
        {"no definition", missing, "File not found: " + wxString::FromUTF8(missing)},
        {"cache without a definition", dir.File("Alone.pipes"),
         wxString::FromUTF8(dir.File("Alone.pipes")) +
             "\nThis file can be loaded using .DISP or .ORGAN file.\nFile not found: " +
             wxString::FromUTF8(dir.File("Alone.disp"))},
        {"cache whose definition is a link to nothing", dir.File("Linked.pipes"),
         "File not found: " + wxString::FromUTF8(dir.File("Linked.disp")) + "\n" +
             wxString::FromUTF8(dir.File("Linked.disp")) + " leads to " +
             wxString::FromUTF8(dir.File("Gone.disp")) + "."},
        {"reference to no stop", WriteOrgan({pipes, {"REF:001:009:001"}}, "Ref1.disp"),
         "Bad reference: REF:001:009:001"},
        {"reference past the pipes", WriteOrgan({pipes, {"REF:001:001:003"}}, "Ref2.disp"),
         "Bad reference: REF:001:001:003"},
        {"reference to no manual", WriteOrgan({pipes, {"REF:004:001:001"}}, "Ref3.disp"),
         "Bad reference: REF:004:001:001"},
        {"reference without numbers", WriteOrgan({pipes, {"REF:x"}}, "Ref4.disp"),
         "Bad reference: REF:x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.path), c.expected) << c.what;
}

// A .DISP and an .organ lie beside the cache. The church name shows the .DISP won, and its
// upper-case extension is still found.
TEST_F(OrganLoadTest, CachePathLoadsTheDefinitionBesideItDispFirst)
{
    const std::vector<std::string> pipes = TonePipes(dir, "p", 1);
    dir.Write("Both.DISP", OrganText({pipes}, "From disp"));
    dir.Write("Both.organ", OrganText({pipes}, "From organ"));
    dir.Write("Both.pipes", std::string("\x06PI00\x0B", 6));
    // The header-only cache holds none of the pipe: loading restarts from the
    // WAVs (OK), without the re-generate question.
    g_orgConfig->SetPipesFileBad(0);
    TestPrompt().Answer({wxOK});
    ASSERT_EQ(Load(dir.File("Both.pipes")), "");
    EXPECT_EQ(organ->ChurchName, "From disp");
    EXPECT_EQ(organ->DispositionPath, wxString::FromUTF8(dir.File("Both.DISP")));

    // Only a lower-case ".pipes" names a cache: "X.PIPES" is a definition.
    const std::string upper = dir.Write("X.PIPES", OrganText({pipes}, "Upper"));
    ASSERT_EQ(Load(upper), "");
    EXPECT_EQ(organ->ChurchName, "Upper");
    EXPECT_EQ(organ->DispositionPath, wxString::FromUTF8(upper));
}

// The .cmb supplies stop 1's name. SettingsPath stays the user-file path derived from the
// definition, and the imported file is left in place.
TEST_F(OrganLoadTest, ImportedSettingsAreMergedButTheUserFileStaysTheSettingsPath)
{
    const std::string path = WriteOrgan({TonePipes(dir, "p", 1)});
    const std::string cmb = dir.Write("Import.cmb", "[Main]\nChurchName=Load Test\n\n"
                                                    "[Stp1]\nName=Imported\n\n");
    ASSERT_EQ(Load(path, wxString::FromUTF8(cmb)), "");
    EXPECT_EQ(organ->SettingsPath, MakeUserFilePath(wxString::FromUTF8(path)));
    EXPECT_EQ(organ->Manuals[1].stops[0]->name, "Imported");
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(cmb)));
}

// Each wait moves the clock 30 ms. Updates come at walk positions 0, 4 and 8 of the two six-pipe
// stops.
TEST_F(OrganLoadTest, ProgressComesOnceTheClockMovedThenEvery100Ms)
{
    ScopedFakeClock fake;
    script.clock = &fake.clock;
    script.stepMs = 30;
    const std::vector<std::string> pipes = TonePipes(dir, "p", 6);
    // 12 walk positions, 3 of them references: 9 counted pipes.
    std::vector<std::string> second = {pipes[0], "REF:001:001:001", pipes[1], pipes[2],
                                       "REF:001:001:002", "REF:001:001:003"};
    ASSERT_EQ(Load(WriteOrgan({pipes, second})), "");

    // 30 ms per pipe: the first update at pipe 0 (the clock passed the
    // start), then at the first pipe more than 100 ms after the last one.
    const int walk[] = {0, 4, 8};
    // Position 8 is second[2]. Before it, positions 0 to 5 and 6 are WAVs and 7 is a reference, so
    // 7 pipes were counted.
    const int counted[] = {0, 4, 7}; // counter before each of those positions
    ASSERT_EQ(script.updates.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The scale is 32768 over counted pipes plus one. For example, counted 4 gives 5 * 32768 /
        // 10 = 16384. Walk position 8 marks division 1, stop 8/6 = 1, pipe 8%6 = 2.
        EXPECT_EQ(script.updates[i].value, (counted[i] + 1) * 32768 / (9 + 1)) << i;
        EXPECT_EQ(script.marks[i], (std::vector<int>{1, walk[i] / 6, walk[i] % 6})) << i;
    }
    EXPECT_EQ(script.updates[0].message, wxString::FromUTF8(pipes[0]));
    EXPECT_EQ(script.updates[2].message, wxString::FromUTF8(second[2]));
}

// Without `script.clock` the fake clock never advances. Not even the first update comes, because
// the clock never moves past the start.
TEST_F(OrganLoadTest, NoUpdateWhileTheClockStands)
{
    ScopedFakeClock fake;
    ASSERT_EQ(Load(WriteOrgan({TonePipes(dir, "p", 3)})), "");
    EXPECT_TRUE(script.updates.empty());
}

// At 200 ms per wait, every pipe is past the 100 ms gap, so each one updates. Update 0 comes at
// pipe 0, which loads into slot 0. Update 1 comes at pipe 1 and answers Cancel, so pipe 1 stays at
// -1 and the load returns "X".
TEST_F(OrganLoadTest, CancelInTheWavLoadAnswersX)
{
    ScopedFakeClock fake;
    script.clock = &fake.clock;
    script.stepMs = 200;
    script.cancelAtUpdate = 1;
    ASSERT_EQ(Load(WriteOrgan({TonePipes(dir, "p", 3)})), "X");
    EXPECT_EQ(organ->LoadError, "X");
    // What was loaded before the Cancel stays in the table.
    EXPECT_EQ(Slots(*organ)[0][0], 0);
    EXPECT_EQ(Slots(*organ)[0][1], -1);
}

// Both stops use the same three WAV files. Stop 1 is selected before the change and stop 2 after
// it.
TEST_F(OrganLoadTest, ManagedRestartFreesWhatIsLeftOutAndLoadsTheRest)
{
    const std::vector<std::string> pipes = TonePipes(dir, "p", 3);
    bool restarted = false;
    // First pass: only stop 1 (index 0); after the change only stop 2.
    script.mustLoad = [&](int, int stop, int) { return restarted ? stop == 1 : stop == 0; };
    script.restartAtWait = 5; // at pipe 1 of stop 2, stop 1 fully loaded
    script.onRestart = [&] { restarted = true; };
    // The managed flag is passed through, so the panel is created with 1.
    ASSERT_EQ(Load(WriteOrgan({pipes, pipes}), wxString(), true), "");

    EXPECT_EQ(script.managedPanel, 1);
    const auto slots = Slots(*organ);
    EXPECT_EQ(slots[0], (std::vector<int32_t>{-1, -1, -1}));
    for (int32_t slot : slots[1])
        EXPECT_GE(slot, 0);
    // Entries freed from stop 1 are null afterwards. Only stop 2's three blocks remain.
    int loaded = 0;
    for (const PipeSample* block : organ->SampleTable)
        loaded += block != nullptr;
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
    // Bit 4 follows the selection of the stop as a whole.
    EXPECT_FALSE(organ->Manuals[1].stops[0]->state & OrgDrawstop::StateLoaded);
    EXPECT_TRUE(organ->Manuals[1].stops[1]->state & OrgDrawstop::StateLoaded);
}

// Pipe 2 of the stop names a file that does not exist.
TEST_F(OrganLoadTest, FailedPipeIsReportedAndPassedOverOrStopsTheLoad)
{
    std::vector<std::string> pipes = TonePipes(dir, "p", 3);
    pipes[1] = "p/none.wav";
    const std::string path = WriteOrgan({pipes});

    // No continues past this error. The missing pipe keeps -1 and the pipe after it still loads.
    TestPrompt().Answer({wxNO}); // continue to the next error
    ASSERT_EQ(Load(path), "");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Pipe load error: p/none.wav\n"));
    EXPECT_EQ(Slots(*organ)[0][1], -1);
    EXPECT_GE(Slots(*organ)[0][2], 0);

    TestPrompt().asked.clear();
    // Cancel ends the load. Its result is the error text, which is also kept in LoadError.
    TestPrompt().Answer({wxCANCEL});
    const wxString result = Load(path);
    EXPECT_TRUE(result.StartsWith("Pipe load error: p/none.wav\n")) << result;
    EXPECT_EQ(organ->LoadError, result);
}

// There are 209 * 192 = 40128 pipes, more than 32767.
TEST_F(OrganLoadTest, ManyPipesLoadBeyondSixteenBits)
{
    // 40000 pipes on one tiny file: 209 stops of 192 pipes, over 4 manuals.
    WriteTone(dir.File("t.wav"));
    const std::vector<std::string> stop(192, "t.wav");
    std::string text = "[Main]\nChurchName=Big\nW=MEDIUM\nH=MEDIUM\nPed=N\nNMan=4\nNWnd=1\n"
                       "CtrlFont=Sans\nKbdFont=Sans\nLblFont=Serif\nDSCols=4\nDSRows=2\n\n"
                       "[Wnd1]\nName=W\n\n[Man0]\nLogKey=56\nKey0=1\nNote0=36\nAccKey=56\nMidiIn=1\n\n";
    int number = 0;
    for (int m = 1; m <= 4; ++m) {
        // Manuals 1 to 3 get 53 stops each, and manual 4 gets the remaining 209 - 159 = 50.
        const int stops = m == 4 ? 209 - 3 * 53 : 53;
        text += "[Man" + std::to_string(m) + "]\nLogKey=56\nKey0=1\nNote0=36\nAccKey=56\nMidiIn=1\nNStp=" +
                std::to_string(stops) + "\n";
        for (int s = 1; s <= stops; ++s)
            text += "Stp" + std::to_string(s) + "=" + std::to_string(number + s) + "\n";
        text += "\n";
        for (int s = 1; s <= stops; ++s) {
            text += "[Stp" + std::to_string(number + s) + "]\nName=S\nDSRow=1\nDSCol=1\nNLogPipe=192\n"
                    "NAccPipe=192\nAPipe0=1\nAKey0=1\nWnd=1\nPerc=Y\n";
            for (int p = 1; p <= 192; ++p)
                text += "Pipe" + std::to_string(p) + "=t.wav\n";
            text += "\n";
        }
        // Stop sections are numbered across all manuals, so manual 2's first stop is [Stp54].
        number += stops;
    }
    // Building 40000 blocks takes minutes under the sanitizers: a managed
    // selection loads the last stop only, the table still has every entry.
    const int lastStop = 209 - 3 * 53 - 1;
    script.mustLoad = [&](int m, int s, int) { return m == 4 && s == lastStop; };
    ASSERT_EQ(Load(dir.Write("Big.disp", text)), "");
    EXPECT_EQ(organ->SampleCount, 209 * 192);
    EXPECT_EQ(organ->SampleTable.size(), 209u * 192u);
    // The 192 selected pipes take entries 0 to 191, so the last one holds 191. Unselected pipes
    // keep -1, though every pipe has a table entry.
    EXPECT_EQ(organ->Manuals[4].stops.back()->sampleIndex.back(), 191);
    EXPECT_EQ(organ->Manuals[1].stops.front()->sampleIndex.front(), -1);
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
}

// The walk on a table the test prepares: a free entry is searched from the
// last one used up to the end and then from entry 0; a full table stops.
TEST_F(OrganLoadTest, FreeSlotSearchWrapsAndAFullTableStops)
{
    // The first load only builds the organ and its three-entry table. The blocks are then released
    // and set by hand.
    ASSERT_EQ(Load(WriteOrgan({TonePipes(dir, "p", 3)})), "");
    OrgStop& stop = *organ->Manuals[1].stops[0];
    organ->ReleaseSamples();
    // Pipe 1 holds entry 0 and is left out; entry 2 is taken by a block of
    // no pipe; pipes 0 and 2 need entries.
    organ->SampleTable[0] = AllocatePipeSample(64);
    stop.sampleIndex[1] = 0;
    organ->SampleTable[2] = AllocatePipeSample(64);
    script.mustLoad = [](int, int, int pipe) { return pipe != 1; };
    // Empty values are passed, and the dialog is made directly rather than by the factory.
    OrgIniValues values;
    ScriptedProgressDlg dialog(script);
    ASSERT_TRUE(organ->LoadPipeSamples(values, &dialog));
    // Pipe 0 searches from the start and takes free entry 1. Pipe 1 is left out, which frees entry
    // 0. Pipe 2 then searches on from entry 1, finds 2 taken, reaches the end, and wraps to entry
    // 0.
    EXPECT_EQ(stop.sampleIndex, (std::vector<int32_t>{1, -1, 0}));

    // Every entry taken by blocks of no pipe: one lap, then an error.
    organ->ReleaseSamples();
    for (PipeSample*& block : organ->SampleTable)
        block = AllocatePipeSample(64);
    // No entry is freed, so the search makes one lap and fails with an error other than the Cancel
    // "X".
    EXPECT_FALSE(organ->LoadPipeSamples(values, &dialog));
    EXPECT_FALSE(organ->LoadError.empty());
    EXPECT_NE(organ->LoadError, "X");
}

// A setting of 1 means ask. The pair given to AnswerChecked is the button and whether the box is
// ticked.
TEST_F(OrganLoadTest, MissingCacheAsksAndYesRunsTheFramesCommandBeforeReturning)
{
    RecordingFrame frame;
    g_orgConfig->SetPipesFileNotExist(1);
    TestPrompt().AnswerChecked({{wxOK, false}});
    ASSERT_EQ(Load(WriteOrgan({TonePipes(dir, "p", 1)})), "");
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_EQ(TestPrompt().asked[0].message, "The .pipes file not exists. Generate?");
    // The second prompt only comes because the frame's command wrote the cache.
    EXPECT_TRUE(TestPrompt().asked[1].message.StartsWith("To ")) << "the cache was written";
    EXPECT_EQ(frame.run, (std::vector<int>{OrgCmd::CreatePipes}));
    EXPECT_EQ(frame.meterBuilds, 1);

    // Cancel: nothing written.
    ASSERT_TRUE(wxRemoveFile(dir.File("Organ.pipes")));
    TestPrompt().asked.clear();
    TestPrompt().AnswerChecked({{wxCANCEL, false}});
    // With the cache gone, the question comes again. Cancel adds no command and no second prompt.
    ASSERT_EQ(Load(dir.File("Organ.disp")), "");
    EXPECT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(frame.run.size(), 1u);
}

// The status numbers follow `questions`: 2 is missing, 3 is bad, 4 is old, and 1 never asks. A
// setting of 0 declines without asking, and 2 writes without asking. Under 1, a ticked box stores
// 2 on OK and 0 on Cancel, while an unticked box keeps 1.
TEST_F(OrganLoadTest, CacheQuestionFollowsStatusAndSetting)
{
    struct Case {
        int status;
        int setting;
        bool asks;
        bool ticked;
        int answer; // the button when asked
        bool expected;
        int storedAfter;
    };
    const Case cases[] = {
        {1, 1, false, false, 0, false, 1},      {2, 1, true, false, wxOK, true, 1},
        {2, 0, false, false, 0, false, 0},      {2, 2, false, false, 0, true, 2},
        {3, 1, true, true, wxOK, true, 2},      {3, 1, true, true, wxCANCEL, false, 0},
        {4, 1, true, false, wxCANCEL, false, 1}, {4, 2, false, false, 0, true, 2},
    };
    const char* const questions[] = {"", "", "The .pipes file not exists. Generate?",
                                     "The .pipes file is bad. Re-generate?",
                                     "The .pipes file has old version. Re-generate?"};
    for (const Case& c : cases) {
        // This picks the stored setting that matches the status. Status 1 reads the missing-cache
        // setting.
        int32_t (OrgConfig::*get)() const = c.status == 3   ? &OrgConfig::GetPipesFileBad
                                            : c.status == 4 ? &OrgConfig::GetPipesFileOld
                                                            : &OrgConfig::GetPipesFileNotExist;
        // All three settings get the same value, so whichever one the call consults sees
        // `c.setting`.
        g_orgConfig->SetPipesFileNotExist(c.setting);
        g_orgConfig->SetPipesFileBad(c.setting);
        g_orgConfig->SetPipesFileOld(c.setting);
        TestPrompt().asked.clear();
        if (c.asks)
            TestPrompt().AnswerChecked({{c.answer, c.ticked}});
        EXPECT_EQ(OrgFile::AskToWritePipesFile(c.status, nullptr), c.expected) << c.status;
        ASSERT_EQ(TestPrompt().asked.size(), c.asks ? 1u : 0u) << c.status;
        if (c.asks) {
            EXPECT_EQ(TestPrompt().asked[0].message, questions[c.status]);
        }
        EXPECT_EQ((g_orgConfig->*get)(), c.storedAfter) << c.status;
    }
}

} // namespace

namespace {

// Gives `path` the modification time of `reference` moved by `seconds`.
void TouchAfter(const std::string& path, const std::string& reference, int seconds)
{
    // Both access and modification times become the reference's modification time plus `seconds`.
    // A negative value makes the file older.
    struct stat info;
    ASSERT_EQ(::stat(reference.c_str(), &info), 0);
    timespec times[2] = {info.st_mtim, info.st_mtim};
    times[0].tv_sec += seconds;
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Returns a pipe's raw sample bytes, or empty when it has no slot or a null entry. This lets loads
// be compared by content.
std::string SampleBytes(const OrgFile& organ, size_t stop, size_t pipe)
{
    const int32_t slot = organ.Manuals[1].stops[stop]->sampleIndex[pipe];
    if (slot < 0 || organ.SampleTable[static_cast<size_t>(slot)] == nullptr)
        return std::string();
    const PipeSample& block = *organ.SampleTable[static_cast<size_t>(slot)];
    return std::string(reinterpret_cast<const char*>(block.Data()),
                       static_cast<size_t>(block.dataLength));
}

} // namespace

TEST_F(OrganLoadTest, ASampleChangedAfterTheCacheIsReadFromItsFileAndTheCacheRenewed)
{
    RecordingFrame frame;
    // A setting of 2 writes the cache on the first load without a prompt.
    g_orgConfig->SetPipesFileNotExist(2); // written without a question
    std::vector<std::string> pipes = TonePipes(dir, "p", 3);
    WriteTone(dir.File("r/1.wav"), 330.0);
    // Pipe 2 takes its release from a file of its own.
    std::string text = OrganText({pipes});
    const std::string pipe2 = "Pipe2=p/1.wav\n";
    // The release line goes right after pipe 2's line. Changing either file that pipe uses must
    // make the cache stale.
    text.replace(text.find(pipe2), pipe2.size(), pipe2 + "LRelF2=r/1.wav\n");
    const std::string disp = dir.Write("Organ.disp", text);
    const std::string cache = dir.File("Organ.pipes");
    ASSERT_EQ(Load(disp), "");
    ASSERT_TRUE(wxFileExists(wxString::FromUTF8(cache)));
    const std::string before = SampleBytes(*organ, 0, 1);
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* name;
        std::string changed; // written anew after the cache
        double frequency;
    };
    const Case cases[] = {
        {"the main file", dir.File("p/1.wav"), 415.0},
        {"the release file", dir.File("r/1.wav"), 277.0},
    };
    std::string previous = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written after the cache (older by two seconds, so that no clock
        // granularity hides the order).
        ASSERT_TRUE(WriteTone(c.changed, c.frequency));
        // The cache is made two seconds older than the file just rewritten.
        TouchAfter(cache, c.changed, -2);

        // The old record is not played: the load reads the WAV files and
        // offers to write the cache again.
        TestPrompt().asked.clear();
        TestPrompt().AnswerChecked({{wxOK, false}});
        ASSERT_EQ(Load(disp), "");
        ASSERT_GE(TestPrompt().asked.size(), 1u);
        // A stale record counts as a bad cache. It is answered OK with the box unticked.
        EXPECT_EQ(TestPrompt().asked[0].message, "The .pipes file is bad. Re-generate?");
        const std::string renewed = SampleBytes(*organ, 0, 1);
        EXPECT_NE(renewed, previous) << "the new sample is played";

        // The renewed cache is current: read from it without a question, it
        // gives the new sample back.
        TestPrompt().asked.clear();
        ASSERT_EQ(Load(disp), "");
        EXPECT_TRUE(TestPrompt().asked.empty());
        // Status 1 is the current-cache case that never asks.
        EXPECT_EQ(organ->CacheStatus, 1);
        EXPECT_EQ(SampleBytes(*organ, 0, 1), renewed);
        // The next case compares against this renewed sample, not the first one.
        previous = renewed;
    }
}

TEST_F(OrganLoadTest, ALoadRemovesWhatKilledSavesOfItsOrganLeftBehind)
{
    const std::string disp = WriteOrgan({TonePipes(dir, "p", 1)});
    // The child exits at once and is reaped, so its pid names a process that has ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);
    const std::string user = std::string(MakeUserFilePath(wxString::FromUTF8(disp)).fn_str());
    const std::vector<std::string> leftovers = {dir.File("Organ.pipes.tmp" + ended + "-0"),
                                                user + ".tmp" + ended + "-4"};
    // This one has the same pid and suffix but belongs to a different organ name, so it must
    // survive.
    const std::string other = dir.File("Other.pipes.tmp" + ended + "-0");
    for (const std::string& path : {leftovers[0], leftovers[1], other}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fclose(f);
    }
    ASSERT_EQ(Load(disp), "");
    for (const std::string& path : leftovers)
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(path))) << path;
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(other))) << "another organ's";
}
