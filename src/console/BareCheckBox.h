#pragma once
// A check box without a caption, for grids of boxes whose rows and columns
// say what each box means. GTK hides the caption widget of a check box whose
// label is empty, and a window that scrolls moves every widget drawn on its
// own surface, hidden ones too, each with a toolkit complaint per scroll
// step. So the box sits on a small window with a surface of its own: the
// scrolled window moves that window as one visible widget and never reaches
// the hidden caption. The box's events go up through it to the windows above
// as any control's do, and a scrolled window brings the box into view when it
// takes the focus (a panel around it would keep its area from doing so).
#include <wx/window.h>

class wxCheckBox;

class BareCheckBox : public wxWindow {
public:
    // The box gets `id` and `name`; the window around it takes an id of its
    // own, so that a search for `id` finds the box.
    BareCheckBox(wxWindow* parent, wxWindowID id, const wxString& name = "check");

    wxCheckBox* Box() const { return box_; }
    // The focus goes to the box, never to the window around it.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    wxCheckBox* box_;
};
