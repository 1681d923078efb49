// "MIDI settings" opened from the real main frame's menu with MIDI on a JACK
// server of the test's own: a keyboard (jack_midiseq) is enabled with a
// channel offset, a lamp panel (jack_midi_dump) becomes the only output with
// one channel; after OK the store holds them and MIDI follows them at once.
// With a second keyboard and real clicks: choosing one for "Setup..." edits
// that one and leaves both playing. With the demo heard: OK pressed again and
// again while a keyboard plays loses no note, leaves no pipe sounding and
// leaves nothing of a pressed key on the console, and with the keys echoed to
// a monitor as the program's MIDI output, the monitor hears every key's
// press and exactly one release of each. A monitor chosen as the output but
// switched off while OK is pressed stays chosen, and echoes the keys at the
// next start with it switched on.
#include "app/OrgFrame.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "support/HeardSound.h"

#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "settings/MidiSettingsDlg.h"
#include "sound/OrgEvents.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"
#include "support/ScreenGrab.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

MidiSettingsDlg* OpenMidiSettings()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<MidiSettingsDlg*>(window))
            return dialog;
    return nullptr;
}

void Send(wxWindow* control, wxEventType type, int value)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

class MidiSettingsGuiJackThreads : public DemoJackFrame {
protected:
    // The frame without an organ, the program's MIDI on JACK.
    MidiSettingsGuiJackThreads()
    {
        jack.audio = false;
        jack.midi = JackParts::Midi::InputsAndOutputs;
        jack.openSound = false;
        jack.loadDemo = false;
    }
    // Source A plays middle C on channel 1 twice a second; B shows what it
    // receives.
    void BeforeFrame() override
    {
        config = g_orgConfig;
        source = std::make_unique<JackMidiSequencer>("sourceA", 60, 0, 100, 500);
        ASSERT_TRUE(source->Start());
        ASSERT_TRUE(WaitForJackPort(source->Port()));
        dump = std::make_unique<JackMidiDump>("outputB");
        ASSERT_TRUE(dump->Ready()) << "jack_midi_dump (package jackd2)";
    }
    void SetUp() override
    {
        DemoJackFrame::SetUp();
        if (HasFatalFailure())
            return;
        learner.Bind(EVT_ORG_MIDI_LEARN,
                     [this](OrgEvent& event) { learned.push_back(event.GetInt()); });
    }
    void TearDown() override
    {
        if (engine) {
            engine->midiLearn = false;
            engine->midiLearnTarget = nullptr;
        }
        DemoJackFrame::TearDown();
    }
    void CloseOwnClients() override
    {
        source.reset();
        dump.reset();
    }

    // Enables input `source` with the offset 2, makes `output` the only
    // output with only channel 4, then OK.
    void Choose(MidiSettingsDlg& dialog, const std::string& source, const std::string& output)
    {
        wxCheckListBox* list = dialog.InputList();
        const int a = list->FindString(wxString::FromUTF8(source));
        ASSERT_GE(a, 0) << "listed: " << ListedInputs(*midi);
        list->SetSelection(a);
        Send(list, wxEVT_LISTBOX, a);
        TestPrompt().AnswerNumbers({2});
        Send(dialog.SetupButton(), wxEVT_BUTTON, 0);
        bool found = false;
        for (int row = 0; row < dialog.OutputRows(); ++row) {
            const bool b = dialog.OutputDeviceCheck(row)->GetLabel() == wxString::FromUTF8(output);
            found = found || b;
            for (int c = 0; c < 16; ++c)
                dialog.OutputChannelCheck(row, c)->SetValue(b && c == 3);
            dialog.OutputDeviceCheck(row)->SetValue(b);
            Send(dialog.OutputDeviceCheck(row), wxEVT_CHECKBOX, b ? 1 : 0);
        }
        ASSERT_TRUE(found) << output;
        Send(dialog.FindWindow(wxID_OK), wxEVT_BUTTON, 0);
    }

    OrgConfig* config = nullptr;
    std::unique_ptr<JackMidiSequencer> source;
    std::unique_ptr<JackMidiDump> dump;
    wxEvtHandler learner;
    std::vector<int> learned;
};

TEST_F(MidiSettingsGuiJackThreads, EnabledSourceGetsItsOffsetAndTheOutputOnlyItsChannel)
{
    const std::string sourceName = source->Port();
    const std::string outputName = dump->Port();
    bool shown = false;
    QueueModalSteps({[&] {
        MidiSettingsDlg* dialog = OpenMidiSettings();
        if (dialog == nullptr)
            return;
        shown = true;
        Choose(*dialog, sourceName, outputName);
        // A failed step leaves the dialog open: close it, so the test ends.
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }});
    wxCommandEvent menu(wxEVT_MENU, OrgCmd::MidiSettings);
    frame->GetEventHandler()->ProcessEvent(menu);
    ASSERT_TRUE(shown) << "the menu command opened the dialog";
    EXPECT_EQ(OpenMidiSettings(), nullptr) << "closed and destroyed";

    settings.Store().Flush();
    std::map<wxString, wxString> entries = settings.Store().Entries();
    EXPECT_EQ(entries["Devices/MIDI/" + OrgConfig::EncodeKeyName(wxString::FromUTF8(sourceName))],
              "2");
    EXPECT_EQ(entries["MIDIout/Count"], "1");
    EXPECT_EQ(entries["MIDIout/Name0"], wxString::FromUTF8(outputName));
    EXPECT_EQ(entries["MIDIout/Mask0"], "8");
    EXPECT_EQ(config->GetMidiOutName(), "");

    // A note on channel 1 from A reaches the organ on channel 3.
    engine->midiLearnTarget = &learner;
    engine->midiLearn = true;
    EXPECT_TRUE(PumpEventsUntil([&] { return !learned.empty(); }, 20000));
    ASSERT_FALSE(learned.empty());
    EXPECT_EQ(learned.front() & 0xFFFF, 0x9200 | 60);
    EXPECT_TRUE(std::none_of(learned.begin(), learned.end(), [](int code) {
        return (code >> 8 & 0x0F) == 0;
    })) << "nothing arrives on channel 1";

    // Lamps: channel 4 reaches B, channel 1 does not.
    dump->Clear();
    midi->SendFeedback(0x0100 | 40, true); // channel 2: not passed either
    midi->SendFeedback(0x0000 | 41, true); // channel 1
    midi->SendFeedback(0x0300 | 42, true); // channel 4
    const Bytes marker{0x93, 43, 64};
    midi->SendFeedback(0x0300 | 43, true);
    std::vector<Bytes> before;
    ASSERT_TRUE(PumpEventsUntil([&] { return dump->ShowsMarker(marker, &before); }, 20000));
    EXPECT_EQ(before, (std::vector<Bytes>{{0x93, 42, 64}}));
}

// Real clicks: the suite gets a display of its own. A second keyboard, B,
// plays d' twice a second; it appears after the manager was made, as a device
// plugged in while the program runs.
class MidiSettingsJackInputGui : public MidiSettingsGuiJackThreads {
protected:
    void SetUp() override
    {
        MidiSettingsGuiJackThreads::SetUp();
        if (HasFatalFailure() || !midi)
            return;
        second = std::make_unique<JackMidiSequencer>("sourceB", 62, 0, 100, 500);
        ASSERT_TRUE(second->Start());
        ASSERT_TRUE(WaitForJackPort(second->Port()));
        midi->CheckDevices();
    }
    void CloseOwnClients() override
    {
        MidiSettingsGuiJackThreads::CloseOwnClients();
        second.reset();
    }

    // A point on the name of item `item` of `list` (right of its check box),
    // in the list's client coordinates; wxDefaultPosition when none is found.
    static wxPoint OnName(wxCheckListBox& list, int item)
    {
        const wxSize size = list.GetClientSize();
        for (int y = 1; y < size.GetHeight(); ++y)
            if (list.HitTest(wxPoint(size.GetWidth() / 2, y)) == item)
                return wxPoint(size.GetWidth() / 2, y + 2);
        return wxDefaultPosition;
    }

    std::unique_ptr<JackMidiSequencer> second;
};

TEST_F(MidiSettingsJackInputGui, SetupEditsTheClickedKeyboardAndLeavesEveryKeyboardPlaying)
{
    const wxString nameA = wxString::FromUTF8(source->Port());
    const wxString nameB = wxString::FromUTF8(second->Port());
    ASSERT_EQ(midi->OpenInputCount(), 2) << "listed: " << ListedInputs(*midi);
    auto* dialog = new MidiSettingsDlg(frame);
    dialog->Show();
    wxCheckListBox* list = dialog->InputList();
    const int a = list->FindString(nameA), b = list->FindString(nameB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_TRUE(list->IsChecked(static_cast<unsigned>(a)));
    EXPECT_TRUE(list->IsChecked(static_cast<unsigned>(b)));

    // A click on B's name, then on "Setup...": the prompt edits B.
    ASSERT_TRUE(PumpUntilShown(*list, 5000));
    const wxPoint onB = OnName(*list, b);
    ASSERT_NE(onB, wxDefaultPosition) << "B's row is on the screen";
    ASSERT_TRUE(ClickThroughDisplay(*list, onB, [&] { return list->GetSelection() == b; }));
    ASSERT_TRUE(dialog->SetupButton()->IsEnabled());
    TestPrompt().AnswerNumbers({3});
    wxButton* setup = dialog->SetupButton();
    const wxSize button = setup->GetClientSize();
    ASSERT_TRUE(ClickThroughDisplay(*setup, wxPoint(button.GetWidth() / 2, button.GetHeight() / 2),
                                    [] { return !TestPrompt().numbers.empty(); }));
    ASSERT_EQ(TestPrompt().numbers.size(), 1u);
    EXPECT_EQ(TestPrompt().numbers[0].caption, nameB);
    EXPECT_EQ(TestPrompt().numbers[0].value, 0);
    EXPECT_TRUE(list->IsChecked(static_cast<unsigned>(a))) << "choosing B switched A off";
    EXPECT_TRUE(list->IsChecked(static_cast<unsigned>(b)));
    EXPECT_EQ(dialog->InputOffset(a), 0);
    EXPECT_EQ(dialog->InputOffset(b), 3);

    Send(dialog->FindWindow(wxID_OK), wxEVT_BUTTON, 0);
    EXPECT_FALSE(dialog->IsShown()) << "OK closed the dialog";
    dialog->Destroy();
    EXPECT_EQ(config->GetMidiDeviceValue(nameA), 0) << "A stays enabled with its offset";
    EXPECT_EQ(config->GetMidiDeviceValue(nameB), 3);
    EXPECT_EQ(midi->OpenInputCount(), 2);

    // Both keyboards reach the organ: A's c' on channel 1, B's d' on channel 4.
    engine->midiLearnTarget = &learner;
    engine->midiLearn = true;
    const auto heard = [&](int code) {
        return std::any_of(learned.begin(), learned.end(), [code](int got) { return (got & 0xFFFF) == code; });
    };
    EXPECT_TRUE(PumpEventsUntil([&] { return heard(0x9000 | 60) && heard(0x9300 | 62); }, 20000));
    EXPECT_FALSE(heard(0x9000 | 62)) << "B's notes arrive on its own channel only";
}

// The demo heard, on the main manual (channel 2), dry.
class MidiSettingsHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    MidiSettingsHeardGuiJackThreads() : DemoJackFrameTest(44100, 512)
    {
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        jack.dry = true;
    }
    void CloseOwnClients() override { monitor.reset(); }

    // The program's end: its frame closes, then its sound and MIDI; the
    // settings are written to their file and read again, as by the next
    // run. The test's keyboard and monitor stay on the server.
    void EndTheProgram()
    {
        if (theOrgan != nullptr)
            for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
                MidiLock lock;
                theOrgan->Manuals[m].ResetKeyStates();
            }
        DestroyFrame();
        ASSERT_EQ(GetMainFrame(), nullptr);
        frame = nullptr;
        rig.StopProgram();
        midi = nullptr;
        engine = nullptr;
        settings.Restart();
        settings.Open();
    }
    // A start on the settings as they are: the MIDI inputs and outputs they
    // name, the sound, the frame with the demo, the keyboard connected.
    void StartTheProgram()
    {
        ASSERT_TRUE(rig.UseJack(jack.audio, jack.wrap));
        midi = &rig.StartMidi(true);
        ASSERT_EQ(midi->OpenInputCount(), jack.inputs) << "listed: " << ListedInputs(*midi);
        ASSERT_TRUE(rig.StartEngine());
        engine = rig.engine.get();
        engine->internalReverb = false;
        ShowFrame();
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
        ASSERT_TRUE(PumpEventsUntil([&] { return !JackPortConnections(keys->Port()).empty(); },
                                    JackWaitMs));
    }

    // A monitor on the program's MIDI output, once a test plugs it in.
    std::unique_ptr<JackMidiDump> monitor;
};

// Where the notes of `take` begin: the 5 ms pieces whose peak, over both
// outputs, rises above `loudDb` after at least three pieces below `quietDb`.
std::vector<size_t> NoteOnsets(const StereoTake& take, double quietDb, double loudDb)
{
    constexpr size_t Piece = 220;
    std::vector<size_t> onsets;
    int quietPieces = 0;
    bool armed = true; // quiet long enough since the last onset
    for (size_t at = 0; at + Piece <= take.left.size(); at += Piece) {
        const std::vector<double> left(take.left.begin() + static_cast<long>(at),
                                       take.left.begin() + static_cast<long>(at + Piece));
        const std::vector<double> right(take.right.begin() + static_cast<long>(at),
                                        take.right.begin() + static_cast<long>(at + Piece));
        const double db = std::max(PeakDb(left), PeakDb(right));
        quietPieces = db < quietDb ? quietPieces + 1 : 0;
        armed = armed || quietPieces >= 3;
        if (db > loudDb && armed) {
            onsets.push_back(at);
            armed = false;
        }
    }
    return onsets;
}

// "MIDI settings" opened and OK pressed (nothing changed) nine times while a
// keyboard plays. The first time its key is held, drawn pressed, through the
// whole OK; then one 40 ms note comes with each OK, each at another point of
// it: from a note that ends as OK is pressed, through notes that begin or end
// while OK does its work, to one that begins where the longest OK so far had
// ended. The points follow the time OK takes on this machine, so that they
// sweep the whole OK on a slow machine as on a fast one. Every note is heard
// as a burst of its own, the organ is silent after each note-off, no key stays
// down or drawn pressed, and the console's picture is the one a fresh drawing
// (a Reload) makes.
TEST_F(MidiSettingsHeardGuiJackThreads, OkWhileAKeyboardPlaysLosesNoNoteAndLeavesNoPipeSounding)
{
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::duration<double, std::milli>;
    constexpr int Swept = 8;
    constexpr Clock::duration Length = std::chrono::milliseconds(40);
    // From the moment the dialog is there to the press: room for a note that
    // begins before the press.
    constexpr Clock::duration Lead = std::chrono::milliseconds(60);
    constexpr size_t Rate = 44100;
    OrgManual& main = theOrgan->Manuals[1];
    ASSERT_FALSE(main.stops.empty());
    main.stops[0]->SetState(true);
    const int opens = midi->OpenInputCount();
    PelmorPanel* panel = frame->GetPanel();
    ASSERT_NE(panel, nullptr);
    const auto anyKeyDown = [&] {
        MidiLock lock;
        for (int k = 0; k < OrgManual::KeyCount; ++k)
            if (main.keyStates[k] & 1)
                return true;
        return false;
    };

    Clock::duration longestOk{0};
    for (int k = 0; k <= Swept; ++k) {
        const auto note = static_cast<uint8_t>(60 + k % 12);
        const bool held = k == 0;
        // Where the note begins, from the press.
        const Clock::duration noteAt =
            held ? Clock::duration{} : -Length + (longestOk + Length) * (k - 1) / (Swept - 1);
        std::ostringstream press;
        press << "press " << k + 1;
        if (held)
            press << ", its key held through the OK";
        else
            press << ", its note from " << Ms(noteAt).count()
                  << " ms of the OK (the longest so far took " << Ms(longestOk).count() << " ms)";
        SCOPED_TRACE(press.str());

        recorder.StartTake(Rate * 30); // ended once the note is over
        ASSERT_TRUE(PumpEventsUntil([&] { return recorder.Taken() > 0; }, 20000));
        std::atomic<size_t> offAt{0};
        const auto noteOff = [&] {
            keys->Send({0x81, note, 0});
            offAt = recorder.Taken();
        };
        if (held) {
            keys->Send({0x91, note, 64});
            ASSERT_TRUE(PumpEventsUntil(
                [&] { return panel->LastKeyStates[1][note - main.firstMidiNote] != 0; }, 5000))
                << "the key drawn pressed";
        }
        std::thread keyboard;
        bool shown = false;
        QueueModalSteps({[&] {
            shown = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog()) != nullptr;
            const Clock::time_point pressAt = Clock::now() + Lead;
            if (!held)
                keyboard = std::thread([&, pressAt] {
                    std::this_thread::sleep_until(pressAt + noteAt);
                    keys->Send({0x91, note, 64});
                    std::this_thread::sleep_until(pressAt + noteAt + Length);
                    noteOff();
                });
            std::this_thread::sleep_until(pressAt);
            SendButton(OpenModalDialog(), wxID_OK);
            longestOk = std::max(longestOk, Clock::now() - pressAt);
        }});
        RunCommand(OrgCmd::MidiSettings);
        if (keyboard.joinable())
            keyboard.join();
        EXPECT_TRUE(shown);
        if (held) {
            // The console comes back where the dialog was, its key still
            // down; then the key is let go.
            EXPECT_TRUE(PumpUntilSettled());
            noteOff();
        }
        ASSERT_NE(offAt.load(), 0u) << "the note played";

        // The note's release (60 ms) and two cycles past its note-off, the
        // rest is silent.
        const size_t quietFrom = offAt.load() + Rate / 4;
        recorder.EndTake(quietFrom + (k == Swept ? Rate / 2 : Rate / 8));
        ASSERT_TRUE(PumpEventsUntil([&] { return recorder.TakeDone(); }, 20000));
        const StereoTake take = recorder.Take();
        ASSERT_FALSE(take.Empty());
        ASSERT_LT(quietFrom, take.left.size()) << "the recording goes on after the note";
        const double loudest = std::max(PeakDb(take.left), PeakDb(take.right));
        if (loudest > -40.0)
            EXPECT_EQ(NoteOnsets(take, -80.0, loudest - 20.0).size(), 1u) << "the note heard once";
        else
            ADD_FAILURE() << "the note is not heard";
        const std::vector<double> left(take.left.begin() + static_cast<long>(quietFrom),
                                       take.left.end());
        const std::vector<double> right(take.right.begin() + static_cast<long>(quietFrom),
                                        take.right.end());
        EXPECT_EQ(PeakDb(left), SilenceDb) << "no pipe sounds after the note-off";
        EXPECT_EQ(PeakDb(right), SilenceDb);
        EXPECT_FALSE(anyKeyDown());
    }
    EXPECT_EQ(midi->OpenInputCount(), opens);

    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            return std::none_of(std::begin(panel->LastKeyStates[1]),
                                std::end(panel->LastKeyStates[1]),
                                [](int16_t state) { return state != 0; });
        },
        5000))
        << "no key drawn pressed";
    const wxImage played = panel->ConsoleBitmap.ConvertToImage();
    panel->RenderConsole();
    EXPECT_EQ(WherePicturesDiffer(played, panel->ConsoleBitmap.ConvertToImage()), "")
        << "the keyboard's band begins at y " << panel->BandTop[1] << ", x " << main.GetRect().x;
}

// The main manual echoes its keys (Settings > MIDI... > manual > Midi out:
// channel 4, each key its own note) to a monitor plugged in as the program's
// MIDI output, while the keyboard plays 80 keys, one every 80 ms, and
// "MIDI settings" is opened and OK pressed with nothing changed, again and
// again, as long as it plays. The monitor hears the press of every key and
// exactly one release of each, so that no note stays on in the module that
// listens there.
TEST_F(MidiSettingsHeardGuiJackThreads, OkWhileAKeyboardPlaysLosesNoEchoOfItsKeys)
{
    ASSERT_TRUE(PlugInMidiMonitor(monitor));
    g_orgConfig->SetMidiManualOut(1, 0x0324);
    engine->LoadMidiRouting();
    // The connections join the server's graph a cycle or more after they
    // were made: a key played until its echo comes tells that they have.
    const Bytes probeOff{0x93, 36, 0};
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            keys->Send({0x91, 36, 64});
            keys->Send({0x81, 36, 0});
            const std::vector<Bytes> heard = monitor->Messages();
            return std::find(heard.begin(), heard.end(), probeOff) != heard.end();
        },
        JackWaitMs))
        << "the echo of a key";
    const Bytes marker{0x9F, 127, 1};
    midi->SendShort(marker[0], marker[1], marker[2]);
    ASSERT_TRUE(PumpEventsUntil([&] { return monitor->ShowsMarker(marker); }, JackWaitMs));
    monitor->Clear();

    // The keyboard plays at least Keys keys, and on until two OKs were
    // pressed while it played, however long a busy machine makes an OK take
    // (bounded by MostKeys). Only the keyboard's thread writes `played`
    // until it is joined.
    constexpr int Keys = 80;
    constexpr int MostKeys = 2000;
    std::vector<uint8_t> played;
    std::atomic<int> oksMade{0};
    std::atomic<bool> playing{true};
    std::thread keyboard([&] {
        for (int i = 0; i < MostKeys && (i < Keys || oksMade.load() < 2); ++i) {
            const auto note = static_cast<uint8_t>(40 + i % 40);
            played.push_back(note);
            keys->Send({0x91, note, 64});
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            keys->Send({0x81, note, 0});
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        playing = false;
    });
    int oks = 0, shown = 0;
    while (playing.load()) {
        QueueModalSteps({[&] {
            if (auto* dialog = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog())) {
                ++shown;
                SendButton(dialog, wxID_OK);
            }
        }});
        RunCommand(OrgCmd::MidiSettings);
        oksMade = ++oks;
    }
    keyboard.join();
    EXPECT_EQ(shown, oks) << "the dialog each time";
    EXPECT_GE(oks, 2) << "OK while the keyboard played";
    EXPECT_EQ(midi->OpenOutputCount(), 1);

    // Once the last release has been played, its echo is queued ahead of a
    // word sent now; once that word has come, so has the echo.
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            MidiLock lock;
            for (int k = 0; k < OrgManual::KeyCount; ++k)
                if (theOrgan->Manuals[1].keyStates[k] & 1)
                    return false;
            return true;
        },
        JackWaitMs))
        << "a key still down";
    midi->SendShort(marker[0], marker[1], marker[2]);
    std::vector<Bytes> heard;
    ASSERT_TRUE(PumpEventsUntil([&] { return monitor->ShowsMarker(marker, &heard); }, JackWaitMs));
    // A late echo of the probing key is no key of the run.
    heard.erase(std::remove(heard.begin(), heard.end(), Bytes{0x93, 36, 64}), heard.end());
    heard.erase(std::remove(heard.begin(), heard.end(), probeOff), heard.end());
    EXPECT_EQ(KeyEchoFaults(heard, 0x93, played), "") << oks << " OKs";
    EXPECT_EQ(midi->droppedKeyEcho.load(), 0u);
}

// The key echo's second module ("mon") is switched off while the organist
// opens "MIDI settings" and presses OK: the settings file still names it as
// an output, with its channels, when the program has ended. The module
// switched on, the next start opens it, and a Great key played on the
// keyboard is echoed to it.
TEST_F(MidiSettingsHeardGuiJackThreads, AnOutputAwayAtOkIsKeptAndEchoesTheGreatAtTheNextStart)
{
    const wxString monitorPort = "mon:input";
    // The program SetUp started ends; the settings name the module as the
    // only output, the Great echoing its keys on channel 4, and the program
    // starts on them with no "mon" on the server.
    ASSERT_NO_FATAL_FAILURE(EndTheProgram());
    g_orgConfig->SetMidiOutCount(1);
    g_orgConfig->SetMidiOutPortName(0, monitorPort);
    g_orgConfig->SetMidiOutMask(0, 0xFFFF);
    g_orgConfig->SetMidiManualOut(1, 0x0324);
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    EXPECT_EQ(midi->OpenOutputCount(), 0) << "no module there";

    bool shown = false, listed = false;
    QueueModalSteps({[&] {
        auto* dialog = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog());
        if (dialog == nullptr)
            return;
        shown = true;
        for (int row = 0; row < dialog->OutputRows(); ++row)
            listed = listed || (dialog->OutputDeviceCheck(row)->GetValue() &&
                                dialog->OutputDeviceCheck(row)->GetLabel().StartsWith(monitorPort));
        SendButton(dialog, wxID_OK);
    }});
    RunCommand(OrgCmd::MidiSettings);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(listed) << "the dialog shows the module chosen";
    ASSERT_NO_FATAL_FAILURE(EndTheProgram());
    std::map<wxString, wxString> entries = settings.Store().Entries();
    EXPECT_EQ(entries["MIDIout/Count"], "1");
    EXPECT_EQ(entries["MIDIout/Name0"], monitorPort);
    EXPECT_EQ(entries["MIDIout/Mask0"], "65535");

    // The module switched on, then the next start.
    monitor = std::make_unique<JackMidiDump>("mon");
    ASSERT_TRUE(monitor->Ready()) << "jack_midi_dump (package jackd2)";
    ASSERT_EQ(monitor->Port(), std::string(monitorPort.utf8_str()));
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    EXPECT_EQ(midi->OpenOutputCount(), 1);
    // The connection joins the server's graph a cycle or more after it was
    // made: the key is played until its echo comes.
    const Bytes echoed{0x93, 67, 64};
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            keys->Send({0x91, 67, 64});
            keys->Send({0x81, 67, 0});
            const std::vector<Bytes> heard = monitor->Messages();
            return std::find(heard.begin(), heard.end(), echoed) != heard.end();
        },
        JackWaitMs))
        << "the Great's G4 echoed to the module";
}

} // namespace
