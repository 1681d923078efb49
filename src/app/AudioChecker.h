#pragma once
// The start-up check of the configured audio output devices: when one of the
// four ports names a device the machine does not have, a small modal dialog
// lists the missing names, re-lists the machine's devices while it is open and
// lets the user continue or go to the audio settings first.
#include <wx/dialog.h>
#include <wx/timer.h>

class wxGauge;
class wxStaticText;

class AudioChecker : public wxDialog {
public:
    enum : int { IdGauge = 101, IdContinue = 102, IdSetup = 103, IdTimer = 104 };
    // Ticks between two re-lists of the devices after the first one.
    static constexpr int RecheckTicks = 20;

    explicit AudioChecker(wxWindow* parent);
    ~AudioChecker() override;

    // Fills the four lines with the configured names missing from the
    // engine's device list, in port order; the rest are emptied.
    void UpdateMissingList();
    // One 100 ms timer tick: pulses the gauge and, when due, re-lists the
    // devices and refreshes the lines while something is still missing.
    void Tick();
    void StartTimer() { timer_.Start(100); }
    void StopTimer() { timer_.Stop(); }

    bool SetupChosen() const { return setup_; }
    int Countdown() const { return countdown_; }
    wxString Line(int i) const;

private:
    void OnTimer(wxTimerEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    bool setup_ = false;
    int countdown_ = 1;
    wxGauge* gauge_ = nullptr;
    wxTimer timer_;
    wxStaticText* lines_[4] = {};

    wxDECLARE_EVENT_TABLE();
    wxDECLARE_CLASS(AudioChecker);
};

// The start-up entry: wxID_OK at once when every configured device is present,
// else the dialog's answer: wxID_SETUP when the user chose "Setup...".
int RunAudioCheck();
