/*
 * Edits the list of disposition files and the MIDI trigger event of each, kept in the settings
 * store under consecutive indices. Each list row holds the file path in its first column and the
 * event as item data, from which FillRow writes the type, channel and data columns. Add appends a
 * file chosen through the prompt with event 0, and Properties or activating a row opens the
 * MIDI-listen dialog on the selected row. Nothing is stored until OK, which rewrites every row and
 * deletes the stored entries past the new count.
 */
#include "settings/DispoSettingsDlg.h"

#include "foundation/MidiFunctionName.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "model/MIDIListenRunner.h"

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
constexpr int TriggerKind = ListenTrigger;
// Its last preset, which this kind does not use.
constexpr int UnusedValue = 255;

// Compared with the event's bits 12..15 (mask 0xF000) to tell a program change.
constexpr int ProgramChange = 0xC000;

} // namespace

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
    // The count is read straight from the store and a negative one counts as zero; initialCount
    // remembers it so that OnOK can delete the entries whose rows were removed.
    config.config->Read("Dispositions/Count", &count, 0L);
    initialCount = static_cast<int>(std::max(0L, count));
    for (int i = 0; i < initialCount; ++i) {
        list->InsertItem(i, config.GetDispositionFile(i));
        list->SetItemData(i, config.GetDispositionMidi(i));
        FillRow(i);
    }
    // Columns are fitted to the loaded rows here; later changes refit in OnAdd and OnProperties.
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
    // The type and channel as the MIDI event dialog names them; program
    // numbers count from 1.
    list->SetItem(row, 1, MidiEventTypeText(event, TriggerKind));
    list->SetItem(row, 2, MidiChannelText(event));
    // Program numbers show one higher: a program-change event whose low bits are 5 shows 6, while
    // other events show their low seven bits as they are.
    const int program = (event & 0xF000) == ProgramChange ? 1 : 0;
    list->SetItem(row, 3, wxString::Format("%d", (event & 0x7F) + program));
    list->SetItemData(row, event);
}

// Columns from `first` on take the width of their widest cell; the channel and
// data columns at least that of their heading.
void DispoSettingsDlg::FitColumns(int first)
{
    // Columns 0 and 1 take their widest cell. Columns 2 and 3 take the wider of their widest cell
    // and their heading, because autosizing by heading alone can make a column narrower.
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
    // -1 when no row is selected.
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
    // OnProperties ignores its event, so a default one serves.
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
    // An empty path means the file prompt was cancelled.
    if (path.empty())
        return;
    const long row = list->InsertItem(list->GetItemCount(), path);
    // A new row starts with event 0 and empty event columns until its properties are set, and only
    // the file column is refitted.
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
    // Seeds the dialog with the row's event; on Cancel the row keeps it.
    values.value = UnusedValue;
    if (!ShowMIDIListenDialog(this, list->GetItemText(row, 0), TriggerKind, values))
        return;
    list->SetItemData(row, values.event);
    FillRow(static_cast<int>(row));
    // The file column keeps its width.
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
    // Stored entries past the new count are deleted: five entries at opening and three rows now
    // delete indices 3 and 4.
    for (int i = rows; i < initialCount; ++i)
        config.DeleteDisposition(i);
    // Skip lets the default OK handling close the dialog, so RunModal returns true.
    event.Skip();
}
