#include "model/OrgFont.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>

#include "files/DispKeyTable.h"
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

wxBitmap OrgFont::RenderRotatedCaption(const wxString& /*text*/, const int16_t /*angles*/[4])
{
    // The rotated renderer is not built yet; the panels show no turned caption.
    return wxBitmap();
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
