#pragma once
// The small vocabularies shared by the value texts of every INI file: yes/no
// flags, font sizes, screen sizes, colours and the decimal integer formats.
// Parsers trim ASCII white space and upper-case the text themselves; they do not
// cut comments.
#include "foundation/OrgColour.h"

#include <wx/string.h>

#include <cstdint>

// Recognises "N...", "Y...", ".F.", ".T.", "F...", "T..." (in that order) or a
// decimal number (non-zero = true). `out` is set only when the answer is true.
bool ParseIniBoolean(wxString text, bool& out);
// "Y" or "N".
wxString IniBooleanText(bool flag);

// "SMALL" 6, "NORMAL" 7, "MEDIUM" 8, "LARGE" 10, or a decimal number (optionally
// behind "#") whose absolute value is 4 to 99, sign kept. On failure `out` is 7.
bool ParseFontSize(wxString text, int16_t& out);
// The name of 6, 7, 8 or 10, otherwise "#" and the decimal number.
wxString FontSizeName(int16_t size);

// The four screen-size presets of one axis; `isHeight` selects the axis.
constexpr int ScreenSizePresetCount = 4;
int16_t ScreenSizePreset(int preset, bool isHeight);

// A preset name of the axis, or a pixel count of 500 to 32767 (optionally behind
// "#"). On failure `out` is the axis's SMALL preset (800 wide, 500 high).
bool ParseScreenSize(wxString text, int16_t& out, bool isHeight);
// The preset name when `size` is that axis's own preset, otherwise "#" and the
// decimal number.
wxString ScreenSizeValueName(int16_t size, bool isHeight);
// A value of 500 or more unchanged; a smaller one, clamped to 0..3, selects the
// axis's preset.
int16_t ScreenSizeFromPreset(int32_t value, bool isHeight);
// The preset index when `size` is one of the axis's presets; 3 for any value
// below 500; any other size unchanged.
int32_t ScreenSizePresetOf(int32_t size, bool isHeight);
// The editor's name of a preset index or size: 0 "SMALL", 1 "MEDIUM",
// 2 "MEDIUM LARGE", 3 "LARGE", above 499 the number, any other "LARGE".
wxString ScreenSizeName(int32_t code);

// One of the sixteen colour names or "#RRGGBB". On failure `out` is black.
bool ParseColour(wxString text, OrgColour& out);
// The colour's name when it has one, otherwise "#RRGGBB" in upper-case hex.
wxString ColourName(const OrgColour& colour);

// Selector 0: "%d"; 1: "%03d"; any other: "%+04d".
wxString FormatIniInteger(int32_t value, int selector);

// Reads a whole text as a 32-bit signed decimal number: optional sign, digits,
// nothing left over, no overflow.
bool ParseIniDecimal(const wxString& text, int32_t& out);
