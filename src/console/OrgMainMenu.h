#pragma once
// The program's eight menus with every command item. The main frame builds the
// menu-bar form once and keeps the object, so that loads, the editor and the
// commands can rebuild the submenus fed by data (recent files, dispositions,
// tuning systems, panels and skins, layouts). A skin panel window builds the
// popup form for one right click and deletes it afterwards.
//
// Items only carry command ids; the main frame binds them and decides which
// are enabled or checked. Each numbered list stops at the end of its id block,
// and texts taken from data show their ampersands as typed.
#include <wx/string.h>

#include <functional>
#include <vector>

class wxMenu;
class wxMenuBar;

class OrgMainMenu {
public:
    // Builds nothing; Build does.
    OrgMainMenu() = default;
    explicit OrgMainMenu(bool popup) { Build(popup); }
    ~OrgMainMenu() { DeleteMenus(); }
    OrgMainMenu(const OrgMainMenu&) = delete;
    OrgMainMenu& operator=(const OrgMainMenu&) = delete;

    // Creates every menu with its items and fills the data-fed submenus. The
    // menu-bar form (popup false) makes a wxMenuBar; the popup form one wxMenu
    // holding the eight menus as submenus and "Program &exit" at its end.
    // A form built before is deleted first.
    void Build(bool popup);
    // Deletes the popup menu, and the menu bar unless a window took it.
    void DeleteMenus();

    wxMenuBar* GetMenuBar() const { return bar_; }
    wxMenu* GetPopupMenu() const { return popup_; }
    // Hands the menu bar to a frame (wxFrame::SetMenuBar), which owns it from
    // then on; the object keeps using it for the updates.
    wxMenuBar* TakeMenuBar();

    // The data-fed submenus.
    void UpdateRecentFiles();
    // Fills "&Tuning systems" once (nothing is removed first) from the tuning
    // list in force; "Equal" alone without one.
    void UpdateTuningMenu();
    // "&Skins" and "&Panels" from the loaded organ's panel windows.
    void UpdatePanelMenus();
    // "&Instruments" from the dispositions list of the settings.
    void UpdateInstrumentsMenu();
    // "&Layouts" from the loaded organ's layouts (empty with one).
    void UpdateLayoutsMenu();

    wxMenu* GetInstrumentsMenu() const { return instruments_; }
    wxMenu* GetRecentMenu() const { return recent_; }
    wxMenu* GetTuningMenu() const { return tunings_; }
    wxMenu* GetSkinsMenu() const { return skins_; }
    wxMenu* GetPanelsMenu() const { return panels_; }
    wxMenu* GetLayoutsMenu() const { return layouts_; }

private:
    void FillProgramMenu();
    void FillFunctionsMenu();
    void FillSmallMenus();

    wxMenu* program_ = nullptr;
    wxMenu* functions_ = nullptr;
    wxMenu* instruments_ = nullptr;
    wxMenu* audio_ = nullptr;
    wxMenu* settings_ = nullptr;
    wxMenu* extras_ = nullptr;
    wxMenu* view_ = nullptr;
    wxMenu* about_ = nullptr;
    wxMenu* recent_ = nullptr;
    wxMenu* tunings_ = nullptr;
    wxMenu* skins_ = nullptr;
    wxMenu* panels_ = nullptr;
    wxMenu* layouts_ = nullptr;
    wxMenuBar* bar_ = nullptr;
    wxMenu* popup_ = nullptr;
    bool popupForm_ = false;
    bool ownsBar_ = false;
};

// Appends "Original size" (OrgCmd::ZoomOriginal) and "Fit to screen" (OrgCmd::ZoomFit).
void AppendZoomItems(wxMenu* menu);
// A new menu with only the two zoom items; the caller deletes it.
wxMenu* CreateZoomMenu();

// The label prefix of numbered entry `index` (0-based): "&1. " .. "&9. ",
// "1&0. ", then nothing.
wxString MenuNumberPrefix(int index);
// A text from data as a menu label: every '&' doubled, so none becomes a
// mnemonic.
wxString MenuDataText(const wxString& text);
