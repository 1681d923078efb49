#pragma once
// What the organ model and its controls ask of the main frame: marking the
// per-organ settings modified (which starts the frame's save timer or saves at
// once), and rebuilding the enclosure meters from the loaded model. The main
// frame (OrgFrame) is the real one and installs itself while it exists; tests of
// the model install a recording double. Without one the calls do nothing.
#include <wx/string.h>

class OrgFrameLink {
public:
    virtual ~OrgFrameLink() = default;
    virtual void SetModified(bool modified, bool saveNow) = 0;
    // Reads theOrgan; with NumberOfEnclosures 0 it only removes the meters.
    virtual void CreateEnclosureMeters() = 0;
    // Sets every enclosure meter to its enclosure's position after the MIDI
    // assignment of an enclosure changed.
    virtual void UpdateEnclosureMeters() {}
    // Sets the organ-wide fine tune in cents, shows it and stores the setting.
    virtual void SetFineTune(int cents) { (void)cents; }
    // Queues a menu command to the frame (OrgCmd::SetzerSetOff after a registration store
    // ends Setzer SET mode); it runs after the caller has returned.
    virtual void PostMenuCommand(int id) { (void)id; }
    // Runs a menu command of the frame now, before the caller goes on (the
    // organ load's OrgCmd::CreatePipes, which writes the .PIPES cache).
    virtual void RunMenuCommand(int id) { (void)id; }
    // Shows `number` on the Setzer control (displayOnly: nothing else is
    // selected); nothing without a Setzer control.
    virtual void SetSetzerNumber(int number, bool displayOnly)
    {
        (void)number;
        (void)displayOnly;
    }
    // Shows skin panel `index` of the organ's panel list as the main view;
    // -1 (or no such panel) shows the main frame.
    virtual void ShowPanel(int index) { (void)index; }
    // Rebuilds the main window's "&Layouts" submenu after a layout was renamed.
    virtual void UpdateLayoutsMenu() {}
    // Shows an error text to the user; callable from any thread, the text is
    // shown later on the GUI thread.
    virtual void PostError(const wxString& text) { (void)text; }
};

// The installed frame, or null. Not owned; reset to null between tests.
OrgFrameLink* GetOrgFrameLink();
OrgFrameLink* SetOrgFrameLink(OrgFrameLink* frame);
