#pragma once
// The console's side of a caption's text style (OrgFont): the framework font
// it asks for, measuring and drawing multi-line captions centred in a
// rectangle, and captions turned in space for the bitmap panels. The model
// keeps the style as data and the line arithmetic; everything that needs a
// font or a device context lives here.
#include "foundation/OrgColour.h"
#include "model/OrgFont.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>

class wxDC;

inline wxColour ToWxColour(const OrgColour& c)
{
    return wxColour(c.red, c.green, c.blue, c.alpha);
}

// A colour that holds no value reads as black.
inline OrgColour FromWxColour(const wxColour& c)
{
    if (!c.IsOk())
        return OrgColour();
    return OrgColour(c.Red(), c.Green(), c.Blue(), c.Alpha());
}

// The flat caption `source` (black where nothing is drawn; green holds the
// coverage) turned and splatted into a picture with alpha in `textColour`,
// with the engraving shadow one pixel right and down first when `graved`.
// Empty for an empty source, an edge-on turn, or a picture too big to have
// (a side above 32767 or more than 16,777,216 pixels).
wxImage SplatRotatedCaption(const wxImage& source, const OrgCaptionTurn& turn, bool graved,
                            const OrgColour& textColour, const OrgColour& engraveColour);

class OrgFontPainter {
public:
    // What CreateWxFont asks of the framework.
    static wxFontInfo GetFontInfo(const OrgFont& font);
    // The framework font for this style; callers select it into a device
    // context before MeasureText.
    static wxFont CreateWxFont(const OrgFont& font);

    // The extent of a caption in the font currently selected into `dc`; selects
    // no font itself.
    static wxSize MeasureText(const OrgFont& font, const wxString& text, wxDC& dc);
    // Draws a caption centred in `rect`, the shadow first when engraved, and
    // leaves `dc` with no font and with the text colour as its text colour.
    static void DrawText(const OrgFont& font, const wxString& text, wxDC& dc, const wxRect& rect);
    // The font of the style in which the caption fits `size`: the style's own
    // when it fits, else the largest smaller one that does, down to the
    // smallest that can still be read (which is taken even when too big).
    static wxFont FittingFont(const OrgFont& font, const wxString& text, wxDC& dc,
                              const wxSize& size);
    // DrawText in the font FittingFont gives for the rectangle.
    static void DrawTextWithin(const OrgFont& font, const wxString& text, wxDC& dc,
                               const wxRect& rect);
    // The line layout of DrawText in the current colour and font of `dc`.
    static void DrawLines(const OrgFont& font, const wxString& text, wxDC& dc, const wxRect& rect);

    // The caption turned in space for the bitmap panels; the turn is kept in
    // the style's `rotation` and `perspective`. angles: rotations about x, y
    // and z in tenths of a degree, then the perspective distance in pixels.
    static wxBitmap RenderRotatedCaption(OrgFont& font, const wxString& text,
                                         const int16_t angles[4]);

private:
    // DrawText in `face` instead of the style's own font.
    static void DrawTextIn(const OrgFont& font, const wxFont& face, const wxString& text, wxDC& dc,
                           const wxRect& rect);

public:
    // The extent of a caption in its own font as the console would show it,
    // measured on the console panel when there is one (else on a memory
    // context that measures alike). Needs the GUI; (0, 0) without it.
    static OrgExtent MeasureOnConsole(const OrgFont& font, const wxString& text);
    // Lets the model measure captions for its layout through MeasureOnConsole.
    static void InstallCaptionMeasure();
};
