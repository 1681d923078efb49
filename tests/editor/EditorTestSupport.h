#pragma once
// A hand-built organ for the editor's tests, with a real editor window over
// it: a pedal and two manuals with stops, couplers (one numbered above 99),
// a divisional, the bass and discant couplers, two windchest groups, an
// enclosure, a tremulant, a general, labels, a piston, two layouts and one
// skin panel with two objects. Helpers select tree items and press the
// editor's buttons through the real controls' events.
#include "app/WxPrompt.h"
#include "console/ConsoleTestSupport.h"
#include "console/ExFrameList.h"
#include "console/ExFrame.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoRowData.h"
#include "files/OrgDispWriter.h"
#include "model/OrgWindchest.h"
#include "support/EventPump.h"
#include "support/RecordingFrameLink.h"
#include "support/RecordingPanelLink.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

namespace editor_test {

// The scripted prompt, but with the program's own message boxes: its file
// choosers answer from the script, its boxes are shown for real (and
// recorded in `asked`).
class RealBoxesPrompt : public ScriptedPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent = nullptr) override
    {
        AskedQuestion question;
        question.message = message;
        question.caption = caption;
        question.style = style;
        asked.push_back(question);
        return WxRealPrompt().ShowMessage(message, caption, style, parent);
    }
};

using console_test::ConsoleOrgan;

// One tree item as the tests compare it.
struct TreeRow {
    int depth;
    int type;
    int index;
    int parentIndex;
    const OrgControl* object;
    wxString text;
    bool operator==(const TreeRow& o) const
    {
        return depth == o.depth && type == o.type && index == o.index &&
               parentIndex == o.parentIndex && object == o.object && text == o.text;
    }
};

inline std::ostream& operator<<(std::ostream& out, const TreeRow& r)
{
    return out << "{" << r.depth << ", type " << r.type << ", index " << r.index << ", parent "
               << r.parentIndex << ", \"" << r.text.utf8_str() << "\"}";
}

// Every item below `item` in tree order.
inline void WalkTree(const wxTreeCtrl& tree, const wxTreeItemId& item, int depth,
                     std::vector<TreeRow>& rows)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        const auto* data = static_cast<const DispoItemData*>(tree.GetItemData(child));
        rows.push_back({depth, data->type, data->index, data->parentIndex, data->object,
                        tree.GetItemText(child)});
        WalkTree(tree, child, depth + 1, rows);
    }
}

// Activates the row of the editor's selected item whose text is `text`, as
// a double click on it does.
inline void ActivateEditorRow(DispoEd& editor, const wxString& text)
{
    for (long row = 0; row < editor.list->GetItemCount(); ++row) {
        if (editor.list->GetItemText(row, 0) != text)
            continue;
        editor.list->Select(row);
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, editor.list->GetId());
        event.m_itemIndex = row;
        event.SetEventObject(editor.list);
        editor.list->ProcessWindowEvent(event);
        return;
    }
    ADD_FAILURE() << "no row " << text.utf8_str();
}

// What the editor's auto-save timer does when its 5 seconds are over; then
// waits until the disposition writer and the backup shift have ended and
// told the GUI thread.
inline void FireAutoSaveTimer(DispoEd& editor)
{
    ASSERT_TRUE(editor.autoSaveTimer.IsRunning());
    editor.autoSaveTimer.Stop();
    wxTimerEvent event(editor.autoSaveTimer);
    editor.ProcessWindowEvent(event);
    SaveDispThread::Join();
    editor.backups.Join();
    // The end of the write starts the shift of the backups, whose end may
    // have something to report.
    wxTheApp->ProcessPendingEvents();
    editor.backups.Join();
    wxTheApp->ProcessPendingEvents();
}

class FixtureOrgan : public ConsoleOrgan {
public:
    FixtureOrgan()
    {
        AddManual(0, 36, 30).name = "Ped";
        AddManual(1).name = "Main";
        AddManual(2).name = "Swell";
        AddStop(0, "Subbass", 1, 1);
        AddStop(1, "Principal", 1, 2);
        AddStop(1, "Octave", 1, 3);
        AddStop(1, "Mixture", 1, 4);
        AddStop(2, "Gedackt", 2, 1);
        AddCoupler(1, "II/I").number = 3;
        AddCoupler(1, "Helper").number = 150;
        AddDivisional(1, "D1");
        Set(organ->BassCoupler, "Bass").number = 898;
        Set(organ->DiscantCoupler, "Discant").number = 899;
        for (const char* name : {"Chest 0", "Chest A", "Chest B"}) {
            organ->Windchests.push_back(std::make_unique<OrgWindchest>());
            organ->Windchests.back()->name = name;
        }
        organ->NumberOfWindchestGroups = 2;
        AddEnclosure("Swell box");
        Add(organ->Tremulants, "Tremolo");
        Add(organ->Generals, "G1");
        Add(organ->Labels, "Label one");
        Add(organ->Labels, "Label two");
        Add(organ->Pistons, "Piston");
        organ->LayoutNames = {"Main", "Second"};
        organ->SetLayoutCount(2);
        organ->CurrLay = 0;
    }

    // The skin panel: a real panel window with two objects.
    ExFrame& AddSkinPanel()
    {
        auto* frame = new ExFrame;
        frame->name = "Skin panel";
        frame->skinName = "Skin";
        frame->panel->objects.resize(2);
        frame->panel->objects[0].name = "Knob A";
        frame->panel->objects[1].name = "Knob B";
        PanelWindows(*organ).Add(frame);
        return *frame;
    }
};

// The editor over the fixture organ, with the frame and the console seen
// through recording links.
class EditorGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        panel = &organ.AddSkinPanel();
        Open();
    }
    void TearDown() override
    {
        Close();
        // The organ's panel windows go with the organ.
    }

    void Open()
    {
        editor = new DispoEd(nullptr);
        editor->Show();
    }
    void Close()
    {
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
    }

    wxTreeItemId Item(int type, int parentIndex, int index) const
    {
        return editor->FindTreeItem(type, parentIndex, index);
    }
    // Selects through the tree, which sends its selection events.
    void Select(const wxTreeItemId& item)
    {
        ASSERT_TRUE(item.IsOk());
        editor->tree->SelectItem(item);
    }
    void Select(int type, int parentIndex, int index) { Select(Item(type, parentIndex, index)); }
    const DispoItemData* Selected() const { return editor->SelectedItemData(); }

    // A click on one of the editor's buttons, as the button sends it.
    void Press(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    void Press(int id) { Press(static_cast<wxButton*>(editor->FindWindow(id))); }
    // Selects a row of the list, which sends its selection event.
    void SelectRow(long row) { editor->list->Select(row); }
    void ActivateRow(const wxString& text) { ActivateEditorRow(*editor, text); }

    std::vector<TreeRow> Tree() const
    {
        std::vector<TreeRow> rows;
        if (editor->tree->GetRootItem().IsOk())
            WalkTree(*editor->tree, editor->tree->GetRootItem(), 0, rows);
        return rows;
    }

    // Rows for every stop until the real fillers come: a name row that marks
    // the stop the current object, then rows of the given kinds.
    void FillStopsWith(std::vector<std::pair<wxString, int>> rows)
    {
        EditorTables().fill[DispoItem::Stop] = [rows](DispoEd& ed, const DispoItemData& data) {
            ed.currentObject = data.object;
            for (const auto& row : rows) {
                auto* record = new DispoRowData;
                record->editKind = row.second;
                ed.AddRow(row.first, wxString(), record);
            }
        };
    }

    RecordingFrameLink frameLink;
    RecordingPanelLink panelLink;
    FixtureOrgan organ;
    ExFrame* panel = nullptr;
    wxWeakRef<DispoEd> editor;
};

} // namespace editor_test
