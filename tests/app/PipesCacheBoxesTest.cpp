// The boxes that writing the .PIPES cache brings up, shown for real over the
// real frame: each one is what the user sees, with no progress dialog left
// above it or beside it.
#include "DemoFrameFixture.h"

#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ReadOnlyFolder.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PipesCacheBoxesGui : public DemoFrameTest {
protected:
    // A box breaks its lines where a blank or a slash is.
    static wxString Squeezed(wxString text)
    {
        text.Replace("\n", "");
        text.Replace(" ", "");
        return text;
    }
    // The progress dialogs shown beside the box (a load's or the cache's).
    static std::vector<wxString> ProgressShown(const ShownBox& box)
    {
        std::vector<wxString> shown;
        for (size_t i = 0; i < box.otherKinds.size(); ++i)
            if (box.otherKinds[i].find("OrgProgressDlg") != std::string::npos)
                shown.push_back(box.otherWindows[i]);
        return shown;
    }
};

TEST_F(PipesCacheBoxesGui, AFailedWriteShowsItsBoxWithoutTheProgressDialog)
{
    ASSERT_TRUE(loaded);
    wxFileName cacheName(demoPath);
    cacheName.SetExt("pipes");
    const std::string cache = cacheName.GetFullPath().utf8_string();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const wxString folder = cacheName.GetPath();
    std::optional<ReadOnlyFolder> readOnly;
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<void()> mend;
        wxString told; // the start of the box's text
        std::string older = {}; // a cache there before; empty: none
    };
    const Case cases[] = {
        {"the folder takes no new file",
         [&] {
             readOnly.emplace(folder.utf8_string());
             ASSERT_TRUE(readOnly->ok());
         },
         [&] { readOnly.reset(); },
         "Error creating .PIPES file: " + cacheName.GetFullPath() +
             " could not be created.\nNo new file could be made in " + folder + ": " +
             wxSysErrorMsgStr(EACCES),
         "an older cache"},
        {"a FIFO holds the cache's name", [&] { ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0); },
         [&] { ::unlink(cache.c_str()); },
         "Error creating .PIPES file: " + cacheName.GetFullPath() + " is not a regular file."},
        {"the disk fills after the header",
         [&] {
             // Room for the header and not for the first record.
             rlimit full = saved;
             full.rlim_cur = 1024;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &saved); },
         "Error writing .PIPES file: " + cacheName.GetFullPath() +
             " could not be written: " + wxSysErrorMsgStr(EFBIG)},
    };
    // The names in the cache's folder: a refused write leaves none behind.
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.utf8_string()))
            found.insert(entry.path().filename().string());
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(cache.c_str());
        if (!c.older.empty())
            std::ofstream(cache, std::ios::binary) << c.older;
        const std::set<std::string> before = names();
        SetPrompt(nullptr); // the program's own boxes
        c.fault();
        {
            ShownBoxes shown;
            frame->ProcessCommand(OrgCmd::CreatePipes);
            c.mend();
            SetPrompt(&prompt);
            ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
            const ShownBox& box = shown.boxes()[0];
            EXPECT_EQ(box.caption, "Error found!");
            EXPECT_TRUE(Squeezed(box.text).StartsWith(Squeezed(c.told))) << box.text;
            EXPECT_TRUE(ProgressShown(box).empty()) << ProgressShown(box)[0];
            EXPECT_TRUE(box.layoutFaults.empty()) << box.layoutFaults.front();
        }
        struct stat info;
        if (c.older.empty())
            EXPECT_NE(::stat(cache.c_str(), &info), 0) << "no cache is left";
        else
            EXPECT_EQ(TempDir::Read(cache), c.older) << "the older cache stays as it was";
        EXPECT_EQ(names(), before);
    }
    ::unlink(cache.c_str());
    std::signal(SIGXFSZ, oldHandler);
}

// A change made just before (the window moved after the load) comes due for
// its save while the cache is written: the save waits for the write's end,
// or its own refusal would come up beside the cache's progress dialog, and a
// box of the write's would come over it.
TEST_F(PipesCacheBoxesGui, ASettingsSaveDueDuringTheWriteWaitsForItsEnd)
{
    ASSERT_TRUE(loaded);
    SaveWhatTheLoadAskedFor();
    ScopedFakeClock time;
    frame->SetModified(true, false);
    time.clock.Advance(OrgFrame::SaveDelayMs - 1);
    frame->CheckSaveTimer(); // wakes again in a millisecond: inside the write
    time.clock.Advance(1);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    full.rlim_cur = 1024; // room for the cache's header, not for the settings
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    SetPrompt(nullptr);
    {
        ShownBoxes shown;
        frame->ProcessCommand(OrgCmd::CreatePipes);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        SetPrompt(&prompt);
        ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
        EXPECT_TRUE(shown.boxes()[0].text.StartsWith("Error writing .PIPES file: "))
            << shown.Told();
    }
    // ...and then is made, with room for it.
    const size_t asked = prompt.asked.size();
    EXPECT_TRUE(PumpEventsUntil([&] { return !frame->IsSaveTimerRunning(); }));
    EXPECT_FALSE(theOrgan->SettingsModified);
    EXPECT_EQ(prompt.asked.size(), asked) << prompt.AskedSoFar();
}

// A load that writes the cache without asking meets the same refusal: its
// own progress dialog is not left above the box either.
TEST_F(PipesCacheBoxesGui, ACacheRefusedDuringALoadShowsItsBoxAlone)
{
    ASSERT_TRUE(loaded);
    wxFileName cacheName(demoPath);
    cacheName.SetExt("pipes");
    const std::string cache = cacheName.GetFullPath().utf8_string();
    ::unlink(cache.c_str());
    ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
    g_orgConfig->SetPipesFileNotExist(2); // written without asking
    SetPrompt(nullptr);
    {
        ShownBoxes shown;
        EXPECT_TRUE(frame->LoadOrgan(demoPath, false));
        SetPrompt(&prompt);
        ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
        const ShownBox& box = shown.boxes()[0];
        EXPECT_TRUE(box.text.StartsWith("Error creating .PIPES file: ")) << box.text;
        EXPECT_TRUE(ProgressShown(box).empty()) << ProgressShown(box)[0];
        EXPECT_TRUE(box.layoutFaults.empty()) << box.layoutFaults.front();
    }
    ::unlink(cache.c_str());
}

} // namespace
