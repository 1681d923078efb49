/*
 * A modal-style progress window for long loads: it shows a gauge, elapsed, estimated and remaining
 * times, memory use, and a managed-load panel whose controls all start disabled. The constructor
 * builds the layout, registers the dialog in a process-wide live list, disables every other window
 * and shows itself. Callers then drive it by calling UpdateProgress, PulseProgress or SetProgress
 * repeatedly. Each call yields to the event loop so Cancel and close clicks get handled, and
 * returns false once the dialog is cancelled. Reaching the maximum finishes it, re-enabling other
 * windows and hiding it; the destructor removes it from the live list.
 */
#include "app/OrgProgressDlg.h"

#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgReplaceable.h"
#include "foundation/OrgUtil.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

namespace {

// An optional memory reader; while it holds no callable, ShowMemory falls back to
// ReadMemoryStatus().
OrgReplaceable<std::function<MemoryStatus()>> memoryReader_;

// Every dialog alive, oldest first. The active one is the newest: dialogs may
// go in any order (a finished one is deleted later by the framework), and one
// that is gone is never answered.
std::vector<OrgProgressDlg*>& LiveDialogs()
{
    static std::vector<OrgProgressDlg*> live;
    return live;
}

// Sentinel time that FormatTime renders as "Unknown"; PulseProgress passes it because no estimate
// is possible without a total.
constexpr uint32_t UnknownTime = 0xFFFFFFFFu;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(OrgProgressDlg, wxDialog)
    EVT_BUTTON(wxID_CANCEL, OrgProgressDlg::OnCancel)
    EVT_BUTTON(OrgProgressDlg::IdManagedButton, OrgProgressDlg::OnManagedButton)
    EVT_COMMAND_RANGE(OrgProgressDlg::IdFirstRowCheck, OrgProgressDlg::IdFirstRowPanel - 1, wxEVT_CHECKBOX,
                      OrgProgressDlg::OnStopCheck)
    EVT_BUTTON(OrgProgressDlg::IdNewLoadSet, OrgProgressDlg::OnNewLoadSet)
    EVT_BUTTON(OrgProgressDlg::IdDeleteLoadSet, OrgProgressDlg::OnDeleteLoadSet)
    EVT_CHOICE(OrgProgressDlg::IdLoadSetChoice, OrgProgressDlg::OnLoadSetChoice)
    EVT_CLOSE(OrgProgressDlg::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

OrgProgressDlg::OrgProgressDlg()
{
    // The default constructor creates no window; it only marks the header rows as unset.
    headerRow_.fill(-1);
}

OrgProgressDlg::OrgProgressDlg(const wxString& title, const wxString& message, int maximum, wxWindow* parent)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_TRANSIENT);
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    // The gauge takes at most 65535 steps.
    factor_ = maximum / 65536 + 1;
    // maximum is scaled into the gauge's range. For example, 200000 gives factor_ 200000/65536+1 =
    // 4 and maximum_ 50000; 65535 gives factor_ 1; 65536 gives factor_ 2 and maximum_ 32768.
    maximum_ = maximum / factor_;

    auto* top = new wxBoxSizer(wxVERTICAL);
    message_ = new wxStaticText(this, IdMessage, message);
    top->Add(message_, 0, wxEXPAND | wxALL, 6);
    // With no positive maximum no gauge is built, which is why every progress method checks gauge_
    // for null.
    if (maximum > 0) {
        gauge_ = new wxGauge(this, IdGauge, maximum_, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
        gauge_->SetValue(0);
        top->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    }

    auto* times = new wxBoxSizer(wxHORIZONTAL);
    auto addTime = [&](const wxString& caption, int id) {
        times->Add(new wxStaticText(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 1,
                   wxALIGN_CENTER_VERTICAL);
        auto* value = new wxStaticText(this, id, _("unknown"));
        // Room for every text the value shows, not only the first.
        int widest = 0;
        // The last sample formats as 88:58:58, a two-digit-hour time, so the label is sized for it
        // and does not jump wider once loads run past nine hours.
        for (const wxString& text : {_("unknown"), FormatTime(UnknownTime), FormatTime(88 * 3600 + 58 * 60 + 58)})
            widest = std::max(widest, value->GetTextExtent(text).x);
        value->SetMinSize(wxSize(std::max(widest, value->GetBestSize().x), -1));
        times->Add(value, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        return value;
    };
    elapsed_ = addTime(_("Elapsed time: "), IdElapsed);
    estimated_ = addTime(_("Estimated: "), IdEstimated);
    remaining_ = addTime(_("Remaining: "), IdRemaining);
    top->Add(times, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    startTime_ = NowSeconds();

    auto* memory = new wxFlexGridSizer(2, 3, 4, 8);
    memory->AddGrowableCol(2, 1);
    memory->Add(new wxStaticText(this, wxID_ANY, _("Virtual memory:")), 0, wxALIGN_CENTER_VERTICAL);
    // The placeholder text only gives the label its initial width; ShowMemory replaces it with
    // real figures.
    virtualText_ = new wxStaticText(this, IdVirtualText, "888.88 MB");
    memory->Add(virtualText_, 0, wxALIGN_CENTER_VERTICAL);
    virtualGauge_ = new wxGauge(this, IdVirtualGauge, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    memory->Add(virtualGauge_, 1, wxEXPAND);
    memory->Add(new wxStaticText(this, wxID_ANY, _("Physical memory:")), 0, wxALIGN_CENTER_VERTICAL);
    physicalText_ = new wxStaticText(this, IdPhysicalText, "888.88 MB");
    memory->Add(physicalText_, 0, wxALIGN_CENTER_VERTICAL);
    physicalGauge_ = new wxGauge(this, IdPhysicalGauge, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    memory->Add(physicalGauge_, 1, wxEXPAND);
    top->Add(memory, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    // The managed-load panel; its controls wait for the managed load.
    auto* sets = new wxBoxSizer(wxHORIZONTAL);
    sets->Add(new wxStaticText(this, wxID_ANY, _("Stop sets: ")), 0, wxALIGN_CENTER_VERTICAL);
    setChoice_ = new wxChoice(this, IdLoadSetChoice);
    setChoice_->Disable();
    sets->Add(setChoice_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    newSet_ = new wxButton(this, IdNewLoadSet, _("New"));
    newSet_->Disable();
    sets->Add(newSet_, 0, wxLEFT, 4);
    deleteSet_ = new wxButton(this, IdDeleteLoadSet, _("Delete"));
    deleteSet_->Disable();
    sets->Add(deleteSet_, 0, wxLEFT, 4);
    top->Add(sets, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* managedRow = new wxBoxSizer(wxHORIZONTAL);
    managedCheck_ = new wxCheckBox(this, IdManagedCheck, _("Start load in managed mode"));
    // The checkbox reflects the saved setting only when a configuration object exists; otherwise
    // it starts unchecked.
    managedCheck_->SetValue(g_orgConfig != nullptr && g_orgConfig->GetLoadManaged());
    managedCheck_->Disable();
    managedRow->Add(managedCheck_, 0, wxALIGN_CENTER_VERTICAL);
    sizeText_ = new wxStaticText(this, IdEstimatedSize, wxString(), wxDefaultPosition, wxSize(180, -1),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    managedRow->Add(sizeText_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    top->Add(managedRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    stopList_ = new wxScrolledWindow(this, IdStopList, wxDefaultPosition, wxSize(-1, StopListHeight),
                                     wxVSCROLL | wxSUNKEN_BORDER);
    stopList_->SetSizer(new wxBoxSizer(wxVERTICAL));
    stopList_->SetMinSize(wxSize(-1, StopListHeight));
    top->Add(stopList_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    managedButton_ = new wxButton(this, IdManagedButton, _("Managed mode"));
    managedButton_->Disable();
    buttons->Add(managedButton_, 0);
    buttons->AddStretchSpacer(1);
    cancelButton_ = new wxButton(this, wxID_CANCEL);
    buttons->Add(cancelButton_, 0);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    SetSizer(top);
    // The given width, or what the rows need to show their texts whole.
    SetClientSize(std::max(Width, top->GetMinSize().GetWidth()), top->GetMinSize().GetHeight());
    Layout();
    Centre(wxBOTH);

    headerRow_.fill(-1);
    stopCount_.fill(0);
    headerState_.fill(wxCHK_CHECKED);
    // Registering before showing makes Active() return this dialog for anything triggered during
    // the first paint.
    LiveDialogs().push_back(this);
    // The disabler turns off every other window while leaving this one usable; resetting it turns
    // them back on.
    disabler_ = std::make_unique<wxWindowDisabler>(this);
    wxDialog::Show(true);
    Enable();
    SetTimeText(0, elapsed_);
    Update();
}

// The disabler is released first so the other windows come back even when the dialog is destroyed
// without being hidden.
OrgProgressDlg::~OrgProgressDlg()
{
    disabler_.reset();
    std::vector<OrgProgressDlg*>& live = LiveDialogs();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

OrgProgressDlg* OrgProgressDlg::Active()
{
    const std::vector<OrgProgressDlg*>& live = LiveDialogs();
    // The newest live dialog, or null when none exists.
    return live.empty() ? nullptr : live.back();
}

void OrgProgressDlg::SetMemoryReader(std::function<MemoryStatus()> reader)
{
    memoryReader_.Set(std::move(reader));
}

uint32_t OrgProgressDlg::NowSeconds() const
{
    // The monotonic clock: setting the wall clock during a load cannot wrap
    // the elapsed time.
    return static_cast<uint32_t>(GetClock().NowMs() / 1000);
}

wxString OrgProgressDlg::FormatTime(unsigned long seconds)
{
    if (seconds == UnknownTime)
        return _("Unknown");
    // For example, 3725 seconds formats as "1:02:05"; the hour field is not padded.
    return wxString::Format("%lu:%02lu:%02lu", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

void OrgProgressDlg::SetTimeText(unsigned long seconds, wxStaticText* label)
{
    if (label == nullptr)
        return;
    const wxString text = FormatTime(seconds);
    // The label is only set when its text changes, so repeated calls within the same second do not
    // trigger a redraw.
    if (label->GetLabel() != text)
        label->SetLabel(text);
}

void OrgProgressDlg::SetMessage(const wxString& text)
{
    // An empty message leaves the current text in place.
    if (message_ == nullptr || text.empty() || text == message_->GetLabel())
        return;
    message_->SetLabel(text);
    wxYieldIfNeeded();
}

void OrgProgressDlg::YieldAndRepaint()
{
    wxYieldIfNeeded();
    Update();
}

void OrgProgressDlg::ShowMemory()
{
    const auto& reader = memoryReader_.Get();
    const MemoryStatus status = reader ? reader() : ReadMemoryStatus();
    physicalGauge_->SetValue(status.PhysicalUsedPercent());
    virtualGauge_->SetValue(status.VirtualUsedPercent());
    const wxString physical = FormatByteSize(status.PhysicalUsed());
    if (physicalText_->GetLabel() != physical)
        physicalText_->SetLabel(physical);
    const wxString virtualUsed = FormatByteSize(status.VirtualUsed());
    if (virtualText_->GetLabel() != virtualUsed)
        virtualText_->SetLabel(virtualUsed);
}

bool OrgProgressDlg::UpdateProgress(int value, const wxString& message)
{
    // value is brought into gauge units; with factor_ 4, a value of 100000 becomes 25000.
    const auto v = static_cast<int>(static_cast<unsigned>(value) / static_cast<unsigned>(factor_));
    if (gauge_ != nullptr)
        gauge_->SetValue(std::clamp(v, 0, maximum_));
    SetMessage(message);
    if (v != 0) {
        const uint32_t elapsed = NowSeconds() - startTime_;
        // The estimate is recomputed at most once per new elapsed second, plus once at completion.
        if (elapsed > lastEstimateTime_ || v == maximum_) {
            lastEstimateTime_ = elapsed;
            // Paused time is excluded from the rate and added back afterwards. For example, 30 s
            // elapsed, none paused, v 12500 of 50000 gives 30*50000/12500 = 120 s total.
            const double rate = static_cast<double>(static_cast<uint32_t>(elapsed - pausedTime_)) * maximum_ / v;
            const auto estimate = static_cast<uint32_t>(pausedTime_ + rate);
            // estimateVotes_ counts consecutive higher estimates upward and consecutive lower ones
            // downward; a change of direction or an equal estimate resets it to 0.
            if (estimate > shownEstimate_)
                estimateVotes_ = estimateVotes_ >= 0 ? estimateVotes_ + 1 : 0;
            else if (estimate < shownEstimate_)
                estimateVotes_ = estimateVotes_ <= 0 ? estimateVotes_ - 1 : 0;
            else
                estimateVotes_ = 0;
            // The shown estimate changes only after estimateDelay_ votes in one direction, at
            // completion, once elapsed time overtakes it, or during seconds 1 to 3 to seed a first
            // value. This damps jitter.
            if (estimateVotes_ >= estimateDelay_ || estimateVotes_ <= -estimateDelay_ || v == maximum_ ||
                elapsed > shownEstimate_ || (elapsed >= 1 && elapsed <= 3)) {
                shownEstimate_ = estimate;
                estimateVotes_ = 0;
            }
        }
        SetTimeText(elapsed, elapsed_);
        SetTimeText(shownEstimate_, estimated_);
        // The subtraction is done in signed 64-bit and floored at 0, so remaining time shows
        // 0:00:00 rather than wrapping when the load overruns its estimate.
        const int64_t remaining = static_cast<int64_t>(shownEstimate_) - static_cast<int64_t>(elapsed);
        SetTimeText(static_cast<unsigned long>(std::max<int64_t>(remaining, 0)), remaining_);
    }
    ShowMemory();
    // Completion returns true even if the dialog was cancelled earlier. The first time, it marks
    // the dialog Finished, releases the other windows and hides; later calls return immediately.
    if (v == maximum_) {
        if (state_ == ProgressState::Finished)
            return true;
        state_ = ProgressState::Finished;
        disabler_.reset();
        Hide();
        Update();
        return true;
    }
    // Yielding lets the Cancel button and close box run before the cancel state is reported.
    YieldAndRepaint();
    return state_ != ProgressState::Cancelled;
}

bool OrgProgressDlg::PulseProgress(const wxString& message)
{
    if (gauge_ != nullptr)
        gauge_->Pulse();
    SetMessage(message);
    SetTimeText(NowSeconds() - startTime_, elapsed_);
    // A pulse has no known total, so the estimate and remaining time are shown as Unknown.
    SetTimeText(UnknownTime, estimated_);
    SetTimeText(UnknownTime, remaining_);
    YieldAndRepaint();
    return state_ != ProgressState::Cancelled;
}

bool OrgProgressDlg::SetProgress(int done, int total, const wxString& message)
{
    // Invalid counts are ignored without yielding, and the call reports that the load should
    // continue.
    if (total < 1 || done < 0)
        return true;
    if (gauge_ != nullptr)
        gauge_->SetValue(static_cast<int>(std::min<int64_t>(int64_t{maximum_} * done / total, maximum_)));
    SetMessage(message);
    YieldAndRepaint();
    return state_ != ProgressState::Cancelled;
}

bool OrgProgressDlg::Show(bool show)
{
    // The other windows come back before this one goes.
    if (!show)
        disabler_.reset();
    // Hiding releases the disabler first, so focus can return to the re-enabled windows.
    return wxDialog::Show(show);
}

void OrgProgressDlg::Cancel()
{
    // Cancelling after completion is ignored. Otherwise both buttons are disabled so the request
    // cannot be repeated, and stopTime_ records when it happened.
    if (state_ == ProgressState::Finished)
        return;
    state_ = ProgressState::Cancelled;
    if (cancelButton_ != nullptr)
        cancelButton_->Disable();
    if (managedButton_ != nullptr)
        managedButton_->Disable();
    stopTime_ = NowSeconds();
}

void OrgProgressDlg::OnCancel(wxCommandEvent& event)
{
    // After completion the event is passed on to the dialog's default handling instead of
    // cancelling.
    if (state_ == ProgressState::Finished) {
        event.Skip();
        return;
    }
    Cancel();
}

void OrgProgressDlg::OnClose(wxCloseEvent& event)
{
    // The loader that built the dialog destroys it; the close box only cancels.
    if (state_ == ProgressState::Finished) {
        Hide();
        return;
    }
    (void)event;
    Cancel();
}

std::unique_ptr<OrgLoadProgress> MakeProgressDialog(const wxString& title, const wxString& message,
                                                   int maximum, wxWindow* parent)
{
    // The caller owns the returned dialog through the OrgLoadProgress interface and destroys it
    // when the load ends.
    return std::make_unique<OrgProgressDlg>(title, message, maximum, parent);
}
