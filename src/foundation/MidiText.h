#pragma once
// MIDI messages typed as text (the open and close strings, the locker's
// messages) and the small MIDI services of the engine and the organ; they go
// out through the program's MIDI output and need no engine.
#include <wx/string.h>

// Sends the hex bytes of `text` (or, with `checkOnly`, only checks them);
// empty on success, else the error text.
wxString SendMidiHexText(const wxString& text, bool checkOnly);

// All Notes Off at once on every channel; input handling off and on again.
void MidiPanic();
void SuspendMidi();
void ResumeMidi();
