#pragma once
// The program's splash window: the splash picture with the version painted into
// it. The start-up shows it with a time-out while the engine and the main frame
// are built; the About command shows it modally until a click or a key press.
//
// Closing destroys the window (deferred, as every top-level window), so it is
// always created with new, released only by its own close, and held by callers
// in a wxWeakRef: a time-out can close it while a message box of the start-up
// runs its own event loop.
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>

class wxSplashScreenWindow;

class wxSplashScreenModal : public wxDialog {
public:
    // `splashStyle`: wxSPLASH_CENTRE_ON_PARENT, wxSPLASH_CENTRE_ON_SCREEN,
    // wxSPLASH_TIMEOUT. `pos` and `size` are the picture window's. Shows itself.
    wxSplashScreenModal(const wxBitmap& bitmap, long splashStyle, int milliseconds, wxWindow* parent,
                        wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize,
                        long style = wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    ~wxSplashScreenModal() override;

    // Waits on the program clock until the display time since construction has
    // passed, or until `stopEarly` (asked while waiting, when given) answers
    // true, then hides and closes the window (which destroys it).
    void WaitAndClose(const std::function<bool()>& stopEarly = {});

    wxSplashScreenWindow* GetPictureWindow() const { return window; }

    // A splash closed while it runs modally goes once its loop has returned:
    // the toolkit still has the window to release from the loop.
    int ShowModal() override;

    // The version text ("Ver." translated, then the version) painted centred into
    // a copy of `bitmap`: black, then yellow 2 pixels left of and below it.
    static wxBitmap PaintVersion(const wxBitmap& bitmap);

private:
    void OnNotify(wxTimerEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    wxSplashScreenWindow* window = nullptr;
    long splashStyle = 0;
    int milliseconds = 0;
    wxTimer timer;
    int64_t endTime = 0;
    bool closedWhileModal = false;

    wxDECLARE_EVENT_TABLE();
};

// The start-up's end of the splash: waits out its display time, or until
// `stopEarly` answers true, and closes it, unless its own timer has closed it
// already.
void CloseStartupSplash(wxWeakRef<wxSplashScreenModal>& splash,
                        const std::function<bool()>& stopEarly = {});

// The splash picture, 449 x 361, drawn by the program itself.
wxImage SplashPicture();
