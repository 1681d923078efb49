#pragma once
// The "Wave dump" window: asks for a WAV file and lists the fields of its
// format, sampler and cue chunks, as the pipe-sample reader sees them.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class WavReader;

// Asks for a file, loads it and opens a new window listing it. Cancelling the
// chooser does nothing; a file that cannot be read or is no usable WAV file
// gets one message box and no window. GUI thread only.
void ShowWaveDump();

// The lines the window lists for a file at `path` of `length` bytes, loaded
// into `reader`.
wxArrayString WaveDumpLines(const wxString& path, uint32_t length, const WavReader& reader);
