#pragma once
// The picture elements of a bitmap panel: objects that show one of their
// pictures by the value of the organ control they are linked to (stop knobs,
// pistons, swell pedal positions), with a caption drawn into the pictures, and
// keyboards whose keys show their on picture while held.
//
// Positions and sizes are logical: pixels of the panel's background picture.
// The objects live by value in vectors and are copied with their lists (the
// pictures themselves share their pixels until one of them is drawn into).
#include "model/OrgFont.h"

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class OrgControl;
class wxImage;
class wxDC;

struct ExPoint16 {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const ExPoint16& o) const { return x == o.x && y == o.y; }
};

// A caption's turn about the x, y and z axes in tenths of a degree, and the
// perspective depth.
struct ExRotation {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    int16_t p = 0;
};

// The clickable area of a picture: offset from its position and size; a width
// or height of 0 takes the picture's own.
struct ExClickRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t w = 0;
    int16_t h = 0;
};

class tExControlBase {
public:
    tExControlBase() = default;
    tExControlBase(const tExControlBase&) = default;
    tExControlBase& operator=(const tExControlBase&) = default;
    // Virtual: an object reached through a base pointer is destroyed whole.
    virtual ~tExControlBase() = default;

    virtual void SetCount(int n);
    // Something of it can be painted.
    virtual bool HasImage() const;
    // What it covers on the panel; empty when nothing.
    virtual wxRect GetRect() const;
    // Draws the part inside `update` into `dc` (the panel's back buffer).
    virtual void Paint(wxDC& dc, const wxRect& update);
    // The editor's marks over the picture.
    virtual void PaintOverlay(wxDC& dc, const wxRect& update);
    // Loads picture `index` (all when negative) from its file; empty text on
    // success, else the error to show.
    virtual wxString LoadBitmaps(int index);

    int16_t count = 0;
    wxString controlName;           // the linked control's reference ("Ctrl%d")
    OrgControl* control = nullptr;  // the linked control, not owned; null for keys
    int16_t fixedIndex = -1;        // the editor's selected picture; -1: follow the control
    uint8_t state = 0;              // the control's value as last painted; a key: 1 while held
    bool hideFrame = false;         // the editor's "Draw frame" is off
};

class tExControlBmps : public tExControlBase {
public:
    tExControlBmps() = default;
    tExControlBmps(const tExControlBmps&) = default;
    tExControlBmps& operator=(const tExControlBmps&) = default;
    ~tExControlBmps() override = default;

    void SetCount(int n) override;
    bool HasImage() const override;
    wxRect GetRect() const override;
    void Paint(wxDC& dc, const wxRect& update) override;
    void PaintOverlay(wxDC& dc, const wxRect& update) override;
    wxString LoadBitmaps(int index) override;
    // Empties picture `index`, or every picture when negative.
    virtual void FreeBitmaps(int index);

    // The picture that shows the present state; -1 without pictures.
    int CurrentBitmapIndex() const;
    // Picture j's place with its image's size (0 x 0 without image).
    wxRect BitmapRect(int j) const;

    std::vector<wxBitmap> bitmaps;    // invalid: no file or failed to load
    std::vector<wxString> fileNames;  // stored paths; empty: no file
    std::vector<ExPoint16> positions; // top-left corner of each picture
    wxString name;
    bool shown = true;                // a hidden element is neither loaded nor painted

protected:
    // The editor's dashed frame around `rect`.
    static void DrawFrame(wxDC& dc, const wxRect& rect, const wxColour& colour, int width);
};

class tExControl : public tExControlBmps, public OrgFont {
public:
    tExControl() = default;
    tExControl(const tExControl&) = default;
    tExControl& operator=(const tExControl&) = default;
    ~tExControl() override = default;

    void SetCount(int n) override;
    void PaintOverlay(wxDC& dc, const wxRect& update) override;
    // Reloads unless the pictures were just reloaded, then draws the caption
    // into them.
    wxString LoadBitmaps(int index) override;

    // Picture `index`'s rectangle (the current one when negative); the click
    // rectangle unless `bitmapOnly`.
    wxRect GetHitRect(int index, bool bitmapOnly) const;
    // Reloads a shown object's pictures, lays the caption out for its width and
    // draws it in; errors are dropped (the object keeps what loaded).
    void UpdateBitmaps();
    wxString LoadAllBitmaps() { return LoadBitmaps(-1); }

    wxString caption;
    wxString displayCaption;                // the caption broken into lines
    std::vector<ExPoint16> captionOffsets;  // from each picture's centre
    std::vector<ExRotation> rotations;
    std::vector<ExClickRect> clickRects;
    bool captionPending = false;            // reloaded, caption not yet drawn in

private:
    void DrawCaption(int j);
};

class tExManual : public tExControlBase {
public:
    tExManual() = default;
    tExManual(const tExManual&) = default;
    tExManual& operator=(const tExManual&) = default;
    ~tExManual() override = default;

    // New keys get an off and an on picture.
    void SetCount(int n) override;
    wxRect GetRect() const override;
    // The keys from both ends towards the middle, so inner keys cover outer ones.
    void Paint(wxDC& dc, const wxRect& update) override;
    void PaintOverlay(wxDC& dc, const wxRect& update) override;
    wxString LoadBitmaps(int index) override;
    virtual void FreeBitmaps(int index);

    int manualIndex = 0;
    std::vector<tExControlBmps> keys;
    bool shown = true;
};

// The order keys are painted in: 0, n - 1, 1, n - 2, ... (the middle last).
std::vector<int> KeyPaintOrder(int n);

// Draws `caption` over `target` at (x, y) through the caption's alpha; what
// falls outside `target` is cut off. `target` without alpha keeps none.
void BlendImageOver(wxImage& target, const wxImage& caption, int x, int y);

// The caption renderer the objects use: the font's turned-caption renderer.
// Tests install a recorder; null restores the font's own.
using ExCaptionRenderer =
    std::function<wxBitmap(OrgFont& font, const wxString& text, const int16_t angles[4])>;
ExCaptionRenderer SetExCaptionRenderer(ExCaptionRenderer renderer);
