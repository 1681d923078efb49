/*
 * Builds the gauge picture in memory as two 73-pixel rows of 11 pixels each, and draws every gauge
 * by blitting slices of it: the lit row up to the level, the unlit row after that, and the lamp
 * from whichever row the overload flag picks. The picture is one file-scope bitmap that all gauges
 * share. SetLevel and ResetOverload only invalidate the strip that changed, and the paint handler
 * then redraws the gauge through Draw.
 */
#include "console/wxGaugeAudio.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int PictureWidth = 73;
constexpr int RowHeight = 11;
constexpr int LampLeft = 66;
constexpr int LampWidth = 7;

// One colour per segment, indexed by segment number minus one; the unlit row does not use it.
constexpr unsigned char litSegments[wxGaugeAudio::Segments][3] = {
    {60, 252, 2},  {60, 252, 2},  {68, 253, 2},  {87, 254, 1},  {103, 255, 0}, {126, 255, 0},
    {139, 255, 0}, {145, 255, 0}, {155, 255, 0}, {163, 255, 0}, {167, 255, 0}, {175, 255, 0},
    {183, 255, 0}, {188, 255, 0}, {202, 255, 0}, {206, 255, 0}, {213, 255, 0}, {218, 255, 0},
    {224, 254, 0}, {231, 253, 0}, {234, 253, 0}, {240, 251, 0}, {240, 251, 0}, {245, 247, 0},
    {245, 247, 0}, {248, 242, 0}, {250, 229, 0}, {253, 209, 0}, {251, 198, 2}, {253, 146, 0},
    {255, 124, 0}, {255, 86, 0},
};

// Null until LoadGaugePicture runs; every drawing and refresh path checks it, so a gauge made
// earlier paints nothing.
std::unique_ptr<wxBitmap> picture;

void Fill(wxImage& image, int x0, int x1, int y0, int y1, unsigned char r, unsigned char g, unsigned char b)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.SetRGB(x, y, r, g, b);
}

// One row: y0 is 0 for the unlit gauge, 11 for the lit one.
void DrawRow(wxImage& image, int y0, bool lit)
{
    // A near-black background, then a one-pixel frame: grey along the top and left edges, white
    // along the bottom and right.
    Fill(image, 0, PictureWidth - 1, y0, y0 + RowHeight - 1, 2, 2, 2);
    Fill(image, 0, PictureWidth - 1, y0, y0, 128, 128, 128);
    Fill(image, 0, 0, y0, y0 + 9, 128, 128, 128);
    Fill(image, 0, PictureWidth - 1, y0 + 10, y0 + 10, 255, 255, 255);
    Fill(image, PictureWidth - 1, PictureWidth - 1, y0 + 1, y0 + 10, 255, 255, 255);
    // Segment k sits in column 2k, so the 32 segments fill columns 2 to 64 with a gap between
    // each, and the lamp starts at column 66.
    for (int k = 1; k <= wxGaugeAudio::Segments; ++k) {
        const unsigned char* c = litSegments[k - 1];
        if (lit)
            Fill(image, 2 * k, 2 * k, y0 + 2, y0 + 8, c[0], c[1], c[2]);
        else
            Fill(image, 2 * k, 2 * k, y0 + 2, y0 + 8, 128, 128, 128);
    }
    if (lit)
        Fill(image, LampLeft, LampLeft + 4, y0 + 2, y0 + 8, 255, 13, 0);
    else
        Fill(image, LampLeft, LampLeft + 4, y0 + 2, y0 + 8, 128, 128, 128);
}

// Copies the x range [x, x + width) of the lit or unlit row to the same place.
void Copy(wxDC& dc, int x, int width, bool lit)
{
    if (width <= 0 || picture == nullptr)
        return;
    wxMemoryDC source(*picture);
    // Source and destination share the same x; only the source y picks the unlit or the lit row.
    dc.Blit(x, 0, width, RowHeight, &source, x, lit ? RowHeight : 0);
}

} // namespace

const wxBitmap* GetGaugePicture()
{
    return picture.get();
}

void LoadGaugePicture()
{
    if (picture != nullptr)
        return;
    wxImage image(PictureWidth, 2 * RowHeight);
    DrawRow(image, 0, false);
    DrawRow(image, RowHeight, true);
    picture = std::make_unique<wxBitmap>(image);
}

void FreeGaugePicture()
{
    picture.reset();
}

// clang-format off
wxBEGIN_EVENT_TABLE(wxGaugeAudio, wxControl)
    EVT_PAINT(wxGaugeAudio::OnPaint)
    EVT_ERASE_BACKGROUND(wxGaugeAudio::OnEraseBackground)
wxEND_EVENT_TABLE()
// clang-format on

wxGaugeAudio::wxGaugeAudio(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, "control")
{
}

// A GTK window cannot be drawn outside its paint handler, so the changes
// invalidate exactly the strip that changed and the paint handler draws it.
void wxGaugeAudio::SetLevel(int level)
{
    if (level < 0)
        level = 0;
    if (level > Segments) {
        if (!overload_) {
            overload_ = true;
            if (picture != nullptr)
                RefreshRect(wxRect(LampLeft, 0, LampWidth, RowHeight), false);
        }
        level = Segments;
    }
    // Going from level 10 to level 4 invalidates x 10 to 21 (width 12), which are the columns of
    // segments 5 through 10.
    if (picture != nullptr && level != level_) {
        const int low = std::min(level, level_);
        const int high = std::max(level, level_);
        RefreshRect(wxRect(2 * low + 2, 0, 2 * (high - low), RowHeight), false);
    }
    level_ = level;
}

void wxGaugeAudio::ResetOverload()
{
    if (!overload_)
        return;
    overload_ = false;
    if (picture != nullptr)
        RefreshRect(wxRect(LampLeft, 0, LampWidth, RowHeight), false);
}

void wxGaugeAudio::Draw(wxDC& dc) const
{
    if (picture == nullptr)
        return;
    // The lit part ends just past the last lit segment's column. Level 0 gives 2, which covers
    // only the frame's left column. Level 32 gives 66, which reaches the lamp, so the unlit copy
    // has width 0 and is skipped.
    const int lit = 2 * level_ + 2;
    Copy(dc, 0, lit, true);
    Copy(dc, lit, LampLeft - lit, false);
    Copy(dc, LampLeft, LampWidth, overload_);
}

void wxGaugeAudio::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void wxGaugeAudio::OnEraseBackground(wxEraseEvent&)
{
    // The paint handler covers the drawn part; nothing else is drawn.
}
