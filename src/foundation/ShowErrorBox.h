#pragma once
// The modal error box: the text, the caption "Error found!", an OK button and
// the error icon. It asks through the prompt interface, so tests see it there.
#include <wx/string.h>

void ShowErrorBox(const wxString& text);
