// The organ's settings when its disposition turns unreadable while it plays
// (a FIFO or a folder at its name, as a refused reload or a failed import can
// leave it): the changes the organist makes through the display and the
// menus each save the settings, and every save fails; one box says why, once.
#include "DemoFrameFixture.h"

#include "files/OrgFile.h"
#include "foundation/OrgPrompt.h"
#include "support/FakeClock.h"
#include "support/MenuChooser.h"
#include "support/Poll.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"
#include "support/XFocus.h"

#include <wx/toplevel.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The demo organ loaded in the real frame on a desktop with a window manager;
// the boxes are the program's own.
class UnsavableSettingsInputGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        manager = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(manager->Managing()) << manager->Output();
    }
    void TearDown() override
    {
        DemoFrameTest::TearDown();
        manager.reset();
    }

    // The save the load asked for, made now: the settings file stands, and
    // no timer started on the real clock waits. The saves come due on the
    // test's clock from here on.
    void SaveNow()
    {
        if (!time)
            time.emplace();
        PumpUntilSettled();
        frame->SetModified(true, true);
        ASSERT_FALSE(frame->IsSaveTimerRunning());
        ASSERT_TRUE(fs::is_regular_file(theOrgan->SettingsPath.utf8_string()));
    }
    // The window moved (and resized when `resize`) by the window manager, a
    // little further each time; true once it asked for a save.
    bool MoveWindow(bool resize)
    {
        ++moves_;
        const wxSize at = frame->GetSize();
        const wxSize size = resize ? wxSize(at.x - 20 - moves_, at.y - 10 - moves_) : wxSize(0, 0);
        EXPECT_TRUE(MoveThroughDisplay(*frame, 40 + 10 * moves_, 30 + 5 * moves_, size.x, size.y));
        const bool asked = PumpEventsUntil([&] { return frame->IsSaveTimerRunning(); }, 30000);
        PumpUntilSettled(); // what else the window manager sent of it
        return asked;
    }
    // The save a change asked for comes due, its boxes caught and answered as
    // they come.
    std::vector<ShownBox> SaveComesDue()
    {
        OrgPrompt* const before = SetPrompt(nullptr);
        ShownBoxes shown;
        time->clock.Advance(OrgFrame::SaveDelayMs);
        frame->CheckSaveTimer();
        PumpUntilSettled();
        SetPrompt(before);
        return shown.boxes();
    }

    std::unique_ptr<TestWindowManager> manager;
    std::optional<ScopedFakeClock> time;

private:
    int moves_ = 0;
};

// Demo.disp made a FIFO, then a folder, while the demo plays. Each change the
// organist makes (View > Skins > Lock, the window moved and resized by the
// window manager) asks for a save; each save comes due and fails. One "Error found!"
// box says the settings could not be saved and why; no save is tried again
// on its own and no later change brings another box, and the settings file
// keeps what was saved. With the disposition back, the next change saves
// without a box.
TEST_F(UnsavableSettingsInputGui, ADispositionThatTurnedUnreadableIsToldOnceWhateverChanges)
{
    ASSERT_NO_FATAL_FAILURE(SaveNow());
    const std::string disposition = demoPath.utf8_string();
    const std::string userFile = theOrgan->SettingsPath.utf8_string();
    const wxString user = theOrgan->SettingsPath;

    // A change made as the organist makes it; true once it asked for a save.
    struct Change {
        const char* what;
        std::function<bool()> make;
    };
    const auto moved = [&](bool resize) { return [this, resize] { return MoveWindow(resize); }; };
    int menuBoxes = 0;
    const auto skinLock = [&] {
        const MenuChoice choice = ChooseThroughMenu(*frame, 'v', "sl", wxString(), {disposition},
                                                    [&] { return frame->IsSaveTimerRunning(); });
        EXPECT_FALSE(choice.stalled) << "the window stopped answering";
        menuBoxes += static_cast<int>(choice.boxes.size());
        return choice.answered && frame->IsSaveTimerRunning();
    };
    const std::vector<Change> changes = {
        {"View > Skins > Lock", skinLock},
        {"the window moved", moved(false)},
        {"the window resized", moved(true)},
        {"View > Skins > Lock again", skinLock},
        {"the window moved again", moved(false)},
    };
    const auto saveComesDue = [this] { return SaveComesDue(); };

    const struct {
        const char* what;
        std::function<void()> make;
        const char* why;
    } rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(disposition.c_str(), 0600), 0); }, "a FIFO"},
        {"a folder", [&] { fs::create_directory(disposition); }, "a folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string saved = TempDir::Read(userFile);
        fs::rename(disposition, disposition + ".kept");
        ASSERT_NO_FATAL_FAILURE(row.make());
        std::vector<ShownBox> boxes;
        menuBoxes = 0;
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            ASSERT_TRUE(change.make()) << "the change asked for no save";
            for (const ShownBox& box : saveComesDue())
                boxes.push_back(box);
            EXPECT_FALSE(frame->IsSaveTimerRunning()) << "the failed save is tried again";
            // Should it be, its box comes now.
            for (const ShownBox& box : saveComesDue())
                boxes.push_back(box);
            EXPECT_EQ(boxes.size(), 1u);
        }
        EXPECT_EQ(menuBoxes, 0);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].caption, "Error found!");
        EXPECT_EQ(Squeezed(boxes[0].text),
                  Squeezed("Could not save the settings to " + user + "\nError reading file: " +
                           demoPath + ": it is " + row.why + "."))
            << boxes[0].text;
        EXPECT_TRUE(TempDir::Read(userFile) == saved) << "the saved settings changed";
        EXPECT_TRUE(theOrgan->SettingsModified) << "the unsaved change is forgotten";

        // The disposition back: the next change is saved, without a box.
        fs::remove(disposition);
        fs::rename(disposition + ".kept", disposition);
        ASSERT_TRUE(changes[1].make());
        EXPECT_TRUE(saveComesDue().empty());
        EXPECT_FALSE(frame->IsSaveTimerRunning());
        EXPECT_FALSE(theOrgan->SettingsModified);
    }
}

// The window moved while Demo.disp was a FIFO: the save failed and was told,
// and the change stayed marked. The organ then closed with no further change,
// by Pelmora > Close or by Pelmora > Program exit, which ends the program
// with its main window. With the disposition back by then, the change is in
// the settings the organ loads next, without a box; with it still a FIFO,
// the close tries and fails as told already: no second box, and the settings
// file keeps what was saved.
TEST_F(UnsavableSettingsInputGui, AChangeToldUnsavedIsSavedWhenTheOrganCloses)
{
    const std::string disposition = demoPath.utf8_string();
    const struct {
        const char* what;
        const char* items; // of the Pelmora menu
        bool backBeforeTheClose;
    } rows[] = {
        {"Close, the disposition back", "c", true},
        {"Program exit, the disposition back", "e", true},
        {"Close, the disposition still a FIFO", "c", false},
        {"Program exit, the disposition still a FIFO", "e", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool exits = row.items == std::string("e");
        if (GetMainFrame() == nullptr)
            ShowFrame();
        if (theOrgan == nullptr) {
            ASSERT_TRUE(frame->LoadOrgan(demoPath, false)) << frame->GetLoadOutcome().utf8_string();
        }
        ASSERT_NO_FATAL_FAILURE(SaveNow());
        const std::string userFile = theOrgan->SettingsPath.utf8_string();
        const std::string saved = TempDir::Read(userFile);
        const wxPoint before(theOrgan->MainWndX, theOrgan->MainWndY);

        fs::rename(disposition, disposition + ".kept");
        ASSERT_EQ(::mkfifo(disposition.c_str(), 0600), 0);
        ASSERT_TRUE(MoveWindow(false)) << "the move asked for no save";
        EXPECT_EQ(SaveComesDue().size(), 1u) << "the failed save is told";
        ASSERT_TRUE(theOrgan->SettingsModified);
        const wxPoint moved(theOrgan->MainWndX, theOrgan->MainWndY);
        ASSERT_NE(moved, before);
        const auto putBack = [&] {
            fs::remove(disposition);
            fs::rename(disposition + ".kept", disposition);
        };
        if (row.backBeforeTheClose)
            putBack();

        const MenuChoice choice =
            ChooseThroughMenu(*frame, 'p', row.items, wxString(), {disposition}, [&] {
                return exits ? GetMainFrame() == nullptr : theOrgan == nullptr;
            });
        EXPECT_TRUE(choice.answered) << "the organ did not close";
        EXPECT_FALSE(choice.stalled) << "the window stopped answering";
        EXPECT_TRUE(choice.boxes.empty()) << choice.told;
        if (!row.backBeforeTheClose) {
            EXPECT_TRUE(TempDir::Read(userFile) == saved) << "the saved settings changed";
            putBack();
        }

        // The settings the organ loads next.
        if (GetMainFrame() == nullptr)
            ShowFrame();
        ASSERT_TRUE(frame->LoadOrgan(demoPath, false)) << frame->GetLoadOutcome().utf8_string();
        EXPECT_EQ(wxPoint(theOrgan->MainWndX, theOrgan->MainWndY),
                  row.backBeforeTheClose ? moved : before);
    }
}

} // namespace
