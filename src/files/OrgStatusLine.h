#pragma once
// The way long work reports on the toolbar's status line from anywhere:
// savers, loaders and the disposition writer's own thread. On the GUI thread
// a call goes straight to the toolbar; from another thread it is handed to
// the GUI thread (texts and styles in their order, the progress as its latest
// value), since no window may be touched there. Without a toolbar nothing is
// shown.
#include <wx/string.h>

// Shows `text` and starts a run at 0 %; an empty text ends the run.
void ShowToolbarStatus(const wxString& text);
void ShowToolbarProgress(int percent);
// The bar's colours: 0 normal, 1 the wait for a running save, 2 auto-tuning.
void ShowToolbarProgressStyle(int style);

// Hears every report as it is made, on the reporting thread, before it is
// handed on: lets a test watch what a saver reports without a window.
class OrgStatusLineListener {
public:
    virtual ~OrgStatusLineListener() = default;
    virtual void SetStatusText(const wxString& text) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void SetProgressStyle(int style) { (void)style; }
};

// Not owned; null removes it. Reset to null between tests.
void SetStatusLineListener(OrgStatusLineListener* listener);

// Where the GUI thread shows the reports: the toolbar's side, which the GUI
// installs at start-up (not owned; kept across ResetGlobalState()). Without
// one nothing is shown.
void SetStatusLineDisplay(OrgStatusLineListener* display);
