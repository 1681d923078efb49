#pragma once
// "Tuning settings": the MIDI controller that moves the organ's fine tune
// ("Controller", acting at once) and its alternative built from MIDI bits
// ("Special"), and the auto-tuning of hybrid organs: whether it runs after a
// disposition is loaded, the audio input it listens to, the wait, the
// frequency of the digital part at fine tune 0, and how the reference pipe is
// sounded (one note of one stop, or MIDI messages typed as hexadecimal bytes).
// The dialog tests its own inputs: the audio input's measured pitch shows live
// and the typed MIDI messages can be sent at once.
//
// Everything but the controller is stored on OK; Cancel and the close box
// discard it. A running input test ends, and the device closes, with the
// dialog. GUI thread only.
#include "audio/AudioInput.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <vector>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;
class wxTimerEvent;
class wxToggleButton;

class TuneSettingsDlg : public wxDialog {
public:
    // Control ids, local to the dialog.
    enum {
        IdTestTimer = 201,
        IdController = 202,
        IdSpecial = 203,
        IdAudioInput = 204,
        IdInputTest = 205,
        IdAutoTune = 206,
        IdWait = 207,
        IdBaseFrequency = 208,
        IdPlayNote = 209,
        IdStop = 210,
        IdNote = 211,
        IdHexCodes = 212,
        IdStartText = 213,
        IdEndText = 214,
        IdStartTest = 215,
        IdEndTest = 216,
    };

    // The MIDI-assignable function that moves the fine tune.
    static constexpr int FineTuneFunction = 47;
    // The analog input built from MIDI bits that moves it too.
    static constexpr int FineTuneInput = 8;
    static constexpr int FirstNote = 36;
    static constexpr int LastNote = 97;
    // A stop is stored as manual × 100 + its index, so a manual offers at
    // most this many stops.
    static constexpr int StopsPerManual = 100;

    explicit TuneSettingsDlg(wxWindow* parent);
    // Ends a running input test, closing the device.
    ~TuneSettingsDlg() override;

    void StartInputTest();
    void StopInputTest();
    bool TestRunning() const { return testRunning != 0; }
    // The stored stop code (manual × 100 + stop) of each stop choice item.
    const std::vector<int32_t>& StopCodes() const { return stopCodes; }
    // The control last given the keyboard focus by OK (a refused text); null before.
    wxWindow* FocusRequest() const { return focusRequest; }
    // The mark that flips with every measurement shown in this run ('/' or '\').
    static char LastActivityMark();

    // A note choice item: "36. C " .. "97. C#".
    static wxString NoteText(int note);

private:
    void OnTestTimer(wxTimerEvent& event);
    void OnController(wxCommandEvent& event);
    void OnSpecial(wxCommandEvent& event);
    void OnTestToggle(wxCommandEvent& event);
    void OnTestMidiHex(wxCommandEvent& event);
    void OnMode(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    void FillStops();
    void LoadMode();
    // Checks a command text without sending it; on a fault shows why with
    // `prefix`, puts the focus on the text and answers false.
    bool CheckCommandText(wxTextCtrl* text, const wxString& prefix);

    AudioInput audioInput;
    wxTimer testTimer;
    wxButton* controllerButton = nullptr;
    wxButton* specialButton = nullptr;
    wxStaticText* resultText = nullptr;
    wxChoice* audioInputChoice = nullptr;
    wxToggleButton* testToggle = nullptr;
    wxCheckBox* autoTuneCheck = nullptr;
    wxSpinCtrl* waitSpin = nullptr;
    wxSpinCtrlDouble* baseFrequency = nullptr;
    wxTextCtrl* startText = nullptr;
    wxTextCtrl* endText = nullptr;
    wxButton* startTestButton = nullptr;
    wxButton* endTestButton = nullptr;
    wxRadioButton* playNoteRadio = nullptr;
    wxRadioButton* hexCodesRadio = nullptr;
    wxChoice* stopChoice = nullptr;
    wxChoice* noteChoice = nullptr;
    uint8_t testRunning = 0;

    std::vector<int32_t> stopCodes;
    // Whether an organ was loaded when the dialog was built.
    bool organLoaded = false;
    // Whether the user picked a sounding mode (without an organ the stored
    // stop is kept unless the user chose a mode).
    bool modeChosen = false;
    wxWindow* focusRequest = nullptr;

    wxDECLARE_EVENT_TABLE();
};
