#pragma once
// The windows the main frame's menu commands open, one operation per window.
// Each modal operation builds its dialog with `parent` as parent, runs it and
// destroys it before it returns; the dialog applies or discards its own
// values. The frame acts only on what the operation answers: the id of the
// closing button (wxID_OK, wxID_CANCEL, ...), or the one fact named below.
//
// The default implementation opens the console's own windows (the Setzer and
// crescendo grids); a window of a higher folder answers wxID_CANCEL (false)
// and shows nothing there. The application's implementation, which start-up
// installs as the default, opens every window. Tests install a double; ResetGlobalState()
// puts the default back.
#include <functional>

class wxWindow;

class FrameDialogs {
public:
    virtual ~FrameDialogs() = default;

    // "&Properties..." (OrgCmd::Properties): the disposition's properties.
    virtual int ShowProperties(wxWindow* parent);
    // "Setzer setti&ngs..." (OrgCmd::SetzerSettings).
    virtual int ShowSetzerSettings(wxWindow* parent);
    // "Cresc &settings..." (OrgCmd::CrescSettings). Answers the dialog's changed mark: true
    // once the user edited a crescendo step.
    virtual bool ShowCrescSettings(wxWindow* parent);
    // "&Balances..." (OrgCmd::Balances).
    virtual int ShowBalances(wxWindow* parent);
    // "&Intonation..." (OrgCmd::Intonation). `onOk` runs when the dialog closed with OK,
    // before it is destroyed (its destructor keeps or restores the values).
    virtual int ShowIntonation(wxWindow* parent, const std::function<void()>& onOk);
    // "&Modify..." (OrgCmd::ModifyDispositions): the dispositions list. True when closed with OK.
    virtual bool ShowDispositionsSettings(wxWindow* parent);
    // "&MIDI..." (OrgCmd::MidiSettings).
    virtual int ShowMidiSettings(wxWindow* parent);
    // "&Audio..." (OrgCmd::AudioSettings): both pages, or only the outputs page. After OK
    // with both pages the window restarts the sound before it is destroyed.
    virtual int ShowAudioSettings(wxWindow* parent, bool outputsOnly);
    // "&Reverb..." (OrgCmd::ReverbSettings).
    virtual int ShowReverbSettings(wxWindow* parent);
    // "&Preferences..." (OrgCmd::Preferences).
    virtual int ShowPreferences(wxWindow* parent);
    // "&Stops..." (OrgCmd::StopSettings).
    virtual int ShowStopSettings(wxWindow* parent);
    // "Fine&tune..." (OrgCmd::TuneSettings).
    virtual int ShowTuneSettings(wxWindow* parent);
    // "Wave dump" (OrgCmd::WaveDump): asks for a WAV file and lists it in its own window.
    virtual void ShowWaveDump();
};

// The implementation in force; never null.
FrameDialogs& GetFrameDialogs();
// Installs `dialogs` (not owned); nullptr restores the default.
FrameDialogs* SetFrameDialogs(FrameDialogs* dialogs);
// Makes `dialogs` (not owned) the default, kept across ResetGlobalState();
// nullptr makes it the plain one above, which opens only the console's windows.
void SetDefaultFrameDialogs(FrameDialogs* dialogs);
