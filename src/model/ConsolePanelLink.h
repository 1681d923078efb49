#pragma once
// What the organ model and its controls ask of the console panel: a rebuild of
// the console from the model and a repaint of every console window (after a
// layout switch), the context-menu target with the popup itself, the window
// that parents the controls' dialogs, the "Show manuals" and "Show enclosure
// pedals" options, the enclosure row's place and the console point where the
// current mouse drag began.
// PelmorPanel implements it and installs itself while it exists; model tests
// install a recording double so that they run without a display. Without one
// the calls do nothing.
#include <wx/string.h>

#include <utility>
#include <vector>

class OrgDispControl;
class wxMenu;
class wxWindow;

// The items of a control's context menu: command id and label each, in order.
using OrgMenuItems = std::vector<std::pair<int, wxString>>;

class ConsolePanelLink {
public:
    virtual ~ConsolePanelLink() = default;
    virtual void RebuildConsole(int a, int b) = 0;
    virtual void RefreshAll() = 0;
    // Records the control whose context menu is shown; the menu's commands go
    // to its OnMenuCommand.
    virtual void SetContextControl(OrgDispControl* control) = 0;
    // Pops a menu of `items` up over `window` (the panel when null) at the
    // mouse position.
    virtual void PopupMenu(wxWindow* window, const OrgMenuItems& items) = 0;
    // The same for a menu a console window built itself.
    virtual void PopupMenu(wxWindow* window, wxMenu& menu) = 0;
    // The panel window, parent of the controls' dialogs.
    virtual wxWindow* GetWindow() = 0;
    // The panel's "Show manuals" option.
    virtual bool AreManualsShown() const { return true; }
    // The panel's "Show enclosure pedals" option.
    virtual bool AreEnclosurePedalsShown() const { return true; }
    // Top and width of the row of enclosure pedals; the default width is one
    // pedal cell per enclosure of the loaded organ.
    virtual int GetEnclosureRowTop() const { return 0; }
    virtual int GetEnclosureRowWidth() const;
    // The console point of the last left press (where a drag begins).
    virtual void GetPressPoint(int& x, int& y) const
    {
        x = 0;
        y = 0;
    }
};

// The installed panel, or null. Not owned; reset to null between tests.
ConsolePanelLink* GetConsolePanelLink();
ConsolePanelLink* SetConsolePanelLink(ConsolePanelLink* panel);

// Makes `control` the context-menu target and pops up its menu of `items`
// over `window`; nothing without a panel or without items.
void ShowControlMenu(OrgDispControl* control, wxWindow* window, const OrgMenuItems& items);

// The installed panel's answers, or the defaults without one.
bool ShowEnclosurePedals();
int EnclosureRowTop();
int EnclosureRowWidth();
void GetDragStart(int& x, int& y);
