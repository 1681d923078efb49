/*
 * A spin control with an up and a down image button that shows and sets either the transposition
 * in semitones or, when built with a non-zero `fine`, the fine tuning (from -200 to 200). Mouse
 * handlers pass into LeftDown, LeftDClick, LeftUp and RightDown, and every change goes through
 * SetValue. That call passes the value on to the sound, MIDI and settings, or to the frame for
 * fine tuning. Update is for changes that come from outside, and Tick drives button auto-repeat
 * and the auto-tune run.
 */
#include "console/OrgTransMeter.h"

#include "console/FrameDialogs.h"
#include "model/OrgFrameLink.h"
#include "audio/AutoTuneInput.h"
#include "console/OrgMeterImages.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "sound/OrgSound.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/intl.h>

#include <algorithm>
#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

// The vertical resolution at which the toolkit turns the parent's points into
// pixels. GTK draws text at the desktop's font resolution, which wxDisplay's
// answer does not follow: it stays at 96 dpi on a desktop set to 144.
int ScreenDpi(wxWindow* parent)
{
#ifdef __WXGTK__
    // GDK is loaded with the toolkit; its resolution is -1 where unset.
    using DefaultScreen = void* (*)();
    using Resolution = double (*)(void*);
    // Looked up once at run time, so the program needs no link to GDK; where GDK is absent both
    // stay null.
    static const auto screen =
        reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
    static const auto resolution =
        reinterpret_cast<Resolution>(dlsym(RTLD_DEFAULT, "gdk_screen_get_resolution"));
    if (screen != nullptr && resolution != nullptr) {
        if (void* s = screen()) {
            const double dpi = resolution(s);
            if (dpi > 0)
                return static_cast<int>(dpi + 0.5);
        }
    }
#endif
    // Fallback: the display under the window, or the first display if the window is on none.
    const int display = wxDisplay::GetFromWindow(parent);
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetPPI().y;
}

// The field's font: 16 pixels high on any screen (12 points at 96 dpi).
wxFont MeterFont(wxWindow* parent)
{
    wxFont font = parent->GetFont();
    // 1152 is 16 pixels × 72: at 96 dpi this gives 12 points, and at 144 dpi 8 points, both 16
    // pixels; the max guards against a zero or negative answer.
    font.SetPointSize(1152 / std::max(ScreenDpi(parent), 1));
    return font;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(OrgTransMeter, OrgMeterBase)
    EVT_PAINT(OrgTransMeter::OnPaint)
    EVT_LEFT_DOWN(OrgTransMeter::OnLeftDown)
    EVT_LEFT_DCLICK(OrgTransMeter::OnLeftDClick)
    EVT_LEFT_UP(OrgTransMeter::OnLeftUp)
    EVT_RIGHT_DOWN(OrgTransMeter::OnRightDown)
wxEND_EVENT_TABLE()
    // clang-format on

    OrgTransMeter::OrgTransMeter(wxWindow* parent, int id, int fine_)
    : OrgMeterBase(parent, id, wxDefaultSize), fine(fine_)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const wxFont font = MeterFont(parent);
    SetFont(font);
    int tw = 0;
    // The field is as wide as its widest text in this font; the 14 extra pixels hold the 10-pixel
    // button column right of buttonX.
    GetTextExtent(fine != 0 ? " +200 " : "+C#+", &tw, nullptr, nullptr, nullptr, &font);
    const wxSize size(tw + 14, 24);
    SetMinSize(size);
    SetMaxSize(size);
    SetSize(size);
    buttonX = tw;
    const meter_images::ImageSet& images = meter_images::Images();
    if (fine != 0) {
        minimum = -200;
        maximum = 200;
        upImage = &images.buttons[meter_images::PlusRaised];
        upPressedImage = &images.buttons[meter_images::PlusPressed];
        downImage = &images.buttons[meter_images::MinusRaised];
        downPressedImage = &images.buttons[meter_images::MinusPressed];
    } else {
        upImage = &images.buttons[meter_images::SharpRaised];
        upPressedImage = &images.buttons[meter_images::SharpPressed];
        downImage = &images.buttons[meter_images::FlatRaised];
        downPressedImage = &images.buttons[meter_images::FlatPressed];
    }
}

OrgTransMeter::~OrgTransMeter()
{
    // A run cut short must not leave the stop drawn and the key held.
    if (tuneState == TuneListening)
        EndSounding();
}

void OrgTransMeter::SetValue(int v)
{
    // Everything below uses the clamped value, so an out-of-range request is stored at the nearest
    // limit.
    value = std::clamp(v, minimum, maximum);
    Refresh(true);
    if (fine != 0) {
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetFineTune(value);
        return;
    }
    if (theSound != nullptr) {
        theSound->transpose.store(value);
        if (theSound->organSounding.load())
            theSound->RestartSound();
    }
    const int channel = g_orgConfig != nullptr ? g_orgConfig->GetTransposeChannel() : 0;
    // Controller 1 on the configured channel carries the transposition offset by 64: channel 3 and
    // -2 send status 0xB2 with data 62; channel 0 or above 16 sends nothing.
    if (channel >= 1 && channel <= 16)
        SendShort(static_cast<uint8_t>(0xB0 + channel - 1), 1, static_cast<uint8_t>(value + 64));
    if (g_orgConfig != nullptr)
        g_orgConfig->SetTranspose(value);
}

void OrgTransMeter::Update(int v)
{
    // An unchanged value does nothing, so the sound is not restarted and no MIDI is resent.
    if (v == value)
        return;
    if (fine != 0) {
        // Only the frame calls this, while it applies the fine tuning itself:
        // going back to it would apply and store the value twice.
        value = std::clamp(v, minimum, maximum);
        Refresh(true);
        return;
    }
    SetValue(v);
}

wxString OrgTransMeter::ValueText() const
{
    if (fine != 0)
        return value == 0 ? wxString("   0") : wxString::Format(wxGetTranslation("%+d"), value);
    if (value == 0)
        return " C";
    static const char names[] = "C C#D D#E F F#G G#A A#B ";
    // Two characters per name in `names`: -1 gives k = 11, "B ", shown as "-B "; 3 gives "D#",
    // shown as "+D#".
    const int k = (value + 12) % 12;
    return wxString(value > 0 ? "+" : "-") + wxString(names + 2 * k, 2);
}

void OrgTransMeter::Draw(wxDC& dc)
{
    DrawButtons(dc);
    dc.SetBrush(wxBrush(wxColour(192, 192, 192)));
    dc.SetPen(*wxBLACK_PEN);
    // A sunken field: dark top and left edges, white bottom edge; the text is centred in the field
    // less a 2-pixel margin each side.
    dc.DrawRectangle(0, 0, buttonX, 24);
    dc.SetPen(wxPen(wxColour(128, 128, 128)));
    dc.DrawLine(0, 0, buttonX, 0);
    dc.DrawLine(0, 0, 0, 24);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(0, 23, buttonX, 23);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = ValueText();
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (buttonX - 4 - extent.x) / 2 + 2, (24 - extent.y) / 2);
}

void OrgTransMeter::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void OrgTransMeter::Step(int d)
{
    ++stepCount;
    // From the 20th step of a hold, a value already on a multiple of 10 moves by 10: 40 goes to
    // 50.
    if (stepCount >= 20 && value % 10 == 0)
        d *= 10;
    // A step beyond the range is dropped, not clamped.
    if (value + d >= minimum && value + d <= maximum)
        SetValue(value + d);
}

void OrgTransMeter::LeftDown(int x, int y)
{
    // Each press restarts the count that speeds up Step.
    stepCount = 0;
    if (ButtonsPress(x, y))
        Step(pressedButton);
}

void OrgTransMeter::LeftDClick(int x, int y)
{
    // A double click on the button column is taken as one more press, not as a reset.
    if (x >= buttonX && x <= buttonX + 9 && y >= 0 && y <= 23) {
        LeftDown(x, y);
        return;
    }
    int target = 0;
    if (fine != 0)
        target = value == maximum ? minimum : value - (value - minimum) % 100 + 100;
    if (target != value)
        SetValue(target);
}

void OrgTransMeter::LeftUp()
{
    ButtonsRelease();
}

void OrgTransMeter::RightDown()
{
    // The settings dialog belongs to the main frame, as the menu's does.
    wxWindow* parent = dynamic_cast<wxWindow*>(GetOrgFrameLink());
    GetFrameDialogs().ShowTuneSettings(parent != nullptr ? parent : wxGetTopLevelParent(this));
}

void OrgTransMeter::Tick()
{
    // Only fine tuning repeats while a button is held; transposition moves once per press.
    const int direction = ButtonsTick();
    if (direction != 0 && fine != 0)
        Step(direction);
    if (tuneTicks > 0)
        AutoTuneTick();
}

void OrgTransMeter::OnLeftDown(wxMouseEvent& event)
{
    LeftDown(event.GetX(), event.GetY());
}

void OrgTransMeter::OnLeftDClick(wxMouseEvent& event)
{
    LeftDClick(event.GetX(), event.GetY());
}

void OrgTransMeter::OnLeftUp(wxMouseEvent&)
{
    LeftUp();
}

void OrgTransMeter::OnRightDown(wxMouseEvent&)
{
    RightDown();
}
