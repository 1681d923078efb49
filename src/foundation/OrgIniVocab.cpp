/*
 * Converts between the words and numbers stored in INI values and the program's own values:
 * decimal integers, flags, font sizes, screen sizes and colours. Each parser trims and folds its
 * text, tries a fixed table of names first and then a numeric form. On failure it stores a
 * fallback in `out` and returns false. Each namer works the other way, giving the table's name
 * when the value matches an entry and a "#"-prefixed number otherwise. Screen sizes have a preset
 * table per axis, and in ScreenSizeFromPreset and ScreenSizePresetOf a value below 500 stands for
 * a preset index.
 */
#include "foundation/OrgIniVocab.h"

#include "foundation/OrgIniFile.h"
#include "foundation/OrgUtil.h"

#include <cstdlib>

namespace {

// Trailing, then leading ASCII white space goes; the rest is folded like names.
wxString TrimAndFold(const wxString& text)
{
    return FoldIniName(TrimAscii(text));
}

struct FontSizeEntry {
    const char* name;
    int16_t size;
};

// Names are tried before numbers, so "NORMAL" gives 7. FontSizeName returns the first entry whose
// size matches.
const FontSizeEntry fontSizes[] = {
    {"SMALL", 6}, {"NORMAL", 7}, {"MEDIUM", 8}, {"LARGE", 10}};

// The same index pairs a name with a width and a height: "MEDIUM" means 1007 wide or 663 high.
const char* const screenSizeNames[ScreenSizePresetCount] = {
    "SMALL", "MEDIUM", "MEDIUM LARGE", "LARGE"};
const int16_t screenWidths[ScreenSizePresetCount] = {800, 1007, 1263, 1583};
const int16_t screenHeights[ScreenSizePresetCount] = {500, 663, 855, 1095};

// A pixel count; smaller values are preset indices where a function says so.
constexpr int32_t MinimumScreenPixels = 500;
// Screen sizes are kept in 16 bits; a larger text is refused rather than cut.
constexpr int32_t MaximumScreenPixels = 32767;

struct ColourEntry {
    const char* name;
    unsigned char red, green, blue;
};

const ColourEntry colours[] = {
    {"BLACK", 0, 0, 0},          {"BLUE", 0, 0, 255},
    {"DARK BLUE", 0, 0, 128},    {"GREEN", 0, 255, 0},
    {"DARK GREEN", 0, 128, 0},   {"CYAN", 0, 255, 255},
    {"DARK CYAN", 0, 128, 128},  {"RED", 255, 0, 0},
    {"DARK RED", 128, 0, 0},     {"MAGENTA", 255, 0, 255},
    {"DARK MAGENTA", 128, 0, 128}, {"YELLOW", 255, 255, 0},
    {"DARK YELLOW", 128, 128, 0}, {"LIGHT GREY", 192, 192, 192},
    {"DARK GREY", 128, 128, 128}, {"WHITE", 255, 255, 255},
};


} // namespace

bool ParseIniDecimal(const wxString& text, int32_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.length())
        return false;
    // The limit is INT32_MAX + 1 so that "-2147483648" parses, while the check after negation
    // rejects "+2147483648". No spaces or "#" are allowed anywhere.
    int64_t value = 0;
    for (; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<int64_t>(c.GetValue() - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseIniBoolean(wxString text, bool& out)
{
    text = TrimAndFold(text);
    static const struct {
        const char* prefix;
        bool value;
    } prefixes[] = {{"N", false}, {"Y", true}, {".F.", false},
                    {".T.", true}, {"F", false}, {"T", true}};
    for (const auto& p : prefixes) {
        // Only the first character or prefix matters: "NO" and "FALSE" give false, "YES" and
        // "TRUE" give true, and so does "TANGO".
        if (text.StartsWith(p.prefix)) {
            out = p.value;
            return true;
        }
    }
    int32_t number;
    if (ParseIniDecimal(text, number)) {
        // Any non-zero number counts as true: "0" gives false, "-3" gives true.
        out = number != 0;
        return true;
    }
    return false;
}

wxString IniBooleanText(bool flag)
{
    return flag ? L"Y" : L"N";
}

bool ParseFontSize(wxString text, int16_t& out)
{
    text = TrimAndFold(text);
    for (const FontSizeEntry& entry : fontSizes) {
        if (text == entry.name) {
            out = entry.size;
            return true;
        }
    }
    wxString digits = text;
    if (digits.StartsWith("#"))
        digits.erase(0, 1);
    int32_t number;
    // The magnitude must be 4 to 99 and the sign is kept: "#12" gives 12, "-12" gives -12, and "3"
    // fails with 7.
    if (ParseIniDecimal(digits, number) && std::abs(number) >= 4 && std::abs(number) <= 99) {
        out = static_cast<int16_t>(number);
        return true;
    }
    out = 7;
    return false;
}

wxString FontSizeName(int16_t size)
{
    for (const FontSizeEntry& entry : fontSizes)
        if (entry.size == size)
            return entry.name;
    return wxString::Format("#%d", static_cast<int>(size));
}

int16_t ScreenSizePreset(int preset, bool isHeight)
{
    // Out-of-range indices are clamped: -1 reads preset 0, and any index past the end reads the
    // last preset.
    if (preset < 0)
        preset = 0;
    if (preset >= ScreenSizePresetCount)
        preset = ScreenSizePresetCount - 1;
    return isHeight ? screenHeights[preset] : screenWidths[preset];
}

bool ParseScreenSize(wxString text, int16_t& out, bool isHeight)
{
    text = TrimAndFold(text);
    for (int i = 0; i < ScreenSizePresetCount; ++i) {
        if (text == screenSizeNames[i]) {
            out = ScreenSizePreset(i, isHeight);
            return true;
        }
    }
    wxString digits = text;
    if (digits.StartsWith("#"))
        digits.erase(0, 1);
    int32_t number;
    // A number below 500 is refused rather than taken as a preset index: "400" fails and gives
    // preset 0.
    if (ParseIniDecimal(digits, number) && number >= MinimumScreenPixels &&
        number <= MaximumScreenPixels) {
        out = static_cast<int16_t>(number);
        return true;
    }
    out = ScreenSizePreset(0, isHeight);
    return false;
}

wxString ScreenSizeValueName(int16_t size, bool isHeight)
{
    // Only the given axis's presets are matched: 1007 names "MEDIUM" as a width but becomes
    // "#1007" as a height.
    for (int i = 0; i < ScreenSizePresetCount; ++i)
        if (size == ScreenSizePreset(i, isHeight))
            return screenSizeNames[i];
    return wxString::Format("#%d", static_cast<int>(size));
}

int16_t ScreenSizeFromPreset(int32_t value, bool isHeight)
{
    // Values of 500 or more are pixel counts kept as they are. Smaller ones are clamped indices: 2
    // gives 1263 wide, and 499 gives the last preset.
    if (value >= MinimumScreenPixels)
        return static_cast<int16_t>(value);
    return ScreenSizePreset(value, isHeight);
}

int32_t ScreenSizePresetOf(int32_t size, bool isHeight)
{
    for (int i = 0; i < ScreenSizePresetCount; ++i)
        if (size == ScreenSizePreset(i, isHeight))
            return i;
    // A size below 500 that matches no preset maps to the last index. Larger sizes come back
    // unchanged, so 800 wide gives 0 and 1024 gives 1024.
    if (size < MinimumScreenPixels)
        return ScreenSizePresetCount - 1;
    return size;
}

bool ParseColour(wxString text, OrgColour& out)
{
    text = TrimAndFold(text);
    for (const ColourEntry& entry : colours) {
        if (text == entry.name) {
            out = OrgColour(entry.red, entry.green, entry.blue);
            return true;
        }
    }
    // Only "#" and six hexadecimal digits: the form the writers produce.
    if (text.length() == 7 && text[0] == '#') {
        int bytes[3];
        bool ok = true;
        // The loop stops at the first pair that is not hexadecimal. Folding lets "#ff8000" read as
        // 255, 128, 0.
        for (int i = 0; i < 3 && ok; ++i) {
            const int high = HexDigit(text[1 + 2 * i]);
            const int low = HexDigit(text[2 + 2 * i]);
            ok = high >= 0 && low >= 0;
            bytes[i] = high * 16 + low;
        }
        if (ok) {
            out = OrgColour(static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1]),
                            static_cast<uint8_t>(bytes[2]));
            return true;
        }
    }
    out = OrgColour(0, 0, 0);
    return false;
}

wxString ColourName(const OrgColour& colour)
{
    for (const ColourEntry& entry : colours)
        if (colour.red == entry.red && colour.green == entry.green && colour.blue == entry.blue)
            return entry.name;
    // Colours outside the table become "#RRGGBB" in upper case, the one form ParseColour reads
    // back besides the names.
    return wxString::Format("#%02X%02X%02X", colour.red, colour.green, colour.blue);
}

wxString FormatIniInteger(int32_t value, int selector)
{
    wxString text;
    switch (selector) {
    case 0:
        // Selectors 1 and other non-zero values pass their extra arguments to AppendDecimal.
        AppendDecimal(text, value);
        break;
    case 1:
        AppendDecimal(text, value, 3, true);
        break;
    default:
        AppendDecimal(text, value, 4, true, true);
        break;
    }
    return text;
}

wxString ScreenSizeName(int32_t code)
{
    static const char* const names[] = {"SMALL", "MEDIUM", "MEDIUM LARGE", "LARGE"};
    // Codes above 499 are pixel counts and are printed plainly. Codes 0 to 3 give the preset
    // names, and any other code (negative, or 4 to 499) gives "LARGE".
    if (code > 499)
        return wxString::Format("%d", code);
    if (code >= 0 && code <= 3)
        return names[code];
    return names[3];
}
