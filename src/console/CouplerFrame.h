#pragma once
// The "Couplers" window: one toggle button per coupler of every manual, kept
// in step with the organ. Opened from the main menu; one window at a time.
#include <wx/frame.h>

#include <array>
#include <vector>

class OrgCoupler;
class wxFlexGridSizer;
class wxScrolledWindow;
class wxToggleButton;

class CouplerFrame : public wxFrame {
public:
    static constexpr int MinWidth = 500;
    static constexpr int MinHeight = 100;
    static constexpr int FirstButtonId = 100;
    static constexpr int LastButtonId = 899;

    // Builds the window for the loaded organ (empty without one), at the
    // stored place and size; does not show it.
    explicit CouplerFrame(wxWindow* parent);
    ~CouplerFrame() override;

    // Rebuilds every row from the organ.
    void UpdateAll();
    // Sets the buttons of manual `manual`'s row from its couplers' on bits,
    // raising no toggle event.
    void UpdateManual(int manual);

    // The button of manual `manual`'s row at `index`, or null.
    wxToggleButton* GetButton(int manual, int index) const;
    // The coupler the button with `id` operates, or null.
    OrgCoupler* GetCoupler(int id) const;

    // The button id of a place in a row.
    static int ButtonId(int manual, int index) { return FirstButtonId + manual * 100 + index; }

private:
    // One button and the coupler it was built for: every handler uses this
    // coupler, so a button always operates what it shows.
    struct Button {
        wxToggleButton* window = nullptr;
        OrgCoupler* coupler = nullptr;
    };

    void BuildContent();
    void ClearContent();
    // Makes the client area as large as the rows, as far as the screen allows.
    void GrowToContent();
    // Position and size to the settings.
    void StoreGeometry();
    // Stores the geometry, lets go of the window for everyone and has the
    // framework delete it: the menu command and every close (the close box,
    // the window manager) end here.
    void CloseWindow();
    const Button* FindButton(int id) const;

    void OnToggle(wxCommandEvent& event);
    void OnButtonRightDown(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnClose(wxCloseEvent& event);

    std::array<std::vector<Button>, 7> rows_;
    wxScrolledWindow* panel_ = nullptr;
    wxFlexGridSizer* grid_ = nullptr;

    friend void ShowCouplerFrame(wxWindow* parent);
    wxDECLARE_EVENT_TABLE();
};

// The main menu's "Coupler settings" command: opens the window on `parent`
// when none is open, else closes the open one (storing its place and size).
void ShowCouplerFrame(wxWindow* parent);
// The open window, or null.
CouplerFrame* GetCouplerFrame();
// What the organ model and the loaders call: nothing while no window is open.
void UpdateCouplerFrameManual(int manual);
void UpdateCouplerFrameAll();
