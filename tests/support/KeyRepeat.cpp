#include "support/KeyRepeat.h"

// Xlib's macros (None, Bool, Status) stay in this file: it is compiled alone.
#include <X11/Xlib.h>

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

} // namespace

KeyRepeat::KeyRepeat(bool on)
{
    set_ = SwitchRepeat(on, &was_);
}

KeyRepeat::~KeyRepeat()
{
    SwitchRepeat(was_, nullptr);
}
