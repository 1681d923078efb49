#pragma once
// The editor's dialog for one whole number in a range. Every step of the spin
// control is reported at once through the preview callback, so the console
// shows the value while the dialog is open; when the dialog goes it reports
// the value it keeps: the one confirmed with OK, else the one it opened with
// (kept exactly, even outside the range), which puts a cancelled edit back.
#include <wx/dialog.h>

class wxSpinCtrl;
class wxSpinEvent;

class NumDlg : public wxDialog {
public:
    enum { ID_Spin = 1001 };

    NumDlg(wxWindow* parent, const wxString& help, const wxString& prompt, const wxString& title,
           int value, int min, int max);
    ~NumDlg() override;

    // The kept value: the opening one until OK takes the spin's.
    int value = 0;
    wxSpinCtrl* spin = nullptr;

private:
    void OnSpin(wxSpinEvent& event);
    void OnOK(wxCommandEvent& event);

    wxDECLARE_CLASS(NumDlg);
};
