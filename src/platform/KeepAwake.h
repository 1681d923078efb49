#pragma once
// Keeps the display and the machine awake while the program runs: an organ is
// played without touching the mouse, and neither the screen saver nor suspend
// may cut the sound. On Linux this asks over D-Bus: the desktop's screen saver
// (org.freedesktop.ScreenSaver on the session bus) and logind (an "idle:sleep"
// inhibitor on the system bus). Where a bus or a service is missing, or the
// program was built without GIO, it asks nothing and the program runs as usual.
#include <memory>
#include <string>

class KeepAwake {
public:
    // Uses the buses of this session; neither is started when it is not there.
    explicit KeepAwake(const std::string& reason);
    // Uses the buses at the given D-Bus addresses; an empty address is skipped.
    KeepAwake(const std::string& reason, const std::string& sessionAddress, const std::string& systemAddress);
    // Gives both requests back.
    ~KeepAwake();
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Whether the screen saver granted the request.
    bool DisplayHeld() const;
    // Whether logind granted the inhibitor.
    bool SystemHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
