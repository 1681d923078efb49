#pragma once
// One instance at a time: the first start takes a lock and listens on a Unix
// socket; a second start finds the lock, hands its file name over the socket and
// ends. Lock and socket lie in the user's runtime folder ($XDG_RUNTIME_DIR), else
// in /tmp/pelmora-<uid>, a folder that only the user may enter. Both are named
// after the untranslated name-and-version text, so that starts in different
// languages still meet and different versions do not.
//
// A thread of the running instance listens from the moment it holds the lock,
// serves every connection at once and tells the second start at once that it
// has the request, whatever its GUI thread is busy with (building the engine
// on loaded cores, a box, a load). The name waits until the main window can
// open it; the final answer comes as the main window opens the file, or as a
// refusal when the program ends first. A second start that hears nothing
// within its time says that the file was not opened, and it never is: the
// running instance learns of the give-up from its answer, which the kernel
// then refuses. Once told to wait, the second start waits as long as it takes.
//
// The request: the topic "open", one zero byte, the absolute file name in UTF-8
// (empty when the second start has none) and one zero byte. The answer: 'W'
// ("wait") and later one final byte, 'A' when the file opens or 'R' when the
// program ends first; the connection closes without a final byte when a later
// request took the place of this one. 'A' at once answers a request without
// a name, 'R' at once one on another topic or one that comes as the program
// ends.
#include <wx/string.h>

#include <functional>
#include <memory>

#include <sys/types.h>

class wxSingleInstanceChecker;
class OrgHandOffListener;

// The folder for lock and socket: `runtimeDir` when it is an absolute folder of
// the user `uid`; else `tmpBase`/pelmora-<uid>, created with mode 0700 and used
// only when it is a real folder (no link) of that user with exactly that mode.
// Empty when neither is safe: the program then runs without the single-instance
// link.
wxString ChooseInstanceFolder(const wxString& runtimeDir, const wxString& tmpBase, uid_t uid);
// The same for this process: $XDG_RUNTIME_DIR, /tmp and the real user id.
wxString InstanceFolder();

// The name a second start hands over for its argument: empty stays empty; a
// relative name is made absolute against `cwd`. "." and ".." are resolved, but
// nothing in the name is expanded ("$HOME" stays a file name).
wxString HandOffPath(const wxString& argument, const wxString& cwd);

// The file name carried by a received request's name part (what follows the
// topic and its zero byte), or empty when it is unusable: not valid UTF-8, a
// zero byte inside the name, not an absolute path, or longer than a path may
// be. One terminating zero byte is dropped.
wxString DecodeHandOffPayload(const void* data, size_t size);

// How a hand-off to the running instance ended.
enum class OrgHandOff {
    Delivered, // the running instance opens the file (it ignores an unusable name)
    NotSent,   // no answer in time: the running instance will not open the file
    Refused,   // nobody listens, or the running instance is ending
    LetGo,     // it had the request but let it go unopened (a later one took its place)
};

class OrgInstanceLink {
public:
    // Names one request whose start waits for its final answer; 0 for none.
    using Request = unsigned long long;
    using OpenHandler = std::function<void(const wxString& path, Request request)>;

    OrgInstanceLink();
    // Stops listening (removing the socket), then releases the lock.
    ~OrgInstanceLink();
    OrgInstanceLink(const OrgInstanceLink&) = delete;
    OrgInstanceLink& operator=(const OrgInstanceLink&) = delete;

    // Takes the lock in `folder`. True when another live instance holds it; a
    // lock left by a killed instance is taken over. An empty folder never finds
    // another instance.
    bool IsAnotherRunning(const wxString& folder);

    // Listens on the socket (a stale one is replaced) from a thread of its own.
    // Call only while this instance holds the lock. False when the socket
    // cannot be made.
    bool StartServer();

    // The file names received so far, and each one from now on, go to
    // `handler` in the order they came, on the GUI thread (as posted events).
    // Until a handler is set they wait. An empty handler means the program is
    // ending: the names waiting are dropped, and requests refused from then
    // on, those whose start still waits for its answer too, so that a later
    // start opens a window of its own.
    void SetOpenHandler(OpenHandler handler);

    // On the GUI thread, as the file of `request` is about to open: tells its
    // start so. False when that start has given up (or the program is
    // ending): then the file must not open.
    bool Take(Request request);
    // Lets `request` go unopened (a later one took its place); its start
    // says that the file was not opened.
    void Drop(Request request);

    // Path of the socket in `folder`.
    static wxString SocketPath(const wxString& folder);

    // The second start's side: hands `path` to the instance listening in `folder`
    // and tells how that ended. Shows and logs nothing. When the running
    // instance does not answer within `deadlineMs` (it hangs, or is stopped),
    // or lets the request go, the process says that the file was not opened
    // on its standard error and ends with status 1: it cannot start on its
    // own while that instance holds the lock. Once the running instance has
    // the request, the wait has no limit (`waiting` runs then): a box or a
    // load holds it only for a while.
    static OrgHandOff SendToRunning(const wxString& folder, const wxString& path,
                                    int deadlineMs = 5000,
                                    const std::function<void()>& waiting = {});

    // For tests: sends a request on `topic` without a name and reports whether
    // it was taken.
    static bool TryTopic(const wxString& folder, const wxString& topic);

private:
    wxString folder_;
    std::unique_ptr<wxSingleInstanceChecker> checker_;
    std::unique_ptr<OrgHandOffListener> listener_;
};
