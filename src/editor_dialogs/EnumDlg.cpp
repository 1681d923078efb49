/*
 * Builds the one-column radio box for a list choice and keeps `selection` in step with it. The
 * constructor opens the box on the given line, or on an extra hidden one. OnRadioBox reports each
 * offered line the user picks, OnOK copies the box's line into `selection`, and the destructor
 * reports whatever `selection` then holds.
 */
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
    lineCount_ = static_cast<unsigned>(choices.size());
    // With 3 lines, indexes 0 to 2 are lines; -1 or 5 are not, and they get the hidden line at
    // position 3.
    const bool onALine = selection_ >= 0 && static_cast<unsigned>(selection_) < lineCount_;
    // A radio box always has one button on; without a line to open on, that
    // is a hidden one, so no offered line looks chosen.
    wxArrayString lines = choices;
    if (!onALine)
        lines.Add(wxString());
    radioBox = new wxRadioBox(this, ID_RadioBox, boxLabel, wxDefaultPosition, wxDefaultSize, lines,
                              1, wxRA_SPECIFY_COLS);
    if (!onALine)
        radioBox->Show(lineCount_, false);
    outer->Add(radioBox, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);
    // The kept selection is reported back as it came, line or not.
    radioBox->SetSelection(onALine ? selection_ : static_cast<int>(lineCount_));

    radioBox->Bind(wxEVT_RADIOBOX, &EnumDlg::OnRadioBox, this);
    Bind(wxEVT_BUTTON, &EnumDlg::OnOK, this, wxID_OK);
}

EnumDlg::~EnumDlg()
{
    // After Cancel, OnOK has not run, so this puts the preview back to the opening index.
    ReportPreview(selection);
}

void EnumDlg::OnRadioBox(wxCommandEvent&)
{
    const int line = radioBox->GetSelection();
    // Neither the hidden line nor an empty selection is reported, and neither sets chosen_.
    if (line < 0 || static_cast<unsigned>(line) >= lineCount_)
        return;
    chosen_ = true;
    ReportPreview(line);
}

void EnumDlg::OnOK(wxCommandEvent& event)
{
    const int line = radioBox->GetSelection();
    const bool opened = selection >= 0 && static_cast<unsigned>(selection) < lineCount_;
    if ((opened || chosen_) && line >= 0 && static_cast<unsigned>(line) < lineCount_)
        selection = line;
    // Skip lets the standard OK handling end the dialog once `selection` is stored.
    event.Skip();
}
