/*
 * Builds and shows the picture of the loaded organ's console and turns mouse and key events into
 * playing and editing. A rebuild collects the controls in stack order, computes the geometry and
 * hands its grids to the controls through hooks, wraps captions, draws a background bitmap with
 * textures, pedalboard, enclosures and labels, and paints keyboards and the remaining controls
 * onto a copy of it; the compact view lays out its own rows instead. Single controls are repainted
 * on redraw notices, keyboards when a timer finds their key states changed, and the paint handler
 * copies the picture centred into the window. With the disposition editor, EditState goes from 1
 * (pressed) to 2 (moving), 3 (move cancelled) or 5 (resizing). F1..F12 play through
 * PcFunctionKeys, and a one-shot timer keeps checking held keys while the display knows them or
 * the keyboard is settling after a window lost it.
 */
#include "console/PelmorPanel.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/ConsoleCanvas.h"
#include "console/ConsoleNeighbours.h"
#include "console/ConsoleTextures.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/KeyboardDrawing.h"
#include "console/OrgFontPainter.h"
#include "console/OrgToolbar.h"
#include "console/SetzerFrame.h"
#include "console/SubFrame.h"
#include "files/ConsoleStack.h"
#include "files/DispoEdLink.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgCommandIds.h"
#include "platform/GtkKeys.h"
#include "platform/X11Window.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "sound/OrgSound.h"

#include <wx/app.h>
#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/toplevel.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The panel last constructed; GetMainPanel answers it, and the destructor clears it only while it
// still points at that panel.
PelmorPanel* mainPanel = nullptr;

// Caption widths of the non-stop controls.
constexpr int ButtonCaptionWidth = 28;
// A label's caption breaks at a blank only once a line passes 999 pixels; its '|' and '\\' marks
// always break it.
constexpr int LabelCaptionWidth = 999;

// Compact rows.
constexpr int CompactWidth = 820;
// Each drawstop takes a 50-pixel cell, and a line wraps once the next cell would start past 770,
// which gives 16 cells from x 10.
constexpr int CompactCell = 50;
constexpr int CompactLineHeight = 69;
constexpr int CompactLineEnd = 770;
// The first line starts where the others do: a caption wider than its cell
// runs over both sides, and at x 2 it ran off the panel's left edge.
constexpr int CompactFirstX = 10;
constexpr int CompactNextX = 10;
// A manual's first row holds its buttons, beginning right of the 78-pixel name plate that
// RenderCompact draws at x 2.
constexpr int CompactButtonsX = 90;
constexpr int CompactButtonPitch = 44;
// The manual's drawstop lines start this far below its button row.
constexpr int CompactButtonRow = 40;

// Labels are drawn into the background and the keyboards before every
// other control; the rest paints itself in the order the controls stack.
bool InBackgroundOrKeyboards(const OrgDispControl* control)
{
    // Labels go into the background bitmap and manuals are painted before the stack, so both are
    // passed over wherever the stack is painted in order.
    return dynamic_cast<const OrgLabel*>(control) != nullptr ||
           dynamic_cast<const OrgManual*>(control) != nullptr;
}

// Wraps the name of a shown control into its caption, measured in its own
// font; false for a control that is not shown (its caption stays).
bool WrapShownCaption(wxDC& dc, OrgDispControl* control, int limit)
{
    if (control == nullptr || !control->IsVisible())
        return false;
    dc.SetFont(OrgFontPainter::CreateWxFont(*control));
    control->caption = PelmorPanel::WrapCaption(control->name, dc, limit);
    return true;
}

// Measuring needs a context with a font but no picture of any size.
class MeasuringDC : public wxMemoryDC {
public:
    // A memory context measures text only with a bitmap selected; the destructor lets go of font
    // and bitmap before the scratch bitmap itself is destroyed.
    MeasuringDC() : scratch_(8, 8) { SelectObject(scratch_); }
    ~MeasuringDC() override
    {
        SetFont(wxNullFont);
        SelectObject(wxNullBitmap);
    }

private:
    wxBitmap scratch_;
};

// The panel's own brushes for the keys.
keyboard::Brushes KeyBrushes(const PelmorPanel& panel)
{
    // The brushes are listed in the order keyboard::Brushes takes them.
    return {panel.WoodBrush,  panel.PedalBrush, panel.WhiteBrush,
            panel.LightGreyBrush, panel.BlackBrush, panel.DarkBrush};
}

} // namespace

PelmorPanel* GetMainPanel()
{
    return mainPanel;
}

// ---------------------------------------------------------------------------
// Construction

PelmorPanel::PelmorPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxWANTS_CHARS,
              "panel"),
      RefreshTimer(this, RefreshTimerId)
{
    // The panel makes itself the main panel and the console link; the destructor withdraws both
    // only while they still point at it.
    mainPanel = this;
    SetConsolePanelLink(this);
    MoveCursor = wxCursor(wxCURSOR_SIZING);
    SizeWECursor = wxCursor(wxCURSOR_SIZEWE);
    SizeNSCursor = wxCursor(wxCURSOR_SIZENS);
    SizeNWSECursor = wxCursor(wxCURSOR_SIZENWSE);
    SizeNESWCursor = wxCursor(wxCURSOR_SIZENESW);
    // The six key brushes are owned by the panel and deleted in its destructor; KeyBrushes hands
    // them to the keyboard drawing.
    WoodBrush = new wxBrush(wxColour(153, 102, 51));
    PedalBrush = new wxBrush(wxColour(255, 153, 51));
    WhiteBrush = new wxBrush(wxColour(255, 255, 255));
    LightGreyBrush = new wxBrush(wxColour(224, 224, 224));
    BlackBrush = new wxBrush(wxColour(0, 0, 0));
    DarkBrush = new wxBrush(wxColour(32, 32, 32));
    InstallLayoutHooks();
    InstallRedrawSink();
    // F10 would open the menu bar instead of playing.
    FreeFunctionKeysFromMenuBar();
    Bind(wxEVT_ERASE_BACKGROUND, &PelmorPanel::OnEraseBackground, this);
    Bind(wxEVT_PAINT, &PelmorPanel::OnPaint, this);
    Bind(wxEVT_TIMER, &PelmorPanel::OnRefreshTimer, this, RefreshTimerId);
    Bind(wxEVT_LEFT_DOWN, &PelmorPanel::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &PelmorPanel::OnLeftUp, this);
    Bind(wxEVT_MOTION, &PelmorPanel::OnMotion, this);
    // A double click comes to the same handlers as a press, so the second click of a quick pair
    // still operates a control.
    Bind(wxEVT_LEFT_DCLICK, &PelmorPanel::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &PelmorPanel::OnRightDown, this);
    Bind(wxEVT_RIGHT_DCLICK, &PelmorPanel::OnRightDown, this);
    Bind(wxEVT_MOUSEWHEEL, &PelmorPanel::OnMouseWheel, this);
    Bind(wxEVT_KEY_DOWN, &PelmorPanel::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &PelmorPanel::OnKeyUp, this);
    Bind(wxEVT_CHAR_HOOK, &PelmorPanel::OnCharHook, this);
    // The context menus' commands, 1000 to 1005.
    Bind(wxEVT_MENU, &PelmorPanel::OnContextCommand, this, 1000, 1005);
    // The refresh timer runs for the panel's whole life; the held-keys timer only gets its handler
    // here and is started, once at a time, by WatchHeldKeys.
    RefreshTimer.Start(RefreshInterval);
    HeldKeysTimer.Bind(wxEVT_TIMER, &PelmorPanel::OnHeldKeysTick, this);
    // The strip across the top, with its pin tab and the Setzer control.
    new OrgToolbar(this);
}

PelmorPanel::~PelmorPanel()
{
    // Both timers stop first, so no tick reaches a panel being taken apart.
    RefreshTimer.Stop();
    HeldKeysTimer.Stop();
    for (SubFrame* frame : SubFrames)
        if (frame != nullptr)
            ForgetSubFrame(frame);
    UnregisterEventReceiver(OrgEventTarget::ConsolePanel, this);
    // The redraw sink and the console link are withdrawn only while they are still this panel's,
    // so one installed since then stays.
    if (GetRedrawSink() == &PanelRedrawSink())
        SetRedrawSink(nullptr);
    RemoveLayoutHooks();
    delete WoodBrush;
    delete PedalBrush;
    delete WhiteBrush;
    delete LightGreyBrush;
    delete BlackBrush;
    delete DarkBrush;
    if (GetConsolePanelLink() == this)
        SetConsolePanelLink(nullptr);
    if (mainPanel == this)
        mainPanel = nullptr;
    ClearControls();
}

void PelmorPanel::InstallLayoutHooks()
{
    OrgControlHooks& control = ControlHooks();
    // ViewMode 2 is the compact view; controls learn of it, and combinations of DivisionalsShown,
    // through these hooks while the panel lives.
    control.isCompactView = [this] { return ViewMode == 2; };
    control.measureCaption = &OrgFontPainter::MeasureOnConsole;
    OrgCombinationHooks& combination = CombinationHooks();
    combination.showDivisionals = [this] { return DivisionalsShown; };
}

void PelmorPanel::RemoveLayoutHooks()
{
    OrgControlHooks& control = ControlHooks();
    control.isCompactView = nullptr;
    // The grids go back to default-built values, so controls laid out after the panel is gone read
    // none of its geometry.
    control.drawstopGrid = OrgDrawstopGrid();
    OrgCombinationHooks& combination = CombinationHooks();
    combination.showDivisionals = nullptr;
    combination.grid = OrgButtonGrid();
}

// The one place where the panel chooses how redraw notices reach it.
void PelmorPanel::InstallRedrawSink()
{
    // Notices from any thread arrive here as queued events that carry the
    // notice; the control is looked up only when the event is handled.
    for (const auto* type :
         {&EVT_ORG_DRAWSTOP_CHANGED, &EVT_ORG_BUTTON_CHANGED, &EVT_ORG_ENCLOSURE_CHANGED})
        Bind(*type, &PelmorPanel::OnNoticeEvent, this);
    RegisterEventReceiver(OrgEventTarget::ConsolePanel, this);
    SetRedrawSink(&PanelRedrawSink());
}

void PelmorPanel::OnNoticeEvent(OrgEvent& event)
{
    // All three notice types come to this one handler, which goes by the notice the event carries
    // rather than by the event type; an event with no notice is ignored.
    if (auto* notice = dynamic_cast<OrgNoticeEvent*>(&event))
        OnControlChanged(notice->Notice());
}

// ---------------------------------------------------------------------------
// Rebuild

void PelmorPanel::RebuildConsole()
{
    // The count grows on every call, also when no organ is loaded and the rebuild stops after
    // emptying Controls.
    ++RebuildCount;
    CollectControls();
    if (theOrgan == nullptr)
        return;
    ComputeGeometry();
    // The compact view lays out and draws its own picture, so the full view's rectangles, captions
    // and background are skipped.
    if (ViewMode == 2) {
        ArrangeCompact();
        RenderCompact();
        return;
    }
    // Order matters: each rectangle follows the grids ComputeGeometry just put into the hooks,
    // captions are wrapped before anything is drawn, and the background, labels included, must
    // exist before RenderConsole paints the controls on a copy of it.
    for (OrgDispControl* control : Controls)
        control->UpdateRect();
    PrepareCaptions();
    DrawBackground();
    RenderConsole();
}

void PelmorPanel::RebuildAndRefresh()
{
    RebuildConsole();
    RefreshAll();
}

void PelmorPanel::ClearControls()
{
    Controls.clear();
    ContextControl = nullptr;
}

void PelmorPanel::CollectControls()
{
    // Emptied before the organ check, so without an organ a click finds no control.
    Controls.clear();
    // One order serves the picture and the mouse: a control drawn over
    // another is the one a click on it reaches.
    if (theOrgan != nullptr)
        Controls = ConsoleStack(*theOrgan);
}

void PelmorPanel::ComputeGeometry()
{
    // The client origin is taken even without an organ; PlaceConsole offsets the picture and its
    // margins by it.
    ClientOrigin = GetClientAreaOrigin();
    if (theOrgan == nullptr)
        return;
    ConsoleViewOptions options;
    options.manualsShown = ManualsShown;
    options.enclosurePedalsShown = EnclosurePedalsShown;
    // Without a configuration the short octave mode is 0; the mode is kept for keyboards the
    // refresh timer redraws later.
    options.shortOctave = g_orgConfig != nullptr ? g_orgConfig->GetShortOctave() : 0;
    ShortOctaveMode = options.shortOctave;
    // BandTop, read afterwards as each manual's top by DrawBackground and RedrawKeyboard, is
    // handed over with the geometry.
    Geometry = ComputeConsoleGeometry(*theOrgan, options, BandTop);

    // The controls read their grids from the hooks.
    OrgDrawstopGrid& drawstops = ControlHooks().drawstopGrid;
    drawstops.drawstopTop = Geometry.JambTop;
    drawstops.leftJambLeft = Geometry.LeftJambX;
    drawstops.rightJambLeft = Geometry.RightJambX;
    drawstops.extraRowsLeft = Geometry.ExtraStopsX;
    drawstops.extraRowsTop = Geometry.ExtraStopRowsTop;
    OrgButtonGrid& buttons = CombinationHooks().grid;
    buttons.left = Geometry.ButtonsX;
    buttons.rightJambOffset = Geometry.RightJambX;
    buttons.manualStackTop = Geometry.ManualsTop;
    buttons.extraRowsTop = Geometry.ButtonRowsTop;
}

void PelmorPanel::PlaceCompact(OrgDispControl& drawstop, int& x, int& r)
{
    drawstop.rect.x = static_cast<int16_t>(x);
    drawstop.rect.y = static_cast<int16_t>(r);
    drawstop.UpdateRect();
    x += CompactCell;
    // e.g. a drawstop placed at x 760 leaves x at 810, past 770, so r moves down 69 and x goes
    // back to 10; one placed at 710 leaves 760 and the line goes on.
    if (x > CompactLineEnd) {
        r += CompactLineHeight;
        x = CompactNextX;
    }
}

void PelmorPanel::ArrangeCompact()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    // Every control starts at (0, 0): the tremulant test below reads x 0 as not yet placed, so a
    // tremulant shared by manuals is placed only at the first manual reached, the highest.
    for (OrgDispControl* control : Controls) {
        control->rect.x = 0;
        control->rect.y = 0;
    }
    // Places the generals, fixed generals, General Clear and General Main whose LayoutInRow
    // accepts `row`, 44 pixels apart; answers whether any was placed, so an extra row takes height
    // only when it got a button.
    const auto placeButtons = [&](int& x, int y, int row) {
        bool placed = false;
        const auto place = [&](OrgPushbutton* button) {
            if (button != nullptr && button->LayoutInRow(x, y, row)) {
                x += CompactButtonPitch;
                placed = true;
            }
        };
        for (const auto& general : organ->Generals)
            place(general.get());
        for (const auto& general : organ->FixGenerals)
            place(general.get());
        if (organ->HasGeneralClear)
            place(organ->GeneralClear.get());
        if (organ->HasGeneralMain)
            place(organ->GeneralMain.get());
        return placed;
    };
    const auto shown = [](const OrgDispControl* control) {
        return control != nullptr && control->displayed;
    };

    int y = 0;
    const int first = std::max<int>(organ->FirstManual, 0);
    // Manuals run from the highest (at most 6) down to the first, so the top manual stands at y 0
    // and the lowest last.
    for (int i = std::min<int>(organ->LastManual, 6); i >= first; --i) {
        OrgManual& manual = organ->Manuals[i];
        manual.rect.y = static_cast<int16_t>(y);
        manual.rectTop = static_cast<int16_t>(y);
        int x = CompactButtonsX;
        // Divisionals are laid out with row -1, ahead of the generals that belong to this manual's
        // row.
        for (const auto& divisional : manual.divisionals)
            if (divisional && divisional->LayoutInRow(x, y, -1))
                x += CompactButtonPitch;
        placeButtons(x, y, i);

        int r = y + CompactButtonRow;
        x = CompactFirstX;
        for (const auto& stop : manual.stops)
            if (shown(stop.get()))
                PlaceCompact(*stop, x, r);
        for (const auto& coupler : manual.couplers)
            if (shown(coupler.get()))
                PlaceCompact(*coupler, x, r);
        // The bass and discant couplers and the sostenuto join the lines of the manual their
        // manualIndex names.
        for (OrgDispControl* coupler : {static_cast<OrgDispControl*>(organ->BassCoupler.get()),
                                        static_cast<OrgDispControl*>(organ->DiscantCoupler.get()),
                                        static_cast<OrgDispControl*>(organ->Sostenuto.get())})
            if (shown(coupler) && coupler->manualIndex == i)
                PlaceCompact(*coupler, x, r);
        // The manual's tremulants close its lines, so that the compact view
        // can switch them as well; one shared by manuals stands at the first.
        for (int t = 0; t < manual.tremulantCount && t < OrgManual::MaxTremulants; ++t) {
            // Tremulant numbers count from 1; 0 or a number past the list is skipped.
            const size_t number = static_cast<size_t>(manual.tremulants[t]);
            if (number < 1 || number > organ->Tremulants.size())
                continue;
            OrgDispControl* tremulant = organ->Tremulants[number - 1].get();
            if (shown(tremulant) && tremulant->rect.x == 0)
                PlaceCompact(*tremulant, x, r);
        }
        // x back at the line start means nothing was placed or the last line just wrapped, so r
        // already is the empty next line: the next manual starts 6 below r, else 75 below the last
        // line's top. E.g. a manual at y 0 without drawstops puts the next at 46; with one line of
        // them, at 115.
        y = x <= CompactNextX ? r + 6 : r + 75;
    }
    // Extra button rows are numbered from 100; with two of them row 101 is placed before row 100,
    // each 40 high only if it got a button.
    for (int n = organ->DispExtraButtonRows + 99; n >= 100; --n) {
        int x = CompactFirstX;
        if (placeButtons(x, y, n))
            y += CompactButtonRow;
    }
    // The compact picture's height, read by RenderCompact.
    CompactHeight = y;
}

// ---------------------------------------------------------------------------
// Show options

void PelmorPanel::MarkSettingsModified()
{
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
}

void PelmorPanel::ShowManuals(bool show)
{
    if (ManualsShown == show)
        return;
    ManualsShown = show;
    if (theOrgan != nullptr) {
        // The organ keeps the inverse flag, and changing it marks the settings modified.
        theOrgan->HideManuals = !show;
        MarkSettingsModified();
    }
    RebuildAndRefresh();
}

void PelmorPanel::ShowEnclosurePedals(bool show)
{
    if (EnclosurePedalsShown == show)
        return;
    EnclosurePedalsShown = show;
    // The organ's flag may already say so (the load applies it this way).
    if (theOrgan != nullptr && theOrgan->HideEnclosure == show) {
        // Flipping here makes HideEnclosure equal !show: showing while the organ hides sets it
        // false and marks a change, while showing when it already shows changes and marks nothing.
        theOrgan->HideEnclosure = !theOrgan->HideEnclosure;
        MarkSettingsModified();
    }
    RebuildAndRefresh();
}

void PelmorPanel::ShowDivisionals(bool show)
{
    if (DivisionalsShown == show)
        return;
    DivisionalsShown = show;
    // No organ flag is kept for this; with an organ loaded the change only marks the settings
    // modified.
    if (theOrgan != nullptr)
        MarkSettingsModified();
    RebuildAndRefresh();
}

void PelmorPanel::LayoutInFrame()
{
    // The panel fills its parent's client area.
    if (wxWindow* parent = GetParent())
        SetSize(0, 0, parent->GetClientSize().x, parent->GetClientSize().y, wxSIZE_USE_EXISTING);
    // Only a toolbar that is this panel's own child is fitted.
    if (OrgToolbar* toolbar = GetToolbar(); toolbar != nullptr && toolbar->GetParent() == this)
        toolbar->FitToFrame();
}

void PelmorPanel::PopupMenu(wxWindow* window, const OrgMenuItems& items)
{
    wxMenu menu;
    for (const auto& [id, label] : items)
        menu.Append(id, label);
    PopupMenu(window, menu);
}

void PelmorPanel::PopupMenu(wxWindow* window, wxMenu& menu)
{
    // The menu takes the keyboard without its window losing it: a key held
    // now would be let go in the menu, unseen.
    ReleasePcKeys();
    // Without a window the menu pops up over the panel.
    wxWindow* target = window != nullptr ? window : this;
    target->PopupMenu(&menu);
}

// ---------------------------------------------------------------------------
// Captions

wxString PelmorPanel::WrapCaption(const wxString& text, const OrgLineWidth& lineWidth, int limit)
{
    // At FixedCaptionWidth a line must be strictly narrower than the limit; any other limit lets a
    // line be exactly as wide.
    const auto fits = [&](int width) {
        return limit == FixedCaptionWidth ? width < limit : width <= limit;
    };
    // Works on a copy: every blank and the end of the text close a candidate line measured from
    // the current line start, and when it is too wide the last blank that fitted becomes '\n'.
    // E.g. with 6 pixels per character and limit 60, "Open Diapason 8" fits "Open" (24), fails
    // "Open Diapason" (78) and breaks at the first blank, then fits "Diapason 8" (60), giving
    // "Open\nDiapason 8".
    wxString t = text;
    const size_t length = t.length();
    size_t start = 0;
    bool haveBlank = false;
    size_t lastBlank = 0;
    // The loop runs up to length inclusive, so the text's end is tested like one more blank.
    for (size_t i = 0; i <= length; ++i) {
        const bool end = i == length;
        if (!end) {
            const wxUniChar c = t[i];
            if (c == '|' || c == '\\') {
                t[i] = c == '|' ? wxUniChar('\n') : wxUniChar('\r');
                start = i + 1;
                // A forced break ('|' as '\n', '\\' as '\r') starts a new line, and no blank
                // before it can be broken any longer.
                haveBlank = false;
                continue;
            }
            if (c != ' ')
                continue;
        }
        // After a break at the last blank the rest of the line is measured
        // again: it may still be too wide.
        for (;;) {
            if (fits(lineWidth(t.Mid(start, i - start)))) {
                if (!end) {
                    haveBlank = true;
                    lastBlank = i;
                }
                break;
            }
            if (haveBlank) {
                t[lastBlank] = '\n';
                start = lastBlank + 1;
                haveBlank = false;
                continue;
            }
            // One word wider than the limit stays whole on its own line.
            if (!end) {
                // e.g. a line's first word measuring 66 at limit 60 gets '\n' at the blank after
                // it, and the next word starts a fresh line.
                t[i] = '\n';
                start = i + 1;
            }
            break;
        }
    }
    wxString out;
    out.reserve(length);
    wxUniChar previous = 0;
    // Runs of blanks collapse to one, and '_' becomes a blank only now, after wrapping, so it
    // never serves as a break point.
    for (const wxUniChar c : t) {
        if (c == ' ' && previous == ' ')
            continue;
        previous = c;
        out += c == '_' ? wxUniChar(' ') : c;
    }
    return out;
}

wxString PelmorPanel::WrapCaption(const wxString& text, wxDC& dc, int limit)
{
    // Each line is measured in the context's current font, which the caller sets.
    return WrapCaption(
        text, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; }, limit);
}

void PelmorPanel::PrepareCaptions()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    // Measured on a context of its own: the background may not exist yet.
    MeasuringDC dc;
    const auto wrap = [&dc](OrgDispControl* control, int limit) {
        return WrapShownCaption(dc, control, limit);
    };
    // Small drawstops wrap their captions to the room on their knobs.
    const int knob = organ->DrawSmallDS ? OrgDrawstop::SmallCaptionWidth : FixedCaptionWidth;
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        OrgManual& manual = organ->Manuals[i];
        for (const auto& stop : manual.stops)
            wrap(stop.get(), knob);
        for (const auto& coupler : manual.couplers)
            wrap(coupler.get(), knob);
        for (const auto& divisional : manual.divisionals)
            wrap(divisional.get(), ButtonCaptionWidth);
    }
    for (const auto& coupler : organ->DivisionalCouplers)
        wrap(coupler.get(), knob);
    for (const auto& tremulant : organ->Tremulants)
        wrap(tremulant.get(), knob);
    // A label's rectangle follows its caption, so each label that got a new caption is measured
    // again.
    for (const auto& label : organ->Labels)
        if (wrap(label.get(), LabelCaptionWidth))
            label->UpdateRect();
    wrap(organ->GeneralClear.get(), ButtonCaptionWidth);
    wrap(organ->GeneralMain.get(), ButtonCaptionWidth);
    for (const auto& general : organ->Generals)
        wrap(general.get(), ButtonCaptionWidth);
    for (const auto& general : organ->FixGenerals)
        wrap(general.get(), ButtonCaptionWidth);
    for (const auto& piston : organ->Pistons)
        wrap(piston.get(), ButtonCaptionWidth);
    for (const auto& collective : organ->CollAdd)
        wrap(collective.get(), ButtonCaptionWidth);
    for (const auto& collective : organ->CollSub)
        wrap(collective.get(), ButtonCaptionWidth);
    wrap(organ->BassCoupler.get(), knob);
    wrap(organ->DiscantCoupler.get(), knob);
    // The locker only when the organ has one; every other single control is offered whether
    // present or not, WrapShownCaption passing over a null one.
    if (organ->HasLocker)
        wrap(organ->Locker.get(), knob);
    wrap(organ->Sostenuto.get(), knob);
    wrap(organ->CrescendoInhibitor.get(), knob);
}

// ---------------------------------------------------------------------------
// Drawing

bool PelmorPanel::HasConsole() const
{
    // All three must hold before anything is drawn from ConsoleBitmap; a zero jamb width counts as
    // no console.
    return ConsoleBitmap.IsOk() && theOrgan != nullptr && Geometry.JambWidth != 0;
}

OrgDispControl* PelmorPanel::ControlBeingEdited() const
{
    // Only while moving (2) or resizing (5) is the selected control left out of the pictures;
    // PaintConsole draws it on top instead.
    if (EditState != 2 && EditState != 5)
        return nullptr;
    const DispoEdLink* editor = GetDispoEdLink();
    return editor != nullptr ? editor->SelectedControl() : nullptr;
}

void PelmorPanel::DrawTexture(wxDC& dc, int n, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    // After normalising, a negative number gives tiles with no frame.
    n = console_textures::NormalisedNumber(n);
    const wxBitmap tile(console_textures::TextureImage(n));
    constexpr int T = console_textures::TileSize;
    // Tiles sit on a 256-pixel grid of the target's own coordinates, so
    // neighbouring areas of one texture meet without a seam.
    const auto gridBelow = [](int v) { return v >= 0 ? v / T * T : -((T - 1 - v) / T) * T; };
    // The clipping keeps the whole tiles drawn inside the area.
    dc.SetClippingRegion(x, y, w, h);
    // gridBelow rounds down towards minus infinity: with T 256, 300 gives 256, -10 gives -256 and
    // -256 stays -256.
    for (int ty = gridBelow(y); ty < y + h; ty += T)
        for (int tx = gridBelow(x); tx < x + w; tx += T)
            dc.DrawBitmap(tile, tx, ty, false);
    dc.DestroyClippingRegion();
    if (n < 0)
        return;
    // Textures in pairs share a frame colour: n 1 and 2 take colour 0, 3 and 4 colour 1.
    const wxColour c = console_textures::FrameColour((n - 1) / 2);
    // Shades move red and green only, clamped to 0..255; blue stays.
    const auto shade = [&c](int dr, int dg) {
        return wxColour(static_cast<unsigned char>(std::clamp(c.Red() + dr, 0, 255)),
                        static_cast<unsigned char>(std::clamp(c.Green() + dg, 0, 255)), c.Blue());
    };
    const int r = x + w - 1;
    const int b = y + h - 1;
    // A sunken frame of two lines: dark along the top and left, light along
    // the bottom and right.
    dc.SetPen(wxPen(shade(0, 0)));
    // DrawLine leaves out its end point, hence r + 1 and b + 1 to reach the corner pixels.
    dc.DrawLine(x, y, r + 1, y);
    dc.DrawLine(x, y, x, b + 1);
    dc.SetPen(wxPen(shade(8, 4)));
    dc.DrawLine(x, b, r + 1, b);
    dc.DrawLine(r, y, r, b + 1);
    dc.SetPen(wxPen(shade(-12, -9)));
    dc.DrawLine(x + 1, y + 1, r, y + 1);
    dc.DrawLine(x + 1, y + 1, x + 1, b);
    dc.SetPen(wxPen(shade(16, 10)));
    dc.DrawLine(x + 1, b - 1, r, b - 1);
    dc.DrawLine(r - 1, y + 1, r - 1, b);
    dc.SetPen(wxNullPen);
}

void PelmorPanel::DrawBackground()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    // A size of 0 or less in the organ still gives a 1-by-1 bitmap.
    const int W = std::max<int>(organ->DispScreenSizeHoriz, 1);
    const int H = std::max<int>(organ->DispScreenSizeVert, 1);
    BackgroundBitmap = wxBitmap(W, H, 24);
    wxMemoryDC dc(BackgroundBitmap);
    const ConsoleGeometry& g = Geometry;
    // The jamb number is negated when the organ has no centre panel and draws small drawstops;
    // DrawTexture frames only a number not negative after normalising.
    const int jamb = (organ->NoCPanel && organ->DrawSmallDS ? -1 : 1) * organ->DispDrawstopBackgroundImageNum;
    // The jambs fill the full height left and right of the centre area.
    DrawTexture(dc, jamb, 0, 0, g.CentreX, H);
    DrawTexture(dc, jamb, g.CentreX + g.CentreWidth, 0, W - g.CentreX - g.CentreWidth, H);
    if (g.CentreWidth != 0)
        DrawTexture(dc, organ->DispConsoleBackgroundImageNum, g.CentreX, 0, g.CentreWidth, H);
    if (organ->DispPairDrawstopCols)
        for (int i = 0; i < organ->DispDrawstopCols / 4; ++i) {
            // Paired columns get one inset per four drawstop columns on each jamb, 166 wide at a
            // pitch of 174 from 5 left of the jamb: with 8 columns, at LeftJambX - 5 and LeftJambX
            // + 169.
            DrawTexture(dc, organ->DispDrawstopInsetBackgroundImageNum, g.LeftJambX + 174 * i - 5,
                        g.JambTop, 166, g.JambHeight);
            DrawTexture(dc, organ->DispDrawstopInsetBackgroundImageNum, g.RightJambX + 174 * i - 5,
                        g.JambTop, 166, g.JambHeight);
        }
    if (!organ->NoCPanel) {
        if (organ->DispTrimAboveExtraRows)
            DrawTexture(dc, organ->DispKeyVertBackgroundImageNum, g.CentreX, g.TrimTop, g.CentreWidth, 8);
        if (g.ExtraStopRowsHeight + g.ButtonRowsHeight != 0)
            DrawTexture(dc, organ->DispKeyHorizBackgroundImageNum, g.CentreX, g.CentreTop, g.CentreWidth,
                        g.ExtraStopRowsHeight + g.ButtonRowsHeight);
    }
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        const OrgManual& manual = organ->Manuals[i];
        if (!organ->NoCPanel) {
            DrawTexture(dc, organ->DispKeyVertBackgroundImageNum, g.CentreX, BandTop[i], g.CentreWidth,
                        manual.GetRect().height);
            // The pistons strip is 40 high, 80 for the pedal when it has an extra button row.
            if (!organ->NoIMB)
                DrawTexture(dc, organ->DispKeyHorizBackgroundImageNum, g.CentreX, manual.pistonsTop,
                            g.CentreWidth, i == 0 && organ->DispExtraPedalButtonRow ? 80 : 40);
        }
        // Only the pedalboard goes into the background; manuals are painted later by
        // RenderConsole.
        if (i == 0)
            DrawPedalboard(dc);
    }
    if (EnclosurePedalsShown && !organ->Enclosures.empty()) {
        wxFont font(wxFontInfo(7).FaceName(organ->DispControlLabelFont));
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // Each shown enclosure is a black box with its plain name in white, centred along its top.
        for (const auto& enclosure : organ->Enclosures) {
            if (!enclosure || !enclosure->IsVisible())
                continue;
            const OrgRect16 r = enclosure->GetRect();
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(r.x, r.y, r.width, r.height);
            const wxString name = enclosure->GetPlainName();
            dc.DrawText(name, r.x + (r.width - dc.GetTextExtent(name).x) / 2, r.y);
        }
        dc.SetFont(wxNullFont);
        dc.SetPen(wxNullPen);
        dc.SetBrush(wxNullBrush);
    }
    OrgDispControl* edited = ControlBeingEdited();
    ConsoleCanvas canvas = CanvasOn(dc);
    // Labels belong to the background, all but the one being edited.
    for (const auto& label : organ->Labels)
        if (label && label.get() != edited)
            label->Paint(0, 0, &canvas);
    // The bitmap is deselected before it is copied or blitted from.
    dc.SelectObject(wxNullBitmap);
}

void PelmorPanel::RenderConsole()
{
    if (!BackgroundBitmap.IsOk())
        return;
    // The console picture starts as a copy of the whole background, which stays unpainted for
    // RestoreBackground to copy from.
    ConsoleBitmap = BackgroundBitmap.GetSubBitmap(
        wxRect(0, 0, BackgroundBitmap.GetWidth(), BackgroundBitmap.GetHeight()));
    wxMemoryDC dc(ConsoleBitmap);
    ConsoleCanvas canvas = CanvasOn(dc);
    // Keyboards come first, then every other control in stack order except labels, manuals and the
    // one being edited.
    if (theOrgan != nullptr && !theOrgan->NoCPanel) {
        const int last = std::min<int>(theOrgan->LastManual, 6);
        for (int i = std::max<int>(theOrgan->FirstManual, 0); i <= last; ++i)
            theOrgan->Manuals[i].Paint(0, 0, &canvas);
    }
    OrgDispControl* edited = ControlBeingEdited();
    for (OrgDispControl* control : Controls)
        if (control != edited && !InBackgroundOrKeyboards(control))
            control->Paint(0, 0, &canvas);
    dc.SelectObject(wxNullBitmap);
}

void PelmorPanel::RenderCompact()
{
    // The compact picture is 820 wide and as high as ArrangeCompact made it, at least 1.
    const int height = std::max(CompactHeight, 1);
    BackgroundBitmap = wxBitmap(CompactWidth, height, 24);
    OrgFile* organ = theOrgan;
    {
        wxMemoryDC dc(BackgroundBitmap);
        DrawTexture(dc, organ != nullptr ? organ->DispDrawstopBackgroundImageNum : 1, 0, 0,
                    CompactWidth, height);
        if (organ != nullptr) {
            wxFont font(wxFontInfo(7).FaceName(organ->DispGroupLabelFont));
            dc.SetFont(font);
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            const int first = std::max<int>(organ->FirstManual, 0);
            for (int i = std::min<int>(organ->LastManual, 6); i >= first; --i) {
                const OrgManual& manual = organ->Manuals[i];
                // Each manual gets a 78-by-22 name plate, 9 below its row top, with the organ's
                // first plate image under the name when that image is loaded.
                const wxRect plate(2, manual.rect.y + 9, 78, 22);
                if (organ->PlateImages[0].IsOk())
                    dc.DrawBitmap(BitmapOf(organ->PlateImages[0]), plate.x, plate.y, true);
                dc.DrawLabel(manual.GetPlainName(), plate, wxALIGN_CENTER);
            }
            dc.SetFont(wxNullFont);
        }
        dc.SelectObject(wxNullBitmap);
    }
    // The compact rows show the captions of the drawstops placed there, each
    // wrapped to the room on its small knob, and of the divisionals; the
    // rest is not shown there.
    if (organ != nullptr) {
        MeasuringDC dc;
        for (OrgDispControl* control : Controls)
            if (dynamic_cast<OrgDrawstop*>(control) != nullptr)
                WrapShownCaption(dc, control, OrgDrawstop::SmallCaptionWidth);
        const int first = std::max<int>(organ->FirstManual, 0);
        for (int i = std::min<int>(organ->LastManual, 6); i >= first; --i)
            for (const auto& divisional : organ->Manuals[i].divisionals)
                WrapShownCaption(dc, divisional.get(), ButtonCaptionWidth);
    }
    // With the captions set, the controls are painted on a copy of this background as in the full
    // view.
    RenderConsole();
}

ConsoleCanvas PelmorPanel::CanvasOn(wxDC& dc)
{
    // Each canvas gets RestoreBackground as its way to put the background back under an area of
    // its target.
    return ConsoleCanvas(dc, nullptr,
                         [this](wxDC& target, const wxRect& rect) { RestoreBackground(target, rect); });
}

void PelmorPanel::RestoreBackground(wxDC& dc, const wxRect& rect)
{
    if (!BackgroundBitmap.IsOk())
        return;
    // Only the part inside the background is copied, at the same coordinates in both pictures,
    // which share them.
    const wxRect area = rect.Intersect(
        wxRect(0, 0, BackgroundBitmap.GetWidth(), BackgroundBitmap.GetHeight()));
    if (area.IsEmpty())
        return;
    wxMemoryDC source;
    source.SelectObjectAsSource(BackgroundBitmap);
    dc.Blit(area.x, area.y, area.width, area.height, &source, area.x, area.y);
    source.SelectObject(wxNullBitmap);
}

void PelmorPanel::RedrawControl(OrgDispControl* control)
{
    if (control == nullptr || !HasConsole())
        return;
    // r collects the console rectangle to show again; ConsoleOrigin, from the last paint, turns it
    // into window coordinates.
    wxRect r;
    {
        wxMemoryDC memory(ConsoleBitmap);
        ConsoleCanvas canvas = CanvasOn(memory);
        // The control is painted into the console picture, then each control above it that
        // PaintedAgainAbove picks is painted again, and r grows to cover them all.
        control->Paint(0, 0, &canvas);
        const OrgRect16 own = control->GetRect();
        r = wxRect(own.x, own.y, own.width, own.height);
        // What lies above it in the stack stays on top, as the whole picture
        // draws it and as a click there finds it.
        const OrgDispControl* edited = ControlBeingEdited();
        const auto drawn = [edited](const OrgDispControl& above) {
            return &above != edited && !InBackgroundOrKeyboards(&above) && above.IsVisible();
        };
        for (OrgDispControl* above : PaintedAgainAbove(Controls, *control, drawn)) {
            above->Paint(0, 0, &canvas);
            const OrgRect16 a = above->GetRect();
            r.Union(wxRect(a.x, a.y, a.width, a.height));
        }
        memory.SelectObject(wxNullBitmap);
    }
    // The screen copy comes from the paint handler: GTK draws reliably only there.
    RefreshRect(wxRect(ConsoleOrigin.x + r.x, ConsoleOrigin.y + r.y, r.width, r.height), false);
    RefreshParts(r);
}

void PelmorPanel::RefreshAll()
{
    // The panel is erased as well; the part windows only repaint.
    Refresh(true);
    for (SubPanel* part : SubPanels)
        if (part != nullptr)
            part->Refresh(false);
}

void PelmorPanel::CopyKeyStates(int manual, int16_t* states) const
{
    // The MIDI thread writes the key words under this lock.
    MidiLock lock;
    std::copy_n(theOrgan->Manuals[manual].keyStates, keyboard::MaxKeys, states);
}

void PelmorPanel::DrawPedalboard(wxDC& dc)
{
    if (theOrgan == nullptr)
        return;
    keyboard::DrawPedalboard(dc, keyboard::Describe(theOrgan->Manuals[0], 0, ShortOctaveMode));
}

void PelmorPanel::DrawManualKey(wxDC& dc, int manual, int key)
{
    // Only manuals 1 to 6; the pedal, manual 0, goes through DrawPedalKey.
    if (theOrgan == nullptr || manual < 1 || manual > 6)
        return;
    const keyboard::Brushes brushes = KeyBrushes(*this);
    // Keys are drawn from LastKeyStates, the copy the refresh timer last took, not from the live
    // states.
    keyboard::DrawManualKey(dc, keyboard::Describe(theOrgan->Manuals[manual], manual, ShortOctaveMode), key,
                            LastKeyStates[manual], brushes);
}

void PelmorPanel::DrawPedalKey(wxDC& dc, int key)
{
    if (theOrgan == nullptr)
        return;
    const keyboard::Brushes brushes = KeyBrushes(*this);
    keyboard::DrawPedalKey(dc, keyboard::Describe(theOrgan->Manuals[0], 0, ShortOctaveMode), key,
                           LastKeyStates[0], brushes);
}

void PelmorPanel::RedrawKeyboard(int manual)
{
    if (!HasConsole() || manual < 0 || manual > 6)
        return;
    const OrgManual& m = theOrgan->Manuals[manual];
    if (!m.IsVisible())
        return;
    // A pressed key reaches below the band, over what is drawn there: the
    // whole reach is drawn again as the full drawing draws it, so that a key
    // let go leaves nothing of its pressed picture behind, on screen either.
    const wxRect area =
        wxRect(Geometry.CentreX, BandTop[manual], Geometry.CentreWidth, m.GetRect().height)
            .Union(keyboard::Reach(keyboard::Describe(m, manual, ShortOctaveMode)));
    {
        wxMemoryDC dc(ConsoleBitmap);
        // The area is composed in the console picture first and only then refreshed on screen.
        ComposeKeyboardArea(dc, area);
        dc.SelectObject(wxNullBitmap);
    }
    RefreshRect(wxRect(ConsoleOrigin + area.GetTopLeft(), area.GetSize()), false);
    RefreshParts(area);
}

void PelmorPanel::ComposeKeyboardArea(wxDC& dc, const wxRect& area)
{
    wxDCClipper clip(dc, area);
    // The background goes back first, then every visible keyboard whose reach meets the area,
    // since a neighbour's pressed key may reach into it, then each control overlapping it, in
    // stack order, except the one being edited.
    RestoreBackground(dc, area);
    const keyboard::Brushes brushes = KeyBrushes(*this);
    const int last = std::min<int>(theOrgan->LastManual, 6);
    for (int i = std::max<int>(theOrgan->FirstManual, 0); i <= last; ++i) {
        const OrgManual& m = theOrgan->Manuals[i];
        const keyboard::Keyboard board = keyboard::Describe(m, i, ShortOctaveMode);
        if (m.IsVisible() && keyboard::Reach(board).Intersects(area))
            keyboard::DrawKeyboard(dc, board, LastKeyStates[i], brushes);
    }
    ConsoleCanvas canvas = CanvasOn(dc);
    const OrgDispControl* edited = ControlBeingEdited();
    for (OrgDispControl* control : Controls) {
        const OrgRect16 r = control->GetRect();
        if (control != edited && !InBackgroundOrKeyboards(control) &&
            area.Intersects(wxRect(r.x, r.y, r.width, r.height)))
            control->Paint(0, 0, &canvas);
    }
}

void PelmorPanel::OnRefreshTimer(wxTimerEvent&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        if (!organ->Manuals[i].IsVisible())
            continue;
        // Key states are copied under the MIDI lock and compared outside it; only a keyboard whose
        // copy changed is redrawn, and LastKeyStates is updated before the redraw because the
        // drawing reads it.
        int16_t now[keyboard::MaxKeys];
        CopyKeyStates(i, now);
        if (!std::equal(now, now + keyboard::MaxKeys, LastKeyStates[i])) {
            std::copy_n(now, keyboard::MaxKeys, LastKeyStates[i]);
            RedrawKeyboard(i);
        }
    }
    UpdateChangedSkinObjects();
}

void PelmorPanel::OnControlChanged(const OrgRedrawNotice& notice)
{
    OrgControl* target = notice.Target();
    if (target == nullptr)
        return;
    // A moved enclosure reports its new level to the console hardware.
    if (notice.Kind() == OrgRedrawKind::EnclosureChanged && theSound != nullptr)
        theSound->analogBits.SendOutCommandsForEvent(OrgNoticeEvent(notice));
    // The enclosure's level has already gone out before this check, so it reaches the hardware
    // even with no picture.
    if (!HasConsole())
        return;
    // A target that is no display control casts to null, which RedrawControl passes over.
    RedrawControl(dynamic_cast<OrgDispControl*>(target));
    UpdateChangedSkinObjects();
}

PelmorPanel::ConsolePlacement PelmorPanel::PlaceConsole(const wxSize& window, const wxSize& bitmap,
                                                        bool toolbarShown, const wxPoint& client)
{
    ConsolePlacement placement;
    // The picture is centred below a top strip of 34 pixels with the toolbar, 4 without, and the
    // strips left around it become margins; the right and bottom ones are one wider to cover what
    // odd halving loses. E.g. window 1000 by 700, bitmap 800 by 600, toolbar shown: dx 100, dy 33,
    // margins 100 and 101 wide beside it, 33 above and 34 below, origin at client + (100, 67).
    const int top = toolbarShown ? 34 : 4;
    const int Wd = window.x;
    const int Hd = window.y;
    int dx = (Wd - bitmap.x) / 2;
    const int dy = (Hd - top - bitmap.y) / 2;
    if (dx > 0) {
        placement.margins.emplace_back(client.x, client.y + top, dx, Hd - top);
        placement.margins.emplace_back(client.x + dx + bitmap.x, client.y + top, dx + 1, Hd - top);
    }
    if (dy > 0) {
        // From here a picture wider than the window starts at the client's left edge, and the top
        // and bottom margins span the full width.
        dx = std::max(dx, 0);
        placement.margins.emplace_back(client.x + dx, client.y + top, Wd - 2 * dx, dy);
        placement.margins.emplace_back(client.x + dx, client.y + top + dy + bitmap.y, Wd - 2 * dx, dy + 1);
    }
    placement.origin = wxPoint(client.x + dx, client.y + top + dy);
    return placement;
}

void PelmorPanel::PaintConsole(wxDC& dc)
{
    const int background = -theOrgan->DispDrawstopBackgroundImageNum;
    const wxSize window = GetClientSize();
    // ViewMode 1 shows no console, only a textured strip 44 high.
    if (ViewMode == 1) {
        DrawTexture(dc, background, ClientOrigin.x, ClientOrigin.y, window.x - 20, 44);
        return;
    }
    const ConsolePlacement placement = PlaceConsole(
        window, wxSize(ConsoleBitmap.GetWidth(), ConsoleBitmap.GetHeight()), IsToolbarShown(), ClientOrigin);
    for (const wxRect& margin : placement.margins)
        DrawTexture(dc, background, margin.x, margin.y, margin.width, margin.height);
    // ConsoleOrigin is set by every paint; mouse coordinates and later RefreshRect calls use the
    // last value.
    ConsoleOrigin = placement.origin;
    dc.DrawBitmap(ConsoleBitmap, ConsoleOrigin.x, ConsoleOrigin.y, true);

    // The editor's overlay: the control being moved or resized, and the
    // selection frame.
    const DispoEdLink* editor = GetDispoEdLink();
    OrgDispControl* selected = editor != nullptr ? editor->SelectedControl() : nullptr;
    if (selected == nullptr || !selected->IsVisible())
        return;
    const OrgRect16 r = selected->GetRect();
    // Resizing shows the control's picture scaled to its current size; moving paints the control
    // itself with the device origin moved to the picture's, then put back.
    if (EditState == 5 && ResizeImage.IsOk() && r.width > 0 && r.height > 0) {
        const wxBitmap scaled(ResizeImage.Scale(r.width, r.height));
        dc.DrawBitmap(scaled, ConsoleOrigin.x + r.x, ConsoleOrigin.y + r.y, true);
    } else if (EditState == 2) {
        dc.SetDeviceOrigin(ConsoleOrigin.x, ConsoleOrigin.y);
        ConsoleCanvas canvas = CanvasOn(dc);
        selected->Paint(0, 0, &canvas);
        dc.SetDeviceOrigin(0, 0);
    }
    // The frame turns red on a position conflict, checked only once the press has become a move, a
    // cancelled move or a resize.
    DrawSelectionFrame(dc, selected, EditState != 1 && selected->CheckPositionConflict(true));
}

void PelmorPanel::DrawSelectionFrame(wxDC& dc, OrgDispControl* control, bool conflict)
{
    const OrgRect16 rect = control->GetRect();
    const int X = rect.x + ConsoleOrigin.x;
    const int Y = rect.y + ConsoleOrigin.y;
    const int w = rect.width;
    const int h = rect.height;
    const int R = X + w;
    const int B = Y + h;
    dc.SetPen(conflict ? *wxRED_PEN : *wxGREEN_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Three nested rectangles, from one pixel outside the control inward, make a frame three
    // pixels thick.
    for (int k = 0; k < 3; ++k)
        dc.DrawRectangle(wxRect(wxPoint(X - 1 + k, Y - 1 + k), wxPoint(R - k, B - k)));
    if ((control->flags & OrgControl::FlagResizable) != 0 && w > 10 && h > 10) {
        const auto rows = [&dc](int x0, int x1, int y0) {
            for (int y = y0; y < y0 + 8; ++y)
                dc.DrawLine(x0, y, x1 + 1, y);
        };
        const auto columns = [&dc](int x0, int y0, int y1) {
            for (int x = x0; x < x0 + 8; ++x)
                dc.DrawLine(x, y0, x, y1 + 1);
        };
        // Handles are 8-pixel bars: top-left and bottom-right on a resizable control over 10
        // pixels each way, the other two corners over 20, the middles of a side longer than 40.
        rows(X, X + 10, Y + 2);
        rows(R - 11, R - 1, B - 10);
        if (w > 20 && h > 20) {
            rows(R - 11, R - 1, Y + 2);
            rows(X, X + 10, B - 10);
        }
        if (w > 40) {
            rows(X + w / 2 - 10, X + w / 2 + 10, Y + 2);
            rows(X + w / 2 - 10, X + w / 2 + 10, B - 10);
        }
        if (h > 40) {
            columns(X + 2, Y + h / 2 - 10, Y + h / 2 + 10);
            columns(R - 10, Y + h / 2 - 10, Y + h / 2 + 10);
        }
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

void PelmorPanel::OnPaint(wxPaintEvent& event)
{
    wxPaintDC dc(this);
    // Without a console the default handling goes on, leaving the idle picture from the erase
    // handler.
    if (!HasConsole()) {
        event.Skip();
        return;
    }
    PaintConsole(dc);
}

void PelmorPanel::OnEraseBackground(wxEraseEvent& event)
{
    // With a console the paint covers everything.
    if (HasConsole())
        return;
    // The event may bring no DC; the panel then draws through a client DC.
    if (wxDC* dc = event.GetDC())
        DrawIdlePicture(*dc);
    else {
        wxClientDC client(this);
        DrawIdlePicture(client);
    }
}

void PelmorPanel::DrawIdlePicture(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const int W = size.x;
    const int H = size.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
    dc.DrawRectangle(0, 0, W, H);
    dc.SetBrush(wxNullBrush);
    // A pipe is two gradients, dark at its edges and light at its centre line, from `top` down to
    // the bottom.
    const auto pipe = [&dc, H](int centre, int half, int top, const wxColour& dark, const wxColour& light) {
        if (top >= H || half <= 0)
            return;
        dc.GradientFillLinear(wxRect(centre - half, top, half, H - top), dark, light, wxEAST);
        dc.GradientFillLinear(wxRect(centre, top, half, H - top), light, dark, wxEAST);
    };
    struct Row {
        int firstOffset, half, gap, top, topStep, rightDrop;
        wxColour dark, light;
    };
    const int middle = W / 2;
    // Three rows, starting at the top, a third and two thirds down; each later row's pipes step
    // lower and are lighter.
    const Row rows[3] = {
        {0, 40, 8, 0, 0, 0, wxColour(100, 100, 100), wxColour(162, 162, 162)},
        {44, 40, 10, H / 3, 20, 7, wxColour(128, 128, 128), wxColour(192, 192, 192)},
        {0, 35, 7, 2 * H / 3, 25, 7, wxColour(158, 158, 158), wxColour(222, 222, 222)},
    };
    for (const Row& row : rows) {
        // e.g. W 800, first row: a pipe of half-width 40 at the middle 400, drawn for both sides
        // at offset 0, then half-width 38 at offset 86 each side, and so on until a pipe's left
        // edge would pass 0; the guard stops at 1000 pairs.
        int offset = row.firstOffset;
        int half = row.half;
        int top = row.top;
        // Pairs mirrored about the middle until a pipe would leave the left edge.
        for (int guard = 0; guard < 1000 && middle - offset - half >= 0; ++guard) {
            pipe(middle - offset, half, top, row.dark, row.light);
            pipe(middle + offset, half, top + (half > 3 ? row.rightDrop : 0), row.dark, row.light);
            // Pipes narrow by 2 per pair but keep a half-width of at least 4.
            const int next = std::max(half - 2, 4);
            offset += half + row.gap + next;
            half = next;
            top += row.topStep;
        }
    }
}

// ---------------------------------------------------------------------------
// Mouse

wxPoint PelmorPanel::ConsolePoint(const wxMouseEvent& event) const
{
    // The part windows have no origin of their own: the last one painted
    // here belongs to another view.
    if (partInput_)
        return event.GetPosition();
    // In the panel's own view, positions count from the console picture's origin.
    return event.GetPosition() - ConsoleOrigin;
}

OrgDispControl* PelmorPanel::FindControlAt(int x, int y) const
{
    // Searching from the end of the stack finds the control drawn last, the topmost, as the
    // picture shows it.
    for (auto it = Controls.rbegin(); it != Controls.rend(); ++it)
        if ((*it)->IsVisible() && (*it)->HitTest(x, y))
            return *it;
    return nullptr;
}

namespace {

// The first control in `window` that can hold the keyboard, in the order of
// the Tab key; null when none is on show.
wxWindow* FirstKeyboardControl(const wxWindow& window)
{
    // Top-level children, hidden ones and disabled ones are passed over, depth first.
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled())
            continue;
        // A panel hands the focus to its controls.
        if (!child->HasFlag(wxTAB_TRAVERSAL) && child->CanAcceptFocus())
            return child;
        if (wxWindow* inner = FirstKeyboardControl(*child))
            return inner;
    }
    return nullptr;
}

} // namespace

void PelmorPanel::TakeKeyboard()
{
    // The panel itself never holds the keyboard: a focus asked for it and
    // never given counts as none.
    wxWindow* focus = wxWindow::FindFocus();
    // A focus already in another window of this top-level window is left alone.
    if (focus != nullptr && focus != this &&
        wxGetTopLevelParent(focus) == wxGetTopLevelParent(this))
        return;
    if (wxWindow* control = FirstKeyboardControl(*this))
        control->SetFocus();
}

void PelmorPanel::OnLeftDown(wxMouseEvent& event)
{
    // Skip lets the default handling go on as well.
    event.Skip();
    // A part window keeps the keyboard it has.
    if (!partInput_)
        TakeKeyboard();
    PressPoint = ConsolePoint(event);
    DispoEdLink* editor = GetDispoEdLink();
    OrgDispControl* selected = editor != nullptr ? editor->SelectedControl() : nullptr;
    // A nonzero Handle, set while the pointer moved over a handle of the selected resizable
    // control, makes this press the start of a resize.
    if (editor != nullptr && Handle != 0 && selected != nullptr &&
        (selected->flags & OrgControl::FlagResizable) != 0) {
        selected->SavePosition();
        const OrgRect16 r = selected->GetRect();
        // The press's size and, through SavePosition, its place are what ResizeSelected measures
        // from.
        PressSize = wxSize(r.width, r.height);
        editor->ShowEditor(false);
        ResizeImage = wxImage();
        const wxString file = selected->GetImageFile();
        if (!file.empty() && theOrgan != nullptr) {
            wxFileName name(file);
            // A relative picture file is found against the disposition file's folder; the picture
            // serves only as the preview.
            name.MakeAbsolute(theOrgan->DispositionFile.GetPath());
            wxLogNull quiet; // an unreadable picture only leaves the preview empty
            if (name.FileExists())
                ResizeImage.LoadFile(name.GetFullPath());
        }
        // From state 5 the pictures are drawn without the selected control, and PaintConsole puts
        // the scaled preview in its place.
        EditState = 5;
        if ((selected->flags & OrgControl::FlagRedrawOnClick) == 0)
            DrawBackground();
        RenderConsole();
        RefreshAll();
        return;
    }
    // Any other press is state 1: a click that may still become a move.
    EditState = 1;
    if (Controls.empty()) {
        if (editor != nullptr)
            editor->SelectObject(nullptr, -1);
        return;
    }
    OrgDispControl* hit = FindControlAt(PressPoint.x, PressPoint.y);
    if (hit == nullptr) {
        if (editor != nullptr)
            editor->SelectObject(nullptr, -1);
        return;
    }
    // Click's answer is kept for the sweep OnMotion makes while the button stays down.
    DragState = hit->Click() ? 1 : 0;
    if (editor != nullptr || (hit->flags & OrgControl::FlagRedrawOnClick) != 0)
        RedrawControl(hit);
    if (editor != nullptr)
        editor->SelectObject(hit, -1);
}

void PelmorPanel::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxPoint p = ConsolePoint(event);
    DispoEdLink* editor = GetDispoEdLink();
    OrgDispControl* selected = editor != nullptr ? editor->SelectedControl() : nullptr;
    if (editor != nullptr && event.LeftIsDown()) {
        if (selected == nullptr || (selected->flags & OrgControl::FlagDraggable) == 0 || EditState == 3)
            return;
        if (EditState == 5) {
            ResizeSelected(selected, p.x, p.y);
            return;
        }
        if (EditState == 1) {
            // Under 5 pixels both ways from the press is still a click: from (100, 100), (104,
            // 103) does nothing, (105, 100) starts the move.
            if (std::abs(p.x - PressPoint.x) < 5 && std::abs(p.y - PressPoint.y) < 5)
                return;
            editor->ShowEditor(false);
            SetCursor(MoveCursor);
            selected->SavePosition();
            EditState = 2;
            // The rebuild leaves the moved control out of the picture, and PaintConsole draws it
            // on top at each new place.
            RebuildAndRefresh();
        }
        // Only a move that MoveToPixel reports brings a repaint.
        if (EditState == 2 && selected->MoveToPixel(p.x, p.y))
            RefreshAll();
        return;
    }
    if (selected != nullptr && (selected->flags & OrgControl::FlagResizable) != 0) {
        // Handles: 1 top-left, 2 top, 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8
        // bottom-right; opposite handles share a cursor.
        const int h = HitResizeHandle(selected, p.x, p.y);
        if (h != Handle) {
            Handle = h;
            switch (h) {
            case 1:
            case 8:
                SetCursor(SizeNWSECursor);
                break;
            case 2:
            case 7:
                SetCursor(SizeNSCursor);
                break;
            case 3:
            case 6:
                SetCursor(SizeNESWCursor);
                break;
            case 4:
            case 5:
                SetCursor(SizeWECursor);
                break;
            default:
                SetCursor(wxNullCursor);
                break;
            }
        }
        return;
    }
    // Without the editor: sweeping with the button held sets every control
    // passed over to the state the press gave the first one.
    if (event.LeftIsDown()) {
        if (theOrgan == nullptr)
            return;
        if (OrgDispControl* control = FindControlAt(p.x, p.y)) {
            control->SetOn(DragState != 0);
            RedrawControl(control);
        }
    } else if (Handle != 0) {
        // A handle left over from an earlier selection is cleared, so the next press cannot start
        // a resize.
        Handle = 0;
        SetCursor(wxNullCursor);
    }
}

void PelmorPanel::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    // Ends a move, a cancelled move or a resize and goes back to state 1.
    if (EditState != 1) {
        EditState = 1;
        ResizeImage = wxImage();
        DispoEdLink* editor = GetDispoEdLink();
        OrgDispControl* selected = editor != nullptr ? editor->SelectedControl() : nullptr;
        if (selected != nullptr && (selected->flags & OrgControl::FlagDraggable) != 0 &&
            (selected->row != selected->savedRow || selected->column != selected->savedColumn)) {
            // A control whose row or column changed goes back to its saved place on a conflict;
            // else the editor shows the new values and its auto-save waits afresh. A selected
            // control exists only with an editor, so the editor is there.
            if (selected->CheckPositionConflict(false))
                selected->RestorePosition();
            else {
                editor->RefreshAllValues();
                editor->RestartAutoSaveTimer();
            }
        }
        if (editor != nullptr)
            editor->ShowEditor(true);
        SetCursor(wxNullCursor);
    }
    // Every release rebuilds, which brings an edited control back into the pictures.
    RebuildAndRefresh();
}

int PelmorPanel::HitResizeHandle(const OrgDispControl* control, int x, int y)
{
    const OrgRect16 r = control->GetRect();
    const int X = r.x;
    const int Y = r.y;
    const int W = r.width;
    const int H = r.height;
    const bool L = x >= X && x <= X + 9;
    const bool R = x >= X + W - 10 && x <= X + W - 1;
    const bool T = y >= Y && y <= Y + 9;
    const bool B = y >= Y + H - 10 && y <= Y + H - 1;
    // Each zone is 10 pixels deep inside an edge. For a control at (0, 0), 50 by 30: (3, 3) is 1;
    // (25, 2) is 2, in the 20-pixel middle band since the width passes 40; the sides get none, as
    // the height does not. A control 20 or less either way has only handles 1 and 8.
    if (T && L)
        return 1;
    if (B && R)
        return 8;
    if (W <= 20 || H <= 20)
        return 0;
    if (B && L)
        return 6;
    if (T && R)
        return 3;
    if (W > 40 && x >= X + W / 2 - 10 && x <= X + W / 2 + 9) {
        if (T)
            return 2;
        if (B)
            return 7;
    }
    if (H > 40 && y >= Y + H / 2 - 10 && y <= Y + H / 2 + 9) {
        if (L)
            return 4;
        if (R)
            return 5;
    }
    return 0;
}

void PelmorPanel::ResizeSelected(OrgDispControl* control, int x, int y)
{
    // e.g. top-left handle, size 60 by 40, dragged 70 right: dx stops at 59, so x moves by 59 and
    // the width becomes 1.
    int dx = x - PressPoint.x;
    int dy = y - PressPoint.y;
    const int w0 = PressSize.x;
    const int h0 = PressSize.y;
    const bool left = Handle == 1 || Handle == 4 || Handle == 6;
    const bool right = Handle == 3 || Handle == 5 || Handle == 8;
    const bool topEdge = Handle == 1 || Handle == 2 || Handle == 3;
    const bool bottom = Handle == 6 || Handle == 7 || Handle == 8;
    // A handle dragged past the opposite edge stops one pixel short of it:
    // the size stays positive and the opposite edge stays put.
    if (left)
        dx = std::min(dx, w0 - 1);
    if (right)
        dx = std::max(dx, 1 - w0);
    if (topEdge)
        dy = std::min(dy, h0 - 1);
    if (bottom)
        dy = std::max(dy, 1 - h0);
    // The new geometry starts from the saved column and row, not the current ones, so each motion
    // measures from the press.
    int nx = control->savedColumn;
    int ny = control->savedRow;
    int w = w0;
    int h = h0;
    if (left) {
        nx += dx;
        w -= dx;
    }
    if (right)
        w += dx;
    if (topEdge) {
        ny += dy;
        h -= dy;
    }
    if (bottom)
        h += dy;
    control->SetGeometry(nx, ny, w, h);
    RefreshAll();
}

void PelmorPanel::OnRightDown(wxMouseEvent& event)
{
    event.Skip();
    // Cleared first, so OnContextCommand reaches a control only if one is set after this.
    ContextControl = nullptr;
    const wxPoint p = ConsolePoint(event);
    if (OrgDispControl* control = FindControlAt(p.x, p.y))
        control->ShowContextMenu(nullptr);
}

void PelmorPanel::OnContextCommand(wxCommandEvent& event)
{
    if (ContextControl != nullptr)
        ContextControl->OnMenuCommand(event.GetId());
}

void PelmorPanel::OnMouseWheel(wxMouseEvent& event)
{
    event.Skip();
    OrgFile* organ = theOrgan;
    // A turn of zero is no turn.
    if (organ == nullptr || event.GetWheelRotation() == 0 || !EnclosurePedalsShown)
        return;
    // Any negative turn steps -16 and any positive one 16, however large the turn.
    const int step = event.GetWheelRotation() < 1 ? -16 : 16;
    const wxPoint p = ConsolePoint(event);
    // Each enclosure whose Paint, asked with the pointer and no canvas, answers true moves by the
    // step.
    for (const auto& enclosure : organ->Enclosures)
        if (enclosure && enclosure->Paint(p.x, p.y, nullptr))
            enclosure->SetValue(enclosure->GetPosition() + step);
}

// ---------------------------------------------------------------------------
// Keys

void PelmorPanel::ForwardKeyEvent(wxKeyEvent& event)
{
    // An event the handler chain leaves unprocessed is skipped on.
    if (!GetEventHandler()->ProcessEvent(event))
        event.Skip();
}

void PelmorPanel::OnCharHook(wxKeyEvent& event)
{
    // Escape must cancel a move before any other window sees it.
    if (EditState == 2)
        OnKeyDown(event);
    else
        event.Skip();
}

void PelmorPanel::OnKeyDown(wxKeyEvent& event)
{
    // Keys with Alt are left to the menus.
    if (event.AltDown()) {
        event.Skip();
        return;
    }
    const int k = event.GetKeyCode();
    // Backspace, Escape and the numeric keypad go to the Setzer or the frame and are not passed
    // on.
    if (k == WXK_BACK) {
        ProcessFrameCommand(OrgCmd::SetzerDeleteDigit);
        return;
    }
    if (k == WXK_ESCAPE) {
        DispoEdLink* editor = GetDispoEdLink();
        // Escape during a move cancels it: state 3 and the saved position back; otherwise it is
        // the panic command.
        if (EditState == 2 && editor != nullptr) {
            EditState = 3;
            if (OrgDispControl* selected = editor->SelectedControl())
                selected->RestorePosition();
            RebuildAndRefresh();
        } else {
            ProcessFrameCommand(OrgCmd::Panic);
        }
        return;
    }
    if (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) {
        ProcessFrameCommand(OrgCmd::SetzerDigit(k - WXK_NUMPAD0));
        return;
    }
    if (k >= WXK_F1 && k <= WXK_F12) {
        // F keys pass on only when PcFunctionKeys leaves them.
        if (!PlayPcKey(event, true))
            event.Skip();
        return;
    }
    if (k == WXK_NUMPAD_MULTIPLY) {
        ProcessFrameCommand(OrgCmd::SetzerSet);
        return;
    }
    if (k == WXK_NUMPAD_ADD) {
        ProcessFrameCommand(OrgCmd::SetzerPlus1);
        return;
    }
    if (k == WXK_NUMPAD_SUBTRACT) {
        ProcessFrameCommand(OrgCmd::SetzerMinus1);
        return;
    }
    if (k >= 'A' && k <= 'Z' && theOrgan != nullptr) {
        // The letter becomes the code compared with shortcut keys: for 'A' (65), plain gives 65,
        // Shift 97, Ctrl 1, and Shift with Ctrl 33.
        int c = k;
        if (event.ShiftDown() && event.ControlDown())
            c -= 32;
        else if (event.ShiftDown())
            c += 32;
        else if (event.ControlDown())
            c -= 64;
        OperateShortcut(c);
    }
    // Letters pass on too, after their shortcut.
    event.Skip();
}

void PelmorPanel::OperateShortcut(int code)
{
    OrgFile* organ = theOrgan;
    // Every control with the code acts, not only the first: pushable ones through Push, buttons
    // through Operate(0). OnKeyDown calls this only with an organ loaded.
    const auto matches = [code](const OrgDispControl* control) {
        return control != nullptr && control->shortcutKey == code;
    };
    const auto push = [&](OrgPushable* control) {
        if (matches(control))
            control->Push();
    };
    const auto operate = [&](OrgPushbutton* control) {
        if (matches(control))
            control->Operate(0);
    };
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        OrgManual& manual = organ->Manuals[i];
        for (const auto& stop : manual.stops)
            push(stop.get());
        for (const auto& coupler : manual.couplers)
            push(coupler.get());
        for (const auto& divisional : manual.divisionals)
            operate(divisional.get());
    }
    for (const auto& tremulant : organ->Tremulants)
        push(tremulant.get());
    for (const auto& coupler : organ->DivisionalCouplers)
        push(coupler.get());
    if (organ->HasGeneralClear)
        operate(organ->GeneralClear.get());
    if (organ->HasGeneralMain)
        operate(organ->GeneralMain.get());
    push(organ->BassCoupler.get());
    push(organ->DiscantCoupler.get());
    if (organ->HasLocker)
        push(organ->Locker.get());
    push(organ->Sostenuto.get());
    push(organ->CrescendoInhibitor.get());
    for (const auto& general : organ->Generals)
        operate(general.get());
    for (const auto& general : organ->FixGenerals)
        operate(general.get());
    for (const auto& piston : organ->Pistons)
        operate(piston.get());
    for (const auto& collective : organ->CollAdd)
        push(collective.get());
    for (const auto& collective : organ->CollSub)
        push(collective.get());
}

void PelmorPanel::OnKeyUp(wxKeyEvent& event)
{
    if (!PlayPcKey(event, false))
        event.Skip();
}

int PelmorPanel::SendPcKey(int manual, int note, bool down)
{
    // The MIDI input thread changes keys at the same time, under this lock.
    MidiLock lock;
    // A press is sent as 64 and a release as 0; the manual's answer, the key index held, goes back
    // to PcFunctionKeys.
    return theOrgan->Manuals[manual].SetKeyState(note, down ? 64 : 0, false, nullptr);
}

void PelmorPanel::ForgetPcKeysTheOrganLetGo()
{
    PcKeys.ForgetTheOrganLetGo();
}

void PelmorPanel::ReleasePcKeys()
{
    PcKeys.ReleaseAll();
}

void PelmorPanel::EndPcKeysTheKeyboardLetGo()
{
    PcKeys.EndTheKeyboardLetGo();
}

void PelmorPanel::WatchHeldKeys()
{
    // The one-shot timer is restarted from its own tick, so the checks run only while a key the
    // display knows is held or the keyboard is settling.
    const bool needed = KeyboardSettling || PcKeys.AnyKnownToDisplay();
    if (needed && !HeldKeysTimer.IsRunning())
        HeldKeysTimer.StartOnce(HeldKeysTickMs);
}

void PelmorPanel::OnHeldKeysTick(wxTimerEvent&)
{
    // Keys the organ already let go are dropped first, so ending keys the display says are up
    // sends no release for them.
    ForgetPcKeysTheOrganLetGo();
    EndPcKeysTheKeyboardLetGo();
    if (KeyboardSettling)
        SettleKeyboard();
    WatchHeldKeys();
}

void PelmorPanel::KeepPcKeysWhileKeyboardStays(wxTopLevelWindow& window)
{
    // The handler stays bound to `window` and looks up the main panel only when a deactivation
    // comes.
    window.Bind(wxEVT_ACTIVATE, [&window](wxActivateEvent& event) {
        event.Skip();
        if (!event.GetActive())
            if (PelmorPanel* console = GetMainPanel())
                console->KeyboardLeft(window, false);
    });
}

namespace {

// The windows that hand every key, releases included, on to the console:
// the main window, the panel windows, the Couplers and Setzer windows and
// the part windows of the divided screen.
bool HandsKeysOn(const wxWindow* window, const wxWindow* main)
{
    return window == main || dynamic_cast<const ExFrame*>(window) != nullptr ||
           dynamic_cast<const CouplerFrame*>(window) != nullptr ||
           dynamic_cast<const SetzerFrame*>(window) != nullptr ||
           dynamic_cast<const SubFrame*>(window) != nullptr;
}

} // namespace

void PelmorPanel::KeyboardLeft(const wxTopLevelWindow& window, bool handedToMain)
{
    // The display says where the keyboard is: the toolkit's own news of the
    // window that gained it may come only after this.
    const wxWindow* main = wxGetTopLevelParent(this);
    std::vector<void*> others;
    for (const wxWindow* candidate : wxTopLevelWindows)
        if (candidate != &window && HandsKeysOn(candidate, main))
            others.push_back(candidate->GetHandle());
    bool wait = false;
    switch (X11KeyboardGoesTo(others)) {
    case X11KeyboardPlace::Inside:
        return;
    case X11KeyboardPlace::Elsewhere:
        // A window closed or hidden with the keyboard leaves it nowhere, or
        // with the window manager's own window, until the manager hands it
        // on. And the toolkit may tell of a loss while the display still
        // sends the keys to the window: its own bookkeeping (the focus
        // following the pointer, without a window manager), another program
        // grabbing the keyboard, which then takes the releases, or the window
        // manager grabbing it for a moment for a key of its own (Alt+F4,
        // which closes the window next).
        wait = !window.IsShown() ||
               X11KeyboardGoesTo({window.GetHandle()}) == X11KeyboardPlace::Inside;
        break;
    case X11KeyboardPlace::Unknown:
        // Without the display's word, only where the window itself sent the
        // keyboard (on to the main window), or where it left the screen.
        wait = handedToMain || !window.IsShown();
        break;
    }
    // Not waiting releases the keys at once; waiting starts settling, which the held-keys timer
    // finishes by KeyboardSettleDeadline.
    if (!wait) {
        ReleasePcKeys();
        return;
    }
    // KeyboardLeftBy is kept only to ask later whether that window is still shown.
    KeyboardLeftBy = const_cast<wxTopLevelWindow*>(&window);
    KeyboardSettleDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardSettleMs);
    KeyboardSettling = true;
    WatchHeldKeys();
}

void PelmorPanel::SettleKeyboard()
{
    const auto settled = [this](bool keep) {
        KeyboardSettling = false;
        KeyboardLeftBy = nullptr;
        if (!keep)
            ReleasePcKeys();
    };
    // With no key held there is nothing to release.
    if (!PcKeys.AnyDown()) {
        settled(true);
        return;
    }
    const wxWindow* main = wxGetTopLevelParent(this);
    std::vector<void*> shown;
    // Any shown key-handing window the toolkit calls active keeps the keys; the others are asked
    // of the display.
    for (wxWindow* candidate : wxTopLevelWindows) {
        if (!candidate->IsShown() || !HandsKeysOn(candidate, main))
            continue;
        // The toolkit's word, once its focus news has come in.
        if (static_cast<wxTopLevelWindow*>(candidate)->IsActive()) {
            settled(true);
            return;
        }
        shown.push_back(candidate->GetHandle());
    }
    const wxTopLevelWindow* left = KeyboardLeftBy;
    const bool closed = left == nullptr || !left->IsShown();
    switch (X11KeyboardGoesTo(shown)) {
    case X11KeyboardPlace::Inside:
        // Into one of them after the window closed; with the window still
        // up, a grab may hold the keyboard yet (the toolkit says none of
        // them has it) until it ends or the window closes.
        if (closed) {
            settled(true);
            return;
        }
        break;
    case X11KeyboardPlace::Elsewhere:
        // The window stayed, and the keyboard went elsewhere; after a close
        // the window manager may not have handed it on yet.
        if (!closed) {
            settled(false);
            return;
        }
        break;
    case X11KeyboardPlace::Unknown:
        // Without the display's word, a window that stayed has lost it.
        if (!closed) {
            settled(false);
            return;
        }
        break;
    }
    // Past the deadline, a case still undecided releases every key.
    if (std::chrono::steady_clock::now() >= KeyboardSettleDeadline)
        settled(false);
}

bool PelmorPanel::PlayPcKey(wxKeyEvent& event, bool down)
{
    // After every key event, WatchHeldKeys starts the checks when a key the display knows is now
    // held.
    const bool handled = PcKeys.Play(event, down);
    WatchHeldKeys();
    return handled;
}
