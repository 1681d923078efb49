// "&Modify" and its follow-ups per edit kind, the activation of tree items and
// the add, delete and move of bitmap-panel objects, on the fixture organ with
// a real editor window. The panel items show their standard rows and the
// counts use their standard prompts; the other prompts are recording doubles
// here: each answers whether the user confirmed.
#include "EditorTestSupport.h"

#include "console/ExImageFiles.h"
#include "console/ExTestSupport.h"
#include "editor/DispoEdTables.h"
#include "model/OrgStop.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include <filesystem>
#include <set>

namespace {

using namespace editor_test;
using namespace DispoItem;

class EditorModifyGui : public EditorGui {
protected:
    // Rows of a stop: the edited one (kind `kind`, field `edited`) and another
    // (field `other`), both written as numbers.
    void FillStopsWithTwoNumbers(int kind)
    {
        EditorTables().fill[Stop] = [this, kind](DispoEd& ed, const DispoItemData& data) {
            ed.currentObject = data.object;
            ed.SetRow(0, "Edited", RowFormat::Setting, &edited, kind);
            ed.SetRow(1, "Other", RowFormat::Setting, &other, EditKind::ShortcutKey);
        };
    }
    void PressModify() { Press(editor->modifyButton); }
    wxString RowText(long row, int column = 1) const
    {
        return editor->list->GetItemText(row, column);
    }
    // No object item is chosen (the tree may still name its hidden root).
    bool NothingSelected() const { return Selected() == nullptr || Selected()->type == Root; }
    wxString SelectedText() const
    {
        return editor->tree->GetItemText(editor->tree->GetSelection());
    }

    int16_t edited = 10;
    int16_t other = 20;
};

// Each kind reaches its prompt, which finds the row's kind, field and item
// object published; a confirmed edit restarts the timer and shows the new
// value in the row (or in all rows, for the kinds whose change shows in
// others); a declined one changes nothing.
TEST_F(EditorModifyGui, EachKindReachesItsPromptAndShowsWhatItChanged)
{
    const std::set<int> allRows = {
        EditKind::Backgrounds,    EditKind::ScreenSize,   EditKind::CouplerKeys,
        EditKind::BitmapPosition, EditKind::ImageFile,    EditKind::PanelControl,
        EditKind::BitmapCount,    EditKind::KeyCount,     EditKind::PictureFile1,
        EditKind::PictureFile2,   EditKind::PictureFile3, EditKind::PictureFile4};
    for (int kind = EditKind::None + 1; kind < EditKind::Count; ++kind) {
        if (kind == EditKind::FontHeader || kind == EditKind::MidiCommand ||
            kind == EditKind::ReadOnly)
            continue; // the font header, the MIDI dialog and the empty kind: below
        SCOPED_TRACE(kind);
        for (bool confirm : {true, false}) {
            int calls = 0;
            EditorTables().modify[static_cast<size_t>(kind)] =
                [&, kind, confirm](DispoEd& ed, DispoRowData& row) {
                    ++calls;
                    EXPECT_EQ(ed.preview.kind, kind);
                    EXPECT_EQ(std::get<int16_t*>(ed.preview.field), &edited);
                    EXPECT_EQ(ed.preview.object, organ->Manuals[1].stops[0].get());
                    EXPECT_EQ(&row, ed.RowData(0));
                    edited = 11;
                    other = 21;
                    return confirm;
                };
            FillStopsWithTwoNumbers(kind);
            edited = 10;
            other = 20;
            editor->autoSaveTimer.Stop();
            Select(Stop, 1, 1);
            Select(Stop, 1, 0);
            ASSERT_EQ(editor->SelectedRow(), 0);
            EXPECT_TRUE(editor->modifyButton->IsEnabled());
            PressModify();
            // ChangeWithoutPrompt has no prompt and counts as confirmed.
            EXPECT_EQ(calls, kind == EditKind::ChangeWithoutPrompt ? 0 : 1);
            const bool changed = confirm && kind != EditKind::ChangeWithoutPrompt;
            const bool shown = confirm || kind == EditKind::ChangeWithoutPrompt;
            EXPECT_EQ(editor->autoSaveTimer.IsRunning(), shown);
            EXPECT_EQ(RowText(0), changed ? "11" : "10");
            EXPECT_EQ(RowText(1), changed && allRows.count(kind) != 0 ? "21" : "20");
            EXPECT_EQ(editor->SelectedRow(), 0);
            EXPECT_EQ(SelectedText(), "Principal");
            // Once the prompt has returned, reports reach nothing.
            EXPECT_EQ(editor->preview.kind, EditKind::None);
            EXPECT_TRUE(std::holds_alternative<std::monostate>(editor->preview.field));
            EXPECT_EQ(editor->preview.object, nullptr);
        }
    }
}

TEST_F(EditorModifyGui, ReadOnlyAndEmptyKindsOpenNothing)
{
    for (int kind : {EditKind::None, EditKind::ReadOnly}) {
        SCOPED_TRACE(kind);
        bool called = false;
        EditorTables().modify[static_cast<size_t>(kind)] = [&](DispoEd&, DispoRowData&) {
            called = true;
            return true;
        };
        FillStopsWithTwoNumbers(kind);
        Select(Stop, 1, 1);
        Select(Stop, 1, 0);
        EXPECT_FALSE(editor->modifyButton->IsEnabled());
        editor->Modify();
        ActivateRow("Edited");
        EXPECT_FALSE(called);
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    }
}

TEST_F(EditorModifyGui, TheMidiCommandRowOpensTheObjectsMidiDialog)
{
    ScriptedMidiListen listen;
    EditorTables().fill[Stop] = [](DispoEd& ed, const DispoItemData& data) {
        ed.currentObject = data.object;
        ed.SetRow(0, "MIDI command", RowFormat::None, {}, EditKind::MidiCommand);
    };
    OrgStop& octave = *organ->Manuals[1].stops[1];
    listen.answer.event = 0x9000 | 64;
    Select(Stop, 1, 1);
    PressModify();
    ASSERT_EQ(listen.runs.size(), 1u);
    EXPECT_EQ(octave.midiKey, 64);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    editor->autoSaveTimer.Stop();
    listen.confirm = false;
    PressModify();
    EXPECT_EQ(listen.runs.size(), 2u);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // A folder stands for no object: nothing opens.
    EditorTables().fill[Stops] = EditorTables().fill[Stop];
    Select(Stops, 1, 0);
    listen.confirm = true;
    PressModify();
    EXPECT_EQ(listen.runs.size(), 2u);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

TEST_F(EditorModifyGui, NameRowsRenameTheirTreeItem)
{
    // The standard panel rows; the skin panel's objects show their "Name" row
    // once the skin was unlocked.
    editor->skinUnlocked = true;
    // ControlName: the one-line name of the control.
    EditorTables().fill[Stop] = [](DispoEd& ed, const DispoItemData& data) {
        ed.currentObject = data.object;
        ed.SetRow(0, "Name", RowFormat::Name, &static_cast<OrgStop*>(data.object)->name,
                  EditKind::ControlName);
    };
    wxString next;
    bool confirm = true;
    const auto rename = [&](DispoEd&, DispoRowData& row) {
        *std::get<wxString*>(row.field) = next;
        return confirm;
    };
    for (int kind : {EditKind::LayoutName, EditKind::ControlName, EditKind::InternalName})
        EditorTables().modify[static_cast<size_t>(kind)] = rename;

    next = "A|B_C\\D";
    Select(Stop, 1, 1);
    PressModify();
    EXPECT_EQ(SelectedText(), "A B C D");

    // InternalName: the panel object's own name.
    next = "Knob renamed";
    Select(PanelControl, -1, 1);
    PressModify();
    EXPECT_EQ(SelectedText(), "Knob renamed");

    // LayoutName: the layout's item and the main window's layouts menu.
    EditorTables().fill[ConsoleLayout] = [this](DispoEd& ed, const DispoItemData& data) {
        ed.SetRow(0, "Name", RowFormat::Name, &organ->LayoutNames[static_cast<size_t>(data.index)],
                  EditKind::LayoutName);
    };
    next = "Renamed";
    Select(ConsoleLayout, 0, 1);
    PressModify();
    EXPECT_EQ(SelectedText(), "*Renamed");
    EXPECT_EQ(frameLink.layoutMenuUpdates, 1);

    // Declined: the tree keeps its text even though the double wrote a name.
    confirm = false;
    next = "Never shown";
    Select(Stop, 1, 2);
    PressModify();
    EXPECT_EQ(SelectedText(), "Mixture");
    EXPECT_EQ(frameLink.layoutMenuUpdates, 1);
}

TEST_F(EditorModifyGui, ActivatingATreeItemOpensItsNamePrompt)
{
    editor->skinUnlocked = true;
    std::vector<int> opened;
    for (int kind : {EditKind::LayoutName, EditKind::ControlName, EditKind::InternalName})
        EditorTables().modify[static_cast<size_t>(kind)] = [&opened, kind](DispoEd&,
                                                                           DispoRowData&) {
            opened.push_back(kind);
            return false;
        };
    const auto activate = [this](int type, int parentIndex, int index) {
        Select(type, parentIndex, index);
        wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, editor->tree, editor->tree->GetSelection());
        editor->tree->ProcessWindowEvent(event);
    };
    activate(Stop, 1, 2);
    EXPECT_EQ(opened, (std::vector<int>{EditKind::ControlName}));
    activate(PanelControl, -1, 0);
    EXPECT_EQ(opened, (std::vector<int>{EditKind::ControlName, EditKind::InternalName}));
    activate(Stops, 1, 0);
    activate(Organ, 0, 0);
    EXPECT_EQ(opened, (std::vector<int>{EditKind::ControlName, EditKind::InternalName}));
    // An object of a locked skin panel has no name row to open.
    editor->skinUnlocked = false;
    activate(PanelControl, -1, 1);
    EXPECT_EQ(opened, (std::vector<int>{EditKind::ControlName, EditKind::InternalName}));
}

// The standard rows and count prompts: a new count shows that many picture
// groups at once, and the count row stays chosen.
TEST_F(EditorModifyGui, ANewCountRefillsTheRowsAndKeepsTheCountRowChosen)
{
    // The fixture's panel comes from a skin file; its counts are offered
    // only once the skin was unlocked.
    editor->skinUnlocked = true;
    panel->panel->objects[0].SetCount(2);
    panel->panel->keyboards[1].SetCount(2);
    struct Case {
        int type, parentIndex, index;
        const char* countRow;
        const char* groupRow; // the first row of each picture group begins so
        const char* caption;  // of the count prompt
        long oldCount;
    };
    const Case cases[] = {
        {PanelControl, -1, 0, "Bitmap count", "Picture ", "Controller bitmaps", 2},
        {PanelKeyboard, 1, -1, "Key count", "OFF picture ", "Manual keys", 2},
    };
    const auto rowOf = [this](const wxString& text) {
        for (long row = 0; row < editor->list->GetItemCount(); ++row)
            if (RowText(row, 0) == text)
                return row;
        return -1L;
    };
    const auto groups = [this](const wxString& prefix) {
        int n = 0;
        for (long row = 0; row < editor->list->GetItemCount(); ++row)
            n += RowText(row, 0).StartsWith(prefix) ? 1 : 0;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countRow);
        Select(c.type, c.parentIndex, c.index);
        const long countRow = rowOf(c.countRow);
        ASSERT_GE(countRow, 0);
        EXPECT_EQ(groups(c.groupRow), 2);
        editor->list->Select(countRow);
        editor->autoSaveTimer.Stop();
        TestPrompt().numbers.clear();
        TestPrompt().AnswerNumbers({3});
        PressModify();
        ASSERT_EQ(TestPrompt().numbers.size(), 1u);
        EXPECT_EQ(TestPrompt().numbers[0].caption, c.caption);
        EXPECT_EQ(TestPrompt().numbers[0].value, c.oldCount);
        EXPECT_EQ(groups(c.groupRow), 3);
        EXPECT_EQ(editor->SelectedRow(), countRow);
        EXPECT_EQ(RowText(countRow, 0), c.countRow);
        EXPECT_EQ(RowText(countRow), "3");
        EXPECT_TRUE(editor->modifyButton->IsEnabled());
        EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

        // Cancelled: the rows and the count stay.
        editor->autoSaveTimer.Stop();
        TestPrompt().AnswerNumbers({-1});
        PressModify();
        EXPECT_EQ(groups(c.groupRow), 3);
        EXPECT_EQ(RowText(countRow), "3");
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    }
}

// Panel objects: the caption colour redraws the object's pictures, a position
// only the window; a skin file is written only once the skin was unlocked.
class EditorPanelModifyGui : public EditorModifyGui {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxImage::AddHandler(new wxPNGHandler);
        SetExProgramPath(wxString::FromUTF8(root.File("bin/pelmora")));
        ex_test::PanelFiles::WritePicture(wxString::FromUTF8(root.File("organ/knob.png")), 12, 8,
                                          *wxGREEN);
        organ->DispositionPath = wxString::FromUTF8(root.File("organ/Test.disp"));
        EditorModifyGui::SetUp();
        plainFrame = new ExFrame;
        plainFrame->name = "Plain panel";
        plainFrame->panel->objects.resize(3);
        PanelWindows(*organ).Add(plainFrame);
        // The standard panel rows, with the font's rows open. The colour and
        // position prompts are doubles that confirm at once: their dialogs
        // sit above the editor, and what is looked at here is what the
        // editor redraws and writes after a confirmed edit.
        editor->fontRowsExpanded = true;
        for (int kind : {EditKind::Colour, EditKind::BitmapPosition})
            EditorTables().modify[static_cast<size_t>(kind)] = [](DispoEd&, DispoRowData&) {
                return true;
            };
        for (ExFrame* frame : {panel, plainFrame}) {
            tExControl& knob = frame->panel->objects[0];
            knob.SetCount(1);
            knob.fileNames[0] = "knob.png";
            knob.bitmaps[0] = ex_test::Block(3, 3, *wxRED);
            frame->Show();
            PumpUntilShown(*frame->panel);
        }
        editor->BuildTree();
    }
    void TearDown() override
    {
        EditorModifyGui::TearDown();
        SetExProgramPath(wxString());
    }
    // Modify on the first row of kind `kind` of object 0 of the panel with
    // sub-index `parentIndex`; answers whether its window painted.
    bool ModifyPaints(int parentIndex, int kind)
    {
        Select(PanelControl, parentIndex, 0);
        long row = 0;
        while (row < editor->list->GetItemCount() &&
               (editor->RowData(row) == nullptr || editor->RowData(row)->editKind != kind))
            ++row;
        EXPECT_LT(row, editor->list->GetItemCount()) << "no row of kind " << kind;
        editor->list->Select(row);
        ExFrame* frame = parentIndex == -1 ? panel : plainFrame;
        PaintCounter paints(*frame->panel);
        PumpUntilSettled();
        const int before = paints.Count();
        PressModify();
        return PumpEventsUntil([&] { return paints.Count() > before; }, 5000);
    }
    wxSize Picture(ExFrame& frame) const { return frame.panel->objects[0].bitmaps[0].GetSize(); }

    // The plain panel's own item, or an item of `type` below it.
    wxTreeItemId PlainItem(int type) const
    {
        const wxTreeItemId item = editor->FindTreeItemByObject(plainFrame, -1, -1);
        return type == Panel ? item : editor->FindTreeItem(type, 0, 0, item);
    }

    TempDir root;
    // Panel -2 (the skin panel is -1).
    ExFrame* plainFrame = nullptr;
};

TEST_F(EditorPanelModifyGui, ACaptionColourRedrawsThePicturesAndAPositionOnlyTheWindow)
{
    EXPECT_TRUE(ModifyPaints(-2, EditKind::BitmapPosition)) << "a position refreshes the window";
    EXPECT_EQ(Picture(*plainFrame), wxSize(3, 3)) << "but leaves the pictures";
    EXPECT_TRUE(ModifyPaints(-2, EditKind::Colour));
    EXPECT_EQ(Picture(*plainFrame), wxSize(12, 8)) << "the colour reloaded the picture";
}

TEST_F(EditorPanelModifyGui, ASkinFileIsWrittenOnlyAfterTheSkinWasUnlocked)
{
    const wxString skinFile = panel->GetSkinFilePath();
    ASSERT_TRUE(
        wxFileName::Mkdir(wxFileName(skinFile).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    {
        wxFFile file(skinFile, "w");
        ASSERT_TRUE(file.Write("kept\n"));
    }
    const auto stamp = std::filesystem::last_write_time(skinFile.utf8_str().data());
    const auto content = [&] {
        wxString text;
        wxFFile(skinFile).ReadAll(&text);
        return text;
    };
    // Locked, the skin panel's objects offer their caption's rows only.
    EXPECT_TRUE(ModifyPaints(-1, EditKind::Colour));
    EXPECT_EQ(content(), "kept\n");
    EXPECT_EQ(std::filesystem::last_write_time(skinFile.utf8_str().data()), stamp);
    // The plain panel has no skin file to write.
    EXPECT_TRUE(ModifyPaints(-2, EditKind::BitmapPosition));
    EXPECT_EQ(content(), "kept\n");

    editor->skinUnlocked = true;
    EXPECT_TRUE(ModifyPaints(-1, EditKind::BitmapPosition));
    EXPECT_NE(content(), "kept\n");
    EXPECT_NE(content().Find("Knob A"), wxNOT_FOUND) << content();
}

// Add, Delete, Up and Down on the objects of a plain panel with three.
TEST_F(EditorPanelModifyGui, PanelObjectsAreAddedDeletedAndMovedThroughTheButtons)
{
    std::vector<tExControl>& objects = plainFrame->panel->objects;
    objects[1].name = "B";
    objects[2].name = "C";
    const auto names = [&] {
        std::vector<std::string> out;
        for (const tExControl& o : objects)
            out.push_back(o.name.ToStdString());
        return out;
    };
    objects[0].name = "A";

    Select(PanelControl, -2, 1);
    EXPECT_TRUE(editor->addButton->IsEnabled());
    Press(editor->addButton);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "C4"}));
    EXPECT_EQ(objects[3].bitmaps.size(), 2u);
    EXPECT_EQ(objects[3].count, 2);
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, PanelControl);
    EXPECT_EQ(Selected()->index, 3);
    EXPECT_EQ(SelectedText(), "C4");
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    // On the folder the new object is made, but no item named by the place.
    Select(PlainItem(PanelControls));
    Press(editor->addButton);
    EXPECT_EQ(names().back(), "C5");
    EXPECT_TRUE(NothingSelected());

    // Delete asks nothing; the later ones move up.
    Select(PanelControl, -2, 1);
    Press(editor->deleteButton);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "C4", "C5"}));
    EXPECT_EQ(SelectedText(), "C");

    // Up on the first object changes nothing and nothing stays selected.
    Select(PanelControl, -2, 0);
    Press(editor->upButton);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C", "C4", "C5"}));
    EXPECT_TRUE(NothingSelected());
    // Down exchanges with the next one and follows the object.
    Select(PanelControl, -2, 0);
    Press(editor->downButton);
    EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "C4", "C5"}));
    EXPECT_EQ(SelectedText(), "A");

    // A locked skin panel's objects and the panel items cannot be changed.
    Select(PanelControl, -1, 0);
    for (wxButton* button :
         {editor->addButton, editor->deleteButton, editor->upButton, editor->downButton})
        EXPECT_FALSE(button->IsEnabled());
    Select(PlainItem(Panel));
    EXPECT_FALSE(editor->upButton->IsEnabled());
    EXPECT_FALSE(editor->downButton->IsEnabled());
}

} // namespace
