/*
 * Shows a scrollable grid whose numbered columns run across and whose rows are each manual's
 * header, stops, couplers and tremulants. Three CombinationGridCtrl drawings hold no state of
 * their own and call back into the dialog to paint: a header band, a names column and the grid.
 * They share the pixel offsets scrollX_ and scrollY_, which the two scroll bars and the mouse
 * wheel set. Build must run once after construction to make the rows, their cumulative tops, the
 * controls, the sizers and the event bindings. After that, resizing re-fits the bars, and a click
 * on the grid becomes a column number and a row that go to ClickCell.
 */
#include "console/CombinationGridDlg.h"

#include "console/ConsoleTextures.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

const wxColour Black(0, 0, 0);
const wxColour GreyLine(128, 128, 128);
const wxColour LightGrey(192, 192, 192);
const wxColour WhiteLine(255, 255, 255);

// The light wood of the headers and the dark wood of the grid.
constexpr int LightTexture = 31;
constexpr int DarkTexture = 7;

// The pen is set on every call, so callers never need to restore one.
void Line(wxDC& dc, const wxColour& colour, int x1, int y1, int x2, int y2)
{
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawLine(x1, y1, x2, y2);
}

// Tiles the texture from (x0, y0) over w x h (along one axis when the other
// extent is a single tile); tiles wholly left of or above the area are skipped.
void Tile(wxDC& dc, int texture, int x0, int y0, int w, int h, bool alongX, bool alongY)
{
    // The tile bitmap is made afresh on each call from the texture's image.
    const wxBitmap tile(console_textures::TextureImage(texture));
    const int size = console_textures::TileSize;
    // When alongY is false, the row at y0 is drawn even if y0 is not above h. The break below then
    // stops after that one row; the x loop works the same way.
    for (int y = y0; y < h || (!alongY && y == y0); y += size) {
        // Tiles that end left of or above the origin are skipped. For a tile size of 64 and x0 =
        // -130, tiles at -130 and -66 are skipped and the tile at -2 is drawn.
        if (y >= -(size - 1))
            for (int x = x0; x < w || (!alongX && x == x0); x += size)
                if (x >= -(size - 1))
                    dc.DrawBitmap(tile, x, y, false);
        if (!alongY)
            break;
    }
}

} // namespace

// Each manual gets a header row (a GridRow with only manual and name set), followed by its stops,
// its visible couplers and its tremulants. Rows come in manual order.
std::vector<GridRow> BuildGridRows(const OrgFile& organ)
{
    std::vector<GridRow> rows;
    // Manuals are clamped to indices 0 through 6. For example, FirstManual -1 and LastManual 8
    // give manuals 0 to 6.
    for (int m = std::max<int>(organ.FirstManual, 0); m <= std::min<int>(organ.LastManual, 6); ++m) {
        const OrgManual& manual = organ.Manuals[m];
        GridRow header;
        header.manual = m;
        header.name = manual.name;
        rows.push_back(header);
        for (size_t j = 0; j < manual.stops.size(); ++j) {
            // Empty stop slots add no row. A stop row keeps its slot index j, so later stops keep
            // their positions.
            if (!manual.stops[j])
                continue;
            rows.push_back({GridRowKind::Stop, m, static_cast<int>(j), manual.stops[j].get(),
                            manual.stops[j]->GetPlainName()});
        }
        for (const auto& coupler : manual.couplers) {
            if (!coupler || coupler->hidden)
                continue;
            // The position under which registration sets store the coupler;
            // a coupler without one has no bit.
            const bool ordinary = coupler->number >= 1 && coupler->number <= 90;
            // A coupler numbered outside 1 to 90 still gets a row, but with position -1.
            const int position = ordinary ? organ.GetCouplerIndex(coupler.get()) : -1;
            rows.push_back({GridRowKind::Coupler, m, position, coupler.get(), coupler->GetPlainName()});
        }
        for (int i = 0; i < manual.tremulantCount; ++i) {
            // Tremulant numbers are 1-based into organ.Tremulants, and the number itself becomes
            // the row's position.
            const int t = manual.tremulants[i];
            // Numbers outside the list, or pointing at an empty slot, add no row.
            if (t < 1 || t > static_cast<int>(organ.Tremulants.size()) || !organ.Tremulants[t - 1])
                continue;
            OrgTremulant* tremulant = organ.Tremulants[t - 1].get();
            rows.push_back({GridRowKind::Tremulant, m, t, tremulant, tremulant->GetPlainName()});
        }
    }
    return rows;
}

// One of the three drawings: it paints its whole area itself through the
// dialog; the grid paints off-screen and swallows erasing, so that the repaint
// after every click does not flicker.
class CombinationGridCtrl : public wxControl {
public:
    enum Role { Header, Names, Grid };

    CombinationGridCtrl(CombinationGridDlg* dialog, int id, Role role)
        : wxControl(dialog, id, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "control"),
          dialog_(dialog), role_(role)
    {
        SetWindowStyle(wxBORDER_NONE);
        // The paint handler covers every pixel, so wx need not clear the background first.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CombinationGridCtrl::OnPaint, this);
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
        // A wheel turned over any of the three drawings scrolls the dialog vertically.
        Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) { dialog_->OnMouseWheel(event); });
        if (role == Grid)
            Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
                dialog_->ClickGrid(event.GetX(), event.GetY(), event);
            });
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        // A zero-sized control is skipped, which also avoids making an empty bitmap below.
        if (size.x <= 0 || size.y <= 0)
            return;
        if (role_ != Grid) {
            dc.SetFont(GetFont());
            if (role_ == Header)
                dialog_->PaintHeader(dc, size.x, size.y);
            else
                dialog_->PaintNames(dc, size.x, size.y);
            return;
        }
        wxBitmap buffer(size.x, size.y, 24);
        wxMemoryDC memory(buffer);
        dialog_->PaintGrid(memory, size.x, size.y);
        dc.Blit(0, 0, size.x, size.y, &memory, 0, 0, wxCOPY);
        // The buffer is deselected before it goes out of scope.
        memory.SelectObject(wxNullBitmap);
    }

    CombinationGridDlg* dialog_;
    Role role_;
};

// Creates only the bare dialog; Build must be called before it is shown.
CombinationGridDlg::CombinationGridDlg(wxWindow* parent, const wxString& title,
                                       const wxPoint& savedPos)
    : wxDialog(parent, wxID_ANY, title, savedPos, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
}

CombinationGridDlg::~CombinationGridDlg() = default;

void CombinationGridDlg::SaveGeometry()
{
    // Only the first call stores the geometry; later calls return at once.
    if (geometrySaved_)
        return;
    geometrySaved_ = true;
    StoreGeometry(GetPosition(), GetSize());
}

void CombinationGridDlg::Build(int headerLines, const wxString& hint, const wxSize& savedSize)
{
    headerLines_ = headerLines;
    // The width of three digits sets the unit for the names column (ten of them) and the minimum
    // dialog size.
    const wxSize text = GetTextExtent("888");
    textWidth_ = text.x;
    textHeight_ = text.y;

    if (theOrgan != nullptr)
        rows_ = BuildGridRows(*theOrgan);
    rowTop_.assign(rows_.size() + 1, 0);
    for (size_t k = 0; k < rows_.size(); ++k) {
        // A header row is textHeight_ + 2 tall; the other rows are at least 24 + 1. With
        // textHeight_ 17, a header and two stops give rowTop_ = {0, 19, 44, 69}. The last entry is
        // the total height.
        const int height = rows_[k].kind == GridRowKind::Header ? textHeight_ + 2
                                                                : std::max(textHeight_, 24) + 1;
        rowTop_[k + 1] = rowTop_[k] + height;
    }

    topCtrl_ = new CombinationGridCtrl(this, TopId, CombinationGridCtrl::Header);
    // The header band is tall enough for headerLines lines of text plus 10 pixels.
    topCtrl_->SetInitialSize(wxSize(500, headerLines * textHeight_ + 10));
    topCtrl_->SetMinSize(wxSize(500, headerLines * textHeight_ + 10));
    leftCtrl_ = new CombinationGridCtrl(this, LeftId, CombinationGridCtrl::Names);
    leftCtrl_->SetInitialSize(wxSize(10 * textWidth_, 300));
    leftCtrl_->SetMinSize(wxSize(10 * textWidth_, 300));
    gridCtrl_ = new CombinationGridCtrl(this, GridId, CombinationGridCtrl::Grid);
    vScrollBar_ = new wxScrollBar(this, VScrollId, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    hScrollBar_ = new wxScrollBar(this, HScrollId, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    const int barWidth = vScrollBar_->GetBestSize().x;

    // Empty texts line the header and the horizontal bar up with the grid.
    const auto spacer = [this](int width) {
        auto* empty = new wxStaticText(this, wxID_ANY, wxEmptyString);
        empty->SetMinSize(wxSize(width, -1));
        return empty;
    };
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    // Spacers as wide as the names column and the vertical bar keep the header and the horizontal
    // bar exactly as wide as the grid.
    headerRow->Add(spacer(10 * textWidth_), 0);
    headerRow->Add(topCtrl_, 1, wxEXPAND);
    headerRow->Add(spacer(barWidth), 0);
    top->Add(headerRow, 0, wxEXPAND);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(leftCtrl_, 0, wxEXPAND);
    body->Add(gridCtrl_, 1, wxEXPAND);
    body->Add(vScrollBar_, 0, wxEXPAND);
    top->Add(body, 1, wxEXPAND);
    auto* scrollRow = new wxBoxSizer(wxHORIZONTAL);
    scrollRow->Add(spacer(10 * textWidth_), 0);
    scrollRow->Add(hScrollBar_, 1, wxEXPAND);
    scrollRow->Add(spacer(barWidth), 0);
    top->Add(scrollRow, 0, wxEXPAND);
    if (!hint.empty())
        top->Add(new wxStaticText(this, wxID_ANY, hint), 0, wxALIGN_CENTRE_HORIZONTAL);
    top->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
             wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK), 0, wxALIGN_RIGHT | wxALL, 5);

    SetSizerAndFit(top);
    SetMinSize(wxSize(20 * textWidth_, 10 * textHeight_));
    // A saved size with either dimension zero is ignored, and the fitted size stays.
    if (savedSize.x != 0 && savedSize.y != 0)
        SetSize(savedSize);

    Bind(wxEVT_SIZE, &CombinationGridDlg::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &CombinationGridDlg::OnMouseWheel, this);
    // Each scroll event type goes to both handlers, and the bar's id decides which one runs.
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
        Bind(type, &CombinationGridDlg::OnHScroll, this, HScrollId);
        Bind(type, &CombinationGridDlg::OnVScroll, this, VScrollId);
    }
    UpdateScrollbars();
}

void CombinationGridDlg::UpdateScrollbars()
{
    const wxSize grid = gridCtrl_->GetClientSize();
    // Positions, thumbs and ranges are all in ScrollUnit pixels. The thumb and the page both equal
    // the visible extent of the grid.
    hScrollBar_->SetScrollbar(scrollX_ / ScrollUnit, grid.x / ScrollUnit, HorizontalRange(),
                              grid.x / ScrollUnit, true);
    // The vertical range is the total height of all rows, rowTop_.back().
    vScrollBar_->SetScrollbar(scrollY_ / ScrollUnit, grid.y / ScrollUnit,
                              rowTop_.back() / ScrollUnit, grid.y / ScrollUnit, true);
}

void CombinationGridDlg::OnSize(wxSizeEvent& event)
{
    // The sizers lay out first, so that the bars see the grid's new size.
    Layout();
    UpdateScrollbars();
    event.Skip();
}

// The thumb position is turned back into pixels. Only the strip on that axis and the grid are
// repainted, without erasing, so the ctrl paint handlers see the new offsets.
void CombinationGridDlg::RepaintAfterScroll(bool horizontal)
{
    if (horizontal) {
        scrollX_ = ScrollUnit * hScrollBar_->GetThumbPosition();
        topCtrl_->Refresh(false);
    } else {
        scrollY_ = ScrollUnit * vScrollBar_->GetThumbPosition();
        leftCtrl_->Refresh(false);
    }
    gridCtrl_->Refresh(false);
}

void CombinationGridDlg::OnHScroll(wxScrollEvent&)
{
    RepaintAfterScroll(true);
}

void CombinationGridDlg::OnVScroll(wxScrollEvent&)
{
    RepaintAfterScroll(false);
}

void CombinationGridDlg::OnMouseWheel(wxMouseEvent& event)
{
    // Only vertical wheels are handled; a zero delta would otherwise divide by zero below.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() == 0)
        return;
    // For rotation 120, delta 120 and 3 lines per action, this gives 3. The result is subtracted,
    // so a positive rotation moves the view up.
    const int lines = event.GetWheelRotation() * event.GetLinesPerAction() / event.GetWheelDelta();
    // A rotation smaller than one step rounds to zero and is dropped.
    if (lines == 0)
        return;
    // This is the largest thumb position, or 0 when every row already fits.
    const int range = std::max(0, vScrollBar_->GetRange() - vScrollBar_->GetThumbSize());
    vScrollBar_->SetThumbPosition(std::clamp(vScrollBar_->GetThumbPosition() - lines, 0, range));
    RepaintAfterScroll(false);
}

// Searches each row's span, shifted by scrollY_, and returns -1 for a point above the first row or
// below the last.
int CombinationGridDlg::RowAt(int y) const
{
    for (size_t k = 0; k < rows_.size(); ++k)
        if (y >= rowTop_[k] - scrollY_ && y < rowTop_[k + 1] - scrollY_)
            return static_cast<int>(k);
    return -1;
}

// Columns are numbered from 1; 0 means no column. A pitch P maps content pixels 0 to P-1 to column
// 1, and a number past ColumnCount() gives 0.
int CombinationGridDlg::ColumnAt(int x) const
{
    const int at = x + scrollX_;
    // Negative positions are handled here because integer division would round them toward zero,
    // giving column 1.
    if (at < 0)
        return 0;
    const int n = at / ColumnPitch + 1;
    return n <= ColumnCount() ? n : 0;
}

void CombinationGridDlg::ClickGrid(int x, int y, const wxMouseEvent& event)
{
    const int n = ColumnAt(x);
    const int k = RowAt(y);
    // Clicks outside any column, below the rows or on a manual header do nothing.
    if (n == 0 || k < 0 || rows_[k].kind == GridRowKind::Header)
        return;
    ClickCell(n, rows_[k], event);
}

void CombinationGridDlg::PaintHeader(wxDC& dc, int w, int h) const
{
    // The texture is tiled along x only and shifted by scrollX_, so it moves with the grid
    // horizontally.
    Tile(dc, LightTexture, -scrollX_, 0, w, h, true, false);
    dc.SetBackgroundMode(wxTRANSPARENT);
    ForEachVisibleColumn(w, -24, [&](int n, int x) {
        // Columns 1, 6, 11 and so on get a black left edge. The grey line at x + 24 closes each
        // column.
        Line(dc, n % 5 == 1 ? Black : LightGrey, x, 0, x, h);
        Line(dc, GreyLine, x + 24, 0, x + 24, h);
        if (!DrawsHeaderText(x))
            return;
        const wxArrayString texts = HeaderTexts(n);
        const int count = static_cast<int>(texts.size());
        for (int i = 0; i < count; ++i) {
            const wxSize extent = dc.GetTextExtent(texts[i]);
            // The texts are centred across the pitch and stacked as a block centred vertically.
            // With h 44 and two lines of 17, they start at y 4 and 21.
            dc.DrawText(texts[i], x + (ColumnPitch - extent.x) / 2,
                        (h - count * textHeight_) / 2 - 1 + i * textHeight_);
        }
    });
}

void CombinationGridDlg::PaintNames(wxDC& dc, int w, int h) const
{
    // The texture is tiled along y only, so it follows vertical scrolling.
    Tile(dc, LightTexture, 0, -scrollY_, w, h, false, true);
    dc.SetBackgroundMode(wxTRANSPARENT);
    for (size_t k = 0; k < rows_.size(); ++k) {
        const int top = rowTop_[k] - scrollY_;
        // Row tops only increase, so the first row starting below the view ends the loop.
        if (top >= h)
            break;
        const int bottom = rowTop_[k + 1] - scrollY_;
        // Rows 0, 5, 10 and so on get a black top line. Lines are drawn only for rows that reach
        // into view.
        if (bottom > 0) {
            Line(dc, k % 5 == 0 ? Black : LightGrey, 0, top, w, top);
            Line(dc, GreyLine, 0, bottom - 1, w, bottom - 1);
        }
        if (bottom >= 0)
            dc.DrawText(rows_[k].name, 0, (top + bottom - textHeight_) / 2);
    }
}

void CombinationGridDlg::PaintGrid(wxDC& dc, int w, int h) const
{
    // The texture is shifted by both offsets, so the grid's wood scrolls with its cells.
    Tile(dc, DarkTexture, -scrollX_, -scrollY_, w, h, true, true);
    ForEachVisibleColumn(w, -24, [&](int n, int x) {
        Line(dc, n % 5 == 1 ? WhiteLine : LightGrey, x, 0, x, h);
        Line(dc, GreyLine, x + 24, 0, x + 24, h);
    });
    for (size_t k = 0; k < rows_.size(); ++k) {
        const int top = rowTop_[k] - scrollY_;
        if (top >= h)
            break;
        const int bottom = rowTop_[k + 1] - scrollY_;
        if (rows_[k].kind == GridRowKind::Header) {
            if (top >= 0)
                Line(dc, LightGrey, 0, top, w, top);
            if (bottom >= 3) {
                Line(dc, GreyLine, 0, bottom - 4, w, bottom - 4);
                Line(dc, LightGrey, 0, bottom - 3, w, bottom - 3);
            }
            if (bottom >= 1)
                Line(dc, GreyLine, 0, bottom - 1, w, bottom - 1);
            continue;
        }
        // A row is skipped when its 24-pixel cell band ends above the view.
        if (top < -23)
            continue;
        // Rows 0, 5, 10 and so on get a white top line. The grey line at top + 24 closes the row's
        // cells.
        Line(dc, k % 5 == 0 ? WhiteLine : LightGrey, 0, top, w, top);
        Line(dc, GreyLine, 0, top + 24, w, top + 24);
        // PaintCells draws the row's cell contents.
        PaintCells(dc, w, top, rows_[k]);
    }
}
