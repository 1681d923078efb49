#pragma once
// The program's one main window. It owns the console panel, the save timer of
// the per-organ user settings and the hand-over of one error text from the
// audio thread; every menu command and program event about the whole organ
// arrives here. Other code reaches it through GetMainFrame() (the organ model
// through GetOrgFrameLink()), null before it is built and after it is gone.
#include "app/OrgFrameLink.h"
#include "foundation/OrgPendingFlag.h"

#include <wx/frame.h>
#include <wx/timer.h>

class PelmorPanel;
class wxMenuBar;

class OrgFrame : public wxFrame, public OrgFrameLink {
public:
    static constexpr int SaveDelayMs = 3000;
    static constexpr int EnclosureMeterCount = 6;

    // Menu command ids the frame handles itself.
    enum : int {
        CmdExit = 5006,
        CmdCreatePipes = 6018,
        CmdSetzerSet = 6022,
        CmdSetzerSetOff = 6023,
        CmdSkinLock = 7324,
        CmdShowMainWindow = 7325,
        CmdAbout = 7298,
    };

    OrgFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE | wxFULL_REPAINT_ON_RESIZE);
    ~OrgFrame() override;

    // "Pelmora - " and the church name with an organ; else the name and version.
    void UpdateTitle();

    // OrgFrameLink
    void SetModified(bool modified, bool saveNow) override;
    void CreateEnclosureMeters() override;
    void UpdateEnclosureMeters() override;
    void PostMenuCommand(int id) override;
    void RunMenuCommand(int id) override;
    void SetSetzerNumber(int number, bool displayOnly) override;
    void ShowPanel(int index) override;
    // Any thread. One text at a time: while one is queued or its box is open,
    // further texts are dropped.
    void PostError(const wxString& text) override;

    // Sets the engine's fine tune, shows it and stores the setting.
    void SetFineTune(int cents);

    PelmorPanel* GetPanel() const { return panel_; }
    wxTimer& GetSaveTimer() { return saveTimer_; }
    wxWindow* GetEnclosureMeter(int index) const;

private:
    wxMenuBar* CreateMenuBar();
    // Marks the settings modified and starts the save timer anew.
    void MarkModified();

    void OnSaveTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnCreatePipes(wxCommandEvent& event);
    void OnSetzerSet(wxCommandEvent& event);
    void OnSetzerSetOff(wxCommandEvent& event);
    void OnPanelMenu(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnPostedError(wxCommandEvent& event);
    void OnMidiInput(wxCommandEvent& event);
    void OnMidiSetzerSet(wxCommandEvent& event);
    void OnOpenFileEvent(wxCommandEvent& event);
    void OnSetTitleEvent(wxCommandEvent& event);
    void OnFineTuneEvent(wxCommandEvent& event);
    // After a change of the Setzer SET mode: the menu's check mark follows.
    void ShowSetzerSetState();

    PelmorPanel* panel_ = nullptr;
    wxWindow* enclosureMeters_[EnclosureMeterCount] = {};
    wxTimer saveTimer_;
    OrgPendingFlag errorPending_;

    wxDECLARE_EVENT_TABLE();
};

OrgFrame* GetMainFrame();
