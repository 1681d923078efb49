#pragma once
// Breaks a box's text into lines no wider than the room it has, so that a
// box with long names in it still fits the screen. Lines break at blanks; a
// word wider than the room (a long path) breaks after one of its slashes,
// or where it must when no slash fits.
#include <wx/string.h>

#include <functional>

// `widthOf` measures a line in the font it is shown in; `maxWidth` is the
// room in the same unit. The text's own line breaks stay; a line that fits
// comes back as it was.
wxString WrapToWidth(const wxString& text, int maxWidth,
                     const std::function<int(const wxString&)>& widthOf);
