#pragma once
// INI-style text files: an ordered list of sections, each an ordered list of
// key/value pairs, with section and key names compared without regard to case.
// Every text file of the program (dispositions, user settings, registration
// sets, skins, tuning lists) is read and written through OrgIniFile.
#include "platform/RegularFile.h"

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

// Folds a section or key name for look-up: every character through towupper in
// the current locale (the program sets LC_CTYPE from the environment at start).
wxString FoldIniName(const wxString& name);

// One line of a text file as text: UTF-8 when the bytes are valid UTF-8
// (`wasUtf8` then true), else each byte taken as Windows-1252, whose printable
// characters are Latin-1's and which decodes every byte.
wxString DecodeTextLine(const std::string& bytes, bool* wasUtf8 = nullptr);

// Why the file at `path` could not be read, in the user's words ("it is a
// FIFO", "it is larger than 64 MiB"...), for a `problem` other than None and
// Missing.
wxString UnreadableReason(const wxString& path, regular_file::Problem problem);

// Reads a text file one line at a time: skips a UTF-8 byte-order mark, drops
// control bytes, ends lines at CR LF, LF or CR and decodes each line as UTF-8,
// falling back to Windows-1252 for lines that are not valid UTF-8.
class OrgTextReader {
public:
    // Longest line in bytes; the rest of a longer physical line comes back as
    // further lines.
    static constexpr int MaxLineBytes = 9998;
    // Largest file read: far beyond any organ's definition, and a bound on
    // the memory a wrong file can take.
    static constexpr int64_t MaxFileBytes = int64_t(64) << 20;

    OrgTextReader() = default;
    ~OrgTextReader();
    OrgTextReader(const OrgTextReader&) = delete;
    OrgTextReader& operator=(const OrgTextReader&) = delete;

    // Closes what was open and opens `path`; false (and closed) when it
    // cannot, or when it is no regular file (a FIFO or a device, or a link to
    // one, would never end or never answer) or larger than MaxFileBytes.
    bool Open(const wxString& path);
    // Why the last Open failed or a read stopped (None while all is well).
    regular_file::Problem Problem() const;
    // The next line; empty when nothing is open.
    wxString ReadLine();
    // True when nothing is open or a read found no further byte.
    bool Eof() const;
    // True when a file is open and no read error has occurred.
    bool IsOk() const;
    void Close();

private:
    std::FILE* file_ = nullptr; // buffered by the C library
    // Bytes left before MaxFileBytes, against a file that grows while read.
    int64_t budget_ = 0;
    bool eof_ = false;
    bool error_ = false;
    regular_file::Problem openProblem_ = regular_file::Problem::None;
};

class OrgIniFile {
public:
    OrgIniFile();
    ~OrgIniFile();
    OrgIniFile(const OrgIniFile&) = delete;
    OrgIniFile& operator=(const OrgIniFile&) = delete;

    void Clear();
    // Replaces the contents with the file's. False when it cannot be opened
    // (contents unchanged) or a read error occurs (what was read stays);
    // `problem` (when given) then says why.
    bool Load(const wxString& path, regular_file::Problem* problem = nullptr);
    // Writes the file (UTF-8, CR LF, one empty line after each section) through
    // a temporary file that replaces `path` only once it is complete, so a
    // failure leaves the old file as it was. False on any failure; `why`
    // (when given) then names the file and gives the system's reason.
    bool Save(const wxString& path, wxString* why = nullptr) const;
    // The bytes Save writes.
    std::string ToBytes() const;
    // Overlays another file of the same organ (same ChurchName); "_X" sections
    // fold into "X". True when `path` is empty or names no regular file;
    // false, with nothing changed, when it cannot be loaded or belongs to
    // another organ. `problem` (when given) says why a file could not be
    // read, also for a FIFO, a device or a folder.
    bool MergeFile(const wxString& path, regular_file::Problem* problem = nullptr);

    bool HasSection(const wxString& section) const;
    int32_t FindSection(const wxString& section) const;
    bool HasKey(const wxString& section, const wxString& key) const;
    // Index of the key's first occurrence in a valid section, or -1.
    int32_t FindKey(int32_t sectionIndex, const wxString& key) const;
    // The value of `key` in `section`, null when either is missing; valid until
    // the file changes.
    const wxString* FindValue(const wxString& section, const wxString& key) const;
    wxString GetValue(const wxString& section, const wxString& key,
                      const wxString& defaultText = wxString()) const;
    void SetValue(const wxString& section, const wxString& key, const wxString& value);
    void DeleteKey(const wxString& section, const wxString& key);
    void DeleteSection(const wxString& section);

    int32_t GetSectionCount() const;
    wxString GetSectionName(int32_t sectionIndex) const;
    int32_t GetKeyCount(const wxString& section) const;
    int32_t GetKeyCountAt(int32_t sectionIndex) const;
    bool HasKeyAt(int32_t sectionIndex, const wxString& key) const;
    wxString GetKeyName(const wxString& section, int32_t keyIndex) const;
    wxString GetKeyNameAt(int32_t sectionIndex, int32_t keyIndex) const;
    wxString GetKeyValue(const wxString& section, int32_t keyIndex) const;
    wxString GetKeyValueAt(int32_t sectionIndex, int32_t keyIndex) const;
    wxString GetKeyLine(const wxString& section, int32_t keyIndex) const;
    wxString GetKeyLineAt(int32_t sectionIndex, int32_t keyIndex) const;

private:
    // A text that a vector moves rather than copies: wxString has no move
    // constructor, so a vector of them copied every text each time it grew or
    // a key was inserted before others, and writing a section of n keys made
    // n * n / 2 copies.
    struct Text {
        wxString text;
        Text() = default;
        Text(const wxString& t) : text(t) {}
        Text(const Text&) = default;
        Text& operator=(const Text&) = default;
        Text(Text&& other) noexcept { text.swap(other.text); }
        Text& operator=(Text&& other) noexcept
        {
            text.swap(other.text);
            return *this;
        }
    };

    // The folded keys of one section. Sections made by SetValue keep them in
    // ascending order (bisection look-up, keys saved sorted); loaded sections
    // keep the file's order so that the first of duplicate keys is found.
    struct FoldedKeys {
        std::vector<Text> names;
        bool keepSorted = false;
    };

    int32_t AddSection(const wxString& name, bool keepSorted);
    bool ValidKey(int32_t sectionIndex, int32_t keyIndex) const;

    std::vector<Text> sectionNames;
    // Folded section name -> index, so that a file of many sections loads in
    // linear time; every name in it is unique.
    std::unordered_map<std::wstring, int32_t> sectionIndex;
    std::vector<FoldedKeys> keysUpper;
    std::vector<std::vector<Text>> keys;
    std::vector<std::vector<Text>> values;
    // The last section looked up by name, exactly as the caller spelled it, and
    // whether it was found; look-ups fill it, hence mutable.
    mutable wxString cachedSectionName;
    mutable int32_t cachedSectionIndex = -1; // -1: the file has no such section
    mutable bool cachedSectionValid = false;
};
