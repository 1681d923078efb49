#pragma once
// A check box without a caption, for grids of boxes whose rows and columns
// say what each box means. GTK hides the caption widget of a check box whose
// label is empty, and a window that scrolls moves every widget drawn on its
// own surface, hidden ones too, each with a toolkit complaint per scroll
// step. So the box sits on a small window with a surface of its own: the
// scrolled window moves that window as one visible widget and never reaches
// the hidden caption. The box's events go up through it to the windows above
// as any control's do; the Tab key goes into it and on, as through a panel.
// It is no panel, though: a scrolled window does not bring a panel of its own
// into view when the box in it takes the focus.
// Without a caption GTK draws the focus of the box around the box itself,
// just outside it: the window leaves room for that ring, which it would
// otherwise cut off, and the box shows that it has the focus as a captioned
// one does.
#include <wx/containr.h>
#include <wx/window.h>

class wxCheckBox;

class BareCheckBox : public wxNavigationEnabled<wxWindow> {
public:
    // The box gets `id` and `name`; the window around it takes an id of its
    // own, so that a search for `id` finds the box.
    BareCheckBox(wxWindow* parent, wxWindowID id, const wxString& name = "check");

    wxCheckBox* Box() const { return box_; }

private:
    // Pixels around the box for the theme's focus ring.
    static constexpr int FocusRoom = 2;

    wxCheckBox* box_ = nullptr;
};
