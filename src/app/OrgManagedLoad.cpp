// The managed-load panel of the loading progress dialog: the stop list with
// its check boxes and load mark, the wait in which the organist chooses what
// loads, the size estimate, and the named load sets.
#include "app/AskLoadSetName.h"
#include "model/OrgFrameLink.h"
#include "app/OrgProgressDlg.h"
#include "files/OrgFile.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "model/OrgStop.h"
#include "sound/PipeVoice.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The wait sleeps in the event loop for at most this long per pass, so that
// it neither spins a core nor lets the pulse and the size step lag.
constexpr unsigned long WaitSliceMs = 10;
// Measured on the program clock, so a pass that takes longer only makes the next pulse come sooner
// in pass count, never more often than this.
constexpr int64_t PulsePeriodMs = 50;

// The normal row colour, also what rows go back to when the load mark steps backward.
const wxColour& RowBackground()
{
    static const wxColour white(255, 255, 255);
    return white;
}

// One number per load position, division first: with 64 stops of room a division, (1, 3) gives 67
// and (2, 0) gives 128, so comparing keys compares positions in load order as long as stop stays
// below MaxStops.
int64_t PositionKey(int division, int stop)
{
    return int64_t{division} * OrgProgressDlg::MaxStops + stop;
}

} // namespace

const wxColour& OrgProgressDlg::PassedColour()
{
    static const wxColour green(128, 255, 128);
    return green;
}

const wxColour& OrgProgressDlg::CurrentColour()
{
    static const wxColour yellow(255, 255, 128);
    return yellow;
}

// Zero outside the arrays, so loops over such a division run no times.
int OrgProgressDlg::StopCount(int division) const
{
    return division >= 0 && division < MaxDivisions ? stopCount_[static_cast<size_t>(division)] : 0;
}

// -1 for a division outside the arrays or one without rows.
int OrgProgressDlg::GetHeaderRow(int division) const
{
    return division >= 0 && division < MaxDivisions ? headerRow_[static_cast<size_t>(division)] : -1;
}

wxCheckBox* OrgProgressDlg::GetRowCheck(int row) const
{
    return row >= 0 && row < rowCount_ ? checkBoxes_[static_cast<size_t>(row)] : nullptr;
}

wxPanel* OrgProgressDlg::GetRowPanel(int row) const
{
    return row >= 0 && row < rowCount_ ? rowPanels_[static_cast<size_t>(row)] : nullptr;
}

wxStaticText* OrgProgressDlg::GetRowSize(int row) const
{
    return row >= 0 && row < rowCount_ ? sizeLabels_[static_cast<size_t>(row)] : nullptr;
}

// Headers ascend with the division, so the last header at or above `row` is the row's division; -1
// for a row before the first header or when no division is listed.
int OrgProgressDlg::DivisionOfRow(int row) const
{
    int found = -1;
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        if (GetHeaderRow(d) >= 0 && GetHeaderRow(d) <= row)
            found = d;
    return found;
}

void OrgProgressDlg::CreateManagedPanel(bool managed)
{
    if (stopList_ == nullptr)
        return; // a double without windows
    // Later steps read organ_, the organ being loaded, rather than theOrgan.
    organ_ = theOrgan;
    // While updating_ is set OnStopCheck ignores the boxes' events, which the building and setting
    // below would otherwise feed back.
    updating_ = true;
    // One layout for all rows rather than one per row.
    stopList_->Freeze();
    stopList_->GetSizer()->Clear(true);
    headerRow_.fill(-1);
    stopCount_.fill(0);
    headerState_.fill(wxCHK_CHECKED);
    for (auto& bits : pipeRefBits_)
        bits.reset();
    firstDivision_ = 0;
    lastDivision_ = -1;
    if (organ_ != nullptr) {
        // The range is clamped to the arrays: no organ leaves first 0 and last -1, an empty range,
        // and every loop below runs no times.
        firstDivision_ = std::max<int>(organ_->FirstManual, 0);
        lastDivision_ = std::min<int>(organ_->LastManual, MaxDivisions - 1);
    }
    markDivision_ = firstDivision_;
    markStop_ = 0;
    markPipe_ = 0;

    rowCount_ = 0;
    for (int d = firstDivision_; d <= lastDivision_; ++d) {
        // Rows, load-set bits and reference bits have room for 64 stops.
        stopCount_[static_cast<size_t>(d)] =
            std::min<int>(static_cast<int>(organ_->Manuals[d].stops.size()), MaxStops);
        // One header row plus one per stop: a division with 3 stops takes 4 rows.
        rowCount_ += StopCount(d) + 1;
    }
    checkBoxes_.assign(static_cast<size_t>(rowCount_), nullptr);
    sizeLabels_.assign(static_cast<size_t>(rowCount_), nullptr);
    rowPanels_.assign(static_cast<size_t>(rowCount_), nullptr);
    stopSizes_.assign(static_cast<size_t>(rowCount_), 0);
    scanRow_ = 0;
    // UINT64_MAX matches no real sum, so the first total after scanning is always shown.
    shownTotal_ = UINT64_MAX;

    int row = 0;
    for (int d = firstDivision_; d <= lastDivision_; ++d) {
        const OrgManual& manual = organ_->Manuals[d];
        headerRow_[static_cast<size_t>(d)] = row;
        // Rows are numbered in creation order, so division d's header sits at headerRow_[d] and
        // its stop s at header + 1 + s; every lookup below relies on this.
        AddPanelRow(row, true, manual.GetPlainName());
        for (int s = 0; s < StopCount(d); ++s) {
            const OrgStop* stop = manual.stops[static_cast<size_t>(s)].get();
            AddPanelRow(row, false, stop != nullptr ? stop->GetPlainName() : wxString());
            // References into stops whose rows come later are recorded too, since the bits are
            // indexed by division, stop and pipe, not by row.
            CollectPipeRefs(d, s);
        }
        stopList_->GetSizer()->AddSpacer(4);
    }
    stopList_->SetScrollRate(0, RowScrollStep);
    stopList_->FitInside();
    stopList_->Layout();
    stopList_->Thaw();
    updating_ = false;

    // Filled after the rows exist, because applying the active set sets their boxes.
    FillLoadSetChoice();
    // Waits at once when the caller or the panel's check box asks for managed mode; otherwise the
    // button lets the organist ask for a wait later during the load.
    if (managed || managedCheck_->GetValue()) {
        managedMode_ = true;
        WaitForManagedLoad();
    } else {
        managedButton_->Enable();
    }
}

void OrgProgressDlg::AddPanelRow(int& row, bool header, const wxString& label)
{
    // Ids carry the row, so OnStopCheck finds the row from the event id as IdFirstRowCheck + row.
    auto* panel =
        new wxPanel(stopList_, IdFirstRowPanel + row, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    panel->SetBackgroundColour(RowBackground());
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(header ? 2 : 18, 1);
    // The user never chooses "undetermined": a header shows it only when its
    // stops differ.
    auto* box = new wxCheckBox(panel, IdFirstRowCheck + row, label, wxDefaultPosition, wxDefaultSize,
                               header ? wxCHK_3STATE : wxCHK_2STATE);
    box->SetValue(true);
    // Rows start checked and disabled; EnablePanel enables them only during the wait.
    box->Disable();
    sizer->Add(box, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    checkBoxes_[static_cast<size_t>(row)] = box;
    if (!header) {
        // Wide enough for the longest size text.
        const int width = GetTextExtent("8888.88 MB").GetWidth();
        auto* size = new wxStaticText(panel, IdFirstRowSize + row, wxString(), wxDefaultPosition, wxSize(width, -1),
                                      wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        sizer->Add(size, 0, wxALIGN_CENTER_VERTICAL);
        sizeLabels_[static_cast<size_t>(row)] = size;
    }
    panel->SetSizer(sizer);
    stopList_->GetSizer()->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
    rowPanels_[static_cast<size_t>(row)] = panel;
    // Advances the caller's counter, which CreateManagedPanel uses as the next row.
    ++row;
}

// Marks each pipe of another listed stop that this stop borrows, so that MustLoadPipe loads it
// even when that stop's own box is unchecked.
void OrgProgressDlg::CollectPipeRefs(int division, int stop)
{
    const OrgStop* source = organ_->Manuals[division].stops[static_cast<size_t>(stop)].get();
    if (source == nullptr)
        return;
    // Only entries that exist and lie within the logical count are read; a negative count reads as
    // none.
    const size_t pipes =
        std::min<size_t>(static_cast<size_t>(std::max<int>(source->NumberOfLogicalPipes, 0)), source->Pipe.size());
    for (size_t p = 0; p < pipes; ++p) {
        int manual = -1;
        int number = -1;
        int pipe = -1;
        // Checked against the organ being loaded, which need not be theOrgan.
        if (!ParsePipeRef(source->Pipe[p], manual, number, pipe, false))
            continue;
        // The parsed stop and pipe are 1-based; a reference outside the listed divisions or their
        // stops is passed over.
        if (manual < firstDivision_ || manual > lastDivision_ || number < 1 ||
            number > static_cast<int>(organ_->Manuals[manual].stops.size()))
            continue;
        const OrgStop* target = organ_->Manuals[manual].stops[static_cast<size_t>(number - 1)].get();
        if (target == nullptr || pipe < 1 || pipe > target->NumberOfLogicalPipes)
            continue;
        // Beyond the bits' room the borrowed stop's own box decides.
        if (number > MaxStops || pipe > MaxPipes)
            continue;
        // Bit (number - 1) * MaxPipes + (pipe - 1) of the target division: stop 2, pipe 5 sets bit
        // MaxPipes + 4.
        pipeRefBits_[static_cast<size_t>(manual)].set(static_cast<size_t>((number - 1) * MaxPipes + (pipe - 1)));
    }
}

// Here stop and pipe are 0-based, matching the bit index; a borrowed pipe loads whatever its own
// box says, every other listed pipe follows its stop's box.
bool OrgProgressDlg::MustLoadPipe(int division, int stop, int pipe)
{
    const int header = GetHeaderRow(division);
    // Outside the list there is nothing to choose: such pipes load.
    if (header < 0 || stop < 0 || stop >= StopCount(division))
        return true;
    if (pipe >= 0 && pipe < MaxPipes &&
        pipeRefBits_[static_cast<size_t>(division)].test(static_cast<size_t>(stop * MaxPipes + pipe)))
        return true;
    return checkBoxes_[static_cast<size_t>(header + 1 + stop)]->GetValue();
}

void OrgProgressDlg::SetRowColour(int row, const wxColour& colour)
{
    wxPanel* panel = GetRowPanel(row);
    if (panel == nullptr || panel->GetBackgroundColour() == colour)
        return;
    panel->SetBackgroundColour(colour);
    panel->Refresh();
}

void OrgProgressDlg::ScrollRowIntoView(int row)
{
    wxPanel* panel = GetRowPanel(row);
    if (panel == nullptr)
        return;
    int position = 0;
    stopList_->GetViewStart(nullptr, &position);
    const int y = panel->GetPosition().y; // relative to the visible area
    const int h = panel->GetSize().GetHeight();
    const int visible = stopList_->GetClientSize().GetHeight();
    // Example with a step of 10 pixels: a row 25 pixels above the view scrolls back (25 + 9) / 10
    // = 3 units.
    if (y < 0)
        // Rounded up, so that the whole row comes to the top.
        stopList_->Scroll(-1, std::max(0, position - (-y + RowScrollStep - 1) / RowScrollStep));
    else if (y + 2 * h >= visible)
        // About two rows below the top.
        stopList_->Scroll(-1, std::max(0, position + (y - 2 * h) / RowScrollStep));
}

// Walks the mark one stop at a time from the old position to the new, colouring every row on the
// way, so the list shows what was passed even when the loader jumps several stops.
void OrgProgressDlg::MarkLoadPosition(int division, int stop, int pipe)
{
    if (rowCount_ == 0)
        return;
    // Only an unchanged pipe returns early; a new pipe in the same stop walks no rows but still
    // scrolls and refreshes.
    if (division == markDivision_ && stop == markStop_ && pipe == markPipe_)
        return;
    // Positions outside the list (a stop past the 64 rows, say) count as
    // the nearest row, so that the steps never leave the list.
    auto clampDivision = [&](int dd) { return std::clamp(dd, firstDivision_, lastDivision_); };
    auto clampStop = [&](int dd, int ss) { return std::clamp(ss, 0, std::max(StopCount(dd) - 1, 0)); };
    const int targetDivision = clampDivision(division);
    const int64_t target = PositionKey(targetDivision, clampStop(targetDivision, stop));
    int d = clampDivision(markDivision_);
    int s = clampStop(d, markStop_);
    auto stopRow = [&](int dd, int ss) { return ss >= 0 && ss < StopCount(dd) ? GetHeaderRow(dd) + 1 + ss : -1; };
    if (PositionKey(d, s) < target) {
        // Forward: what is passed turns green, the division reached yellow.
        while (PositionKey(d, s) < target) {
            const int row = stopRow(d, s);
            if (row >= 0) {
                SetRowColour(row, PassedColour());
                // Row 1 is the first stop of the first division: no division step has made its
                // header, row 0, current, so it is done here.
                if (row == 1)
                    SetRowColour(0, CurrentColour());
            }
            ++s;
            // Leaving a division's last stop turns its header green and the next header yellow; at
            // the last division the walk ends even if the target is not reached.
            if (s >= StopCount(d)) {
                // Also a division without stops: its header alone is passed.
                SetRowColour(GetHeaderRow(d), PassedColour());
                if (d >= lastDivision_)
                    break;
                ++d;
                s = 0;
                SetRowColour(GetHeaderRow(d), CurrentColour());
            }
        }
    } else {
        // Backward (the loader started over): what is left behind turns white.
        while (PositionKey(d, s) > target) {
            const int row = stopRow(d, s);
            if (row >= 0)
                SetRowColour(row, RowBackground());
            --s;
            if (s < 0) {
                // The backward walk ends at the first division's first stop; headers of divisions
                // left behind turn white, the first division's keeps its colour.
                if (d <= firstDivision_)
                    break;
                SetRowColour(GetHeaderRow(d), RowBackground());
                --d;
                s = StopCount(d) - 1;
            }
        }
    }
    // The unclamped position: a stop outside the list gets no current row, but the mark below
    // still records it.
    const int reached = stopRow(division, stop);
    if (reached >= 0) {
        SetRowColour(reached, CurrentColour());
        ScrollRowIntoView(reached);
    }
    // Kept unclamped, so the next call clamps again from here.
    markDivision_ = division;
    markStop_ = stop;
    markPipe_ = pipe;
    stopList_->Refresh();
}

// headerState_ holds the header's state because a click may leave the 3-state box in any state;
// updating_ is saved and restored so a call inside another muted update stays muted.
void OrgProgressDlg::SetHeaderState(int division, wxCheckBoxState state)
{
    const int header = GetHeaderRow(division);
    if (header < 0)
        return;
    headerState_[static_cast<size_t>(division)] = state;
    wxCheckBox* box = checkBoxes_[static_cast<size_t>(header)];
    const bool was = updating_;
    updating_ = true;
    if (box->Get3StateValue() != state)
        box->Set3StateValue(state);
    updating_ = was;
}

void OrgProgressDlg::OnStopCheck(wxCommandEvent& event)
{
    if (updating_)
        return;
    // The event id gives the row, as AddPanelRow numbered the ids by row.
    const int row = event.GetId() - IdFirstRowCheck;
    if (row < 0 || row >= rowCount_)
        return;
    const int d = DivisionOfRow(row);
    if (d < 0)
        return;
    const int header = GetHeaderRow(d);
    updating_ = true;
    if (row == header) {
        // Unchecked becomes checked; checked and undetermined become
        // unchecked, whatever the toolkit made of the click.
        const wxCheckBoxState next =
            headerState_[static_cast<size_t>(d)] == wxCHK_UNCHECKED ? wxCHK_CHECKED : wxCHK_UNCHECKED;
        SetHeaderState(d, next);
        for (int s = 0; s < StopCount(d); ++s)
            checkBoxes_[static_cast<size_t>(header + 1 + s)]->SetValue(next == wxCHK_CHECKED);
    } else {
        // Example: with 3 stops, unchecking one makes the header undetermined; checking it again
        // makes all equal and the header checked.
        const bool on = checkBoxes_[static_cast<size_t>(row)]->GetValue();
        bool same = true;
        for (int s = 0; s < StopCount(d); ++s)
            same = same && checkBoxes_[static_cast<size_t>(header + 1 + s)]->GetValue() == on;
        SetHeaderState(d, same ? (on ? wxCHK_CHECKED : wxCHK_UNCHECKED) : wxCHK_UNDETERMINED);
    }
    updating_ = false;
    // After the boxes settle the choice shows the load set matching them, "(full)" or nothing.
    FollowCheckMarks();
}

void OrgProgressDlg::CollectCheckedStops(OrgLoadSetBits& bits) const
{
    // Cleared first, so a stop without a row never keeps an old bit.
    bits.reset();
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        for (int s = 0; s < StopCount(d); ++s)
            LoadSetSetBit(bits, d, s, checkBoxes_[static_cast<size_t>(GetHeaderRow(d) + 1 + s)]->GetValue());
}

void OrgProgressDlg::ApplyLoadSet(const OrgLoadSetBits& bits)
{
    const bool was = updating_;
    updating_ = true;
    for (int d = firstDivision_; d <= lastDivision_; ++d) {
        const int count = StopCount(d);
        int on = 0;
        for (int s = 0; s < count; ++s) {
            const bool wanted = LoadSetTestBit(bits, d, s);
            on += wanted ? 1 : 0;
            wxCheckBox* box = checkBoxes_[static_cast<size_t>(GetHeaderRow(d) + 1 + s)];
            if (box->GetValue() != wanted)
                box->SetValue(wanted);
        }
        // A division without stops shows an unchecked header.
        if (count == 0)
            SetHeaderState(d, wxCHK_UNCHECKED);
        else
            SetHeaderState(d, on == count ? wxCHK_CHECKED : on == 0 ? wxCHK_UNCHECKED : wxCHK_UNDETERMINED);
    }
    updating_ = was;
}

void OrgProgressDlg::FillLoadSetChoice()
{
    setChoice_->Clear();
    // Entry 0 is "(full)" and entry k is load set k - 1; Active counts the same way, with -1
    // meaning the ad-hoc marks kept in AdHoc.
    setChoice_->Append(_("(full)"));
    if (organ_ == nullptr) {
        setChoice_->SetSelection(0);
        return;
    }
    OrgLoadSets& sets = organ_->LoadSets;
    for (const OrgLoadSet& set : sets.Sets)
        setChoice_->Append(set.Name);
    const int active = sets.Active;
    // An Active out of range shows no selection.
    setChoice_->SetSelection(active >= 0 && active < static_cast<int>(setChoice_->GetCount()) ? active
                                                                                              : wxNOT_FOUND);
    // Active 0 leaves the boxes as built, all checked.
    if (active >= 1) {
        if (const OrgLoadSetBits* bits = sets.GetBits(active - 1))
            ApplyLoadSet(*bits);
    } else if (active == -1) {
        ApplyLoadSet(sets.AdHoc);
    }
}

void OrgProgressDlg::FollowCheckMarks()
{
    if (organ_ == nullptr)
        return;
    OrgLoadSetBits bits;
    CollectCheckedStops(bits);
    const int found = organ_->LoadSets.FindByBits(bits);
    if (found >= 0) {
        // A named set with the same bits wins over "(full)"; found + 1 because entry 0 is
        // "(full)".
        setChoice_->SetSelection(found + 1);
        return;
    }
    bool full = true;
    for (int d = firstDivision_; d <= lastDivision_; ++d)
        full = full && headerState_[static_cast<size_t>(d)] == wxCHK_CHECKED;
    setChoice_->SetSelection(full ? 0 : wxNOT_FOUND);
}

void OrgProgressDlg::OnLoadSetChoice(wxCommandEvent&)
{
    const int selection = setChoice_->GetSelection();
    if (selection == wxNOT_FOUND || organ_ == nullptr)
        return;
    // "(full)" has no stored bits: every box is checked directly.
    if (selection == 0) {
        updating_ = true;
        for (int d = firstDivision_; d <= lastDivision_; ++d) {
            SetHeaderState(d, wxCHK_CHECKED);
            for (int s = 0; s < StopCount(d); ++s)
                checkBoxes_[static_cast<size_t>(GetHeaderRow(d) + 1 + s)]->SetValue(true);
        }
        updating_ = false;
        return;
    }
    if (const OrgLoadSetBits* bits = organ_->LoadSets.GetBits(selection - 1))
        ApplyLoadSet(*bits);
}

void OrgProgressDlg::OnNewLoadSet(wxCommandEvent&)
{
    if (organ_ == nullptr)
        return;
    const int selection = setChoice_->GetSelection();
    const wxString answer = AskForLoadSetName(this, _("Give a name to this load registration set"), _("Managed load"),
                                              setChoice_->GetStrings(),
                                              selection != wxNOT_FOUND ? setChoice_->GetString(selection) : wxString());
    if (answer.empty())
        return;
    int index = -1;
    // Searched from the end; index 0 means the name is "(full)" itself, which cannot be used.
    for (int k = static_cast<int>(setChoice_->GetCount()) - 1; k >= 0; --k)
        if (setChoice_->GetString(static_cast<unsigned>(k)) == answer) {
            index = k;
            break;
        }
    OrgLoadSets& sets = organ_->LoadSets;
    if (index == 0) {
        GetPrompt().ShowMessage(_("Cannot use this name!"), _("Managed load"), wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    if (index < 0) {
        sets.Add(answer);
        setChoice_->Append(answer);
        // With two sets before, Add makes the new one set 2, and size 3 is its entry in the
        // choice.
        index = static_cast<int>(sets.Sets.size());
    } else {
        if (GetPrompt().ShowMessage(_("This name is already used. Overwrite?"), _("Managed load"),
                                    wxYES_NO | wxICON_QUESTION | wxCENTRE) != wxYES)
            return;
        setChoice_->SetString(static_cast<unsigned>(index), answer);
        sets.SetName(index - 1, answer);
    }
    setChoice_->SetSelection(index);
    // The new or overwritten set takes the boxes as they are now.
    if (OrgLoadSetBits* bits = sets.GetBits(index - 1))
        CollectCheckedStops(*bits);
}

void OrgProgressDlg::OnDeleteLoadSet(wxCommandEvent&)
{
    const int selection = setChoice_->GetSelection();
    if (selection == wxNOT_FOUND || selection == 0 || organ_ == nullptr) {
        GetPrompt().ShowMessage(_("Cannot delete this name."), _("Managed load"), wxOK | wxICON_ERROR | wxCENTRE);
        return;
    }
    const wxString question = "'" + setChoice_->GetString(static_cast<unsigned>(selection)) + "'\n" +
                              _("Are you sure you want to delete this load set?");
    if (GetPrompt().ShowMessage(question, _("Managed load"), wxYES_NO | wxICON_QUESTION | wxCENTRE) != wxYES)
        return;
    organ_->LoadSets.Delete(selection - 1);
    // Set selection - 1 and entry selection go together, keeping both numberings aligned; nothing
    // stays selected.
    setChoice_->Delete(static_cast<unsigned>(selection));
    setChoice_->SetSelection(wxNOT_FOUND);
}

void OrgProgressDlg::OnManagedButton(wxCommandEvent&)
{
    // Outside the wait a request the loader serves at its next pipe; inside
    // it ("&Load") the end of the wait.
    managedMode_ = !managedMode_;
    // Both stay disabled until BeginManagedWait or EndManagedWait enables them again.
    cancelButton_->Disable();
    managedButton_->Disable();
}

void OrgProgressDlg::EnablePanel(bool on)
{
    managedCheck_->Enable(on);
    setChoice_->Enable(on);
    newSet_->Enable(on);
    deleteSet_->Enable(on);
    for (wxCheckBox* box : checkBoxes_)
        box->Enable(on);
}

// True only when a wait ran; without windows the request for managed mode is also cleared.
bool OrgProgressDlg::WaitForManagedLoad()
{
    if (!managedMode_)
        return false;
    if (stopList_ == nullptr) {
        managedMode_ = false;
        return false;
    }
    BeginManagedWait();
    // Each pass returns false once Load or Cancel ends the wait.
    while (ManagedWaitPass()) {
    }
    EndManagedWait();
    return true;
}

void OrgProgressDlg::BeginManagedWait()
{
    managedMode_ = true;
    UpdateProgress(0, _("Managed load mode"));
    inWait_ = true;
    cancelButton_->Enable();
    managedButton_->Enable();
    managedButton_->SetLabel(_("&Load"));
    EnablePanel(true);
    // EndManagedWait adds the time from here to pausedTime_.
    waitStartTime_ = NowSeconds();
    lastPulseMs_ = GetClock().NowMs();
}

bool OrgProgressDlg::ManagedWaitPass()
{
    if (!managedMode_ || state_ == ProgressState::Cancelled)
        return false;
    {
        // Sleeps in the toolkit until an event comes or the slice ends.
        std::unique_ptr<wxGUIEventLoop> own;
        std::unique_ptr<wxEventLoopActivator> activate;
        // Without an active loop a temporary one is made active for this pass only, so the wait
        // also works outside a running loop.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop == nullptr) {
            own = std::make_unique<wxGUIEventLoop>();
            activate = std::make_unique<wxEventLoopActivator>(own.get());
            loop = own.get();
        }
        // Returns when an event was dispatched or WaitSliceMs has passed, so the pass neither
        // spins nor blocks.
        loop->DispatchTimeout(WaitSliceMs);
        if (wxTheApp != nullptr)
            wxTheApp->ProcessPendingEvents();
    }
    const int64_t now = GetClock().NowMs();
    if (now - lastPulseMs_ >= PulsePeriodMs) {
        PulseProgress(wxString());
        lastPulseMs_ = now;
    }
    // One stop size per pass, so the sizes fill in while the organist chooses.
    MeasureNextStop();
    // False after the Load button flips managedMode_ or after a Cancel.
    return managedMode_ && state_ != ProgressState::Cancelled;
}

void OrgProgressDlg::EndManagedWait()
{
    EnablePanel(false);
    estimateVotes_ = estimateDelay_;
    pausedTime_ += NowSeconds() - waitStartTime_;
    managedMode_ = false;
    inWait_ = false;
    // After a Cancel both stay as Cancel left them: the load is ending.
    if (state_ != ProgressState::Cancelled) {
        cancelButton_->Enable();
        managedButton_->Enable();
    }
    managedButton_->SetLabel(_("&Managed mode"));
    if (g_orgConfig != nullptr)
        g_orgConfig->SetLoadManaged(managedCheck_->GetValue());
    if (organ_ != nullptr) {
        const int selection = setChoice_->GetSelection();
        // Stored in Active's numbering: the selected entry, or -1 with the current boxes saved as
        // AdHoc.
        organ_->LoadSets.Active = selection == wxNOT_FOUND ? -1 : selection;
        if (selection == wxNOT_FOUND)
            CollectCheckedStops(organ_->LoadSets.AdHoc);
    }
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, true);
}

// Measures at most one stop per call; once every row has its size, sums the checked stops and
// rewrites the text only when the sum changed.
void OrgProgressDlg::MeasureNextStop()
{
    // A negative scanRow_ stops all measuring.
    if (scanRow_ < 0 || organ_ == nullptr)
        return;
    if (scanRow_ < rowCount_) {
        while (scanRow_ < rowCount_ && sizeLabels_[static_cast<size_t>(scanRow_)] == nullptr)
            ++scanRow_; // headers have nothing to measure
        if (scanRow_ >= rowCount_)
            return;
        const int d = DivisionOfRow(scanRow_);
        // The stop under its header: row 5 under a header at row 3 is stop 1.
        const int s = scanRow_ - GetHeaderRow(d) - 1;
        const OrgStop* stop = organ_->Manuals[d].stops[static_cast<size_t>(s)].get();
        const uint64_t size = stop != nullptr ? stop->GetSampleFilesSize() : 0;
        stopSizes_[static_cast<size_t>(scanRow_)] = size;
        sizeLabels_[static_cast<size_t>(scanRow_)]->SetLabel(FormatByteSize(size));
        ++scanRow_;
        return;
    }
    uint64_t sum = 0;
    for (int row = 0; row < rowCount_; ++row)
        if (sizeLabels_[static_cast<size_t>(row)] != nullptr && checkBoxes_[static_cast<size_t>(row)]->GetValue())
            sum += stopSizes_[static_cast<size_t>(row)];
    if (sum == shownTotal_)
        return;
    shownTotal_ = sum;
    sizeText_->SetLabel(_("Estimated size: ") + FormatByteSize(sum));
}
