// The settings file: read once, written as whole versions, never deleted on
// the way; checked against a real writer killed at random moments.
#include "foundation/OrgFileConfig.h"

#include "support/EndsSoon.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/mstream.h>

#include <csignal>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CountNames(const std::string& folder)
{
    int names = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            names += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return names;
}

// The settings as a file holds them, read by the framework's own parser.
struct FileSettings {
    explicit FileSettings(const std::string& bytes)
        : stream(bytes.data(), bytes.size()), config(stream, wxConvUTF8)
    {
    }
    wxMemoryInputStream stream;
    wxFileConfig config;
};

TEST(OrgFileConfig, ReadsTheFileOnceAndWritesWholeVersions)
{
    TempDir dir;
    const std::string path =
        dir.Write("Pelmora.conf", "Volume=40\n[Recent]\nFile1=/orgues/Sé.disp\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    {
        OrgFileConfig config(wxString::FromUTF8(path));
        EXPECT_EQ(config.ReadLong("Volume", 0), 40);
        EXPECT_EQ(config.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Sé.disp"));
        // Reading changes nothing on disk.
        EXPECT_TRUE(config.Flush());
        EXPECT_EQ(TempDir::Read(path), "Volume=40\n[Recent]\nFile1=/orgues/Sé.disp\n");

        config.Write("Volume", 55L);
        EXPECT_TRUE(config.Flush());
        FileSettings written(TempDir::Read(path));
        EXPECT_EQ(written.config.ReadLong("Volume", 0), 55);
        EXPECT_EQ(written.config.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Sé.disp"));
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "the old file's permissions";

        // Emptied, the store still leaves a file behind, never none.
        EXPECT_TRUE(config.DeleteAll());
        EXPECT_FALSE(TempDir::Read(path).empty());
        config.Write("Volume", 60L);
        EXPECT_TRUE(config.Flush());
        FileSettings emptied(TempDir::Read(path));
        EXPECT_EQ(emptied.config.ReadLong("Volume", 0), 60);
        EXPECT_FALSE(emptied.config.HasGroup("Recent"));
        config.Write("Volume", 61L);
    } // the last change is written when the store goes
    EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 61);
    EXPECT_EQ(CountNames(dir.Path()), 1) << "no temporary left";
}

// The error boxes shown so far, once the event loop got to them.
std::vector<wxString> ShownErrors()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    std::vector<wxString> shown;
    for (const AskedQuestion& q : TestPrompt().asked)
        if (q.caption == "Error found!")
            shown.push_back(q.message);
    return shown;
}

TEST(OrgFileConfig, AFileThatIsNoFileIsToldAndSoIsAFailedWriteOnce)
{
    TempDir dir;
    const std::string path = dir.File("Pelmora.conf");
    const wxString name = wxString::FromUTF8(path);
    const wxString readError = "Error reading file: " + name;
    const wxString writeError = "Could not save the settings to " + name;
    // A link to a device that never ends: the start would read for ever.
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    std::unique_ptr<OrgFileConfig> config;
    ASSERT_TRUE(EndsSoon([&] { config = std::make_unique<OrgFileConfig>(name); }));
    EXPECT_EQ(config->ReadError(), readError);
    EXPECT_EQ(config->GetNumberOfEntries(true), 0u);
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{readError});

    // The link is never written through; the failure is told once.
    for (long volume : {40L, 41L, 42L}) {
        config->Write("Volume", volume);
        EXPECT_FALSE(config->Flush());
    }
    EXPECT_EQ(ShownErrors(), (std::vector<wxString>{readError, writeError}));
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // Once a write succeeds, a later failure is told again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_TRUE(config->Flush());
    EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 42);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    config->Write("Volume", 43L);
    EXPECT_FALSE(config->Flush());
    EXPECT_EQ(ShownErrors(), (std::vector<wxString>{readError, writeError, writeError}));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    config.reset();
    EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 43);

    // A FIFO with no writer: the start neither waits nor writes into it.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    TestPrompt().asked.clear();
    EXPECT_TRUE(EndsSoon([&] { config = std::make_unique<OrgFileConfig>(name); }, {path}));
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{readError});
    config.reset();
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(OrgFileConfig, AWriterKilledAtAnyMomentLeavesOneCompleteVersion)
{
    TempDir dir;
    const std::string path = dir.File("Pelmora.conf");
    const wxString name = wxString::FromUTF8(path);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, 20000);
    const std::string padding(600, 'p'); // a file of a few kilobytes, as the real one
    long lastVersion = 0;
    const int kills = 20;
    int interrupted = 0; // kills that left a save's temporary behind
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Version after version: every key of one version carries its number.
            ::close(ready[0]);
            OrgFileConfig config(name);
            long version = config.ReadLong("Version", 0);
            for (bool first = true;; first = false) {
                ++version;
                config.Write("Version", version);
                for (int k = 0; k < 8; ++k)
                    config.Write(wxString::Format("Recent/File%d", k),
                                 wxString::Format("%s-%ld", padding, version));
                config.Write("Window/Check", version);
                config.Flush();
                if (first) {
                    const char byte = 'w';
                    (void)!::write(ready[1], &byte, 1);
                }
            }
        }
        ::close(ready[1]);
        pollfd wait = {ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 30000), 1) << "the writer wrote its first version";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // One whole version under the name, at least the one it announced.
        const std::string bytes = TempDir::Read(path);
        ASSERT_FALSE(bytes.empty()) << "the settings file is there";
        FileSettings file(bytes);
        const long version = file.config.ReadLong("Version", -1);
        EXPECT_GT(version, lastVersion);
        EXPECT_EQ(file.config.ReadLong("Window/Check", -2), version);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(file.config.Read(wxString::Format("Recent/File%d", k), ""),
                      wxString::Format("%s-%ld", padding, version));
        lastVersion = version;
        interrupted += CountNames(dir.Path()) > 1 ? 1 : 0;
    }
    RecordProperty("SavesInterrupted", interrupted);
    // What the killed saves left behind goes when the settings are next read.
    {
        OrgFileConfig config(name);
    }
    EXPECT_EQ(CountNames(dir.Path()), 1);
}

} // namespace
