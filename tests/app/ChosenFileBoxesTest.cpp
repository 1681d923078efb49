// Saves whose file is chosen in the real file chooser, from the real frame's
// menus opened with their keys through the display: a name that leads to a
// FIFO or lies in a folder that takes no new file is refused with one box
// that names the file and says why, and the window never stops answering.
#include "DemoFrameFixture.h"

#include "foundation/OrgConfig.h"
#include "platform/GtkDialogs.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScopedEnv.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"
#include "support/XFocus.h"

#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lets FIFOs go when the GUI thread stops answering: a timer there beats
// every 20 ms, and a thread of its own, once no beat has come for 15 s, opens
// each FIFO at both ends, which lets an open that waits for a reader go. It
// keeps them open while it lives, so that nothing written there fails, and
// so the test ends with a failure rather than hanging.
class StallWatch {
public:
    explicit StallWatch(std::vector<std::string> fifos) : fifos_(std::move(fifos))
    {
        Beat();
        beat_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Beat(); });
        beat_.Start(20);
        thread_ = std::thread([this] { Watch(); });
    }
    ~StallWatch()
    {
        beat_.Stop();
        stop_ = true;
        thread_.join();
        for (const int end : held_)
            ::close(end);
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Whether the GUI thread stopped for so long that the FIFOs were let go.
    bool Stalled() const { return stalled_; }

private:
    static int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Beat() { lastBeat_ = NowMs(); }
    void Watch()
    {
        constexpr int64_t StalledMs = 15000;
        while (!stop_ && !stalled_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (NowMs() - lastBeat_ < StalledMs)
                continue;
            stalled_ = true;
            for (const std::string& fifo : fifos_) {
                const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                if (end >= 0)
                    held_.push_back(end);
            }
        }
    }

    std::vector<std::string> fifos_;
    std::vector<int> held_;
    wxTimer beat_;
    std::atomic<int64_t> lastBeat_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::thread thread_;
};

// Answers the real file chooser as a user does: once it has the keyboard,
// types `name` and Return; when the toolkit asks whether to replace the file,
// Return answers Replace. Each step starts from a tick of a timer, outside
// the handlers of the keys it types.
class ChooserAnswer {
public:
    explicit ChooserAnswer(wxString name) : name_(std::move(name))
    {
        driver_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
        driver_.Start(20);
    }
    ~ChooserAnswer() { driver_.Stop(); }
    ChooserAnswer(const ChooserAnswer&) = delete;
    ChooserAnswer& operator=(const ChooserAnswer&) = delete;

    // The chooser has been answered and has gone.
    bool Done() const { return step_ == Stage::Done; }
    // The toolkit asked whether to replace the file.
    bool Asked() const { return asked_; }

private:
    enum class Stage { Chooser, Name, Question, Done };

    // The toolkit's dialog at the top of `shown` ones has the keyboard.
    static bool TypingInto(size_t shown)
    {
        using Query = int (*)(void*);
        static const auto mapped =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
        static const auto active =
            reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
        const std::vector<void*> dialogs = ShownNativeDialogs();
        return mapped != nullptr && active != nullptr && dialogs.size() == shown &&
               mapped(dialogs.back()) != 0 && active(dialogs.back()) != 0;
    }
    void Step()
    {
        switch (step_) {
        case Stage::Chooser:
            if (!TypingInto(1))
                return;
            step_ = Stage::Name;
            wxTheApp->CallAfter([name = name_] {
                wxUIActionSimulator typing;
                typing.Text(name.utf8_string().c_str());
                typing.Char(WXK_RETURN);
            });
            return;
        case Stage::Name:
            if (ShownNativeDialogs().empty()) {
                step_ = Stage::Done;
            } else if (TypingInto(2)) {
                asked_ = true;
                step_ = Stage::Question;
                wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_RETURN); });
            } else if (TypingInto(1) && ++unanswered_ % 50 == 0) {
                // The name's completion may have taken the Return: again, at
                // the pace of a user who sees nothing happen.
                wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_RETURN); });
            }
            return;
        case Stage::Question:
            if (ShownNativeDialogs().empty())
                step_ = Stage::Done;
            return;
        case Stage::Done:
            return;
        }
    }

    wxString name_;
    wxTimer driver_;
    Stage step_ = Stage::Chooser;
    bool asked_ = false;
    int unanswered_ = 0;
};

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
    // A box breaks its lines where a blank or a slash is.
    static wxString Squeezed(wxString text)
    {
        text.Replace("\n", "");
        text.Replace(" ", "");
        return text;
    }

    struct Outcome {
        bool answered = false; // the chooser was answered and everything settled
        bool asked = false;    // the toolkit asked whether to replace the file
        bool stalled = false;  // the window stopped answering
        std::vector<ShownBox> boxes;
        std::string told;
    };
    // Opens the menu of letter `menu` with Alt and runs its item of letter
    // `item`, types `name` into the chooser that comes, and lets the
    // program's boxes come up and go; `fifos` are let go if the window stops.
    Outcome ChooseThroughMenu(
        char menu, char item, const wxString& name, const std::vector<std::string>& fifos,
        const std::function<bool()>& started = [] { return false; })
    {
        Outcome outcome;
        EXPECT_TRUE(ActivateThroughWindowManager(*frame));
        EXPECT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
            << "the frame has the keyboard";
        PumpUntilSettled();
        SetPrompt(nullptr);
        {
            StallWatch watch(fifos);
            ChooserAnswer chooser(name);
            ShownBoxes shown;
            wxUIActionSimulator keys;
            keys.Char(menu, wxMOD_ALT);
            keys.Char(item);
            outcome.answered = PumpEventsUntil(
                [&] {
                    return chooser.Done() && (!shown.boxes().empty() || started()) &&
                           OpenModalDialog() == nullptr;
                },
                60000);
            PumpUntilSettled();
            outcome.asked = chooser.Asked();
            outcome.stalled = watch.Stalled();
            outcome.boxes = shown.boxes();
            outcome.told = shown.Told();
        }
        SetPrompt(&prompt);
        return outcome;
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
            const Outcome outcome = ChooseThroughMenu(menu, item, Path(c.typed), fifos, started);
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
            EXPECT_EQ(Squeezed(box.text).utf8_string(), Squeezed(c.told).utf8_string()) << box.text;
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
    const Outcome outcome = ChooseThroughMenu('a', 'r', Path("fine.wav"), {},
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
