#pragma once
// The managed-load sets of a disposition: named choices of stops whose samples
// are loaded, one unnamed ad hoc choice, and the active choice. They are kept
// in the group "LoadSets" of the disposition and of the user settings file.
#include <wx/string.h>

#include <bitset>
#include <cstdint>
#include <vector>

struct OrgIniValues;

// Bit division x 64 + stop: stop `stop` (0..63) of manual `division` (0..6).
using OrgLoadSetBits = std::bitset<448>;

struct OrgLoadSet {
    wxString Name;
    OrgLoadSetBits Bits;
};

class OrgLoadSets {
public:
    // Appends a set with that name and no bits.
    void Add(const wxString& name);
    // Removes set i (later sets move down); nothing when i is out of range.
    void Delete(int i);
    void SetName(int i, const wxString& name);
    // Empty when i is out of range.
    wxString GetName(int i) const;
    // Set i's bits; the ad hoc set for i < 0; null for i at or past the count.
    OrgLoadSetBits* GetBits(int i);
    // The last set whose bits equal `bits`; -1 when none.
    int FindByBits(const OrgLoadSetBits& bits) const;

    // Reads the group "LoadSets"; problems go through `values`' error policy,
    // and a load the user stopped ends the reading where it stood.
    void Read(OrgIniValues& values);
    // Writes the group into a disposition (no ad hoc set there).
    void Write(OrgIniValues& values) const;
    // Writes the group with the ad hoc set into the user settings: against
    // the disposition as base, or plain for an export.
    void WriteSettings(OrgIniValues& values, bool overBase = true) const;

    std::vector<OrgLoadSet> Sets;
    int32_t Active = 0; // 0 "(full)", k >= 1 named set k, -1 the ad hoc set
    OrgLoadSetBits AdHoc;
};

// Bit division x 64 + stop; false when division is not 0..6 or stop not 0..63.
bool LoadSetTestBit(const OrgLoadSetBits& bits, int division, int stop);
// Sets or clears that bit; nothing when division or stop is out of range.
void LoadSetSetBit(OrgLoadSetBits& bits, int division, int stop, bool on);

// The stored form: 112 upper-case hexadecimal digits, bit 447 first.
wxString LoadSetBitsToHex(const OrgLoadSetBits& bits);
// Each character one digit, anything but 0-9, A-F, a-f counting as 0; the
// last digit holds bits 3..0, and of a longer text only the last 112 count.
OrgLoadSetBits LoadSetBitsFromHex(const wxString& text);
