// The placement prompts driven from the editor on the fixture organ: the
// real dialogs open modally from "&Modify", the user's steps reach the model
// and the console while they are open, and OK or Cancel decide what stays.
#include "editor/EditorTestSupport.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor_dialogs/CrescendoDlg.h"
#include "editor_dialogs/LabelDlgs.h"
#include "editor_dialogs/PlacementDlgs.h"
#include "editor_dialogs/PlacementPrompts.h"
#include "model/OrgCoupler.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "settings/TremSettingsDlg.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"
#include "support/ScriptedPrompt.h"

#include <wx/choice.h>
#include <wx/radiobut.h>

#include <functional>
#include <memory>

namespace {

using namespace DispoItem;
using namespace editor_test;

class PlacementPromptsGui : public EditorGui {
protected:
    void SetUp() override
    {
        // The installer is added before EditorGui::SetUp runs, so it is already in place when the
        // base setup builds the editor.
        AddStandardTablesInstaller(InstallPlacementPrompts);
        EditorGui::SetUp();
    }

    // Activates `row` of the selected item; `steps` run in the dialog it
    // opens. Answers whether the auto-save was armed, i.e. the prompt
    // reported a confirmed change.
    bool Modify(const wxString& row, std::function<void(wxDialog&)> steps)
    {
        // The timer is stopped first, so a running timer afterwards can only come from this
        // activation.
        editor->autoSaveTimer.Stop();
        // The wait is set up before the row is activated, so its steps are queued for the modal
        // dialog that the activation opens. It checks only that a dialog ran, not which one.
        const ModalWait wait(std::move(steps));
        ActivateRow(row);
        // A row that opens no dialog fails the test, but the timer state is still returned.
        EXPECT_TRUE(wait.Ran()) << "no dialog opened for " << row.utf8_str();
        return editor->autoSaveTimer.IsRunning();
    }
    // Finds the row by its column 0 text and answers its column 1 text; the first match wins, and
    // a missing row fails the test and answers an empty string.
    wxString Value(const wxString& row) const
    {
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            if (editor->list->GetItemText(i, 0) == row)
                return editor->list->GetItemText(i, 1);
        ADD_FAILURE() << "no row " << row.utf8_str();
        return wxString();
    }
};

// ---- Grid cells ----

TEST_F(PlacementPromptsGui, MovingAStopOntoAnOccupiedCellAsksAndCancelPutsItBack)
{
    ScriptedPrompt& prompt = TestPrompt();
    OrgStop& principal = *organ->Manuals[1].stops[0]; // row 1, column 2
    OrgStop& gedackt = *organ->Manuals[2].stops[0];   // row 2, column 1
    Select(Stop, 1, 0);
    std::vector<int> rebuildsPerChoice;
    int rebuilds = 0;
    bool reopenedOnChosenCell = false;
    std::unique_ptr<ModalWait> reopened;
    // The conflict question below is answered No; once the scripted answers are used up, a further
    // question has no answer.
    prompt.Answer({wxNO});
    const bool confirmed = Modify("Row/Column", [&](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<BtnPosDlg*>(&dialog), nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Principal");
        // Choice entries are zero-based and the model cells one-based: row entry 1 and column
        // entry 0 give the cell (2, 1), which is Gedackt's.
        for (const auto& [id, entry] :
             {std::pair{BtnPosDlg::ID_Row, 1}, {BtnPosDlg::ID_Column, 0}}) {
            // Each choice is counted separately, so the test shows that every single change
            // rebuilds the console once while the dialog is still open.
            const int before = panelLink.rebuilds;
            SendChoice(&dialog, id, entry);
            rebuildsPerChoice.push_back(panelLink.rebuilds - before);
        }
        // Before OK the model already holds the previewed cell, the same one Gedackt holds.
        EXPECT_EQ(std::make_pair(int(principal.row), int(principal.column)), std::make_pair(2, 1));
        SendButton(&dialog, wxID_OK);
        // No: the same dialog again, on the chosen cell.
        reopened = std::make_unique<ModalWait>([&](wxDialog& again) {
            reopenedOnChosenCell =
                &again == &dialog &&
                static_cast<wxChoice*>(again.FindWindow(BtnPosDlg::ID_Row))->GetSelection() == 1 &&
                static_cast<wxChoice*>(again.FindWindow(BtnPosDlg::ID_Column))->GetSelection() == 0;
            // The rebuild count is taken before Cancel, so the check further down can show that
            // Cancel rebuilt the console once more.
            rebuilds = panelLink.rebuilds;
            SendButton(&again, wxID_CANCEL);
        });
    });
    // No followed by Cancel is not a confirmed change, so the auto-save stays off.
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(rebuildsPerChoice, (std::vector<int>{1, 1}));
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message,
              "Warning! Same position as this:\nSwell->Gedackt\nContinue?");
    EXPECT_EQ(prompt.asked[0].caption, "Conflicting positions");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->Ran());
    EXPECT_TRUE(reopenedOnChosenCell);
    // Back where it was, and the console shows it there.
    EXPECT_EQ(std::make_pair(int(principal.row), int(principal.column)), std::make_pair(1, 2));
    EXPECT_GT(panelLink.rebuilds, rebuilds);
    EXPECT_EQ(std::make_pair(int(gedackt.row), int(gedackt.column)), std::make_pair(2, 1));

    // Yes: stored for the current layout only.
    principal.SetLayoutCount(2);
    organ->CurrLay = 1;
    prompt.Answer({wxYES});
    EXPECT_TRUE(Modify("Row/Column", [](wxDialog& dialog) {
        SendChoice(&dialog, BtnPosDlg::ID_Row, 1);
        SendChoice(&dialog, BtnPosDlg::ID_Column, 0);
        SendButton(&dialog, wxID_OK);
    }));
    // The question is asked again because the chosen cell still conflicts with Gedackt.
    EXPECT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(std::make_pair(int(principal.row), int(principal.column)), std::make_pair(2, 1));
    EXPECT_EQ(principal.layoutRows, (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(principal.layoutColumns, (std::vector<int16_t>{2, 1}));
}

// Neither case asks a question. The hidden Principal takes Gedackt's occupied cell (2, 1), and the
// displayed Octave takes the free cell (5, 8) from entries 4 and 7.
TEST_F(PlacementPromptsGui, AHiddenStopOrAFreeCellIsTakenWithoutAQuestion)
{
    ScriptedPrompt& prompt = TestPrompt();
    OrgStop& principal = *organ->Manuals[1].stops[0];
    OrgStop& octave = *organ->Manuals[1].stops[1];
    struct Case {
        const char* name;
        OrgStop* stop;
        int index;
        bool displayed;
        int rowEntry, columnEntry;
        std::pair<int, int> cell;
    };
    const Case cases[] = {
        {"hidden onto an occupied cell", &principal, 0, false, 1, 0, {2, 1}},
        {"displayed onto a free cell", &octave, 1, true, 4, 7, {5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set before Select, so the prompt sees the stop as it is in this case.
        // Principal stays hidden after its case.
        c.stop->displayed = c.displayed;
        Select(Stop, 1, c.index);
        EXPECT_TRUE(Modify("Row/Column", [&c](wxDialog& dialog) {
            SendChoice(&dialog, BtnPosDlg::ID_Row, c.rowEntry);
            SendChoice(&dialog, BtnPosDlg::ID_Column, c.columnEntry);
            SendButton(&dialog, wxID_OK);
        }));
        EXPECT_EQ(std::make_pair(int(c.stop->row), int(c.stop->column)), c.cell);
    }
    EXPECT_TRUE(prompt.asked.empty());
}

// With two extra button rows, row 99 opens on choice entry 17. The next entry, 18, previews row
// 100.
TEST_F(PlacementPromptsGui, APistonInRow99OpensOnItsEntryAfterTheManualRows)
{
    OrgPiston& piston = *organ->Pistons[0];
    organ->DispExtraButtonRows = 2;
    piston.SetPosition(99, 3);
    Select(Piston, 0, 0);
    // Starts at -2, so neither a real entry nor wxNOT_FOUND (-1) can match by chance.
    int rowEntry = -2;
    int previewRow = 0;
    EXPECT_FALSE(Modify("Row/Column", [&](wxDialog& dialog) {
        rowEntry = static_cast<wxChoice*>(dialog.FindWindow(BtnPosDlg::ID_Row))->GetSelection();
        SendChoice(&dialog, BtnPosDlg::ID_Row, 18);
        previewRow = piston.row;
        SendButton(&dialog, wxID_CANCEL);
    }));
    EXPECT_EQ(rowEntry, 17);
    EXPECT_EQ(previewRow, 100);
    // Cancel puts back the stored row 99 and not the previewed 100.
    EXPECT_EQ(std::make_pair(int(piston.row), int(piston.column)), std::make_pair(99, 3));
}

// ---- Crescendo steps ----

TEST_F(PlacementPromptsGui, CrescendoCancelRestoresTheExactMaskAndOKKeepsThePreview)
{
    OrgStop& principal = *organ->Manuals[1].stops[0];
    // The high bit and two low bits are set so both steps below change the mask. Unchecking step
    // 31 leaves 0x00000005, and the start toggle at 4 then leaves bits 4 to 31 set and bits 0 to 3
    // clear.
    const uint32_t opening = 0x80000005u;
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        // The mask is reset on each pass, so the OK pass starts from the same mask as the Cancel
        // pass.
        principal.crescendoMask = opening;
        Select(Stop, 1, 0);
        wxString title;
        uint32_t whileOpen = 0;
        EXPECT_EQ(Modify("Crescendo",
                         [&](wxDialog& dialog) {
                             title = dialog.GetTitle();
                             SendCheck(&dialog, CrescendoDlg::ID_FirstCheck + 31, false);
                             SendToggle(&dialog, CrescendoDlg::ID_FirstStart + 4, true);
                             whileOpen = principal.crescendoMask;
                             SendButton(&dialog, confirm ? wxID_OK : wxID_CANCEL);
                         }),
                  confirm);
        EXPECT_EQ(title, "Principal crescendo setup");
        // The mask already changes while the dialog is open, whichever button ends it.
        EXPECT_EQ(whileOpen, 0xfffffff0u);
        EXPECT_EQ(principal.crescendoMask, confirm ? 0xfffffff0u : opening);
    }
}

// ---- Coupler keys ----

TEST_F(PlacementPromptsGui, CouplerKeysAreStoredInOrderAndBothRowsShowThem)
{
    OrgCoupler& coupler = *organ->Manuals[1].couplers[0];
    // Setting the first key to 100, above the last key 96, makes the prompt store the pair in
    // order. 96 becomes the first key and 100 the last.
    coupler.firstKey = 36;
    coupler.lastKey = 96;
    Select(Coupler, 1, 0);
    std::pair<int, int> whileOpen;
    EXPECT_FALSE(Modify("First key", [&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "II/I");
        SendSpin(&dialog, CplKeysDlg::ID_First, 100);
        whileOpen = {coupler.firstKey, coupler.lastKey};
        SendButton(&dialog, wxID_CANCEL);
    }));
    EXPECT_EQ(whileOpen, std::make_pair(96, 100));
    // Cancel restores both keys, not just the one that was edited.
    EXPECT_EQ(std::make_pair(int(coupler.firstKey), int(coupler.lastKey)), std::make_pair(36, 96));

    // The "Last key" row opens the same dialog, where the first-key spin is sent again. This time
    // OK keeps the ordered pair.
    EXPECT_TRUE(Modify("Last key", [](wxDialog& dialog) {
        SendSpin(&dialog, CplKeysDlg::ID_First, 100);
        SendButton(&dialog, wxID_OK);
    }));
    EXPECT_EQ(std::make_pair(int(coupler.firstKey), int(coupler.lastKey)), std::make_pair(96, 100));
    EXPECT_EQ(Value("First key"), "96");
    EXPECT_EQ(Value("Last key"), "100");
}

// ---- Tremulant ----

TEST_F(PlacementPromptsGui, TremulantRowsOpenItsSettingsAndCountOnlyAfterOK)
{
    Select(Tremulant, 0, 0);
    for (const bool confirm : {false, true}) {
        // Reset on each pass, so a Cancel pass cannot carry over a true from the OK pass.
        bool real = false;
        EXPECT_EQ(Modify("Period",
                         [&](wxDialog& dialog) {
                             real = dynamic_cast<TremSettingsDlg*>(&dialog) != nullptr &&
                                    dialog.GetTitle() == "Tremulant settings";
                             SendButton(&dialog, confirm ? wxID_OK : wxID_CANCEL);
                         }),
                  confirm);
        EXPECT_TRUE(real);
    }
}

// ---- Piston source ----

TEST_F(PlacementPromptsGui, PistonSourceIsPlacedInTheListsAndStoredBack)
{
    // Stops: 5 in the pedal, 7 in the main manual, 4 in the swell; three
    // adding and two subtracting collectives.
    for (const auto& [manual, count] : {std::pair{0, 5}, {1, 7}, {2, 4}})
        while (static_cast<int>(organ->Manuals[manual].stops.size()) < count)
            organ.AddStop(manual, "Extra");
    // The collectives list holds the adding collectives first, then the subtracting ones. The
    // second subtracting collective (number 1) opens on entry 3 + 1 = 4.
    for (const char* name : {"Add 1", "Add 2", "Add 3"})
        organ.Add(organ->CollAdd, name);
    for (const char* name : {"Sub 1", "Sub 2"})
        organ.Add(organ->CollSub, name);
    editor->BuildTree();
    OrgPiston& piston = *organ->Pistons[0];
    enum Action { Keep, ChooseStop, Tremulant, CancelAfter };
    struct Case {
        const char* name;
        const char* kind;
        int division, number;
        Action action;
        int entry;
        int openType, openEntry; // what the dialog shows at opening
        bool confirmed;
        const char* storedKind;
        int storedDivision, storedNumber;
    };
    // The stop list runs pedal, main manual, then swell, with 5, 7 and 4 stops. Swell stop 3 opens
    // on entry 5 + 7 + 3 = 15. Entry 4 stores pedal stop 4, and entry 6 stores main-manual stop 6
    // - 5 = 1.
    const Case cases[] = {
        {"second subtracting collective, unchanged", "COLLSUB", -1, 1, Keep, 0, 3, 4, true,
         "COLLSUB", -1, 1},
        {"stop of the swell to the pedal", "STOP", 2, 3, ChooseStop, 4, 0, 15, true, "STOP", 0, 4},
        {"stop of the swell to the main manual", "STOP", 2, 3, ChooseStop, 6, 0, 15, true, "STOP",
         1, 1},
        {"to the tremulant", "COUPLER", 1, 1, Tremulant, 0, 1, 1, true, "TREMULANT", -1, 0},
        {"cancelled", "COLLADD", -1, 2, CancelAfter, 0, 3, 2, false, "COLLADD", -1, 2},
        {"tremulant opened", "TREMULANT", -1, 0, CancelAfter, 0, 2, 0, false, "TREMULANT", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The piston fields are set directly before Select, so the rows and the dialog are built
        // from this case's source.
        piston.kindText = c.kind;
        piston.manualIndex = static_cast<int16_t>(c.division);
        piston.objectNumber = c.number;
        Select(Piston, 0, 0);
        std::pair<int, int> opened;
        EXPECT_EQ(Modify("Control",
                         [&](wxDialog& dialog) {
                             // A reference cast, so any other dialog type throws and fails the
                             // case.
                             auto& source = dynamic_cast<PistonSourceDlg&>(dialog);
                             EXPECT_EQ(dialog.GetTitle(), "Piston source");
                             opened = {source.GetSourceType(), source.GetSourceIndex()};
                             switch (c.action) {
                             case ChooseStop:
                                 SendChoice(&dialog, PistonSourceDlg::ID_StopChoice, c.entry);
                                 break;
                             case Tremulant:
                                 SendRadio(&dialog, PistonSourceDlg::ID_Tremulant);
                                 break;
                             // The type and stop are changed before Cancel, so the case shows that
                             // none of the open-time changes are stored.
                             case CancelAfter:
                                 SendRadio(&dialog, PistonSourceDlg::ID_Stop);
                                 SendChoice(&dialog, PistonSourceDlg::ID_StopChoice, 3);
                                 SendButton(&dialog, wxID_CANCEL);
                                 // Returns early so OK is not sent after Cancel.
                                 return;
                             case Keep:
                                 break;
                             }
                             SendButton(&dialog, wxID_OK);
                         }),
                  c.confirmed);
        EXPECT_EQ(opened, std::make_pair(c.openType, c.openEntry));
        EXPECT_EQ(piston.kindText, c.storedKind);
        EXPECT_EQ(piston.manualIndex, c.storedDivision);
        EXPECT_EQ(piston.objectNumber, c.storedNumber);
    }
}

TEST_F(PlacementPromptsGui, APistonSourceOfAnEmptyKindIsNeverStored)
{
    // Without tremulants their choice is empty; OK is off, and a click that
    // reaches it all the same stores nothing.
    auto tremulants = std::move(organ->Tremulants);
    // Cleared explicitly, because a moved-from vector is left in an unspecified state.
    organ->Tremulants.clear();
    // The tree is rebuilt so the editor lists no tremulants when the dialog fills its choices.
    editor->BuildTree();
    OrgPiston& piston = *organ->Pistons[0];
    piston.kindText = "COLLADD";
    piston.objectNumber = 0;
    piston.manualIndex = -1;
    Select(Piston, 0, 0);
    bool okEnabled = true;
    EXPECT_FALSE(Modify("Control", [&okEnabled](wxDialog& dialog) {
        SendRadio(&dialog, PistonSourceDlg::ID_Tremulant);
        okEnabled = dialog.FindWindow(wxID_OK)->IsEnabled();
        // OK is sent even though the button is disabled, to show that the handler stores nothing
        // for an empty kind.
        SendButton(&dialog, wxID_OK);
    }));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(piston.kindText, "COLLADD");
    EXPECT_EQ(piston.objectNumber, 0);
    Close();
    // The moved-out tremulants are put back so the fixture organ is whole again.
    organ->Tremulants = std::move(tremulants);
}

// ---- Labels ----

TEST_F(PlacementPromptsGui, LabelPositionAndSizeAreShownWhileOpenAndCancelPutsThemBack)
{
    OrgLabel& label = *organ->Labels[0];
    label.column = 40;
    label.row = 30;
    label.fixedWidth = 100;
    label.fixedHeight = 50;
    Select(Label, 0, 0);
    struct Case {
        const char* name;
        wxString row;
        int id;
        int value;
        bool confirm;
        std::pair<int, int> whileOpen, after;
        // Reads the pair that the case's spin changes. The position pair is (column, row),
        // matching X then Y.
        std::function<std::pair<int, int>()> read;
    };
    auto position = [&label] { return std::make_pair(int(label.column), int(label.row)); };
    auto size = [&label] { return std::make_pair(int(label.fixedWidth), int(label.fixedHeight)); };
    const Case cases[] = {
        {"position, cancelled",
         "X/Y pos",
         LblPosDlg::ID_X,
         300,
         false,
         {300, 30},
         {40, 30},
         position},
        {"position, confirmed",
         "X/Y pos",
         LblPosDlg::ID_Y,
         200,
         true,
         {40, 200},
         {40, 200},
         position},
        {"size, cancelled",
         "Fix width/height",
         LblSizeDlg::ID_Width,
         80,
         false,
         {80, 50},
         {100, 50},
         size},
        {"size, confirmed",
         "Fix width/height",
         LblSizeDlg::ID_Height,
         20,
         true,
         {100, 20},
         {100, 20},
         size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::pair<int, int> whileOpen;
        int rebuilds = 0;
        EXPECT_EQ(Modify(c.row,
                         [&](wxDialog& dialog) {
                             const int before = panelLink.rebuilds;
                             // Each spin change rebuilds the console exactly once. For example, X
                             // 300 shows the label at (300, 30) while the dialog is open.
                             SendSpin(&dialog, c.id, c.value);
                             rebuilds = panelLink.rebuilds - before;
                             whileOpen = c.read();
                             SendButton(&dialog, c.confirm ? wxID_OK : wxID_CANCEL);
                         }),
                  c.confirm);
        EXPECT_EQ(whileOpen, c.whileOpen);
        EXPECT_EQ(rebuilds, 1);
        // Cancel returns the label to (40, 30) or (100, 50). OK keeps the value that was shown
        // while the dialog was open.
        EXPECT_EQ(c.read(), c.after);
    }
}

TEST_F(PlacementPromptsGui, CaptionOffsetOpensOnlyForAPictureWithAFile)
{
    // The rows of a drawstop image slot, as its filler will give them.
    EditorTables().fill[DrawstopImage] = [](DispoEd& ed, const DispoItemData&) {
        for (int kind = EditKind::PictureCaption1; kind <= EditKind::PictureCaption4; ++kind) {
            auto* record = new DispoRowData;
            record->editKind = kind;
            ed.AddRow(wxString::Format("text pos %d", kind), wxString(), record);
        }
    };
    // Slot 2 picture 1 is index 2 * 4 + 1 = 9. The row "text pos 78" edits that index, and only it
    // gets a file.
    organ->DrawstopImageFiles[2 * 4 + 1] = "on.png";
    // X is preset, so the check below can show that changing Y leaves X alone.
    organ->DrawstopImageOffsets[2 * 4 + 1][0] = 4;
    Select(DrawstopImage, 0, 2);
    EXPECT_TRUE(Modify("text pos 78", [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Caption offset settings");
        SendSpin(&dialog, LblOfsDlg::ID_Y, -12);
        SendButton(&dialog, wxID_OK);
    }));
    EXPECT_EQ(organ->DrawstopImageOffsets[9][0], 4);
    EXPECT_EQ(organ->DrawstopImageOffsets[9][1], -12);

    // Picture OFF-1 of the slot has no file: no dialog, no message.
    ScriptedPrompt& prompt = TestPrompt();
    bool opened = false;
    // Modify is not used here because its wait expects a dialog. The step below only records
    // whether one opens.
    editor->autoSaveTimer.Stop();
    QueueModalSteps({[&opened] {
        if (wxDialog* dialog = OpenModalDialog()) {
            opened = true;
            SendButton(dialog, wxID_CANCEL);
        }
    }});
    ActivateRow("text pos 77");
    // Flushes pending events so a dialog that the activation might open gets its chance to run the
    // queued step.
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    EXPECT_TRUE(prompt.asked.empty());
}

} // namespace
