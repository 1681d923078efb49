#pragma once
// The display's key auto-repeat, switched for a test: a held key then comes
// again and again (on) or once (off), as on a desktop set either way.

// Switches the display's auto-repeat on or off while it lives and puts the
// earlier setting back at its end. Suites that use it have a display of
// their own ("...InputGui"): the setting is the display's, for every window.
class KeyRepeat {
public:
    explicit KeyRepeat(bool on);
    ~KeyRepeat();
    KeyRepeat(const KeyRepeat&) = delete;
    KeyRepeat& operator=(const KeyRepeat&) = delete;

    // Whether the display took the setting.
    bool Set() const { return set_; }

private:
    bool set_ = false;
    bool was_ = true;
};
