#pragma once
// Where a console control draws itself: the console bitmap, and the window it
// is copied on to when the control is redrawn alone. The console implements it
// over its device contexts (ConsoleCanvas); the controls decide what to draw
// and in which order, the canvas how.
#include "foundation/OrgColour.h"
#include "foundation/OrgImage.h"
#include "model/OrgGeometry.h"

#include <wx/string.h>

#include <cstdint>

class OrgFont;
class OrgManual;

class OrgCanvas {
public:
    virtual ~OrgCanvas() = default;

    // Repaints the console background under `rect`.
    virtual void RestoreBackground(const OrgRect16& rect) = 0;
    // Draws a picture with its transparency, its corner at (x, y); a picture
    // that holds nothing draws nothing.
    virtual void DrawPicture(const OrgImage& picture, int x, int y) = 0;
    // A caption in the text style `font`, centred in `box`, the engraving
    // shadow first when the style is engraved.
    virtual void DrawCaption(const OrgFont& font, const wxString& text, const OrgBox& box) = 0;
    // The same, in a smaller size of the style's font when the caption in its
    // own size is wider or higher than `box`: the largest size that fits.
    virtual void DrawCaptionWithin(const OrgFont& font, const wxString& text,
                                   const OrgBox& box) = 0;
    // A rectangle outlined by a pen `frameWidth` pixels wide in `frame` (no
    // outline without `frame`) and filled with `fill` (not filled without).
    virtual void DrawBox(const OrgBox& box, const OrgColour* frame, int frameWidth,
                         const OrgColour* fill) = 0;
    // The keys of `manual` in the key states `states` (one per key), where the
    // console's layout put them.
    virtual void DrawKeyboard(const OrgManual& manual, const int16_t* states) = 0;
    // A polygon filled with `colour` (odd-even rule), without an outline.
    virtual void FillPolygon(const OrgPixel* corners, int count, const OrgColour& colour) = 0;
    // Copies `box` of the console bitmap on to the window, when the canvas
    // has one.
    virtual void Present(const OrgBox& box) = 0;
};
