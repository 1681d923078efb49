#pragma once
// The disposition editor: a modeless window over the console in which a
// builder changes the loaded organ while it stays loaded and playable. An
// object tree of the organ sits above the Parameters/Values list of the
// selected object, with the buttons that add, delete, move and modify objects
// and a one-shot timer that saves the disposition 5 seconds after the last
// change. At most one editor is open; it installs itself as the DispoEdLink
// that the organ model, the console and the bitmap panels call, and removes
// itself as soon as its window is being destroyed, so that nothing reaches a
// window that is about to go.
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "files/DispBackups.h"
#include "files/DispoEdLink.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

class DispoItemData;
struct DispoRowData;
class ExPanel;
class tExControl;
class OrgDrawstop;
class OrgPushbutton;
class wxButton;
class wxListEvent;
class wxListView;

class DispoEd : public wxDialog, public DispoEdLink {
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
    // Pixels the tree and the list take at least, a few rows each.
    static constexpr int MinListHeight = 100;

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
    bool IsClickRectEditing() const override { return clickRectEditing; }

    // Asks the saving side whether the editor may open; false: it goes again.
    bool PrepareDisposition();

    // Saving (DispoEdSaving.cpp). The standard opening: an organ known only
    // as a .organ file is converted to its .disp file, and its user-settings
    // file folded into it, after one question. False: the user said no, the
    // organ has neither file, or the converted file could not be written.
    bool PrepareDispositionFiles();
    // The file work of the opening; false when the save failed or no backup
    // of the disposition could be kept (the user has been told), in which
    // case no file was renamed.
    bool SaveConverted();
    // The standard auto-save: the disposition as it is on disk is copied
    // aside, the model is written to it, and once the write is on disk the
    // copy becomes backup 000 (the older ones move up, the oldest of 1000
    // goes). A save that cannot be made safely, or whose write fails, is
    // reported and the timer armed again, so the edit is saved later; the
    // retries tell nothing more until a save succeeds or the builder edits.
    void SaveWithBackup();
    // The part of it that the opening's fold and conversion share: the copy
    // of the disposition as it is on disk, then the save. False when no save
    // was started: a backup that could not be kept is told in a box that
    // ends with `consequence`, and nothing was written.
    bool SaveAfterBackup(const wxString& consequence);
    // The end observer of every disposition save (installed by the editor,
    // staying when it closes): turns the copy of a written auto-save into
    // backup 000, and lets an open editor report a failed write of the
    // organ's disposition and try again. True when it told the user.
    static bool OnSaveEnded(const wxString& target, const wxString& error);
    // Shows a problem of saving, unless one was shown since the last save
    // that succeeded or the last edit.
    void TellSaveProblem(const wxString& text);
    // Waits for the running backup shift, keeping the event loop (but not the
    // user's input) going and showing its progress in the toolbar; then
    // reports a backup it could not move, unless `reportStuck` is false.
    void WaitForBackups(bool reportStuck = true);
    // 0..99 while the backups shift, 100 when they do not.
    int BackupProgress() const { return backups.Progress(); }

    // The text prompts and the position checks (DispoEdPrompts.cpp). Each
    // prompt answers true when the user confirmed a change.
    bool PromptString(const wxString& label, DispoRowData& row);
    bool PromptControlName(DispoRowData& row);
    bool PromptUnlockMidiCommands(DispoRowData& row);
    // True when `drawstop` (or `button`) shares its console cell with another
    // displayed control and, unless `quiet`, the user did not confirm it.
    static bool CheckDrawstopPositionConflict(OrgDrawstop& drawstop, bool quiet);
    static bool CheckPushbuttonPositionConflict(OrgPushbutton& button, bool quiet);

    // Bitmap panels, their objects and keyboards, and the console's image
    // slots (DispoEdPanels.cpp). Each edit answers true when the organ
    // changed; a missing organ, panel, object or picture changes nothing.
    bool AddPanel();
    bool DeletePanel(const DispoItemData& item);
    bool PromptBitmapCount(DispoRowData& row, const DispoItemData& item);
    bool PromptKeyCount(DispoRowData& row, const DispoItemData& item);
    bool TogglePanelObjectShown(DispoRowData& row, const DispoItemData& item);
    // A panel's background, or pictures of a panel object or key (several
    // chosen files fill consecutive pictures).
    bool PromptImageFile(DispoRowData& row, const DispoItemData& item);
    // A picture of a console image slot, or a label's image file.
    bool PromptObjectImageFile(DispoRowData& row, const DispoItemData& item);
    // A right click on a panel item: the skin commands, once unlocked.
    void OnTreeRightClick(const wxTreeItemId& item);
    // Asks for the entry that unlocks the skin commands; after a wrong one
    // nothing is asked for 2 seconds.
    bool AskSkinPassword();

    // "&New...": writes a minimal disposition chosen by the user and asks
    // the main frame to load it with an editor on it (DispoEdTemplate.cpp).
    void OnNewDisposition();

    // The tree.
    void BuildTree();
    void BuildTreeItems();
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
    // The bitmap panel objects of the item's panel (a panel object or the
    // panel's controls folder): a new one "C<n>" with two pictures at the
    // end, or the item's object removed without a question. False without an
    // organ or a panel.
    bool AddPanelControl(const DispoItemData& item);
    bool DeletePanelControl(const DispoItemData& item);
    void OnAutoSaveTimer();
    // "&Envelope...": the envelope words of every pipe; accepted changes
    // reach the file with the next auto-save.
    void OnEnvelope();
    // "&Intonation into dispo" (DispoEdIntonation.cpp): every pipe's
    // intonation volume and pitch folded into its amplitude and load tuning,
    // the samples of retuned pipes rebuilt.
    void OnIntonationIntoDispo();

    // Shifts the numbered backups; joined when the editor goes.
    DE_Saver backups;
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
    // Up while the click-rectangle dialog of a panel object is open: the
    // panels frame the click rectangle of the selected picture instead.
    bool clickRectEditing = false;
    bool fontRowsExpanded = false;

    // What the value dialog now open edits: the row's edit kind and member,
    // and the object some kinds need (the coupler of DestinationManual,
    // KeyShift and CouplerKeys, the control whose column DrawstopPosition and
    // ButtonPosition move). Set by Modify and the
    // prompts, cleared when the prompt has returned and when the editor goes.
    struct PreviewContext {
        int kind = EditKind::None;
        DispoField field;
        OrgControl* object = nullptr;
        int16_t* column = nullptr;
        // The bitmap-panel object whose caption CaptionOffset and Caption3D
        // redraw.
        tExControl* panelObject = nullptr;
    };
    PreviewContext preview;

    // A value dialog's report of its current value (DispoEdPreview.cpp):
    // written into the model by the preview context and shown at once. It
    // never arms the auto-save; only a confirmed change does.
    void ApplyPreviewValue(int a, int b, int c, int d, int e);
    // The bitmap panel whose rows are shown, or null.
    ExPanel* CurrentPanel() const;
    // Rebuilds and refreshes the console, when it exists, to show a change.
    void RebuildConsoleView();
    // EditKind::Flag: inverts the flag behind `row` and redraws the console.
    bool ToggleBoolField(DispoRowData& row);

private:
    // What a confirmed edit of kind `kind` on row `row` of `item` shows: the
    // timer restarted, the row or all rows anew, a panel's pictures and
    // window, a renamed tree item.
    void AfterConfirmedEdit(int kind, long row, const DispoItemData& item);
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
    // Arms the timer again after a save that did not happen; unlike an edit
    // it keeps the problem told.
    void RetryAutoSave();
    // Reports the backup the last shift could not move, through
    // TellSaveProblem; nothing when it ended well.
    void ReportStuckBackup();
    // Starts shifting the backups of `name` in `folder`; its end reports a
    // stuck backup to the editor open then.
    void StartShift(const wxString& folder, const wxString& name);

    void OnSizeEvent(wxSizeEvent& event);
    void OnToolsButton();

    bool retired_ = false;
    // Up while an auto-save runs, so one started from inside its waits is
    // put off instead of nested.
    bool autoSaving_ = false;
    // A problem of saving was shown; see TellSaveProblem.
    bool saveProblemTold_ = false;
    // Set while the tree is emptied, when its events mean nothing.
    bool clearingTree_ = false;
};
