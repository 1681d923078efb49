#pragma once
// The small modal dialog behind OrgPrompt::AskWithCheckBox: a centred question
// wrapped at 200 pixels, a line, a check box and the OK and Cancel buttons.
#include <wx/dialog.h>

class wxCheckBox;

class CheckQuestionDlg : public wxDialog {
public:
    // Width in pixels at which the question wraps; the dialog grows in height.
    static constexpr int WrapWidth = 200;

    CheckQuestionDlg(wxWindow* parent, const wxString& question, const wxString& caption,
                     const wxString& checkLabel);

    bool IsTicked() const;

private:
    wxCheckBox* check_ = nullptr;
};
