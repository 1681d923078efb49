#pragma once
// "MIDI settings": the sheet where the organist chooses the MIDI inputs (with
// their channel offsets), the MIDI outputs (with the channels each passes),
// the channels of lamp feedback, "PC is active", transposition and LCD, the
// seven-segment drivers, the commands sent around a disposition, and the
// events of the MIDI-assignable functions.
//
// The dialog edits copies: nothing is stored and no device is opened or closed
// while it is open. OK checks the two command texts, stores everything, reopens
// the MIDI inputs and outputs and reloads the engine's routing before the
// dialog closes; Cancel, Escape and the close box discard everything.
#include <wx/propdlg.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxListCtrl;
class wxPanel;
class wxScrolledWindow;
class wxTextCtrl;

class MidiSettingsDlg : public wxPropertySheetDialog {
public:
    static constexpr int FunctionCount = 48;
    static constexpr int ManualCount = 6;
    static constexpr int SetzerOutputCount = 18;
    static constexpr int SevenSegDriverCount = 4;
    static constexpr int ChannelCount = 16;

    // The pages, in the order the sheet shows them.
    enum Page {
        PageInput,
        PageFeedback,
        PageManual,
        PageEnclosure,
        PageCresc,
        PageSetzer,
        PageAnalog,
        PageCount
    };

    // Control ids; ids are the dialog's own.
    enum {
        IdInputList = 100,
        IdActSense = 101,
        IdInputSetup = 102,
        IdFeedbackChannel = 1805,
        IdActiveChannel = 1806,
        IdTransposeChannel = 1807,
        IdLcdChannel = 1808,
        IdOnOpenText = 1809,
        IdOnCloseText = 1810,
        IdSevenSegChannel = 1811, // + driver
        IdSevenSegFirst = 1815,   // + driver
        IdSevenSegSecond = 1819,  // + driver
        IdFunctionList = 1820, // + 2 × the function page's place (manual, enclosure, cresc, setzer)
        IdFunctionButton = 1821, // + 2 × the same
        IdAnalogButton = 1828,   // + analog input 0..8
    };

    // The analog inputs of the "spec.A/D" page: crescendo, volume, enclosures
    // 1..6, fine tune.
    static constexpr int AnalogInputCount = 9;

    // The four function pages, in page order, and the page codes of their functions.
    static constexpr int FunctionPageCount = 4;
    static constexpr int FunctionPageCodes[FunctionPageCount] = {1, 4, 2, 8};

    // The four channel choices of the feedback page.
    enum ChannelSetting { FeedbackChannel, ActiveChannel, TransposeChannel, LcdChannel };

    // The items of a seven-segment half choice.
    static constexpr int HalfCrescendo = 0;
    static constexpr int HalfSetzer = 7;
    // The content byte that shows the Setzer number on the whole driver.
    static constexpr int32_t SevenSegSetzer = 255;

    // One MIDI-assignable function's working copy.
    struct FunctionRow {
        int32_t event = 0;
        int32_t min = 0;
        int32_t max = 127;
        uint8_t down = 0;
    };

    // Builds the dialog, fills the working copies from the settings store and
    // builds the pages; does not show it.
    explicit MidiSettingsDlg(wxWindow* parent);
    ~MidiSettingsDlg() override;

    // The working copies, filled before any page is built; the function pages
    // edit them and OK stores them.
    std::array<FunctionRow, FunctionCount> functions;
    std::array<int32_t, ManualCount> manualAudioPort{};
    std::array<int32_t, ManualCount> manualMidiOut{};
    std::array<int32_t, SetzerOutputCount> setzerFeedback{};

    wxPanel* PagePanel(int page) const { return pages_[static_cast<size_t>(page)]; }

    // "MIDI input" page.
    // Checked items are the enabled devices; the selected one is the device
    // "Setup..." edits.
    wxCheckListBox* InputList() const { return inputList_; }
    wxCheckBox* ActSenseCheck() const { return actSense_; }
    wxButton* SetupButton() const { return setupButton_; }
    // The channel offset kept for input item `i` (0..15).
    int32_t InputOffset(int i) const;

    // "feedback" page. The devices of the MIDI manager's list come first,
    // then each chosen output whose device is away, labelled so; OK keeps
    // such an output, with its channels and in its place among the ports,
    // unless it was unticked.
    int OutputRows() const { return static_cast<int>(outputDeviceCheck_.size()); }
    wxCheckBox* OutputDeviceCheck(int row) const
    {
        return outputDeviceCheck_[static_cast<size_t>(row)];
    }
    wxCheckBox* OutputChannelCheck(int row, int channel) const
    {
        return outputChannelCheck_[static_cast<size_t>(row)][static_cast<size_t>(channel)];
    }
    wxChoice* ChannelChoice(ChannelSetting which) const { return channelChoice_[which]; }
    wxChoice* SevenSegChannelChoice(int driver) const { return sevenSegChannel_[driver]; }
    wxChoice* SevenSegHalfChoice(int driver, bool second) const
    {
        return second ? sevenSegSecond_[driver] : sevenSegFirst_[driver];
    }
    wxTextCtrl* OnOpenText() const { return onOpenText_; }
    wxTextCtrl* OnCloseText() const { return onCloseText_; }

    // The function pages, by place 0..3 (manual, enclosure, cresc, setzer).
    wxListCtrl* FunctionList(int place) const { return functionList_[static_cast<size_t>(place)]; }
    wxButton* FunctionButton(int place) const
    {
        return functionButton_[static_cast<size_t>(place)];
    }
    // The function listed at row `row` of the page with code `pageCode`; -1 none.
    static int FunctionAtPageRow(int pageCode, int row);
    // A feedback word as the lists show it: " - - -" for none, else "01/036".
    static wxString FeedbackText(int32_t feedback);

    // "spec.A/D" page: the button of analog input 0..8.
    wxButton* AnalogButton(int input) const { return analogButtons[static_cast<size_t>(input)]; }

    // The control last given the keyboard focus by the dialog (a refused
    // command text); null before.
    wxWindow* FocusRequest() const { return focusRequest_; }

    // A seven-segment driver's content byte from its two half choices, and the
    // half choices that show a content byte.
    static int32_t SevenSegType(int first, int second);
    static std::pair<int, int> SevenSegHalves(int32_t type);

private:
    void CreateInputPage(wxPanel* page);
    void CreateFeedbackPage(wxPanel* page);
    wxScrolledWindow* CreateOutputGrid(wxPanel* page);
    // Sizes the output grid for all its rows and channel boxes, or as much of
    // them as the display leaves room for, the rest scrolled to.
    void FitOutputGrid();
    void CreateFunctionPage(wxPanel* page, int place);
    void CreateAnalogPage(wxWindow* page);
    // Writes the cells after the name of one row from the working copies.
    void FillFunctionRow(int place, int row);
    // "&Properties..." of a function page, or a row activated: the MIDI event
    // dialog for the selected row's function.
    void OnFunctionProperties(int place);
    void LoadSevenSegSettings();
    void SaveSevenSegSettings();
    void SaveOutputPorts();
    // The channels checked in output row `row`, bit c for channel c + 1.
    int32_t OutputRowMask(size_t row) const;
    void ApplyManualKeyRanges();

    void OnInputSelected(wxCommandEvent& event);
    void OnInputSetup(wxCommandEvent& event);
    void OnOutputDeviceCheck(int row);
    void OnSevenSegChoice(int driver, bool second);
    void OnOK(wxCommandEvent& event);
    // A button of the "spec.A/D" page: the analog bits dialog of its input,
    // which stores its own values on OK (so Cancel here keeps them).
    void OnAnalogSetup(wxCommandEvent& event);

    // Checks a command text without sending it; on a fault shows why, puts the
    // focus on the field and answers false.
    bool CheckCommandText(wxTextCtrl* field);
    void RequestFocus(wxWindow* window);

    std::array<wxPanel*, PageCount> pages_{};

    wxCheckListBox* inputList_ = nullptr;
    wxCheckBox* actSense_ = nullptr;
    wxButton* setupButton_ = nullptr;
    // One per input item: the channel offset 0..15; whether the device is
    // enabled is the item's check box.
    std::vector<int32_t> inputOffset_;

    // An output port: a device's stored name with its channels, and whether
    // it is chosen.
    struct OutputPort {
        wxString name;
        int32_t mask = 0xFFFF;
        bool chosen = false;
    };
    // The ports as stored when the dialog opened, in their order.
    std::vector<OutputPort> storedOutputs_;
    // Rows below this are devices of the manager's list; the rest are away.
    int presentOutputRows_ = 0;
    // The stored name of each row's device.
    std::vector<wxString> outputRowName_;

    wxScrolledWindow* outputGrid_ = nullptr;
    std::vector<wxCheckBox*> outputDeviceCheck_;
    std::vector<std::array<wxCheckBox*, ChannelCount>> outputChannelCheck_;
    std::array<wxChoice*, 4> channelChoice_{};
    std::array<wxChoice*, SevenSegDriverCount> sevenSegChannel_{};
    std::array<wxChoice*, SevenSegDriverCount> sevenSegFirst_{};
    std::array<wxChoice*, SevenSegDriverCount> sevenSegSecond_{};
    wxTextCtrl* onOpenText_ = nullptr;
    wxTextCtrl* onCloseText_ = nullptr;
    wxWindow* focusRequest_ = nullptr;

    std::array<wxListCtrl*, FunctionPageCount> functionList_{};
    std::array<wxButton*, FunctionPageCount> functionButton_{};

    std::array<wxButton*, AnalogInputCount> analogButtons{};
};
