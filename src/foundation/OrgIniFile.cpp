/*
 * Reads and writes INI-style text files. OrgTextReader returns one decoded line at a time: it
 * drops control bytes, cuts a line at MaxLineBytes and fails once the file's byte budget is spent.
 * OrgIniFile keeps parallel per-section vectors of folded key names, key names and values,
 * addressed by section index, plus a map from folded section name to index and a one-name lookup
 * cache, which the mutators keep in step. Save writes ToBytes() as UTF-8 with CRLF ends, and
 * MergeFile overlays another file whose church name matches.
 */
#include "foundation/OrgIniFile.h"

#include "foundation/OrgUtil.h"
#include "foundation/SaveProblemText.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <wx/filefn.h>
#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwctype>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF. Any bad sequence fails the whole text.
bool DecodeUtf8(const std::string& bytes, wxString& out)
{
    std::wstring text;
    text.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        uint32_t code;
        int extra;
        uint32_t minimum;
        if (lead < 0x80) {
            text.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails. The subtraction cannot underflow
        // because i < n here.
        if (n - i - 1 < static_cast<size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum catches overlong three- and four-byte forms: E0 80 80 decodes to 0, which is
        // below 0x800. F4 90 80 80 decodes to 0x110000 and fails the upper bound.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        text.push_back(static_cast<wchar_t>(code));
        i += extra + 1;
    }
    // `out` is replaced only on success, so a failed decode leaves it as it was.
    out = wxString(text);
    return true;
}

// Windows-1252, the 8-bit code page that legacy organ files were written in.
// The five undefined bytes map to the C1 controls of the same number, as
// Windows maps them, so every byte decodes.
wxString DecodeWindows1252(const std::string& bytes)
{
    static const wchar_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::wstring text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Bytes below 0x80 and from 0xA0 up keep their value as the code point. Only 0x80..0x9F go
        // through the table, at index b - 0x80.
        text.push_back(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : static_cast<wchar_t>(b));
    }
    return wxString(text);
}

// Appends `text` as UTF-8, leaving out the control characters U+0000..U+001F:
// the reader drops those bytes, and a CR or LF inside a value would otherwise
// read back as a new line. A code point that UTF-8 cannot carry (a lone
// surrogate) is written as U+FFFD.
void AppendUtf8(std::string& out, const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        uint32_t code = static_cast<uint32_t>(static_cast<wxChar>(*it));
        // Tab, CR and LF are among the dropped controls, so a value holding them is written
        // without them.
        if (code < 0x20)
            continue;
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // For example, U+00E9 gives 0xC0 | 0x03 = 0xC3 and then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}


// Unit by unit as unsigned numbers; a prefix sorts before the longer text.
bool FoldedLess(const wxString& a, const wxString& b)
{
    // On two already folded texts this orders the same way as CompareFolded. That keeps SetValue's
    // sorted inserts consistent with FindKey's binary search.
    const size_t n = std::min(a.length(), b.length());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = static_cast<uint32_t>(static_cast<wxChar>(a[i]));
        const uint32_t y = static_cast<uint32_t>(static_cast<wxChar>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.length() < b.length();
}

} // namespace

namespace {

// Every key read or written is folded, so the folding makes one allocation.
template <typename Text>
Text Folded(const wxString& name)
{
    // towupper maps each unit to exactly one unit, so a folded name has the same length as the
    // original.
    Text folded;
    folded.reserve(name.length());
    for (const wxUniChar c : name)
        folded += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c.GetValue())));
    return folded;
}

// Compares `folded` (a folded name) with `name` as it reads folded, without
// building the folded text: every key read or written is looked up.
int CompareFolded(const wxString& folded, const wxString& name)
{
    const size_t n = std::min(folded.length(), name.length());
    for (size_t i = 0; i < n; ++i) {
        // Only `name` is upper-cased here. `folded` must already come from Folded, or names
        // differing only in case compare unequal.
        const uint32_t x = static_cast<uint32_t>(static_cast<wxChar>(folded[i]));
        const uint32_t y = static_cast<uint32_t>(
            std::towupper(static_cast<wint_t>(static_cast<wxChar>(name[i]))));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return folded.length() < name.length() ? -1 : (folded.length() > name.length() ? 1 : 0);
}

} // namespace

wxString FoldIniName(const wxString& name)
{
    return Folded<wxString>(name);
}

wxString DecodeTextLine(const std::string& bytes, bool* wasUtf8)
{
    wxString line;
    // Pure ASCII passes as UTF-8, so `wasUtf8` is true for such lines as well.
    const bool utf8 = DecodeUtf8(bytes, line);
    if (wasUtf8 != nullptr)
        *wasUtf8 = utf8;
    // Not UTF-8: a legacy 8-bit file. The locale's own conversion would be UTF-8
    // again on Linux, so the fallback names its code page.
    return utf8 ? line : DecodeWindows1252(bytes);
}

wxString UnreadableReason(const wxString& path, regular_file::Problem problem)
{
    using regular_file::Problem;
    switch (problem) {
    case Problem::TooLarge:
        return _("it is larger than 64 MiB");
    case Problem::NotRegular: {
        // What the name leads to, through links.
        struct stat info;
        // When stat fails or the type is none of these three, the general text is returned.
        if (::stat(path.fn_str(), &info) == 0) {
            if (S_ISFIFO(info.st_mode))
                return _("it is a FIFO");
            if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
                return _("it is a device");
            if (S_ISDIR(info.st_mode))
                return _("it is a folder");
        }
        return _("it is not a regular file");
    }
    case Problem::ReadFailed:
        return _("a read of it failed");
    default:
        return _("it is not readable");
    }
}

// ---------------------------------------------------------------------------
// OrgTextReader

OrgTextReader::~OrgTextReader()
{
    Close();
}

bool OrgTextReader::Open(const wxString& path)
{
    Close();
    // regular_file::Open reports its reason through openProblem_; a negative descriptor means
    // nothing was opened.
    const int fd = regular_file::Open(std::string(path.fn_str()), openProblem_, MaxFileBytes);
    if (fd < 0)
        return false;
    file_ = ::fdopen(fd, "rb");
    // When fdopen fails, the descriptor is not owned by any stream, so it is closed here.
    if (!file_) {
        ::close(fd);
        openProblem_ = regular_file::Problem::CannotOpen;
        return false;
    }
    budget_ = MaxFileBytes;
    eof_ = false;
    error_ = false;
    unsigned char mark[3];
    const size_t got = std::fread(mark, 1, 3, file_);
    // A UTF-8 byte order mark is skipped. Any other start, including a file shorter than three
    // bytes, is rewound to offset 0; clearerr first clears the end-of-file flag that a short read
    // sets.
    if (!(got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)) {
        std::clearerr(file_);
        if (std::fseek(file_, 0, SEEK_SET) != 0) {
            Close();
            openProblem_ = regular_file::Problem::ReadFailed;
            return false;
        }
    }
    return true;
}

wxString OrgTextReader::ReadLine()
{
    if (!file_ || eof_ || error_)
        return wxString();
    std::string bytes;
    for (;;) {
        int c = getc_unlocked(file_);
        // Every byte read is charged to budget_. Once the budget goes negative the reader stops
        // with error_, so IsOk() turns false and Problem() reports ReadFailed.
        if (c != EOF && --budget_ < 0) {
            error_ = true;
            break;
        }
        if (c == EOF) {
            if (std::ferror(file_))
                error_ = true;
            else
                eof_ = true;
            break;
        }
        if (c == '\r') {
            // A CR ends the line. The following byte is consumed when it is LF, so CRLF is one
            // break; otherwise it is pushed back, so a lone CR ends a line too.
            const int next = getc_unlocked(file_);
            if (next == EOF) {
                if (std::ferror(file_))
                    error_ = true;
                else
                    eof_ = true;
            } else if (next != '\n') {
                ungetc(next, file_);
            }
            break;
        }
        if (c == '\n')
            break;
        // Remaining control bytes, tab included, are dropped and not stored.
        if (c < 0x20)
            continue;
        bytes.push_back(static_cast<char>(c));
        // A line at the limit is returned as it stands. The rest of that physical line comes back
        // on the next call as a line of its own.
        if (bytes.size() == static_cast<size_t>(MaxLineBytes))
            break;
    }
    // Blank lines, and lines made only of control bytes, come back empty, just like a read after
    // end of file.
    if (bytes.empty())
        return wxString();
    return DecodeTextLine(bytes);
}

bool OrgTextReader::Eof() const
{
    return !file_ || eof_;
}

bool OrgTextReader::IsOk() const
{
    // Reaching end of file still counts as fine. Only a stream error or a spent budget makes this
    // false.
    return file_ && (eof_ || !error_);
}

regular_file::Problem OrgTextReader::Problem() const
{
    // Before any open, or after a failed one, this is the open problem. With a file open and a
    // failed read it is ReadFailed.
    return file_ == nullptr || IsOk() ? openProblem_ : regular_file::Problem::ReadFailed;
}

void OrgTextReader::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    // The flags are cleared so the same reader can be opened again.
    eof_ = false;
    error_ = false;
}

// ---------------------------------------------------------------------------
// OrgIniFile

OrgIniFile::OrgIniFile() = default;
OrgIniFile::~OrgIniFile() = default;

void OrgIniFile::Clear()
{
    sectionNames.clear();
    sectionIndex.clear();
    keysUpper.clear();
    keys.clear();
    values.clear();
    cachedSectionName.clear();
    // The cache is cleared too, since a cached index would point past the emptied vectors.
    cachedSectionIndex = -1;
    cachedSectionValid = false;
}

int32_t OrgIniFile::AddSection(const wxString& name, bool keepSorted)
{
    const int32_t index = static_cast<int32_t>(sectionNames.size());
    sectionNames.push_back(name);
    // The map is keyed by the folded name, so section lookups ignore case.
    sectionIndex.emplace(Folded<std::wstring>(name), index);
    keysUpper.emplace_back();
    // keepSorted decides two things together: whether FindKey binary-searches and SetValue inserts
    // in folded order, or both work in file order.
    keysUpper.back().keepSorted = keepSorted;
    keys.emplace_back();
    values.emplace_back();
    // A name looked up in vain may be this one.
    cachedSectionValid = false;
    return index;
}

bool OrgIniFile::Load(const wxString& path, regular_file::Problem* problem)
{
    OrgTextReader reader;
    if (problem != nullptr)
        *problem = regular_file::Problem::None;
    // A failed open returns before Clear(), so the contents already held stay. A read failure
    // later returns after Clear(), leaving only the lines read so far.
    if (!reader.Open(path)) {
        if (problem != nullptr)
            *problem = reader.Problem();
        return false;
    }
    Clear();
    int32_t current = -1;
    while (!reader.Eof()) {
        const wxString line = TrimAscii(reader.ReadLine());
        if (!reader.IsOk()) {
            if (problem != nullptr)
                *problem = reader.Problem();
            return false;
        }
        if (line.empty() || line[0] == ';')
            continue;
        // A repeated header returns to the first section of that name, and its keys are appended
        // there. Loaded sections are unsorted, so they keep file order and duplicate keys.
        if (line[0] == '[' && line.Last() == ']' && line.length() >= 2) {
            const wxString name = line.substr(1, line.length() - 2);
            if (name.empty())
                continue;
            int32_t index = FindSection(name);
            if (index < 0)
                index = AddSection(name, false);
            current = index;
            continue;
        }
        // Key lines before the first header are skipped.
        if (current < 0)
            continue;
        const size_t equals = line.find('=');
        if (equals == wxString::npos)
            continue;
        // The split is at the first '=', so "Name=a=b" gives key "Name" and value "a=b". No space
        // around the '=' is removed here.
        const wxString key = line.substr(0, equals);
        keysUpper[current].names.push_back(FoldIniName(key));
        keys[current].push_back(key);
        values[current].push_back(line.substr(equals + 1));
    }
    return true;
}

bool OrgIniFile::Save(const wxString& path, wxString* why) const
{
    int systemError = 0;
    const replace_file::Problem problem =
        replace_file::ReplaceContents(std::string(path.fn_str()), ToBytes(), &systemError);
    // `why` is written only when replacing failed.
    if (problem != replace_file::Problem::None && why != nullptr)
        *why = FileProblemText(path, problem, systemError);
    return problem == replace_file::Problem::None;
}

std::string OrgIniFile::ToBytes() const
{
    std::string bytes;
    for (size_t s = 0; s < sectionNames.size(); ++s) {
        bytes += '[';
        AppendUtf8(bytes, sectionNames[s].text);
        // Sections and keys go out in stored order, with CRLF ends and an empty line after each
        // section.
        bytes += "]\r\n";
        for (size_t k = 0; k < keys[s].size(); ++k) {
            AppendUtf8(bytes, keys[s][k].text);
            bytes += '=';
            AppendUtf8(bytes, values[s][k].text);
            bytes += "\r\n";
        }
        bytes += "\r\n";
    }
    return bytes;
}

bool OrgIniFile::MergeFile(const wxString& path, regular_file::Problem* problem)
{
    if (problem != nullptr)
        *problem = regular_file::Problem::None;
    // An empty path means there is no overlay, which counts as success.
    if (path.empty())
        return true;
    OrgIniFile other;
    regular_file::Problem loaded = regular_file::Problem::None;
    // Only a missing file or a non-regular name counts as nothing to merge; any other load failure
    // returns false.
    if (!other.Load(path, &loaded)) {
        if (problem != nullptr)
            *problem = loaded;
        // No file under the name: nothing to overlay, though `problem` tells
        // a FIFO, a device or a folder, which the caller must not replace.
        return loaded == regular_file::Problem::Missing ||
               loaded == regular_file::Problem::NotRegular;
    }

    // The organ's main section: "Organ" in the long key form, "Main" in the short.
    const wxString identity = HasSection("Organ") ? "Organ" : "Main";
    const size_t compared = 128;
    // Church names are compared after trimming trailing white space and cutting to 128 characters.
    // The overlay may carry the name in the identity section itself or in that section with a
    // leading underscore.
    const wxString mine = GetValue(identity, "ChurchName").Trim(true).Left(compared);
    const wxString theirs = other.GetValue(identity, "ChurchName").Trim(true).Left(compared);
    const wxString theirsOver =
        other.GetValue("_" + identity, "ChurchName").Trim(true).Left(compared);
    // A mismatch returns false while `problem` is still None, which tells this case apart from a
    // load failure.
    if (mine != theirs && mine != theirsOver)
        return false;

    // Backwards, so that the first of duplicate keys is applied last and wins.
    for (int32_t s = other.GetSectionCount() - 1; s >= 0; --s) {
        wxString target = other.sectionNames[s].text;
        // A leading underscore is dropped, so keys under "_Organ" are applied to "Organ".
        if (target.StartsWith("_"))
            target.erase(0, 1);
        for (int32_t k = static_cast<int32_t>(other.keys[s].size()) - 1; k >= 0; --k)
            SetValue(target, other.keys[s][k].text, other.values[s][k].text);
    }
    return true;
}

int32_t OrgIniFile::FindSection(const wxString& section) const
{
    // The cache compares names exactly. The same section asked for in another case misses the
    // cache but still finds the entry in the map.
    if (cachedSectionValid && section == cachedSectionName)
        return cachedSectionIndex;
    const auto found = sectionIndex.find(Folded<std::wstring>(section));
    // Misses are kept too: a section's keys are read in a row whether the
    // file has the section or not.
    cachedSectionName = section;
    cachedSectionIndex = found == sectionIndex.end() ? -1 : found->second;
    cachedSectionValid = true;
    return cachedSectionIndex;
}

bool OrgIniFile::HasSection(const wxString& section) const
{
    return FindSection(section) >= 0;
}

int32_t OrgIniFile::FindKey(int32_t sectionIndex, const wxString& key) const
{
    // An invalid index, such as the -1 from a missed section, finds no key.
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount())
        return -1;
    const FoldedKeys& list = keysUpper[sectionIndex];
    if (list.keepSorted) {
        // The binary search relies on the names staying in folded order, which SetValue keeps for
        // sorted sections.
        auto it = std::lower_bound(
            list.names.begin(), list.names.end(), key,
            [](const Text& folded, const wxString& name) { return CompareFolded(folded.text, name) < 0; });
        if (it != list.names.end() && CompareFolded(it->text, key) == 0)
            return static_cast<int32_t>(it - list.names.begin());
        return -1;
    }
    for (size_t i = 0; i < list.names.size(); ++i)
        if (list.names[i].text.length() == key.length() && CompareFolded(list.names[i].text, key) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

const wxString* OrgIniFile::FindValue(const wxString& section, const wxString& key) const
{
    const int32_t s = FindSection(section);
    const int32_t k = FindKey(s, key);
    // The pointer refers into the section's value vector. Inserting or erasing keys in that
    // section, or deleting a section, can invalidate it.
    return k >= 0 ? &values[s][k].text : nullptr;
}

bool OrgIniFile::HasKey(const wxString& section, const wxString& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

wxString OrgIniFile::GetValue(const wxString& section, const wxString& key,
                              const wxString& defaultText) const
{
    const wxString* value = FindValue(section, key);
    return value ? *value : defaultText;
}

void OrgIniFile::SetValue(const wxString& section, const wxString& key, const wxString& value)
{
    int32_t s = FindSection(section);
    // A section first created by SetValue is sorted, unlike the ones read by Load.
    if (s < 0)
        s = AddSection(section, true);
    const int32_t k = FindKey(s, key);
    if (k >= 0) {
        values[s][k].text = value;
        return;
    }
    FoldedKeys& list = keysUpper[s];
    const wxString folded = FoldIniName(key);
    // In a sorted section the new key goes to its folded position; with ALPHA and GAMMA present,
    // beta lands at index 1. In an unsorted section it is appended, keeping file order.
    auto at = list.keepSorted
                  ? std::lower_bound(list.names.begin(), list.names.end(), folded,
                                     [](const Text& a, const wxString& b) { return FoldedLess(a.text, b); })
                  : list.names.end();
    const auto pos = at - list.names.begin();
    // The same position is used in all three vectors, so one key index names the folded name, the
    // key and the value alike.
    list.names.insert(at, folded);
    keys[s].insert(keys[s].begin() + pos, key);
    values[s].insert(values[s].begin() + pos, value);
}

void OrgIniFile::DeleteKey(const wxString& section, const wxString& key)
{
    const int32_t s = FindSection(section);
    const int32_t k = FindKey(s, key);
    if (k < 0)
        return;
    keysUpper[s].names.erase(keysUpper[s].names.begin() + k);
    keys[s].erase(keys[s].begin() + k);
    values[s].erase(values[s].begin() + k);
}

void OrgIniFile::DeleteSection(const wxString& section)
{
    const int32_t s = FindSection(section);
    if (s < 0)
        return;
    sectionIndex.erase(Folded<std::wstring>(sectionNames[s].text));
    // Sections after the erased one move down by one, so their map indices are lowered to match.
    // Deleting section 1 of 0, 1, 2 turns the map's 2 into 1.
    for (auto& entry : sectionIndex)
        if (entry.second > s)
            --entry.second;
    sectionNames.erase(sectionNames.begin() + s);
    keysUpper.erase(keysUpper.begin() + s);
    keys.erase(keys.begin() + s);
    values.erase(values.begin() + s);
    // The cache may hold an index that has now shifted, so it is reset.
    cachedSectionName.clear();
    cachedSectionIndex = -1;
    cachedSectionValid = false;
}

int32_t OrgIniFile::GetSectionCount() const
{
    return static_cast<int32_t>(sectionNames.size());
}

wxString OrgIniFile::GetSectionName(int32_t sectionIndex) const
{
    // An index out of range gives an empty name rather than failing.
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount())
        return wxString();
    return sectionNames[sectionIndex].text;
}

int32_t OrgIniFile::GetKeyCount(const wxString& section) const
{
    return GetKeyCountAt(FindSection(section));
}

int32_t OrgIniFile::GetKeyCountAt(int32_t sectionIndex) const
{
    if (sectionIndex < 0 || sectionIndex >= GetSectionCount())
        return 0;
    return static_cast<int32_t>(keys[sectionIndex].size());
}

bool OrgIniFile::HasKeyAt(int32_t sectionIndex, const wxString& key) const
{
    return FindKey(sectionIndex, key) >= 0;
}

bool OrgIniFile::ValidKey(int32_t sectionIndex, int32_t keyIndex) const
{
    return keyIndex >= 0 && keyIndex < GetKeyCountAt(sectionIndex);
}

wxString OrgIniFile::GetKeyName(const wxString& section, int32_t keyIndex) const
{
    return GetKeyNameAt(FindSection(section), keyIndex);
}

wxString OrgIniFile::GetKeyNameAt(int32_t sectionIndex, int32_t keyIndex) const
{
    return ValidKey(sectionIndex, keyIndex) ? keys[sectionIndex][keyIndex].text : wxString();
}

wxString OrgIniFile::GetKeyValue(const wxString& section, int32_t keyIndex) const
{
    return GetKeyValueAt(FindSection(section), keyIndex);
}

wxString OrgIniFile::GetKeyValueAt(int32_t sectionIndex, int32_t keyIndex) const
{
    return ValidKey(sectionIndex, keyIndex) ? values[sectionIndex][keyIndex].text : wxString();
}

wxString OrgIniFile::GetKeyLine(const wxString& section, int32_t keyIndex) const
{
    return GetKeyLineAt(FindSection(section), keyIndex);
}

wxString OrgIniFile::GetKeyLineAt(int32_t sectionIndex, int32_t keyIndex) const
{
    if (!ValidKey(sectionIndex, keyIndex))
        return wxString();
    // The line is rebuilt from the stored key and value joined by '='.
    return keys[sectionIndex][keyIndex].text + "=" + values[sectionIndex][keyIndex].text;
}
