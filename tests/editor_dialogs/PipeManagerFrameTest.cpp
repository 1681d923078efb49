// A stop's "Pipes..." in the editor of the running program over the demo
// organ opens the pipe manager; what it changed reaches the editor's tree
// and its auto-save.
#include "editor_dialogs/PipeManagerDlg.h"

#include "app/DemoFrameFixture.h"
#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"

#include <wx/listctrl.h>

namespace {

using namespace DispoItem;

// Fixture over the demo frame whose helper leaves the disposition editor open on a stop with its
// auto-save timer stopped, so that a later running timer can only come from the test.
class PipeManagerFrameGui : public DemoFrameTest {
protected:
    // Returns the editor on stop 0 of manual 1, or null when the menu command left no editor. The
    // pipe manager is installed into the editor's tables first, before the menu command opens the
    // editor.
    DispoEd* OpenEditorOnFirstStop()
    {
        AddStandardTablesInstaller(InstallPipeManager);
        // One checked question the opening may ask gets OK with its box left unchecked.
        prompt.AnswerChecked({{wxOK, false}});
        wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
        frame->ProcessWindowEvent(open);
        auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
        if (editor == nullptr)
            return nullptr;
        editor->tree->SelectItem(editor->FindTreeItem(Stop, 1, 0));
        // What the opening left queued runs first, so the timer is ours.
        SaveWhatTheLoadAskedFor();
        PumpUntilSettled();
        // Stopped after the events have settled, so a timer that runs later was started by what
        // the test did.
        editor->autoSaveTimer.Stop();
        return editor;
    }
};

// A look without a change leaves the tree and the timer alone; a pipe moved down rebuilds the tree
// on the same stop and starts the 5-second auto-save.
TEST_F(PipeManagerFrameGui, PipesOpensTheManagerAndOnlyAChangeRebuildsAndSaves)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenEditorOnFirstStop();
    ASSERT_NE(editor, nullptr);
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    // Two pipes at least, since the second part swaps pipes 0 and 1.
    ASSERT_GE(stop.NumberOfLogicalPipes, 2);
    // The item's id tells the two outcomes apart: the same id means the tree was left as it was, a
    // new id at the same stop means it was built anew.
    const wxTreeItemId item = editor->tree->GetSelection();

    // Looked at and closed: nothing changes.
    wxString title;
    // Starting at -1, a modal step that never ran shows up as a mismatch and not as an empty list.
    int rows = -1;
    int selected = -1;
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        title = dialog->GetTitle();
        rows = dialog->list->GetItemCount();
        selected = dialog->list->GetSelectedItemCount();
        SendButton(dialog, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    EXPECT_EQ(title, "Managing pipes of stop: " + stop.GetPlainName());
    EXPECT_EQ(rows, stop.NumberOfLogicalPipes);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(editor->tree->GetSelection(), item) << "the tree is as it was";
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // The first pipe one place down.
    const wxString first = stop.Pipe[0];
    const wxString second = stop.Pipe[1];
    const int32_t firstSlot = stop.sampleIndex[0];
    const int32_t secondSlot = stop.sampleIndex[1];
    // The move may ask a checked question; it gets OK.
    prompt.AnswerChecked({{wxOK, false}});
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
        ASSERT_NE(dialog, nullptr);
        dialog->list->Select(0);
        SendButton(dialog, DE_Piped::ID_Down);
        SendButton(dialog, DE_Piped::ID_Close);
    }});
    editor_test::ActivateEditorRow(*editor, "Pipes...");
    EXPECT_EQ(stop.Pipe[0], second);
    EXPECT_EQ(stop.Pipe[1], first);
    EXPECT_EQ(stop.sampleIndex[0], secondSlot);
    EXPECT_EQ(stop.sampleIndex[1], firstSlot);
    const DispoItemData* now = editor->SelectedItemData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->type, Stop);
    EXPECT_EQ(now->parentIndex, 1);
    EXPECT_EQ(now->index, 0);
    // The selection still names manual 1's stop 0 but through a new item, so the whole tree was
    // rebuilt and the stop chosen again.
    EXPECT_NE(editor->tree->GetSelection(), item) << "the tree was built anew";
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    EXPECT_EQ(editor->autoSaveTimer.GetInterval(), 5000);
    editor->autoSaveTimer.Stop();
}

} // namespace
