// The placement prompts in the running program over the demo organ: a stop
// moved and given crescendo steps through the editor is saved, read back and
// reloaded where it was put; generals added take the free cells and the
// builder hears which control the first one without a cell stands on; and a
// coupler's key range changed in the editor is heard on a held key through
// JACK while the dialog is open.
#include "DemoFrameFixture.h"
#include "support/DemoJackFrame.h"

#include "combination/OrgRegSet.h"
#include "console/PelmorPanel.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/CrescendoDlg.h"
#include "editor_dialogs/PlacementDlgs.h"
#include "editor_dialogs/PlacementPrompts.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/OrgSound.h"
#include "support/DisplayInput.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"
#include "support/SavedDisposition.h"

#include <wx/app.h>

#include <set>
#include <utility>

namespace {

using namespace DispoItem;

DispoEd* OpenEditor()
{
    return dynamic_cast<DispoEd*>(GetDispoEdLink());
}

// Activates `row` of the editor's selected item; `steps` run in its dialog.
void ModifyRow(DispoEd& editor, const wxString& row, std::function<void(wxDialog&)> steps)
{
    const ModalWait wait(std::move(steps));
    editor_test::ActivateEditorRow(editor, row);
    EXPECT_TRUE(wait.Ran()) << "no dialog opened for " << row.utf8_str();
}

// The first cell of the drawstop grid that no displayed drawstop takes.
std::pair<int, int> FreeDrawstopCell(OrgFile& organ)
{
    std::set<std::pair<int, int>> taken;
    auto take = [&taken](const OrgDispControl* control) {
        if (control != nullptr && control->displayed)
            taken.emplace(control->row, control->column);
    };
    for (int m = std::max<int>(organ.FirstManual, 0); m <= organ.LastManual; ++m) {
        for (const auto& stop : organ.Manuals[m].stops)
            take(stop.get());
        for (const auto& coupler : organ.Manuals[m].couplers)
            take(coupler.get());
    }
    for (const auto& tremulant : organ.Tremulants)
        take(tremulant.get());
    for (int row = 1; row <= organ.DispDrawstopRows; ++row)
        for (int column = 1; column <= organ.DispDrawstopCols; ++column)
            if (taken.count({row, column}) == 0)
                return {row, column};
    return {0, 0};
}

// The program's start adds the placement prompts to the editor; the test
// program does not run that start.
class PlacementDemoGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        AddStandardTablesInstaller(InstallPlacementPrompts);
        DemoFrameTest::SetUp();
    }
    // The editor opened from the menu; the organist confirms the fold of the
    // user settings into the disposition, which is then saved.
    DispoEd* OpenTheEditor()
    {
        prompt.AnswerChecked({{wxOK, false}});
        wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
        wxPostEvent(frame, open);
        PumpQueuedEvents(frame);
        SaveDispThread::Join();
        wxTheApp->ProcessPendingEvents();
        return OpenEditor();
    }
};

TEST_F(PlacementDemoGui, AMovedStopWithCrescendoStepsIsSavedAndReloadedThere)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenTheEditor();
    ASSERT_NE(editor, nullptr);

    OrgStop& principal = *theOrgan->Manuals[1].stops[0];
    const wxString name = principal.name;
    const auto [row, column] = FreeDrawstopCell(*theOrgan);
    ASSERT_GT(row, 0) << "the demo has a free cell";
    editor->tree->SelectItem(editor->FindTreeItem(Stop, 1, 0));
    ModifyRow(*editor, "Row/Column", [row = row, column = column](wxDialog& dialog) {
        SendChoice(&dialog, BtnPosDlg::ID_Row, row - 1);
        SendChoice(&dialog, BtnPosDlg::ID_Column, column - 1);
        SendButton(&dialog, wxID_OK);
    });
    ASSERT_EQ(std::make_pair(int(principal.row), int(principal.column)),
              std::make_pair(row, column));
    // The console shows it at its new cell.
    const OrgPixel cell = principal.CellToPixel(row, column);
    EXPECT_EQ(std::make_pair(int(principal.rect.x), int(principal.rect.y)),
              std::make_pair(cell.x, cell.y));

    ModifyRow(*editor, "Crescendo", [](wxDialog& dialog) {
        SendToggle(&dialog, CrescendoDlg::ID_FirstStart + 4, true);
        SendButton(&dialog, wxID_OK);
    });
    EXPECT_EQ(principal.crescendoMask, 0xfffffff0u);
    editor_test::FireAutoSaveTimer(*editor);

    // The saved disposition, read as the program reads one at its start.
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        ASSERT_FALSE(parsed.Manuals[1].stops.empty());
        const OrgStop& read = *parsed.Manuals[1].stops[0];
        EXPECT_EQ(read.name, name);
        EXPECT_EQ(std::make_pair(int(read.row), int(read.column)), std::make_pair(row, column));
        EXPECT_EQ(read.crescendoMask, 0xfffffff0u);
    }

    // Reloaded in the frame: at its cell, and drawn from crescendo step 5 on.
    ASSERT_TRUE(frame->CloseOrgan());
    SaveDispThread::Join();
    ASSERT_TRUE(PumpEventsUntil([] { return OpenEditor() == nullptr; }, 5000));
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    OrgStop& reloaded = *theOrgan->Manuals[1].stops[0];
    EXPECT_EQ(std::make_pair(int(reloaded.row), int(reloaded.column)), std::make_pair(row, column));
    reloaded.SetState(false);
    theOrgan->StepCrescendo(4);
    EXPECT_FALSE(reloaded.IsOn());
    theOrgan->StepCrescendo(1);
    EXPECT_TRUE(reloaded.IsOn());
}

// Generals added to the demo take the free cells of its button rows one
// after the other, each answering a click where it is drawn, as the main
// registration "p" does. With no cell left the next one stands on "p"'s cell,
// the first of the rows, and the builder is told so.
class PlacementDemoInputGui : public PlacementDemoGui {
protected:
    // A real click at the middle of `general` as it is drawn; true once it
    // lights.
    bool Click(const OrgGeneral& general)
    {
        PelmorPanel* console = GetMainPanel();
        const OrgRect16 r = general.GetRect();
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ(console->FindControlAt(centre.x, centre.y), &general)
            << general.name << " is drawn on top there";
        return ClickThroughDisplay(*console, console->ConsoleOrigin + centre,
                                   [&general] { return general.lit; });
    }
};

TEST_F(PlacementDemoInputGui, NewGeneralsTakeTheFreeCellsAndTheOneWithoutANamesWhatItCovers)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenTheEditor();
    ASSERT_NE(editor, nullptr);
    prompt.asked.clear();
    const OrgGeneral& p = *theOrgan->Generals[0];
    ASSERT_EQ(p.name, "p");

    const auto addGeneral = [editor] {
        editor->tree->SelectItem(editor->FindTreeItem(Generals, 0, 0));
        wxCommandEvent press(wxEVT_BUTTON, editor->addButton->GetId());
        press.SetEventObject(editor->addButton);
        editor->addButton->ProcessWindowEvent(press);
    };
    std::set<std::pair<int, int>> cells;
    for (const auto& general : theOrgan->Generals)
        cells.emplace(general->row, general->column);
    // Far more than the demo's rows hold.
    for (int added = 0; added < 40; ++added) {
        addGeneral();
        if (!prompt.asked.empty())
            break;
        const OrgGeneral& newest = *theOrgan->Generals.back();
        SCOPED_TRACE(newest.name.utf8_str());
        EXPECT_TRUE(cells.emplace(newest.row, newest.column).second)
            << "a cell of its own: " << newest.row << "/" << newest.column;
    }
    ASSERT_EQ(prompt.asked.size(), 1u) << "no cell was left";
    const OrgGeneral& onP = *theOrgan->Generals.back();
    EXPECT_EQ(prompt.asked[0].message, "Warning! Same position as this:\np");
    EXPECT_EQ(std::make_pair(int(onP.row), int(onP.column)),
              std::make_pair(int(p.row), int(p.column)));

    const OrgRect16 r = p.GetRect();
    EXPECT_EQ(GetMainPanel()->FindControlAt(r.x + r.width / 2, r.y + r.height / 2), &onP)
        << "the newest is drawn over p";

    // Told so, the builder deletes it again; then the general before it and
    // "p" each answer a click where they are drawn.
    const OrgGeneral& last = *theOrgan->Generals[theOrgan->Generals.size() - 2];
    prompt.Answer({wxYES});
    editor->tree->SelectItem(
        editor->FindTreeItem(General, 0, static_cast<int>(theOrgan->Generals.size()) - 1));
    wxCommandEvent press(wxEVT_BUTTON, editor->deleteButton->GetId());
    press.SetEventObject(editor->deleteButton);
    editor->deleteButton->ProcessWindowEvent(press);
    ASSERT_EQ(theOrgan->Generals.back().get(), &last);
    ASSERT_TRUE(Click(last));
    EXPECT_FALSE(p.lit);
    ASSERT_TRUE(Click(p));
    EXPECT_FALSE(last.lit);
}

// ---- Heard ----

class CouplerKeysHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    CouplerKeysHeardGuiJackThreads() { jack.dry = true; }
    void SetUp() override
    {
        AddStandardTablesInstaller(InstallPlacementPrompts);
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

TEST_F(CouplerKeysHeardGuiJackThreads, ANoteOutsideTheRangeStopsAndCancelBringsItBack)
{
    // Only the swell's Gedackt, heard on the great through II+I.
    OrgManual& great = theOrgan->Manuals[1];
    ASSERT_FALSE(great.couplers.empty());
    OrgCoupler& coupler = *great.couplers[0];
    ASSERT_FALSE(theOrgan->Manuals[2].stops.empty());
    theOrgan->Manuals[2].stops[0]->SetState(true);
    coupler.SetState(true);
    constexpr int Note = 60;
    Key(1, Note, true);
    const double coupled = ListenDb();
    RecordProperty("coupled_db", std::to_string(coupled));
    ASSERT_GT(coupled, -50.0) << "the coupled note sounds";

    auto* editor = new DispoEd(frame);
    editor->Show();
    editor->tree->SelectItem(editor->FindTreeItem(Coupler, 1, 0));
    double outside = 0.0;
    double back = SilenceDb;
    std::pair<int, int> keysWhileOpen;
    ModifyRow(*editor, "First key", [&](wxDialog& dialog) {
        SendSpin(&dialog, CplKeysDlg::ID_First, Note + 10);
        keysWhileOpen = {coupler.firstKey, coupler.lastKey};
        outside = ListenDb();
        SendButton(&dialog, wxID_CANCEL);
    });
    back = ListenDb();
    RecordProperty("outside_db", std::to_string(outside));
    RecordProperty("back_db", std::to_string(back));
    EXPECT_EQ(keysWhileOpen.first, Note + 10);
    EXPECT_LT(outside, coupled - 30.0) << "the coupled note stopped";
    EXPECT_NEAR(back, coupled, 3.0) << "sounds again after Cancel";
    Key(1, Note, false);
    editor->Destroy();
    PumpEventsUntil([] { return OpenEditor() == nullptr; }, 5000);
}

} // namespace
