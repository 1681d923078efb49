/*
 * Draws the toolbar MIDI meter from pictures built in code. Each picture is made on first request
 * and cached, and SetStyle copies the eight pictures of one style into the meter's pointers. Each
 * Tick reads the MIDI manager's open counts, counters and latches into a MidiActivity and hands it
 * to Evaluate. Evaluate moves shownIn and shownOut between off, error, warning, idle and active,
 * and repaints only when one of them changed. Draw paints the shown pictures at the places the
 * current style uses, and the right-click menu either switches the style or posts the commands
 * that open the MIDI windows.
 */
#include "console/MidiMeter.h"

#include "model/OrgFrameLink.h"
#include "console/OrgMeterImages.h"
#include "console/PelmorPanel.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "midi/OrgMidi.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>
#include <array>

namespace midi_meter_images {

namespace {

// One slot per Picture, indexed by the enum; a slot holding a default, not-Ok bitmap has not been
// built yet.
std::array<wxBitmap, PictureCount> pictures_;
// The lambda given to OrgResetHook empties every slot, so each later Get builds its picture
// afresh.
const OrgResetHook reset([] { pictures_ = {}; });

struct Rgb {
    unsigned char r, g, b;
};

wxImage Transparent(int w, int h)
{
    wxImage image(w, h);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), w * h, 0);
    return image;
}

void Put(wxImage& image, int x, int y, Rgb c)
{
    image.SetRGB(x, y, c.r, c.g, c.b);
    image.SetAlpha(x, y, 255);
}

// Scales each channel by percent and caps it at 255: 240 at 125 percent gives 300, which is capped
// to 255.
Rgb Shade(Rgb c, int percent)
{
    auto s = [percent](unsigned char v) {
        return static_cast<unsigned char>(std::clamp(v * percent / 100, 0, 255));
    };
    return Rgb{s(c.r), s(c.g), s(c.b)};
}

// A round picture of diameter d: a dark rim, the colour, a highlight.
wxImage Round(int d, Rgb c, bool socket)
{
    // Each pixel is tested at its centre against a circle of radius d/2. With d 11, r is 5.5, and
    // pixel (0, 5) has dx -5, dy 0 and q 25: that is inside r² = 30.25 but above 4.5² = 20.25, so
    // it falls in the one-pixel rim.
    wxImage image = Transparent(d, d);
    const double r = d / 2.0;
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            const double dx = x + 0.5 - r;
            const double dy = y + 0.5 - r;
            const double q = dx * dx + dy * dy;
            if (q > r * r)
                continue;
            // Rings are tested from the outside in: the rim first, then the socket's hole, then
            // the upper-left highlight at 125 percent; anything else keeps the plain colour.
            Rgb p = c;
            if (q > (r - 1) * (r - 1))
                p = Rgb{48, 48, 48};
            else if (socket && q < (r / 3) * (r / 3))
                p = Rgb{24, 24, 24}; // the socket's hole
            else if (dx < -r / 4 && dy < -r / 4)
                p = Shade(c, 125);
            Put(image, x, y, p);
        }
    return image;
}

// An 11 x 10 display box with a dark frame.
wxImage Box(Rgb c)
{
    // Opaque and without alpha, unlike the round pictures: the frame fills the whole 11 x 10 and
    // the colour fills the inner 9 x 8.
    wxImage image(11, 10);
    image.SetRGB(wxRect(0, 0, 11, 10), 48, 48, 48);
    image.SetRGB(wxRect(1, 1, 9, 8), c.r, c.g, c.b);
    return image;
}

// Small caption letters, 3 x 5 each, drawn into `image` at (x0, y0).
void Letters(wxImage& image, int x0, int y0, const char* const* glyphs, int count, Rgb c)
{
    // Each glyph is 15 characters read row by row, three per row, and '#' marks a lit pixel; each
    // glyph starts 4 pixels right of the one before, which leaves one blank column between
    // letters.
    for (int g = 0; g < count; ++g)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                if (glyphs[g][y * 3 + x] == '#') {
                    image.SetRGB(x0 + g * 4 + x, y0 + y, c.r, c.g, c.b);
                    // The LED panel image has no alpha channel, so alpha is set only on images
                    // made by Transparent.
                    if (image.HasAlpha())
                        image.SetAlpha(x0 + g * 4 + x, y0 + y, 255);
                }
}

wxImage Caption(const char* const* glyphs, int count)
{
    // count * 4 - 1 leaves out the gap after the last letter: two letters give 7 pixels and three
    // give 11.
    wxImage image = Transparent(count * 4 - 1, 5);
    Letters(image, 0, 0, glyphs, count, Rgb{0, 0, 0});
    return image;
}

const char* const LetterI = ".#..#..#..#..#.";
const char* const LetterN = "...##.#.##.##.#";
const char* const LetterO = "####.##.##.####";
const char* const LetterU = "...#.##.##.####";
const char* const LetterT = "#..###.#..#..##";

// The opaque background of the LED style, as large as the whole meter, with a one-pixel frame. The
// letters of `in` sit at y 4 and those of `out` at y 14, inside the rows of the 10-pixel lamps
// that Draw puts at y 2 and y 12.
wxImage LedPanelPicture()
{
    wxImage image(MidiMeter::Width, MidiMeter::Height);
    image.SetRGB(wxRect(0, 0, 32, 24), 96, 96, 96);
    image.SetRGB(wxRect(1, 1, 30, 22), 40, 40, 40);
    const char* const in[2] = {LetterI, LetterN};
    const char* const out[3] = {LetterO, LetterU, LetterT};
    Letters(image, 4, 4, in, 2, Rgb{224, 224, 224});
    Letters(image, 4, 14, out, 3, Rgb{224, 224, 224});
    return image;
}

wxImage Make(Picture which)
{
    // One colour per picture up to LampBlue, in the order of the Picture enum, because Make
    // indexes it by `which`; the 21 entries match the 7 sockets, 8 boxes and 6 lamps.
    static constexpr Rgb Colours[] = {
        {160, 160, 160}, {224, 32, 32},   {32, 192, 32},   {255, 255, 255}, {240, 224, 32},
        {32, 224, 224},  {248, 248, 232}, {144, 144, 144}, {224, 32, 32},   {48, 96, 224},
        {255, 255, 176}, {128, 128, 0},   {144, 144, 144}, {32, 160, 32},   {32, 224, 224},
        {112, 112, 112}, {255, 32, 32},   {255, 255, 255}, {32, 255, 32},   {255, 160, 32},
        {64, 128, 255},
    };
    // The groups are told apart by comparing against their last member, so a new picture must go
    // inside its group for these tests to hold.
    if (which <= SocketWhite2)
        return Round(11, Colours[which], true);
    if (which <= OutCyan)
        return Box(Colours[which]);
    if (which <= LampBlue)
        return Round(10, Colours[which], false);
    if (which == CaptionIn) {
        const char* const in[2] = {LetterI, LetterN};
        return Caption(in, 2);
    }
    if (which == CaptionOut) {
        const char* const out[3] = {LetterO, LetterU, LetterT};
        return Caption(out, 3);
    }
    // LedPanel reaches this line.
    return LedPanelPicture();
}

} // namespace

// Returns a reference into the cache, so the meter's pointers refer to the cache slots themselves.
const wxBitmap& Get(Picture which)
{
    wxBitmap& picture = pictures_[which];
    if (!picture.IsOk())
        picture = wxBitmap(Make(which));
    return picture;
}

} // namespace midi_meter_images

namespace {

using namespace midi_meter_images;

// Input pictures off, error, idle, active, warning; output off, idle, active.
constexpr Picture StylePictures[3][8] = {
    {SocketGrey, SocketRed, SocketGreen, SocketWhite, SocketYellow, SocketGrey, SocketCyan,
     SocketWhite2},
    {InGrey, InRed, InBlue, InLightYellow, InOlive, OutGrey, OutGreen, OutCyan},
    {LampGrey, LampRed, LampWhite, LampGreen, LampOrange, LampGrey, LampWhite, LampBlue},
};

// The side's next picture after one more 50 ms: blinks while the counter
// moves, idle once it stood still for a blink's length.
const wxBitmap* Blink(int& timeMs, uint8_t& last, uint8_t count, const wxBitmap* shown,
                      const wxBitmap* idle, const wxBitmap* active)
{
    // timeMs counts down by one tick. While it is not below zero, the side keeps what it shows, so
    // a picture just set holds until the count runs out.
    timeMs -= OrgMeterBase::TickMs;
    if (timeMs >= 0)
        return shown;
    // With a TickMs of 50 and timeMs at 0, the ticks go -50 then back to 50, then 0, then -50 then
    // 50 again. The counter is therefore looked at every second tick, and each blink lasts two
    // ticks.
    timeMs += 100;
    if (count == last)
        return idle;
    last = count;
    // A moving counter toggles between active and idle; any other picture, such as an error
    // picture whose time ran out, turns active first.
    return shown == active ? idle : active;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MidiMeter, OrgMeterBase)
    EVT_PAINT(MidiMeter::OnPaint)
    EVT_RIGHT_DOWN(MidiMeter::OnRightDown)
    EVT_MENU_RANGE(MidiMeter::MenuFirst, MidiMeter::MenuLast, MidiMeter::OnMenu)
wxEND_EVENT_TABLE()
    // clang-format on

    MidiMeter::MidiMeter(wxWindow* parent, int id)
    : OrgMeterBase(parent, id, wxSize(Width, Height))
{
    // The paint handler draws the whole meter, so the background need not be erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Without a configuration this is the Analog style 0; SetStyle also writes the value back to
    // the configuration.
    SetStyle(g_orgConfig != nullptr ? g_orgConfig->GetMidiMeterType() : 0);
    SetMinSize(wxSize(Width, Height));
    SetMaxSize(wxSize(Width, Height));
    SetSize(wxSize(Width, Height));
}

void MidiMeter::SetStyle(int s)
{
    // The value is cut to its low byte before the cap at 2, so -1 becomes 255 and then 2.
    style = static_cast<uint8_t>(std::min<int>(static_cast<uint8_t>(s), 2));
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiMeterType(style);
    // Entries 0 to 4 of the row fill the input pointers and entries 5 to 7 fill the output
    // pointers, so every StylePictures row must keep that order.
    const Picture* p = StylePictures[style];
    inOff = &Get(p[0]);
    inError = &Get(p[1]);
    inIdle = &Get(p[2]);
    inActive = &Get(p[3]);
    inWarning = &Get(p[4]);
    outOff = &Get(p[5]);
    outIdle = &Get(p[6]);
    outActive = &Get(p[7]);
    // What was shown belongs to the old style: the next tick picks anew.
    shownIn = nullptr;
    shownOut = nullptr;
    Refresh(true);
}

void MidiMeter::Tick()
{
    // theMidi is read once, so this whole tick works on a single manager pointer.
    OrgMidi* manager = theMidi.load();
    if (manager == nullptr) {
        Evaluate(nullptr);
        return;
    }
    MidiActivity midi;
    midi.openInputs = manager->OpenInputCount();
    midi.openOutputs = manager->OpenOutputCount();
    // Only pointers are passed; Evaluate itself loads the counters and exchanges the latches.
    midi.inputCounter = &manager->inputCounter;
    midi.outputCounter = &manager->sentCounter;
    midi.overrun = &manager->overrunLatch;
    midi.timeout = &manager->timeoutLatch;
    midi.jam = &manager->jamLatch;
    Evaluate(&midi);
}

void MidiMeter::Evaluate(const MidiActivity* midi)
{
    // Starting from what is shown lets Blink keep the current picture between looks; before the
    // first evaluation nothing is shown, and the off pictures are used.
    const wxBitmap* in = shownIn != nullptr ? shownIn : inOff;
    const wxBitmap* out = shownOut != nullptr ? shownOut : outOff;
    if (midi == nullptr) {
        in = inOff;
        out = outOff;
    } else {
        constexpr auto relaxed = std::memory_order_relaxed;
        if (midi->openInputs <= 0) {
            in = inOff;
        } else {
            // Both flags are taken, whichever was set.
            const bool overrun = midi->overrun->exchange(false, relaxed);
            const bool timeout = midi->timeout->exchange(false, relaxed);
            if (overrun || timeout) {
                // The error picture holds for 500 ms: with a TickMs of 50, Blink keeps it for ten
                // more ticks before it turns idle or active.
                inTimeMs = 500;
                in = inError;
            } else if (midi->jam->exchange(false, relaxed)) {
                // The warning holds for only 100 ms and is tested only when no overrun or time-out
                // was latched, so the jam latch stays set while an error is shown.
                inTimeMs = 100;
                in = inWarning;
            } else {
                in = Blink(inTimeMs, lastInCount, midi->inputCounter->load(relaxed), in, inIdle,
                           inActive);
            }
        }
        if (midi->openOutputs <= 0)
            out = outOff;
        else
            out = Blink(outTimeMs, lastOutCount, midi->outputCounter->load(relaxed), out, outIdle,
                        outActive);
    }
    // Repaints only on a change and without erasing, so an unchanged meter does no drawing on a
    // tick.
    if (in != shownIn || out != shownOut) {
        shownIn = in;
        shownOut = out;
        Refresh(false);
    }
}

wxMenu* MidiMeter::BuildMenu() const
{
    // Created with new: the caller deletes it, as OnRightDown does after the popup.
    auto* menu = new wxMenu;
    menu->Append(MenuLog, _("&Midi log..."));
    menu->Append(MenuSetup, _("&Setup..."));
    menu->AppendSeparator();
    menu->AppendRadioItem(MenuAnalog, _("&Analog"));
    menu->AppendRadioItem(MenuDigital, _("&Digital"));
    menu->AppendRadioItem(MenuLed, _("&LED"));
    // The radio items follow MenuAnalog in style order, so MenuAnalog + style is the current one.
    menu->Check(MenuAnalog + style, true);
    return menu;
}

void MidiMeter::OnRightDown(wxMouseEvent& event)
{
    // The menu takes the keyboard, and with it the release of a held key.
    if (PelmorPanel* console = GetMainPanel())
        console->ReleasePcKeys();
    wxMenu* menu = BuildMenu();
    // PopupMenu returns after the menu has closed, so the menu can be deleted right after it.
    PopupMenu(menu, event.GetPosition());
    delete menu;
}

void MidiMeter::OnMenu(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The three style ids are consecutive, so id - MenuAnalog gives style 0, 1 or 2.
    if (id >= MenuAnalog && id <= MenuLed) {
        SetStyle(id - MenuAnalog);
        return;
    }
    // Queued, so that the window opens after the menu has closed.
    OrgFrameLink* frame = GetOrgFrameLink();
    // Without a frame link, the Log and Setup items do nothing; the style items never need the
    // link.
    if (frame == nullptr)
        return;
    if (id == MenuLog)
        frame->PostMenuCommand(OrgCmd::MidiLog);
    else if (id == MenuSetup)
        frame->PostMenuCommand(OrgCmd::MidiSettings);
}

void MidiMeter::Draw(wxDC& dc)
{
    const wxBitmap& in = shownIn != nullptr ? *shownIn : *inOff;
    const wxBitmap& out = shownOut != nullptr ? *shownOut : *outOff;
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int h = size.y;
    if (style == 0) {
        dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
        dc.Clear();
        const wxBitmap& captionIn = Get(CaptionIn);
        const wxBitmap& captionOut = Get(CaptionOut);
        // Analog centres each socket and caption on a quarter of the width. With w 32, x1 is 8 and
        // x2 is 24, so the 11-pixel sockets start at x 3 and x 19 on row 1. The captions, 7 and 11
        // pixels wide and 5 high, sit at y 18 with x 5 and x 19.
        const int x1 = w / 4;
        dc.DrawBitmap(in, x1 - in.GetWidth() / 2, 1, true);
        dc.DrawBitmap(captionIn, x1 - captionIn.GetWidth() / 2, h - 1 - captionIn.GetHeight(),
                      true);
        const int x2 = 3 * w / 4;
        dc.DrawBitmap(out, x2 - out.GetWidth() / 2, 1, true);
        dc.DrawBitmap(captionOut, x2 - captionOut.GetWidth() / 2, h - 1 - captionOut.GetHeight(),
                      true);
    } else if (style == 1) {
        // Digital and LED first paint an opaque panel over the whole meter, so no clearing is
        // needed, then draw the boxes or lamps at fixed spots.
        dc.DrawBitmap(meter_images::Images().midiPanel, 0, 0, false);
        dc.DrawBitmap(in, 4, 12, true);
        dc.DrawBitmap(out, 15, 12, true);
    } else {
        dc.DrawBitmap(Get(LedPanel), 0, 0, false);
        dc.DrawBitmap(in, 20, 2, true);
        dc.DrawBitmap(out, 20, 12, true);
    }
}

void MidiMeter::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}
