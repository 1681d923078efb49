// Saves whose file is chosen in the real file chooser, from the real frame's
// menus opened with their keys through the display: a name that leads to a
// FIFO or lies in a folder that takes no new file is refused with one box
// that names the file and says why, and the window never stops answering.
#include "DemoFrameFixture.h"

#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/ReadOnlyFolder.h"
#include "support/MenuChooser.h"
#include "support/ScopedEnv.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The demo organ loaded in the real frame on a desktop with a window manager;
// the boxes and the choosers are the program's own.
class ChosenFileBoxesInputGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        manager = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(manager->Managing()) << manager->Output();
        settings.Store().Write("wavPath", Path(""));
    }
    void TearDown() override
    {
        DemoFrameTest::TearDown();
        manager.reset();
    }

    wxString Path(const std::string& relative) const
    {
        return wxString::FromUTF8(relative.empty() ? dir.Path() : dir.File(relative));
    }
    // The menu item of letters `menu` and `item` run, `name` typed into the
    // chooser that comes.
    MenuChoice ChooseThroughMenu(
        char menu, char item, const wxString& name, const std::vector<std::string>& fifos,
        const std::function<bool()>& started = [] { return false; })
    {
        return ::ChooseThroughMenu(*frame, menu, std::string(1, item), name, fifos, started);
    }

    // A save that the program must refuse: the name typed in the chooser
    // (below the test's folder, where "ro" is a folder), and the box's text.
    struct Refusal {
        const char* name;
        std::string typed;
        bool readOnly; // "ro" takes no new file
        bool asked;    // the chooser asks whether to replace the file
        wxString told;
    };
    // Each refusal through the menu item of letters `menu` and `item`: one
    // box captioned `caption` that says `told`, the window answering all the
    // while (`fifos` are let go if it stops), and nothing started
    // (`started`, which `undo` ends should it have started).
    void ExpectRefused(
        char menu, char item, const std::vector<Refusal>& refusals, const wxString& caption,
        const std::vector<std::string>& fifos,
        const std::function<bool()>& started = [] { return false; },
        const std::function<void()>& undo = [] {})
    {
        fs::create_directories(dir.File("ro"));
        for (const Refusal& c : refusals) {
            SCOPED_TRACE(c.name);
            std::optional<ReadOnlyFolder> readOnly;
            if (c.readOnly) {
                readOnly.emplace(dir.File("ro"));
                ASSERT_TRUE(readOnly->ok());
            }
            // A whole path: the chooser starts in the folder chosen last.
            const MenuChoice outcome = ChooseThroughMenu(menu, item, Path(c.typed), fifos, started);
            readOnly.reset();
            EXPECT_FALSE(outcome.stalled) << "the window stopped answering";
            EXPECT_TRUE(outcome.answered);
            EXPECT_EQ(outcome.asked, c.asked);
            EXPECT_FALSE(started()) << "nothing was started";
            undo();
            EXPECT_EQ(outcome.boxes.size(), 1u) << outcome.told;
            if (outcome.boxes.empty())
                continue;
            const ShownBox& box = outcome.boxes[0];
            EXPECT_EQ(box.caption, caption);
            EXPECT_EQ(Squeezed(box.text), Squeezed(c.told)) << box.text;
            EXPECT_TRUE(box.layoutFaults.empty()) << box.layoutFaults.front();
        }
        for (const std::string& fifo : fifos)
            EXPECT_TRUE(fs::is_fifo(fifo)) << fifo;
        EXPECT_TRUE(fs::is_empty(dir.File("ro")));
    }

    std::unique_ptr<TestWindowManager> manager;
    // The choosers keep their settings in memory; this desktop has no
    // settings service for them.
    ScopedEnv chooserSettings{"GSETTINGS_BACKEND", "memory"};
};

TEST_F(ChosenFileBoxesInputGui, ARecordingOntoAFifoOrIntoAReadOnlyFolderIsRefusedWithItsReason)
{
    ASSERT_TRUE(loaded);
    OrgSound sound;
    fs::create_directories(dir.File("elsewhere"));
    const std::string pipe = dir.File("elsewhere/pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("elsewhere/pipe", dir.File("take.wav"));
    const wxString lead = "Can not write file\n";
    ExpectRefused(
        'a', 'r',
        {{"a link to a FIFO", "take.wav", false, true,
          lead + Path("take.wav") + " leads to " + Path("elsewhere/pipe") + ".\n" +
              Path("elsewhere/pipe") + " is not a regular file."},
         {"a folder that takes no new file", "ro/take.wav", true, false,
          lead + Path("ro/take.wav") + " could not be created.\nNo new file could be made in " +
              Path("ro") + ": " + wxSysErrorMsgStr(EACCES)}},
        "Error found!", {pipe}, [&] { return sound.wavFile.load() != nullptr; },
        [&] { sound.FinishWAV(); });
    EXPECT_TRUE(fs::is_symlink(dir.File("take.wav")));

    // A name that takes a file starts the recording there.
    const MenuChoice outcome = ChooseThroughMenu('a', 'r', Path("fine.wav"), {},
                                              [&] { return sound.wavFile.load() != nullptr; });
    EXPECT_TRUE(outcome.answered);
    EXPECT_TRUE(outcome.boxes.empty()) << outcome.told;
    EXPECT_NE(sound.wavFile.load(), nullptr);
    sound.FinishWAV();
    const std::string wav = TempDir::Read(dir.File("fine.wav"));
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
}

TEST_F(ChosenFileBoxesInputGui, ARegistrationSetOntoAFifoOrIntoAReadOnlyFolderSaysWhy)
{
    ASSERT_TRUE(loaded);
    const std::string fifo = dir.File("set.drg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const wxString lead = "Error writing file: ";
    ExpectRefused(
        'p', 's',
        {{"a FIFO", "set.drg", false, true, lead + Path("set.drg") + " is not a regular file."},
         {"a folder that takes no new file", "ro/set.drg", true, false,
          lead + Path("ro/set.drg") + " could not be created.\nNo new file could be made in " +
              Path("ro") + ": " + wxSysErrorMsgStr(EACCES)}},
        "Registration set saving", {fifo});
}

} // namespace
