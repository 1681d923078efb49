#pragma once
// Watches the menus that the toolkit opens, for tests that use them as a user
// does.
#include <wx/app.h>
#include <wx/event.h>
#include <wx/eventfilter.h>

#include <functional>
#include <utility>

// Counts the menus that open and close, of the menu bar and popups alike,
// and runs `whenOpen` once inside the next menu that opens: queued, so that
// it runs once the menu is up, also inside the own loop of a popup menu.
class MenuWatch : public wxEventFilter {
public:
    MenuWatch() { wxEvtHandler::AddFilter(this); }
    ~MenuWatch() override { wxEvtHandler::RemoveFilter(this); }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU_OPEN) {
            ++opened;
            if (whenOpen)
                wxTheApp->CallAfter(std::exchange(whenOpen, {}));
        } else if (event.GetEventType() == wxEVT_MENU_CLOSE) {
            ++closed;
        }
        return Event_Skip;
    }

    int opened = 0;
    int closed = 0;
    std::function<void()> whenOpen;
};
