#pragma once
// Why a file could not be saved, in the user's words: which file, where the
// links at its name lead, and the system's own reason.
#include "platform/ReplaceFile.h"

#include <wx/string.h>

// One line per fact, no line break at the end. `systemError` is the errno
// the save kept (0: none known, and no reason is given).
wxString SaveProblemText(const wxString& path, replace_file::Problem problem, int systemError);

// The same, with a first line that names the file where the reason is about
// its folder (no new file could be made there), so that every problem names
// the file it stopped.
wxString FileProblemText(const wxString& path, replace_file::Problem problem, int systemError);

// The refusal of a save whose name is held by something other than a file
// (a FIFO, a device, a folder).
wxString NotRegularFileText(const wxString& path);

// The system's text for `systemError` ("Permission denied").
wxString SystemReason(int systemError);
