#pragma once
// What the user sees while the engine keeps the GUI thread waiting: the busy
// cursor, and every window kept from the user's input. The GUI installs its
// implementation at start-up; a program without windows (a tool, the engine's
// own tests) has none, and its waits show nothing.

class BusyFeedback {
public:
    virtual ~BusyFeedback() = default;
    // GUI thread. Shows the busy cursor until the matching EndBusyCursor;
    // calls nest.
    virtual void BeginBusyCursor() = 0;
    virtual void EndBusyCursor() = 0;
    // GUI thread. Keeps every window from the user's clicks and keys until the
    // matching EndInputBlock; calls nest.
    virtual void BeginInputBlock() = 0;
    virtual void EndInputBlock() = 0;
};

// Installs the GUI's implementation (not owned; kept across
// ResetGlobalState()); null: none. Answers the one installed before.
BusyFeedback* SetBusyFeedback(BusyFeedback* feedback);

// The busy cursor while the object lives.
class OrgBusyCursor {
public:
    OrgBusyCursor();
    ~OrgBusyCursor();
    OrgBusyCursor(const OrgBusyCursor&) = delete;
    OrgBusyCursor& operator=(const OrgBusyCursor&) = delete;

private:
    BusyFeedback* const feedback_;
};

// The user's input kept from every window while the object lives.
class OrgInputBlock {
public:
    OrgInputBlock();
    ~OrgInputBlock();
    OrgInputBlock(const OrgInputBlock&) = delete;
    OrgInputBlock& operator=(const OrgInputBlock&) = delete;

private:
    BusyFeedback* const feedback_;
};
