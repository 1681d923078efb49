#include "platform/GtkDialogs.h"

#include <dlfcn.h>

// The GTK, GObject and GLib calls are looked up in the running program (the
// toolkit is linked already), so no GTK header is needed here.
namespace {
using GetType = unsigned long (*)();
using IsA = int (*)(void*, unsigned long);
using Respond = void (*)(void*, int);
using Visible = int (*)(void*);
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

int CancelNativeDialogs()
{
    const auto toplevels = Find<Toplevels>("gtk_window_list_toplevels");
    const auto freeList = Find<FreeList>("g_list_free");
    const auto visible = Find<Visible>("gtk_widget_get_visible");
    const auto respond = Find<Respond>("gtk_dialog_response");
    if (toplevels == nullptr || freeList == nullptr || visible == nullptr || respond == nullptr)
        return 0;
    int answered = 0;
    List* windows = toplevels();
    for (List* at = windows; at != nullptr; at = at->next)
        if (IsNativeDialog(at->data) && visible(at->data) != 0) {
            respond(at->data, ResponseCancel);
            ++answered;
        }
    freeList(windows);
    return answered;
}
