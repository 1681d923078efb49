#include "foundation/OrgPrompt.h"

#include "foundation/OrgGlobals.h"

#include <wx/defs.h>

#include <utility>

namespace {

// Where no GUI asks: shows nothing and gives each question its cancelling
// answer (Cancel, else No, else OK).
class SilentPrompt final : public OrgPrompt {
public:
    int ShowMessage(const wxString&, const wxString&, long style, wxWindow*) override
    {
        if ((style & wxCANCEL) != 0)
            return wxCANCEL;
        return (style & wxYES_NO) != 0 ? wxNO : wxOK;
    }

    OrgCheckedAnswer AskWithCheckBox(const wxString&, const wxString&, const wxString&,
                                     wxWindow*) override
    {
        return {wxCANCEL, false};
    }
};

SilentPrompt silentPrompt;
OrgPrompt* realPrompt = &silentPrompt;
OrgPrompt* currentPrompt = nullptr;

const OrgResetHook resetPrompt([] { currentPrompt = nullptr; });

} // namespace

wxString OrgPrompt::ChooseOpenFile(const wxString&, const wxString&, const wxString&, wxWindow*)
{
    return wxString();
}

OrgPrompt& GetPrompt()
{
    return currentPrompt ? *currentPrompt : *realPrompt;
}

OrgPrompt* SetRealPrompt(OrgPrompt* prompt)
{
    return std::exchange(realPrompt, prompt != nullptr ? prompt : &silentPrompt);
}

OrgPrompt* SetPrompt(OrgPrompt* prompt)
{
    return std::exchange(currentPrompt, prompt);
}

wxString OrgPrompt::ChooseSaveFile(const wxString&, const wxString&, const wxString&, wxWindow*)
{
    return wxString();
}
