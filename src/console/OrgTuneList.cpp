/*
 * Reads the tuning systems from "Tunes.ini" into three vectors kept in step by index: the tunings
 * with their default names, and their Hungarian and German names, either of which may be empty.
 * The constructor makes the object the global theTuneList and loads at once. Load replaces
 * everything, and Clear empties the vectors and withdraws the global only while it still points
 * here. GetName returns a copy of a tuning, named for the interface language that
 * SetTuneLanguageName last stored; an index outside the list gives the equal temperament.
 */
#include "console/OrgTuneList.h"

#include "console/ExImageFiles.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgPrompt.h"
#include "platform/OrgReplaceable.h"

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>

OrgTuneList* theTuneList = nullptr;

namespace {
OrgReplaceable<wxString> uiLanguageName;
} // namespace

wxString TunesIniPath()
{
    wxFileName path(GetExProgramPath());
    path.SetFullName("Tunes.ini");
    return path.GetFullPath();
}

OrgTune EqualTemperamentName()
{
    OrgTune equal;
    equal.name = _("Equal");
    return equal;
}

int TuneLanguageIndex(const wxString& canonicalName)
{
    // Only the first two letters count, in any case: "hu_HU" gives 1, "de_AT" 2, and an empty name
    // or "en_GB" 0.
    const wxString prefix = canonicalName.Left(2).Upper();
    if (prefix == "HU")
        return 1;
    if (prefix == "DE")
        return 2;
    return 0;
}

int TuneLanguageIndex()
{
    return TuneLanguageIndex(uiLanguageName.Get());
}

void SetTuneLanguageName(const wxString& canonicalName)
{
    uiLanguageName.Set(canonicalName);
}

void ShowTunesError(const wxString& text)
{
    GetPrompt().ShowMessage(text, _("Error loading tunes"), wxOK | wxICON_ERROR);
}

OrgTuneList::OrgTuneList()
{
    theTuneList = this;
    Load();
}

OrgTuneList::~OrgTuneList()
{
    Clear();
}

void OrgTuneList::Clear()
{
    // Owned containers: emptied here, and lowering the count after a failed
    // tuning never leaves entries behind that outlive their use.
    tunes_.clear();
    hungarianNames_.clear();
    germanNames_.clear();
    // Only while the global still names this list, so clearing one list never withdraws another
    // that took its place.
    if (theTuneList == this)
        theTuneList = nullptr;
}

void OrgTuneList::Load()
{
    tunes_.clear();
    hungarianNames_.clear();
    germanNames_.clear();
    const wxString path = TunesIniPath();
    // A missing or unloadable file is no error: the list stays empty and every GetName answers
    // "Equal".
    if (!wxFileName::FileExists(path))
        return;
    OrgIniFile file;
    if (!file.Load(path))
        return;
    OrgIniValues values;
    values.file = &file;
    const int count = values.ReadInteger("Tunes", "NTunes", 0, MaxTunes, false);
    // An error on the count drops the whole file, so nothing at all is loaded.
    if (!values.errorText.empty()) {
        ShowTunesError(values.errorText);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const wxString group = wxString::Format("Tune%d", i + 1);
        OrgTune tune;
        tune.name = values.ReadString(group, "Name", MaxNameLength, true);
        // An unnamed tuning takes its group's name, e.g. "Tune3" for the third.
        if (tune.name.empty())
            tune.name = group;
        const wxString hungarian = values.ReadString(group, "Name.hu", MaxNameLength, false);
        const wxString german = values.ReadString(group, "Name.de", MaxNameLength, false);
        for (int j = 0; j < 12; ++j) {
            // -101 marks a missing value: every way the reader falls back to
            // its minimum ends as 0.
            const int cents =
                values.ReadInteger(group, wxString::Format("Cent%d", j), -101, 100, false);
            // e.g. a missing Cent4 read as -101 is stored as 0, while -100 and 100 are kept as
            // they are.
            tune.cents[j] = cents < -100 ? 0 : cents;
        }
        // All reads of a tuning come before this test, so a tuning during
        // which the user chose Cancel is dropped whole.
        if (!values.errorText.empty()) {
            ShowTunesError(values.errorText);
            return;
        }
        // The three vectors grow together, so index i means the same tuning in each, as GetName
        // needs.
        tunes_.push_back(tune);
        hungarianNames_.push_back(hungarian);
        germanNames_.push_back(german);
    }
}

OrgTune OrgTuneList::GetName(int index) const
{
    if (index < 0 || index >= Count())
        return EqualTemperamentName();
    OrgTune tune = tunes_[static_cast<size_t>(index)];
    const size_t i = static_cast<size_t>(index);
    switch (TuneLanguageIndex()) {
    case 1:
        if (!hungarianNames_[i].empty())
            tune.name = hungarianNames_[i];
        break;
    case 2:
        if (!germanNames_[i].empty())
            tune.name = germanNames_[i];
        break;
    default:
        break;
    }
    return tune;
}
