#pragma once
// Short texts for one MIDI message and the names of MIDI controller numbers, as
// the MIDI monitor shows them. Pure functions: no state, no settings.
#include <wx/string.h>

// The controller's name ("Volume" for 7); empty for a number without one,
// negative numbers and numbers above 127 included. Never translated.
wxString MidiControllerName(int number);

// The name, or "CC#%d (%02X)" for a controller without one.
wxString MidiControllerText(int number);

// The text of one message from its three bytes (0..255); a note-off status stays
// a note-off. The channel nibble plays no part.
wxString MidiMessageText(int status, int data1, int data2);
