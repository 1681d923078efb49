#include "foundation/DispKeyTable.h"

#include "platform/OrgGlobals.h"

#include <cassert>

std::atomic<int> DispKeyMode{0};

namespace {
const OrgResetHook resetKeyMode([] { DispKeyMode = 0; });
} // namespace

wxString DispKeyIn(int mode, int row)
{
    // Every key is named by a row of the table; anything else is a programming
    // error, caught in debug and test builds and read as an empty name otherwise.
    assert(row >= 0 && row < DispKeyCount);
    if (row < 0 || row >= DispKeyCount)
        return wxString();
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
