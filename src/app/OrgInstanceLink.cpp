#include "app/OrgInstanceLink.h"

#include "app/OrgVersion.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <climits>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kTopic = "open";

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

class stConnection : public wxConnection {
public:
    explicit stConnection(std::shared_ptr<OrgInstanceLink::OpenHandler> handler = nullptr)
        : handler_(std::move(handler))
    {
    }

    bool OnExecute(const wxString& /*topic*/, const void* data, size_t size, wxIPCFormat format) override
    {
        if (!handler_ || !*handler_ || !m_sock || !PeerIsThisUser(static_cast<int>(m_sock->GetSocket())))
            return false;
        const wxString path = DecodeHandOffPayload(data, size, format);
        if (path.empty())
            return false;
        (*handler_)(path);
        return true;
    }

private:
    std::shared_ptr<OrgInstanceLink::OpenHandler> handler_;
};

class stServer : public wxServer {
public:
    explicit stServer(std::shared_ptr<OrgInstanceLink::OpenHandler> handler) : handler_(std::move(handler)) {}

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        // Until the main frame exists there is nothing to open a file in.
        if (topic != kTopic || !*handler_)
            return nullptr;
        return new stConnection(handler_);
    }

private:
    std::shared_ptr<OrgInstanceLink::OpenHandler> handler_;
};

class stClient : public wxClient {
public:
    wxConnectionBase* OnMakeConnection() override { return new stConnection; }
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

wxString DecodeHandOffPayload(const void* data, size_t size, wxIPCFormat format)
{
    if (format != wxIPC_UTF8TEXT || !data || size == 0 || size > PATH_MAX)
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

OrgInstanceLink::OrgInstanceLink() : handler_(std::make_shared<OpenHandler>()) {}

OrgInstanceLink::~OrgInstanceLink()
{
    server_.reset();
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
    auto server = std::make_unique<stServer>(handler_);
    if (!server->Create(SocketPath(folder_)))
        return false;
    server_ = std::move(server);
    return true;
}

void OrgInstanceLink::SetOpenHandler(OpenHandler handler)
{
    *handler_ = std::move(handler);
}

wxString OrgInstanceLink::SocketPath(const wxString& folder)
{
    return folder + "/" + InstanceNameText() + ".socket";
}

OrgHandOff OrgInstanceLink::SendToRunning(const wxString& folder, const wxString& path,
                                          int deadlineMs)
{
    wxLogNull quiet;
    HandOffDeadline deadline(
        deadlineMs, path.empty() ? wxString(_("Pelmora is running but does not answer."))
                                 : wxString::Format(_("Pelmora is running but does not answer; "
                                                      "%s was not opened."),
                                                    path));
    stClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", SocketPath(folder), kTopic));
    if (!connection)
        return OrgHandOff::Refused;
    const wxScopedCharBuffer utf8 = path.utf8_str();
    // The length counts the terminating zero byte, which travels with the name.
    const bool delivered = connection->Execute(utf8.data(), utf8.length() + 1, wxIPC_UTF8TEXT);
    connection->Disconnect();
    return delivered ? OrgHandOff::Delivered : OrgHandOff::NotSent;
}

bool OrgInstanceLink::TryTopic(const wxString& folder, const wxString& topic)
{
    wxLogNull quiet;
    stClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", SocketPath(folder), topic));
    if (!connection)
        return false;
    connection->Disconnect();
    return true;
}
