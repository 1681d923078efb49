#include "support/KeyRepeat.h"

// Xlib's macros (None, Bool, Status) stay in this file: it is compiled alone.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

namespace {

// Switches auto-repeat and answers whether the display reports it so.
bool SwitchRepeat(bool on, bool* was)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XKeyboardState state;
    XGetKeyboardControl(display, &state);
    if (was != nullptr)
        *was = state.global_auto_repeat == AutoRepeatModeOn;
    if (on)
        XAutoRepeatOn(display);
    else
        XAutoRepeatOff(display);
    XGetKeyboardControl(display, &state);
    const bool done = (state.global_auto_repeat == AutoRepeatModeOn) == on;
    XCloseDisplay(display);
    return done;
}

// Sets the repeat rate and answers whether the display reports it so; the
// rate before in `wasDelay` and `wasInterval` when they are given.
bool SetRate(unsigned delay, unsigned interval, unsigned* wasDelay, unsigned* wasInterval)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    unsigned d = 0, i = 0;
    bool done = XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &d, &i);
    if (done && wasDelay != nullptr && wasInterval != nullptr) {
        *wasDelay = d;
        *wasInterval = i;
    }
    done = done && XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval) &&
           XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &d, &i) && d == delay && i == interval;
    XCloseDisplay(display);
    return done;
}

} // namespace

KeyRepeat::KeyRepeat(bool on)
{
    set_ = SwitchRepeat(on, &was_);
}

KeyRepeat::KeyRepeat(int delayMs, int intervalMs)
{
    set_ = SwitchRepeat(true, &was_);
    rateSet_ = SetRate(static_cast<unsigned>(delayMs), static_cast<unsigned>(intervalMs),
                       &wasDelay_, &wasInterval_);
    set_ = set_ && rateSet_;
}

KeyRepeat::~KeyRepeat()
{
    if (rateSet_)
        SetRate(wasDelay_, wasInterval_, nullptr, nullptr);
    SwitchRepeat(was_, nullptr);
}

bool KeyThroughDisplayNow(unsigned long keysym, bool down)
{
    // The test extension's library is there wherever the framework simulates
    // input; its header need not be.
    using FakeKey = int (*)(Display*, unsigned, int, unsigned long);
    static void* library = dlopen("libXtst.so.6", RTLD_NOW);
    static const auto fakeKey = library != nullptr
                                    ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent"))
                                    : nullptr;
    if (fakeKey == nullptr)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const bool sent = code != 0 && fakeKey(display, code, down ? True : False, 0) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

unsigned DisplayKeycode(unsigned long keysym)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const unsigned code = XKeysymToKeycode(display, keysym);
    XCloseDisplay(display);
    return code;
}
