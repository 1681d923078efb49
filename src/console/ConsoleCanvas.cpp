/*
 * Draws the console's controls onto one device context and can copy what was drawn to a second
 * one. Pictures become bitmaps cached in each picture, and captions go through OrgFontPainter.
 * Boxes and polygons use a pen and brush that are reset to transparent afterwards, and keyboards
 * are drawn by the keyboard drawing helpers. Present copies a box to the front context when one
 * was given. RestoreBackground hands the rectangle to the creator's callback, so drawing a control
 * normally runs restore, draw, then present.
 */
#include "console/ConsoleCanvas.h"

#include "console/KeyboardDrawing.h"
#include "console/OrgFontPainter.h"
#include "foundation/OrgConfig.h"
#include "console/OrgImages.h"
#include "model/OrgManual.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <memory>
#include <vector>

ConsoleCanvas::ConsoleCanvas(wxDC& dc, wxDC* front, Restore restore)
    : dc_(dc), front_(front), restore_(std::move(restore))
{
}

void ConsoleCanvas::RestoreBackground(const OrgRect16& rect)
{
    // Without a restore callback, restoring the background does nothing and the old pixels stay
    // under the control.
    if (restore_)
        restore_(dc_, wxRect(rect.x, rect.y, rect.width, rect.height));
}

const wxBitmap& BitmapOf(const OrgImage& picture)
{
    // A static empty bitmap gives pictures without pixels a reference that stays valid after the
    // call returns.
    static const wxBitmap none;
    if (!picture.IsOk())
        return none;
    // The cache is type-erased in the picture; the first call fills it with a wxBitmap converted
    // from the image, and every later call reuses that bitmap.
    std::shared_ptr<const void>& cache = picture.NativeCache();
    if (!cache)
        cache = std::make_shared<const wxBitmap>(ToWxImage(picture));
    return *static_cast<const wxBitmap*>(cache.get());
}

void ConsoleCanvas::DrawPicture(const OrgImage& picture, int x, int y)
{
    const wxBitmap& bitmap = BitmapOf(picture);
    // The mask flag lets the bitmap's transparent parts show the background beneath.
    if (bitmap.IsOk())
        dc_.DrawBitmap(bitmap, x, y, true);
}

void ConsoleCanvas::DrawCaption(const OrgFont& font, const wxString& text, const OrgBox& box)
{
    OrgFontPainter::DrawText(font, text, dc_, wxRect(box.x, box.y, box.width, box.height));
}

void ConsoleCanvas::DrawCaptionWithin(const OrgFont& font, const wxString& text, const OrgBox& box)
{
    OrgFontPainter::DrawTextWithin(font, text, dc_, wxRect(box.x, box.y, box.width, box.height));
}

void ConsoleCanvas::DrawBox(const OrgBox& box, const OrgColour* frame, int frameWidth,
                            const OrgColour* fill)
{
    if (frame != nullptr)
        dc_.SetPen(wxPen(ToWxColour(*frame), frameWidth, wxPENSTYLE_SOLID));
    else
        dc_.SetPen(*wxTRANSPARENT_PEN);
    if (fill != nullptr)
        dc_.SetBrush(wxBrush(ToWxColour(*fill), wxBRUSHSTYLE_SOLID));
    else
        dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    dc_.DrawRectangle(box.x, box.y, box.width, box.height);
    // Pen and brush are left transparent so that the next drawing on the same context inherits
    // neither the frame nor the fill.
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
}

void ConsoleCanvas::DrawKeyboard(const OrgManual& manual, const int16_t* states)
{
    // Without a configuration the keyboard is drawn with the normal octave (0).
    const int shortOctave = g_orgConfig != nullptr ? g_orgConfig->GetShortOctave() : 0;
    keyboard::DrawKeyboard(dc_, keyboard::Describe(manual, manual.manualIndex, shortOctave), states,
                           keyboard::DefaultBrushes());
}

void ConsoleCanvas::FillPolygon(const OrgPixel* corners, int count, const OrgColour& colour)
{
    std::vector<wxPoint> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(corners[i].x, corners[i].y);
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(ToWxColour(colour)));
    // The odd-even rule leaves the overlapping parts of a self-crossing outline unfilled; the
    // transparent pen draws no edge.
    dc_.DrawPolygon(count, points.data(), 0, 0, wxODDEVEN_RULE);
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
}

void ConsoleCanvas::Present(const OrgBox& box)
{
    // Without a front context, the drawing stays only on the back context.
    if (front_ != nullptr)
        front_->Blit(box.x, box.y, box.width, box.height, &dc_, box.x, box.y);
}
