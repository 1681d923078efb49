#pragma once
// The stored form of the bitmap panels: the geometry of a panel (in a plain
// panel's disposition group, or in a skin file), the per-disposition settings
// of its objects and keyboards, and skin names.
//
// These functions work on the panel's data only and need no window, so that
// they can be checked and fuzzed without a display; ExPanel, ExFrame and
// ExFrameList call them with their own members.
#include "console/ExPanelObjects.h"

#include <wx/string.h>

#include <array>
#include <vector>

struct OrgIniValues;

constexpr int ExKeyboardSlots = 7;
// The longest file name or text a panel's or skin's entry may hold.
constexpr int ExMaxPath = 4096;
using ExKeyboards = std::array<tExManual, ExKeyboardSlots>;

// Replaces objects, keyboards and background file with what `group` holds.
// Every keyboard comes back hidden (the object settings decide). No picture
// is loaded.
void ReadExGeometry(OrgIniValues& values, const wxString& group, std::vector<tExControl>& objects,
                    ExKeyboards& keyboards, wxString& backgroundFile);
void WriteExGeometry(OrgIniValues& writer, const wxString& group,
                     const std::vector<tExControl>& objects, const ExKeyboards& keyboards,
                     const wxString& backgroundFile);

// The per-disposition settings of every object (font, hidden, caption, link
// reference) and keyboard slot ("MHid%d" of the organ's manuals
// firstManual..lastManual; every other slot stays hidden). Links are not
// resolved here.
void ReadExObjectSettings(OrgIniValues& values, const wxString& group,
                          std::vector<tExControl>& objects, ExKeyboards& keyboards,
                          int firstManual, int lastManual);
// `references` holds the "Ctrl%d" text of each object, empty for an object
// without a link (nothing is written for it).
void WriteExObjectSettings(OrgIniValues& writer, const wxString& group,
                           const std::vector<tExControl>& objects,
                           const std::vector<wxString>& references, const ExKeyboards& keyboards,
                           int firstManual, int lastManual);

// A skin name names a file "<name>.def" inside the skin folder: no folder
// separators, no drive, no "..", no "]" (the name is also part of its
// group's name), not empty of meaning. Anything else would let
// a disposition read or overwrite files elsewhere.
bool IsSafeSkinName(const wxString& name);
