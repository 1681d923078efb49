/*
 * Implements the crescendo grid on top of CombinationGridDlg. The dialog registers itself as the
 * open one and installs the repaint hook for crescendo changes from MIDI. It paints each member
 * cell with one of four bar pieces, chosen from the cell's neighbours, and edits a drawstop's
 * steps on each click. ShowCrescendoDlg runs it modally and, once the dialog is destroyed, marks
 * the settings modified when a cell changed.
 */
#include "console/CrescendoDlg.h"

#include "console/SavedGeometry.h"
#include "model/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "model/OrgDrawstop.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/intl.h>

#include <array>
#include <algorithm>
#include <cmath>

namespace {

CrescDlg* openDlg = nullptr;
const OrgResetHook resetHook([] { openDlg = nullptr; });

// A pale gold piece of a horizontal bar, 24 x 24, with round or square ends.
wxBitmap MakeCellBitmap(bool roundLeft, bool roundRight)
{
    // The bar fills pixel rows 5 to 18 (centres 5.5 to 18.5, 14 rows). A round end is a circle of
    // radius 7, centred 9 pixels in from its edge at the bar's middle, 12.
    constexpr int Size = 24;
    constexpr float Top = 5.0f, Bottom = 19.0f, Radius = 7.0f;
    wxImage image(Size, Size, true);
    image.SetAlpha();
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const float cy = y + 0.5f;
            const float cx = x + 0.5f;
            float inside = 0.0f;
            if (cy >= Top && cy <= Bottom) {
                inside = 1.0f;
                const float mid = (Top + Bottom) / 2;
                // With a round left end, pixel x = 0 (centre 0.5, 12.5) lies about 8.5 from the
                // centre (9, 12) and stays transparent, while x = 2, at about 6.5, is inside.
                if (roundLeft && cx < Radius + 2)
                    inside = std::hypot(cx - (Radius + 2), cy - mid) <= Radius ? 1.0f : 0.0f;
                if (roundRight && cx > Size - Radius - 2)
                    inside = std::hypot(cx - (Size - Radius - 2), cy - mid) <= Radius ? 1.0f : 0.0f;
            }
            // Lighter towards the top edge: a rounded bar in the light.
            // Clamped: the rows outside the bar are transparent but still
            // coloured, and must stay within a byte.
            const float shade =
                1.0f - 0.25f * std::min(std::max((cy - Top) / (Bottom - Top), 0.0f), 1.0f);
            // The colour falls from (240, 210, 120) at the bar's top edge to about three quarters
            // of it at the bottom.
            image.SetRGB(x, y, static_cast<unsigned char>(240 * shade),
                         static_cast<unsigned char>(210 * shade),
                         static_cast<unsigned char>(120 * shade));
            // Bar pixels get alpha 230, so the piece stays slightly see-through; all other pixels
            // get 0.
            image.SetAlpha(x, y, static_cast<unsigned char>(inside * 230));
        }
    }
    // The 32-bit depth keeps the alpha channel in the bitmap.
    return wxBitmap(image, 32);
}

} // namespace

CrescDlg::CrescDlg(wxWindow* parent)
    : CombinationGridDlg(parent, _("Crescendo settings"),
                         SavedPos(g_orgConfig != nullptr ? g_orgConfig->GetCrescFramePos() : OrgWindowPos()))
{
    openDlg = this;
    // The order matches CellImageIndex: 0 no member neighbour, 1 next step a member (right end
    // square), 2 previous step a member (left end square), 3 both.
    cellBitmaps_ = {MakeCellBitmap(true, true), MakeCellBitmap(true, false),
                    MakeCellBitmap(false, true), MakeCellBitmap(false, false)};
    // A "Cresc SET" from MIDI while the dialog is open shows at once.
    CombinationHooks().repaintCrescendoDialog = [this] {
        Refresh(true);
        for (wxWindow* child : {GetHeaderCtrl(), GetNamesCtrl(), GetGridCtrl()})
            if (child != nullptr)
                child->Refresh(true);
    };
    // The size comes from the settings when there are any, like the position handed to the base
    // above.
    Build(1, _("Set: click; Clear: Shift+click; Single: Ctrl+click"),
          SavedSize(g_orgConfig != nullptr ? g_orgConfig->GetCrescFrameSize() : OrgWindowSize()));
}

CrescDlg::~CrescDlg()
{
    // Saved while the object is still a CrescDlg, so virtual calls made from here reach this
    // class's overrides.
    SaveGeometry();
    // A later dialog's constructor may have replaced the open pointer and the hook; only the
    // dialog still registered withdraws them.
    if (openDlg == this) {
        openDlg = nullptr;
        CombinationHooks().repaintCrescendoDialog = nullptr;
    }
}

void CrescDlg::StoreGeometry(const wxPoint& pos, const wxSize& size)
{
    // Without settings the geometry is not stored.
    if (g_orgConfig == nullptr)
        return;
    g_orgConfig->SetCrescFramePos(pos.x, pos.y);
    g_orgConfig->SetCrescFrameSize(size.x, size.y);
}

wxArrayString CrescDlg::HeaderTexts(int n) const
{
    wxArrayString texts;
    // One header line per column: the step number itself.
    texts.Add(wxString::Format("%d", n));
    return texts;
}

int CrescDlg::CellImageIndex(uint32_t mask, int step)
{
    // Step s is bit s - 1 of the mask, so the next step is bit s and the previous one bit s - 2.
    // The bounds keep each shift within 0..31. Example: mask 0b0111 (steps 1 to 3) gives step 1 →
    // 1, step 2 → 3, step 3 → 2.
    const bool next = step < StepCount && (mask & (1u << step)) != 0;
    const bool previous = step > 1 && (mask & (1u << (step - 2))) != 0;
    return (next ? 1 : 0) + (previous ? 2 : 0);
}

void CrescDlg::PaintCells(wxDC& dc, int w, int y, const GridRow& row) const
{
    const uint32_t mask = row.drawstop->crescendoMask;
    ForEachVisibleColumn(w, -23, [&](int s, int x) {
        // Only member steps get a piece, drawn with its alpha; empty cells show what lies beneath.
        if (row.drawstop->IsInCrescendoStep(s))
            dc.DrawBitmap(CellBitmap(CellImageIndex(mask, s)), x, y, true);
    });
}

void CrescDlg::ClickCell(int n, const GridRow& row, const wxMouseEvent& event)
{
    OrgDrawstop& drawstop = *row.drawstop;
    // The direction follows the cell: an empty cell is set and a member cleared, whichever
    // modifier picks the range.
    const bool on = !drawstop.IsInCrescendoStep(n);
    if (event.ControlDown())
        drawstop.SetCrescendoStep(on, n);
    else if (event.ShiftDown())
        drawstop.SetCrescendoFalling(on, n);
    else
        drawstop.SetCrescendoRising(on, n);
    // An edit at the step where the crescendo stands sounds at once.
    drawstop.UpdateSounding();
    // Remembered so that ShowCrescendoDlg marks the settings modified after the dialog closes.
    changed_ = true;
    GetGridCtrl()->Refresh(true);
}

CrescDlg* GetCrescDlg()
{
    return openDlg;
}

bool ShowCrescendoDlg(wxWindow* parent)
{
    if (theOrgan == nullptr)
        return false;
    bool changed = false;
    {
        CrescDlg dialog(parent);
        dialog.ShowModal();
        changed = dialog.IsChanged();
    }
    // The organ is checked again after the modal loop before the frame is told.
    if (changed && theOrgan != nullptr)
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    return changed;
}
