/*
 * Drives the MIDI dispatcher one packed word at a time and checks every place a message can reach:
 * the monitor copy, the learn receiver, the analog handler, Setzer events posted to the main
 * frame, enclosures, pistons and disposition files. Each test sets routing words with
 * SetMidiGroupWord, feeds words through ProcessMidiMessage and then delivers the queued events, so
 * anything posted to the frame is seen only after Run returns. Words are packed as status | data1
 * << 8 | data2 << 16, so 0x403C83 is status 0x83, key 0x3C and value 0x40.
 */
#include "MidiTestSupport.h"

#include "combination/OrgPiston.h"
#include "foundation/OrgCommandIds.h"
#include "midi/MidiDispatch.h"
#include "model/OrgEnclosure.h"

#include <functional>
#include <tuple>

namespace {

// Counts how often the dispatcher operates it and ignores the argument, so a test can tell whether
// a message reached a piston.
class CountingPiston : public OrgPiston {
public:
    void Operate(int) override { ++operated; }
    int operated = 0;
};

using Triple = std::tuple<int, int, int>;

// Doubles around the dispatcher: the monitor, the listening dialog, the
// analog inputs and the main frame (MidiWorld's), read as lists.
class DispatchTest : public MidiWorld {
protected:
    // Points the monitor log and MIDI learn at the two recorders and sends analog calls into the
    // list. It then adds two pistons bound to note-on key 5: Pistons[0] on channel 5 and
    // Pistons[1] on channel 0.
    void SetUp() override
    {
        MidiWorld::SetUp();
        sound->midiLogActive = true;
        sound->midiLogTarget = &monitor;
        sound->midiLearn = true;
        sound->midiLearnTarget = &learn;
        SetMidiAnalogHandler([this](int s, int n, int v) { analog.emplace_back(s, n, v); });
        // The order matters: Operated(0) is the channel-5 piston and Operated(1) is the channel-0
        // piston, which only the command-channel pass reaches (see
        // CommandChannelOffersTheMessageTwice).
        for (int channel : {5, 0}) {
            auto piston = std::make_unique<CountingPiston>();
            piston->midiType = 0x90;
            piston->midiKey = 5;
            piston->midiChannel = static_cast<int16_t>(channel);
            organ->Pistons.push_back(std::move(piston));
        }
    }

    int Operated(int piston) const
    {
        // The cast is valid only because SetUp adds nothing but CountingPistons.
        return static_cast<CountingPiston&>(*organ->Pistons[static_cast<size_t>(piston)]).operated;
    }

    // Runs the words, then the queued events; the frame's events as
    // (type, int, extra long).
    std::vector<Triple> Run(const std::vector<int>& words)
    {
        // Cleared first, so the result holds only the events of this run and not those of an
        // earlier case.
        frame.calls.clear();
        for (int word : words)
            ProcessMidiMessage(word);
        // Events the dispatcher posts wait in the event queue, so without this step the frame's
        // list would stay empty whatever was dispatched.
        DeliverPendingEvents();
        std::vector<Triple> events;
        for (const auto& call : frame.calls)
            events.emplace_back(call.type, call.value, call.extra);
        return events;
    }

    // The learn receiver's calls as (type, code, extra) triples, in the order they arrived.
    std::vector<Triple> Learned() const
    {
        std::vector<Triple> codes;
        for (const auto& call : learn.calls)
            codes.emplace_back(call.type, call.value, call.extra);
        return codes;
    }

    RecordingReceiver monitor;
    RecordingReceiver learn;
    std::vector<Triple> analog;
};

// The event expected for a Setzer command, with a value of 0 unless the case needs one, such as a
// block's bound code.
Triple Setzer(int command, int value = 0)
{
    return {EVT_ORG_SETZER_SELECT, command, value};
}

TEST_F(DispatchTest, CopiesAndTheDecodedMessage)
{
    // In the expected monitor word, 0x03 or 0x02 is placed in the top byte: 0x403C83 becomes
    // 0x03403C83, and the program change 0x05C4 becomes 0x020005C4.
    struct Case {
        const char* what;
        bool organLoaded;
        int word;
        int monitorWord; // -1: no copy
        std::vector<Triple> learned;
        std::vector<Triple> analogCalls;
        int channelFivePiston; // operations of the piston on note 5, channel 5
    };
    // Traces: the note-off 0x403C83 is learned and sent to the analog handler as note-on status
    // 0x93 with value 0. The program change C4 05 operates the channel-5 piston, because pistons
    // ignore the message type. The time-out marker 0xFFFF is only copied to the monitor. Without
    // an organ, the message is still learned but no piston moves.
    const Case cases[] = {
        {"note-off", true, 0x403C83, 0x03403C83, {{EVT_ORG_MIDI_LEARN, 0x933C, 0}}, {{0x93, 0x3C, 0}}, 0},
        {"program change", true, 0x05C4, 0x020005C4, {{EVT_ORG_MIDI_LEARN, 0xC405, 0}}, {}, 1},
        {"note on", true, 0x7F0594, 0x037F0594, {{EVT_ORG_MIDI_LEARN, 0x9405, 0x7F}}, {{0x94, 5, 0x7F}}, 1},
        {"time-out marker", true, 0xFFFF, 0x0300FFFF, {}, {}, 0},
        {"no organ", false, 0x05C4, 0x020005C4, {{EVT_ORG_MIDI_LEARN, 0xC405, 0}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor.calls.clear();
        learn.calls.clear();
        analog.clear();
        // Only the channel-5 piston is checked, so only its count is reset between cases.
        static_cast<CountingPiston&>(*organ->Pistons[0]).operated = 0;
        // Set on every pass, so the "no organ" case cannot leave the organ unloaded for a later
        // case.
        theOrgan = c.organLoaded ? organ.get() : nullptr;
        // None of these words posts anything to the main frame; learning and the monitor use their
        // own receivers.
        EXPECT_TRUE(Run({c.word}).empty());
        // No case uses -1, so each must produce exactly one monitor copy; the assertion also
        // guards the calls[0] read below.
        ASSERT_EQ(monitor.calls.size(), c.monitorWord < 0 ? 0u : 1u);
        EXPECT_EQ(monitor.calls[0].value, c.monitorWord);
        EXPECT_EQ(Learned(), c.learned);
        EXPECT_EQ(analog, c.analogCalls);
        EXPECT_EQ(Operated(0), c.channelFivePiston);
    }
}

TEST_F(DispatchTest, SetzerKeysAndFunctions)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> bindings; // function, code
        bool armed;
        std::vector<int> words;
        std::vector<Triple> events;
    };
    // Function 16 is the Setzer number input and 20 is digit 3. Once 16 is bound, a digit or block
    // press counts only while its key is held, and releasing it posts CancelEntry. Steps such as
    // 33 (Minus1) ignore it. Codes bound to a keypad function are never matched against the
    // function list, so the "Prev Setzer" binding on the same code posts nothing.
    const Case cases[] = {
        {"digit 3 without number input", {{20, 0x9030}}, false, {0x403090, 0x3080},
         {Setzer(OrgCmd::SetzerDigit(3)), Setzer(OrgCmd::SetzerDigitRelease(3))}},
        {"digit needs the held number input", {{16, 0x9050}, {20, 0x9030}}, false,
         {0x403090, 0x405090, 0x403090, 0x5080},
         {Setzer(OrgCmd::SetzerDigit(3)), Setzer(OrgCmd::SetzerCancelEntry)}},
        {"block needs it too, release sends nothing", {{16, 0x9050}, {39, 0x9031}}, false,
         {0x403190, 0x405090, 0x403190, 0x3180, 0x5080},
         {Setzer(OrgCmd::SetzerBlock(1), 0x9031), Setzer(OrgCmd::SetzerCancelEntry)}},
        {"step without it", {{16, 0x9050}, {33, 0x9032}}, false, {0x403290, 0x3280},
         {Setzer(OrgCmd::SetzerMinus1)}},
        {"Setzer SET note arms and disarms", {{15, 0x9040}}, false, {0x404090},
         {{EVT_ORG_SETZER_SET, 0, 0}}},
        {"Setzer SET already armed", {{15, 0x9040}}, true, {0x404090, 0x4080},
         {{EVT_ORG_SETZER_SET, 0, 0}}},
        {"Setzer SET program change toggles", {{15, 0xC040}}, true, {0x40C0}, {{EVT_ORG_SETZER_SET, 0, 0}}},
        {"Prev Setzer on a note: note-on only", {{0, 0x9041}}, false, {0x404190, 0x4180},
         {Setzer(OrgCmd::SetzerPrevious)}},
        {"Next Setzer on a program change", {{1, 0xC007}}, false, {0x07C0, 0x07C0},
         {Setzer(OrgCmd::SetzerNext), Setzer(OrgCmd::SetzerNext)}},
        {"keypad key hides the function scan", {{20, 0x9041}, {0, 0x9041}}, false, {0x404190},
         {Setzer(OrgCmd::SetzerDigit(3))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears all 48 function words (0..47), so bindings from the previous case cannot match
        // this case's words.
        for (int f = 0; f < 48; ++f)
            SetMidiGroupWord(f, 0);
        for (const auto& binding : c.bindings)
            SetMidiGroupWord(binding.first, binding.second);
        // Each SET case starts from a known armed state; for the other cases this flag is simply
        // false.
        sound->setzerSetArmed = c.armed;
        EXPECT_EQ(Run(c.words), c.events);
        // Every case ends with the number input released, either because it was never pressed or
        // by the 0x5080 release. Otherwise the held state would carry into the next case.
        EXPECT_FALSE(IsSetzerNumberInputHeld());
    }
}

TEST_F(DispatchTest, EnclosureFunctionWithReversedRange)
{
    // Function 2 drives the enclosure whose midiInputNumber is 1, and it is bound here to
    // controller 7 on channel 1.
    auto enclosure = std::make_unique<OrgEnclosure>();
    enclosure->midiInputNumber = 1;
    organ->Enclosures.push_back(std::move(enclosure));
    SetMidiGroupWord(2, 0xB007);
    // Min 100 above Max 20 reverses the direction. Controller value 0x14 (20, the Max end) must
    // give a position of at least 120, and value 0x64 (100, the Min end) a position of at most 5.
    g_orgConfig->SetMidiMin(2, 100);
    g_orgConfig->SetMidiMax(2, 20);
    Run({0x1407B0});
    EXPECT_GE(organ->Enclosures[0]->GetPosition(), 120);
    Run({0x6407B0});
    EXPECT_LE(organ->Enclosures[0]->GetPosition(), 5);
}

TEST_F(DispatchTest, CommandChannelOffersTheMessageTwice)
{
    SetMidiGroupWord(14, 0x9400); // status byte 0x94: channel 5
    // Note-on, channel 5, key 5: the first pass operates the channel-5 piston on its own channel,
    // and the command-channel pass then offers the same message as channel 0, which operates the
    // other piston.
    Run({0x400594});
    EXPECT_EQ(Operated(0), 1) << "its own channel";
    EXPECT_EQ(Operated(1), 1) << "the command-channel pass";
    Run({0x400593});
    EXPECT_EQ(Operated(1), 1) << "other status bytes skip the command pass";
}

TEST_F(DispatchTest, DispositionBoundToTheMessageOpensAndStops)
{
    // Keyed by status << 8 | key, so 0x9406 matches note-on, channel 5, key 6, which is the word
    // below.
    sound->dispositionMap[0x9406] = "/organs/other.organ";
    // Checked afterwards to show that the dispatcher stops after posting the file event, before
    // the analog handler is reached.
    analog.clear();
    Run({0x400694});
    ASSERT_EQ(frame.calls.size(), 1u);
    EXPECT_EQ(frame.calls[0].type, EVT_ORG_OPEN_FILE);
    EXPECT_EQ(frame.calls[0].text, "/organs/other.organ");
    EXPECT_TRUE(analog.empty());
}

} // namespace
