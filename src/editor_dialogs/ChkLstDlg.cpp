/*
 * Builds a check-list dialog: a caption, then a scrolled panel with one unticked check box per
 * item, then OK and Cancel. Each box is pushed into `checks` as it is made, so `checks[i]` is item
 * i. Callers tick boxes and read them back by that index. With no items the panel is empty and
 * `count` is 0.
 */
#include "editor_dialogs/ChkLstDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_CLASS(ChkLstDlg, wxDialog);

ChkLstDlg::ChkLstDlg(wxWindow* parent, const wxArrayString& items, const wxString& title,
                     const wxString& text)
    : wxDialog(parent, wxID_ANY, title), count(static_cast<int>(items.size()))
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, 5);
    panel = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxVSCROLL | wxSUNKEN_BORDER);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    // Reserving first means the push_back calls below do not reallocate.
    checks.reserve(items.size());
    for (const wxString& item : items) {
        auto* box = new wxCheckBox(panel, ID_Check, item);
        box->SetValue(false);
        boxes->Add(box, 0, wxEXPAND | wxALL, 5);
        checks.push_back(box);
    }
    panel->SetSizer(boxes);
    // Each scroll unit moves ScrollStep pixels vertically; the 0 turns off horizontal scrolling.
    panel->SetScrollRate(0, ScrollStep);
    outer->Add(panel, 1, wxEXPAND | wxALL, 2);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(outer);
    // A long list scrolls inside the fixed height instead of growing the dialog.
    SetClientSize(std::max(GetClientSize().x, MinClientWidth), ClientHeight);
    CentreOnParent(wxBOTH);
}
