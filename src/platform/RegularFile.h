#pragma once
// Reading a file that has to be a regular file. The name is opened without
// blocking, since a FIFO with no writer would hold open() for ever, and what
// it leads to is looked at before the open (opening some devices already
// acts) and again on the open descriptor: a FIFO, a device, a folder or a
// link to one of those is refused before a byte is read, so that a name
// leading to an endless or stalled source cannot hang a load or a save.
#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

namespace regular_file {

enum class Problem {
    None,
    Missing,    // nothing under the name (or a link to nothing)
    NotRegular, // a FIFO, a device, a folder, or a link to one of those
    TooLarge,   // more bytes than the caller takes
    CannotOpen, // no permission, too many open files and the like
    ReadFailed, // a read failed, or the file grew past the limit while read
};

// Whether anything stands at `path`: a file, a folder, a FIFO, a device, a
// link (also one to nothing), or an entry this user may not look at.
bool AnythingAt(const std::string& path);

// A blocking, close-on-exec descriptor for reading the regular file at
// `path`, or -1 with `problem` set. A file larger than `limit` bytes (when
// `limit` is 0 or more) is refused as TooLarge. `info` (when given) gets the
// file's status.
int Open(const std::string& path, Problem& problem, int64_t limit = -1,
         struct stat* info = nullptr);

// Reads up to `n` bytes, going on after interruptions and short reads;
// `got` tells how many came. False on a read error; a short count with true
// is the end of the file.
bool ReadFully(int fd, void* to, size_t n, size_t& got);

// The whole regular file at `path`, at most `limit` bytes, into `bytes`
// (emptied first).
Problem ReadAll(const std::string& path, std::string& bytes, int64_t limit);

// Whether the regular files at `a` and `b` hold the same bytes; false when
// either cannot be read.
bool SameContents(const std::string& a, const std::string& b);

} // namespace regular_file
