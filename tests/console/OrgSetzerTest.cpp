/*
 * Tests the Setzer control: commands that step, type and select combination numbers in its three
 * modes, recalls through the frame link, the controller pair and lamps it sends over MIDI, the
 * digit entry with its blinking cursor and timeout, and its window. SetzerGui builds on
 * CombinationOrgan. It installs a fresh OrgConfig that maps each lamp to a feedback code and
 * creates the control on a frame; the organ stays unloaded unless a test calls LoadOrgan.
 * SetzerMidiOut gathers everything sent to a fake output into a history and filters it into
 * controller messages, LCD numbers and lamp states. Ticks call OnTimer directly, and a fake clock
 * supplies the time.
 */
#include "combination/CombinationTestSupport.h"

#include "combination/OrgPiston.h"
#include "console/OrgSetzer.h"
#include "console/SetzerFrame.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "support/FakeClock.h"
#include "support/FakeMidiPorts.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <array>
#include <map>
#include <memory>
#include <tuple>

namespace {

using combination_doubles::CombinationOrgan;

// The real MIDI manager with one output device (or none), read back as the
// controller messages and the lamps that reached it.
class SetzerMidiOut {
public:
    // Only controller messages (status 0xB0 to 0xBF) sent after the last ClearShorts are kept,
    // minus controllers 84 and 85, which LcdNumbers reads.
    std::vector<std::tuple<int, int, int>> Shorts()
    {
        Pull();
        std::vector<std::tuple<int, int, int>> shorts;
        for (size_t i = shortsFrom_; i < history_.size(); ++i)
            if ((history_[i][0] & 0xF0) == 0xB0 && !IsLcdNumber(history_[i]))
                shorts.emplace_back(history_[i][0], history_[i][1], history_[i][2]);
        return shorts;
    }
    // The numbers the LCD was sent (controller 84, then 85).
    std::vector<int> LcdNumbers()
    {
        // This scans the whole history and ignores the ClearShorts mark. Each 84 is paired with an
        // 85 that follows it, as high and low 7 bits; 84 = 0 and 85 = 12 give 12.
        Pull();
        std::vector<int> numbers;
        for (size_t i = 0; i + 1 < history_.size(); ++i)
            if (history_[i][1] == 84 && IsLcdNumber(history_[i]) && history_[i + 1][1] == 85)
                numbers.push_back(history_[i][2] << 7 | history_[i + 1][2]);
        return numbers;
    }
    static bool IsLcdNumber(const FakeMidiOutput::Message& m)
    {
        return (m[0] & 0xF0) == 0xB0 && (m[1] == 84 || m[1] == 85);
    }
    void ClearShorts()
    {
        // Pulling first makes messages that are already sent fall before the mark too.
        Pull();
        shortsFrom_ = history_.size();
    }
    // The last state sent per feedback code.
    std::map<int, bool> Lamps()
    {
        Pull();
        // Note messages (status 0x90 to 0x9F) are keyed by channel nibble and note; a later
        // message overwrites an earlier one, and a velocity of 0 means off.
        std::map<int, bool> lamps;
        for (const FakeMidiOutput::Message& m : history_)
            if ((m[0] & 0xF0) == 0x90)
                lamps[(m[0] & 0x0F) << 8 | m[1]] = m[2] != 0;
        return lamps;
    }
    // The system's output devices: none, or the one the manager opens.
    void SetDevices(int count)
    {
        // With no devices the list is refreshed with the port gone. With one device the port is
        // added, the list refreshed and the port opened by name.
        if (count == 0) {
            out.ports.RemoveOutput("Out");
            out.midi->RefreshOutputList();
        } else {
            out.ports.AddOutput("Out");
            out.midi->RefreshOutputList();
            wxString name = "Out";
            out.midi->OpenOutputByName(name);
        }
    }

    FakeMidiOutput out;

private:
    void Pull()
    {
        // Moves what the fake has sent into the history and clears the fake, so each message is
        // taken once.
        for (const FakeMidiOutput::Message& m : out.Sent())
            history_.push_back(m);
        out.Clear();
    }

    std::vector<FakeMidiOutput::Message> history_;
    size_t shortsFrom_ = 0;
};

// The real Setzer window, opened by the control for the length of a test.
class OpenSetzerWindow {
public:
    // Opens the window for the object's lifetime and closes it in the destructor; cell reads that
    // window's digit text and colour.
    explicit OpenSetzerWindow(OrgSetzer* setzer) { setzer->OpenFrame(); }
    ~OpenSetzerWindow() { CloseSetzerFrame(); }
    std::pair<wxString, wxColour> cell(unsigned i) const
    {
        const SetzerFrame* frame = GetSetzerFrame();
        return {frame->GetDigitText(i), frame->GetDigitColour(i)};
    }
};

// The display colours that the field and cell colours are compared with.
const wxColour DarkGrey(47, 47, 47);
const wxColour Grey(128, 128, 128);
const wxColour White(255, 255, 255);
const wxColour Yellow(255, 255, 0);

// Lamp i is the feedback code 0x100 + i (channel 2, note i).
constexpr int LampCode(int i)
{
    return 0x100 + i;
}

class SetzerGui : public CombinationOrgan {
public:
    void SetUp() override
    {
        CombinationOrgan::SetUp();
        // Most cases run without an organ; those that recall load it again.
        theOrgan = nullptr;
        PELMORA_REQUIRE_GUI();
        new OrgConfig; // owned through g_orgConfig, deleted by the global reset
        // Each lamp gets its own feedback code, which is what Lamps and LampsOn read back.
        for (int i = 0; i < OrgSetzer::LampCount; ++i)
            g_orgConfig->SetMidiSetzerNumOut(i, LampCode(i));
        parent = new wxFrame(nullptr, wxID_ANY, "Setzer test");
        setzer = new OrgSetzer(parent);
    }

    void TearDown() override
    {
        // Deleting the parent frame also deletes the Setzer control it holds.
        delete parent;
        CombinationOrgan::TearDown();
    }

    void LoadOrgan() { theOrgan = organ.get(); }

    void Mode(int mode) { g_orgConfig->SetSetzerType(mode); }

    // The number `start`, reached without a recall; with `block` >= 0 the
    // remembered block is made `block` first.
    void Start(int start, int block = -1)
    {
        if (block >= 0) {
            // Going to the first number of block `block` and then to 0 leaves that block
            // remembered; for example 17 and then 0 remembers block 2.
            setzer->SetNumber(8 * block + 1, true);
            setzer->SetNumber(0, true);
        }
        setzer->SetNumber(start, true);
    }

    void Tick()
    {
        // The timer exists only to build the event; calling OnTimer directly ticks the control
        // without waiting.
        wxTimer timer;
        wxTimerEvent event(timer);
        setzer->OnTimer(event);
    }

    std::vector<int> LampsOn()
    {
        std::vector<int> on;
        // The map is ordered by code, so the lamp indices come out in ascending order.
        for (const auto& lamp : midi.Lamps())
            if (lamp.second)
                on.push_back(lamp.first - LampCode(0));
        return on;
    }

    int Recalls(const combination_doubles::CallLog& log) const
    {
        int count = 0;
        for (const auto& entry : log)
            count += entry.rfind("SetSetzerNumber", 0) == 0 ? 1 : 0;
        return count;
    }

    wxFrame* parent = nullptr;
    OrgSetzer* setzer = nullptr;
    SetzerMidiOut midi;
    ScopedFakeClock clock;
};

struct CommandCase {
    int mode;
    int start;
    // Applied through Start before the command runs.
    int block; // remembered block made first; -1 none
    int command;
    int value;
    int expected;
    int expectedBlock; // -1: not checked
};

TEST_F(SetzerGui, CommandsStepTypeAndSelectNumbers)
{
    PELMORA_REQUIRE_GUI();
    // Numbers are clamped to 511 in mode 0, 64 in mode 1 and 499 in mode 2. Mode 1 counts in
    // blocks of eight: 20 is position 4 of block C (17 to 24), so block D gives 28 and digit 3
    // gives 19. Leaving 50 for 0 remembers block 6.
    const CommandCase cases[] = {
        {0, 511, -1, OrgCmd::SetzerPlus1, 0, 511, -1},
        {0, 50, -1, OrgCmd::SetzerMinus100, 0, 0, 6},
        {0, 0, -1, OrgCmd::SetzerMinus1, 0, 0, -1},
        {0, 5, -1, OrgCmd::SetzerNext, 0, 6, -1},
        {0, 5, -1, OrgCmd::SetzerPrevious, 0, 4, -1},
        {0, 5, -1, OrgCmd::SetzerPlus10, 0, 15, -1},
        {0, 5, -1, OrgCmd::SetzerPlus100, 0, 105, -1},
        {0, 5, -1, OrgCmd::SetzerBlockFirst, 0, 5, -1},      // blocks mean nothing here
        {0, 5, -1, OrgCmd::SetzerDigitRelease(3), 0, 5, -1}, // nor digit releases
        {0, 7, -1, OrgCmd::SetzerSettings, 0, 7, -1}, // any other command applies the number again
        {1, 0, 2, OrgCmd::SetzerPlus1, 0, 17, -1},
        {1, 60, -1, OrgCmd::SetzerPlus10, 0, 64, -1},
        {1, 60, -1, OrgCmd::SetzerPlus100, 0, 64, -1},
        {1, 3, -1, OrgCmd::SetzerMinus10, 0, 0, 0},
        {1, 0, 3, OrgCmd::SetzerMinus10, 0, 17, -1},
        {1, 20, -1, OrgCmd::SetzerDigit(3), 0, 19, -1},  // digit 3 in block C
        {1, 20, -1, OrgCmd::SetzerDigitLast, 0, 20, -1}, // digit 9
        {1, 20, -1, OrgCmd::SetzerDigitFirst, 0, 0, 2},  // digit 0
        {1, 20, -1, OrgCmd::SetzerBlock(3), 0, 28, -1},  // block D
        {1, 0, 5, OrgCmd::SetzerBlock(1), 0, 9, -1},     // block B from 0: position 1
        {0, 9, -1, OrgCmd::SetzerSetNumber, -3, 0, -1},
        {2, 9, -1, OrgCmd::SetzerSetNumber, 700, 499, -1},
        {1, 9, -1, OrgCmd::SetzerSetNumber, 700, 64, -1},
        {0, 9, -1, OrgCmd::SetzerSetNumber, 700, 511, -1},
    };
    for (const CommandCase& c : cases) {
        Mode(c.mode);
        Start(c.start, c.block);
        setzer->DoCommand(c.command, c.value);
        EXPECT_EQ(setzer->GetNumber(), c.expected) << "mode " << c.mode << " at " << c.start << " command "
                                                   << c.command;
        if (c.expectedBlock >= 0) {
            EXPECT_EQ(setzer->GetRememberedBlock(), c.expectedBlock) << c.command;
        }
    }
}

TEST_F(SetzerGui, NumbersChangeWithoutRecallWhenNoOrganIsLoaded)
{
    PELMORA_REQUIRE_GUI();
    combination_doubles::CallLog log;
    RecordingFrameLink frame(log);
    // With no organ these commands only move or redraw the number, so nothing reaches the frame
    // link.
    setzer->DoCommand(OrgCmd::SetzerPlus1, 0);
    setzer->DoCommand(OrgCmd::GeneralMain, 0);
    setzer->DoCommand(OrgCmd::GeneralClear, 0);
    setzer->DoCommand(OrgCmd::SetzerFixGeneral, 0);
    setzer->DoCommand(OrgCmd::SetzerPiston, 0);
    EXPECT_EQ(setzer->GetNumber(), 1);
    // Field 2 shows the units digit.
    EXPECT_EQ(setzer->GetFieldLabel(2), " 1 ");
    EXPECT_TRUE(log.empty());
}

TEST_F(SetzerGui, RecallsTheCombinationOfTheNumber)
{
    PELMORA_REQUIRE_GUI();
    combination_doubles::CallLog log;
    RecordingFrameLink frame(log);
    LoadOrgan();
    Mode(0);
    // Number 0 reaches the main registration; stepping down from 0 recalls it again.
    setzer->DoCommand(OrgCmd::SetzerMinus1, 0);
    EXPECT_EQ(setzer->GetNumber(), 0);
    EXPECT_EQ(Recalls(log), 1);
    // General 1 holds stop 0 of manual 1; number 2 selects it.
    General(1).stopMasks[1] = 0x1;
    setzer->DoCommand(OrgCmd::SetzerSetNumber, 2);
    EXPECT_TRUE(Stop(1, 0).IsOnBit());
    EXPECT_TRUE(General(1).lit);
}

TEST_F(SetzerGui, OrganCountLimitsTheNumberInEveryMode)
{
    PELMORA_REQUIRE_GUI();
    LoadOrgan();
    const struct {
        int organCount;
        int mode;
    } cases[] = {{512, 2}, {500, 0}};
    for (const auto& c : cases) {
        organ->SetzerCount = static_cast<int16_t>(c.organCount);
        Mode(c.mode);
        // Both cases end at 499: in mode 2 even though the organ allows 512, and in mode 0 below
        // the mode's own 511.
        setzer->DoCommand(OrgCmd::SetzerSetNumber, 505);
        EXPECT_EQ(setzer->GetNumber(), 499) << c.organCount;
    }
}

TEST_F(SetzerGui, MainRegistrationGeneralClearFixGeneralsAndPistons)
{
    PELMORA_REQUIRE_GUI();
    combination_doubles::CallLog log;
    RecordingFrameLink frame(log);
    LoadOrgan();
    Start(3);
    Stop(1, 1).SetState(true);
    setzer->DoCommand(OrgCmd::GeneralClear, 0);
    EXPECT_FALSE(Stop(1, 1).IsOnBit());
    setzer->DoCommand(OrgCmd::GeneralMain, 0);
    EXPECT_EQ(Recalls(log), 1); // the main registration shows itself
    EXPECT_EQ(setzer->GetNumber(), 3);

    auto fix = std::make_unique<OrgGeneral>();
    fix->isFix = true;
    fix->stopMasks[2] = 0x4;
    organ->FixGenerals.push_back(std::move(fix));
    auto piston = std::make_unique<OrgPiston>();
    piston->kindText = "TREMULANT";
    piston->objectNumber = 0;
    organ->Pistons.push_back(std::move(piston));
    // Values -1 and 1 leave the fix general and the piston unapplied; only 0 applies them, as the
    // checks below show.
    for (int value : {-1, 1}) {
        setzer->DoCommand(OrgCmd::SetzerFixGeneral, value);
        setzer->DoCommand(OrgCmd::SetzerPiston, value);
    }
    EXPECT_FALSE(Stop(2, 2).IsOnBit());
    EXPECT_FALSE(Tremulant(0).IsOnBit());
    setzer->DoCommand(OrgCmd::SetzerFixGeneral, 0);
    setzer->DoCommand(OrgCmd::SetzerPiston, 0);
    EXPECT_TRUE(Stop(2, 2).IsOnBit());
    EXPECT_TRUE(Tremulant(0).IsOnBit());
    EXPECT_EQ(setzer->GetNumber(), 3);
}

// The recalled general shows its number by setting it back; the guard keeps
// that from recalling a second time.
class EchoingFrame : public RecordingFrameLink {
public:
    using RecordingFrameLink::RecordingFrameLink;
    // Re-enters the control with a recalling SetNumber from inside the recall itself.
    void SetSetzerNumber(int number, bool displayOnly) override
    {
        RecordingFrameLink::SetSetzerNumber(number, displayOnly);
        if (OrgSetzer* setzer = GetSetzer())
            setzer->SetNumber(number, false);
    }
};

TEST_F(SetzerGui, SetNumberRecallsOnce)
{
    PELMORA_REQUIRE_GUI();
    combination_doubles::CallLog log;
    EchoingFrame frame(log);
    LoadOrgan();
    setzer->SetNumber(5, false);
    EXPECT_EQ(Recalls(log), 1);
    EXPECT_EQ(setzer->GetNumber(), 5);
    // Number 5 lights general 4.
    EXPECT_TRUE(General(4).lit);
}

TEST_F(SetzerGui, LinearEntryTakesThreeDigits)
{
    PELMORA_REQUIRE_GUI();
    Mode(0);
    for (int d : {0, 4, 2})
        setzer->DoCommand(OrgCmd::SetzerDigit(d), 0);
    EXPECT_EQ(setzer->GetNumber(), 42);
    for (int d : {7, 2, 5})
        setzer->DoCommand(OrgCmd::SetzerDigit(d), 0);
    EXPECT_EQ(setzer->GetNumber(), 511);
}

TEST_F(SetzerGui, AnEntryEndsUnchangedByDeletionOrTimeOut)
{
    PELMORA_REQUIRE_GUI();
    Mode(0);
    Start(17);
    // A digit in mode 0 starts an entry and shows it in field 0 while the number stays 17.
    setzer->DoCommand(OrgCmd::SetzerDigit(4), 0);
    EXPECT_TRUE(setzer->IsEntryInProgress());
    EXPECT_EQ(setzer->GetFieldLabel(0), " 4 ");
    setzer->DoCommand(OrgCmd::SetzerDeleteDigit, 0);
    EXPECT_FALSE(setzer->IsEntryInProgress());
    EXPECT_FALSE(setzer->IsTimerRunning());
    EXPECT_EQ(setzer->GetFieldLabel(1), " 1 ");
    EXPECT_EQ(setzer->GetNumber(), 17);

    setzer->DoCommand(OrgCmd::SetzerDigit(4), 0);
    // Nine ticks keep the entry open; the tenth ends it unchanged.
    for (int tick = 0; tick < 9; ++tick)
        Tick();
    EXPECT_TRUE(setzer->IsEntryInProgress());
    Tick();
    EXPECT_FALSE(setzer->IsEntryInProgress());
    EXPECT_FALSE(setzer->IsTimerRunning());
    EXPECT_EQ(setzer->GetNumber(), 17);
    EXPECT_EQ(setzer->GetFieldLabel(2), " 7 ");
    EXPECT_EQ(setzer->GetFieldColour(2), DarkGrey);
}

TEST_F(SetzerGui, ShortPressSelectsWithinTheTen)
{
    PELMORA_REQUIRE_GUI();
    Mode(2);
    Start(347);
    // In mode 2 the press alone changes nothing; the release selects the digit within the current
    // ten, so 347 becomes 345.
    setzer->DoCommand(OrgCmd::SetzerDigit(5), 0);
    EXPECT_EQ(setzer->GetNumber(), 347);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(5), 0);
    EXPECT_EQ(setzer->GetNumber(), 345);
    EXPECT_FALSE(setzer->IsTimerRunning());
}

TEST_F(SetzerGui, HeldDigitStartsAnEntry)
{
    PELMORA_REQUIRE_GUI();
    OpenSetzerWindow window(setzer);
    Mode(2);
    Start(347);
    setzer->DoCommand(OrgCmd::SetzerDigit(3), 0);
    // One tick is not enough: the entry starts on the second tick of a held digit.
    Tick();
    EXPECT_FALSE(setzer->IsEntryInProgress());
    Tick();
    ASSERT_TRUE(setzer->IsEntryInProgress());
    EXPECT_EQ(setzer->GetFieldLabel(0), " 3 ");
    EXPECT_EQ(setzer->GetFieldColour(0), White);
    EXPECT_EQ(setzer->GetFieldLabel(1), " - ");
    // The cursor blinks, so its colour depends on the phase it starts in.
    const wxColour cursor = setzer->GetFieldColour(1);
    EXPECT_TRUE(cursor == Yellow || cursor == Grey);
    EXPECT_EQ(setzer->GetFieldLabel(2), " - ");
    EXPECT_EQ(setzer->GetFieldColour(2), Grey);
    EXPECT_EQ(window.cell(0).first, "3");
    EXPECT_EQ(window.cell(0).second, White);
    EXPECT_EQ(window.cell(2).first, "-");
    Tick(); // the cursor blinks
    EXPECT_NE(setzer->GetFieldColour(1), cursor);
    EXPECT_EQ(window.cell(1).second, setzer->GetFieldColour(1));
    Tick();
    EXPECT_EQ(setzer->GetFieldColour(1), cursor);

    setzer->DoCommand(OrgCmd::SetzerDigitRelease(3),
                      0); // the held digit's late release changes nothing
    setzer->DoCommand(OrgCmd::SetzerDigit(1), 0);
    setzer->DoCommand(OrgCmd::SetzerDigit(2), 0);
    // Held 3, then 1 and 2, make 312.
    EXPECT_EQ(setzer->GetNumber(), 312);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(2), 0);
    EXPECT_EQ(setzer->GetNumber(), 312);
}

TEST_F(SetzerGui, DoublePressStartsAnEntryAtOnce)
{
    PELMORA_REQUIRE_GUI();
    Mode(2);
    Start(347);
    setzer->DoCommand(OrgCmd::SetzerDigit(5), 0);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(5), 0);
    // A second press 200 ms after the first counts as a double press.
    clock.clock.Advance(200);
    setzer->DoCommand(OrgCmd::SetzerDigit(5), 0);
    EXPECT_TRUE(setzer->IsEntryInProgress());
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(5), 0);
    setzer->DoCommand(OrgCmd::SetzerDigit(1), 0);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(1), 0);
    setzer->DoCommand(OrgCmd::SetzerDigit(2), 0);
    // 512 is over mode 2's limit, so the number is 499.
    EXPECT_EQ(setzer->GetNumber(), 499);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(2),
                      0); // would make 492 if a release always selected
    EXPECT_EQ(setzer->GetNumber(), 499);

    // A second press after 300 ms arms a new hold instead.
    clock.clock.Advance(1000);
    setzer->DoCommand(OrgCmd::SetzerDigit(2), 0);
    setzer->DoCommand(OrgCmd::SetzerDigitRelease(2), 0);
    clock.clock.Advance(301);
    setzer->DoCommand(OrgCmd::SetzerDigit(2), 0);
    EXPECT_FALSE(setzer->IsEntryInProgress());
}

TEST_F(SetzerGui, SendsTheNumberAsAControllerPair)
{
    PELMORA_REQUIRE_GUI();
    // The status byte carries the configured channel minus one, so channel 1 uses 0xB0 and channel
    // 16 uses 0xBF.
    for (int channel : {1, 16}) {
        g_orgConfig->SetMidiLcdChannel(channel);
        midi.ClearShorts();
        setzer->SetNumber(425, true);
        const auto status = 0xB0 + channel - 1;
        const std::vector<std::tuple<int, int, int>> expected = {{status, 0, 114}, {status, 32, 27}};
        EXPECT_EQ(midi.Shorts(), expected) << channel;
    }

    // Channel 0 sends nothing, and neither does a manager without an output device.
    g_orgConfig->SetMidiLcdChannel(0);
    midi.ClearShorts();
    setzer->SetNumber(7, true);
    EXPECT_TRUE(midi.Shorts().empty());

    g_orgConfig->SetMidiLcdChannel(1);
    midi.SetDevices(0);
    setzer->SetNumber(8, true);
    EXPECT_TRUE(midi.Shorts().empty());

    midi.SetDevices(1);
    setzer->DoCommand(OrgCmd::SetzerDigit(1), 0); // an entry runs
    EXPECT_TRUE(midi.Shorts().empty());
}

TEST_F(SetzerGui, LampsShowThePositionAndTheBlock)
{
    PELMORA_REQUIRE_GUI();
    Mode(1);
    setzer->SetNumber(12, true);
    // In mode 1, 12 lights lamps 3 and 11; after 17 and then 0, lamps 0 and 12 are lit.
    // GetLampMarks holds the same set as bits.
    EXPECT_EQ(LampsOn(), (std::vector<int>{3, 11}));
    EXPECT_EQ(setzer->GetLampMarks(), (1u << 3) | (1u << 11));
    setzer->SetNumber(17, true);
    setzer->SetNumber(0, true); // remembered block 2
    EXPECT_EQ(LampsOn(), (std::vector<int>{0, 12}));

    Mode(0);
    setzer->SetNumber(347, true);
    // In modes 0 and 2 only the units digit's lamp lights: 347 lights 7 and 348 lights 8.
    EXPECT_EQ(LampsOn(), (std::vector<int>{7}));
    EXPECT_EQ(setzer->GetLampMarks(), 1u << 7);
    Mode(2);
    setzer->SetNumber(348, true);
    EXPECT_EQ(LampsOn(), (std::vector<int>{8}));
}

TEST_F(SetzerGui, BlockDisplayAndLcd)
{
    PELMORA_REQUIRE_GUI();
    OpenSetzerWindow window(setzer);
    g_orgConfig->SetMidiLcdChannel(1);
    Mode(1);
    setzer->SetNumber(12, true);
    // Mode 1 shows 12 as block letter, dash and position: B, -, 4.
    EXPECT_EQ(setzer->GetFieldLabel(0), " B ");
    EXPECT_EQ(setzer->GetFieldLabel(1), " - ");
    EXPECT_EQ(setzer->GetFieldLabel(2), " 4 ");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(setzer->GetFieldColour(i), DarkGrey);
    EXPECT_EQ(window.cell(0).first, "B");
    EXPECT_EQ(window.cell(1).first, "-");
    EXPECT_EQ(window.cell(2).first, "4");
    setzer->DoCommand(OrgCmd::SetzerDigitFirst,
                      0); // digit 0: the block letter of the previous number
    EXPECT_EQ(setzer->GetFieldLabel(0), " B ");
    EXPECT_EQ(setzer->GetFieldLabel(2), " 0 ");
    // The LCD history holds both numbers: 12 and then 0.
    EXPECT_EQ(midi.LcdNumbers(), (std::vector<int>{12, 0}));
}

TEST_F(SetzerGui, DoubleClickOpensOrCentresTheWindow)
{
    PELMORA_REQUIRE_GUI();
    combination_doubles::CallLog log;
    RecordingFrameLink frame(log);
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    // Without an open window the double click asks the frame link to post the Setzer panel
    // command.
    setzer->OnDoubleClick(click);
    EXPECT_EQ(log,
              (combination_doubles::CallLog{"PostMenuCommand(" + std::to_string(OrgCmd::SetzerPanel) + ")"}));
    OpenSetzerWindow window(setzer);
    SetzerFrame* open = GetSetzerFrame();
    setzer->OnDoubleClick(click);
    EXPECT_EQ(GetSetzerFrame(), open); // centred, not closed or replaced
    // The open window gets no second menu command.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(SetzerGui, IsTheOneSetzerControl)
{
    PELMORA_REQUIRE_GUI();
    EXPECT_EQ(GetSetzer(), setzer);
    // The free function reaches the one registered control.
    SetSetzerNumber(9, true);
    EXPECT_EQ(setzer->GetNumber(), 9);
    EXPECT_EQ(setzer->GetFieldLabel(2), " 9 ");
    delete setzer;
    setzer = nullptr;
    // Deleting the control unregisters it, so the free call after this has no control to reach.
    EXPECT_EQ(GetSetzer(), nullptr);
    SetSetzerNumber(3, true); // nothing without a Setzer control
}

} // namespace
