#include "support/MenuChooser.h"

#include "foundation/OrgPrompt.h"
#include "platform/GtkDialogs.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/XFocus.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
// the handlers of the keys it types. Without a name no chooser is waited for.
class ChooserAnswer {
public:
    explicit ChooserAnswer(wxString name) : name_(std::move(name))
    {
        if (name_.empty()) {
            step_ = Stage::Done;
            return;
        }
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

} // namespace

MenuChoice ChooseThroughMenu(wxTopLevelWindow& window, char menu, const std::string& items,
                             const wxString& name, const std::vector<std::string>& fifos,
                             const std::function<bool()>& started)
{
    MenuChoice outcome;
    EXPECT_TRUE(ActivateThroughWindowManager(window));
    EXPECT_TRUE(PumpEventsUntil([&] { return window.IsActive(); }, 30000))
        << "the window has the keyboard";
    PumpUntilSettled();
    OrgPrompt* const before = SetPrompt(nullptr);
    {
        StallWatch watch(fifos);
        ChooserAnswer chooser(name);
        ShownBoxes shown;
        wxUIActionSimulator keys;
        keys.Char(menu, wxMOD_ALT);
        for (const char item : items)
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
    SetPrompt(before);
    return outcome;
}
