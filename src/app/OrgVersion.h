#pragma once
// The program's version as the user sees it, and the texts built from it.
#include <wx/string.h>

// The version and build number, never translated.
extern const char* const kOrgVersionBuild; // "5.0 (build: 8223)"

// The name-and-version text: the translation of "Pelmora v" followed directly by
// the version; the main frame's title without an organ.
wxString NameAndVersionText();

// The same text untranslated. It names the single-instance lock and socket, so
// that two starts in different languages still find each other.
wxString InstanceNameText();
