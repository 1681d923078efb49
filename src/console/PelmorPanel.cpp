#include "console/PelmorPanel.h"

#include "app/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/PanelPlacementSeam.h"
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

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/pen.h>

#include <algorithm>

namespace {

PelmorPanel* mainPanel = nullptr;

// Caption widths of the non-stop controls.
constexpr int ButtonCaptionWidth = 28;
constexpr int LabelCaptionWidth = 999;

// Compact rows.
constexpr int CompactWidth = 820;
constexpr int CompactCell = 50;
constexpr int CompactLineHeight = 69;
constexpr int CompactLineEnd = 770;
constexpr int CompactFirstX = 2;
constexpr int CompactNextX = 10;
constexpr int CompactButtonsX = 90;
constexpr int CompactButtonPitch = 44;
constexpr int CompactButtonRow = 40;

template <typename T>
void AppendAll(std::vector<OrgDispControl*>& list, const std::vector<std::unique_ptr<T>>& items)
{
    for (const auto& item : items)
        if (item)
            list.push_back(item.get());
}

void AppendIf(std::vector<OrgDispControl*>& list, OrgDispControl* control)
{
    if (control != nullptr)
        list.push_back(control);
}

// Wraps the name of a shown control into its caption, measured in its own
// font; false for a control that is not shown (its caption stays).
bool WrapShownCaption(wxDC& dc, OrgDispControl* control, int limit)
{
    if (control == nullptr || !control->IsVisible())
        return false;
    dc.SetFont(control->CreateWxFont());
    control->caption = PelmorPanel::WrapCaption(control->name, dc, limit);
    return true;
}

// Measuring needs a context with a font but no picture of any size.
class MeasuringDC : public wxMemoryDC {
public:
    MeasuringDC() : scratch_(8, 8) { SelectObject(scratch_); }
    ~MeasuringDC() override
    {
        SetFont(wxNullFont);
        SelectObject(wxNullBitmap);
    }

private:
    wxBitmap scratch_;
};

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
    mainPanel = this;
    SetConsolePanelLink(this);
    MoveCursor = wxCursor(wxCURSOR_SIZING);
    SizeWECursor = wxCursor(wxCURSOR_SIZEWE);
    SizeNSCursor = wxCursor(wxCURSOR_SIZENS);
    SizeNWSECursor = wxCursor(wxCURSOR_SIZENWSE);
    SizeNESWCursor = wxCursor(wxCURSOR_SIZENESW);
    WoodBrush = new wxBrush(wxColour(153, 102, 51));
    PedalBrush = new wxBrush(wxColour(255, 153, 51));
    WhiteBrush = new wxBrush(wxColour(255, 255, 255));
    LightGreyBrush = new wxBrush(wxColour(224, 224, 224));
    BlackBrush = new wxBrush(wxColour(0, 0, 0));
    DarkBrush = new wxBrush(wxColour(32, 32, 32));
    InstallLayoutHooks();
    InstallRedrawSink();
    Bind(wxEVT_TIMER, &PelmorPanel::OnRefreshTimer, this, RefreshTimerId);
    Bind(wxEVT_PAINT, &PelmorPanel::OnPaint, this);
    RefreshTimer.Start(RefreshInterval);
}

PelmorPanel::~PelmorPanel()
{
    RefreshTimer.Stop();
    if (GetRedrawSink() == &redrawSink_)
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
    control.isCompactView = [this] { return ViewMode == 2; };
    control.restoreBackground = [this](wxDC& dc, const OrgRect16& r) {
        RestoreBackground(dc, wxRect(r.x, r.y, r.width, r.height));
    };
    OrgCombinationHooks& combination = CombinationHooks();
    combination.restoreBackground = control.restoreBackground;
    combination.showDivisionals = [this] { return DivisionalsShown; };
    PanelPlacementHooks& placement = PanelPlacement();
    placement.showEnclosurePedals = [this] { return EnclosurePedalsShown; };
    placement.enclosureRowTop = [this] { return int(Geometry.EnclosuresY); };
    placement.enclosureRowWidth = [this] { return int(Geometry.EnclosuresWidth); };
}

void PelmorPanel::RemoveLayoutHooks()
{
    OrgControlHooks& control = ControlHooks();
    control.isCompactView = nullptr;
    control.restoreBackground = nullptr;
    control.drawstopGrid = OrgDrawstopGrid();
    OrgCombinationHooks& combination = CombinationHooks();
    combination.restoreBackground = nullptr;
    combination.showDivisionals = nullptr;
    combination.grid = OrgButtonGrid();
    PanelPlacementHooks& placement = PanelPlacement();
    placement.showEnclosurePedals = nullptr;
    placement.enclosureRowTop = nullptr;
    placement.enclosureRowWidth = nullptr;
}

// The one place where the panel chooses how redraw notices reach it.
void PelmorPanel::InstallRedrawSink()
{
    SetRedrawSink(&redrawSink_);
}

void PelmorPanel::RedrawSink::Post(const OrgRedrawNotice& notice)
{
    // May run on another thread: CallAfter only queues.
    panel_.CallAfter([this, notice] {
        if (auto* control = dynamic_cast<OrgDispControl*>(notice.Target()))
            panel_.RedrawControl(control);
    });
}

// ---------------------------------------------------------------------------
// Rebuild

void PelmorPanel::RebuildConsole()
{
    CollectControls();
    if (theOrgan == nullptr)
        return;
    ComputeGeometry();
    if (ViewMode == 2) {
        ArrangeCompact();
        RenderCompact();
        return;
    }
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
    Controls.clear();
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    Controls.reserve(256);
    AppendAll(Controls, organ->Labels);
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        OrgManual& manual = organ->Manuals[i];
        Controls.push_back(&manual);
        AppendAll(Controls, manual.stops);
        AppendAll(Controls, manual.couplers);
        AppendAll(Controls, manual.divisionals);
    }
    AppendAll(Controls, organ->Enclosures);
    AppendAll(Controls, organ->Tremulants);
    AppendAll(Controls, organ->Pistons);
    AppendAll(Controls, organ->Generals);
    AppendAll(Controls, organ->FixGenerals);
    AppendIf(Controls, organ->GeneralClear.get());
    AppendIf(Controls, organ->GeneralMain.get());
    if (organ->HasLocker)
        AppendIf(Controls, organ->Locker.get());
    AppendIf(Controls, organ->Sostenuto.get());
    AppendIf(Controls, organ->CrescendoInhibitor.get());
    AppendIf(Controls, organ->BassCoupler.get());
    AppendIf(Controls, organ->DiscantCoupler.get());
    AppendAll(Controls, organ->CollAdd);
    AppendAll(Controls, organ->CollSub);
}

void PelmorPanel::ComputeGeometry()
{
    ClientOrigin = GetClientAreaOrigin();
    if (theOrgan == nullptr)
        return;
    ConsoleViewOptions options;
    options.manualsShown = ManualsShown;
    options.enclosurePedalsShown = EnclosurePedalsShown;
    options.shortOctave = g_orgConfig != nullptr ? g_orgConfig->GetShortOctave() : 0;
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
    for (OrgDispControl* control : Controls) {
        control->rect.x = 0;
        control->rect.y = 0;
    }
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
    for (int i = std::min<int>(organ->LastManual, 6); i >= first; --i) {
        OrgManual& manual = organ->Manuals[i];
        manual.rect.y = static_cast<int16_t>(y);
        manual.rectTop = static_cast<int16_t>(y);
        int x = CompactButtonsX;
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
        for (OrgDispControl* coupler : {static_cast<OrgDispControl*>(organ->BassCoupler.get()),
                                        static_cast<OrgDispControl*>(organ->DiscantCoupler.get()),
                                        static_cast<OrgDispControl*>(organ->Sostenuto.get())})
            if (shown(coupler) && coupler->manualIndex == i)
                PlaceCompact(*coupler, x, r);
        y = x <= CompactNextX ? r + 6 : r + 75;
    }
    for (int n = organ->DispExtraButtonRows + 99; n >= 100; --n) {
        int x = CompactFirstX;
        if (placeButtons(x, y, n))
            y += CompactButtonRow;
    }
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
    if (theOrgan != nullptr)
        MarkSettingsModified();
    RebuildAndRefresh();
}

void PelmorPanel::LayoutInFrame()
{
    if (wxWindow* parent = GetParent())
        SetSize(0, 0, parent->GetClientSize().x, parent->GetClientSize().y, wxSIZE_USE_EXISTING);
}

void PelmorPanel::PopupMenu(wxWindow* window, wxMenu& menu)
{
    wxWindow* target = window != nullptr ? window : this;
    target->PopupMenu(&menu);
}

// ---------------------------------------------------------------------------
// Captions

wxString PelmorPanel::WrapCaption(const wxString& text, const OrgLineWidth& lineWidth, int limit)
{
    const auto fits = [&](int width) {
        return limit == FixedCaptionWidth ? width < limit : width <= limit;
    };
    wxString t = text;
    const size_t length = t.length();
    size_t start = 0;
    bool haveBlank = false;
    size_t lastBlank = 0;
    for (size_t i = 0; i <= length; ++i) {
        const bool end = i == length;
        if (!end) {
            const wxUniChar c = t[i];
            if (c == '|' || c == '\\') {
                t[i] = c == '|' ? wxUniChar('\n') : wxUniChar('\r');
                start = i + 1;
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
                t[i] = '\n';
                start = i + 1;
            }
            break;
        }
    }
    wxString out;
    out.reserve(length);
    wxUniChar previous = 0;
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
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        OrgManual& manual = organ->Manuals[i];
        for (const auto& stop : manual.stops)
            wrap(stop.get(), FixedCaptionWidth);
        for (const auto& coupler : manual.couplers)
            wrap(coupler.get(), FixedCaptionWidth);
        for (const auto& divisional : manual.divisionals)
            wrap(divisional.get(), ButtonCaptionWidth);
    }
    for (const auto& coupler : organ->DivisionalCouplers)
        wrap(coupler.get(), FixedCaptionWidth);
    for (const auto& tremulant : organ->Tremulants)
        wrap(tremulant.get(), FixedCaptionWidth);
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
    wrap(organ->BassCoupler.get(), FixedCaptionWidth);
    wrap(organ->DiscantCoupler.get(), FixedCaptionWidth);
    if (organ->HasLocker)
        wrap(organ->Locker.get(), FixedCaptionWidth);
    wrap(organ->Sostenuto.get(), FixedCaptionWidth);
    wrap(organ->CrescendoInhibitor.get(), FixedCaptionWidth);
}

// ---------------------------------------------------------------------------
// Drawing

std::vector<OrgDispControl*> PelmorPanel::PaintOrder() const
{
    std::vector<OrgDispControl*> list;
    const OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return list;
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        const OrgManual& manual = organ->Manuals[i];
        AppendAll(list, manual.stops);
        AppendAll(list, manual.couplers);
        AppendAll(list, manual.divisionals);
    }
    AppendAll(list, organ->Tremulants);
    AppendAll(list, organ->DivisionalCouplers);
    AppendIf(list, organ->GeneralClear.get());
    AppendIf(list, organ->GeneralMain.get());
    AppendAll(list, organ->Generals);
    AppendAll(list, organ->FixGenerals);
    AppendAll(list, organ->Pistons);
    AppendIf(list, organ->BassCoupler.get());
    AppendIf(list, organ->DiscantCoupler.get());
    if (organ->HasLocker)
        AppendIf(list, organ->Locker.get());
    AppendIf(list, organ->Sostenuto.get());
    AppendIf(list, organ->CrescendoInhibitor.get());
    AppendAll(list, organ->CollAdd);
    AppendAll(list, organ->CollSub);
    if (EnclosurePedalsShown)
        AppendAll(list, organ->Enclosures);
    return list;
}

void PelmorPanel::DrawBackground()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return;
    const int w = std::max<int>(organ->DispScreenSizeHoriz, 1);
    const int h = std::max<int>(organ->DispScreenSizeVert, 1);
    BackgroundBitmap = wxBitmap(w, h);
    wxMemoryDC dc(BackgroundBitmap);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*WoodBrush);
    dc.DrawRectangle(0, 0, w, h);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    const ConsoleGeometry& g = Geometry;
    dc.DrawRectangle(g.LeftJambX, g.JambTop, g.JambWidth, g.JambHeight);
    dc.DrawRectangle(g.RightJambX, g.JambTop, g.JambWidth, g.JambHeight);
    if (g.CentreWidth != 0)
        dc.DrawRectangle(g.CentreX, 0, g.CentreWidth, h);
    const int last = std::min<int>(organ->LastManual, 6);
    for (int i = std::max<int>(organ->FirstManual, 0); i <= last; ++i) {
        const OrgManual& manual = organ->Manuals[i];
        if (manual.IsVisible()) {
            const OrgRect16 r = manual.GetRect();
            dc.DrawRectangle(r.x, r.y, r.width, r.height);
        }
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
    for (const auto& label : organ->Labels)
        if (label)
            label->Paint(0, 0, &dc, nullptr);
    dc.SelectObject(wxNullBitmap);
}

void PelmorPanel::RenderConsole()
{
    if (!BackgroundBitmap.IsOk())
        return;
    ConsoleBitmap = BackgroundBitmap.GetSubBitmap(
        wxRect(0, 0, BackgroundBitmap.GetWidth(), BackgroundBitmap.GetHeight()));
    wxMemoryDC dc(ConsoleBitmap);
    for (OrgDispControl* control : PaintOrder())
        control->Paint(0, 0, &dc, nullptr);
    dc.SelectObject(wxNullBitmap);
}

void PelmorPanel::RenderCompact()
{
    BackgroundBitmap = wxBitmap(CompactWidth, std::max(CompactHeight, 1));
    {
        wxMemoryDC dc(BackgroundBitmap);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*WoodBrush);
        dc.DrawRectangle(0, 0, CompactWidth, std::max(CompactHeight, 1));
        dc.SetBrush(wxNullBrush);
        dc.SetPen(wxNullPen);
        dc.SelectObject(wxNullBitmap);
    }
    // The compact rows show the captions of each manual's drawstops and
    // divisionals; the rest is not shown there.
    if (OrgFile* organ = theOrgan) {
        MeasuringDC dc;
        const int first = std::max<int>(organ->FirstManual, 0);
        for (int i = std::min<int>(organ->LastManual, 6); i >= first; --i) {
            OrgManual& manual = organ->Manuals[i];
            for (const auto& divisional : manual.divisionals)
                WrapShownCaption(dc, divisional.get(), ButtonCaptionWidth);
            for (const auto& stop : manual.stops)
                WrapShownCaption(dc, stop.get(), FixedCaptionWidth);
            for (const auto& coupler : manual.couplers)
                WrapShownCaption(dc, coupler.get(), FixedCaptionWidth);
        }
    }
    RenderConsole();
}

void PelmorPanel::RestoreBackground(wxDC& dc, const wxRect& rect)
{
    if (!BackgroundBitmap.IsOk())
        return;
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
    if (control == nullptr || !ConsoleBitmap.IsOk() || theOrgan == nullptr || Geometry.JambWidth == 0)
        return;
    wxMemoryDC memory(ConsoleBitmap);
    wxClientDC window(this);
    window.SetDeviceOrigin(ConsoleOrigin.x, ConsoleOrigin.y);
    control->Paint(0, 0, &memory, &window);
    window.SetDeviceOrigin(0, 0);
    memory.SelectObject(wxNullBitmap);
}

void PelmorPanel::RefreshAll()
{
    Refresh(true);
}

void PelmorPanel::OnRefreshTimer(wxTimerEvent&)
{
    // The keyboards' key refresh comes with the keyboard drawing.
}

void PelmorPanel::OnPaint(wxPaintEvent& event)
{
    wxPaintDC dc(this);
    if (!ConsoleBitmap.IsOk() || theOrgan == nullptr || Geometry.JambWidth == 0) {
        event.Skip();
        return;
    }
    dc.DrawBitmap(ConsoleBitmap, ConsoleOrigin.x + ClientOrigin.x, ConsoleOrigin.y + ClientOrigin.y);
}
