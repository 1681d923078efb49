// The settings windows of the running program learning from a keyboard: the
// real frame with the demo organ, its MIDI and sound on a JACK server of the
// test's own, a keyboard port of the test that plays exactly when told and a
// lamp panel (jack_midi_dump) the program sends to. Each window's MIDI event
// dialog learns with "&Listen" what the keyboard sends, and the organ then
// follows that message. The keyboard's swell pedal and the toolbar's
// enclosure meters over every load of the real frame: each meter shows its
// enclosure as soon as the load has ended, before any pedal has moved.
#include "app/OrgFrame.h"

#include "app/FrameMenuCommand.h"
#include "console/OrgMeter.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgEnclosure.h"
#include "model/OrgEngineLink.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "settings/DispoSettingsDlg.h"
#include "settings/MIDIListenDialog.h"
#include "settings/MidiSettingsDlg.h"
#include "settings/StopSettingsDlg.h"
#include "settings/TremSettingsDlg.h"
#include "sound/OrgEvents.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = JackMidiBytes;

// What the open MIDI event dialog shows: its event type, channel and data.
struct Shown {
    wxString type;
    int channel = -1;
    int data = -1;
    bool operator==(const Shown& other) const
    {
        return type == other.type && channel == other.channel && data == other.data;
    }
};

Shown ShownEvent(wxWindow* dialog)
{
    Shown shown;
    if (dialog == nullptr)
        return shown;
    if (auto* type = dynamic_cast<wxChoice*>(dialog->FindWindow(MIDIListenDialog::IdEvent)))
        shown.type = type->GetStringSelection();
    if (auto* channel = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(MIDIListenDialog::IdChannel)))
        shown.channel = channel->GetValue();
    if (auto* data = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(MIDIListenDialog::IdData)))
        shown.data = data->GetValue();
    return shown;
}

int SpinValue(wxWindow* dialog, int id)
{
    auto* spin = dialog != nullptr ? dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id)) : nullptr;
    return spin != nullptr ? spin->GetValue() : -1;
}

// Selects `row` of `list` and activates it, as a double click does.
void ActivateRow(wxListCtrl* list, long row)
{
    list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    activate.SetEventObject(list);
    activate.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(activate);
}

class MidiLearnGuiJackThreads : public DemoJackFrame {
protected:
    MidiLearnGuiJackThreads()
    {
        jack.lamps = true;
        jack.keys = true;
        jack.midi = JackParts::Midi::InputsAndOutputs;
    }
    void BeforeFrame() override { SetPrompt(&prompt); }
    void TearDown() override
    {
        DemoJackFrame::TearDown();
        SetPrompt(nullptr);
    }

    // The steps of a MIDI event dialog that learns with "&Listen" what
    // `message` is, waits until it shows `expected`, reads what it shows into
    // `shown`, runs `more` (further steps, each on the open dialog) and ends
    // with OK.
    std::vector<std::function<void()>> Learn(const Bytes& message, const Shown& expected,
                                             Shown& shown,
                                             std::vector<std::function<void()>> more = {})
    {
        std::vector<std::function<void()>> steps{
            [] { SendToggle(OpenModalDialog(), MIDIListenDialog::IdListen, true); },
            [this, message, expected, &shown] {
                keys->Send(message);
                PumpEventsUntil([&] { return ShownEvent(OpenModalDialog()) == expected; });
                shown = ShownEvent(OpenModalDialog());
            }};
        for (auto& step : more)
            steps.push_back(std::move(step));
        steps.push_back([] { SendButton(OpenModalDialog(), wxID_OK); });
        return steps;
    }

    wxString UserFile() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(userDir, &files, "*.user");
        wxString text;
        if (files.size() == 1)
            wxFFile(files[0]).ReadAll(&text);
        return text;
    }

    ScriptedPrompt prompt;
};

// "MIDI settings": "Encl. 1" learns controller 7 on channel 2 and its range
// with "E&xplore"; after OK the pedal moves enclosure 1 over that range.
// "Stop settings": a stop learns note 98 on channel 1, follows it at once and
// the user file carries the new event after the save.
TEST_F(MidiLearnGuiJackThreads, EnclosureAndStopLearnFromTheKeyboardAndThenFollowIt)
{
    ScopedFakeClock time;
    OrgEnclosure* enclosure = nullptr;
    int index = -1;
    for (size_t i = 0; i < theOrgan->Enclosures.size() && enclosure == nullptr; ++i)
        if (theOrgan->Enclosures[i]->midiInputNumber == 1) {
            enclosure = theOrgan->Enclosures[i].get();
            index = static_cast<int>(i);
        }
    ASSERT_NE(enclosure, nullptr) << "the demo has an enclosure on input 1";
    auto* meter = dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(index));
    ASSERT_NE(meter, nullptr) << "the toolbar shows the enclosure";

    Shown shown;
    int low = -1, high = -1;
    bool opened = false;
    QueueModalSteps(
        {[&] {
             auto* dialog = dynamic_cast<MidiSettingsDlg*>(OpenModalDialog());
             ASSERT_NE(dialog, nullptr);
             opened = true;
             wxListCtrl* list = dialog->FunctionList(1); // "enclosure"
             const long row = list->FindItem(-1, "Encl. 1");
             ASSERT_GE(row, 0);
             QueueModalSteps(
                 Learn({0xB1, 7, 64}, Shown{"Bx Controller", 2, 7}, shown,
                       {[] { SendToggle(OpenModalDialog(), MIDIListenDialog::IdExplore, true); },
                        [&] {
                            for (uint8_t value : {60, 20, 110, 70})
                                keys->Send({0xB1, 7, value});
                            wxWindow* listen = OpenModalDialog();
                            PumpEventsUntil([&] {
                                return SpinValue(listen, MIDIListenDialog::IdRangeLow) == 20 &&
                                       SpinValue(listen, MIDIListenDialog::IdRangeHigh) == 110;
                            });
                            low = SpinValue(listen, MIDIListenDialog::IdRangeLow);
                            high = SpinValue(listen, MIDIListenDialog::IdRangeHigh);
                            SendToggle(listen, MIDIListenDialog::IdExplore, false);
                        }}));
             ActivateRow(list, row);
         },
         [] { SendButton(OpenModalDialog(), wxID_OK); }});
    RunFrameCommand(frame, OrgCmd::MidiSettings);
    ASSERT_TRUE(opened);
    EXPECT_EQ(shown.type, "Bx Controller");
    EXPECT_EQ(shown.channel, 2);
    EXPECT_EQ(shown.data, 7);
    EXPECT_EQ(low, 20);
    EXPECT_EQ(high, 110);
    settings.Store().Flush();
    std::map<wxString, wxString> entries = settings.Store().Entries();
    EXPECT_EQ(entries["MIDI/Group2"], "45319"); // 0xB107
    EXPECT_EQ(entries["MIDI/Min2"], "20");
    EXPECT_EQ(entries["MIDI/Max2"], "110");
    EXPECT_EQ(MidiGroupWord(2) & 0xFFFF, 0xB107) << "the engine's word";

    // The pedal now moves enclosure 1 over the learned range, and its meter
    // on the toolbar goes from end to end.
    for (const auto& [value, expected] :
         std::vector<std::pair<uint8_t, int>>{{110, 127}, {20, 0}, {65, 64}, {120, 127}, {5, 0}}) {
        const int position = expected;
        keys->Send({0xB1, 7, value});
        EXPECT_TRUE(PumpEventsUntil([&] { return enclosure->GetPosition() == position; }))
            << "controller value " << int(value) << " gives " << enclosure->GetPosition();
        const int end = position == 0 ? meter->GetMinimum() : meter->GetMaximum();
        if (position != 64)
            EXPECT_TRUE(PumpEventsUntil([&] { return meter->GetValue() == end; }))
                << "controller value " << int(value) << ": meter at " << meter->GetValue();
    }

    // "Stop settings": the first stop of the first manual with stops.
    int slot = -1;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual && slot < 0; ++m)
        if (!theOrgan->Manuals[m].stops.empty())
            slot = m;
    ASSERT_GE(slot, 0);
    OrgStop& stop = *theOrgan->Manuals[slot].stops[0];
    stop.SetState(false);
    frame->StopSaveTimer();
    theOrgan->SettingsModified = false;
    Shown stopShown;
    bool followedWhileOpen = false;
    QueueModalSteps(
        {[&] {
             auto* dialog = dynamic_cast<StopSettingsDlg*>(OpenModalDialog());
             ASSERT_NE(dialog, nullptr);
             wxListCtrl* list = dialog->PageList(slot);
             ASSERT_NE(list, nullptr);
             // Note 98: beyond the demo pedal's keys, which share channel 1.
             QueueModalSteps(Learn({0x90, 98, 64}, Shown{"9x Note On", 1, 98}, stopShown));
             ActivateRow(list, 0);
         },
         [&] {
             keys->Send({0x80, 98, 0});
             keys->Send({0x90, 98, 64});
             followedWhileOpen = PumpEventsUntil([&] { return stop.IsOn(); });
             SendButton(OpenModalDialog(), wxID_OK);
         }});
    RunFrameCommand(frame, OrgCmd::StopSettings);
    EXPECT_EQ(stopShown.type, "9x Note On");
    EXPECT_EQ(stopShown.channel, 1);
    EXPECT_EQ(stopShown.data, 98);
    EXPECT_EQ(stop.midiType, 0x90);
    EXPECT_EQ(stop.midiKey, 98);
    EXPECT_TRUE(followedWhileOpen) << "the learned note switches the stop before the window closes";

    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    EXPECT_FALSE(theOrgan->SettingsModified);
    EXPECT_TRUE(UserFile().Contains("=98")) << UserFile();
}

// "&Modify..." in "&Instruments": a program change learned for the second of
// two dispositions (the demo and a copy of it) opens the copy when the
// keyboard sends it again.
TEST_F(MidiLearnGuiJackThreads, AProgramChangeLearnedForADispositionOpensIt)
{
    const wxFileName demo(demoPath);
    const wxString copyPath =
        wxFileName(demo.GetPath(), "Copy of demo." + demo.GetExt()).GetFullPath();
    ASSERT_TRUE(wxCopyFile(demoPath, copyPath));
    OrgConfig& config = *g_orgConfig;
    config.SetDispositionFile(0, demoPath);
    config.SetDispositionMidi(0, 0);
    config.SetDispositionFile(1, copyPath);
    config.SetDispositionMidi(1, 0);
    config.SetDispositionCount(2);
    ASSERT_EQ(theOrgan->DispositionPath, demoPath);

    Shown shown;
    wxString title;
    std::vector<wxString> row;
    QueueModalSteps({[&] {
                         auto* dialog = dynamic_cast<DispoSettingsDlg*>(OpenModalDialog());
                         ASSERT_NE(dialog, nullptr);
                         QueueModalSteps(Learn({0xC0, 4}, Shown{"Cx Program Change", 1, 5}, shown,
                                               {[&] { title = OpenModalDialog()->GetTitle(); }}));
                         ActivateRow(dialog->list, 1);
                     },
                     [&] {
                         auto* dialog = dynamic_cast<DispoSettingsDlg*>(OpenModalDialog());
                         ASSERT_NE(dialog, nullptr);
                         for (int c = 0; c < 4; ++c)
                             row.push_back(dialog->list->GetItemText(1, c));
                         SendButton(dialog, wxID_OK);
                     }});
    RunFrameCommand(frame, OrgCmd::ModifyDispositions);
    EXPECT_EQ(title, copyPath);
    EXPECT_EQ(shown.type, "Cx Program Change");
    EXPECT_EQ(shown.channel, 1);
    EXPECT_EQ(shown.data, 5);
    EXPECT_EQ(row, (std::vector<wxString>{copyPath, "Cx Program Change", "1", "5"}));
    EXPECT_EQ(config.GetDispositionMidi(1), 0xC004);

    keys->Send({0xC0, 4});
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return theOrgan != nullptr && theOrgan->DispositionPath == copyPath; }, 60000))
        << "open: " << (theOrgan != nullptr ? theOrgan->DispositionPath : wxString("none"));
}

// The tremulant's "&Intonation...": "MIDI..." on "Period" learns controller
// 11 on channel 3, which then sets the period; the hybrid output set to
// channel 3, note 64 makes the running tremulant send that note on and off
// to the lamp panel as its phase passes the two angles.
TEST_F(MidiLearnGuiJackThreads, TremulantLearnsItsPeriodControllerAndDrivesItsHybridNote)
{
    ASSERT_FALSE(theOrgan->Tremulants.empty());
    OrgTremulant& tremulant = *theOrgan->Tremulants[0];
    tremulant.SetState(false);
    ASSERT_EQ(tremulant.PeriodMidiCtrl, 0);
    Shown shown;
    wxString title;
    QueueModalSteps({[&] {
                         wxWindow* dialog = OpenModalDialog();
                         ASSERT_NE(dynamic_cast<TremSettingsDlg*>(dialog), nullptr);
                         SendCheck(dialog, TremSettingsDlg::IdHybrid, true);
                         SendChoice(dialog, TremSettingsDlg::IdHybridChannel, 2);
                         SendSpin(dialog, TremSettingsDlg::IdHybridData, 64);
                         SendSpin(dialog, TremSettingsDlg::IdHybridOn, 90);
                         SendSpin(dialog, TremSettingsDlg::IdHybridOff, 270);
                         QueueModalSteps(Learn({0xB2, 11, 40}, Shown{"Bx Controller", 3, 11}, shown,
                                               {[&] { title = OpenModalDialog()->GetTitle(); }}));
                         SendButton(dialog, TremSettingsDlg::IdPeriodMidi);
                     },
                     [] { SendButton(OpenModalDialog(), wxID_OK); }});
    PelmorPanel* panel = frame->GetPanel();
    ASSERT_NE(panel, nullptr);
    panel->SetContextControl(&tremulant);
    wxCommandEvent command(wxEVT_MENU, OrgDispControl::MenuIntonation);
    panel->GetEventHandler()->ProcessEvent(command);

    EXPECT_EQ(title, "Tremolo period MIDI controller");
    EXPECT_EQ(shown.type, "Bx Controller");
    EXPECT_EQ(shown.channel, 3);
    EXPECT_EQ(shown.data, 11);
    EXPECT_EQ(tremulant.PeriodMidiCtrl, 12);
    EXPECT_EQ(tremulant.PeriodMidiChannel, 3);
    EXPECT_EQ(tremulant.HCtrl, 0x0340);
    EXPECT_EQ(tremulant.HOn, 90);
    EXPECT_EQ(tremulant.HOff, 270);

    // Controller 11 on channel 3 now sets the period.
    for (const auto& [value, expected] :
         std::vector<std::pair<uint8_t, int>>{{127, 500}, {0, 150}}) {
        const int period = expected;
        keys->Send({0xB2, 11, value});
        EXPECT_TRUE(PumpEventsUntil([&] { return tremulant.Period == period; }))
            << int(value) << " gives " << tremulant.Period.Load();
    }
    // Another channel or another controller does not: once the program has
    // seen both messages (the learn notices come from the same call that
    // dispatches them), the period is as it was.
    std::vector<int> seen;
    wxEvtHandler watcher;
    watcher.Bind(EVT_ORG_MIDI_LEARN,
                 [&seen](OrgEvent& event) { seen.push_back(event.GetInt() & 0xFFFF); });
    rig.engine->midiLearnTarget = &watcher;
    rig.engine->midiLearn = true;
    // The input's count tells a word that never came from one lost inside.
    const uint64_t received = midi->ReceivedWords(0);
    keys->Send({0xB3, 11, 127});
    keys->Send({0xB2, 12, 127});
    const bool both = PumpEventsUntil([&] { return seen.size() >= 2; });
    rig.engine->midiLearn = false;
    rig.engine->midiLearnTarget = nullptr;
    ASSERT_TRUE(both) << "the input received " << midi->ReceivedWords(0) - received
                      << " of the 2 words; learned " << testing::PrintToString(seen);
    EXPECT_EQ(seen, (std::vector<int>{0xB30B, 0xB20C}));
    EXPECT_EQ(tremulant.Period.Load(), 150);

    // Switched on, the tremulant beats the hybrid note: on at 90 degrees, off
    // at 270, cycle after cycle.
    rig.lamps->Clear();
    tremulant.SetState(true);
    const Bytes on{0x92, 0x40, 0x40}, off{0x92, 0x40, 0x00};
    std::vector<Bytes> hybrid;
    auto readHybrid = [&] {
        hybrid.clear();
        for (const Bytes& message : rig.lamps->Messages())
            if (message.size() == 3 && message[0] == 0x92 && message[1] == 0x40)
                hybrid.push_back(message);
    };
    EXPECT_TRUE(PumpEventsUntil(
        [&] {
            readHybrid();
            return hybrid.size() >= 4;
        },
        30000));
    ASSERT_GE(hybrid.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(hybrid[i], i % 2 == 0 ? on : off) << i;

    // Switched off, the tremulant ends its note: the last one sent is an off.
    tremulant.SetState(false);
    EXPECT_TRUE(PumpEventsUntil([&] {
        readHybrid();
        return !tremulant.HOutputOn && !hybrid.empty() && hybrid.back() == off;
    }));
}

// What an enclosure meter of range 0..32 shows.
struct MeterShows {
    int value;
    bool inverted;
    bool operator==(const MeterShows& other) const
    {
        return value == other.value && inverted == other.inverted;
    }
};

std::ostream& operator<<(std::ostream& out, const MeterShows& shown)
{
    return out << shown.value << (shown.inverted ? " inverted" : "");
}

// What the meter of each enclosure of the loaded organ shows.
std::vector<MeterShows> EnclosureMetersShow(const OrgFrame& frame)
{
    std::vector<MeterShows> shown;
    for (size_t i = 0; i < theOrgan->Enclosures.size(); ++i) {
        auto* meter = dynamic_cast<OrgMeter*>(frame.GetEnclosureMeter(static_cast<int>(i)));
        shown.push_back(meter != nullptr ? MeterShows{meter->GetValue(), meter->IsInverted()}
                                         : MeterShows{-1, false});
    }
    return shown;
}

// The demo loaded (in SetUp), reloaded, loaded after a new start and a second
// organ opened over it, each time with the swell pedal closed before: every
// load ends with the meters showing the open enclosures. The second organ
// has a second enclosure, "Choir", on a pedal set up to read the other way.
// The pedal then moves the meter as before.
TEST_F(MidiLearnGuiJackThreads, EveryLoadShowsEachEnclosureOnItsMeterAtOnce)
{
    const testdata::DemoOrganResult copy = CopyDemoOrgan(dir.File("second"));
    ASSERT_TRUE(copy.ok) << copy.error;
    std::string text = TempDir::Read(copy.dispPath);
    const std::string count = "\nNEnc=1\r\n";
    const size_t at = text.find(count);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, count.size(), "\nNEnc=2\r\n");
    text += "\r\n[Enc2]\r\nAmpMin=40\r\nMidiIn=2\r\nName=Choir\r\nShow=Y\r\n";
    const std::string second = dir.Write("second/Second.disp", text);
    g_orgConfig->SetMidiDown(3, true); // "Encl. 2"

    // As the program hands a file to its frame (the start-up file, a second
    // instance, the dispositions list).
    const auto open = [&](const wxString& path) {
        OrgEvent event(EVT_ORG_OPEN_FILE, 0);
        event.SetString(path);
        frame->ProcessWindowEvent(event);
        return theOrgan != nullptr && !frame->IsLoading();
    };
    // The swell pedal ("Encl. 1": controller 1 on channel 1) at `value`, once
    // the swell and its meter have followed.
    const auto pedal = [&](uint8_t value, int position, int meterValue) {
        keys->Send({0xB0, 1, value});
        auto* meter = dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(0));
        return meter != nullptr && PumpEventsUntil([&] {
                   return theOrgan->Enclosures[0]->GetPosition() == position &&
                          meter->GetValue() == meterValue;
               });
    };
    using Shown = std::vector<MeterShows>;

    ASSERT_EQ(theOrgan->Enclosures.size(), 1u);
    EXPECT_EQ(theOrgan->Enclosures[0]->GetPosition(), 127) << "the demo's Swell loads open";
    EXPECT_EQ(EnclosureMetersShow(*frame), (Shown{{32, false}})) << "after the first load";

    ASSERT_TRUE(pedal(0, 0, 0));
    ASSERT_TRUE(RunFrameCommand(frame, OrgCmd::Reload));
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_EQ(theOrgan->Enclosures[0]->GetPosition(), 127);
    EXPECT_EQ(EnclosureMetersShow(*frame), (Shown{{32, false}})) << "after Reload";

    ASSERT_TRUE(pedal(0, 0, 0));
    frame->Destroy();
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    ShowFrame();
    ASSERT_TRUE(open(demoPath)) << "the boxes asked:" << prompt.AskedSoFar();
    EXPECT_EQ(EnclosureMetersShow(*frame), (Shown{{32, false}})) << "after a new start";

    ASSERT_TRUE(pedal(0, 0, 0));
    ASSERT_TRUE(open(wxString::FromUTF8(second))) << "the boxes asked:" << prompt.AskedSoFar();
    ASSERT_EQ(theOrgan->Enclosures.size(), 2u);
    for (const auto& enclosure : theOrgan->Enclosures)
        EXPECT_EQ(enclosure->GetPosition(), 127);
    EXPECT_EQ(EnclosureMetersShow(*frame), (Shown{{32, false}, {0, true}}))
        << "after the second organ";

    EXPECT_TRUE(pedal(64, 64, 17));
    EXPECT_TRUE(pedal(127, 127, 32));
}

} // namespace
