#pragma once
// The stop intonation dialog as the controls' context menus see it. Its own
// subsystem installs the real runner; tests install doubles. Without one
// nothing is shown and nothing changes.
#include <wx/string.h>

class wxWindow;

class ControlDialogRunner {
public:
    virtual ~ControlDialogRunner() = default;
    // Inton2Dlg for the stop at `stopPosition` of manual `manualIndex`, shown
    // modally; the dialog writes its values back when it closes.
    virtual void RunStopIntonation(wxWindow* parent, int manualIndex, int stopPosition) = 0;
};

// The installed dialog runner, or null. Not owned; reset to null between tests.
ControlDialogRunner* GetControlDialogRunner();
ControlDialogRunner* SetControlDialogRunner(ControlDialogRunner* dialogs);
