#include "foundation/OrgPrompt.h"

#include "foundation/CheckQuestionDlg.h"
#include "foundation/OrgGlobals.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

class WxPrompt final : public OrgPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        return wxMessageBox(message, caption, style, parent);
    }

    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel, wxWindow* parent) override
    {
        CheckQuestionDlg dialog(parent, question, caption, checkLabel);
        OrgCheckedAnswer answer;
        answer.button = dialog.ShowModal() == wxID_OK ? wxOK : wxCANCEL;
        answer.ticked = dialog.IsTicked();
        return answer;
    }

    wxString ChooseOpenFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent) override
    {
        return wxFileSelector(title, folder, wxString(), wxString(), wildcard,
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
    }

    wxString ChooseSaveFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent) override
    {
        return wxFileSelector(title, folder, wxString(), wxString(), wildcard,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent);
    }
};

WxPrompt realPrompt;
OrgPrompt* currentPrompt = nullptr;

const OrgResetHook resetPrompt([] { currentPrompt = nullptr; });

} // namespace

wxString OrgPrompt::ChooseOpenFile(const wxString&, const wxString&, const wxString&, wxWindow*)
{
    return wxString();
}

OrgPrompt& GetPrompt()
{
    return currentPrompt ? *currentPrompt : realPrompt;
}

void SetPrompt(OrgPrompt* prompt)
{
    currentPrompt = prompt;
}

wxString OrgPrompt::ChooseSaveFile(const wxString&, const wxString&, const wxString&, wxWindow*)
{
    return wxString();
}
