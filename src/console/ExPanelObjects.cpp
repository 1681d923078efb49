/*
 * Holds the bitmap panel's elements and how they are drawn. tExControlBase has nothing to draw.
 * tExControlBmps keeps a list of pictures with positions and picks one from its state or a fixed
 * index. tExControl adds click rectangles and a caption blended onto each picture, and tExManual
 * is a keyboard of tExControlBmps keys. SetCount must size the lists before files are assigned or
 * loaded. UpdateBitmaps loads the files through LoadExImage, wraps the caption to the object's
 * width, then has LoadBitmaps draw the caption into every picture; Paint blits the current picture
 * and PaintOverlay draws edit frames.
 */
#include "console/ExPanelObjects.h"

#include "console/PelmorPanel.h"
#include "files/DispoEdLink.h"
#include "console/ExImageFiles.h"
#include "platform/OrgReplaceable.h"
#include "console/OrgFontPainter.h"
#include "model/OrgControl.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

// An installed renderer replaces OrgFontPainter for captions; RenderCaption uses it only when the
// stored callable tests true.
OrgReplaceable<ExCaptionRenderer> captionRenderer_;

wxBitmap RenderCaption(OrgFont& font, const wxString& text, const int16_t angles[4])
{
    if (const ExCaptionRenderer& renderer = captionRenderer_.Get())
        return renderer(font, text, angles);
    return OrgFontPainter::RenderRotatedCaption(font, text, angles);
}

bool ClickRectEditing()
{
    const DispoEdLink* editor = GetDispoEdLink();
    return editor && editor->IsClickRectEditing();
}

// A negative count sizes the list to zero.
template <typename T> void Resize(std::vector<T>& list, int n)
{
    list.resize(static_cast<size_t>(std::max(n, 0)));
}

wxString CannotLoad(const wxString& stored)
{
    return _("Cannot load bitmap file: ") + stored;
}

} // namespace

ExCaptionRenderer SetExCaptionRenderer(ExCaptionRenderer renderer)
{
    return captionRenderer_.Set(std::move(renderer));
}

// The order runs from the outside in: n = 5 gives 0, 4, 1, 3, 2 and n = 4 gives 0, 3, 1, 2, while
// n <= 0 gives nothing. For odd n the middle index appears once.
std::vector<int> KeyPaintOrder(int n)
{
    std::vector<int> order;
    for (int low = 0, high = n - 1; low <= high; ++low, --high) {
        order.push_back(low);
        if (high != low)
            order.push_back(high);
    }
    return order;
}

// Composites caption onto target with the caption's top left at (x, y). Pixels falling outside
// target are skipped, so negative or large offsets clip rather than fail. A caption without alpha
// counts as opaque, and a target without alpha is treated as opaque and gains none.
void BlendImageOver(wxImage& target, const wxImage& caption, int x, int y)
{
    if (!target.IsOk() || !caption.IsOk())
        return;
    const int tw = target.GetWidth();
    const int th = target.GetHeight();
    const bool captionAlpha = caption.HasAlpha();
    const bool targetAlpha = target.HasAlpha();
    for (int cy = 0; cy < caption.GetHeight(); ++cy) {
        const int ty = y + cy;
        if (ty < 0 || ty >= th)
            continue;
        for (int cx = 0; cx < caption.GetWidth(); ++cx) {
            const int tx = x + cx;
            if (tx < 0 || tx >= tw)
                continue;
            const int a = captionAlpha ? caption.GetAlpha(cx, cy) : 255;
            if (a == 0)
                continue;
            const int below = targetAlpha ? target.GetAlpha(tx, ty) : 255;
            // "Over" compositing in straight (not premultiplied) alpha.
            const int out = a + below * (255 - a) / 255;
            auto mix = [&](int src, int dst) {
                return out == 0 ? 0 : (src * a + dst * below * (255 - a) / 255) / out;
            };
            target.SetRGB(tx, ty, static_cast<unsigned char>(mix(caption.GetRed(cx, cy), target.GetRed(tx, ty))),
                          static_cast<unsigned char>(mix(caption.GetGreen(cx, cy), target.GetGreen(tx, ty))),
                          static_cast<unsigned char>(mix(caption.GetBlue(cx, cy), target.GetBlue(tx, ty))));
            if (targetAlpha)
                target.SetAlpha(tx, ty, static_cast<unsigned char>(out));
        }
    }
}

// ---------------------------------------------------------------------------
// tExControlBase: an element with nothing to show.

void tExControlBase::SetCount(int n)
{
    count = static_cast<int16_t>(n);
}

bool tExControlBase::HasImage() const
{
    return false;
}

wxRect tExControlBase::GetRect() const
{
    return wxRect();
}

void tExControlBase::Paint(wxDC&, const wxRect&) {}

void tExControlBase::PaintOverlay(wxDC&, const wxRect&) {}

wxString tExControlBase::LoadBitmaps(int)
{
    return wxString();
}

// ---------------------------------------------------------------------------
// tExControlBmps: an element with a list of pictures.

void tExControlBmps::SetCount(int n)
{
    tExControlBase::SetCount(n);
    Resize(bitmaps, n);
    Resize(fileNames, n);
    Resize(positions, n);
}

bool tExControlBmps::HasImage() const
{
    // True only for a shown element with at least one loaded picture; file names alone do not
    // count.
    return shown && std::any_of(bitmaps.begin(), bitmaps.end(),
                                [](const wxBitmap& b) { return b.IsOk(); });
}

wxRect tExControlBmps::BitmapRect(int j) const
{
    if (j < 0 || j >= static_cast<int>(positions.size()))
        return wxRect();
    const wxBitmap* bitmap = j < static_cast<int>(bitmaps.size()) ? &bitmaps[j] : nullptr;
    const bool image = bitmap && bitmap->IsOk();
    // A missing or unloaded picture gives a zero-sized rectangle at its position, which GetRect
    // then skips as empty.
    return wxRect(positions[j].x, positions[j].y, image ? bitmap->GetWidth() : 0,
                  image ? bitmap->GetHeight() : 0);
}

wxRect tExControlBmps::GetRect() const
{
    wxRect all;
    // The result is the union of the rectangles of all loaded pictures. Hidden elements and
    // elements without pictures give an empty rectangle.
    if (!shown || count <= 0)
        return all;
    for (int j = 0; j < static_cast<int>(positions.size()); ++j) {
        const wxRect r = BitmapRect(j);
        if (r.IsEmpty())
            continue;
        all = all.IsEmpty() ? r : all.Union(r);
    }
    return all;
}

int tExControlBmps::CurrentBitmapIndex() const
{
    if (count < 1)
        return -1;
    // A fixed index overrides everything. With a control, the state is scaled from 0..maximum to
    // 0..count - 1: count 3 and maximum 127 map state 64 to 128 / 127 = 1 and state 127 to 2.
    // Otherwise the state is the index itself, and the result is capped at count - 1.
    int v = state;
    if (fixedIndex >= 0) {
        v = fixedIndex;
    } else if (control && count != 1) {
        // A control without a range (maximum 0) is a switch.
        const int maximum = std::max(control->GetMaxValue(), 1);
        v = v * (count - 1) / maximum;
    }
    return std::min(v, count - 1);
}

void tExControlBmps::Paint(wxDC& dc, const wxRect& update)
{
    if (!shown)
        return;
    const int j = CurrentBitmapIndex();
    if (j < 0 || j >= static_cast<int>(bitmaps.size()) || !bitmaps[j].IsOk())
        return;
    const wxRect place = BitmapRect(j);
    // Only the part of the picture inside the update rectangle is copied. The source offset r -
    // place keeps that part aligned with the picture's top left.
    const wxRect r = place.Intersect(update);
    if (r.IsEmpty())
        return;
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmaps[j]);
    // Blit honours the picture's alpha: knobs with transparent corners are
    // blended over what lies below.
    dc.Blit(r.x, r.y, r.width, r.height, &source, r.x - place.x, r.y - place.y, wxCOPY, false);
    source.SelectObject(wxNullBitmap);
}

void tExControlBmps::DrawFrame(wxDC& dc, const wxRect& rect, const wxColour& colour, int width)
{
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    dc.SetPen(wxPen(colour, width, wxPENSTYLE_SHORT_DASH));
    dc.DrawLine(x, y, x + w, y);
    dc.DrawLine(x, y, x, y + h);
    // The bottom and right edges are drawn at h - 1 and w - 1 so the frame stays inside the
    // rectangle.
    dc.DrawLine(x, y + h - 1, x + w, y + h - 1);
    dc.DrawLine(x + w - 1, y, x + w - 1, y + h);
    dc.SetPen(wxNullPen);
}

void tExControlBmps::PaintOverlay(wxDC& dc, const wxRect& update)
{
    // Only a picture pinned by fixedIndex gets a frame, and none when hideFrame is set. Without a
    // loaded picture, a 20 x 20 square marks the position, shrunk by one pixel per side.
    if (!shown || fixedIndex < 0 || hideFrame || fixedIndex >= static_cast<int>(positions.size()))
        return;
    const wxBitmap& bitmap = bitmaps[fixedIndex];
    wxRect r(positions[fixedIndex].x, positions[fixedIndex].y,
             bitmap.IsOk() ? bitmap.GetWidth() : 20, bitmap.IsOk() ? bitmap.GetHeight() : 20);
    r.Deflate(1);
    if (r.Intersects(update))
        DrawFrame(dc, r, *wxGREEN, 3);
}

wxString tExControlBmps::LoadBitmaps(int index)
{
    // An index below 0 loads every slot, from the last down to 0; an index past the end does
    // nothing. Each slot is emptied before loading, and an empty file name leaves it empty. The
    // first failure stops with a message, leaving the slots below it as they were.
    const int n = static_cast<int>(bitmaps.size());
    const int first = index < 0 ? n - 1 : index;
    const int last = index < 0 ? 0 : index;
    if (index >= n)
        return wxString();
    for (int j = first; j >= last; --j) {
        bitmaps[j] = wxBitmap();
        if (fileNames[j].empty())
            continue;
        if (!LoadExImage(bitmaps[j], fileNames[j]))
            return CannotLoad(fileNames[j]);
    }
    return wxString();
}

void tExControlBmps::FreeBitmaps(int index)
{
    // A negative index empties every picture; an index past the end is ignored.
    if (index < 0) {
        for (wxBitmap& bitmap : bitmaps)
            bitmap = wxBitmap();
    } else if (index < static_cast<int>(bitmaps.size())) {
        bitmaps[index] = wxBitmap();
    }
}

// ---------------------------------------------------------------------------
// tExControl: a panel object with its caption.

void tExControl::SetCount(int n)
{
    // Adds the caption offsets, rotations and click rectangles, so every per-picture list of an
    // object has the same length.
    tExControlBmps::SetCount(n);
    Resize(captionOffsets, n);
    Resize(rotations, n);
    Resize(clickRects, n);
}

wxRect tExControl::GetHitRect(int index, bool bitmapOnly) const
{
    // A negative index means the current picture, or the whole element's rectangle when there is
    // none.
    if (index < 0) {
        index = CurrentBitmapIndex();
        if (index < 0)
            return GetRect();
    }
    if (index >= static_cast<int>(positions.size()))
        return wxRect();
    const wxBitmap& bitmap = bitmaps[index];
    const ExClickRect& click = clickRects[index];
    wxRect r(positions[index].x, positions[index].y, 0, 0);
    if (!bitmapOnly) {
        r.x += click.x;
        r.y += click.y;
    }
    // The click rectangle is an offset from the picture's position. A width or height of 0 falls
    // back to the picture's size, or 50 with no picture. Example: position (10, 20), click (5, 5,
    // 30, 0) and a 40 x 40 picture give (15, 25, 30, 40); with bitmapOnly the same call gives (10,
    // 20, 40, 40).
    r.width = !bitmapOnly && click.w > 0 ? click.w : bitmap.IsOk() ? bitmap.GetWidth() : 50;
    r.height = !bitmapOnly && click.h > 0 ? click.h : bitmap.IsOk() ? bitmap.GetHeight() : 50;
    return r;
}

void tExControl::PaintOverlay(wxDC& dc, const wxRect& update)
{
    if (!shown || fixedIndex < 0)
        return;
    // Outside click-rectangle editing, the base class's green frame applies.
    if (!ClickRectEditing()) {
        tExControlBmps::PaintOverlay(dc, update);
        return;
    }
    const wxRect r = GetHitRect(-1, false);
    if (!r.Intersects(update))
        return;
    DrawFrame(dc, r, *wxRED, 1);
    // Handles are 5 pixels. The top-left and bottom-right corners are drawn on any rectangle over
    // 5 pixels each way, the other two corners beyond 10, and 10-pixel edge midpoints beyond 20 in
    // that direction.
    if (r.width <= 5 || r.height <= 5)
        return;
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    const int right = r.GetRight();
    const int bottom = r.GetBottom();
    dc.DrawRectangle(r.x, r.y, 5, 5);
    dc.DrawRectangle(right - 4, bottom - 4, 5, 5);
    if (r.width > 10 && r.height > 10) {
        dc.DrawRectangle(r.x, bottom - 4, 5, 5);
        dc.DrawRectangle(right - 4, r.y, 5, 5);
    }
    if (r.width > 20) {
        const int cx = r.x + r.width / 2 - 5;
        dc.DrawRectangle(cx, r.y, 10, 5);
        dc.DrawRectangle(cx, bottom - 4, 10, 5);
    }
    if (r.height > 20) {
        const int cy = r.y + r.height / 2 - 5;
        dc.DrawRectangle(r.x, cy, 5, 10);
        dc.DrawRectangle(right - 4, cy, 5, 10);
    }
    dc.SetBrush(wxNullBrush);
    dc.SetPen(wxNullPen);
}

wxString tExControl::LoadBitmaps(int index)
{
    // With captionPending set, UpdateBitmaps has just loaded the files, so only the captions are
    // drawn. Otherwise the files are reloaded first, which removes any caption drawn before. The
    // flag is cleared either way.
    if (!captionPending) {
        const wxString error = tExControlBmps::LoadBitmaps(index);
        if (!error.empty())
            return error;
    }
    captionPending = false;
    const int n = static_cast<int>(bitmaps.size());
    if (index >= n)
        return wxString();
    // Same order and bounds as the base: every picture from the last down when index < 0, else the
    // one index.
    for (int j = index < 0 ? n - 1 : index; j >= (index < 0 ? 0 : index); --j)
        DrawCaption(j);
    return wxString();
}

void tExControl::DrawCaption(int j)
{
    // The check is on caption, while the text drawn is displayCaption, the wrapped form that
    // UpdateBitmaps stores.
    if (caption.empty())
        return;
    const ExRotation& turn = rotations[j];
    const int16_t angles[4] = {turn.x, turn.y, turn.z, turn.p};
    const wxBitmap rendered = RenderCaption(*this, displayCaption, angles);
    if (!rendered.IsOk())
        return;
    wxImage text = rendered.ConvertToImage();
    wxImage picture;
    if (bitmaps[j].IsOk()) {
        picture = bitmaps[j].ConvertToImage();
    } else {
        // No file: the caption alone makes the picture, on a transparent ground.
        picture.Create(text.GetWidth(), text.GetHeight(), true);
        picture.InitAlpha();
        std::fill_n(picture.GetAlpha(), size_t(text.GetWidth()) * text.GetHeight(), 0);
    }
    // The text is centred on the picture, then shifted by the offset. Example: a 100 x 40 picture,
    // 60 x 20 text and offset (0, 5) put the text at (20, 15).
    const int x = captionOffsets[j].x + (picture.GetWidth() - text.GetWidth()) / 2;
    const int y = captionOffsets[j].y + (picture.GetHeight() - text.GetHeight()) / 2;
    BlendImageOver(picture, text, x, y);
    bitmaps[j] = wxBitmap(picture, wxBITMAP_SCREEN_DEPTH);
}

void tExControl::UpdateBitmaps()
{
    if (!shown)
        return;
    // Files are loaded first because GetRect below needs the loaded pictures' sizes to find the
    // wrap width. A failed load stops here, leaving the captions undrawn.
    if (!tExControlBmps::LoadBitmaps(-1).empty())
        return;
    captionPending = true;
    if (!caption.empty()) {
        int width = GetRect().width;
        // With no loaded picture the width is 0, and 999 pixels is used as the wrap width.
        if (width <= 0)
            width = 999;
        // A 1 x 1 memory DC measures text in the object's font for wrapping; the font and bitmap
        // are deselected before the DC goes.
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(OrgFontPainter::CreateWxFont(*this));
        displayCaption = PelmorPanel::WrapCaption(caption, dc, width);
        dc.SetFont(wxNullFont);
        dc.SelectObject(wxNullBitmap);
    }
    // With captionPending set, this draws the captions without reloading the files.
    LoadBitmaps(-1);
}

// ---------------------------------------------------------------------------
// tExManual: a keyboard.

void tExManual::SetCount(int n)
{
    // Existing keys keep their slots; only keys added here get two slots (off and on).
    const int old = static_cast<int>(keys.size());
    Resize(keys, n);
    for (int i = old; i < static_cast<int>(keys.size()); ++i)
        keys[i].SetCount(2);
    tExControlBase::SetCount(n);
}

wxRect tExManual::GetRect() const
{
    wxRect all;
    for (const tExControlBmps& key : keys) {
        const wxRect r = key.GetRect();
        if (!r.IsEmpty())
            all = all.IsEmpty() ? r : all.Union(r);
    }
    return all;
}

void tExManual::Paint(wxDC& dc, const wxRect& update)
{
    if (!shown)
        return;
    // Keys are painted from the outside in, so the middle keys are drawn last and lie on top where
    // pictures overlap.
    for (int i : KeyPaintOrder(static_cast<int>(keys.size())))
        keys[i].Paint(dc, update);
}

void tExManual::PaintOverlay(wxDC& dc, const wxRect& update)
{
    if (!shown)
        return;
    for (tExControlBmps& key : keys)
        key.PaintOverlay(dc, update);
}

wxString tExManual::LoadBitmaps(int index)
{
    const int n = static_cast<int>(keys.size());
    if (index >= n)
        return wxString();
    // An index selects one key; each chosen key loads all its pictures, and the first failure
    // stops the loop with its message.
    for (int i = index < 0 ? n - 1 : index; i >= (index < 0 ? 0 : index); --i) {
        const wxString error = keys[i].LoadBitmaps(-1);
        if (!error.empty())
            return error;
    }
    return wxString();
}

void tExManual::FreeBitmaps(int index)
{
    // A negative index frees every key's pictures and an in-range index frees one key's; an index
    // past the end frees nothing.
    if (index < 0) {
        for (tExControlBmps& key : keys)
            key.FreeBitmaps(-1);
    } else if (index < static_cast<int>(keys.size())) {
        keys[index].FreeBitmaps(-1);
    }
}
