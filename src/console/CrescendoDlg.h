#pragma once
// "Crescendo settings": the 32 crescendo steps of every stop, shown coupler
// and tremulant of the loaded organ as a grid, a column per step. A click
// edits the drawstop's membership at once: click sets upwards from an empty
// cell (clears downwards from a member), Shift+click the other way, Ctrl+click
// this step alone. One OK button, no cancel.
#include "console/CombinationGridDlg.h"

#include <wx/bitmap.h>

#include <array>
#include <cstdint>

class CrescDlg : public CombinationGridDlg {
public:
    static constexpr int StepCount = 32;

    explicit CrescDlg(wxWindow* parent);
    ~CrescDlg() override;

    // Whether any cell was edited.
    bool IsChanged() const { return changed_; }

    // The bar piece for member step `step` (1..32) of `mask`: 1 when the next
    // step is a member, plus 2 when the previous one is.
    static int CellImageIndex(uint32_t mask, int step);
    // The four 24 x 24 bar pieces with alpha: both ends round, left round,
    // right round, both square.
    const wxBitmap& CellBitmap(int index) const { return cellBitmaps_[static_cast<size_t>(index & 3)]; }

    // The columns, their header, cells and clicks.
    int ColumnCount() const override { return StepCount; }
    int HorizontalRange() const override { return StepCount * ColumnPitch / ScrollUnit; }
    wxArrayString HeaderTexts(int n) const override;
    bool DrawsHeaderText(int x) const override { return x >= 0; }
    void PaintCells(wxDC& dc, int w, int y, const GridRow& row) const override;
    void ClickCell(int n, const GridRow& row, const wxMouseEvent& event) override;
    void StoreGeometry(const wxPoint& pos, const wxSize& size) override;

private:
    bool changed_ = false;
    std::array<wxBitmap, 4> cellBitmaps_;
};

// The open dialog, or null.
CrescDlg* GetCrescDlg();
// The "Cresc settings..." command: runs the dialog modally over the loaded
// organ; when a cell was edited, marks the user settings modified (saved by
// the frame's timer) and answers true. Nothing without an organ (false).
bool ShowCrescendoDlg(wxWindow* parent);
