// The PC keyboard plays the real frame's console: the demo organ, its sound
// on a JACK server of the test's own, keys pressed through the display and
// what they play checked in the recorded output. Every control of the main
// window hands its keys to the console, so the function keys play (and the
// shortcut letters, Ctrl and Shift work) whichever of them holds the
// keyboard, also after a click on the console; a key held while the
// keyboard moves on is let go.
#include "app/OrgFrame.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/HeardSound.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
        frame->Raise();
        ASSERT_TRUE(PumpUntilShown(*frame, 5000));
        const wxPoint inside = console->GetScreenPosition() + wxPoint(20, 100);
        simulator.MouseMove(inside);
        ASSERT_TRUE(PumpUntilPointerAt(inside, 5000));
        ASSERT_TRUE(PumpEventsUntil([&] { return frame->IsActive(); }, 5000))
            << "the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(5000));
    }
    // A control of the main window holds the keyboard: Tab gives it to the
    // first when none has it.
    void KeyboardOnAControl()
    {
        if (KeyboardHolder() != nullptr)
            return;
        simulator.Char(WXK_TAB);
        ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 5000));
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
        EXPECT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 5000))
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
    // Another window of the desktop takes the keyboard.
    void AnotherWindowTakesTheKeyboard()
    {
        other.reset(
            new wxFrame(nullptr, wxID_ANY, "another program", wxPoint(0, 0), wxSize(120, 80)));
        other->Show();
        ASSERT_TRUE(PumpUntilShown(*other, 5000));
        other->Raise();
        ASSERT_TRUE(PumpEventsUntil([&] { return !frame->IsActive(); }, 5000));
    }

    struct FrameCloser {
        void operator()(wxFrame* window) const { window->Destroy(); }
    };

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
    EXPECT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 5000))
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
    ASSERT_TRUE(PumpUntilSettled(5000));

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
        ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 5000));
        simulator.Char(WXK_TAB);
        ASSERT_TRUE(PumpUntilSettled(5000));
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
    ASSERT_TRUE(PumpEventsUntil([&] { return principal.IsOn(); }, 5000)) << "A draws the Principal";
    EXPECT_FALSE(gedackt.IsOn());

    Press(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(Until(*great, 48, true)) << "Shift+F1 plays an octave below middle C";
    ExpectSounding(Record(HeldFrames), 48);
    LetGo(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(Until(*great, 48, false));

    type('A', wxMOD_NONE);
    type('A', wxMOD_SHIFT);
    ASSERT_TRUE(PumpEventsUntil([&] { return !principal.IsOn() && gedackt.IsOn(); }, 5000))
        << "A puts the Principal in again, Shift+A draws the Gedackt";
    type('2', wxMOD_CONTROL);
    ASSERT_TRUE(PumpEventsUntil([&] { return console->PcKeyManual == SwellManual; }, 5000))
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
    ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != first; }, 5000))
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
    ASSERT_TRUE(PumpEventsUntil([&] { return KeyboardHolder() != nullptr; }, 5000));

    Press(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, true));
    ASSERT_NO_FATAL_FAILURE(AnotherWindowTakesTheKeyboard());
    ASSERT_TRUE(Until(*great, 63, false)) << "the key stops when the keyboard leaves the window";
    ExpectSilent(AfterTheLastVoice());
    LetGo(WXK_F4);
    ASSERT_TRUE(PumpUntilSettled(5000));
    EXPECT_FALSE(Holds(*great, 63));
    EXPECT_EQ(console->PcKeysDown[3], 0);

    // Back in the window, the key plays again.
    ASSERT_NO_FATAL_FAILURE(WindowUp());
    ASSERT_NO_FATAL_FAILURE(KeyboardOnAControl());
    Press(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, true));
    LetGo(WXK_F4);
    ASSERT_TRUE(Until(*great, 63, false));
}

} // namespace
