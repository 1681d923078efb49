#include "model/OrgFont.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniValues.h"

namespace {

// The style's own default size ("NORMAL"), used where a size of 0 would ask the
// framework for a pixel height of 0, which it refuses.
constexpr int DefaultFontSize = 7;

} // namespace

std::vector<OrgCaptionLine> SplitCaption(const wxString& text)
{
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
    : xSize(0), size(DefaultFontSize), ySpacing(0), bold(false), italic(false), graved(false),
      underline(false), textColour(0, 0, 0), engraveColour(255, 255, 255), rotation(),
      perspective(0)
{
}

wxString OrgFont::GetFontName() const
{
    return fontName;
}

wxFontInfo OrgFont::GetFontInfo() const
{
    // A pixel-sized font is asked for by its height alone: Pango cannot stretch a
    // face to a width, and with a width the framework would shrink the whole font
    // until its average character fits, losing the height the disposition gives.
    // The face keeps its own width, and xSize stays in the model for the files.
    wxFontInfo info = size > 0   ? wxFontInfo(size)
                      : size < 0 ? wxFontInfo(wxSize(0, -size))
                                 : wxFontInfo(DefaultFontSize);
    info.Family(wxFONTFAMILY_DEFAULT)
        .Encoding(wxFONTENCODING_DEFAULT)
        .AntiAliased(true)
        .Italic(italic)
        .Bold(bold)
        .Underlined(underline)
        .FaceName(GetFontName());
    return info;
}

wxFont OrgFont::CreateWxFont() const
{
    return wxFont(GetFontInfo());
}

wxSize OrgFont::MeasureLines(const wxString& text, int lineHeight,
                             const OrgLineWidth& lineWidth) const
{
    int width = 0;
    for (const OrgCaptionLine& line : SplitCaption(text)) {
        if (!line.text.empty())
            width = std::max(width, lineWidth(line.text));
    }
    const int height = ySpacing + ((lineHeight - ySpacing) * CountHalfLines(text)) / 2;
    return wxSize(width, height);
}

std::vector<wxPoint> OrgFont::LayoutLines(const wxString& text, const wxRect& rect, int lineHeight,
                                          const OrgLineWidth& lineWidth) const
{
    const int pitch = lineHeight - ySpacing;
    const int halfLines = CountHalfLines(text);
    int y = rect.y + (rect.height - lineHeight - ((halfLines / 2) - 1) * pitch) / 2;
    // Alternates the rounding of half a pitch, so that two half lines in a row
    // advance exactly one pitch even when the pitch is odd.
    int toggle = 0;

    std::vector<wxPoint> corners;
    for (const OrgCaptionLine& line : SplitCaption(text)) {
        const int width = line.text.empty() ? 0 : lineWidth(line.text);
        corners.emplace_back(rect.x + (rect.width - width) / 2, y);
        if (line.halfLine) {
            y += (pitch + toggle) / 2;
            toggle = 1 - toggle;
        } else {
            y += pitch;
        }
    }
    return corners;
}

namespace {

// The height of "J" is the line height of every caption measurement.
int LineHeightOf(const wxDC& dc)
{
    return dc.GetTextExtent("J").y;
}

OrgLineWidth LineWidthOn(const wxDC& dc)
{
    return [&dc](const wxString& line) { return dc.GetTextExtent(line).x; };
}

} // namespace

wxSize OrgFont::MeasureText(const wxString& text, wxDC& dc) const
{
    return MeasureLines(text, LineHeightOf(dc), LineWidthOn(dc));
}

void OrgFont::DrawLines(const wxString& text, wxDC& dc, const wxRect& rect) const
{
    const std::vector<OrgCaptionLine> lines = SplitCaption(text);
    const std::vector<wxPoint> corners = LayoutLines(text, rect, LineHeightOf(dc), LineWidthOn(dc));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].text.empty())
            dc.DrawText(lines[i].text, corners[i]);
    }
}

void OrgFont::DrawText(const wxString& text, wxDC& dc, const wxRect& rect) const
{
    dc.SetFont(CreateWxFont());
    if (graved) {
        dc.SetTextForeground(engraveColour);
        DrawLines(text, dc, wxRect(rect.x + 1, rect.y + 1, rect.width, rect.height));
    }
    dc.SetTextForeground(textColour);
    DrawLines(text, dc, rect);
    dc.SetFont(wxNullFont);
}

OrgCaptionTurn OrgCaptionTurn::FromAngles(const int16_t angles[4])
{
    const auto radians = [](int16_t tenths) {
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
    turn.perspective = 1.0f / static_cast<float>(std::max<int>(angles[3], 10));
    return turn;
}

void OrgCaptionTurn::Project(float u, float v, float& x, float& y) const
{
    const float e = (rotation[2][0] * u + rotation[2][1] * v) * perspective + 1.0f;
    x = (rotation[0][0] * u + rotation[0][1] * v) * e;
    y = (rotation[1][0] * u + rotation[1][1] * v) * e;
}

wxImage SplatRotatedCaption(const wxImage& source, const OrgCaptionTurn& turn, bool graved,
                            const wxColour& textColour, const wxColour& engraveColour)
{
    if (!source.IsOk() || source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return wxImage();
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const float u : {-w / 2.0f, w / 2.0f}) {
        for (const float v : {-h / 2.0f, h / 2.0f}) {
            float x = 0, y = 0;
            turn.Project(u, v, x, y);
            if (first || x < minX)
                minX = x;
            if (first || x > maxX)
                maxX = x;
            if (first || y < minY)
                minY = y;
            if (first || y > maxY)
                maxY = y;
            first = false;
        }
    }
    // Extents stay in floats until they are known to be sane: a wide caption
    // seen with a short distance can ask for more than an int holds.
    const float extra = graved ? 1.0f : 0.0f;
    const float widthF = std::ceil(maxX) - std::floor(minX) + extra;
    const float heightF = std::ceil(maxY) - std::floor(minY) + extra;
    constexpr float MaxSide = 32767.0f;
    constexpr double MaxPixels = 16777216.0;
    if (!(widthF >= 1.0f && heightF >= 1.0f) || widthF > MaxSide || heightF > MaxSide ||
        static_cast<double>(widthF) * heightF > MaxPixels)
        return wxImage();
    if (!std::isfinite(minX) || !std::isfinite(minY))
        return wxImage();
    const int width = static_cast<int>(widthF);
    const int height = static_cast<int>(heightF);
    wxImage out(width, height, true);
    out.SetAlpha();
    std::memset(out.GetAlpha(), 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    const unsigned char* src = source.GetData();
    const int mx = static_cast<int>(std::floor(minX));
    const int my = static_cast<int>(std::floor(minY));

    const auto pass = [&](const wxColour& colour, int offsetX, int offsetY) {
        for (int v = -(h / 2); v <= h - h / 2 - 1; ++v) {
            for (int u = -(w / 2); u <= w - w / 2 - 1; ++u) {
                const unsigned char* pixel =
                    src + 3 * (static_cast<size_t>(v + h / 2) * w + static_cast<size_t>(u + w / 2));
                if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
                    continue;
                const float g = pixel[1];
                float x = 0, y = 0;
                turn.Project(static_cast<float>(u), static_cast<float>(v), x, y);
                const int xi = static_cast<int>(std::nearbyint(x));
                const int yi = static_cast<int>(std::nearbyint(y));
                for (int ty = yi - 1; ty <= yi + 1; ++ty) {
                    const float dy = static_cast<float>(ty) - y;
                    for (int tx = xi - 1; tx <= xi + 1; ++tx) {
                        const float dx = static_cast<float>(tx) - x;
                        const float d2 = dx * dx + dy * dy;
                        if (!(d2 < 1.0f))
                            continue;
                        const int px = tx + offsetX;
                        const int py = ty + offsetY;
                        if (px < 0 || py < 0 || px >= width || py >= height)
                            continue;
                        const float d = std::sqrt(d2);
                        const size_t at = static_cast<size_t>(py) * width + static_cast<size_t>(px);
                        const float value = g * (1.0f - d) + static_cast<float>(alpha[at]) * d;
                        alpha[at] = static_cast<unsigned char>(std::nearbyint(value));
                        rgb[3 * at] = colour.Red();
                        rgb[3 * at + 1] = colour.Green();
                        rgb[3 * at + 2] = colour.Blue();
                    }
                }
            }
        }
    };
    if (graved)
        pass(engraveColour, 1 - mx, 1 - my);
    pass(textColour, -mx, -my);
    return out;
}

wxBitmap OrgFont::RenderRotatedCaption(const wxString& text, const int16_t angles[4])
{
    // Measured and drawn flat on a 24-bit memory bitmap: no window is needed.
    wxBitmap probe(1, 1, 24);
    wxMemoryDC measureDc(probe);
    measureDc.SetFont(CreateWxFont());
    const wxSize extent = MeasureText(text, measureDc);
    measureDc.SetFont(wxNullFont);
    measureDc.SelectObject(wxNullBitmap);
    if (extent.x <= 0 || extent.y <= 0)
        return wxBitmap();

    wxBitmap flat(extent.x, extent.y, 24);
    wxImage source;
    {
        wxMemoryDC dc(flat);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        const wxColour savedColour = textColour;
        const bool savedGraved = graved;
        textColour = wxColour(0, 255, 0);
        graved = false;
        DrawText(text, dc, wxRect(0, 0, extent.x, extent.y));
        textColour = savedColour;
        graved = savedGraved;
        dc.SelectObject(wxNullBitmap);
        source = flat.ConvertToImage();
    }
    const OrgCaptionTurn turn = OrgCaptionTurn::FromAngles(angles);
    std::memcpy(rotation, turn.rotation, sizeof rotation);
    perspective = turn.perspective;
    const wxImage out = SplatRotatedCaption(source, turn, graved, textColour, engraveColour);
    if (!out.IsOk())
        return wxBitmap();
    return wxBitmap(out, 32);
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
    wxString key = DispKey(row);
    if (index > 0)
        key << index;
    return key;
}

} // namespace

void OrgFont::ReadDefinition(OrgIniValues& values, const wxString& section, int index)
{
    textColour = values.ReadColour(section, FontKey(DK_DispLabelColour, index), false, *wxBLACK);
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
