#pragma once
// The diagnostic trace file "trace.txt": time-stamped lines of the sample
// preparation, appended one call at a time.
#include <wx/string.h>

// Appends "[yyyy/mm/dd hh:mm:ss.mmm] " + text + CR LF in UTF-8 to the trace file,
// with the local time of GetClock(). The line is dropped silently when the file
// cannot be opened.
void WriteTrace(const wxString& text);

// The trace file: "trace.txt" in the user data folder (the settings' "UserPath"
// once the settings store exists), unless a test has redirected it.
wxString TraceFilePath();

// Redirects the trace file; an empty path restores the default.
void SetTraceFilePath(const wxString& path);
