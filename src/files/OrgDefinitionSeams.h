#pragma once
// What the definition parser and writer ask of parts that are built elsewhere:
// the toolbar's status area (the writer's "Saving..." and its progress) and the
// skin panel list's own sections. The owners install themselves; tests install
// recording doubles. Without one installed a call does nothing (nothing is read
// or written for that part).
#include <wx/string.h>

class ExFrameList;
class OrgProgressDlg;
class wxWindow;
struct OrgIniValues;

// The toolbar's status area. GUI thread only.
class OrgToolbarStatus {
public:
    virtual ~OrgToolbarStatus() = default;
    // Shows `text` and starts the progress at 0 %; an empty text ends both.
    virtual void SetStatusText(const wxString& text) = 0;
    virtual void SetProgress(int percent) = 0;
    // How the progress is shown; the save wait uses style 1.
    virtual void SetProgressStyle(int style) { (void)style; }
};

// The skin panel windows as the definition describes them (NPanels, Panel%d,
// NSkin, Skins and each panel's objects).
class OrgPanelListSections {
public:
    virtual ~OrgPanelListSections() = default;
    // Reads the panel list and creates its windows; problems go through
    // `values`' error policy.
    virtual void ReadDefinition(ExFrameList& panels, OrgIniValues& values,
                                OrgProgressDlg* progress) = 0;
    virtual void WriteDefinition(ExFrameList& panels, OrgIniValues& writer) = 0;
    // The user's panel places and shown flags (NPanels in the main section,
    // one section per panel), over the disposition as base or plain.
    virtual void WriteSettings(ExFrameList& panels, OrgIniValues& writer, bool overBase)
    {
        (void)panels;
        (void)writer;
        (void)overBase;
    }
    // The panel marked as shown, -1 when none.
    virtual int IndexOfShownSkin(ExFrameList& panels) = 0;
    // The last panel window that is shown, or null.
    virtual wxWindow* LastShownSkin(ExFrameList& panels) = 0;
};

// The installed toolbar's status text and progress; nothing without one.
void ShowToolbarStatus(const wxString& text);
void ShowToolbarProgress(int percent);

// The installed parts, or null. Not owned; reset to null between tests.
OrgToolbarStatus* GetOrgToolbarStatus();
void SetOrgToolbarStatus(OrgToolbarStatus* toolbar);
OrgPanelListSections* GetOrgPanelListSections();
void SetOrgPanelListSections(OrgPanelListSections* panels);
