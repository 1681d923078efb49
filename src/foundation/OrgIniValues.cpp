/*
 * Implements the typed readers and writers over either a configuration store (when config is set)
 * or an OrgIniFile. Every reader goes through ReadValue, which checks the group, then the key, and
 * returns the raw text. The typed readers then normalise that text and parse it, and on any
 * failure they return a fixed fallback rather than stopping. All problems go to ReportError, which
 * shows one box per problem until the user answers Yes or Cancel, after which it stays silent for
 * the rest of the load. Writers format the value and go through WriteString or
 * WriteStringOverBase, which remove keys that match their default or base and skip writes that
 * would store the same text again.
 */
#include "foundation/OrgIniValues.h"

#include "foundation/OrgIniFile.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"

#include <wx/config.h>
#include <wx/defs.h>
#include <wx/translation.h>

#include <algorithm>

namespace {

// The whole text as an unsigned 32-bit hexadecimal number, the way the C
// library's unsigned conversion reads it where unsigned long has 32 bits:
// optional sign (a "-" negates modulo 2^32), optional "0X", at least one digit,
// nothing left over, no overflow.
bool ParseHexWord(const wxString& text, uint32_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The "0X" is skipped only when at least one character follows it, so "0X" alone is read as
    // digits and fails on the "X", while "0X1F" gives 31.
    if (text.length() - i > 2 && text[i] == '0' && (text[i + 1] == 'X' || text[i + 1] == 'x'))
        i += 2;
    if (i == text.length())
        return false;
    uint64_t value = 0;
    for (; i < text.length(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        // The value is 64-bit and is checked after each digit, so it cannot wrap before the check.
        // Nine digits such as "100000000" fail here.
        value = value * 16 + static_cast<uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return false;
    }
    uint32_t word = static_cast<uint32_t>(value);
    // The negation wraps modulo 2^32, as the C conversion does: "-1" gives 0xFFFFFFFF.
    out = negative ? 0u - word : word;
    return true;
}

} // namespace

void NormaliseIniValue(wxString& text)
{
    // A ";" anywhere ends the value, so "  yes ;note" becomes "YES" after the trim and fold.
    const size_t comment = text.find(';');
    if (comment != wxString::npos)
        text.erase(comment);
    text = FoldIniName(TrimAscii(text));
}

// ---------------------------------------------------------------------------
// Reading

bool OrgIniValues::HasGroup(const wxString& group)
{
    // The path is absolute, so the answer does not depend on the current path that ReadValue
    // leaves behind.
    if (config)
        return config->HasGroup("/" + group);
    return file && file->HasSection(group);
}

bool OrgIniValues::ReadValue(const wxString& group, const wxString& key, wxString& out,
                             bool required)
{
    bool hasGroup;
    if (config) {
        // The path is reset to the root because an earlier read left the store inside its own
        // group, and HasGroup here takes a relative name.
        config->SetPath("/");
        hasGroup = config->HasGroup(group);
    } else {
        hasGroup = file && file->HasSection(group);
    }
    if (!hasGroup) {
        if (required)
            ReportError(_("Missing group: ") + group);
        return false;
    }
    wxString text;
    bool found;
    if (config) {
        config->SetPath("/" + group);
        found = config->Read(key, &text);
    } else {
        // The file is known to be non-null here, since hasGroup could only be true through it.
        const wxString* value = file->FindValue(group, key);
        found = value != nullptr;
        if (found)
            text = *value;
    }
    if (!found) {
        if (required)
            ReportError(_("Missing value: ") + group + "/" + key);
        return false;
    }
    out = text;
    return true;
}

wxString OrgIniValues::ReadString(const wxString& group, const wxString& key,
                                  int32_t maximumLength, bool required,
                                  const wxString& defaultText)
{
    wxString text;
    // ReadString keeps the stored text as it is: case, spaces and any ";" part are not normalised.
    if (!ReadValue(group, key, text, required))
        return defaultText;
    if (static_cast<int64_t>(text.length()) > static_cast<int64_t>(maximumLength)) {
        // The report does not lose the value: with maximumLength 4, "ABCDEF" is reported and
        // "ABCD" is returned. A negative maximum cuts to nothing.
        ReportError(_("Too long string: ") + group + "/" + key);
        return text.Left(static_cast<size_t>(std::max<int32_t>(0, maximumLength)));
    }
    return text;
}

int32_t OrgIniValues::ReadInteger(const wxString& group, const wxString& key, int32_t minimum,
                                  int32_t maximum, bool required)
{
    wxString text;
    if (!ReadValue(group, key, text, required))
        return minimum;
    NormaliseIniValue(text);
    // An empty value, or one that begins with "NONE" in any case since the text is folded,
    // silently means the minimum.
    if (text.empty() || text.StartsWith(L"NONE"))
        return minimum;
    int32_t number;
    if (!ParseIniDecimal(text, number)) {
        ReportError(_("Invalid value: ") + group + "/" + key + "='" + text + "'");
        return minimum;
    }
    // Out-of-range numbers are not clamped: with range 1..10, "12" is reported and 1 is returned,
    // the same fallback as a missing or invalid value.
    if (number > maximum || number < minimum) {
        ReportError(_("Out of range: ") + group + "/" + key);
        return minimum;
    }
    return number;
}

uint32_t OrgIniValues::ReadHex(const wxString& group, const wxString& key, bool required)
{
    wxString text;
    if (!ReadValue(group, key, text, required))
        return 0;
    NormaliseIniValue(text);
    // As in ReadInteger, an empty value or one beginning with "NONE" silently gives 0.
    if (text.empty() || text.StartsWith(L"NONE"))
        return 0;
    uint32_t word;
    if (!ParseHexWord(text, word)) {
        ReportError(_("Invalid value: ") + group + "/" + key + "='" + text + "'");
        return 0;
    }
    return word;
}

bool OrgIniValues::ReadBoolean(const wxString& group, const wxString& key, bool required)
{
    wxString text;
    if (!ReadValue(group, key, text, required))
        return false;
    NormaliseIniValue(text);
    bool flag = false;
    // Unlike ReadInteger, an empty value is not accepted here: ParseIniBoolean finds no prefix and
    // no number in it, so it is reported.
    if (ParseIniBoolean(text, flag))
        return flag;
    ReportError(_("Invalid value: ") + group + "/" + key);
    return false;
}

int16_t OrgIniValues::ReadFontSize(const wxString& group, const wxString& key, bool required)
{
    wxString text;
    // 7 is the size of the "NORMAL" entry of the font size table.
    if (!ReadValue(group, key, text, required))
        return 7;
    NormaliseIniValue(text);
    int16_t size;
    if (ParseFontSize(text, size))
        return size;
    ReportError(_("Invalid value: ") + group + "/" + key);
    return 7;
}

int16_t OrgIniValues::ReadScreenSize(const wxString& group, const wxString& key, bool isHeight,
                                     bool required)
{
    // The axis's first preset is the fallback for every failure: 800 for a width, 500 for a
    // height.
    const int16_t small = ScreenSizePreset(0, isHeight);
    wxString text;
    if (!ReadValue(group, key, text, required))
        return small;
    NormaliseIniValue(text);
    int16_t size;
    if (ParseScreenSize(text, size, isHeight))
        return size;
    ReportError(_("Invalid value: ") + group + "/" + key);
    return small;
}

OrgColour OrgIniValues::ReadColour(const wxString& group, const wxString& key, bool required,
                                   const OrgColour& defaultColour)
{
    wxString text;
    if (!ReadValue(group, key, text, required))
        return defaultColour;
    NormaliseIniValue(text);
    OrgColour colour;
    // ParseColour writes black into the local on failure, but the caller's default is what is
    // returned.
    if (ParseColour(text, colour))
        return colour;
    ReportError(_("Invalid value: ") + group + "/" + key);
    return defaultColour;
}

void OrgIniValues::ReportError(const wxString& text)
{
    // Once the user has chosen Yes or Cancel, no further box appears. A stopped load keeps only
    // its first error text.
    if (ignoreAllErrors || !errorText.empty())
        return;
    // A file the user picked among others is named, as its other errors name it.
    const wxString message = text + (fileName.empty() ? wxString() : "\n" + fileName) +
                             _("\nIgnore error and continue loading?\n\n[Yes] = ignore all errors\n"
                               "[No] = continue until the next error");
    const int answer = GetPrompt().ShowMessage(
        message, _("Error loading file"), wxYES_NO | wxCANCEL | wxICON_ERROR | OrgPromptStayOnTop,
        nullptr);
    // Any answer other than Yes or No, including a closed box, counts as Cancel and stops the load
    // through errorText.
    if (answer == wxYES)
        ignoreAllErrors = true;
    else if (answer != wxNO)
        errorText = text; // Cancel, or the box closed
}

// ---------------------------------------------------------------------------
// Writing

void OrgIniValues::WriteString(const wxString& group, const wxString& key, const wxString& value,
                               const wxString& defaultText)
{
    if (config) {
        const wxString path = group + "/" + key;
        if (value == defaultText) {
            // The second argument also removes the group once it has no entries left.
            config->DeleteEntry(path, true);
            return;
        }
        wxString stored;
        // The write is skipped when the store already holds the same text.
        if (!config->Read(path, &stored) || stored != value)
            config->Write(path, value);
        return;
    }
    if (!file)
        return;
    if (value == defaultText) {
        file->DeleteKey(group, key);
        return;
    }
    // A missing key is written even when the value is empty: it differs from
    // the default, which is what a reader would otherwise get back.
    const wxString* stored = file->FindValue(group, key);
    if (stored && *stored == value)
        return;
    file->SetValue(group, key, value);
}

void OrgIniValues::WriteInteger(const wxString& group, const wxString& key, int32_t value,
                                int32_t defaultValue, int selector)
{
    // NoIntegerDefault maps to an empty default text rather than a formatted number. Both value
    // and default use the same selector, so they compare in the same form.
    const wxString defaultText =
        defaultValue == NoIntegerDefault ? wxString() : FormatIniInteger(defaultValue, selector);
    WriteString(group, key, FormatIniInteger(value, selector), defaultText);
}

void OrgIniValues::WriteHex(const wxString& group, const wxString& key, uint32_t value)
{
    // "%08X" always gives eight upper-case digits, so 0 matches the default and removes the key,
    // while 255 is stored as "000000FF".
    WriteString(group, key, wxString::Format("%08X", value), "00000000");
}

void OrgIniValues::WriteBoolean(const wxString& group, const wxString& key, bool value,
                                bool defaultValue)
{
    WriteString(group, key, IniBooleanText(value), IniBooleanText(defaultValue));
}

void OrgIniValues::WriteFontSize(const wxString& group, const wxString& key, int16_t size)
{
    // The default is empty, so the key is always stored: FontSizeName gives a table name or "#n",
    // never an empty text. WriteColour and WriteScreenSize below work the same way.
    WriteString(group, key, FontSizeName(size), wxString());
}

void OrgIniValues::WriteColour(const wxString& group, const wxString& key,
                               const OrgColour& colour)
{
    WriteString(group, key, ColourName(colour), wxString());
}

void OrgIniValues::WriteScreenSize(const wxString& group, const wxString& key, int16_t size,
                                   bool isHeight)
{
    WriteString(group, key, ScreenSizeValueName(size, isHeight), wxString());
}

void OrgIniValues::WriteStringOverBase(bool overBase, const wxString& group, const wxString& key,
                                       const wxString& value, const wxString& defaultText)
{
    if (config) {
        if (!overBase) {
            WriteString(group, key, value, defaultText);
            return;
        }
        wxString stored;
        // The result of Read is ignored, so a missing base reads as empty text, and an empty value
        // over a missing base is not written. This branch never deletes an override.
        config->Read(group + "/" + key, &stored);
        if (stored != value)
            config->Write("_" + group + "/" + key, value);
        return;
    }
    if (!file)
        return;
    // Without overBase the file branch writes or deletes directly, with no check against what is
    // already stored.
    if (!overBase) {
        if (value == defaultText)
            file->DeleteKey(group, key);
        else
            file->SetValue(group, key, value);
        return;
    }
    // One look-up of the base, no copies, and the section name built without
    // a conversion from the locale's multibyte text: every value of a save
    // passes here.
    const wxString* based = baseFile ? baseFile->FindValue(group, key) : nullptr;
    const wxString& reference = based ? *based : defaultText;
    wxString section(wxS('_'));
    section += group;
    // An override that now equals the base (or the default) is removed from "_" + group rather
    // than kept.
    if (value == reference)
        file->DeleteKey(section, key);
    else
        file->SetValue(section, key, value);
}

void OrgIniValues::WriteIntegerOverBase(bool overBase, const wxString& group, const wxString& key,
                                        int32_t value, int selector, int32_t defaultValue)
{
    const wxString defaultText =
        defaultValue == NoIntegerDefault ? wxString() : FormatIniInteger(defaultValue, selector);
    WriteStringOverBase(overBase, group, key, FormatIniInteger(value, selector), defaultText);
}

void OrgIniValues::WriteBooleanOverBase(bool overBase, const wxString& group, const wxString& key,
                                        bool value, bool defaultValue)
{
    // With defaultValue false and no base, "N" matches the "N" default and the override is
    // removed. With true, the default text is empty, so both "Y" and "N" differ from it and are
    // written.
    WriteStringOverBase(overBase, group, key, IniBooleanText(value),
                        defaultValue ? wxString() : wxString("N"));
}
