/*
 * Finds GTK's default settings object at run time with dlsym, then writes or reads its
 * "gtk-menu-bar-accel" string through GObject's variadic property calls; when any needed function
 * is missing, nothing is set and the read returns false.
 */
#include "platform/GtkKeys.h"

#include <dlfcn.h>

#include <cstring>

// The two GTK and GLib calls are looked up in the running program (the
// toolkit is linked already), so no GTK header is needed here.
namespace {
using SettingsDefault = void* (*)();
using ObjectSet = void (*)(void*, const char*, ...);
using ObjectGet = void (*)(void*, const char*, ...);
using Free = void (*)(void*);

void* Settings()
{
    auto settingsDefault = reinterpret_cast<SettingsDefault>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    return settingsDefault != nullptr ? settingsDefault() : nullptr;
}
} // namespace

void FreeFunctionKeysFromMenuBar()
{
    void* settings = Settings();
    auto set = reinterpret_cast<ObjectSet>(dlsym(RTLD_DEFAULT, "g_object_set"));
    // The trailing null, passed as a pointer, ends g_object_set's name/value list.
    if (settings != nullptr && set != nullptr)
        set(settings, "gtk-menu-bar-accel", "", static_cast<void*>(nullptr));
}

bool ReadMenuBarAccel(char* text, int size)
{
    if (size <= 0)
        return false;
    // Cleared first, so the caller sees an empty string whenever the read fails or the setting is
    // unset.
    text[0] = '\0';
    void* settings = Settings();
    auto get = reinterpret_cast<ObjectGet>(dlsym(RTLD_DEFAULT, "g_object_get"));
    auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    if (settings == nullptr || get == nullptr || release == nullptr)
        return false;
    char* value = nullptr;
    get(settings, "gtk-menu-bar-accel", &value, static_cast<void*>(nullptr));
    if (value != nullptr) {
        // strncpy leaves no terminator when the value fills the buffer: with size 4 and "F10x",
        // "F10" is copied and the next line ends it.
        std::strncpy(text, value, static_cast<size_t>(size) - 1);
        text[size - 1] = '\0';
        // g_object_get hands back its own copy of a string property, which is freed with g_free.
        release(value);
    }
    return true;
}
