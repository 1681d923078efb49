#pragma once
// The console shortcut: one byte per console control naming a letter with its
// modifiers, read in blocks of 32: 1..31 Ctrl, 32..63 Ctrl and Shift, 64..95
// no modifier, 96..127 Shift, each with the character 64 places up from the
// block's start ("A" is 65, Shift+A 97, Ctrl+A 1, Ctrl+Shift+A 33); 0 and
// 128..255 mean none. ShortcutDlg edits it, ShortcutText shows it.
#include "foundation/ShortcutText.h"

#include <wx/dialog.h>

#include <cstdint>

class wxCheckBox;
class wxChoice;

class ShortcutDlg : public wxDialog {
public:
    static constexpr int ShiftId = 1001;
    static constexpr int CtrlId = 1002;
    static constexpr int KeyId = 1003;

    // `label` is shown at the top, as given (the control's name).
    ShortcutDlg(wxWindow* parent, const wxString& label);

    void SetShortcut(uint8_t code);
    // 0 when no letter is chosen, whatever the boxes say.
    uint8_t GetShortcut();

    wxCheckBox* shiftBox = nullptr;
    wxCheckBox* ctrlBox = nullptr;
    wxChoice* keyChoice = nullptr;

private:
    wxDECLARE_CLASS(ShortcutDlg);
};


// Edits the shortcut `code` of the control named `label` modally over
// `parent`; true on OK with the chosen code in `code`.
bool EditShortcutCode(wxWindow* parent, const wxString& label, int& code);
