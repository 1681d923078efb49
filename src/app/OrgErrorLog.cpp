/*
 * Writes exception reports to the error log file with raw POSIX calls. SetPath converts the path
 * and the translated fatal line to UTF-8 bytes ahead of time, so the signal-time OnFatalException
 * only copies prepared bytes, while the other hooks build their line from the current exception's
 * message.
 */
#include "app/OrgErrorLog.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <cerrno>
#include <exception>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One report line, written with plain system calls so that the same code serves
// the signal handler. O_APPEND keeps lines whole when two reports race.
void WriteLine(const char* path, const char* bytes, size_t size) noexcept
{
    if (!path || !*path)
        return;
    // A missing file is created with mode 0666, reduced by the process umask; an open failure
    // drops the report.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        // A write interrupted by a signal is retried; a partial write advances and writes the
        // rest, and any other failure gives up on the remainder.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

wxString OrgErrorLog::PathIn(const wxString& userFolder)
{
    wxFileName name(userFolder, "error.log");
    // Made absolute against the current directory now, so a later change of directory does not
    // move the log.
    name.MakeAbsolute();
    return name.GetFullPath();
}

void OrgErrorLog::SetPath(const wxString& path)
{
    path_ = path;
    pathBytes_ = Utf8(path);
    PrepareFatalReport();
}

void OrgErrorLog::PrepareFatalReport()
{
    fatalLine_ = Utf8(wxGetTranslation("Fatal exception occured.")) + "\n";
}

void OrgErrorLog::DeleteSilently() const
{
    if (!pathBytes_.empty())
        ::unlink(pathBytes_.c_str());
}

void OrgErrorLog::AppendErrorLog(const wxString& text) const
{
    const std::string line = Utf8(text) + "\n";
    WriteLine(pathBytes_.c_str(), line.data(), line.size());
}

void OrgErrorLog::OnExceptionInMainLoop() const
{
    AppendErrorLog("Error occured in main loop: " + CurrentExceptionMessage());
}

void OrgErrorLog::OnUnhandledException() const
{
    AppendErrorLog("Unhandled exception: " + CurrentExceptionMessage());
}

void OrgErrorLog::OnFatalException() const noexcept
{
    WriteLine(pathBytes_.c_str(), fatalLine_.data(), fatalLine_.size());
}

wxString CurrentExceptionMessage()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return "Unknown exception.";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        // Descriptions are usually ASCII; one in the locale's bytes is still kept.
        wxString message = wxString::FromUTF8(e.what());
        // FromUTF8 answers empty for bytes that are not valid UTF-8; only then is the locale's
        // conversion tried.
        if (message.empty() && *e.what())
            message = wxString(e.what(), wxConvLibc);
        return message;
    } catch (...) {
    }
    return "Unknown exception.";
}
