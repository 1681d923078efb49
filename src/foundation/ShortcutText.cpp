/*
 * Turns a console shortcut byte into text: the byte's block of 32 picks the modifier prefix, and
 * the character sits 64 places above the block's start.
 */
#include "foundation/ShortcutText.h"

#include <wx/intl.h>

wxString ShortcutText(uint8_t code)
{
    if (code == 0 || code >= 128)
        return "--";
    static const char* const prefixes[4] = {"Ct+", "Sh+Ct+", "", "Sh+"};
    const int block = code / 32;
    const int character = code - 32 * block + 64;
    return wxString(prefixes[block]) + wxString::Format(_("%c"), character);
}
