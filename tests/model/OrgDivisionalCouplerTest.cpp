/*
 * Tests the divisional coupler's definition keys in both key forms. It covers the manual list,
 * read in order and written back, and the bidirectional flag, which is written even when false. It
 * also covers the error prompts for a missing flag and for a manual count outside 1 to 6. Each
 * test seeds the drawstop keys first, so only the coupler's own keys can raise a report;
 * TestPrompt scripts the answers and records what was asked. Last come the numbered user-settings
 * section and a check that switching sounds no pipes.
 */
#include "ControlTestSupport.h"
#include "EngineTestDoubles.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgDivisionalCoupler.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

namespace {

using namespace engine_doubles;

// An organ with pedal and manuals 1..3, in either key form.
class DivisionalCouplerTest : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        // The parameter picks the key form, 0 long and 1 short, before any key or section name is
        // built.
        DispKeyMode = GetParam();
        organ->FirstManual = 0;
        organ->LastManual = 3;
        organ->DispDrawstopCols = 4;
        // values reads from ini, which each test fills before calling ReadDefinition.
        values.file = &ini;
    }
    wxString Section() const { return DispKey(DK_DivisionalCouplerN, 2); }
    // The drawstop keys every section needs (a position per layout).
    static void SeedDrawstopKeys(OrgIniFile& file, const wxString& section)
    {
        OrgDrawstop plain;
        OrgIniValues writer;
        writer.file = &file;
        // A default drawstop writes its shared keys, such as the per-layout positions, into the
        // section. This way a coupler read can only report faults in its own keys.
        plain.WriteDefinition(writer, section);
    }
    wxString Key(int row) const { return DispKey(row); }
    wxString ManualKey(int i) const { return DispKey(DK_ManualN, i); }

    OrgIniFile ini;
    OrgIniValues values;
};

TEST_P(DivisionalCouplerTest, ReadsItsListInOrderAndWritesItBack)
{
    SeedDrawstopKeys(ini, Section());
    ini.SetValue(Section(), Key(DK_BiDirectionalCoupling), "Y");
    ini.SetValue(Section(), Key(DK_NumberOfManuals), "3");
    ini.SetValue(Section(), ManualKey(1), "3");
    ini.SetValue(Section(), ManualKey(2), "0");
    ini.SetValue(Section(), ManualKey(3), "2");
    ini.SetValue(Section(), Key(DK_Name), "Div. coupler");
    OrgDivisionalCoupler coupler;
    coupler.ReadDefinition(values, Section());
    EXPECT_TRUE(values.errorText.empty());
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_TRUE(coupler.BiDirectionalCoupling);
    EXPECT_EQ(coupler.manuals, (std::vector<int16_t>{3, 0, 2}));
    EXPECT_EQ(coupler.name, "Div. coupler");
    // The number 2 comes from the section name, not from a key.
    EXPECT_EQ(coupler.number, 2);

    OrgIniFile out;
    OrgIniValues writer;
    writer.file = &out;
    coupler.BiDirectionalCoupling = false;
    coupler.WriteDefinition(writer, Section());
    EXPECT_EQ(out.GetValue(Section(), Key(DK_BiDirectionalCoupling)), "N")
        << "written also when false";
    EXPECT_EQ(out.GetValue(Section(), Key(DK_NumberOfManuals)), "3");
    EXPECT_EQ(out.GetValue(Section(), ManualKey(2)), "0");
    OrgIniValues reader;
    reader.file = &out;
    OrgDivisionalCoupler again;
    again.ReadDefinition(reader, Section());
    EXPECT_TRUE(reader.errorText.empty());
    EXPECT_FALSE(again.BiDirectionalCoupling);
    EXPECT_EQ(again.manuals, coupler.manuals);
}

TEST_P(DivisionalCouplerTest, MissingBiDirectionalCouplingIsReportedAndReadsFalse)
{
    SeedDrawstopKeys(ini, Section());
    ini.SetValue(Section(), Key(DK_NumberOfManuals), "1");
    ini.SetValue(Section(), ManualKey(1), "1");
    // One wxNO answer is scripted for the one prompt that is expected.
    TestPrompt().Answer({wxNO});
    OrgDivisionalCoupler coupler;
    coupler.BiDirectionalCoupling = true;
    coupler.ReadDefinition(values, Section());
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith(
        "Missing value: " + Section() + "/" + Key(DK_BiDirectionalCoupling)));
    // The preset true is overwritten, because a missing flag reads as false.
    EXPECT_FALSE(coupler.BiDirectionalCoupling);
    EXPECT_EQ(coupler.manuals, (std::vector<int16_t>{1}));
}

TEST_P(DivisionalCouplerTest, ManualCountOutsideOneToSixIsReportedAndReadsOne)
{
    // Both sides of the 1 to 6 range read as one manual, so only manual key 1 is taken and the
    // list is {2}.
    for (const char* count : {"0", "7"}) {
        SCOPED_TRACE(count);
        OrgIniFile file;
        SeedDrawstopKeys(file, Section());
        file.SetValue(Section(), Key(DK_BiDirectionalCoupling), "N");
        file.SetValue(Section(), Key(DK_NumberOfManuals), count);
        file.SetValue(Section(), ManualKey(1), "2");
        OrgIniValues reader;
        reader.file = &file;
        // asked is cleared on each pass, so the size check counts only this count's prompt.
        TestPrompt().asked.clear();
        TestPrompt().Answer({wxNO});
        OrgDivisionalCoupler coupler;
        coupler.ReadDefinition(reader, Section());
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Out of range: "));
        EXPECT_EQ(coupler.manuals, (std::vector<int16_t>{2}));
    }
}

TEST_P(DivisionalCouplerTest, UserSettingsGoToTheNumberedSection)
{
    OrgDivisionalCoupler coupler;
    coupler.number = 3;
    coupler.midiKey = 40;
    coupler.WriteSettings(values, false);
    // Number 3 is padded to three digits in the long form and left bare in the short form.
    const wxString section = GetParam() == 0 ? "DivisionalCoupler003" : "DivCpl3";
    EXPECT_EQ(ini.GetValue(section, Key(DK_StopControlMIDIKeyNumber)), "40");
}

TEST_P(DivisionalCouplerTest, SwitchingSoundsNothing)
{
    RecordingEngine engine;
    OrgDivisionalCoupler coupler;
    // Each return equals the state before that call: off, then on, then on.
    EXPECT_FALSE(coupler.SetState(true));
    EXPECT_TRUE(coupler.SetState(true)) << "already on";
    EXPECT_TRUE(coupler.IsOnBit());
    EXPECT_TRUE(coupler.SetState(false));
    EXPECT_TRUE(engine.Pipes().empty());
    // The repeated SetState(true) changes nothing, so the two real changes give two posts.
    EXPECT_EQ(sink.posted.size(), 2u) << "one redraw per change";
}

INSTANTIATE_TEST_SUITE_P(BothKeyForms, DivisionalCouplerTest, ::testing::Values(0, 1));

} // namespace
