// A set chosen in the running program: the editor opened by the main frame's
// command over the demo organ, a tremulant ticked for a windchest in the real
// dialog, and the list checked in the row, and in the saved disposition as the
// program reads it back.
#include "app/DemoFrameFixture.h"
#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/ChkLstDlg.h"
#include "editor_dialogs/ChoicePrompts.h"
#include "files/DispoEdLink.h"
#include "foundation/OrgCommandIds.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"

#include <wx/app.h>
#include <wx/checkbox.h>

namespace {

class ChoicePromptsFrameGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        AddStandardTablesInstaller(InstallChoicePrompts);
        DemoFrameTest::SetUp();
    }
};

TEST_F(ChoicePromptsFrameGui, ATremulantTickedForAWindchestIsSavedAndShown)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // A windchest of the demo that no tremulant modulates yet.
    size_t chest = 0;
    for (size_t j = 1; j < theOrgan->Windchests.size() && chest == 0; ++j)
        if (theOrgan->Windchests[j]->NumberOfTremulants == 0)
            chest = j;
    ASSERT_NE(chest, 0u);
    ASSERT_FALSE(theOrgan->Tremulants.empty());

    prompt.AnswerChecked({{wxOK, false}});
    wxPostEvent(frame, wxCommandEvent(wxEVT_MENU, OrgCmd::DispositionEditor));
    PumpQueuedEvents(frame);
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    wxWeakRef<DispoEd> editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    ASSERT_NE(editor.get(), nullptr);
    const wxString path = theOrgan->DispositionPath;

    const wxTreeItemId item =
        editor->FindTreeItem(DispoItem::Windchest, 0, static_cast<int>(chest) - 1);
    ASSERT_TRUE(item.IsOk());
    editor->tree->SelectItem(item);
    QueueModalStepsFor(wxCLASSINFO(ChkLstDlg), {[](wxDialog* d) {
                                                    auto* set = static_cast<ChkLstDlg*>(d);
                                                    SendCheck(set->checks[0], ChkLstDlg::ID_Check,
                                                              true);
                                                },
                                                [](wxDialog* d) { SendButton(d, wxID_OK); }});
    editor_test::ActivateEditorRow(*editor, "Tremulants");
    const long row = editor->list->GetFirstSelected();
    ASSERT_GE(row, 0);
    EXPECT_EQ(editor->list->GetItemText(row, 0), "Tremulants");
    EXPECT_EQ(editor->list->GetItemText(row, 1), "1");

    editor_test::FireAutoSaveTimer(*editor);
    editor->Destroy();
    ASSERT_TRUE(PumpEventsUntil([&] { return editor.get() == nullptr; }, 5000));
    const SavedDisposition reread = ReadSavedDisposition(path);
    ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
    OrgFile& parsed = *reread.organ;
    ASSERT_LT(chest, parsed.Windchests.size());
    EXPECT_EQ(parsed.Windchests[chest]->NumberOfTremulants, 1);
    EXPECT_EQ(parsed.Windchests[chest]->Tremulants[0], 0);
}

} // namespace
