// Saving by replacement: what a save may replace, what it leaves of a link,
// and the leftovers of saves that were killed.
#include "platform/ReplaceFile.h"

#include "support/EndsSoon.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using replace_file::Problem;

namespace {

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list rather than a failure, so the first test
    // can compare "elsewhere" in every case, though only one case makes that folder.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    // Sorted so that comparisons with expected lists do not depend on the order readdir returns
    // entries in.
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been reaped).
long EndedProcess()
{
    // The child exits at once, and waitpid reaps it, so the id returned is that of an ended
    // process rather than a zombie; the stale-temporary test uses it as the owner of a killed
    // save.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

mode_t KindOf(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link reports S_IFLNK rather than the kind of what it leads
    // to; 0 means nothing is at the path or lstat failed.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Each case builds something at "file", then expects CheckTarget and ReplaceContents to give the
// same verdict. Refused cases must leave the name's kind and both listings as they were. Accepted
// cases must put "new" into the written file, keep a link a link, and leave no extra name behind.
TEST(ReplaceFile, WritesThroughLinksAndRefusesWhatIsNoFile)
{
    // A link gave way to a plain file, and the file it led to never got the
    // change.
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> make;
        // A path relative to the temporary folder; nullptr makes both calls expect
        // Problem::NotRegular.
        const char* written; // the file that gets the content; null: refused
    };
    const Case cases[] = {
        {"absent", [](const TempDir&, const std::string&) {}, "file"},
        {"a regular file", [](const TempDir& dir, const std::string&) { dir.Write("file", "old"); },
         "file"},
        {"a link to a file",
         [](const TempDir& dir, const std::string& name) {
             dir.Write("target", "old");
             ASSERT_EQ(::symlink(dir.File("target").c_str(), name.c_str()), 0);
         },
         "target"},
        {"a relative chain of links into another folder",
         [](const TempDir& dir, const std::string& name) {
             ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0700), 0);
             dir.Write("elsewhere/target", "old");
             // Relative links resolve from their own folder: "file" leads to "second", which leads
             // to "elsewhere/target", so the content must land two links away in another folder.
             ASSERT_EQ(::symlink("second", name.c_str()), 0);
             ASSERT_EQ(::symlink("elsewhere/target", dir.File("second").c_str()), 0);
         },
         "elsewhere/target"},
        {"a link to nothing",
         [](const TempDir& dir, const std::string& name) {
             // The link points at a name that does not exist; the save is expected to create
             // "nowhere" at the link's end rather than put a plain file in place of the link.
             ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), name.c_str()), 0);
         },
         "nowhere"},
        {"a link to a device",
         [](const TempDir&, const std::string& name) {
             // /dev/null is a character device, so even through a link the save is refused.
             ASSERT_EQ(::symlink("/dev/null", name.c_str()), 0);
         },
         nullptr},
        {"a FIFO",
         [](const TempDir&, const std::string& name) {
             ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
         },
         nullptr},
        {"a folder",
         [](const TempDir&, const std::string& name) { ASSERT_EQ(::mkdir(name.c_str(), 0700), 0); },
         nullptr},
        {"a link to a folder",
         [](const TempDir& dir, const std::string& name) {
             ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
             ASSERT_EQ(::symlink(dir.File("folder").c_str(), name.c_str()), 0);
         },
         nullptr},
        {"links in a circle",
         [](const TempDir& dir, const std::string& name) {
             // "file" leads to "other" and "other" leads back to "file", so resolving never
             // reaches a file; the expected answer is NotRegular, not some other failure.
             ASSERT_EQ(::symlink("other", name.c_str()), 0);
             ASSERT_EQ(::symlink("file", dir.File("other").c_str()), 0);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.File("file");
        c.make(dir, name);
        // Snapshots are taken after the case is built and before either call, so the checks below
        // see only what the calls changed.
        const mode_t kindBefore = KindOf(name);
        const std::vector<std::string> before = NamesIn(dir.Path());
        const std::vector<std::string> beforeElsewhere = NamesIn(dir.File("elsewhere"));

        const bool refused = c.written == nullptr;
        EXPECT_EQ(replace_file::CheckTarget(name), refused ? Problem::NotRegular : Problem::None);
        EXPECT_EQ(replace_file::ReplaceContents(name, "new"),
                  refused ? Problem::NotRegular : Problem::None);
        // Checked in every case, also where "elsewhere" does not exist and both lists are empty,
        // so a temporary made beside a link's final target would show here.
        EXPECT_EQ(NamesIn(dir.File("elsewhere")), beforeElsewhere) << "no temporary left";
        if (refused) {
            EXPECT_EQ(KindOf(name), kindBefore) << "left as it was";
            EXPECT_EQ(NamesIn(dir.Path()), before) << "no temporary left";
            continue;
        }
        // An absent name must end as a regular file; anything that was there, such as a link, must
        // keep its kind.
        EXPECT_EQ(KindOf(name), kindBefore == 0 ? mode_t(S_IFREG) : kindBefore)
            << "a link stays a link";
        EXPECT_EQ(KindOf(dir.File(c.written)), mode_t(S_IFREG));
        EXPECT_EQ(TempDir::Read(dir.File(c.written)), "new");
        EXPECT_EQ(TempDir::Read(name), "new");
        // The expected listing is the earlier one plus the written name, but only when that name
        // is new and lies directly in the folder. For "a link to nothing", before is {"file"} and
        // after is {"file", "nowhere"}. "elsewhere/target" adds nothing, because "elsewhere" was
        // already listed.
        std::vector<std::string> after = before;
        if (std::find(after.begin(), after.end(), c.written) == after.end() &&
            std::string(c.written).find('/') == std::string::npos)
            after.push_back(c.written);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(NamesIn(dir.Path()), after) << "no temporary left";
    }
    // An empty name is refused as NoName before anything is touched.
    EXPECT_EQ(replace_file::ReplaceContents("", "x"), Problem::NoName);
}

TEST(ReplaceFile, KeepsTheOldPermissionsAndTheOldFileUntilCommitted)
{
    TempDir dir;
    const std::string name = dir.Write("file", "old");
    // A mode other than the usual default, so the final check shows that the replacement kept it.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    {
        replace_file::ReplacingFile file;
        ASSERT_TRUE(file.Open(name));
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_EQ(TempDir::Read(name), "old");
        // While the replacement is open, the folder holds the original and one temporary beside
        // it.
        EXPECT_EQ(NamesIn(dir.Path()).size(), 2u);
    } // dropped unfinished
    // A ReplacingFile destroyed before it is committed must remove its temporary and leave the
    // original untouched.
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"file"});
    EXPECT_EQ(TempDir::Read(name), "old");

    ASSERT_EQ(replace_file::ReplaceContents(name, "new"), Problem::None);
    struct stat info;
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    // Masking with 07777 drops the file-type bits and keeps the permissions and special bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, ASaveRemovesTheTemporariesOfEndedSavesOfItsOwnFile)
{
    TempDir dir;
    const std::string name = dir.Write("Demo.pipes", "old");
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> leftovers = {"Demo.pipes.tmp" + ended + "-0",
                                                "Demo.pipes.tmp" + ended + "-17"};
    // Each kept name fails one part of the rule: the owner is this process, the owner is pid 1 and
    // still runs, the suffix is not a number, the "-<number>" suffix is missing, the name belongs
    // to another file, or the name is not a temporary at all.
    const std::vector<std::string> kept = {"Demo.pipes.tmp" + self +
                                               "-3", // this process's own, perhaps in use
                                           "Demo.pipes.tmp1-0",              // a process that runs
                                           "Demo.pipes.tmp" + ended + "-x",  // not the pattern
                                           "Demo.pipes.tmp" + ended,         // not the pattern
                                           "Other.pipes.tmp" + ended + "-0", // another file's
                                           "Demo.pipes.bak"};
    for (const std::string& n : leftovers)
        dir.Write(n, "leftover");
    for (const std::string& n : kept)
        dir.Write(n, "keep");
    // A folder of the pattern is nobody's leftover.
    const std::string folder = "Demo.pipes.tmp" + ended + "-9";
    // A directory whose name matches the pattern must still survive the sweep.
    ASSERT_EQ(::mkdir(dir.File(folder).c_str(), 0700), 0);

    long pid = 0;
    // IsTemporaryOf is expected to report through pid the process id parsed from the name, here
    // the ended child's id.
    EXPECT_TRUE(replace_file::IsTemporaryOf(leftovers[1], "Demo.pipes", pid));
    EXPECT_EQ(std::to_string(pid), ended);
    // kept[2] ends in "-x", which is not a number, so it is no temporary even though the pid
    // before it has ended.
    EXPECT_FALSE(replace_file::IsTemporaryOf(kept[2], "Demo.pipes", pid));

    ASSERT_EQ(replace_file::ReplaceContents(name, "new"), Problem::None);
    // After the save, only the two leftovers are gone; the saved file, every kept name and the
    // directory remain.
    std::vector<std::string> expected = kept;
    expected.push_back("Demo.pipes");
    expected.push_back(folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.Path()), expected);
    // The save already swept, so a second sweep finds nothing and returns a count of 0.
    EXPECT_EQ(replace_file::RemoveStaleTemporaries(name), 0);

    // A save through a link leaves them beside the file it leads to.
    TempDir other;
    ASSERT_EQ(::mkdir(other.File("elsewhere").c_str(), 0700), 0);
    other.Write("elsewhere/Real.pipes", "old");
    other.Write("elsewhere/Real.pipes.tmp" + ended + "-1", "leftover");
    const std::string link = other.File("Link.pipes");
    // The link's own folder holds no leftovers; the sweep must follow the link into "elsewhere"
    // and remove the one there, returning 1.
    ASSERT_EQ(::symlink("elsewhere/Real.pipes", link.c_str()), 0);
    EXPECT_EQ(replace_file::RemoveStaleTemporaries(link), 1);
    EXPECT_EQ(NamesIn(other.File("elsewhere")), std::vector<std::string>{"Real.pipes"});
}

TEST(ReplaceFile, ANewFileHasTheUsualModeAndACopyKeepsItsSourcePrivate)
{
    // The umask is fixed so that the expected modes do not depend on the environment the tests run
    // in.
    ScopedUmask mask(022);
    struct Case {
        const char* name;
        mode_t source;    // 0: a save of bytes, no copy
        mode_t existing;  // 0: the target is new
        mode_t expected;
    };
    // Worked case: a new copy of a 0750 source loses its execute bits (0750 & 0666 = 0640) and
    // then the umask (0640 & ~022 = 0640). A 0666 source gives 0666 & ~022 = 0644.
    const Case cases[] = {
        {"new file", 0, 0, 0644},
        {"replaced file keeps its mode", 0, 0600, 0600},
        {"new copy of a private file", 0600, 0, 0600},
        {"new copy of a shared file, less the umask", 0666, 0, 0644},
        {"new copy of an executable: data, not a program", 0750, 0, 0640},
        {"copy over a file keeps the target's mode", 0600, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.File("target");
        if (c.existing != 0) {
            dir.Write("target", "old");
            ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
        }
        if (c.source == 0) {
            ASSERT_EQ(replace_file::ReplaceContents(target, "new"), Problem::None);
        } else {
            const std::string source = dir.Write("source", "new");
            ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
            ASSERT_EQ(replace_file::CopyContents(source, target), Problem::None);
            // Copying must not change the mode of the source.
            EXPECT_EQ(TempDir::Mode(source), c.source);
        }
        EXPECT_EQ(TempDir::Read(target), "new");
        EXPECT_EQ(TempDir::Mode(target), c.expected);
    }
}

TEST(ReplaceFile, ACopyNeitherReadsNorWritesThroughAFifoOrADevice)
{
    struct Case {
        const char* name;
        // Only one side is odd in each case; the other is an ordinary file, so each failure can
        // come from only one place.
        bool atSource; // the odd name is the source, else the target
        std::function<void(const std::string& name, const std::string& fifo)> make;
        Problem problem;
    };
    const Case cases[] = {
        {"target is a FIFO", false,
         [](const std::string& name, const std::string&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
         Problem::NotRegular},
        {"target links to a FIFO", false,
         [](const std::string& name, const std::string& fifo) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             ASSERT_EQ(::symlink(fifo.c_str(), name.c_str()), 0);
         },
         Problem::NotRegular},
        {"target links to a device", false,
         [](const std::string& name, const std::string&) {
             ASSERT_EQ(::symlink("/dev/null", name.c_str()), 0);
         },
         Problem::NotRegular},
        {"source links to a device that never ends", true,
         [](const std::string& name, const std::string&) {
             ASSERT_EQ(::symlink("/dev/zero", name.c_str()), 0);
         },
         Problem::CannotRead},
        {"source is a FIFO", true,
         [](const std::string& name, const std::string&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
         Problem::CannotRead},
        {"source is missing", true, [](const std::string&, const std::string&) {},
         Problem::CannotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // When the source is under test, the target already holds "old", so the check below can
        // show it was not touched.
        const std::string source = c.atSource ? dir.File("source") : dir.Write("source", "copy");
        const std::string target = c.atSource ? dir.Write("target", "old") : dir.File("target");
        const std::string fifo = dir.File("fifo");
        // The fifo path is passed for the case that needs a FIFO for the target to link to; other
        // cases ignore it.
        c.make(c.atSource ? source : target, fifo);
        const mode_t kindBefore = KindOf(target);
        Problem problem = Problem::None;
        // Reading a FIFO with no writer can block, and /dev/zero never reaches end of file, so the
        // copy must return within the time EndsSoon allows. EndsSoon is handed all three paths.
        EXPECT_TRUE(EndsSoon([&] { problem = replace_file::CopyContents(source, target); },
                             {fifo, source, target}));
        EXPECT_EQ(problem, c.problem);
        // A refused copy must leave the target's kind as it was, whichever side was odd.
        EXPECT_EQ(KindOf(target), kindBefore) << "left as it was";
        if (c.atSource)
            EXPECT_EQ(TempDir::Read(target), "old");
    }
}

} // namespace

// A save the system refuses keeps the system's reason, for the user's box.
TEST(ReplaceFile, KeepsTheSystemsReasonOfAFailure)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("locked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("open").c_str(), 0755), 0);
    // A link in an open folder to a file in one that takes no new name.
    ASSERT_EQ(::symlink("../locked/file", dir.File("open/link").c_str()), 0);
    // Starting at -1 shows that the failing call really stored an error number.
    int systemError = -1;
    {
        ReadOnlyFolder locked(dir.File("locked"));
        ASSERT_TRUE(locked.ok());
        // The save is expected to fail as CannotCreate and to report the system's EACCES through
        // the last argument.
        EXPECT_EQ(replace_file::ReplaceContents(dir.File("open/link"), "new", &systemError),
                  replace_file::Problem::CannotCreate);
    }
    EXPECT_EQ(systemError, EACCES);
    // Once the folder is writable again, the same save succeeds and sets systemError back to 0, so
    // success overwrites an earlier error.
    EXPECT_EQ(replace_file::ReplaceContents(dir.File("open/link"), "new", &systemError),
              replace_file::Problem::None);
    EXPECT_EQ(systemError, 0);
    // The content reaches the file behind the link, inside the folder that was locked before.
    EXPECT_EQ(TempDir::Read(dir.File("locked/file")), "new");
}

// A file written in place (a recording) is opened as a save opens its name:
// what is no regular file is refused without a wait, a file is emptied or
// made at the end of the name's links, and a refusal keeps the system's
// reason.
TEST(ReplaceFile, AFileWrittenInPlaceIsOpenedAsASaveOpensItsName)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make; // what holds "name"
        Problem problem;
        int systemError;
        // Relative to the temporary folder; nullptr means no descriptor is expected and nothing
        // may change.
        const char* written; // the file that takes the bytes, when opened
    };
    const Case cases[] = {
        {"nothing there", [](const TempDir&) {}, Problem::None, 0, "name"},
        {"an older file", [](const TempDir& dir) { dir.Write("name", "older and longer"); },
         Problem::None, 0, "name"},
        {"a link to a file elsewhere",
         [](const TempDir& dir) {
             dir.Write("file", "older");
             ASSERT_EQ(::symlink("file", dir.File("name").c_str()), 0);
         },
         Problem::None, 0, "file"},
        {"a FIFO",
         [](const TempDir& dir) { ASSERT_EQ(::mkfifo(dir.File("name").c_str(), 0600), 0); },
         Problem::NotRegular, 0, nullptr},
        {"a link to a FIFO",
         [](const TempDir& dir) {
             ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
             ASSERT_EQ(::symlink("fifo", dir.File("name").c_str()), 0);
         },
         Problem::NotRegular, 0, nullptr},
        {"a link to a device",
         [](const TempDir& dir) { ASSERT_EQ(::symlink("/dev/null", dir.File("name").c_str()), 0); },
         Problem::NotRegular, 0, nullptr},
        {"a folder",
         [](const TempDir& dir) { ASSERT_EQ(::mkdir(dir.File("name").c_str(), 0755), 0); },
         Problem::NotRegular, 0, nullptr},
        {"a circle of links",
         [](const TempDir& dir) {
             ASSERT_EQ(::symlink("other", dir.File("name").c_str()), 0);
             ASSERT_EQ(::symlink("name", dir.File("other").c_str()), 0);
         },
         Problem::NotRegular, 0, nullptr},
        {"a missing folder on the way",
         [](const TempDir& dir) { ASSERT_EQ(::symlink("gone/file", dir.File("name").c_str()), 0); },
         Problem::CannotCreate, ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        // Taken before opening, so a refused case can be shown to leave the name as it was.
        const mode_t kindBefore = KindOf(dir.File("name"));
        Problem problem = Problem::None;
        // Both start at values the call must overwrite, so the checks below show what the call
        // stored.
        int systemError = -1;
        int fd = -1;
        // Opening a FIFO for writing can block until a reader comes, so the call runs under
        // EndsSoon, with the name and the FIFO path.
        EXPECT_TRUE(EndsSoon(
            [&] { fd = replace_file::OpenInPlace(dir.File("name"), problem, systemError); },
            {dir.File("name"), dir.File("fifo")}));
        EXPECT_EQ(problem, c.problem);
        // Refusals for the kind of file report no system error (0); only the missing folder on the
        // way carries ENOENT.
        EXPECT_EQ(systemError, c.systemError);
        if (c.written == nullptr) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(KindOf(dir.File("name")), kindBefore) << "left as it was";
            continue;
        }
        ASSERT_GE(fd, 0);
        // "an older file" held "older and longer", so reading back exactly "new" shows the file
        // was emptied on opening, not written over in place.
        EXPECT_EQ(::write(fd, "new", 3), 3);
        ::close(fd);
        EXPECT_EQ(TempDir::Read(dir.File(c.written)), "new");
        // A name that was absent becomes a regular file, and a link still stays a link.
        EXPECT_EQ(KindOf(dir.File("name")), kindBefore == 0 ? S_IFREG : kindBefore);
    }

    // A folder that takes no new file, and a file that takes no bytes.
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("locked").c_str(), 0755), 0);
    const std::string kept = dir.Write("locked/kept", "kept");
    // The file itself takes no bytes either, so each of the two names below fails for its own
    // reason.
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    {
        ReadOnlyFolder locked(dir.File("locked"));
        ASSERT_TRUE(locked.ok());
        // A new name in the locked folder cannot be created; the existing read-only file opens but
        // cannot be written. Both report EACCES.
        for (const auto& [name, expected] : {std::make_pair("locked/new", Problem::CannotCreate),
                                             std::make_pair("locked/kept", Problem::WriteFailed)}) {
            SCOPED_TRACE(name);
            Problem problem = Problem::None;
            // Starting at 0 makes the EACCES check show that the error was stored by the call.
            int systemError = 0;
            EXPECT_EQ(replace_file::OpenInPlace(dir.File(name), problem, systemError), -1);
            EXPECT_EQ(problem, expected);
            EXPECT_EQ(systemError, EACCES);
        }
    }
    // Neither refusal emptied the read-only file or left a new one in the folder.
    EXPECT_EQ(TempDir::Read(kept), "kept");
    EXPECT_EQ(KindOf(dir.File("locked/new")), 0u);
}
