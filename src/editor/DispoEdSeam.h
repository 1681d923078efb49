#pragma once
// The disposition editor window as the organ model sees it: the model's
// destructor closes the editor while it is open, since the editor holds
// pointers into the model. The editor installs itself while it is open and
// removes itself when it closes; tests install a recording double.
class DispoEdSeam {
public:
    virtual ~DispoEdSeam() = default;
    // Destroys the editor window; it removes itself from the seam.
    virtual void DestroyEditor() = 0;
    // The editor's click-rectangle dialog for a panel object is open: the
    // panels frame the click rectangle of the selected picture.
    virtual bool IsClickRectEditing() const { return false; }
};

// The open editor, or null. Not owned; reset to null between tests.
DispoEdSeam* GetDispoEdSeam();
void SetDispoEdSeam(DispoEdSeam* editor);
