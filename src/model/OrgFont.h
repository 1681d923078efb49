#pragma once
// The text style of everything that carries a caption on the console: face,
// size, weight and slant, the engraved look and the two colours. It lays out
// multi-line captions centred in a rectangle and reads and writes its nine
// definition keys; the console builds the framework font from it and draws
// (OrgFontPainter).
//
// Captions break lines with two characters: LF ends a line and moves down one
// line pitch, CR ends a line and moves down half a pitch (a half line).
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/OrgColour.h"
#include "model/OrgGeometry.h"

#include <wx/string.h>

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

class OrgFont {
public:
    // The style's own default size in points ("NORMAL"); also what a size of 0
    // is drawn in.
    static constexpr int DefaultSize = 7;

    OrgFont();
    // Not virtual: an OrgFont is never deleted through a pointer to this base.
    ~OrgFont() = default;
    OrgFont(const OrgFont&) = default;
    OrgFont& operator=(const OrgFont&) = default;

    // The face to use for this caption; displayed controls and labels fall back
    // to an organ-wide face when their own is empty.
    virtual wxString GetFontName() const;

    // The extent of a caption for a given line height (the height of "J" in
    // the font) and line widths: the arithmetic of measuring a caption, kept
    // apart from any font so that it can be checked without one.
    OrgExtent MeasureLines(const wxString& text, int lineHeight, const OrgLineWidth& lineWidth) const;
    // Top-left corner of every line of SplitCaption(text) laid out in `rect`.
    std::vector<OrgPixel> LayoutLines(const wxString& text, const OrgBox& rect, int lineHeight,
                                      const OrgLineWidth& lineWidth) const;

    // The projection of the last rotated caption the console rendered.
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
    OrgColour textColour;
    OrgColour engraveColour; // no key and no dialog sets it
    float rotation[3][3];    // the last rotated caption's matrix, row by row
    float perspective;       // the last rotated caption's 1 / distance
};
