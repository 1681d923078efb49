#pragma once
// The display's key auto-repeat, switched for a test: a held key then comes
// again and again (on) or once (off), as on a desktop set either way.

// Switches the display's auto-repeat on or off while it lives and puts the
// earlier setting back at its end. Suites that use it have a display of
// their own ("...InputGui"): the setting is the display's, for every window.
class KeyRepeat {
public:
    explicit KeyRepeat(bool on);
    // On, a held key coming again after `delayMs` and then every
    // `intervalMs`, as a desktop's keyboard settings set it; the earlier
    // rate comes back at the end as well.
    KeyRepeat(int delayMs, int intervalMs);
    ~KeyRepeat();
    KeyRepeat(const KeyRepeat&) = delete;
    KeyRepeat& operator=(const KeyRepeat&) = delete;

    // Whether the display took the setting.
    bool Set() const { return set_; }

private:
    bool set_ = false;
    bool was_ = true;
    // The rate before, when the object set one.
    bool rateSet_ = false;
    unsigned wasDelay_ = 0;
    unsigned wasInterval_ = 0;
};

// Presses (`down`) or lets go of the key of X keysym `keysym` (XK_F1 is
// 0xffbe) through the display at once, and waits only until the display
// has taken it: the program's own events are left alone, so that a test can
// act on the display while the program's thread is kept from them. True
// when the display took it.
bool KeyThroughDisplayNow(unsigned long keysym, bool down);

// The display's hardware keycode of the key of X keysym `keysym`, 0 when
// the display has none or there is no display.
unsigned DisplayKeycode(unsigned long keysym);
