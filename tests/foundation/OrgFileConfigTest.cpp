// The settings file: read once, written as whole versions, never deleted on
// the way; checked against a real writer killed at random moments.
#include "foundation/OrgFileConfig.h"

#include "foundation/OrgIniFile.h"
#include "foundation/OrgTrace.h"

#include "support/EndsSoon.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/base64.h>
#include <wx/mstream.h>

#include <csignal>
#include <functional>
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

// The store, counting how often it builds the content of its file (which
// takes as long as writing it) after its start.
class CountingFileConfig : public OrgFileConfig {
public:
    using OrgFileConfig::OrgFileConfig;
    bool Save(wxOutputStream& out, const wxMBConv& conv) override
    {
        ++builds;
        return OrgFileConfig::Save(out, conv);
    }
    int builds = 0;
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

// The information boxes shown so far, once the event loop got to them, each
// with its lines joined by blanks.
std::vector<wxString> ShownInformation()
{
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    std::vector<wxString> shown;
    for (const AskedQuestion& q : TestPrompt().asked)
        if (q.caption == "Message") {
            EXPECT_EQ(q.style, wxOK | wxICON_INFORMATION) << q.message;
            // The box does not wrap: no line may be wider than a screen.
            for (const wxString& line : wxSplit(q.message, '\n', '\0'))
                EXPECT_LE(line.length(), 60u) << q.message;
            wxString text = q.message;
            text.Replace("\n", " ");
            shown.push_back(text);
        }
    return shown;
}

// What the box says of a settings file that had to be mended.
wxString Mended(const std::string& path, const char* what)
{
    return "The settings file " + wxString::FromUTF8(path) + " " + what;
}

const char* const NotUtf8 = "held bytes that were not UTF-8. They were read as Latin-1 "
                            "(Windows-1252), every setting was kept, and the file is saved as "
                            "UTF-8.";
const char* const Zeros = "held zero bytes, as a crash can leave them. They were left out, every "
                          "setting was kept, and the file is saved without them.";

TEST(OrgFileConfig, AFileThatCannotBeReadIsToldOnceAndNeverWrittenOver)
{
    // Such a file was told, then written over with the defaults (and told
    // a second time where the write failed).
    TempDir dir;
    const std::string path = dir.File("Pelmora.conf");
    const wxString name = wxString::FromUTF8(path);
    const auto told = [&](const char* reason) {
        return "The settings file " + name + " could not be read: " + reason +
               ".\nPelmora starts on default settings and leaves the file as it is; settings "
               "changed now are not saved.";
    };
    // A link to a device that never ends: the start would read for ever.
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    TestPrompt().asked.clear();
    std::unique_ptr<OrgFileConfig> config;
    ASSERT_TRUE(EndsSoon([&] { config = std::make_unique<OrgFileConfig>(name); }));
    EXPECT_EQ(config->ReadError(), told("it is a device"));
    EXPECT_EQ(config->GetNumberOfEntries(true), 0u);
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{told("it is a device")});
    // The run's settings stay in memory; nothing is written, nothing more told.
    for (long volume : {40L, 41L}) {
        config->Write("Volume", volume);
        EXPECT_TRUE(config->Flush());
    }
    EXPECT_EQ(config->ReadLong("Volume", 0), 41);
    config.reset();
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{told("it is a device")});
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // A FIFO with no writer: the start neither waits nor writes into it.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    TestPrompt().asked.clear();
    EXPECT_TRUE(EndsSoon([&] { config = std::make_unique<OrgFileConfig>(name); }, {path}));
    config->Write("Volume", 42L);
    config.reset();
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{told("it is a FIFO")});
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // Above the limit, the file stays as it was, to the byte.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    const std::string start = "Volume=30\n";
    dir.Write("Pelmora.conf", start);
    ASSERT_EQ(::truncate(path.c_str(), OrgTextReader::MaxFileBytes + 1), 0);
    TestPrompt().asked.clear();
    config = std::make_unique<OrgFileConfig>(name);
    config->Write("Volume", 43L);
    config.reset();
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{told("it is larger than 64 MiB")});
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, OrgTextReader::MaxFileBytes + 1);

    // Another file of this form, as the disposition Revert rewrites: its
    // caller tells, and it is not written over either.
    {
        OrgFileConfig other(name, wxConvAuto());
        EXPECT_EQ(other.ReadError(), "Error reading file: " + name);
        other.DeleteAll();
        EXPECT_TRUE(other.Flush());
    }
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, OrgTextReader::MaxFileBytes + 1);
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{told("it is larger than 64 MiB")});
}

TEST(OrgFileConfig, AFailedWriteIsToldOnceUntilAWriteSucceeds)
{
    TempDir dir;
    const std::string path = dir.File("Pelmora.conf");
    const wxString name = wxString::FromUTF8(path);
    const wxString writeError = "Could not save the settings to " + name;
    TestPrompt().asked.clear();
    auto config = std::make_unique<CountingFileConfig>(name);
    EXPECT_TRUE(config->ReadError().empty());
    // Something that is no file takes the name after the start.
    ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
    for (long volume : {40L, 41L, 42L}) {
        config->Write("Volume", volume);
        EXPECT_FALSE(config->Flush());
    }
    // Tried again at every flush, with the content already built.
    EXPECT_FALSE(config->Flush());
    EXPECT_EQ(config->builds, 3);
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{writeError});
    struct stat info;
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));

    // Once a write succeeds, a later failure is told again.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_TRUE(config->Flush());
    EXPECT_EQ(config->builds, 3);
    EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 42);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    config->Write("Volume", 43L);
    EXPECT_FALSE(config->Flush());
    EXPECT_EQ(ShownErrors(), (std::vector<wxString>{writeError, writeError}));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    config.reset();
    EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 43);
}

TEST(OrgFileConfig, LinesThatAreNotUtf8KeepEveryEntryAndTheFileBecomesUtf8)
{
    // One such byte anywhere made the whole file read as no settings, and
    // the start then wrote the defaults over it.
    TempDir dir;
    const std::string path =
        dir.Write("Pelmora.conf", "Volume=40\n[Recent]\nFile1=/orgues/Caf\xE9.disp\nFile2=/orgues/"
                                  "S\xC3\xA9.disp\n[Mine]\nA=1\n");
    const wxString name = wxString::FromUTF8(path);
    TestPrompt().asked.clear();
    {
        OrgFileConfig config(name);
        EXPECT_TRUE(config.ReadError().empty());
        EXPECT_EQ(config.ReadLong("Volume", 0), 40);
        EXPECT_EQ(config.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Café.disp"));
        EXPECT_EQ(config.Read("Recent/File2", ""), wxString::FromUTF8("/orgues/Sé.disp"));
        EXPECT_EQ(config.ReadLong("Mine/A", 0), 1);
        // An information: nothing was lost.
        EXPECT_EQ(ShownInformation(), std::vector<wxString>{Mended(path, NotUtf8)});
        EXPECT_TRUE(ShownErrors().empty());
        // Written again as it reads, without a change of the user's.
        EXPECT_TRUE(config.Flush());
    }
    EXPECT_EQ(TempDir::Read(path), "Volume=40\n[Recent]\nFile1=/orgues/Caf\xC3\xA9.disp\n"
                                   "File2=/orgues/S\xC3\xA9.disp\n[Mine]\nA=1\n");
    // Told once: the next start finds UTF-8.
    {
        OrgFileConfig again(name);
        EXPECT_EQ(again.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Café.disp"));
    }
    EXPECT_EQ(ShownInformation(), std::vector<wxString>{Mended(path, NotUtf8)});
}

TEST(OrgFileConfig, ZeroBytesAndAByteOrderMarkLoseNoEntry)
{
    // A zero byte ended the framework's parsing there: at the next change the
    // rest of its line, every line after it and the last group were gone. A
    // byte-order mark hid the first entry, and a write added a second copy.
    const std::string rest = "Next=2\n[Recent]\nFile1=/orgues/S\xC3\xA9.disp\n[Last]\nC=3\n";
    struct Case {
        const char* kind;
        std::string bytes;
        std::vector<std::string> told; // what the information box says, after the name
        std::string spoil;             // the value of Mine/Spoil as read
    };
    const std::vector<Case> cases = {
        {"one zero byte", std::string("[Mine]\nSpoil=ab\0cd\n", 19) + rest, {Zeros}, "abcd"},
        {"a block of zeros as a crash leaves it",
         "[Mine]\nSpoil=ab" + std::string(4096, '\0') + "cd\n" + rest,
         {Zeros},
         "abcd"},
        {"zeros and a Latin-1 byte",
         std::string("[Mine]\nSpoil=\xE9\0\n", 17) + rest,
         {"held zero bytes, as a crash can leave them, and bytes that were not UTF-8. The zero "
          "bytes were left out and the others read as Latin-1 (Windows-1252); every setting was "
          "kept, and the file is saved as UTF-8 without them."},
         "\xC3\xA9"},
        {"a byte-order mark", "\xEF\xBB\xBF[Mine]\nSpoil=ab\n" + rest, {}, "ab"},
        {"a byte-order mark before a root entry",
         "\xEF\xBB\xBFVolume=40\n[Mine]\nSpoil=ab\n" + rest,
         {},
         "ab"},
        // What is written must read as this did: no mark stays at the start
        // of a line, where the framework may drop an empty line before it.
        {"a mark after an empty line",
         "\n\xEF\xBB\xBFVolume=40\n[Mine]\nSpoil=ab\n" + rest,
         {},
         "ab"},
        {"two marks, one split by a zero byte",
         std::string("\xEF\xBB\xBF\xEF\0\xBB\xBF", 7) + "Volume=40\n[Mine]\nSpoil=ab\n" + rest,
         {Zeros},
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const std::string path = dir.Write("Pelmora.conf", c.bytes);
        const wxString name = wxString::FromUTF8(path);
        const bool rootEntry = c.bytes.find("Volume=40") != std::string::npos;
        TestPrompt().asked.clear();
        {
            OrgFileConfig config(name);
            EXPECT_EQ(config.Read("Mine/Spoil", ""), wxString::FromUTF8(c.spoil));
            EXPECT_EQ(config.ReadLong("Mine/Next", 0), 2);
            EXPECT_EQ(config.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Sé.disp"));
            EXPECT_EQ(config.ReadLong("Last/C", 0), 3);
            EXPECT_EQ(config.ReadLong("Volume", 0), rootEntry ? 40 : 0);
            std::vector<wxString> told;
            for (const std::string& what : c.told)
                told.push_back(Mended(path, what.c_str()));
            EXPECT_EQ(ShownInformation(), told);
            EXPECT_TRUE(ShownErrors().empty());
            // The change that lost them.
            config.Write("Volume", 41L);
            config.Write("Mine/New", 4L);
        }
        const std::string bytes = TempDir::Read(path);
        EXPECT_EQ(bytes.find('\0'), std::string::npos);
        EXPECT_NE(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "written as UTF-8 without a mark";
        FileSettings file(bytes);
        EXPECT_EQ(file.config.Read("Mine/Spoil", ""), wxString::FromUTF8(c.spoil));
        EXPECT_EQ(file.config.ReadLong("Mine/Next", 0), 2);
        EXPECT_EQ(file.config.ReadLong("Mine/New", 0), 4);
        EXPECT_EQ(file.config.Read("Recent/File1", ""), wxString::FromUTF8("/orgues/Sé.disp"));
        EXPECT_EQ(file.config.ReadLong("Last/C", 0), 3);
        EXPECT_EQ(file.config.ReadLong("Volume", 0), 41);
        EXPECT_EQ(file.config.GetNumberOfEntries(), 1u) << bytes << "one Volume, and no other";
        // Told once: the next start finds a clean file.
        {
            OrgFileConfig again(name);
        }
        EXPECT_EQ(ShownInformation().size(), c.told.size());
    }
}

TEST(OrgFileConfig, TheBoxAboutAMendedFileShowsALongNameOnLinesOfItsOwn)
{
    // The name stood in the sentence: with a long path the line was wider
    // than the screen and its end was cut off.
    TempDir dir;
    std::string folder = dir.Path();
    for (const char* part : {"/Orgelbau Musterstadt und Söhne, Sammlung", "/Hauptwerk-Abgleich",
                             "/eine-sehr-lange-bezeichnung-ohne-schraegstrich-die-nicht-passt-"
                             "und-noch-weiter-geht-bis-zum-ende"}) {
        folder += part;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    const std::string path = folder + "/Pelmora.conf";
    dir.Write(path.substr(dir.Path().size() + 1), std::string("A=\0\n", 4));
    TestPrompt().asked.clear();
    {
        OrgFileConfig config(wxString::FromUTF8(path));
    }
    ASSERT_EQ(ShownInformation().size(), 1u);
    const wxArrayString lines = wxSplit(TestPrompt().asked.back().message, '\n', '\0');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "The settings file");
    // The name on lines of its own, broken after a folder's name, and
    // exactly the name once they are joined.
    wxString name;
    size_t next = 1;
    for (; next < lines.size() && name.length() < wxString::FromUTF8(path).length(); ++next)
        name += lines[next];
    EXPECT_EQ(name, wxString::FromUTF8(path));
    EXPECT_GE(next, 4u) << "a path this long takes three lines";
    EXPECT_TRUE(lines[1].EndsWith("/")) << lines[1];
    wxString rest;
    for (; next < lines.size(); ++next)
        rest += (rest.empty() ? "" : " ") + lines[next];
    EXPECT_EQ(rest, Zeros);
}

TEST(OrgFileConfig, ASaveThroughALinkWritesTheFileItLeadsToAndTheLinkStays)
{
    // The link was replaced by a plain file, and the file it led to never
    // got a change.
    struct Case {
        const char* kind;
        const char* link;   // what the link holds
        const char* target; // the file that gets the settings, in the test's folder
        bool exists;        // the target is there before
    };
    const Case cases[] = {
        {"to a file in another folder", "elsewhere/Pelmora.conf", "elsewhere/Pelmora.conf", true},
        {"relative, through a second link", "second", "elsewhere/Pelmora.conf", true},
        {"dangling", "elsewhere/new.conf", "elsewhere/new.conf", false},
        {"dangling, through a second link", "second", "elsewhere/Pelmora.conf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.File("config").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(dir.File("elsewhere").c_str(), 0700), 0);
        const std::string link = dir.File("config/Pelmora.conf");
        const std::string target = dir.File(c.target);
        if (c.exists) {
            dir.Write(c.target, "Volume=40\n[Mine]\nA=1\n");
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        const std::string holds = std::string(c.link) == "second"
                                      ? "../second"
                                      : dir.File(c.link); // absolute, as a user makes one
        ASSERT_EQ(::symlink(holds.c_str(), link.c_str()), 0);
        if (std::string(c.link) == "second")
            ASSERT_EQ(::symlink("elsewhere/Pelmora.conf", dir.File("second").c_str()), 0);
        TestPrompt().asked.clear();
        {
            OrgFileConfig config(wxString::FromUTF8(link));
            EXPECT_TRUE(config.ReadError().empty());
            EXPECT_EQ(config.ReadLong("Volume", 0), c.exists ? 40 : 0);
            config.Write("Volume", 41L);
            EXPECT_TRUE(config.Flush());
            FileSettings file(TempDir::Read(target));
            EXPECT_EQ(file.config.ReadLong("Volume", 0), 41);
            EXPECT_EQ(file.config.ReadLong("Mine/A", 0), c.exists ? 1 : 0);
            config.Write("Volume", 42L);
        }
        EXPECT_EQ(FileSettings(TempDir::Read(target)).config.ReadLong("Volume", 0), 42);
        struct stat info;
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        if (c.exists)
            EXPECT_EQ(TempDir::Mode(target), 0640u) << "the file keeps its permissions";
        EXPECT_EQ(CountNames(dir.File("config")), 1);
        EXPECT_EQ(CountNames(dir.File("elsewhere")), 1) << "no temporary left";
        EXPECT_TRUE(ShownErrors().empty());
    }

    // Links that lead round in a circle are no file: told, and left alone.
    TempDir dir;
    const std::string path = dir.File("Pelmora.conf");
    ASSERT_EQ(::symlink("other", path.c_str()), 0);
    ASSERT_EQ(::symlink("Pelmora.conf", dir.File("other").c_str()), 0);
    TestPrompt().asked.clear();
    {
        OrgFileConfig config(wxString::FromUTF8(path));
        EXPECT_FALSE(config.ReadError().empty());
        config.Write("Volume", 41L);
    }
    EXPECT_EQ(ShownErrors().size(), 1u);
    char held[64] = {};
    EXPECT_EQ(::readlink(path.c_str(), held, sizeof held - 1), 5);
    EXPECT_STREQ(held, "other");
    EXPECT_EQ(CountNames(dir.Path()), 2);
}

TEST(OrgFileConfig, WritesAndDeletesThatChangeNothingLeaveTheFileUnbuilt)
{
    // The last flush at the end built the whole file again and found it the
    // same, which took seconds for a file near the size limit: something that
    // changed nothing had marked the store changed. Each step here changes
    // nothing; the flush after it must neither build nor write the file.
    const std::string start = "Volume=40\nName=\" two  blanks \"\nOn=1\nRatio=0.5\n"
                              "Blob=AAEC\nEmpty=\n[Midi]\nGroup1=144\n[Midi/Sub]\nX=1\n"
                              "[Empty]\n";
    struct Step {
        const char* what;
        std::function<void(wxConfigBase&)> act;
    };
    const std::vector<Step> steps = {
        {"the same text", [](wxConfigBase& c) { c.Write("Name", " two  blanks "); }},
        {"the same empty text", [](wxConfigBase& c) { c.Write("Empty", ""); }},
        {"the same number", [](wxConfigBase& c) { c.Write("Volume", 40L); }},
        {"the same number in a group", [](wxConfigBase& c) { c.Write("Midi/Group1", 144); }},
        {"the same flag", [](wxConfigBase& c) { c.Write("On", true); }},
        {"the same fraction", [](wxConfigBase& c) { c.Write("Ratio", 0.5); }},
        {"the same bytes",
         [](wxConfigBase& c) {
             const char bytes[] = {0, 1, 2};
             wxMemoryBuffer buffer;
             buffer.AppendData(bytes, sizeof bytes);
             c.Write("Blob", buffer);
         }},
        {"a default read of a value that is there",
         [](wxConfigBase& c) {
             c.SetRecordDefaults(true);
             c.ReadLong("Volume", 7);
             c.Read("Midi/Group1", 7L);
             c.ReadBool("On", false);
             c.SetRecordDefaults(false);
         }},
        {"the deletion of an entry that is not there",
         [](wxConfigBase& c) { c.DeleteEntry("Missing"); }},
        {"the deletion of an entry in a group that is not there",
         [](wxConfigBase& c) { c.DeleteEntry("Nowhere/Missing"); }},
        {"the deletion of an entry in a group that is not there, group kept",
         [](wxConfigBase& c) { c.DeleteEntry("Nowhere/Missing", false); }},
        {"the deletion of a group that is not there",
         [](wxConfigBase& c) { c.DeleteGroup("Nowhere"); }},
        {"the deletion of an entry, then of its group, both not there",
         [](wxConfigBase& c) {
             c.DeleteEntry("Nowhere/Missing", true);
             c.DeleteGroup("Nowhere");
         }},
        {"the renaming of an entry that is not there",
         [](wxConfigBase& c) { c.RenameEntry("Missing", "Other"); }},
        {"the renaming of an entry onto one that is there",
         [](wxConfigBase& c) { c.RenameEntry("Volume", "On"); }},
        {"the renaming of an entry to its own name",
         [](wxConfigBase& c) { c.RenameEntry("Volume", "Volume"); }},
        {"the renaming of a group that is not there",
         [](wxConfigBase& c) { c.RenameGroup("Nowhere", "Elsewhere"); }},
        {"the renaming of a group to its own name",
         [](wxConfigBase& c) { c.RenameGroup("Midi", "Midi"); }},
        {"a read in a group that is not there",
         [](wxConfigBase& c) { c.Read("Nowhere/Missing", wxString()); }},
        {"a read in a group that is not there, then the deletion of that group",
         [](wxConfigBase& c) {
             c.Read("Nowhere/Deeper/Missing", wxString());
             c.DeleteGroup("Nowhere");
         }},
        {"a read in a group that is not there, then the renaming of that group",
         [](wxConfigBase& c) {
             c.Read("Nowhere/Missing", wxString());
             c.RenameGroup("Nowhere", "Elsewhere");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TempDir dir;
        const std::string path = dir.Write("Pelmora.conf", start);
        struct stat before;
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        CountingFileConfig config(wxString::FromUTF8(path));
        step.act(config);
        EXPECT_TRUE(config.Flush());
        EXPECT_EQ(config.builds, 0) << "the file's content was built again";
        struct stat after;
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(TempDir::Read(path), start);
        // A real change after it is still written.
        config.Write("Volume", 41L);
        EXPECT_TRUE(config.Flush());
        EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Volume", 0), 41);
    }
}

TEST(OrgFileConfig, EveryRealChangeIsWritten)
{
    // What does change the settings still reaches the file at the next flush.
    const std::string start = "Volume=40\nBlob=AAEC\n[Midi]\nGroup1=144\n[Midi/Sub]\nX=1\n";
    struct Step {
        const char* what;
        std::function<void(wxConfigBase&)> act;
        std::function<bool(wxConfigBase&)> written;
    };
    const std::vector<Step> steps = {
        {"another number", [](wxConfigBase& c) { c.Write("Volume", 41L); },
         [](wxConfigBase& c) { return c.ReadLong("Volume", 0) == 41; }},
        {"other bytes",
         [](wxConfigBase& c) {
             wxMemoryBuffer buffer;
             buffer.AppendByte(7);
             c.Write("Blob", buffer);
         },
         [](wxConfigBase& c) { return c.Read("Blob", "") == wxBase64Encode("\x07", 1); }},
        {"a default recorded for a missing entry",
         [](wxConfigBase& c) {
             c.SetRecordDefaults(true);
             c.ReadLong("Missing", 7);
         },
         [](wxConfigBase& c) { return c.ReadLong("Missing", 0) == 7; }},
        {"the deletion of an entry", [](wxConfigBase& c) { c.DeleteEntry("Midi/Sub/X"); },
         [](wxConfigBase& c) { return !c.HasEntry("Midi/Sub/X"); }},
        {"the deletion of a group", [](wxConfigBase& c) { c.DeleteGroup("Midi/Sub"); },
         [](wxConfigBase& c) { return !c.HasGroup("Midi/Sub") && c.HasEntry("Midi/Group1"); }},
        {"the deletion of a group whose entries are below it",
         [](wxConfigBase& c) {
             c.DeleteEntry("Midi/Group1", false);
             c.DeleteGroup("Midi");
         },
         [](wxConfigBase& c) { return !c.HasGroup("Midi") && !c.HasEntry("Midi/Sub/X"); }},
        {"the renaming of an entry", [](wxConfigBase& c) { c.RenameEntry("Volume", "Level"); },
         [](wxConfigBase& c) { return c.ReadLong("Level", 0) == 40 && !c.HasEntry("Volume"); }},
        {"the renaming of a group", [](wxConfigBase& c) { c.RenameGroup("Midi", "Keys"); },
         [](wxConfigBase& c) { return c.ReadLong("Keys/Sub/X", 0) == 1 && !c.HasGroup("Midi"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TempDir dir;
        const std::string path = dir.Write("Pelmora.conf", start);
        OrgFileConfig config(wxString::FromUTF8(path));
        step.act(config);
        EXPECT_TRUE(config.Flush());
        FileSettings written(TempDir::Read(path));
        EXPECT_TRUE(step.written(written.config)) << TempDir::Read(path);
    }
}

TEST(OrgFileConfig, TheEndWritesAChangeOnceAndTracesOnlyWorkItDid)
{
    TempDir dir;
    SetTraceFilePath(wxString::FromUTF8(dir.File("trace.txt")));
    const std::string path = dir.Write("Pelmora.conf", "Volume=40\n[Midi]\nGroup1=144\n");
    const wxString name = wxString::FromUTF8(path);
    const std::string saved = "Settings saved at the end: " + path;
    {
        // Nothing changed: nothing built, written or traced.
        auto config = std::make_unique<CountingFileConfig>(name);
        config->Write("Volume", 40L);
        config->Read("Nowhere/Missing", wxString());
        config->DeleteGroup("Nowhere");
        EXPECT_TRUE(EndSettingsStore(config.get()));
        EXPECT_EQ(config->builds, 0);
        EXPECT_FALSE(wxFileExists(dir.File("trace.txt"))) << TempDir::Read(dir.File("trace.txt"));
    }
    {
        // A change not yet flushed is written by the end, and said so.
        auto config = std::make_unique<CountingFileConfig>(name);
        config->Write("Midi/Group1", 145L);
        EXPECT_TRUE(EndSettingsStore(config.get()));
        EXPECT_EQ(config->builds, 1);
        EXPECT_EQ(FileSettings(TempDir::Read(path)).config.ReadLong("Midi/Group1", 0), 145);
        EXPECT_NE(TempDir::Read(dir.File("trace.txt")).find(saved), std::string::npos);
    }
    SetTraceFilePath(wxString());
}

TEST(OrgFileConfig, NoFileIsWrittenThatTheNextStartWouldRefuse)
{
    // A file just within the limit was written back a little larger, and
    // the next start refused it and went on without any setting. Once it
    // had refused, every flush built the whole content again to refuse it
    // again: the end of the program took 17.75 s instead of 0.8 s.
    TempDir dir;
    const std::string start = "Volume=40\n[Mine]\nA=" + std::string(100, 'a') + "\n";
    const int64_t limit = static_cast<int64_t>(start.size());
    const std::string path = dir.Write("Pelmora.conf", start);
    const wxString name = wxString::FromUTF8(path);
    const wxString tooLarge = "Could not save the settings to " + name +
                              ": they would be larger than 64 MiB, more than a start reads.";
    TestPrompt().asked.clear();
    {
        CountingFileConfig config(name, limit);
        EXPECT_TRUE(config.ReadError().empty());
        EXPECT_EQ(config.ReadLong("Volume", 0), 40);
        config.Write("Volume", 400L);
        EXPECT_FALSE(config.Flush());
        config.Write("Volume", 4000L);
        EXPECT_FALSE(config.Flush());
        EXPECT_EQ(config.builds, 2);
        // Reads and flushes without a change, as the program makes them
        // after every setting, build nothing and still refuse.
        for (int flush = 0; flush < 5; ++flush) {
            EXPECT_EQ(config.ReadLong("Volume", 0), 4000);
            EXPECT_FALSE(config.Flush());
        }
        EXPECT_EQ(config.builds, 2);
        EXPECT_EQ(TempDir::Read(path), start) << "the file stays as it was";
        EXPECT_EQ(ShownErrors(), std::vector<wxString>{tooLarge}) << "told once";
        // Smaller again, the changes are written.
        config.Write("Mine/A", "a");
        EXPECT_TRUE(config.Flush());
        EXPECT_EQ(config.builds, 3);
        EXPECT_TRUE(config.Flush());
        EXPECT_EQ(config.builds, 3);
    }
    OrgFileConfig again(name, limit);
    EXPECT_TRUE(again.ReadError().empty());
    EXPECT_EQ(again.ReadLong("Volume", 0), 4000);
    EXPECT_EQ(again.Read("Mine/A", ""), "a");
    EXPECT_EQ(ShownErrors(), std::vector<wxString>{tooLarge});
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
