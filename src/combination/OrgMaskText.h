#pragma once
// Mask texts: a registration mask of N bits stored as upper-case hexadecimal,
// most significant digit first, padded to whole digits (16 digits for a stop
// mask, 10 for a coupler mask, 3 for the tremulant mask, 2 for the
// divisional-coupler mask). A zero mask is the empty text.
#include <wx/string.h>

#include <cstdint>

// The text of the low `width` bits (1..64) of `mask`; empty when they are 0.
wxString MaskToText(uint64_t mask, int width);
// Reads a mask text: every character is one hex digit (either case; any other
// character counts as 0); the last `width` bits of the digits' bit string are
// the mask, earlier bits are dropped and missing high bits are 0.
uint64_t TextToMask(const wxString& text, int width);

wxString StopMaskToText(uint64_t mask);
wxString CouplerMaskToText(uint64_t mask);
wxString TremulantMaskToText(uint32_t mask);
wxString DivCouplerMaskToText(uint32_t mask);
uint64_t TextToStopMask(const wxString& text);
uint64_t TextToCouplerMask(const wxString& text);
uint32_t TextToTremulantMask(const wxString& text);
uint32_t TextToDivCouplerMask(const wxString& text);
