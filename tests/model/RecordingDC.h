/*
 * Provides a wxDC whose implementation keeps everything drawn with it in public vectors that a
 * test reads through Log(). The pen and brush are stored by the setters and copied into each shape
 * when it is drawn, so a test must set them before drawing and can check which pen each shape
 * used. Fixed size, depth, resolution and text metrics make measurements independent of any
 * screen.
 */
#pragma once
// A device context that draws nothing and records what is handed to it: the
// rectangles and polygons with the pen and brush in use, bitmaps, texts and
// copies from other device contexts. It needs no display as long as the
// control under test creates no font.
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <vector>

namespace dc_doubles {

// The pen and brush are snapshots taken at drawing time; a later SetPen does not change recorded
// shapes.
struct DrawnShape {
    std::vector<wxPoint> points; // polygons: the corners; rectangles: empty
    wxRect rect;                 // rectangles (and the bounds of copies)
    wxPen pen;
    wxBrush brush;
    // Only polygons set the fill mode; rectangles keep this default.
    wxPolygonFillMode fill = wxODDEVEN_RULE;
};

// The source is only the pointer passed to Blit, for comparison by identity; no pixels are kept.
struct Copy {
    wxRect destination;
    wxDC* source = nullptr;
    wxPoint sourcePoint;
};

struct DrawnBitmap {
    wxBitmap bitmap;
    wxPoint at;
    bool useMask = false;
};

struct DrawnText {
    wxString text;
    wxPoint at;
};

class RecordingDCImpl : public wxDCImpl {
public:
    // m_ok marks the context as usable, which IsOk reports.
    explicit RecordingDCImpl(wxDC* owner) : wxDCImpl(owner) { m_ok = true; }

    std::vector<DrawnShape> rectangles;
    std::vector<DrawnShape> polygons;
    std::vector<Copy> copies;
    std::vector<DrawnBitmap> bitmaps;
    std::vector<DrawnText> texts;

    bool CanDrawBitmap() const override { return true; }
    bool CanGetTextExtent() const override { return true; }
    // A fixed 2000 by 2000 size and 96 PPI keep layout results the same on every machine.
    void DoGetSize(int* w, int* h) const override
    {
        *w = 2000;
        *h = 2000;
    }
    void DoGetSizeMM(int* w, int* h) const override
    {
        *w = 500;
        *h = 500;
    }
    int GetDepth() const override { return 24; }
    wxSize GetPPI() const override { return wxSize(96, 96); }
    // The setters only store the value in the base members, from which the drawing calls below
    // read the pen and brush.
    void SetFont(const wxFont& font) override { m_font = font; }
    void SetPen(const wxPen& pen) override { m_pen = pen; }
    void SetBrush(const wxBrush& brush) override { m_brush = brush; }
    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }
    void SetBackgroundMode(int mode) override { m_backgroundMode = mode; }
#if wxUSE_PALETTE
    void SetPalette(const wxPalette&) override {}
#endif
    void SetLogicalFunction(wxRasterOperationMode f) override
    {
        m_logicalFunction = f;
    }
    wxCoord GetCharHeight() const override
    {
        return 10;
    }
    wxCoord GetCharWidth() const override
    {
        return 6;
    }
    // For "Great" this gives 30 wide, 10 high and a descent of 2; any null out-pointer is skipped.
    void DoGetTextExtent(const wxString& s, wxCoord* x, wxCoord* y, wxCoord* descent,
                         wxCoord* leading, const wxFont*) const override
    {
        // A fixed-pitch stand-in: 6 pixels per character, 10 high.
        if (x)
            *x = static_cast<wxCoord>(6 * s.length());
        if (y)
            *y = 10;
        if (descent)
            *descent = 2;
        if (leading)
            *leading = 0;
    }
    // Drawing calls not recorded in a vector do nothing; flood fill and pixel reads report
    // failure.
    void Clear() override {}
    void DoSetClippingRegion(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoSetDeviceClippingRegion(const wxRegion&) override {}
    bool DoFloodFill(wxCoord, wxCoord, const wxColour&, wxFloodFillStyle) override
    {
        return false;
    }
    bool DoGetPixel(wxCoord, wxCoord, wxColour*) const override
    {
        return false;
    }
    void DoDrawPoint(wxCoord, wxCoord) override {}
    void DoDrawLine(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawArc(wxCoord, wxCoord, wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawEllipticArc(wxCoord, wxCoord, wxCoord, wxCoord, double, double) override {}
    // Rectangles keep their points empty and store x, y, width and height in rect.
    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h) override
    {
        DrawnShape shape;
        shape.rect = wxRect(x, y, w, h);
        shape.pen = m_pen;
        shape.brush = m_brush;
        rectangles.push_back(shape);
    }
    void DoDrawRoundedRectangle(wxCoord, wxCoord, wxCoord, wxCoord, double) override {}
    void DoDrawEllipse(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoCrossHair(wxCoord, wxCoord) override {}
    void DoDrawIcon(const wxIcon&, wxCoord, wxCoord) override {}
    void DoDrawBitmap(const wxBitmap& bmp, wxCoord x, wxCoord y, bool useMask) override
    {
        bitmaps.push_back({bmp, wxPoint(x, y), useMask});
    }
    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        texts.push_back({text, wxPoint(x, y)});
    }
    void DoDrawRotatedText(const wxString&, wxCoord, wxCoord, double) override {}
    // Only the destination rectangle, source and source point are kept; the raster mode, mask flag
    // and mask origin are ignored, and the copy always reports success.
    bool DoBlit(wxCoord xdest, wxCoord ydest, wxCoord w, wxCoord h, wxDC* source, wxCoord xsrc,
                wxCoord ysrc, wxRasterOperationMode, bool, wxCoord, wxCoord) override
    {
        copies.push_back({wxRect(xdest, ydest, w, h), source, wxPoint(xsrc, ysrc)});
        return true;
    }
    void DoDrawLines(int, const wxPoint[], wxCoord, wxCoord) override {}
    // The offset is added to every corner, so a corner (1, 2) drawn with dx 10 and dy 0 is
    // recorded as (11, 2).
    void DoDrawPolygon(int n, const wxPoint points[], wxCoord dx, wxCoord dy,
                       wxPolygonFillMode fill) override
    {
        DrawnShape shape;
        for (int i = 0; i < n; ++i)
            shape.points.push_back(wxPoint(points[i].x + dx, points[i].y + dy));
        shape.pen = m_pen;
        shape.brush = m_brush;
        shape.fill = fill;
        polygons.push_back(shape);
    }
};

// The base wxDC takes the implementation created here, so Log can cast GetImpl back to it.
class RecordingDC : public wxDC {
public:
    RecordingDC() : wxDC(new RecordingDCImpl(this)) {}
    RecordingDCImpl& Log() { return *static_cast<RecordingDCImpl*>(GetImpl()); }
};

} // namespace dc_doubles
