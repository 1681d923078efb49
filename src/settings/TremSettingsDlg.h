#pragma once
// "Tremulant settings": one tremulant's period, start and stop length,
// amplitude and pitch modulation, the MIDI controllers that move them and the
// hybrid organ output. Every slider or spin move goes into the tremulant at
// once so that it is heard; the dialog keeps the twenty values it found and
// writes its kept copy back when it is destroyed: OK refreshes the copy from
// the controls (and the controller values as the tremulant holds them), so OK
// keeps and Cancel, Escape or the close box restore. GUI thread only.
#include <wx/dialog.h>

#include <array>
#include <cstdint>

class OrgTremulant;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;

class TremSettingsDlg : public wxDialog {
public:
    enum {
        IdPeriodSlider = 101, // 101..105: period, start, stop, amplitude, pitch
        IdPeriodSpin = 106,   // 106..110, same order
        IdPeriodMidi = 111,
        IdAmpMidi = 112,
        IdTuneMidi = 113,
        IdHybrid = 114,
        IdHybridChannel = 115,
        IdHybridData = 116,
        IdHybridOn = 117,
        IdHybridOff = 118,
    };
    static constexpr int Rows = 5;
    static constexpr int ValueCount = 20;

    TremSettingsDlg(wxWindow* parent, OrgTremulant* tremulant);
    // Writes the kept copy into the tremulant.
    ~TremSettingsDlg() override;

    // The twenty values in definition order (Period .. HOff), the nineteen
    // 16-bit ones sign-extended.
    static std::array<int32_t, ValueCount> ReadValues(const OrgTremulant& tremulant);
    static void WriteValues(OrgTremulant& tremulant, const std::array<int32_t, ValueCount>& values);

private:
    void OnScroll(wxScrollEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnMidiController(wxCommandEvent& event);
    void OnHybridCheck(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    void EnableHybridControls(bool enable);
    // Row 0..4's value written into the tremulant.
    void SetRowValue(int row, int value);

    OrgTremulant* const tremulant;
    std::array<int32_t, ValueCount> kept{};
    wxSlider* sliders[Rows] = {};
    wxSpinCtrl* spins[Rows] = {};
    wxCheckBox* hybrid = nullptr;
    wxChoice* hybridChannel = nullptr;
    wxSpinCtrl* hybridData = nullptr;
    wxSpinCtrl* hybridOn = nullptr;
    wxSpinCtrl* hybridOff = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The real dialog behind a tremulant's "&Intonation...": runs the dialog
// modally; its destructor keeps or restores the values. The program installs
// it at start-up.
class TremSettingsRunner;
TremSettingsRunner& RealTremSettingsDialog();
