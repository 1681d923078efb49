#pragma once
// The managed-load sets of a disposition: named choices of stops whose samples
// are loaded, one unnamed ad hoc choice, and the active choice.
#include <wx/string.h>

#include <bitset>
#include <cstdint>
#include <vector>

// Bit division x 64 + stop: stop `stop` (0..63) of manual `division` (0..6).
using OrgLoadSetBits = std::bitset<448>;

struct OrgLoadSet {
    wxString Name;
    OrgLoadSetBits Bits;
};

class OrgLoadSets {
public:
    std::vector<OrgLoadSet> Sets;
    int32_t Active = 0; // 0 "(full)", k >= 1 named set k, -1 the ad hoc set
    OrgLoadSetBits AdHoc;
};
