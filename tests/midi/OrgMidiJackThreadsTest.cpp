// The manager over the real MIDI layer on a JACK server of the test's own: a
// keyboard port plays a manual and switches a stop, a lamp port receives the
// key echo and the stop's lamp.
#include "MidiTestSupport.h"
#include "support/CanvasPaint.h"

#include "sound/OrgEvents.h"
#include "foundation/MidiLcd.h"
#include "model/OrgEnclosure.h"
#include "model/OrgEngineLink.h"
#include "model/OrgRedrawSink.h"
#include "model/OrgStop.h"
#include "model/RecordingDC.h"
#include "platform/RtMidiPorts.h"
#include "support/JackDummyServer.h"
#include "support/JackMidiStandIn.h"
#include "support/JackMidiTools.h"
#include "support/Poll.h"
#include "support/RecordingRedrawSink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

// Paints each changed control when its notice is handled, as the console
// panel does; painting sends the lamp.
class PaintingSink : public RecordingRedrawSink {
public:
    void Handle()
    {
        for (OrgControl* control : Deliver())
            if (auto* drawstop = dynamic_cast<OrgDrawstop*>(control))
                PaintOn(*drawstop, 0, 0, &dc);
    }
    // As the console panel handles an enclosure's change: its level commands.
    void HandleEnclosures()
    {
        for (const Posted& entry : posted)
            if (entry.Kind() == OrgRedrawKind::EnclosureChanged)
                theSound->analogBits.SendOutCommandsForEvent(OrgNoticeEvent(entry.notice));
        posted.clear();
    }
    dc_doubles::RecordingDC dc;
};

// Waits (on the GUI thread) until `done` holds, draining the input queue.
template <class Done> bool PumpUntil(OrgMidi& midi, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        midi.DrainInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    midi.DrainInput();
    return true;
}

class OrgMidiJackThreads : public MidiWorld {
protected:
    void SetUp() override
    {
        MidiWorld::SetUp();
        PELMORA_REQUIRE_JACK(server);
        // The real layer, a client of this test's server only.
        ports = std::make_unique<RtMidiPorts>();
        SetMidiPorts(ports.get());
        devices = std::make_unique<JackKeysAndLamps>();
        ASSERT_TRUE(devices->Ready()) << devices->Error();
        keys = &devices->keys;
        lamps = &devices->lamps;
    }
    void TearDown() override
    {
        if (midi)
            midi->Shutdown();
        midi.reset();
        SetMidiPorts(nullptr);
        ports.reset();
        devices.reset();
        MidiWorld::TearDown();
    }

    // Whether the program's input on the keyboard has joined the graph the
    // server runs (a cycle or more after it was made), waiting for it.
    bool KeysConnected()
    {
        return PollUntil([&] { return keys->Connected(); }, JackWaitMs);
    }

    // The keyboard plays `messages` on a thread of its own, `gapMs` apart,
    // while a device comes or goes (`toggle`) `Changes` times, once after
    // each equal run of the messages, and the GUI thread runs `check` (the
    // device check) and drains the input about every `checkMs` meanwhile.
    // Each run begins once the change before it is made: a busy machine may
    // take longer to start a JACK client than the keyboard takes to play all
    // of it; the runs are then played while the check finds the changes.
    // Answers how many changes were made.
    static constexpr int Changes = 4;
    int PlayWhileADeviceComesAndGoes(OrgMidi& manager, const std::vector<Bytes>& messages,
                                     int gapMs, const std::function<void()>& toggle,
                                     const std::function<void()>& check, int checkMs)
    {
        const int count = static_cast<int>(messages.size());
        const int perChange = count / (Changes + 1);
        std::atomic<int> sent{0}, changes{0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::thread keyboard([&] {
            for (int i = 0; i < count; ++i) {
                const int due = std::min(Changes, i / perChange);
                while (changes.load() < due && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const Bytes& message = messages[static_cast<size_t>(i)];
                keys->Send(message);
                sent.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            }
        });
        while (sent.load() < count && std::chrono::steady_clock::now() < end) {
            if (changes.load() < Changes && sent.load() / perChange > changes.load()) {
                toggle();
                changes.fetch_add(1);
            }
            check();
            PumpUntil(manager, [start = std::chrono::steady_clock::now(), checkMs] {
                return std::chrono::steady_clock::now() - start >
                       std::chrono::milliseconds(checkMs);
            });
        }
        keyboard.join();
        check();
        return changes.load();
    }

    JackDummyServer server;
    std::unique_ptr<JackKeysAndLamps> devices;
    JackMidiStandIn* keys = nullptr;
    JackMidiStandIn* lamps = nullptr;
    std::unique_ptr<RtMidiPorts> ports;
};

TEST_F(OrgMidiJackThreads, KeyboardPlaysAManualAndSwitchesAStopWithEchoAndLamp)
{
    BindManualInput(2, 0x9100);
    SetManualMidiOutWord(2, 0x0324);
    g_orgConfig->SetMidiOutCount(1);
    g_orgConfig->SetMidiOutPortName(0, "LampsTest:lamps");
    g_orgConfig->SetMidiOutMask(0, 0x0008);
    auto stop = std::make_unique<OrgStop>();
    stop->manualIndex = 1;
    stop->midiType = 0xC0;
    stop->midiKey = 9;
    stop->midiKey2 = 255;
    stop->midiChannel = 4;
    stop->feedback = 0x0311;
    OrgStop& drawstop = *stop;
    organ->Manuals[1].stops.push_back(std::move(stop));
    PaintingSink sink;

    OrgMidi& manager = Manager();
    manager.OpenInputs();
    ASSERT_TRUE(manager.OpenOutputs());
    manager.Resume();
    ASSERT_EQ(manager.OpenInputCount(), 1)
        << "the keyboard port; listed: " << ListedInputs(manager);
    ASSERT_TRUE(KeysConnected());

    keys->Send(Bytes{0x91, 0x3C, 0x40});
    ASSERT_TRUE(PumpUntil(manager, [&] { return Held(2) == std::vector<int>{24}; }));
    keys->Send(Bytes{0x81, 0x3C, 0x40});
    ASSERT_TRUE(PumpUntil(manager, [&] { return Held(2).empty(); }));
    EXPECT_EQ(lamps->WaitForReceived(2),
              (std::vector<Bytes>{{0x93, 0x3C, 0x40}, {0x93, 0x3C, 0x00}}))
        << "the server's ports:\n"
        << JackConnections();

    keys->Send(Bytes{0xC3, 0x09});
    ASSERT_TRUE(PumpUntil(manager, [&] { return drawstop.IsOnBit(); }));
    sink.Handle();
    EXPECT_EQ(lamps->WaitForReceived(3).back(), (Bytes{0x93, 0x11, 0x40}));
}

// Keys let go in one instant may come as one JACK event that packs their
// note-offs, also with running status: each key goes.
TEST_F(OrgMidiJackThreads, AnEventThatPacksSeveralNoteOffsLetsGoOfEachKey)
{
    BindManualInput(2, 0x9100);
    OrgMidi& manager = Manager();
    manager.OpenInputs();
    manager.Resume();
    ASSERT_EQ(manager.OpenInputCount(), 1) << "the keyboard port; listed: " << ListedInputs(manager);
    ASSERT_TRUE(KeysConnected());
    const struct {
        const char* name;
        Bytes event;
    } cases[] = {
        {"two note-offs", {0x81, 0x3C, 0x40, 0x81, 0x40, 0x40}},
        {"note-ons without velocity, running status", {0x91, 0x3C, 0x00, 0x40, 0x00}},
        {"a program change, then a note-off and one by running status",
         {0xC5, 0x01, 0x81, 0x3C, 0x00, 0x40, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys->Send(Bytes{0x91, 0x3C, 0x40});
        keys->Send(Bytes{0x91, 0x40, 0x40});
        ASSERT_TRUE(PumpUntil(manager, [&] { return Held(2) == (std::vector<int>{24, 28}); }));
        keys->Send(c.event);
        EXPECT_TRUE(PumpUntil(manager, [&] { return Held(2).empty(); }))
            << "still held: " << ::testing::PrintToString(Held(2));
        organ->Manuals[2].ResetKeyStates();
    }
}

TEST_F(OrgMidiJackThreads, BannerAndEnclosureLevelCommandsReachTheConsole)
{
    SetMidiGroupWord(2, 0xB007); // "Encl. 1": controller 7 on channel 1
    g_orgConfig->SetMidiLcdChannel(4);
    g_orgConfig->SetMidiOutCount(1);
    g_orgConfig->SetMidiOutPortName(0, "LampsTest:lamps");
    g_orgConfig->SetMidiOutMask(0, 0x0008);
    for (int g = 0; g < 32; ++g)
        sound->analogBits.SetOutCmd(2, g, 4 << 8 | (40 + g));
    auto enclosure = std::make_unique<OrgEnclosure>();
    enclosure->midiInputNumber = 1;
    enclosure->value = 127;
    OrgEnclosure& pedal = *enclosure;
    organ->Enclosures.push_back(std::move(enclosure));
    organ->NumberOfEnclosures = 1;
    PaintingSink sink;

    OrgMidi& manager = Manager();
    manager.OpenInputs();
    ASSERT_TRUE(manager.OpenOutputs());
    manager.Resume();
    LcdShowBanner();
    std::vector<Bytes> expected{{0xB3, 83, 0}};
    for (char c : std::string("      Pelmora       "))
        expected.push_back({0xB3, 80, static_cast<unsigned char>(c)});
    expected.push_back({0xB3, 83, 64});
    for (int i = 0; i < 20; ++i)
        expected.push_back({0xB3, 80, 32});
    ASSERT_EQ(lamps->WaitForReceived(expected.size()), expected) << "the server's ports:\n"
                                                                 << JackConnections();

    keys->Send(Bytes{0xB0, 0x07, 20});
    ASSERT_TRUE(PumpUntil(manager, [&] { return pedal.GetPosition() == 20; }));
    sink.HandleEnclosures();
    for (int g = 0; g <= 5; ++g)
        expected.push_back({0x93, static_cast<unsigned char>(40 + g), 64});
    EXPECT_EQ(lamps->WaitForReceived(expected.size()), expected);
}

TEST_F(OrgMidiJackThreads, ASourceThatReplacesAnotherBetweenTwoChecksIsOpened)
{
    // Keyboards that play a short note every 300 ms from their start.
    JackMidiSequencer first("first-keyboard", 60, 100, 50, 300);
    ASSERT_TRUE(first.Start());
    OrgMidi& manager = Manager();
    manager.OpenInputs();
    manager.Resume();
    const int count = manager.InputCount();
    ASSERT_EQ(manager.OpenInputCount(), count);
    const auto heard = [&] {
        const uint8_t before = manager.inputCounter.load();
        return PumpUntil(manager, [&] { return manager.inputCounter.load() != before; });
    };
    ASSERT_TRUE(heard()) << "the first keyboard plays into the program";

    // One leaves and another comes before the next check: the count of
    // sources is the same, their names are not.
    first.Stop();
    JackMidiSequencer second("second-keyboard", 62, 100, 50, 300);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(PumpUntil(manager, [] { return FindJackPort("first-keyboard").empty(); }));
    manager.CheckDevices();
    EXPECT_EQ(manager.InputCount(), count);
    EXPECT_EQ(manager.OpenInputCount(), count);
    std::vector<wxString> names;
    for (int i = 0; i < manager.InputCount(); ++i)
        names.push_back(manager.GetInputName(i));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                            [](const wxString& name) { return name.Contains("second-keyboard"); }));
    EXPECT_TRUE(heard()) << "the second keyboard plays into the program";

    // Nothing changed: the next check leaves the open inputs alone.
    manager.CheckDevices();
    EXPECT_EQ(manager.OpenInputCount(), count);
    EXPECT_TRUE(heard());
}

// A keyboard played every 50 ms while another device comes and goes twice:
// every change of the list leaves the keyboard's input open and running, so
// each note it played reaches the organ.
TEST_F(OrgMidiJackThreads, AKeyboardBeingPlayedLosesNoNoteWhileAnotherDeviceComesAndGoes)
{
    RecordingReceiver monitor;
    sound->midiLogActive = true;
    sound->midiLogTarget = &monitor;
    OrgMidi& manager = Manager();
    manager.OpenInputs();
    manager.Resume();
    ASSERT_EQ(manager.OpenInputCount(), 1) << "the keyboard port; listed: " << ListedInputs(manager);
    // The connection joins the server's graph a cycle or more after it was
    // made: a note repeated until one arrives tells that it has.
    ASSERT_TRUE(PumpUntil(manager, [&] {
        keys->Send(Bytes{0x90, 100, 64});
        return !monitor.calls.empty();
    }));
    const unsigned suspends = manager.SuspendCount();

    constexpr int Notes = 40, First = 30;
    std::vector<int> played;
    std::vector<Bytes> messages;
    for (int n = First; n < First + Notes; ++n) {
        played.push_back(0x90 | n << 8 | 64 << 16);
        played.push_back(0x80 | n << 8);
        messages.push_back({0x90, static_cast<unsigned char>(n), 64});
        messages.push_back({0x80, static_cast<unsigned char>(n), 0});
    }
    // A note every 50 ms; the device check about every 50 ms, as often as
    // nothing else is to be done.
    std::unique_ptr<JackMidiKeys> newcomer;
    int mostListed = 0, mostOpen = 0;
    const int changes = PlayWhileADeviceComesAndGoes(
        manager, messages, 25,
        [&] {
            if (newcomer)
                newcomer.reset();
            else
                newcomer = std::make_unique<JackMidiKeys>("newcomer");
        },
        [&] {
            manager.CheckDevices();
            mostListed = std::max(mostListed, manager.InputCount());
            mostOpen = std::max(mostOpen, manager.OpenInputCount());
        },
        50);
    EXPECT_EQ(changes, Changes);
    EXPECT_GE(mostListed, 2) << "the other device was found";
    EXPECT_GE(mostOpen, 2) << "and opened";
    EXPECT_EQ(manager.InputCount(), 1) << "and left again";

    const auto heard = [&] {
        std::vector<int> words;
        for (const auto& call : monitor.calls) {
            const int word = call.value & 0xFFFFFF;
            const int note = word >> 8 & 0xFF;
            if (note >= First && note < First + Notes)
                words.push_back(word);
        }
        return words;
    };
    PumpUntil(manager, [&] { return heard().size() >= played.size(); });
    EXPECT_EQ(heard(), played) << "every note of the keyboard, in order";
    EXPECT_EQ(manager.SuspendCount(), suspends) << "input processing never stopped";
}

// Manual 2 echoes its keys to the lamp port (channel 4, each key its own
// note) while the keyboard plays 80 keys, one every 80 ms, and a device (an
// input port of the test's, which the program lists as an output) comes and
// goes twice; the once-a-second check runs about every 100 ms meanwhile and
// finds each change. The lamp port hears the press of every key and exactly
// one release of each.
TEST_F(OrgMidiJackThreads, TheKeyEchoLosesNothingWhileAnotherDeviceComesAndGoes)
{
    BindManualInput(2, 0x9100);
    SetManualMidiOutWord(2, 0x0324);
    g_orgConfig->SetMidiOutCount(1);
    g_orgConfig->SetMidiOutPortName(0, "LampsTest:lamps");
    g_orgConfig->SetMidiOutMask(0, 0xFFFF);
    OrgMidi& manager = Manager();
    manager.OpenInputs();
    ASSERT_TRUE(manager.OpenOutputs());
    manager.Resume();
    ASSERT_EQ(manager.OpenInputCount(), 1) << "the keyboard port; listed: " << ListedInputs(manager);
    const int listed = manager.OutputCount();
    // Both connections join the server's graph a cycle or more after they
    // were made: a key played until its echo comes tells that they have.
    // That key (the manual's last) is left out of what is read below.
    constexpr uint8_t Probe = 96;
    const auto echoed = [&](uint8_t note) {
        const std::vector<Bytes> heard = lamps->Received();
        return std::find(heard.begin(), heard.end(), Bytes{0x93, note, 0}) != heard.end();
    };
    ASSERT_TRUE(PumpUntil(manager,
                          [&] {
                              keys->Send(Bytes{0x91, Probe, 64});
                              keys->Send(Bytes{0x81, Probe, 0});
                              return echoed(Probe);
                          }))
        << "the server's ports:\n"
        << JackConnections();

    constexpr int Keys = 80;
    std::vector<uint8_t> played;
    std::vector<Bytes> messages;
    for (int i = 0; i < Keys; ++i) {
        const auto note = static_cast<uint8_t>(40 + i % 40);
        played.push_back(note);
        messages.push_back({0x91, note, 64});
        messages.push_back({0x81, note, 0});
    }
    std::unique_ptr<JackMidiStandIn> newcomer;
    int mostListed = 0;
    const int changes = PlayWhileADeviceComesAndGoes(
        manager, messages, 40,
        [&] {
            if (newcomer) {
                newcomer.reset();
            } else {
                newcomer = std::make_unique<JackMidiStandIn>("NewcomerTest", "in",
                                                             JackMidiStandIn::Direction::Receives);
            }
        },
        [&] {
            manager.OnSecond();
            mostListed = std::max(mostListed, manager.OutputCount());
        },
        100);
    EXPECT_EQ(changes, Changes);
    EXPECT_EQ(mostListed, listed + 1) << "the device was found";
    EXPECT_EQ(manager.OutputCount(), listed) << "and left again";

    // Once the last release has been played, its echo is queued ahead of a
    // word sent now; once that word has come, so has the echo.
    ASSERT_TRUE(PumpUntil(manager, [&] { return Held(2).empty(); }));
    const Bytes marker{0x9F, 127, 1};
    manager.SendShort(marker[0], marker[1], marker[2]);
    std::vector<Bytes> heard;
    ASSERT_TRUE(PumpUntil(manager, [&] {
        heard = lamps->Received();
        return std::find(heard.begin(), heard.end(), marker) != heard.end();
    }));
    heard.erase(std::remove_if(heard.begin(), heard.end(),
                               [&](const Bytes& m) { return m.size() != 3 || m[1] == Probe; }),
                heard.end());
    EXPECT_EQ(KeyEchoFaults(heard, 0x93, played), "");
    EXPECT_EQ(manager.droppedKeyEcho.load(), 0u);
}

} // namespace
