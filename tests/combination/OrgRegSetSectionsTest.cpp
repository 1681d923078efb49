/*
 * Tests how divisionals, generals, Setzer generals and collectives read their registration masks
 * from definition sections, and how they write them back, in both key forms. A section may hold
 * hex mask text, counted numbered entries and per-item yes/no keys. The tests show that numbered
 * entries are applied after the mask text, and positions with no bit are skipped quietly. Writes
 * leave out zero masks. Settings writes go to "_"-prefixed sections that hold only what differs
 * from the base file. The main-registration general writes what the disposition defines, not the
 * hand registration, and the general-clear general writes nothing.
 */
#include "CombinationTestSupport.h"

#include "combination/OrgMaskText.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using combination_doubles::CombinationOrgan;

// CombinationOrgan supplies the organ and the Divisional and General lookups. SetUp turns on all
// three divisional store flags, so a mask is skipped only where a test turns its flag off.
class RegSetSections : public CombinationOrgan {
public:
    void SetUp() override
    {
        CombinationOrgan::SetUp();
        values.file = &file;
        organ->DivisionalsStoreIntermanualCouplers = true;
        organ->DivisionalsStoreIntramanualCouplers = true;
        organ->DivisionalsStoreTremulants = true;
    }

    void Set(const wxString& section, const wxString& key, const wxString& value)
    {
        file.SetValue(section, key, value);
    }

    OrgIniFile file;
    OrgIniValues values;
};

// ---------------------------------------------------------------------------
// Divisionals

TEST_F(RegSetSections, DivisionalWithoutKeysKeepsItsMasks)
{
    OrgDivisional& d = Divisional(2, 0);
    d.stopMasks[0] = 0x5;
    d.couplerMasks[0] = 0x2;
    d.tremulantMask = 0x1;
    // A section with no mask keys leaves a divisional's masks exactly as they were, and no prompt
    // is raised.
    Set("Div1", "Name", "x");
    d.ReadDivisional(values, "Div1");
    EXPECT_EQ(d.stopMasks[0], 0x5u);
    EXPECT_EQ(d.couplerMasks[0], 0x2u);
    EXPECT_EQ(d.tremulantMask, 0x1u);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(RegSetSections, DivisionalMaskTextReplacesTheWholeMask)
{
    DispKeyMode = 1;
    OrgDivisional& d = Divisional(1, 0);
    d.stopMasks[0] = 0xF00;
    // Mask text is hex and replaces the whole mask: "21" gives 0x21, and the earlier 0xF00 is
    // gone.
    Set("Div1", "Stp", "21");
    d.ReadDivisional(values, "Div1");
    EXPECT_EQ(d.stopMasks[0], 0x21u);
}

TEST_F(RegSetSections, DivisionalSkipsCouplersAndTremulantsTheOrganDoesNotStore)
{
    DispKeyMode = 1;
    OrgDivisional& d = Divisional(2, 0);
    d.couplerMasks[0] = 0x1;
    d.tremulantMask = 0x2;
    Set("Div1", "Cpl", "3");
    Set("Div1", "Trm", "3");
    // With tremulants not stored, "3" is ignored and the 0x2 stays. Couplers are still read as
    // 0x3. Once both coupler flags are off, "0" is ignored as well.
    organ->DivisionalsStoreTremulants = false;
    d.ReadDivisional(values, "Div1");
    EXPECT_EQ(d.tremulantMask, 0x2u);
    EXPECT_EQ(d.couplerMasks[0], 0x3u);

    organ->DivisionalsStoreIntermanualCouplers = false;
    organ->DivisionalsStoreIntramanualCouplers = false;
    Set("Div1", "Cpl", "0");
    d.ReadDivisional(values, "Div1");
    EXPECT_EQ(d.couplerMasks[0], 0x3u);
}

TEST_F(RegSetSections, DivisionalNumberedEntriesAreNotReadAgainAsYesNo)
{
    DispKeyMode = 1;
    OrgDivisional& d = Divisional(1, 0);
    d.stopMasks[0] = 0x1;
    // Numbered entries start from the stop mask 0x1. "2" sets bit 1 and "-1" clears bit 0, which
    // leaves 0x2. The yes/no key Stp4 adds bit 3, giving 0xA. Keys already used as numbered
    // entries are not taken again as yes/no.
    Set("Div1", "NStp", "2");
    Set("Div1", "Stp1", "2");  // bit 1 on
    Set("Div1", "Stp2", "-1"); // bit 0 off
    Set("Div1", "Stp4", "Y");  // yes/no: bit 3
    d.ReadDivisional(values, "Div1");
    EXPECT_EQ(d.stopMasks[0], 0xAu);
    // asked[0] is touched only if the expectation fails, because gtest builds the message only
    // then.
    EXPECT_TRUE(TestPrompt().asked.empty()) << TestPrompt().asked[0].message;
}

TEST_F(RegSetSections, DivisionalCouplerEntriesCountListPlacesMappedToOrdinaryCouplers)
{
    // Manual 1's coupler list: coupler 1, software-frame coupler 700, coupler 2.
    DispKeyMode = 1;
    OrgDivisional& d = Divisional(1, 0);
    Set("Div1", "NCpl", "2");
    Set("Div1", "Cpl1", "3"); // place 3 is the second ordinary coupler
    Set("Div1", "Cpl2", "2"); // place 2 holds no registration coupler
    d.ReadDivisional(values, "Div1");
    // Only the second ordinary coupler gets a bit, so the mask is 0x2. The software-frame coupler
    // at place 2 adds nothing and raises no prompt.
    EXPECT_EQ(d.couplerMasks[0], 0x2u);
}

TEST_F(RegSetSections, DivisionalNumberedTremulantsAndYesNo)
{
    // Manual 2 lists two tremulants.
    DispKeyMode = 0;
    OrgDivisional& d = Divisional(2, 0);
    Set("Divisional001", "NumberOfTremulants", "1");
    Set("Divisional001", "Tremulant001", "2");
    Set("Divisional001", "TremNum001", "Y");
    d.ReadDivisional(values, "Divisional001");
    // The numbered tremulant 2 sets bit 1 and the yes/no key sets bit 0, giving 0x3.
    EXPECT_EQ(d.tremulantMask, 0x3u);
}

TEST_F(RegSetSections, DivisionalDefinitionWritesOnlyNonZeroMasks)
{
    // Both key forms give the same layout. Stops are written as 16 hex digits and the tremulant
    // mask without padding, as "200". The zero coupler mask is left out, so the section holds
    // exactly two keys.
    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        OrgIniFile out;
        OrgIniValues writer;
        writer.file = &out;
        OrgDivisional& d = Divisional(1, 0);
        d.stopMasks[0] = 0x21;
        d.couplerMasks[0] = 0;
        d.tremulantMask = 0x200;
        d.WriteDivisionalDefinition(writer, "S");
        EXPECT_EQ(out.GetValue("S", DispKey(DK_RegStop)), "0000000000000021");
        EXPECT_FALSE(out.HasKey("S", DispKey(DK_RegCoupler)));
        EXPECT_EQ(out.GetValue("S", DispKey(DK_RegTremulant)), "200");
        EXPECT_EQ(out.GetKeyCount("S"), 2);
    }
}

// A section that came from a file keeps its keys in the order they are written
// (a section made from nothing sorts them), so the writing order shows there.
TEST_F(RegSetSections, DivisionalDefinitionWritesStopsCouplersTremulantsInThisOrder)
{
    TempDir dir;
    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        OrgIniFile out;
        // Loading the section from a file keeps keys in writing order. After the existing key
        // "First", the stop, coupler and tremulant keys follow at places 1 to 3.
        ASSERT_TRUE(out.Load(dir.Write("div.ini", "[S]\r\nFirst=1\r\n")));
        OrgIniValues writer;
        writer.file = &out;
        OrgDivisional& d = Divisional(1, 0);
        d.stopMasks[0] = 0x21;
        d.couplerMasks[0] = uint64_t{1} << 36;
        d.tremulantMask = 0x200;
        d.WriteDivisionalDefinition(writer, "S");
        const int32_t section = out.FindSection("S");
        ASSERT_EQ(out.GetKeyCountAt(section), 4);
        EXPECT_EQ(out.GetKeyNameAt(section, 1), DispKey(DK_RegStop));
        EXPECT_EQ(out.GetKeyNameAt(section, 2), DispKey(DK_RegCoupler));
        EXPECT_EQ(out.GetKeyNameAt(section, 3), DispKey(DK_RegTremulant));
    }
}

// ---------------------------------------------------------------------------
// Generals

TEST_F(RegSetSections, GeneralWithoutKeysEmptiesTheManualsInRange)
{
    OrgGeneral& g = General(0);
    // A general section with no mask keys clears manuals 1 to 3, the tremulants, the divisional
    // coupler and the bass coupler. Manual 0 keeps its 0xFF because it lies outside the organ's
    // manual range.
    g.stopMasks[0] = 0xFF; // manual 0 lies outside the organ's manuals 1..3
    g.stopMasks[1] = 0xF;
    g.couplerMasks[3] = 0x1;
    g.tremulantMask = 0x7;
    g.divCouplerMask = 0x1;
    g.bassCoupler = true;
    Set("Gen1", "Name", "x");
    g.ReadGeneral(values, "Gen1");
    EXPECT_EQ(g.stopMasks[0], 0xFFu);
    EXPECT_EQ(g.stopMasks[1], 0u);
    EXPECT_EQ(g.couplerMasks[3], 0u);
    EXPECT_EQ(g.tremulantMask, 0u);
    EXPECT_EQ(g.divCouplerMask, 0u);
    EXPECT_FALSE(g.bassCoupler);
}

TEST_F(RegSetSections, GeneralNumberedStopsInTheLongForm)
{
    DispKeyMode = 0;
    OrgGeneral& g = General(0);
    // The numbered entries are applied after the mask text. Manual 1, stop 3 sets bit 2, giving
    // 0x4. Manual 2, stop -1 clears the bit 0 that "Stop2" had set.
    Set("General001", "Stop2", "1"); // mask text first: bit 0 of manual 2
    Set("General001", "NumberOfStops", "2");
    Set("General001", "StopManual001", "1");
    Set("General001", "StopNumber001", "3");
    Set("General001", "StopManual002", "2");
    Set("General001", "StopNumber002", "-1");
    g.ReadGeneral(values, "General001");
    EXPECT_EQ(g.stopMasks[1], 0x4u);
    EXPECT_EQ(g.stopMasks[2], 0u);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(RegSetSections, GeneralPerItemKeys)
{
    DispKeyMode = 1;
    OrgGeneral& g = General(0);
    Set("Gen1", "Stp203", "Y");           // manual 1, stop 3
    Set("Gen1", "CouplerNumber203", "1"); // manual 1, list place 3: ordinary coupler 1
    Set("Gen1", "Cpl302", "Y");           // manual 2, list place 2: the software-frame coupler
    Set("Gen1", "Trm3", "Y");
    Set("Gen1", "DivCpl1", "Y");
    Set("Gen1", "BassCpl", "Y");
    g.ReadGeneral(values, "Gen1");
    // Each per-item key adds its single bit. The software-frame coupler on manual 2 leaves
    // couplerMasks[2] at 0.
    EXPECT_EQ(g.stopMasks[1], 0x4u);
    EXPECT_EQ(g.couplerMasks[1], 0x2u);
    EXPECT_EQ(g.couplerMasks[2], 0u);
    EXPECT_EQ(g.tremulantMask, 0x4u);
    EXPECT_EQ(g.divCouplerMask, 0x1u);
    EXPECT_TRUE(g.bassCoupler);
}

TEST_F(RegSetSections, NumberedPositionsBeyondTheMaskAreIgnored)
{
    // A manual of 70 stops: position 70 has no bit.
    DispKeyMode = 1;
    // Grows manual 1 to 70 stops. Stop 70 has no bit in a 64-bit mask, so neither the numbered
    // entry nor the per-item key sets anything, and neither raises a prompt.
    OrgManual& manual = organ->Manuals[1];
    while (manual.stops.size() < 70)
        manual.stops.push_back(std::make_unique<OrgStop>());
    OrgGeneral& g = General(0);
    Set("Gen1", "NStp", "1");
    Set("Gen1", "StpMan1", "1");
    Set("Gen1", "StopNumber001", "70");
    Set("Gen1", "Stp170", "Y");
    g.ReadGeneral(values, "Gen1");
    EXPECT_EQ(g.stopMasks[1], 0u);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(RegSetSections, GeneralDefinitionLeavesOutZeroMasksAndTheHandRegistration)
{
    DispKeyMode = 1;
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    OrgGeneral& g = General(1);
    g.bassCoupler = true;
    g.stopMasks[2] = 0x3;
    g.couplerMasks[3] = 0x1;
    g.divCouplerMask = 0x1;
    // A false discant coupler is left out. Coupler masks are written as 10 hex digits and the
    // divisional coupler mask as 2, giving four keys in all.
    g.WriteGeneralDefinition(writer, "Gen2");
    EXPECT_EQ(out.GetValue("Gen2", "BassCpl"), "Y");
    EXPECT_FALSE(out.HasKey("Gen2", "DiscCpl"));
    EXPECT_EQ(out.GetValue("Gen2", "Stp2"), "0000000000000003");
    EXPECT_EQ(out.GetValue("Gen2", "Cpl3"), "0000000001");
    EXPECT_EQ(out.GetValue("Gen2", "DCpl"), "01");
    EXPECT_EQ(out.GetKeyCount("Gen2"), 4);

    organ->GeneralMain->stopMasks[1] = 1;
    organ->GeneralClear->stopMasks[1] = 1;
    // Neither the main nor the clear general writes a section, even with a stop bit set.
    organ->GeneralMain->WriteGeneralDefinition(writer, "GenGM");
    organ->GeneralClear->WriteGeneralDefinition(writer, "GenGC");
    EXPECT_FALSE(out.HasSection("GenGM"));
    EXPECT_FALSE(out.HasSection("GenGC"));
}

// The main-registration general's masks take the organist's hand registration
// (and stores under Setzer SET); its definition section keeps what the
// disposition defines, read with it and moved by the builder's edits of the
// organ's structure. The general-clear general writes nothing.
TEST_F(RegSetSections, TheMainRegistrationWritesWhatTheDispositionDefines)
{
    DispKeyMode = 1;
    Set("GenGM", "Stp1", "6");
    Set("GenGM", "DiscCpl", "Y");
    Set("GenGC", "Stp1", "3");
    OrgGeneral& main = *organ->GeneralMain;
    // Reading a section sets the main general's defined masks: "6" on manual 1. The clear
    // general's section is read too, but is never written back.
    main.ReadDefinition(values, "GenGM");
    organ->GeneralClear->ReadDefinition(values, "GenGC");

    // What the organist drew before pressing another general.
    main.stopMasks[1] = 0x30;
    main.stopMasks[2] = 0x1;
    main.discantCoupler = false;
    main.bassCoupler = true;
    // The builder deletes the first stop of manual 1.
    StructureRef stop{0, 1, 0};
    wxString names;
    // Deleting stop 0 of manual 1 moves the higher bits down by one: 0x30 becomes 0x18. The
    // defined mask moves the same way, so "6" is written back as "3".
    main.OnStructureChange(SC_StopDeleted, &stop, nullptr, &names);
    EXPECT_EQ(main.stopMasks[1], 0x18u);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    main.WriteGeneralDefinition(writer, "GenGM");
    organ->GeneralClear->WriteGeneralDefinition(writer, "GenGC");
    EXPECT_EQ(out.GetValue("GenGM", "Stp1"), "0000000000000003");
    EXPECT_EQ(out.GetValue("GenGM", "DiscCpl"), "Y");
    EXPECT_EQ(out.GetKeyCount("GenGM"), 2);
    EXPECT_FALSE(out.HasSection("GenGC"));
    // The writing leaves the hand registration as it is.
    EXPECT_EQ(main.stopMasks[1], 0x18u);
    EXPECT_TRUE(main.bassCoupler);

    // Another general's masks are what the disposition defines from now on.
    OrgGeneral& other = General(1);
    other.stopMasks[2] = 0x4;
    // For an ordinary general, the write also stores the written masks as its defined masks.
    other.WriteGeneralDefinition(writer, "Gen2");
    EXPECT_EQ(out.GetValue("Gen2", "Stp2"), "0000000000000004");
    EXPECT_EQ(other.defined.stopMasks[2], 0x4u);

    // Without a main-registration general the first general is the main one.
    organ->HasGeneralMain = false;
    General(0).stopMasks[1] = 0x1;
    General(0).WriteGeneralDefinition(writer, "Gen1");
    EXPECT_FALSE(out.HasSection("Gen1"));
}

TEST_F(RegSetSections, DefinitionRoundTripBothForms)
{
    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        OrgIniFile out;
        OrgIniValues io;
        io.file = &out;
        OrgGeneral& g = General(2);
        // Bit 63, bit 0 and coupler bit 36 survive a write and a read in both forms. The read goes
        // into a different general, so nothing is left over from the writer.
        g.stopMasks[1] = 0x8000000000000001u;
        g.couplerMasks[2] = uint64_t(1) << 36;
        g.tremulantMask = 0x5;
        g.divCouplerMask = 0x1;
        g.discantCoupler = true;
        g.WriteGeneralDefinition(io, "S");
        OrgGeneral& h = General(3);
        h.ReadGeneral(io, "S");
        EXPECT_EQ(h.stopMasks, g.stopMasks);
        EXPECT_EQ(h.couplerMasks, g.couplerMasks);
        EXPECT_EQ(h.tremulantMask, g.tremulantMask);
        EXPECT_EQ(h.divCouplerMask, g.divCouplerMask);
        EXPECT_EQ(h.discantCoupler, g.discantCoupler);
        EXPECT_EQ(h.bassCoupler, g.bassCoupler);
    }
}

TEST_F(RegSetSections, CarriersReadTheRegistrationThenTheirControlKeys)
{
    DispKeyMode = 1;
    organ->DispButtonCols = 5;
    Set("Gen1", "Stp1", "3");
    Set("Gen1", "BRow", "1");
    Set("Gen1", "BCol", "2");
    Set("Gen1", "MidiKey", "50");
    OrgGeneral& g = General(0);
    // ReadDefinition reads the masks and then the button keys, so both the stop mask 0x3 and the
    // MIDI key 50 arrive.
    g.ReadDefinition(values, "Gen1");
    EXPECT_EQ(g.stopMasks[1], 0x3u);
    EXPECT_EQ(g.column, 2);
    EXPECT_EQ(g.midiKey, 50);
    EXPECT_TRUE(TestPrompt().asked.empty());

    // A Setzer general has no button keys of its own.
    OrgFrameGeneral& setzer = *organ->SetzerGenerals[0];
    // The Setzer general takes the same masks but ignores the section's button keys.
    setzer.ReadDefinition(values, "Gen1");
    EXPECT_EQ(setzer.stopMasks[1], 0x3u);
    EXPECT_EQ(setzer.midiKey, 0);

    // After a cancelled error report the control keys are skipped.
    Set("Gen2", "NStp", "1"); // StpMan1 and StopNumber001 are missing
    Set("Gen2", "MidiKey", "60");
    // The count asks for an entry whose keys are missing, and the report is cancelled. errorText
    // is then set, and MidiKey 60 is never read.
    TestPrompt().Answer({wxCANCEL});
    OrgGeneral& h = General(1);
    h.ReadDefinition(values, "Gen2");
    EXPECT_FALSE(values.errorText.empty());
    EXPECT_EQ(h.midiKey, 0);

    // A collective reads its drawstop keys.
    OrgIniValues fresh;
    fresh.file = &file;
    Set("CollAdd1", "Stp2", "1");
    Set("CollAdd1", "Invert", "Y");
    organ->CollAdd[0]->ReadDefinition(fresh, "CollAdd1");
    EXPECT_EQ(organ->CollAdd[0]->stopMasks[2], 0x1u);
    EXPECT_TRUE(organ->CollAdd[0]->invertedDisplay);
}

// ---------------------------------------------------------------------------
// Settings sections

TEST_F(RegSetSections, EmptyGeneralPassesKeysOnlyWithTheFlag)
{
    DispKeyMode = 1;
    OrgIniFile base;
    const wxString keys[] = {"BassCpl", "DiscCpl", "Stp1", "Cpl1", "Stp2", "Cpl2",
                             "Stp3", "Cpl3", "Trm", "DCpl"};
    for (const wxString& key : keys)
        base.SetValue("Gen1", key, key.StartsWith("B") || key.StartsWith("Di") ? "Y" : "1");
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    writer.baseFile = &base;
    // An empty general writes nothing without the flag. With it, all ten keys the base holds are
    // overridden in "_Gen1": yes/no keys become "N" and masks become empty.
    General(0).WriteGeneralMasks(writer, false, "Gen1");
    EXPECT_EQ(out.GetSectionCount(), 0);

    General(0).WriteGeneralMasks(writer, true, "Gen1");
    ASSERT_TRUE(out.HasSection("_Gen1"));
    EXPECT_EQ(out.GetKeyCount("_Gen1"), 10);
    EXPECT_EQ(out.GetValue("_Gen1", "BassCpl"), "N");
    EXPECT_EQ(out.GetValue("_Gen1", "Stp2", "x"), "");
}

TEST_F(RegSetSections, DivisionalMasksAreAlwaysPassed)
{
    DispKeyMode = 1;
    OrgIniFile base;
    base.SetValue("Div1", "Stp", "5");
    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    writer.baseFile = &base;
    // A divisional writes its masks whether the flag is set or not. Only the emptied stop mask
    // differs from the base, so "_Div1" gets one key.
    Divisional(1, 0).WriteDivisionalMasks(writer, true, "Div1");
    // The emptied stop mask overrides the base; the others equal the default.
    EXPECT_TRUE(out.HasKey("_Div1", "Stp"));
    EXPECT_EQ(out.GetKeyCount("_Div1"), 1);
}

TEST_F(RegSetSections, SettingsGoToTheDefinitionSectionName)
{
    auto fix = std::make_unique<OrgGeneral>();
    fix->isFix = true;
    fix->number = 2;
    organ->FixGenerals.push_back(std::move(fix));
    // In the long form the main general's number 999 names its section "General999". Collectives
    // use their own MIDI key name, "Midi1" or "StopControlMIDIKeyNumber".
    organ->GeneralMain->number = 999;
    General(4).number = 5;

    struct Case {
        const char* what;
        std::function<void(OrgIniValues&, int mode)> write;
        const char* shortName;
        const char* longName;
        const char* midiKeyShort;
        const char* midiKeyLong;
    };
    const auto prefix = [](int mode, const char* s, const char* l) { return wxString(mode ? s : l); };
    const Case cases[] = {
        {"general 5", [&](OrgIniValues& w, int) { General(4).WriteSettings(w, false, ""); }, "Gen5",
         "General005", "MidiKey", "MIDIKeyNumber"},
        {"fix 2",
         [&](OrgIniValues& w, int mode) { organ->FixGenerals[0]->WriteSettings(w, false, prefix(mode, "Fix", "FixGen")); },
         "Fix2", "FixGen002", "MidiKey", "MIDIKeyNumber"},
        {"general clear",
         [&](OrgIniValues& w, int mode) {
             organ->GeneralClear->WriteSettings(w, false, prefix(mode, "GenGC", "General000"));
         },
         "GenGC", "General000", "MidiKey", "MIDIKeyNumber"},
        {"main registration",
         [&](OrgIniValues& w, int mode) {
             organ->GeneralMain->WriteSettings(w, false, prefix(mode, "GenGM", "General999"));
         },
         "GenGM", "General999", "MidiKey", "MIDIKeyNumber"},
        {"add collective 2", [&](OrgIniValues& w, int) { organ->CollAdd[1]->WriteSettings(w, false, "CollAdd"); },
         "CollAdd2", "CollAdd2", "Midi1", "StopControlMIDIKeyNumber"},
    };
    // Every carrier is given a non-default MIDI key, and some get a stop bit, so each one writes
    // something to find.
    General(4).midiKey = 40;
    General(4).stopMasks[1] = 1;
    organ->FixGenerals[0]->midiKey = 40;
    organ->FixGenerals[0]->stopMasks[1] = 1;
    organ->GeneralClear->midiKey = 40;
    organ->GeneralMain->midiKey = 40;
    organ->CollAdd[1]->midiKey = 40;
    organ->CollAdd[1]->stopMasks[1] = 1;

    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            DispKeyMode = mode;
            OrgIniFile out;
            OrgIniValues writer;
            writer.file = &out;
            c.write(writer, mode);
            const wxString section = mode ? c.shortName : c.longName;
            // Each write makes exactly one section. Its name comes from the number and prefix,
            // never from the other key form.
            EXPECT_EQ(out.GetSectionCount(), 1) << c.what << " mode " << mode;
            EXPECT_EQ(out.GetValue(section, mode ? c.midiKeyShort : c.midiKeyLong), "40")
                << c.what << " mode " << mode << " section " << out.GetSectionName(0);
        }
    }
}

TEST_F(RegSetSections, UserFileRoundTripRestoresMasksAndMidiSettings)
{
    for (int mode : {0, 1}) {
        DispKeyMode = mode;
        TempDir dir;
        const wxString main = mode ? "Main" : "Organ";
        const wxString section = mode ? "Gen2" : "General002";
        OrgIniFile definition;
        definition.SetValue(main, "ChurchName", "St. Test");
        // The definition gives manual 1 a stop and key 12. The user file keeps only what differs
        // from it: an empty manual 1, manual 3, a tremulant, key 44 and channel 3.
        definition.SetValue(section, mode ? "Stp1" : "Stop1", "0000000000000001");
        definition.SetValue(section, mode ? "MidiKey" : "MIDIKeyNumber", "12");
        const wxString definitionPath = dir.File("organ.disp");
        ASSERT_TRUE(definition.Save(definitionPath));

        OrgGeneral& g = General(1);
        g.number = 2;
        g.stopMasks[1] = 0;
        g.stopMasks[3] = 0x6;
        g.tremulantMask = 0x1;
        g.midiKey = 44;
        g.midiChannel = 3;

        OrgIniFile user;
        OrgIniValues writer;
        writer.file = &user;
        writer.baseFile = &definition;
        user.SetValue("_" + main, "ChurchName", "St. Test");
        g.WriteSettings(writer, true, "");
        const wxString userPath = dir.File("organ.user");
        ASSERT_TRUE(user.Save(userPath));

        OrgIniFile merged;
        // The merged file applies the user's "_" sections over the definition. The general is read
        // into h, preset to 0xFF, so the 0 expected on manual 1 can only come from the merged
        // values.
        ASSERT_TRUE(merged.Load(definitionPath));
        ASSERT_TRUE(merged.MergeFile(userPath));
        OrgIniValues reader;
        reader.file = &merged;
        OrgGeneral& h = General(2);
        h.stopMasks[1] = 0xFF;
        h.ReadGeneral(reader, section);
        EXPECT_EQ(h.stopMasks[1], 0u) << mode;
        EXPECT_EQ(h.stopMasks[3], 0x6u) << mode;
        EXPECT_EQ(h.tremulantMask, 0x1u) << mode;
        EXPECT_EQ(merged.GetValue(section, mode ? "MidiKey" : "MIDIKeyNumber"), "44") << mode;
        EXPECT_EQ(merged.GetValue(section, mode ? "MidiCh" : "MIDIChannelNumber"), "3") << mode;
    }
}

} // namespace
