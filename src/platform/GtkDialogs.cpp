#include "platform/GtkDialogs.h"

#include <dlfcn.h>

#include <vector>

// The GTK, GObject and GLib calls are looked up in the running program (the
// toolkit is linked already), so no GTK header is needed here.
namespace {
using GetType = unsigned long (*)();
using IsA = int (*)(void*, unsigned long);
using Respond = void (*)(void*, int);
using Visible = int (*)(void*);
using Child = void* (*)(void*);
using Close = void (*)(void*);
// GLib's doubly linked list, whose layout is part of its stable interface.
struct List {
    void* data;
    List* next;
    List* previous;
};
using Toplevels = List* (*)();
using FreeList = void (*)(List*);

// GTK_RESPONSE_CANCEL
constexpr int ResponseCancel = -6;

template <typename F> F Find(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
} // namespace

bool IsNativeDialog(void* widget)
{
    if (widget == nullptr)
        return false;
    const auto dialogType = Find<GetType>("gtk_dialog_get_type");
    const auto isA = Find<IsA>("g_type_check_instance_is_a");
    return dialogType != nullptr && isA != nullptr && isA(widget, dialogType()) != 0;
}

bool CancelNativeDialog(void* widget)
{
    const auto respond = Find<Respond>("gtk_dialog_response");
    if (respond == nullptr || !IsNativeDialog(widget))
        return false;
    respond(widget, ResponseCancel);
    return true;
}

std::vector<void*> ShownNativeDialogs()
{
    std::vector<void*> shown;
    const auto toplevels = Find<Toplevels>("gtk_window_list_toplevels");
    const auto freeList = Find<FreeList>("g_list_free");
    const auto visible = Find<Visible>("gtk_widget_get_visible");
    if (toplevels == nullptr || freeList == nullptr || visible == nullptr)
        return shown;
    List* windows = toplevels();
    for (List* at = windows; at != nullptr; at = at->next)
        if (IsNativeDialog(at->data) && visible(at->data) != 0)
            shown.push_back(at->data);
    freeList(windows);
    return shown;
}

int CancelNativeDialogs()
{
    int answered = 0;
    for (void* dialog : ShownNativeDialogs())
        answered += CancelNativeDialog(dialog) ? 1 : 0;
    return answered;
}

int CloseNativeMenus()
{
    const auto toplevels = Find<Toplevels>("gtk_window_list_toplevels");
    const auto freeList = Find<FreeList>("g_list_free");
    const auto visible = Find<Visible>("gtk_widget_get_visible");
    const auto child = Find<Child>("gtk_bin_get_child");
    const auto menuType = Find<GetType>("gtk_menu_get_type");
    const auto isA = Find<IsA>("g_type_check_instance_is_a");
    const auto cancel = Find<Close>("gtk_menu_shell_cancel");
    const auto popdown = Find<Close>("gtk_menu_popdown");
    if (toplevels == nullptr || freeList == nullptr || visible == nullptr || child == nullptr ||
        menuType == nullptr || isA == nullptr || cancel == nullptr || popdown == nullptr)
        return 0;
    // Each menu sits in a popup window of its own; a submenu closes with the
    // menu it hangs from, so it may no longer be shown when its turn comes.
    int closed = 0;
    List* windows = toplevels();
    for (List* at = windows; at != nullptr; at = at->next) {
        void* menu = child(at->data);
        if (menu == nullptr || isA(menu, menuType()) == 0 || visible(menu) == 0)
            continue;
        // As Escape would; the menu's "hide" ends the loop of a popup.
        cancel(menu);
        if (visible(menu) != 0)
            popdown(menu);
        ++closed;
    }
    freeList(windows);
    return closed;
}
