#pragma once
// The loading progress dialog: a gauge with the current step, elapsed,
// estimated and remaining time and the memory in use, with a Cancel button.
// The loaders drive it through the virtual members; test doubles derive from
// it with the protected constructor, which makes no window.
#include "platform/MemoryStatus.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class wxGauge;
class wxStaticText;
class wxButton;
class wxWindowDisabler;

class OrgProgressDlg : public wxDialog {
public:
    enum class ProgressState { Cancelled = 0, Continue = 1, Finished = 2 };
    // Control ids.
    enum : int {
        IdMessage = 6000,
        IdGauge = 6001,
        IdElapsed = 6002,
        IdRemaining = 6003,
        IdEstimated = 6004,
        IdVirtualText = 6005,
        IdVirtualGauge = 6006,
        IdPhysicalText = 6007,
        IdPhysicalGauge = 6008,
        IdStopList = 6009,
        IdManagedButton = 6010,
        IdManagedCheck = 6011,
        IdEstimatedSize = 6012,
        IdLoadSetChoice = 6013,
        IdNewLoadSet = 6014,
        IdDeleteLoadSet = 6015,
    };
    static constexpr int Width = 400;
    static constexpr int StopListHeight = 200;
    static constexpr int EstimateDelay = 3;

    OrgProgressDlg(const wxString& title, const wxString& message, int maximum, wxWindow* parent);
    ~OrgProgressDlg() override;

    // Sets the gauge and the message (an empty message keeps the line);
    // false once the user has cancelled. At the maximum it finishes and hides.
    virtual bool UpdateProgress(int value, const wxString& message);
    // For phases without a known amount.
    virtual bool PulseProgress(const wxString& message);
    // The gauge at done / total; refused arguments change nothing and answer true.
    bool SetProgress(int done, int total, const wxString& message);
    bool Show(bool show = true) override;

    // Managed load. Until the managed panel exists these answer as a load
    // without managed mode: no wait, every pipe and stop loaded.
    virtual void CreateManagedPanel(bool managed);
    virtual bool WaitForManagedLoad();
    virtual void MarkLoadPosition(int division, int stop, int pipe);
    virtual bool MustLoadPipe(int division, int stop, int pipe);

    // What Cancel and the close box do: the next progress call answers false.
    // Nothing once the load has finished.
    void Cancel();
    ProgressState GetState() const { return state_; }
    int GetFactor() const { return factor_; }
    int GetMaximum() const { return maximum_; }
    // "h:mm:ss", hours not limited to 24; "Unknown" for the all-ones value.
    static wxString FormatTime(unsigned long seconds);

    // The dialog that is up now (the last one built and not yet destroyed), or null.
    static OrgProgressDlg* Active();
    // Where the memory figures come from; an empty reader restores the system's.
    static void SetMemoryReader(std::function<MemoryStatus()> reader);

protected:
    // No window: for test doubles of the loaders.
    OrgProgressDlg();

private:
    uint32_t NowSeconds() const;
    void SetMessage(const wxString& text);
    void SetTimeText(unsigned long seconds, wxStaticText* label);
    void ShowMemory();
    // Lets pending events run (nothing when a yield already runs) and repaints.
    void YieldAndRepaint();
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    ProgressState state_ = ProgressState::Continue;
    int factor_ = 1;
    int maximum_ = 0;
    uint32_t startTime_ = 0;
    uint32_t stopTime_ = 0;
    uint32_t pausedTime_ = 0;
    uint32_t lastEstimateTime_ = 0;
    uint32_t shownEstimate_ = 0;
    int estimateVotes_ = 0;
    int estimateDelay_ = EstimateDelay;
    std::unique_ptr<wxWindowDisabler> disabler_;
    OrgProgressDlg* previousActive_ = nullptr;

    wxStaticText* message_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxStaticText* elapsed_ = nullptr;
    wxStaticText* estimated_ = nullptr;
    wxStaticText* remaining_ = nullptr;
    wxStaticText* virtualText_ = nullptr;
    wxGauge* virtualGauge_ = nullptr;
    wxStaticText* physicalText_ = nullptr;
    wxGauge* physicalGauge_ = nullptr;
    wxButton* managedButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The loaders create their dialog through this, so that tests can script it.
using OrgProgressFactory = std::function<std::unique_ptr<OrgProgressDlg>(
    const wxString& title, const wxString& message, int maximum, wxWindow* parent)>;
std::unique_ptr<OrgProgressDlg> MakeOrgProgressDlg(const wxString& title, const wxString& message,
                                                   int maximum, wxWindow* parent);
// An empty factory restores the real dialog.
void SetOrgProgressFactory(OrgProgressFactory factory);
