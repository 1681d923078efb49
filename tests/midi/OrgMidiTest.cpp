#include "MidiTestSupport.h"

#include "foundation/OrgUtil.h"
#include "model/OrgEngineLink.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"

#include <wx/msgdlg.h>

#include <functional>

namespace {

// The monitor's view of every word the GUI thread drained (byte count on top).
class MidiInputTest : public MidiWorld {
protected:
    void SetUp() override
    {
        MidiWorld::SetUp();
        sound->midiLogActive = true;
        sound->midiLogTarget = &monitor;
    }

    std::vector<int> Drained()
    {
        monitor.calls.clear();
        Manager().DrainInput();
        std::vector<int> words;
        for (const auto& call : monitor.calls)
            words.push_back(call.value & 0xFFFFFF);
        return words;
    }

    RecordingReceiver monitor;
};

TEST_F(MidiInputTest, NamesDecorateDuplicatesStripAlsaNumbersAndLeaveOutOwnPorts)
{
    fake.AddInput("Keyboard");
    fake.AddInput("Pedal 24:0");
    fake.AddInput("Keyboard");
    fake.AddInput("Pelmora:out 130:0");
    fake.AddInput("Keyboard");
    fake.AddOutput("Lamps");
    OrgMidi& midi = Manager();
    EXPECT_EQ(midi.InputCount(), 4);
    const std::vector<wxString> expected{"Keyboard", "Pedal", "Keyboard2", "Keyboard3"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(midi.GetInputName(i), expected[static_cast<size_t>(i)]);
    EXPECT_EQ(midi.GetInputName(-1), "");
    EXPECT_EQ(midi.GetInputName(4), "");
    EXPECT_EQ(midi.GetOutputName(0), "Lamps");
    EXPECT_EQ(midi.GetOutputName(1), "");
    EXPECT_TRUE(midi.IsSuspended()) << "the lists are built suspended";
}

TEST_F(MidiInputTest, StoredValueShiftsChannelsOrKeepsTheInputClosed)
{
    struct Case {
        int stored;
        uint32_t sent;
        int expected; // -1: nothing arrives
    };
    const Case cases[] = {
        {0, 0x403C92, 0x403C92},  {14, 0x403C92, 0x403C90}, {16, 0x403C92, 0x403C92},
        {17, 0x403C92, 0x403C93}, {1, 0x0000C5, 0x0000C6},  {-3, 0x403C92, -1},
    };
    fake.AddInput("In");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        g_orgConfig->SetMidiDeviceValue("In", c.stored);
        OrgMidi& midi = Manager();
        midi.OpenInputs();
        midi.Resume();
        EXPECT_EQ(midi.OpenInputCount(), c.stored < 0 ? 0 : 1);
        EXPECT_EQ(fake.Deliver(0, c.sent), c.stored >= 0);
        const std::vector<int> got = Drained();
        if (c.expected < 0)
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, std::vector<int>{c.expected});
    }
}

TEST_F(MidiInputTest, FailedOpenIsNeitherStartedNorCounted)
{
    fake.AddInput("Broken");
    fake.AddInput("Good");
    fake.FailOpen("Broken");
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    EXPECT_EQ(midi.OpenInputCount(), 1);
    EXPECT_FALSE(fake.InputOpen(0));
    EXPECT_TRUE(fake.InputOpen(1));
}

TEST_F(MidiInputTest, SystemMessagesAreDroppedUncountedButKeepTheInputAlive)
{
    fake.AddInput("In");
    g_orgConfig->SetMidiActSense(true);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    for (uint32_t status : {0x7Fu, 0xF8u, 0xFEu})
        fake.Deliver(0, status);
    EXPECT_EQ(midi.inputCounter.load(), 0);
    EXPECT_TRUE(Drained().empty());
    // A keyboard that sends only active sensing (every 300 ms) never times out.
    for (int call = 1; call <= 40; ++call) {
        if (call % 3 == 0)
            fake.Deliver(0, 0xFE);
        midi.Timer().Notify();
    }
    EXPECT_FALSE(midi.timeoutLatch.load());
    for (int call = 1; call <= 20; ++call)
        midi.Timer().Notify();
    EXPECT_TRUE(midi.timeoutLatch.load()) << "silence does";
}

TEST_F(MidiInputTest, BurstRingKeepsTheFirst256AndReportsJamAndOverrunOnce)
{
    fake.AddInput("In");
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    for (int i = 0; i < 300; ++i)
        fake.Deliver(0, static_cast<uint32_t>(0x00B0 | (i % 128) << 8 | 1 << 16), MidiInKind::MoreData);
    fake.Deliver(0, 0x7F3C91);
    std::vector<int> expected{OrgMidi::JamWord, OrgMidi::OverrunWord};
    for (int i = 0; i < 256; ++i)
        expected.push_back(0x00B0 | (i % 128) << 8 | 1 << 16);
    expected.push_back(0x7F3C91);
    EXPECT_EQ(Drained(), expected);
    EXPECT_TRUE(midi.jamLatch.load());
    EXPECT_TRUE(midi.overrunLatch.load());

    // While the latches stay set, a further burst reports nothing.
    fake.Deliver(0, 0x0105B0, MidiInKind::MoreData);
    fake.Deliver(0, 0x0205B0);
    EXPECT_EQ(Drained(), (std::vector<int>{0x0105B0, 0x0205B0}));
}

TEST_F(MidiInputTest, BurstOf200GivesOneWakeUpAndTheDrainKeepsOrder)
{
    fake.AddInput("In");
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    std::vector<uint32_t> words;
    for (int i = 0; i < 200; ++i)
        words.push_back(static_cast<uint32_t>(0x90 | (i % 100) << 8 | (i / 100 + 1) << 16));
    ASSERT_TRUE(fake.DeliverOnThread(0, words));
    DeliverPendingEvents();
    EXPECT_EQ(MidiInputEvents(), 1);
    EXPECT_EQ(Drained(), std::vector<int>(words.begin(), words.end()));
    // A word after the drain wakes the frame again.
    fake.Deliver(0, 0x3C80);
    DeliverPendingEvents();
    EXPECT_EQ(MidiInputEvents(), 2);
}

TEST_F(MidiInputTest, FullInputQueueStillPlaysKeys)
{
    fake.AddInput("In");
    BindManualInput(2, 0x9100);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    for (int i = 0; i < OrgMidi::InputQueueSize; ++i)
        fake.Deliver(0, 0x0001B5);
    ASSERT_EQ(midi.WaitingInputWords(), 1000u);
    fake.Deliver(0, 0x403C91);
    EXPECT_EQ(Held(2), std::vector<int>{24});
    EXPECT_EQ(midi.WaitingInputWords(), 1000u);
}

TEST_F(MidiInputTest, SuspendedNothingReachesKeysOrQueue)
{
    fake.AddInput("In");
    BindManualInput(2, 0x9100);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    ScriptedPrompt prompt;
    SetPrompt(&prompt);
    midi.Suspend(); // returns at once: nothing inside
    fake.Deliver(0, 0x403C91);
    EXPECT_TRUE(Held(2).empty());
    EXPECT_EQ(midi.WaitingInputWords(), 0u);
    midi.Resume();
    fake.Deliver(0, 0x403C91);
    EXPECT_EQ(Held(2), std::vector<int>{24});
    SetPrompt(nullptr);
}

// Releases that come while the organ cannot take them: input suspended while
// the sound is closed and opened, or input running while the sound restarts.
// Manual 2 listens on channel 2.
class LateReleaseTest : public MidiInputTest {
protected:
    void SetUp() override
    {
        MidiInputTest::SetUp();
        SetPrompt(&prompt);
        BindManualInput(2, 0x9100);
    }
    void TearDown() override
    {
        SetPrompt(nullptr);
        MidiInputTest::TearDown();
    }
    // The inputs called `names` found, opened and playing.
    OrgMidi& Playing(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fake.AddInput(name);
        OrgMidi& midi = Manager();
        midi.OpenInputs();
        midi.Resume();
        return midi;
    }

    ScriptedPrompt prompt;
};

// Such a release is not lost: the organ keeps the key meanwhile, and lets it
// go as soon as it sounds again.
TEST_F(LateReleaseTest, TheKeyGoesOnceTheOrganSounds)
{
    OrgMidi& midi = Playing({"In"});
    const struct {
        const char* name;
        uint32_t release;
        bool suspended; // else: input running, the organ not sounding
    } cases[] = {
        {"note-off, input suspended", 0x003C81, true},
        {"note-on without velocity, input suspended", 0x003C91, true},
        {"All Notes Off, input suspended", 0x007BB1, true},
        {"note-off, the sound restarting", 0x003C81, false},
        {"All Notes Off, the sound restarting", 0x007BB1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake.Deliver(0, 0x403C91));
        ASSERT_TRUE(fake.Deliver(0, 0x403E91));
        ASSERT_EQ(Held(2), (std::vector<int>{24, 26}));
        if (c.suspended)
            midi.Suspend();
        else
            sound->organSounding = false;
        fake.Deliver(0, c.release);
        midi.PollInput();
        EXPECT_EQ(Held(2), (std::vector<int>{24, 26})) << "nothing reaches the organ meanwhile";
        if (c.suspended)
            midi.Resume();
        else
            sound->organSounding = true;
        midi.PollInput();
        EXPECT_EQ(Held(2), (c.release & 0xF0) == 0xB0 ? std::vector<int>{} : std::vector<int>{26});
        ASSERT_TRUE(fake.Deliver(0, 0x003E81));
        EXPECT_TRUE(Held(2).empty());
    }
}

// Pressed again before the organ let it go, the key sounds anew (its echo
// shows it) rather than being taken for one still held.
TEST_F(LateReleaseTest, AKeyPressedAgainSoundsAnew)
{
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutName("Out");
    SetManualMidiOutWord(2, 0x0100 | 36); // channel 2, key index 0 sends note 36
    OrgMidi& midi = Playing({"In"});
    ASSERT_TRUE(midi.OpenOutputs());
    ASSERT_TRUE(fake.Deliver(0, 0x403C91));
    // Words still queued when the input is suspended are not sent: the
    // press's echo must be out first (a loaded machine ran the output
    // thread after the suspend).
    ASSERT_TRUE(midi.WaitOutputIdle(30000));
    midi.Suspend();
    fake.Deliver(0, 0x003C81);
    midi.Resume();
    ASSERT_TRUE(fake.Deliver(0, 0x503C91));
    ASSERT_TRUE(midi.WaitOutputIdle(5000));
    std::vector<std::vector<uint8_t>> echo;
    for (const FakeMidiPorts::Sent& sent : fake.SentMessages())
        echo.push_back(sent.bytes);
    EXPECT_EQ(echo, (std::vector<std::vector<uint8_t>>{
                        {0x91, 60, 0x40}, {0x91, 60, 0}, {0x91, 60, 0x50}}));
    EXPECT_EQ(Held(2), std::vector<int>{24});
}

// A release that waited is not played into another organ loaded meanwhile,
// where the same key may be held for another reason.
TEST_F(LateReleaseTest, AReleaseForAnOrganThatWentLeavesTheNextOneAlone)
{
    OrgMidi& midi = Playing({"In"});
    ASSERT_TRUE(fake.Deliver(0, 0x403C91));
    midi.Suspend();
    fake.Deliver(0, 0x003C81);
    std::unique_ptr<OrgFile> next = MakeOrgan();
    theOrgan = next.get();
    organ = std::move(next);
    organ->Manuals[2].SetKeyState(60, 64, false, nullptr); // the PC keyboard
    midi.Resume();
    midi.PollInput();
    EXPECT_EQ(Held(2), std::vector<int>{24});
}

// An input closed by OK in the MIDI settings lets go of its keys also when
// another keyboard on the same channel once held the same key and let it go
// while input was suspended.
TEST_F(LateReleaseTest, AClosedInputLetsGoOfAKeyAnotherKeyboardLetGoWhileSuspended)
{
    OrgMidi& midi = Playing({"A", "B"});
    ASSERT_TRUE(fake.Deliver(1, 0x403C91)); // B holds c'
    midi.Suspend();
    fake.Deliver(1, 0x003C81); // and lets it go, unheard
    midi.Resume();
    ASSERT_TRUE(fake.Deliver(0, 0x403C91)); // A holds c'
    midi.SetInputChannelOffset(0, 1);
    midi.ApplyInputSettings();
    EXPECT_TRUE(Held(2).empty()) << "nobody holds c'";
}

// Two keyboards hold the same key, but the key shift changed between their
// presses, so each pressed another organ key. Closing one input lets go of
// its own organ key and leaves the other's to its keyboard.
TEST_F(LateReleaseTest, AClosedInputLetsGoOfItsOwnKeyWhereAnotherHoldsTheSameNoteElsewhere)
{
    OrgMidi& midi = Playing({"A", "B"});
    ASSERT_TRUE(fake.Deliver(0, 0x403C91)); // A: c' on the Great's key 24
    BindManualInput(2, 0x910C);             // an octave up from now on
    ASSERT_TRUE(fake.Deliver(1, 0x403C91)); // B: c' on key 36
    ASSERT_EQ(Held(2), (std::vector<int>{24, 36}));
    midi.SetInputChannelOffset(0, ~0);
    midi.ApplyInputSettings();
    EXPECT_EQ(Held(2), std::vector<int>{36}) << "A's key goes, B's stays";
    ASSERT_TRUE(fake.Deliver(1, 0x003C81));
    EXPECT_TRUE(Held(2).empty()) << "B's note-off lets go of its own key";
}

// Two keyboards on the same channel hold the same key: A's note-on sounded,
// B's came while the organ could not take it. A's release, played late, is
// not left to B, which never owed the organ anything: the key goes then or,
// at the latest, with B's own note-off, whenever that comes.
TEST_F(LateReleaseTest, AKeyTwoKeyboardsHeldGoesWhenBothLetGoAcrossRestarts)
{
    enum class When { Suspended, Restarting, Sounding };
    const struct {
        const char* name;
        When bPresses, aReleases, bReleases;
    } cases[] = {
        {"B pressed suspended, both let go suspended in turn", When::Suspended, When::Suspended,
         When::Suspended},
        {"B pressed restarting, both let go restarting in turn", When::Restarting,
         When::Restarting, When::Restarting},
        {"B pressed suspended, A lets go restarting, B suspended", When::Suspended,
         When::Restarting, When::Suspended},
        {"B pressed restarting, A lets go suspended, B heard", When::Restarting, When::Suspended,
         When::Sounding},
    };
    OrgMidi& midi = Playing({"A", "B"});
    // The organ cannot take a word `when` says, then sounds again and polls.
    const auto deliver = [&](When when, int input, uint32_t word) {
        if (when == When::Suspended)
            midi.Suspend();
        else if (when == When::Restarting)
            sound->organSounding = false;
        fake.Deliver(input, word);
        midi.Resume();
        sound->organSounding = true;
        midi.PollInput();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake.Deliver(0, 0x403C91)); // A: c' sounds
        ASSERT_EQ(Held(2), std::vector<int>{24});
        deliver(c.bPresses, 1, 0x403C91);
        deliver(c.aReleases, 0, 0x003C81);
        deliver(c.bReleases, 1, 0x003C81);
        EXPECT_TRUE(Held(2).empty()) << "both keyboards let go of c'";
        organ->Manuals[2].ResetKeyStates(); // the next case starts clean
    }
}

// A key let go ends the organ key its note-on pressed, whatever changed in
// the mapping from MIDI to the organ's keys while it was held, and however
// it is let go: the mapping of the moment may lead elsewhere or nowhere.
TEST_F(LateReleaseTest, ALetGoEndsTheKeyItsNoteOnPressedWhateverChangedMeanwhile)
{
    OrgMidi& midi = Playing({"In"});
    g_orgConfig->SetMidiActSense(true);
    BindManualInput(3, 0x9200);
    const struct {
        const char* name;
        std::function<void(bool)> change; // true: make it, false: undo it
    } changes[] = {
        {"the transposition raised by two, the sound restarted",
         [&](bool make) {
             sound->organSounding = false;
             sound->transpose = make ? 2 : 0;
             sound->organSounding = true;
         }},
        {"the key shift an octave up",
         [&](bool make) { BindManualInput(2, make ? 0x910C : 0x9100); }},
        {"the key shift an octave down",
         [&](bool make) { BindManualInput(2, make ? 0x9180 : 0x9100); }},
        {"the manual's channel moved to 4",
         [&](bool make) { BindManualInput(2, make ? 0x9300 : 0x9100); }},
        {"its channel taken by manual 3",
         [&](bool make) {
             BindManualInput(2, make ? 0x9200 : 0x9100);
             BindManualInput(3, make ? 0x9100 : 0x9200);
         }},
        {"the range ending below the keys",
         [&](bool make) { g_orgConfig->SetMidiMax(9, make ? 50 : 127); }},
        {"the manual moved to input 3",
         [&](bool make) {
             MidiLock lock;
             organ->Manuals[2].midiInput = make ? 3 : 2;
         }},
    };
    const struct {
        const char* name;
        std::function<void()> letGo;
    } ways[] = {
        {"note-offs",
         [&] {
             fake.Deliver(0, 0x003C81);
             fake.Deliver(0, 0x004081);
         }},
        {"note-ons without velocity",
         [&] {
             fake.Deliver(0, 0x003C91);
             fake.Deliver(0, 0x004091);
         }},
        {"All Notes Off", [&] { fake.Deliver(0, 0x007BB1); }},
        {"note-offs while input is suspended",
         [&] {
             midi.Suspend();
             fake.Deliver(0, 0x003C81);
             fake.Deliver(0, 0x004081);
             midi.Resume();
             midi.PollInput();
         }},
        {"the input closed by the MIDI settings",
         [&] {
             midi.SetInputChannelOffset(0, ~0);
             midi.ApplyInputSettings();
             midi.SetInputChannelOffset(0, 0);
             midi.ApplyInputSettings();
         }},
        {"the keyboard fallen silent",
         [&] {
             for (int tick = 0; tick < 20 && !midi.timeoutLatch.exchange(false); ++tick)
                 midi.Timer().Notify();
         }},
    };
    for (const auto& change : changes)
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << change.name << ", let go by " << way.name);
            ASSERT_TRUE(fake.Deliver(0, 0x403C91));
            ASSERT_TRUE(fake.Deliver(0, 0x404091));
            ASSERT_EQ(Held(2), (std::vector<int>{24, 28}));
            change.change(true);
            way.letGo();
            EXPECT_TRUE(Held(1).empty() && Held(2).empty() && Held(3).empty())
                << "keys down: " << testing::PrintToString(Held(2)) << " on the manual, "
                << testing::PrintToString(Held(3)) << " on manual 3";
            change.change(false);
            for (int m = 1; m <= 3; ++m)
                organ->Manuals[m].ResetKeyStates();
            ASSERT_TRUE(fake.InputOpen(0));
        }
}

class MidiTimerTest : public MidiInputTest {};

TEST_F(MidiTimerTest, ActiveSensingTimeoutsReopenEverythingAndResetControls)
{
    fake.AddInput("In");
    fake.AddOutput("Out");
    g_orgConfig->SetMidiActSense(true);
    g_orgConfig->SetMidiOutName("Out");
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.OpenOutputs();
    midi.Resume();
    organ->Manuals[1].divisionals.clear();
    const int opensBefore = fake.OpenCalls();

    std::vector<int> timeoutsAt;
    for (int call = 1; call <= 520; ++call) {
        midi.Timer().Notify();
        if (midi.timeoutLatch.exchange(false))
            timeoutsAt.push_back(call);
    }
    EXPECT_EQ(timeoutsAt, (std::vector<int>{10, 260, 510}));
    EXPECT_EQ(Drained(), (std::vector<int>{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_GT(fake.OpenCalls(), opensBefore) << "devices reopened";
    EXPECT_TRUE(fake.InputOpen(0));
    EXPECT_TRUE(fake.OutputOpen(0));
    EXPECT_FALSE(midi.IsSuspended());
}

// A keyboard that falls silent with keys held sends none of their note-offs:
// the time-out that closes it lets them go, on every manual they reached,
// before it opens it again. Its stops pushed in, the next registration would
// otherwise sound them.
TEST_F(MidiTimerTest, AnInputClosedByTheTimeOutLetsGoOfItsKeys)
{
    fake.AddInput("A");
    fake.AddInput("B");
    // Gear listening to the key echo of both manuals.
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutName("Out");
    SetManualMidiOutWord(1, 0x0224);
    SetManualMidiOutWord(2, 0x0324);
    g_orgConfig->SetMidiActSense(true);
    BindManualInput(1, 0x9000);
    BindManualInput(2, 0x9100);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.OpenOutputs();
    midi.Resume();
    ASSERT_TRUE(fake.Deliver(0, 0x403C90));
    ASSERT_TRUE(fake.Deliver(1, 0x403C90)); // the same key from B
    ASSERT_TRUE(fake.Deliver(1, 0x404091));
    ASSERT_EQ(Held(1), std::vector<int>{24});
    ASSERT_EQ(Held(2), std::vector<int>{28});
    int ticks = 0;
    while (ticks < 20 && !midi.timeoutLatch.load()) {
        midi.Timer().Notify();
        ++ticks;
    }
    ASSERT_EQ(ticks, 10) << "the time-out after a second of silence";
    EXPECT_TRUE(Held(1).empty());
    EXPECT_TRUE(Held(2).empty());
    // The gear hears the keys go before the output closes for the reopening.
    ASSERT_TRUE(midi.WaitOutputIdle(5000));
    EXPECT_EQ(fake.SentMessages(), (std::vector<FakeMidiPorts::Sent>{{0, {0x92, 0x3C, 0x40}},
                                                                     {0, {0x93, 0x40, 0x40}},
                                                                     {0, {0x92, 0x3C, 0x00}},
                                                                     {0, {0x93, 0x40, 0x00}}}))
        << "the key echo";
    EXPECT_TRUE(fake.OutputOpen(0)) << "opened again";
    EXPECT_TRUE(fake.InputOpen(0) && fake.InputOpen(1)) << "both opened again";
    // The keyboards play on; a note-off that comes after all finds nothing.
    ASSERT_TRUE(fake.Deliver(0, 0x003C90));
    ASSERT_TRUE(fake.Deliver(1, 0x403E90));
    EXPECT_EQ(Held(1), std::vector<int>{26});
    EXPECT_TRUE(Held(2).empty());
}

// Every port lost at once (the JACK server went away) while a key is held,
// and the devices back under their old names: the device check drops every
// record as for a device gone, letting go of the key, and opens the devices
// again, though their names never left the list it compares.
TEST_F(MidiTimerTest, AllPortsLostLetGoOfTheirKeysAndOpenAgainUnderTheirOldNames)
{
    fake.AddInput("A");
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutName("Out");
    BindManualInput(1, 0x9000);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.OpenOutputs();
    midi.Resume();
    ASSERT_TRUE(fake.Deliver(0, 0x403C90));
    ASSERT_EQ(Held(1), std::vector<int>{24});

    fake.LoseAllPorts();
    EXPECT_FALSE(fake.Deliver(0, 0x003C90)) << "closed with the ports";
    const int opens = fake.OpenCalls();
    for (int i = 0; i < 10; ++i)
        midi.Timer().Notify();
    EXPECT_TRUE(Held(1).empty()) << "the key let go";
    EXPECT_EQ(fake.OpenCalls() - opens, 2) << "the input and the output opened again";
    EXPECT_TRUE(fake.InputOpen(0));
    EXPECT_TRUE(fake.OutputOpen(0));
    EXPECT_EQ(midi.OpenInputCount(), 1);
    EXPECT_EQ(midi.OpenOutputCount(), 1);
    ASSERT_TRUE(fake.Deliver(0, 0x403E90));
    EXPECT_EQ(Held(1), std::vector<int>{26});
}

TEST_F(MidiTimerTest, PcIsActiveControllerEverySecondOnItsChannel)
{
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutName("Out");
    for (int channel : {16, 0}) {
        SCOPED_TRACE(channel);
        g_orgConfig->SetActiveCtrlChannel(channel);
        OrgMidi& manager = Manager();
        manager.OpenOutputs();
        manager.Resume();
        fake.ClearSent();
        for (int i = 0; i < 20; ++i)
            manager.Timer().Notify();
        ASSERT_TRUE(manager.WaitOutputIdle(5000));
        std::vector<FakeMidiPorts::Sent> expected;
        if (channel == 16)
            expected.assign(2, {0, {0xBF, 0x03, 0x70}});
        EXPECT_EQ(fake.SentMessages(), expected);
        midi.reset();
    }
}

TEST_F(MidiTimerTest, DevicesThatComeAndGoLeaveTheOtherInputsOpen)
{
    fake.AddInput("A");
    fake.AddOutput("Out");
    g_orgConfig->SetMidiOutName("Out");
    g_orgConfig->SetMidiDeviceValue("A", 2);
    g_orgConfig->SetMidiDeviceValue("B", 5);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.OpenOutputs();
    midi.Resume();
    const unsigned suspends = midi.SuspendCount();
    const auto second = [&] {
        for (int i = 0; i < 10; ++i)
            midi.Timer().Notify();
    };

    // B comes: only B is opened; A plays on with its offset.
    fake.AddInput("B");
    int opens = fake.OpenCalls();
    second();
    EXPECT_EQ(midi.InputCount(), 2);
    EXPECT_TRUE(fake.InputOpen(0));
    EXPECT_TRUE(fake.InputOpen(1));
    EXPECT_EQ(midi.OpenInputCount(), 2);
    EXPECT_EQ(fake.OpenCalls() - opens, 1) << "B alone, no output";
    EXPECT_TRUE(fake.Deliver(0, 0x403C90));
    EXPECT_TRUE(fake.Deliver(1, 0x403C90));
    EXPECT_EQ(Drained(), (std::vector<int>{0x403C92, 0x403C95}));

    // A goes: B, now first in the list, stays open with its own offset, and
    // what A played before it went still reaches the dispatcher.
    EXPECT_TRUE(fake.Deliver(0, 0x003C80));
    fake.RemoveInput("A");
    opens = fake.OpenCalls();
    second();
    EXPECT_EQ(midi.InputCount(), 1);
    EXPECT_EQ(midi.GetInputName(0), "B");
    EXPECT_EQ(midi.GetInputChannelOffset(0), 5);
    EXPECT_EQ(midi.OpenInputCount(), 1);
    EXPECT_EQ(fake.OpenCalls(), opens) << "nothing reopened";
    EXPECT_TRUE(fake.InputOpen(0));
    EXPECT_FALSE(fake.InputOpen(1)) << "A's input closed";
    EXPECT_TRUE(fake.Deliver(0, 0x403D90));
    EXPECT_EQ(Drained(), (std::vector<int>{0x3C82, 0x403D95}));
    EXPECT_EQ(midi.SuspendCount(), suspends) << "input processing never stopped";
    EXPECT_FALSE(midi.IsSuspended());
}

// What OK in the MIDI settings applies: A is left as it was, B is turned off,
// C gets another offset. Manual 1 listens on channel 1, 2 on channel 2, 3 on
// channel 3.
TEST_F(MidiTimerTest, ApplyKeepsUnchangedInputsOpenAndClosedOnesLetGoOfTheirKeys)
{
    for (const wxString name : {"A", "B", "C"})
        fake.AddInput(name);
    g_orgConfig->SetMidiDeviceValue("C", 1);
    BindManualInput(1, 0x9000);
    BindManualInput(2, 0x9100);
    BindManualInput(3, 0x9200);
    OrgMidi& midi = Manager();
    midi.OpenInputs();
    midi.Resume();
    const unsigned suspends = midi.SuspendCount();
    // c' (key 24) held by A and B, d' (key 26) by B alone, e' by A alone;
    // C's d' arrives on channel 2.
    for (const auto& [input, word] : std::vector<std::pair<int, uint32_t>>{
             {0, 0x403C90}, {1, 0x403C90}, {1, 0x403E90}, {0, 0x404090}, {2, 0x403E90}})
        ASSERT_TRUE(fake.Deliver(input, word));
    ASSERT_EQ(Held(1), (std::vector<int>{24, 26, 28}));
    ASSERT_EQ(Held(2), std::vector<int>{26});
    Drained();

    midi.SetInputChannelOffset(1, ~0);
    midi.SetInputChannelOffset(2, 2);
    // The new offset waits for the apply: C's note-off still finds its key.
    ASSERT_TRUE(fake.Deliver(2, 0x003E80));
    EXPECT_TRUE(Held(2).empty());
    ASSERT_TRUE(fake.Deliver(2, 0x403E90));
    const int opens = fake.OpenCalls();
    midi.ApplyInputSettings();
    EXPECT_EQ(fake.OpenCalls() - opens, 1) << "C alone reopened";
    EXPECT_TRUE(fake.InputOpen(0));
    EXPECT_FALSE(fake.InputOpen(1));
    EXPECT_TRUE(fake.InputOpen(2));
    EXPECT_EQ(midi.OpenInputCount(), 2);
    EXPECT_EQ(midi.SuspendCount(), suspends) << "input processing never stopped";
    EXPECT_FALSE(midi.IsSuspended());
    EXPECT_EQ(Held(1), (std::vector<int>{24, 28})) << "B let go of d'; A still holds c' and e'";
    EXPECT_TRUE(Held(2).empty()) << "C let go of its key";

    // A plays on, C on its new channel; an apply with nothing changed
    // reopens nothing.
    ASSERT_TRUE(fake.Deliver(0, 0x003C80));
    ASSERT_TRUE(fake.Deliver(2, 0x403E90));
    EXPECT_EQ(Held(1), std::vector<int>{28});
    EXPECT_EQ(Held(3), std::vector<int>{26});
    midi.ApplyInputSettings();
    EXPECT_EQ(fake.OpenCalls() - opens, 1);
    EXPECT_EQ(Held(1), std::vector<int>{28});
    EXPECT_EQ(Held(3), std::vector<int>{26});
    EXPECT_EQ(Drained(), (std::vector<int>{0x3C80, 0x3E81, 0x403E91, 0x403E92}))
        << "every word A and C played reached the dispatcher, C's on its channel of the time";

    // A device that goes lets go of its keys too: its note-offs never come.
    fake.RemoveInput("C");
    midi.CheckDevices();
    EXPECT_TRUE(Held(3).empty());
    EXPECT_EQ(Held(1), std::vector<int>{28});
}

} // namespace
