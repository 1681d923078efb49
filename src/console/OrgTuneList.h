#pragma once
// The tuning systems the main menu offers: read once from "Tunes.ini" beside
// the program when the main frame is created, kept until the frame goes. An
// equal temperament, "Equal", stands in for every entry the list lacks and is
// the only one offered when the file gives none.
#include "files/OrgTune.h"

#include <wx/string.h>

#include <vector>

class OrgTuneList {
public:
    // The most tunings the file may announce (menu ids 6082 .. 6180).
    static constexpr int MaxTunes = 99;
    // Longest name kept; a longer one is reported and cut.
    static constexpr int MaxNameLength = 4096;

    // Becomes the list in force (theTuneList) and reads the file. Problems
    // with the file never make it fail: the list is then shorter or empty.
    OrgTuneList();
    ~OrgTuneList();
    OrgTuneList(const OrgTuneList&) = delete;
    OrgTuneList& operator=(const OrgTuneList&) = delete;

    // Reads "Tunes.ini" (TunesIniPath) into the list, replacing what it held.
    void Load();
    // Empties the list and stops being the list in force.
    void Clear();

    int Count() const { return static_cast<int>(tunes_.size()); }
    // Tuning `index` named in the user interface's language; "Equal" for an
    // index outside the list.
    OrgTune GetName(int index) const;

private:
    // One entry per tuning; the language names may be empty.
    std::vector<OrgTune> tunes_;
    std::vector<wxString> hungarianNames_;
    std::vector<wxString> germanNames_;
};

// The list the main frame created; null while none exists.
extern OrgTuneList* theTuneList;

// Where the list is read from: "Tunes.ini" in the running program's folder
// (GetExProgramPath).
wxString TunesIniPath();

// The built-in equal temperament: "Equal", every deviation 0.
OrgTune EqualTemperamentName();

// 1 when the user interface speaks Hungarian, 2 when German, else 0: from
// the first two letters of the language's canonical name ("hu_HU", "de_AT").
int TuneLanguageIndex();
int TuneLanguageIndex(const wxString& canonicalName);
// The canonical name of the language whose catalog the program chose at
// start-up; the program sets no locale of its own, so this is what the names
// follow. Empty (English) until set.
void SetTuneLanguageName(const wxString& canonicalName);

// "Error loading tunes" with `text`.
void ShowTunesError(const wxString& text);
