/*
 * Edits a one-byte keyboard shortcut code as a Shift box, a Ctrl box and a letter choice.
 * SetShortcut splits a code into these three controls, and GetShortcut joins them back into a
 * code. EditShortcutCode runs the dialog modally and writes the code back only on OK.
 */
#include "app/ShortcutDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(ShortcutDlg, wxDialog);

ShortcutDlg::ShortcutDlg(wxWindow* parent, const wxString& label)
    : wxDialog(parent, wxID_ANY, _("Shortcut setting"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int flags = wxALL | wxALIGN_CENTER_HORIZONTAL;
    column->Add(new wxStaticText(this, wxID_ANY, label), 0, flags, 5);
    shiftBox = new wxCheckBox(this, ShiftId, _("Shift"));
    column->Add(shiftBox, 0, flags, 5);
    ctrlBox = new wxCheckBox(this, CtrlId, _("Ctrl"));
    column->Add(ctrlBox, 0, flags, 5);
    wxArrayString keys;
    // Item 0 "-" means no key, so each letter's item index is its place in the alphabet (A is 1).
    keys.Add("-");
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.Add(wxString(c));
    keyChoice = new wxChoice(this, KeyId, wxDefaultPosition, wxDefaultSize, keys);
    column->Add(keyChoice, 0, flags, 5);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(column);
}

void ShortcutDlg::SetShortcut(uint8_t code)
{
    int index = 0;
    bool shift = false;
    bool ctrl = false;
    // Code 0 and codes from 128 on clear both boxes and select "-". Code 65 gives block 2 and
    // index 1, which is plain A; code 33 gives block 1 and index 1, which is Ctrl+Shift+A.
    if (code >= 1 && code < 128) {
        // Blocks of 32: Ctrl, Ctrl+Shift, none, Shift.
        const int block = code / 32;
        index = code - 32 * block;
        ctrl = block <= 1;
        shift = block == 1 || block == 3;
    }
    shiftBox->SetValue(shift);
    ctrlBox->SetValue(ctrl);
    // "@" and the characters after "Z" have no item: nothing is selected.
    keyChoice->SetSelection(index <= 26 ? index : wxNOT_FOUND);
}

uint8_t ShortcutDlg::GetShortcut()
{
    const int i = keyChoice->GetSelection();
    // No selection (-1) or "-" (0) gives code 0, whatever the boxes say.
    if (i <= 0)
        return 0;
    const bool shift = shiftBox->GetValue();
    const bool ctrl = ctrlBox->GetValue();
    if (shift && ctrl)
        return static_cast<uint8_t>(i + 32);
    if (ctrl)
        return static_cast<uint8_t>(i);
    if (shift)
        return static_cast<uint8_t>(i + 96);
    return static_cast<uint8_t>(i + 64);
}

bool EditShortcutCode(wxWindow* parent, const wxString& label, int& code)
{
    ShortcutDlg dialog(parent, label);
    // Only the low byte of code is shown in the dialog.
    dialog.SetShortcut(static_cast<uint8_t>(code & 0xFF));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // On Cancel, code keeps its old value.
    code = dialog.GetShortcut();
    return true;
}
