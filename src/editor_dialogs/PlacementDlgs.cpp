/*
 * Three small placement dialogs for the disposition editor. `BtnPosDlg` lists the normal rows and
 * then the extra rows in one choice, sizes the column choice to the run of the chosen row, and
 * reports every complete choice through `ReportPreview`. `PistonSourceDlg` pairs a radio button
 * with a choice for each kind of source, and enables only the chosen kind's choice and, when it
 * has an entry, OK. `CplKeysDlg` reports the ordered key pair at each spin change. Its destructor
 * reports the kept pair: the opening keys, or the ones confirmed with OK.
 */
#include "editor_dialogs/PlacementDlgs.h"

#include "editor/PreviewCallback.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

wxString Entry(int number)
{
    // Right-aligned in three places, so that "  5" and "100" line up in a choice.
    return wxString::Format("%3d", number);
}

wxStaticText* Caption(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

} // namespace

// ---- BtnPosDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(BtnPosDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(BtnPosDlg, wxDialog)
    EVT_CHOICE(BtnPosDlg::ID_Row, BtnPosDlg::OnChoice)
    EVT_CHOICE(BtnPosDlg::ID_Column, BtnPosDlg::OnChoice)
wxEND_EVENT_TABLE()
    // clang-format on

    BtnPosDlg::BtnPosDlg(wxWindow* parent, const wxString& title, bool rowsFromOne_, int row,
                         int column, int lastRow_, int lastExtraRow_, int columns_,
                         int extraColumns_)
    : wxDialog(parent, wxID_ANY, title), lastRow(lastRow_), lastExtraRow(lastExtraRow_),
      columns(columns_), extraColumns(extraColumns_), rowsFromOne(rowsFromOne_)
{
    const int firstRow = rowsFromOne ? 1 : 0;
    // Choice entries run `firstRow`..`lastRow`, then `firstExtra`..`lastExtraRow`. For example,
    // drawstops with `lastRow` 5 and `lastExtraRow` 101 give the seven entries 1..5, 100 and 101.
    const int firstExtra = rowsFromOne ? 100 : 99;
    rowChoice = new wxChoice(this, ID_Row);
    for (int r = firstRow; r <= lastRow; ++r)
        rowChoice->Append(Entry(r));
    for (int r = firstExtra; r <= lastExtraRow; ++r)
        rowChoice->Append(Entry(r));
    columnChoice = new wxChoice(this, ID_Column);
    // Columns are listed for the run of the opening row.
    FillColumns(row <= lastRow ? columns : extraColumns);

    // A row in neither run (one left between the runs, or beyond the last
    // extra row) has no entry: none is chosen.
    int rowEntry = wxNOT_FOUND;
    if (row >= firstRow && row <= lastRow)
        rowEntry = row - firstRow;
    else if (row >= firstExtra && row <= lastExtraRow)
        rowEntry = std::max(0, lastRow - firstRow + 1) + row - firstExtra;
    if (rowEntry >= 0 && rowEntry < static_cast<int>(rowChoice->GetCount()))
        rowChoice->SetSelection(rowEntry);
    // Columns are 1-based. A stored column outside the list leaves none chosen.
    if (column >= 1 && column <= static_cast<int>(columnChoice->GetCount()))
        columnChoice->SetSelection(column - 1);

    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->Add(Caption(this, _("Row:")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(rowChoice, 0, wxALL, 5);
    grid->Add(Caption(this, _("Column:")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(columnChoice, 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
}

void BtnPosDlg::FillColumns(int n)
{
    columnChoice->Clear();
    for (int c = 1; c <= n; ++c)
        columnChoice->Append(Entry(c));
}

void BtnPosDlg::OnChoice(wxCommandEvent&)
{
    const int rowEntry = rowChoice->GetSelection();
    const int columnEntry = columnChoice->GetSelection();
    // Nothing is reported until both a row and a column are chosen.
    if (rowEntry < 0 || columnEntry < 0)
        return;
    int column = columnEntry + 1;
    // For extra-row entries, `r` is above `lastRow` and is converted back below.
    const int r = rowEntry + (rowsFromOne ? 1 : 0);
    const int n = r <= lastRow ? columns : extraColumns;
    // Switching between the normal and the extra run refills the columns and clamps the choice.
    // For example, column 6 with `extraColumns` 4 becomes column 4.
    if (static_cast<int>(columnChoice->GetCount()) != n) {
        FillColumns(n);
        column = std::min(column, n);
        if (column > 0)
            columnChoice->SetSelection(column - 1);
    }
    // Turns an extra entry back into its row number. With drawstops and `lastRow` 5, entry 5 gives
    // r = 6 and row 6 − 5 + 99 = 100. With push buttons and `lastRow` 16, entry 17 gives 17 − 16 +
    // 98 = 99.
    const int rowNumber = r <= lastRow ? r : r - lastRow + (rowsFromOne ? 99 : 98);
    ReportPreview(rowNumber, column, 0, 0, 0);
}

// ---- PistonSourceDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(PistonSourceDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(PistonSourceDlg, wxDialog)
    EVT_RADIOBUTTON(PistonSourceDlg::ID_Stop, PistonSourceDlg::OnRadio)
    EVT_RADIOBUTTON(PistonSourceDlg::ID_Coupler, PistonSourceDlg::OnRadio)
    EVT_RADIOBUTTON(PistonSourceDlg::ID_Tremulant, PistonSourceDlg::OnRadio)
    EVT_RADIOBUTTON(PistonSourceDlg::ID_Collective, PistonSourceDlg::OnRadio)
    EVT_CHOICE(wxID_ANY, PistonSourceDlg::OnChoice)
wxEND_EVENT_TABLE()
    // clang-format on

    PistonSourceDlg::PistonSourceDlg(wxWindow* parent, const wxArrayString& stops,
                                     const wxArrayString& couplers, const wxArrayString& tremulants,
                                     const wxArrayString& collectives, int type, int index)
    : wxDialog(parent, wxID_ANY, _("Piston source"))
{
    // `wxTRANSLATE` only marks the names for translation; `wxGetTranslation` translates them when
    // they are used.
    const char* const names[KindCount] = {wxTRANSLATE("Stop"), wxTRANSLATE("Coupler"),
                                          wxTRANSLATE("Tremulant"), wxTRANSLATE("Collective")};
    const wxArrayString* lists[KindCount] = {&stops, &couplers, &tremulants, &collectives};
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    for (int k = 0; k < KindCount; ++k) {
        // The radio of kind k gets id `ID_Stop + 2k` and its choice `ID_StopChoice + 2k`.
        // `wxRB_GROUP` on the first radio makes the four buttons a single group.
        radios[k] = new wxRadioButton(this, ID_Stop + 2 * k, wxGetTranslation(names[k]),
                                      wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
        choices[k] =
            new wxChoice(this, ID_StopChoice + 2 * k, wxDefaultPosition, wxDefaultSize, *lists[k]);
        const int count = static_cast<int>(choices[k]->GetCount());
        // Only the current kind's choice takes `index`. Every other kind preselects its first
        // entry, if it has one.
        const int entry = type == k ? index : 0;
        if (entry >= 0 && entry < count)
            choices[k]->SetSelection(entry);
        grid->Add(radios[k], 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        grid->Add(choices[k], 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    }
    // Any `type` outside 0..2 sets the collective radio.
    const int set = type == 1 ? 1 : type == 2 ? 2 : type == 0 ? 0 : 3;
    radios[set]->SetValue(true);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("Select a source for the piston.\nIt will be the drawstop, that "
                                "actually works if the piston is pushed.")),
             0, wxALL, 5);
    top->Add(grid, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    Centre();
    // Called after `CreateStdDialogButtonSizer`, so the OK button exists for `FindWindow` to find.
    UpdateControls();
}

int PistonSourceDlg::GetSourceType() const
{
    // The first checked radio among the first three. Otherwise the last kind, which is collective.
    for (int k = 0; k < KindCount - 1; ++k)
        if (radios[k]->GetValue())
            return k;
    return KindCount - 1;
}

int PistonSourceDlg::GetSourceIndex() const
{
    // `GetSelection` gives -1 when the choice has nothing selected.
    return choices[GetSourceType()]->GetSelection();
}

void PistonSourceDlg::UpdateControls()
{
    const int set = GetSourceType();
    // Only the set kind's choice can be used, so `GetSourceIndex` always reads the visible
    // selection.
    for (int k = 0; k < KindCount; ++k)
        choices[k]->Enable(k == set);
    // A kind without an entry names no control: there is nothing to confirm.
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(GetSourceIndex() >= 0);
}

void PistonSourceDlg::OnRadio(wxCommandEvent&)
{
    UpdateControls();
}

void PistonSourceDlg::OnChoice(wxCommandEvent&)
{
    UpdateControls();
}

// ---- CplKeysDlg ----

wxIMPLEMENT_DYNAMIC_CLASS(CplKeysDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CplKeysDlg, wxDialog)
    EVT_SPINCTRL(CplKeysDlg::ID_First, CplKeysDlg::OnSpin)
    EVT_SPINCTRL(CplKeysDlg::ID_Last, CplKeysDlg::OnSpin)
    EVT_BUTTON(wxID_OK, CplKeysDlg::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    CplKeysDlg::CplKeysDlg(wxWindow* parent, const wxString& title, int firstKey, int lastKey)
    : wxDialog(parent, wxID_ANY, title), keptFirst(firstKey), keptLast(lastKey)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    firstSpin = new wxSpinCtrl(this, ID_First, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 0, 127, firstKey);
    grid->Add(Caption(this, _("First key (0..127):")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(firstSpin, 0, wxALL, 5);
    lastSpin = new wxSpinCtrl(this, ID_Last, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, 127, lastKey);
    grid->Add(Caption(this, _("Last key (0..127):")), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(lastSpin, 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Caption(this, _("Set the limits of the coupler with MIDI codes (lower C is 36).")), 0,
             wxALL, 5);
    top->Add(grid, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
}

CplKeysDlg::~CplKeysDlg()
{
    // After Cancel this re-reports the opening keys, undoing any preview. After OK it reports the
    // ordered keys that `OnOK` kept.
    ReportPreview(keptFirst, keptLast, 0, 0, 0);
}

void CplKeysDlg::OnSpin(wxSpinEvent&)
{
    // Returns if a spin event arrives before `lastSpin` exists.
    if (lastSpin == nullptr)
        return;
    const int a = firstSpin->GetValue();
    const int b = lastSpin->GetValue();
    // A reversed pair is previewed in order. For example, 60 and 48 give 48..60.
    ReportPreview(std::min(a, b), std::max(a, b), 0, 0, 0);
}

void CplKeysDlg::OnOK(wxCommandEvent& event)
{
    const int a = firstSpin->GetValue();
    const int b = lastSpin->GetValue();
    keptFirst = std::min(a, b);
    keptLast = std::max(a, b);
    // `Skip` lets the default OK handling close the dialog.
    event.Skip();
}
