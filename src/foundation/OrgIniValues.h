#pragma once
// Typed, validating access to the values of an INI file (or, unused so far, of a
// configuration store): strings with a maximum length, integers with a range,
// hexadecimal words, flags, font sizes, screen sizes and colours.
//
// Readers report bad and missing values through one policy: the first problem
// of a load is shown in a box that lets the user ignore all further problems
// (Yes), go on to the next (No) or stop (Cancel, which keeps the text in
// errorText for the section readers to test). Writers leave out what carries no
// information: a value equal to its default removes the key.
#include "foundation/OrgIniVocab.h"

#include <wx/string.h>

#include <cstdint>

class OrgIniFile;
class wxConfigBase;

// The default of WriteInteger and WriteIntegerOverBase that means "no default":
// the key is always stored.
constexpr int32_t NoIntegerDefault = -99999999;

// The normalisation of the typed readers: cut at the first ";", trim ASCII white
// space, fold to upper case.
void NormaliseIniValue(wxString& text);

// A plain record, created by the caller for one load or save. It owns nothing.
struct OrgIniValues {
    wxConfigBase* config = nullptr; // the store to work on; none for a file
    OrgIniFile* file = nullptr;     // the file that readers read and writers write
    OrgIniFile* baseFile = nullptr; // what the over-base writers compare against
    wxString errorText;             // the kept error of a stopped load
    wxString fileName;              // named in each box under the error, when set
    bool ignoreAllErrors = false;   // the user chose to ignore further errors

    bool HasGroup(const wxString& group);
    // The raw value text. `out` is unchanged when the answer is false.
    bool ReadValue(const wxString& group, const wxString& key, wxString& out, bool required);
    wxString ReadString(const wxString& group, const wxString& key, int32_t maximumLength,
                        bool required, const wxString& defaultText = wxString());
    int32_t ReadInteger(const wxString& group, const wxString& key, int32_t minimum,
                        int32_t maximum, bool required);
    uint32_t ReadHex(const wxString& group, const wxString& key, bool required);
    bool ReadBoolean(const wxString& group, const wxString& key, bool required);
    int16_t ReadFontSize(const wxString& group, const wxString& key, bool required);
    int16_t ReadScreenSize(const wxString& group, const wxString& key, bool isHeight,
                           bool required);
    OrgColour ReadColour(const wxString& group, const wxString& key, bool required,
                         const OrgColour& defaultColour);

    // Applies the error policy to `text`. Never throws and never stops a reader.
    void ReportError(const wxString& text);

    void WriteString(const wxString& group, const wxString& key, const wxString& value,
                     const wxString& defaultText);
    void WriteInteger(const wxString& group, const wxString& key, int32_t value,
                      int32_t defaultValue, int selector = 0);
    void WriteHex(const wxString& group, const wxString& key, uint32_t value);
    void WriteBoolean(const wxString& group, const wxString& key, bool value, bool defaultValue);
    void WriteFontSize(const wxString& group, const wxString& key, int16_t size);
    void WriteColour(const wxString& group, const wxString& key, const OrgColour& colour);
    // Writes the axis's preset name only when `size` is that axis's own preset.
    void WriteScreenSize(const wxString& group, const wxString& key, int16_t size,
                         bool isHeight);

    // With `overBase` set these write into the section "_" + group, and only
    // where the value differs from baseFile's (or, lacking one, the default).
    void WriteStringOverBase(bool overBase, const wxString& group, const wxString& key,
                             const wxString& value, const wxString& defaultText);
    void WriteIntegerOverBase(bool overBase, const wxString& group, const wxString& key,
                              int32_t value, int selector, int32_t defaultValue);
    void WriteBooleanOverBase(bool overBase, const wxString& group, const wxString& key,
                              bool value, bool defaultValue);
};
