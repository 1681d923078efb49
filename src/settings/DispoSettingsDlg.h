#pragma once
// The list of remembered dispositions: each a file and the MIDI event that
// opens it from the console's hardware. Edited on the dialog's list; only OK
// writes it to the settings store.
#include <wx/dialog.h>

class wxButton;
class wxListCtrl;
class wxListEvent;

class DispoSettingsDlg : public wxDialog {
public:
    explicit DispoSettingsDlg(wxWindow* parent);

    // Shows the dialog modally; true when it was closed with OK.
    bool RunModal();

    wxListCtrl* list = nullptr;
    wxButton* properties = nullptr;
    wxButton* add = nullptr;
    wxButton* remove = nullptr;

private:
    // Sets cells 1..3 of `row` from its event word.
    void FillRow(int row);
    void FitColumns(int first);
    long SelectedRow() const;

    void OnOK(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);

    // The number of entries stored when the dialog opened.
    int initialCount = 0;

    wxDECLARE_EVENT_TABLE();
};
