#pragma once
// The editor's dialog for one choice out of a list, shown as a radio box in
// one column. A change reports the 0-based index of the chosen line (never
// its text) through the preview callback; when the dialog goes it reports
// the kept index: the one confirmed with OK, else the opening one.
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

private:
    void OnRadioBox(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(EnumDlg);
};
