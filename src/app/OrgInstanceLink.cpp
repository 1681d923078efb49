#include "app/OrgInstanceLink.h"

#include "app/OrgVersion.h"
#include "foundation/OrgTrace.h"

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const std::string kTopic = "open";
const char kTaken = 'A';
const char kRefused = 'R';
// The request has come whole and waits for the GUI thread; the final byte
// follows.
const char kWait = 'W';

bool IsUsersRealFolder(const wxString& path, uid_t uid, bool needExactly0700)
{
    struct stat st;
    if (::lstat(path.fn_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return false;
    return !needExactly0700 || (st.st_mode & 07777) == 0700;
}

// The peer of a Unix socket must be this user; the 0700 folder already keeps
// others out, this also holds when the folder was chosen differently.
bool PeerIsThisUser(int fd)
{
    struct ucred cred;
    socklen_t size = sizeof cred;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

bool SendAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Sends the one byte of an answer without waiting. True only when it lies
// in the peer's socket: a sender that gave up has shut its reading side, and
// the kernel then refuses the byte, so the two sides cannot disagree.
bool SendAnswer(int fd, char answer)
{
    ssize_t sent;
    do
        sent = ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return sent == 1;
}

int MsLeft(std::chrono::steady_clock::time_point end)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads one byte from `fd`, waiting without a limit: the running instance
// has the request and sends its final byte when the file opens or the end
// comes. -1 when the connection failed, 0 when it closed without a byte.
ssize_t ReceiveFinal(int fd, char& answer)
{
    for (;;) {
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        if (!(got < 0 && errno == EINTR))
            return got;
    }
}

// The sender's side of one request: connects to the socket in `folder`,
// sends `request` and waits until `end` for the first byte of the answer.
// Giving up shuts the reading side first: a byte that came before counts, one
// after is refused by the kernel, so the running instance knows. A "wait"
// byte means that the running instance has the request: the final byte
// follows once its GUI thread can open the file, however long a box or a
// load holds it (`waiting` runs meanwhile).
OrgHandOff Exchange(const wxString& folder, const std::string& request,
                    std::chrono::steady_clock::time_point end,
                    const std::function<void()>& waiting)
{
    const std::string path(OrgInstanceLink::SocketPath(folder).fn_str());
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return OrgHandOff::Refused;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return OrgHandOff::Refused;
    // A connect waits while the instance's queue of connections is full (it
    // is stopped, or others fill it); this bounds that wait and the sending.
    const int ms = std::max(MsLeft(end), 1);
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR && MsLeft(end) > 0);
    if (connected != 0) {
        const bool full = errno == EAGAIN || errno == EINTR;
        ::close(fd);
        return full ? OrgHandOff::NotSent : OrgHandOff::Refused;
    }
    if (!PeerIsThisUser(fd)) {
        ::close(fd);
        return OrgHandOff::Refused;
    }
    char answer = 0;
    ssize_t got = -1;
    bool gaveUp = false;
    if (SendAll(fd, request)) {
        for (;;) {
            pollfd readable{fd, POLLIN, 0};
            const int ready = ::poll(&readable, 1, MsLeft(end));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                ::shutdown(fd, SHUT_RD);
                gaveUp = true;
                got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
                break;
            }
            got = ::recv(fd, &answer, 1, 0);
            if (!(got < 0 && errno == EINTR))
                break;
        }
    }
    // A "wait" read after giving up came too late: the final byte is refused.
    const bool told = got == 1 && answer == kWait && !gaveUp;
    if (told) {
        if (waiting)
            waiting();
        got = ReceiveFinal(fd, answer);
    }
    ::close(fd);
    if (got != 1)
        return told ? OrgHandOff::LetGo : OrgHandOff::NotSent;
    return answer == kTaken     ? OrgHandOff::Delivered
           : answer == kRefused ? OrgHandOff::Refused
                                : OrgHandOff::NotSent;
}

} // namespace

// The running instance's side: a thread that serves every connection at
// once (one that sends nothing or stops half-way holds no other back), reads
// each request within its own time and, whatever the GUI thread is busy with,
// tells its start at once that it has the request ("wait"). The name then
// waits here, during the start-up too, until the GUI thread can open it; the
// final byte goes as the file is about to open, or 'R' when the program ends
// first, so that the second start tells the truth and one that is gone in the
// meantime has nothing opened. A later request takes the place of one that
// still waits, whose connection then closes without a final byte.
class OrgHandOffListener {
public:
    using OpenHandler = OrgInstanceLink::OpenHandler;

    // Listens on `socketPath`; null when the socket cannot be made.
    static std::unique_ptr<OrgHandOffListener> Create(const std::string& socketPath)
    {
        sockaddr_un address{};
        if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
            return nullptr;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        // Left by an instance that was killed: this one holds the lock now.
        ::unlink(socketPath.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return nullptr;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
            ::close(fd);
            ::unlink(socketPath.c_str());
            return nullptr;
        }
        std::unique_ptr<OrgHandOffListener> listener(new OrgHandOffListener(fd, socketPath));
        if (!listener->Start())
            return nullptr;
        return listener;
    }

    ~OrgHandOffListener()
    {
        if (thread_.joinable()) {
            [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (const int fd : {listen_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
        RefusePending();
        ::unlink(socketPath_.c_str());
    }
    OrgHandOffListener(const OrgHandOffListener&) = delete;
    OrgHandOffListener& operator=(const OrgHandOffListener&) = delete;

    // On the GUI thread.
    void SetOpenHandler(OpenHandler handler)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            state_ = handler ? State::Open : State::Ending;
            // Their starts wait for the word: each opens a window of its own.
            if (!handler)
                RefusePending();
        }
        handler_ = std::move(handler);
        if (handler_)
            poster_.CallAfter([this] { Deliver(); });
    }

    // On the GUI thread.
    bool Take(OrgInstanceLink::Request request)
    {
        if (request == 0)
            return true;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto at = pending_.find(request);
        if (at == pending_.end())
            return false;
        const bool told = state_ == State::Open && SendAnswer(at->second.fd, kTaken);
        ::close(at->second.fd);
        pending_.erase(at);
        return told;
    }

    // On the GUI thread.
    void Drop(OrgInstanceLink::Request request)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        DropLocked(request);
    }

private:
    enum class State {
        Starting, // no handler yet: requests wait
        Open,     // requests go to the handler, answered as they open
        Ending,   // requests are refused
    };

    // With mutex_ held: the start is let go without a final byte.
    void DropLocked(OrgInstanceLink::Request request)
    {
        const auto at = pending_.find(request);
        if (at == pending_.end())
            return;
        ::close(at->second.fd);
        pending_.erase(at);
    }

    // With mutex_ held, or once the thread has ended.
    void RefusePending()
    {
        for (const auto& [id, request] : pending_) {
            SendAnswer(request.fd, kRefused);
            ::close(request.fd);
        }
        pending_.clear();
    }

    // A connection whose request is still coming.
    struct Reading {
        int fd;
        std::chrono::steady_clock::time_point end;
        std::string bytes;
    };
    // A request waiting for the GUI thread, its start for the answer.
    struct Pending {
        int fd;
        std::string path;
    };

    // A request fits in a topic and a path; a sender that stops half-way is
    // let go after this long.
    static constexpr size_t MostBytes = 64 + PATH_MAX + 2;
    static constexpr int RequestMs = 2000;
    // Connections read at once; more wait in the socket's queue.
    static constexpr size_t MostReading = 64;

    OrgHandOffListener(int fd, std::string socketPath)
        : listen_(fd), socketPath_(std::move(socketPath))
    {
    }

    bool Start()
    {
        if (::pipe2(stop_, O_CLOEXEC) != 0) {
            stop_[0] = stop_[1] = -1;
            return false;
        }
        // Signals stay with the threads that handle them: the thread is born
        // with all of them blocked.
        sigset_t all;
        sigset_t before;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &before);
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return thread_.joinable();
    }

    void Run()
    {
        std::vector<Reading> reading;
        std::vector<pollfd> watched;
        for (;;) {
            watched.clear();
            watched.push_back({stop_[0], POLLIN, 0});
            watched.push_back({reading.size() < MostReading ? listen_ : -1, POLLIN, 0});
            int wait = -1;
            for (const Reading& connection : reading) {
                watched.push_back({connection.fd, POLLIN, 0});
                const int left = MsLeft(connection.end);
                wait = wait < 0 ? left : std::min(wait, left);
            }
            if (::poll(watched.data(), watched.size(), wait) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (watched[0].revents != 0)
                break;
            // Backwards, so that a connection let go leaves the others' places.
            for (size_t at = reading.size(); at-- > 0;) {
                if (!Serve(reading[at], watched[at + 2].revents)) {
                    reading[at] = std::move(reading.back());
                    reading.pop_back();
                }
            }
            if ((watched[1].revents & POLLIN) != 0) {
                for (;;) {
                    const int connection =
                        ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (connection < 0)
                        break;
                    if (!PeerIsThisUser(connection)) {
                        ::close(connection);
                        continue;
                    }
                    reading.push_back({connection,
                                       std::chrono::steady_clock::now() +
                                           std::chrono::milliseconds(RequestMs),
                                       std::string()});
                    if (reading.size() >= MostReading)
                        break;
                }
            }
        }
        // The program ends: the starts that reached it so far are refused,
        // so that each opens a window of its own.
        for (;;) {
            const int connection = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                break;
            reading.push_back({connection, {}, std::string()});
        }
        for (const Reading& connection : reading) {
            SendAnswer(connection.fd, kRefused);
            ::close(connection.fd);
        }
    }

    // Reads what came on `connection`; false once it is done with (answered,
    // handed to the GUI thread, or let go).
    bool Serve(Reading& connection, short events)
    {
        if (events == 0) {
            if (MsLeft(connection.end) > 0)
                return true;
            ::close(connection.fd);
            return false;
        }
        char buffer[4096];
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (got > 0)
            connection.bytes.append(buffer, static_cast<size_t>(got));
        // The topic, its zero, the name and its zero.
        const size_t zero = connection.bytes.find('\0');
        if (zero != std::string::npos && connection.bytes.compare(0, zero, kTopic) != 0) {
            SendAnswer(connection.fd, kRefused);
            ::close(connection.fd);
            return false;
        }
        const bool whole = zero != std::string::npos &&
                           connection.bytes.find('\0', zero + 1) != std::string::npos;
        if (!whole && (got <= 0 || connection.bytes.size() > MostBytes)) {
            // Failed, ended or too long before it was whole.
            ::close(connection.fd);
            return false;
        }
        if (!whole)
            return true;
        const std::string name = connection.bytes.substr(zero + 1);
        // Decoded here, so that only bytes cross to the GUI thread.
        const std::string path = DecodeHandOffPayload(name.data(), name.size()).utf8_string();
        bool kept = false;
        bool post = false;
        bool gone = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ == State::Ending) {
                SendAnswer(connection.fd, kRefused);
            } else if (path.empty()) {
                // Nothing to open: the start only wanted the window.
                SendAnswer(connection.fd, kTaken);
            } else if (SendAnswer(connection.fd, kWait)) {
                // The later request is the one to open: the earlier one's
                // start says that its file was not opened.
                while (!pending_.empty())
                    DropLocked(pending_.begin()->first);
                pending_.emplace(++lastRequest_, Pending{connection.fd, path});
                kept = true;
                post = state_ == State::Open;
            } else {
                gone = true;
            }
        }
        if (post)
            poster_.CallAfter([this] { Deliver(); });
        if (gone)
            poster_.CallAfter([path] {
                WriteTrace("A start that handed over " + wxString::FromUTF8(path) +
                           " left before it was answered; not opened");
            });
        if (!kept)
            ::close(connection.fd);
        return false;
    }

    // On the GUI thread.
    void Deliver()
    {
        std::vector<std::pair<OrgInstanceLink::Request, std::string>> names;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Open)
                return;
            for (auto& [id, request] : pending_)
                if (id > lastDelivered_) {
                    names.emplace_back(id, request.path);
                    lastDelivered_ = id;
                }
        }
        const OpenHandler handler = handler_;
        for (const auto& [id, name] : names)
            handler(wxString::FromUTF8(name), id);
    }

    const int listen_;
    int stop_[2] = {-1, -1};
    const std::string socketPath_;
    std::mutex mutex_;
    State state_ = State::Starting;
    // Requests whose start waits for the final byte: at most one, as a
    // later one takes the place of an earlier one.
    std::map<OrgInstanceLink::Request, Pending> pending_;
    OrgInstanceLink::Request lastRequest_ = 0;
    OrgInstanceLink::Request lastDelivered_ = 0;
    // Only the GUI thread touches it.
    OpenHandler handler_;
    // Carries the names to the GUI thread; its queued calls go with it.
    wxEvtHandler poster_;
    std::thread thread_;
};

wxString ChooseInstanceFolder(const wxString& runtimeDir, const wxString& tmpBase, uid_t uid)
{
    if (!runtimeDir.empty() && wxFileName::DirName(runtimeDir).IsAbsolute() && IsUsersRealFolder(runtimeDir, uid, false))
        return runtimeDir;
    const wxString own = wxString::Format("%s/pelmora-%lu", tmpBase, static_cast<unsigned long>(uid));
    // An existing folder is never changed: one made by someone else in a shared
    // /tmp could be watched or swapped, so only the user's own 0700 folder serves.
    ::mkdir(own.fn_str(), 0700);
    return IsUsersRealFolder(own, uid, true) ? own : wxString();
}

wxString InstanceFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return ChooseInstanceFolder(runtime ? wxString::FromUTF8(runtime) : wxString(), "/tmp", ::getuid());
}

wxString HandOffPath(const wxString& argument, const wxString& cwd)
{
    if (argument.empty())
        return wxString();
    wxFileName name(argument);
    name.MakeAbsolute(cwd);
    return name.GetFullPath();
}

wxString DecodeHandOffPayload(const void* data, size_t size)
{
    if (!data || size == 0 || size > PATH_MAX)
        return wxString();
    const char* bytes = static_cast<const char*>(data);
    if (bytes[size - 1] == '\0')
        --size; // the one terminating zero
    if (size == 0 || std::memchr(bytes, '\0', size))
        return wxString();
    const wxString path = wxString::FromUTF8(bytes, size);
    // The receiver cannot know the sender's working folder: only absolute names.
    if (path.empty() || path[0] != '/')
        return wxString();
    return path;
}

OrgInstanceLink::OrgInstanceLink() = default;

OrgInstanceLink::~OrgInstanceLink()
{
    listener_.reset();
    checker_.reset();
}

bool OrgInstanceLink::IsAnotherRunning(const wxString& folder)
{
    folder_ = folder;
    if (folder.empty())
        return false;
    checker_ = std::make_unique<wxSingleInstanceChecker>();
    wxLogNull quiet;
    if (!checker_->Create(InstanceNameText() + ".lock", folder)) {
        checker_.reset();
        return false;
    }
    return checker_->IsAnotherRunning();
}

bool OrgInstanceLink::StartServer()
{
    if (!checker_ || checker_->IsAnotherRunning())
        return false;
    listener_ = OrgHandOffListener::Create(std::string(SocketPath(folder_).fn_str()));
    return listener_ != nullptr;
}

void OrgInstanceLink::SetOpenHandler(OpenHandler handler)
{
    if (listener_)
        listener_->SetOpenHandler(std::move(handler));
}

wxString OrgInstanceLink::SocketPath(const wxString& folder)
{
    return folder + "/" + InstanceNameText() + ".socket";
}

bool OrgInstanceLink::Take(Request request)
{
    return listener_ != nullptr && listener_->Take(request);
}

void OrgInstanceLink::Drop(Request request)
{
    if (listener_)
        listener_->Drop(request);
}

OrgHandOff OrgInstanceLink::SendToRunning(const wxString& folder, const wxString& path,
                                          int deadlineMs, const std::function<void()>& waiting)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    const wxScopedCharBuffer utf8 = path.utf8_str();
    std::string request = kTopic;
    request += '\0';
    request.append(utf8.data(), utf8.length());
    request += '\0';
    const OrgHandOff result = Exchange(folder, request, end, waiting);
    if (result != OrgHandOff::NotSent && result != OrgHandOff::LetGo)
        return result;
    // It will not open the file: it never took the request, the request came
    // after this start had given up, or a later one took its place.
    const wxString text =
        result == OrgHandOff::LetGo
            ? wxString::Format(_("Pelmora took a later file in place of %s; it was not opened."),
                               path)
        : path.empty() ? wxString(_("Pelmora is running but does not answer."))
                       : wxString::Format(_("Pelmora is running but does not answer; "
                                            "%s was not opened."),
                                          path);
    const std::string message = text.utf8_string() + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
    _exit(1);
}

bool OrgInstanceLink::TryTopic(const wxString& folder, const wxString& topic)
{
    const wxScopedCharBuffer utf8 = topic.utf8_str();
    std::string request(utf8.data(), utf8.length());
    request += '\0';
    request += '\0';
    return Exchange(folder, request,
                    std::chrono::steady_clock::now() + std::chrono::seconds(10), {}) ==
           OrgHandOff::Delivered;
}
