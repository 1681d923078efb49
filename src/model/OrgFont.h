#pragma once
// The text style of everything that carries a caption on the console: face,
// size, weight and slant, the engraved look and the two colours. It builds the
// framework font, measures and draws multi-line captions centred in a
// rectangle, and reads and writes its nine definition keys.
//
// Captions break lines with two characters: LF ends a line and moves down one
// line pitch, CR ends a line and moves down half a pitch (a half line).
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxBitmap;
class wxDC;
class wxImage;
class wxFont;
class wxFontInfo;
struct OrgIniValues;

// One line of a caption: its text and whether a CR (a half line) ended it.
// A line ended by LF or by the end of the text advances a whole pitch.
struct OrgCaptionLine {
    wxString text;
    bool halfLine = false;
};

// Cuts a caption at every LF and CR; each break ends a line and belongs to
// none, so a caption with n breaks has n + 1 lines (CR then LF leaves an empty
// line between them).
std::vector<OrgCaptionLine> SplitCaption(const wxString& text);

// 2 + 2 per LF + 1 per CR: the caption's height in half lines.
int CountHalfLines(const wxString& text);

// The width in pixels of one caption line in the font in use.
using OrgLineWidth = std::function<int(const wxString& line)>;

// The turn of a rotated caption: the matrix R = Ry * Rx * Rz row by row and
// the perspective factor 1 / max(P, 10), from an angle set (rotations about
// x, y and z in tenths of a degree, then the perspective distance P).
struct OrgCaptionTurn {
    float rotation[3][3];
    float perspective;
    static OrgCaptionTurn FromAngles(const int16_t angles[4]);
    // A point (u, v) of the caption plane, relative to its centre, seen
    // turned: bigger where the turn brings it nearer.
    void Project(float u, float v, float& x, float& y) const;
};

// The flat caption `source` (black where nothing is drawn; green holds the
// coverage) turned and splatted into a picture with alpha in `textColour`,
// with the engraving shadow one pixel right and down first when `graved`.
// Empty for an empty source, an edge-on turn, or a picture too big to have
// (a side above 32767 or more than 16,777,216 pixels).
wxImage SplatRotatedCaption(const wxImage& source, const OrgCaptionTurn& turn, bool graved,
                            const wxColour& textColour, const wxColour& engraveColour);

class OrgFont {
public:
    OrgFont();
    // Not virtual: an OrgFont is never deleted through a pointer to this base.
    ~OrgFont() = default;
    OrgFont(const OrgFont&) = default;
    OrgFont& operator=(const OrgFont&) = default;

    // The face to use for this caption; displayed controls and labels fall back
    // to an organ-wide face when their own is empty.
    virtual wxString GetFontName() const;

    // What CreateWxFont asks of the framework.
    wxFontInfo GetFontInfo() const;
    // The framework font for this style; callers select it into a device
    // context before MeasureText.
    wxFont CreateWxFont() const;

    // The extent of a caption in the font currently selected into `dc`; selects
    // no font itself.
    wxSize MeasureText(const wxString& text, wxDC& dc) const;
    // Draws a caption centred in `rect`, the shadow first when engraved, and
    // leaves `dc` with no font and with `textColour` as its text colour.
    void DrawText(const wxString& text, wxDC& dc, const wxRect& rect) const;
    // The line layout of DrawText in the current colour and font of `dc`.
    void DrawLines(const wxString& text, wxDC& dc, const wxRect& rect) const;

    // The arithmetic of MeasureText and DrawLines for a given line height (the
    // height of "J" in the font): kept apart from any device context so that
    // it can be checked without fonts.
    wxSize MeasureLines(const wxString& text, int lineHeight, const OrgLineWidth& lineWidth) const;
    // Top-left corner of every line of SplitCaption(text) laid out in `rect`.
    std::vector<wxPoint> LayoutLines(const wxString& text, const wxRect& rect, int lineHeight,
                                     const OrgLineWidth& lineWidth) const;

    // The caption turned in space for the bitmap panels; working storage is
    // `rotation` and `perspective`. angles: rotations about x, y and z in
    // tenths of a degree, then the perspective distance in pixels.
    wxBitmap RenderRotatedCaption(const wxString& text, const int16_t angles[4]);
    // The projection of the last RenderRotatedCaption.
    void Project(float u, float v, float& x, float& y) const;

    // The nine text-style keys of `section`; an index above 0 is appended in
    // decimal to every key (several fonts in one section).
    void ReadDefinition(OrgIniValues& values, const wxString& section, int index);
    void WriteDefinition(OrgIniValues& values, const wxString& section, int index) const;

    wxString fontName; // empty: GetFontName supplies a fallback face
    int16_t xSize;     // stored width of a pixel-sized font; faces keep their own here
    int16_t size;      // > 0: points; <= 0: minus the character height in pixels
    int16_t ySpacing;  // pixels by which the line pitch is smaller than the line height
    bool bold;
    bool italic;
    bool graved; // shadow in engraveColour one pixel right and down
    bool underline;
    wxColour textColour;
    wxColour engraveColour; // no key and no dialog sets it
    float rotation[3][3];   // RenderRotatedCaption's matrix, row by row
    float perspective;      // RenderRotatedCaption's 1 / distance
};
