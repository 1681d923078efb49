#pragma once
// The editor's dialog for any subset of a list: one check box per item on a
// scrolled panel of a fixed 400-pixel height. It takes no part in the live
// preview: the caller ticks the current members before ShowModal, reads the
// ticks back in item order after wxID_OK and changes the model itself.
#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <vector>

class wxCheckBox;
class wxScrolledWindow;

class ChkLstDlg : public wxDialog {
public:
    enum { ID_Check = 1001 };
    static constexpr int MinClientWidth = 300;
    static constexpr int ClientHeight = 400;
    static constexpr int ScrollStep = 20;

    ChkLstDlg(wxWindow* parent, const wxArrayString& items, const wxString& title,
              const wxString& text);

    int count = 0;
    // One per item, in item order; the boxes are the panel's children.
    std::vector<wxCheckBox*> checks;
    wxScrolledWindow* panel = nullptr;

private:
    wxDECLARE_CLASS(ChkLstDlg);
};
