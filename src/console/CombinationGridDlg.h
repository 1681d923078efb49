#pragma once
// What the Setzer grid dialog and the crescendo grid dialog share: one row
// per stop, shown coupler and tremulant-list entry, grouped under a header row
// per manual; one 25-pixel column per Setzer number or crescendo step; a
// column header, a name column and the grid, scrolled together by two scroll
// bars in 5-pixel units (and the wheel, vertically). Each dialog supplies its
// columns, the marks of a cell and what a click does.
#include <wx/dialog.h>

#include <vector>

class OrgDrawstop;
class OrgFile;
class wxDC;
class wxScrollBar;
class wxScrollEvent;

enum class GridRowKind { Header, Stop, Coupler, Tremulant };

struct GridRow {
    GridRowKind kind = GridRowKind::Header;
    int manual = 0;
    // Stop: its index in the manual; coupler: its position among the
    // ordinary couplers (-1 without one); tremulant: its 1-based number.
    int index = 0;
    OrgDrawstop* drawstop = nullptr; // null for a header row
    wxString name;
};

// The rows of `organ` from its first to its last manual; hidden couplers
// have none.
std::vector<GridRow> BuildGridRows(const OrgFile& organ);

class CombinationGridDlg : public wxDialog {
public:
    static constexpr int ColumnPitch = 25;
    static constexpr int ScrollUnit = 5;
    enum Ids { TopId = 101, LeftId = 102, GridId = 103, VScrollId = 105, HScrollId = 106 };

    ~CombinationGridDlg() override;

    // Both bars from the grid's size; the offsets stay.
    void UpdateScrollbars();
    void OnHScroll(wxScrollEvent& event);
    void OnVScroll(wxScrollEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

    // The three drawings, for a control of w x h.
    void PaintHeader(wxDC& dc, int w, int h) const;
    void PaintNames(wxDC& dc, int w, int h) const;
    void PaintGrid(wxDC& dc, int w, int h) const;
    // A left press at (x, y) of the grid.
    void ClickGrid(int x, int y, const wxMouseEvent& event);

    // Row k under grid y (scrolled), or -1 (a header row counts).
    int RowAt(int y) const;
    // Column under grid x (1-based), or 0 beyond the columns.
    int ColumnAt(int x) const;
    // Left edge of column n on the controls.
    int ColumnX(int n) const { return ColumnPitch * (n - 1) - scrollX_; }
    // fn(n, x) for every column whose left edge x lies in [from, w): columns
    // wholly left of the view are skipped, the walk stops at the far edge.
    template <typename Fn> void ForEachVisibleColumn(int w, int from, Fn fn) const
    {
        for (int n = 1; n <= ColumnCount(); ++n) {
            const int x = ColumnX(n);
            if (x >= w)
                break;
            if (x >= from)
                fn(n, x);
        }
    }

    const std::vector<GridRow>& GetRows() const { return rows_; }
    const std::vector<int>& GetRowTops() const { return rowTop_; }
    int GetScrollX() const { return scrollX_; }
    int GetScrollY() const { return scrollY_; }
    int GetTextWidth() const { return textWidth_; }
    int GetTextHeight() const { return textHeight_; }
    wxScrollBar* GetHScrollBar() const { return hScrollBar_; }
    wxScrollBar* GetVScrollBar() const { return vScrollBar_; }
    wxWindow* GetHeaderCtrl() const { return topCtrl_; }
    wxWindow* GetNamesCtrl() const { return leftCtrl_; }
    wxWindow* GetGridCtrl() const { return gridCtrl_; }

protected:
    // `headerLines` text lines of column header; `hint` (may be empty) under
    // the grid. The saved geometry: position for the constructor, size
    // applied by Finish.
    CombinationGridDlg(wxWindow* parent, const wxString& title, const wxPoint& savedPos);
    // Builds rows, controls and layout; `savedSize` with W and H non-zero
    // replaces the fitted size.
    void Build(int headerLines, const wxString& hint, const wxSize& savedSize);

    // Columns 1..ColumnCount(); the horizontal range in scroll units.
    virtual int ColumnCount() const = 0;
    virtual int HorizontalRange() const = 0;
    // Texts of column n in the header, top to bottom, and whether they are
    // drawn for a column starting at x.
    virtual wxArrayString HeaderTexts(int n) const = 0;
    virtual bool DrawsHeaderText(int x) const = 0;
    // Paints the marks of drawstop row `row` (top y) on the grid.
    virtual void PaintCells(wxDC& dc, int w, int y, const GridRow& row) const = 0;
    // A click on column n of drawstop row `row`.
    virtual void ClickCell(int n, const GridRow& row, const wxMouseEvent& event) = 0;
    // Stores the geometry in the settings.
    virtual void StoreGeometry(const wxPoint& pos, const wxSize& size) = 0;
    // Call from the derived destructor: the window is still whole there.
    void SaveGeometry();

private:
    void RepaintAfterScroll(bool horizontal);

    int headerLines_ = 1;
    int textWidth_ = 0;
    int textHeight_ = 0;
    int scrollX_ = 0;
    int scrollY_ = 0;
    std::vector<GridRow> rows_;
    std::vector<int> rowTop_;
    wxWindow* topCtrl_ = nullptr;
    wxWindow* leftCtrl_ = nullptr;
    wxWindow* gridCtrl_ = nullptr;
    wxScrollBar* hScrollBar_ = nullptr;
    wxScrollBar* vScrollBar_ = nullptr;
    bool geometrySaved_ = false;
};
