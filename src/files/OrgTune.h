#pragma once
// A tuning system: a name and the deviation in cents (-100..100) of each
// pitch class, 0 being C (MIDI note number mod 12 = 0).
#include <wx/string.h>

#include <cstdint>

struct OrgTune {
    wxString name;
    int32_t cents[12] = {};
};
