#include "platform/ReplaceFile.h"

#include "platform/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace replace_file {

namespace {

// Splits a path into its folder ("." for none) and its last name.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

bool ProcessHasEnded(long pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

Problem CheckTarget(const std::string& path)
{
    if (path.empty())
        return Problem::NoName;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Problem::None : Problem::NotRegular;
    if (S_ISREG(info.st_mode))
        return Problem::None;
    if (!S_ISLNK(info.st_mode))
        return Problem::NotRegular;
    // A link is replaced itself; one that leads to a folder or a device is
    // refused, as that is no file this program wrote.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Problem::None : Problem::NotRegular;
    return S_ISREG(info.st_mode) ? Problem::None : Problem::NotRegular;
}

std::string FollowLinks(const std::string& path)
{
    std::string name = path;
    // As many links as the system itself follows before it calls it a loop.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return name;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t got = ::readlink(name.c_str(), &target[0], target.size());
        if (got <= 0 || static_cast<size_t>(got) >= target.size())
            return path;
        target.resize(static_cast<size_t>(got));
        if (target[0] != '/') {
            std::string folder, file;
            SplitPath(name, folder, file);
            target = (folder == "/" ? "" : folder) + "/" + target;
        }
        name = target;
    }
    return path;
}

bool IsTemporaryOf(const std::string& name, const std::string& file, long& pid)
{
    const std::string stem = file + ".tmp";
    if (file.empty() || name.compare(0, stem.size(), stem) != 0)
        return false;
    size_t at = stem.size();
    const auto digits = [&]() {
        const size_t from = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9')
            ++at;
        return at > from && at - from <= 18;
    };
    if (!digits())
        return false;
    pid = std::strtol(name.c_str() + stem.size(), nullptr, 10);
    if (at >= name.size() || name[at] != '-')
        return false;
    ++at;
    return digits() && at == name.size();
}

namespace {

int RemoveStaleTemporariesOf(const std::string& path)
{
    std::string folder, file;
    SplitPath(path, folder, file);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        long pid = 0;
        const std::string name = entry->d_name;
        if (!IsTemporaryOf(name, file, pid) || pid == self || !ProcessHasEnded(pid))
            continue;
        const std::string stale = folder + "/" + name;
        struct stat info;
        // Only files: a folder or a link of that name is nobody's leftover.
        if (::lstat(stale.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::unlink(stale.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int RemoveStaleTemporaries(const std::string& path)
{
    // A save through links leaves its temporary beside the file they lead to.
    const std::string end = FollowLinks(path);
    return RemoveStaleTemporariesOf(path) + (end != path ? RemoveStaleTemporariesOf(end) : 0);
}

int OpenInPlace(const std::string& path, Problem& problem, int& systemError)
{
    systemError = 0;
    problem = CheckTarget(path);
    if (problem != Problem::None)
        return -1;
    const std::string target = FollowLinks(path);
    struct stat before;
    const bool existed = ::lstat(target.c_str(), &before) == 0;
    // Without waiting: the name may have become a FIFO since the check, and
    // opening one for writing waits for a reader.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int failure = errno;
        if (failure == ENXIO || failure == EISDIR || failure == ELOOP) {
            problem = Problem::NotRegular;
        } else {
            problem = existed ? Problem::WriteFailed : Problem::CannotCreate;
            systemError = failure;
        }
        return -1;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        problem = Problem::WriteFailed;
        systemError = errno;
    } else if (!S_ISREG(status.st_mode)) {
        problem = Problem::NotRegular;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
               ::ftruncate(fd, 0) != 0) {
        problem = Problem::WriteFailed;
        systemError = errno;
    }
    if (problem != Problem::None) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

void ReplacingFile::Discard()
{
    if (fd_ < 0)
        return;
    const int kept = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    errno = kept;
}

bool ReplacingFile::Open(const std::string& path)
{
    Discard();
    systemError = 0;
    problem = CheckTarget(path);
    if (problem != Problem::None)
        return false;
    // The links stay; the file they lead to is replaced, by a temporary
    // beside it, so that the rename stays on its file system.
    target_ = FollowLinks(path);
    RemoveStaleTemporaries(target_);
    static std::atomic<unsigned> counter{0};
    int failure = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = target_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        failure = fd_ < 0 ? errno : 0;
        if (fd_ < 0 && failure != EEXIST)
            break;
    }
    if (fd_ < 0) {
        systemError = failure;
        temporary_.clear();
        problem = Problem::CannotCreate;
        return false;
    }
    struct stat created;
    createdMode_ = ::fstat(fd_, &created) == 0 ? (created.st_mode & 07777) : 0600;
    return true;
}

bool ReplacingFile::Write(const void* bytes, size_t n)
{
    const auto* p = static_cast<const char*>(bytes);
    while (fd_ >= 0 && n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            // A write that takes nothing and reports nothing has no room.
            systemError = w < 0 ? errno : ENOSPC;
            break;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    if (n == 0)
        return true;
    problem = Problem::WriteFailed;
    return false;
}

bool ReplacingFile::Commit()
{
    if (fd_ < 0)
        return true;
    // The name may have changed hands since Open.
    problem = CheckTarget(target_);
    if (problem != Problem::None) {
        Discard();
        return false;
    }
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd_, old.st_mode & 07777);
    else if ((newFileMode_ & createdMode_) != createdMode_)
        ::fchmod(fd_, newFileMode_ & createdMode_);
    // On disk before it takes the name, so no crash leaves half a file there.
    int failure = 0;
    bool ok = ::fsync(fd_) == 0;
    if (!ok)
        failure = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    fd_ = -1;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    // The folder is not synced: a machine that stops before the rename
    // reaches the disk keeps the old version, which is whole as well.
    if (!ok) {
        ::unlink(temporary_.c_str());
        problem = Problem::WriteFailed;
        systemError = failure;
    }
    temporary_.clear();
    return ok;
}

Problem ReplaceContents(const std::string& path, const std::string& bytes, int* systemError)
{
    ReplacingFile file;
    if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        if (systemError != nullptr)
            *systemError = file.systemError;
        return file.problem == Problem::None ? Problem::WriteFailed : file.problem;
    }
    if (systemError != nullptr)
        *systemError = 0;
    return Problem::None;
}

Problem CopyContents(const std::string& source, const std::string& target, int* systemError)
{
    if (systemError != nullptr)
        *systemError = 0;
    regular_file::Problem unread = regular_file::Problem::None;
    struct stat info;
    const int in = regular_file::Open(source, unread, -1, &info);
    if (in < 0)
        return Problem::CannotRead;
    ReplacingFile file;
    file.SetNewFileMode(info.st_mode & 0777);
    bool ok = file.Open(target);
    std::string block(64 * 1024, '\0');
    for (size_t got = block.size(); ok && got == block.size();) {
        if (!regular_file::ReadFully(in, &block[0], block.size(), got)) {
            file.problem = Problem::CannotRead;
            ok = false;
        } else {
            ok = file.Write(block.data(), got);
        }
    }
    ::close(in);
    if (ok && file.Commit())
        return Problem::None;
    file.Discard();
    if (systemError != nullptr)
        *systemError = file.systemError;
    return file.problem == Problem::None ? Problem::WriteFailed : file.problem;
}

} // namespace replace_file
