// The pipe manager's "&Modify", release-folder, "Envelopes..." and "&Import"
// buttons over a hand-built organ whose disposition lies in a temporary
// folder with real WAV files: what each changes in the stop, which samples
// are prepared anew, and what the builder is told. An engine with an open
// output stands behind the organ: samples change only while it is closed,
// and whatever closed it opens it again.
#include "editor_dialogs/PipeManagerDlg.h"

#include "../tools/gen/WavWriter.h"
#include "console/ConsoleTestSupport.h"
#include "editor_dialogs/PipeSettingsDlg.h"
#include "editor_dialogs/RefChooserDlg.h"
#include "files/PipeAdditions.h"
#include "files/PipeModify.h"
#include "files/PipeOperations.h"
#include "foundation/DispKeyTable.h"
#include "intonation/ADSRDlg.h"
#include "model/OrgStop.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "sound/PipeSample.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/RecordingStatusLine.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

// The exact text of the question asked before a change that leaves the organ's .pipes cache stale;
// the import cases compare whole messages against it.
const char* const CacheQuestion =
    "Some modified data is stored in the .PIPES file, too. It must be deleted now.\nYou can "
    "regenerate it any time using the Pelmora/PIPES creation menu.";

// Fixture: a one-manual organ built by hand, whose disposition lies in a temporary folder beside
// real WAV files, with a stop on manual 1. A real engine plays through a fake JACK device, and
// every open and close it makes reaches audio.onLog. Questions go to a scripted prompt, which
// TearDown swaps back out.
class PipeManagerModifyGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        previous = SetPrompt(&prompt);
        organ.AddManual(1);
        organ->DispositionPath = wxString::FromUTF8(dir.File("Organ.disp"));
        organ->NumberOfWindchestGroups = 1;
        for (const char* folder : {"rel", "mid"})
            ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(dir.File(folder))));
        for (const char* file : {"p1.wav", "p2.wav", "p3.wav", "mid/p1.wav", "mid/p2.wav"})
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(file)));
        stop = &organ.AddStop(1, "Principal 8'");
        // One device with an open output, so the engine opens and openPorts above zero stands for
        // "sounding".
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        engine = std::make_unique<OrgSound>();
        // Each case starts with the sound playing, so any close seen in the steps was made by the
        // code under test.
        ASSERT_TRUE(engine->OpenAllSounds());
        ASSERT_GT(engine->openPorts.load(), 0);
    }
    void TearDown() override
    {
        // A modal-dialog poll that has done its steps goes on a queued call;
        // it runs here, not with the next test, which in a process of its
        // own never comes.
        PumpQueuedEvents(wxTheApp);
        // The log hook is cleared before the engine is destroyed, so the engine's closing does not
        // run a watcher that still records into this fixture's steps.
        audio.onLog = nullptr;
        engine.reset();
        SetPrompt(previous);
    }

    // From now on, the engine's closing and opening and the questions asked,
    // in order, each step telling whether the stop's samples were still as
    // they are now ("as before") or already as they are at the end; a
    // restart opening several streams counts once.
    void WatchSoundOrder(const std::function<void()>& onQuestion = nullptr)
    {
        // Both snapshots are taken at the start; every later step compares the samples against
        // them.
        steps.clear();
        before = Samples();
        atLastStep = {};
        // A step equal to the one before it is dropped, so a restart that logs two "open " lines
        // counts as one "open, changed". Questions are always kept, so two questions in a row give
        // two "ask" steps. Each event also refreshes atLastStep.
        const auto add = [this](const std::string& step) {
            if (steps.empty() || steps.back() != step || step.rfind("ask", 0) == 0)
                steps.push_back(step);
            atLastStep = Samples();
        };
        // Only a "close" line or a line starting with "open " becomes a step; the state records
        // whether the table or the slots differ from the snapshot taken at the start.
        audio.onLog = [this, add](const std::string& line) {
            const std::string state = Samples() == before ? " as before" : " changed";
            if (line == "close")
                add("close," + state);
            else if (line.rfind("open ", 0) == 0)
                add("open," + state);
        };
        // onQuestion runs before the step is recorded, so a case can act at the exact moment a
        // question is asked, for instance by removing a file.
        prompt.onAsk = [this, add, onQuestion](const AskedQuestion&) {
            if (onQuestion)
                onQuestion();
            add(std::string("ask, ") + (engine->openPorts.load() > 0 ? "sounding" : "closed"));
        };
    }
    // The samples the organ sounds: the table and the stop's slots.
    std::pair<std::vector<PipeSample*>, std::vector<int32_t>> Samples()
    {
        // Both vectors are copied into the pair, so a later comparison sees a replaced block
        // pointer or a moved slot index.
        return {organ->SampleTable, stop->sampleIndex};
    }
    // Nothing changed after the last step: the sound came back on the
    // samples the change left, or nothing changed at all.
    void ExpectNoChangeAfterTheLastStep()
    {
        // With no steps, nothing may have changed at all; otherwise the samples must be as they
        // were at the last close, open or question.
        EXPECT_TRUE(Samples() == (steps.empty() ? before : atLastStep));
        EXPECT_GT(engine->openPorts.load(), 0) << "the sound plays";
    }

    // Gives `s` the pipes with every per-pipe list at its default.
    static void SetPipes(OrgStop& s, const std::vector<wxString>& pipes)
    {
        const auto n = pipes.size();
        // The count is narrowed to int16_t; the few pipes of these cases fit easily.
        s.NumberOfLogicalPipes = static_cast<int16_t>(n);
        s.NumberOfAccessiblePipes = static_cast<int16_t>(n);
        s.Pipe = pipes;
        s.LongRelFile.assign(n, wxString());
        s.MidRelFile.assign(n, wxString());
        s.ShortRelFile.assign(n, wxString());
        s.PipeMidRelLimit.assign(n, 0);
        s.PipeShortRelLimit.assign(n, 0);
        s.PipeVolume.assign(n, 100);
        s.PipePanpot.assign(n, 64);
        s.PipePitch.assign(n, 0);
        s.PipeHFF.assign(n, 1);
        s.PipeAmpli.assign(n, 100);
        s.LoadCent.assign(n, 0);
        s.ADSR.assign(n, 0);
        // A slot of -1 means no sample; the unloaded import case expects it to stay -1.
        s.sampleIndex.assign(n, -1);
        s.voiceSlot.assign(n, nullptr);
        s.soundingMark.assign(n, 0);
    }
    // A fresh sample table: every real pipe of `s` on a slot of its own with
    // a stand-in block, references on their target's slot.
    void GiveSlots(OrgStop& s)
    {
        // Two passes are made so that a reference finds its target's slot even when it comes
        // first. For {"p1.wav","p2.wav","REF:001:001:001","REF:001:001:001"}, the real pipes get
        // slots 0 and 1 and both references get slot 0, giving {0,1,0,0}.
        for (size_t p = 0; p < s.Pipe.size(); ++p) {
            if (s.Pipe[p].StartsWith("REF:"))
                continue;
            // New slots go at the end of the table; the cases call ClearTable first, so they start
            // at 0.
            s.sampleIndex[p] = static_cast<int32_t>(organ->SampleTable.size());
            organ->SampleTable.push_back(AllocatePipeSample(16));
        }
        for (size_t p = 0; p < s.Pipe.size(); ++p)
            if (s.Pipe[p].StartsWith("REF:"))
                s.sampleIndex[p] =
                    s.sampleIndex[static_cast<size_t>(wxAtoi(s.Pipe[p].AfterLast(':')) - 1)];
        // SampleCount is kept equal to the table's size; the import case checks it against the
        // slots in use.
        organ->SampleCount = static_cast<int32_t>(organ->SampleTable.size());
    }
    void ClearTable()
    {
        // Each block is released before the table is emptied, so the next case starts from zero
        // slots.
        for (PipeSample*& block : organ->SampleTable)
            ReleasePipeSample(block);
        organ->SampleTable.clear();
        organ->SampleCount = 0;
    }
    void SetLoaded(bool loaded)
    {
        // Only the StateLoaded bit changes; the stop's other state bits are kept.
        const uint8_t state = stop->state;
        stop->state = static_cast<uint8_t>(loaded ? state | OrgDrawstop::StateLoaded
                                                  : state & ~OrgDrawstop::StateLoaded);
    }
    // Any file named Organ.pipes beside Organ.disp counts as a cache; its content does not matter
    // to these cases.
    void WriteCache() { dir.Write("Organ.pipes", "cache"); }
    static std::vector<long> Selected(const DE_Piped& dialog)
    {
        std::vector<long> rows;
        // Rows are collected in the order the list reports them, which the cases compare as
        // ascending.
        for (long row = dialog.list->GetFirstSelected(); row != -1;
             row = dialog.list->GetNextSelected(row))
            rows.push_back(row);
        return rows;
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const auto& question : prompt.asked)
            texts.push_back(question.message);
        return texts;
    }

    TempDir dir;
    console_test::ConsoleOrgan organ;
    OrgStop* stop = nullptr;
    ScriptedPrompt prompt;
    OrgPrompt* previous = nullptr;
    RecordingStatusLine status;
    FakeAudio audio;
    std::unique_ptr<OrgSound> engine;
    std::vector<std::string> steps;
    std::pair<std::vector<PipeSample*>, std::vector<int32_t>> before, atLastStep;
};

// "&Modify" opens the settings of the first selected row (row 0 when nothing is selected), opens
// nothing on an empty list, and refuses a selection that mixes a pipe with a reference. Every case
// cancels, so the pipes stay the same.
TEST_F(PipeManagerModifyGui, ModifyTakesTheFirstRowAloneAndRefusesAMixedSelection)
{
    struct Case {
        const char* what;
        std::vector<wxString> pipes;
        std::vector<long> selected;
        bool settingsOpened;
        std::vector<long> selectedAfter;
        std::vector<wxString> messages;
    };
    const Case cases[] = {
        {"nothing selected", {"p1.wav", "p2.wav"}, {}, true, {0}, {}},
        {"an empty list", {}, {}, false, {}, {}},
        {"a pipe and a reference",
         {"p1.wav", "REF:001:001:001"},
         {0, 1},
         false,
         {0, 1},
         {"Can not modify pipes and references at the same time!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPipes(*stop, c.pipes);
        prompt.asked.clear();
        bool opened = false;
        // The dialog for manual 1's stop 0 is built without a parent and never shown modally; its
        // buttons are driven by sent events.
        DE_Piped dialog(nullptr, 1, 0);
        for (long row : c.selected)
            dialog.list->Select(row);
        // The settings dialog is awaited only where it should open; an unexpected one would
        // otherwise be left open.
        if (c.settingsOpened)
            QueueModalStepsFor(CLASSINFO(DE_Pipmod), {[&opened](wxDialog* d) {
                                   opened = true;
                                   SendButton(d, wxID_CANCEL);
                               }});
        SendButton(&dialog, DE_Piped::ID_Modify);
        EXPECT_EQ(opened, c.settingsOpened);
        EXPECT_EQ(Selected(dialog), c.selectedAfter);
        EXPECT_EQ(Messages(), c.messages);
        if (!prompt.asked.empty())
            EXPECT_EQ(prompt.asked[0].caption, "Message");
        EXPECT_EQ(stop->Pipe, c.pipes);
        EXPECT_FALSE(dialog.changed);
    }
}

// Two references selected as rows 3 and then 2 receive the two chosen pipes in row order: row 2
// gets pipe 1 and row 3 gets pipe 2, giving slots {0,1,0,1}. A Cancel to the cache question leaves
// the pipes as they were and changed false.
TEST_F(PipeManagerModifyGui, ChosenPipesGoToTheSelectedReferencesInOrder)
{
    struct Case {
        const char* what;
        int answer; // to the cache question
        std::vector<wxString> pipesAfter;
        std::vector<int32_t> slotsAfter;
        bool changed;
    };
    const std::vector<wxString> before = {"p1.wav", "p2.wav", "REF:001:001:001", "REF:001:001:001"};
    const Case cases[] = {
        {"kept",
         wxOK,
         {"p1.wav", "p2.wav", "REF:001:001:001", "REF:001:001:002"},
         {0, 1, 0, 1},
         true},
        {"declined", wxCANCEL, before, {0, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        SetPipes(*stop, before);
        GiveSlots(*stop);
        // With a cache present, repointing has to ask before it changes anything.
        WriteCache();
        prompt.AnswerChecked({{c.answer, false}});
        WatchSoundOrder();
        DE_Piped dialog(nullptr, 1, 0);
        dialog.list->Select(3);
        dialog.list->Select(2);
        // Pipes 1 and 2 of the same stop are chosen.
        QueueModalStepsFor(CLASSINFO(DE_Refed), {[](wxDialog* d) {
                               auto* chooser = static_cast<DE_Refed*>(d);
                               chooser->pipes->DeselectAll();
                               chooser->pipes->SetSelection(0);
                               chooser->pipes->SetSelection(1);
                               SendButton(d, wxID_OK);
                           }});
        SendButton(&dialog, DE_Piped::ID_Modify);
        EXPECT_EQ(stop->Pipe, c.pipesAfter);
        EXPECT_EQ(stop->sampleIndex, c.slotsAfter);
        EXPECT_EQ(dialog.list->GetItemText(3, 1), c.pipesAfter[3]);
        EXPECT_EQ(dialog.changed, c.changed);
        // The references change places while the organ plays on.
        EXPECT_EQ(steps, std::vector<std::string>{"ask, sounding"});
        EXPECT_GT(engine->openPorts.load(), 0);
        // Answers the case did not use must not reach the next one.
        prompt.checkedScript.clear();
    }
}

// RepointReferences goes through the rows in order and stops at the first bad choice, keeping what
// it did before. Both good: row 2 goes to pipe 2 (slot 1) and row 3 to pipe 1 (slot 0), two rows
// reported. Row 3 given REF:001:001:004, which is itself: row 2 is done, then the message, one row
// reported. Stop 9 does not exist: nothing is done.
TEST_F(PipeManagerModifyGui, RepointingStopsAtABadOrSelfReference)
{
    struct Case {
        const char* what;
        std::vector<wxString> chosen;
        std::vector<wxString> pipesAfter;
        std::vector<int32_t> slotsAfter;
        std::vector<wxString> messages;
        size_t done;
    };
    const Case cases[] = {
        {"both",
         {"REF:001:001:002", "REF:001:001:001"},
         {"p1.wav", "p2.wav", "REF:001:001:002", "REF:001:001:001"},
         {0, 1, 1, 0},
         {},
         2},
        {"the second names itself",
         {"REF:001:001:002", "REF:001:001:004"},
         {"p1.wav", "p2.wav", "REF:001:001:002", "REF:001:001:001"},
         {0, 1, 1, 0},
         {"A pipe can not reference itself!"},
         1},
        {"no such stop",
         {"REF:001:009:001", "REF:001:001:002"},
         {"p1.wav", "p2.wav", "REF:001:001:001", "REF:001:001:001"},
         {0, 1, 0, 0},
         {"Invalid reference!"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        SetPipes(*stop, {"p1.wav", "p2.wav", "REF:001:001:001", "REF:001:001:001"});
        GiveSlots(*stop);
        prompt.asked.clear();
        std::vector<int> heard;
        // The callback is called once for each row actually repointed; its count is checked
        // against done.
        RepointReferences(1, 0, {2, 3}, c.chosen, [&heard](int row) { heard.push_back(row); });
        EXPECT_EQ(stop->Pipe, c.pipesAfter);
        EXPECT_EQ(stop->sampleIndex, c.slotsAfter);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(heard.size(), c.done);
    }
}

// Rows 0 and 1 get a load tuning of 30 cents. Only their slots are prepared anew, while the sound
// is closed after the cache question. Pipe 3 and the reference keep 0 cents, and the reference
// follows pipe 2's slot.
TEST_F(PipeManagerModifyGui, NewPipeSettingsRebuildOnlyTheSelectedPipes)
{
    struct Case {
        const char* what;
        int answer;          // to the cache question
        bool loaded;         // the stop took part in the load
        const char* removed; // a WAV file taken away before
        std::vector<int16_t> centsAfter;
        std::vector<bool> rebuilt; // per slot: pipes 1, 2, 3
        bool changed;
        std::vector<wxString> texts;
        std::vector<int> progress;
        std::vector<wxString> messages;
        std::vector<std::string> order; // of the sound and the questions
    };
    // Declined: nothing is stored. Unloaded: the cents are stored but no sample is prepared and
    // the sound stays open. Second fails: pipe 1 is rebuilt, then a message is asked while the
    // sound is closed, and the sound opens again. The progress {0, 50} is what the status line
    // reports for the two rebuilt pipes.
    const Case cases[] = {
        {"kept",
         wxOK,
         true,
         nullptr,
         {30, 30, 0, 0},
         {true, true, false},
         true,
         {"Reloading pipes...", ""},
         {0, 50},
         {},
         {"ask, sounding", "close, as before", "open, changed"}},
        {"declined",
         wxCANCEL,
         true,
         nullptr,
         {0, 0, 0, 0},
         {false, false, false},
         false,
         {},
         {},
         {},
         {"ask, sounding"}},
        {"left out of the load",
         wxOK,
         false,
         nullptr,
         {30, 30, 0, 0},
         {false, false, false},
         true,
         {},
         {},
         {},
         {"ask, sounding"}},
        {"the second fails",
         wxOK,
         true,
         "p2.wav",
         {30, 30, 0, 0},
         {true, false, false},
         true,
         {"Reloading pipes...", ""},
         {0, 50},
         {"*"},
         {"ask, sounding", "close, as before", "ask, closed", "open, changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        SetPipes(*stop, {"p1.wav", "p2.wav", "p3.wav", "REF:001:001:002"});
        GiveSlots(*stop);
        // The loaded bit decides whether the new settings are prepared now or only stored.
        SetLoaded(c.loaded);
        // The block pointers as they are now, so each slot can be checked for a replaced block.
        const std::vector<PipeSample*> before = organ->SampleTable;
        WriteCache();
        prompt.asked.clear();
        prompt.AnswerChecked({{c.answer, false}});
        // The file goes after the settings dialog has checked it.
        bool first = true;
        // The file goes at the first question, the cache question, which comes after the settings
        // dialog has already checked the file; only the rebuild can then fail on it.
        WatchSoundOrder([&] {
            if (c.removed != nullptr && first)
                wxRemoveFile(wxString::FromUTF8(dir.File(c.removed)));
            first = false;
        });
        status.Clear();
        DE_Piped dialog(nullptr, 1, 0);
        dialog.list->Select(0);
        dialog.list->Select(1);
        QueueModalStepsFor(CLASSINFO(DE_Pipmod), {[](wxDialog* d) {
                               SendSpin(d, DE_Pipmod::ID_Cent, 30);
                               SendButton(d, wxID_OK);
                           }});
        SendButton(&dialog, DE_Piped::ID_Modify);
        EXPECT_EQ(stop->LoadCent, c.centsAfter);
        // A slot counts as rebuilt when its block pointer was replaced.
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(organ->SampleTable[k] != before[k], c.rebuilt[k]) << "slot " << k;
        // The reference sounds whatever pipe 2's slot holds now.
        EXPECT_EQ(stop->sampleIndex[3], stop->sampleIndex[1]);
        EXPECT_EQ(dialog.changed, c.changed);
        EXPECT_EQ(status.Texts(), c.texts);
        EXPECT_EQ(status.Progress(), c.progress);
        // The cache question, then a failure's message.
        ASSERT_EQ(prompt.asked.size(), 1 + c.messages.size());
        if (!c.messages.empty()) {
            EXPECT_EQ(prompt.asked[1].caption, "Message");
            EXPECT_FALSE(prompt.asked[1].message.empty());
        }
        EXPECT_EQ(steps, c.order);
        ExpectNoChangeAfterTheLastStep();
        // The removed file is written again, so the next case starts from all files present.
        if (c.removed != nullptr)
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(c.removed)));
        prompt.checkedScript.clear();
        prompt.onAsk = nullptr;
    }
}

// Whether the rebuild goes through new pipe settings or a release folder, an exception part-way
// still leaves the sound closed once and opened again. Row 0 is prepared before row 1 throws, so
// the opening already sees changed samples.
TEST_F(PipeManagerModifyGui, AFailingRebuildStillRestartsTheSound)
{
    struct Case {
        const char* what;
        std::function<void()> rebuild; // throws part-way
    };
    // The first pipe is prepared anew, then the second's turn throws.
    const auto fail = [](int row) {
        if (row > 0)
            throw std::runtime_error("out of memory");
    };
    const Case cases[] = {
        {"new pipe settings",
         [&] {
             RebuildPipes(*stop, {0, 1}, fail);
         }},
        {"a release folder",
         [&] {
             // The folder callback is empty, so nothing else stops the rebuild before the hook
             // throws.
             RebuildForReleaseFolder(
                 *stop, ReleaseKind::Mid, [](int, const wxString&) {}, fail);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        SetPipes(*stop, {"p1.wav", "p2.wav"});
        // Folders beside the disposition; "mid" holds p1.wav and p2.wav, so both pipes have a
        // middle release.
        stop->LongRelDir = ".";
        stop->MidRelDir = "mid";
        stop->MidRelLimit = 100;
        GiveSlots(*stop);
        SetLoaded(true);
        WatchSoundOrder();
        EXPECT_THROW(c.rebuild(), std::runtime_error);
        EXPECT_EQ(steps, (std::vector<std::string>{"close, as before", "open, changed"}));
        EXPECT_GT(engine->openPorts.load(), 0) << "the sound plays";
    }
}

// The envelope dialog opens for this stop alone. OK keeps the new release and sets changed, while
// Cancel puts back the values from before. A release of 200 typed into the spin box ends up as 20
// in the low byte of each pipe's word.
TEST_F(PipeManagerModifyGui, EnvelopesAreKeptOnOkAndPutBackOnCancel)
{
    SetPipes(*stop, {"p1.wav", "p2.wav"});
    // Both pipes start with the same word, so a kept change shows up in each of them.
    stop->ADSR = {0x32000005, 0x32000005};
    struct Case {
        const char* what;
        int button;
        bool changed;
        bool kept;
    };
    const Case cases[] = {{"cancelled", wxID_CANCEL, false, false}, {"OK", wxID_OK, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken inside the loop; the Cancel case runs first, so the OK case starts from the same
        // words.
        const std::vector<uint32_t> before = stop->ADSR;
        DE_Piped dialog(nullptr, 1, 0);
        bool oneStop = false;
        QueueModalStepsFor(CLASSINFO(ADSRDlg), {[&](wxDialog* d) {
                               // The radio button with id 1003 has to exist and be on when the
                               // dialog opens from the pipe manager.
                               auto* scope = wxDynamicCast(d->FindWindow(1003), wxRadioButton);
                               oneStop = scope != nullptr && scope->GetValue();
                               SendSpinDouble(d, ADSRDlg::IdRelease, 200);
                               SendButton(d, c.button);
                           }});
        SendButton(&dialog, DE_Piped::ID_Envelopes);
        EXPECT_TRUE(oneStop);
        EXPECT_EQ(dialog.changed, c.changed);
        if (c.kept) {
            EXPECT_EQ(stop->ADSR[0] & 0xFF, 20u);
            EXPECT_EQ(stop->ADSR[1] & 0xFF, 20u);
        } else {
            EXPECT_EQ(stop->ADSR, before);
        }
    }
}

// The middle release folder is changed through a text question. Cancel or the same text changes
// nothing, but a change of case alone does count. An unloaded stop stores the folder without
// preparing any sample. "mid" rebuilds pipes 1 and 2, and a missing p2.wav gives a message asked
// while the sound is closed.
TEST_F(PipeManagerModifyGui, AReleaseFolderChangeRebuildsThePipesThatUseIt)
{
    struct Case {
        const char* what;
        const char* typed; // null: Cancel
        bool loaded;
        const char* removed;
        wxString folderAfter;
        std::vector<bool> rebuilt; // slots of pipes 1, 2, 3
        bool changed;
        std::vector<wxString> messages;
        std::vector<std::string> order; // of the sound and the questions
    };
    // A rebuild closes once and opens once, with the blocks already replaced at the opening.
    const std::vector<std::string> rebuilt = {"close, as before", "open, changed"};
    const Case cases[] = {
        {"cancelled", nullptr, true, nullptr, "rel", {false, false, false}, false, {}, {}},
        {"the same text", "rel", true, nullptr, "rel", {false, false, false}, false, {}, {}},
        {"case only, unloaded", "Rel", false, nullptr, "Rel", {false, false, false}, true, {}, {}},
        // Pipe 3 has a middle release file of its own.
        {"a new folder", "mid", true, nullptr, "mid", {true, true, false}, true, {}, rebuilt},
        {"a pipe fails",
         "mid",
         true,
         "p2.wav",
         "mid",
         {true, false, false},
         true,
         {"p2.wav\n"},
         {"close, as before", "ask, closed", "open, changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTable();
        SetPipes(*stop, {"p1.wav", "p2.wav", "p3.wav", "REF:001:001:001"});
        stop->LongRelDir = ".";
        stop->MidRelDir = "rel";
        stop->MidRelLimit = 100;
        // With a middle release file of its own, pipe 3 does not depend on the folder, so its slot
        // is never rebuilt.
        stop->MidRelFile[2] = "mid/p1.wav";
        GiveSlots(*stop);
        SetLoaded(c.loaded);
        const std::vector<PipeSample*> before = organ->SampleTable;
        // Here the file goes before the dialog, since no settings dialog checks it first.
        if (c.removed != nullptr)
            ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(dir.File(c.removed))));
        WriteCache();
        prompt.asked.clear();
        WatchSoundOrder();
        DE_Piped dialog(nullptr, 1, 0);
        wxString title;
        wxString shown;
        // The question's title is kept; its one text field shows the current folder and gets the
        // typed text.
        QueueModalSteps({[&] {
            wxDialog* ask = OpenModalDialog();
            ASSERT_NE(ask, nullptr);
            title = ask->GetTitle();
            for (wxWindow* child : ask->GetChildren())
                if (auto* text = dynamic_cast<wxTextCtrl*>(child)) {
                    shown = text->GetValue();
                    if (c.typed != nullptr)
                        text->SetValue(c.typed);
                }
            SendButton(ask, c.typed != nullptr ? wxID_OK : wxID_CANCEL);
        }});
        SendButton(&dialog, DE_Piped::ID_MidDirButton);
        EXPECT_EQ(title, "Middle release files directory");
        EXPECT_EQ(shown, "rel");
        EXPECT_EQ(stop->MidRelDir, c.folderAfter);
        // The folder label of the pipe manager has to show the folder the stop now has.
        auto* label = wxDynamicCast(dialog.FindWindow(DE_Piped::ID_MidDir), wxStaticText);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLabel(), c.folderAfter);
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(organ->SampleTable[k] != before[k], c.rebuilt[k]) << "slot " << k;
        EXPECT_EQ(dialog.changed, c.changed);
        ASSERT_EQ(prompt.asked.size(), c.messages.size());
        for (size_t k = 0; k < c.messages.size(); ++k)
            EXPECT_TRUE(prompt.asked[k].message.StartsWith(c.messages[k]));
        EXPECT_EQ(steps, c.order);
        ExpectNoChangeAfterTheLastStep();
        if (c.removed != nullptr)
            ASSERT_TRUE(testdata::MakeSoundWav().Save(dir.File(c.removed)));
    }
}

// An import replaces the stop's pipes and their per-pipe values but keeps the stop's own settings.
// A file that is no export, or that lacks its pipe count, changes nothing. A Cancel to the cache
// question changes nothing either and is then reported. References from another stop to pipes that
// go away take those pipes' files.
TEST_F(PipeManagerModifyGui, ImportReplacesThePipesAndKeepsReferencesFromElsewhere)
{
    // The file: two pipes, the second a reference to the first. Its stop sits
    // on windchest 1, which the export leaves out as the default, and has
    // settings of its own that the import must not bring along.
    OrgStop& source = organ.AddStop(1, "Source");
    SetPipes(source, {"p3.wav", "REF:001:001:001"});
    source.LoadCent = {12, 0};
    source.PipeVolume = {90, 110};
    source.StopVolume = 150;
    source.StopPitch = -40;
    source.AmplitudeLevel = 70;
    source.StopLoadCent = 5;
    source.LongRelDir = "far";
    source.FirstAccessiblePipeLogicalKeyNumber = 13;
    // The export is written while Source is still in the organ; the stop is removed right
    // afterwards so that manual 1 holds only the stop under test.
    ASSERT_TRUE(source.ExportToFile(wxString::FromUTF8(dir.File("source.spx"))));
    const std::vector<wxString> sourcePipes = source.Pipe;
    const std::vector<int16_t> sourceCents = source.LoadCent;
    organ->Manuals[1].stops.pop_back();
    dir.Write("bad.spx", "not an export\n");
    // The export without its pipe count: the reader's box names the file.
    const std::string countLine = DispKey(DK_NumberOfLogicalPipes).utf8_string() + "=";
    std::string lacking = TempDir::Read(dir.File("source.spx"));
    const size_t count = lacking.find(countLine);
    ASSERT_NE(count, std::string::npos);
    lacking.erase(count, lacking.find('\n', count) + 1 - count);
    dir.Write("lacking.spx", lacking);

    struct Case {
        const char* what;
        const char* file;
        bool imported;
        bool loaded;                    // the stop's samples
        std::vector<std::string> order; // of the sound and the questions
        // Zero means no cache is written and no answer is scripted.
        int cacheAnswer = 0;            // to the cache question; 0: no cache
    };
    const std::vector<std::string> replaced = {"close, as before", "open, changed"};
    const std::vector<std::string> askedFirst = {"ask, sounding", "close, as before",
                                                 "open, changed"};
    const Case cases[] = {
        {"not an export", "bad.spx", false, true, {"ask, sounding"}, wxOK},
        {"an export without its pipe count", "lacking.spx", false, true, {"ask, sounding"}, wxOK},
        {"an export", "source.spx", true, true, replaced},
        {"an export into an unloaded stop", "source.spx", true, false, replaced},
        // The cache holds the old pipes, which a load would play in place of
        // the new ones.
        {"an export with the cache deleted", "source.spx", true, true, askedFirst, wxOK},
        // The question, then the word that nothing was imported; the sound
        // is never closed.
        {"an export with the cache kept", "source.spx", false, true,
         {"ask, sounding", "ask, sounding"}, wxCANCEL},
    };
    const std::string cachePath = dir.File("Organ.pipes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cacheAnswer != 0) {
            WriteCache();
            prompt.AnswerChecked({{c.cacheAnswer, false}});
        }
        ClearTable();
        // Five pipes, of which the "Other" stop below refers to pipes 2 and 5.
        SetPipes(*stop, {"p1.wav", "p2.wav", "p1.wav", "p3.wav", "p2.wav"});
        organ->NumberOfWindchestGroups = 2;
        stop->WindchestGroup = 2;
        stop->StopVolume = 80;
        stop->StopPitch = 30;
        stop->AmplitudeLevel = 100;
        stop->StopLoadCent = 0;
        stop->LongRelDir = "rel";
        stop->MidRelDir = "mid";
        stop->ShortRelDir = "short";
        stop->FirstAccessiblePipeLogicalKeyNumber = 1;
        stop->NumberOfAccessiblePipes = 5;
        SetLoaded(c.loaded);
        OrgStop& other = organ.AddStop(1, "Other");
        SetPipes(other, {"REF:001:001:002", "REF:001:001:005", "REF:001:001:002"});
        if (c.loaded) {
            GiveSlots(*stop);
            // GiveSlots gives the five pipes slots 0 to 4, so the references to pipes 2, 5 and 2
            // sit on slots 1, 4 and 1.
            other.sampleIndex = {1, 4, 1};
        }
        prompt.asked.clear();
        status.Clear();
        prompt.ChooseFiles({wxString::FromUTF8(dir.File(c.file))});
        WatchSoundOrder();
        DE_Piped dialog(nullptr, 1, 0);
        SendButton(&dialog, DE_Piped::ID_Import);
        EXPECT_EQ(steps, c.order);
        ExpectNoChangeAfterTheLastStep();
        ASSERT_EQ(prompt.choosers.size(), 1u);
        EXPECT_EQ(prompt.choosers[0].title, "File to import into this stop");
        EXPECT_EQ(prompt.choosers[0].wildcard, "Stop export files (*.spx)|*.spx");
        prompt.choosers.clear();
        EXPECT_EQ(dialog.changed, c.imported);
        // A file that is no export asks nothing about the cache.
        const bool asked = c.cacheAnswer != 0 && c.file == std::string("source.spx");
        // The cache stays when nothing was asked or the import was declined, and goes when the
        // import was accepted.
        EXPECT_EQ(wxFileExists(wxString::FromUTF8(cachePath)),
                  c.cacheAnswer != 0 && (!asked || !c.imported));
        // Removed in any case, so the next case decides for itself whether a cache exists.
        std::remove(cachePath.c_str());
        prompt.checkedScript.clear();
        if (!c.imported) {
            // A Cancel to the cache question after a good read is told: the
            // dialog otherwise looks as after an import of the same pipes.
            const wxString path = wxString::FromUTF8(dir.File(c.file));
            // A good read cancelled at the cache question gives the question and then a notice; a
            // bad file names itself; a missing pipe count gives the reader's question about the
            // error.
            const std::vector<wxString> told =
                asked ? std::vector<wxString>{CacheQuestion, "The stop was not imported."}
                : c.file == std::string("bad.spx")
                    ? std::vector<wxString>{"Invalid file format\n" + path}
                    : std::vector<wxString>{"Missing value: Stop/" +
                                            DispKey(DK_NumberOfLogicalPipes) + "\n" + path +
                                            "\nIgnore error and continue loading?\n\n[Yes] = "
                                            "ignore all errors\n[No] = continue until the next "
                                            "error"};
            EXPECT_EQ(Messages(), told);
            if (asked)
                EXPECT_EQ(prompt.asked.back().caption, "Message");
            EXPECT_EQ(stop->NumberOfLogicalPipes, 5);
            EXPECT_EQ(stop->Pipe,
                      (std::vector<wxString>{"p1.wav", "p2.wav", "p1.wav", "p3.wav", "p2.wav"}));
            EXPECT_EQ(dialog.list->GetItemCount(), 5);
            EXPECT_EQ(other.Pipe[0], "REF:001:001:002");
            EXPECT_TRUE(status.Texts().empty());
        } else {
            EXPECT_EQ(Messages(),
                      asked ? std::vector<wxString>{CacheQuestion} : std::vector<wxString>{});
            // The first reference to each pipe took its files, the others follow it.
            EXPECT_EQ(other.Pipe, (std::vector<wxString>{"p2.wav", "p2.wav", "REF:001:002:001"}));
            EXPECT_EQ(other.sampleIndex[2], other.sampleIndex[0]);
            ASSERT_EQ(stop->NumberOfLogicalPipes, 2);
            EXPECT_EQ(stop->Pipe, sourcePipes);
            // The pipes' own values come from the file: the load cents {12, 0} and the volumes
            // {90, 110}.
            EXPECT_EQ(stop->LoadCent, sourceCents);
            EXPECT_EQ(stop->PipeVolume, (std::vector<int16_t>{90, 110}));
            // Only the pipes came: the stop stays on its windchest, with its
            // volume, pitch, load values and release folders.
            EXPECT_EQ(stop->WindchestGroup, 2);
            EXPECT_EQ(stop->StopVolume, 80);
            EXPECT_EQ(stop->StopPitch, 30);
            EXPECT_EQ(stop->AmplitudeLevel, 100);
            EXPECT_EQ(stop->StopLoadCent, 0);
            EXPECT_EQ(stop->LongRelDir, "rel");
            EXPECT_EQ(stop->MidRelDir, "mid");
            EXPECT_EQ(stop->ShortRelDir, "short");
            // Its keys reach every pipe, as they reached every pipe before.
            EXPECT_EQ(stop->FirstAccessiblePipeLogicalKeyNumber, 1);
            // With the first key at 1 and all pipes accessible, key 1 reaches pipe 1 and the 2
            // pipes are all reachable.
            EXPECT_EQ(stop->FirstAccessiblePipeLogicalPipeNumber, 1);
            EXPECT_EQ(stop->NumberOfAccessiblePipes, 2);
            for (size_t n :
                 {stop->LongRelFile.size(), stop->PipeVolume.size(), stop->ADSR.size(),
                  stop->sampleIndex.size(), stop->voiceSlot.size(), stop->soundingMark.size()})
                EXPECT_EQ(n, 2u);
            EXPECT_EQ(stop->sampleIndex[1], stop->sampleIndex[0]);
            if (c.loaded) {
                // Every slot in use holds a block, and the table holds no other.
                EXPECT_EQ(organ->SampleCount, 3);
                for (int32_t s :
                     {other.sampleIndex[0], other.sampleIndex[1], stop->sampleIndex[0]}) {
                    ASSERT_GE(s, 0);
                    ASSERT_LT(s, organ->SampleCount);
                    EXPECT_NE(organ->SampleTable[static_cast<size_t>(s)], nullptr);
                }
            } else {
                // An unloaded stop gets no slot, and the table stays empty.
                EXPECT_EQ(stop->sampleIndex[0], -1);
                EXPECT_EQ(organ->SampleCount, 0);
            }
            EXPECT_EQ(dialog.list->GetItemCount(), 2);
            EXPECT_EQ(dialog.list->GetItemText(1, 1), "REF:001:001:001");
            // Five progress steps are reported, and the status line ends cleared.
            EXPECT_EQ(status.Progress(), (std::vector<int>{10, 20, 30, 40, 50}));
            ASSERT_FALSE(status.Texts().empty());
            EXPECT_EQ(status.Texts().front(), "Deleting...");
            EXPECT_EQ(status.Texts().back(), "");
        }
        // Other is removed so that the next case adds it afresh behind the stop.
        organ->Manuals[1].stops.pop_back();
    }
}

// Pipes of one file with the same load values sound one block after the
// pipe manager prepared them, as after the organ's load: imported, rebuilt
// after a release folder changed or with the stop's load values, and added.
TEST_F(PipeManagerModifyGui, PipesOfOneFileShareABlockAfterImportRebuildAndAddition)
{
    OrgStop& source = organ.AddStop(1, "Source");
    // Pipes 0 and 1 have the same file and the same cents, so they should share one block. Pipe 2
    // has another file, and pipe 3 is p3.wav tuned 30 cents, so each of those has a block of its
    // own.
    SetPipes(source, {"p3.wav", "p3.wav", "p1.wav", "p3.wav"});
    source.LoadCent = {0, 0, 0, 30};
    ASSERT_TRUE(source.ExportToFile(wxString::FromUTF8(dir.File("source.spx"))));
    organ->Manuals[1].stops.pop_back();
    ClearTable();
    SetPipes(*stop, {"p1.wav"});
    SetLoaded(true);
    GiveSlots(*stop);

    // The blocks of the stop's pipes: the same pointer for pipes 0 and 1, its
    // own for pipes 2 and 3 (another file, another tuning), and the memory
    // counted once per block.
    const auto expectShared = [this](const char* after) {
        SCOPED_TRACE(after);
        std::vector<const PipeSample*> blocks;
        for (int32_t slot : stop->sampleIndex) {
            ASSERT_GE(slot, 0);
            blocks.push_back(organ->SampleTable[static_cast<size_t>(slot)]);
        }
        ASSERT_GE(blocks.size(), 4u);
        // The shared block sits on two slots; it is the slots that differ, not the block.
        EXPECT_NE(stop->sampleIndex[0], stop->sampleIndex[1]) << "a slot each";
        EXPECT_EQ(blocks[0], blocks[1]);
        EXPECT_NE(blocks[0], blocks[2]);
        EXPECT_NE(blocks[0], blocks[3]);
        EXPECT_EQ(PipeSampleUsers(blocks[0]), 2);
        int64_t bytes = 0;
        // Each distinct block is counted once through the set, so a shared block is not counted
        // twice in SampleBytes.
        for (const PipeSample* block : std::set<const PipeSample*>(blocks.begin(), blocks.end()))
            bytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        EXPECT_EQ(organ->SampleBytes, bytes);
    };

    prompt.ChooseFiles({wxString::FromUTF8(dir.File("source.spx"))});
    // The stand-in block of the stop's one pipe.
    organ->SampleBytes = static_cast<int64_t>(PipeSampleAllocationSize(16));
    {
        DE_Piped dialog(nullptr, 1, 0);
        SendButton(&dialog, DE_Piped::ID_Import);
        ASSERT_TRUE(dialog.changed);
    }
    ASSERT_EQ(stop->NumberOfLogicalPipes, 4);
    expectShared("the import");

    stop->MidRelDir = "mid";
    RebuildForReleaseFolder(
        *stop, ReleaseKind::Mid, [](int, const wxString&) {}, nullptr);
    expectShared("a release folder changed");
    // Every pipe is prepared again from the stop's load values, and the sharing must survive.
    ASSERT_TRUE(ReloadAllPipes(*stop));
    expectShared("the stop's load values changed");
    ASSERT_TRUE(RebuildPipes(*stop, {0, 1, 2, 3}, nullptr));
    expectShared("the pipes modified");

    const wxString p2 = wxString::FromUTF8(dir.File("p2.wav"));
    // The same file added twice returns 2, and both new pipes, 4 and 5, end up on one block used
    // twice.
    ASSERT_EQ(AddPipeFiles(1, 0, {p2, p2}, nullptr), 2);
    expectShared("an addition");
    const PipeSample* added = organ->SampleTable[static_cast<size_t>(stop->sampleIndex[4])];
    EXPECT_EQ(organ->SampleTable[static_cast<size_t>(stop->sampleIndex[5])], added);
    EXPECT_EQ(PipeSampleUsers(added), 2);
    // No cache was written in this test, so none of the steps asked anything.
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace
