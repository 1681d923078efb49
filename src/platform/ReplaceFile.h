#pragma once
// Saving a file so that a crash at any moment leaves one whole version under
// its name, the old or the new: the new content goes to a temporary file
// beside it ("<name>.tmp<pid>-<n>"), reaches the disk, and is then renamed over
// the name. Nothing is deleted first.
//
// A symbolic link at the name stays, and the file at the end of its chain of
// links is replaced (created when the chain leads nowhere yet), with its
// temporary beside it: a user who keeps a file elsewhere and links to it
// finds the change there. A name held by anything that is not a regular file
// (a folder, a FIFO, a device, or a link to one of those) is refused.
// Temporaries that a killed save left behind are found by their name and
// removed once the process that made them has ended.
#include <cstddef>
#include <string>

namespace replace_file {

enum class Problem {
    None,
    NoName,       // empty path
    NotRegular,   // the name is held by something a save must not replace
    CannotCreate, // the temporary file could not be made
    WriteFailed,  // writing, syncing or renaming failed
    CannotRead,   // the source of a copy is missing, no regular file or unreadable
};

// What a save may do with `path`: None when it is absent, a regular file, or
// a symbolic link to a regular file or to nothing; NotRegular otherwise.
Problem CheckTarget(const std::string& path);

// The name that a save which keeps the symbolic links at `path` writes: the
// end of the chain of links, each relative one taken from its own folder,
// whether that end exists or not; `path` itself when it is no link, and when
// the chain goes on longer than the system follows (a loop), which the save
// then refuses.
std::string FollowLinks(const std::string& path);

// Whether `name` (no folder) is a temporary of a save of `file` (no folder):
// "<file>.tmp<pid>-<n>"; `pid` gets the owner's process id.
bool IsTemporaryOf(const std::string& name, const std::string& file, long& pid);

// Removes the temporaries of `path`, and of the file its links lead to, whose
// process has ended (never this process's own); answers how many went.
int RemoveStaleTemporaries(const std::string& path);

// A file written in place as it grows, for what must be on disk as far as it
// got however the program ends (a recording): `path` is checked as a save
// checks it, without opening anything that could wait or act (a FIFO, a
// device, a folder, a link to one or a circle of links is refused), its
// links are followed, and the file at their end is created (0666 less the
// umask) or emptied. A blocking, close-on-exec descriptor for writing, or -1
// with `problem` (NotRegular, CannotCreate: the folder takes no new file,
// WriteFailed: the file there refuses) and `systemError` (errno, 0 without
// one) set.
int OpenInPlace(const std::string& path, Problem& problem, int& systemError);

// One save: Open, Write as often as needed, Commit. Destroyed or discarded
// before Commit, it removes its temporary and leaves the old file as it was.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Checks the name, clears stale temporaries of the file it leads to, and
    // creates the temporary beside that file.
    bool Open(const std::string& path);
    bool Write(const void* bytes, size_t n);
    // Gives the new file the old one's permissions, syncs it and renames it
    // over the file the name leads to. Nothing open is no failure.
    bool Commit();
    // The permissions a new file (one that replaces nothing) gets, as far as
    // the umask allows them; without this call it has 0666 less the umask.
    void SetNewFileMode(unsigned mode) { newFileMode_ = mode; }
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& TemporaryPath() const { return temporary_; }

    Problem problem = Problem::None;
    // The system's error number of the step that failed (errno), 0 when the
    // problem is no system error (a name held by a folder, say).
    int systemError = 0;

private:
    int fd_ = -1;
    // What the temporary was created with: 0666 less the umask.
    unsigned createdMode_ = 0;
    unsigned newFileMode_ = 0666;
    std::string target_;
    std::string temporary_;
};

// The whole of `bytes` as the new content of `path`. `systemError` (when
// given) gets the system's error number of a failure, 0 without one.
Problem ReplaceContents(const std::string& path, const std::string& bytes,
                        int* systemError = nullptr);

// The regular file `source` (a link to one counts) copied to `target` as a
// save replaces a file: through a link there to the file it leads to, no
// FIFO or device written into, the old target whole until the copy is. A new target gets
// the source's permissions as far as the umask allows, so a private file
// has a private copy; an existing one keeps its own. `systemError` as for
// ReplaceContents.
Problem CopyContents(const std::string& source, const std::string& target,
                     int* systemError = nullptr);

} // namespace replace_file
