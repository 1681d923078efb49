#pragma once
// The editor's dialog for one choice out of a list, shown as a radio box in
// one column. A change reports the 0-based index of the chosen line (never
// its text) through the preview callback; when the dialog goes it reports
// the kept index: the one confirmed with OK, else the opening one.
//
// An opening index that names no line (a stored value the list does not
// offer) opens with no line chosen: the radio box then ends in one hidden
// line that holds the selection, and OK without a choice keeps the index.
#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxRadioBox;

class EnumDlg : public wxDialog {
public:
    enum { ID_RadioBox = 1001 };

    EnumDlg(wxWindow* parent, const wxArrayString& choices, int selection, const wxString& title,
            const wxString& text, const wxString& boxLabel);
    ~EnumDlg() override;

    // The kept 0-based selection: the opening one until OK takes the box's.
    int selection = 0;
    wxRadioBox* radioBox = nullptr;

    // The offered lines, without the hidden one.
    unsigned LineCount() const { return lineCount_; }

private:
    unsigned lineCount_ = 0;
    bool chosen_ = false; // the user picked a line since the dialog opened

    void OnRadioBox(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(EnumDlg);
};
