/*
 * Builds the strip along the top of the console frame, together with its pin tab. OrgToolbar
 * places drawn picture buttons (TBButton), the Setzer and the meters it finds by id in one row,
 * and TBLockerPanel, a sibling at the strip's right end, pins or folds the strip. When the strip
 * is not pinned, a timer waits a hide delay after the pointer leaves, then raises it a pixel per
 * tick until it sits FoldPixels above the top; the pointer over the strip or tab, a pin or a
 * status line brings it back down. During long work, SetStatusText and SetProgress swap the
 * controls for a painted bar and text. Two file-wide pointers connect the pieces: the buttons take
 * the strip as parent, and the tab sets the strip's pin, hover and timer state.
 */
#include "console/OrgToolbar.h"

#include "console/OrgSetzer.h"
#include "console/ConsoleNeighbours.h"
#include "console/OrgMousePosition.h"
#include "console/PelmorPanel.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>

namespace {

// Each is set by its constructor and cleared by its destructor only while it still names that
// object; TBButton takes theToolbar as its parent.
OrgToolbar* theToolbar = nullptr;
TBLockerPanel* theLocker = nullptr;

const wxColour EdgeDark(64, 64, 0);

// Lines as 1-pixel rectangles: a drawn line may be smoothed over two pixels,
// a filled rectangle always covers whole pixels.
void Fill(wxDC& dc, const wxColour& colour, int x, int y, int w, int h)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, w, h);
}

// The strip's buttons: `TBControls` bit, command id, tool tip, picture size.
struct ButtonSpec {
    int bit;
    int id;
    const char* toolTip;
    int size;
};

const ButtonSpec GroupOne[] = {
    {0, OrgCmd::Open, wxTRANSLATE("Organ-disposition open"), 24},
    {1, OrgCmd::Reload, wxTRANSLATE("Disposition reload"), 24},
    {2, OrgCmd::Properties, wxTRANSLATE("Properties"), 22},
};
const ButtonSpec GroupTwo[] = {
    {3, OrgCmd::BassCoupler, wxTRANSLATE("Bass coupler"), 24},
    {4, OrgCmd::DiscantCoupler, wxTRANSLATE("Discant (sopran) coupler"), 24},
    {5, OrgCmd::Record, wxTRANSLATE("Record"), 22},
    {6, OrgCmd::Panic, wxTRANSLATE("Panic"), 24},
    {7, OrgCmd::SetzerSet, wxTRANSLATE("Setzer-set"), 22},
};

int PictureSize(int id)
{
    for (const ButtonSpec& b : GroupOne)
        if (b.id == id)
            return b.size;
    for (const ButtonSpec& b : GroupTwo)
        if (b.id == id)
            return b.size;
    // Ids in neither group get 24.
    return 24;
}

bool HasBit(int mask, int bit)
{
    // Tests bit `bit` of the mask; the -1 used when there are no settings has every bit set.
    return (mask >> bit & 1) != 0;
}

// A tiny painter for the pictures: solid pixels on a transparent ground.
class Picture {
public:
    explicit Picture(int size) : image_(size, size)
    {
        // The image starts fully transparent; only pixels passed to Put become opaque.
        image_.InitAlpha();
        std::fill_n(image_.GetAlpha(), size * size, 0);
    }
    void Put(int x, int y, const wxColour& c)
    {
        // Pixels outside the picture are dropped, so shapes may run over its edge.
        if (x < 0 || y < 0 || x >= image_.GetWidth() || y >= image_.GetHeight())
            return;
        image_.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        image_.SetAlpha(x, y, 255);
    }
    void Rect(int x, int y, int w, int h, const wxColour& c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, c);
    }
    void Frame(int x, int y, int w, int h, const wxColour& c)
    {
        Rect(x, y, w, 1, c);
        Rect(x, y + h - 1, w, 1, c);
        Rect(x, y, 1, h, c);
        Rect(x + w - 1, y, 1, h, c);
    }
    // A filled disc, or a ring `thickness` wide.
    void Disc(double cx, double cy, double r, const wxColour& c, double thickness = 0)
    {
        for (int y = 0; y < image_.GetHeight(); ++y)
            for (int x = 0; x < image_.GetWidth(); ++x) {
                // Distance from the pixel's centre: with r 10 and thickness 3, the ring covers
                // distances 7 to 10.
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && (thickness <= 0 || d >= r - thickness))
                    Put(x, y, c);
            }
    }
    const wxImage& Image() const { return image_; }

private:
    wxImage image_;
};

wxImage Draw6000(int s)
{
    // An open folder.
    Picture p(s);
    const wxColour dark(128, 96, 0);
    p.Rect(2, 6, 8, 3, wxColour(230, 180, 40));
    // A tab above the body, the body itself, then a lighter front leaf shifted 3 pixels right and
    // 4 down.
    p.Rect(2, 8, s - 4, s - 12, wxColour(240, 200, 60));
    p.Frame(2, 8, s - 4, s - 12, dark);
    p.Rect(5, 12, s - 6, s - 16, wxColour(255, 225, 120));
    p.Frame(5, 12, s - 6, s - 16, dark);
    return p.Image();
}

wxImage Draw6003(int s)
{
    // A green ring, open at the top right, with an arrow head at its end.
    Picture p(s);
    const wxColour green(0, 150, 0);
    p.Disc(s / 2.0, s / 2.0, s / 2.0 - 2, green, 3);
    wxImage image = p.Image();
    // Clears the top-right corner to open the ring; for s = 24 that is x 13..23, y 0..10.
    for (int y = 0; y < s / 2 - 1; ++y)
        for (int x = s / 2 + 1; x < s; ++x)
            image.SetAlpha(x, y, 0);
    // The arrow head: row 2 + i is 2i + 1 pixels wide around x = s/2 + 1, so for s = 24 it runs
    // from x 13 on row 2 to x 9..17 on row 6.
    for (int i = 0; i < 5; ++i)
        for (int x = s / 2 + 1 - i; x <= s / 2 + 1 + i; ++x) {
            image.SetRGB(x, 2 + i, 0, 150, 0);
            image.SetAlpha(x, 2 + i, 255);
        }
    return image;
}

wxImage Draw6019(int s)
{
    // A sheet with lines of text.
    Picture p(s);
    p.Rect(4, 2, s - 8, s - 4, *wxWHITE);
    p.Frame(4, 2, s - 8, s - 4, wxColour(64, 64, 64));
    // One text line every third row, from y 6 down to the bottom margin.
    for (int y = 6; y < s - 4; y += 3)
        p.Rect(7, y, s - 14, 1, wxColour(0, 0, 160));
    return p.Image();
}

wxImage DrawCoupler(int s, bool bass)
{
    // Two keys joined by an arrow: down for the bass, up for the discant.
    Picture p(s);
    const wxColour wood(120, 70, 20);
    p.Rect(3, 3, s - 6, 5, *wxWHITE);
    p.Frame(3, 3, s - 6, 5, wood);
    p.Rect(3, s - 8, s - 6, 5, *wxWHITE);
    p.Frame(3, s - 8, s - 6, 5, wood);
    const int x = bass ? 7 : s - 9;
    p.Rect(x, 8, 2, s - 16, wxColour(0, 0, 200));
    // The head widens away from its 2-pixel tip, which sits at row s - 10 for the bass and row 9
    // for the discant.
    for (int i = 0; i < 3; ++i)
        p.Rect(x - i, bass ? s - 10 - i : 9 + i, 2 + 2 * i, 1, wxColour(0, 0, 200));
    return p.Image();
}

wxImage Draw6282(int s)
{
    // A dark red disc with a bright red one inside it, which leaves a 2-pixel rim.
    Picture p(s);
    p.Disc(s / 2.0, s / 2.0, s / 2.0 - 2, wxColour(96, 0, 0));
    p.Disc(s / 2.0, s / 2.0, s / 2.0 - 4, wxColour(220, 0, 0));
    return p.Image();
}

wxImage Draw6283(int s)
{
    // A red sign with a white bar: stop everything.
    Picture p(s);
    p.Disc(s / 2.0, s / 2.0, s / 2.0 - 1, wxColour(200, 0, 0));
    // A bar 4 pixels high across the middle, 5 pixels in from each side.
    p.Rect(5, s / 2 - 2, s - 10, 4, *wxWHITE);
    return p.Image();
}

wxImage Draw6022(int s)
{
    // A blue plate with a white "S".
    Picture p(s);
    const wxColour blue(0, 60, 170);
    p.Rect(2, 2, s - 4, s - 4, blue);
    const wxColour w = *wxWHITE;
    // Three bars and two uprights: for s = 22 the bars lie at y 5, 10 and 15, the left upright
    // below the top bar and the right upright below the middle one.
    p.Rect(7, 5, s - 14, 2, w);
    p.Rect(7, 5, 2, s / 2 - 5, w);
    p.Rect(7, s / 2 - 1, s - 14, 2, w);
    p.Rect(s - 9, s / 2 - 1, 2, s / 2 - 5, w);
    p.Rect(7, s - 7, s - 14, 2, w);
    return p.Image();
}

} // namespace

OrgToolbar* GetToolbar()
{
    return theToolbar;
}

TBLockerPanel* GetToolbarLocker()
{
    return theLocker;
}

wxImage ToolbarButtonPicture(int id)
{
    // Each picture is square, at its group's size; ids without a drawing of their own, Setzer-set
    // among them, get the blue S plate.
    const int s = PictureSize(id);
    switch (id) {
    case OrgCmd::Open:
        return Draw6000(s);
    case OrgCmd::Reload:
        return Draw6003(s);
    case OrgCmd::Properties:
        return Draw6019(s);
    case OrgCmd::BassCoupler:
        return DrawCoupler(s, true);
    case OrgCmd::DiscantCoupler:
        return DrawCoupler(s, false);
    case OrgCmd::Record:
        return Draw6282(s);
    case OrgCmd::Panic:
        return Draw6283(s);
    default:
        return Draw6022(s);
    }
}

wxImage ToolbarTabPicture(bool pinned)
{
    // A chevron: up on a pinned strip (click to fold), down on a folded one.
    wxImage image(15, 6);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), 15 * 6, 0);
    // Row i holds two pixels, at 1 + i and 13 - i, because the step equals their distance: row 0
    // has the ends, and row 5 the pair 6 and 8 at the tip. When pinned, the rows are flipped.
    for (int i = 0; i < 6; ++i) {
        const int row = pinned ? 5 - i : i;
        for (int x = 1 + i; x <= 13 - i; x += std::max(1, 12 - 2 * i)) {
            image.SetRGB(x, row, 0, 0, 0);
            image.SetAlpha(x, row, 255);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// OrgToolbar

wxIMPLEMENT_CLASS(OrgToolbar, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(OrgToolbar, wxPanel)
    EVT_ERASE_BACKGROUND(OrgToolbar::OnEraseBackground)
    EVT_PAINT(OrgToolbar::OnPaint)
    EVT_SIZE(OrgToolbar::OnSize)
    EVT_KEY_DOWN(OrgToolbar::OnKey)
    EVT_KEY_UP(OrgToolbar::OnKey)
    EVT_CHAR(OrgToolbar::OnKey)
    EVT_ENTER_WINDOW(OrgToolbar::OnMouseEnter)
    EVT_LEAVE_WINDOW(OrgToolbar::OnMouseLeave)
wxEND_EVENT_TABLE()
    // clang-format on

    OrgToolbar::OrgToolbar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(-1, Height), wxBORDER_NONE, "panel"),
      slideTimer(this)
{
    // Reacts only to timer events from slideTimer, matched by its id.
    Bind(wxEVT_TIMER, &OrgToolbar::OnSlideTimer, this, slideTimer.GetId());
    theToolbar = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The tab is a sibling, not a child, so ShowChildren leaves it shown; it is created first so
    // that FitToFrame can place it.
    new TBLockerPanel(parent);
    pinned = true;
    // The console sits under a pinned strip, and under its 4-pixel edge when
    // it is folded.
    ConsoleNeighbours().toolbarShown = [] { return theToolbar == nullptr || theToolbar->pinned; };
    FitToFrame();
    Show();
    // CreateButtons later decides whether the Setzer joins the row.
    setzer = new OrgSetzer(this);
    setzer->SetToolTip(_("Setzer (double-click to open window)"));
}

OrgToolbar::~OrgToolbar()
{
    slideTimer.Stop();
    if (theToolbar == this) {
        theToolbar = nullptr;
        ConsoleNeighbours().toolbarShown = nullptr;
    }
}

void OrgToolbar::AddControl(wxWindow* control)
{
    if (control == nullptr)
        return;
    const wxSize size = control->GetSize();
    // Controls go left to right, centred in Height, 2 pixels apart: a 24-pixel button at x 3 moves
    // nextX to 29.
    control->SetSize(nextX, (Height - size.y) / 2, size.x, size.y);
    nextX += size.x + 2;
    HandKeysToConsole(*control);
}

void OrgToolbar::HandKeysToConsole(wxWindow& window)
{
    // Bound once, however often a control is placed: a letter handed on
    // twice would operate its controls twice.
    for (const wxEventTypeTag<wxKeyEvent>& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR}) {
        window.Unbind(type, &OrgToolbar::OnKey, this);
        window.Bind(type, &OrgToolbar::OnKey, this);
    }
    // Children as well, since the focused window may sit inside a control.
    for (wxWindow* child : window.GetChildren())
        HandKeysToConsole(*child);
}

void OrgToolbar::CreateButtons()
{
    // Without settings, every control is shown.
    const int mask = g_orgConfig != nullptr ? g_orgConfig->GetTBControls() : -1;
    // Separators from an earlier call are cleared, and the row starts 3 pixels in.
    std::fill(std::begin(separatorX), std::end(separatorX), 0);
    nextX = 3;
    // The pictures decode silently.
    wxLogNull quiet;

    const auto addButtons = [&](const auto& group) {
        bool any = false;
        for (const ButtonSpec& spec : group) {
            if (!HasBit(mask, spec.bit))
                continue;
            auto* button = new TBButton(spec.id, ToolbarButtonPicture(spec.id));
            button->SetToolTip(wxGetTranslation(spec.toolTip));
            AddControl(button);
            any = true;
        }
        return any;
    };
    const auto separate = [&](int index) {
        // The separator line goes 2 pixels past the gap after the last control, and the next
        // control 6 pixels on: from nextX 79, the line is at 81 and the next control at 85.
        separatorX[index] = nextX + 2;
        nextX += 6;
    };
    const auto place = [&](int bit, wxWindow* control) {
        if (HasBit(mask, bit))
            AddControl(control);
    };

    if (addButtons(GroupOne))
        separate(0);
    addButtons(GroupTwo);
    place(BitSetzer, setzer);
    // The second separator follows when any of bits 3 to 8 is set.
    if ((mask >> 3 & 0x3F) != 0)
        separate(1);
    place(BitFineTune, FindWindow(OrgCmd::FineTuneMeter));
    place(BitTranspose, FindWindow(OrgCmd::TransposeMeter));
    if (HasBit(mask, BitFineTune) || HasBit(mask, BitTranspose))
        separate(2);
    place(BitVolume, FindWindow(OrgCmd::VolumeMeter));
    place(BitMidi, midiMeter);
    place(BitCrescendo, FindWindow(OrgCmd::CrescendoMeter));
    fixedEndX = nextX;
    // Those left out of the row as well: a click can still focus them.
    for (wxWindow* child : GetChildren())
        HandKeysToConsole(*child);
}

void OrgToolbar::FitToFrame()
{
    wxWindow* frame = wxGetTopLevelParent(this);
    if (frame == nullptr)
        return;
    // The strip spans the frame's client width at its own height; the tab goes to the right end,
    // just below the strip.
    const int width = frame->GetClientSize().x;
    SetSize(wxDefaultCoord, wxDefaultCoord, width, GetSize().y, wxSIZE_USE_EXISTING);
    Refresh(false);
    if (theLocker != nullptr)
        theLocker->Move(width - TBLockerPanel::Width, GetPosition().y + Height);
}

void OrgToolbar::FitFrameToToolbar()
{
    auto* panel = dynamic_cast<PelmorPanel*>(GetParent());
    // The frame's size is tied to the strip only in ViewMode 1.
    if (panel == nullptr || panel->ViewMode != 1)
        return;
    wxWindow* frame = wxGetTopLevelParent(this);
    if (frame == nullptr)
        return;
    frame->Freeze();
    // The old limits are cleared so they cannot clamp the new size, and the outer size is locked
    // again afterwards; Freeze holds repaints until Thaw.
    frame->SetMinSize(wxDefaultSize);
    frame->SetMaxSize(wxDefaultSize);
    // The client height is the strip's top y plus 44, so it follows each slide step.
    frame->SetClientSize(GetSize().x, GetPosition().y + 44);
    const wxSize outer = frame->GetSize();
    frame->SetMinSize(outer);
    frame->SetMaxSize(outer);
    frame->Thaw();
}

int OrgToolbar::SlideDirection() const
{
    // Returns 0 to stop, 1 to move down a pixel, -1 to move up a pixel, or 2 to start the hide
    // delay.
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    const wxPoint mouse = ScreenToClient(GetOrgMousePosition());
    // Tests whether the pointer is over the visible part: while folded, the strip's coordinates
    // begin -pos.y pixels above the frame's top.
    const bool overVisible =
        mouse.x >= 0 && mouse.x < size.x && mouse.y >= -pos.y && mouse.y < size.y;
    // Any reason to be shown brings the strip down to y 0, one pixel per tick.
    const bool wanted = overVisible || hoverToolbar || hoverLocker || pinned || IsStatusShown();
    if (wanted)
        return pos.y >= 0 ? 0 : 1;
    // Otherwise the strip rises until it sits FoldPixels above the top.
    if (pos.y < -(FoldPixels - 1))
        return 0;
    // Just after a leave (slideDelay -1) at the top, the strip waits first; once the delay has run
    // out to 0, the result is -1 and rising starts.
    if (pos.y == 0 && slideDelay < 0)
        return 2;
    return -1;
}

void OrgToolbar::ApplySlide(int direction)
{
    if (direction == 2) {
        // The number of ticks SlideTick waits out before the first step up.
        slideDelay = HideDelayTicks;
        return;
    }
    const wxPoint pos = GetPosition();
    const int y = pos.y + direction;
    // -1 is a real place here, not "unchanged".
    SetSize(pos.x, y, wxDefaultCoord, wxDefaultCoord, wxSIZE_USE_EXISTING | wxSIZE_ALLOW_MINUS_ONE);
    // The frame follows each step, and the tab stays just below the strip.
    FitFrameToToolbar();
    if (theLocker != nullptr)
        theLocker->Move(theLocker->GetPosition().x, y + Height);
}

bool OrgToolbar::SlideStep(bool queryOnly)
{
    // Returns true while the strip still has to move; queryOnly only asks.
    const int direction = SlideDirection();
    if (direction == 0)
        return false;
    if (!queryOnly)
        ApplySlide(direction);
    return true;
}

void OrgToolbar::SlideTick()
{
    // A running hide delay uses up whole ticks before any move.
    if (slideDelay > 0) {
        --slideDelay;
        return;
    }
    const int direction = SlideDirection();
    if (direction == 0) {
        // Once in place, the timer stays stopped until a hover or status change starts it again.
        slideTimer.Stop();
        return;
    }
    ApplySlide(direction);
}

void OrgToolbar::StartSlideTimer()
{
    slideTimer.Start(SlideMs);
}

void OrgToolbar::TogglePinned()
{
    wxWindow* frame = wxGetTopLevelParent(this);
    if (frame != nullptr) {
        const wxSize client = frame->GetClientSize();
        pinned = !pinned;
        // Pinning gives the frame's client FoldPixels more height, and folding takes them back.
        frame->SetClientSize(client.x, client.y + (pinned ? FoldPixels : -FoldPixels));
    } else {
        pinned = !pinned;
    }
    if (theLocker != nullptr)
        theLocker->Refresh();
    // The click came from the tab, so the pointer is over it; slideDelay 0 lets the slide start on
    // the next tick, with no hide delay.
    hoverLocker = true;
    slideDelay = 0;
    StartSlideTimer();
}

void OrgToolbar::OnSlideTimer(wxTimerEvent&)
{
    SlideTick();
}

void OrgToolbar::OnMouseEnter(wxMouseEvent&)
{
    hoverToolbar = true;
    slideDelay = 0;
    StartSlideTimer();
}

void OrgToolbar::OnMouseLeave(wxMouseEvent&)
{
    hoverToolbar = false;
    // -1 makes SlideDirection arm the hide delay once the strip is at the top.
    slideDelay = -1;
    StartSlideTimer();
}

void OrgToolbar::OnKey(wxKeyEvent& event)
{
    // Keys go to the console panel; without a panel, the event goes on unhandled.
    if (PelmorPanel* panel = GetMainPanel())
        panel->ForwardKeyEvent(event);
    else
        event.Skip();
}

void OrgToolbar::OnEraseBackground(wxEraseEvent&) {}

// The event is not skipped; DrawBackground picks up the new size on the next paint.
void OrgToolbar::OnSize(wxSizeEvent&) {}

void OrgToolbar::DrawBackground()
{
    const wxSize size = GetSize();
    // The background is built once per size and reused until the size changes.
    if (background.IsOk() && background.GetWidth() == size.x && background.GetHeight() == size.y)
        return;
    if (size.x <= 0 || size.y <= 0)
        return;
    background = wxBitmap(size.x, size.y);
    wxMemoryDC dc(background);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const int w = size.x;
    const int h = size.y;
    // Texture inside a 2-pixel frame, white along the top and left, dark along the right and the
    // bottom, where the dark line stops 19 pixels short of the right end.
    PelmorPanel::DrawTexture(dc, -32, 2, 2, w - 4, h - 2);
    Fill(dc, EdgeDark, 0, h - 2, w - 19, 2);
    Fill(dc, EdgeDark, w - 2, 0, 2, h);
    Fill(dc, *wxWHITE, 0, 0, w, 2);
    Fill(dc, *wxWHITE, 0, 0, 2, h);
}

void OrgToolbar::Draw(wxDC& dc)
{
    DrawBackground();
    if (background.IsOk())
        dc.DrawBitmap(background, 0, 0, false);
    const wxSize size = GetSize();
    const int w = size.x;
    const int h = size.y;
    // Without a status line, only the separators are drawn over the background.
    if (!IsStatusShown()) {
        for (int x : separatorX)
            if (x != 0)
                Fill(dc, *wxBLACK, x, 4, 1, h - 7);
        return;
    }
    if (w <= 8 || h <= 8)
        return;
    wxColour outer(0, 255, 255);
    wxColour inner(224, 255, 255);
    // Style 0 runs from cyan to pale cyan, 1 from yellow to blue, 2 from red to pink.
    if (progressStyle == 1) {
        outer = wxColour(255, 255, 0);
        inner = wxColour(0, 0, 214);
    } else if (progressStyle == 2) {
        outer = wxColour(255, 0, 0);
        inner = wxColour(255, 214, 214);
    }
    // The bar's length is a share of the width less the 4-pixel margins: w 808 at 50% gives 400.
    const int length = (w - 8) * progress / 100;
    const int half = (h - 8) / 2;
    if (length > 0 && half > 0) {
        // Row by row, so that the two ends hold exactly the outer and the
        // inner colour.
        for (int i = 0; i < half; ++i) {
            const int t = half > 1 ? i : 0;
            // t runs 0..half - 1 over the divisor half - 1, so row 0 gets the outer colour and the
            // last row the inner one; d is at least 1, and with half 1 only the outer colour is
            // used.
            const int d = std::max(half - 1, 1);
            const auto mix = [&](int a, int b) { return (a * (d - t) + b * t) / d; };
            const wxColour c(mix(outer.Red(), inner.Red()), mix(outer.Green(), inner.Green()),
                             mix(outer.Blue(), inner.Blue()));
            Fill(dc, c, 4, 4 + i, length, 1);
            // Rows are mirrored from the bottom: with h 40 half is 16, rows 4 and 35 get the outer
            // colour and rows 19 and 20 the inner.
            Fill(dc, c, 4, h / 2 + half - 1 - i, length, 1);
        }
    }
    const wxString text = wxString::Format(_("%d%% "), progress) + statusText;
    dc.SetFont(GetFont());
    const int textHeight = dc.GetTextExtent("JF").y;
    const int y = (h - textHeight) / 2;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxWHITE);
    // White one pixel right and down, then black on top, gives the text a shadow.
    dc.DrawText(text, 7, y + 1);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, 6, y);
}

void OrgToolbar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void OrgToolbar::SetStatusText(const wxString& text)
{
    // An empty text ends the run: progress and style are reset, the controls come back, and the
    // slide timer restarts so an unpinned strip can fold again.
    if (text.empty()) {
        statusText.clear();
        progress = -1;
        progressDeadline = 0;
        progressStyle = 0;
        ShowChildren(true);
        StartSlideTimer();
        return;
    }
    statusText = text;
    // A new run starts at 0%, which also sets its deadline.
    if (progress < 0)
        SetProgress(0);
    ShowRunWhenDue();
}

void OrgToolbar::ShowRunWhenDue()
{
    // The run is drawn only once ProgressDelayMs have passed since it began, so a short run never
    // hides the controls.
    if (progressDeadline != 0) {
        if (GetClock().NowMs() < progressDeadline)
            return;
        progressDeadline = 0;
        // From here on, the bar replaces the controls.
        ShowChildren(false);
    }
    // Each report moves the strip a pixel toward its place, because timer ticks wait for the event
    // loop.
    SlideStep(false);
    // Callers report from loops that do not return to the event loop: the
    // line is painted before this returns.
    Update();
}

void OrgToolbar::SetProgress(int percent)
{
    // The same value again, the bar in its place: nothing to repaint (each
    // repaint is finished before the caller goes on).
    if (percent == progress && progress >= 0 && progressDeadline == 0 && !SlideStep(true))
        return;
    if (progress < 0)
        progressDeadline = GetClock().NowMs() + ProgressDelayMs;
    progress = percent;
    // Only a bar on screen needs repainting.
    if (!childrenShown)
        Refresh(false);
    ShowRunWhenDue();
}

void OrgToolbar::SetProgressStyle(int style)
{
    progressStyle = style;
    if (!childrenShown)
        Refresh(false);
}

void OrgToolbar::ShowChildren(bool show)
{
    if (show == childrenShown)
        return;
    childrenShown = show;
    // A control hidden while it holds the keyboard would leave the window
    // without one, and a function key held meanwhile without its release:
    // the pin tab, which hands its keys on as well, holds it instead.
    wxWindow* focus = wxWindow::FindFocus();
    if (!show && focus != nullptr && IsDescendant(focus) && theLocker != nullptr)
        theLocker->SetFocus();
    // Covers only the strip's own children; the tab, a sibling, stays shown.
    for (wxWindow* child : GetChildren())
        child->Show(show);
    Refresh(false);
}

// ---------------------------------------------------------------------------
// TBButton

// clang-format off
wxBEGIN_EVENT_TABLE(TBButton, wxControl)
    EVT_ERASE_BACKGROUND(TBButton::OnEraseBackground)
    EVT_PAINT(TBButton::OnPaint)
    EVT_ENTER_WINDOW(TBButton::OnMouseEnter)
    EVT_LEAVE_WINDOW(TBButton::OnMouseLeave)
    EVT_LEFT_DOWN(TBButton::OnLeftDown)
    EVT_LEFT_UP(TBButton::OnLeftUp)
wxEND_EVENT_TABLE()
    // clang-format on

    TBButton::TBButton(int id, const wxImage& picture)
    : wxControl(theToolbar, id, wxDefaultPosition,
                wxSize(OrgToolbar::ButtonSize, OrgToolbar::ButtonSize), wxBORDER_NONE,
                wxDefaultValidator, "control"),
      image(picture)
{
    // Face and picture are painted together, so nothing is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

bool TBButton::Enable(bool enable)
{
    // Enable also refreshes the lit state: a button whose menu item is checkable asks the frame's
    // update-UI handlers whether it is checked.
    const bool changed = wxControl::Enable(enable);
    bool nowLit = lit;
    wxWindow* top = wxGetTopLevelParent(this);
    auto* frame = dynamic_cast<wxFrame*>(top);
    wxMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    wxMenuItem* item = bar != nullptr ? bar->FindItem(GetId()) : nullptr;
    if (item != nullptr && item->IsCheckable()) {
        wxUpdateUIEvent update(GetId());
        update.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(update);
        nowLit = update.GetChecked();
    }
    // Repaints only when the enabled or lit state changed.
    if (nowLit != lit || changed) {
        lit = nowLit;
        Refresh(false);
    }
    return changed;
}

void TBButton::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    PelmorPanel::DrawTexture(dc, -32, 0, 0, size.x, size.y);
    // Lit, or pressed under the pointer: dark edge and picture shifted one pixel down-right;
    // hovered only: white edge.
    const bool shadow = (hover && pressed) || lit;
    const bool highlight = hover && !pressed && !lit;
    if (shadow || highlight) {
        const wxColour& c = shadow ? EdgeDark : *wxWHITE;
        Fill(dc, c, 0, 1, size.x, 2);
        Fill(dc, c, 1, 0, 2, size.y);
    }
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRoundedRectangle(0, 0, size.x, size.y, 2);
    if (!image.IsOk())
        return;
    // Disabled pictures are drawn grey with the usual luminance weights.
    const wxImage shown = IsEnabled() ? image : image.ConvertToGreyscale(0.299, 0.587, 0.114);
    const int shift = shadow ? 1 : 0;
    dc.DrawBitmap(wxBitmap(shown), (size.x - shown.GetWidth()) / 2 + shift,
                  (size.y - shown.GetHeight()) / 2 + shift, true);
}

void TBButton::OnEraseBackground(wxEraseEvent&) {}

void TBButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void TBButton::MouseEnter(bool leftDown)
{
    hover = true;
    // Coming back with the button still held keeps the press, so a release inside still fires;
    // entering with the button up drops a stale press.
    if (!leftDown)
        pressed = false;
    Refresh(false);
}

void TBButton::MouseLeave()
{
    hover = false;
    Refresh(false);
}

void TBButton::LeftDown()
{
    pressed = true;
    Refresh(false);
}

void TBButton::LeftUp()
{
    // Fires only when the press began here and the pointer is still over the button.
    if (pressed && hover) {
        // The same as the menu command: handled before the release returns.
        if (wxWindow* frame = wxGetTopLevelParent(this)) {
            wxCommandEvent command(wxEVT_MENU, GetId());
            command.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(command);
        }
    }
    pressed = false;
    Refresh(false);
}

void TBButton::OnMouseEnter(wxMouseEvent& event)
{
    MouseEnter(event.LeftIsDown());
    event.Skip();
}

void TBButton::OnMouseLeave(wxMouseEvent& event)
{
    MouseLeave();
    event.Skip();
}

void TBButton::OnLeftDown(wxMouseEvent&)
{
    LeftDown();
}

void TBButton::OnLeftUp(wxMouseEvent&)
{
    LeftUp();
}

// ---------------------------------------------------------------------------
// TBLockerPanel

wxIMPLEMENT_CLASS(TBLockerPanel, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(TBLockerPanel, wxPanel)
    EVT_ERASE_BACKGROUND(TBLockerPanel::OnEraseBackground)
    EVT_PAINT(TBLockerPanel::OnPaint)
    EVT_LEFT_UP(TBLockerPanel::OnLeftUp)
    EVT_ENTER_WINDOW(TBLockerPanel::OnMouseEnter)
    EVT_LEAVE_WINDOW(TBLockerPanel::OnMouseLeave)
    EVT_KEY_DOWN(TBLockerPanel::OnKey)
    EVT_KEY_UP(TBLockerPanel::OnKey)
    EVT_CHAR(TBLockerPanel::OnKey)
wxEND_EVENT_TABLE()
    // clang-format on

    TBLockerPanel::TBLockerPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(Width, Height), wxBORDER_NONE, "panel")
{
    // Registered here because the strip's constructor calls FitToFrame, which moves the tab.
    theLocker = this;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Show();
}

TBLockerPanel::~TBLockerPanel()
{
    if (theLocker == this)
        theLocker = nullptr;
}

void TBLockerPanel::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;
    PelmorPanel::DrawTexture(dc, -32, 0, 0, w, h);
    // Dark right and bottom edges, a white left edge, and the chevron for the strip's pin state.
    Fill(dc, EdgeDark, 0, h - 2, w, 2);
    Fill(dc, EdgeDark, w - 2, 0, 2, h);
    Fill(dc, *wxWHITE, 0, 0, 2, h);
    const bool pinned = theToolbar == nullptr || theToolbar->pinned;
    dc.DrawBitmap(wxBitmap(ToolbarTabPicture(pinned)), 2, 0, true);
}

void TBLockerPanel::OnEraseBackground(wxEraseEvent&) {}

void TBLockerPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void TBLockerPanel::OnLeftUp(wxMouseEvent&)
{
    if (theToolbar != nullptr)
        theToolbar->TogglePinned();
}

void TBLockerPanel::OnMouseEnter(wxMouseEvent&)
{
    if (theToolbar == nullptr)
        return;
    // Uses the hover state the strip keeps for itself, so hovering the tab holds the strip down.
    theToolbar->hoverLocker = true;
    theToolbar->slideDelay = 0;
    theToolbar->slideTimer.Start(OrgToolbar::SlideMs);
}

void TBLockerPanel::OnMouseLeave(wxMouseEvent&)
{
    if (theToolbar == nullptr)
        return;
    theToolbar->hoverLocker = false;
    // Leaving the tab arms the hide delay, just as leaving the strip does.
    theToolbar->slideDelay = -1;
    theToolbar->slideTimer.Start(OrgToolbar::SlideMs);
}

void TBLockerPanel::OnKey(wxKeyEvent& event)
{
    // Keys typed while the tab holds the focus go to the console too; without a panel, they stop
    // here.
    if (PelmorPanel* panel = GetMainPanel())
        panel->ForwardKeyEvent(event);
}
