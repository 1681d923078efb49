#pragma once
// The disposition editor: a modeless window over the console in which a
// builder changes the loaded organ while it stays loaded and playable. An
// object tree of the organ sits above the Parameters/Values list of the
// selected object, with the buttons that add, delete, move and modify objects
// and a one-shot timer that saves the disposition 5 seconds after the last
// change. At most one editor is open; it installs itself as the DispoEdSeam
// that the organ model, the console and the bitmap panels call, and removes
// itself as soon as its window is being destroyed, so that nothing reaches a
// window that is about to go.
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "files/DispoEdSeam.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

class DispoItemData;
struct DispoRowData;
class wxButton;
class wxListEvent;
class wxListView;

class DispoEd : public wxDialog, public DispoEdSeam {
public:
    // Window ids of the controls, the timer and the tools menu's items.
    enum {
        ID_AutoSaveTimer = 1001,
        ID_Tools = 1002,
        ID_Tree = 1003,
        ID_List = 1004,
        ID_Add = 1005,
        ID_Delete = 1006,
        ID_Up = 1007,
        ID_Down = 1008,
        ID_Modify = 1009,
        ID_New = 1010,
        ID_IntonationIntoDispo = 1011,
        ID_Envelope = 1012
    };
    static constexpr int AutoSaveDelayMs = 5000;
    static constexpr int DefaultHeight = 550;

    // Builds the window, not shown, and opens it as the program's editor.
    explicit DispoEd(wxWindow* parent);
    ~DispoEd() override;

    // Closes the editor before the window goes (the framework deletes it
    // later): a pending auto-save is written, the tree lets go of the model.
    bool Destroy() override;

    // What the organ model, the console and the panels call.
    void DestroyEditor() override;
    void ShowEditor(bool show) override;
    OrgDispControl* SelectedControl() const override;
    void SelectObject(OrgDispControl* control, int index) override;
    void SelectPanelObject(OrgControl* panel, int index) override;
    void RefreshAllValues() override;
    void RefreshVolumeRow() override;
    void RestartAutoSaveTimer() override;
    void FlushAutoSave() override;
    void FocusEditor() override;

    // Asks the saving side whether the editor may open; false: it goes again.
    bool PrepareDisposition();

    // The tree.
    void BuildTree();
    wxString GetItemText(const DispoItemData& data) const;
    wxTreeItemId AppendTreeItem(const wxTreeItemId& parent, DispoItemData* data);
    void RefreshLayoutNames();
    // Depth first below `start` (the root when invalid), each item before its
    // children: the first item whose record has exactly these values.
    wxTreeItemId FindTreeItem(int type, int parentIndex, int index,
                              const wxTreeItemId& start = wxTreeItemId()) const;
    // The same search on `object`; `parentIndex` and `index` count only when
    // they are 0 or more. Folders are passed by.
    wxTreeItemId FindTreeItemByObject(const OrgControl* object, int parentIndex, int index,
                                      const wxTreeItemId& start = wxTreeItemId()) const;
    // Selects the first item in tree order that stands for `object` (with
    // `index` when that is 0 or more); nothing for no match or a null object.
    void SelectControl(const OrgControl* object, int index);
    // The selected item's record; null when none is selected.
    const DispoItemData* SelectedItemData() const;

    // The rows.
    // Makes row `row` (appending empty rows up to it) show `text` and the
    // value of `field`; the list owns the answered record.
    DispoRowData* SetRow(long row, const wxString& text, int format, DispoField field,
                         int editKind);
    // Writes the row's value anew by its format; nothing for a row without a
    // record, without a selected tree item, or of a format that keeps its text.
    void UpdateRowValue(long row);
    void ClearRows();
    // Appends a row; the list takes `data` (may be null: the row cannot be
    // edited and shows nothing more). Answers the row's index.
    long AddRow(const wxString& parameter, const wxString& value, DispoRowData* data);
    DispoRowData* RowData(long row) const;
    long SelectedRow() const;

    // Column widths for a list `listWidth` wide whose first column is
    // `firstWidth`: (column 0, column 1).
    static std::pair<int, int> ColumnWidths(int listWidth, int firstWidth);

    // The handlers, reachable for the later operations.
    void OnTreeSelChanged();
    void OnListSelected();
    void OnAdd();
    void OnDelete();
    void OnMoveUpDown(bool up);
    void Modify();
    void OnTreeActivated();
    void OnAutoSaveTimer();
    // "&Envelope...": the envelope words of every pipe; accepted changes
    // reach the file with the next auto-save.
    void OnEnvelope();

    int backupProgress = 100;
    int volumeRow = -1;
    wxTreeCtrl* tree = nullptr;
    wxListView* list = nullptr;
    wxButton* toolsButton = nullptr;
    wxButton* addButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* modifyButton = nullptr;
    wxButton* upButton = nullptr;
    wxButton* downButton = nullptr;
    wxTimer autoSaveTimer;
    // The object whose rows the list shows; the console highlights it.
    OrgControl* currentObject = nullptr;
    int restoreParentIndex = 0;
    int restoreIndex = 0;
    bool skinUnlocked = false;
    bool fontRowsExpanded = false;

    // A value dialog's report of its current value.
    void ApplyPreviewValue(int a, int b, int c, int d, int e);

private:
    void SetButtons(const DispoItemData& data);
    void SelectRowByText(const wxString& text);
    // Selects `item` (when valid) and shows it.
    void SelectTreeItem(const wxTreeItemId& item);
    // After a change the organ took: the console anew, the timer, the tree.
    void AfterStructureChange(bool rebuildConsole);
    void ApplyColumnWidths();
    // Lets go of the organ and of the program: the first call of the
    // destructor and Destroy does the work.
    void Retire();
    void ShowSkinOrFrame();
    void RefreshConsole();

    void OnSizeEvent(wxSizeEvent& event);
    void OnToolsButton();

    bool retired_ = false;
    // Set while the tree is emptied, when its events mean nothing.
    bool clearingTree_ = false;
};
