// Hands arbitrary bytes to OrgIniFile::Load as a file. Loading must not crash;
// what was loaded must survive Save and a second Load unchanged; merging the
// file onto itself and reading every value through the typed readers must not
// crash either.
#include "FuzzSupport.h"

#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"

#include <wx/defs.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using fuzz::Check;

namespace {

std::string inputPath;
std::string savedPath;

// A saved line longer than the reader's line limit comes back split; only then
// may a second load differ from the first.
bool HasOverlongLine(const std::string& bytes)
{
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end - start > static_cast<size_t>(OrgTextReader::MaxLineBytes))
            return true;
        start = end + 2;
    }
    return false;
}

bool SameContents(const OrgIniFile& a, const OrgIniFile& b)
{
    if (a.GetSectionCount() != b.GetSectionCount())
        return false;
    for (int32_t s = 0; s < a.GetSectionCount(); ++s) {
        if (a.GetSectionName(s) != b.GetSectionName(s) || a.GetKeyCountAt(s) != b.GetKeyCountAt(s))
            return false;
        for (int32_t k = 0; k < a.GetKeyCountAt(s); ++k)
            if (a.GetKeyNameAt(s, k) != b.GetKeyNameAt(s, k) ||
                a.GetKeyValueAt(s, k) != b.GetKeyValueAt(s, k))
                return false;
    }
    return true;
}

void ReadEveryValue(OrgIniFile& ini)
{
    OrgIniValues values;
    values.file = &ini;
    for (int32_t s = 0; s < ini.GetSectionCount() && s < 8; ++s) {
        const wxString group = ini.GetSectionName(s);
        for (int32_t k = 0; k < ini.GetKeyCountAt(s) && k < 16; ++k) {
            const wxString key = ini.GetKeyNameAt(s, k);
            values.ReadString(group, key, 8, true, "d");
            values.ReadInteger(group, key, -100, 100, true);
            values.ReadHex(group, key, true);
            values.ReadBoolean(group, key, true);
            values.ReadFontSize(group, key, true);
            values.ReadScreenSize(group, key, (k & 1) != 0, true);
            values.ReadColour(group, key, true, OrgColour(1, 2, 3));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_CTYPE, "");
    // No: go on to the next error, so every reader reports what it finds.
    fuzz::UsePrompt(wxNO);
    inputPath = fuzz::ScratchPath("in.ini");
    savedPath = fuzz::ScratchPath("out.ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(fuzz::WriteBytes(inputPath, data, size));
    OrgIniFile first;
    Check(first.Load(wxString::FromUTF8(inputPath)));
    Check(first.Save(wxString::FromUTF8(savedPath)));
    OrgIniFile second;
    Check(second.Load(wxString::FromUTF8(savedPath)));
    const bool exact = !HasOverlongLine(fuzz::ReadBytes(savedPath));
    Check(!exact || SameContents(first, second));

    // A file always belongs to its own organ.
    Check(second.MergeFile(wxString::FromUTF8(inputPath)) || !exact);
    ReadEveryValue(first);
    std::remove(inputPath.c_str());
    std::remove(savedPath.c_str());
    return 0;
}
