#pragma once
// The steps of the crescendo at which one drawstop is drawn: a column per
// step, a start button above an on/off box. A box sets one step; a start
// button sets the usual pattern, off below it and on from it to the last
// step. Each changed step is reported through the preview callback as
// (step, on); the dialog reports nothing when it goes: its caller puts a
// cancelled mask back. Where the display is narrower than all the steps,
// they scroll sideways under a bar that is always shown, and the mouse
// wheel, either way it turns, scrolls them too. GUI thread only.
#include <wx/dialog.h>

#include <vector>

class wxCheckBox;
class wxCommandEvent;
class wxMouseEvent;
class wxScrollBar;
class wxScrolledWindow;
class wxToggleButton;

class CrescendoDlg : public wxDialog {
public:
    // Box of step i: 1001 + i; start button of step i: 1101 + i.
    enum { ID_FirstCheck = 1001, ID_FirstStart = 1101, MaxSteps = 100 };
    // Pixels of one scroll unit of the steps.
    static constexpr int ScrollUnit = 10;

    CrescendoDlg(wxWindow* parent, const wxString& title, int steps);

    // Sets the box of `step` without a report; other steps are ignored. The
    // start buttons are left as they are.
    void SetStepCheck(int step, bool on);
    // Presses the buttons from the start of the set steps on, when they form
    // one run that reaches the last step; releases them all otherwise.
    void UpdateStartButtons();

private:
    void OnStepCheck(wxCommandEvent& event);
    void OnStartButton(wxCommandEvent& event);
    void OnWheel(wxMouseEvent& event);
    // Shows the steps from scroll unit `x` on and the bar where they are.
    void ScrollStepsTo(int x);

    int steps = 0;
    std::vector<wxCheckBox*> checks;
    std::vector<wxToggleButton*> starts;
    wxScrolledWindow* area = nullptr;
    // Only where the steps do not all fit.
    wxScrollBar* bar = nullptr;
    // What the wheel turned short of a whole notch (touchpads turn it in
    // small parts).
    int wheelRest = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CrescendoDlg);
    wxDECLARE_EVENT_TABLE();
    CrescendoDlg() = default;
};
