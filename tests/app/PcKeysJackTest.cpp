// The PC keyboard plays the real frame's console: the demo organ, its sound
// on a JACK server of the test's own, keys pressed through the display and
// what they play checked in the recorded output. Every control of the main
// window hands its keys to the console, so the function keys play (and the
// shortcut letters, Ctrl and Shift work) whichever of them holds the
// keyboard, also after a click on the console; a key held while the
// keyboard moves on is let go, wherever it goes; a key held in a bitmap
// panel window sounds until it is let go, however the window got the
// keyboard (also on a desktop with a window manager); after a load, also
// one begun with a key held, the function keys play without a click; and a
// key let go while Alt is held ends its note, and plays again after Panic;
// a key let go while the program is behind is not struck again by the
// display's repeats that wait with its release; and a file that cannot be
// read, opened any way, leaves the organ playing.
#include "app/FrameMenuCommand.h"
#include "app/OrgLoadSteps.h"
#include "app/OrgFrame.h"
#include "app/WxPrompt.h"
#include "console/ConsoleNeighbours.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "console/SetzerFrame.h"
#include "console/SubFrame.h"
#include "files/MakeUserFilePath.h"
#include "files/OrgFile.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgIniFile.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgEvents.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/MenuChooser.h"
#include "support/MenuWatch.h"
#include "support/ModalSteps.h"
#include "support/HeardSound.h"
#include "support/KeyRepeat.h"
#include "support/ScopedEnv.h"
#include "support/ShownBoxes.h"
#include "support/WindowManager.h"
#include "support/XFocus.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int GreatManual = 1;
constexpr int SwellManual = 2;
constexpr size_t FramesPerMs = 44; // near enough
// Enough of a held key for its level and its pitch.
constexpr size_t HeldFrames = 150 * FramesPerMs;
// Two of the server's periods.
constexpr size_t LastVoiceFrames = 2 * 1024;

// The pitch of MIDI note `note` in equal temperament.
double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Runs `step` inside modal dialogs as soon as each is on the screen: the
// toolkit's own file chooser too, which is no top-level window of the
// framework's list. A dialog that never shows gets the step after the guard
// limit, so that the step can end it. With `once`, only the next dialog.
class InsideShownDialogs : public wxModalDialogHook {
public:
    InsideShownDialogs(std::function<void(wxDialog&)> step, bool once)
        : step_(std::move(step)), once_(once)
    {
        timer_.Bind(wxEVT_TIMER, &InsideShownDialogs::OnTick, this);
        Register();
    }
    ~InsideShownDialogs() override
    {
        timer_.Stop();
        Unregister();
    }
    InsideShownDialogs(const InsideShownDialogs&) = delete;
    InsideShownDialogs& operator=(const InsideShownDialogs&) = delete;

    // How many dialogs the step ran in.
    int Steps() const { return steps_; }
    // Whether the step ran, and whether its dialog has gone again.
    bool Done() const { return steps_ > 0 && dialog_ == nullptr; }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!once_ || (dialog_ == nullptr && steps_ == 0)) {
            dialog_ = dialog;
            ticks_ = 0;
            timer_.Start(TickMs);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == dialog_) {
            dialog_ = nullptr;
            timer_.Stop();
        }
    }

private:
    static constexpr int TickMs = 5;
    static constexpr int GuardTicks = 10000 / TickMs;

    void OnTick(wxTimerEvent&)
    {
        if (dialog_ == nullptr || (once_ && steps_ > 0) ||
            (!dialog_->IsShownOnScreen() && ++ticks_ < GuardTicks))
            return;
        timer_.Stop();
        ++steps_;
        wxDialog* dialog = dialog_;
        // The step may end the dialog; only the next one is waited for then.
        if (!once_)
            dialog_ = nullptr;
        step_(*dialog);
    }

    std::function<void(wxDialog&)> step_;
    const bool once_;
    wxTimer timer_;
    wxDialog* dialog_ = nullptr;
    int steps_ = 0;
    int ticks_ = 0;
};

// Answers each modal box with OK once it is on the screen, as a user who
// read it, and counts them (`Steps`).
struct AnswerEachBox : InsideShownDialogs {
    AnswerEachBox() : InsideShownDialogs([](wxDialog& box) { box.EndModal(wxID_OK); }, false) {}
};

// Another program busy on the processor the GUI thread runs on, the GUI
// thread kept there: the program's events then come in slices between its.
class BusyCore {
public:
    BusyCore()
    {
        CPU_ZERO(&before_);
        pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
        spinner_ = std::thread([this, one] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            while (!stop_.load(std::memory_order_relaxed)) {
            }
        });
    }
    ~BusyCore()
    {
        stop_.store(true);
        spinner_.join();
        pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

    bool Pinned() const { return pinned_; }

private:
    cpu_set_t before_;
    bool pinned_ = false;
    std::atomic<bool> stop_{false};
    std::thread spinner_;
};

// Suites with real keys have a display of their own. Without the reverb a
// key let go dies away to silence.
class PcKeysJackInputGui : public DemoJackFrameTest {
protected:
    PcKeysJackInputGui() { jack.dry = true; }

    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        console = GetMainPanel();
        ASSERT_NE(console, nullptr);
        great = &theOrgan->Manuals[GreatManual];
        swell = &theOrgan->Manuals[SwellManual];
    }
    void TearDown() override
    {
        // Nothing stays pressed on the display for the next steps.
        for (const auto& [key, modifiers] : held)
            simulator.KeyUp(key, modifiers);
        held.clear();
        other.reset();
        DemoJackFrameTest::TearDown();
    }

    // The main window up with the pointer over it: without a window manager
    // the keyboard goes where the pointer is.
    void WindowUp()
    {
        ASSERT_TRUE(PumpUntilActiveUnderPointer(
            *frame, console->GetScreenPosition() + wxPoint(20, 100), 30000))
            << "the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    // A control of the main window holds the keyboard: Tab gives it to the
    // first when none has it.
    void KeyboardOnAControl()
    {
        if (KeyboardHolder() != nullptr)
            return;
        simulator.Char(WXK_TAB);
        ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 30000));
    }
    // The window that holds the keyboard: one of the main window, else null.
    wxWindow* KeyboardHolder() const
    {
        wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && wxGetTopLevelParent(focus) == frame ? focus : nullptr;
    }

    // Presses or lets go of a key through the display, with the modifiers
    // held around it.
    void Press(int key, int modifiers = wxMOD_NONE)
    {
        simulator.KeyDown(key, modifiers);
        held.emplace_back(key, modifiers);
    }
    void LetGo(int key, int modifiers = wxMOD_NONE)
    {
        simulator.KeyUp(key, modifiers);
        held.erase(std::remove(held.begin(), held.end(), std::make_pair(key, modifiers)),
                   held.end());
    }
    // Whether `manual` holds its key of MIDI note `note` directly.
    static bool Holds(const OrgManual& manual, int note)
    {
        return (manual.keyStates[note - manual.firstMidiNote] & 1) != 0;
    }
    // Waits until `manual` holds (or no longer holds) note `note`: the keys
    // of a loaded machine may wait a while behind the autorepeat of a held
    // one.
    static bool Until(const OrgManual& manual, int note, bool down)
    {
        return PumpEventsUntil([&] { return Holds(manual, note) == down; }, 15000);
    }
    // Waits until every voice has died away, then records a stretch: it is
    // silent when no key sounds. The first periods of the take may still
    // carry the end of the last voice, rendered in the cycle it ended in.
    StereoTake AfterTheLastVoice()
    {
        EXPECT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000))
            << engine->voicesInUse.load() << " voices still sound";
        StereoTake take = Record(LastVoiceFrames + 100 * FramesPerMs);
        if (take.left.size() > LastVoiceFrames && take.right.size() > LastVoiceFrames) {
            take.left.erase(take.left.begin(), take.left.begin() + LastVoiceFrames);
            take.right.erase(take.right.begin(), take.right.begin() + LastVoiceFrames);
        }
        return take;
    }
    // A held key sounds at the pitch of `note`.
    void ExpectSounding(const StereoTake& take, int note)
    {
        ASSERT_FALSE(take.Empty());
        EXPECT_GT(RmsDb(take.left), -50.0) << "note " << note << " sounds";
        const double hz =
            SteadyPitchHz(take.left, take.rate, NoteHz(note) * 0.75, NoteHz(note) * 1.3);
        EXPECT_NEAR(CentsBetween(hz, NoteHz(note)), 0.0, 30.0)
            << "note " << note << " heard at " << hz;
    }
    static void ExpectSilent(const StereoTake& take, int line = __builtin_LINE())
    {
        SCOPED_TRACE("silence at line " + std::to_string(line));
        ASSERT_FALSE(take.Empty());
        EXPECT_EQ(PeakDb(take.left), SilenceDb);
        EXPECT_EQ(PeakDb(take.right), SilenceDb);
    }
    // Another window of the desktop takes the keyboard from `from` (the
    // main window when null).
    void AnotherWindowTakesTheKeyboard(wxTopLevelWindow* from = nullptr)
    {
        if (from == nullptr)
            from = frame;
        other.reset(
            new wxFrame(nullptr, wxID_ANY, "another program", wxPoint(0, 0), wxSize(120, 80)));
        other->Show();
        ASSERT_TRUE(PumpUntilShown(*other, 30000));
        other->Raise();
        ASSERT_TRUE(PumpEventsUntil([&] { return !from->IsActive(); }, 30000));
    }

    // Another window of the program takes the keyboard: it comes up, the
    // pointer goes into it, and it is the active one.
    void KeyboardInto(wxTopLevelWindow& window)
    {
        window.Raise();
        ASSERT_TRUE(PumpUntilShown(window, 30000));
        const wxPoint inside = window.GetScreenPosition() + wxPoint(5, 5);
        simulator.MouseMove(inside);
        ASSERT_TRUE(PumpUntilPointerAt(inside, 30000));
        ASSERT_TRUE(PumpEventsUntil([&] { return window.IsActive(); }, 30000))
            << "the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    // F1 pressed through the display: middle C of the Great sounds.
    void HoldF1()
    {
        Press(WXK_F1);
        ASSERT_TRUE(Until(*great, 60, true)) << "F1 plays";
    }
    // F1 pressed and held through the display sounds middle C of the Great
    // in the recorded output (`when`: the moment, for a failure), and is
    // silent once let go.
    void ExpectF1Sounds(const char* when)
    {
        Press(WXK_F1);
        const bool plays = Until(*great, 60, true);
        EXPECT_TRUE(plays) << "F1 plays " << when;
        if (plays)
            ExpectSounding(Record(HeldFrames), 60);
        LetGo(WXK_F1);
        EXPECT_TRUE(Until(*great, 60, false));
        ExpectSilent(AfterTheLastVoice());
    }
    // F1 let go through the display, its release handled wherever it went:
    // whether the Great still holds middle C then.
    bool LetGoF1()
    {
        LetGo(WXK_F1);
        // The display's answer comes after every event sent before it.
        wxGetMousePosition();
        EXPECT_TRUE(PumpUntilSettled(30000));
        return Holds(*great, 60);
    }
    // After F1 was let go: middle C is up and silent, in the model and in
    // the recorded output.
    void ExpectF1Ended(bool heldAfterRelease)
    {
        EXPECT_FALSE(heldAfterRelease) << "F1's note ends when F1 is let go";
        EXPECT_TRUE(Until(*great, 60, false)) << "middle C stays pressed";
        EXPECT_EQ(console->PcKeys.down[0], 0);
        ExpectSilent(AfterTheLastVoice());
    }

    // The organ a load made, after the queued events: its Great and Swell,
    // every stop put in.
    void TakeLoadedOrgan()
    {
        ASSERT_NE(theOrgan, nullptr) << "the boxes asked:" << TestPrompt().AskedSoFar();
        great = &theOrgan->Manuals[GreatManual];
        swell = &theOrgan->Manuals[SwellManual];
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(false);
    }

    // How the organ with the panel window comes: loaded by the test, or
    // handed to the running program as a second start hands it, its samples
    // in the .pipes cache or (the first time) with the cache made as the
    // load's boxes ask.
    // In rows of holds, Reload reloads the organ of the row before with the
    // command.
    enum class PanelLoad { ByTest, HandedOver, HandedOverFirstTime, Reload };

    // The demo again with a bitmap panel window of its own, shown at `at`
    // (by default at the bottom right of the screen), away from the main
    // window's corner where WindowUp puts the pointer: a background picture,
    // no objects.
    ExFrame* LoadWithPanelWindow(PanelLoad how = PanelLoad::ByTest,
                                 const wxPoint& at = wxPoint(900, 700))
    {
        // Its close writes the organ's settings, which would say how many
        // panels there were.
        EXPECT_TRUE(frame->CloseOrgan());
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = wxFileName(demoPath).GetPath() + "/panel";
        EXPECT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        wxImage picture(300, 200);
        picture.SetRGB(wxRect(0, 0, 300, 200), 40, 60, 120);
        EXPECT_TRUE(picture.SaveFile(folder + "/bg.png", wxBITMAP_TYPE_PNG));
        OrgIniFile disp;
        EXPECT_TRUE(disp.Load(demoPath));
        disp.SetValue("Main", "NPanels", "1");
        const char* const keys[][2] = {{"Name", "Keys panel"},
                                       {"BgFile", "panel/bg.png"},
                                       {"NObj", "0"},
                                       {"W", "300"},
                                       {"Show", "Y"}};
        for (const auto& kv : keys)
            disp.SetValue("Panel1", kv[0], kv[1]);
        disp.SetValue("Panel1", "X", wxString::Format("%d", at.x));
        disp.SetValue("Panel1", "Y", wxString::Format("%d", at.y));
        EXPECT_TRUE(disp.Save(demoPath));
        const wxString settingsFile = MakeUserFilePath(demoPath);
        if (wxFileExists(settingsFile))
            EXPECT_TRUE(wxRemoveFile(settingsFile));
        if (how == PanelLoad::ByTest)
            LoadDemo();
        else
            HandOver(how == PanelLoad::HandedOverFirstTime);
        if (theOrgan == nullptr || PanelWindows(*theOrgan).Count() != 1) {
            ADD_FAILURE() << "the panel window was not made";
            return nullptr;
        }
        great = &theOrgan->Manuals[GreatManual];
        swell = &theOrgan->Manuals[SwellManual];
        return PanelWindows(*theOrgan).Frames[0];
    }

    // The demo handed to the running program, as the program passes on what
    // a second start hands over. The first time, the load asks whether to
    // make the .pipes cache and says when it is written: each box is
    // answered with OK once it is on the screen.
    void HandOver(bool firstTime)
    {
        const wxString cache =
            wxFileName(demoPath).GetPath() + "/" + wxFileName(demoPath).GetName() + ".pipes";
        std::unique_ptr<AnswerEachBox> boxes;
        if (firstTime) {
            if (wxFileExists(cache))
                EXPECT_TRUE(wxRemoveFile(cache));
            g_orgConfig->SetPipesFileNotExist(AnswerAsk);
            SetPrompt(&WxRealPrompt());
            boxes = std::make_unique<AnswerEachBox>();
        }
        auto* open = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
        open->SetString(demoPath);
        wxQueueEvent(frame, open);
        EXPECT_TRUE(PumpQueuedEvents(frame));
        EXPECT_TRUE(PumpUntilSettled(30000));
        if (firstTime) {
            SetPrompt(&TestPrompt());
            EXPECT_GE(boxes->Steps(), 2) << "the cache's question and its written box";
            EXPECT_TRUE(wxFileExists(cache)) << "the .pipes cache made";
        }
        ASSERT_NO_FATAL_FAILURE(TakeLoadedOrgan());
    }

    // The ways a window gets the keyboard.
    enum class KeyboardWay {
        FocusChange,   // the X focus moved, as another program moves it
        Pointer,       // the pointer went into it, without a window manager
        WindowManager, // activated by the window manager, as a task bar does
        Click,         // a click on it where it shows nothing to operate
        // Without a window manager, the display's focus following the
        // pointer: the window raised through the display, the pointer moved
        // into it.
        FollowingPointer,
        // Without a window manager, the display's focus on the root window,
        // where the display puts it when a box that had the keyboard closes:
        // the keys go to the window under the pointer. The window raised
        // through the display and the pointer moved into it; or clicked.
        RootFocusPointer,
        RootFocusClick,
    };
    void KeyboardInto(wxTopLevelWindow& window, KeyboardWay way)
    {
        switch (way) {
        case KeyboardWay::Pointer:
            // The main window's own spot for the pointer, away from its menus.
            if (&window == frame)
                ASSERT_NO_FATAL_FAILURE(WindowUp());
            else
                ASSERT_NO_FATAL_FAILURE(KeyboardInto(window));
            return;
        case KeyboardWay::FocusChange:
            ASSERT_TRUE(FocusThroughDisplay(window));
            break;
        case KeyboardWay::WindowManager:
            ASSERT_TRUE(ActivateThroughWindowManager(window));
            break;
        case KeyboardWay::Click:
            ASSERT_NO_FATAL_FAILURE(ClickOnTheGround(window));
            break;
        case KeyboardWay::FollowingPointer:
            ASSERT_NO_FATAL_FAILURE(PointerInto(window));
            break;
        case KeyboardWay::RootFocusPointer:
            ASSERT_NO_FATAL_FAILURE(PointerInto(window, true));
            break;
        case KeyboardWay::RootFocusClick:
            ASSERT_TRUE(FocusOnTheRoot());
            ASSERT_TRUE(PumpUntilSettled(30000));
            ASSERT_NO_FATAL_FAILURE(ClickOnTheGround(window));
            break;
        }
        ASSERT_TRUE(PumpEventsUntil([&] { return window.IsActive(); }, 30000))
            << "the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    // The display's focus follows the pointer, which goes into `window`,
    // raised through the display: the main window's console where it shows
    // no control, a panel window's picture. A pointer already there leaves
    // first for the main window's spot. With `rootFocus` the display's focus
    // is put on the root window instead, where the keys go the same way.
    void PointerInto(wxTopLevelWindow& window, bool rootFocus = false)
    {
        ASSERT_TRUE(rootFocus ? FocusOnTheRoot() : FocusFollowsPointer());
        ASSERT_TRUE(RaiseThroughDisplay(window));
        ASSERT_TRUE(PumpUntilSettled(30000));
        const wxPoint mainSpot = console->GetScreenPosition() + wxPoint(20, 100);
        const wxPoint inside =
            &window == frame ? mainSpot : window.GetScreenPosition() + wxPoint(40, 40);
        if (&window != frame && window.GetScreenRect().Contains(wxGetMousePosition())) {
            simulator.MouseMove(mainSpot);
            ASSERT_TRUE(PumpUntilPointerAt(mainSpot, 30000));
        }
        simulator.MouseMove(inside);
        ASSERT_TRUE(PumpUntilPointerAt(inside, 30000));
    }
    // A click through the display on the main window's console where it
    // shows no control, or on a panel window's picture away from its edges.
    void ClickOnTheGround(wxTopLevelWindow& window)
    {
        wxWindow* target = &window;
        wxPoint at(40, 40);
        if (&window == frame) {
            target = console;
            at = console->ConsoleOrigin + wxPoint(20, 100);
            ASSERT_EQ(console->FindControlAt(20, 100), nullptr);
        } else if (auto* panelWindow = dynamic_cast<ExFrame*>(&window)) {
            target = panelWindow->panel;
        } else if (dynamic_cast<CouplerFrame*>(&window) != nullptr) {
            // The Couplers window's ground, where none of its buttons is.
            target = window.FindWindow("panel");
            ASSERT_NE(target, nullptr);
            const wxSize size = target->GetClientSize();
            bool found = false;
            for (int y = size.y - 20; y >= 20 && !found; y -= 10)
                for (int x = size.x - 20; x >= 20 && !found; x -= 10) {
                    const wxRect spot(x - 5, y - 5, 11, 11);
                    found = true;
                    for (const wxWindow* child : target->GetChildren())
                        if (child->IsShown() && child->GetRect().Intersects(spot))
                            found = false;
                    if (found)
                        at = wxPoint(x, y);
                }
            ASSERT_TRUE(found) << "the Couplers window shows ground between its buttons";
        }
        bool clicked = false;
        const auto onClick = [&clicked](wxMouseEvent& event) {
            clicked = true;
            event.Skip();
        };
        target->Bind(wxEVT_LEFT_DOWN, onClick);
        const bool arrived = ClickThroughDisplay(*target, at, [&] { return clicked; });
        target->Unbind(wxEVT_LEFT_DOWN, onClick);
        ASSERT_TRUE(arrived) << "the click on the window";
    }
    // The main window gets the keyboard by `way`, on one of its controls.
    void KeyboardIntoTheMainWindow(KeyboardWay way)
    {
        ASSERT_NO_FATAL_FAILURE(KeyboardInto(*frame, way));
        ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    }

    // F1 pressed through the display and held for HoldMs, recorded from the
    // moment its note is down: the level of each quarter second after the
    // attack. With `whileHeld`, that runs once the note is down, and the
    // quarter seconds of the MovedHoldMs after it are heard instead. Empty
    // when F1 played nothing. F1 is let go afterwards, and the last voice has
    // died away when this returns.
    static constexpr size_t HoldMs = 1800;
    static constexpr size_t MovedHoldMs = 1000;
    std::vector<double> HoldF1Levels(const std::function<void()>& whileHeld = {})
    {
        bool played = false;
        size_t from = 0;
        const size_t holdFrames = (whileHeld ? MovedHoldMs : HoldMs) * FramesPerMs;
        const StereoTake take = RecordAcross(
            holdFrames,
            [&] {
                Press(WXK_F1);
                played = Until(*great, 60, true);
                if (played && whileHeld)
                    whileHeld();
            },
            from);
        // The release handled wherever it went, before the keyboard moves on.
        LetGoF1();
        EXPECT_TRUE(Until(*great, 60, false)) << "F1 is let go";
        EXPECT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000));
        std::vector<double> levels;
        if (!played || take.left.size() < from + holdFrames)
            return levels;
        constexpr size_t Slice = 250 * FramesPerMs;
        const size_t end = from + holdFrames;
        if (!whileHeld)
            from += Slice; // past the attack
        for (; from + Slice <= end; from += Slice)
            levels.push_back(RmsDb(
                std::vector<double>(take.left.begin() + from, take.left.begin() + from + Slice)));
        return levels;
    }
    // The level of F1 held in the main window, a control of it holding the
    // keyboard: the quietest quarter second.
    double F1LevelInTheMainWindow()
    {
        const std::vector<double> levels = HoldF1Levels();
        EXPECT_FALSE(levels.empty()) << "F1 plays in the main window";
        return levels.empty() ? 0.0 : *std::min_element(levels.begin(), levels.end());
    }
    // How F1 is held with a panel window, the keyboard going there by the
    // row's way each time.
    enum class Hold {
        // Pressed in the panel window that got the keyboard.
        InThePanel,
        // Pressed in the main window, which got the keyboard by the same way,
        // and held while the panel window takes the keyboard.
        FromTheMainWindow,
        // Pressed in the panel window, which hands the keyboard on to the
        // main window, and held while the panel window takes it back.
        IntoThePanelAgain,
    };
    // The quarter seconds of a hold of F1 (HoldF1Levels), every one within
    // 10 dB of `mainLevel`, F1 let go afterwards.
    void ExpectHeardAllThrough(const std::vector<double>& levels, double mainLevel)
    {
        ASSERT_FALSE(levels.empty()) << "F1 plays";
        std::string heard;
        for (double level : levels)
            heard += " " + std::to_string(level);
        for (double level : levels)
            ASSERT_GT(level, mainLevel - 10.0)
                << "F1 sounds on while held, as in the main window at " << mainLevel
                << " dB; quarter seconds at" << heard << " dB";
        EXPECT_EQ(console->PcKeys.down[0], 0);
    }
    // `presses` times: F1 held as `hold` says sounds all through its hold,
    // every quarter second within 10 dB of `mainLevel`. Stops at the first
    // press that does not.
    void ExpectPanelPressesSound(ExFrame& panelWindow, KeyboardWay way, int presses,
                                 double mainLevel, Hold hold = Hold::InThePanel)
    {
        const auto intoThePanel = [&] {
            ASSERT_NO_FATAL_FAILURE(KeyboardInto(panelWindow, way));
            EXPECT_TRUE(Holds(*great, 60))
                << "F1 is kept while the panel window takes the keyboard";
        };
        for (int press = 1; press <= presses; ++press) {
            SCOPED_TRACE("press " + std::to_string(press) + " of " + std::to_string(presses));
            std::vector<double> levels;
            switch (hold) {
            case Hold::InThePanel:
                ASSERT_NO_FATAL_FAILURE(KeyboardInto(panelWindow, way));
                levels = HoldF1Levels();
                break;
            case Hold::FromTheMainWindow:
                ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(way));
                levels = HoldF1Levels(intoThePanel);
                break;
            case Hold::IntoThePanelAgain:
                ASSERT_NO_FATAL_FAILURE(KeyboardInto(panelWindow, way));
                levels = HoldF1Levels([&] {
                    ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
                        << "the key hands the keyboard on to the main window";
                    ASSERT_TRUE(PumpUntilSettled(30000));
                    intoThePanel();
                });
                break;
            }
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NO_FATAL_FAILURE(ExpectHeardAllThrough(levels, mainLevel));
        }
    }

    // F1 pressed and held for a second and a half, recorded from the moment
    // its note is down: it sounds all through, each quarter second (after the
    // attack) near the level of the loudest one, so that neither a note cut
    // after its start nor one that comes back later passes.
    void ExpectF1SoundsThroughTheHold()
    {
        bool played = false;
        size_t pressedAt = 0;
        const StereoTake take = RecordAcross(
            1500 * FramesPerMs,
            [&] {
                Press(WXK_F1);
                played = Until(*great, 60, true);
            },
            pressedAt);
        EXPECT_TRUE(played) << "F1 plays";
        ASSERT_GE(take.left.size(), pressedAt + 1500 * FramesPerMs);
        constexpr size_t Slice = 250 * FramesPerMs;
        std::vector<double> levels;
        for (size_t from = pressedAt + Slice; from + Slice <= pressedAt + 1500 * FramesPerMs;
             from += Slice)
            levels.push_back(RmsDb(
                std::vector<double>(take.left.begin() + from, take.left.begin() + from + Slice)));
        const double loudest = *std::max_element(levels.begin(), levels.end());
        std::string heard;
        for (double level : levels)
            heard += " " + std::to_string(level);
        EXPECT_GT(loudest, -50.0) << "F1 sounds; quarter seconds at" << heard << " dB";
        for (double level : levels)
            EXPECT_GT(level, loudest - 3.0)
                << "F1 sounds on while held; quarter seconds at" << heard << " dB";
    }

    // Rows of holds of F1 in a panel window: the organ loaded for the row
    // (ByTest: the one of the row before), the way the panel window gets the
    // keyboard, how many holds, and whether a busy program shares the GUI
    // thread's processor. `mainUp` gives the main window the keyboard after
    // each load, where F1's level to compare with is measured once.
    struct PanelPresses {
        const char* name;
        PanelLoad load;
        KeyboardWay way;
        int presses;
        bool busy = false;
        Hold hold = Hold::InThePanel;
    };
    void ExpectEveryPanelPressSounds(const std::vector<PanelPresses>& rows,
                                     const std::function<void()>& mainUp)
    {
        ExFrame* panelWindow = nullptr;
        double mainLevel = 0.0;
        for (const PanelPresses& row : rows) {
            SCOPED_TRACE(row.name);
            if (row.load == PanelLoad::Reload) {
                RunCommand(OrgCmd::Reload);
                ASSERT_TRUE(PumpQueuedEvents(frame));
                ASSERT_TRUE(PumpUntilSettled(30000));
                ASSERT_NO_FATAL_FAILURE(TakeLoadedOrgan());
                ASSERT_EQ(PanelWindows(*theOrgan).Count(), 1);
                panelWindow = PanelWindows(*theOrgan).Frames[0];
            } else if (row.load != PanelLoad::ByTest) {
                panelWindow = LoadWithPanelWindow(row.load, panelAt);
                ASSERT_NE(panelWindow, nullptr);
            }
            if (row.load != PanelLoad::ByTest) {
                great->stops[0]->SetState(true);
                ASSERT_NO_FATAL_FAILURE(mainUp());
                ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
                if (mainLevel == 0.0)
                    mainLevel = F1LevelInTheMainWindow();
                ASSERT_FALSE(HasFailure());
            }
            ASSERT_NE(panelWindow, nullptr) << "the first row loads the organ";
            std::unique_ptr<BusyCore> busy;
            if (row.busy) {
                busy = std::make_unique<BusyCore>();
                ASSERT_TRUE(busy->Pinned());
            }
            ASSERT_NO_FATAL_FAILURE(
                ExpectPanelPressesSound(*panelWindow, row.way, row.presses, mainLevel, row.hold));
        }
    }

    // Counts the Panic commands the frame is given, whichever way.
    class PanicCount : public wxEventFilter {
    public:
        PanicCount() { wxEvtHandler::AddFilter(this); }
        ~PanicCount() override { wxEvtHandler::RemoveFilter(this); }
        PanicCount(const PanicCount&) = delete;
        PanicCount& operator=(const PanicCount&) = delete;
        int FilterEvent(wxEvent& event) override
        {
            if (event.GetEventType() == wxEVT_MENU && event.GetId() == OrgCmd::Panic)
                ++count;
            return Event_Skip;
        }
        int count = 0;
    };
    // Escape through the display: Panic.
    void PanicWithEscape(const PanicCount& panics)
    {
        const int before = panics.count;
        simulator.Char(WXK_ESCAPE);
        ASSERT_TRUE(PumpEventsUntil([&] { return panics.count > before; }, 30000))
            << "Escape gives Panic";
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    // The louder channel of `take` from frame `from` to frame `to`.
    static double LevelDb(const StereoTake& take, size_t from, size_t to)
    {
        const auto part = [&](const std::vector<double>& x) {
            return RmsDb(std::vector<double>(x.begin() + static_cast<long>(from),
                                             x.begin() + static_cast<long>(to)));
        };
        return std::max(part(take.left), part(take.right));
    }

    // `take` from `fromMs` to `toMs` after its frame `at` is under
    // `ceilingDb`; `what` says what was heard otherwise.
    static void ExpectQuietAfter(const StereoTake& take, size_t at, size_t fromMs, size_t toMs,
                                 double ceilingDb, const std::string& what)
    {
        ASSERT_FALSE(take.Empty());
        ASSERT_GE(std::min(take.left.size(), take.right.size()), at + toMs * FramesPerMs);
        EXPECT_LT(LevelDb(take, at + fromMs * FramesPerMs, at + toMs * FramesPerMs), ceilingDb)
            << what;
    }

    // F1 held in the main window, Alt pressed, F1 let go, Alt let go,
    // `rounds` times: F1's release itself ends its note (the Great lets the
    // key go before Alt is let go, and no menu opens), and 1.5 s after it the
    // organ is 40 dB under the level F1 sounded at. Then once more, followed
    // by Panic (Escape): F1 held again sounds at that level; and Panic with
    // F1 held ends the note for good: a modifier changed before F1 is let go
    // moves no note of it to another octave. `mainUp` gives the main window
    // the keyboard.
    void ExpectReleasesWithAltEndF1(int rounds, const std::function<void()>& mainUp)
    {
        constexpr size_t SilentFromMs = 1500, SilentToMs = 1800;
        great->stops[0]->SetState(true);
        // The console's Escape gives the frame's Panic as the program's
        // start-up wires it.
        ConsoleNeighbours().processCommand = [](int id) { RunFrameCommand(GetMainFrame(), id); };
        ASSERT_NO_FATAL_FAILURE(mainUp());
        ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
        MenuWatch menus;
        const PanicCount panics;
        double heldLevel = 0.0;
        for (int round = 1; round <= rounds + 1; ++round) {
            const bool panic = round > rounds;
            SCOPED_TRACE(panic
                             ? std::string("followed by Panic")
                             : "round " + std::to_string(round) + " of " + std::to_string(rounds));
            ASSERT_NO_FATAL_FAILURE(HoldF1());
            const StereoTake held = Record(HeldFrames);
            ASSERT_FALSE(held.Empty());
            const double level = LevelDb(held, 0, std::min(held.left.size(), held.right.size()));
            EXPECT_GT(level, -50.0) << "F1 sounds";
            if (heldLevel == 0.0)
                heldLevel = level;

            const int opened = menus.opened;
            bool heldWithAlt = true;
            size_t altLetGoAt = 0;
            const StereoTake take = RecordAcross(
                SilentToMs * FramesPerMs,
                [&] {
                    Press(WXK_ALT);
                    heldWithAlt = LetGoF1();
                    LetGo(WXK_ALT);
                    wxGetMousePosition();
                    EXPECT_TRUE(PumpUntilSettled(30000));
                },
                altLetGoAt);
            EXPECT_FALSE(heldWithAlt) << "F1's release ends its note while Alt is held";
            EXPECT_EQ(menus.opened, opened) << "Alt opens no menu";
            // F1 was let go before Alt.
            ExpectQuietAfter(take, altLetGoAt, SilentFromMs, SilentToMs, heldLevel - 40.0,
                             "1.5 s after F1 was let go with Alt held; F1 sounded at " +
                                 std::to_string(heldLevel) + " dB");

            if (panic) {
                ASSERT_NO_FATAL_FAILURE(PanicWithEscape(panics));
                Press(WXK_F1);
                EXPECT_TRUE(Until(*great, 60, true)) << "F1 plays after Panic";
                const StereoTake again = Record(HeldFrames);
                ExpectSounding(again, 60);
                EXPECT_GT(LevelDb(again, 0, std::min(again.left.size(), again.right.size())),
                          heldLevel - 10.0)
                    << "F1 sounds after Panic as before, at " << heldLevel << " dB";

                // Panic while F1 is held. Shift+5 let go then would move the
                // held notes an octave down, and Shift's release back.
                ASSERT_NO_FATAL_FAILURE(PanicWithEscape(panics));
                EXPECT_TRUE(Until(*great, 60, false)) << "Panic ends F1's note";
                Press('5', wxMOD_SHIFT);
                LetGo('5', wxMOD_SHIFT);
                wxGetMousePosition();
                ASSERT_TRUE(PumpUntilSettled(30000));
                const bool back = Holds(*great, 48) || Holds(*great, 60);
                EXPECT_FALSE(back) << "F1's note comes back after Panic when Shift is let go";
                if (!back)
                    ExpectSilent(AfterTheLastVoice());
                EXPECT_FALSE(LetGoF1());
            }
            // A round that failed leaves the next a clean start.
            console->ReleasePcKeys();
            ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000));
        }
    }

    // Function keys let go where the console never hears the release: each
    // round, `keys` are pressed where `before` put the keyboard, heard, and
    // then `letGo` runs, which lets them go through the `release` it is
    // handed, somewhere the release does not reach the console (another
    // program's grab, the window manager's, a closed window's, a keysym that
    // is no function key). `silentFromMs` after the release (1.5 s unless
    // the row says otherwise) the organ is under a tenth of the level the
    // keys sounded at, for 0.3 s. `after` ends the row.
    struct LostRelease {
        const char* name;
        int rounds;
        std::vector<int> keys;
        std::function<void()> before;
        std::function<void(const std::function<void()>& release)> letGo;
        std::function<void()> after = {};
        size_t silentFromMs = 1500;
    };
    void ExpectEveryLostReleaseEndsItsNotes(const std::vector<LostRelease>& rows)
    {
        great->stops[0]->SetState(true);
        for (const LostRelease& row : rows) {
            const size_t SilentFromMs = row.silentFromMs, SilentToMs = SilentFromMs + 300;
            for (int round = 1; round <= row.rounds; ++round) {
                SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round) + " of " +
                             std::to_string(row.rounds));
                ASSERT_NO_FATAL_FAILURE(row.before());
                for (int key : row.keys) {
                    Press(key);
                    ASSERT_TRUE(Until(*great, 60 + key - WXK_F1, true)) << "the key plays";
                }
                const StereoTake held = Record(HeldFrames);
                ASSERT_FALSE(held.Empty());
                const double heldLevel =
                    LevelDb(held, 0, std::min(held.left.size(), held.right.size()));
                EXPECT_GT(heldLevel, -50.0) << "the keys sound";

                size_t releasedAt = 0, changedAt = 0;
                bool released = false;
                const auto release = [&] {
                    for (int key : row.keys)
                        LetGo(key);
                    releasedAt = recorder.Taken();
                    released = true;
                };
                const StereoTake take = RecordAcross(
                    SilentToMs * FramesPerMs, [&] { row.letGo(release); }, changedAt);
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(released) << "the row lets the keys go";
                // Every round is heard, to tell how often a note sticks.
                ExpectQuietAfter(take, releasedAt, SilentFromMs, SilentToMs, heldLevel - 20.0,
                                 std::to_string(SilentFromMs) +
                                     " ms after the keys were let go; they sounded at " +
                                     std::to_string(heldLevel) + " dB");
                // A round that failed leaves the next a clean start.
                console->ReleasePcKeys();
                ASSERT_TRUE(
                    PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000));
            }
            if (row.after)
                ASSERT_NO_FATAL_FAILURE(row.after());
        }
    }
    // A tool window of the console opened through the menu when it is not
    // open, away from the main window's spot for the pointer.
    wxTopLevelWindow* OpenToolWindow(int command, wxTopLevelWindow* (*open)(), const wxPoint& at)
    {
        if (open() == nullptr) {
            ChooseMenuItem(frame, command);
            if (open() != nullptr)
                open()->Move(at);
        }
        wxTopLevelWindow* window = open();
        EXPECT_NE(window, nullptr) << "the window opens";
        if (window != nullptr)
            EXPECT_TRUE(PumpUntilShown(*window, 30000));
        return window;
    }
    // Closes the open tool window through the menu.
    void CloseThroughTheMenu(int command, wxTopLevelWindow* (*open)())
    {
        if (open() == nullptr)
            return;
        ChooseMenuItem(frame, command);
        ASSERT_TRUE(PumpEventsUntil([&] { return open() == nullptr; }, 30000))
            << "the window closes";
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    static wxTopLevelWindow* Couplers() { return GetCouplerFrame(); }
    static wxTopLevelWindow* Setzer() { return GetSetzerFrame(); }

    struct FrameCloser {
        void operator()(wxFrame* window) const { window->Destroy(); }
    };

    // Where the rows' loads put the panel window.
    wxPoint panelAt{900, 700};
    wxUIActionSimulator simulator;
    std::vector<std::pair<int, int>> held;
    std::unique_ptr<wxFrame, FrameCloser> other;
    PelmorPanel* console = nullptr;
    OrgManual* great = nullptr;
    OrgManual* swell = nullptr;
};

// F1 is middle C on the Great. The window comes up with the keyboard on one
// of its controls; three keys held together for a second sound as long as
// they are held, and stop. Then, after a click on the console, every control
// that Tab reaches plays the function key pressed on it at its own pitch,
// F1 to F12 in turn, and each stops when let go.
TEST_F(PcKeysJackInputGui, FunctionKeysPlayWhicheverControlHoldsTheKeyboard)
{
    great->stops[0]->SetState(true); // Principal 8'
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    EXPECT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 30000))
        << "the window came up without a control holding the keyboard";
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());

    const int chord[] = {WXK_F1, WXK_F5, WXK_F9};
    for (int key : chord)
        Press(key);
    for (int key : chord)
        ASSERT_TRUE(Until(*great, 60 + key - WXK_F1, true)) << "F" << key - WXK_F1 + 1 << " plays";
    const StereoTake chordTake = Record(1000 * FramesPerMs);
    ASSERT_FALSE(chordTake.Empty());
    EXPECT_GT(RmsDb(chordTake.left), -50.0) << "the three keys sound";
    const size_t half = chordTake.left.size() / 2;
    EXPECT_GT(RmsDb(std::vector<double>(chordTake.left.begin() + half, chordTake.left.end())),
              -50.0)
        << "and sound on while held";
    for (int key : chord)
        LetGo(key);
    for (int key : chord)
        ASSERT_TRUE(Until(*great, 60 + key - WXK_F1, false)) << "F" << key - WXK_F1 + 1 << " stops";
    ExpectSilent(AfterTheLastVoice());

    // A click where the console shows no control.
    const wxPoint empty(20, 100);
    ASSERT_EQ(console->FindControlAt(empty.x, empty.y), nullptr);
    bool clicked = false;
    const auto onClick = [&clicked](wxMouseEvent& event) {
        clicked = true;
        event.Skip();
    };
    console->Bind(wxEVT_LEFT_DOWN, onClick);
    const bool arrived =
        ClickThroughDisplay(*console, console->ConsoleOrigin + empty, [&] { return clicked; });
    console->Unbind(wxEVT_LEFT_DOWN, onClick);
    ASSERT_TRUE(arrived) << "the click on the console";
    ASSERT_TRUE(PumpUntilSettled(30000));

    std::vector<const wxWindow*> passed;
    for (int step = 0; step < 24; ++step) {
        const wxWindow* holder = KeyboardHolder();
        ASSERT_NE(holder, nullptr)
            << "after " << passed.size() << " controls the keyboard left the window";
        if (std::find(passed.begin(), passed.end(), holder) != passed.end())
            break;
        passed.push_back(holder);
        const int i = step % 12;
        const int note = 60 + i;
        SCOPED_TRACE("F" + std::to_string(i + 1) + " on control " + std::to_string(step + 1) +
                     ", " + std::string(holder->GetName().utf8_str()));
        Press(WXK_F1 + i);
        ASSERT_TRUE(Until(*great, note, true));
        ExpectSounding(Record(HeldFrames), note);
        LetGo(WXK_F1 + i);
        ASSERT_TRUE(Until(*great, note, false));
        ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000));
        simulator.Char(WXK_TAB);
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    // Setzer, eight buttons, five meters and the pin tab.
    EXPECT_GE(passed.size(), 14u);
    ExpectSilent(AfterTheLastVoice());
}

// With a toolbar control holding the keyboard: shortcut letters draw stops
// (A the Great's Principal, Shift+A the Swell's Gedackt), Shift plays an
// octave lower, and Ctrl with a digit moves the function keys to that manual.
TEST_F(PcKeysJackInputGui, LettersCtrlAndShiftWorkFromTheToolbar)
{
    OrgStop& principal = *great->stops[0];
    OrgStop& gedackt = *swell->stops[0];
    principal.shortcutKey = 'A';
    gedackt.shortcutKey = 'A' + 32;
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());

    const auto type = [&](int key, int modifiers) {
        Press(key, modifiers);
        LetGo(key, modifiers);
    };
    type('A', wxMOD_NONE);
    ASSERT_TRUE(PumpEventsUntil([&] { return principal.IsOn(); }, 30000)) << "A draws the Principal";
    EXPECT_FALSE(gedackt.IsOn());

    Press(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(Until(*great, 48, true)) << "Shift+F1 plays an octave below middle C";
    ExpectSounding(Record(HeldFrames), 48);
    LetGo(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(Until(*great, 48, false));

    type('A', wxMOD_NONE);
    type('A', wxMOD_SHIFT);
    ASSERT_TRUE(PumpEventsUntil([&] { return !principal.IsOn() && gedackt.IsOn(); }, 30000))
        << "A puts the Principal in again, Shift+A draws the Gedackt";
    type('2', wxMOD_CONTROL);
    ASSERT_TRUE(PumpEventsUntil([&] { return console->PcKeys.manual == SwellManual; }, 30000))
        << "Ctrl+2 chooses the Swell";

    // Only the Swell has a stop drawn: F1 sounds only if it plays the Swell.
    Press(WXK_F1);
    ASSERT_TRUE(Until(*swell, 60, true));
    EXPECT_FALSE(Holds(*great, 60));
    ExpectSounding(Record(HeldFrames), 60);
    LetGo(WXK_F1);
    ASSERT_TRUE(Until(*swell, 60, false));
    ExpectSilent(AfterTheLastVoice());
}

// A key held while Tab moves the keyboard to the next control stops when it
// is let go there, and so does one held while a status run hides the
// toolbar's controls; a key held while another window takes the keyboard
// stops at once, though its release goes to that window.
TEST_F(PcKeysJackInputGui, AKeyHeldWhileTheKeyboardMovesOnIsLetGo)
{
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());

    const wxWindow* first = KeyboardHolder();
    Press(WXK_F3);
    ASSERT_TRUE(Until(*great, 62, true));
    simulator.Char(WXK_TAB);
    ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != first; }, 30000))
        << "Tab moves the keyboard on";
    ASSERT_NE(KeyboardHolder(), nullptr);
    EXPECT_TRUE(Holds(*great, 62)) << "the key sounds on while held";
    LetGo(WXK_F3);
    ASSERT_TRUE(Until(*great, 62, false)) << "let go on the next control";
    ExpectSilent(AfterTheLastVoice());

    // A status run (a save, a load) hides the toolbar's controls, the one
    // with the keyboard among them.
    ASSERT_NE(GetToolbar(), nullptr);
    Press(WXK_F5);
    ASSERT_TRUE(Until(*great, 64, true));
    GetToolbar()->ShowChildren(false);
    LetGo(WXK_F5);
    ASSERT_TRUE(Until(*great, 64, false)) << "let go while the status line shows";
    GetToolbar()->ShowChildren(true);
    ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 30000));

    Press(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, true));
    ASSERT_NO_FATAL_FAILURE(AnotherWindowTakesTheKeyboard());
    ASSERT_TRUE(Until(*great, 63, false)) << "the key stops when the keyboard leaves the window";
    ExpectSilent(AfterTheLastVoice());
    LetGo(WXK_F4);
    ASSERT_TRUE(PumpUntilSettled(30000));
    EXPECT_FALSE(Holds(*great, 63));
    EXPECT_EQ(console->PcKeys.down[3], 0);

    // Back in the window, the key plays again.
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    Press(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, true));
    LetGo(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, false));

    // Another program grabs the keyboard: the window keeps the display's
    // focus, but the release would go to that program.
    Press(WXK_F6);
    ASSERT_TRUE(Until(*great, 65, true));
    {
        const KeyboardGrab grab;
        ASSERT_TRUE(grab.Held());
        ASSERT_TRUE(PumpEventsUntil([&] { return !frame->IsActive(); }, 30000))
            << "the window loses the keyboard to the grab";
        EXPECT_TRUE(Until(*great, 65, false))
            << "the key stops when another program grabs the keyboard";
        ExpectSilent(AfterTheLastVoice());
        LetGo(WXK_F6);
        wxGetMousePosition();
        ASSERT_TRUE(PumpUntilSettled(30000));
    }
    ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
        << "the keyboard comes back when the grab ends";
    EXPECT_FALSE(Holds(*great, 65));
    EXPECT_EQ(console->PcKeys.down[5], 0);
}

// F1 held and let go wherever the keyboard went in the meantime ends its
// note. In each window that hands its keys to the console (the Couplers
// window, a part window of the divided screen), F1 pressed there and let go
// there; and F1 pressed there, another program taking the keyboard and F1
// let go in that program. Then F1 pressed in the main window and let go
// while a menu (of the menu bar, opened with its letter or a click; a stop's
// own, opened with a right click) or a modal dialog (the toolbar's
// Properties, the file chooser of Ctrl+O) holds the keyboard.
TEST_F(PcKeysJackInputGui, AKeyLetGoWhereverTheKeyboardWentEndsItsNote)
{
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());

    const struct {
        const char* name;
        std::function<wxTopLevelWindow*()> open;
        std::function<void()> close;
    } windows[] = {
        {"the Couplers window",
         [&]() -> wxTopLevelWindow* {
             ChooseMenuItem(frame, OrgCmd::CouplerSettings);
             return GetCouplerFrame();
         },
         [&] { ChooseMenuItem(frame, OrgCmd::CouplerSettings); }},
        {"a part window of the divided screen",
         [&]() -> wxTopLevelWindow* {
             console->SetDividedScreen(1);
             return console->SubFrames[0];
         },
         [&] { console->SetDividedScreen(0); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        wxTopLevelWindow* window = w.open();
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window));
        ASSERT_NO_FATAL_FAILURE(HoldF1());
        ExpectF1Ended(LetGoF1());
        // A case that failed leaves the next one a clean start.
        console->ReleasePcKeys();

        ASSERT_NO_FATAL_FAILURE(HoldF1());
        ASSERT_NO_FATAL_FAILURE(AnotherWindowTakesTheKeyboard(window));
        EXPECT_TRUE(Until(*great, 60, false)) << "F1 is let go when the keyboard leaves";
        ExpectF1Ended(LetGoF1());
        console->ReleasePcKeys();
        other.reset();
        w.close();
        ASSERT_NO_FATAL_FAILURE(WindowUp());
        ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    }

    // Places the keyboard goes to from the main window: each opens its
    // place, runs `letGo` while the place holds the keyboard, and closes it.
    MenuWatch menus;
    const auto inMenu = [&](const std::function<void()>& open, const std::function<void()>& letGo) {
        const int closed = menus.closed;
        bool inside = false;
        menus.whenOpen = [&] {
            inside = true;
            letGo();
            simulator.Char(WXK_ESCAPE);
        };
        open();
        EXPECT_TRUE(PumpEventsUntil([&] { return menus.closed > closed; }, 10000))
            << "Escape closes the menu";
        menus.whenOpen = nullptr;
        ASSERT_TRUE(inside) << "the menu opened";
    };
    const auto inDialog = [&](const std::function<void()>& open,
                              const std::function<void()>& letGo) {
        const InsideShownDialogs inside([&](wxDialog& dialog) {
            letGo();
            dialog.EndModal(wxID_CANCEL);
        }, true);
        open();
        ASSERT_TRUE(PumpEventsUntil([&] { return inside.Done(); }, 20000))
            << "the dialog came and went";
    };
    const auto clickMenuBar = [&] {
        wxWindow* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        const int opened = menus.opened;
        ASSERT_TRUE(ClickThroughDisplay(*bar, wxPoint(15, bar->GetSize().y / 2),
                                        [&] { return menus.opened > opened; }));
    };
    const auto rightClickStop = [&] {
        const OrgRect16 r = great->stops[0]->GetRect();
        ASSERT_GT(r.width, 1) << "the stop is on the console";
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        // The menu runs its own loop inside the click.
        const int closed = menus.closed;
        ASSERT_TRUE(ClickThroughDisplay(*console, console->ConsoleOrigin + centre,
                                        [&] { return menus.closed > closed; },
                                        wxMOUSE_BTN_RIGHT));
    };
    const auto clickProperties = [&] {
        ASSERT_NE(GetToolbar(), nullptr);
        wxWindow* button = GetToolbar()->FindWindow(OrgCmd::Properties);
        ASSERT_NE(button, nullptr);
        const wxSize size = button->GetSize();
        // The dialog it opens runs inside the click.
        bool clicked = false;
        const auto onClick = [&clicked](wxCommandEvent& event) {
            clicked = true;
            event.Skip();
        };
        frame->Bind(wxEVT_MENU, onClick, OrgCmd::Properties);
        const bool arrived = ClickThroughDisplay(*button, wxPoint(size.x / 2, size.y / 2),
                                                 [&] { return clicked; });
        frame->Unbind(wxEVT_MENU, onClick, OrgCmd::Properties);
        ASSERT_TRUE(arrived) << "the click on Properties";
    };
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> visit;
    } places[] = {
        {"a menu opened with its letter",
         [&](const auto& letGo) { inMenu([&] { simulator.Char('p', wxMOD_ALT); }, letGo); }},
        {"a menu opened with a click", [&](const auto& letGo) { inMenu(clickMenuBar, letGo); }},
        {"a stop's menu", [&](const auto& letGo) { inMenu(rightClickStop, letGo); }},
        {"the toolbar's Properties", [&](const auto& letGo) { inDialog(clickProperties, letGo); }},
        {"the file chooser of Ctrl+O",
         [&](const auto& letGo) {
             SetPrompt(&WxRealPrompt());
             inDialog([&] { simulator.Char('o', wxMOD_CONTROL); }, letGo);
             SetPrompt(&TestPrompt());
         }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        ASSERT_NO_FATAL_FAILURE(HoldF1());
        bool heldAfterRelease = true;
        place.visit([&] { heldAfterRelease = LetGoF1(); });
        ExpectF1Ended(heldAfterRelease);
        console->ReleasePcKeys();
        ASSERT_NO_FATAL_FAILURE(WindowUp());
        ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    }
}

// F1 let go while Alt is held (reaching for Alt+F4 or a menu letter) ends
// its note, five times in a row; after Panic F1 plays again.
TEST_F(PcKeysJackInputGui, AKeyLetGoWithAltHeldEndsItsNote)
{
    ExpectReleasesWithAltEndF1(5, [&] { WindowUp(); });
}

// After a load the keyboard is on a control of the main window again: F1
// plays at once, without a click on the console, whichever way the load
// came (Reload, Revert, a file handed over by a second start).
TEST_F(PcKeysJackInputGui, AfterALoadTheFunctionKeysPlayWithoutAClick)
{
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    const struct {
        const char* name;
        std::function<void()> load;
    } loads[] = {
        {"Reload", [&] { RunCommand(OrgCmd::Reload); }},
        {"Revert",
         [&] {
             TestPrompt().Answer({wxYES});
             RunCommand(OrgCmd::Revert);
         }},
        {"a file handed over",
         [&] {
             // As the program passes on what a second start hands over.
             auto* open = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
             open->SetString(demoPath);
             wxQueueEvent(frame, open);
         }},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
        load.load();
        ASSERT_TRUE(PumpQueuedEvents(frame));
        ASSERT_TRUE(PumpUntilSettled(30000));
        ASSERT_NO_FATAL_FAILURE(TakeLoadedOrgan());
        great->stops[0]->SetState(true);

        ExpectF1Sounds("after the load");
    }
}

// F1 pressed in a bitmap panel window that holds the keyboard sounds as long
// as it is held, with the display's key auto-repeat off (one press) and on
// (the press again and again), and ends when let go. The key hands the
// keyboard on to the main window; when another program takes it from there
// while the key is held, the key stops at once.
TEST_F(PcKeysJackInputGui, AKeyHeldInAPanelWindowSoundsUntilLetGo)
{
    ExFrame* panelWindow = LoadWithPanelWindow();
    ASSERT_NE(panelWindow, nullptr);
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "auto-repeat on" : "auto-repeat off");
        const KeyRepeat keyRepeat(repeat);
        ASSERT_TRUE(keyRepeat.Set());
        ASSERT_NO_FATAL_FAILURE(KeyboardInto(*panelWindow));
        ASSERT_NO_FATAL_FAILURE(ExpectF1SoundsThroughTheHold());
        ExpectF1Ended(LetGoF1());
        console->ReleasePcKeys();
    }

    ASSERT_NO_FATAL_FAILURE(KeyboardInto(*panelWindow));
    ASSERT_NO_FATAL_FAILURE(HoldF1());
    ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
        << "the key hands the keyboard on to the main window";
    EXPECT_TRUE(Holds(*great, 60)) << "with F1 held";
    ASSERT_NO_FATAL_FAILURE(AnotherWindowTakesTheKeyboard());
    EXPECT_TRUE(Until(*great, 60, false)) << "F1 is let go when the keyboard leaves";
    EXPECT_FALSE(panelWindow->IsActive());
    ExpectF1Ended(LetGoF1());
}

// F1 held as a Reload begins and let go while the load runs: the release
// never reaches the console, and yet the first F1 after the load plays.
TEST_F(PcKeysJackInputGui, AKeyLetGoDuringALoadPlaysAgainAfterIt)
{
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    ASSERT_NO_FATAL_FAILURE(HoldF1());

    // Lets F1 go at the first event the load handles; the display's answer
    // to a question after it means the release is on its way to the
    // program, whose load takes it in one of its later turns.
    class LetGoInsideTheLoad : public wxEventFilter {
    public:
        explicit LetGoInsideTheLoad(std::function<void()> letGo) : letGo_(std::move(letGo))
        {
            wxEvtHandler::AddFilter(this);
        }
        ~LetGoInsideTheLoad() override { wxEvtHandler::RemoveFilter(this); }
        LetGoInsideTheLoad(const LetGoInsideTheLoad&) = delete;
        LetGoInsideTheLoad& operator=(const LetGoInsideTheLoad&) = delete;
        int FilterEvent(wxEvent&) override
        {
            if (!done && GetMainFrame() != nullptr && GetMainFrame()->IsLoading()) {
                done = true;
                letGo_();
                wxGetMousePosition();
            }
            return Event_Skip;
        }
        bool done = false;

    private:
        std::function<void()> letGo_;
    };
    {
        LetGoInsideTheLoad inside([&] { LetGo(WXK_F1); });
        RunCommand(OrgCmd::Reload);
        EXPECT_TRUE(inside.done) << "F1 was let go inside the load";
    }
    ASSERT_TRUE(PumpQueuedEvents(frame));
    ASSERT_TRUE(PumpUntilSettled(30000));
    ASSERT_NO_FATAL_FAILURE(TakeLoadedOrgan());
    great->stops[0]->SetState(true);
    EXPECT_FALSE(Holds(*great, 60));
    EXPECT_EQ(console->PcKeys.down[0], 0) << "F1 is up";

    Press(WXK_F1);
    const bool plays = Until(*great, 60, true);
    EXPECT_TRUE(plays) << "the first F1 after the load plays";
    if (plays)
        ExpectSounding(Record(HeldFrames), 60);
    ExpectF1Ended(LetGoF1());
}


// F1 held with the display's auto-repeat on, at a desktop's rate, and let go
// while the program is behind: the GUI thread stalls 0.3 s and F1 is let go
// 0.2 s into the stall, so that the repeats the display sent before the
// release wait for the program with it. None of them strikes the note again:
// no 20 ms of the recording is more than 3 dB above the level F1 was held at,
// and 1.5 s after the release the organ is silent. Each round's F1 plays. And
// F1 pressed again within the stall, after its release, plays and is held
// until let go.
TEST_F(PcKeysJackInputGui, AKeyLetGoWhileTheProgramIsBehindIsNotStruckAgain)
{
    constexpr size_t WindowFrames = 20 * FramesPerMs;
    constexpr size_t SilentFromMs = 1500, SilentToMs = 1800;
    constexpr unsigned long F1Keysym = 0xffbe;
    const KeyRepeat keyRepeat(250, 30);
    ASSERT_TRUE(keyRepeat.Set());
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    const auto stallMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    const auto forget = [&] {
        held.erase(
            std::remove(held.begin(), held.end(), std::make_pair(int(WXK_F1), int(wxMOD_NONE))),
            held.end());
    };
    struct Row {
        const char* name;
        int rounds;
        bool pressedAgain;
    };
    for (const Row& row : {Row{"let go", 3, false}, Row{"let go and pressed again", 1, true}})
        for (int round = 1; round <= row.rounds; ++round) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round) + " of " +
                         std::to_string(row.rounds));
            ASSERT_NO_FATAL_FAILURE(HoldF1());
            // Past the repeat's delay: the display repeats F1 by now.
            const StereoTake hold = Record(500 * FramesPerMs);
            ASSERT_FALSE(hold.Empty());
            const double heldLevel =
                LevelDb(hold, 0, std::min(hold.left.size(), hold.right.size()));
            EXPECT_GT(heldLevel, -50.0) << "F1 sounds";

            size_t releasedAt = 0, stallEndedAt = 0;
            bool letGo = false, pressed = !row.pressedAgain;
            // The GUI thread is kept from the display's events meanwhile.
            const auto stall = [&] {
                stallMs(200);
                letGo = KeyThroughDisplayNow(F1Keysym, false);
                releasedAt = recorder.Taken();
                forget();
                if (row.pressedAgain) {
                    stallMs(50);
                    pressed = KeyThroughDisplayNow(F1Keysym, true);
                    held.emplace_back(WXK_F1, wxMOD_NONE);
                    stallMs(50);
                } else {
                    stallMs(100);
                }
            };
            if (row.pressedAgain) {
                size_t unused = 0;
                ASSERT_FALSE(RecordAcross(1, stall, unused).Empty());
                ASSERT_TRUE(letGo && pressed) << "the display took F1's release and press";
                // The display's answer comes after every event sent before it.
                wxGetMousePosition();
                ASSERT_TRUE(PumpUntilSettled(30000));
                EXPECT_TRUE(Holds(*great, 60)) << "F1 pressed again plays";
                ExpectSounding(Record(HeldFrames), 60);
                ExpectF1Ended(LetGoF1());
                continue;
            }
            const StereoTake take = RecordAcross(SilentToMs * FramesPerMs, stall, stallEndedAt);
            ASSERT_TRUE(letGo) << "the display took F1's release";
            ASSERT_FALSE(take.Empty());
            const size_t frames = std::min(take.left.size(), take.right.size());
            ASSERT_GE(frames, releasedAt + SilentToMs * FramesPerMs);
            double loudest = SilenceDb;
            size_t loudestAt = 0;
            for (size_t at = 0; at + WindowFrames <= frames; at += WindowFrames)
                if (const double level = LevelDb(take, at, at + WindowFrames); level > loudest) {
                    loudest = level;
                    loudestAt = at;
                }
            EXPECT_LE(loudest, heldLevel + 3.0)
                << "F1 struck again "
                << (static_cast<double>(loudestAt) - static_cast<double>(releasedAt)) / FramesPerMs
                << " ms after its release, " << loudest - heldLevel << " dB above its held level";
            const auto after = [&](const std::vector<double>& x) {
                return PeakDb(std::vector<double>(
                    x.begin() + static_cast<long>(releasedAt + SilentFromMs * FramesPerMs),
                    x.begin() + static_cast<long>(releasedAt + SilentToMs * FramesPerMs)));
            };
            EXPECT_EQ(after(take.left), SilenceDb) << "1.5 s after F1 was let go";
            EXPECT_EQ(after(take.right), SilenceDb) << "1.5 s after F1 was let go";
            EXPECT_FALSE(Holds(*great, 60)) << "F1's note ends";
            // A round that failed leaves the next a clean start.
            console->ReleasePcKeys();
            ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 30000));
        }
}

// F1 pressed in a bitmap panel window sounds as long as it is held, however
// the window got the keyboard: by a change of the X focus (as another program
// or focus-follows-mouse makes it), by the pointer, and with a busy program on
// the GUI thread's processor; on an organ handed to the running program the
// first time, its .pipes cache made as the load's boxes asked, and on the
// same organ handed over again. The display's auto-repeat is off, so each
// hold is one press, and each is heard all through within 10 dB of F1 held in
// the main window.
TEST_F(PcKeysJackInputGui, AKeyPressedInAPanelWindowSoundsHoweverItGotTheKeyboard)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    ExpectEveryPanelPressSounds(
        {
            {"first load, X focus change", PanelLoad::HandedOverFirstTime,
             KeyboardWay::FocusChange, 3},
            {"first load, pointer", PanelLoad::ByTest, KeyboardWay::Pointer, 3},
            {"X focus change", PanelLoad::HandedOver, KeyboardWay::FocusChange, 30},
            {"pointer", PanelLoad::ByTest, KeyboardWay::Pointer, 4},
            {"X focus change, core busy", PanelLoad::ByTest, KeyboardWay::FocusChange, 6, true},
        },
        [&] { WindowUp(); });
}

// F1 held while a bitmap panel window takes the keyboard sounds until it is
// let go, since the panel window hands its release on to the console: F1
// pressed in the main window, and F1 pressed in the panel window (which hands
// the keyboard on to the main window), each kept while the panel window takes
// the keyboard by a click, the pointer (the window raised by the program, or
// by another with the display's focus following the pointer) or an X focus
// change. The organ is handed to the running program, its panel window lying
// over the main window; F1 pressed in the panel window after that load and
// after a Reload sounds as well. Each hold is heard all through after the
// keyboard moved, within 10 dB of F1 held in the main window. (Without a
// window manager the toolkit's own focus requests carry the time of the last
// key pressed, and the display refuses them after a focus change another
// program made since: the rows where another program moves the focus come
// after those where ours does.) Last, with the display's focus on the root
// window, where the display puts it when a box that had the keyboard closes:
// the keys go to the window under the pointer, and F1 pressed in the main
// window is kept while the pointer moves, or clicks, onto the panel window.
TEST_F(PcKeysJackInputGui, AKeyHeldWhileAPanelWindowTakesTheKeyboardSoundsUntilLetGo)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    // Away from the main window's corner where the pointer and the clicks go.
    panelAt = wxPoint(450, 400);
    ExpectEveryPanelPressSounds(
        {
            {"first load, focus following the pointer", PanelLoad::HandedOver,
             KeyboardWay::FollowingPointer, 2},
            {"Reload, focus following the pointer", PanelLoad::Reload,
             KeyboardWay::FollowingPointer, 2},
            {"click, pressed in the main window", PanelLoad::ByTest, KeyboardWay::Click, 3, false,
             Hold::FromTheMainWindow},
            {"click, pressed in the panel window", PanelLoad::ByTest, KeyboardWay::Click, 3,
             false, Hold::IntoThePanelAgain},
            {"pointer, pressed in the main window", PanelLoad::ByTest, KeyboardWay::Pointer, 2,
             false, Hold::FromTheMainWindow},
            {"pointer, pressed in the panel window", PanelLoad::ByTest, KeyboardWay::Pointer, 2,
             false, Hold::IntoThePanelAgain},
            {"focus following the pointer, pressed in the main window", PanelLoad::ByTest,
             KeyboardWay::FollowingPointer, 2, false, Hold::FromTheMainWindow},
            {"focus following the pointer, pressed in the panel window", PanelLoad::ByTest,
             KeyboardWay::FollowingPointer, 2, false, Hold::IntoThePanelAgain},
            {"X focus change, pressed in the main window", PanelLoad::ByTest,
             KeyboardWay::FocusChange, 3, false, Hold::FromTheMainWindow},
            {"X focus change, pressed in the panel window", PanelLoad::ByTest,
             KeyboardWay::FocusChange, 3, false, Hold::IntoThePanelAgain},
            {"focus on the root, pointer, pressed in the main window", PanelLoad::ByTest,
             KeyboardWay::RootFocusPointer, 2, false, Hold::FromTheMainWindow},
            {"focus on the root, click, pressed in the main window", PanelLoad::ByTest,
             KeyboardWay::RootFocusClick, 2, false, Hold::FromTheMainWindow},
        },
        [&] { WindowUp(); });
}

// F1 held while the keyboard moves between the main window and the Couplers
// window, the Setzer window or a part window of the divided screen sounds
// until it is let go, since each of them hands its release on to the
// console: F1 pressed in the main window is kept while the other window takes
// the keyboard, and F1 pressed in the other window is kept while the main
// window takes it back. The keyboard moves by a click (on the Couplers
// window's ground, on the main window's console), by the pointer, or by an X
// focus change. Each hold is heard all through after the keyboard moved,
// within 10 dB of F1 held in the main window. (The rows where another program
// moves the focus come last, as above; a click on the Setzer window steps its
// number, and the part windows lie over the main window, so the keyboard
// moves to those by fewer ways.)
TEST_F(PcKeysJackInputGui, AKeyHeldWhileTheKeyboardMovesToAnotherConsoleWindowSoundsUntilLetGo)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    const double mainLevel = F1LevelInTheMainWindow();
    ASSERT_FALSE(HasFailure());

    // Both away from the main window's spot for the pointer and the clicks.
    ChooseMenuItem(frame, OrgCmd::CouplerSettings);
    wxTopLevelWindow* couplers = GetCouplerFrame();
    ASSERT_NE(couplers, nullptr);
    couplers->Move(wxPoint(800, 600));
    ASSERT_TRUE(PumpUntilShown(*couplers, 30000));
    ChooseMenuItem(frame, OrgCmd::SetzerPanel);
    wxTopLevelWindow* setzer = GetSetzerFrame();
    ASSERT_NE(setzer, nullptr);
    setzer->Move(wxPoint(1000, 100));
    ASSERT_TRUE(PumpUntilShown(*setzer, 30000));

    enum class Window { Couplers, Setzer, Part };
    const struct {
        const char* name;
        Window window;
        KeyboardWay way;
        bool fromTheMainWindow;
    } rows[] = {
        {"Couplers, click, pressed in the main window", Window::Couplers, KeyboardWay::Click,
         true},
        {"Couplers, click, pressed there", Window::Couplers, KeyboardWay::Click, false},
        {"Couplers, pointer, pressed in the main window", Window::Couplers, KeyboardWay::Pointer,
         true},
        {"Couplers, pointer, pressed there", Window::Couplers, KeyboardWay::Pointer, false},
        {"Setzer, pointer, pressed in the main window", Window::Setzer, KeyboardWay::Pointer,
         true},
        {"Setzer, pointer, pressed there", Window::Setzer, KeyboardWay::Pointer, false},
        {"Couplers, X focus change, pressed in the main window", Window::Couplers,
         KeyboardWay::FocusChange, true},
        {"Couplers, X focus change, pressed there", Window::Couplers, KeyboardWay::FocusChange,
         false},
        {"Setzer, X focus change, pressed in the main window", Window::Setzer,
         KeyboardWay::FocusChange, true},
        {"Setzer, X focus change, pressed there", Window::Setzer, KeyboardWay::FocusChange,
         false},
        {"part window, X focus change, pressed in the main window", Window::Part,
         KeyboardWay::FocusChange, true},
        {"part window, X focus change, pressed there", Window::Part, KeyboardWay::FocusChange,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        wxTopLevelWindow* window = row.window == Window::Couplers ? couplers : setzer;
        if (row.window == Window::Part) {
            if (console->SubFrames[0] == nullptr) {
                ChooseMenuItem(frame, OrgCmd::CouplerSettings);
                ChooseMenuItem(frame, OrgCmd::SetzerPanel);
                console->SetDividedScreen(1);
            }
            window = console->SubFrames[0];
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(PumpUntilShown(*window, 30000));
        }
        const auto kept = [&] {
            EXPECT_TRUE(Holds(*great, 60)) << "F1 is kept while the keyboard moves";
        };
        std::vector<double> levels;
        if (row.fromTheMainWindow) {
            ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(row.way));
            levels = HoldF1Levels([&] {
                ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window, row.way));
                kept();
            });
        } else {
            ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window, row.way));
            levels = HoldF1Levels([&] {
                ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(row.way));
                kept();
            });
        }
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(ExpectHeardAllThrough(levels, mainLevel));
    }
    console->SetDividedScreen(0);
}

// Without a window manager, F1 held in the Couplers window that has the
// keyboard, the window closed while the pointer rests on the bare background,
// and F1 let go: the display sends the release to the window under the
// pointer, the background, where no program hears it. The note ends all the
// same, within half a second.
TEST_F(PcKeysJackInputGui, AKeyLetGoAfterTheWindowWithTheKeyboardClosedEndsItsNote)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ExpectEveryLostReleaseEndsItsNotes({
        {"the Couplers window closes, the pointer on the background", 5, {WXK_F1},
         [&] {
             wxTopLevelWindow* couplers =
                 OpenToolWindow(OrgCmd::CouplerSettings, Couplers, wxPoint(800, 600));
             ASSERT_NE(couplers, nullptr);
             ASSERT_NO_FATAL_FAILURE(KeyboardInto(*couplers, KeyboardWay::Click));
             // A spot of the screen that no window covers.
             const wxSize screen = wxGetDisplaySize();
             const wxPoint spots[] = {{screen.x - 5, screen.y - 5},
                                      {5, screen.y - 5},
                                      {screen.x - 5, 5},
                                      {screen.x / 2, screen.y - 5}};
             const wxPoint* bare = nullptr;
             for (const wxPoint& spot : spots) {
                 bool covered = false;
                 for (const wxWindow* window : wxTopLevelWindows)
                     if (window->IsShown() && window->GetRect().Contains(spot))
                         covered = true;
                 if (!covered) {
                     bare = &spot;
                     break;
                 }
             }
             ASSERT_NE(bare, nullptr) << "some spot of the screen is bare";
             simulator.MouseMove(*bare);
             ASSERT_TRUE(PumpUntilPointerAt(*bare, 30000));
             ASSERT_TRUE(PumpUntilSettled(30000));
             ASSERT_TRUE(couplers->IsActive()) << "the Couplers window keeps the keyboard";
         },
         [&](const std::function<void()>& release) {
             ASSERT_NO_FATAL_FAILURE(CloseThroughTheMenu(OrgCmd::CouplerSettings, Couplers));
             release();
             wxGetMousePosition();
             ASSERT_TRUE(PumpUntilSettled(30000));
         },
         {}, 500},
    });
}

// On a desktop: a window manager frames the windows, and activates the panel
// window as its task bar or Alt+Tab does, or another program moves the X
// focus there.
class PcKeysDesktopJackInputGui : public PcKeysJackInputGui {
protected:
    void BeforeFrame() override
    {
        manager = std::make_unique<TestWindowManager>();
        ASSERT_TRUE(manager->Managing()) << "openbox did not take the screen\n" << manager->Output();
    }
    void TearDown() override
    {
        PcKeysJackInputGui::TearDown();
        manager.reset();
    }

    std::unique_ptr<TestWindowManager> manager;
};

// F1 pressed in a panel window that the window manager activated sounds as
// long as it is held: on an organ handed over the first time, its .pipes
// cache made as the load's boxes asked, and again on the same organ handed
// over once more.
TEST_F(PcKeysDesktopJackInputGui, AKeyPressedInAPanelWindowSoundsHoweverItGotTheKeyboard)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    ExpectEveryPanelPressSounds(
        {
            {"first load, activated", PanelLoad::HandedOverFirstTime, KeyboardWay::WindowManager,
             3},
            {"first load, X focus change", PanelLoad::ByTest, KeyboardWay::FocusChange, 3},
            {"activated", PanelLoad::HandedOver, KeyboardWay::WindowManager, 4},
        },
        [&] { KeyboardInto(*frame, KeyboardWay::WindowManager); });
}

// On a desktop, F1 held while the window manager gives a bitmap panel window
// the keyboard sounds until it is let go: pressed in the main window and kept
// while the panel window is activated (as a task bar does) or clicked, and
// pressed in the panel window (which hands the keyboard on to the main
// window) and kept while it gets the keyboard back the same way. The organ is
// handed to the running program; each hold is heard all through after the
// keyboard moved, within 10 dB of F1 held in the main window.
TEST_F(PcKeysDesktopJackInputGui, AKeyHeldWhileAPanelWindowTakesTheKeyboardSoundsUntilLetGo)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    ExpectEveryPanelPressSounds(
        {
            {"activated, pressed in the main window", PanelLoad::HandedOver,
             KeyboardWay::WindowManager, 5, false, Hold::FromTheMainWindow},
            {"activated, pressed in the panel window", PanelLoad::ByTest,
             KeyboardWay::WindowManager, 5, false, Hold::IntoThePanelAgain},
            {"click, pressed in the main window", PanelLoad::ByTest, KeyboardWay::Click, 5, false,
             Hold::FromTheMainWindow},
            {"click, pressed in the panel window", PanelLoad::ByTest, KeyboardWay::Click, 5,
             false, Hold::IntoThePanelAgain},
        },
        [&] { KeyboardInto(*frame, KeyboardWay::WindowManager); });
}

// On a desktop too, F1 let go while Alt is held ends its note, and after
// Panic F1 plays again.
TEST_F(PcKeysDesktopJackInputGui, AKeyLetGoWithAltHeldEndsItsNote)
{
    ExpectReleasesWithAltEndF1(5, [&] { KeyboardInto(*frame, KeyboardWay::WindowManager); });
}

// On a desktop, F1 held while the Couplers or the Setzer window that holds
// the keyboard closes sounds until it is let go: the window manager gives the
// keyboard back to the main window, where the release arrives. The window is
// opened through the menu each time and closed with Alt+F4 or its close box;
// F1 is pressed in the main window before the window is activated, or in the
// window itself.
// Each hold is heard all through after the close, within 10 dB of F1 held in
// the main window, and is silent once let go. (The window manager holds the
// keyboard for a moment for Alt+F4, and hands it on only after the window
// has gone: the program must not take either for the keyboard going
// elsewhere.)
TEST_F(PcKeysDesktopJackInputGui, AKeyHeldWhileTheToolWindowWithTheKeyboardClosesSoundsUntilLetGo)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    great->stops[0]->SetState(true);
    ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(KeyboardWay::WindowManager));
    const double mainLevel = F1LevelInTheMainWindow();
    ASSERT_FALSE(HasFailure());

    // The window manager's close box, at the right end of the title bar
    // above the window.
    const auto clickTheCloseBox = [&](wxTopLevelWindow& window) {
        const wxRect outer = window.GetRect();
        const int clientTop = window.ClientToScreen(wxPoint(0, 0)).y;
        ASSERT_GT(clientTop - outer.y, 10) << "the window manager frames the window";
        const wxPoint box(outer.GetRight() - 10, (outer.y + clientTop) / 2);
        simulator.MouseMove(box);
        ASSERT_TRUE(PumpUntilPointerAt(box, 30000));
        simulator.MouseClick();
    };
    const struct {
        const char* name;
        int command;
        std::function<wxTopLevelWindow*()> open;
        bool pressedThere;
        int rounds;
        bool closeBox = false;
    } rows[] = {
        {"Couplers, pressed in the main window", OrgCmd::CouplerSettings,
         []() -> wxTopLevelWindow* { return GetCouplerFrame(); }, false, 6},
        {"Couplers, pressed there", OrgCmd::CouplerSettings,
         []() -> wxTopLevelWindow* { return GetCouplerFrame(); }, true, 2},
        {"Setzer, pressed in the main window", OrgCmd::SetzerPanel,
         []() -> wxTopLevelWindow* { return GetSetzerFrame(); }, false, 3},
        {"Setzer, pressed there", OrgCmd::SetzerPanel,
         []() -> wxTopLevelWindow* { return GetSetzerFrame(); }, true, 2},
        {"Couplers, close box, pressed in the main window", OrgCmd::CouplerSettings,
         []() -> wxTopLevelWindow* { return GetCouplerFrame(); }, false, 2, true},
        {"Couplers, close box, pressed there", OrgCmd::CouplerSettings,
         []() -> wxTopLevelWindow* { return GetCouplerFrame(); }, true, 2, true},
    };
    for (const auto& row : rows) {
        for (int round = 1; round <= row.rounds; ++round) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round) + " of " +
                         std::to_string(row.rounds));
            ASSERT_EQ(row.open(), nullptr);
            ChooseMenuItem(frame, row.command);
            wxTopLevelWindow* window = row.open();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(PumpUntilShown(*window, 30000));
            bool closed = false;
            const auto closeIt = [&] {
                EXPECT_TRUE(Holds(*great, 60)) << "F1 is kept while the window has the keyboard";
                if (row.closeBox)
                    ASSERT_NO_FATAL_FAILURE(clickTheCloseBox(*window));
                else
                    simulator.Char(WXK_F4, wxMOD_ALT);
                ASSERT_TRUE(PumpEventsUntil([&] { return row.open() == nullptr; }, 30000))
                    << "the window closes";
                ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
                    << "the window manager gives the main window the keyboard";
                ASSERT_TRUE(PumpUntilSettled(30000));
                closed = true;
            };
            std::vector<double> levels;
            if (row.pressedThere) {
                ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window, KeyboardWay::WindowManager));
                levels = HoldF1Levels(closeIt);
            } else {
                ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(KeyboardWay::WindowManager));
                levels = HoldF1Levels([&] {
                    ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window, KeyboardWay::WindowManager));
                    closeIt();
                });
            }
            ASSERT_TRUE(closed);
            // Every round is heard, to tell how often a close cuts the note.
            EXPECT_NO_FATAL_FAILURE(ExpectHeardAllThrough(levels, mainLevel));
            ExpectSilent(AfterTheLastVoice());
        }
    }
}


// On a desktop, a file that cannot be read is refused before the organ being
// played is closed, whichever way it is opened: Pelmora > Open... with a FIFO,
// a file larger than a disposition is read or a link to /dev/zero typed into
// the real chooser, a Recent files entry (written as the program writes it,
// without its extension) whose disposition is a FIFO or a link to nothing,
// and Import .ORGAN file... with a FIFO. So too when the organ's own
// disposition, loaded once so that its .pipes cache stands beside it, has
// become a FIFO, a device link, a folder or a link to nothing: opened
// through Open... as the disposition or as its cache, through Recent files,
// Reload, or handed over as a second start hands its file to the running
// window; and a FIFO imported with an earlier conversion
// beside it, Overwrite answered OK, converts nothing and leaves that
// conversion as it was. One "Load error!" box says why, naming the file that
// cannot be read; once it is answered the demo is still the organ in the
// window, and F1 sounds in the recorded output.
TEST_F(PcKeysDesktopJackInputGui, AnUnreadableFileOpenedAnyWayLeavesTheOrganPlaying)
{
    namespace fs = std::filesystem;
    // The choosers keep their settings in memory; this desktop has no
    // settings service for them.
    const ScopedEnv chooserSettings("GSETTINGS_BACKEND", "memory");
    const std::string fifo = dir.File("Fifo.disp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string organFifo = dir.File("Import.organ");
    ASSERT_EQ(::mkfifo(organFifo.c_str(), 0600), 0);
    // Sparse: a gibibyte that takes no room.
    const std::string large = dir.Write("Large.disp", "[Organ]\n");
    ASSERT_EQ(::truncate(large.c_str(), off_t(1) << 30), 0);
    const std::string zero = dir.File("Zero.disp");
    fs::create_symlink("/dev/zero", zero);
    const auto name = [](const std::string& path) { return wxString::FromUTF8(path); };

    // The demo loaded once as the organist does, its cache made as the
    // load's boxes ask: the organ's disposition and its cache side by side.
    ASSERT_NO_FATAL_FAILURE(HandOver(true));
    // No organ loaded from here on is to be asked about a cache of its own.
    g_orgConfig->SetPipesFileNotExist(0);
    const std::string disposition = demoPath.utf8_string();
    const std::string cache = disposition.substr(0, disposition.size() - 4) + "pipes";
    ASSERT_TRUE(fs::is_regular_file(cache));
    // An earlier conversion of the organ to be imported, beside the demo's
    // samples: a disposition of its own name.
    const std::string converted = fs::path(disposition).replace_filename("Conv.disp").string();
    const std::string convertedFifo = fs::path(converted).replace_extension("organ").string();
    {
        OrgIniFile earlier;
        ASSERT_TRUE(earlier.Load(demoPath));
        earlier.SetValue("Main", "ChurchName", "Old conversion");
        ASSERT_TRUE(earlier.Save(name(converted)));
    }
    const std::string earlierConversion = TempDir::Read(converted);
    ASSERT_EQ(::mkfifo(convertedFifo.c_str(), 0600), 0);

    // What the organ's disposition becomes for a row, and whether its cache
    // stays beside it; put back after the row.
    enum class Becomes { Itself, Fifo, DeviceLink, Folder, LinkToNothing };
    const std::string gone = dir.File("Gone.disp");
    const auto becomes = [&](Becomes what, bool cacheBeside) {
        if (what == Becomes::Itself)
            return;
        fs::rename(disposition, disposition + ".kept");
        if (!cacheBeside)
            fs::rename(cache, cache + ".kept");
        if (what == Becomes::Fifo)
            ASSERT_EQ(::mkfifo(disposition.c_str(), 0600), 0);
        else if (what == Becomes::DeviceLink)
            fs::create_symlink("/dev/zero", disposition);
        else if (what == Becomes::LinkToNothing)
            fs::create_symlink(gone, disposition);
        else
            fs::create_directory(disposition);
    };
    const auto putBack = [&] {
        if (!fs::exists(disposition + ".kept"))
            return;
        fs::remove(disposition);
        fs::rename(disposition + ".kept", disposition);
        if (fs::exists(cache + ".kept"))
            fs::rename(cache + ".kept", cache);
    };
    const auto unreadable = [&](const std::string& path, const char* why) {
        return "Error reading file: " + name(path) + ": it is " + why + ".";
    };
    const wxString linkToNothing = "File not found: " + name(disposition) + "\n" +
                                   name(disposition) + " leads to " + name(gone) + ".";
    const std::string nowhere = dir.File("Nowhere.disp");
    fs::create_symlink(gone, nowhere);
    // The organ's file handed to the running window, as the program passes
    // on what a second start hands over; its boxes caught as the chooser's
    // are.
    const auto handedOver = [&](const wxString& file) {
        MenuChoice outcome;
        OrgPrompt* const before = SetPrompt(nullptr);
        {
            ShownBoxes shown;
            auto* open = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
            open->SetString(file);
            wxQueueEvent(frame, open);
            outcome.answered = PumpEventsUntil(
                [&] { return !shown.boxes().empty() && OpenModalDialog() == nullptr; }, 60000);
            PumpUntilSettled();
            outcome.boxes = shown.boxes();
            outcome.told = shown.Told();
        }
        SetPrompt(before);
        return outcome;
    };

    const struct {
        const char* what;
        std::string items; // after Alt+P: the item's letter, or the submenu's and the entry's
        std::string typed; // into the chooser; none for a Recent files entry or Reload
        wxString told;
        Becomes organ = Becomes::Itself; // what the organ's disposition becomes
        bool cacheBeside = true;
        std::string recent = {}; // the file of the first Recent files entry
        bool handed = false;     // handed over by a second start, not through a menu
        bool overwriteAsked = false;
    } rows[] = {
        {"Open... with a FIFO", "o", fifo, unreadable(fifo, "a FIFO")},
        {"Open... with a file over 64 MiB", "o", large,
         "Error reading file: " + name(large) + ": it is larger than 64 MiB."},
        {"Open... with a link to /dev/zero", "o", zero, unreadable(zero, "a device")},
        {"a Recent files entry whose disposition is a FIFO", "f1", "", unreadable(fifo, "a FIFO"),
         Becomes::Itself, true, fifo},
        {"Import .ORGAN file... with a FIFO", "i", organFifo, unreadable(organFifo, "a FIFO")},
        {"Open... with the organ's disposition, a FIFO with its cache beside it", "o",
         disposition, unreadable(disposition, "a FIFO"), Becomes::Fifo},
        {"Open... with the organ's cache, its disposition a FIFO", "o", cache,
         unreadable(disposition, "a FIFO"), Becomes::Fifo},
        {"Recent files, the organ's disposition a FIFO with its cache beside it", "f1", "",
         unreadable(disposition, "a FIFO"), Becomes::Fifo, true, disposition},
        {"Reload, the organ's disposition a FIFO with its cache beside it", "a", "",
         unreadable(disposition, "a FIFO"), Becomes::Fifo, true, disposition},
        {"a second start with the organ's disposition, a FIFO with its cache beside it", "", "",
         unreadable(disposition, "a FIFO"), Becomes::Fifo, true, {}, true},
        {"Recent files, the organ's disposition a folder with its cache beside it", "f1", "",
         unreadable(disposition, "a folder"), Becomes::Folder, true, disposition},
        {"Recent files, the organ's disposition a link to /dev/zero", "f1", "",
         unreadable(disposition, "a device"), Becomes::DeviceLink, false, disposition},
        // A cache is read with its definition: one gone is known before the
        // organ played closes.
        {"a Recent files entry whose disposition is a link to nothing", "f1", "",
         "File not found: " + name(nowhere) + "\n" + name(nowhere) + " leads to " + name(gone) +
             ".",
         Becomes::Itself, true, nowhere},
        {"Recent files, the organ's disposition a link to nothing with its cache beside it",
         "f1", "", linkToNothing, Becomes::LinkToNothing, true, cache},
        {"Open... with the organ's cache, its disposition a link to nothing", "o", cache,
         linkToNothing, Becomes::LinkToNothing},
        {"Reload, the organ's disposition a link to nothing with its cache beside it", "a", "",
         linkToNothing, Becomes::LinkToNothing, true, disposition},
        {"Import .ORGAN file... with a FIFO, an earlier conversion beside it", "i",
         convertedFifo, unreadable(convertedFifo, "a FIFO"), Becomes::Itself, true, {}, false,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.recent.empty()) {
            g_orgConfig->SetRecentFile(1, RecentFileEntry(name(row.recent)));
            frame->UpdateRecentFiles();
        }
        ASSERT_NO_FATAL_FAILURE(becomes(row.organ, row.cacheBeside));
        const OrgFile* playing = theOrgan;
        const MenuChoice choice =
            row.handed ? handedOver(demoPath)
                       : ChooseThroughMenu(*frame, 'p', row.items, name(row.typed),
                                           {fifo, organFifo, disposition, convertedFifo});
        putBack();
        EXPECT_FALSE(choice.stalled) << "the window stopped answering";
        EXPECT_TRUE(choice.answered);
        EXPECT_EQ(choice.boxes.size(), row.overwriteAsked ? 2u : 1u) << choice.told;
        if (row.overwriteAsked && !choice.boxes.empty())
            EXPECT_EQ(choice.boxes[0].caption, "Convert ORGAN file");
        if (!choice.boxes.empty()) {
            EXPECT_EQ(choice.boxes.back().caption, "Load error!");
            EXPECT_EQ(Squeezed(choice.boxes.back().text), Squeezed(row.told))
                << choice.boxes.back().text;
        }
        EXPECT_EQ(frame->GetTitle().utf8_string(), "Pelmora - Pelmora Demo Organ");
        const bool kept = theOrgan != nullptr && theOrgan == playing;
        EXPECT_TRUE(kept) << "the organ being played was closed";
        EXPECT_TRUE(TempDir::Read(converted) == earlierConversion) << "the earlier conversion is rewritten";
        EXPECT_FALSE(fs::exists(fs::path(converted).replace_extension("BAK")));
        if (!kept) {
            // The next row starts from the demo playing again.
            ASSERT_NO_FATAL_FAILURE(LoadDemo());
            ASSERT_NO_FATAL_FAILURE(TakeLoadedOrgan());
            continue;
        }
        EXPECT_EQ(theOrgan->DispositionPath.utf8_string(), disposition)
            << "the organ is still the demo's file";
        EXPECT_FALSE(fs::exists(dir.File("Import.disp"))) << "nothing was converted";

        great->stops[0]->SetState(true);
        ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(KeyboardWay::WindowManager));
        ExpectF1Sounds("after the box");
        great->stops[0]->SetState(false);
    }
    for (const std::string& path : {fifo, organFifo, convertedFifo})
        EXPECT_TRUE(fs::is_fifo(path)) << path;
}

// On a desktop, function keys let go where the console never hears the
// release end their notes: F1 held while the Couplers or Setzer window is
// activated and closed with Alt+F4, F1 let go while F4 is still down (the
// window manager's grab gets the release); another program grabbing the
// keyboard for a moment, F1 let go meanwhile; Ctrl and Alt held at the
// release (which the display then gives as another key, not F1), for single
// keys and a chord; and Alt+Tab bringing the keyboard from the Couplers
// window back to the main window, F1 let go before Alt.
TEST_F(PcKeysDesktopJackInputGui, AKeyLetGoWhereTheConsoleNeverHearsItEndsItsNote)
{
    const KeyRepeat keyRepeat(false);
    ASSERT_TRUE(keyRepeat.Set());
    const auto inTheMainWindow = [&] {
        ASSERT_NO_FATAL_FAILURE(KeyboardIntoTheMainWindow(KeyboardWay::WindowManager));
    };
    // The tool window activated with the keys held, then Alt+F4, the keys
    // let go before F4.
    const auto altF4 = [&](wxTopLevelWindow* (*open)()) {
        return [&, open](const std::function<void()>& release) {
            wxTopLevelWindow* window = open();
            ASSERT_NE(window, nullptr);
            ASSERT_NO_FATAL_FAILURE(KeyboardInto(*window, KeyboardWay::WindowManager));
            EXPECT_TRUE(Holds(*great, 60)) << "F1 is kept while the window takes the keyboard";
            const wxWeakRef<wxTopLevelWindow> weak(window);
            Press(WXK_ALT);
            Press(WXK_F4);
            ASSERT_TRUE(PumpEventsUntil(
                [&] { return open() == nullptr || weak.get() == nullptr || !weak->IsActive(); },
                30000))
                << "the window manager takes the keyboard for Alt+F4";
            release();
            LetGo(WXK_F4);
            LetGo(WXK_ALT);
            ASSERT_TRUE(PumpEventsUntil([&] { return open() == nullptr; }, 30000))
                << "Alt+F4 closes the window";
            ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
                << "the window manager gives the main window the keyboard";
            ASSERT_TRUE(PumpUntilSettled(30000));
        };
    };
    const auto openInTheMainWindow = [&](int command, wxTopLevelWindow* (*open)()) {
        return [&, command, open] {
            ASSERT_EQ(open(), nullptr);
            ASSERT_NE(OpenToolWindow(command, open, wxPoint(800, 600)), nullptr);
            inTheMainWindow();
        };
    };
    const auto ctrlAlt = [&](const std::function<void()>& release) {
        Press(WXK_CONTROL);
        Press(WXK_ALT);
        release();
        LetGo(WXK_ALT);
        LetGo(WXK_CONTROL);
        wxGetMousePosition();
        ASSERT_TRUE(PumpUntilSettled(30000));
    };
    ExpectEveryLostReleaseEndsItsNotes({
        {"Alt+F4 closes the Couplers window", 5, {WXK_F1},
         openInTheMainWindow(OrgCmd::CouplerSettings, Couplers), altF4(Couplers)},
        {"Alt+F4 closes the Setzer window", 2, {WXK_F1},
         openInTheMainWindow(OrgCmd::SetzerPanel, Setzer), altF4(Setzer)},
        {"another program grabs the keyboard", 5, {WXK_F1}, inTheMainWindow,
         [&](const std::function<void()>& release) {
             {
                 const KeyboardGrab grab;
                 ASSERT_TRUE(grab.Held());
                 ASSERT_TRUE(PumpEventsUntil([&] { return !frame->IsActive(); }, 30000))
                     << "the window loses the keyboard to the grab";
                 release();
                 // The display has the release before the grab ends.
                 wxGetMousePosition();
             }
             ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
                 << "the keyboard comes back when the grab ends";
             ASSERT_TRUE(PumpUntilSettled(30000));
         }},
        {"F1 let go with Ctrl and Alt held", 5, {WXK_F1}, inTheMainWindow, ctrlAlt},
        {"F5 let go with Ctrl and Alt held", 1, {WXK_F5}, inTheMainWindow, ctrlAlt},
        {"F12 let go with Ctrl and Alt held", 1, {WXK_F12}, inTheMainWindow, ctrlAlt},
        {"F1 and F3 let go with Ctrl and Alt held", 1, {WXK_F1, WXK_F3}, inTheMainWindow,
         ctrlAlt},
        {"Alt+Tab back to the main window", 5, {WXK_F1},
         [&] {
             wxTopLevelWindow* couplers =
                 OpenToolWindow(OrgCmd::CouplerSettings, Couplers, wxPoint(800, 600));
             ASSERT_NE(couplers, nullptr);
             inTheMainWindow();
             ASSERT_NO_FATAL_FAILURE(KeyboardInto(*couplers, KeyboardWay::WindowManager));
         },
         [&](const std::function<void()>& release) {
             wxTopLevelWindow* couplers = Couplers();
             ASSERT_NE(couplers, nullptr);
             Press(WXK_ALT);
             Press(WXK_TAB);
             LetGo(WXK_TAB);
             ASSERT_TRUE(PumpEventsUntil([&] { return !couplers->IsActive(); }, 30000))
                 << "the window manager takes the keyboard for Alt+Tab";
             release();
             LetGo(WXK_ALT);
             ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 30000))
                 << "Alt+Tab gives the main window the keyboard";
             ASSERT_TRUE(PumpUntilSettled(30000));
         },
         [&] { CloseThroughTheMenu(OrgCmd::CouplerSettings, Couplers); }},
    });
}

} // namespace
