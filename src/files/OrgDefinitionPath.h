#pragma once
// Where the definition of a `.pipes` cache lies: beside it, with the same name
// and the extension "disp", else "organ", each in any letter case.
#include <wx/string.h>

// The definition beside `cachePath`; empty when there is none.
wxString FindDefinitionBeside(const wxString& cachePath);
