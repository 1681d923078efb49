#pragma once
// The Setzer: the numbered memory of combinations. OrgSetzer is the small
// control on the toolbar that holds the current Setzer number, shows it in
// three digit fields, and carries out every Setzer command (steps, digit
// entry, blocks, direct setting, main registration, general clear, fix
// generals and pistons by index). After every change of the number it
// recalls that combination of the loaded organ, shows the number on its
// fields and in the Setzer window, and sends it to MIDI (a controller pair,
// up to 18 lamps) and to the LCD.
//
// Three numberings, by the SetzerType setting: 0 "Linear 000-511", 1 "x8
// Blocks A1-H8" (1 is A1, 9 is B1, 64 is H8; 0 apart), 2 "x10 Blocks
// 000-499". A stored value outside 0..2 counts as 0.
#include <wx/colour.h>
#include <wx/control.h>
#include <wx/timer.h>

#include <cstdint>

class SetzerField;

class OrgSetzer : public wxControl {
public:
    static constexpr int TickMs = 600;
    static constexpr int DoublePressMs = 300;
    static constexpr int LampCount = 18;

    explicit OrgSetzer(wxWindow* parent);
    ~OrgSetzer() override;
    OrgSetzer(const OrgSetzer&) = delete;
    OrgSetzer& operator=(const OrgSetzer&) = delete;

    // One Setzer command with its value (the MIDI event's, else 0).
    void DoCommand(int command, int value);
    // Sets the number; with displayOnly nothing is recalled, it is only
    // shown and sent.
    void SetNumber(int number, bool displayOnly);
    // Shows the current state on the fields, the window, the controller
    // pair and the lamps.
    void UpdateDisplay();
    // Opens the Setzer window (replacing an open one) and fills its cells.
    void OpenFrame();

    // Every 600 ms while an entry, a hold or the blink of a finished entry runs.
    void OnTimer(wxTimerEvent& event);
    // On the control or a field: centres the open window, else asks the
    // main frame (OrgCmd::SetzerPanel) to open it.
    void OnDoubleClick(wxMouseEvent& event);

    int GetNumber() const { return number_; }
    // The numbering in force: 0, 1 or 2.
    static int Mode();
    bool IsEntryInProgress() const { return entryDigits_ > 0; }
    bool IsTimerRunning() const { return timer_.IsRunning(); }
    // Which of the lamp outputs 0..17 were last switched on (bit i lamp i).
    uint32_t GetLampMarks() const { return lampMarks_; }
    int GetRememberedBlock() const { return block_; }
    wxString GetFieldLabel(int field) const;
    wxColour GetFieldColour(int field) const;

private:
    // The steps every change of the number ends in.
    void ApplyNumber(int number, bool recall);
    void EnterDigit(int digit);
    void DeleteDigit();
    void PressDigit(int command);
    void ReleaseDigit(int digit);
    void ShowDigits(int value);
    void ShowBlockNumber(int number);
    void SetLamp(int lamp);
    void SendNumberToMidi();
    void ShowField(int field, const wxColour& colour, const wxString& label, const wxString& cell);

    int number_ = 0;
    SetzerField* fields_[3] = {};
    int entryValue_ = 0;
    int entryDigits_ = 0; // 0..2; an entry runs while it is above 0
    bool recalling_ = false;
    int block_ = 0;       // (n - 1) / 8 of the last non-zero number
    int64_t lastDigitTime_ = 0;
    int lastDigitCommand_ = 0;
    uint32_t lampMarks_ = 0;
    wxTimer timer_;
    int blinkCountdown_ = 0;
    int holdCountdown_ = 0;

    wxDECLARE_CLASS(OrgSetzer);
    wxDECLARE_EVENT_TABLE();
};

// The one Setzer control, or null.
OrgSetzer* GetSetzer();
// OrgSetzer::SetNumber on the Setzer control; nothing without one.
void SetSetzerNumber(int number, bool displayOnly);
