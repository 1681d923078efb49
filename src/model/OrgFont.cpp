/*
 * Measures and lays out multi-line captions as plain arithmetic over a line-width function
 * supplied by the caller, builds the rotation and perspective of turned captions, and maps the
 * font's style fields to definition keys. SplitCaption and CountHalfLines each walk the text once
 * and agree on its breaks. The line list drives the widths and the per-line positions, while the
 * half-line count drives the total height and the vertical centring. OrgFont::Project copies its
 * stored matrix and factor into an OrgCaptionTurn so that both use one projection formula.
 */
#include "model/OrgFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniValues.h"

std::vector<OrgCaptionLine> SplitCaption(const wxString& text)
{
    // Starts with one empty line, so an empty caption yields one empty line and a trailing break
    // yields a trailing empty line; "A\rB" gives {"A", half line} and {"B"}.
    std::vector<OrgCaptionLine> lines(1);
    for (wxUniChar c : text) {
        if (c == '\n' || c == '\r') {
            lines.back().halfLine = (c == '\r');
            lines.emplace_back();
        } else {
            lines.back().text += c;
        }
    }
    return lines;
}

int CountHalfLines(const wxString& text)
{
    // The starting 2 stands for the last line, which no break ends; "A\nB\rC" gives 2 + 2 + 1 = 5
    // half lines.
    int count = 2;
    for (wxUniChar c : text) {
        if (c == '\n')
            count += 2;
        else if (c == '\r')
            count += 1;
    }
    return count;
}

OrgFont::OrgFont()
    : xSize(0), size(DefaultSize), ySpacing(0), bold(false), italic(false), graved(false),
      underline(false), textColour(0, 0, 0), engraveColour(255, 255, 255), rotation(),
      perspective(0)
{
}

wxString OrgFont::GetFontName() const
{
    return fontName;
}

OrgExtent OrgFont::MeasureLines(const wxString& text, int lineHeight,
                                const OrgLineWidth& lineWidth) const
{
    int width = 0;
    for (const OrgCaptionLine& line : SplitCaption(text)) {
        // Empty lines add no width, and lineWidth is never called for them.
        if (!line.text.empty())
            width = std::max(width, lineWidth(line.text));
    }
    // One line is exactly lineHeight high, and each further half line adds half a pitch; with
    // lineHeight 12, ySpacing 2 and one CR this is 2 + (10 * 3) / 2 = 17.
    const int height = ySpacing + ((lineHeight - ySpacing) * CountHalfLines(text)) / 2;
    return OrgExtent{width, height};
}

std::vector<OrgPixel> OrgFont::LayoutLines(const wxString& text, const OrgBox& rect,
                                           int lineHeight, const OrgLineWidth& lineWidth) const
{
    const int pitch = lineHeight - ySpacing;
    const int halfLines = CountHalfLines(text);
    // Centres a block of lineHeight plus (halfLines / 2 - 1) pitches; the integer halving drops an
    // odd half line. With rect.y 0, height 40, lineHeight 12, pitch 10 and one LF, y = (40 - 12 -
    // 10) / 2 = 9.
    int y = rect.y + (rect.height - lineHeight - ((halfLines / 2) - 1) * pitch) / 2;
    // Alternates the rounding of half a pitch, so that two half lines in a row
    // advance exactly one pitch even when the pitch is odd.
    int toggle = 0;

    std::vector<OrgPixel> corners;
    for (const OrgCaptionLine& line : SplitCaption(text)) {
        const int width = line.text.empty() ? 0 : lineWidth(line.text);
        corners.push_back(OrgPixel{rect.x + (rect.width - width) / 2, y});
        if (line.halfLine) {
            // With pitch 11, the first half line adds 5 and the next adds 6.
            y += (pitch + toggle) / 2;
            toggle = 1 - toggle;
        } else {
            y += pitch;
        }
    }
    return corners;
}

OrgCaptionTurn OrgCaptionTurn::FromAngles(const int16_t angles[4])
{
    const auto radians = [](int16_t tenths) {
        // 1800 tenths is half a turn, so 900 becomes pi / 2.
        return static_cast<float>(tenths * 3.14159265358979 / 1800);
    };
    const float ax = radians(angles[0]);
    const float ay = radians(angles[1]);
    const float az = radians(angles[2]);
    const float sx = std::sin(ax), cx = std::cos(ax);
    const float sy = std::sin(ay), cy = std::cos(ay);
    const float sz = std::sin(az), cz = std::cos(az);
    OrgCaptionTurn turn{};
    turn.rotation[0][0] = cy * cz + sy * sx * sz;
    turn.rotation[0][1] = sy * sx * cz - cy * sz;
    turn.rotation[0][2] = sy * cx;
    turn.rotation[1][0] = cx * sz;
    turn.rotation[1][1] = cx * cz;
    turn.rotation[1][2] = -sx;
    turn.rotation[2][0] = sz * sx * cy - cz * sy;
    turn.rotation[2][1] = sz * sy + cy * cz * sx;
    turn.rotation[2][2] = cy * cx;
    // Distances below 10, including 0 and negative ones, count as 10, so the factor is at most 0.1
    // and never a division by zero.
    turn.perspective = 1.0f / static_cast<float>(std::max<int>(angles[3], 10));
    return turn;
}

void OrgCaptionTurn::Project(float u, float v, float& x, float& y) const
{
    // The caption plane has no depth, so only the first two columns are used; with no rotation the
    // third row is 0, 0, 1, so e is 1 and (x, y) equals (u, v).
    const float e = (rotation[2][0] * u + rotation[2][1] * v) * perspective + 1.0f;
    x = (rotation[0][0] * u + rotation[0][1] * v) * e;
    y = (rotation[1][0] * u + rotation[1][1] * v) * e;
}

void OrgFont::Project(float u, float v, float& x, float& y) const
{
    OrgCaptionTurn turn{};
    std::memcpy(turn.rotation, rotation, sizeof rotation);
    turn.perspective = perspective;
    turn.Project(u, v, x, y);
}

namespace {

// A text-style key in the current key form; several fonts in one section are
// told apart by their index appended in decimal.
wxString FontKey(int row, int index)
{
    // Index 0 leaves the key bare, and index 2 appends "2".
    wxString key = DispKey(row);
    if (index > 0)
        key << index;
    return key;
}

} // namespace

void OrgFont::ReadDefinition(OrgIniValues& values, const wxString& section, int index)
{
    textColour = values.ReadColour(section, FontKey(DK_DispLabelColour, index), false, OrgColour());
    fontName = values.ReadString(section, FontKey(DK_DispLabelFontName, index), 64, false);
    xSize = static_cast<int16_t>(
        values.ReadInteger(section, FontKey(DK_DispLabelFontXSize, index), 0, 99, false));
    size = values.ReadFontSize(section, FontKey(DK_DispLabelFontSize, index), false);
    bold = values.ReadBoolean(section, FontKey(DK_DispLabelBold, index), false);
    italic = values.ReadBoolean(section, FontKey(DK_DispLabelItalic, index), false);
    graved = values.ReadBoolean(section, FontKey(DK_DispLabelGraved, index), false);
    underline = values.ReadBoolean(section, FontKey(DK_DispLabelUnderline, index), false);
    ySpacing = static_cast<int16_t>(
        values.ReadInteger(section, FontKey(DK_DispLabelYSpacing, index), 0, 10, false));
}

void OrgFont::WriteDefinition(OrgIniValues& values, const wxString& section, int index) const
{
    // Writes the same nine keys that ReadDefinition reads, under the same FontKey names;
    // engraveColour, rotation and perspective have no key here.
    values.WriteColour(section, FontKey(DK_DispLabelColour, index), textColour);
    values.WriteString(section, FontKey(DK_DispLabelFontName, index), fontName, wxString());
    values.WriteInteger(section, FontKey(DK_DispLabelFontXSize, index), xSize, 0);
    values.WriteFontSize(section, FontKey(DK_DispLabelFontSize, index), size);
    values.WriteBoolean(section, FontKey(DK_DispLabelBold, index), bold, false);
    values.WriteBoolean(section, FontKey(DK_DispLabelItalic, index), italic, false);
    values.WriteBoolean(section, FontKey(DK_DispLabelGraved, index), graved, false);
    values.WriteBoolean(section, FontKey(DK_DispLabelUnderline, index), underline, false);
    values.WriteInteger(section, FontKey(DK_DispLabelYSpacing, index), ySpacing, 0);
}
