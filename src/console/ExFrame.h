#pragma once
// A bitmap panel: a borderless top-level window (ExFrame) showing a picture of
// (part of) a console assembled from image files, drawn by its one child
// (ExPanel): a background, the panel objects in painting order and up to seven
// keyboards, all in logical coordinates (the background's pixels, 512 x 512
// without one) scaled to the window independently in x and y.
//
// The frame is also an OrgControl, so the organ model passes it structure
// changes like any console control. The panel list (ExFrameList) owns the
// windows; they are destroyed through the framework, never deleted.
#include "console/ExFrameList.h"
#include "console/ExPanelObjects.h"
#include "model/OrgControl.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/region.h>

#include <array>
#include <functional>
#include <vector>

class ExPanel;
class OrgLoadProgress;
struct OrgIniValues;

class ExFrame : public wxFrame, public OrgControl {
public:
    // A hidden panel window; its parent is the main window when there is one.
    ExFrame();
    // Passes the notice on to the panel; answers 1.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // The zoom commands: the background's own size, centred on the screen;
    // the largest undistorted size on the display that shows the window.
    void ResetToOriginalSize();
    void FitToScreen();
    // "*/" + skin name + ".def", resolved.
    wxString GetSkinFilePath() const;
    // `size` within the window's limits: below the minimum in either
    // direction gives the minimum size, then above the maximum the maximum.
    wxSize LimitSize(wxSize size) const;

    // The window's keys in its disposition group: name, a plain panel's
    // geometry, place, width, shown flag and the object settings.
    void ReadDefinition(OrgIniValues& values, const wxString& group, OrgLoadProgress* progress,
                        int base, int total);
    void WriteDefinition(OrgIniValues& writer, const wxString& group);
    // The user's place, width and shown flag (a skin panel also its name);
    // the present place becomes the stored one.
    void SaveSettings(OrgIniValues& writer, bool compare, const wxString& group);
    // The skin file: name and geometry. Nothing for a plain panel or a skin
    // name that points outside the skin folder (false then); a missing file
    // reads as an empty panel. A file there that could not be read is never
    // written over with the empty panel it gave (false then).
    bool SaveSkinFile();
    bool LoadSkinFile();
    // The place, width and shown flag the next definition write stores. The
    // disposition writer takes them once on the GUI thread.
    struct WindowKeys {
        int x = 0;
        int y = 0;
        int width = 0;
        bool shown = false;
    };
    WindowKeys GetWindowKeys() const;

    // Keys typed in the window (or its panel) play and command the console;
    // the keyboard then goes on to the main window, where the key's release
    // and repeats arrive and go to the console too.
    void ForwardKeyToConsole(wxKeyEvent& event);

    ExPanel* panel = nullptr; // destroyed with the frame
    wxString skinName;        // empty: a plain panel
    wxString unreadSkinFile;  // the skin file LoadSkinFile found but could not read
    int storedX = 0;          // the position last read or written to the settings
    int storedY = 0;

protected:
    // No native window: an object the organ model can hold and notify in tests
    // that run without a display. Such a frame has no panel.
    struct NoWindow {};
    explicit ExFrame(NoWindow) {}

private:
    void OnClose(wxCloseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // Gaining the keyboard gives it to the panel when no window here has it;
    // losing it lets go of the function keys held here, unless it went to a
    // window that hands their releases on to the console.
    void OnActivate(wxActivateEvent& event);
    void TakeKeyboard();
    void OnMove(wxMoveEvent& event);
    void OnMenu(wxCommandEvent& event);

    // The forwarding gave the keyboard to the main window since the window
    // last gained or lost it.
    bool keyboardHandedOn_ = false;

    wxDECLARE_EVENT_TABLE();
};

class ExPanel : public wxPanel {
public:
    static constexpr int KeyboardCount = 7;
    static constexpr int DefaultLogicalSize = 512;
    static constexpr int BackBufferWidth = 1920;
    static constexpr int BackBufferHeight = 1080;

    explicit ExPanel(ExFrame* frame);

    // The geometry (objects, keyboards, background file); no picture loaded.
    void ReadDefinition(OrgIniValues& values, const wxString& group);
    void WriteDefinition(OrgIniValues& writer, const wxString& group) const;
    // The per-disposition object settings; the reader links the objects to
    // their controls (an unknown reference is reported once and stays
    // unlinked) and loads the pictures.
    void ReadObjectSettings(OrgIniValues& values, const wxString& group,
                            OrgLoadProgress* progress, int base, int total);
    void WriteObjectSettings(OrgIniValues& writer, const wxString& group) const;

    // The object under window point (x, y), topmost first, among the objects
    // linked to a control (shown or not); -1 when none.
    int HitTest(int x, int y) const;
    // Operates object `index`'s control: mode 6 switches it off, 7 on, any
    // other mode lets it toggle. Answers the control's new state.
    bool ClickObject(int index, int mode);

    virtual int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                                      const StructureRef* second, wxString* names);

    // The background's size, 512 x 512 without one.
    wxSize GetLogicalSize() const;
    // Conversions between window and logical coordinates. While the panel has
    // no size (before its first size event) nothing converts: the point
    // conversion answers false and the rectangles are empty.
    bool WindowToLogical(int x, int y, wxPoint& logical) const;
    wxRect LogicalToWindow(const wxRect& logical) const;
    wxRect WindowToLogical(const wxRect& window) const;
    // Asks for a repaint of the window area that shows `logical`.
    void RefreshLogicalRect(const wxRect& logical, bool erase);

    // Takes the size limits and the window size from the background (512 x 512
    // without one) and pulls every object into the picture.
    void ApplyBackgroundSize();
    // Loads every picture of the panel: empty text, or the first error.
    // `progress` (may be null) hears base + 0..99 of total.
    wxString LoadBitmaps(OrgLoadProgress* progress, int base, int total);

    // Repaints the objects and keys whose control value or key state changed
    // since the last call.
    void UpdateChangedObjects();
    // Marks every object and every keyboard of the organ's manual range shown.
    void InvalidateAll();
    // Exchanges objects i and j; true when refused, false when done or i < 0.
    bool SwapObjects(int i, int j);

    // Renders the window area `update` (window coordinates) into the back
    // buffer and scales the picture onto `dc`: what the paint handler does.
    void PaintTo(wxDC& dc, const wxRegion& update);
    // Renders logical rectangle `r` into `dc` (the back buffer).
    void RenderLogical(wxDC& dc, const wxRect& r);

    ExFrame* frame = nullptr;
    wxString backgroundFile;
    wxBitmap background;
    std::array<tExManual, KeyboardCount> keyboards;
    wxBitmap backBuffer;
    std::vector<tExControl> objects;
    int pressX = 0;
    int pressY = 0;
    int startWidth = 0;
    int startHeight = 0;
    int dragMode = 0;
    int hoverZone = 0;
    bool mouseCaptured = false;
    // Window areas asked to be repainted since the last paint.
    wxRegion pendingRepaint;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    // Drag mode 5: the hover zone's edge follows the mouse offset (dx, dy),
    // the height or width in the background's proportion.
    void ResizeFromEdge(int dx, int dy);

    wxDECLARE_EVENT_TABLE();
};

// How far a panel load has come; the loading progress dialog listens. Until
// that dialog exists the report goes to the installed listener, if any.
using ExProgressListener = std::function<void(OrgLoadProgress* progress, int value, int total)>;
ExProgressListener SetExProgressListener(ExProgressListener listener);
