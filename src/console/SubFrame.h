#pragma once
// The part windows of the divided view: the left stop jamb (part 1), the
// centre with the keyboards (part 2) and the right stop jamb (part 3), each a
// small top-level frame of the main frame that shows its slice of the main
// console panel's picture and hands every mouse and key event to that panel.
// The main panel owns the set (PelmorPanel::SubFrames / SubPanels) and
// creates, places and destroys them.
#include <wx/frame.h>
#include <wx/panel.h>

class wxDC;

class SubPanel;

class SubFrame : public wxFrame {
public:
    SubFrame(wxWindow* mainFrame, const wxPoint& position);
    // Clears the main panel's entries that still refer to this frame.
    ~SubFrame() override;

    SubPanel* Panel = nullptr; // set by the SubPanel constructor

private:
    void OnClose(wxCloseEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKey(wxKeyEvent& event);
};

class SubPanel : public wxPanel {
public:
    // `part`: 1 left jamb, 2 centre, 3 right jamb.
    SubPanel(SubFrame* frame, int part);

    // Sizes the panel and its frame's client area to the part; the centre
    // frame of an organ without a centre panel destroys itself instead.
    void FitToPart();
    int GetPart() const { return part_; }
    // Draws the part: its slice of the console picture, or without one the
    // idle picture.
    void PaintTo(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);

    SubFrame* frame_;
    int part_;
};
