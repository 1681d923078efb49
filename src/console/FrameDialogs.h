#pragma once
// The windows the main frame's menu commands open, one operation per window.
// Each modal operation builds its dialog with `parent` as parent, runs it and
// destroys it before it returns; the dialog applies or discards its own
// values. The frame acts only on what the operation answers: the id of the
// closing button (wxID_OK, wxID_CANCEL, ...), or the one fact named below.
//
// The default implementation opens the real windows where they are built; a
// window that is not built yet answers wxID_CANCEL (false) and shows nothing.
// The application's windows come with the application's implementation, which
// start-up installs as the default. Tests install a double; ResetGlobalState()
// puts the default back.
#include <functional>

class wxWindow;

class FrameDialogs {
public:
    virtual ~FrameDialogs() = default;

    // "&Properties..." (6019): the disposition's properties.
    virtual int ShowProperties(wxWindow* parent);
    // "Setzer setti&ngs..." (6033).
    virtual int ShowSetzerSettings(wxWindow* parent);
    // "Cresc &settings..." (6070). Answers the dialog's changed mark: true
    // once the user edited a crescendo step.
    virtual bool ShowCrescSettings(wxWindow* parent);
    // "&Balances..." (6080).
    virtual int ShowBalances(wxWindow* parent);
    // "&Intonation..." (6081). `onOk` runs when the dialog closed with OK,
    // before it is destroyed (its destructor keeps or restores the values).
    virtual int ShowIntonation(wxWindow* parent, const std::function<void()>& onOk);
    // "&Modify..." (7285): the dispositions list. True when closed with OK.
    virtual bool ShowDispositionsSettings(wxWindow* parent);
    // "&MIDI..." (7286).
    virtual int ShowMidiSettings(wxWindow* parent);
    // "&Audio..." (7287): both pages, or only the outputs page.
    virtual int ShowAudioSettings(wxWindow* parent, bool outputsOnly);
    // "&Reverb..." (7288).
    virtual int ShowReverbSettings(wxWindow* parent);
    // "&Preferences..." (7289).
    virtual int ShowPreferences(wxWindow* parent);
    // "&Stops..." (7290).
    virtual int ShowStopSettings(wxWindow* parent);
    // "Fine&tune..." (7292).
    virtual int ShowTuneSettings(wxWindow* parent);
    // "Wave dump" (7299): asks for a WAV file and lists it in its own window.
    virtual void ShowWaveDump();
};

// The implementation in force; never null.
FrameDialogs& GetFrameDialogs();
// Installs `dialogs` (not owned); nullptr restores the default.
void SetFrameDialogs(FrameDialogs* dialogs);
// Makes `dialogs` (not owned) the default, kept across ResetGlobalState();
// nullptr makes it the plain one above, which opens only the console's windows.
void SetDefaultFrameDialogs(FrameDialogs* dialogs);
