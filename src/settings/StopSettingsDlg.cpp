/*
 * Builds one page per manual of the loaded organ plus a setzer page, and keeps their rows in step
 * with the organ model. PageControls alone fixes a page's row order: stops, couplers, the manual's
 * tremulants, then divisionals, or the generals on the setzer page. BuildPage, ControlAt, RowCount
 * and the refills all recompute that list, so a row index maps to the same control everywhere.
 * Each button and each row activation runs a lambda bound at build time that edits controls in the
 * model, then RefillRows redraws the touched rows and refits the columns; ClearPage also marks the
 * organ's settings modified.
 */
#include "settings/StopSettingsDlg.h"

#include "combination/OrgRegSet.h"
#include "console/ListColumns.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgCoupler.h"
#include "model/OrgFrameLink.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The tremulants a manual lists, in its order: only numbers that name one of
// the organ's tremulants count (a bad definition may hold others), at most
// as many as a manual keeps.
std::vector<OrgDispControl*> ManualTremulants(const OrgFile& organ, const OrgManual& manual)
{
    std::vector<OrgDispControl*> tremulants;
    // The stored count is clamped, so a negative count lists nothing and an oversized one reads no
    // more than MaxTremulants entries of the manual's array.
    const int listed = std::clamp(int{manual.tremulantCount}, 0, OrgManual::MaxTremulants);
    for (int i = 0; i < listed; ++i) {
        const int number = manual.tremulants[i];
        // Tremulant numbers are 1-based: number 3 picks organ.Tremulants[2], and 0 or anything
        // past the organ's list is skipped rather than listed.
        if (number >= 1 && number <= static_cast<int>(organ.Tremulants.size()))
            tremulants.push_back(organ.Tremulants[static_cast<size_t>(number - 1)].get());
    }
    return tremulants;
}

// The controls of a page in row order.
std::vector<OrgDispControl*> PageControls(int slot)
{
    std::vector<OrgDispControl*> controls;
    // With no organ loaded, or a slot outside 0..SlotCount-1, the list stays empty, which makes
    // ControlAt return null and RowCount return 0.
    OrgFile* organ = theOrgan;
    if (organ == nullptr || slot < 0 || slot >= StopSettingsDlg::SlotCount)
        return controls;
    if (slot == StopSettingsDlg::GeneralsSlot) {
        for (const auto& general : organ->Generals)
            controls.push_back(general.get());
        return controls;
    }
    // Slots below GeneralsSlot index Manuals directly by slot number.
    OrgManual& manual = organ->Manuals[slot];
    for (const auto& stop : manual.stops)
        controls.push_back(stop.get());
    for (const auto& coupler : manual.couplers)
        controls.push_back(coupler.get());
    for (OrgDispControl* tremulant : ManualTremulants(*organ, manual))
        controls.push_back(tremulant);
    for (const auto& divisional : manual.divisionals)
        controls.push_back(divisional.get());
    return controls;
}

} // namespace

StopSettingsDlg::StopSettingsDlg(wxWindow* parent, ShortcutTextFunction shortcutText)
    : shortcutText_(std::move(shortcutText))
{
    Create(parent, wxID_ANY, _("Stop settings"), wxDefaultPosition, wxSize(600, 300),
           wxDEFAULT_DIALOG_STYLE);
    CreateButtons(wxOK);
    OrgFile* organ = theOrgan;
    if (organ != nullptr) {
        // Manual pages stop at slot 6 so no manual can take the generals' slot 7, and a negative
        // FirstManual starts at 0. Without an organ the dialog gets no pages at all, only its OK
        // button.
        const int last = std::min(int{organ->LastManual}, GeneralsSlot - 1);
        for (int j = std::max(0, int{organ->FirstManual}); j <= last; ++j)
            BuildPage(j);
        BuildPage(GeneralsSlot);
    }
    // 600 x 300, or as wide as a page's row of buttons needs.
    SetSize(wxSize(std::max(600, GetBestSize().x), 300));
    Layout();
}

wxListCtrl* StopSettingsDlg::PageList(int slot) const
{
    // Slots without a page hold null, since pageList_ is value-initialised.
    return slot >= 0 && slot < SlotCount ? pageList_[static_cast<size_t>(slot)] : nullptr;
}

OrgDispControl* StopSettingsDlg::ControlAt(int slot, int row)
{
    // The whole page list is rebuilt on each call; a row of -1 (nothing selected) or past the end
    // gives null.
    const std::vector<OrgDispControl*> controls = PageControls(slot);
    return row >= 0 && row < static_cast<int>(controls.size()) ? controls[static_cast<size_t>(row)]
                                                               : nullptr;
}

int StopSettingsDlg::RowCount(int slot)
{
    return static_cast<int>(PageControls(slot).size());
}

wxString StopSettingsDlg::FeedbackText(int feedback)
{
    // 0 means no feedback. Otherwise the low 16 bits hold the channel in the high byte and the
    // data in the low byte: 0x0424 gives channel 4 + 1 and data 36, "05/36"; any word above 0xFFF
    // shows the channel as "def", e.g. 0x1024 reads "def/36".
    if (feedback == 0)
        return "--/--";
    const int word = feedback & 0xFFFF;
    const wxString channel = word <= 0xFFF ? wxString::Format("%02d", word / 256 + 1) : "def";
    return channel + wxString::Format("/%d", word % 256);
}

void StopSettingsDlg::BuildPage(int slot)
{
    auto* page = new wxPanel(GetBookCtrl(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL, "panel");
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Made at a size that holds its scroll bars before the sizers run.
    auto* list = new wxListCtrl(page, IdList + slot, wxDefaultPosition, wxSize(500, 150),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES,
                                wxDefaultValidator, "listCtrl");
    pageList_[static_cast<size_t>(slot)] = list;
    // The widths follow the headings and rows (KeepListColumnsFitted below).
    for (const wxString& heading :
         {_("Name"), _("Event"), _("Channel"), _("Data"), _("Off"), _("Key"), _("Feedback")})
        list->AppendColumn(heading);

    const std::vector<OrgDispControl*> controls = PageControls(slot);
    // Divisionals are the last block of PageControls, so they start at the row count less their
    // number: 5 stops, 2 couplers, 1 tremulant and 3 divisionals give 11 rows with rows 8..10
    // prefixed "div: ". The setzer page gets the full count, so none of its rows is prefixed.
    const size_t divisionalsFrom =
        slot == GeneralsSlot ? controls.size()
                             : controls.size() - theOrgan->Manuals[slot].divisionals.size();
    for (size_t row = 0; row < controls.size(); ++row) {
        const wxString name = controls[row]->GetPlainName();
        list->InsertItem(static_cast<long>(row), row >= divisionalsFrom ? _("div: ") + name : name);
        // The item is inserted before it is filled, because FillControlRow does nothing for a row
        // at or past the list's item count.
        FillControlRow(slot, static_cast<int>(row));
    }
    KeepListColumnsFitted(*list);
    // Row 0 starts selected so the page's buttons act on a control without a click first.
    if (!controls.empty())
        list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    column->Add(list, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Each takes an equal share of the row.
    auto addButton = [&](int id, const wxString& text, std::function<void()> run) {
        auto* button = new wxButton(page, id, text);
        buttons->Add(button, 1, wxALL, 1);
        // The action is captured by value, so it outlives addButton's frame and stays valid for as
        // long as the button exists.
        button->Bind(wxEVT_BUTTON, [run](wxCommandEvent&) { run(); });
    };
    addButton(IdDeleteEvents + slot, _("Delete &events"), [this, slot] {
        // These lambdas capture nothing, so they convert to the plain function pointer that
        // ClearPage takes.
        ClearPage(slot, [](OrgDispControl& control) { control.ClearMidiSettings(); });
    });
    addButton(IdDeleteKeys + slot, _("Delete &keys"), [this, slot] {
        ClearPage(slot, [](OrgDispControl& control) { control.shortcutKey = 0; });
    });
    addButton(IdDeleteFeedback + slot, _("Delete &feedback"), [this, slot] {
        ClearPage(slot, [](OrgDispControl& control) { control.feedback = 0; });
    });
    addButton(IdProperties + slot, _("&Properties..."), [this, slot] { OnProperties(slot); });
    addButton(IdShortcut + slot, _("Short&cut..."), [this, slot] { OnShortcut(slot); });
    column->Add(buttons, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(column);
    // A row activated does what "&Properties..." does.
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this, slot](wxListEvent&) { OnProperties(slot); });

    GetBookCtrl()->AddPage(page,
                           slot == GeneralsSlot ? _("Setzers") : theOrgan->Manuals[slot].name);
}

void StopSettingsDlg::FillControlRow(int slot, int row)
{
    wxListCtrl* list = PageList(slot);
    OrgDispControl* control = ControlAt(slot, row);
    if (list == nullptr || control == nullptr || row >= list->GetItemCount())
        return;
    // The event type is handed over in the high byte of the word.
    list->SetItem(row, 1, MidiEventTypeText(control->midiType * 256, ListenDrawstop));
    list->SetItem(row, 2,
                  control->midiChannel < 1 ? wxString("def")
                                           : wxString::Format("%d", control->midiChannel));
    list->SetItem(row, 3, wxString::Format("%d", control->midiKey));
    // Switch-off data above 127 is not a MIDI data byte and shows as "--".
    list->SetItem(row, 4,
                  control->midiKey2 <= 127 ? wxString::Format("%d", control->midiKey2)
                                           : wxString("--"));
    list->SetItem(row, 5,
                  shortcutText_ ? shortcutText_(static_cast<uint8_t>(control->shortcutKey & 0xFF))
                                : wxString());
    list->SetItem(row, 6, FeedbackText(control->feedback));
}

void StopSettingsDlg::RefillRows(int slot, int first, int last)
{
    // A page with no rows gets first 0 and last -1 from ClearPage, so nothing is filled, but the
    // columns are still refitted.
    for (int row = first; row <= last; ++row)
        FillControlRow(slot, row);
    if (wxListCtrl* list = PageList(slot))
        FitListColumns(*list);
}

int StopSettingsDlg::SelectedRow(int slot) const
{
    wxListCtrl* list = PageList(slot);
    if (list == nullptr || theOrgan == nullptr)
        return -1;
    // Returns -1 when no row is selected, which makes ControlAt return null and leaves the
    // handlers without effect.
    return static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void StopSettingsDlg::OnProperties(int slot)
{
    const int row = SelectedRow(slot);
    OrgDispControl* control = ControlAt(slot, row);
    if (control == nullptr)
        return;
    // The control's own dialog changes the model; only this one row is redrawn after it.
    control->EditMidiSettings();
    RefillRows(slot, row, row);
}

void StopSettingsDlg::OnShortcut(int slot)
{
    const int row = SelectedRow(slot);
    OrgDispControl* control = ControlAt(slot, row);
    if (control == nullptr)
        return;
    control->EditShortcut();
    RefillRows(slot, row, row);
}

void StopSettingsDlg::ClearPage(int slot, void (*clear)(OrgDispControl&))
{
    if (theOrgan == nullptr)
        return;
    const std::vector<OrgDispControl*> controls = PageControls(slot);
    for (OrgDispControl* control : controls)
        clear(*control);
    // Every row is refilled, because every control on the page changed.
    RefillRows(slot, 0, static_cast<int>(controls.size()) - 1);
    // Only clearing marks the settings modified; the single-row edits above do not do it here.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
}
