/*
 * Runs the toolbar meters. Each OrgMeterBase joins a global list, newest first, when it is built
 * and leaves it when destroyed. The first meter creates a single continuous timer, and its Notify
 * walks the list calling Tick. The base class tracks a button held in a 10-pixel, two-button
 * column and turns timer ticks into repeat steps. OrgMeter draws its scale, pointers and digits
 * from the shared pictures. It turns mouse presses into crescendo steps, enclosure reversal or
 * volume steps, and passes the results out through the organ's fields, analog inputs, a posted
 * event and the frame and editor links.
 */
#include "console/OrgMeter.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "model/OrgFrameLink.h"
#include "console/OrgMeterImages.h"
#include "console/OrgMousePosition.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"
#include "sound/OrgAnalogBits.h"

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// Ticks every live meter. There is one while any meter exists: the last
// meter to go deletes it, so no tick ever reaches a destroyed meter and
// nothing of it outlives the windows at exit.
class OrgMeterTimer : public wxTimer {
public:
    void Notify() override { OrgMeterBase::TickAll(); }
};

// The analog inputs the crescendo and volume meters drive.
constexpr int CrescendoInput = 0;
constexpr int VolumeInput = 1;

// Head of the singly linked list running through each meter's next field, newest meter first.
OrgMeterBase* firstMeter = nullptr;
OrgMeterTimer* meterTimer = nullptr;

void DeleteTimer()
{
    if (meterTimer != nullptr) {
        meterTimer->Stop();
        delete meterTimer;
        meterTimer = nullptr;
    }
}

// The reset lambda stops and deletes the timer and drops the list head without touching the meters
// it pointed to.
const OrgResetHook reset([] {
    DeleteTimer();
    firstMeter = nullptr;
});

// Draws a pointer picture centred on x = p, cut to the band x0 + 2 .. x0 + w - 3.
void DrawPointer(wxDC& dc, const wxBitmap& pointer, int p, int y, int x0, int w)
{
    if (!pointer.IsOk())
        return;
    // skip trims the picture's left edge and columns its right edge. With x0 0 and w 80, p 3 gives
    // skip 2, so picture columns 2..8 land from x 2. p 76 gives columns 5, the last one drawn at x
    // 77.
    int skip = 0;
    int columns = pointer.GetWidth();
    if (p <= x0 + 4)
        skip = x0 + 5 - p;
    else if (p >= x0 + w - 7)
        columns = x0 + w - p + 1;
    columns = std::min(columns, pointer.GetWidth()) - skip;
    if (columns <= 0)
        return;
    // An untrimmed picture is drawn directly, without a sub-bitmap copy.
    if (skip == 0 && columns == pointer.GetWidth())
        dc.DrawBitmap(pointer, p - 3, y, true);
    else
        dc.DrawBitmap(pointer.GetSubBitmap(wxRect(skip, 0, columns, pointer.GetHeight())),
                      p - 3 + skip, y, true);
}

int PointerX(int value, int minimum, int maximum, int x0, int w)
{
    // Rounds (w - 5) * offset / r to the nearest pixel and starts at x0 + 3. With range 0..32 and
    // w 80, r is 33, so 0 maps to 3, 16 to 39 and 32 to 76.
    const int r = maximum - minimum + 1;
    return (r / 2 + (w - 5) * (value - minimum)) / r + x0 + 3;
}

} // namespace

// ---------------------------------------------------------------------------
// OrgMeterBase

OrgMeterBase::OrgMeterBase(wxWindow* parent, int id, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE, wxDefaultValidator, "control")
{
    // Builds the shared pictures on first use; later meters find the slots already filled.
    meter_images::LoadImages();
    // The first meter alive creates and starts the one timer that all meters share.
    if (meterTimer == nullptr) {
        meterTimer = new OrgMeterTimer;
        meterTimer->Start(TickMs, wxTIMER_CONTINUOUS);
    }
    next = firstMeter;
    firstMeter = this;
}

OrgMeterBase::~OrgMeterBase()
{
    // Walks pointers to the links, so unlinking the head needs no special case.
    for (OrgMeterBase** link = &firstMeter; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    if (firstMeter == nullptr)
        DeleteTimer();
}

OrgMeterBase* OrgMeterBase::First()
{
    return firstMeter;
}

wxTimer* OrgMeterBase::Timer()
{
    return meterTimer;
}

void OrgMeterBase::TickAll()
{
    // A tick may destroy nothing, but read the next link first all the same.
    for (OrgMeterBase* meter = firstMeter; meter != nullptr;) {
        OrgMeterBase* following = meter->next;
        meter->Tick();
        meter = following;
    }
}

bool OrgMeterBase::OnUpperButton(int x, int y) const
{
    // The button column is 10 pixels wide from buttonX. Rows 0..11 hold the upper button and rows
    // 12..23 the lower one.
    return x >= buttonX && x <= buttonX + 9 && y >= 0 && y <= 11;
}

bool OrgMeterBase::OnLowerButton(int x, int y) const
{
    return x >= buttonX && x <= buttonX + 9 && y >= 12 && y <= 23;
}

bool OrgMeterBase::HeldLooksPressed() const
{
    // True only while the mouse is still over the button that was pressed; dragging off it shows
    // the button raised again.
    return (pressedButton > 0 && OnUpperButton(mouseX, mouseY)) ||
           (pressedButton < 0 && OnLowerButton(mouseX, mouseY));
}

bool OrgMeterBase::ButtonsPress(int x, int y)
{
    mouseX = x;
    mouseY = y;
    if (x < buttonX || x > buttonX + 9 || y < 0 || y > 23)
        return false;
    // Rows 0..11 mean up (+1) and rows 12..23 mean down (-1). Every press restarts the repeat
    // countdown.
    pressedButton = y < 12 ? 1 : -1;
    repeatTicks = FirstRepeatTicks;
    RefreshButtons();
    return true;
}

int OrgMeterBase::ButtonsTick()
{
    // With no button held the pointer changes nothing, and asking for it is
    // a round trip to the display: on a busy machine one meter's answer can
    // take longer than a tick, and every meter asking on every tick would
    // leave the GUI thread nothing but ticks to serve.
    if (pressedButton == 0)
        return 0;
    const bool wasPressedLook = HeldLooksPressed();
    const wxPoint mouse = ScreenToClient(GetOrgMousePosition());
    mouseX = mouse.x;
    mouseY = mouse.y;
    const bool pressedLook = HeldLooksPressed();
    // The column is repainted only when the pressed look flips, as the pointer enters or leaves
    // the held button.
    if (pressedLook != wasPressedLook)
        RefreshButtons();
    // Off the button the countdown pauses rather than resets.
    if (!pressedLook)
        return 0;
    // The countdown fires on reaching 1. From 7, the press waits six ticks, steps on the seventh,
    // and then every second tick, because firing resets the count to 2.
    if (repeatTicks == 1) {
        repeatTicks = 2;
        return pressedButton;
    }
    if (repeatTicks > 1)
        --repeatTicks;
    return 0;
}

void OrgMeterBase::ButtonsRelease()
{
    if (pressedButton == 0)
        return;
    pressedButton = 0;
    RefreshButtons();
}

void OrgMeterBase::ButtonsMotion(int x, int y)
{
    const bool was = HeldLooksPressed();
    mouseX = x;
    mouseY = y;
    // Refreshes only for a held button whose look changed; plain hovering draws nothing.
    if (pressedButton != 0 && HeldLooksPressed() != was)
        RefreshButtons();
}

void OrgMeterBase::DrawButtons(wxDC& dc) const
{
    const bool upPressed = pressedButton > 0 && OnUpperButton(mouseX, mouseY);
    const bool downPressed = pressedButton < 0 && OnLowerButton(mouseX, mouseY);
    // A null picture draws nothing, so meters without button images leave the column untouched.
    if (const wxBitmap* up = upPressed ? upPressedImage : upImage)
        dc.DrawBitmap(*up, buttonX, 0, false);
    if (const wxBitmap* down = downPressed ? downPressedImage : downImage)
        dc.DrawBitmap(*down, buttonX, 12, false);
}

void OrgMeterBase::RefreshButtons()
{
    RefreshRect(wxRect(buttonX, 0, 10, 24), false);
}

// ---------------------------------------------------------------------------
// OrgMeter

// clang-format off
wxBEGIN_EVENT_TABLE(OrgMeter, OrgMeterBase)
    EVT_PAINT(OrgMeter::OnPaint)
    EVT_LEFT_DOWN(OrgMeter::OnLeftDown)
    EVT_LEFT_UP(OrgMeter::OnLeftUp)
    EVT_LEFT_DCLICK(OrgMeter::OnLeftDClick)
    EVT_MOTION(OrgMeter::OnMotion)
wxEND_EVENT_TABLE()
    // clang-format on

    OrgMeter::OrgMeter(wxWindow* parent, int id, int kind_)
    : OrgMeterBase(parent, id, wxSize(Width, Height)), kind(kind_)
{
    // Equal minimum and maximum sizes pin the meter at 80 x 24 in sizers until SetLabel widens it.
    SetMinSize(wxSize(Width, Height));
    SetMaxSize(wxSize(Width, Height));
    // wx leaves erasing to the paint handler, which clears the ground itself only when a label is
    // shown.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Only the volume meter gets button pictures. The other kinds keep null pointers and so draw
    // no buttons.
    if (kind == Volume) {
        const meter_images::ImageSet& images = meter_images::Images();
        upImage = &images.buttons[meter_images::UpRaised];
        upPressedImage = &images.buttons[meter_images::UpPressed];
        downImage = &images.buttons[meter_images::DownRaised];
        downPressedImage = &images.buttons[meter_images::DownPressed];
    }
}

void OrgMeter::Repaint(bool erase)
{
    Refresh(erase);
}

void OrgMeter::SetValue(int v)
{
    Change(value, std::clamp(v, minimum, maximum));
}

void OrgMeter::SetValue2(int v)
{
    Change(value2, std::clamp(v, minimum, maximum));
}

void OrgMeter::SetFromMidi(int m)
{
    const int r = maximum - minimum + 1;
    int s;
    if (m >= 0) {
        // Scales 0..127 onto r steps with rounding. For range 0..32 (r 33), 64 maps to 17 and 127
        // to 33, which the clamp turns into 32. Inverted, 0 gives 33 (clamped to 32) and 127 gives
        // 0. A negative m pins to the minimum, or to the maximum when inverted.
        s = (std::min(m, 127) * r + 64) / 128;
        if (inverted)
            s = r - s;
    } else {
        s = inverted ? r : 0;
    }
    Change(value, std::clamp(minimum + s, minimum, maximum));
}

void OrgMeter::SetAlternate(bool on)
{
    Change(alternate, on);
}

void OrgMeter::SetInverted(bool on)
{
    Change(inverted, on);
}

void OrgMeter::SetMaximum(int m)
{
    if (m == maximum)
        return;
    maximum = m;
    // A maximum below the minimum swaps the two, and both values are then pulled into the new
    // range.
    if (maximum < minimum)
        std::swap(maximum, minimum);
    value = std::clamp(value, minimum, maximum);
    value2 = std::clamp(value2, minimum, maximum);
    Repaint();
}

void OrgMeter::SetLabel(const wxString& text)
{
    if (text == label)
        return;
    label = text;
    // The control grows by the label's text width, so the 80-pixel meter keeps its size to the
    // right of the label. Erasing clears the old drawing.
    const wxSize size(GetTextExtent(text).x + Width, Height);
    SetMinSize(size);
    SetMaxSize(size);
    SetSize(size);
    Repaint(true);
}

void OrgMeter::SetVolume(int v)
{
    if (theOrgan == nullptr)
        return;
    // Clamped to 0..500 and shown for VolumeShownTicks ticks, with a repaint even when the value
    // is unchanged.
    theOrgan->VolumeAdjust = std::clamp(v, 0, 500);
    showVolumeTicks = VolumeShownTicks;
    Repaint();
}

void OrgMeter::Draw(wxDC& dc)
{
    const meter_images::ImageSet& images = meter_images::Images();
    const wxSize size = GetClientSize();
    int x0 = 0;
    int w = size.x;
    if (!label.empty()) {
        // The label stands on the toolbar's ground: clear what it left.
        const wxSize text = dc.GetTextExtent(label);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(label, 0, (size.y - text.y) / 2);
        // Everything after the label is laid out in the band x0..x0 + w.
        x0 = text.x;
        w = size.x - text.x;
    }
    if (kind == Enclosure) {
        // The left 10 pixels of the enclosure picture are its reverse button, so the pointer band
        // starts after them.
        dc.DrawBitmap(inverted ? images.enclosureDown : images.enclosureUp, x0, 0, false);
        x0 += 10;
        w -= 10;
    } else if (kind == Volume) {
        // The buttons sit in the left column and the 70-pixel scale follows them.
        DrawButtons(dc);
        x0 += 10;
        w -= 10;
        dc.DrawBitmap(images.volumeScale, x0, 0, false);
    } else {
        dc.DrawBitmap(images.plainScale, x0, 0, false);
    }
    // The main pointer sits on the lower half at y 11. The volume meter's second value uses a
    // downward pointer on the top edge.
    DrawPointer(dc, images.pointerUp, PointerX(value, minimum, maximum, x0, w), 11, x0, w);
    if (kind == Volume) {
        DrawPointer(dc, images.pointerDown, PointerX(value2, minimum, maximum, x0, w), 0, x0, w);
        if (theOrgan == nullptr)
            return;
        // Holding the mouse keeps the number showing; otherwise it shows only while the countdown
        // lasts.
        if (pressed)
            showVolumeTicks = VolumeShownTicks;
        else if (showVolumeTicks < 1)
            return;
        const wxString number = wxString::Format("%d", theOrgan->VolumeAdjust.Load());
        const int n = static_cast<int>(number.length());
        // Centres 6-pixel digits plus the 8-pixel percent sign. "100" is 26 pixels wide, so on a
        // 70-pixel band starting at 10 it begins at 10 + 35 - 13 = 32.
        int x = x0 + w / 2 - (6 * n + 8) / 2;
        for (wxUniChar c : number) {
            const int d = static_cast<int>(c.GetValue() - '0');
            // Each figure is drawn twice: a black copy one pixel right and up, then the red figure
            // over it.
            dc.DrawBitmap(images.digits[meter_images::BlackDigits][d], x + 1, 6, true);
            dc.DrawBitmap(images.digits[meter_images::RedDigits][d], x, 7, true);
            x += 6;
        }
        dc.DrawBitmap(images.percent[0], x + 1, 6, true);
        dc.DrawBitmap(images.percent[1], x, 7, true);
        return;
    }
    const int colour = kind == Enclosure ? meter_images::BlackDigits
                       : alternate       ? meter_images::RedDigits
                                         : meter_images::GreenDigits;
    // Always two digits: 5 shows as 05, and values above 99 show as 99.
    const int shown = std::clamp(value, 0, 99);
    dc.DrawBitmap(images.digits[colour][shown / 10], x0 + w / 2 - 7, DigitsTop, true);
    dc.DrawBitmap(images.digits[colour][shown % 10], x0 + w / 2 + 2, DigitsTop, true);
}

void OrgMeter::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!label.empty()) {
        // Only a labelled meter clears, to its parent's colour, so the label area matches the
        // toolbar.
        dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour()
                                                        : GetBackgroundColour()));
        dc.Clear();
    }
    // Drawing with the control's font keeps the label the width that SetLabel measured.
    dc.SetFont(GetFont());
    Draw(dc);
}

void OrgMeter::CrescendoStep()
{
    // A pointer below the meter (y above 23) makes no step.
    if (theOrgan == nullptr || pressY > 23)
        return;
    int c = theOrgan->Crescendo.value;
    // Steps only while the pointer stays on the half where the press started: up with the right
    // half (x above 39), down with the left. The value stays in 0..32.
    if (stepUp && pressX > 39 && c <= 31)
        ++c;
    else if (!stepUp && pressX <= 39 && c > 0)
        --c;
    theOrgan->Crescendo.value = c;
    // The input's value brings the position back (the same step) and tells
    // the frame, which moves this meter.
    SetAnalogInputValue(CrescendoInput, c * 127 / 32, true);
}

void OrgMeter::VolumeStep(int d)
{
    if (theOrgan == nullptr)
        return;
    const int v = theOrgan->VolumeAdjust;
    // After 20 steps in one hold, a value on a multiple of ten moves by ten.
    if (stepCount > 20 && v % 10 == 0)
        d *= 10;
    // A step that would leave 20..500 is dropped, but it is still counted.
    if (v + d >= 20 && v + d <= 500)
        theOrgan->VolumeAdjust = v + d;
    ++stepCount;
    // The input holds one byte: above about 382 % the formula passes 255 and
    // below 20 % it turns negative, so it is held at the ends.
    const int level = std::clamp((theOrgan->VolumeAdjust * 127 - 2450) / 180, 0, 255);
    SetAnalogInputValue(VolumeInput, level, false);
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    // An open editor's volume row follows at once.
    if (DispoEdLink* editor = GetDispoEdLink())
        editor->RefreshVolumeRow();
    showVolumeTicks = VolumeShownTicks;
    Repaint();
}

void OrgMeter::LeftDown(int x, int y)
{
    pressed = true;
    stepTicks = FirstRepeatTicks;
    pressX = x;
    pressY = y;
    stepCount = 0;
    const int W = GetClientSize().x;
    if (kind == Enclosure) {
        // W - 80 equals the label width, so this range is the 10-pixel reverse button at the start
        // of the meter proper.
        if (x >= W - 80 && x < W - 70) {
            inverted = !inverted;
            Repaint(true);
            // The new direction goes to the main frame as 1 (inverted) or 0.
            OrgEvent reverse(EVT_ORG_ENCLOSURE_REVERSE, GetId());
            reverse.SetInt(inverted ? 1 : 0);
            PostOrgEvent(OrgEventTarget::MainFrame, reverse);
        }
    } else if (kind == Crescendo) {
        // The half that was pressed fixes the direction for the whole hold, and the first step
        // happens at once.
        stepUp = x > 39;
        CrescendoStep();
    } else if (kind == Volume) {
        if (ButtonsPress(x, y))
            VolumeStep(pressedButton);
    }
}

void OrgMeter::LeftUp()
{
    ButtonsRelease();
    pressed = false;
    stepCount = 0;
}

void OrgMeter::LeftDClick(int x, int y)
{
    // Handled as a fresh press and release, so the second click of a double click steps as well.
    LeftDown(x, y);
    LeftUp();
}

void OrgMeter::Motion(int x, int y)
{
    ButtonsMotion(x, y);
    pressX = x;
    pressY = y;
    const int W = GetClientSize().x;
    if (kind == Enclosure) {
        const bool onArrow = x >= W - 80 && x < W - 70;
        // The cursor is set only when the hover state flips.
        if (onArrow != hover) {
            hover = onArrow;
            SetCursor(wxCursor(onArrow ? wxCURSOR_SIZENS : wxCURSOR_ARROW));
        }
    } else {
        SetCursor(wxCursor(x <= 39 ? wxCURSOR_POINT_LEFT : wxCURSOR_POINT_RIGHT));
    }
}

void OrgMeter::Tick()
{
    // Repeats like the buttons do: the first repeat comes on the 7th tick after the press, then
    // every 2nd tick. Only the crescendo acts on it.
    if (pressed && --stepTicks <= 0) {
        stepTicks = 2;
        if (kind == Crescendo)
            CrescendoStep();
    }
    // Volume repeats come from the held button, which also tracks the pointer.
    const int direction = ButtonsTick();
    if (direction != 0 && kind == Volume)
        VolumeStep(direction);
    // Repaints once as the countdown ends, so the number disappears.
    if (showVolumeTicks > 0 && --showVolumeTicks == 0)
        Repaint();
}

void OrgMeter::OnLeftDown(wxMouseEvent& event)
{
    LeftDown(event.GetX(), event.GetY());
    // Skipped so that default handling still sees the mouse event.
    event.Skip();
}

void OrgMeter::OnLeftUp(wxMouseEvent& event)
{
    LeftUp();
    event.Skip();
}

void OrgMeter::OnLeftDClick(wxMouseEvent& event)
{
    LeftDClick(event.GetX(), event.GetY());
    event.Skip();
}

void OrgMeter::OnMotion(wxMouseEvent& event)
{
    Motion(event.GetX(), event.GetY());
    event.Skip();
}
