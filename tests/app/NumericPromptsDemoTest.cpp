// A numeric prompt in the running program over the demo organ, sounding
// through JACK: the organ's drawstop rows raised in the editor relay the
// console at each spin step, are saved by the auto-save, read back, and the
// reloaded organ lays its console out with them and still sounds.
#include "support/DemoJackFrame.h"

#include "console/PelmorPanel.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/NumDlg.h"
#include "editor_dialogs/NumericPrompts.h"
#include "foundation/OrgCommandIds.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"
#include "support/SavedDisposition.h"
#include "support/ScriptedPrompt.h"

#include <wx/app.h>

#include <vector>

namespace {

DispoEd* OpenEditor()
{
    return dynamic_cast<DispoEd*>(GetDispoEdLink());
}

// The program's start adds the numeric prompts to the editor; the test
// program does not run that start.
class NumericPromptsDemoGuiJackThreads : public DemoJackFrameTest {
protected:
    NumericPromptsDemoGuiJackThreads() { jack.dry = true; }
    void SetUp() override
    {
        AddStandardTablesInstaller(InstallNumericPrompts);
        DemoJackFrameTest::SetUp();
    }
    // The level of what sounds now; the first 200 ms (a change reaching the
    // output) are left out.
    double ListenDb()
    {
        const size_t skip = 8820;
        StereoTake take = Record(skip + 8820);
        if (take.Empty())
            return SilenceDb;
        take.left.erase(take.left.begin(), take.left.begin() + long(skip));
        return RmsDb(take.left);
    }
};

TEST_F(NumericPromptsDemoGuiJackThreads, RaisedDrawstopRowsAreSavedAndLayTheReloadedConsoleOut)
{
    TestPrompt().AnswerChecked({{wxOK, false}});
    RunCommand(OrgCmd::DispositionEditor);
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    DispoEd* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    const int rows = theOrgan->DispDrawstopRows;
    ASSERT_LE(rows, 18) << "room for two more rows";
    const int jambHeight = panel->Geometry.JambHeight;

    editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Organ, 0, 0));
    long row = -1;
    for (long i = 0; i < editor->list->GetItemCount(); ++i)
        if (editor->list->GetItemText(i, 0) == "Drawstop rows")
            row = i;
    ASSERT_GE(row, 0);
    editor->list->Select(row);
    // Per spin step: the console's rebuilds and its jamb height.
    std::vector<std::pair<int, int>> steps;
    {
        const ModalWait wait([&](wxDialog& dialog) {
            for (int up : {1, 2}) {
                const int rebuilds = panel->RebuildCount;
                SendSpin(&dialog, NumDlg::ID_Spin, rows + up);
                steps.emplace_back(panel->RebuildCount - rebuilds, panel->Geometry.JambHeight);
            }
            SendButton(&dialog, wxID_OK);
        });
        wxCommandEvent modify(wxEVT_BUTTON, DispoEd::ID_Modify);
        modify.SetEventObject(editor->modifyButton);
        editor->modifyButton->ProcessWindowEvent(modify);
        ASSERT_TRUE(wait.Ran());
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].first, 1);
    EXPECT_EQ(steps[1].first, 1);
    EXPECT_GT(steps[0].second, jambHeight);
    EXPECT_GT(steps[1].second, steps[0].second);
    const int raisedHeight = steps[1].second;
    EXPECT_EQ(theOrgan->DispDrawstopRows, rows + 2);
    EXPECT_EQ(editor->list->GetItemText(row, 1), wxString::Format("%d", rows + 2));
    editor_test::FireAutoSaveTimer(*editor);

    // The saved disposition, read as the program reads one at its start.
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        EXPECT_EQ(parsed.DispDrawstopRows, rows + 2);
    }

    // Reloaded in the frame: the console has the taller jambs, and a key sounds.
    ASSERT_TRUE(frame->CloseOrgan());
    SaveDispThread::Join();
    ASSERT_TRUE(PumpEventsUntil([] { return OpenEditor() == nullptr; }, 5000));
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    EXPECT_EQ(theOrgan->DispDrawstopRows, rows + 2);
    panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Geometry.JambHeight, raisedHeight);
    ASSERT_FALSE(theOrgan->Manuals[1].stops.empty());
    theOrgan->Manuals[1].stops[0]->SetState(true);
    Key(1, 60, true);
    const double level = ListenDb();
    Key(1, 60, false);
    RecordProperty("key_db", std::to_string(level));
    EXPECT_GT(level, -50.0) << "the reloaded organ sounds";
}

} // namespace
