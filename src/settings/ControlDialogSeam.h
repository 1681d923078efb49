#pragma once
// The modal dialogs of a control's context menu besides the MIDI-listen dialog
// (settings/MIDIListenSeam.h), as the controls see them: the shortcut-key
// dialog and the stop intonation dialog. Their own subsystems install the real
// runners; tests install doubles. Without one nothing is shown and nothing
// changes.
#include <wx/string.h>

class wxWindow;

class ControlDialogSeam {
public:
    virtual ~ControlDialogSeam() = default;
    // ShortcutDlg over `parent` (the main frame when null) labelled `label`,
    // showing `code`; true on OK with the chosen code (0..127) in `code`.
    virtual bool RunShortcut(wxWindow* parent, const wxString& label, int& code) = 0;
    // Inton2Dlg for the stop at `stopPosition` of manual `manualIndex`, shown
    // modally; the dialog writes its values back when it closes.
    virtual void RunStopIntonation(wxWindow* parent, int manualIndex, int stopPosition) = 0;
};

// The installed dialog runner, or null. Not owned; reset to null between tests.
ControlDialogSeam* GetControlDialogSeam();
void SetControlDialogSeam(ControlDialogSeam* dialogs);
