// Push buttons: the button grid, visibility and hit test, the definition and
// settings keys in both key forms, MIDI matching and lamp feedback, the MIDI
// settings dialog, the context menu and the repaint notice.
#include "combination/CombinationTestSupport.h"
#include "support/CanvasPaint.h"
#include "console/OrgImages.h"
#include "combination/OrgCombinationHooks.h"
#include "combination/OrgPushbutton.h"
#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgControlHooks.h"
#include "model/MIDIListenRunner.h"
#include "sound/OrgSound.h"
#include "support/FakeMidiPorts.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <memory>

using namespace combination_doubles;

namespace {

// An organ on a fake console: grid left 100, extra rows top 500, manual stack
// top 200, right-jamb offset 1000, piston rows of manuals 0..2 at 300, 350, 400.
class PushbuttonTest : public ::testing::Test {
protected:
    // Builds a three-manual organ and publishes it through theOrgan, the global the button code
    // reads its flags from. It also fixes the shared button grid in CombinationHooks, so every
    // pixel in the tests below follows from these numbers.
    void SetUp() override
    {
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        organ->FirstManual = 0;
        organ->LastManual = 2;
        organ->DispButtonCols = 4;
        organ->DispExtraButtonRows = 2;
        for (int m = 0; m <= 2; ++m)
            organ->Manuals[m].pistonsTop = static_cast<int16_t>(300 + 50 * m);
        OrgButtonGrid& grid = CombinationHooks().grid;
        grid.left = 100;
        grid.extraRowsTop = 500;
        grid.manualStackTop = 200;
        grid.rightJambOffset = 1000;
        button.labelOnLeft = true;
    }
    // Clears the global first, so the organ is never left reachable through theOrgan after it is
    // freed.
    void TearDown() override
    {
        theOrgan = nullptr;
        organ.reset();
    }

    std::unique_ptr<OrgFile> organ;
    OrgPushbutton button;
};

// Worked numbers from the fixture's grid. Columns step by 44: column 1 is at x 106, column 2 at
// 150 and column 3 at 194. A label on the right moves x 13 to the left, to 93. Extra row 100 is at
// y 500+5 and row 101 is 40 lower. Manual rows sit 5 below their pistonsTop, so manual 2 is at
// 400+5. The extra pedal row moves row 0 down by 40, to 345. The offset flag moves row 99 left by
// half a column, to 84. NoCPanel adds the 1000 jamb offset to manual rows; extra rows get it only
// together with NoIMB.
TEST_F(PushbuttonTest, CellToPixelFollowsTheGrid)
{
    struct Case {
        const char* what;
        int row;
        int column;
        bool extraPedalRow;
        bool extraPedalRowOffset;
        bool noCPanel;
        bool noIMB;
        bool labelOnLeft;
        int x;
        int y;
    };
    const Case cases[] = {
        {"extra row 100", 100, 1, false, false, false, false, true, 106, 505},
        {"extra row 101, column 3", 101, 3, false, false, false, false, true, 194, 545},
        {"pedal row", 0, 1, false, false, false, false, true, 106, 305},
        {"manual 2", 2, 2, false, false, false, false, true, 150, 405},
        {"row 99 is the pedal's", 99, 1, false, false, false, false, true, 106, 305},
        {"row 0 below row 99", 0, 1, true, false, false, false, true, 106, 345},
        {"row 99 with the extra pedal row", 99, 1, true, false, false, false, true, 106, 305},
        {"row 99 shifted left", 99, 1, false, true, false, false, true, 84, 305},
        {"row 0 not shifted", 0, 1, false, true, false, false, true, 106, 305},
        {"above the stack", 5, 1, false, false, false, false, true, 106, 200 + 37 - 216},
        {"label on the right", 100, 1, false, false, false, false, false, 93, 505},
        {"no console panel, manual row", 1, 1, false, false, true, false, true, 1106, 355},
        {"no console panel, extra row", 100, 1, false, false, true, false, true, 106, 505},
        {"no console panel nor manual buttons", 100, 1, false, false, true, true, true, 1106, 505},
    };
    // Each case sets all four organ flags and the label side, so nothing carries over from the
    // case before it.
    for (const Case& c : cases) {
        organ->DispExtraPedalButtonRow = c.extraPedalRow;
        organ->DispExtraPedalButtonRowOffset = c.extraPedalRowOffset;
        organ->NoCPanel = c.noCPanel;
        organ->NoIMB = c.noIMB;
        button.labelOnLeft = c.labelOnLeft;
        const OrgPixel p = button.CellToPixel(c.row, c.column);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}

TEST_F(PushbuttonTest, PixelToCellFindsTheSquare)
{
    // A cell is a 32-pixel square from its top-left corner. Offset 31 is still inside it; offset
    // 32 falls outside, and PixelToCell answers row 0, column 0 for a miss.
    const OrgPixel p = button.CellToPixel(100, 2);
    OrgCell cell = button.PixelToCell(p.x + 31, p.y + 31);
    EXPECT_EQ(cell.row, 100);
    EXPECT_EQ(cell.column, 2);
    cell = button.PixelToCell(p.x + 32, p.y);
    EXPECT_EQ(cell.row, 0);
    EXPECT_EQ(cell.column, 0);

    const OrgPixel manual = button.CellToPixel(1, 3);
    cell = button.PixelToCell(manual.x, manual.y);
    EXPECT_EQ(cell.row, 1);
    EXPECT_EQ(cell.column, 3);

    // Without the console panel only row 99 and the extra rows are found;
    // x is shifted by the right jamb for rows <= 99 then.
    organ->NoCPanel = true;
    // With NoCPanel the manual row is drawn at x 1106. Its pixel no longer maps back, but extra
    // row 100 is still found at its unshifted place.
    const OrgPixel shifted = button.CellToPixel(1, 3);
    cell = button.PixelToCell(shifted.x, shifted.y);
    EXPECT_EQ(cell.row, 0);
    EXPECT_EQ(cell.column, 0);
    cell = button.PixelToCell(p.x, p.y);
    EXPECT_EQ(cell.row, 100);
    EXPECT_EQ(cell.column, 2);
}

TEST_F(PushbuttonTest, UpdateRectPlacesOnTheCellExceptInTheCompactView)
{
    // SetPosition plus UpdateRect gives the same corner as CellToPixel(101, 2): x 150, y 545, with
    // a fixed 32×32 size.
    button.SetPosition(101, 2);
    button.UpdateRect();
    EXPECT_EQ(button.rect.x, 150);
    EXPECT_EQ(button.rect.y, 545);
    EXPECT_EQ(button.rect.width, 32);
    EXPECT_EQ(button.rect.height, 32);

    // This hook is shared global state. Once it answers true, placement goes through LayoutInRow
    // instead of the grid.
    ControlHooks().isCompactView = [] { return true; };
    button.displayed = true;
    // Passing 5 makes the call answer false and leaves the rect where UpdateRect put it. Passing
    // -1 places it at the given x and 5 below the given y, giving 90,25. A button that is not
    // displayed is refused either way.
    EXPECT_FALSE(button.LayoutInRow(90, 20, 5)) << "another row";
    EXPECT_EQ(button.rect.x, 150);
    EXPECT_TRUE(button.LayoutInRow(90, 20, -1));
    EXPECT_EQ(button.rect.x, 90);
    EXPECT_EQ(button.rect.y, 25);
    EXPECT_EQ(button.rect.width, 32);
    button.displayed = false;
    EXPECT_FALSE(button.LayoutInRow(7, 7, -1));
}

TEST_F(PushbuttonTest, VisibilityNeedsAPlacedDisplayedButton)
{
    struct Case {
        const char* what;
        bool displayed;
        int x;
        int y;
        int row;
        bool noIMB;
        bool visible;
    };
    const Case cases[] = {
        {"shown", true, 10, 10, 1, false, true},
        {"not displayed", false, 10, 10, 1, false, false},
        {"x 0", true, 0, 10, 1, false, false},
        {"y 0", true, 10, 0, 1, false, false},
        {"manual row without manual buttons", true, 10, 10, 99, true, false},
        {"extra row without manual buttons", true, 10, 10, 100, true, true},
    };
    // A button is visible only when it is displayed and both rect.x and rect.y are non-zero. NoIMB
    // hides manual rows up to 99 but not extra rows from 100 up.
    for (const Case& c : cases) {
        button.displayed = c.displayed;
        button.rect.x = static_cast<int16_t>(c.x);
        button.rect.y = static_cast<int16_t>(c.y);
        button.row = static_cast<int16_t>(c.row);
        organ->NoIMB = c.noIMB;
        EXPECT_EQ(button.IsVisible(), c.visible) << c.what;
    }

    OrgDivisional divisional;
    divisional.displayed = true;
    divisional.rect.x = 10;
    divisional.rect.y = 10;
    organ->NoIMB = false;
    EXPECT_TRUE(divisional.IsVisible());
    // The showDivisionals hook hides divisionals only; a general with the same rect stays visible.
    CombinationHooks().showDivisionals = [] { return false; };
    EXPECT_FALSE(divisional.IsVisible());
    OrgGeneral general;
    general.displayed = true;
    general.rect = divisional.rect;
    EXPECT_TRUE(general.IsVisible()) << "the option hides divisionals only";
}

TEST_F(PushbuttonTest, HitTestIsTheDisc)
{
    // Paint with a null DC acts as a hit test on the disc inside the rect. The centre and the
    // left-edge midpoint hit. The top-left corner lies outside the disc, x 132 lies past the
    // 32-pixel rect, and a hidden button never hits.
    button.displayed = true;
    button.rect = OrgRect16{100, 100, 32, 32};
    EXPECT_TRUE(button.Paint(116, 116, nullptr));
    EXPECT_FALSE(button.Paint(100, 100, nullptr));
    EXPECT_TRUE(button.Paint(100, 116, nullptr));
    EXPECT_FALSE(button.Paint(132, 116, nullptr));
    button.displayed = false;
    EXPECT_FALSE(button.Paint(116, 116, nullptr));
}

// ---------------------------------------------------------------------------
// Keys

struct Key {
    // Each key is named twice: longForm for DispKeyMode 0 and shortForm for mode 1. In picks the
    // one that matches the mode.
    const char* longForm;
    const char* shortForm;
    wxString In(int mode) const { return mode == 0 ? longForm : shortForm; }
};

const Key Row{"DispButtonRow", "BRow"};
const Key Column{"DispButtonCol", "BCol"};
const Key Image{"DispImageNum", "Img"};
const Key Program{"MIDIProgramChangeNumber", "MidiPC"};
const Key MidiKey{"MIDIKeyNumber", "MidiKey"};
const Key Channel{"MIDIChannelNumber", "MidiCh"};
const Key Feedback{"MIDIFeedback", "MidiFB"};
const Key Invert{"MIDIInvert", "MidiInv"};

// Runs every key test once per key form. GetParam is the DispKeyMode, and the section name follows
// the same form.
class PushbuttonKeysTest : public PushbuttonTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PushbuttonTest::SetUp();
        // Set before any key is written or read, so that the button's reads and writes name keys
        // in this form.
        DispKeyMode = GetParam();
        values.file = &file;
    }
    int Mode() const { return GetParam(); }
    wxString Section() const { return Mode() == 0 ? "General003" : "Gen3"; }
    void Set(const Key& key, const wxString& value) { file.SetValue(Section(), key.In(Mode()), value); }
    void Set(const wxString& key, const wxString& value) { file.SetValue(Section(), key, value); }
    // Row 100 and column 2 are written so reads do not stop to report a missing position, as the
    // missing-row test shows they would.
    void SetPosition()
    {
        Set(Row, "100");
        Set(Column, "2");
    }
    // A fresh button on each read, so fields left from an earlier read cannot hide a value that
    // was not read.
    OrgPushbutton Read()
    {
        OrgPushbutton read;
        read.ReadDefinition(values, Section());
        return read;
    }

    OrgIniFile file;
    OrgIniValues values;
};

INSTANTIATE_TEST_SUITE_P(BothForms, PushbuttonKeysTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Long" : "Short"; });

TEST_P(PushbuttonKeysTest, MidiAssignmentIsReadFromKeyAndProgram)
{
    struct Case {
        const char* what;
        const char* program;
        const char* key;
        uint16_t type;
        int midiKey;
    };
    // The program number is counted from 1: "1" becomes program change 0 and "128" becomes 127. A
    // program wins over a key, as in the key-5 case. A key alone makes a note, and zero for both
    // leaves midiType 0.
    const Case cases[] = {
        {"program 1 is program change 0", "1", "0", 0xC0, 0},
        {"program 128", "128", "5", 0xC0, 127},
        {"a key is a note", "0", "60", 0x90, 60},
        {"key 0 without a program is no assignment", "0", "0", 0, 0},
    };
    for (const Case& c : cases) {
        SetPosition();
        Set(Program, c.program);
        Set(MidiKey, c.key);
        const OrgPushbutton read = Read();
        EXPECT_EQ(read.midiType, c.type) << c.what;
        EXPECT_EQ(read.midiKey, c.midiKey) << c.what;
    }
    // None of the cases, including the unassigned one, counts as an error or asks the user
    // anything.
    EXPECT_TRUE(values.errorText.empty());
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(PushbuttonKeysTest, ChannelZeroIsTheCommandChannelAndIsWrittenBackResolved)
{
    // The hook's command channel 4 is read as button channel 5. The resolved 5 is then written
    // back in place of the 0 that was read.
    ControlHooks().commandChannel = [] { return 4; };
    SetPosition();
    Set(Channel, "0");
    Set(MidiKey, "60");
    OrgPushbutton read = Read();
    EXPECT_EQ(read.midiChannel, 5);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    read.WriteDefinition(writer, Section());
    EXPECT_EQ(out.GetValue(Section(), Channel.In(Mode())), "5");
}

TEST_P(PushbuttonKeysTest, FeedbackAbove4095UsesTheDefaultFeedbackChannel)
{
    new OrgConfig; // owned through g_orgConfig, deleted by the global reset
    g_orgConfig->SetDefaultFBChannel(2);
    SetPosition();
    // A value above 4095 keeps its amount above 4096 as the note and takes the default channel as
    // the high byte. Here 4156 − 4096 = 60, and 2·256 + 60 = 572. A value of 4095 passes through
    // unchanged.
    Set(Feedback, "4156");
    EXPECT_EQ(Read().feedback, 572);
    Set(Feedback, "4095");
    EXPECT_EQ(Read().feedback, 4095);
}

TEST_P(PushbuttonKeysTest, MissingRowIsReportedAndReadsZero)
{
    Set(Column, "2");
    // The only prompt is answered "no". The row reads as 0, and the message names the missing key
    // in the current form.
    TestPrompt().Answer({wxNO});
    const OrgPushbutton read = Read();
    EXPECT_EQ(read.row, 0);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains(Row.In(Mode())));
}

TEST_P(PushbuttonKeysTest, EveryLayoutHasItsPositionAndDefaultsAreLeftOut)
{
    // With two layouts, layout 1's position goes under the same keys with "1" appended. Image,
    // MIDI, feedback and invert are left out because they hold their default values.
    organ->NLay = 2;
    OrgPushbutton button2;
    button2.SetPosition(100, 1);
    button2.layoutRows[1] = 101;
    button2.layoutColumns[1] = 3;
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    button2.WriteDefinition(writer, Section());
    EXPECT_EQ(out.GetValue(Section(), Row.In(Mode())), "100");
    EXPECT_EQ(out.GetValue(Section(), Column.In(Mode())), "1");
    EXPECT_EQ(out.GetValue(Section(), Row.In(Mode()) + "1"), "101");
    EXPECT_EQ(out.GetValue(Section(), Column.In(Mode()) + "1"), "3");
    for (const Key* key : {&Image, &Program, &MidiKey, &Channel, &Feedback, &Invert})
        EXPECT_FALSE(out.HasKey(Section(), key->In(Mode()))) << key->longForm;
}

TEST_P(PushbuttonKeysTest, AssignmentsSurviveAWriteAndARead)
{
    struct Case {
        const char* what;
        uint16_t type;
        int key;
        uint16_t typeRead;
    };
    // Everything survives a write and a read, except that a controller type is read back as a note
    // with the same key.
    const Case cases[] = {
        {"note", 0x90, 60, 0x90},
        {"program change", 0xC0, 7, 0xC0},
        {"controller comes back as a note", 0xB0, 71, 0x90},
    };
    for (const Case& c : cases) {
        OrgPushbutton original;
        original.SetPosition(101, 3);
        original.imageNum = 7;
        original.labelOnLeft = true;
        original.midiType = c.type;
        original.midiKey = static_cast<int16_t>(c.key);
        original.midiChannel = 6;
        original.midiInvert = true;
        original.feedback = 300;
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        original.WriteDefinition(writer, Section());
        values.file = &out;
        const OrgPushbutton read = Read();
        EXPECT_EQ(read.midiType, c.typeRead) << c.what;
        EXPECT_EQ(read.midiKey, c.key) << c.what;
        EXPECT_EQ(read.midiChannel, 6) << c.what;
        EXPECT_TRUE(read.midiInvert) << c.what;
        EXPECT_EQ(read.feedback, 300) << c.what;
        EXPECT_EQ(read.imageNum, 7) << c.what;
        EXPECT_TRUE(read.labelOnLeft) << c.what;
        EXPECT_EQ(read.row, 101) << c.what;
        EXPECT_EQ(read.column, 3) << c.what;
    }
}

TEST_P(PushbuttonKeysTest, MidiSettingsGoToThePrefixedSectionOverTheBase)
{
    const wxString prefix = Mode() == 0 ? "ReversiblePiston" : "Pis";
    const wxString section = Mode() == 0 ? "ReversiblePiston001" : "Pis1";
    OrgIniFile base;
    base.SetValue(section, Channel.In(Mode()), "3");
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    writer.baseFile = &base;

    OrgPushbutton piston;
    piston.number = 1;
    piston.midiType = 0xC0;
    piston.midiKey = 9;
    piston.midiChannel = 3;
    // With the flag set, the write goes to the section named with a leading "_". It leaves out the
    // channel, which equals the base file, and the key, which equals its default. The program is
    // written counted from 1, so key 9 becomes "10".
    piston.WriteMidiSettings(writer, true, prefix);
    EXPECT_EQ(out.GetValue("_" + section, Program.In(Mode())), "10");
    EXPECT_FALSE(out.HasKey("_" + section, Channel.In(Mode()))) << "equal to the base";
    EXPECT_FALSE(out.HasKey("_" + section, MidiKey.In(Mode()))) << "equal to the default";

    OrgIniFile plain;
    writer.file = &plain;
    writer.baseFile = nullptr;
    // Without the flag and with no base file, the plain section is used and the channel is written
    // as well.
    piston.WriteMidiSettings(writer, false, prefix);
    EXPECT_EQ(plain.GetValue(section, Program.In(Mode())), "10");
    EXPECT_EQ(plain.GetValue(section, Channel.In(Mode())), "3");
}

// ---------------------------------------------------------------------------
// MIDI and lamps

TEST_F(PushbuttonTest, MatchesMidiByNumberAndValue)
{
    // A value of 255 stands for a message without a second data byte. Note on with a non-zero
    // value operates and value 0 does not; invert swaps the two. Such a message operates a
    // program-change button either way, and a note button only when it is not inverted. An
    // unassigned button never operates.
    struct Case {
        const char* what;
        uint16_t type;
        bool invert;
        int number;
        int value;
        bool operates;
    };
    const Case cases[] = {
        {"note on", 0x90, false, 60, 100, true},
        {"note off", 0x90, false, 60, 0, false},
        {"other note", 0x90, false, 61, 100, false},
        {"inverted note off", 0x90, true, 60, 0, true},
        {"inverted note on", 0x90, true, 60, 100, false},
        {"program change", 0xC0, false, 60, 255, true},
        {"inverted program change", 0xC0, true, 60, 255, true},
        {"two-byte message on a note button", 0x90, false, 60, 255, true},
        {"two-byte message on an inverted note button", 0x90, true, 60, 255, false},
        {"unassigned, number 0", 0, false, 0, 100, false},
        {"unassigned, two bytes", 0, false, 0, 255, false},
    };
    for (const Case& c : cases) {
        button.midiType = c.type;
        // An unassigned button gets key 0, so that number 0 matches its key and the refusal comes
        // from type 0 alone.
        button.midiKey = c.type == 0 ? 0 : 60;
        button.midiInvert = c.invert;
        EXPECT_EQ(button.MatchesMidi(c.number, c.value), c.operates) << c.what;
    }
}

TEST_F(PushbuttonTest, OneLampFeedbackPerChange)
{
    // Records the lamp messages sent while it is alive. A second Paint with an unchanged lit state
    // sends nothing.
    FeedbackRecorder midi;
    button.feedback = 0x033C;
    button.displayed = true;
    button.rect = OrgRect16{100, 100, 32, 32};
    button.lit = true;
    button.Paint(0, 0, nullptr);
    button.Paint(0, 0, nullptr);
    ASSERT_EQ(midi.Lamps().size(), 1u) << "a hit test flushes too, once";
    EXPECT_EQ(midi.Lamps()[0], std::make_pair(int16_t(0x033C), true));
    button.lit = false;
    // The lamp is reported even though the hit test for a hidden button fails.
    button.displayed = false; // hidden buttons still report their lamp
    button.Paint(0, 0, nullptr);
    ASSERT_EQ(midi.Lamps().size(), 2u);
    EXPECT_EQ(midi.Lamps()[1], std::make_pair(int16_t(0x033C), false));
}

TEST_F(PushbuttonTest, PostRedrawQueuesTheButton)
{
    // Collects the redraw notices. PostRedraw queues exactly one ButtonChanged notice, pointing at
    // the button itself.
    RecordingRedrawSink sink;
    button.PostRedraw();
    ASSERT_EQ(sink.Targets(OrgRedrawKind::ButtonChanged).size(), 1u);
    EXPECT_EQ(sink.Targets(OrgRedrawKind::ButtonChanged)[0], &button);
}

TEST_F(PushbuttonTest, ClickOperates)
{
    // Records Operate's argument instead of acting on it. Click calls Operate(0) once and answers
    // true.
    struct Counting : OrgPushbutton {
        void Operate(int argument) override { arguments.push_back(argument); }
        std::vector<int> arguments;
    } counting;
    EXPECT_TRUE(counting.Click());
    EXPECT_EQ(counting.arguments, std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Dialog and menu

class EventWords {
public:
    // sound_ is built by its member initializer before this body runs, and it lives as long as the
    // EventWords object.
    EventWords() { SetMidiGroupWord(9, 0x9700); }

private:
    std::unique_ptr<OrgSound> sound_ = std::make_unique<OrgSound>();
};

TEST_F(PushbuttonTest, MidiSettingsDialogShowsAndTakesTheEventWord)
{
    ScriptedMidiListen dialog;
    CallLog log;
    RecordingFrameLink frame(log);
    button.name = "Tutti|\nall";
    button.midiType = 0x90;
    button.midiKey = 60;
    button.midiChannel = 3;
    button.manualIndex = 1;
    button.feedback = 0x0105;
    dialog.answer.event = 0xB547;
    dialog.answer.inverted = true;
    dialog.answer.feedback = 0x0210;

    // The preset shows the button's assignment as one word: 0x90 with channel 3 stored as nibble
    // 2, and key 60 as 0x3C, giving 0x923C. The answer 0xB547 is split back into controller 0xB0,
    // channel 5+1 = 6 and key 0x47 = 71. The title drops "|" and turns the newline into a space.
    EXPECT_TRUE(button.EditMidiSettings());
    EXPECT_EQ(dialog.Last().preset.event, 0x923C);
    EXPECT_EQ(dialog.Last().kind, 5);
    EXPECT_EQ(dialog.Last().preset.value, 1);
    EXPECT_EQ(dialog.Last().preset.feedback, 0x0105);
    EXPECT_EQ(dialog.Last().title, "Tutti all button settings");
    EXPECT_EQ(button.midiType, 0xB0);
    EXPECT_EQ(button.midiKey, 71);
    EXPECT_EQ(button.midiChannel, 6);
    EXPECT_TRUE(button.midiInvert);
    EXPECT_EQ(button.feedback, 0x0210);
    // Accepting the dialog marks the organ modified exactly once.
    EXPECT_EQ(log, CallLog{"SetModified(true,false)"});

    dialog.confirm = false;
    log.clear();
    // A cancelled dialog answers false, changes no field and logs nothing.
    EXPECT_FALSE(button.EditMidiSettings());
    EXPECT_EQ(button.midiKey, 71);
    EXPECT_TRUE(log.empty());
}

TEST_F(PushbuttonTest, ProgramChangeWordTakesTheManualFunctionsChannel)
{
    ScriptedMidiListen dialog;
    EventWords words;
    dialog.confirm = false;
    // With channel 0, the word takes its channel from the manual's function word. Group 9 is set
    // to 0x9700, so the channel nibble is 7 and program 4 gives 0xC704. Channel 2 gives nibble 1,
    // so the word is 0xC104.
    organ->Manuals[1].midiInput = 2; // function 9
    button.manualIndex = 1;
    button.midiType = 0xC0;
    button.midiKey = 4;
    button.midiChannel = 0;
    button.EditMidiSettings();
    EXPECT_EQ(dialog.Last().preset.event, 0xC704);
    button.midiChannel = 2;
    button.EditMidiSettings();
    EXPECT_EQ(dialog.Last().preset.event, 0xC104);
}

TEST(OrgPushbuttonMenu, ItemsAndCommands)
{
    OrgPushbutton button;
    // The menu has two items, with command IDs 1001 and 1002, and the same list reaches the panel
    // below.
    const auto items = button.ContextMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::make_pair(1001, wxString("&MIDI settings...")));
    EXPECT_EQ(items[1], std::make_pair(1002, wxString("&Shortcut...")));
}

TEST(OrgPushbuttonMenuGui, PopsUpThroughThePanel)
{
    PELMORA_REQUIRE_GUI();
    RecordingPanelLink panel;
    OrgPushbutton button;
    // The button passes itself and its items to the panel link rather than opening a menu on its
    // own.
    button.ShowContextMenu(nullptr);
    EXPECT_EQ(panel.contextControl, &button);
    ASSERT_EQ(panel.menuItems.size(), 2u);
    EXPECT_EQ(panel.menuItems[0].first, 1001);
    EXPECT_EQ(panel.menuItems[1].first, 1002);
}

using PushbuttonGui = PushbuttonTest;

// Reads one pixel by converting the whole bitmap to an image. The caller must deselect the bitmap
// from its memory DC first, as the test does before checking.
wxColour PixelAt(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST_F(PushbuttonGui, PaintDrawsTheLitImageOfItsNumberAndCopiesTheRectangle)
{
    PELMORA_REQUIRE_GUI();
    const auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
        wxImage image(32, 32);
        image.SetRGB(wxRect(0, 0, 32, 32), r, g, b);
        return ToOrgImage(image);
    };
    // Only the pair of faces for image 3 is filled in; any other image number would find nothing
    // to draw.
    organ->ButtonImages[4] = solid(200, 0, 0); // image 3, unlit
    organ->ButtonImages[5] = solid(0, 200, 0); // image 3, lit
    std::vector<OrgRect16> restored;
    const auto restore = [&](wxDC&, const wxRect& r) {
        restored.push_back(OrgRect16{static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                     static_cast<int16_t>(r.width), static_cast<int16_t>(r.height)});
    };

    button.imageNum = 3;
    button.displayed = true;
    button.rect = OrgRect16{10, 20, 32, 32};
    wxBitmap console(80, 80);
    wxBitmap front(80, 80);
    wxMemoryDC dc(console);
    wxMemoryDC frontDc(front);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    frontDc.SetBackground(*wxBLACK_BRUSH);
    frontDc.Clear();

    // The first paint draws the unlit red face on the console and copies the rectangle to the
    // front bitmap. The second paint, now lit and with no front DC, redraws only the console in
    // green. Pixels outside the rect keep their backgrounds. Each paint calls restore once with
    // the button's rect.
    EXPECT_FALSE(PaintOn(button, 26, 36, &dc, &frontDc, restore)) << "drawing answers false";
    button.lit = true;
    PaintOn(button, 0, 0, &dc, nullptr, restore);
    dc.SelectObject(wxNullBitmap);
    frontDc.SelectObject(wxNullBitmap);
    EXPECT_EQ(PixelAt(console, 26, 36), wxColour(0, 200, 0));
    EXPECT_EQ(PixelAt(console, 5, 5), *wxWHITE);
    EXPECT_EQ(PixelAt(front, 26, 36), wxColour(200, 0, 0)) << "the unlit face was copied";
    EXPECT_EQ(PixelAt(front, 5, 5), *wxBLACK);
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0].x, 10);
    EXPECT_EQ(restored[0].y, 20);
}

TEST_F(PushbuttonTest, PositionCheckOnlyWhileTheEditorIsOpen)
{
    // With no hook installed the check answers false. Once installed, the hook receives the button
    // and the quiet flag, and its answer is returned.
    EXPECT_FALSE(button.CheckPositionConflict(false));
    OrgPushbutton* checked = nullptr;
    CombinationHooks().checkPushbuttonPosition = [&](OrgPushbutton& b, bool quiet) {
        checked = &b;
        return quiet;
    };
    EXPECT_TRUE(button.CheckPositionConflict(true));
    EXPECT_EQ(checked, &button);
}

} // namespace
