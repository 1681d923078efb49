#pragma once
// Keys typed into the intonation grid through the display, as the organist
// types them: the notebook shown on its "Intonation" page, then a number
// typed on a selected cell and accepted with Enter.
#include "intonation/IntonationDlg.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

namespace grid_typing {

// Shows `dlg` on its "Intonation" page, raised, with the pointer over its grid.
inline ::testing::AssertionResult ShowGrid(IntonationDlg& dlg, wxUIActionSimulator& sim)
{
    dlg.Show();
    if (!PumpUntilShown(dlg))
        return ::testing::AssertionFailure() << "the notebook is not shown";
    dlg.Book()->SetSelection(5);
    dlg.Raise();
    const wxPoint onGrid = dlg.PipeGrid()->GetScreenPosition() + wxPoint(4, 4);
    sim.MouseMove(onGrid);
    if (!PumpUntilPointerAt(onGrid))
        return ::testing::AssertionFailure() << "the pointer did not reach the grid";
    return ::testing::AssertionSuccess();
}

// Selects cell (row, column), types `text` on it and accepts it with Enter.
// Fails when the editor did not show what was typed or did not close.
inline ::testing::AssertionResult TypeIntoCell(wxGrid* grid, int row, int column,
                                               const char* text, wxUIActionSimulator& sim)
{
    if (!PumpUntilSettled() || grid->IsCellEditControlShown())
        return ::testing::AssertionFailure() << "an editor is still open";
    grid->SetGridCursor(row, column);
    // The grid passes the focus on to its window of cells.
    const auto focused = [grid] {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus == grid || focus == grid->GetGridWindow();
    };
    if (!PumpEventsUntil(
            [&] {
                if (!focused())
                    grid->SetFocus();
                return focused();
            },
            5000) ||
        !PumpUntilSettled())
        return ::testing::AssertionFailure() << "the grid has no focus";
    sim.Text(text);
    auto* editor = dynamic_cast<MyCellEditor*>(grid->GetCellEditor(row, column));
    if (editor == nullptr)
        return ::testing::AssertionFailure() << "no number editor";
    const bool shown = PumpEventsUntil(
        [&] {
            return grid->IsCellEditControlShown() && editor->Spin() != nullptr &&
                   editor->Spin()->GetTextValue() == text;
        },
        5000);
    const wxString seen = editor->Spin() ? editor->Spin()->GetTextValue() : wxString("none");
    editor->DecRef();
    if (!shown)
        return ::testing::AssertionFailure() << "the editor shows " << seen << ", not " << text;
    sim.Char(WXK_RETURN);
    if (!PumpEventsUntil([&] { return !grid->IsCellEditControlShown(); }, 5000) ||
        !PumpUntilSettled())
        return ::testing::AssertionFailure() << "the editor stays open";
    return ::testing::AssertionSuccess();
}

} // namespace grid_typing
