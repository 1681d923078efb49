#pragma once
// What the definition parser and writer ask of the toolbar, which is built
// elsewhere: its status area (the writer's "Saving..." and its progress). The
// toolbar installs itself; tests install recording doubles. Without one
// installed a call does nothing.
#include <wx/string.h>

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

// The installed toolbar's status text and progress; nothing without one.
void ShowToolbarStatus(const wxString& text);
void ShowToolbarProgress(int percent);

// The installed toolbar, or null. Not owned; reset to null between tests.
OrgToolbarStatus* GetOrgToolbarStatus();
void SetOrgToolbarStatus(OrgToolbarStatus* toolbar);
