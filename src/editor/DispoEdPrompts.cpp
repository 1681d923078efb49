// The editor's text prompts (texts, control names, the locker's unlock MIDI
// codes) and the warnings about two displayed controls on one console cell.
#include "editor/DispoEd.h"

#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/MidiText.h"
#include "foundation/OrgPrompt.h"
#include "foundation/ShowErrorBox.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace {

// The text member behind a row, or null.
wxString* TextField(DispoRowData& row)
{
    wxString* const* text = std::get_if<wxString*>(&row.field);
    return text != nullptr ? *text : nullptr;
}

// Collects the last control, in the order the warning names them, that sits
// on `target`'s cell: displayed, not `target` itself.
class CellConflict {
public:
    explicit CellConflict(const OrgDispControl& target) : target_(target) {}

    void Consider(const OrgDispControl* other, const wxString& text)
    {
        if (other == nullptr || other == &target_ || !other->displayed ||
            other->row != target_.row || other->column != target_.column)
            return;
        found_ = true;
        text_ = text;
    }
    void Consider(const OrgDispControl* other)
    {
        if (other != nullptr)
            Consider(other, other->GetPlainName());
    }
    void Consider(const OrgManual& division, const OrgDispControl* other)
    {
        if (other != nullptr)
            Consider(other, division.GetPlainName() + "->" + other->GetPlainName());
    }

    // True when the conflict stands: quiet, or the user did not say Yes.
    bool Ask(bool quiet) const
    {
        if (!found_)
            return false;
        if (quiet)
            return true;
        const int answer = GetPrompt().ShowMessage(
            _("Warning! Same position as this:\n") + text_ + _("\nContinue?"),
            _("Conflicting positions"), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
        return answer != wxYES;
    }

private:
    const OrgDispControl& target_;
    bool found_ = false;
    wxString text_;
};

// Every division of the organ, first to last.
template <typename Visit> void ForEachDivision(OrgFile& organ, const Visit& visit)
{
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (int m = first; m <= last; ++m)
        visit(organ.Manuals[m]);
}

} // namespace

bool DispoEd::PromptString(const wxString& label, DispoRowData& row)
{
    wxString* field = TextField(row);
    if (field == nullptr)
        return false;
    wxString text = *field;
    if (!GetPrompt().AskText(label + ":", _("Disposition editor"), text, this))
        return false;
    *field = text;
    RebuildConsoleView();
    return true;
}

bool DispoEd::PromptControlName(DispoRowData& row)
{
    return PromptString(_("'_' = fix space, '|' = line break in name, '\\' = half-line"), row);
}

bool DispoEd::PromptUnlockMidiCommands(DispoRowData& row)
{
    wxString* field = TextField(row);
    if (field == nullptr)
        return false;
    wxString text = *field;
    // The user stays in the prompt until the bytes pass the check or he
    // cancels; nothing is sent.
    for (;;) {
        if (!GetPrompt().AskText(_("Hexa MIDI commands to send out, asking input device to "
                                   "resend current switch states."),
                                 _("Unlocking MIDI commands"), text, this))
            return false;
        const wxString error = SendMidiHexText(text, true);
        if (error.empty())
            break;
        ShowErrorBox(error);
    }
    *field = text;
    return true;
}

bool DispoEd::CheckDrawstopPositionConflict(OrgDrawstop& drawstop, bool quiet)
{
    OrgFile* organ = theOrgan;
    if (!drawstop.displayed || organ == nullptr)
        return false;
    CellConflict conflict(drawstop);
    ForEachDivision(*organ, [&conflict](const OrgManual& division) {
        for (const auto& stop : division.stops)
            conflict.Consider(division, stop.get());
        for (const auto& coupler : division.couplers)
            conflict.Consider(division, coupler.get());
    });
    for (const auto& tremulant : organ->Tremulants)
        conflict.Consider(tremulant.get());
    conflict.Consider(organ->BassCoupler.get());
    conflict.Consider(organ->DiscantCoupler.get());
    return conflict.Ask(quiet);
}

bool DispoEd::CheckPushbuttonPositionConflict(OrgPushbutton& button, bool quiet)
{
    OrgFile* organ = theOrgan;
    if (!button.displayed || organ == nullptr)
        return false;
    CellConflict conflict(button);
    ForEachDivision(*organ, [&conflict](const OrgManual& division) {
        for (const auto& divisional : division.divisionals)
            conflict.Consider(division, divisional.get());
    });
    for (const auto& general : organ->Generals)
        conflict.Consider(general.get());
    conflict.Consider(organ->GeneralClear.get());
    conflict.Consider(organ->GeneralMain.get());
    return conflict.Ask(quiet);
}
