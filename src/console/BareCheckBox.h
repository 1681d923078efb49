#pragma once
// A check box without a caption, for grids of boxes whose rows and columns
// say what each box means. GTK hides the caption widget of a check box whose
// label is empty, and a window that scrolls moves every widget drawn on its
// own surface, hidden ones too, each with a toolkit complaint per scroll
// step. So the box sits on a small panel with a surface of its own: the
// scrolled window moves the panel as one visible widget and never reaches
// the hidden caption. The box's events go up through the panel to the
// windows above it as any control's do.
#include <wx/panel.h>

class wxCheckBox;

class BareCheckBox : public wxPanel {
public:
    // The box gets `id` and `name`; the panel takes an id of its own, so
    // that a search for `id` finds the box.
    BareCheckBox(wxWindow* parent, wxWindowID id, const wxString& name = "check");

    wxCheckBox* Box() const { return box_; }

private:
    wxCheckBox* box_;
};
