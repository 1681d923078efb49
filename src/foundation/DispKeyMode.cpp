#include "foundation/DispKeyTable.h"

#include "foundation/OrgUtil.h"
#include "platform/OrgGlobals.h"

#include <algorithm>
#include <cassert>
#include <string_view>

std::atomic<int> DispKeyMode{0};

namespace {
const OrgResetHook resetKeyMode([] { DispKeyMode = 0; });

// The text of `row` in form `mode`; empty for a null entry.
const wchar_t* RawKey(int mode, int row)
{
    // Every key is named by a row of the table; anything else is a programming
    // error, caught in debug and test builds and read as an empty name otherwise.
    assert(row >= 0 && row < DispKeyCount);
    if (row < 0 || row >= DispKeyCount)
        return L"";
    const wchar_t* text = DispKeyTable[row][mode == 0 ? 0 : 1];
    return text ? text : L"";
}

} // namespace

wxString DispKeyIn(int mode, int row)
{
    return wxString(RawKey(mode, row));
}

wxString DispKey(int row)
{
    return DispKeyIn(DispKeyMode, row);
}

namespace {

// Fills the pattern of `row` ("Stop%03d", "%s%d", "Stop%1d%02d", ...) with
// `prefix` for its "%s" and `numbers` for its "%d"s (with flags "0" and a
// width), in order. A load or a save makes thousands of keys, and
// wxString::Format spent most of their time in allocations; a pattern of any
// other form goes through it as before.
wxString FormatKey(int row, const wxString* prefix, const int* numbers, int count)
{
    const std::wstring_view pattern = RawKey(DispKeyMode, row);
    wxString key;
    key.reserve(pattern.length() + (prefix ? prefix->length() : 0) + 8);
    int used = 0;
    bool prefixUsed = false;
    for (size_t i = 0; i < pattern.length(); ++i) {
        if (pattern[i] != '%') {
            const size_t run = std::min(pattern.find(L'%', i), pattern.length()) - i;
            key.append(pattern.data() + i, run);
            i += run - 1;
            continue;
        }
        size_t j = i + 1;
        if (j < pattern.length() && pattern[j] == '%') {
            key += '%';
            i = j;
            continue;
        }
        if (j < pattern.length() && pattern[j] == 's' && prefix && !prefixUsed) {
            key += *prefix;
            prefixUsed = true;
            i = j;
            continue;
        }
        const bool zeroPad = j < pattern.length() && pattern[j] == '0';
        if (zeroPad)
            ++j;
        int width = 0;
        while (j < pattern.length() && pattern[j] >= '0' && pattern[j] <= '9' && width < 100)
            width = width * 10 + static_cast<int>(pattern[j++] - L'0');
        if (j >= pattern.length() || pattern[j] != 'd' || used == count) {
            const wxString text(pattern.data(), pattern.size());
            if (prefix)
                return wxString::Format(text, *prefix, numbers[0]);
            return count == 1 ? wxString::Format(text, numbers[0])
                              : wxString::Format(text, numbers[0], numbers[1]);
        }
        AppendDecimal(key, numbers[used++], width, zeroPad);
        i = j;
    }
    return key;
}

} // namespace

wxString DispKey(int row, int number)
{
    return FormatKey(row, nullptr, &number, 1);
}

wxString DispKey(int row, int first, int second)
{
    const int numbers[] = {first, second};
    return FormatKey(row, nullptr, numbers, 2);
}

wxString DispKey(int row, const wxString& prefix, int number)
{
    return FormatKey(row, &prefix, &number, 1);
}

wxString DispLayoutKey(int row, int layout)
{
    wxString key = DispKey(row);
    if (layout != 0)
        AppendDecimal(key, layout);
    return key;
}
