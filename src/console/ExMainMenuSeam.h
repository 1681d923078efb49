#pragma once
// The main menu as one popup menu, for a skin panel shown as the main view:
// built by the main menu's owner, which installs itself; tests install a
// double. Without one a right click on a skin panel's empty space shows no menu.
class wxMenu;

class ExMainMenuSeam {
public:
    virtual ~ExMainMenuSeam() = default;
    // The whole main menu as a popup (owned by the caller until DeleteMenus).
    virtual wxMenu* Build(bool popup) = 0;
    virtual void DeleteMenus(wxMenu* menu) = 0;
};

ExMainMenuSeam* GetExMainMenuSeam();
void SetExMainMenuSeam(ExMainMenuSeam* menu);
