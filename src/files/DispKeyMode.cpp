/*
 * Keeps the global key-form switch, which the reset hook returns to the long form, and turns table
 * rows into texts, optionally formatted as printf patterns.
 */
#include "files/DispKeyTable.h"

#include "foundation/OrgGlobals.h"

std::atomic<int> DispKeyMode{0};

namespace {
const OrgResetHook resetKeyMode([] { DispKeyMode = 0; });
} // namespace

wxString DispKeyIn(int mode, int row)
{
    if (row < 0 || row >= DispKeyCount)
        return wxString();
    // Any mode other than 0 picks the short column; a row outside 0 to DispKeyCount-1 gives an
    // empty text.
    const wchar_t* text = DispKeyTable[row][mode == 0 ? 0 : 1];
    return text ? wxString(text) : wxString();
}

wxString DispKey(int row)
{
    return DispKeyIn(DispKeyMode, row);
}

wxString DispKey(int row, int number)
{
    return wxString::Format(DispKey(row), number);
}

wxString DispKey(int row, const wxString& prefix, int number)
{
    return wxString::Format(DispKey(row), prefix, number);
}
