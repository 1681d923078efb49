/*
 * Lets the user pick an organ control by type, and for stops and couplers also by manual, from
 * lists built out of the loaded organ. FillControlList rebuilds the control list whenever the type
 * or manual changes, selecting a given control where it is found. ChooseControl rebuilds the same
 * list with the same helpers to turn the selected position back into a control, so both must build
 * their lists alike. The file-level remembered_ carries the last confirmed type, manual position
 * and list position from one dialog to the next.
 */
#include "editor_dialogs/ExCtrlDlg.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescendo.h"
#include "model/OrgEnclosure.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "platform/OrgGlobals.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <memory>
#include <vector>

namespace {

// The last confirmed choice, for the next dialog opened on an unlinked
// object; the same for every dialog of the run.
struct Remembered {
    int type = 0;
    int manual = 0;
    int index = 0;
};
Remembered remembered_;
// The hook's lambda puts the remembered choice back to type 0, manual position 0 and index 0.
const OrgResetHook resetRemembered_([] { remembered_ = Remembered(); });

// A coupler slot numbered 100 or more is no part of the disposition.
constexpr int32_t FirstHiddenCouplerNumber = 100;

bool Listed(const OrgCoupler& coupler)
{
    // ManualList shows only couplers that pass here, while ManualHolding searches every coupler
    // record. A linked coupler numbered 100 or more therefore finds its manual but no list
    // position, and the index passed in then decides the selection.
    return coupler.number < FirstHiddenCouplerNumber;
}

// The list of one organ-wide type, in the organ's order.
template <typename T> std::vector<OrgControl*> Controls(const std::vector<std::unique_ptr<T>>& list)
{
    std::vector<OrgControl*> out;
    for (const auto& control : list)
        out.push_back(control.get());
    return out;
}

std::vector<OrgControl*> OrganWideList(const OrgFile& organ, int type)
{
    switch (type) {
    case ExCtrlDlg::Tremulant:
        return Controls(organ.Tremulants);
    case ExCtrlDlg::Enclosure:
        return Controls(organ.Enclosures);
    case ExCtrlDlg::General:
        return Controls(organ.Generals);
    case ExCtrlDlg::FixGeneral:
        return Controls(organ.FixGenerals);
    case ExCtrlDlg::Piston:
        return Controls(organ.Pistons);
    case ExCtrlDlg::Collective: {
        // CollAdd entries come first, then CollSub ones; with 3 of the first and 2 of the second,
        // CollSub's first entry is at position 3.
        std::vector<OrgControl*> out = Controls(organ.CollAdd);
        for (const auto& collective : organ.CollSub)
            out.push_back(collective.get());
        return out;
    }
    default:
        // Stops, couplers and the crescendo have no organ-wide list here: the first two come from
        // ManualList, and the crescendo stands alone.
        return {};
    }
}

// The stops, or the listed couplers, of manual `m`.
std::vector<OrgControl*> ManualList(const OrgFile& organ, int m, bool couplers)
{
    std::vector<OrgControl*> out;
    // `m` is an organ manual number, not a list position; one outside the Manuals array gives an
    // empty list.
    if (m < 0 || m >= static_cast<int>(std::size(organ.Manuals)))
        return out;
    const OrgManual& manual = organ.Manuals[m];
    if (couplers) {
        for (const auto& coupler : manual.couplers)
            if (Listed(*coupler))
                out.push_back(coupler.get());
    } else {
        for (const auto& stop : manual.stops)
            out.push_back(stop.get());
    }
    return out;
}

// The manual whose stops (or coupler records, listed or not) hold `control`;
// -1 when none.
int ManualHolding(const OrgFile& organ, const OrgControl* control, bool couplers)
{
    // Answers the organ's manual number; callers subtract FirstManual to get the position in the
    // manual list.
    for (int m = organ.FirstManual; m <= organ.LastManual; ++m) {
        const OrgManual& manual = organ.Manuals[m];
        if (couplers) {
            for (const auto& coupler : manual.couplers)
                if (coupler.get() == control)
                    return m;
        } else {
            for (const auto& stop : manual.stops)
                if (stop.get() == control)
                    return m;
        }
    }
    return -1;
}

int PositionIn(const std::vector<OrgControl*>& list, const OrgControl* control)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == control)
            return static_cast<int>(i);
    return -1;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(ExCtrlDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(ExCtrlDlg, wxDialog)
    EVT_RADIOBOX(ExCtrlDlg::ID_Type, ExCtrlDlg::OnTypeRadio)
    EVT_CHOICE(ExCtrlDlg::ID_Manual, ExCtrlDlg::OnManualChoice)
    EVT_BUTTON(ExCtrlDlg::ID_Clear, ExCtrlDlg::OnClear)
wxEND_EVENT_TABLE()
    // clang-format on

    ExCtrlDlg::ExCtrlDlg(wxWindow* parent, OrgControl* linked)
    : wxDialog(parent, wxID_ANY, _("Controller selection")), organ(theOrgan)
{
    // The label order must match the Type enum, since the radio position is read back as a Type.
    // wxTRANSLATE only marks the strings; the loop below translates them.
    const char* const labels[TypeCount] = {
        wxTRANSLATE("Stop"),      wxTRANSLATE("Coupler"),   wxTRANSLATE("Tremulant"),
        wxTRANSLATE("Enclosure"), wxTRANSLATE("General"),   wxTRANSLATE("Fix general"),
        wxTRANSLATE("Piston"),    wxTRANSLATE("Crescendo"), wxTRANSLATE("Collective")};
    wxArrayString types;
    for (const char* label : labels)
        types.Add(wxGetTranslation(label));
    typeBox = new wxRadioBox(this, ID_Type, _("Control type"), wxDefaultPosition, wxDefaultSize,
                             types, 3, wxRA_SPECIFY_COLS);
    manualChoice = new wxChoice(this, ID_Manual);
    controlChoice = new wxChoice(this, ID_Control);
    if (organ != nullptr) {
        // Position p of this list is manual FirstManual + p; with FirstManual 1, position 0 is
        // manual 1.
        for (int m = organ->FirstManual; m <= organ->LastManual; ++m)
            manualChoice->Append(organ->Manuals[m].GetPlainName());
    }
    // Without an organ or manuals the list has no selection, and the later reads of it are raised
    // from -1 to 0.
    if (manualChoice->GetCount() > 0)
        manualChoice->SetSelection(0);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Manual:")), 0,
              wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(manualChoice, 1, wxALL | wxEXPAND, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Control:")), 0,
              wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(controlChoice, 1, wxALL | wxEXPAND, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_Clear, _("Clear")), 0, wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(typeBox, 0, wxALL | wxEXPAND, 5);
    top->Add(grid, 0, wxALL | wxEXPAND, 5);
    top->Add(new wxStaticLine(this), 0, wxALL | wxEXPAND, 5);
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(top);
    Centre();

    // A linked control sets the type and, when it is found in that type's lists, the manual and
    // position too; otherwise the remembered ones are used.
    typeBox->SetSelection(linked != nullptr ? TypeOf(*linked) : remembered_.type);
    FillControlList(linked, remembered_.manual, remembered_.index);
}

ExCtrlDlg::Type ExCtrlDlg::TypeOf(const OrgControl& control)
{
    // The most derived classes first: a collective is a drawstop too.
    if (dynamic_cast<const OrgCoupler*>(&control) != nullptr)
        return Coupler;
    if (dynamic_cast<const OrgTremulant*>(&control) != nullptr)
        return Tremulant;
    if (dynamic_cast<const OrgEnclosure*>(&control) != nullptr)
        return Enclosure;
    if (const auto* general = dynamic_cast<const OrgGeneral*>(&control))
        return general->isFix ? FixGeneral : General;
    if (dynamic_cast<const OrgPiston*>(&control) != nullptr)
        return Piston;
    if (dynamic_cast<const OrgCrescendo*>(&control) != nullptr)
        return Crescendo;
    if (dynamic_cast<const OrgCollective*>(&control) != nullptr)
        return Collective;
    return Stop;
}

void ExCtrlDlg::FillControlList(OrgControl* control, int manual, int index)
{
    // Both selections are read before the control list is cleared below, since after Clear it has
    // none.
    if (manual < 0)
        manual = std::max(0, manualChoice->GetSelection());
    if (index < 0)
        index = std::max(0, controlChoice->GetSelection());
    // The crescendo branch disables the control list, so each fill enables it again. The manual
    // list is enabled only for stops and couplers, and is left as it was for the crescendo.
    controlChoice->Enable(true);
    controlChoice->Clear();
    if (organ == nullptr)
        return;

    const int type = typeBox->GetSelection();
    std::vector<OrgControl*> list;
    switch (type) {
    case Stop:
    case Coupler: {
        const bool couplers = type == Coupler;
        manualChoice->Enable(true);
        if (control != nullptr) {
            const int holding = ManualHolding(*organ, control, couplers);
            // The organ's manual number becomes a list position: with FirstManual 1 and the stop
            // on manual 3, position 2.
            if (holding >= 0)
                manual = holding - organ->FirstManual;
        }
        if (manual < static_cast<int>(manualChoice->GetCount()))
            manualChoice->SetSelection(manual);
        list = ManualList(*organ, organ->FirstManual + manual, couplers);
        break;
    }
    case Crescendo:
        controlChoice->Enable(false);
        // The crescendo has no list; -1 keeps any selection from being set, and ChooseControl then
        // answers the organ's crescendo when nothing is selected.
        index = -1;
        break;
    default:
        manualChoice->Enable(false);
        list = OrganWideList(*organ, type);
        break;
    }
    for (OrgControl* entry : list)
        controlChoice->Append(entry->GetPlainName());
    if (control != nullptr && type != Crescendo) {
        // A given control found in the list wins over the index passed in.
        const int found = PositionIn(list, control);
        if (found >= 0)
            index = found;
    }
    // An index past the list, such as a remembered position 5 on a list of 3, leaves nothing
    // selected, and OK then answers None.
    if (index >= 0 && index < static_cast<int>(controlChoice->GetCount()))
        controlChoice->SetSelection(index);
}

ExCtrlChoice ExCtrlDlg::ChooseControl()
{
    const int result = ShowModal();
    if (result == ID_Clear)
        return {ExCtrlChoice::Cleared, nullptr};
    // Cancel and the close box answer None and leave the remembered choice unchanged.
    if (result != wxID_OK || organ == nullptr)
        return {};
    const int n = controlChoice->GetSelection();
    const int type = typeBox->GetSelection();
    // Any OK stores the type, even one that then answers None for lack of a selection.
    remembered_.type = type;
    remembered_.manual = 0;
    if (n < 0) {
        remembered_.index = 0;
        if (type == Crescendo)
            return {ExCtrlChoice::Chosen, &organ->Crescendo};
        return {};
    }
    remembered_.index = n;
    std::vector<OrgControl*> list;
    if (type == Stop || type == Coupler) {
        remembered_.manual = std::max(0, manualChoice->GetSelection());
        // Rebuilt with the manual selected now, the list matches the one FillControlList last
        // showed.
        list = ManualList(*organ, organ->FirstManual + remembered_.manual, type == Coupler);
    } else {
        list = OrganWideList(*organ, type);
    }
    if (static_cast<size_t>(n) >= list.size())
        return {};
    return {ExCtrlChoice::Chosen, list[static_cast<size_t>(n)]};
}

void ExCtrlDlg::OnTypeRadio(wxCommandEvent&)
{
    // Passing -1 keeps the current manual and position, so moving from the fifth stop to
    // tremulants selects the fifth tremulant, where there is one.
    FillControlList(nullptr, -1, -1);
}

void ExCtrlDlg::OnManualChoice(wxCommandEvent&)
{
    FillControlList(nullptr, -1, -1);
}

void ExCtrlDlg::OnClear(wxCommandEvent&)
{
    // ShowModal in ChooseControl returns ID_Clear, which it answers as Cleared.
    EndModal(ID_Clear);
}
