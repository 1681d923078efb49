/*
 * Builds a fitted modal question dialog by stacking the wrapped, centred question, a rule, the
 * check box and the standard OK and Cancel buttons in one vertical sizer. After ShowModal returns,
 * the caller reads the box through IsTicked.
 */
#include "app/CheckQuestionDlg.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

CheckQuestionDlg::CheckQuestionDlg(wxWindow* parent, const wxString& question,
                                   const wxString& caption, const wxString& checkLabel)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* text = new wxStaticText(this, wxID_ANY, question, wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE, "staticText");
    text->Wrap(WrapWidth);
    sizer->Add(text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    auto* line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                  "staticLine");
    sizer->Add(line, 0, wxALL, 5);

    check_ = new wxCheckBox(this, wxID_ANY, checkLabel, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "check");
    sizer->Add(check_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The standard buttons carry wxID_OK and wxID_CANCEL, so ShowModal returns one of those two
    // ids.
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL, 5);

    SetSizerAndFit(sizer);
}

bool CheckQuestionDlg::IsTicked() const
{
    // check_ is created in the constructor, so it is valid for the dialog's whole life.
    return check_->GetValue();
}
