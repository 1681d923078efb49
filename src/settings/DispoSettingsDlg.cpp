#include "settings/DispoSettingsDlg.h"

#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "model/MIDIListenSeam.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

constexpr int IdList = 100;
constexpr int IdAdd = 101;
constexpr int IdDelete = 102;
constexpr int IdProperties = 103;

// The MIDI-listen dialog's kind for an event that triggers something.
constexpr int TriggerKind = 2;
// Its last preset, which this kind does not use.
constexpr int UnusedValue = 255;

constexpr int ProgramChange = 0xC;

} // namespace

DispoEventCells DispoEventTexts(int32_t event)
{
    DispoEventCells cells;
    const int type = (event >> 12) & 0xF;
    switch (type) {
    case 0:
        cells.event = _("(nothing)");
        break;
    case 0x9:
        cells.event = _("9x Note On");
        break;
    case 0xB:
        cells.event = _("Bx Controller");
        break;
    case ProgramChange:
        cells.event = _("Cx Program Change");
        break;
    default:
        break;
    }
    if (event != 0)
        cells.channel = wxString::Format("%d", ((event >> 8) & 0xF) + 1);
    cells.data = wxString::Format("%d", (event & 0x7F) + (type == ProgramChange ? 1 : 0));
    return cells;
}

// clang-format off
wxBEGIN_EVENT_TABLE(DispoSettingsDlg, wxDialog)
    EVT_BUTTON(wxID_OK, DispoSettingsDlg::OnOK)
    EVT_LIST_ITEM_SELECTED(IdList, DispoSettingsDlg::OnItemSelected)
    EVT_LIST_ITEM_ACTIVATED(IdList, DispoSettingsDlg::OnItemActivated)
    EVT_BUTTON(IdAdd, DispoSettingsDlg::OnAdd)
    EVT_BUTTON(IdDelete, DispoSettingsDlg::OnDelete)
    EVT_BUTTON(IdProperties, DispoSettingsDlg::OnProperties)
wxEND_EVENT_TABLE()
    // clang-format on

    DispoSettingsDlg::DispoSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Dispositions"), wxDefaultPosition, wxSize(600, 400),
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    list = new wxListCtrl(this, IdList, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES,
                          wxDefaultValidator, "listCtrl");
    list->InsertColumn(0, _("Organ"));
    list->InsertColumn(1, _("Event"));
    list->InsertColumn(2, _("Channel"));
    list->InsertColumn(3, _("Data"));
    column->Add(list, 1, wxALL | wxEXPAND, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(5);
    properties = new wxButton(this, IdProperties, _("&Properties..."));
    add = new wxButton(this, IdAdd, _("&Add"));
    remove = new wxButton(this, IdDelete, _("&Delete"));
    buttons->Add(properties, 0, wxALL, 5);
    buttons->Add(add, 0, wxALL, 5);
    buttons->Add(remove, 0, wxALL, 5);
    properties->Disable();
    remove->Disable();
    column->Add(buttons, 0, wxALL, 5);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND);
    column->AddSpacer(5);
    // The dialog keeps its size; the layout fits into it.
    SetSizer(column);
    Layout();

    OrgConfig& config = *g_orgConfig;
    long count = 0;
    config.config->Read("Dispositions/Count", &count, 0L);
    initialCount = static_cast<int>(std::max(0L, count));
    for (int i = 0; i < initialCount; ++i) {
        list->InsertItem(i, config.GetDispositionFile(i));
        list->SetItemData(i, config.GetDispositionMidi(i));
        FillRow(i);
    }
    if (initialCount > 0)
        FitColumns(0);
}

bool DispoSettingsDlg::RunModal()
{
    return ShowModal() == wxID_OK;
}

void DispoSettingsDlg::FillRow(int row)
{
    const auto event = static_cast<int32_t>(list->GetItemData(row));
    const DispoEventCells cells = DispoEventTexts(event);
    list->SetItem(row, 1, cells.event);
    list->SetItem(row, 2, cells.channel);
    list->SetItem(row, 3, cells.data);
    list->SetItemData(row, event);
}

// Columns from `first` on take the width of their widest cell; the channel and
// data columns at least that of their heading.
void DispoSettingsDlg::FitColumns(int first)
{
    for (int column = first; column < 4; ++column) {
        list->SetColumnWidth(column, wxLIST_AUTOSIZE);
        if (column >= 2) {
            const int cells = list->GetColumnWidth(column);
            list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
            if (list->GetColumnWidth(column) < cells)
                list->SetColumnWidth(column, cells);
        }
    }
}

long DispoSettingsDlg::SelectedRow() const
{
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void DispoSettingsDlg::OnItemSelected(wxListEvent&)
{
    remove->Enable();
    properties->Enable();
}

void DispoSettingsDlg::OnItemActivated(wxListEvent&)
{
    properties->Enable();
    wxCommandEvent none;
    OnProperties(none);
}

void DispoSettingsDlg::OnAdd(wxCommandEvent&)
{
    const wxString path = GetPrompt().ChooseOpenFile(
        _("Select file"),
        _("Loadable files (*.disp;*.pipes)|*.disp;*.pipes|Disposition files (*.disp)|*.disp|Pipes "
          "files (*.pipes)|*.pipes"),
        wxString(), this);
    if (path.empty())
        return;
    const long row = list->InsertItem(list->GetItemCount(), path);
    list->SetItemData(row, 0);
    list->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void DispoSettingsDlg::OnDelete(wxCommandEvent&)
{
    const long row = SelectedRow();
    if (row >= 0)
        list->DeleteItem(row);
}

void DispoSettingsDlg::OnProperties(wxCommandEvent&)
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    MIDIListenValues values;
    values.event = static_cast<int32_t>(list->GetItemData(row));
    values.value = UnusedValue;
    if (!ShowMIDIListenDialog(this, list->GetItemText(row, 0), TriggerKind, values))
        return;
    list->SetItemData(row, values.event);
    FillRow(static_cast<int>(row));
    FitColumns(1);
}

void DispoSettingsDlg::OnOK(wxCommandEvent& event)
{
    OrgConfig& config = *g_orgConfig;
    const int rows = list->GetItemCount();
    config.SetDispositionCount(rows);
    for (int i = 0; i < rows; ++i) {
        config.SetDispositionFile(i, list->GetItemText(i, 0));
        config.SetDispositionMidi(i, static_cast<int32_t>(list->GetItemData(i)));
    }
    for (int i = rows; i < initialCount; ++i)
        config.DeleteDisposition(i);
    event.Skip();
}
