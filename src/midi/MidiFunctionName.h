#pragma once
// The display names of the 48 MIDI-assignable console functions.
#include <wx/string.h>

// "Encl. 1" for 2, "Manual 0 (Ped)" for 8, ...; "Bad index: %d" outside 0..47.
wxString MidiFunctionName(int n);
