// Keys held and played across what stops and restarts the organ's sound, in
// the real frame on a JACK server of the test's own: two keyboards of the
// test's (the Great on channel 2, the Swell on channel 3) hold a chord and
// play notes without pause while a Reload, Settings > MIDI... > OK and
// Settings > Audio... > OK run, the last of which restarts the sound. Notes
// let go while the sound was closed or restarting reach the organ once it
// sounds again: after the last note-off no key stays down (none drawn
// pressed), and with every stop drawn nothing sounds once the last release
// has died away. The Swell's keyboard also plays the Great's keys, so that
// now and then both keyboards hold the same key. The suite also runs in the
// ThreadSanitizer pass, which checks the threads only: there the slowed
// server drops messages.
// Then a chord held while what leads its keys to the organ's changes (the
// toolbar's transposer clicked, the Great's key shift or channel changed in
// the MIDI settings), or while its keyboard falls silent with "Reopen if no
// input" on: let go, it leaves no key down and nothing sounding. And keys
// let go by one JACK event of several messages (clock bytes among them, a
// system exclusive before them, the last one cut short), or by two releases
// back to back right after the Great's range was narrowed: the input's count
// of received words shows that every word came, and every key let go goes.
// With a monitor plugged in as the program's MIDI output and the Great
// echoing its keys there, a key let go after the range was narrowed echoes
// its release in every way it can go. And on the demo with a unison-off
// coupler, a key let go after it was drawn ends its pipe.
#include "support/DemoJackFrame.h"

#include "app/OrgFrame.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "console/PelmorPanel.h"
#include "files/MakeUserFilePath.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgIniFile.h"
#include "model/OrgCoupler.h"
#include "settings/MIDIListenDialog.h"
#include "settings/MidiSettingsDlg.h"
#include "sound/OrgEvents.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace held_keys {

constexpr int GreatChannel = 1, SwellChannel = 2; // counted from 0
constexpr size_t Rate = 44100;
// How many notes of a run each keyboard holds at once.
constexpr int Overlap = 3;
// Played by each keyboard after everything else; no run or chord plays it.
constexpr int MarkerNote = 40;

// The keys held in the model, as "manual:key" for every key whose state word
// is not 0; empty when none.
std::string KeysDown()
{
    std::ostringstream down;
    if (theOrgan == nullptr)
        return "";
    MidiLock lock; // the input threads change the words under it
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
        for (int k = 0; k < OrgManual::KeyCount; ++k)
            if (theOrgan->Manuals[m].keyStates[k] != 0)
                down << m << ":" << k << "=" << theOrgan->Manuals[m].keyStates[k] << " ";
    return down.str();
}

constexpr bool UnderThreadSanitizer()
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#endif
#endif
#if defined(__SANITIZE_THREAD__)
    return true;
#endif
    return false;
}

class HeldKeysJackTsanGuiThreads : public DemoJackFrameTest {
protected:
    HeldKeysJackTsanGuiThreads() : DemoJackFrameTest(44100, 512)
    {
        jack.midi = JackParts::Midi::Inputs;
        jack.inputs = 2;
        jack.dry = true;
        keepLoadedRegistration = true;
    }
    void BeforeFrame() override
    {
        great = std::make_unique<JackMidiKeys>("great-keys");
        swell = std::make_unique<JackMidiKeys>("swell-keys");
        ASSERT_TRUE(great->Ready()) << great->Error();
        ASSERT_TRUE(swell->Ready()) << swell->Error();
    }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        // The program connects its inputs to the keyboards it opened.
        for (JackMidiKeys* keys : {great.get(), swell.get()})
            ASSERT_TRUE(
                PumpEventsUntil([&] { return !JackPortConnections(keys->Port()).empty(); },
                                JackWaitMs))
                << keys->Port();
    }
    void CloseOwnClients() override
    {
        great.reset();
        swell.reset();
    }

    // A note-on (velocity 64) or note-off of `note` on `channel`, from the
    // keyboard of that channel or from `keyboard`, from any thread.
    void Play(int channel, int note, bool down, JackMidiKeys* keyboard = nullptr)
    {
        std::lock_guard<std::mutex> lock(sending);
        JackMidiKeys& keys = keyboard ? *keyboard : channel == GreatChannel ? *great : *swell;
        keys.Send({static_cast<uint8_t>((down ? 0x90 : 0x80) | channel), static_cast<uint8_t>(note),
                   static_cast<uint8_t>(down ? 64 : 0)});
    }
    // A modal dialog opened by `command` and closed with OK.
    void OkIn(int command)
    {
        bool shown = false;
        QueueModalSteps({[&] {
            wxDialog* dialog = OpenModalDialog();
            shown = dialog != nullptr;
            SendButton(dialog, wxID_OK);
        }});
        RunCommand(command);
        EXPECT_TRUE(shown) << "the dialog of command " << command;
    }
    // Every stop drawn: a key still down in the model starts its pipes.
    void DrawEveryStop()
    {
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(true);
    }

    std::unique_ptr<JackMidiKeys> great, swell;
    std::mutex sending;
};

// Three rounds of: a chord held on both keyboards, then, while both play
// runs of short overlapping notes, a Reload, OK in the MIDI settings and OK
// in the audio settings; then the chord and the last notes let go.
TEST_F(HeldKeysJackTsanGuiThreads, NoKeyStaysDownAfterItsNoteOffAcrossReloadAndSettings)
{
    const int chord[][2] = {
        {GreatChannel, 60}, {GreatChannel, 64}, {SwellChannel, 48}, {SwellChannel, 55}};
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NE(theOrgan, nullptr);
        for (const auto& key : chord)
            Play(key[0], key[1], true);
        // Under the thread checker the slowed server drops messages: the
        // steps run for the checker alone there, what the keys did is not read.
        const bool checked = !UnderThreadSanitizer();
        if (checked)
            ASSERT_TRUE(PumpEventsUntil(
                [&] {
                    MidiLock lock;
                    return (theOrgan->Manuals[1].keyStates[64 - 36] & 1) &&
                           (theOrgan->Manuals[2].keyStates[55 - 36] & 1);
                },
                JackWaitMs))
                << "the chord held: " << KeysDown();

        // Both keyboards play runs of notes 3 ms apart, each let go as the
        // third after it comes: whenever a step begins, keys are held that
        // are let go while it runs. The Swell's keyboard plays a run of the
        // Great's keys too, in another order.
        std::atomic<bool> playing{true};
        std::thread player([&] {
            const auto note = [](int i) { return 70 + i % 16; };
            const auto shared = [](int i) { return 70 + i * 5 % 16; };
            int i = 0;
            for (; playing.load() || i < 16; ++i) {
                for (int channel : {GreatChannel, SwellChannel}) {
                    Play(channel, note(i), true);
                    if (i >= Overlap)
                        Play(channel, note(i - Overlap), false);
                }
                Play(GreatChannel, shared(i), true, swell.get());
                if (i >= Overlap)
                    Play(GreatChannel, shared(i - Overlap), false, swell.get());
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            for (int k = i - Overlap; k < i; ++k) {
                for (int channel : {GreatChannel, SwellChannel})
                    Play(channel, note(k), false);
                Play(GreatChannel, shared(k), false, swell.get());
            }
        });
        RunCommand(OrgCmd::Reload);
        const bool reloaded = theOrgan != nullptr;
        if (reloaded) {
            OkIn(OrgCmd::MidiSettings);
            OkIn(OrgCmd::AudioSettings);
        }
        playing = false;
        player.join();
        ASSERT_TRUE(reloaded) << "the boxes asked:" << TestPrompt().AskedSoFar();
        for (const auto& key : chord)
            Play(key[0], key[1], false);
        if (!checked) {
            DrawEveryStop();
            continue;
        }
        // A marker key on each keyboard after all it played: once the organ
        // holds both, every message sent before them has come (one port
        // keeps the order), the last note-offs too.
        for (int channel : {GreatChannel, SwellChannel})
            Play(channel, MarkerNote, true);
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                MidiLock lock;
                return (theOrgan->Manuals[1].keyStates[MarkerNote - 36] & 1) &&
                       (theOrgan->Manuals[2].keyStates[MarkerNote - 36] & 1);
            },
            JackWaitMs))
            << "the markers held: " << KeysDown();

        // Whatever the model still holds sounds now.
        DrawEveryStop();
        for (int channel : {GreatChannel, SwellChannel})
            Play(channel, MarkerNote, false);
        EXPECT_TRUE(PumpEventsUntil([] { return KeysDown().empty(); }, JackWaitMs))
            << "keys still down after their note-offs: " << KeysDown();
        ASSERT_TRUE(UntilTailsOut());
        const StereoTake take = Record(Rate / 4);
        ASSERT_FALSE(take.Empty());
        EXPECT_EQ(std::max(PeakDb(take.left), PeakDb(take.right)), SilenceDb)
            << "nothing sounds after the last note-off";
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(false);
    }
}

// The Great played from a keyboard of the test's on channel 2; real clicks,
// so the suite has a display of its own.
class HeldKeysJackInputGui : public DemoJackFrameTest {
protected:
    HeldKeysJackInputGui() : DemoJackFrameTest(44100, 512)
    {
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        jack.dry = true;
    }
    void CloseOwnClients() override { monitor.reset(); }

    // A monitor plugged in (jack_midi_dump "mon"), where a second sound
    // module or a console's key lights would listen, as the program's MIDI
    // output: the device check finds it and the program opens it.
    testing::AssertionResult PlugInMonitor() { return PlugInMidiMonitor(monitor); }

    // The Great's keys held now, by key index.
    std::vector<int> GreatKeysDown() const
    {
        MidiLock lock;
        std::vector<int> down;
        for (int k = 0; k < OrgManual::KeyCount; ++k)
            if (theOrgan->Manuals[1].keyStates[k] & 1)
                down.push_back(k);
        return down;
    }
    // The keys of manual `m` held now, by key index.
    std::vector<int> KeysDownOn(int m) const
    {
        MidiLock lock;
        std::vector<int> down;
        for (int k = 0; k < OrgManual::KeyCount; ++k)
            if (theOrgan->Manuals[m].keyStates[k] & 1)
                down.push_back(k);
        return down;
    }
    // The words the program's input from the keyboard has received so far.
    uint64_t Received() const { return midi->ReceivedWords(0); }
    // Waits until the input has received `count` words; shows what it had.
    testing::AssertionResult ReceivedReaches(uint64_t count)
    {
        if (PumpEventsUntil([&] { return Received() >= count; }, 10000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the input received " << Received() << " words, not " << count;
    }
    // Every stop drawn (`on`) or put off; off, it waits until no pipe sounds.
    void DrawEveryStop(bool on)
    {
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(on);
        if (!on)
            EXPECT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 5000));
    }
    // Whether the console draws a key of any manual pressed.
    bool AnyKeyDrawnPressed() const
    {
        const PelmorPanel* panel = frame->GetPanel();
        for (const auto& keyboard : panel->LastKeyStates)
            for (int16_t state : keyboard)
                if (state != 0)
                    return true;
        return false;
    }
    // Settings > MIDI..., the manual page, "Manual 1 (Main)" (the Great's
    // input) opened with "Properties", `edit` on its event dialog, OK there
    // and OK in the settings.
    void EditGreatInput(const std::function<void(wxDialog*)>& edit)
    {
        bool edited = false, applied = false;
        QueueModalSteps({[&] {
                             auto* dialog = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog());
                             if (dialog == nullptr)
                                 return;
                             wxListCtrl* list = dialog->FunctionList(0);
                             const long row = list->FindItem(-1, "Manual 1 (Main)");
                             if (row < 0)
                                 return;
                             list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                             wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list->GetId());
                             selected.SetEventObject(list);
                             selected.m_itemIndex = row;
                             list->GetEventHandler()->ProcessEvent(selected);
                             QueueModalSteps({[&] {
                                 auto* event = dynamic_cast<MIDIListenDialog*>(OpenModalDialog());
                                 if (event == nullptr)
                                     return;
                                 edit(event);
                                 edited = true;
                                 SendButton(event, wxID_OK);
                             }});
                             wxButton* properties = dialog->FunctionButton(0);
                             wxCommandEvent click(wxEVT_BUTTON, properties->GetId());
                             click.SetEventObject(properties);
                             properties->GetEventHandler()->ProcessEvent(click);
                         },
                         [&] {
                             auto* dialog = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog());
                             if (dialog == nullptr)
                                 return;
                             applied = true;
                             SendButton(dialog, wxID_OK);
                         }});
        RunCommand(OrgCmd::MidiSettings);
        EXPECT_TRUE(edited) << "the Great's event dialog";
        EXPECT_TRUE(applied) << "OK in the MIDI settings";
    }
    // The highest note the Great's input takes, as the engine holds it.
    int GreatRangeHigh() const
    {
        return engine->manualKeyHigh[theOrgan->Manuals[1].midiInput - 1].load();
    }
    // The Great's range set to end at `high` in the MIDI settings; false when
    // the engine does not take it.
    bool SetGreatRangeHigh(int high)
    {
        EditGreatInput(
            [high](wxDialog* event) { SendSpin(event, MIDIListenDialog::IdRangeHigh, high); });
        return PumpEventsUntil([&] { return GreatRangeHigh() == high; }, 5000);
    }
    // "Reopen if no input" on while the keyboard is silent, the manager's
    // timer running as the program's start runs it, until the time-out has
    // closed and reopened the devices.
    void FallSilent()
    {
        const unsigned suspended = midi->SuspendCount();
        g_orgConfig->SetMidiActSense(true);
        midi->Timer().Start(100);
        // The time-out suspends input while it closes the inputs.
        EXPECT_TRUE(PumpEventsUntil([&] { return midi->SuspendCount() != suspended; }, 10000))
            << "no time-out";
        midi->Timer().Stop();
        g_orgConfig->SetMidiActSense(false);
    }
    // A real click on the transposer's sharp (upper) or flat (lower) button.
    void ClickTransposer(bool sharp)
    {
        OrgTransMeter* transposer = FrameMeters().transpose;
        ASSERT_NE(transposer, nullptr);
        const int before = engine->transpose.load();
        const wxPoint button(transposer->buttonX + 4, sharp ? 5 : 18);
        ASSERT_TRUE(ClickThroughDisplay(*transposer, button, [&] {
            return engine->transpose.load() == before + (sharp ? 1 : -1);
        })) << "the click transposed";
        ASSERT_TRUE(PumpEventsUntil([&] { return engine->organSounding.load(); }, 10000))
            << "the sound restarted";
    }

    std::unique_ptr<JackMidiDump> monitor;
};

// A chord of three keys held on the Great, one change made while it is held,
// the chord let go: no key stays down, none is drawn pressed, and with every
// stop drawn nothing sounds. The changes follow each other, each from where
// the one before left the Great. Last, the keyboard falls silent with the
// chord held and "Reopen if no input" on: the time-out that closes it lets
// the chord go, though its note-offs never come.
TEST_F(HeldKeysJackInputGui, AChordLetGoAfterWhereItsKeysLeadChangedEndsEveryNote)
{
    // The Great's input, "Manual 1 (Main)", as the engine holds it.
    const auto great = [&] { return engine->midiGroups[9].load(); };
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> made;
        bool noteOffs = true;
    } cases[] = {
        {"the transposer's sharp clicked", [&] { ClickTransposer(true); },
         [&] { return engine->transpose.load() == 1; }},
        {"the transposer's flat clicked", [&] { ClickTransposer(false); },
         [&] { return engine->transpose.load() == 0; }},
        {"the Great's key shift set to a fifth up in the MIDI settings",
         [&] {
             EditGreatInput([](wxDialog* event) { SendSpin(event, MIDIListenDialog::IdData, 7); });
         },
         [&] { return great() == 0x9107; }},
        {"the Great's channel set to 8 in the MIDI settings",
         [&] {
             EditGreatInput(
                 [](wxDialog* event) { SendSpin(event, MIDIListenDialog::IdChannel, 8); });
         },
         [&] { return great() == 0x9707; }},
        {"the keyboard fallen silent", [&] { FallSilent(); }, [] { return true; }, false},
    };
    const uint8_t chord[] = {60, 64, 67};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel the Great listens to now.
        const auto channel = static_cast<uint8_t>(great() >> 8 & 0x0F);
        for (uint8_t note : chord)
            keys->Send({static_cast<uint8_t>(0x90 | channel), note, 64});
        ASSERT_TRUE(PumpEventsUntil([&] { return GreatKeysDown().size() == 3u; }, 10000))
            << "the chord held: " << testing::PrintToString(GreatKeysDown());
        ASSERT_TRUE(PumpEventsUntil([&] { return AnyKeyDrawnPressed(); }, 5000))
            << "and drawn pressed";
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(c.made()) << "transposition " << engine->transpose.load()
                              << ", the Great's input " << std::hex << great();
        if (c.noteOffs)
            for (uint8_t note : chord)
                keys->Send({static_cast<uint8_t>(0x80 | channel), note, 0});

        EXPECT_TRUE(PumpEventsUntil([&] { return GreatKeysDown().empty(); }, 5000))
            << "keys still down after they were let go: "
            << testing::PrintToString(GreatKeysDown());
        EXPECT_TRUE(PumpEventsUntil([&] { return !AnyKeyDrawnPressed(); }, 5000))
            << "a key drawn pressed";
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(true);
        const StereoTake take = Record(Rate / 4);
        ASSERT_FALSE(take.Empty());
        EXPECT_EQ(std::max(PeakDb(take.left), PeakDb(take.right)), SilenceDb)
            << "a stop drawn sounds nothing after the last note-off";
        // What a failed case left sounding does not reach the next.
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            for (auto& stop : theOrgan->Manuals[m].stops)
                stop->SetState(false);
            MidiLock lock;
            theOrgan->Manuals[m].ResetKeyStates();
        }
        ASSERT_TRUE(PumpEventsUntil([&] { return engine->voicesInUse.load() == 0; }, 5000));
    }
}

// G4 and E4 held on the Great, then one JACK event from the keyboard: every
// whole message in it is played (clock bytes taken out wherever they
// stand, a system exclusive skipped, running status followed), and only a
// message cut short is dropped, never read as another. A note-off on a
// channel no manual listens to follows each event: once the input has
// received it, the event has been played.
TEST_F(HeldKeysJackInputGui, EveryWholeMessageOfAnEventIsPlayedAndOnlyOneCutShortIsDropped)
{
    constexpr uint8_t G4 = 0x43, E4 = 0x40;
    const JackMidiBytes marker{0x8F, 0x01, 0x00};
    const struct {
        const char* name;
        JackMidiBytes event;
        uint64_t words; // the whole messages and clock bytes it carries
        std::vector<int> left; // the Great's keys held after it
    } cases[] = {
        {"a clock between two note-offs", {0x81, G4, 0x40, 0xF8, 0x81, E4, 0x40}, 3, {}},
        {"a clock before a note-off", {0xF8, 0x81, G4, 0x40}, 2, {E4 - 36}},
        {"a clock inside a note-off", {0x81, G4, 0xF8, 0x40}, 2, {E4 - 36}},
        {"a whole note-off, then one cut off", {0x81, G4, 0x40, 0x81, E4}, 1, {E4 - 36}},
        {"a system exclusive, then a note-off",
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x81, G4, 0x40}, 1, {E4 - 36}},
        {"a system exclusive, then two note-offs by running status",
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x91, G4, 0x00, E4, 0x00}, 2, {}},
        {"a note-on cut off before its velocity", {0x91, G4}, 0, {E4 - 36, G4 - 36}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys->Send({0x91, G4, 64});
        keys->Send({0x91, E4, 64});
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return GreatKeysDown() == std::vector<int>{E4 - 36, G4 - 36}; }, 10000))
            << "G4 and E4 held: " << testing::PrintToString(GreatKeysDown());
        ASSERT_TRUE(PumpEventsUntil([&] { return AnyKeyDrawnPressed(); }, 5000))
            << "and drawn pressed";
        const uint64_t before = Received();
        keys->Send(c.event);
        keys->Send(marker);
        EXPECT_TRUE(ReceivedReaches(before + c.words + 1));
        EXPECT_EQ(Received(), before + c.words + 1) << "words handed on";
        EXPECT_EQ(GreatKeysDown(), c.left);
        // Drawn as held: pressed while a key is, released once none is.
        EXPECT_TRUE(PumpEventsUntil([&] { return AnyKeyDrawnPressed() == !c.left.empty(); }, 5000))
            << "drawn pressed: " << AnyKeyDrawnPressed();
        DrawEveryStop(true);
        const StereoTake take = Record(Rate / 4);
        ASSERT_FALSE(take.Empty());
        const double peak = std::max(PeakDb(take.left), PeakDb(take.right));
        if (c.left.empty())
            EXPECT_EQ(peak, SilenceDb) << "a key sounds after its note-off";
        else
            EXPECT_GT(peak, SilenceDb) << "the key still held sounds";
        // What the case left held goes the plain way.
        for (int key : GreatKeysDown())
            keys->Send({0x81, static_cast<uint8_t>(key + 36), 0});
        EXPECT_TRUE(PumpEventsUntil([&] { return GreatKeysDown().empty(); }, 5000));
        DrawEveryStop(false);
        MidiLock lock;
        theOrgan->Manuals[1].ResetKeyStates();
    }
}

// Great G4 and Swell C5 held, the Great's range narrowed in the MIDI
// settings so that it ends at 60 (below G4), then one keyboard lets both go
// by velocity 0 back to back: the input receives both words and both keys
// go, none drawn pressed and nothing sounding. Each round widens the range
// again first.
TEST_F(HeldKeysJackInputGui, TwoReleasesBackToBackAfterTheRangeNarrowedEndBothKeys)
{
    constexpr uint8_t G4 = 0x43, C5 = 0x48;
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(SetGreatRangeHigh(127)) << "the Great's range ends at " << GreatRangeHigh();
        keys->Send({0x91, G4, 64});
        keys->Send({0x92, C5, 64});
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                return KeysDownOn(1) == std::vector<int>{G4 - 36} &&
                       KeysDownOn(2) == std::vector<int>{C5 - 36};
            },
            10000))
            << "Great " << testing::PrintToString(KeysDownOn(1)) << ", Swell "
            << testing::PrintToString(KeysDownOn(2));
        ASSERT_TRUE(SetGreatRangeHigh(60)) << "the Great's range ends at " << GreatRangeHigh();

        const uint64_t before = Received();
        keys->Send({0x91, G4, 0});
        keys->Send({0x92, C5, 0});
        EXPECT_TRUE(ReceivedReaches(before + 2));
        EXPECT_EQ(Received(), before + 2) << "words received";
        EXPECT_TRUE(PumpEventsUntil([&] { return KeysDownOn(1).empty() && KeysDownOn(2).empty(); },
                                    5000))
            << "still held: Great " << testing::PrintToString(KeysDownOn(1)) << ", Swell "
            << testing::PrintToString(KeysDownOn(2));
        EXPECT_TRUE(PumpEventsUntil([&] { return !AnyKeyDrawnPressed(); }, 5000))
            << "a key drawn pressed";
        DrawEveryStop(true);
        const StereoTake take = Record(Rate / 4);
        ASSERT_FALSE(take.Empty());
        EXPECT_EQ(std::max(PeakDb(take.left), PeakDb(take.right)), SilenceDb)
            << "a key sounds after its note-off";
        DrawEveryStop(false);
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            MidiLock lock;
            theOrgan->Manuals[m].ResetKeyStates();
        }
    }
}

// A key held on the Great, whose keys the program's MIDI output echoes, the
// Great's range narrowed in the MIDI settings so that it ends below the key,
// then the key let go in each way the organ lets go of a key. The key goes
// and nothing sounds, and the monitor hears the note-off of exactly the note
// the press sent, so that the gear listening there holds no note. Each round
// plays a key below the last range, from G4 down; the keyboard that falls
// silent with "Reopen if no input" on comes last, as its time-out reopens
// the devices.
TEST_F(HeldKeysJackInputGui, AKeyLetGoAfterTheRangeNarrowedEchoesItsRelease)
{
    ASSERT_TRUE(PlugInMonitor());
    // "Manual 1 (Main)", the Great's input, echoes its keys on channel 4, key
    // index 0 as note 36, so that a key echoes its own note.
    g_orgConfig->SetMidiManualOut(1, 0x0324);
    ASSERT_TRUE(SetGreatRangeHigh(127)) << "the Great's range ends at " << GreatRangeHigh();
    ASSERT_EQ(engine->manualMidiOut[1].load(), 0x0324) << "the Great's echo";
    const struct {
        const char* name;
        uint8_t note;
        std::function<void(uint8_t)> letGo;
    } ways[] = {
        {"a note-off", 67, [&](uint8_t note) { keys->Send({0x81, note, 64}); }},
        {"a note-on without velocity", 64, [&](uint8_t note) { keys->Send({0x91, note, 0}); }},
        {"All Notes Off (controller 123)", 62, [&](uint8_t) { keys->Send({0xB1, 0x7B, 0}); }},
        {"Panic", 60, [&](uint8_t) { RunCommand(OrgCmd::Panic); }},
        {"the keyboard fallen silent", 57, [&](uint8_t) { FallSilent(); }},
    };
    // Whether the monitor has heard `message`.
    const auto heard = [&](const JackMidiBytes& message) {
        return PumpEventsUntil(
            [&] {
                const std::vector<JackMidiBytes> seen = monitor->Messages();
                return std::find(seen.begin(), seen.end(), message) != seen.end();
            },
            20000);
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const uint8_t note = way.note;
        const JackMidiBytes echoOn{0x93, note, 64}, echoOff{0x93, note, 0};
        monitor->Clear();
        keys->Send({0x91, note, 64});
        ASSERT_TRUE(PumpEventsUntil([&] { return GreatKeysDown() == std::vector<int>{note - 36}; },
                                    10000))
            << "held: " << testing::PrintToString(GreatKeysDown());
        ASSERT_TRUE(heard(echoOn)) << "the echo of the press";
        ASSERT_TRUE(SetGreatRangeHigh(note - 1)) << "the Great's range ends at " << GreatRangeHigh();

        way.letGo(note);
        EXPECT_TRUE(PumpEventsUntil([&] { return GreatKeysDown().empty(); }, 5000))
            << "still held: " << testing::PrintToString(GreatKeysDown());
        EXPECT_TRUE(PumpEventsUntil([&] { return !AnyKeyDrawnPressed(); }, 5000))
            << "a key drawn pressed";
        EXPECT_TRUE(heard(echoOff)) << "the echo of the release";
        // Whatever the organ sent before has come once a word sent after it
        // has: the key's echo is its press and one release.
        const JackMidiBytes marker{0x9F, 127, 1};
        midi->SendShort(marker[0], marker[1], marker[2]);
        std::vector<JackMidiBytes> sent;
        ASSERT_TRUE(
            PumpEventsUntil([&] { return monitor->ShowsMarker(marker, &sent); }, JackWaitMs));
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [&](const JackMidiBytes& m) {
                                      return m.size() != 3 || (m[0] & 0xF0) != 0x90 ||
                                             m[1] != note;
                                  }),
                   sent.end());
        EXPECT_EQ(sent, (std::vector<JackMidiBytes>{echoOn, echoOff})) << "the key's echo";

        DrawEveryStop(true);
        const StereoTake take = Record(Rate / 4);
        ASSERT_FALSE(take.Empty());
        EXPECT_EQ(std::max(PeakDb(take.left), PeakDb(take.right)), SilenceDb)
            << "a key sounds after it was let go";
        DrawEveryStop(false);
        MidiLock lock;
        theOrgan->Manuals[1].ResetKeyStates();
    }
}

// The demo with a unison-off coupler on the Great ("Unison Off", drawn and
// pushed in by clicks on the console), handed to the running program as a
// second start hands it, the Great's Principal 8' drawn. A key held,
// "Unison Off" drawn, the key let go: its pipe ends as any key's does, 1.8 s
// later the organ is 40 dB under the level the key sounded at. With unison
// off C5 sounds nothing; with it pushed in again the key sounds and ends on
// its release. The key is held on the Great's keyboard (G4) and on the PC
// keyboard through the display (F1, middle C).
TEST_F(HeldKeysJackInputGui, AKeyLetGoAfterUnisonOffWasDrawnEndsItsPipes)
{
    ASSERT_TRUE(frame->CloseOrgan());
    {
        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(demoPath));
        disp.SetValue("Man1", "NCpl", "2");
        disp.SetValue("Man1", "Cpl2", "4");
        const char* const keys[][2] = {{"UOff", "Y"},  {"DSRow", "3"}, {"DSCol", "2"},
                                       {"Name", "Unison Off"}, {"Show", "Y"}};
        for (const auto& kv : keys)
            disp.SetValue("Cpl4", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(demoPath));
    }
    // Written by the close: settings of the organ without the coupler.
    const wxString settingsFile = MakeUserFilePath(demoPath);
    if (wxFileExists(settingsFile))
        ASSERT_TRUE(wxRemoveFile(settingsFile));
    // As the program passes on what a second start hands over.
    auto* open = new OrgEvent(EVT_ORG_OPEN_FILE, 0);
    open->SetString(demoPath);
    wxQueueEvent(frame, open);
    ASSERT_TRUE(PumpQueuedEvents(frame));
    ASSERT_TRUE(PumpUntilSettled(30000));
    ASSERT_NE(theOrgan, nullptr) << "the boxes asked:" << TestPrompt().AskedSoFar();
    {
        const std::vector<std::string> outputs = ProgramOutputs();
        ASSERT_EQ(outputs.size(), 2u);
        const std::vector<std::string> heard = JackPortConnections(recorder.Port(0));
        if (std::find(heard.begin(), heard.end(), outputs[0]) == heard.end())
            ASSERT_TRUE(ListenTo(recorder, outputs));
    }
    OrgManual& great = theOrgan->Manuals[1];
    // Beside the automatic couplers the reader adds.
    const auto found = std::find_if(great.couplers.begin(), great.couplers.end(),
                                    [](const auto& c) { return c->IsUnisonOff(); });
    ASSERT_NE(found, great.couplers.end()) << "the Great's unison-off coupler";
    OrgCoupler& unisonOff = **found;
    ASSERT_EQ(unisonOff.name, "Unison Off");
    DrawEveryStop(false);
    great.stops[0]->SetState(true);
    ASSERT_FALSE(unisonOff.IsOnBit());

    PelmorPanel* console = frame->GetPanel();
    ASSERT_NE(console, nullptr);
    // A real click on "Unison Off" where the console draws it, until it is
    // drawn (or pushed in).
    const auto clickUnisonOff = [&](bool drawn) {
        const OrgRect16 r = unisonOff.GetRect();
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_EQ(console->FindControlAt(centre.x, centre.y), &unisonOff)
            << "Unison Off is drawn on top there";
        return ClickThroughDisplay(*console, console->ConsoleOrigin + centre,
                                   [&] { return unisonOff.IsOnBit() == drawn; });
    };
    const auto holds = [&](int note) {
        MidiLock lock;
        return (great.keyStates[note - great.firstMidiNote] & 1) != 0;
    };
    // The key sounds while held; let go by `letGo` while the recording runs,
    // 1.8 s later the organ is 40 dB under that.
    const auto endsWhenLetGo = [&](const std::function<void()>& letGo) {
        const size_t before = Rate / 5, after = Rate * 19 / 10, tail = Rate * 18 / 10;
        size_t changedAt = 0;
        const StereoTake take = RecordAcross(after, letGo, changedAt, before);
        ASSERT_FALSE(take.Empty());
        ASSERT_GE(changedAt, before);
        ASSERT_GE(std::min(take.left.size(), take.right.size()), changedAt + after);
        const auto level = [&](size_t from, size_t to) {
            const auto part = [&](const std::vector<double>& x) {
                return RmsDb(std::vector<double>(x.begin() + static_cast<long>(from),
                                                 x.begin() + static_cast<long>(to)));
            };
            return std::max(part(take.left), part(take.right));
        };
        const double held = level(changedAt - before, changedAt);
        EXPECT_GT(held, -50.0) << "the key sounds while held";
        EXPECT_LT(level(changedAt + tail, changedAt + after), held - 40.0)
            << "1.8 s after the key was let go";
    };

    wxUIActionSimulator simulator;
    bool f1Down = false;
    const auto pcF1 = [&](bool down) {
        if (down)
            simulator.KeyDown(WXK_F1);
        else
            simulator.KeyUp(WXK_F1);
        f1Down = down;
    };
    // The main window up with the pointer over it, a control of it holding
    // the keyboard: without a window manager the keyboard goes where the
    // pointer is, and Tab gives it to the first control.
    const auto keyboardOnTheWindow = [&] {
        ASSERT_TRUE(PumpUntilActiveUnderPointer(
            *frame, console->GetScreenPosition() + wxPoint(20, 100), 30000))
            << "the window has the keyboard";
        const auto holder = [&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus != nullptr && wxGetTopLevelParent(focus) == frame;
        };
        if (!holder())
            simulator.Char(WXK_TAB);
        ASSERT_TRUE(PumpEventsUntil(holder, 30000)) << "a control of the window has the keyboard";
        ASSERT_TRUE(PumpUntilSettled(30000));
    };
    constexpr uint8_t G4 = 67, C5 = 72;
    const struct {
        const char* name;
        int note;
        std::function<void()> prepare;
        std::function<void(bool)> key; // down or up
    } ways[] = {
        {"G4 held on the Great's keyboard", G4, [] {},
         [&](bool down) {
             keys->Send({static_cast<uint8_t>(down ? 0x91 : 0x81), G4,
                         static_cast<uint8_t>(down ? 64 : 0)});
         }},
        {"F1 held on the PC keyboard", 60, keyboardOnTheWindow, pcF1},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(way.prepare());
        way.key(true);
        ASSERT_TRUE(PumpEventsUntil([&] { return holds(way.note); }, 10000)) << "the key held";
        ASSERT_TRUE(clickUnisonOff(true)) << "Unison Off drawn by a click";
        ASSERT_TRUE(holds(way.note)) << "the key still held after the click";
        endsWhenLetGo([&] { way.key(false); });
        EXPECT_TRUE(PumpEventsUntil([&] { return !holds(way.note); }, 5000)) << "the key let go";

        keys->Send({0x91, C5, 64});
        ASSERT_TRUE(PumpEventsUntil([&] { return holds(C5); }, 10000)) << "C5 held";
        const StereoTake c5 = Record(Rate / 5);
        ASSERT_FALSE(c5.Empty());
        EXPECT_EQ(std::max(PeakDb(c5.left), PeakDb(c5.right)), SilenceDb)
            << "the organ sounds while C5 is held with unison off";
        keys->Send({0x81, C5, 0});
        ASSERT_TRUE(PumpEventsUntil([&] { return !holds(C5); }, 10000)) << "C5 let go";

        ASSERT_TRUE(clickUnisonOff(false)) << "Unison Off pushed in by a click";
        way.key(true);
        ASSERT_TRUE(PumpEventsUntil([&] { return holds(way.note); }, 10000)) << "the key held again";
        endsWhenLetGo([&] { way.key(false); });
        EXPECT_TRUE(PumpEventsUntil([&] { return !holds(way.note); }, 5000)) << "the key let go";
        // What a failed case left sounding does not reach the next.
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            MidiLock lock;
            theOrgan->Manuals[m].ResetKeyStates();
        }
    }
    if (f1Down)
        simulator.KeyUp(WXK_F1);
}

} // namespace held_keys
