#pragma once
// The console shortcut editor as the controls' context menus see it. The GUI
// installs its dialog at start-up; without one nothing is edited.
#include <wx/string.h>

class wxWindow;

// Edits the shortcut `code` of the control named `label` modally over
// `parent`; true on OK with the chosen code in `code`.
using ShortcutEditor = bool (*)(wxWindow* parent, const wxString& label, int& code);

// Runs the installed editor; false, leaving `code`, without one.
bool EditControlShortcut(wxWindow* parent, const wxString& label, int& code);
// Installs `editor`; kept across ResetGlobalState(). nullptr removes it.
void SetShortcutEditor(ShortcutEditor editor);
