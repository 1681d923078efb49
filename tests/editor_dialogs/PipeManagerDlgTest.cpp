// The pipe manager window over a hand-built organ whose disposition lies in
// a temporary folder with real WAV files: what its rows show, what its spins
// store and reload, and the stop export.
#include "editor_dialogs/PipeManagerDlg.h"

#include "../tools/gen/WavWriter.h"
#include "app/WxPrompt.h"
#include "console/ConsoleTestSupport.h"
#include "console/ListColumns.h"
#include "files/PipeOperations.h"
#include "model/OrgStop.h"
#include "sound/PipeSample.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/RecordingStatusLine.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Row = std::array<wxString, 7>;

// Fixture for one stop over real files. Each test gets a fresh temporary folder holding the
// disposition path, three WAV files at the top, and one more in each of the rel and mid
// sub-folders. It builds an organ with one manual and the stop "Principal 8'", and swaps in a
// scripted prompt that TearDown swaps back out.
class PipeManagerGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // SetPrompt hands back the prompt it replaces; TearDown puts that one back, so even a test
        // that installs another prompt leaves none of its own behind.
        previous = SetPrompt(&prompt);
        organ.AddManual(1);
        // Organ.pipes, the file that WriteCache and CacheExists use, sits in the same folder with
        // the same stem as this path.
        organ->DispositionPath = wxString::FromUTF8(dir.File("Organ.disp"));
        // Only p1.wav exists in rel and mid, so a pipe named p2.wav finds no release file there,
        // and its row shows "!NOT FOUND!".
        for (const char* folder : {"rel", "mid"})
            ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File(folder))));
        for (const char* file : {"p1.wav", "p2.wav", "p3.wav", "rel/p1.wav", "mid/p1.wav"})
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(file)));
        stop = &organ.AddStop(1, "Principal 8'");
    }
    void TearDown() override { SetPrompt(previous); }

    // Gives the stop `pipes` with every per-pipe list at its default.
    void SetPipes(const std::vector<wxString>& pipes)
    {
        // Every per-pipe list gets exactly n entries, so the dialog can index any pipe in any list
        // without running past an end.
        const auto n = pipes.size();
        stop->NumberOfLogicalPipes = static_cast<int16_t>(n);
        stop->Pipe = pipes;
        stop->LongRelFile.assign(n, wxString());
        stop->MidRelFile.assign(n, wxString());
        stop->ShortRelFile.assign(n, wxString());
        stop->PipeMidRelLimit.assign(n, 0);
        stop->PipeShortRelLimit.assign(n, 0);
        stop->PipeVolume.assign(n, 100);
        stop->PipePanpot.assign(n, 64);
        stop->PipePitch.assign(n, 0);
        stop->PipeHFF.assign(n, 1);
        stop->PipeAmpli.assign(n, 100);
        stop->LoadCent.assign(n, 0);
        stop->ADSR.assign(n, 0);
        // -1 marks a pipe without a slot in the organ's sample table, and GiveSlots overwrites it
        // for real pipes. The voice pointers start empty, so no pipe is sounding.
        stop->sampleIndex.assign(n, -1);
        stop->voiceSlot.assign(n, nullptr);
        stop->soundingMark.assign(n, 0);
    }
    // Every real pipe on a slot of its own, holding a stand-in block.
    void GiveSlots()
    {
        for (size_t p = 0; p < stop->Pipe.size(); ++p) {
            // References get no slot. With pipes {p1.wav, REF:..., p2.wav}, slot 0 belongs to pipe
            // 0 and slot 1 to pipe 2.
            if (stop->Pipe[p].StartsWith("REF:"))
                continue;
            stop->sampleIndex[p] = static_cast<int32_t>(organ->SampleTable.size());
            organ->SampleTable.push_back(AllocatePipeSample(16));
        }
        // SampleCount is kept equal to the table's size after slots are appended.
        organ->SampleCount = static_cast<int32_t>(organ->SampleTable.size());
    }
    static Row RowOf(const DE_Piped& dialog, int row)
    {
        Row cells;
        for (int c = 0; c < 7; ++c)
            cells[static_cast<size_t>(c)] = dialog.list->GetItemText(row, c);
        return cells;
    }
    // The contents don't matter; the tests check only whether the file is still there after a
    // question is answered.
    void WriteCache() { dir.Write("Organ.pipes", "cache"); }
    bool CacheExists() const { return wxFileExists(wxString::FromUTF8(dir.File("Organ.pipes"))); }

    TempDir dir;
    console_test::ConsoleOrgan organ;
    OrgStop* stop = nullptr;
    ScriptedPrompt prompt;
    OrgPrompt* previous = nullptr;
};

TEST_F(PipeManagerGui, BuildsTheWindowForTheStop)
{
    SetPipes({"p1.wav", "p2.wav", "p3.wav"});
    stop->MidRelLimit = 300;
    stop->ShortRelLimit = 80;
    stop->AmplitudeLevel = 250;
    stop->StopLoadCent = -40;
    // The stop's fields are set before construction, because the dialog reads them while it builds
    // its rows and spins.
    DE_Piped dialog(nullptr, 1, 0);
    EXPECT_EQ(dialog.GetTitle(), "Managing pipes of stop: Principal 8'");
    EXPECT_FALSE(dialog.changed);
    EXPECT_EQ(dialog.list->GetSize().GetHeight(), DE_Piped::ListHeight);
    // Several rows may be selected at once, which the Up and Down cases rely on.
    EXPECT_FALSE(dialog.list->HasFlag(wxLC_SINGLE_SEL));
    const std::array<const char*, 7> headings = {"#",        "pipe", "long rel.", "msec",
                                                 "mid rel.", "msec", "short rel."};
    ASSERT_EQ(dialog.list->GetColumnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        dialog.list->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), headings[static_cast<size_t>(c)]);
        // Sized to the heading and the rows rather than to fixed widths.
        EXPECT_GE(dialog.list->GetColumnWidth(c),
                  ListHeadingWidth(*dialog.list, headings[static_cast<size_t>(c)]));
    }
    ASSERT_EQ(dialog.list->GetItemCount(), 3);
    EXPECT_EQ(dialog.list->GetSelectedItemCount(), 0);
    // The first column numbers rows from 1 with a trailing dot: "1.", "2.", "3.".
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(dialog.list->GetItemText(r, 0), wxString::Format("%d.", r + 1));
    struct Spin {
        wxSpinCtrl* spin;
        int id, min, max, value;
    };
    // Each spin must start at the stop field set above, e.g. MidRelLimit 300 in midLimit, with the
    // fixed id and range shown.
    const Spin spins[] = {{dialog.midLimit, 1010, 0, 10000, 300},
                          {dialog.shortLimit, 1013, 0, 10000, 80},
                          {dialog.amplitude, 1016, 0, 1000, 250},
                          {dialog.pitchCent, 1017, -1200, 1200, -40}};
    for (const Spin& s : spins) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(s.spin->GetId(), s.id);
        EXPECT_EQ(s.spin->GetMin(), s.min);
        EXPECT_EQ(s.spin->GetMax(), s.max);
        EXPECT_EQ(s.spin->GetValue(), s.value);
    }
}

TEST_F(PipeManagerGui, RowsShowTheFilesAndLimitsThatApply)
{
    struct Case {
        const char* what;
        wxString pipe;
        wxString ownLong;
        const char* longDir;
        int midLimit; // the stop's
        int pipeMidLimit;
        Row row;
    };
    // The long-release column shows "./rel/." when the long folder holds the pipe's file, "!NOT
    // FOUND!" when it doesn't, and an own file name or "." as it stands. The mid columns fill only
    // when a mid limit applies. The pipe's own limit of 45 wins over the stop's 120 and is padded
    // to five characters, "   45".
    const Case cases[] = {
        {"a reference",
         "REF:001:002:005",
         "",
         "rel",
         100,
         0,
         {"1.", "REF:001:002:005", "", "", "", "", ""}},
        {"no long folder", "p1.wav", "", "", 100, 0, {"1.", "p1.wav", "", "", "", "", ""}},
        {"an own long file that is missing",
         "p1.wav",
         "own/gone.wav",
         "",
         0,
         0,
         {"1.", "p1.wav", "own/gone.wav", "", "", "", ""}},
        {"a long folder with the file",
         "p1.wav",
         "",
         "rel",
         0,
         0,
         {"1.", "p1.wav", "./rel/.", "", "", "", ""}},
        {"a long folder without it",
         "p2.wav",
         "",
         "rel",
         0,
         0,
         {"1.", "p2.wav", "!NOT FOUND!", "", "", "", ""}},
        {"no long releases", "p1.wav", "", ".", 0, 0, {"1.", "p1.wav", ".", "", "", "", ""}},
        {"an own long file \".\"",
         "p1.wav",
         ".",
         "rel",
         0,
         0,
         {"1.", "p1.wav", ".", "", "", "", ""}},
        {"the stop's mid limit",
         "p1.wav",
         "",
         "rel",
         120,
         0,
         {"1.", "p1.wav", "./rel/.", "  120", "./mid/.", "", ""}},
        {"the pipe's own mid limit",
         "p2.wav",
         "",
         "rel",
         120,
         45,
         {"1.", "p2.wav", "!NOT FOUND!", "   45", "!NOT FOUND!", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPipes({c.pipe});
        stop->LongRelFile[0] = c.ownLong;
        stop->PipeMidRelLimit[0] = static_cast<int16_t>(c.pipeMidLimit);
        stop->LongRelDir = c.longDir;
        stop->MidRelDir = "mid";
        stop->ShortRelDir = "short";
        stop->MidRelLimit = static_cast<int16_t>(c.midLimit);
        // With no short limit, the last two columns stay empty in every case.
        stop->ShortRelLimit = 0;
        DE_Piped dialog(nullptr, 1, 0);
        EXPECT_EQ(RowOf(dialog, 0), c.row);
    }
}

TEST_F(PipeManagerGui, UpAndDownMoveTheSelectedRowsAfterTheCacheQuestion)
{
    struct Case {
        const char* what;
        std::vector<wxString> pipes;
        std::vector<long> selected;
        int button;
        int answer; // to the cache question
        std::vector<wxString> after;
        std::vector<long> selectedAfter;
        bool changed;
    };
    const std::vector<wxString> three = {"p1.wav", "p2.wav", "p3.wav"};
    // The first row going up and the last row going down stay where they are, yet they still mark
    // the dialog changed. Declining the question leaves both the order and the flag untouched.
    const Case cases[] = {
        {"rows 2 and 3 up",
         three,
         {1, 2},
         DE_Piped::ID_Up,
         wxOK,
         {"p2.wav", "p3.wav", "p1.wav"},
         {0, 1},
         true},
        {"the first row up", three, {0}, DE_Piped::ID_Up, wxOK, three, {0}, true},
        {"the last row down", three, {2}, DE_Piped::ID_Down, wxOK, three, {2}, true},
        {"an empty stop", {}, {}, DE_Piped::ID_Down, wxOK, {}, {}, true},
        {"declined", three, {1}, DE_Piped::ID_Up, wxCANCEL, three, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPipes(c.pipes);
        // Each case starts with a cache file on disk, so a move has a cache to ask about.
        WriteCache();
        prompt.asked.clear();
        // Scripts the single answer the cache question gets in this case.
        prompt.AnswerChecked({{c.answer, false}});
        DE_Piped dialog(nullptr, 1, 0);
        for (long row : c.selected)
            dialog.list->Select(row);
        SendButton(&dialog, c.button);
        EXPECT_EQ(stop->Pipe, c.after);
        std::vector<long> selected;
        for (long row = dialog.list->GetFirstSelected(); row != -1;
             row = dialog.list->GetNextSelected(row))
            selected.push_back(row);
        EXPECT_EQ(selected, c.selectedAfter);
        for (int row = 0; row < dialog.list->GetItemCount(); ++row)
            EXPECT_EQ(dialog.list->GetItemText(row, 1), c.after[static_cast<size_t>(row)]);
        EXPECT_EQ(dialog.changed, c.changed);
        // One question when rows move or when the answer was a decline. None when nothing could
        // move: the first row up, the last row down, or an empty stop.
        EXPECT_EQ(prompt.asked.size(), c.after != c.pipes || !c.changed ? 1u : 0u);
        // Drops any scripted answer left unused, so it can't answer a question in the next case.
        prompt.checkedScript.clear();
    }
}

TEST_F(PipeManagerGui, PipeFilesAreChosenWhereTheLastChoiceWas)
{
    const wxString folder = wxFileName(wxString::FromUTF8(dir.File("Organ.disp"))).GetPath();
    const wxString cwd = wxGetCwd();
    prompt.chosenFileLists.push_back({wxString::FromUTF8(dir.File("rel/p1.wav"))});
    // The first call takes the scripted list. The second call finds no list left and gets nothing
    // back, as a cancelled chooser would.
    EXPECT_EQ(ChoosePipeFiles(nullptr).size(), 1u);
    EXPECT_TRUE(ChoosePipeFiles(nullptr).empty()) << "cancelled";
    ASSERT_EQ(prompt.choosers.size(), 2u);
    EXPECT_EQ(prompt.choosers[0].title, "Choose new pipe files");
    EXPECT_EQ(prompt.choosers[0].wildcard, "Pipe files (*.WAV)|*.wav|All files (*.*)|*.*");
    // The second chooser opens in the folder of the first choice, rel, and choosing must not
    // change the working directory.
    EXPECT_EQ(prompt.choosers[1].folder, folder + "/rel");
    EXPECT_EQ(wxGetCwd(), cwd);
}

TEST_F(PipeManagerGui, LimitSpinsReachTheLoadedSamplesWithoutAQuestion)
{
    SetPipes({"p1.wav", "REF:001:001:001", "p2.wav"});
    // Slot 0 is p1.wav and slot 1 is p2.wav, since the reference in the middle gets no slot.
    GiveSlots();
    stop->LongRelDir = "rel";
    stop->MidRelDir = "mid";
    stop->PipeMidRelLimit[2] = 70;
    WriteCache();
    DE_Piped dialog(nullptr, 1, 0);
    SendSpin(&dialog, DE_Piped::ID_MidLimit, 250);
    SendSpin(&dialog, DE_Piped::ID_ShortLimit, 40);
    EXPECT_TRUE(dialog.changed);
    EXPECT_EQ(stop->MidRelLimit, 250);
    EXPECT_EQ(stop->ShortRelLimit, 40);
    EXPECT_EQ(organ->SampleTable[0]->midReleaseLimit, 250);
    EXPECT_EQ(organ->SampleTable[0]->shortReleaseLimit, 40);
    // Pipe 3's own mid limit of 70 beats the stop's 250 in its loaded block, while the stop's
    // short limit of 40 reaches both blocks.
    EXPECT_EQ(organ->SampleTable[1]->midReleaseLimit, 70);
    EXPECT_EQ(organ->SampleTable[1]->shortReleaseLimit, 40);
    EXPECT_EQ(dialog.list->GetItemText(0, 3), "  250");
    EXPECT_EQ(dialog.list->GetItemText(0, 5), "   40");
    // Limit changes go straight into the loaded blocks, so no cache question is asked and the
    // cache file stays.
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(CacheExists());
}

TEST_F(PipeManagerGui, LoadValuesAskAboutTheCacheAndADeclineShowsTheStoredValues)
{
    SetPipes({"p1.wav"});
    WriteCache();
    {
        DE_Piped dialog(nullptr, 1, 0);
        prompt.AnswerChecked({{wxCANCEL, false}});
        // A declined pitch change is not stored: the spin goes back to the stored 0, and the cache
        // remains.
        SendSpin(&dialog, DE_Piped::ID_PitchCent, 50);
        EXPECT_TRUE(dialog.changed);
        EXPECT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(stop->StopLoadCent, 0);
        EXPECT_EQ(dialog.pitchCent->GetValue(), 0);
        EXPECT_TRUE(CacheExists());

        prompt.AnswerChecked({{wxOK, false}});
        // An accepted amplitude change is stored, and the cache file is removed.
        SendSpin(&dialog, DE_Piped::ID_Amplitude, 300);
        EXPECT_EQ(stop->AmplitudeLevel, 300);
        EXPECT_FALSE(CacheExists());
    }
}

TEST_F(PipeManagerGui, APitchChangeKeptToTheCloseReloadsEveryRealPipe)
{
    struct Case {
        const char* what;
        std::vector<int> pitches;
        const char* removed;       // a WAV file taken away before the close
        std::vector<bool> rebuilt; // per slot
        std::vector<wxString> texts;
        std::vector<int> progress; // the last reports
    };
    // One slot per real pipe (pipes 1, 3 and 4); the progress is counted
    // over all four pipes.
    const Case cases[] = {
        {"set and set back", {50, 0}, nullptr, {false, false, false}, {}, {}},
        {"kept", {50}, nullptr, {true, true, true}, {"Reloading...", ""}, {0, 50, 75}},
        {"a file gone", {50}, "p2.wav", {true, false, false}, {"Reloading...", ""}, {0, 50}},
        {"the amplitude alone", {}, nullptr, {false, false, false}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Blocks from the previous case are released first, so every case builds slots 0 to 2
        // afresh.
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        SetPipes({"p1.wav", "REF:001:001:001", "p2.wav", "p3.wav"});
        stop->StopLoadCent = 0;
        GiveSlots();
        // Keeps the old block pointers, so a rebuilt slot shows up as a changed pointer.
        const std::vector<PipeSample*> before = organ->SampleTable;
        if (c.removed != nullptr)
            ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(dir.File(c.removed))));
        prompt.asked.clear();
        RecordingStatusLine status;
        {
            // The dialog lives only in this scope; its closing is what triggers the reload being
            // checked below.
            DE_Piped dialog(nullptr, 1, 0);
            SendSpin(&dialog, DE_Piped::ID_Amplitude, 400);
            for (int pitch : c.pitches)
                SendSpin(&dialog, DE_Piped::ID_PitchCent, pitch);
        }
        EXPECT_EQ(stop->AmplitudeLevel, 400);
        EXPECT_EQ(status.Texts(), c.texts);
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(organ->SampleTable[k] != before[k], c.rebuilt[k]) << "slot " << k;
        if (c.progress.size() > 0) {
            const std::vector<int> progress = status.Progress();
            ASSERT_GE(progress.size(), c.progress.size());
            EXPECT_EQ(std::vector<int>(progress.end() -
                                           static_cast<std::ptrdiff_t>(c.progress.size()),
                                       progress.end()),
                      c.progress);
        }
        if (c.removed != nullptr) {
            ASSERT_EQ(prompt.asked.size(), 1u);
            EXPECT_TRUE(prompt.asked[0].message.Contains("p2.wav"));
            // Puts the removed file back, so later cases find every WAV again.
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(c.removed)));
        } else {
            EXPECT_TRUE(prompt.asked.empty());
        }
    }
}

TEST_F(PipeManagerGui, ExportWritesTheStopAndAFailureIsTold)
{
    SetPipes({"p1.wav", "p2.wav"});
    stop->AmplitudeLevel = 321;
    stop->PipeVolume = {90, 110};
    stop->LoadCent = {-5, 7};
    stop->ADSR = {3, 4};
    DE_Piped dialog(nullptr, 1, 0);
    const wxString path = wxString::FromUTF8(dir.File("stop.spx"));
    // The first export writes to the temporary folder. The second targets a folder that can't be
    // created under /proc, so that export fails.
    prompt.ChooseFiles({path, "/proc/no/such/folder/stop.spx"});
    SendButton(&dialog, DE_Piped::ID_Export);
    ASSERT_EQ(prompt.choosers.size(), 1u);
    EXPECT_EQ(prompt.choosers[0].title, "File to export this stop");
    EXPECT_EQ(prompt.choosers[0].wildcard, "Stop export files (*.spx)|*.spx");
    EXPECT_TRUE(prompt.asked.empty());

    organ->NumberOfWindchestGroups = 1;
    OrgStop fresh;
    ASSERT_TRUE(fresh.ImportFromFile(path))
        << (prompt.asked.empty() ? wxString() : prompt.asked[0].message).utf8_str();
    EXPECT_EQ(fresh.AmplitudeLevel, 321);
    EXPECT_EQ(fresh.NumberOfLogicalPipes, 2);
    EXPECT_EQ(fresh.Pipe, stop->Pipe);
    EXPECT_EQ(fresh.PipeVolume, stop->PipeVolume);
    EXPECT_EQ(fresh.LoadCent, stop->LoadCent);
    EXPECT_EQ(fresh.ADSR, stop->ADSR);
    EXPECT_EQ(fresh.PipeHFF, stop->PipeHFF);
    EXPECT_EQ(fresh.PipeMidRelLimit, stop->PipeMidRelLimit);

    SendButton(&dialog, DE_Piped::ID_Export);
    ASSERT_EQ(prompt.asked.size(), 1u);
    // The failure names the path and the error on separate lines. Exporting never marks the dialog
    // changed.
    EXPECT_EQ(prompt.asked[0].message, "/proc/no/such/folder/stop.spx\nFile write error!");
    EXPECT_EQ(prompt.asked[0].caption, "Message");
    EXPECT_FALSE(dialog.changed);
}

} // namespace

// The real pointer on a load spin's arrow and the real question box: the
// cache question of one click comes once, however the toolkit goes on
// stepping the spin while the question is open and after it is declined.
class PipeManagerInputGui : public PipeManagerGui {};

// Uses the real question box and a real pointer click on each load spin's "+" arrow. Every
// question that opens is declined and counted, and exactly one question must appear per click.
TEST_F(PipeManagerInputGui, ADeclinedCacheQuestionOnALoadSpinComesOnce)
{
    SetPipes({"p1.wav"});
    WriteCache();
    // The real prompt replaces the scripted one, and TearDown still restores the prompt saved in
    // SetUp.
    SetPrompt(&WxRealPrompt());
    DE_Piped dialog(nullptr, 1, 0);
    dialog.Show();
    ASSERT_TRUE(PumpUntilShown(dialog));
    for (wxSpinCtrl* spin : {dialog.amplitude, dialog.pitchCent}) {
        const int kept = spin->GetValue();
        // Each question that opens is counted and declined.
        int asked = 0;
        std::vector<std::unique_ptr<wxTimer>> polls;
        // Each handler re-arms the poll before returning, so a second question opened by continued
        // stepping would also be caught and counted.
        std::function<void()> poll = [&] {
            polls.push_back(PollForModal(
                wxCLASSINFO(wxDialog), 20000,
                [&](wxDialog& question) {
                    ++asked;
                    question.EndModal(wxID_CANCEL);
                    poll();
                },
                [] {}));
        };
        poll();
        // The "+" arrow is the spin's right end.
        const wxRect box(spin->GetScreenPosition(), spin->GetSize());
        // Aims 8 pixels inside the right edge, at the vertical middle, where the test takes the
        // "+" arrow to be.
        const wxPoint plus(box.GetRight() - 8, box.y + box.height / 2);
        wxUIActionSimulator input;
        input.MouseMove(plus);
        // Clicks only once the pointer has really arrived, so the click lands on the arrow.
        ASSERT_TRUE(PumpUntilPointerAt(plus));
        input.MouseClick();
        ASSERT_TRUE(PumpEventsUntil([&] { return asked > 0; }, 10000));
        // After the first question, events are pumped until nothing more happens, so any repeated
        // question is counted before the check.
        PumpUntilSettled();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(spin->GetValue(), kept);
        EXPECT_TRUE(CacheExists());
        // Stops the pending pollers, whose handlers hold references to this round's locals, before
        // the next spin begins.
        polls.clear();
    }
    // Both declines leave the stored amplitude and pitch at the values they had before the clicks.
    EXPECT_EQ(stop->AmplitudeLevel, 100);
    EXPECT_EQ(stop->StopLoadCent, 0);
}
