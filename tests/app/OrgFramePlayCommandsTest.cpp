// The play and view commands and the program events on the real main frame.
#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"

#include "sound/OrgEvents.h"
#include "app/OrgLoadSteps.h"
#include "app/OrgWiring.h"
#include "console/wxGaugeAudio.h"
#include "console/ExImageFiles.h"
#include "console/OrgSetzer.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "console/OrgOldMeter.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "console/SubFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "files/OrgTune.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgEnclosure.h"
#include "model/OrgStop.h"
#include "platform/AudioOutputApi.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/FakeMidiPorts.h"
#include "support/JackDummyServer.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The command as the menu gives it, whatever the menu's update pass did.
void SendMenuCommand(OrgFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

class PlayGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Open();
        prompt.asked.clear();
        SetLoadSteps(&counting);
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
    }
    void TearDown() override
    {
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
        theOrgan = nullptr;
    }
    OrgFile& LoadOrgan()
    {
        organ = std::make_unique<OrgFile>();
        organ->ChurchName = "Test";
        theOrgan = organ.get();
        return *organ;
    }
    void Command(int id) { SendMenuCommand(frame, id); }
    // Sends a program event straight to the frame; true when it was handled.
    bool Send(wxEventType type, int id = 0, int value = 0, long extra = 0,
              const wxString& text = wxString())
    {
        OrgEvent event(type, id);
        event.SetInt(value);
        event.SetExtraLong(extra);
        event.SetString(text);
        return frame->ProcessWindowEvent(event);
    }

    TestSettings settings;
    ScriptedPrompt& prompt = TestPrompt();
    CountingSaves counting;
    OrgFrame* frame = nullptr;
    std::unique_ptr<OrgFile> organ;
};

TEST_F(PlayGui, SetzerCommandsAndSelectionGoToTheToolbarsSetzer)
{
    PELMORA_REQUIRE_GUI();
    LoadOrgan();
    OrgSound engine;
    OrgSetzer* setzer = GetSetzer();
    ASSERT_NE(setzer, nullptr);
    setzer->SetNumber(5, false);
    Command(OrgCmd::SetzerPlus1);
    EXPECT_EQ(setzer->GetNumber(), 6);
    Command(OrgCmd::SetzerMinus1);
    EXPECT_EQ(setzer->GetNumber(), 5);
    // MIDI's selection carries the command and its value.
    EXPECT_TRUE(Send(EVT_ORG_SETZER_SELECT, 0, OrgCmd::SetzerPlus10));
    EXPECT_EQ(setzer->GetNumber(), 15);
    EXPECT_FALSE(Send(EVT_ORG_SETZER_SELECT, 5, OrgCmd::SetzerPlus10))
        << "only id 0 is the frame's";
    EXPECT_EQ(setzer->GetNumber(), 15);
    // The keypad's digits start a number entry.
    Command(OrgCmd::SetzerDigitFirst);
    Command(OrgCmd::SetzerDigit(1));
    EXPECT_TRUE(setzer->IsEntryInProgress());

    // Without the Setzer control the commands and the selection do nothing.
    delete setzer;
    ASSERT_EQ(GetSetzer(), nullptr);
    Command(OrgCmd::SetzerPlus1);
    EXPECT_TRUE(Send(EVT_ORG_SETZER_SELECT, 0, OrgCmd::SetzerPlus1));
}

TEST_F(PlayGui, CrescendoStepsStayWithinTheirRange)
{
    PELMORA_REQUIRE_GUI();
    OrgFile& o = LoadOrgan();
    struct Case {
        int start, id, expected;
    };
    for (const Case& c : {Case{32, OrgCmd::CrescPlus1, 32}, Case{0, OrgCmd::CrescMinus1, 0},
                          Case{5, OrgCmd::CrescPlus1, 6}, Case{5, OrgCmd::CrescMinus1, 4}}) {
        o.Crescendo.value = c.start;
        Command(c.id);
        EXPECT_EQ(o.Crescendo.value, c.expected) << c.start << " " << c.id;
    }
}

TEST_F(PlayGui, CrescOutTwiceReturnsFlagMeterAndInhibitor)
{
    PELMORA_REQUIRE_GUI();
    OrgFile& o = LoadOrgan();
    o.CrescendoInhibitor = std::make_unique<OrgCrescInhib>();
    o.Crescendo.value = 7;
    OrgMeter* meter = FrameMeters().crescendo;
    ASSERT_NE(meter, nullptr);
    for (bool expected : {true, false}) {
        Command(OrgCmd::CrescOut);
        EXPECT_EQ(o.CrescendoOut, expected);
        EXPECT_EQ(meter->IsAlternate(), expected);
        EXPECT_EQ(meter->GetValue(), 7);
        EXPECT_EQ(o.CrescendoInhibitor->IsOnBit(), expected);
    }
    // The inhibitor's own change posts OrgCmd::CrescOut; flag and drawstop then agree.
    o.CrescendoInhibitor->SetState(true);
    ASSERT_TRUE(PumpEventsUntil([&] { return o.CrescendoOut; }, 3000));
    EXPECT_TRUE(o.CrescendoInhibitor->IsOnBit());
    EXPECT_TRUE(meter->IsAlternate());
}

TEST_F(PlayGui, BassCouplerNeedsOne)
{
    PELMORA_REQUIRE_GUI();
    OrgFile& o = LoadOrgan();
    Command(OrgCmd::BassCoupler); // none: nothing happens
    o.BassCoupler = std::make_unique<OrgCoupler>();
    const bool before = o.BassCoupler->IsOn();
    Command(OrgCmd::BassCoupler);
    EXPECT_NE(o.BassCoupler->IsOn(), before);
}

TEST_F(PlayGui, OrganWideCommands)
{
    PELMORA_REQUIRE_GUI();
    OrgConfig& config = *g_orgConfig;
    // Short octave works without an organ; ids past the menu's three do nothing.
    Command(OrgCmd::ShortOctave(2));
    EXPECT_EQ(config.GetShortOctave(), 2);
    for (int id : {OrgCmd::ShortOctave(3), OrgCmd::ShortOctave(18), OrgCmd::ShortOctave(99)}) {
        Command(id);
        EXPECT_EQ(config.GetShortOctave(), 2) << id;
    }

    // Languages: one box for a change, none for the language already set.
    struct Lang {
        int id, language;
    };
    config.SetLanguage(58);
    Command(OrgCmd::LanguageEnglish); // English: already set
    EXPECT_TRUE(prompt.asked.empty());
    for (const Lang& c : {Lang{OrgCmd::LanguageHungarian, 102}, Lang{OrgCmd::LanguageGerman, 89},
                          Lang{OrgCmd::LanguageEnglish, 58}}) {
        prompt.asked.clear();
        Command(c.id);
        EXPECT_EQ(config.GetLanguage(), c.language);
        ASSERT_EQ(prompt.asked.size(), 1u) << c.id;
        EXPECT_EQ(prompt.asked[0].message, "To realise language settings, please restart program.");
        EXPECT_EQ(prompt.asked[0].caption, "Language changed");
        EXPECT_EQ(prompt.asked[0].style, wxOK | wxCENTRE);
    }

    // Tuning: the number, the system applied, the settings marked.
    OrgFile& o = LoadOrgan();
    Command(OrgCmd::TuningFirst);
    EXPECT_EQ(o.TuneSystem, 1);
    EXPECT_TRUE(o.SettingsModified);
    EXPECT_TRUE(frame->IsSaveTimerRunning());

    // Layouts: another one marks the settings, the current one nothing.
    o.SetLayoutCount(3);
    o.SettingsModified = false;
    frame->StopSaveTimer();
    Command(OrgCmd::Layout(o.CurrLay));
    EXPECT_FALSE(o.SettingsModified);
    Command(OrgCmd::Layout(1));
    EXPECT_EQ(o.CurrLay, 1);
    EXPECT_TRUE(o.SettingsModified);

    // Auto-save flips; the timer restarts only while settings are marked.
    const bool autoSave = config.GetAutoSave();
    frame->StopSaveTimer();
    o.SettingsModified = false;
    Command(OrgCmd::ToggleAutoSave);
    EXPECT_NE(config.GetAutoSave(), autoSave);
    EXPECT_FALSE(frame->IsSaveTimerRunning());
    o.SettingsModified = true;
    Command(OrgCmd::ToggleAutoSave);
    EXPECT_EQ(config.GetAutoSave(), autoSave);
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    frame->StopSaveTimer();
}

TEST_F(PlayGui, ViewCommands)
{
    PELMORA_REQUIRE_GUI();
    PelmorPanel* panel = frame->GetPanel();
    // Without an organ there is nothing to spread over part windows.
    for (int id : {OrgCmd::ViewDivided, OrgCmd::ViewCompact, OrgCmd::ViewNormal}) {
        Command(id);
        EXPECT_EQ(panel->ViewMode, id - OrgCmd::ViewNormal);
        for (SubFrame* part : panel->SubFrames)
            EXPECT_EQ(part, nullptr) << id;
    }
    const bool manuals = panel->ManualsShown;
    const bool divisionals = panel->DivisionalsShown;
    OrgFile& o = LoadOrgan();
    Command(OrgCmd::ShowManuals);
    EXPECT_NE(panel->ManualsShown, manuals);
    EXPECT_TRUE(o.SettingsModified);
    Command(OrgCmd::ShowDivisionals);
    EXPECT_NE(panel->DivisionalsShown, divisionals);
}

TEST_F(PlayGui, PanicRestartsAtMostOncePerSecondAndKeepsTheTitle)
{
    PELMORA_REQUIRE_GUI();
    FakeAudio audio; // no device: the restart opens nothing
    ScopedFakeClock clock;
    OrgSound engine;
    LoadOrgan();
    frame->UpdateTitle();
    const wxString title = frame->GetTitle();
    // The restart with an organ leaves it sounding: that shows it ran.
    struct Step {
        int64_t after;
        bool restarts;
    };
    for (const Step& s : {Step{0, true}, Step{500, false}, Step{1500, true}}) {
        clock.clock.Advance(s.after);
        engine.organSounding = false;
        Command(OrgCmd::Panic);
        EXPECT_EQ(engine.organSounding.load(), s.restarts) << s.after;
    }
    EXPECT_EQ(frame->GetTitle(), title);
}

TEST_F(PlayGui, ProgramEvents)
{
    PELMORA_REQUIRE_GUI();
    OrgSound engine;
    OrgFile& o = LoadOrgan();
    const OrgFrameMeters& meters = FrameMeters();

    EXPECT_TRUE(Send(EVT_ORG_SET_TITLE, 0, 0, 0, "T"));
    EXPECT_EQ(frame->GetTitle(), "T");

    EXPECT_TRUE(Send(EVT_ORG_FINETUNE, 0, 12));
    EXPECT_EQ(g_orgConfig->GetFineTune(), 12);
    EXPECT_EQ(GetFineTuneCents(), 12);

    EXPECT_TRUE(Send(EVT_ORG_MAIN_VOLUME, 0, 150));
    EXPECT_EQ(o.VolumeAdjust, 150);
    EXPECT_TRUE(o.SettingsModified);
    EXPECT_TRUE(frame->IsSaveTimerRunning());

    // "Cresc SET" at step 0 stores nothing and starts no timer.
    frame->StopSaveTimer();
    o.SettingsModified = false;
    o.Crescendo.value = 0;
    EXPECT_TRUE(Send(EVT_ORG_CRESCENDO_APPLY));
    EXPECT_FALSE(o.SettingsModified);
    EXPECT_FALSE(frame->IsSaveTimerRunning());
    o.Crescendo.value = 5;
    EXPECT_TRUE(Send(EVT_ORG_CRESCENDO_APPLY));
    EXPECT_TRUE(o.SettingsModified);
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    frame->StopSaveTimer();

    o.CrescendoOut = true;
    EXPECT_TRUE(Send(EVT_ORG_CRESCENDO_CHANGED));
    EXPECT_EQ(meters.crescendo->GetValue(), 5);
    EXPECT_TRUE(meters.crescendo->IsAlternate());

    // Levels: the volume meter, and the settings dialog's gauges while they exist.
    EXPECT_TRUE(Send(EVT_ORG_AUDIO_LEVELS, 0, 0x201510));
    EXPECT_EQ(meters.volume->GetValue(), 16);
    EXPECT_EQ(meters.volume->GetValue2(), 21);

    // Enclosure meters: beyond the organ's enclosures ignored; else the
    // direction stored for the enclosure's MIDI function.
    for (int i = 0; i < 3; ++i) {
        o.Enclosures.push_back(std::make_unique<OrgEnclosure>());
        o.Enclosures.back()->midiInputNumber = static_cast<int16_t>(2 + i);
    }
    o.NumberOfEnclosures = 3;
    frame->CreateEnclosureMeters();
    ASSERT_NE(frame->GetEnclosureMeter(1), nullptr);
    EXPECT_TRUE(Send(EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeter(3), 1));
    for (int n = 3; n <= 6; ++n)
        EXPECT_FALSE(g_orgConfig->GetMidiDown(n)) << n;
    EXPECT_TRUE(Send(EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeter(1), 1));
    EXPECT_TRUE(g_orgConfig->GetMidiDown(3 + 1));
    EXPECT_TRUE(dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(1))->IsInverted());

    // Another id is not the frame's.
    for (wxEventType type :
         {EVT_ORG_SET_TITLE, EVT_ORG_FINETUNE, EVT_ORG_MAIN_VOLUME, EVT_ORG_CRESCENDO_APPLY,
          EVT_ORG_CRESCENDO_CHANGED, EVT_ORG_AUDIO_LEVELS, EVT_ORG_SETZER_SELECT})
        EXPECT_FALSE(Send(type, 5, 1, 0, "X"));
    EXPECT_EQ(frame->GetTitle(), "T");
}

// The controls the frame lends to the audio settings page, on a test dialog
// in its place.
TEST_F(PlayGui, AudioSettingsControlsShowTheLevelsWhileTheyAreRemembered)
{
    PELMORA_REQUIRE_GUI();
    OrgSound engine;
    g_orgConfig->SetVolume(40);
    g_orgConfig->SetPolyphony(900);
    const OrgFrameMeters& meters = FrameMeters();
    frame->ApplyVolumeControl(10); // none yet: nothing happens
    auto* page = new wxDialog(frame, wxID_ANY, "Audio");
    OrgOldMeter* volume = frame->CreateVolumeControl(page);
    OrgOldMeter* polyphony = frame->CreatePolyphonyControl(page);
    ASSERT_EQ(volume->GetParent(), page);
    EXPECT_EQ(volume->GetSpin()->GetId(), OrgCmd::VolumeControl);
    EXPECT_EQ(polyphony->GetSpin()->GetId(), OrgCmd::PolyphonyControl);
    EXPECT_EQ(volume->GetValue(), 40);
    EXPECT_EQ(polyphony->GetValue(), 900);
    const auto levels = [](OrgOldMeter* control) {
        std::vector<int> shown;
        for (int i = 0; i < 2; ++i)
            if (control->GetGauge(i) != nullptr)
                shown.push_back(control->GetGauge(i)->Level());
        return shown;
    };

    EXPECT_TRUE(Send(EVT_ORG_AUDIO_LEVELS, 0, 0x201510));
    EXPECT_EQ(levels(volume), (std::vector<int>{16, 21}));
    EXPECT_EQ(levels(polyphony), std::vector<int>{32});
    EXPECT_EQ(meters.volume->GetValue(), 16);
    EXPECT_EQ(meters.volume->GetValue2(), 21);

    // Applying only shows: neither the engine nor the settings change.
    frame->ApplyVolumeControl(70);
    frame->ApplyPolyphonyControl(99999);
    EXPECT_EQ(volume->GetValue(), 70);
    EXPECT_EQ(polyphony->GetValue(), 16384);
    EXPECT_EQ(g_orgConfig->GetVolume(), 40);
    EXPECT_EQ(g_orgConfig->GetPolyphony(), 900);

    // A second volume control: the first is forgotten, not destroyed.
    OrgOldMeter* second = frame->CreateVolumeControl(page);
    EXPECT_NE(page->GetChildren().IndexOf(volume), wxNOT_FOUND);
    EXPECT_TRUE(Send(EVT_ORG_AUDIO_LEVELS, 0, 0x030201));
    EXPECT_EQ(levels(second), (std::vector<int>{1, 2}));
    EXPECT_EQ(levels(volume), (std::vector<int>{16, 21}));

    // Released: the levels move only the toolbar's volume meter.
    frame->ReleaseVolumeControl();
    frame->ReleasePolyphonyControl();
    EXPECT_TRUE(Send(EVT_ORG_AUDIO_LEVELS, 0, 0x050607));
    EXPECT_EQ(levels(second), (std::vector<int>{1, 2}));
    EXPECT_EQ(levels(polyphony), std::vector<int>{3});
    EXPECT_EQ(meters.volume->GetValue(), 7);
    EXPECT_EQ(meters.volume->GetValue2(), 6);
    frame->ApplyVolumeControl(5);
    EXPECT_EQ(second->GetValue(), 40);

    // A page that goes without releasing its controls leaves nothing behind.
    frame->CreateVolumeControl(page);
    frame->CreatePolyphonyControl(page);
    delete page;
    EXPECT_EQ(frame->GetVolumeControl(), nullptr);
    EXPECT_EQ(frame->GetPolyphonyControl(), nullptr);
    EXPECT_TRUE(Send(EVT_ORG_AUDIO_LEVELS, 0, 0x201510));
    frame->ApplyPolyphonyControl(5);
}

TEST_F(PlayGui, DispositionEntryOpensThroughTheOpenEvent)
{
    PELMORA_REQUIRE_GUI();
    std::vector<wxString> opened;
    frame->Bind(EVT_ORG_OPEN_FILE, [&](OrgEvent& event) { opened.push_back(event.GetString()); });
    Command(OrgCmd::Disposition(1)); // entry 1 empty: nothing
    g_orgConfig->SetDispositionFile(1, "/tmp/some/Chapel.disp");
    Command(OrgCmd::Disposition(1));
    ASSERT_TRUE(PumpEventsUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened, std::vector<wxString>{"/tmp/some/Chapel.disp"});
}

// The demo organ loaded the program's way, the frame shown.
// The cents of the fixture's tuning "Fixture" for pitch class `pc`.
int FixtureCents(int pc)
{
    return 3 * pc - 16;
}

class DemoPlayGui : public DemoFrameFixture {
protected:
    void SetUp() override
    {
        DemoFrameFixture::SetUp();
        g_orgConfig->SetBassCouplerSource(1); // the bass coupler is in use
    }
    void TearDown() override
    {
        DemoFrameFixture::TearDown();
        SetExProgramPath(wxString());
    }
    // The program's folder holds a "Tunes.ini" of two tunings: "Equal" and
    // "Fixture".
    void BeforeFrame() override
    {
        std::string tunes = "[Tunes]\nNTunes=2\n[Tune1]\nName=Equal\n[Tune2]\nName=Fixture\n";
        for (int pc = 0; pc < 12; ++pc)
            tunes += "Cent" + std::to_string(pc) + "=" + std::to_string(FixtureCents(pc)) + "\n";
        dir.Write("Tunes.ini", tunes);
        SetExProgramPath(wxString::FromUTF8(dir.File("pelmora")));
    }
    int Count(int id) const
    {
        return static_cast<int>(std::count(delivered.begin(), delivered.end(), id));
    }
    void Command(int id) { SendMenuCommand(frame, id); }
    // The drawn stops of the loaded organ, as (manual, stop index).
    static std::vector<std::pair<int, int>> DrawnStops()
    {
        std::vector<std::pair<int, int>> drawn;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            const auto& stops = theOrgan->Manuals[m].stops;
            for (size_t s = 0; s < stops.size(); ++s)
                if (stops[s] != nullptr && stops[s]->IsOn())
                    drawn.emplace_back(m, static_cast<int>(s));
        }
        return drawn;
    }
};

using Drawn = std::vector<std::pair<int, int>>;

TEST_F(DemoPlayGui, SetzerRecallsTheMainRegistrationAndTheGeneralClear)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ASSERT_NE(GetSetzer(), nullptr);
    theOrgan->Manuals[1].stops[2]->SetState(true);
    ASSERT_FALSE(DrawnStops().empty());
    Command(OrgCmd::GeneralClear);
    EXPECT_EQ(DrawnStops(), Drawn{});
    // The main registration is the demo's first general, "p": Subbass 16',
    // Principal 8' and Flute 4'.
    Command(OrgCmd::GeneralMain);
    EXPECT_EQ(DrawnStops(), (Drawn{{0, 0}, {1, 0}, {2, 1}}));
    Command(OrgCmd::GeneralClear);
    EXPECT_EQ(DrawnStops(), Drawn{});
}

TEST_F(DemoPlayGui, CrescOutTwiceReturnsItsLookAndSendsTheCrescendoOutputsOncePerUse)
{
    PELMORA_REQUIRE_GUI();
    FakeAudio audio;
    FakeMidiOutput output;
    g_orgConfig->SetMidiLcdChannel(16);
    OrgSound engine;
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    OrgFile& o = *theOrgan;
    if (o.CrescendoInhibitor == nullptr)
        o.CrescendoInhibitor = std::make_unique<OrgCrescInhib>();
    // The crescendo input's output commands: a note on channel 15 per level.
    constexpr int crescendoInput = 0;
    for (int level = 0; level < 32; ++level)
        engine.analogBits.SetOutCmd(crescendoInput, level, 15 << 8 | (20 + level));
    OrgMeter* meter = FrameMeters().crescendo;
    ASSERT_NE(meter, nullptr);
    const bool inhibitor = o.CrescendoInhibitor->IsOnBit();
    const struct {
        int inputValue; // the crescendo input moved since the last use
        bool out;
        int velocity;
    } uses[] = {{40, true, 64}, {0, false, 0}};
    for (const auto& use : uses) {
        SCOPED_TRACE(use.out);
        engine.analogBits.SetInputValue(crescendoInput, use.inputValue, false);
        PumpUntilSettled();
        output.Clear();
        Command(OrgCmd::CrescOut);
        PumpUntilSettled(); // an inhibitor's own notice must not flip it back
        EXPECT_EQ(o.CrescendoOut, use.out);
        EXPECT_EQ(meter->IsAlternate(), use.out);
        EXPECT_EQ(meter->GetValue(), o.GetCrescendoStep());
        EXPECT_EQ(o.CrescendoInhibitor->IsOnBit(), use.out != inhibitor);
        int lcdLines = 0;
        int commands = 0;
        for (const FakeMidiOutput::Message& m : output.Sent()) {
            lcdLines += m[0] == 0xBF && m[1] == 83 ? 1 : 0;
            if (m[0] == 0x9E) {
                ++commands;
                EXPECT_EQ(m[2], use.velocity);
            }
        }
        EXPECT_EQ(lcdLines, 1);
        EXPECT_EQ(commands, 11) << "levels 0 to 10, one command each";
    }
}

TEST_F(DemoPlayGui, TuningSystemRetunesEveryPipe)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ScopedFakeClock time;
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar->FindItem(OrgCmd::TuningSystem(1)), nullptr)
        << "the fixture's tunings are offered";
    EXPECT_EQ(bar->FindItem(OrgCmd::TuningSystem(1))->GetItemLabel(), "Fixture");
    // Every pipe of every stop takes the cents of its pitch class, counted
    // from its manual's first MIDI note.
    const auto expectTuned = [](int (*cents)(int)) {
        int pipes = 0;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
            const int first = theOrgan->Manuals[m].firstMidiNote;
            for (const auto& stop : theOrgan->Manuals[m].stops) {
                ASSERT_NE(stop, nullptr);
                ASSERT_EQ(stop->PipePitch.size(), static_cast<size_t>(stop->NumberOfLogicalPipes));
                for (size_t k = 0; k < stop->PipePitch.size(); ++k, ++pipes)
                    ASSERT_EQ(stop->PipePitch[k], cents((first + static_cast<int>(k)) % 12))
                        << m << " " << k;
            }
        }
        EXPECT_GT(pipes, 0);
    };
    const auto choose = [&](int index) {
        theOrgan->SettingsModified = false;
        frame->StopSaveTimer();
        wxCommandEvent* event = new wxCommandEvent(wxEVT_MENU, OrgCmd::TuningSystem(index));
        event->SetEventObject(frame);
        frame->GetEventHandler()->QueueEvent(event);
        ASSERT_TRUE(PumpQueuedEvents(frame));
        bar->UpdateMenus();
    };

    choose(1);
    expectTuned(FixtureCents);
    EXPECT_EQ(theOrgan->TuneSystem, 2);
    EXPECT_TRUE(bar->FindItem(OrgCmd::TuningSystem(1))->IsChecked());
    EXPECT_FALSE(bar->FindItem(OrgCmd::TuningSystem(0))->IsChecked());
    EXPECT_TRUE(theOrgan->SettingsModified);
    time.clock.Advance(2999);
    frame->CheckSaveTimer();
    EXPECT_TRUE(theOrgan->SettingsModified) << "not yet";
    time.clock.Advance(1);
    frame->CheckSaveTimer();
    EXPECT_FALSE(theOrgan->SettingsModified) << "the user file is written";

    // The tuned pitches come back from the user file with the organ.
    frame->CloseOrgan();
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    expectTuned(FixtureCents);
    EXPECT_EQ(theOrgan->TuneSystem, 2);

    // "Equal" is the list's first entry here; the check mark moves to it.
    choose(0);
    expectTuned([](int) { return 0; });
    EXPECT_EQ(theOrgan->TuneSystem, 1);
    EXPECT_TRUE(bar->FindItem(OrgCmd::TuningSystem(0))->IsChecked());
    EXPECT_FALSE(bar->FindItem(OrgCmd::TuningSystem(1))->IsChecked());
    frame->StopSaveTimer();
}

TEST_F(DemoPlayGui, ShortOctaveAndShowOptionsRebuildAndRepaintTheConsole)
{
    PELMORA_REQUIRE_GUI();
    PelmorPanel* panel = frame->GetPanel();
    int paints = 0;
    panel->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    // One command: one rebuild, then a repaint.
    const auto rebuildsOnce = [&](int id) {
        PumpUntilSettled();
        const int rebuilds = panel->RebuildCount;
        paints = 0;
        Command(id);
        EXPECT_EQ(panel->RebuildCount, rebuilds + 1) << id;
        EXPECT_TRUE(PumpEventsUntil([&] { return paints > 0; }, 3000)) << id;
    };
    rebuildsOnce(OrgCmd::ShortOctave(2)); // also without an organ
    EXPECT_EQ(g_orgConfig->GetShortOctave(), 2);
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    for (int id : {OrgCmd::ShortOctave(0), OrgCmd::ShortOctave(2)}) {
        rebuildsOnce(id);
        EXPECT_EQ(g_orgConfig->GetShortOctave(), id - OrgCmd::ShortOctaveFirst);
    }
    const bool manuals = panel->ManualsShown;
    rebuildsOnce(OrgCmd::ShowManuals);
    EXPECT_NE(panel->ManualsShown, manuals);
    const bool divisionals = panel->DivisionalsShown;
    rebuildsOnce(OrgCmd::ShowDivisionals);
    EXPECT_NE(panel->DivisionalsShown, divisionals);
    EXPECT_TRUE(theOrgan->SettingsModified);
    frame->StopSaveTimer();
}

// A real click: the suite gets a display of its own. The console's keys give
// the frame their commands through the program's wiring, whichever control
// has the keyboard.
class DemoPlayInputGui : public DemoPlayGui {
protected:
    void SetUp() override
    {
        WireProgram();
        DemoPlayGui::SetUp();
    }
};

TEST_F(DemoPlayInputGui, ToolbarPanicKeysAndBassCouplerLight)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    TestPrompt().asked.clear();
    ASSERT_NE(theOrgan, nullptr);
    const wxString title = frame->GetTitle();

    // The bass coupler's button lights once the command has flipped it.
    auto* bass = dynamic_cast<TBButton*>(GetToolbar()->FindWindow(OrgCmd::BassCoupler));
    ASSERT_NE(bass, nullptr);
    ASSERT_NE(theOrgan->BassCoupler, nullptr);
    const bool before = theOrgan->BassCoupler->IsOn();
    // The idle update pass, at most every OrgFrame::UpdatePassMs, enables the
    // command (a coupler source is set) and lights the button as the coupler is.
    wxMenuItem* bassItem = frame->GetMenuBar()->FindItem(OrgCmd::BassCoupler);
    ASSERT_NE(bassItem, nullptr);
    ASSERT_TRUE(PumpEventsUntil([&] { return bassItem->IsEnabled(); }, 5000));
    EXPECT_EQ(bass->IsLit(), before);
    frame->ProcessCommand(OrgCmd::BassCoupler);
    EXPECT_NE(theOrgan->BassCoupler->IsOn(), before);
    EXPECT_TRUE(PumpEventsUntil([&] { return bass->IsLit() == !before; }, 5000));

    // A real click on the Panic button. Without a window manager the
    // keyboard follows the pointer.
    wxUIActionSimulator sim;
    frame->Raise();
    PumpUntilShown(*frame);
    wxWindow* panic = GetToolbar()->FindWindow(OrgCmd::Panic);
    ASSERT_NE(panic, nullptr);
    delivered.clear();
    const wxPoint onPanic = panic->GetScreenPosition() + wxPoint(8, 8);
    sim.MouseMove(onPanic);
    PumpUntilPointerAt(onPanic, 3000);
    sim.MouseClick();
    PELMORA_NEEDS(PumpEventsUntil([&] { return Count(OrgCmd::Panic) > 0; }, 3000),
                  "a display that takes simulated input (the click on Panic never arrived)");
    PumpUntilSettled();
    EXPECT_EQ(Count(OrgCmd::Panic), 1);

    // Keys on the console: each command runs once; the main keyboard's '*'
    // and '-' run nothing.
    const wxPoint onConsole = frame->GetPanel()->GetScreenPosition() + wxPoint(200, 200);
    sim.MouseMove(onConsole);
    frame->GetPanel()->SetFocus();
    PumpUntilPointerAt(onConsole, 3000);
    delivered.clear();
    const bool armed = theSound != nullptr && theSound->setzerSetArmed.load();
    KeyUpCounter released(*frame->GetPanel());
    sim.Char(WXK_NUMPAD_MULTIPLY);
    sim.Char(WXK_ESCAPE);
    sim.Char('*');
    sim.Char('-');
    PumpEventsUntil([&] { return Count(OrgCmd::Panic) > 0; }, 3000);
    released.WaitFor(4, 3000);
    EXPECT_EQ(Count(OrgCmd::SetzerSet), 1);
    EXPECT_EQ(Count(OrgCmd::Panic), 1);
    EXPECT_EQ(delivered.size(), 2u);
    if (theSound != nullptr)
        EXPECT_NE(theSound->setzerSetArmed.load(), armed);
    EXPECT_EQ(frame->GetTitle(), title) << "Panic keeps the church name";
}

// The view menu on the loaded demo: Divided spreads the console over three
// part windows and leaves the frame the strip; Normal takes them away again;
// the organ keeps the view.
TEST_F(DemoPlayGui, ViewMenuDividesTheLoadedConsole)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    TestPrompt().asked.clear();
    PelmorPanel* panel = frame->GetPanel();
    const int width = theOrgan->DispScreenSizeHoriz;
    frame->ProcessCommand(OrgCmd::ViewDivided);
    EXPECT_EQ(panel->ViewMode, 1);
    EXPECT_EQ(theOrgan->PanelMode, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel->SubFrames[i] != nullptr, i != 1 || !theOrgan->NoCPanel) << i;
    EXPECT_EQ(frame->GetClientSize(), wxSize(width, OrgToolbar::Height));
    EXPECT_EQ(frame->GetMinSize(), frame->GetSize());
    EXPECT_NE(theOrgan->LeftWndX, -9999);

    frame->ProcessCommand(OrgCmd::ViewNormal);
    EXPECT_EQ(theOrgan->PanelMode, 0);
    for (SubFrame* part : panel->SubFrames)
        EXPECT_EQ(part, nullptr);
    EXPECT_EQ(frame->GetClientSize(),
              wxSize(width, theOrgan->DispScreenSizeVert + OrgToolbar::Height));
}

TEST_F(DemoPlayGui, ReloadPipesCacheAndExit)
{
    PELMORA_REQUIRE_GUI();
    frame->ProcessCommand(OrgCmd::Reload);
    EXPECT_EQ(Count(OrgCmd::RecentFirst), 0) << "an empty recent list reloads nothing";
    EXPECT_EQ(theOrgan, nullptr);

    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    TestPrompt().asked.clear();
    const OrgFile* first = theOrgan;
    PumpUntilSettled();
    // The reload was disabled without an organ; the frame's next update pass
    // (at most a fifth of a second after the load) enables it again.
    wxMenuItem* reload = frame->GetMenuBar()->FindItem(OrgCmd::Reload);
    ASSERT_NE(reload, nullptr);
    ASSERT_TRUE(PumpEventsUntil([&] { return reload->IsEnabled(); }, 5000))
        << "the loaded organ enables the reload";
    delivered.clear();
    frame->ProcessCommand(OrgCmd::Reload);
    EXPECT_EQ(Count(OrgCmd::RecentFirst), 1);
    ASSERT_TRUE(PumpEventsUntil([&] { return theOrgan != nullptr && theOrgan != first; }, 20000))
        << "the demo is loaded again";
    EXPECT_TRUE(TestPrompt().asked.empty());

    wxFileName cache(demoPath);
    cache.SetExt("pipes");
    if (cache.FileExists())
        wxRemoveFile(cache.GetFullPath());
    wxMenuItem* createPipes = frame->GetMenuBar()->FindItem(OrgCmd::CreatePipes);
    ASSERT_TRUE(PumpEventsUntil([createPipes] { return createPipes->IsEnabled(); }, 5000));
    frame->ProcessCommand(OrgCmd::CreatePipes);
    EXPECT_TRUE(cache.FileExists())
        << (TestPrompt().asked.empty() ? cache.GetFullPath() : TestPrompt().asked[0].message);

    frame->ProcessCommand(OrgCmd::Exit);
    EXPECT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    EXPECT_EQ(theOrgan, nullptr);
}

// Recording through the menu command on the JACK dummy server.
TEST(PlayCommandsGuiThreads, RecordStartsAndStopsACompleteWav)
{
    PELMORA_REQUIRE_GUI();
    JackDummyServer server;
    PELMORA_REQUIRE_JACK(server);
    SetAudioApiFactory(CreateRtAudioApi);
    TestSettings settings;
    settings.Open();
    auto* frame = new OrgFrame(nullptr, wxID_ANY, "start");
    frame->Show();
    OrgFile organ;
    theOrgan = &organ;
    {
        OrgSound engine;
        ASSERT_TRUE(engine.OpenAllSounds());
        const auto record = [&] {
            wxCommandEvent event(wxEVT_MENU, OrgCmd::Record);
            frame->ProcessWindowEvent(event);
        };
        const auto ticked = [&] {
            wxUpdateUIEvent event(OrgCmd::Record);
            event.SetEventObject(frame);
            frame->ProcessWindowEvent(event);
            return event.GetChecked();
        };
        TempDir dir;
        const std::string path = dir.File("take.wav");
        TestPrompt().asked.clear();
        TestPrompt().ChooseFiles({wxString(path)});
        record();
        ASSERT_NE(engine.wavFile.load(), nullptr);
        EXPECT_TRUE(ticked());
        // Some sound in the file before the recording ends.
        EXPECT_TRUE(PumpUntilFileHolds(path, 44 + 16384));
        record();
        EXPECT_FALSE(ticked());
        EXPECT_EQ(engine.wavFile.load(), nullptr) << "finished at once";
        // The header's sizes match what was written.
        const auto complete = [](const std::string& take) {
            std::ifstream in(take, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            ASSERT_GT(bytes.size(), 44u);
            const auto le32 = [&](size_t at) {
                uint32_t v = 0;
                std::memcpy(&v, bytes.data() + at, 4);
                return v;
            };
            EXPECT_EQ(le32(4), bytes.size() - 8);
            EXPECT_EQ(le32(40), bytes.size() - 44);
        };
        complete(path);

        // A take goes on through a restart of the sound; when the restart
        // opened no port (it came while the server was away), no block comes
        // to finish it: Record finishes it at once.
        const std::string kept = dir.File("kept.wav");
        TestPrompt().ChooseFiles({wxString(kept)});
        record();
        ASSERT_NE(engine.wavFile.load(), nullptr);
        EXPECT_TRUE(PumpUntilFileHolds(kept, 44 + 16384));
        ASSERT_TRUE(server.Restart([&] {
            engine.RestartSound();
            EXPECT_EQ(engine.openPorts.load(), 0);
            EXPECT_TRUE(ticked()) << "the take goes on";
            record();
            EXPECT_FALSE(ticked());
            EXPECT_EQ(engine.wavFile.load(), nullptr) << "finished at once";
        })) << server.Reason();
        complete(kept);
        engine.CloseAllSounds();
    }
    theOrgan = nullptr;
    frame->Destroy();
    PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
    SetAudioApiFactory(nullptr);
}

} // namespace
