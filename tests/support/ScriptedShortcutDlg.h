#pragma once
// Answers the shortcut dialog in place of the user: every ShortcutDlg that
// shows modally while the object lives is recorded (title, label text, the
// code it shows), optionally given a new key and closed with OK or Cancel
// without appearing on screen. Needs the GUI (the dialog is real).
#include "app/ShortcutDlg.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

#include <functional>

class ScriptedShortcutDlg : public wxModalDialogHook {
public:
    ScriptedShortcutDlg() { Register(); }
    ~ScriptedShortcutDlg() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        auto* shortcut = dynamic_cast<ShortcutDlg*>(dialog);
        if (shortcut == nullptr)
            return wxID_NONE;
        ++shown;
        title = dialog->GetTitle();
        for (wxWindow* child : dialog->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                label = text->GetLabel();
        shownCode = shortcut->GetShortcut();
        shownShift = shortcut->shiftBox->GetValue();
        shownCtrl = shortcut->ctrlBox->GetValue();
        shownIndex = shortcut->keyChoice->GetSelection();
        if (choose)
            choose(*shortcut);
        return confirm ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    bool confirm = true;
    // Changes the dialog's controls as the user would before the answer.
    std::function<void(ShortcutDlg&)> choose;
    int shown = 0;
    wxString title;
    wxString label;
    int shownCode = -1;
    bool shownShift = false;
    bool shownCtrl = false;
    int shownIndex = -2;
};
