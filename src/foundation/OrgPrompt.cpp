/*
 * Routes every question through a replaceable prompt: GetPrompt answers the installed prompt or,
 * through RealPrompt, the real one. The real one starts as a silent prompt that shows nothing and
 * picks the cancelling answer. The base-class choosers and entries all answer as cancelled (empty
 * path, empty list, -1, false, no colour), so a prompt need override only the questions it really
 * shows.
 */
#include "foundation/OrgPrompt.h"

#include "platform/OrgReplaceable.h"

#include <utility>

#include <wx/defs.h>

namespace {

// Where no GUI asks: shows nothing and gives each question its cancelling
// answer (Cancel, else No, else OK).
class SilentPrompt final : public OrgPrompt {
public:
    int ShowMessage(const wxString&, const wxString&, long style, wxWindow*) override
    {
        // Cancel wins whenever the style offers it; a Yes/No box without Cancel answers No, and
        // any other box, such as wxOK | wxICON_ERROR, answers OK.
        if ((style & wxCANCEL) != 0)
            return wxCANCEL;
        return (style & wxYES_NO) != 0 ? wxNO : wxOK;
    }

    OrgCheckedAnswer AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                     wxWindow*) override
    {
        // Cancel with the box unticked, as if the user closed the dialog.
        return {wxCANCEL, false};
    }
};

// A static instance, so the real prompt has a target before the GUI installs its own and after
// SetRealPrompt(nullptr).
SilentPrompt silentPrompt;
// The program's own prompt, kept across the resets between tests.
OrgPrompt* realPrompt = &silentPrompt;

// Reads realPrompt when called rather than capturing it, so the prompt that SetRealPrompt installs
// is the one returned.
OrgPrompt& RealPrompt()
{
    return *realPrompt;
}

OrgReplaceable<OrgPrompt*> prompt_(RealPrompt);

} // namespace

wxString OrgPrompt::ChooseOpenFile(const wxString&, const wxString&, const wxString&, wxWindow*,
                                  const wxString&)
{
    return wxString();
}

OrgPrompt& GetPrompt()
{
    return prompt_.Get();
}

OrgPrompt* SetRealPrompt(OrgPrompt* prompt)
{
    // A null prompt falls back to the silent one, so realPrompt is never null and RealPrompt can
    // dereference it.
    return std::exchange(realPrompt, prompt != nullptr ? prompt : &silentPrompt);
}

OrgPrompt* SetPrompt(OrgPrompt* prompt)
{
    return prompt_.Set(prompt);
}

wxString OrgPrompt::ChooseSaveFile(const wxString&, const wxString&, const wxString&, wxWindow*)
{
    return wxString();
}

long OrgPrompt::AskNumber(const wxString&, const wxString&, const wxString&, long, long, long,
                          wxWindow*)
{
    return -1;
}

bool OrgPrompt::AskText(const wxString&, const wxString&, wxString&, wxWindow*)
{
    return false;
}

std::optional<OrgColour> OrgPrompt::ChooseColour(const OrgColour&, const wxString&, wxWindow*)
{
    return std::nullopt;
}

std::vector<wxString> OrgPrompt::ChooseOpenFiles(const wxString&, const wxString&, const wxString&,
                                                 wxWindow*, const wxString&)
{
    return {};
}

bool OrgPrompt::AskPassword(const wxString&, const wxString&, wxString&, wxWindow*)
{
    return false;
}
