/*
 * Opens a path only when it is a regular file, checking it with stat before the open and with
 * fstat after it. ReadAll and SameContents both build on that descriptor: one reads a whole file
 * under a size bound, the other compares two files block by block. ReadFully is the loop they
 * share, and in it a short count with true means end of file.
 */
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regular_file {

bool AnythingAt(const std::string& path)
{
    struct stat info;
    // lstat sees a dangling link as itself, and any error other than ENOENT or ENOTDIR, such as
    // EACCES, counts as something standing there.
    return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

int Open(const std::string& path, Problem& problem, int64_t limit, struct stat* info)
{
    problem = Problem::None;
    // Looked at before it is opened too: opening some devices already acts.
    struct stat before;
    // A failed stat, for a missing name or a dangling link, falls through to open, which then
    // reports Missing.
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        problem = Problem::NotRegular;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENXIO and EISDIR come from names that lead to no regular file, so they count as
        // NotRegular rather than CannotOpen.
        problem = errno == ENOENT || errno == ENOTDIR ? Problem::Missing
                  : errno == ENXIO || errno == EISDIR ? Problem::NotRegular
                                                      : Problem::CannotOpen;
        return -1;
    }
    // The type and size are checked again on the open descriptor, so a name swapped after the
    // first stat is still refused.
    struct stat status;
    if (::fstat(fd, &status) != 0)
        problem = Problem::CannotOpen;
    else if (!S_ISREG(status.st_mode))
        problem = Problem::NotRegular;
    else if (limit >= 0 && status.st_size > limit)
        problem = Problem::TooLarge;
    // Reads of a regular file never wait anyway; blocking mode is what the
    // callers' stdio and loops expect.
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        problem = Problem::CannotOpen;
    if (problem != Problem::None) {
        ::close(fd);
        return -1;
    }
    if (info != nullptr)
        *info = status;
    return fd;
}

bool ReadFully(int fd, void* to, size_t n, size_t& got)
{
    auto* out = static_cast<char*>(to);
    got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        // r == 0 is the end of the file and answers true with a short got, while any error other
        // than EINTR answers false.
        if (r <= 0)
            return r == 0;
        got += static_cast<size_t>(r);
    }
    return true;
}

Problem ReadAll(const std::string& path, std::string& bytes, int64_t limit)
{
    bytes.clear();
    Problem problem = Problem::None;
    struct stat info;
    const int fd = Open(path, problem, limit, &info);
    if (fd < 0)
        return problem;
    // Room for one byte past the limit, which shows a file that grew while
    // it was read; the size it had when opened is the first guess.
    const size_t most = limit >= 0 ? static_cast<size_t>(limit) + 1 : SIZE_MAX;
    size_t have = 0;
    // With limit 10000 and a 100-byte file, most is 10001 and room is min(10001, max(101, 4096)) =
    // 4096; the read of 100 bytes falls short of room and ends the loop.
    size_t room = std::min(most, std::max<size_t>(static_cast<size_t>(info.st_size) + 1, 4096));
    for (;;) {
        bytes.resize(room);
        size_t got = 0;
        if (!ReadFully(fd, &bytes[have], room - have, got))
            problem = Problem::ReadFailed;
        have += got;
        if (problem != Problem::None || have < room || room == most)
            break;
        // Doubling is capped at most, so room never exceeds the limit plus one byte.
        room = room > most / 2 ? most : room * 2;
    }
    ::close(fd);
    // Filling all limit + 1 bytes shows that the file grew past the limit while it was read.
    if (problem == Problem::None && have == most)
        problem = Problem::ReadFailed;
    bytes.resize(problem == Problem::None ? have : 0);
    return problem;
}

bool SameContents(const std::string& a, const std::string& b)
{
    Problem problem = Problem::None;
    struct stat infoA, infoB;
    const int fdA = Open(a, problem, -1, &infoA);
    // B is opened only when A was, and problem is shared and plays no part in the answer.
    const int fdB = fdA >= 0 ? Open(b, problem, -1, &infoB) : -1;
    // Differing sizes settle the answer before any byte is read.
    bool same = fdB >= 0 && infoA.st_size == infoB.st_size;
    std::string blockA(64 * 1024, '\0'), blockB(blockA.size(), '\0');
    // The loop goes on while each read filled the whole 64 KiB block, since a short block is the
    // last one.
    for (size_t gotA = blockA.size(); same && gotA == blockA.size();) {
        size_t gotB = 0;
        same = ReadFully(fdA, &blockA[0], blockA.size(), gotA) &&
               ReadFully(fdB, &blockB[0], blockB.size(), gotB) && gotA == gotB &&
               blockA.compare(0, gotA, blockB, 0, gotB) == 0;
    }
    if (fdA >= 0)
        ::close(fdA);
    if (fdB >= 0)
        ::close(fdB);
    return same;
}

} // namespace regular_file
