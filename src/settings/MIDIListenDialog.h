#pragma once
// The one dialog that binds a console control, a MIDI-assignable function or
// a disposition-list entry to a MIDI event: type, channel and data, and by
// listen kind (MidiListenKind) a manual's output port, key range and
// transposition, a controller's range and direction, a drawstop's switch-off
// rule, the inverted state and the feedback output. The values are typed in
// or learned from the next incoming message ("&Listen"); "E&xplore" learns a
// range from a moving controller or the lowest and highest key played.
//
// The dialog stores nothing: its opener sets the values, shows it modally and
// reads them back only after OK. GUI thread only.
#include "midi/MidiLearnSwitch.h"

#include <wx/dialog.h>

#include <cstdint>

class OrgEvent;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioButton;
class wxSpinCtrl;
class wxToggleButton;

class MIDIListenDialog : public wxDialog {
public:
    // The controls' ids, local to the dialog. Those the handlers do not need
    // have ids too, so that tests can reach every field.
    enum {
        IdEvent = 200,
        IdChannel = 201,
        IdInverted = 202,
        IdListen = 203,
        IdRelease = 204,
        IdOtherData = 205,
        IdSwitchOffData = 206,
        IdSwitchOffListen = 207,
        IdExplore = 208,
        IdFeedback = 209,
        IdFeedbackChannel = 210,
        IdFeedbackData = 211,
        IdData = 212,
        IdOutPort = 213,
        IdRangeLow = 214,
        IdRangeHigh = 215,
        IdDownOrder = 216,
    };

    // `param`: kind 1 the manual's output port 0..3; kind 4 the switch-off
    // data (255: "&release"); kind 5 the index of the button's manual (-1
    // none); other kinds ignore it. The title is used as it stands.
    MIDIListenDialog(wxWindow* parent, const wxString& title, int event, int kind, int param);
    // Clears the learn switch (and the receiver when it is this dialog).
    ~MIDIListenDialog() override;

    // Shows an event word; false when it is refused (a system message, a
    // channel mode controller 120..127, or a type the kind does not offer).
    bool SetEvent(int event);
    // The event word the controls describe; 0 for "(nothing)" or no choice.
    int GetEvent() const;
    void SetRange(int low, int high, bool down);
    // 0, 127 and false where the kind has no range.
    void GetRange(int* low, int* high, bool* down) const;
    void SetInverted(bool inverted);
    bool GetInverted() const;
    // Loads a feedback word ((channel - 1) << 8 | data); without this call the
    // feedback section stays disabled and reads 0.
    void SetFeedback(int feedback);
    int GetFeedback() const;
    // Kind 4 with "other &data:": the data (below 0 plus 140); otherwise 255.
    int GetSwitchOffData() const;
    // Kind 1: the output port; 0 otherwise.
    int GetOutPort() const;

    int GetKind() const { return kind; }

private:
    void OnEventChoice(wxCommandEvent& event);
    void OnListen(wxCommandEvent& event);
    void OnMidiLearn(OrgEvent& event);
    void OnSwitchOffMode(wxCommandEvent& event);
    void OnSwitchOffListen(wxCommandEvent& event);
    void OnFeedbackCheck(wxCommandEvent& event);
    void OnExplore(wxCommandEvent& event);

    // A toggle button pressed in: the others released, learning started.
    void StartLearning(wxToggleButton* pressed);
    // Learning over: the switch cleared, every toggle released, the arrow back.
    void StopLearning();
    bool ShowsNothing() const;
    int TypeCode(int selection) const;

    const int kind;
    const int param;
    int currentEvent = 0;
    bool exploreFirst = false;
    int32_t typeCodes[4] = {};
    int typeCount = 0;

    wxSpinCtrl* outPort = nullptr;
    wxChoice* eventChoice = nullptr;
    wxSpinCtrl* channel = nullptr;
    wxSpinCtrl* data = nullptr;
    wxCheckBox* inverted = nullptr;
    wxToggleButton* listen = nullptr;
    wxRadioButton* release = nullptr;
    wxRadioButton* otherData = nullptr;
    wxSpinCtrl* switchOffData = nullptr;
    wxToggleButton* switchOffListen = nullptr;
    wxToggleButton* explore = nullptr;
    wxCheckBox* feedback = nullptr;
    wxSpinCtrl* feedbackChannel = nullptr;
    wxSpinCtrl* feedbackData = nullptr;
    wxSpinCtrl* rangeLow = nullptr;
    wxSpinCtrl* rangeHigh = nullptr;
    wxCheckBox* downOrder = nullptr;

    MidiLearnSwitch learning;

    wxDECLARE_EVENT_TABLE();
};

// The real dialog behind every control's "&MIDI settings...": shows the
// dialog of the kind with the values' setters and, after OK, reads the kind's
// getters back into the values. The program installs it at start-up.
class MIDIListenRunner;
MIDIListenRunner& RealMIDIListenDialog();
