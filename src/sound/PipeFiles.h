#pragma once
// The WAV files that make up the sound of one pipe of a stop: the main file
// (attack and loops) and up to three release files (long, middle, short), with
// the hold-time limits that choose between the releases. Worked out from the
// stop's definition and the release folder conventions; every path is made
// absolute against the organ's folder.
#include <wx/string.h>

#include <cstdint>

class OrgStopCommon;

class PipeFiles {
public:
    PipeFiles() = default;

    void Clear();

    // Fills the record for pipe `n` (from 0) of `stop`. `basePath` is the
    // organ's file; relative names are taken against its folder and never
    // against the working directory, so with no folder they resolve to nothing.
    // Names may use "\" and a letter case that differs from the disk; "." and
    // ".." are normalised, "~" is an ordinary name. Files that do not exist are
    // only found out when they are read. An index out of range leaves every
    // path empty.
    void Resolve(const OrgStopCommon& stop, int n, const wxString& basePath);

    wxString mainPath;  // the main file, or the pipe's "REF:" text
    wxString longPath;  // empty when none or when the release is the main file's tail
    wxString midPath;   // empty when none
    wxString shortPath; // empty when none
    int16_t midLimit = 0;   // ms: hold times from here on use the long release; 0 = no middle
    int16_t shortLimit = 0; // ms: hold times below this use the short release; 0 = no short
    int32_t resolved = 0;   // paths worked out: 1 after the main file, +1 per release level
    bool isReference = false;
    bool tailRelease = false; // the long release is the main file's own tail
    bool ownLongFile = false;
    bool ownMidFile = false;
    bool ownShortFile = false;
    bool ownMidLimit = false;
    bool ownShortLimit = false;
};

// The absolute path that a definition's file text names, taken against
// `folder` as PipeFiles::Resolve describes; the letter case of the disk where a
// matching file or folder exists. Empty for an empty text, or a relative one
// with an empty folder.
wxString OrganFilePath(const wxString& text, const wxString& folder);
