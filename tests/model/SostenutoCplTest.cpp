/*
 * Tests the sostenuto coupler: keys held on its manual when it engages keep sounding after release
 * until it disengages, when they are released through the couplers and echoed as MIDI, while all
 * other keys behave as usual. The fixture fills the organ from OrganTest with two manuals of one
 * drawn stop each and a unison coupler from 1 to 2, and records pipe calls and MIDI output. Forget
 * clears both records, so each assertion sees only what happened after it. The parameterised
 * fixture writes drawstop keys into a section first and checks reading and writing the definition
 * and settings under both key forms.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/SostenutoCpl.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <memory>

namespace {

using namespace engine_doubles;

// Manuals 1 and 2, 61 keys from note 36, each with one drawn stop of 61 pipes;
// a drawn unison coupler I -> II; a sostenuto on manual 1 (off). Manual 1
// echoes key index 0 as note 36 on channel 0.
class SostenutoTest : public OrganTest {
protected:
    // The base SetUp runs first, and the rest fills in its organ.
    void SetUp() override
    {
        OrganTest::SetUp();
        organ->FirstManual = 1;
        organ->LastManual = 2;
        for (int m = 1; m <= 2; ++m) {
            OrgManual& manual = organ->Manuals[m];
            manual.manualIndex = static_cast<int16_t>(m);
            manual.firstMidiNote = 36;
            manual.logicalKeyCount = 61;
            manual.firstAccessibleKey = 1;
            manual.accessibleKeyCount = 61;
            manual.midiInput = static_cast<int16_t>(m);
            auto stop = std::make_unique<OrgStop>();
            stop->manualIndex = static_cast<int16_t>(m);
            stop->NumberOfLogicalPipes = 61;
            stop->NumberOfAccessiblePipes = 61;
            voice_log::AddTestSamples(*organ, *stop);
            // A drawn, sounding stop is needed for a key press to produce pipe calls.
            stop->state |= OrgDrawstop::StateOn | OrgDrawstop::StateSounding;
            manual.stops.push_back(std::move(stop));
        }
        auto coupler = std::make_unique<OrgCoupler>();
        coupler->manualIndex = 1;
        coupler->destinationManual = 2;
        coupler->state |= OrgDrawstop::StateOn | OrgDrawstop::StateSounding;
        // Through this coupler each key pressed on manual 1 also plays on manual 2, so one press
        // gives two pipe calls.
        Manual(1).couplers.push_back(std::move(coupler));

        organ->Sostenuto = std::make_unique<SostenutoCpl>();
        organ->Sostenuto->manualIndex = 1;
        SetManualMidiOutWord(1, 36);
    }

    OrgManual& Manual(int m) { return organ->Manuals[m]; }
    SostenutoCpl& Sost() { return *organ->Sostenuto; }
    // Key index k is MIDI note 36 + k; velocity 100 presses and 0 releases.
    void Press(int m, int key) { Manual(m).SetKeyState(36 + key, 100, false, nullptr); }
    void Release(int m, int key) { Manual(m).SetKeyState(36 + key, 0, false, nullptr); }
    // Only the records are cleared; the manuals' key states stay as they are.
    void Forget()
    {
        engine.ClearPipes();
        midi.Clear();
    }

    RecordingEngine engine;
    RecordingMidiOut midi;
};

TEST_F(SostenutoTest, HoldsCapturedKeysUntilDisengagedWithCouplersAndMidi)
{
    Press(1, 0);
    Press(1, 4);
    Sost().SetState(true);
    Release(1, 0);
    Release(1, 4);
    // Two keys on two manuals give 4 pipe calls and 2 echoed notes, all from the presses.
    EXPECT_TRUE(engine.Pipes().size() == 4u && midi.Sent().size() == 2u)
        << "the presses only: nothing was released";
    // A state of 1 remains after the release because the sostenuto still holds the key.
    EXPECT_EQ(Manual(1).keyStates[0], 1);
    EXPECT_EQ(Manual(1).keyStates[4], 1);
    Forget();

    Sost().SetState(false);
    // Each key goes through the couplers before the own stops.
    const std::vector<PipeCall> released = {{2, 0, 0}, {1, 0, 0}, {2, 4, 0}, {1, 4, 0}};
    EXPECT_EQ(engine.Pipes(), released);
    // Note offs are sent as 0x90 with velocity 0: key 0 as note 36 and key 4 as note 40.
    const std::vector<MidiMessage> echoed = {{0x90, 36, 0}, {0x90, 40, 0}};
    EXPECT_EQ(midi.Sent(), echoed);
    EXPECT_EQ(Manual(1).keyStates[0], 0);
    EXPECT_EQ(Manual(2).keyStates[4], 0);
}

// Each case must release at once on the given manual. A key held only through the coupler on the
// sostenuto's manual 2 is not captured, and a sostenuto on manual 2 ignores keys played on manual
// 1.
TEST_F(SostenutoTest, KeysNotCapturedBehaveNormally)
{
    struct Case {
        const char* what;
        int sostenutoManual;
        bool holdBeforeEngaging;
        int playedManual;
        int releasedManual; // where the release must reach at once
    };
    const Case cases[] = {
        {"pressed after engaging", 1, false, 1, 1},
        {"nothing held at engaging", 1, false, 1, 1},
        {"held only through a coupler at engaging", 2, true, 1, 2},
        {"a sostenuto of another manual", 2, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same sostenuto is reused; disengaging and Forget at the end of each case leave no
        // captured keys or records for the next.
        Sost().manualIndex = static_cast<int16_t>(c.sostenutoManual);
        if (c.holdBeforeEngaging)
            Press(c.playedManual, 7);
        Sost().SetState(true);
        if (!c.holdBeforeEngaging)
            Press(c.playedManual, 7);
        Forget();
        Release(c.playedManual, 7);
        // A search rather than an equality test, since the release may produce other pipe calls
        // besides this one.
        EXPECT_NE(std::find(engine.Pipes().begin(), engine.Pipes().end(),
                            PipeCall{c.releasedManual, 7, 0}),
                  engine.Pipes().end());
        EXPECT_EQ(Manual(c.playedManual).keyStates[7], 0);
        Sost().SetState(false);
        Forget();
    }
}

TEST_F(SostenutoTest, CapturedKeyPressedAndReleasedAgainStaysUntilDisengaged)
{
    Press(1, 2);
    Sost().SetState(true);
    Release(1, 2);
    Press(1, 2);
    Release(1, 2);
    Press(1, 2);
    Release(1, 2);
    // Only the first press reaches the pipes, on manuals 1 and 2; later presses and releases of a
    // captured key produce nothing, and disengaging releases it once.
    EXPECT_EQ(engine.Pipes().size(), 2u) << "only the first press of both manuals";
    EXPECT_EQ(Manual(1).keyStates[2], 1);
    Forget();
    Sost().SetState(false);
    EXPECT_EQ(engine.Pipes(), (std::vector<PipeCall>{{2, 2, 0}, {1, 2, 0}}));
}

// A key still pressed when the sostenuto disengages is not released then; its own release later
// goes through the coupler and the stop as usual.
TEST_F(SostenutoTest, KeyStillHeldAtDisengagingSoundsUntilReleased)
{
    Press(1, 3);
    Sost().SetState(true);
    Forget();
    Sost().SetState(false);
    EXPECT_TRUE(engine.Pipes().empty());
    EXPECT_EQ(Manual(1).keyStates[3], 1);
    Release(1, 3);
    EXPECT_EQ(engine.Pipes(), (std::vector<PipeCall>{{2, 3, 0}, {1, 3, 0}}));
}

// With the short octave starting with C, note 44 plays key 4 and note 40 key 0.
// The sustained key 4 must be released as key 4, not as note 40.
TEST_F(SostenutoTest, ReleasesByKeyIndexWhateverTheShortOctave)
{
    OrgConfig config;
    config.SetShortOctave(2);
    // Without the short octave, note 44 would be key 8; the assert confirms it plays key 4.
    Manual(1).SetKeyState(44, 100, false, nullptr);
    ASSERT_EQ(Manual(1).keyStates[4], 1);
    Sost().SetState(true);
    Manual(1).SetKeyState(44, 0, false, nullptr);
    Forget();
    Sost().SetState(false);
    EXPECT_EQ(Manual(1).keyStates[4], 0);
    EXPECT_EQ(Manual(1).keyStates[0], 0);
    EXPECT_EQ(engine.Pipes(), (std::vector<PipeCall>{{2, 4, 0}, {1, 4, 0}}));
}

// A manual may have 192 logical keys; the key sets hold 85 positions.
TEST_F(SostenutoTest, ManualWithMoreKeysThanTheSetsHold)
{
    Manual(1).logicalKeyCount = 192;
    Manual(1).accessibleKeyCount = 85;
    // Key 150 lies past the 85 positions of the sets: FilterKey reports neither it nor -1 as
    // captured, and disengaging leaves its state of 2 alone.
    Manual(1).keyStates[150] = 2; // held through a coupler only
    // Key 84 is the last position the sets hold, so it is still captured.
    Press(1, 84);
    Sost().SetState(true);
    Release(1, 84);
    EXPECT_EQ(Manual(1).keyStates[84], 1);
    EXPECT_FALSE(Sost().FilterKey(150, false));
    EXPECT_FALSE(Sost().FilterKey(-1, false));
    Sost().SetState(false);
    EXPECT_EQ(Manual(1).keyStates[84], 0);
    EXPECT_EQ(Manual(1).keyStates[150], 2);
}

TEST_F(SostenutoTest, SwitchingWithoutAnOrganTouchesNoManual)
{
    // With no organ, engaging reports false and disengaging true; the organ is restored for
    // TearDown.
    theOrgan = nullptr;
    SostenutoCpl loose;
    loose.manualIndex = 1;
    EXPECT_FALSE(loose.SetState(true));
    EXPECT_TRUE(loose.SetState(false));
    theOrgan = organ.get();
}

TEST_F(SostenutoTest, StructureChangesFollowItsManual)
{
    Sost().name = "Sost|enuto";
    StructureRef one{1, 0, 0};
    StructureRef two{2, 0, 0};
    wxString names;
    // The delete query only adds a name when the deleted manual is the sostenuto's own.
    EXPECT_EQ(Sost().OnStructureChange(SC_ManualDeleteQuery, &two, nullptr, &names), 1);
    EXPECT_TRUE(names.empty());
    Sost().OnStructureChange(SC_ManualDeleteQuery, &one, nullptr, &names);
    // The name is appended after "; " with "|" turned into a space.
    EXPECT_EQ(names, "; Sost enuto");

    // Moves exchange the two manuals: 1 and 2 take it from 1 to 2 and back; 2 and 3 leave manual 1
    // alone.
    Sost().OnStructureChange(SC_ManualMoved, &one, &two, nullptr);
    EXPECT_EQ(Sost().manualIndex, 2);
    Sost().OnStructureChange(SC_ManualMoved, &one, &two, nullptr);
    EXPECT_EQ(Sost().manualIndex, 1);
    StructureRef three{3, 0, 0};
    Sost().OnStructureChange(SC_ManualMoved, &two, &three, nullptr);
    EXPECT_EQ(Sost().manualIndex, 1);
}

class SostenutoSectionTest : public SostenutoTest, public ::testing::WithParamInterface<int> {
protected:
    // The key form is chosen after the base setup, before any section key is written.
    void SetUp() override
    {
        SostenutoTest::SetUp();
        DispKeyMode = GetParam();
        organ->DispDrawstopCols = 4;
        values.file = &ini;
        // The drawstop keys every section needs (a position per layout).
        OrgDrawstop plain;
        // A plain drawstop writes the drawstop keys into "Sost", so the sostenuto's read finds
        // them and only Man is missing.
        plain.WriteDefinition(values, "Sost");
    }
    OrgIniFile ini;
    OrgIniValues values;
};

TEST_P(SostenutoSectionTest, ManIsRequiredAndRoundTrips)
{
    // With the first manual at 0, the missing Man is reported once, answered No, and the index
    // falls back to 0.
    organ->FirstManual = 0;
    SostenutoCpl read;
    TestPrompt().Answer({wxNO});
    read.ReadDefinition(values, "Sost");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Missing value: Sost/Man"));
    EXPECT_EQ(read.manualIndex, 0) << "the first manual";

    SostenutoCpl written;
    written.manualIndex = 2;
    written.name = "Sostenuto";
    // Man is written as "2" and read back with the name into a fresh object.
    written.WriteDefinition(values, "Sost");
    EXPECT_EQ(ini.GetValue("Sost", "Man"), "2");
    SostenutoCpl again;
    again.ReadDefinition(values, "Sost");
    EXPECT_EQ(again.manualIndex, 2);
    EXPECT_EQ(again.name, "Sostenuto");
}

TEST_P(SostenutoSectionTest, UserSettingsGoToSectionSost)
{
    Sost().midiKey = 17;
    wxString prefix = "Sost";
    // The prefix passed in is left unchanged and the MIDI key goes into section "Sost".
    Sost().WriteSettings(values, false, prefix);
    EXPECT_EQ(prefix, "Sost");
    EXPECT_EQ(ini.GetValue("Sost", DispKey(DK_StopControlMIDIKeyNumber)), "17");
}

// The parameter selects key form 0 or 1 through DispKeyMode.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, SostenutoSectionTest, ::testing::Values(0, 1));

} // namespace
