// The value dialogs in the running program, tried as a builder would: the
// editor opened by the main frame's command over the demo organ, a stop
// renamed from its tree item, and a number tried in a real NumDlg and
// cancelled, each checked in the model, the saved file and a reload.
#include "app/DemoFrameFixture.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/NumDlg.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>

namespace {

class ValueDialogsFrameGui : public DemoFrameTest {
protected:
    DispoEd* OpenEditorWindow()
    {
        prompt.AnswerChecked({{wxOK, false}});
        wxCommandEvent event(wxEVT_MENU, OrgCmd::DispositionEditor);
        wxPostEvent(frame, event);
        PumpQueuedEvents(frame);
        SaveDispThread::Join();
        wxTheApp->ProcessPendingEvents();
        return dynamic_cast<DispoEd*>(GetDispoEdLink());
    }
    // The auto-save timer's end, as 5 seconds on would bring it.
    static void FireAutoSave(DispoEd& editor)
    {
        ASSERT_TRUE(editor.autoSaveTimer.IsRunning());
        editor.autoSaveTimer.Stop();
        wxTimerEvent event(editor.autoSaveTimer);
        editor.ProcessWindowEvent(event);
        SaveDispThread::Join();
        // The end of the write starts the shift of the backups.
        wxTheApp->ProcessPendingEvents();
        editor.backups.Join();
        wxTheApp->ProcessPendingEvents();
    }
    static long RowOf(DispoEd& editor, const wxString& text)
    {
        for (long row = 0; row < editor.list->GetItemCount(); ++row)
            if (editor.list->GetItemText(row, 0) == text)
                return row;
        return -1;
    }
    // The disposition on disk, parsed as the program reads one: its first
    // stop of the Great and its relative volume.
    struct Saved {
        wxString stopName;
        int32_t volume = -1;
    };
    static Saved ParseSaved(const wxString& path)
    {
        const SavedDisposition reread = ReadSavedDisposition(path);
        if (!reread.organ || reread.organ->Manuals[1].stops.empty())
            return {"(error) " + reread.error};
        return {reread.organ->Manuals[1].stops[0]->name, reread.organ->VolumeAdjust};
    }
};

TEST_F(ValueDialogsFrameGui, AStopRenamedFromItsTreeItemIsSavedAndReloaded)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenEditorWindow();
    ASSERT_NE(editor, nullptr);
    const wxString path = theOrgan->DispositionPath;

    // Enter on the Great's first stop opens its name prompt.
    const wxTreeItemId item = editor->FindTreeItem(DispoItem::Stop, 1, 0);
    ASSERT_TRUE(item.IsOk());
    editor->tree->SelectItem(item);
    prompt.AnswerTexts({wxString("Open|Diapason")});
    wxTreeEvent enter(wxEVT_TREE_ITEM_ACTIVATED, editor->tree, item);
    editor->tree->ProcessWindowEvent(enter);
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetSelection()), "Open Diapason");
    EXPECT_EQ(theOrgan->Manuals[1].stops[0]->name, "Open|Diapason");

    FireAutoSave(*editor);
    editor->Destroy();
    EXPECT_EQ(ParseSaved(path).stopName, "Open|Diapason");
    ASSERT_TRUE(frame->LoadOrgan(path, false));
    ASSERT_NE(theOrgan, nullptr);
    ASSERT_FALSE(theOrgan->Manuals[1].stops.empty());
    EXPECT_EQ(theOrgan->Manuals[1].stops[0]->name, "Open|Diapason");
}

TEST_F(ValueDialogsFrameGui, ANumberIsHeardAtEachStepAndCancelPutsItBack)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // Cancel must save nothing: the save the first load asked for happens
    // before the file is read for comparison, not during the dialog.
    SaveWhatTheLoadAskedFor();
    // The volume prompt comes with its own group later; this one opens the
    // real dialog the same way.
    EditorTables().modify[EditKind::OrganVolume] = [](DispoEd& ed, DispoRowData& row) {
        const int value = static_cast<int>(ReadFieldNumber(row.field).value_or(0));
        NumDlg dlg(&ed, "Relative volume of the organ", "Relative volume", "Volume", value, 0, 500);
        return dlg.ShowModal() == wxID_OK;
    };
    DispoEd* editor = OpenEditorWindow();
    ASSERT_NE(editor, nullptr);
    const wxString path = theOrgan->DispositionPath;
    // The opening's own save has ended (OpenEditorWindow waited for it).
    ASSERT_FALSE(editor->autoSaveTimer.IsRunning());
    const std::string savedBefore = TempDir::Read(path.utf8_string());
    const int32_t before = theOrgan->VolumeAdjust;
    const wxTreeItemId organItem = editor->FindTreeItem(DispoItem::Organ, 0, 0);
    ASSERT_TRUE(organItem.IsOk()) << editor->tree->GetCount() << " items";
    editor->tree->SelectItem(organItem);
    const long row = RowOf(*editor, "Relative volume");
    ASSERT_GE(row, 0);
    editor->list->Select(row);

    std::vector<int32_t> heard;
    QueueModalStepsFor(wxCLASSINFO(NumDlg), {[&](wxDialog* d) {
                                                 SendSpin(d, NumDlg::ID_Spin, before + 1);
                                                 heard.push_back(theOrgan->VolumeAdjust);
                                             },
                                             [&](wxDialog* d) {
                                                 SendSpin(d, NumDlg::ID_Spin, before + 2);
                                                 heard.push_back(theOrgan->VolumeAdjust);
                                             },
                                             [](wxDialog* d) { SendButton(d, wxID_CANCEL); }});
    wxCommandEvent modify(wxEVT_BUTTON, DispoEd::ID_Modify);
    modify.SetEventObject(editor->modifyButton);
    editor->modifyButton->ProcessWindowEvent(modify);

    EXPECT_EQ(heard, (std::vector<int32_t>{before + 1, before + 2}));
    EXPECT_EQ(theOrgan->VolumeAdjust, before);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning()) << "a cancelled edit saves nothing";
    editor->Destroy();
    SaveDispThread::Join();
    EXPECT_EQ(TempDir::Read(path.utf8_string()), savedBefore);
    EXPECT_EQ(ParseSaved(path).volume, before);
}

} // namespace
