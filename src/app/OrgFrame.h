#pragma once
// The program's one main window. It owns the console panel, the save timer of
// the per-organ user settings and the hand-over of one error text from the
// audio thread; every menu command and program event about the whole organ
// arrives here. Other code reaches it through GetMainFrame() (the organ model
// through GetOrgFrameLink()), null before it is built and after it is gone.
#include "model/OrgFrameLink.h"
#include "console/OrgOldMeter.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgPendingFlag.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdint>
#include <memory>

class OrgFile;
class OrgMainMenu;
class OrgTuneList;
class PelmorPanel;
class OrgEvent;
class wxEventFilter;
class wxMenu;
class wxMenuBar;
class wxModalDialogHook;

class OrgFrame : public wxFrame, public OrgFrameLink {
public:
    static constexpr int SaveDelayMs = 3000;
    static constexpr int UpdatePassMs = 200;

    OrgFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxFULL_REPAINT_ON_RESIZE);
    ~OrgFrame() override;

    // "Pelmora - " and the church name with an organ; else the name and version.
    void UpdateTitle();

    // Closes the organ loaded now, then loads the disposition `path` names
    // (see ResolveOrganPath) under the progress dialog; true when it is loaded.
    // Failures other than a cancel are shown in a "Load error!" box. A file
    // that cannot be read (a FIFO, a device, one too large) is refused before
    // the organ loaded now is closed, and that organ plays on.
    bool LoadOrgan(const wxString& path, bool managed);
    // How the last LoadOrgan ended, in words: empty when it loaded, else
    // why not (refused and by what, cancelled, or the error shown).
    const wxString& GetLoadOutcome() const { return loadOutcome_; }
    // Unloads: pending settings written, MIDI close string sent, sound closed,
    // the model destroyed and the frame the main view again. Also without an
    // organ. False (nothing done) during a load or while the model waits for
    // its save.
    bool CloseOrgan();
    // Puts the loaded organ's file at the top of the recent-files list.
    void AddToRecentFiles();
    // Rebuilds the "Recent files" menu from the settings.
    void UpdateRecentFiles();
    // The menu builder whose bar the frame shows; lives as long as the frame.
    OrgMainMenu& GetMainMenu() { return *mainMenu_; }
    // The folder the registration-set choosers start in: that of the file
    // last chosen in the open chooser or either of them (at first the
    // working folder).
    const wxString& GetLastChosenFolder() const { return lastChosenFolder_; }
    // True from the creation of a new model until its load returns: the
    // organ pointer names a half-built model, which event handlers that run
    // inside the progress dialog's yields must leave alone.
    bool IsLoading() const { return loading_; }
    // Whether an open request would be taken now: no load runs and no modal
    // dialog is up, whose organ the load would pull away.
    bool CanOpenFileNow() const;

    // Writes the loaded organ's user settings now (an open editor saves the
    // disposition instead). A dropped save keeps the mark and tries again.
    void SaveOrganSettings();
    // The save timer: due SaveDelayMs after the last start on the program's
    // clock; the wxTimer only wakes the frame up to look.
    void StartSaveTimer();
    void StopSaveTimer();
    bool IsSaveTimerRunning() const { return saveDueMs_ >= 0; }
    // What the timer's expiry runs: saves when due, else waits on.
    void CheckSaveTimer();

    // OrgFrameLink
    void SetModified(bool modified, bool saveNow) override;
    void CreateEnclosureMeters() override;
    void UpdateEnclosureMeters() override;
    void PostMenuCommand(int id) override;
    void PostMenuCommandWithString(int id, const wxString& text) override;
    void UpdatePanelMenus() override;
    void RunMenuCommand(int id) override;
    void SetSetzerNumber(int number, bool displayOnly) override;
    void ShowPanel(int index) override;
    // Any thread. One text at a time: while one is queued or its box is open,
    // further texts are dropped.
    void PostError(const wxString& text) override;
    void UpdateLayoutsMenu() override;

    // Sets the engine's fine tune, shows it and stores the setting.
    void SetFineTune(int cents) override;

    // The audio settings page's volume control (id OrgCmd::VolumeControl, two level gauges)
    // and polyphony control (id OrgCmd::PolyphonyControl, one), created as children of `parent`
    // and fed from the level events while they live. A control remembered
    // before is forgotten, not destroyed: its window owns it.
    OrgOldMeter* CreateVolumeControl(wxWindow* parent);
    OrgOldMeter* CreatePolyphonyControl(wxWindow* parent);
    void ReleaseVolumeControl();
    void ReleasePolyphonyControl();
    // Shows `value` in the remembered control; applies nothing, and does
    // nothing when no control is remembered.
    void ApplyVolumeControl(int value);
    void ApplyPolyphonyControl(int value);
    OrgOldMeter* GetVolumeControl() const { return volumeControl_; }
    OrgOldMeter* GetPolyphonyControl() const { return polyphonyControl_; }

    PelmorPanel* GetPanel() const { return panel_; }
    wxTimer& GetSaveTimer() { return saveTimer_; }
    wxWindow* GetEnclosureMeter(int index) const;

private:
    // Runs what waited for the end of a load: the menu state, a MIDI drain, a
    // close request.
    void FinishLoading();
    // Whether the organ file `path` names, or the definition a cache found
    // there is read with, cannot be read, found out without reading it; if
    // so, its "Load error!" box has been shown. A missing file counts only
    // with `missingToo`.
    bool RefusedUnreadable(const wxString& path, bool missingToo);
    // Marks the settings modified and starts the save timer anew.
    void MarkModified();
    // The whole update pass, at most every UpdatePassMs from the idle
    // handler: GTK updates menu items only as a menu opens, and an item
    // enabled by a load would otherwise keep a dead accelerator.
    void OnIdle(wxIdleEvent& event);
    // The update pass now: where a load begins or ends or the organ is
    // closed, an accelerator pressed before the next idle pass (which may
    // be skipped, coming too soon after the last) would hit the old state.
    void UpdatePass();
    // Remembers the folder of a file chosen in a chooser.
    void RememberChosenFolder(const wxString& path);

    // Organ load and unload (OrgFrameLoad.cpp).
    void OnOpenFile(wxCommandEvent& event);
    void OnCloseOrgan(wxCommandEvent& event);
    void OnRevert(wxCommandEvent& event);
    void OnDispositionEditor(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    // Closes every other top-level window of the program without a parent
    // (modal boxes aside).
    void CloseOtherWindows();

    // Window events and the frame's own commands.
    void OnSaveTimer(wxTimerEvent& event);
    void OnRealTimeTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnKey(wxKeyEvent& event);
    // The keyboard leaves the window: function keys still held are let go
    // unless it went to a panel window, which hands their releases on to the
    // console as this window does. It comes back: the console's controls take
    // it when no control has it.
    void OnActivate(wxActivateEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnCreatePipes(wxCommandEvent& event);
    void OnSetzerSet(wxCommandEvent& event);
    void OnSetzerSetOff(wxCommandEvent& event);
    void OnPanelMenu(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // After a change of the Setzer SET mode: the menu's check mark follows.
    void ShowSetzerSetState();

    // Menu state (OrgFrameCommandsState.cpp).
    void OnMenuOpen(wxMenuEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);

    // Windows and registration files (OrgFrameCommandsDialogs.cpp).
    void OnProperties(wxCommandEvent& event);
    void OnSetzerSettings(wxCommandEvent& event);
    void OnCrescSettings(wxCommandEvent& event);
    void OnMidiLog(wxCommandEvent& event);
    // Opens the "Couplers" window (command OrgCmd::CouplerSettings).
    void OnCouplerSettings(wxCommandEvent& event);
    void OnBalances(wxCommandEvent& event);
    void OnIntonation(wxCommandEvent& event);
    // The intonation of manual 0's first stop, when the organ has one.
    void OnObjectIntonation(wxCommandEvent& event);
    void OnDispositionsSettings(wxCommandEvent& event);
    void OnMidiSettings(wxCommandEvent& event);
    void OnAudioSettings(wxCommandEvent& event);
    void OnReverbSettings(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnStopSettings(wxCommandEvent& event);
    void OnTuneSettings(wxCommandEvent& event);
    void OnWaveDump(wxCommandEvent& event);
    void OnSaveRegistration(wxCommandEvent& event);
    void OnLoadRegistration(wxCommandEvent& event);
    // Chooses a .drg file and saves the set to it or loads it; a failure is
    // shown with the file's path.
    void RegistrationFileCommand(bool save);

    // Play and view commands (OrgFrameCommands.cpp).
    void OnReload(wxCommandEvent& event);
    void OnToggleAutoSave(wxCommandEvent& event);
    void OnSetzerPanel(wxCommandEvent& event);
    void OnSetzerCommand(wxCommandEvent& event);
    void OnCrescStep(wxCommandEvent& event);
    void OnCrescOut(wxCommandEvent& event);
    void OnTuningSystem(wxCommandEvent& event);
    void OnShortOctave(wxCommandEvent& event);
    void OnViewMode(wxCommandEvent& event);
    void OnViewOption(wxCommandEvent& event);
    void OnLayoutMenu(wxCommandEvent& event);
    void OnPanic(wxCommandEvent& event);
    void OnRecord(wxCommandEvent& event);
    void OnBassDiscantCoupler(wxCommandEvent& event);
    void OnDispositionMenu(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);

    // Program events.
    void OnPostedError(OrgEvent& event);
    void OnMidiInput(OrgEvent& event);
    void OnMidiSetzerSet(OrgEvent& event);
    void OnOpenFileEvent(OrgEvent& event);
    void OnSetTitleEvent(OrgEvent& event);
    void OnFineTuneEvent(OrgEvent& event);
    void OnLevelsEvent(OrgEvent& event);
    void OnSetzerCommandEvent(OrgEvent& event);
    void OnCrescendoEvent(OrgEvent& event);
    void OnVolumeEvent(OrgEvent& event);
    void OnCrescendoSetEvent(OrgEvent& event);
    void OnEnclosureMeter(OrgEvent& event);

    PelmorPanel* panel_ = nullptr;
    // Weak: a dialog destroyed without releasing its controls leaves no
    // dangling pointer for the next level event.
    wxWeakRef<OrgOldMeter> volumeControl_;
    wxWeakRef<OrgOldMeter> polyphonyControl_;
    wxWindow* enclosureMeters_[OrgCmd::EnclosureMeterCount] = {};
    wxTimer saveTimer_;
    // Wakes the frame to take what the audio and MIDI threads handed over in
    // their rings (they post nothing themselves).
    wxTimer realTimeTimer_;
    // When the sound's device check last ran (the organ clock).
    int64_t soundCheckMs_ = 0;
    int64_t saveDueMs_ = -1;
    OrgPendingFlag errorPending_;
    // The tuning systems of "Tunes.ini", read once when the frame is made;
    // theTuneList while this frame lives.
    std::unique_ptr<OrgTuneList> tuneList_;
    std::unique_ptr<OrgMainMenu> mainMenu_;
    wxString lastChosenFolder_;
    std::chrono::steady_clock::time_point lastUpdatePass_{};
    // The model this frame loaded; theOrgan points to it while it is loaded.
    std::unique_ptr<OrgFile> organ_;
    bool loading_ = false;
    wxString loadOutcome_;
    bool closingOthers_ = false; // CloseOtherWindows runs
    bool midiDrainDeferred_ = false;
    bool closeRequested_ = false;
    // Set once a close went through: the frame is only waiting to be deleted.
    bool closing_ = false;
    std::unique_ptr<wxEventFilter> loadingFilter_;
    // Lets the console's held function keys go when a modal dialog begins.
    std::unique_ptr<wxModalDialogHook> modalKeysHook_;

    wxDECLARE_EVENT_TABLE();
};

OrgFrame* GetMainFrame();
