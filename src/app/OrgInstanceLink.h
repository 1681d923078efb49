#pragma once
// One instance at a time: the first start takes a lock and listens on a Unix
// socket; a second start finds the lock, hands its file name over the socket and
// ends. Lock and socket lie in the user's runtime folder ($XDG_RUNTIME_DIR), else
// in /tmp/pelmora-<uid>, a folder that only the user may enter. Both are named
// after the untranslated name-and-version text, so that starts in different
// languages still meet and different versions do not.
//
// The hand-off request is one execute request on the topic "open" whose data is
// the absolute file name in UTF-8 followed by one zero byte (format
// wxIPC_UTF8TEXT, the length counting the zero byte).
#include <wx/ipc.h>
#include <wx/string.h>

#include <functional>
#include <memory>

#include <sys/types.h>

class wxSingleInstanceChecker;
class stServer;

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

// The file name carried by a received request, or empty when the request is
// unusable: not text, not valid UTF-8, a zero byte inside the name, not an
// absolute path, or longer than a path may be.
wxString DecodeHandOffPayload(const void* data, size_t size, wxIPCFormat format);

// How a hand-off to the running instance ended.
enum class OrgHandOff {
    Delivered, // the request went to the running instance (which ignores an unusable name)
    NotSent,   // a conversation began, but the request did not go through
    Refused,   // no conversation: no main window (starting or ending), or no server
};

class OrgInstanceLink {
public:
    using OpenHandler = std::function<void(const wxString& path)>;

    OrgInstanceLink();
    // Closes the server (removing its socket), then releases the lock.
    ~OrgInstanceLink();
    OrgInstanceLink(const OrgInstanceLink&) = delete;
    OrgInstanceLink& operator=(const OrgInstanceLink&) = delete;

    // Takes the lock in `folder`. True when another live instance holds it; a
    // lock left by a killed instance is taken over. An empty folder never finds
    // another instance.
    bool IsAnotherRunning(const wxString& folder);

    // Listens on the socket (a stale one is replaced). Call only while this
    // instance holds the lock. False when the server cannot be created.
    bool StartServer();

    // Requests are refused until a handler is set (the main frame exists); then
    // each received file name is passed to it on the GUI thread.
    void SetOpenHandler(OpenHandler handler);

    // Path of the socket in `folder`.
    static wxString SocketPath(const wxString& folder);

    // The second start's side: hands `path` to the instance listening in `folder`
    // and tells how that ended. Shows and logs nothing. When the running
    // instance does not answer within `deadlineMs` (it hangs, or is stopped),
    // the process says so on its standard error and ends with status 1: it
    // cannot start on its own while that instance holds the lock.
    static OrgHandOff SendToRunning(const wxString& folder, const wxString& path,
                                    int deadlineMs = 5000);

    // For tests: asks for a conversation on `topic` and reports whether it was
    // accepted.
    static bool TryTopic(const wxString& folder, const wxString& topic);

private:
    wxString folder_;
    std::unique_ptr<wxSingleInstanceChecker> checker_;
    std::unique_ptr<stServer> server_;
    std::shared_ptr<OpenHandler> handler_;
};
