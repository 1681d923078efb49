/*
 * Lays out the help text, then a line with the prompt and the spin, then OK and Cancel. Spin
 * changes go straight to the preview, OnOK copies the spin into `value`, and the destructor
 * reports `value` last.
 */
#include "editor_dialogs/NumDlg.h"

#include "editor/PreviewCallback.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(NumDlg, wxDialog);

NumDlg::NumDlg(wxWindow* parent, const wxString& help, const wxString& prompt,
               const wxString& title, int value_, int min, int max)
    : wxDialog(parent, wxID_ANY, title), value(value_)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(this, wxID_ANY, help), 0, wxALL, 5);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(this, wxID_ANY, prompt), 0, wxALL, 5);
    spin = new wxSpinCtrl(this, ID_Spin, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxSP_ARROW_KEYS, min, max, value_);
    line->Add(spin, 0, wxALL, 5);
    outer->Add(line, 0, wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);

    spin->Bind(wxEVT_SPINCTRL, &NumDlg::OnSpin, this);
    // Bound only to wxID_OK, so after Cancel or closing the window, `value` still holds the
    // opening number.
    Bind(wxEVT_BUTTON, &NumDlg::OnOK, this, wxID_OK);
}

NumDlg::~NumDlg()
{
    ReportPreview(value);
}

void NumDlg::OnSpin(wxSpinEvent&)
{
    ReportPreview(spin->GetValue());
}

void NumDlg::OnOK(wxCommandEvent& event)
{
    value = spin->GetValue();
    // The dialog's own OK handling (validate, transfer, end) follows.
    event.Skip();
}
