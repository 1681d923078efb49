/*
 * Stateless helpers: case-folded name comparison, ASCII stripping and trimming, and file copy,
 * rename and remove that tolerate a missing source. They also scale to a fixed range, format
 * decimals with digit grouping and byte sizes, and resolve organ paths. ResolveOrganPath
 * normalises separators and "." parts and tries the exact path first. Only for a relative name
 * without ".." does it fall back to WalkFolded, which descends one component at a time with
 * FoldedMatches listing the case-insensitive alternatives. FoldChar and EqualFolded underlie both
 * the suffix test and the device-name comparison.
 */
#include "foundation/OrgUtil.h"

#include "platform/ReplaceFile.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

wxUniChar FoldChar(wxUniChar c)
{
    // towlower maps one character to one, so folded strings keep their length and EqualFolded can
    // compare position by position.
    return static_cast<wxUniChar>(std::towlower(static_cast<wint_t>(c.GetValue())));
}

bool EqualFolded(const wxString& a, const wxString& b)
{
    // Different lengths never match, which also lets the loop step both iterators while checking
    // only the end of a.
    if (a.length() != b.length())
        return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (FoldChar(*ia) != FoldChar(*ib))
            return false;
    }
    return true;
}

// The last `length` characters of `name` (all of it when shorter) against `suffix`.
bool EndsWithFolded(const wxString& name, const wxString& suffix)
{
    const size_t length = suffix.length();
    // A name shorter than the suffix is compared whole and so fails on length: "gan" against
    // ".organ" is false.
    const wxString tail = name.length() > length ? name.Right(length) : name;
    return EqualFolded(tail, suffix);
}

bool PathExists(const wxString& path)
{
    // Either a file or a folder counts, since a resolved name may be a folder.
    return wxFileExists(path) || wxDirExists(path);
}

// Entries of `folder` named like `component` without regard to letter case, in
// name order so that the choice among several does not depend on the file
// system's listing order.
std::vector<wxString> FoldedMatches(const wxString& folder, const wxString& component)
{
    std::vector<wxString> matches;
    wxLogNull quiet; // an unreadable folder just has no matches
    wxDir dir(folder);
    if (!dir.IsOpened())
        return matches;
    const wxString wanted = component.Lower();
    wxString entry;
    for (bool more = dir.GetFirst(&entry, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         more; more = dir.GetNext(&entry)) {
        // The exact name is left out because WalkFolded tries it first: for "Pipes", entries
        // "pipes" and "PIPES" match, "Pipes" itself does not.
        if (entry != component && entry.Lower() == wanted)
            matches.push_back(entry);
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Depth-first walk from `base` through components[index..]; at each level the
// exact name is tried before its case-folded relatives.
bool WalkFolded(const wxString& base, const std::vector<wxString>& components, size_t index,
                wxString& found)
{
    // All components consumed, so base is the path found.
    if (index == components.size()) {
        found = base;
        return true;
    }
    const bool last = index + 1 == components.size();
    std::vector<wxString> candidates;
    candidates.push_back(components[index]);
    for (const wxString& match : FoldedMatches(base, components[index]))
        candidates.push_back(match);

    for (const wxString& candidate : candidates) {
        const wxString path = base + "/" + candidate;
        // Intermediate components must be folders to descend into; only the last may be a file.
        const bool usable = last ? PathExists(path) : wxDirExists(path);
        // A candidate that exists but dead-ends further down is abandoned and the next spelling
        // tried, so the walk backtracks across siblings.
        if (usable && WalkFolded(path, components, index + 1, found))
            return true;
    }
    return false;
}

} // namespace

bool IsOrganFileName(const wxString& name)
{
    return EndsWithFolded(name, ".pipes") || EndsWithFolded(name, ".disp") ||
           EndsWithFolded(name, ".organ");
}

wxString StripNonAscii(const wxString& text)
{
    wxString result;
    for (wxUniChar c : text) {
        if (c.GetValue() < 128)
            result += c;
    }
    return result;
}

bool EqualIgnoringNonAscii(const wxString& a, const wxString& b)
{
    return EqualFolded(StripNonAscii(a), StripNonAscii(b));
}

void CopyFileIfExists(const wxString& source, const wxString& target)
{
    if (wxFileExists(source))
        replace_file::CopyContents(std::string(source.fn_str()), std::string(target.fn_str()));
}

void RenameFileIfExists(const wxString& source, const wxString& target)
{
    wxLogNull quiet;
    // wxRenameFile is asked to overwrite; any failure is silenced by wxLogNull and not reported.
    if (wxFileExists(source))
        wxRenameFile(source, target, true);
}

bool RemoveFileIfExists(const wxString& path)
{
    wxLogNull quiet;
    if (!wxFileExists(path))
        return true;
    return wxRemoveFile(path);
}

int32_t ScaleTo127(int32_t value, int32_t from, int32_t to, bool invert)
{
    // The limits may arrive in either order; lo and hi sort them so the clamp and the division are
    // well defined.
    const int64_t lo = std::min(from, to);
    const int64_t hi = std::max(from, to);
    const int64_t v = std::clamp<int64_t>(value, lo, hi);
    // 64-bit so that no limits overflow; the result always lies within 0..128.
    const int64_t x = hi == lo ? 0 : (v - lo) * 128 / (hi - lo);
    // Example: value 50 in 0..100 gives x = 50*128/100 = 64; with from 100, to 0 and invert false,
    // inverted is true and the answer is 63. An empty range gives x 0, so 0 or 127.
    const bool inverted = (to < from) != invert;
    return static_cast<int32_t>(inverted ? 127 - x : x);
}

void AppendDecimal(wxString& out, int64_t value, int width, bool zeroPad, bool plusSign)
{
    // The magnitude as unsigned, so that the most negative value has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // 24 cells: a 64-bit magnitude has at most 20 digits.
    wchar_t digits[24];
    int count = 0;
    // Digits are gathered least significant first and written back in reverse below; the do-while
    // gives 0 its one digit.
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    const wchar_t sign = value < 0 ? L'-' : (plusSign ? L'+' : L'\0');
    const int used = count + (sign ? 1 : 0);
    // Example: value -42, width 5: count 2, used 3, pad 2, so blanks give "  -42" and zero padding
    // gives "-0042".
    const int pad = width > used ? width - used : 0;
    if (!zeroPad)
        out.append(static_cast<size_t>(pad), L' ');
    if (sign)
        out += sign;
    if (zeroPad)
        out.append(static_cast<size_t>(pad), L'0');
    while (count > 0)
        out += digits[--count];
}

wxString GroupDigits(const wxString& text)
{
    wxString result = text;
    // The minus sign is left out of the count, so "-123" stays whole rather than becoming "- 123".
    const size_t start = result.StartsWith("-") ? 1 : 0;
    size_t i = result.length();
    // Inserting from the right keeps the lower indices valid: "1234567" gets blanks at 4 then 1,
    // giving "1 234 567".
    while (i > start + 3) {
        i -= 3;
        result.insert(i, " ");
    }
    return result;
}

wxString FormatGroupedInt64(int64_t value)
{
    return GroupDigits(
        wxString::Format("%" wxLongLongFmtSpec "d", static_cast<wxLongLong_t>(value)));
}

wxString FormatGroupedUInt64(uint64_t value)
{
    return GroupDigits(
        wxString::Format("%" wxLongLongFmtSpec "u", static_cast<wxULongLong_t>(value)));
}

wxString FormatGroupedUInt(uint32_t value)
{
    return GroupDigits(wxString::Format(_("%u"), static_cast<unsigned>(value)));
}

wxString FormatGroupedInt(int32_t value)
{
    return GroupDigits(wxString::Format(_("%i"), static_cast<int>(value)));
}

wxString FormatByteSize(uint64_t bytes)
{
    // Each step multiplies by 1/1024, which 0.0009765625 holds exactly; 1536 bytes give 1.50 KB.
    double d = static_cast<double>(bytes);
    if (d < 1024)
        return wxString::Format(_("%.0f B"), d);
    d *= 0.0009765625;
    if (d < 1024)
        return wxString::Format(_("%.2f KB"), d);
    d *= 0.0009765625;
    if (d < 1024)
        return wxString::Format(_("%.2f MB"), d);
    d *= 0.0009765625;
    if (d < 1024)
        return wxString::Format(_("%.2f GB"), d);
    d *= 0.0009765625;
    // Anything from 1024 TB up stays in TB.
    return wxString::Format(_("%.2f TB"), d);
}

bool ResolveOrganPath(const wxString& name, const wxString& folder, wxString& path)
{
    wxString written = name;
    // Backslashes become separators before splitting, so "Pipes\Flute" and "Pipes/Flute" give the
    // same components.
    written.Replace("\\", "/");
    const bool absolute = written.StartsWith("/");

    std::vector<wxString> components;
    bool climbs = false;
    // wxTOKEN_STRTOK drops empty tokens, so doubled or trailing slashes vanish; "." parts are
    // skipped, while ".." parts are kept and noted.
    wxStringTokenizer parts(written, "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        if (part == ".")
            continue;
        climbs = climbs || part == "..";
        components.push_back(part);
    }

    wxString joined;
    for (const wxString& part : components)
        joined += (joined.empty() ? "" : "/") + part;
    // path receives the name as written, joined to folder, before any lookup, so the caller has it
    // even when nothing is found.
    if (absolute)
        path = "/" + joined;
    else if (folder.empty())
        path = joined;
    else
        path = folder.EndsWith("/") ? folder + joined : folder + "/" + joined;

    // A name of only separators or dots has no components and never resolves, though path has been
    // set.
    if (components.empty())
        return false;
    if (PathExists(path))
        return true;
    // Folding is not tried from the root or across "..", so such names resolve only as written.
    if (absolute || climbs)
        return false;

    // An empty folder walks from the working directory; a trailing slash is cut so that
    // WalkFolded's "/" joins do not double it, while "/" alone is kept.
    wxString base = folder.empty() ? wxString(".") : folder;
    if (base.length() > 1 && base.EndsWith("/"))
        base.RemoveLast();
    wxString found;
    if (!WalkFolded(base, components, 0, found))
        return false;
    // The found path starts with base, for example "./Pipes/flute.wav" when folder was empty.
    path = found;
    return true;
}

bool IsAsciiSpace(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

wxString TrimAscii(const wxString& text)
{
    size_t begin = 0;
    size_t end = text.length();
    // The end is trimmed first; an all-blank text leaves begin equal to end and gives an empty
    // string.
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    while (begin < end && IsAsciiSpace(text[begin]))
        ++begin;
    return text.substr(begin, end - begin);
}

int HexDigit(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a' + 10);
    return -1;
}

wxString OrganRelativePath(const wxString& path, const wxString& folder)
{
    wxString written = path;
    written.Replace("\\", "/");
    // Parsed as a Unix path once backslashes are slashes.
    wxFileName name(written, wxPATH_UNIX);
    // Normalising with folder as the current directory makes a relative path absolute under folder
    // and resolves "." and ".." before the relative form is taken.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, folder, wxPATH_UNIX);
    // With no folder the path keeps its normalised form.
    if (!folder.empty())
        name.MakeRelativeTo(folder, wxPATH_UNIX);
    return name.GetFullPath(wxPATH_UNIX);
}

wxString UserDataFolder()
{
    wxString base;
    // An empty value is not absolute, so it falls back to the home folder too.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || !wxFileName(base).IsAbsolute())
        base = wxGetHomeDir() + "/.local/share";
    return wxFileName(base, "Pelmora").GetFullPath();
}
