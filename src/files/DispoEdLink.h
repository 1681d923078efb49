#pragma once
// The disposition editor window as the organ model and the console panel see
// it: the model's destructor closes the editor while it is open, since the
// editor holds pointers into the model; the console panel selects, moves and
// resizes the editor's control with the mouse. The editor installs itself
// while it is open and removes itself when it closes; tests install a
// recording double.
class OrgControl;
class OrgDispControl;

class DispoEdLink {
public:
    virtual ~DispoEdLink() = default;
    // Destroys the editor window; it removes itself from the link.
    virtual void DestroyEditor() = 0;
    // The editor window is hidden while a control is moved or resized.
    virtual void ShowEditor(bool show) { (void)show; }
    // The selected object when it is a console control, else null.
    virtual OrgDispControl* SelectedControl() const { return nullptr; }
    // Selects `control` (null: nothing) in the object tree; `index` -1.
    virtual void SelectObject(OrgDispControl* control, int index)
    {
        (void)control;
        (void)index;
    }
    // Selects object `index` of a bitmap panel window in the object tree.
    virtual void SelectPanelObject(OrgControl* panel, int index)
    {
        (void)panel;
        (void)index;
    }
    virtual void RefreshAllValues() {}
    // Writes the row that shows the organ's relative volume anew, when one
    // is shown (after the volume meter changed it).
    virtual void RefreshVolumeRow() {}
    virtual void RestartAutoSaveTimer() {}
    // Writes a pending auto-save now (before the organ is closed).
    virtual void FlushAutoSave() {}
    // Gives the editor window the keyboard focus.
    virtual void FocusEditor() {}
    // The editor's click-rectangle dialog for a panel object is open: the
    // panels frame the click rectangle of the selected picture.
    virtual bool IsClickRectEditing() const { return false; }
};

// The open editor, or null. Not owned; reset to null between tests.
DispoEdLink* GetDispoEdLink();
DispoEdLink* SetDispoEdLink(DispoEdLink* editor);
