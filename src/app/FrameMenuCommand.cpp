/*
 * Turns a command id into a frame command: through the menu bar's item when the id has one,
 * otherwise as a plain wxEVT_MENU event sent straight to the frame.
 */
#include "app/FrameMenuCommand.h"

#include <wx/frame.h>
#include <wx/menu.h>

bool ChooseMenuItem(wxFrame* frame, int id)
{
    wxMenuBar* bar = frame != nullptr ? frame->GetMenuBar() : nullptr;
    wxMenuItem* item = bar != nullptr ? bar->FindItem(id) : nullptr;
    if (item == nullptr)
        return false;
    // GTK updates menu items only as a menu opens: ask for the state now.
    frame->UpdateWindowUI();
    if (!item->IsEnabled())
        return false;
    // The mark is flipped before dispatch, so the handler reads the new state from the item.
    if (item->IsCheckable())
        item->Check(!item->IsChecked());
    return frame->ProcessCommand(id);
}

bool RunFrameCommand(wxFrame* frame, int id)
{
    if (frame == nullptr)
        return false;
    wxMenuBar* bar = frame->GetMenuBar();
    if (bar != nullptr && bar->FindItem(id) != nullptr)
        return ChooseMenuItem(frame, id);
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    return frame->ProcessWindowEvent(event);
}
