#pragma once
// The main console panel: the one client window of the main frame, in which
// the organ console is drawn and played. It collects the loaded organ's
// displayed controls, lays the console out from the organ's display settings
// (or packs it into the compact rows), prepares the controls' captions and
// composes the console picture off screen. One panel exists for the life of
// the main frame; other code reaches it through GetMainPanel().
#include "console/ConsoleGeometry.h"
#include "console/ConsolePanelLink.h"
#include "model/OrgFont.h"
#include "model/OrgRedrawSink.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <vector>

class OrgDispControl;
class wxBrush;
class wxDC;

class PelmorPanel : public wxPanel, public ConsolePanelLink {
public:
    static constexpr int RefreshTimerId = 9999;
    static constexpr int RefreshInterval = 50; // ms
    // Stops and couplers wrap their captions to the 51-pixel caption box.
    static constexpr int FixedCaptionWidth = 52;

    explicit PelmorPanel(wxWindow* parent);
    ~PelmorPanel() override;

    // The full rebuild: collects the controls and, with an organ loaded, lays
    // the console out and composes its picture. It does not repaint.
    void RebuildConsole();
    void RebuildAndRefresh();
    // The view options; each change rebuilds and repaints, and with an organ
    // loaded marks its settings modified.
    void ShowManuals(bool show);
    void ShowEnclosurePedals(bool show);
    void ShowDivisionals(bool show);
    // Places the panel over the whole client area of its parent.
    void LayoutInFrame();
    void ToolbarHook() {}

    void CollectControls();
    void PrepareCaptions();
    // Forgets every pointer into the organ model; the unload calls it before
    // the model is deleted.
    void ClearControls();
    void ComputeGeometry();
    void ArrangeCompact();

    // Breaks `text` into lines for a caption `limit` pixels wide: '|' becomes
    // LF, '\' CR, over-wide lines break at their last blank, '_' joins words
    // and shows as a blank, runs of blanks shrink to one. `lineWidth` measures
    // one line. At FixedCaptionWidth a line fits only when narrower than the
    // limit, at any other limit when not wider.
    static wxString WrapCaption(const wxString& text, const OrgLineWidth& lineWidth, int limit);
    // The same, measured in the font selected into `dc`.
    static wxString WrapCaption(const wxString& text, wxDC& dc, int limit = FixedCaptionWidth);

    // Drawing. The three composing steps are plain until the full console
    // drawing replaces them: a fill with the outlines of the jambs, the
    // centre and the manuals, then every control paints itself.
    void DrawBackground();
    void RenderConsole();
    void RenderCompact();
    // Copies the background under `rect` into `dc`, clipped to the picture.
    void RestoreBackground(wxDC& dc, const wxRect& rect);
    // Repaints one control into the composed picture and onto the window.
    void RedrawControl(OrgDispControl* control);
    // Repaints the panel and every part window of a divided screen.
    void RefreshAll() override;

    // Installs the redraw sink through which state changes reach RedrawControl.
    void InstallRedrawSink();

    // Until the divided-screen commands exist, the view mode is set here.
    void SetViewMode(int mode) { ViewMode = mode; }

    // ConsolePanelLink
    void RebuildConsole(int, int) override { RebuildConsole(); }
    void SetContextControl(OrgDispControl* control) override { ContextControl = control; }
    using wxPanel::PopupMenu;
    void PopupMenu(wxWindow* window, wxMenu& menu) override;
    wxWindow* GetWindow() override { return this; }
    bool AreManualsShown() const override { return ManualsShown; }

    OrgDispControl* ContextControl = nullptr;
    ConsoleGeometry Geometry;
    // Top of every keyboard band (trim included), by manual number.
    int16_t BandTop[7] = {};
    bool LayoutBusy = false;
    wxCursor MoveCursor;
    wxCursor SizeWECursor;
    wxCursor SizeNSCursor;
    wxCursor SizeNWSECursor;
    wxCursor SizeNESWCursor;
    wxTimer RefreshTimer;
    wxBitmap ConsoleBitmap;
    wxBitmap BackgroundBitmap;
    wxPoint ConsoleOrigin{0, 0};
    wxPoint ClientOrigin{0, 0};
    int16_t LastKeyStates[7][85] = {};
    uint8_t DragState = 0;
    int32_t EditState = 1;
    int32_t Handle = 0;
    wxPoint PressPoint{0, 0};
    wxSize PressSize{0, 0};
    wxImage ResizeImage;
    std::vector<OrgDispControl*> Controls;
    int32_t CompactHeight = 1;
    int32_t ViewMode = 0; // 0 Normal, 1 Divided, 2 Compact
    bool ManualsShown = true;
    bool EnclosurePedalsShown = true;
    bool DivisionalsShown = true;
    int32_t PcKeyOctave = 2;
    int32_t PcKeyManual = 1;
    uint8_t PcKeysDown[12] = {};
    wxBrush* WoodBrush = nullptr;
    wxBrush* PedalBrush = nullptr;
    wxBrush* WhiteBrush = nullptr;
    wxBrush* LightGreyBrush = nullptr;
    wxBrush* BlackBrush = nullptr;
    wxBrush* DarkBrush = nullptr;

private:
    // Posts each notice to the GUI thread's queue; the repaint runs later and
    // only for a control that still exists.
    class RedrawSink : public OrgRedrawSink {
    public:
        explicit RedrawSink(PelmorPanel& panel) : panel_(panel) {}
        void Post(const OrgRedrawNotice& notice) override;

    private:
        PelmorPanel& panel_;
    };

    void OnRefreshTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void MarkSettingsModified();
    void InstallLayoutHooks();
    void RemoveLayoutHooks();
    // The controls of the organ in painting order (labels excluded).
    std::vector<OrgDispControl*> PaintOrder() const;
    // Places a drawstop at (x, r) of the compact rows and advances the cell.
    void PlaceCompact(OrgDispControl& drawstop, int& x, int& r);

    RedrawSink redrawSink_{*this};
};

// The main console panel, or null before it is built and after it is destroyed.
PelmorPanel* GetMainPanel();
