#pragma once
// A window manager on the test's display, as every desktop has one. Under one,
// the toolkit shows a top-level window only once the manager has said how wide
// its frame is, and lays the window out in steps the bare display never
// shows; a window may complain there alone. Use it only in suites with a
// display of their own (names ending in "InputGui" or "OwnDisplayGui"): it
// takes over the whole screen.
#include "support/ChildProcess.h"

#include <memory>
#include <string>

class TestWindowManager {
public:
    // Starts the manager on $DISPLAY and waits until it manages the screen.
    TestWindowManager();
    // Ends the manager; the windows stay, unframed.
    ~TestWindowManager();
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    // Whether the manager runs and has taken the screen.
    bool Managing() const { return managing_; }
    // What the manager said, for a failure's message.
    std::string Output();

private:
    std::unique_ptr<ChildProcess> manager_;
    bool managing_ = false;
};
