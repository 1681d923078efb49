#pragma once
// The main console panel: the one client window of the main frame, in which
// the organ console is drawn and played. It collects the loaded organ's
// displayed controls, lays the console out from the organ's display settings
// (or packs it into the compact rows), prepares the controls' captions and
// composes the console picture off screen. One panel exists for the life of
// the main frame; other code reaches it through GetMainPanel().
#include "console/ConsoleCanvas.h"
#include "console/ConsoleGeometry.h"
#include "console/PcFunctionKeys.h"
#include "model/ConsolePanelLink.h"
#include "model/OrgFont.h"
#include "model/OrgRedrawSink.h"

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <vector>

class OrgDispControl;
class OrgEvent;
class SubFrame;
class SubPanel;
class wxBrush;
class wxDC;
class wxEraseEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxTopLevelWindow;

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

    // Drawing. The background holds the textured jambs, key areas, pedal
    // board, enclosure grooves and labels; the console picture adds every
    // keyboard and control; the window shows the console picture centred
    // under the toolbar. Everything draws into the pictures and asks the
    // window to repaint: the paint handler is the one that draws on screen.
    void DrawBackground();
    void RenderConsole();
    void RenderCompact();
    // Copies the background under `rect` into `dc`, clipped to the picture.
    void RestoreBackground(wxDC& dc, const wxRect& rect);
    // The canvas on which the controls paint into `dc`, restoring the
    // background under them from this panel's.
    ConsoleCanvas CanvasOn(wxDC& dc);
    // Repaints one control into the composed picture and its window area.
    void RedrawControl(OrgDispControl* control);
    // Redraws keyboard `manual` from LastKeyStates into the composed picture
    // and its window area; nothing for a hidden keyboard.
    virtual void RedrawKeyboard(int manual);
    // Draws console rectangle `area` into `dc` as RenderConsole draws it,
    // the keyboards from LastKeyStates: the background, the keyboards that
    // reach into it, the controls over them.
    void ComposeKeyboardArea(wxDC& dc, const wxRect& area);
    // Repaints the panel and every part window of a divided screen.
    void RefreshAll() override;
    // Tiles texture n (1..64, negative: without frame) over the rectangle.
    static void DrawTexture(wxDC& dc, int n, int x, int y, int w, int h);
    // The picture shown without an organ: pipes on a dark ground.
    static void DrawIdlePicture(wxDC& dc);
    void DrawPedalboard(wxDC& dc);
    void DrawManualKey(wxDC& dc, int manual, int key);
    void DrawPedalKey(wxDC& dc, int key);

    // Where the console picture goes in a window: its top-left corner and
    // the margins to fill with the jamb texture.
    struct ConsolePlacement {
        wxPoint origin;
        std::vector<wxRect> margins;
    };
    static ConsolePlacement PlaceConsole(const wxSize& window, const wxSize& bitmap,
                                         bool toolbarShown, const wxPoint& client);
    void PaintConsole(wxDC& dc);
    void DrawSelectionFrame(wxDC& dc, OrgDispControl* control, bool conflict);
    // A control's change notice: enclosures first drive the MIDI analog
    // outputs, then the control is repainted. A notice whose control is gone
    // is dropped.
    void OnControlChanged(const OrgRedrawNotice& notice);

    // Input.
    // Hands a key event of another window to the panel; skips it when the
    // panel does not handle it, so that the caller's default goes on.
    void ForwardKeyEvent(wxKeyEvent& event);
    // The topmost shown control at a console point, or null: the one drawn
    // last there. Clicks, sweeps and right clicks of the panel and of the
    // part windows all ask here.
    OrgDispControl* FindControlAt(int x, int y) const;
    // The resize handle of `control` under a console point: 0 none, 1..8
    // top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    static int HitResizeHandle(const OrgDispControl* control, int x, int y);
    void ResizeSelected(OrgDispControl* control, int x, int y);
    // Plays or releases a note for function keys F1..F12; Ctrl with a digit
    // chooses the manual, the modifiers the octave. False when not handled.
    bool PlayPcKey(wxKeyEvent& event, bool down);
    // Lets go every function key still held: its release would reach
    // another window once the keyboard has left the console's.
    void ReleasePcKeys();
    // Counts as up every function key whose key the organ let go without
    // the console: Panic, the MIDI keyboard's All Notes Off or its release
    // of the same key, whichever thread did it. Asks the manual, so that
    // every such path is covered without telling the console.
    void ForgetPcKeysTheOrganLetGo();
    // For a window that hands every key, releases included, on to the
    // console and never hands the keyboard on itself: when it loses the
    // keyboard, KeyboardLeft decides about the function keys held.
    static void KeepPcKeysWhileKeyboardStays(wxTopLevelWindow& window);
    // When `window`, one of those that hand every key, releases included, on
    // to the console (the main window, the panel windows, the Couplers and
    // Setzer windows, the part windows of the divided screen), loses the
    // keyboard: the function keys held stay held when the keyboard went to
    // another of them, where their releases arrive as well, and are let go
    // now otherwise (another program, a dialog of ours, no window). The keys
    // wait instead where the display still sends them to `window` itself (a
    // grab: another program's, or the window manager's for a moment for a
    // key of its own such as Alt+F4), and where `window` left the screen
    // (closed, hidden), which leaves the keyboard nowhere, or with the window
    // manager's own window, until the manager hands it on: they stay when
    // one of those windows gets the keyboard within KeyboardSettleMs, and are
    // let go when it goes elsewhere while `window` stays, or when the time is
    // over. `handedToMain`: `window` gave the keyboard to the main window
    // since it last gained or lost it; where the display cannot say where the
    // keyboard is, the keys wait then (and after a close) for the toolkit's
    // word, and are let go at once otherwise.
    void KeyboardLeft(const wxTopLevelWindow& window, bool handedToMain);
    static constexpr int KeyboardSettleMs = 1000;
    // Ends every function key held whose key the keyboard has let go, as the
    // display says, wherever its release went: the window manager's grab
    // (Alt+F4, Alt+Tab), another program's, a window closed under it, or a
    // keysym that is no function key (Ctrl+Alt+F1). Keys pressed through no
    // display (the key's hardware code unknown) are left to their releases.
    // Repeats of a key so ended that the display sent before its release
    // play nothing (PcFunctionKeys::EndTheKeyboardLetGo).
    void EndPcKeysTheKeyboardLetGo();
    // How often, while a function key is held or the keys wait for the
    // keyboard (KeyboardLeft), the display is asked: at most one tick is
    // ever pending, and none while nothing is held or waited for.
    static constexpr int HeldKeysTickMs = 40;
    // Gives the console's window the keyboard (on a click on the console,
    // when the window comes up): its first control takes it, unless a
    // control of the window holds it already. Every control hands its keys
    // to the console, so the function keys play from there.
    void TakeKeyboard();

    // Installs the redraw sink through which state changes reach RedrawControl.
    void InstallRedrawSink();

    // Sets the view mode alone, without windows or layout (tests).
    void SetViewMode(int mode) { ViewMode = mode; }

    // The views: 0 Normal, 1 Divided (the console spread over three part
    // windows, the main frame shrunk to the toolbar strip), 2 Compact. A
    // change is stored as the organ's PanelMode; entering or leaving Compact
    // rebuilds the console.
    void SetDividedScreen(int mode);
    // Creates the missing part windows (none for an organ without a centre
    // panel's centre), then restores the layout. Needs an organ and a frame.
    void CreateSubFrames();
    void CloseSubFrames();
    // Destroys `frame` and clears the slots that hold it.
    void ForgetSubFrame(SubFrame* frame);
    // Clears the slots that hold `frame` without destroying it (its destructor).
    void DetachSubFrame(SubFrame* frame);
    // Sizes and places the main frame and the part windows for the view and
    // the organ's stored positions; positions never stored are taken from the
    // default placement and stored.
    void RestoreWindowLayout();
    // Where part 1..3 starts in the console picture, and its size; without an
    // organ the idle sizes.
    int PartOffset(int part) const;
    wxSize PartSize(int part) const;
    static wxSize IdlePartSize(int part);
    // Hands a mouse event of part window `part` to the panel's handlers, its
    // point taken as a console point. True when a handler took it.
    bool ProcessPartMouse(wxMouseEvent& event, int part);
    void MarkSettingsModified();

    // ConsolePanelLink
    void RebuildConsole(int, int) override { RebuildConsole(); }
    void SetContextControl(OrgDispControl* control) override { ContextControl = control; }
    using wxPanel::PopupMenu;
    void PopupMenu(wxWindow* window, const OrgMenuItems& items) override;
    void PopupMenu(wxWindow* window, wxMenu& menu) override;
    wxWindow* GetWindow() override { return this; }
    bool AreManualsShown() const override { return ManualsShown; }
    bool AreEnclosurePedalsShown() const override { return EnclosurePedalsShown; }
    int GetEnclosureRowTop() const override { return Geometry.EnclosuresY; }
    int GetEnclosureRowWidth() const override { return Geometry.EnclosuresWidth; }
    void GetPressPoint(int& x, int& y) const override
    {
        x = PressPoint.x;
        y = PressPoint.y;
    }

    OrgDispControl* ContextControl = nullptr;
    ConsoleGeometry Geometry;
    // Full rebuilds so far.
    int RebuildCount = 0;
    // Top of every keyboard band (trim included), by manual number.
    int16_t BandTop[7] = {};
    bool LayoutBusy = false;
    // The part windows of the divided view: 0 left, 1 centre, 2 right.
    SubFrame* SubFrames[3] = {};
    SubPanel* SubPanels[3] = {};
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
    // The organ's controls bottom first (ConsoleStack): the order they are
    // drawn in and, walked from the end, the order clicks find them in.
    std::vector<OrgDispControl*> Controls;
    int32_t CompactHeight = 1;
    int32_t ViewMode = 0; // 0 Normal, 1 Divided, 2 Compact
    bool ManualsShown = true;
    bool EnclosurePedalsShown = true;
    bool DivisionalsShown = true;
    // The function keys held and where they sound.
    PcFunctionKeys PcKeys{[this](int manual, int note, bool down) {
        return SendPcKey(manual, note, down);
    }};
    // While the keys wait (KeyboardLeft): the window that lost the keyboard,
    // and until when the display is asked where the keyboard went.
    bool KeyboardSettling = false;
    wxWeakRef<wxTopLevelWindow> KeyboardLeftBy;
    std::chrono::steady_clock::time_point KeyboardSettleDeadline{};
    // One-shot, started again after each tick while it is needed.
    wxTimer HeldKeysTimer;
    // The "ShortOctave" setting the console was laid out with.
    int ShortOctaveMode = 0;
    wxBrush* WoodBrush = nullptr;
    wxBrush* PedalBrush = nullptr;
    wxBrush* WhiteBrush = nullptr;
    wxBrush* LightGreyBrush = nullptr;
    wxBrush* BlackBrush = nullptr;
    wxBrush* DarkBrush = nullptr;

protected:
    // Presses or releases one note of the PC keyboard on `manual`. Answers
    // the index of the manual's key the note holds after a press, else -1.
    virtual int SendPcKey(int manual, int note, bool down);

private:
    // Ends the held keys the keyboard let go (EndPcKeysTheKeyboardLetGo);
    // while the keys wait for the keyboard, asks where it is until it has
    // come to one of the windows that hand every key on to the console (the
    // keys held stay), or went elsewhere, or the wait is over (they are let
    // go). Then ticks again when still needed.
    void OnHeldKeysTick(wxTimerEvent& event);
    // The settling of the wait, one tick of it.
    void SettleKeyboard();
    // Starts the next tick when a function key known to the display is held
    // or the keys wait for the keyboard, and none is pending.
    void WatchHeldKeys();

    // A control-changed event posted by the redraw sink.
    void OnNoticeEvent(OrgEvent& event);

    void OnRefreshTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnContextCommand(wxCommandEvent& event);
    // Operates every control whose shortcut is `code`, shown or not.
    void OperateShortcut(int code);
    // A console point from a window point.
    wxPoint ConsolePoint(const wxMouseEvent& event) const;
    // The console is drawn: a picture, an organ and a laid-out console.
    bool HasConsole() const;
    // The control the open editor moves or resizes (left out of the
    // pictures), or null.
    OrgDispControl* ControlBeingEdited() const;
    // The key words of `manual`, copied under the MIDI lock.
    void CopyKeyStates(int manual, int16_t* states) const;
    // Repaints console rectangle `rect` in the part windows that show it.
    void RefreshParts(const wxRect& rect);
    // The frame the panel fills.
    wxTopLevelWindow* MainFrameWindow() const;
    void InstallLayoutHooks();
    void RemoveLayoutHooks();
    // Places a drawstop at (x, r) of the compact rows and advances the cell.
    void PlaceCompact(OrgDispControl& drawstop, int& x, int& r);

    // Set while a part window's mouse event runs: its points are console points.
    bool partInput_ = false;

};

// The main console panel, or null before it is built and after it is destroyed.
PelmorPanel* GetMainPanel();
