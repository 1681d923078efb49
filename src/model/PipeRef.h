#pragma once
// The text a pipe's main-file entry holds when the pipe sounds another pipe's
// sample: "REF:" with the manual index (0 = pedal), the stop number and the
// pipe number (both from 1), three digits each. The text is stored data, so it
// is never translated.
#include <wx/string.h>

wxString FormatPipeRef(int manual, int stop, int pipe);
// Reads a pipe reference. False unless `text` begins with "REF:". Numbers that
// cannot be read come back as -1. With `check`, true only when an organ is
// loaded and manual, stop (from 1) and pipe (from 1) exist in it.
bool ParsePipeRef(const wxString& text, int& manual, int& stop, int& pipe, bool check);
