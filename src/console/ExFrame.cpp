/*
 * Shows a skinned console picture in a borderless frame. ExFrame hosts one ExPanel, sends its menu
 * commands to that panel and its keys to the main console, and hides rather than closes while a
 * close can be vetoed. ExPanel draws in a logical space the size of the background bitmap. It
 * renders requested rectangles into a back buffer, stretches that buffer to the window's size, and
 * maps mouse positions back to find the topmost control. Loading runs LoadBitmaps, which ends in
 * ApplyBackgroundSize to set the size limits; afterwards UpdateChangedObjects polls the controls
 * and keys and repaints only what changed. Mouse handling is a state machine in dragMode: 0 idle,
 * 1 pressed on empty space, 4 moving the frame, 5 resizing from an edge, and 6 and 7 sweeping over
 * controls to set them off or on.
 */
#include "console/ExFrame.h"

#include "model/OrgFrameLink.h"
#include "model/ConsolePanelLink.h"
#include "console/ExImageFiles.h"
#include "console/OrgMainMenu.h"
#include "console/PelmorPanel.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"
#include "model/OrgManual.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

OrgReplaceable<ExProgressListener> progressListener_;

void ReportProgress(OrgLoadProgress* progress, int value, int total)
{
    // Nothing is reported without a progress object or without an installed listener.
    const ExProgressListener& listener = progressListener_.Get();
    if (progress && listener)
        listener(progress, value, total);
}

wxWindow* MainWindow()
{
    // The main window is the top-level parent of the console panel's window. It is null when there
    // is no console link or window, and an ExFrame is then created without a parent.
    ConsolePanelLink* link = GetConsolePanelLink();
    wxWindow* console = link ? link->GetWindow() : nullptr;
    return console ? wxGetTopLevelParent(console) : nullptr;
}

wxWindow* ConsoleWindow()
{
    ConsolePanelLink* link = GetConsolePanelLink();
    return link ? link->GetWindow() : nullptr;
}

wxTopLevelWindow* MainTopLevel()
{
    // Also null when that parent is not a top-level window.
    return dynamic_cast<wxTopLevelWindow*>(MainWindow());
}

bool PanelsLocked()
{
    // With the skin lock on, panels cannot be moved, resized or fitted to the screen and show no
    // edge cursors; their controls can still be clicked.
    return theOrgan && theOrgan->SkinLock;
}

void PopupOn(wxWindow* window, wxMenu& menu)
{
    // Through the console link when one exists, otherwise through the window's own PopupMenu.
    if (ConsolePanelLink* link = GetConsolePanelLink())
        link->PopupMenu(window, menu);
    else
        window->PopupMenu(&menu);
}

// The hover zones near the edges, first match wins: 1 left, 2 top, 3 right,
// 4 bottom, 0 inside.
int HoverZone(int x, int y, const wxSize& size)
{
    // The left and top bands are 6 pixels wide (0..5) and the right and bottom ones 5. Example: in
    // a 400 x 300 panel, (2, 2) is zone 1, not 2, because left is tested first, and (398, 150) is
    // zone 3.
    constexpr int edge = 5;
    if (x <= edge)
        return 1;
    if (y <= edge)
        return 2;
    if (x >= size.x - edge)
        return 3;
    if (y >= size.y - edge)
        return 4;
    return 0;
}

wxCursor ZoneCursor(int zone)
{
    switch (zone) {
    case 1:
    case 3:
        return wxCursor(wxCURSOR_SIZEWE);
    case 2:
    case 4:
        return wxCursor(wxCURSOR_SIZENS);
    default:
        // wxNullCursor returns the window to its default cursor.
        return wxNullCursor;
    }
}

void MarkSettingsModified()
{
    // Nothing happens without a frame link.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
}

} // namespace

ExProgressListener SetExProgressListener(ExProgressListener listener)
{
    return progressListener_.Set(std::move(listener));
}

// ---------------------------------------------------------------------------
// ExFrame

wxBEGIN_EVENT_TABLE(ExFrame, wxFrame)
    EVT_CLOSE(ExFrame::OnClose)
    EVT_KEY_DOWN(ExFrame::OnKey)
    EVT_KEY_UP(ExFrame::OnKey)
    EVT_CHAR(ExFrame::OnKey)
    EVT_SET_FOCUS(ExFrame::OnSetFocus)
    EVT_ACTIVATE(ExFrame::OnActivate)
    EVT_MOVE(ExFrame::OnMove)
    EVT_MENU_RANGE(1000, 1005, ExFrame::OnMenu)
    EVT_MENU_RANGE(OrgCmd::FirstId, OrgCmd::LastId, ExFrame::OnMenu)
wxEND_EVENT_TABLE()

ExFrame::ExFrame()
    // No caption, border, system menu or task-bar button: the program moves
    // and sizes the window itself. Under X11 these are window-manager hints.
    : wxFrame(MainWindow(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
              wxCLIP_CHILDREN | wxFRAME_NO_TASKBAR, "frame")
{
    // ExPanel keeps a pointer back to this frame and uses it to size and move it.
    panel = new ExPanel(this);
}

int32_t ExFrame::OnStructureChange(uint32_t code, const StructureRef* first,
                                   const StructureRef* second, wxString* names)
{
    // The base class handles the change first, then the panel; the answer is 1 in every case.
    OrgControl::OnStructureChange(code, first, second, names);
    if (panel)
        panel->OnStructureChange(code, first, second, names);
    return 1;
}

void ExFrame::ResetToOriginalSize()
{
    // One window pixel per logical pixel for frame and panel alike, centred on the screen.
    const wxSize size = panel->GetLogicalSize();
    SetSize(size);
    panel->SetSize(size);
    Centre(wxBOTH);
    Refresh();
}

void ExFrame::FitToScreen()
{
    const int display = wxDisplay::GetFromWindow(this);
    // wxDisplay::GetFromWindow answers wxNOT_FOUND (-1) when the window lies on no display; the
    // frame is then left as it is.
    if (display < 0 || display >= static_cast<int>(wxDisplay::GetCount()))
        return;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    const wxSize logical = panel->GetLogicalSize();
    wxRect target = area;
    // This is the height the full display width would need at the picture's aspect ratio. When it
    // does not fit, the height fills the display and the width is centred instead. Example: a 1920
    // x 1040 client area and a 1000 x 800 picture give a fit height of 1536, so the target is 1300
    // x 1040 at x + 310.
    const int fitHeight = area.width * logical.y / logical.x;
    if (area.height < fitHeight) {
        target.width = logical.x * area.height / logical.y;
        target.x += (area.width - target.width) / 2;
    } else {
        target.y += (area.height - fitHeight) / 2;
        target.height = fitHeight;
    }
    SetSize(target);
    Refresh();
}

wxString ExFrame::GetSkinFilePath() const
{
    return ResolveExImagePath("*/" + skinName + ".def");
}

wxSize ExFrame::LimitSize(wxSize size) const
{
    const wxSize minimum = GetMinSize();
    const wxSize maximum = GetMaxSize();
    // The whole size is replaced, not one axis, so a request below the minimum in either direction
    // becomes exactly the minimum. Example: with a minimum of 640 x 512, a request of 600 x 520
    // becomes 640 x 512.
    if (size.x < minimum.x || size.y < minimum.y)
        size = minimum;
    // A maximum of 0 or less in a direction sets no limit there.
    if ((maximum.y > 0 && size.y > maximum.y) || (maximum.x > 0 && size.x > maximum.x))
        size = maximum;
    return size;
}

void ExFrame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed destroys the frame.
    if (!event.CanVeto()) {
        Destroy();
        return;
    }
    // The panel stays in the list and can be shown again from the menus.
    Hide();
    // Hiding the frame also marks the user settings modified.
    MarkSettingsModified();
    // The veto keeps the frame and its panel alive.
    event.Veto();
}

void ExFrame::OnKey(wxKeyEvent& event)
{
    ForwardKeyToConsole(event);
}

void ExFrame::ForwardKeyToConsole(wxKeyEvent& event)
{
    // Without a main panel, the key is skipped for default handling.
    if (PelmorPanel* console = GetMainPanel())
        console->ForwardKeyEvent(event);
    else
        event.Skip();
    wxTopLevelWindow* main = MainTopLevel();
    // The focus is handed on only to a main window that is shown and not minimized.
    if (main == nullptr || !main->IsShown() || main->IsIconized())
        return;
    // Set before SetFocus so that OnActivate, on the deactivation that follows, passes true to
    // KeyboardLeft.
    keyboardHandedOn_ = true;
    main->SetFocus();
}

void ExFrame::OnActivate(wxActivateEvent& event)
{
    // Skipped so wxWidgets still does its own activation handling.
    event.Skip();
    // Read and reset on every activation event, so the flag never carries over to a later
    // deactivation.
    const bool handedOn = std::exchange(keyboardHandedOn_, false);
    if (event.GetActive()) {
        TakeKeyboard();
        return;
    }
    if (PelmorPanel* console = GetMainPanel())
        console->KeyboardLeft(*this, handedOn);
}

void ExFrame::TakeKeyboard()
{
    // A window disabled while it had the keyboard (as the boxes of a load
    // disable every other window) forgets which of its windows had it, and
    // the keys given to it then reach none of them.
    wxWindow* focus = wxWindow::FindFocus();
    // Focus already on a window inside this frame is left where it is.
    if (panel != nullptr && (focus == nullptr || wxGetTopLevelParent(focus) != this))
        panel->SetFocus();
}

void ExFrame::OnSetFocus(wxFocusEvent& event)
{
    // Focus given to the frame itself goes on to the console window.
    if (wxWindow* console = ConsoleWindow())
        console->SetFocus();
    event.Skip();
}

void ExFrame::OnMove(wxMoveEvent& event)
{
    const wxPoint where = GetPosition();
    // Only a position different from storedX and storedY marks the settings.
    if (where.x != storedX || where.y != storedY)
        MarkSettingsModified();
    event.Skip();
}

void ExFrame::OnMenu(wxCommandEvent& event)
{
    // The frame's menu commands go to the panel's handler, and ExPanel::OnMenu does the work.
    if (panel)
        panel->GetEventHandler()->ProcessEvent(event);
}

// ---------------------------------------------------------------------------
// ExPanel

wxBEGIN_EVENT_TABLE(ExPanel, wxPanel)
    EVT_PAINT(ExPanel::OnPaint)
    EVT_KEY_DOWN(ExPanel::OnKey)
    EVT_KEY_UP(ExPanel::OnKey)
    EVT_CHAR(ExPanel::OnKey)
    EVT_LEFT_DOWN(ExPanel::OnLeftDown)
    EVT_LEFT_UP(ExPanel::OnLeftUp)
    EVT_MOTION(ExPanel::OnMotion)
    EVT_LEFT_DCLICK(ExPanel::OnLeftDClick)
    EVT_RIGHT_DOWN(ExPanel::OnRightDown)
    EVT_MENU_RANGE(1000, 1005, ExPanel::OnMenu)
    EVT_MENU_RANGE(OrgCmd::FirstId, OrgCmd::LastId, ExPanel::OnMenu)
    EVT_MOUSE_CAPTURE_LOST(ExPanel::OnMouseCaptureLost)
wxEND_EVENT_TABLE()

ExPanel::ExPanel(ExFrame* owner)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
              "panel"),
      frame(owner),
      backBuffer(BackBufferWidth, BackBufferHeight, wxBITMAP_SCREEN_DEPTH)
{
    // Slot k shows manual k; InvalidateAll compares this index with the organ's manual range.
    for (int k = 0; k < KeyboardCount; ++k)
        keyboards[k].manualIndex = k;
    // Never erased by the system: the paint handler covers every pixel.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

int32_t ExPanel::OnStructureChange(uint32_t, const StructureRef*, const StructureRef*, wxString*)
{
    // Answers 1 and changes nothing.
    return 1;
}

wxSize ExPanel::GetLogicalSize() const
{
    // The logical space is the background's size, or a DefaultLogicalSize square without a
    // background.
    if (background.IsOk())
        return background.GetSize();
    return wxSize(DefaultLogicalSize, DefaultLogicalSize);
}

bool ExPanel::WindowToLogical(int x, int y, wxPoint& logical) const
{
    const wxSize l = GetLogicalSize();
    const wxSize c = GetSize();
    // A window without area maps nothing, and the false answer makes HitTest report no hit.
    if (c.x <= 0 || c.y <= 0)
        return false;
    // Scales by logical size over window size. Example: a 1000 x 800 picture shown at 500 x 400
    // maps (100, 50) to (200, 100).
    logical = wxPoint(x * l.x / c.x, y * l.y / c.y);
    return true;
}

wxRect ExPanel::LogicalToWindow(const wxRect& r) const
{
    const wxSize l = GetLogicalSize();
    const wxSize c = GetSize();
    if (c.x <= 0 || c.y <= 0)
        return wxRect();
    // Left and top round down, and the right and bottom edges come from the last covered pixel, so
    // every window pixel the rectangle touches is included. Example: logical width 1000 at window
    // width 500, logical x 3 with width 4 (pixels 3..6) gives window x 1 with width 3 (pixels
    // 1..3).
    const int left = c.x * r.x / l.x;
    const int top = c.y * r.y / l.y;
    return wxRect(left, top, (r.x + r.width - 1) * c.x / l.x - left + 1,
                  (r.y + r.height - 1) * c.y / l.y - top + 1);
}

wxRect ExPanel::WindowToLogical(const wxRect& r) const
{
    const wxSize l = GetLogicalSize();
    const wxSize c = GetSize();
    if (c.x <= 0 || c.y <= 0)
        return wxRect();
    // The same first- and last-pixel mapping, in the other direction.
    const int left = l.x * r.x / c.x;
    const int top = l.y * r.y / c.y;
    return wxRect(left, top, l.x * (r.x + r.width - 1) / c.x - left + 1,
                  l.y * (r.y + r.height - 1) / c.y - top + 1);
}

void ExPanel::RefreshLogicalRect(const wxRect& logical, bool erase)
{
    // Empty rectangles, and ones that scale to nothing in the window, are dropped.
    if (logical.IsEmpty())
        return;
    const wxRect window = LogicalToWindow(logical);
    if (window.IsEmpty())
        return;
    // pendingRepaint collects the requested window area until PaintTo clears it.
    pendingRepaint.Union(window);
    RefreshRect(window, erase);
}

void ExPanel::ApplyBackgroundSize()
{
    const wxSize l = GetLogicalSize();
    const int w = l.x, h = l.y;
    // Without a background only the top-left 512 x 512 of the buffer is used.
    if (background.IsOk())
        backBuffer = background;

    // The minimum puts the smaller side at DefaultLogicalSize and scales the other. Example with a
    // 1000 x 800 picture and 512: 512 x 409 is too low, so the minimum becomes 640 x 512.
    wxSize minimum(DefaultLogicalSize, h * DefaultLogicalSize / w);
    if (minimum.y < DefaultLogicalSize)
        minimum = wxSize(w * DefaultLogicalSize / h, DefaultLogicalSize);
    // The maximum fits the picture into BackBufferWidth x BackBufferHeight at the same aspect
    // ratio.
    wxSize maximum(BackBufferWidth, h * BackBufferWidth / w);
    if (maximum.y > BackBufferHeight)
        maximum = wxSize(w * BackBufferHeight / h, BackBufferHeight);
    if (background.IsOk()) {
        // A background smaller than the minimum, or larger than the maximum, becomes its own
        // limit.
        if (w < minimum.x || h < minimum.y)
            minimum = l;
        if (w > maximum.x || h > maximum.y)
            maximum = l;
    }

    SetSize(l);
    frame->SetMaxSize(maximum);
    frame->SetSize(l);
    frame->SetMinSize(minimum);
    frame->SetClientSize(l);

    // Control positions beyond the logical area are pulled to 2 pixels inside its right or bottom
    // edge.
    for (tExControl& object : objects) {
        for (ExPoint16& p : object.positions) {
            if (p.x >= w)
                p.x = static_cast<int16_t>(w - 2);
            if (p.y >= h)
                p.y = static_cast<int16_t>(h - 2);
        }
    }
}

wxString ExPanel::LoadBitmaps(OrgLoadProgress* progress, int base, int total)
{
    const int n = static_cast<int>(objects.size());
    for (int i = 0; i < n; ++i) {
        // Hidden objects load nothing here.
        if (!objects[i].shown)
            continue;
        // Objects fill the first 50 progress units and keyboards the next 50; e.g. object 5 of 10
        // reports base + 25.
        ReportProgress(progress, base + 50 * i / n, total);
        const wxString error = objects[i].LoadAllBitmaps();
        // The first error stops the load and is answered as the message; an empty string means
        // success.
        if (!error.empty())
            return error;
    }

    if (theOrgan) {
        // Clamped to the keyboard slots, so the organ's manual numbers never index outside
        // keyboards.
        const int first = std::clamp<int>(theOrgan->FirstManual, 0, KeyboardCount - 1);
        const int last = std::clamp<int>(theOrgan->LastManual, 0, KeyboardCount - 1);
        const int c = last - first + 1;
        for (int m = first, k = 0; m <= last; ++m, ++k) {
            ReportProgress(progress, base + 50 * k / c + 50, total);
            tExManual& keyboard = keyboards[m];
            if (!keyboard.shown || keyboard.keys.empty())
                continue;
            const wxString error = keyboard.LoadBitmaps(-1);
            if (!error.empty())
                return error;
        }
    }

    if (!backgroundFile.empty()) {
        if (!LoadExImage(background, backgroundFile))
            return _("Cannot load bitmap file: ") + backgroundFile;
    }
    // A panel without a background gets the 512 x 512 limits too.
    ApplyBackgroundSize();

    // The frame's client area follows the panel size ApplyBackgroundSize just set.
    frame->SetClientSize(GetSize());
    Refresh(false);
    ReportProgress(progress, base + 99, total);
    return wxString();
}

void ExPanel::UpdateChangedObjects()
{
    for (tExControl& object : objects) {
        if (!object.control)
            continue;
        // The control's shown value is cut to a byte and compared with the cached state. Only a
        // changed object is repainted, and only when it has a picture.
        const uint8_t value = static_cast<uint8_t>(object.control->GetShownValue());
        if (value == object.state)
            continue;
        object.state = value;
        if (object.HasImage())
            RefreshLogicalRect(object.GetRect(), false);
    }
    if (!theOrgan)
        return;
    for (int k = 0; k < KeyboardCount; ++k) {
        if (k < theOrgan->FirstManual || k > theOrgan->LastManual)
            continue;
        const OrgManual& manual = theOrgan->Manuals[k];
        tExManual& keyboard = keyboards[k];
        // Only keys that are present in the skin, inside the manual's logical range and within
        // OrgManual::KeyCount are checked.
        const int n = std::min<int>({static_cast<int>(keyboard.keys.size()),
                                     manual.logicalKeyCount, OrgManual::KeyCount});
        for (int i = 0; i < n; ++i) {
            // Any nonzero key state counts as held, so the cached state stays 0 or 1.
            const uint8_t held = manual.keyStates[i] != 0 ? 1 : 0;
            tExControlBmps& key = keyboard.keys[i];
            if (held == key.state)
                continue;
            key.state = held;
            RefreshLogicalRect(key.GetRect(), false);
        }
    }
}

void ExPanel::InvalidateAll()
{
    // Marks objects and in-range keyboards shown without repainting; without an organ the
    // keyboards are left as they are.
    for (tExControl& object : objects)
        object.shown = true;
    if (!theOrgan)
        return;
    for (tExManual& keyboard : keyboards)
        if (keyboard.manualIndex >= theOrgan->FirstManual &&
            keyboard.manualIndex <= theOrgan->LastManual)
            keyboard.shown = true;
}

bool ExPanel::SwapObjects(int i, int j)
{
    // The answer is false for a negative i or after a swap, and true when j is negative, equals i,
    // or either index is past the end.
    if (i < 0)
        return false;
    const int n = static_cast<int>(objects.size());
    if (j < 0 || j == i || i >= n || j >= n)
        return true;
    std::swap(objects[i], objects[j]);
    return false;
}

void ExPanel::RenderLogical(wxDC& dc, const wxRect& r)
{
    // Layers, bottom up: background or grey fill, every object, every keyboard, then the overlays
    // of objects and of keyboards, so every overlay lies above every keyboard.
    if (background.IsOk()) {
        wxMemoryDC source;
        source.SelectObjectAsSource(background);
        dc.Blit(r.x, r.y, r.width, r.height, &source, r.x, r.y, wxCOPY, false);
        // The source DC lets go of the background before it is destroyed.
        source.SelectObject(wxNullBitmap);
    } else {
        dc.SetBrush(*wxGREY_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(r);
        dc.SetBrush(wxNullBrush);
        dc.SetPen(wxNullPen);
    }
    for (tExControl& object : objects)
        object.Paint(dc, r);
    for (tExManual& keyboard : keyboards)
        keyboard.Paint(dc, r);
    for (tExControl& object : objects)
        object.PaintOverlay(dc, r);
    for (tExManual& keyboard : keyboards)
        keyboard.PaintOverlay(dc, r);
}

void ExPanel::PaintTo(wxDC& dc, const wxRegion& update)
{
    // Cleared first, because everything requested is painted now.
    pendingRepaint.Clear();
    const wxSize l = GetLogicalSize();
    const wxSize c = GetSize();
    // A window with no area is not painted.
    if (c.x <= 0 || c.y <= 0)
        return;
    // A background that went away leaves a buffer of its size behind.
    if (backBuffer.GetWidth() < l.x || backBuffer.GetHeight() < l.y)
        backBuffer = wxBitmap(std::max(l.x, int(BackBufferWidth)), std::max(l.y, int(BackBufferHeight)),
                              wxBITMAP_SCREEN_DEPTH);
    {
        // Selecting the buffer gives it pixels of its own when it still shares
        // them with the background.
        wxMemoryDC buffer(backBuffer);
        // Only the update rectangles are rendered, converted to logical and clipped to the
        // picture; the rest of the buffer keeps what earlier paints left there.
        for (wxRegionIterator it(update); it; ++it) {
            const wxRect r = WindowToLogical(it.GetRect()).Intersect(wxRect(l));
            if (!r.IsEmpty())
                RenderLogical(buffer, r);
        }
        // Only the logical area of the buffer holds the picture: without a
        // background the buffer is larger than the 512 x 512 in use.
        dc.StretchBlit(0, 0, c.x, c.y, &buffer, 0, 0, l.x, l.y, wxCOPY, false);
        buffer.SelectObject(wxNullBitmap);
    }
}

void ExPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PaintTo(dc, GetUpdateRegion());
}

int ExPanel::HitTest(int x, int y) const
{
    wxPoint logical;
    if (!WindowToLogical(x, y, logical))
        return -1;
    // Topmost first. The shown flag is not asked: a hidden picture's click
    // rectangle still operates its control.
    for (int i = static_cast<int>(objects.size()); i-- > 0;) {
        const tExControl& object = objects[static_cast<size_t>(i)];
        // Only objects with a control can be hit; the answer is the object's index, or -1.
        if (object.control && object.GetHitRect(-1, false).Contains(logical))
            return i;
    }
    return -1;
}

bool ExPanel::ClickObject(int index, int mode)
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return false;
    tExControl& object = objects[static_cast<size_t>(index)];
    if (!object.control)
        return false;
    bool state;
    // Modes 6 and 7 set the control off or on, as a sweep does; any other mode toggles it, and
    // Click answers the new state.
    if (mode == 6 || mode == 7) {
        state = mode == 7;
        object.control->SetOn(state);
    } else {
        state = object.control->Click();
    }
    // The new picture at once, before the control's change events arrive.
    RefreshLogicalRect(object.GetRect(), false);
    // The editor behind GetDispoEdLink, when there is one, selects the clicked object.
    if (DispoEdLink* editor = GetDispoEdLink())
        editor->SelectPanelObject(frame, index);
    return state;
}

void ExPanel::OnKey(wxKeyEvent& event)
{
    frame->ForwardKeyToConsole(event);
}

void ExPanel::OnLeftDown(wxMouseEvent& event)
{
    pressX = event.GetX();
    pressY = event.GetY();
    const int i = HitTest(pressX, pressY);
    // A press on empty space may start a move or a resize. A press on a control clicks it and
    // records the new state, so sweeping over others sets them the same way: a press that turns a
    // stop on gives mode 7, and dragging across other stops turns each one on.
    if (i < 0)
        dragMode = 1;
    else
        dragMode = ClickObject(i, 0) ? 7 : 6;
    // Skipped so default left-button handling still runs.
    event.Skip();
}

void ExPanel::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int x = event.GetX();
    const int y = event.GetY();
    // Zones are tracked only while idle, so a resize uses the zone under the pointer before the
    // press. Under the skin lock the cursor stays unchanged, but the zone is still recorded.
    if (dragMode == 0) {
        const int zone = HoverZone(x, y, GetSize());
        if (zone != hoverZone) {
            hoverZone = zone;
            if (!PanelsLocked())
                SetCursor(ZoneCursor(zone));
        }
    }
    if (!event.LeftIsDown())
        return;
    if (dragMode == 6 || dragMode == 7) {
        const int i = HitTest(x, y);
        // Every motion event over a control sets it to the sweep's state again.
        if (i >= 0)
            ClickObject(i, dragMode);
    }
    if (PanelsLocked())
        return;
    if (dragMode == 1) {
        // The first motion after a press on empty space picks the mode. An edge zone resizes at
        // once; anywhere else, the pointer must move more than 4 pixels in some direction before
        // the frame moves.
        if (hoverZone != 0) {
            dragMode = 5;
            const wxSize size = GetSize();
            startWidth = size.x;
            startHeight = size.y;
        } else {
            if (std::abs(pressX - x) <= 4 && std::abs(pressY - y) <= 4)
                return;
            dragMode = 4;
            SetCursor(wxCursor(wxCURSOR_SIZING));
        }
        // Captured so motion and release still arrive after the pointer leaves the panel.
        if (!HasCapture())
            CaptureMouse();
        mouseCaptured = true;
    }
    if (dragMode == 4) {
        const wxPoint where = frame->GetPosition();
        // The panel moves with its frame, so the pointer's offset from the press point is always
        // the distance still to cover. Example: pressed at (10, 10) and now at (15, 12), the frame
        // moves by (5, 2).
        frame->Move(where.x + x - pressX, where.y + y - pressY);
    } else if (dragMode == 5) {
        ResizeFromEdge(x - pressX, y - pressY);
    }
}

void ExPanel::ResizeFromEdge(int dx, int dy)
{
    wxPoint where = frame->GetPosition();
    const wxSize l = GetLogicalSize();
    wxSize size = GetSize();
    switch (hoverZone) {
    // The left and top edges move the frame by the delta and take the delta off the start size,
    // which then holds the current size. The right and bottom edges add the delta to the unchanged
    // start size, because the panel's origin does not move.
    case 1:
        where.x += dx;
        startWidth -= dx;
        size.x = startWidth;
        // The other side follows the picture's aspect ratio. Example: with a 1000 x 800 picture,
        // dragging the right edge 100 pixels from width 500 gives 600 x 480.
        size.y = size.x * l.y / l.x;
        break;
    case 2:
        where.y += dy;
        startHeight -= dy;
        size.y = startHeight;
        size.x = size.y * l.x / l.y;
        break;
    case 3:
        size.x = startWidth + dx;
        size.y = size.x * l.y / l.x;
        break;
    case 4:
        size.y = startHeight + dy;
        size.x = size.y * l.x / l.y;
        break;
    default:
        return;
    }
    // LimitSize keeps the result within the frame's minimum and maximum.
    size = frame->LimitSize(size);
    frame->Move(where);
    SetSize(size);
    frame->SetSize(size);
    frame->Refresh();
}

void ExPanel::OnLeftUp(wxMouseEvent& event)
{
    // Only a move set a cursor of its own; a resize keeps the edge cursor.
    if (dragMode == 4)
        SetCursor(wxNullCursor);
    if (mouseCaptured) {
        // Released only while the panel still holds the capture; after a capture loss the flag is
        // already clear.
        if (HasCapture())
            ReleaseMouse();
        mouseCaptured = false;
    }
    dragMode = 0;
    event.Skip();
}

void ExPanel::OnLeftDClick(wxMouseEvent& event)
{
    const int i = HitTest(event.GetX(), event.GetY());
    // A double click on a control clicks it once more; on empty space it fits the frame to the
    // screen unless the skin lock is on.
    if (i >= 0)
        ClickObject(i, 0);
    else if (!PanelsLocked())
        frame->FitToScreen();
}

void ExPanel::OnRightDown(wxMouseEvent& event)
{
    pressX = event.GetX();
    pressY = event.GetY();
    // Skipped so the press also gets default handling.
    event.Skip();
    const int i = HitTest(pressX, pressY);
    if (i >= 0) {
        // HitTest answers only objects with a control, so the control is set here.
        objects[static_cast<size_t>(i)].control->ShowContextMenu(this);
        return;
    }
    // A skin panel gets the full main menu; any other panel gets only the zoom items.
    if (!frame->skinName.empty()) {
        // A skin panel shown as the main view keeps every command.
        OrgMainMenu mainMenu(true);
        PopupOn(this, *mainMenu.GetPopupMenu());
        return;
    }
    wxMenu zoom;
    AppendZoomItems(&zoom);
    PopupOn(this, zoom);
}

void ExPanel::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    mouseCaptured = false;
}

void ExPanel::OnMenu(wxCommandEvent& event)
{
    // ExFrame::OnMenu forwards here too, so the menu commands of both windows end in this one
    // place.
    if (!frame->skinName.empty()) {
        // A skin panel shown as the main view keeps every command: what the
        // console panel does not handle goes on to the main frame.
        if (wxWindow* console = ConsoleWindow())
            console->GetEventHandler()->ProcessEvent(event);
        return;
    }
    // A non-skin panel ignores every other command.
    if (event.GetId() == OrgCmd::ZoomFit)
        frame->FitToScreen();
    else if (event.GetId() == OrgCmd::ZoomOriginal)
        frame->ResetToOriginalSize();
}
