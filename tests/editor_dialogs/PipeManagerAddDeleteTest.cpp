// "&Add", "+&Ref" and "&Delete" of the pipe manager, pressed on the real
// window over a hand-built organ whose disposition lies in a temporary folder
// with real WAV files, with an engine whose output is open: every block of
// the sample table changes while the sound is closed, the sound is open again
// afterwards on every path, and the stop's lists, the table and the rows stay
// in step.
#include "editor_dialogs/PipeManagerDlg.h"

#include "../tools/gen/WavWriter.h"
#include "console/ConsoleTestSupport.h"
#include "editor_dialogs/RefChooserDlg.h"
#include "files/PipeAdditions.h"
#include "files/PipeOperations.h"
#include "foundation/OrgConfig.h"
#include "model/OrgStop.h"
#include "model/PipeRef.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "sound/PipeLoader.h"
#include "sound/PipeSample.h"
#include "support/ModalSteps.h"
#include "support/RecordingStatusLine.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>

#include <stdexcept>

namespace {

// Fixture for the pipe manager's add and delete paths. SetUp builds manual 1 with two stops and
// writes real sound files, plus one text file posing as a WAV, into a temporary folder. It then
// opens an engine on a fake output. Each question the prompt asks is appended to the same log the
// fake audio writes to, so Steps() can show whether a question came before or after the sound
// closed and reopened.
class PipeAddDeleteGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // Both stops are added to manual 1, so references below use manual number 1; the tests'
        // expectations treat `stop` as stop 1 and `other` as stop 2 of that manual.
        organ.AddManual(1);
        // Full-path creation also makes "organ", which every later file and the disposition path
        // need.
        ASSERT_TRUE(wxFileName::Mkdir(Path("organ/sub"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        // Added files are stored relative to this path's folder, and the cache file "Organ.pipes"
        // sits beside it.
        organ->DispositionPath = Path("organ/Organ.disp");
        // Every good file holds the same generated sound; "out.wav" lies outside the organ folder
        // so a stored name can climb out with "../".
        for (const char* file : {"organ/p1.wav", "organ/p2.wav", "organ/p3.wav", "organ/b.wav",
                                 "organ/A.wav", "organ/a.wav", "organ/sub/x.wav", "out.wav"})
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(file)));
        // Text, not audio: the loader refuses it, which drives the failed-build case.
        dir.Write("organ/bad.wav", "not a sound file");
        stop = &organ.AddStop(1, "Principal 8'");
        other = &organ.AddStop(1, "Octave 4'");
        // One fake device under the JACK API, so OpenAllSounds has an output to open and Closed()
        // can report real open ports.
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        engine = std::make_unique<OrgSound>();
        ASSERT_TRUE(engine->OpenAllSounds());
        // Questions go into the audio log as "ask <caption>", interleaved with the engine's own
        // close and open lines.
        TestPrompt().onAsk = [this](const AskedQuestion& q) {
            audio.log.push_back("ask " + std::string(q.caption.utf8_str()));
        };
    }
    // The engine is released first, then every block in the shared table, which the tests fill
    // through SetPipes and MakePipeBlock.
    void TearDown() override
    {
        TestPrompt().onAsk = nullptr;
        engine.reset();
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
    }

    // Absolute path of a file in the temporary folder, converted from UTF-8.
    wxString Path(const std::string& name) const { return wxString::FromUTF8(dir.File(name)); }

    // Gives `s` the pipes `pipes`, each real one on a slot of its own with a
    // block built from its file.
    void SetPipes(OrgStop& s, const std::vector<wxString>& pipes)
    {
        // Cutting to zero and appending afresh makes every per-pipe list exactly `pipes.size()`
        // long before names and counts are set.
        KeepPipes(s, 0);
        AppendNewPipes(s, pipes.size());
        s.Pipe = pipes;
        s.NumberOfLogicalPipes = static_cast<int16_t>(pipes.size());
        s.NumberOfAccessiblePipes = s.NumberOfLogicalPipes;
        // First pass: each real file gets a new block appended at SampleCount, so the slots stay
        // dense and follow pipe order across calls.
        for (size_t p = 0; p < pipes.size(); ++p) {
            // References get no block of their own; the second pass gives them a slot.
            if (pipes[p].StartsWith("REF:"))
                continue;
            wxString error;
            PipeSample* block = MakePipeBlock(s, static_cast<int>(p), error);
            ASSERT_NE(block, nullptr) << error.utf8_str();
            s.sampleIndex[p] = organ->SampleCount;
            organ->SampleTable.push_back(block);
            ++organ->SampleCount;
        }
        // A reference sounds the slot of the pipe it names, as the load gives it.
        for (size_t p = 0; p < pipes.size(); ++p) {
            // Second pass, run after all own blocks exist, so a reference to a later pipe of the
            // same stop also finds its slot.
            int m = 0, target = 0, q = 0;
            if (!ParsePipeRef(pipes[p], m, target, q, false))
                continue;
            const OrgStop* named = PipeManagerStop(m, target - 1);
            // A reference to a missing stop or an out-of-range pipe keeps the slot AppendNewPipes
            // gave it. For example, each of the 190 references in the 192-pipe test names the
            // other stop's first pipe; that stop has no pipes there, so q = 1 exceeds size 0 and
            // the slot is left alone.
            if (named != nullptr && q >= 1 && static_cast<size_t>(q) <= named->sampleIndex.size())
                s.sampleIndex[p] = named->sampleIndex[static_cast<size_t>(q - 1)];
        }
    }

    // The questions and the engine's closing and opening since the last
    // call, in order; repeated opens of one restart count once.
    std::vector<std::string> Steps()
    {
        // Each log line becomes a step: questions stay whole, "close" stays, any "open ..."
        // becomes "open", and anything else is dropped.
        std::vector<std::string> steps;
        for (const std::string& line : audio.log) {
            std::string step = line.rfind("ask ", 0) == 0    ? line
                               : line == "close"             ? "close"
                               : line.rfind("open ", 0) == 0 ? "open"
                                                             : "";
            // Repeats of the previous step are skipped except questions. For example, the log "ask
            // X", "close", "open a", "open b" gives {"ask X", "close", "open"}, while two
            // questions in a row both stay.
            if (!step.empty() && (steps.empty() || steps.back() != step || step[0] == 'a'))
                steps.push_back(step);
        }
        // Clearing the log makes each call report only what happened since the last one; tests
        // call Steps() once before pressing a button to discard setup noise.
        audio.log.clear();
        return steps;
    }
    // The sound counts as closed when the engine has no open port.
    bool Closed() const { return engine->openPorts.load() == 0; }

    // Every per-pipe list of `s` holds `count` entries.
    static void ExpectLists(const OrgStop& s, size_t count)
    {
        EXPECT_EQ(s.NumberOfLogicalPipes, static_cast<int16_t>(count));
        for (size_t size :
             {s.PipeVolume.size(), s.PipePanpot.size(), s.PipePitch.size(), s.PipeHFF.size(),
              s.sampleIndex.size(), s.soundingMark.size(), s.voiceSlot.size(), s.LoadCent.size(),
              s.PipeAmpli.size(), s.ADSR.size(), s.PipeMidRelLimit.size(),
              s.PipeShortRelLimit.size(), s.Pipe.size(), s.LongRelFile.size(), s.MidRelFile.size(),
              s.ShortRelFile.size()})
            EXPECT_EQ(size, count);
    }
    // Cell texts of one dialog column, top to bottom; column 0 holds the "n." numbers and column 1
    // the pipe names.
    static std::vector<wxString> Column(const DE_Piped& dialog, int column)
    {
        std::vector<wxString> cells;
        for (int row = 0; row < dialog.list->GetItemCount(); ++row)
            cells.push_back(dialog.list->GetItemText(row, column));
        return cells;
    }
    // Selected rows in ascending order, walked through the list control's selection iterator.
    static std::vector<long> Selected(const DE_Piped& dialog)
    {
        std::vector<long> rows;
        for (long row = dialog.list->GetFirstSelected(); row != -1;
             row = dialog.list->GetNextSelected(row))
            rows.push_back(row);
        return rows;
    }
    void WriteCache() { dir.Write("organ/Organ.pipes", "cache"); }

    TestSettings settings;
    OrgConfig& config = settings.Open();
    TempDir dir;
    FakeAudio audio;
    console_test::ConsoleOrgan organ;
    std::unique_ptr<OrgSound> engine;
    OrgStop* stop = nullptr;
    OrgStop* other = nullptr;
    // Records each status text and progress value the operations report, in order.
    RecordingStatusLine status;
};

TEST_F(PipeAddDeleteGui, AddedFilesBecomePipesInNameOrderWithTheirOwnBlocks)
{
    // Two own blocks, slots 0 and 1; the stop's load tuning of 100 cents must reach the new
    // blocks.
    SetPipes(*stop, {"p1.wav", "p2.wav"});
    stop->StopLoadCent = 100;
    WriteCache();
    DE_Piped dialog(nullptr, 1, 0);
    dialog.list->Select(0);
    // The OK answer is for the question about the cache file.
    TestPrompt().AnswerChecked({{wxOK, false}});
    // Chosen out of order: the stored result must come out sorted as "A.wav", "a.wav", "b.wav",
    // uppercase before lowercase.
    TestPrompt().chosenFileLists.push_back(
        {Path("organ/b.wav"), Path("organ/A.wav"), Path("organ/a.wav")});
    Steps();
    SendButton(&dialog, DE_Piped::ID_Add);

    // Only the cache question; a message after it would be the last one, so that is what the
    // failure prints.
    ASSERT_EQ(TestPrompt().asked.size(), 1u) << TestPrompt().asked.back().message.utf8_str();
    EXPECT_TRUE(dialog.changed);
    // The question comes before the sound closes, and the sound opens once afterwards.
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "ask " + std::string(TestPrompt().asked[0].caption.utf8_str()), "close",
                           "open"}));
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(wxFileExists(Path("organ/Organ.pipes")));
    ExpectLists(*stop, 5);
    EXPECT_EQ(stop->Pipe, (std::vector<wxString>{"p1.wav", "p2.wav", "A.wav", "a.wav", "b.wav"}));
    EXPECT_EQ(Column(dialog, 1), stop->Pipe);
    EXPECT_EQ(Column(dialog, 0), (std::vector<wxString>{"1.", "2.", "3.", "4.", "5."}));
    // The three new rows end up selected, and the focus is on the last of them.
    EXPECT_EQ(Selected(dialog), (std::vector<long>{2, 3, 4}));
    EXPECT_EQ(dialog.list->GetFocusedItem(), 4);
    EXPECT_EQ(stop->NumberOfAccessiblePipes, 5) << "all pipes stay accessible";
    // Two blocks from SetPipes plus one per added file, so new pipe k sounds slot k.
    ASSERT_EQ(organ->SampleCount, 5);
    for (size_t k = 2; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(stop->PipeVolume[k], 100);
        EXPECT_EQ(stop->PipePanpot[k], 64);
        EXPECT_EQ(stop->PipePitch[k], 0);
        EXPECT_EQ(stop->PipeHFF[k], 1);
        EXPECT_EQ(stop->LoadCent[k], 0);
        EXPECT_EQ(stop->PipeAmpli[k], 100);
        EXPECT_EQ(stop->ADSR[k], 0u);
        EXPECT_EQ(stop->PipeMidRelLimit[k], 0);
        EXPECT_EQ(stop->PipeShortRelLimit[k], 0);
        EXPECT_TRUE(stop->LongRelFile[k].empty() && stop->MidRelFile[k].empty() &&
                    stop->ShortRelFile[k].empty());
        EXPECT_EQ(stop->sampleIndex[k], static_cast<int32_t>(k));
        ASSERT_NE(organ->SampleTable[k], nullptr);
    }
    // Built with the stop's load tuning, as the organ's load builds it.
    PipeLoader loader;
    loader.UseProgramSettings(organ->DispositionPath);
    loader.ResolveFiles(*stop, 2);
    for (int cents : {100, 0}) {
        PipeSample* expected = loader.Build(0, cents, false);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(organ->SampleTable[2]->dataLength == expected->dataLength, cents == 100);
        ReleasePipeSample(expected);
    }
    EXPECT_EQ(status.Texts(),
              (std::vector<wxString>{"Stoping sound engine...", "Copying data structures...",
                                     "Loading A.wav", "Loading a.wav", "Loading b.wav",
                                     "Restarting sound engine...", ""}));
    // Six progress values against seven texts: the final blank text only clears the line.
    EXPECT_EQ(status.Progress(), (std::vector<int>{0, 1, 40, 60, 80, 100}));
}

TEST_F(PipeAddDeleteGui, AddedFilesAreStoredRelativeToTheDisposition)
{
    struct Case {
        const char* file;
        const char* stored;
    };
    const Case cases[] = {
        {"organ/A.wav", "A.wav"}, {"organ/sub/x.wav", "sub/x.wav"}, {"out.wav", "../out.wav"}};
    // An empty stop with no accessible pipes, so each case's file lands at the back.
    SetPipes(*stop, {});
    stop->NumberOfAccessiblePipes = 0;
    DE_Piped dialog(nullptr, 1, 0);
    // Same folder stores the bare name, a subfolder keeps its relative path, and a file outside
    // the folder gets "../".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestPrompt().chosenFileLists.push_back({Path(c.file)});
        SendButton(&dialog, DE_Piped::ID_Add);
        ASSERT_FALSE(stop->Pipe.empty());
        EXPECT_EQ(stop->Pipe.back(), c.stored);
        EXPECT_GE(stop->sampleIndex.back(), 0) << "it was found and built";
    }
    // With no cache file present, adding asks nothing.
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(PipeAddDeleteGui, NoMoreThan192PipesAreTakenAfterTheCacheQuestion)
{
    struct Case {
        size_t files;
        bool added;
    };
    // 190 pipes plus 2 files reaches the limit of 192 and is taken; plus 3 would make 193 and is
    // refused.
    for (const Case& c : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.files);
        // Each case starts from an empty table, so SampleCount shows only the blocks this add
        // builds.
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        organ->SampleCount = 0;
        // References build no blocks, so the table stays empty until the add.
        SetPipes(*stop, std::vector<wxString>(190, "REF:001:002:001"));
        TestPrompt().asked.clear();
        WriteCache();
        TestPrompt().AnswerChecked({{wxOK, false}});
        TestPrompt().chosenFileLists.push_back(
            std::vector<wxString>(c.files, Path("organ/p1.wav")));
        DE_Piped dialog(nullptr, 1, 0);
        Steps();
        SendButton(&dialog, DE_Piped::ID_Add);
        ExpectLists(*stop, c.added ? 192 : 190);
        EXPECT_EQ(organ->SampleCount, c.added ? 2 : 0);
        EXPECT_EQ(dialog.changed, c.added);
        // When refused, the cache question is still asked first, then the limit message, and the
        // sound is never closed.
        const std::vector<std::string> refused = {
            "ask " + std::string(TestPrompt().asked[0].caption.utf8_str()), "ask Message"};
        if (c.added) {
            EXPECT_EQ(TestPrompt().asked.size(), 1u);
        } else {
            EXPECT_EQ(Steps(), refused) << "the cache question first, the sound untouched";
            EXPECT_EQ(TestPrompt().asked.back().message,
                      "The total number of logical pipes can not be more than 192!");
            EXPECT_EQ(TestPrompt().asked.back().caption, "Message");
        }
    }
}

// Both cases stop at the second of three files, so the first stays added and the third is never
// tried.
TEST_F(PipeAddDeleteGui, AFileThatCannotBeBuiltKeepsThePipesBeforeIt)
{
    struct Case {
        const char* what;
        bool throws; // a maker that throws instead of a file the loader refuses
    };
    for (const Case& c : {Case{"not a WAV", false}, Case{"a throwing loader", true}}) {
        SCOPED_TRACE(c.what);
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        organ->SampleCount = 0;
        SetPipes(*stop, {"p1.wav"});
        TestPrompt().asked.clear();
        status.Clear();
        DE_Piped dialog(nullptr, 1, 0);
        std::vector<bool> closedWhenBuilt;
        // Records whether the sound was closed at each build, and in the throwing case fails the
        // second build with an exception.
        const PipeBlockMaker make = [&](const OrgStop& s, int pipe, wxString& error) {
            closedWhenBuilt.push_back(Closed());
            if (c.throws && closedWhenBuilt.size() == 2)
                throw std::runtime_error("loader gone");
            return MakePipeBlock(s, pipe, error);
        };
        const std::vector<wxString> files = {Path("organ/a.wav"),
                                             Path(c.throws ? "organ/b.wav" : "organ/bad.wav"),
                                             Path("organ/p3.wav")};
        const auto added = [&](int row) { dialog.UpdateRow(row); };
        Steps();
        if (c.throws) {
            // The exception leaves AddPipeFiles, yet the checks below show the first file kept and
            // the sound reopened.
            EXPECT_THROW(AddPipeFiles(1, 0, files, added, make), std::runtime_error);
            EXPECT_TRUE(TestPrompt().asked.empty());
        } else {
            // One file added. The refused file's message names it on the first line and carries
            // the loader's text after it.
            EXPECT_EQ(AddPipeFiles(1, 0, files, added, make), 1);
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            const wxString& message = TestPrompt().asked[0].message;
            EXPECT_TRUE(message.StartsWith("bad.wav\n")) << message.utf8_str();
            EXPECT_GT(message.length(), wxString("bad.wav\n").length()) << "with the loader's text";
            EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
        }
        // Exactly two builds, both while the sound was closed; "p3.wav" was never reached.
        EXPECT_EQ(closedWhenBuilt, (std::vector<bool>{true, true}));
        ExpectLists(*stop, 2);
        EXPECT_EQ(stop->Pipe[1], "a.wav");
        EXPECT_EQ(dialog.list->GetItemCount(), 2);
        EXPECT_EQ(organ->SampleCount, 2);
        // The added "a.wav" takes slot 1, right after "p1.wav"'s slot 0.
        EXPECT_EQ(stop->sampleIndex[1], 1);
        EXPECT_FALSE(Closed()) << "the sound is open again";
        ASSERT_FALSE(status.Texts().empty());
        EXPECT_EQ(status.Texts().back(), "");
    }
}

TEST_F(PipeAddDeleteGui, FewerAccessiblePipesKeepTheirNumber)
{
    SetPipes(*stop, {"p1.wav", "p2.wav"});
    // Fewer accessible pipes than logical ones: adding leaves the number at 1, whereas in the
    // first test, where they were equal, it followed the count up to 5.
    stop->NumberOfAccessiblePipes = 1;
    DE_Piped dialog(nullptr, 1, 0);
    TestPrompt().chosenFileLists.push_back({Path("organ/p3.wav")});
    SendButton(&dialog, DE_Piped::ID_Add);
    EXPECT_EQ(stop->NumberOfLogicalPipes, 3);
    EXPECT_EQ(stop->NumberOfAccessiblePipes, 1);
}

TEST_F(PipeAddDeleteGui, ReferencesSoundTheSlotsOfTheReferencedPipes)
{
    // Three own blocks for the other stop at slots 0 to 2, then one for this stop at slot 3.
    SetPipes(*other, {"p1.wav", "p2.wav", "p3.wav"});
    SetPipes(*stop, {"p1.wav"});
    const int32_t count = organ->SampleCount;
    DE_Piped dialog(nullptr, 1, 0);
    // The chooser's manual row: with FirstManual 0, manual 1 is row 1; with FirstManual 1, it is
    // row 0.
    const int manualRow = 1 - std::max<int>(organ->FirstManual, 0);
    QueueModalSteps({[manualRow] {
        auto* chooser = dynamic_cast<DE_Refed*>(OpenModalDialog());
        ASSERT_NE(chooser, nullptr);
        SendChoice(chooser, DE_Refed::ID_Manual, manualRow);
        // Stop row 1 is the other stop; pipe rows 0 and 2 become references to its pipes 1 and 3.
        SendChoice(chooser, DE_Refed::ID_Stop, 1);
        chooser->pipes->DeselectAll();
        chooser->pipes->SetSelection(0);
        chooser->pipes->SetSelection(2);
        SendButton(chooser, wxID_OK);
    }});
    Steps();
    SendButton(&dialog, DE_Piped::ID_AddRef);
    // No cache file means no question, only one close and one open.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"close", "open"}));
    ExpectLists(*stop, 3);
    EXPECT_EQ(stop->Pipe[1], FormatPipeRef(1, 2, 1));
    EXPECT_EQ(stop->Pipe[2], FormatPipeRef(1, 2, 3));
    EXPECT_EQ(stop->sampleIndex[1], other->sampleIndex[0]);
    EXPECT_EQ(stop->sampleIndex[2], other->sampleIndex[2]);
    EXPECT_EQ(organ->SampleCount, count) << "no block built";
    EXPECT_EQ(Column(dialog, 1)[2], FormatPipeRef(1, 2, 3));
    const std::vector<wxString> texts = status.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Creating new pipe..."), texts.end());
    EXPECT_EQ(texts.back(), "");
    EXPECT_TRUE(dialog.changed);
}

TEST_F(PipeAddDeleteGui, AReferenceToAPipeWithoutABlockHasNoSlot)
{
    SetPipes(*other, {"p1.wav", "p2.wav"});
    SetPipes(*stop, {"p1.wav"});
    // The other stop counts as left out of the load, so even its existing blocks are not used for
    // references.
    other->state = other->state & ~OrgDrawstop::StateLoaded;
    const auto added = [](int) {};
    // A reference to an unloaded stop and one to a missing pipe both get slot -1; only the
    // reference to this stop's own pipe shares its slot.
    const std::vector<wxString> references = {
        FormatPipeRef(1, 2, 1), // a stop left out of the load
        FormatPipeRef(1, 2, 9), // no such pipe
        FormatPipeRef(1, 1, 1), // a loaded pipe
    };
    EXPECT_EQ(AddPipeReferences(1, 0, references, added), 3);
    const int32_t own = stop->sampleIndex[0];
    EXPECT_EQ(stop->sampleIndex, (std::vector<int32_t>{own, -1, -1, own}));
}

TEST_F(PipeAddDeleteGui, DeleteAsksThenRemovesTheRowsAndKeepsTheTableDense)
{
    struct Case {
        const char* what;
        std::vector<long> selected;
        std::vector<int> answers; // to the questions after the first box
        std::vector<wxString> after;
        std::vector<wxString> asked;
    };
    // The confirmation counts the selected rows, three in the cases that select any.
    const wxString sure = "3 pipe(s) selected. Are you sure you want to delete?";
    const std::vector<wxString> five = {"p1.wav", "p2.wav", "p3.wav", "a.wav", "b.wav"};
    const Case cases[] = {
        {"nothing selected", {}, {}, five, {"No pipes selected!"}},
        {"declined", {0, 2, 3}, {wxNO}, five, {sure}},
        {"three rows", {0, 2, 3}, {wxYES}, {"p2.wav", "b.wav"}, {sure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        organ->SampleCount = 0;
        SetPipes(*stop, five);
        SetPipes(*other, {"p3.wav"});
        // Kept to check that compaction moved the other stop's block without losing it.
        const PipeSample* kept = organ->SampleTable[static_cast<size_t>(other->sampleIndex[0])];
        TestPrompt().asked.clear();
        // Scripted answers to the confirmation; with nothing selected, only the message box
        // appears.
        for (int answer : c.answers)
            TestPrompt().script.push_back(answer);
        DE_Piped dialog(nullptr, 1, 0);
        for (long row : c.selected)
            dialog.list->Select(row);
        Steps();
        SendButton(&dialog, DE_Piped::ID_Delete);
        std::vector<wxString> asked;
        for (const AskedQuestion& q : TestPrompt().asked)
            asked.push_back(q.message);
        EXPECT_EQ(asked, c.asked);
        if (!c.selected.empty()) {
            EXPECT_EQ(TestPrompt().asked[0].caption, "Pipe deletion");
            EXPECT_EQ(TestPrompt().asked[0].style, wxYES_NO | wxNO_DEFAULT | wxCENTRE);
        } else {
            EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
        }
        EXPECT_EQ(stop->Pipe, c.after);
        ExpectLists(*stop, c.after.size());
        EXPECT_EQ(Column(dialog, 1), c.after);
        std::vector<wxString> numbers;
        for (size_t r = 0; r < c.after.size(); ++r)
            numbers.push_back(wxString::Format("%d.", static_cast<int>(r) + 1));
        EXPECT_EQ(Column(dialog, 0), numbers);
        // Remaining pipes of this stop plus the other stop's one block. For example, deleting
        // three of five leaves 2 + 1 = 3 slots, with no gap.
        const int32_t blocks = static_cast<int32_t>(c.after.size()) + 1;
        EXPECT_EQ(organ->SampleCount, blocks);
        for (int32_t s = 0; s < blocks; ++s)
            EXPECT_NE(organ->SampleTable[static_cast<size_t>(s)], nullptr) << "no gap at " << s;
        // The other stop's block is where its pipe now points.
        EXPECT_EQ(organ->SampleTable[static_cast<size_t>(other->sampleIndex[0])], kept);
        for (int32_t slot : stop->sampleIndex)
            EXPECT_TRUE(slot >= 0 && slot < blocks);
        // The dialog counts as changed only when rows were actually removed; declining leaves it
        // unchanged.
        EXPECT_EQ(dialog.changed, c.after.size() != five.size());
        EXPECT_EQ(stop->NumberOfAccessiblePipes, static_cast<int16_t>(c.after.size()));
        EXPECT_FALSE(Closed());
    }
}

TEST_F(PipeAddDeleteGui, DeletingReportsEachStepWithTheSoundClosed)
{
    SetPipes(*stop, {"p1.wav", "p2.wav", "p3.wav", "a.wav"});
    std::vector<std::pair<int, wxString>> steps;
    std::vector<bool> closed;
    // Rows 0, 1 and 3 are deleted from the highest index down, as the reported names show, so the
    // indices still to be deleted stay valid. The second callback runs once per deleted row.
    DeletePipes(
        1, 0, {0, 1, 3},
        [&](int step, const wxString& message) { steps.emplace_back(step, message); },
        [&](int) { closed.push_back(Closed()); });
    EXPECT_EQ(steps, (std::vector<std::pair<int, wxString>>{{0, "Stoping sound engine..."},
                                                            {1, "Deleting a.wav"},
                                                            {2, "Deleting p2.wav"},
                                                            {3, "Deleting p1.wav"},
                                                            {4, "Restarting sound engine..."}}));
    EXPECT_EQ(closed, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(stop->Pipe, std::vector<wxString>{"p3.wav"});
    EXPECT_FALSE(Closed());
}

TEST_F(PipeAddDeleteGui, DeletingKeepsReferencesAndTheirBlocks)
{
    struct Case {
        const char* what;
        std::vector<wxString> stopPipes;
        std::vector<wxString> otherPipes;
        bool loaded;
        int deleted;
        std::vector<wxString> otherAfter;
        int32_t blocksAfter;
        // When a pipe another stop references is deleted, the first such reference becomes a real
        // pipe with the deleted pipe's file and block.
        bool converts; // a reference to the deleted pipe takes it over
    };
    // First case: deleting this stop's pipe 1 turns the other's first reference into "p1.wav", and
    // its reference to pipe 2 becomes pipe 1, since p2 moved up. Second case: deleting a reference
    // moves "p2.wav" from 3 to 2, so the other's reference follows. The third case expects the
    // block count to stay at 2 when the stop is unloaded.
    const Case cases[] = {
        {"a referenced pipe",
         {"p1.wav", "p2.wav"},
         {"REF:001:001:001", "REF:001:001:002"},
         true,
         0,
         {"p1.wav", "REF:001:001:001"},
         2,
         true},
        {"a reference",
         {"p1.wav", "REF:001:001:001", "p2.wav"},
         {"REF:001:001:003"},
         true,
         1,
         {"REF:001:001:002"},
         2,
         false},
        {"a stop left out of the load", {"p1.wav", "p2.wav"}, {}, false, 0, {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        organ->SampleCount = 0;
        SetPipes(*stop, c.stopPipes);
        SetPipes(*other, c.otherPipes);
        if (!c.loaded)
            stop->state = stop->state & ~OrgDrawstop::StateLoaded;
        // Captured before deletion, so the case where a reference takes the pipe over can compare
        // block pointers.
        const PipeSample* deletedBlock = organ->SampleTable[static_cast<size_t>(
            stop->sampleIndex[static_cast<size_t>(c.deleted)])];
        DeletePipes(1, 0, {c.deleted}, nullptr, nullptr);
        EXPECT_EQ(other->Pipe, c.otherAfter);
        EXPECT_EQ(organ->SampleCount, c.blocksAfter);
        if (c.converts)
            EXPECT_EQ(organ->SampleTable[static_cast<size_t>(other->sampleIndex[0])], deletedBlock)
                << "the converted pipe keeps the block";
        // SetPipes leaves the state flags alone, so the loaded flag is restored for the next case.
        stop->state = stop->state | OrgDrawstop::StateLoaded;
    }
}

TEST_F(PipeAddDeleteGui, DeletingEveryPipeLeavesNoAccessiblePipe)
{
    SetPipes(*stop, {"p1.wav", "p2.wav", "p3.wav"});
    // The first-accessible numbers are set to 1 before the delete and are expected to stay 1 even
    // with no pipes left.
    stop->FirstAccessiblePipeLogicalPipeNumber = 1;
    stop->FirstAccessiblePipeLogicalKeyNumber = 1;
    DeletePipes(1, 0, {0, 1, 2}, nullptr, nullptr);
    ExpectLists(*stop, 0);
    EXPECT_EQ(stop->NumberOfAccessiblePipes, 0);
    EXPECT_EQ(stop->FirstAccessiblePipeLogicalPipeNumber, 1);
    EXPECT_EQ(stop->FirstAccessiblePipeLogicalKeyNumber, 1);
    EXPECT_EQ(organ->SampleCount, 0);
}

} // namespace
