#pragma once
// The Setzer window: a small floating tool window that shows the current
// Setzer number in three large cells, readable from the organ bench. The
// toolbar's Setzer control writes each cell's text and colour; a click in the
// upper or lower half of a cell steps the number (+/-100, 10, 1) through the
// main frame's menu commands. The window never keeps the keyboard focus: it
// hands the focus and every key back to the console panel, so that the PC
// keyboard goes on playing the organ. Its geometry lives in the settings
// (SetzerFrmX/Y/W/H) between openings and runs.
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <functional>

class SetzerFrameCtrl;
class wxKeyEvent;

// The three cells of a control w pixels wide: cell width and left margin.
struct SetzerCells {
    int q;   // w / 3
    int off; // (w mod 3) / 2
    static SetzerCells ForWidth(int w) { return {w / 3, (w % 3) / 2}; }
    wxRect CellRect(int i, int h) const { return wxRect(off + i * q + 2, 5, q - 5, h - 5); }
};

// The step command a click at (x, y) of a control w x h sends: upper half
// plus, lower half minus; 0 left of the first cell.
int SetzerClickCommand(int x, int y, int w, int h);

// The point size that fits "G" into a control w x h: sizes 256, 252 .. 64,
// 60, 58 .. 32, 30, 29 .. 11 are tried in turn and the first whose extent
// (measured by `measure`) is below h - 10 high and w / 3 wide stays; 11 when
// none fits.
int FitSetzerFontSize(int w, int h, const std::function<wxSize(int points)>& measure);

class SetzerFrame : public wxFrame {
public:
    // Built at the stored geometry, not shown; becomes the open window.
    explicit SetzerFrame(wxWindow* parent);
    ~SetzerFrame() override;
    SetzerFrame(const SetzerFrame&) = delete;
    SetzerFrame& operator=(const SetzerFrame&) = delete;

    // Cell 0 left .. 2 right; redraws the window. An index above 2 is ignored.
    void SetDigit(unsigned index, const wxString& text, const wxColour& colour);
    wxString GetDigitText(unsigned index) const;
    wxColour GetDigitColour(unsigned index) const;
    SetzerFrameCtrl* GetCtrl() const { return ctrl_; }

    // Stores the geometry, stops being the open window and destroys itself
    // later; safe to call more than once.
    void CloseNow();

private:
    void OnSetFocus(wxFocusEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void StoreGeometry();

    SetzerFrameCtrl* ctrl_ = nullptr;
    bool closing_ = false;

    wxDECLARE_CLASS(SetzerFrame);
    wxDECLARE_EVENT_TABLE();
};

class SetzerFrameCtrl : public wxControl {
public:
    explicit SetzerFrameCtrl(wxWindow* parent);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    // Paints the cells into `dc` for a control w x h.
    void PaintCells(wxDC& dc, int w, int h) const;
    int GetFontSize() const { return fontSize_; }

    wxString texts[3];
    wxColour colours[3];

private:
    int fontSize_ = 0;
    wxFont font_;
    wxSize fittedFor_; // the size the font was last fitted to

    wxDECLARE_CLASS(SetzerFrameCtrl);
    wxDECLARE_EVENT_TABLE();
};

// The open window, or null.
SetzerFrame* GetSetzerFrame();
bool IsSetzerFrameOpen();
// Closes the open window, if any, storing its geometry.
void CloseSetzerFrame();
// The "Setzer panel" command: nothing without a Setzer control; closes the
// open window, else opens one (OrgSetzer::OpenFrame).
void ToggleSetzerFrame();

// Where the window sends the focus and the keys: the console panel. Tests
// put a window of their own here; null restores the console panel.
void SetSetzerFocusTarget(wxWindow* target);
wxWindow* GetSetzerFocusTarget();
