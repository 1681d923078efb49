#include "app/OrgInstanceLink.h"

#include "app/OrgVersion.h"

#include <wx/event.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

// Reads until the peer closes its side: false when that takes more than
// `limit` bytes or `ms` milliseconds, or the connection fails.
bool ReceiveAll(int fd, std::string& bytes, size_t limit, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > limit)
            return false;
    }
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

// The sender's side of one request: connects to the socket in `folder`, sends
// `request`, closes its side and waits for the one byte of the answer.
OrgHandOff Exchange(const wxString& folder, const std::string& request)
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
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerIsThisUser(fd)) {
        ::close(fd);
        return OrgHandOff::Refused;
    }
    char answer = 0;
    ssize_t got = -1;
    if (SendAll(fd, request) && ::shutdown(fd, SHUT_WR) == 0) {
        do
            got = ::recv(fd, &answer, 1, 0);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got != 1)
        return OrgHandOff::NotSent;
    return answer == kTaken     ? OrgHandOff::Delivered
           : answer == kRefused ? OrgHandOff::Refused
                                : OrgHandOff::NotSent;
}

// Ends the process when the hand-off has not finished in time: a running
// instance that hangs (or is stopped) must not keep the second start waiting.
// The start then says why nothing opened on its standard error, and ends
// with status 1.
class HandOffDeadline {
public:
    HandOffDeadline(int ms, const wxString& message)
        : message_(message.utf8_string() + "\n"), thread_([this, ms] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_cv_.wait_for(lock, std::chrono::milliseconds(ms),
                                     [this] { return done_; })) {
                  [[maybe_unused]] const ssize_t written =
                      ::write(STDERR_FILENO, message_.data(), message_.size());
                  _exit(1);
              }
          })
    {
    }
    ~HandOffDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    const std::string message_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

// The running instance's side: a thread that takes each request as it comes
// and answers it at once, whatever the GUI thread is busy with. The names it
// takes wait here until the GUI thread passes them on.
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
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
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
            if (!handler)
                waiting_.clear();
        }
        handler_ = std::move(handler);
        if (handler_)
            poster_.CallAfter([this] { Deliver(); });
    }

private:
    enum class State {
        Starting, // no handler yet: names wait
        Open,     // names go to the handler
        Ending,   // requests are refused
    };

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
        for (;;) {
            pollfd watched[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watched[1].revents != 0)
                return;
            if ((watched[0].revents & POLLIN) == 0)
                continue;
            const int connection = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            Answer(connection);
            ::close(connection);
        }
    }

    void Answer(int connection)
    {
        // A request fits in a topic and a path; a sender that stops half-way
        // holds the next one back only so long.
        constexpr size_t MostBytes = 64 + PATH_MAX + 2;
        constexpr int RequestMs = 2000;
        std::string request;
        if (!PeerIsThisUser(connection) || !ReceiveAll(connection, request, MostBytes, RequestMs))
            return;
        const size_t zero = request.find('\0');
        const std::string topic = request.substr(0, zero);
        const std::string name =
            zero == std::string::npos ? std::string() : request.substr(zero + 1);
        // Decoded here, so that only bytes cross to the GUI thread.
        const std::string path = topic == kTopic
                                     ? DecodeHandOffPayload(name.data(), name.size()).utf8_string()
                                     : std::string();
        bool taken = false;
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken = topic == kTopic && state_ != State::Ending;
            if (taken && !path.empty()) {
                waiting_.push_back(path);
                post = state_ == State::Open;
            }
        }
        if (post)
            poster_.CallAfter([this] { Deliver(); });
        const char answer = taken ? kTaken : kRefused;
        [[maybe_unused]] const ssize_t sent = ::send(connection, &answer, 1, MSG_NOSIGNAL);
    }

    // On the GUI thread.
    void Deliver()
    {
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != State::Open)
                return;
            names.swap(waiting_);
        }
        const OpenHandler handler = handler_;
        for (const std::string& name : names)
            handler(wxString::FromUTF8(name));
    }

    const int listen_;
    int stop_[2] = {-1, -1};
    const std::string socketPath_;
    std::mutex mutex_;
    State state_ = State::Starting;
    std::vector<std::string> waiting_;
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

OrgHandOff OrgInstanceLink::SendToRunning(const wxString& folder, const wxString& path,
                                          int deadlineMs)
{
    HandOffDeadline deadline(
        deadlineMs, path.empty() ? wxString(_("Pelmora is running but does not answer."))
                                 : wxString::Format(_("Pelmora is running but does not answer; "
                                                      "%s was not opened."),
                                                    path));
    const wxScopedCharBuffer utf8 = path.utf8_str();
    std::string request = kTopic;
    request += '\0';
    request.append(utf8.data(), utf8.length());
    request += '\0';
    return Exchange(folder, request);
}

bool OrgInstanceLink::TryTopic(const wxString& folder, const wxString& topic)
{
    const wxScopedCharBuffer utf8 = topic.utf8_str();
    std::string request(utf8.data(), utf8.length());
    request += '\0';
    return Exchange(folder, request) == OrgHandOff::Delivered;
}
