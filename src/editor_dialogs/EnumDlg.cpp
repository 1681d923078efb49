#include "editor_dialogs/EnumDlg.h"

#include "editor/PreviewCallback.h"

#include <wx/button.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(EnumDlg, wxDialog);

EnumDlg::EnumDlg(wxWindow* parent, const wxArrayString& choices, int selection_,
                 const wxString& title, const wxString& text, const wxString& boxLabel)
    : wxDialog(parent, wxID_ANY, title), selection(selection_)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, 5);
    radioBox = new wxRadioBox(this, ID_RadioBox, boxLabel, wxDefaultPosition, wxDefaultSize,
                              choices, 1, wxRA_SPECIFY_COLS);
    outer->Add(radioBox, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);
    // A kept selection that names no line is still reported back as it came.
    if (selection_ >= 0 && static_cast<unsigned>(selection_) < radioBox->GetCount())
        radioBox->SetSelection(selection_);

    radioBox->Bind(wxEVT_RADIOBOX, &EnumDlg::OnRadioBox, this);
    Bind(wxEVT_BUTTON, &EnumDlg::OnOK, this, wxID_OK);
}

EnumDlg::~EnumDlg()
{
    ReportPreview(selection);
}

void EnumDlg::OnRadioBox(wxCommandEvent&)
{
    ReportPreview(radioBox->GetSelection());
}

void EnumDlg::OnOK(wxCommandEvent& event)
{
    if (radioBox->GetCount() > 0)
        selection = radioBox->GetSelection();
    event.Skip();
}
