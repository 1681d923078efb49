#pragma once
// The 34-pixel strip across the top of the console panel: image buttons that
// run the main menu's commands (lit while their menu item is ticked), the
// Setzer number control, the frame's meters and the enclosure meters of the
// loaded organ. A tab under its right end pins it or lets it fold away to a
// 4-pixel edge, from which it slides back while the mouse is over it. The
// same strip is the program's status and progress line for long work.
//
// One toolbar and one pin tab exist; they are reached through GetToolbar()
// and GetToolbarLocker(). Everything here runs on the GUI thread.
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>

class OrgSetzer;
class wxDC;
class wxKeyEvent;

class OrgToolbar : public wxPanel {
public:
    static constexpr int Height = 34;
    static constexpr int ButtonSize = 28;
    // Folding hides this much of the strip, leaving a 4-pixel edge.
    static constexpr int FoldPixels = 30;
    static constexpr int SlideMs = 10;
    static constexpr int HideDelayTicks = 30;
    // A run that ends sooner than this shows nothing.
    static constexpr int ProgressDelayMs = 50;

    // The `TBControls` bits of the controls the frame owns.
    enum ControlBit {
        BitSetzer = 8,
        BitFineTune = 9,
        BitTranspose = 10,
        BitVolume = 11,
        BitMidi = 12,
        BitCrescendo = 13,
    };

    explicit OrgToolbar(wxWindow* parent);
    ~OrgToolbar() override;

    // Builds the row from the `TBControls` setting; once per run, after the
    // frame made its meters.
    void CreateButtons();
    // Places `control` at nextX, centred in the strip's height, and moves on.
    void AddControl(wxWindow* control);
    // The strip as wide as the frame's client area; the tab under its end.
    void FitToFrame();
    // Divided view only: the frame shows just the strip and cannot be resized.
    void FitFrameToToolbar();
    // One step of the slide toward where the strip belongs, without the hide
    // delay's count-down; true when it moved (or would move) or armed the
    // delay. With queryOnly nothing changes.
    bool SlideStep(bool queryOnly);
    // What the 10 ms slide timer runs.
    void SlideTick();
    // The pin tab's click: pins or folds the strip and resizes the frame.
    void TogglePinned();

    // The status and progress line.
    void SetStatusText(const wxString& text);
    void SetProgress(int percent);
    void SetProgressStyle(int style);
    void ShowChildren(bool show);
    // A run's bar and text are on show (instead of the controls).
    bool IsStatusShown() const { return !childrenShown && progress >= 0; }

    // The frame's MIDI activity meter, which has no id of its own.
    void SetMidiMeter(wxWindow* meter) { midiMeter = meter; }
    OrgSetzer* GetSetzerControl() const { return setzer; }

    // Draws the strip as the paint handler does, at the window's size.
    void Draw(wxDC& dc);
    // Never takes the keyboard focus.
    void SetFocus() override {}

    int nextX = 3;
    int fixedEndX = 3;
    bool pinned = true;
    bool hoverToolbar = false;
    bool hoverLocker = false;
    bool childrenShown = true;
    wxTimer slideTimer;
    int slideDelay = 0; // -1: the hide delay is still to be armed
    int separatorX[10] = {};
    wxString statusText;
    int progress = -1;
    int64_t progressDeadline = 0; // on the program's clock; 0 none
    int progressStyle = 0;
    wxBitmap background;

private:
    // Where the slide goes now: +1 down, -1 up, 2 the hide delay is to be
    // armed, 0 the strip is where it belongs.
    int SlideDirection() const;
    void ApplySlide(int direction);
    // Once a run is 50 ms old: hides the controls; then one slide step and
    // a synchronous repaint.
    void ShowRunWhenDue();
    void DrawBackground();
    void StartSlideTimer();
    // The keys typed into `window` and the windows in it go to the console,
    // as the strip's own do: each of its controls can hold the keyboard.
    void HandKeysToConsole(wxWindow& window);

    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnSlideTimer(wxTimerEvent& event);

    OrgSetzer* setzer = nullptr;
    wxWindow* midiMeter = nullptr;

    wxDECLARE_CLASS(OrgToolbar);
    wxDECLARE_EVENT_TABLE();
};

// One image button of the strip; a click runs the main menu command with the
// button's id.
class TBButton : public wxControl {
public:
    TBButton(int id, const wxImage& picture);
    // Enables or disables, then takes the lit state from the frame's check
    // mark for the same command (check and radio items only).
    bool Enable(bool enable = true) override;

    // Draws the face and the picture as the paint handler does.
    void Draw(wxDC& dc);

    // The mouse, as the handlers take it.
    void MouseEnter(bool leftDown);
    void MouseLeave();
    void LeftDown();
    void LeftUp();

    bool IsLit() const { return lit; }
    const wxImage& GetImage() const { return image; }

    wxImage image;
    bool hover = false;
    bool pressed = false;
    bool lit = false;

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// The 20 x 10 tab under the strip's right end that pins or folds it.
class TBLockerPanel : public wxPanel {
public:
    static constexpr int Width = 20;
    static constexpr int Height = 10;

    explicit TBLockerPanel(wxWindow* parent);
    ~TBLockerPanel() override;
    void Draw(wxDC& dc);

private:
    void OnEraseBackground(wxEraseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    wxDECLARE_CLASS(TBLockerPanel);
    wxDECLARE_EVENT_TABLE();
};

// The one toolbar and pin tab, or null.
OrgToolbar* GetToolbar();
TBLockerPanel* GetToolbarLocker();

// The button pictures (our own artwork) by command id, and the two tab
// pictures (15 x 6).
wxImage ToolbarButtonPicture(int id);
wxImage ToolbarTabPicture(bool pinned);
