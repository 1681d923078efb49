#pragma once
// "Audio settings": the device and delay of each of the four output ports
// and, on the "Others" page, the sample-loading, rendering and level options.
//
// The dialog writes the settings store only; whoever opened it restarts the
// sound after OK (or, at start-up, opens all ports). Fine tuning, the treble
// filter and the release options are heard at once while it is open and
// settled when it closes: OK keeps them, Cancel puts back what they were.
#include <wx/propdlg.h>
#include <wx/string.h>

#include <vector>

class OrgOldMeter;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;

// What the dialog borrows from the program around it: the main frame's volume
// and polyphony controls (which the frame feeds with the level reports while
// it remembers them) and the program's name and version for a caption.
class AudioSettingsHost {
public:
    virtual ~AudioSettingsHost() = default;
    virtual OrgOldMeter* CreateVolumeControl(wxWindow* parent) = 0;
    virtual OrgOldMeter* CreatePolyphonyControl(wxWindow* parent) = 0;
    // The frame forgets the control; the dialog destroys it with its page.
    virtual void ReleaseVolumeControl() = 0;
    virtual void ReleasePolyphonyControl() = 0;
    virtual wxString NameAndVersion() const = 0;
};

class AudioSettingsDlg : public wxPropertySheetDialog {
public:
    static constexpr int PortCount = 4;
    static constexpr int DefaultDelay = 40;

    enum {
        IdDeviceChoice = 100, // .. 103
        IdDelaySpin = 104,    // .. 107
        IdCompression = 110,
        IdReleaseOption = 115,
        IdMultiThread = 118,
        IdLoopType = 119,
        IdFineTune = 120,
        IdFilterLength = 121,
    };

    // Without `outputsOnly` the "Others" page is built as well. `host` must
    // outlive the dialog.
    AudioSettingsDlg(wxWindow* parent, bool outputsOnly, AudioSettingsHost& host);
    // Settles the options heard while the dialog was open, gives the level
    // controls back and, when a loading option changed and an organ is
    // loaded, offers to reload it.
    ~AudioSettingsDlg() override;

    // Shows the stored delay of the chosen device of `port` (0..3; any other
    // value: all four ports). A port without a device keeps its value.
    void ShowDeviceDelay(int port);

    void OnDeviceChoice(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnReleaseOption(wxCommandEvent& event);
    void OnFineTune(wxSpinEvent& event);
    void OnFilterLength(wxSpinEvent& event);

    wxChoice* deviceChoice[PortCount] = {};
    wxSpinCtrl* delaySpin[PortCount] = {};
    bool reloadNeeded = false;
    // The port whose device choice OK last gave the focus to (a duplicate).
    int focusedPort = -1;

    // The "Others" page; the check boxes stay null without it.
    wxCheckBox* stereoCheck = nullptr;
    wxCheckBox* compressionCheck = nullptr;
    wxCheckBox* releaseLengthCheck = nullptr;
    wxCheckBox* releaseAmpCheck = nullptr;
    wxCheckBox* multiThreadCheck = nullptr;
    wxChoice* loopTypeChoice = nullptr;
    wxSpinCtrl* fineTuneSpin = nullptr;
    wxSpinCtrl* filterLengthSpin = nullptr;
    OrgOldMeter* volumeControl = nullptr;
    OrgOldMeter* polyphonyControl = nullptr;
    // Set again when the dialog closes: the values when the page was built,
    // replaced by those at OK.
    int keptFineTune = 0;
    int keptFilterLength = 1;
    bool initialStereo = false;
    bool initialCompression = false;
    int initialLoopType = 0;

private:
    void BuildOutputsPage(wxWindow* page);
    void BuildOptionsPage(wxWindow* page);
    // Index of the first of two ports that chose the same device, with the
    // second in `later`; -1 when there is none.
    int FindDuplicate(int& later) const;
    // The item of the device choices that a stored name selects: 0 for
    // none, -1 when no item shows it.
    int ItemOf(const wxString& stored) const;

    // The device of each item of the device choices: none for "---", then
    // the listed ones, then (from `listedItems_` on) the stored devices not
    // listed now, each shown marked.
    std::vector<wxString> itemDevice_;
    int listedItems_ = 1;
    // The delay each port showed for its device when it was chosen.
    int shownDelay_[PortCount] = {};

    AudioSettingsHost& host_;

    wxDECLARE_EVENT_TABLE();
};

