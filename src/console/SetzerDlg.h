#pragma once
// "Setzers": every general and Setzer general of the loaded organ as one grid,
// a column per Setzer number 1 .. count - 1 and a row per stop, shown coupler
// and tremulant; a click flips that registration bit in the organ at once
// and marks the user settings modified. One OK button, no cancel.
#include "console/CombinationGridDlg.h"

#include <cstdint>

class OrgFrameGeneral;

class SetzerDlg : public CombinationGridDlg {
public:
    explicit SetzerDlg(wxWindow* parent);
    ~SetzerDlg() override;

    // Whether `set` holds the bit of `row`; FlipBit flips it. A row without a
    // bit (stop 64 and on, a coupler without a position or at 37 and on, a
    // tremulant above 10) holds nothing and flips nothing (false).
    static bool HasBit(const OrgFrameGeneral& set, const GridRow& row);
    static bool FlipBit(OrgFrameGeneral& set, const GridRow& row);

    // The columns, their header, cells and clicks.
    int ColumnCount() const override;
    int HorizontalRange() const override;
    wxArrayString HeaderTexts(int n) const override;
    bool DrawsHeaderText(int x) const override { return x >= -24; }
    void PaintCells(wxDC& dc, int w, int y, const GridRow& row) const override;
    void ClickCell(int n, const GridRow& row, const wxMouseEvent& event) override;
    void StoreGeometry(const wxPoint& pos, const wxSize& size) override;
};

// The open dialog, or null.
SetzerDlg* GetSetzerDlg();
// The "Setzer settings..." command: runs the dialog modally over the loaded
// organ and answers its modal result; wxID_CANCEL at once without an organ.
int ShowSetzerDlg(wxWindow* parent);
