#pragma once
// Chooses an entry of the next popup menu the program opens, as a user does:
// once the toolkit shows the menu, its own menu shell activates the entry,
// which closes the menu and delivers the entry's command through the menu's
// usual path. A synthetic key would have to reach the menu's grab, which a
// test cannot count on; this needs no key and no timing. Nothing happens
// until a menu opens; a menu without the entry is closed unchosen.
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class PopupMenuPick : public wxEventFilter {
public:
    // `label` is the entry's label as the program gives it, mnemonic
    // included (e.g. "&Intonation..."). `then` runs just before the entry is
    // chosen: what it queues (CallAfter) runs in the next loop, which is the
    // modal loop of a dialog the entry opens.
    explicit PopupMenuPick(const wxString& label, std::function<void()> then = {});
    ~PopupMenuPick() override;
    PopupMenuPick(const PopupMenuPick&) = delete;
    PopupMenuPick& operator=(const PopupMenuPick&) = delete;

    int FilterEvent(wxEvent& event) override;

    // Whether a menu opened, and whether the entry was chosen in it.
    bool Opened() const;
    bool Picked() const;
    // The labels of the menu that opened, in order.
    std::vector<wxString> Labels() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
