#pragma once
// Where the per-organ user settings of a disposition live: the user data
// folder (setting "UserPath"), the disposition file's name without its
// extension, and the extension "user". Church.disp in any folder gives
// Church.user there; a disposition's cache (Church.pipes) gives the same file.
#include <wx/string.h>

wxString MakeUserFilePath(const wxString& dispositionPath);
