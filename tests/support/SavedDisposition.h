#pragma once
// A disposition file on disk read back as the program reads one at its start,
// to check what the editor or the frame wrote. The organ in force stays in
// force: the parser makes the organ it fills theOrgan, and theOrgan is put
// back after the parse, so the read organ is a second one that leaves the
// editor, the panels and the meters alone when it goes.
#include "files/OrgFile.h"

#include <wx/string.h>

#include <memory>

struct SavedDisposition {
    std::unique_ptr<OrgFile> organ; // null when the file was not read whole
    wxString error;                 // why not: the load's or the parser's words
};

SavedDisposition ReadSavedDisposition(const wxString& path);
