#pragma once
// The toolbar's small owner-drawn meters. OrgMeterBase holds what they share:
// the list of live meters, the one 50 ms timer that ticks them (auto-repeat of
// held buttons, blinking, count-downs) and the two-button column. OrgMeter is
// the crescendo (kind 0), enclosure (kind 1) and volume (kind 2) meter, which
// shows a value with a pointer and steps or reverses it when clicked.
#include <wx/control.h>
#include <wx/timer.h>

class wxDC;

class OrgMeterBase : public wxControl {
public:
    static constexpr int TickMs = 50;
    // A held button repeats on this tick after the press, then every 2nd.
    static constexpr int FirstRepeatTicks = 7;

    OrgMeterBase(wxWindow* parent, int id, const wxSize& size);
    ~OrgMeterBase() override;
    OrgMeterBase(const OrgMeterBase&) = delete;
    OrgMeterBase& operator=(const OrgMeterBase&) = delete;

    // Called by the meter timer every TickMs.
    virtual void Tick() {}

    // The meters alive now, newest first; the timer walks this list.
    static OrgMeterBase* First();
    OrgMeterBase* Next() const { return next; }
    // The shared timer, or null while no meter exists.
    static wxTimer* Timer();
    // Ticks every live meter once (what the timer does).
    static void TickAll();

    int buttonX = 0;
    int mouseX = 0;
    int mouseY = 0;
    int repeatTicks = 0;
    int pressedButton = 0; // +1 upper, -1 lower, 0 none
    const wxBitmap* upImage = nullptr;
    const wxBitmap* downImage = nullptr;
    const wxBitmap* upPressedImage = nullptr;
    const wxBitmap* downPressedImage = nullptr;

protected:
    // A press at (x, y): true when it hit a button (the caller makes one step).
    bool ButtonsPress(int x, int y);
    // One timer tick of the held button: the direction of a due repeat step,
    // else 0.
    int ButtonsTick();
    void ButtonsRelease();
    // Mouse moved to (x, y) while the meter saw it.
    void ButtonsMotion(int x, int y);
    void DrawButtons(wxDC& dc) const;
    void RefreshButtons();
    bool OnUpperButton(int x, int y) const;
    bool OnLowerButton(int x, int y) const;
    // The held button is shown pressed.
    bool HeldLooksPressed() const;

private:
    OrgMeterBase* next = nullptr;
};

class OrgMeter : public OrgMeterBase {
public:
    enum Kind { Crescendo = 0, Enclosure = 1, Volume = 2 };
    static constexpr int Width = 80;
    static constexpr int Height = 24;
    // Top row of the two digits' pictures: their figures (rows 1 to 7 of the
    // picture) stand clear above the scale's line and ticks (rows 6 to 10 at
    // the ends, 8 to 10 between).
    static constexpr int DigitsTop = 0;
    // Ticks the volume number stays after the last change (2 s).
    static constexpr int VolumeShownTicks = 40;

    OrgMeter(wxWindow* parent, int id, int kind);

    void SetValue(int v);
    void SetValue2(int v);
    // Maps a MIDI value 0..127 onto the range (reversed when inverted).
    void SetFromMidi(int m);
    void SetAlternate(bool alternate);
    void SetInverted(bool inverted);
    void SetMaximum(int m);
    void SetLabel(const wxString& text) override;
    // Sets the loaded organ's main volume (0..500) and shows it for a while.
    void SetVolume(int v);
    // Never takes the keyboard focus.
    void SetFocus() override {}
    void Tick() override;

    int GetValue() const { return value; }
    int GetValue2() const { return value2; }
    int GetMinimum() const { return minimum; }
    int GetMaximum() const { return maximum; }
    bool IsInverted() const { return inverted; }
    bool IsAlternate() const { return alternate; }
    int GetKind() const { return kind; }
    int GetShowVolumeTicks() const { return showVolumeTicks; }

    // Draws the meter as its paint handler does, into any device context.
    void Draw(wxDC& dc);

    // The mouse, as its handlers take it (also for tests).
    void LeftDown(int x, int y);
    void LeftUp();
    void LeftDClick(int x, int y);
    void Motion(int x, int y);

private:
    void CrescendoStep();
    void VolumeStep(int d);
    void Repaint(bool erase = false);
    // Stores a shown field and repaints, only when it changes.
    template <typename T> void Change(T& field, T v)
    {
        if (field == v)
            return;
        field = v;
        Repaint();
    }

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    int value = 0;
    int value2 = 0;
    int minimum = 0;
    int maximum = 32;
    wxString label;
    int kind = 0;
    bool alternate = false;
    bool inverted = false;
    bool hover = false;
    bool pressed = false;
    bool stepUp = false;
    int stepTicks = 0;
    int pressX = 0;
    int pressY = 0;
    int showVolumeTicks = 0;
    int stepCount = 0;

    wxDECLARE_EVENT_TABLE();
};
