#pragma once
// The text of a console shortcut code: one byte per console control naming a
// letter with its modifiers, in blocks of 32: 1..31 Ctrl, 32..63 Ctrl and
// Shift, 64..95 no modifier, 96..127 Shift, each with the character 64 places
// up from the block's start; 0 and 128..255 mean none.
#include <wx/string.h>

#include <cstdint>

// "--" for none; else "Ct+", "Sh+Ct+" or "Sh+" and the character.
wxString ShortcutText(uint8_t code);
