/*
 * Turns the model's OrgFont into toolkit fonts and draws captions with them. Line splitting and
 * placement are left to OrgFont's own MeasureLines and LayoutLines, which are fed the text widths
 * of a device context. DrawText draws at the font's own size, while DrawTextWithin first shrinks
 * the font until the caption fits. Both draw an engraved copy under the text when the font asks
 * for one. RenderRotatedCaption draws a caption flat in green on black, and SplatRotatedCaption
 * projects each lit pixel through an OrgCaptionTurn into an image with alpha.
 */
#include "console/OrgFontPainter.h"

#include "model/ConsolePanelLink.h"
#include "model/OrgControlHooks.h"

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The height of "J" is the line height of every caption measurement.
int LineHeightOf(const wxDC& dc)
{
    return dc.GetTextExtent("J").y;
}

OrgLineWidth LineWidthOn(const wxDC& dc)
{
    // The lambda holds the dc by reference, so it is only used within the call that made it.
    return [&dc](const wxString& line) { return dc.GetTextExtent(line).x; };
}

OrgBox BoxOf(const wxRect& rect)
{
    return OrgBox{rect.x, rect.y, rect.width, rect.height};
}

} // namespace

wxFontInfo OrgFontPainter::GetFontInfo(const OrgFont& font)
{
    // A pixel-sized font is asked for by its height alone: Pango cannot stretch a
    // face to a width, and with a width the framework would shrink the whole font
    // until its average character fits, losing the height the disposition gives.
    // The face keeps its own width, and xSize stays in the model for the files.
    // A size of 0 would ask for a pixel height of 0, which the framework refuses.
    wxFontInfo info = font.size > 0   ? wxFontInfo(font.size)
                      : font.size < 0 ? wxFontInfo(wxSize(0, -font.size))
                                      : wxFontInfo(OrgFont::DefaultSize);
    info.Family(wxFONTFAMILY_DEFAULT)
        .Encoding(wxFONTENCODING_DEFAULT)
        .AntiAliased(true)
        .Italic(font.italic)
        .Bold(font.bold)
        .Underlined(font.underline)
        .FaceName(font.GetFontName());
    return info;
}

wxFont OrgFontPainter::CreateWxFont(const OrgFont& font)
{
    return wxFont(GetFontInfo(font));
}

wxSize OrgFontPainter::MeasureText(const OrgFont& font, const wxString& text, wxDC& dc)
{
    // The extent follows OrgFont's own line rules, so a measurement and a later DrawLines stack
    // the lines alike.
    const OrgExtent extent = font.MeasureLines(text, LineHeightOf(dc), LineWidthOn(dc));
    return wxSize(extent.width, extent.height);
}

void OrgFontPainter::DrawLines(const OrgFont& font, const wxString& text, wxDC& dc,
                               const wxRect& rect)
{
    // Corner i is taken as the top-left of line i; empty lines are not drawn but keep their place
    // in the layout.
    const std::vector<OrgCaptionLine> lines = SplitCaption(text);
    const std::vector<OrgPixel> corners =
        font.LayoutLines(text, BoxOf(rect), LineHeightOf(dc), LineWidthOn(dc));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].text.empty())
            dc.DrawText(lines[i].text, corners[i].x, corners[i].y);
    }
}

void OrgFontPainter::DrawText(const OrgFont& font, const wxString& text, wxDC& dc,
                              const wxRect& rect)
{
    // A new wxFont is built on every call, at the font's own size.
    DrawTextIn(font, CreateWxFont(font), text, dc, rect);
}

wxFont OrgFontPainter::FittingFont(const OrgFont& font, const wxString& text, wxDC& dc,
                                   const wxSize& size)
{
    // Steps of half a point for a point-sized style, of a pixel for a
    // pixel-sized one, counted here: a font reports its pixel height rounded
    // through points, so what it reports back may not step at all.
    constexpr double SmallestPoints = 4.0;
    constexpr double SmallestPixels = 6.0;
    const bool inPixels = font.size < 0;
    const double smallest = inPixels ? SmallestPixels : SmallestPoints;
    // The first try is the font's own size: -12 means 12 pixels, 10 means 10 points, and 0 means
    // DefaultSize points.
    double asked = inPixels ? -font.size : font.size > 0 ? font.size : OrgFont::DefaultSize;
    wxFont chosen = CreateWxFont(font);
    for (;;) {
        dc.SetFont(chosen);
        const wxSize extent = MeasureText(font, text, dc);
        // The smallest size ends the loop even when the text still does not fit, so a caption can
        // overflow its rect; from 10 points the tries are 10, 9.5, 9 and so on down to 4.
        if ((extent.x <= size.x && extent.y <= size.y) || asked <= smallest)
            break;
        asked = std::max(asked - (inPixels ? 1.0 : 0.5), smallest);
        if (inPixels)
            chosen.SetPixelSize(wxSize(0, static_cast<int>(asked)));
        else
            chosen.SetFractionalPointSize(asked);
    }
    // Leaves the dc without a font; DrawTextIn selects the chosen one again.
    dc.SetFont(wxNullFont);
    return chosen;
}

void OrgFontPainter::DrawTextWithin(const OrgFont& font, const wxString& text, wxDC& dc,
                                    const wxRect& rect)
{
    DrawTextIn(font, FittingFont(font, text, dc, rect.GetSize()), text, dc, rect);
}

void OrgFontPainter::DrawTextIn(const OrgFont& font, const wxFont& face, const wxString& text,
                                wxDC& dc, const wxRect& rect)
{
    dc.SetFont(face);
    // The engraved copy goes first, one pixel right and down, so the text drawn next covers all of
    // it but its edge.
    if (font.graved) {
        dc.SetTextForeground(ToWxColour(font.engraveColour));
        DrawLines(font, text, dc, wxRect(rect.x + 1, rect.y + 1, rect.width, rect.height));
    }
    dc.SetTextForeground(ToWxColour(font.textColour));
    DrawLines(font, text, dc, rect);
    dc.SetFont(wxNullFont);
}

wxImage SplatRotatedCaption(const wxImage& source, const OrgCaptionTurn& turn, bool graved,
                            const OrgColour& textColour, const OrgColour& engraveColour)
{
    // An invalid or empty source gives an invalid image, which RenderRotatedCaption checks with
    // IsOk.
    if (!source.IsOk() || source.GetWidth() <= 0 || source.GetHeight() <= 0)
        return wxImage();
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    // The source is centred on the origin, and its four corners, projected by the turn, give the
    // bounding box of the result.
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
    // Written as !(>= 1) so that a NaN extent fails too; a side or pixel count above the limits
    // gives an invalid image.
    if (!(widthF >= 1.0f && heightF >= 1.0f) || widthF > MaxSide || heightF > MaxSide ||
        static_cast<double>(widthF) * heightF > MaxPixels)
        return wxImage();
    if (!std::isfinite(minX) || !std::isfinite(minY))
        return wxImage();
    const int width = static_cast<int>(widthF);
    const int height = static_cast<int>(heightF);
    // The image starts black and fully transparent; only pixels that a source pixel reaches get
    // colour and alpha.
    wxImage out(width, height, true);
    out.SetAlpha();
    std::memset(out.GetAlpha(), 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    const unsigned char* src = source.GetData();
    // Target points are shifted by -mx and -my, so the left and top edges of the box land on
    // column 0 and row 0.
    const int mx = static_cast<int>(std::floor(minX));
    const int my = static_cast<int>(std::floor(minY));

    const auto pass = [&](const OrgColour& colour, int offsetX, int offsetY) {
        // u and v run over the source centred on 0: for h 5, v goes from -2 to 2, and for h 4 from
        // -2 to 1; v + h / 2 then indexes rows 0 to h - 1.
        for (int v = -(h / 2); v <= h - h / 2 - 1; ++v) {
            for (int u = -(w / 2); u <= w - w / 2 - 1; ++u) {
                const unsigned char* pixel =
                    src + 3 * (static_cast<size_t>(v + h / 2) * w + static_cast<size_t>(u + w / 2));
                // Black is background, and the green channel holds the text's coverage, because
                // RenderRotatedCaption draws in green on black.
                if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0)
                    continue;
                const float g = pixel[1];
                float x = 0, y = 0;
                turn.Project(static_cast<float>(u), static_cast<float>(v), x, y);
                const int xi = static_cast<int>(std::nearbyint(x));
                const int yi = static_cast<int>(std::nearbyint(y));
                // Each projected point spreads into the target pixels that lie less than one pixel
                // from it.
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
                        // The nearer a pixel is, the more it takes of this source pixel: g 255 at
                        // distance 0.25 over alpha 0 gives 191.25, rounded to 191. Only alpha
                        // blends; the colour is overwritten whole.
                        const float value = g * (1.0f - d) + static_cast<float>(alpha[at]) * d;
                        alpha[at] = static_cast<unsigned char>(std::nearbyint(value));
                        rgb[3 * at] = colour.red;
                        rgb[3 * at + 1] = colour.green;
                        rgb[3 * at + 2] = colour.blue;
                    }
                }
            }
        }
    };
    // The engraved pass runs first, so the text pass overwrites it wherever both land.
    if (graved)
        pass(engraveColour, 1 - mx, 1 - my);
    pass(textColour, -mx, -my);
    return out;
}

wxBitmap OrgFontPainter::RenderRotatedCaption(OrgFont& font, const wxString& text,
                                              const int16_t angles[4])
{
    // Measured and drawn flat on a 24-bit memory bitmap: no window is needed.
    wxBitmap probe(1, 1, 24);
    // The probe dc only measures; the flat bitmap is then sized to the measured extent.
    wxMemoryDC measureDc(probe);
    measureDc.SetFont(CreateWxFont(font));
    const wxSize extent = MeasureText(font, text, measureDc);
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
        const OrgColour savedColour = font.textColour;
        const bool savedGraved = font.graved;
        // Drawn in pure green without engraving so that the splat can read coverage from the green
        // channel; the saved colour and engraving are put back and then applied by the splat.
        font.textColour = OrgColour(0, 255, 0);
        font.graved = false;
        DrawText(font, text, dc, wxRect(0, 0, extent.x, extent.y));
        font.textColour = savedColour;
        font.graved = savedGraved;
        dc.SelectObject(wxNullBitmap);
        source = flat.ConvertToImage();
    }
    const OrgCaptionTurn turn = OrgCaptionTurn::FromAngles(angles);
    // The font keeps the turn's rotation and perspective, so this call changes the font passed in.
    std::memcpy(font.rotation, turn.rotation, sizeof font.rotation);
    font.perspective = turn.perspective;
    const wxImage out = SplatRotatedCaption(source, turn, font.graved, font.textColour, font.engraveColour);
    if (!out.IsOk())
        return wxBitmap();
    // 32 bits keeps the alpha made by the splat.
    return wxBitmap(out, 32);
}

OrgExtent OrgFontPainter::MeasureOnConsole(const OrgFont& font, const wxString& text)
{
    // Measuring needs a device context, and that needs the GUI.
    const wxAppConsole* app = wxAppConsole::GetInstance();
    // Without a GUI app, the extent is 0 by 0.
    if (app == nullptr || !app->IsGUI())
        return OrgExtent{0, 0};
    ConsolePanelLink* panel = GetConsolePanelLink();
    wxWindow* window = panel != nullptr ? panel->GetWindow() : nullptr;
    wxSize size;
    if (window != nullptr) {
        wxClientDC dc(window);
        dc.SetFont(CreateWxFont(font));
        size = MeasureText(font, text, dc);
        dc.SetFont(wxNullFont);
    } else {
        // Before the panel exists, a screen-compatible memory context measures alike.
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(CreateWxFont(font));
        size = MeasureText(font, text, dc);
        dc.SetFont(wxNullFont);
    }
    return OrgExtent{size.x, size.y};
}

void OrgFontPainter::InstallCaptionMeasure()
{
    // From here on, caption measurements through ControlHooks().measureCaption go to
    // MeasureOnConsole.
    ControlHooks().measureCaption = &MeasureOnConsole;
}
