/*
 * Puts a caption-free check box inside its own small window, padded on every side by the
 * focus-ring margin and fitted to it.
 */
#include "console/BareCheckBox.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>

BareCheckBox::BareCheckBox(wxWindow* parent, wxWindowID id, const wxString& name)
{
    // The outer window takes a fresh id, which leaves `id` to the box alone.
    Create(parent, wxID_ANY);
    box_ = new wxCheckBox(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                          wxDefaultValidator, name);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box_, 0, wxALL, FocusRoom);
    SetSizerAndFit(sizer);
}
