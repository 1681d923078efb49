/*
 * Checks OrgManual's MIDI settings edit and its settings writer against recording doubles. The
 * fixture gives manuals 1 and 2 MIDI input 2 and manual 3 input 3, and it seeds the engine's group
 * word and output word for input 2. Each test scripts the listen dialog through confirm and edit
 * and calls EditMidiSettings. It then reads back the config, the engine words, the manuals'
 * fields, the MIDI suspend count and the frame's modification records. The last test writes
 * settings in both key spellings and checks which defaults are left out.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "midi/OrgMidi.h"
#include "model/OrgManual.h"

#include <gtest/gtest.h>

namespace {

using namespace engine_doubles;

// Input 2 gives function 2 + 7 = 9, so this index reaches the group word, minimum, maximum and
// down order that belong to input 2.
constexpr int Input2Function = 9; // manual input k is MIDI function k + 7

// Manuals 1 to 3; manuals 1 and 2 play from MIDI input 2, manual 3 from input 3.
// The engine holds event 0x9100 for function 9 and output word 0x0124 for input 2.
class ManualMidiSettingsTest : public OrganTest {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        organ->FirstManual = 1;
        organ->LastManual = 3;
        for (int m = 1; m <= 3; ++m) {
            Manual(m).manualIndex = static_cast<int16_t>(m);
            // With two manuals on one input, the range test can show that an edit on manual 1
            // reaches manual 2 and stops at manual 3.
            Manual(m).midiInput = static_cast<int16_t>(m == 3 ? 3 : 2);
            Manual(m).midiLowNote = 36;
            Manual(m).midiHighNote = 96;
            Manual(m).outPort = 1;
        }
        SetMidiGroupWord(Input2Function, 0x9100);
        SetManualMidiOutWord(2, 0x0124);
    }
    OrgManual& Manual(int m) { return organ->Manuals[m]; }

    OrgConfig config;
    RecordingEngine engine;
    RecordingMidiOut midi;
    // confirm picks OK or Cancel, and edit, when set, changes the preset values before the dialog
    // returns. runs records each showing, with its kind, title and preset.
    ScriptedMidiListen dialog;
    CommandFrame frame;
};

TEST_F(ManualMidiSettingsTest, PresetsTheKindOneDialogFromTheEngineAndTheManual)
{
    dialog.confirm = false;
    // A port of 3 tells the preset value apart from the fixture's port of 1.
    Manual(1).outPort = 3;
    EXPECT_FALSE(Manual(1).EditMidiSettings());
    EXPECT_EQ(dialog.runs.size(), 1u);
    EXPECT_EQ(dialog.Last().kind, 1);
    EXPECT_EQ(dialog.Last().title, "Manual 1 (Main)");
    EXPECT_EQ(dialog.Last().preset.event, 0x9100);
    EXPECT_EQ(dialog.Last().preset.feedback, 0x0124);
    EXPECT_EQ(dialog.Last().preset.value, 3);
    EXPECT_EQ(dialog.Last().preset.rangeMin, 36);
    EXPECT_EQ(dialog.Last().preset.rangeMax, 96);
    EXPECT_FALSE(dialog.Last().preset.downOrder);
}

TEST_F(ManualMidiSettingsTest, CancelChangesNothing)
{
    dialog.confirm = false;
    // The edit would clear the port, but with confirm false nothing it returns may be stored.
    dialog.edit = [](MIDIListenValues& v) { v.value = 0; };
    EXPECT_FALSE(Manual(1).EditMidiSettings());
    EXPECT_EQ(Manual(1).outPort, 1);
    EXPECT_EQ(config.GetMidiMin(Input2Function), 0);
    EXPECT_EQ(config.GetMidiMax(Input2Function), 127);
    EXPECT_EQ(MidiGroupWord(Input2Function), 0x9100);
    EXPECT_EQ(midi.Suspends(), 0u) << "the sound was not restarted";
    EXPECT_TRUE(frame.modifications.empty());
}

TEST_F(ManualMidiSettingsTest, OkStoresEventOutputAndOrderedRangeForTheWholeInput)
{
    dialog.edit = [](MIDIListenValues& v) {
        v.event = 0x9300;
        v.feedback = 0x0230;
        v.rangeMin = 90;
        // The minimum is above the maximum here, and the stored range must still come out ordered
        // as 30 to 90.
        v.rangeMax = 30;
        v.downOrder = true;
    };
    EXPECT_TRUE(Manual(1).EditMidiSettings());
    EXPECT_EQ(config.GetMidiGroup(Input2Function), 0x9300);
    EXPECT_EQ(MidiGroupWord(Input2Function), 0x9300);
    // The config keeps input 2's output word in slot 1, while the engine word is indexed by input
    // 2 itself.
    EXPECT_EQ(config.GetMidiManualOut(1), 0x0230);
    EXPECT_EQ(ManualMidiOutWord(2), 0x0230);
    EXPECT_EQ(config.GetMidiMin(Input2Function), 30);
    EXPECT_EQ(config.GetMidiMax(Input2Function), 90);
    EXPECT_EQ(config.GetMidiDown(Input2Function), false) << "the down order is not used";
    for (int m : {1, 2}) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Manual(m).midiLowNote, 30) << "manuals on one input share the range";
        EXPECT_EQ(Manual(m).midiHighNote, 90);
    }
    EXPECT_EQ(Manual(3).midiLowNote, 36) << "another input keeps its own";
    EXPECT_EQ(midi.Suspends(), 2u) << "the sound closed and opened again";
    EXPECT_TRUE(frame.modifications.empty()) << "the port did not change";
}

TEST_F(ManualMidiSettingsTest, PortChangeMarksModifiedAndStaysWithTheManual)
{
    dialog.edit = [](MIDIListenValues& v) { v.value = 3; };
    EXPECT_TRUE(Manual(1).EditMidiSettings());
    EXPECT_EQ(Manual(1).outPort, 3);
    EXPECT_EQ(Manual(2).outPort, 1);
    // The single changed port gives exactly one record, the pair true and false.
    EXPECT_EQ(frame.modifications, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(midi.Suspends(), 2u) << "the sound closed and opened again";
}

TEST_F(ManualMidiSettingsTest, WriteSettingsLeavesOutDefaults)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Mode 0 spells the keys ManualVolume and OutPort, and mode 1 spells them Vol and OPort.
        DispKeyMode = mode;
        // A volume of 100 and a port equal to the 2 stored here leave both keys out, while 80 and
        // 0 are written.
        config.SetMidiManualPort(0, 2);
        OrgIniFile ini;
        OrgIniValues writer;
        writer.file = &ini;
        const wxString section = DispKey(DK_ManualN, 1);
        Manual(1).volume = 100;
        Manual(1).outPort = 2;
        Manual(1).WriteSettings(writer, false, section);
        EXPECT_FALSE(ini.HasKey(section, DispKey(DK_ManualVolume)));
        EXPECT_FALSE(ini.HasKey(section, DispKey(DK_OutPort)));
        Manual(1).volume = 80;
        Manual(1).outPort = 0;
        Manual(1).WriteSettings(writer, false, section);
        EXPECT_EQ(ini.GetValue(section, mode == 0 ? "ManualVolume" : "Vol"), "80");
        EXPECT_EQ(ini.GetValue(section, mode == 0 ? "OutPort" : "OPort"), "0");
    }
}

} // namespace
