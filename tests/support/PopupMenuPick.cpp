#include "support/PopupMenuPick.h"

#include <wx/app.h>
#include <wx/menu.h>

#include <dlfcn.h>

struct PopupMenuPick::State {
    wxString label;
    std::function<void()> then;
    wxMenu* menu = nullptr; // the open menu, null once it closed
    bool opened = false;
    bool picked = false;
    std::vector<wxString> labels;
};

namespace {

// The two calls of GTK's menu shell this needs, taken from the toolkit the
// program runs on (its development headers are not needed for two calls).
using ActivateItem = void (*)(void* shell, void* item, int forceDeactivate);
using Cancel = void (*)(void* shell);

template <class F> F Gtk(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Runs once the menu's own loop handles the program's queued calls again,
// that is once the menu is up: activates the entry through the menu shell,
// which pops the menu down first, as a click on the entry does.
void Choose(const std::shared_ptr<PopupMenuPick::State>& state)
{
    wxMenu* menu = state->menu;
    if (menu == nullptr || menu->m_menu == nullptr)
        return;
    const auto activate = Gtk<ActivateItem>("gtk_menu_shell_activate_item");
    const auto cancel = Gtk<Cancel>("gtk_menu_shell_cancel");
    if (activate == nullptr || cancel == nullptr)
        return;
    void* entry = nullptr;
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetItemLabel() == state->label)
            entry = item->GetMenuItem();
    if (entry == nullptr) {
        cancel(menu->m_menu);
        return;
    }
    state->picked = true;
    if (state->then)
        state->then();
    activate(menu->m_menu, entry, 1);
}

} // namespace

PopupMenuPick::PopupMenuPick(const wxString& label, std::function<void()> then)
    : state_(std::make_shared<State>())
{
    state_->label = label;
    state_->then = std::move(then);
    wxEvtHandler::AddFilter(this);
}

PopupMenuPick::~PopupMenuPick()
{
    wxEvtHandler::RemoveFilter(this);
    state_->menu = nullptr;
}

int PopupMenuPick::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN && !state_->opened) {
        auto& open = static_cast<wxMenuEvent&>(event);
        if (wxMenu* menu = open.GetMenu()) {
            state_->opened = true;
            state_->menu = menu;
            for (const wxMenuItem* item : menu->GetMenuItems())
                state_->labels.push_back(item->GetItemLabel());
            std::shared_ptr<State> state = state_;
            wxTheApp->CallAfter([state] { Choose(state); });
        }
    } else if (type == wxEVT_MENU_CLOSE &&
               static_cast<wxMenuEvent&>(event).GetMenu() == state_->menu) {
        state_->menu = nullptr;
    }
    return Event_Skip;
}

bool PopupMenuPick::Opened() const
{
    return state_->opened;
}

bool PopupMenuPick::Picked() const
{
    return state_->picked;
}

std::vector<wxString> PopupMenuPick::Labels() const
{
    return state_->labels;
}
