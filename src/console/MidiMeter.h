#pragma once
// The toolbar's 32 x 24 MIDI activity meter: one picture for the input side
// and one for the output side, each off, idle or blinking with traffic, with
// an error picture on the input side after an overrun or an active-sensing
// time-out and a warning picture after a burst the input had to buffer. Three
// picture styles ("Analog", "Digital", "LED"); a right click offers the MIDI
// monitor, the MIDI settings and the style.
#include "console/OrgMeter.h"

#include <wx/bitmap.h>

#include <atomic>
#include <cstdint>

class wxMenu;

// What the meter reads of the MIDI manager. The counters and flags are written
// by the MIDI threads; the meter only compares the counters and takes the
// flags with an exchange, so a flag set while the meter looks is never lost.
struct MidiActivity {
    int openInputs = 0;
    int openOutputs = 0;
    std::atomic<uint8_t>* inputCounter = nullptr;
    std::atomic<uint8_t>* outputCounter = nullptr;
    std::atomic<bool>* overrun = nullptr;
    std::atomic<bool>* timeout = nullptr;
    std::atomic<bool>* jam = nullptr;
};

class MidiMeter : public OrgMeterBase {
public:
    static constexpr int Width = 32;
    static constexpr int Height = 24;
    enum MenuId {
        MenuFirst = 1000,
        MenuAnalog = 1001,
        MenuDigital = 1002,
        MenuLed = 1003,
        MenuSetup = 1004,
        MenuLog = 1005,
        MenuLast = 1006,
    };

    MidiMeter(wxWindow* parent, int id);

    // Styles above 2 count as 2; stores the setting `MidiMeterType`.
    void SetStyle(int s);
    int GetStyle() const { return style; }
    // Reads the program's MIDI manager (off pictures without one).
    void Tick() override;
    // One evaluation over `midi` (null: no manager).
    void Evaluate(const MidiActivity* midi);

    // The right-click menu, the current style checked; the caller owns it.
    wxMenu* BuildMenu() const;
    void Draw(wxDC& dc);
    void SetFocus() override {}

    const wxBitmap* shownIn = nullptr;
    const wxBitmap* shownOut = nullptr;
    const wxBitmap* inOff = nullptr;
    const wxBitmap* inError = nullptr;
    const wxBitmap* inIdle = nullptr;
    const wxBitmap* inActive = nullptr;
    const wxBitmap* inWarning = nullptr;
    const wxBitmap* outOff = nullptr;
    const wxBitmap* outIdle = nullptr;
    const wxBitmap* outActive = nullptr;
    int inTimeMs = 0;
    int outTimeMs = 0;
    uint8_t lastInCount = 0;
    uint8_t lastOutCount = 0;

private:
    void OnPaint(wxPaintEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);

    uint8_t style = 0;

    wxDECLARE_EVENT_TABLE();
};

// The pictures of the three styles (our own artwork).
namespace midi_meter_images {
enum Picture {
    // Analog sockets.
    SocketGrey,
    SocketRed,
    SocketGreen,
    SocketWhite,
    SocketYellow,
    SocketCyan,
    SocketWhite2,
    // Digital boxes.
    InGrey,
    InRed,
    InBlue,
    InLightYellow,
    InOlive,
    OutGrey,
    OutGreen,
    OutCyan,
    // LED lamps.
    LampGrey,
    LampRed,
    LampWhite,
    LampGreen,
    LampOrange,
    LampBlue,
    // Captions and the LED panel.
    CaptionIn,
    CaptionOut,
    LedPanel,
    PictureCount
};
const wxBitmap& Get(Picture which);
} // namespace midi_meter_images
