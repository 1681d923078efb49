// A pipe moved in the pipe manager, heard: the demo organ in the real frame
// on a JACK server of the test's own, the editor's "Pipes..." on its first
// pedal stop, a pipe one place down. Its key then plays the next pipe's
// sample, in the running organ, from the saved
// disposition and from a cache written afterwards.
#include "PipeManagerJackFixture.h"
#include "support/DemoJackFrame.h"

#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "foundation/OrgCommandIds.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <cmath>

namespace {

class PipeManagerHeardGuiJackThreads : public PipeManagerJackTest {};

TEST_F(PipeManagerHeardGuiJackThreads, APipeMovedDownLeavesItsKeyToTheNextPipesSample)
{
    // Key 48 of the pedal plays pipe 13, high enough for the pitch to be told.
    constexpr int FirstNote = 48;
    constexpr int P = 12;
    OrgStop* subbass = theOrgan->Manuals[0].stops[0].get();
    ASSERT_GE(subbass->NumberOfLogicalPipes, P + 2);
    subbass->SetState(true);
    const double firstHz = StrikeHz(FirstNote);
    const double secondHz = StrikeHz(FirstNote + 1);
    ASSERT_GT(std::abs(firstHz - secondHz), 0.02 * secondHz) << "two pipes told apart";

    // The organ with its cache.
    RunCommand(OrgCmd::CreatePipes);
    wxFileName cache(demoPath);
    cache.SetExt("pipes");
    ASSERT_TRUE(cache.FileExists());
    const wxString wavDir = wxFileName(demoPath).GetPath();
    const wxString first = subbass->Pipe[P];
    const wxString second = subbass->Pipe[P + 1];
    const auto bytesOf = [&](const wxString& name) {
        return TempDir::Read((wavDir + "/" + name).utf8_string());
    };
    const std::string firstBytes = bytesOf(first);
    const std::string secondBytes = bytesOf(second);
    PipeSample* secondBlock =
        theOrgan->SampleTable[static_cast<size_t>(subbass->sampleIndex[P + 1])];

    editor = new DispoEd(frame);
    editor->Show();
    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stop, 0, 0));
    // The key is held through the move: its voice must not keep the pipe
    // that moved away.
    Key(0, FirstNote, true);
    TestPrompt().AnswerChecked({{wxOK, false}});
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->list->Select(P);
        SendButton(dialog, DE_Piped::ID_Down);
        SendButton(dialog, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    EXPECT_FALSE(cache.FileExists()) << "the cache no longer matches";
    EXPECT_EQ(subbass->Pipe[P], second);
    {
        MidiLock lock;
        ASSERT_NE(subbass->voiceSlot[P], nullptr);
        EXPECT_EQ(subbass->voiceSlot[P]->sample, secondBlock);
    }
    Key(0, FirstNote, false);
    Record(4410);
    EXPECT_NEAR(StrikeHz(FirstNote), secondHz, 0.01 * secondHz);

    // The saved disposition has the two files exchanged; the files are as
    // they were.
    editor_test::FireAutoSaveTimer(*editor);
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        EXPECT_EQ(parsed.Manuals[0].stops[0]->Pipe[P], second);
        EXPECT_EQ(parsed.Manuals[0].stops[0]->Pipe[P + 1], first);
    }
    EXPECT_EQ(bytesOf(first), firstBytes);
    EXPECT_EQ(bytesOf(second), secondBytes);
    CloseEditor();

    // Loaded from the WAV files, then cached and loaded from the cache.
    for (const char* load : {"from the WAV files", "from the cache"}) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(frame->CloseOrgan());
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
        subbass = theOrgan->Manuals[0].stops[0].get();
        subbass->SetState(true);
        EXPECT_NEAR(StrikeHz(FirstNote), secondHz, 0.01 * secondHz);
        if (!cache.FileExists())
            RunCommand(OrgCmd::CreatePipes);
        ASSERT_TRUE(cache.FileExists());
    }
}

// A stop export imported into the great's octave 4', heard: the cache of the
// organ holds the stop's old pipes, so the import asks to delete it; the
// imported pipe then sounds in the running organ, from the saved disposition
// loaded again, and from a cache written afterwards.
TEST_F(PipeManagerHeardGuiJackThreads, AnImportedStopIsHeardAfterTheOrganIsLoadedAgain)
{
    constexpr int Pedal = 0, Great = 1, Note = 36;
    OrgStop* fourFoot = theOrgan->Manuals[Great].stops[1].get();
    OrgStop* octave = theOrgan->Manuals[Pedal].stops[1].get();
    fourFoot->SetState(true);
    const double oldHz = StrikeHz(Note, Great);
    fourFoot->SetState(false);
    octave->SetState(true);
    const double importedHz = StrikeHz(Note, Pedal);
    octave->SetState(false);
    ASSERT_GT(oldHz, 0.0);
    ASSERT_GT(importedHz, 0.0);
    ASSERT_GT(std::abs(oldHz - importedHz), 0.1 * importedHz) << "the two pipes told apart";

    // The pedal's octave as a stop export beside the organ, whose pipe files
    // are named from the organ's folder; and the organ's cache.
    const wxString spx = wxFileName(demoPath).GetPath() + "/octave.spx";
    ASSERT_TRUE(octave->ExportToFile(spx));
    RunCommand(OrgCmd::CreatePipes);
    wxFileName cache(demoPath);
    cache.SetExt("pipes");
    ASSERT_TRUE(cache.FileExists());

    editor = new DispoEd(frame);
    editor->Show();
    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stop, Great, 1));
    TestPrompt().asked.clear();
    TestPrompt().ChooseFiles({spx});
    TestPrompt().AnswerChecked({{wxOK, false}});
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        SendButton(dialog, DE_Piped::ID_Import);
        EXPECT_TRUE(dialog->changed);
        SendButton(dialog, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Some modified data is stored in the "
                                                         ".PIPES file"));
    EXPECT_FALSE(cache.FileExists()) << "the cache no longer matches";
    EXPECT_EQ(fourFoot->Pipe[0], octave->Pipe[0]);
    fourFoot->SetState(true);
    EXPECT_NEAR(StrikeHz(Note, Great), importedHz, 0.01 * importedHz);

    editor_test::FireAutoSaveTimer(*editor);
    CloseEditor();
    for (const char* load : {"from the WAV files", "from the cache"}) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(frame->CloseOrgan());
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
        EXPECT_EQ(theOrgan->CacheStatus, cache.FileExists() ? 1 : 2);
        fourFoot = theOrgan->Manuals[Great].stops[1].get();
        fourFoot->SetState(true);
        EXPECT_NEAR(StrikeHz(Note, Great), importedHz, 0.01 * importedHz);
        if (!cache.FileExists())
            RunCommand(OrgCmd::CreatePipes);
        ASSERT_TRUE(cache.FileExists());
    }
}

} // namespace
