/*
 * Shows every combination of the loaded organ as a grid on CombinationGridDlg. Column n stands for
 * organ combination n. BitWord maps a stop or coupler row to one bit of a per-manual mask, and
 * tremulant rows use tremulantMask. Painting fills a square for each set bit; a click flips that
 * bit in the organ at once, marks the frame link modified and repaints the grid. Position and size
 * are read from and written to the Setzer frame's settings keys. openDlg tracks the live dialog
 * for GetSetzerDlg.
 */
#include "console/SetzerDlg.h"

#include "console/SavedGeometry.h"
#include "model/OrgFrameLink.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"

#include <wx/dc.h>
#include <wx/intl.h>

#include <type_traits>

namespace {

SetzerDlg* openDlg = nullptr;
const OrgResetHook resetHook([] { openDlg = nullptr; });

// The word and bit of `row` in `set`, or null when the row has no bit.
template <typename Set> auto* BitWord(Set& set, const GridRow& row, uint64_t& bit)
{
    using Word = std::conditional_t<std::is_const_v<Set>, const uint64_t, uint64_t>;
    Word* none = nullptr;
    // A negative manual becomes a huge size_t and fails the size check, so it also gives null.
    const size_t m = static_cast<size_t>(row.manual);
    switch (row.kind) {
    case GridRowKind::Stop:
        if (row.index < 0 || row.index >= OrgRegSet::StopBits || m >= set.stopMasks.size())
            return none;
        // For example, stop row 5 on manual 2 gives bit 0x20 in stopMasks[2].
        bit = uint64_t{1} << row.index;
        return &set.stopMasks[m];
    case GridRowKind::Coupler:
        if (row.index < 0 || row.index >= OrgRegSet::CouplerBits || m >= set.couplerMasks.size())
            return none;
        bit = uint64_t{1} << row.index;
        return &set.couplerMasks[m];
    default:
        return none;
    }
}

} // namespace

SetzerDlg::SetzerDlg(wxWindow* parent)
    : CombinationGridDlg(parent, _("Setzers"),
                         SavedPos(g_orgConfig != nullptr ? g_orgConfig->GetSetzerFramePos() : OrgWindowPos()))
{
    // Registers this dialog as the open one; the destructor clears it only while it still is.
    openDlg = this;
    Build(3, wxEmptyString,
          SavedSize(g_orgConfig != nullptr ? g_orgConfig->GetSetzerFrameSize() : OrgWindowSize()));
}

SetzerDlg::~SetzerDlg()
{
    SaveGeometry();
    if (openDlg == this)
        openDlg = nullptr;
}

void SetzerDlg::StoreGeometry(const wxPoint& pos, const wxSize& size)
{
    // The same keys as the Setzer window: each opens where either was last closed.
    if (g_orgConfig == nullptr)
        return;
    g_orgConfig->SetSetzerFramePos(pos.x, pos.y);
    g_orgConfig->SetSetzerFrameSize(size.x, size.y);
}

int SetzerDlg::ColumnCount() const
{
    // One column fewer than SetzerCount, and none without an organ.
    return theOrgan != nullptr ? theOrgan->SetzerCount - 1 : 0;
}

int SetzerDlg::HorizontalRange() const
{
    // One empty column's width after the last column.
    return theOrgan != nullptr ? 5 * theOrgan->SetzerCount : 0;
}

wxArrayString SetzerDlg::HeaderTexts(int n) const
{
    wxArrayString texts;
    // The header lines are the hundreds, tens and units digits: 205 gives 2, 0, 5, and so does
    // 1205.
    texts.Add(wxString::Format("%d", (n / 100) % 10));
    texts.Add(wxString::Format("%d", (n / 10) % 10));
    texts.Add(wxString::Format("%d", n % 10));
    return texts;
}

bool SetzerDlg::HasBit(const OrgFrameGeneral& set, const GridRow& row)
{
    // Tremulant rows count from 1, so row 3 tests bit 0x4 of tremulantMask.
    if (row.kind == GridRowKind::Tremulant)
        return row.index >= 1 && row.index <= OrgRegSet::TremulantBits &&
               (set.tremulantMask & (1u << (row.index - 1))) != 0;
    uint64_t bit = 0;
    const uint64_t* word = BitWord(set, row, bit);
    return word != nullptr && (*word & bit) != 0;
}

bool SetzerDlg::FlipBit(OrgFrameGeneral& set, const GridRow& row)
{
    if (row.kind == GridRowKind::Tremulant) {
        if (row.index < 1 || row.index > OrgRegSet::TremulantBits)
            return false;
        set.tremulantMask ^= 1u << (row.index - 1);
        return true;
    }
    uint64_t bit = 0;
    uint64_t* word = BitWord(set, row, bit);
    if (word == nullptr)
        return false;
    *word ^= bit;
    return true;
}

void SetzerDlg::PaintCells(wxDC& dc, int w, int y, const GridRow& row) const
{
    if (theOrgan == nullptr)
        return;
    dc.SetPen(wxPen(wxColour(128, 128, 128), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxWHITE_BRUSH);
    // A missing combination leaves its column empty; a set bit fills a 21 by 21 square inset 2
    // pixels into the cell.
    ForEachVisibleColumn(w, -24, [&](int n, int x) {
        const OrgFrameGeneral* set = theOrgan->GetCombination(n);
        if (set != nullptr && HasBit(*set, row))
            dc.DrawRectangle(x + 2, y + 2, 21, 21);
    });
}

void SetzerDlg::ClickCell(int n, const GridRow& row, const wxMouseEvent&)
{
    OrgFrameGeneral* set = theOrgan != nullptr ? theOrgan->GetCombination(n) : nullptr;
    // When the combination is missing or the row has no bit, nothing is marked modified or
    // repainted.
    if (set == nullptr || !FlipBit(*set, row))
        return;
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    GetGridCtrl()->Refresh(true);
}

SetzerDlg* GetSetzerDlg()
{
    return openDlg;
}

int ShowSetzerDlg(wxWindow* parent)
{
    if (theOrgan == nullptr)
        return wxID_CANCEL;
    // The dialog lives on the stack, so its destructor saves the geometry as soon as ShowModal
    // returns.
    SetzerDlg dialog(parent);
    return dialog.ShowModal();
}
