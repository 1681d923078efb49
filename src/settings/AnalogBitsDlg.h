#pragma once
// The setup of one analog input built from MIDI bits: the event of each of
// its five bits (typed in or learned from the next incoming message), the bit
// pattern that each of the 32 levels answers to, and the Note On each level
// sends back to the console. The inputs are those of OrgAnalogBits: 0 the
// crescendo, 1 the main volume, 2..7 enclosures 1..6, 8 the fine tune.
//
// The values are loaded once when the dialog is built and reach the engine's
// OrgAnalogBits (and with it the settings store) only on OK, where they act on
// incoming MIDI at once. Cancel and the close box store nothing; learning ends
// whenever the dialog goes. GUI thread only.
#include "midi/MidiLearnSwitch.h"

#include <wx/dialog.h>

#include <array>
#include <cstdint>

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class OrgEvent;
class wxScrolledWindow;
class wxSpinCtrl;
class wxToggleButton;

class AnalogBitsDlg : public wxDialog {
public:
    static constexpr int BitCount = 5;
    static constexpr int LevelCount = 32;

    // Control ids, local to the dialog: bit b or level L is added.
    enum {
        IdEvent = 201,      // + bit
        IdChannel = 206,    // + bit
        IdData = 211,       // + bit
        IdLearn = 216,      // + bit
        IdOutChannel = 382, // + level
        IdOutData = 415,    // + level
    };

    // The items of an event choice and of an output channel choice.
    enum { EventNothing, EventNote, EventController };
    enum { OutNone, OutDefault, OutFirstChannel };

    AnalogBitsDlg(wxWindow* parent, const wxString& caption, int input);
    // Clears the learn switch (and the receiver while it is this dialog).
    ~AnalogBitsDlg() override;

    // Shows a bit event in the row of `bit`: the kind when it is a note or a
    // controller (else the choice keeps its item), channel and data always.
    void SetBitRow(int bit, int event);

    int Input() const { return inputIndex; }
    // The bit row being learned; -1 when none.
    int LearnRow() const { return learnRow; }
    wxCheckBox* BitBox(int level, int bit) const
    {
        return bitBox[static_cast<size_t>(level)][static_cast<size_t>(bit)];
    }
    wxScrolledWindow* LevelPanel() const { return levelPanel; }

    // What OK stores, from the controls' values.
    // A bit event: 0 for "(nothing)", else the Note On or controller status of
    // the channel (1..16) over the data byte.
    static int BitEvent(int eventItem, int channel, int data);
    // An output command: 0 for "---", the default feedback channel (17) or
    // channel 1..16 in the high byte over the note.
    static int OutCommand(int channelItem, int data);
    // The output channel item that shows a stored command.
    static int OutChannelItem(int command);
    // The order from the patterns the level rows show: each pattern goes to
    // the lowest level showing it; patterns no row shows get no level (255).
    static std::array<uint8_t, LevelCount> OrderFromRows(const std::array<int, LevelCount>& rows);

private:
    void OnOK(wxCommandEvent& event);
    void OnMidiLearn(OrgEvent& event);
    void OnLearnToggle(wxCommandEvent& event);
    void EndLearning();

    const int inputIndex;
    int learnRow = -1;
    std::array<wxChoice*, BitCount> eventChoice{};
    std::array<wxChoice*, LevelCount> outChannelChoice{};
    std::array<wxSpinCtrl*, BitCount> channelSpin{};
    std::array<wxSpinCtrl*, BitCount> dataSpin{};
    std::array<wxSpinCtrl*, LevelCount> outDataSpin{};
    std::array<wxToggleButton*, BitCount> learnToggle{};
    wxScrolledWindow* levelPanel = nullptr;
    std::array<std::array<wxCheckBox*, BitCount>, LevelCount> bitBox{};

    MidiLearnSwitch learning;

    wxDECLARE_EVENT_TABLE();
};
