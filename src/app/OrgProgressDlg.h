#pragma once
// The loading progress dialog: a gauge with the current step, elapsed,
// estimated and remaining time and the memory in use, with a Cancel button,
// and the managed-load panel: one row per division and stop with a check box,
// the named load sets, and the wait in which the organist chooses what loads.
// The loaders drive it through OrgLoadProgress; test doubles derive from it
// with the protected constructor, which makes no window.
#include "files/OrgLoadProgress.h"
#include "files/OrgLoadSets.h"
#include "platform/MemoryStatus.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class OrgFile;
class wxButton;
class wxChoice;
class wxGauge;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;
class wxWindowDisabler;

class OrgProgressDlg : public wxDialog, public OrgLoadProgress {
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
        // Three ranges of MaxRows ids for the stop list's rows.
        IdFirstRowCheck = 6016,
        IdFirstRowPanel = 6472,
        IdFirstRowSize = 6928,
    };
    // Divisions 0..6, the first 64 stops of each, 192 pipes a stop: the
    // limits of the load-set bits and of the reference bits.
    static constexpr int MaxDivisions = 7;
    static constexpr int MaxStops = 64;
    static constexpr int MaxPipes = 192;
    static constexpr int MaxRows = 456;
    static constexpr int RowScrollStep = 20;
    static constexpr int Width = 400;
    static constexpr int StopListHeight = 200;
    static constexpr int EstimateDelay = 3;

    OrgProgressDlg(const wxString& title, const wxString& message, int maximum, wxWindow* parent);
    ~OrgProgressDlg() override;

    // Sets the gauge and the message (an empty message keeps the line);
    // false once the user has cancelled. At the maximum it finishes and hides.
    bool UpdateProgress(int value, const wxString& message) override;
    // For phases without a known amount.
    bool PulseProgress(const wxString& message) override;
    // The gauge at done / total; refused arguments change nothing and answer true.
    bool SetProgress(int done, int total, const wxString& message);
    bool Show(bool show = true) override;

    // Managed load. Until the managed panel exists these answer as a load
    // without managed mode: no wait, every pipe and stop loaded.
    // Builds the stop list for theOrgan, collects its pipe references, fills
    // the load-set choice and, when `managed` or the "Start load in managed
    // mode" box asks for it, runs the managed wait at once.
    void CreateManagedPanel(bool managed) override;
    // False at once unless managed mode was asked for; otherwise holds the
    // loader until "&Load" or Cancel and answers true (the loader starts over).
    bool WaitForManagedLoad() override;
    // Moves the coloured load mark to the loader's position.
    void MarkLoadPosition(int division, int stop, int pipe) override;
    // Whether the pipe loads: a pipe some reference borrows always does,
    // others follow their stop's box. Pipe -1 asks for the stop's box.
    bool MustLoadPipe(int division, int stop, int pipe) override;

    // The wait's three parts, also for tests that click inside the wait.
    void BeginManagedWait();
    // One pass: waits up to about 10 ms for events and runs them, pulses
    // every 50 ms, measures one stop. False once the wait is over.
    bool ManagedWaitPass();
    void EndManagedWait();
    // One step of the size estimate: one stop's files, then the checked sum.
    void MeasureNextStop();
    bool IsManagedMode() const { return managedMode_; }

    // The check marks as load-set bits, and back (headers follow their stops).
    void CollectCheckedStops(OrgLoadSetBits& bits) const;
    void ApplyLoadSet(const OrgLoadSetBits& bits);

    // The stop list as built: rows, the header row of a division (-1 none),
    // a row's check box, panel and size text (null outside).
    int GetRowCount() const { return rowCount_; }
    int GetHeaderRow(int division) const;
    wxCheckBox* GetRowCheck(int row) const;
    wxPanel* GetRowPanel(int row) const;
    wxStaticText* GetRowSize(int row) const;
    // The row colours of the load mark.
    static const wxColour& PassedColour();
    static const wxColour& CurrentColour();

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
    void OnManagedButton(wxCommandEvent& event);
    void OnStopCheck(wxCommandEvent& event);
    void OnLoadSetChoice(wxCommandEvent& event);
    void OnNewLoadSet(wxCommandEvent& event);
    void OnDeleteLoadSet(wxCommandEvent& event);

    void AddPanelRow(int& row, bool header, const wxString& label);
    void CollectPipeRefs(int division, int stop);
    int StopCount(int division) const;
    // The division a row belongs to (the last header not after it).
    int DivisionOfRow(int row) const;
    void SetHeaderState(int division, wxCheckBoxState state);
    void SetRowColour(int row, const wxColour& colour);
    void ScrollRowIntoView(int row);
    void FillLoadSetChoice();
    void FollowCheckMarks();
    void EnablePanel(bool on);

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
    wxCheckBox* managedCheck_ = nullptr;
    wxStaticText* sizeText_ = nullptr;
    wxScrolledWindow* stopList_ = nullptr;
    wxChoice* setChoice_ = nullptr;
    wxButton* newSet_ = nullptr;
    wxButton* deleteSet_ = nullptr;

    // The managed panel.
    OrgFile* organ_ = nullptr;
    int rowCount_ = 0;
    std::array<int, MaxDivisions> headerRow_{};
    std::array<int, MaxDivisions> stopCount_{};
    std::array<wxCheckBoxState, MaxDivisions> headerState_{};
    int firstDivision_ = 0;
    int lastDivision_ = -1;
    std::vector<wxCheckBox*> checkBoxes_;
    std::vector<wxStaticText*> sizeLabels_;
    std::vector<wxPanel*> rowPanels_;
    std::vector<uint64_t> stopSizes_;
    int scanRow_ = -1;
    uint64_t shownTotal_ = UINT64_MAX; // nothing shown yet
    std::array<std::bitset<MaxStops * MaxPipes>, MaxDivisions> pipeRefBits_;
    bool managedMode_ = false;
    bool inWait_ = false;
    // Set while the program changes check boxes, so that no change it makes
    // is taken for a click.
    bool updating_ = false;
    int markDivision_ = 0;
    int markStop_ = 0;
    int markPipe_ = 0;
    int64_t lastPulseMs_ = 0;
    uint32_t waitStartTime_ = 0;

    wxDECLARE_EVENT_TABLE();
};

// The real dialog, as the loaders' progress factory (SetRealProgressFactory).
std::unique_ptr<OrgLoadProgress> MakeProgressDialog(const wxString& title, const wxString& message,
                                                   int maximum, wxWindow* parent);
