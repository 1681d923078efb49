/*
 * Tests how OrgManual reads and writes its ini section, run once with long keys (parameter 0) and
 * once with short keys (parameter 1). The fixture defines manuals 1 to 3 and an OrgConfig store
 * that supplies the default audio port and the MIDI note ranges. Its helpers write the required
 * manual keys and child sections through the stop's and coupler's own writers, so reading sees the
 * keys those writers produce. The tests cover the fallbacks for volume and port, prompts for
 * missing or out-of-range values, child drawstops taken from the sections named by the manual's
 * values, and the automatic couplers added after the definition couplers. They also cover stopping
 * at the first kept error, a write and re-read round trip, and the short-form key names.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <string>
#include <vector>

namespace {

// An organ with manuals 1 to 3, three tremulants and two windchest groups, in
// either key form. The store's audio port of manual 2 is 2; MIDI function 10
// (manual input 3) has the range 30..90.
class ManualSectionTest : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        DispKeyMode = GetParam();
        organ->FirstManual = 1;
        organ->LastManual = 3;
        organ->DispDrawstopCols = 4;
        organ->NumberOfWindchestGroups = 2;
        organ->NumberOfTremulants = 3;
        organ->DispButtonCols = 8;
        // Each manual slot from 0 to 6 gets its own index, including slots the organ's range of 1
        // to 3 does not use.
        for (int m = 0; m <= 6; ++m)
            organ->Manuals[m].manualIndex = static_cast<int16_t>(m);
        // Manual 2's port in the store is 2, the value the port tests fall back to; MIDI function
        // 10, the one for input 3, gets the range 30 to 90.
        config.SetMidiManualPort(1, 2);
        config.SetMidiMin(10, 30);
        config.SetMidiMax(10, 90);
        // values reads from and writes to the shared ini, so the helper sections and the manual's
        // own writer output end up in one file.
        values.file = &ini;
    }

    OrgManual& Manual(int m) { return organ->Manuals[m]; }
    static wxString Key(int row) { return DispKey(row); }
    static wxString Key(int row, int n) { return DispKey(row, n); }
    wxString Section(int m) const { return DispKey(DK_ManualN, m); }

    // The required keys of a manual section: 61 keys from note 36 on input 3.
    void WriteManualKeys(int m)
    {
        ini.SetValue(Section(m), Key(DK_NumberOfLogicalKeys), "61");
        ini.SetValue(Section(m), Key(DK_FirstAccessibleKeyLogicalKeyNumber), "1");
        ini.SetValue(Section(m), Key(DK_FirstAccessibleKeyMIDINoteNumber), "36");
        ini.SetValue(Section(m), Key(DK_NumberOfAccessibleKeys), "61");
        ini.SetValue(Section(m), Key(DK_MIDIInputNumber), "3");
        ini.SetValue(Section(m), Key(DK_Name), "Manual " + ManualLabels[m]);
    }
    // A stop section named with `n`, written by the stop's own writer.
    void WriteStopSection(int n, const wxString& name)
    {
        // Uses OrgStop's own writer so the stop section holds exactly the keys a real stop section
        // would.
        OrgStop stop;
        stop.name = name;
        OrgIniValues writer;
        writer.file = &ini;
        stop.WriteDefinition(writer, Key(DK_StopN, n));
    }
    void WriteCouplerSection(int n, int destination, int shift)
    {
        // A destination and shift that equal an automatic coupler's make the definition coupler
        // replace it; the other tests use that to suppress one.
        OrgCoupler coupler;
        coupler.destinationManual = static_cast<int16_t>(destination);
        coupler.keyShift = static_cast<int16_t>(shift);
        coupler.name = wxString::Format("Coupler %d", n);
        OrgIniValues writer;
        writer.file = &ini;
        coupler.WriteDefinition(writer, Key(DK_CouplerN, n));
    }
    // Returns the numbers in list order: definition couplers first, then automatic ones.
    std::vector<int> CouplerNumbers(int m)
    {
        std::vector<int> numbers;
        for (const auto& c : Manual(m).couplers)
            numbers.push_back(c->number);
        return numbers;
    }

    OrgConfig config;
    OrgIniFile ini;
    OrgIniValues values;
};

TEST_P(ManualSectionTest, VolumeAndPortFallBacks)
{
    struct Case {
        const char* volume; // nullptr: key missing
        const char* port;
        int expectedVolume;
        int expectedPort;
    };
    // Volumes 10 and 0 fall back to 100, while 20 and 200 are kept; port -1 falls back to the
    // store's 2, while 3 and 0 are kept. No case raises an error or a prompt.
    const Case cases[] = {
        {nullptr, nullptr, 100, 2}, {"10", "-1", 100, 2}, {"20", "3", 20, 3},
        {"200", "0", 200, 0},       {"0", "2", 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.volume ? c.volume : "-") + "/" + (c.port ? c.port : "-"));
        // Cleared for each case so that a key from the previous case cannot carry over.
        ini.Clear();
        WriteManualKeys(2);
        if (c.volume)
            ini.SetValue(Section(2), Key(DK_ManualVolume), c.volume);
        if (c.port)
            ini.SetValue(Section(2), Key(DK_OutPort), c.port);
        Manual(2).ReadDefinition(values, Section(2));
        EXPECT_TRUE(values.errorText.empty());
        EXPECT_EQ(Manual(2).volume, c.expectedVolume);
        EXPECT_EQ(Manual(2).outPort, c.expectedPort);

        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        // The writer omits any key whose value equals its default: volume 100, or the store's port
        // 2.
        Manual(2).WriteDefinition(writer, Section(2));
        EXPECT_EQ(out.HasKey(Section(2), Key(DK_OutPort)), c.expectedPort != 2)
            << "the store's port is the default";
        EXPECT_EQ(out.HasKey(Section(2), Key(DK_ManualVolume)), c.expectedVolume != 100);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(ManualSectionTest, MissingRequiredKeyIsReportedAndReadsItsLowerBound)
{
    WriteManualKeys(2);
    ini.DeleteKey(Section(2), Key(DK_MIDIInputNumber));
    // 200 is out of range for the first MIDI note, and the input number is deleted. The two
    // prompts arrive in read order and are both answered No; each value then reads as its lower
    // bound, 0 and 1.
    ini.SetValue(Section(2), Key(DK_FirstAccessibleKeyMIDINoteNumber), "200");
    TestPrompt().Answer({wxNO, wxNO});
    Manual(2).ReadDefinition(values, Section(2));
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Out of range: "));
    EXPECT_TRUE(TestPrompt().asked[1].message.StartsWith(
        "Missing value: " + Section(2) + "/" + Key(DK_MIDIInputNumber)));
    EXPECT_EQ(Manual(2).firstMidiNote, 0);
    EXPECT_EQ(Manual(2).midiInput, 1);
}

TEST_P(ManualSectionTest, NoteRangeComesFromTheInputsMidiFunction)
{
    // Input 3 maps to MIDI function 10, whose store range of 30 to 90 becomes the manual's note
    // range.
    WriteManualKeys(2);
    Manual(2).ReadDefinition(values, Section(2));
    EXPECT_EQ(Manual(2).midiLowNote, 30);
    EXPECT_EQ(Manual(2).midiHighNote, 90);
}

TEST_P(ManualSectionTest, ChildrenComeFromTheSectionsNamedByTheValues)
{
    WriteManualKeys(2);
    ini.SetValue(Section(2), Key(DK_NumberOfStops), "3");
    // The section numbers 4, 7 and 12 differ from the positions 1 to 3, which shows that each
    // stop's number comes from the value and not from its position.
    const int stopSections[] = {4, 7, 12};
    for (int i = 0; i < 3; ++i) {
        ini.SetValue(Section(2), Key(DK_StopN, i + 1), wxString::Format("%d", stopSections[i]));
        WriteStopSection(stopSections[i], wxString::Format("Stop in %d", stopSections[i]));
    }
    ini.SetValue(Section(2), Key(DK_NumberOfCouplers), "1");
    ini.SetValue(Section(2), Key(DK_CouplerN, 1), "5");
    WriteCouplerSection(5, 1, 0);
    ini.SetValue(Section(2), Key(DK_NumberOfDivisionals), "2");
    ini.SetValue(Section(2), Key(DK_DivisionalN, 1), "21");
    ini.SetValue(Section(2), Key(DK_DivisionalN, 2), "22");
    for (int n : {21, 22}) {
        OrgDivisional divisional;
        divisional.name = wxString::Format("Div %d", n);
        OrgIniValues writer;
        writer.file = &ini;
        divisional.WriteDefinition(writer, Key(DK_DivisionalN, n));
    }
    ini.SetValue(Section(2), Key(DK_NumberOfTremulants), "2");
    // Tremulant numbers are kept as listed, 3 then 1, without sorting.
    ini.SetValue(Section(2), Key(DK_TremulantN, 1), "3");
    ini.SetValue(Section(2), Key(DK_TremulantN, 2), "1");

    Manual(2).ReadDefinition(values, Section(2));
    ASSERT_TRUE(values.errorText.empty()) << values.errorText;
    EXPECT_TRUE(TestPrompt().asked.empty());
    ASSERT_EQ(Manual(2).stops.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Manual(2).stops[i]->number, stopSections[i]);
        EXPECT_EQ(Manual(2).stops[i]->manualIndex, 2);
        EXPECT_EQ(Manual(2).stops[i]->name, wxString::Format("Stop in %d", stopSections[i]));
    }
    ASSERT_FALSE(Manual(2).couplers.empty());
    EXPECT_EQ(Manual(2).couplers[0]->number, 5);
    EXPECT_EQ(Manual(2).couplers[0]->name, "Coupler 5");
    EXPECT_EQ(Manual(2).couplers[0]->manualIndex, 2);
    ASSERT_EQ(Manual(2).divisionals.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const OrgDivisional& d = *Manual(2).divisionals[i];
        EXPECT_EQ(d.number, 21 + i);
        EXPECT_EQ(d.manualIndex, 2);
        EXPECT_EQ(d.combinationNumber, i) << "its index within the manual";
        EXPECT_EQ(d.name, wxString::Format("Div %d", 21 + i));
    }
    EXPECT_EQ(Manual(2).tremulantCount, 2);
    EXPECT_EQ(Manual(2).tremulants[0], 3);
    EXPECT_EQ(Manual(2).tremulants[1], 1);
}

TEST_P(ManualSectionTest, AutomaticCouplersFollowTheDefinitionCouplers)
{
    WriteManualKeys(2);
    // An automatic coupler's number is 700, 800 or 900 for a shift of -12, 0 or +12, plus ten
    // times the source manual, plus the destination; 721 is manual 2 onto manual 1 an octave down.
    ini.SetValue(Section(2), Key(DK_NumberOfCouplers), "2");
    ini.SetValue(Section(2), Key(DK_CouplerN, 1), "5");
    ini.SetValue(Section(2), Key(DK_CouplerN, 2), "6");
    WriteCouplerSection(5, 3, 0);  // suppresses 823
    WriteCouplerSection(6, 1, 7);  // no automatic coupler has shift 7
    // A section for 722 carries its MIDI keys.
    ini.SetValue(Key(DK_CouplerN, 722), Key(DK_StopControlMIDIKeyNumber), "33");
    Manual(2).ReadDefinition(values, Section(2));
    ASSERT_TRUE(values.errorText.empty()) << values.errorText;
    EXPECT_TRUE(TestPrompt().asked.empty()) << "missing automatic sections are no error";
    // The definition couplers 5 and 6 come first, then the automatic ones grouped by destination;
    // 822 never appears, and 823 is missing because coupler 5 matches it.
    EXPECT_EQ(CouplerNumbers(2), (std::vector<int>{5, 6, 721, 821, 921, 722, 922, 723, 923}));

    struct Expected {
        int number, destination, shift;
        const char* name;
    };
    const Expected automatic[] = {
        {721, 1, -12, "II+I sub"}, {821, 1, 0, "II+I"},     {921, 1, 12, "II+I sup"},
        {722, 2, -12, "II+II sub"}, {922, 2, 12, "II+II sup"}, {723, 3, -12, "II+III sub"},
        {923, 3, 12, "II+III sup"},
    };
    for (size_t i = 0; i < 7; ++i) {
        // The offset of 2 skips the two definition couplers.
        const OrgCoupler& c = *Manual(2).couplers[i + 2];
        SCOPED_TRACE(automatic[i].number);
        EXPECT_EQ(c.destinationManual, automatic[i].destination);
        EXPECT_EQ(c.keyShift, automatic[i].shift);
        EXPECT_EQ(c.name, automatic[i].name);
        EXPECT_EQ(c.manualIndex, 2);
        EXPECT_FALSE(c.displayed);
        EXPECT_EQ(c.firstKey, 0);
        EXPECT_EQ(c.lastKey, 127);
        EXPECT_EQ(c.couplerFlags, 0);
        // Only 722 has a section, and only its MIDI key is read from it; every other field comes
        // from the automatic defaults: hidden, keys 0 to 127, no flags.
        EXPECT_EQ(c.midiKey, automatic[i].number == 722 ? 33 : 0);
    }
}

TEST_P(ManualSectionTest, DefinitionCouplerSuppressesOnlyItsOwnAutomaticCoupler)
{
    WriteManualKeys(1);
    ini.SetValue(Section(1), Key(DK_NumberOfCouplers), "1");
    ini.SetValue(Section(1), Key(DK_CouplerN, 1), "1");
    WriteCouplerSection(1, 2, 12);
    Manual(1).ReadDefinition(values, Section(1));
    ASSERT_TRUE(values.errorText.empty()) << values.errorText;
    // Coupler 1 (destination 2, shift +12) matches 912 and removes only that one; 811 never
    // appears, like 822 in the previous test.
    EXPECT_EQ(CouplerNumbers(1), (std::vector<int>{1, 711, 911, 712, 812, 713, 813, 913}));
}

TEST_P(ManualSectionTest, StopsAtTheFirstKeptErrorKeepingWhatItCreated)
{
    WriteManualKeys(2);
    ini.SetValue(Section(2), Key(DK_NumberOfStops), "3");
    ini.SetValue(Section(2), Key(DK_StopN, 1), "1");
    ini.SetValue(Section(2), Key(DK_StopN, 2), "2");
    ini.SetValue(Section(2), Key(DK_StopN, 3), "3");
    WriteStopSection(1, "One");
    WriteStopSection(2, "Two");
    WriteStopSection(3, "Three");
    ini.SetValue(Key(DK_StopN, 2), Key(DK_WindchestGroup), "9"); // out of range
    ini.SetValue(Section(2), Key(DK_NumberOfCouplers), "1");
    ini.SetValue(Section(2), Key(DK_CouplerN, 1), "5");
    WriteCouplerSection(5, 1, 0);
    // Cancel keeps the error, so reading stops: the failing stop 2 stays in the list, while stop 3
    // and the coupler are never created.
    TestPrompt().Answer({wxCANCEL});
    Manual(2).ReadDefinition(values, Section(2));
    EXPECT_TRUE(values.errorText.StartsWith("Out of range: "));
    EXPECT_EQ(Manual(2).stops.size(), 2u);
    EXPECT_TRUE(Manual(2).couplers.empty());
}

TEST_P(ManualSectionTest, WriterCoversDefinitionCouplersOnlyAndReadsBackTheSameManual)
{
    WriteManualKeys(2);
    ini.SetValue(Section(2), Key(DK_DispKeyColourWooden), "Y");
    ini.SetValue(Section(2), Key(DK_ManualVolume), "150");
    ini.SetValue(Section(2), Key(DK_NumberOfStops), "1");
    ini.SetValue(Section(2), Key(DK_StopN, 1), "12");
    WriteStopSection(12, "Principal");
    ini.SetValue(Section(2), Key(DK_NumberOfCouplers), "1");
    ini.SetValue(Section(2), Key(DK_CouplerN, 1), "8");
    WriteCouplerSection(8, 3, 0);
    ini.SetValue(Section(2), Key(DK_NumberOfTremulants), "1");
    ini.SetValue(Section(2), Key(DK_TremulantN, 1), "2");
    Manual(2).ReadDefinition(values, Section(2));
    ASSERT_TRUE(values.errorText.empty()) << values.errorText;
    // Gives automatic coupler 922 a MIDI key, so the writer has to emit a section for it.
    for (auto& c : Manual(2).couplers)
        if (c->number == 922)
            c->midiKey = 44;

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    Manual(2).WriteDefinition(writer, Section(2));
    // Only definition coupler 8 is counted and listed; automatic couplers never appear in the
    // manual's own section.
    EXPECT_EQ(out.GetValue(Section(2), Key(DK_NumberOfCouplers)), "1");
    EXPECT_EQ(out.GetValue(Section(2), Key(DK_CouplerN, 1)), "8");
    EXPECT_FALSE(out.HasKey(Section(2), Key(DK_CouplerN, 2)));
    EXPECT_EQ(out.GetValue(Section(2), Key(DK_StopN, 1)), "12");
    EXPECT_TRUE(out.HasSection(Key(DK_StopN, 12)));
    // 922's section holds just its MIDI key, which is enough for a re-read to restore it on top of
    // the automatic defaults.
    const wxString automatic = Key(DK_CouplerN, 922);
    EXPECT_EQ(out.GetValue(automatic, Key(DK_StopControlMIDIKeyNumber)), "44");
    EXPECT_FALSE(out.HasKey(automatic, Key(DK_DestinationManual))) << "MIDI keys only";
    EXPECT_FALSE(out.HasKey(automatic, Key(DK_Name)));

    // Reading the written output into manual 3's object, set to index 2, must rebuild the same
    // keys, options, stop and full coupler list, automatic couplers included.
    OrgManual& again = Manual(3); // a second manual object, read as manual 2
    again.manualIndex = 2;
    OrgIniValues reader;
    reader.file = &out;
    again.ReadDefinition(reader, Section(2));
    ASSERT_TRUE(reader.errorText.empty()) << reader.errorText;
    const OrgManual& first = Manual(2);
    EXPECT_EQ(again.logicalKeyCount, first.logicalKeyCount);
    EXPECT_EQ(again.firstAccessibleKey, first.firstAccessibleKey);
    EXPECT_EQ(again.firstMidiNote, first.firstMidiNote);
    EXPECT_EQ(again.accessibleKeyCount, first.accessibleKeyCount);
    EXPECT_EQ(again.midiInput, first.midiInput);
    EXPECT_EQ(again.keyColourWooden, true);
    EXPECT_EQ(again.volume, 150);
    EXPECT_EQ(again.outPort, first.outPort);
    EXPECT_EQ(again.name, first.name);
    EXPECT_EQ(again.tremulantCount, 1);
    EXPECT_EQ(again.tremulants[0], 2);
    ASSERT_EQ(again.stops.size(), 1u);
    EXPECT_EQ(again.stops[0]->name, "Principal");
    ASSERT_EQ(again.couplers.size(), first.couplers.size());
    for (size_t i = 0; i < first.couplers.size(); ++i) {
        EXPECT_EQ(again.couplers[i]->number, first.couplers[i]->number);
        EXPECT_EQ(again.couplers[i]->destinationManual, first.couplers[i]->destinationManual);
        EXPECT_EQ(again.couplers[i]->keyShift, first.couplers[i]->keyShift);
        EXPECT_EQ(again.couplers[i]->midiKey, first.couplers[i]->midiKey);
        EXPECT_EQ(again.couplers[i]->name, first.couplers[i]->name);
    }
}

TEST_P(ManualSectionTest, ShortFormNamesTheThirdStopStp3AndItsSectionByItsNumber)
{
    // The stops are numbered 10 to 12, so the third one's number is 12.
    for (int i = 0; i < 3; ++i) {
        auto stop = std::make_unique<OrgStop>();
        stop->number = 10 + i;
        stop->manualIndex = 2;
        Manual(2).stops.push_back(std::move(stop));
    }
    // values writes straight into ini here, so the checks read the manual writer's own output,
    // including the section it writes for each stop.
    Manual(2).WriteDefinition(values, Section(2));
    // Position 3 is padded to three digits in the long form and left unpadded in the short form;
    // the section is named by the stop's number, 12, not by its position.
    const wxString key = GetParam() == 0 ? "Stop003" : "Stp3";
    EXPECT_EQ(ini.GetValue(Section(2), key), "12");
    EXPECT_TRUE(ini.HasSection(GetParam() == 0 ? "Stop012" : "Stp12"));
    EXPECT_EQ(ini.GetValue(Section(2), Key(DK_NumberOfStops)), "3");
}

// Parameter 0 runs every test with long keys and parameter 1 with short ones.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, ManualSectionTest, ::testing::Values(0, 1));

} // namespace
