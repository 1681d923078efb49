/*
 * Tests OrgStopCommon, a stop's definition record. It covers the construction values,
 * ReadDefinition from an ini section with its range checks, prompts and cancel, and
 * WriteDefinition and WriteIntonation, which leave default values out. It also checks that a
 * section's keys are distinct and how short, middle and long release files are looked up. The
 * StopSection fixture binds an OrgIniValues to an in-memory OrgIniFile, and TestPrompt supplies
 * the answers to error prompts and records what was asked. DispKeyMode picks the spelling: mode 0
 * uses names such as Stop001 and PipePanpot003, and mode 1 uses Stp1 and Pan3.
 */
#include "model/OrgStopCommon.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"
#include "support/StopRecordSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using KeyList = std::vector<std::pair<const char*, const char*>>;

// Every per-pipe table must hold exactly one entry per logical pipe.
void ExpectTablesMatchPipeCount(const OrgStopCommon& stop)
{
    const size_t n = static_cast<size_t>(stop.NumberOfLogicalPipes);
    EXPECT_EQ(stop.LoadCent.size(), n);
    EXPECT_EQ(stop.PipeAmpli.size(), n);
    EXPECT_EQ(stop.Pipe.size(), n);
    EXPECT_EQ(stop.ShortRelFile.size(), n);
    EXPECT_EQ(stop.MidRelFile.size(), n);
    EXPECT_EQ(stop.LongRelFile.size(), n);
    EXPECT_EQ(stop.PipeShortRelLimit.size(), n);
    EXPECT_EQ(stop.PipeMidRelLimit.size(), n);
    EXPECT_EQ(stop.PipePanpot.size(), n);
    EXPECT_EQ(stop.PipeVolume.size(), n);
    EXPECT_EQ(stop.PipePitch.size(), n);
    EXPECT_EQ(stop.PipeHFF.size(), n);
    EXPECT_EQ(stop.ADSR.size(), n);
}

// Compares every field, SinglePipe included, so a read that skips a field or keeps a stale one
// shows up.
void ExpectSameRecord(const OrgStopCommon& a, const OrgStopCommon& b)
{
    EXPECT_EQ(a.Percussive, b.Percussive);
    EXPECT_EQ(a.SinglePipe, b.SinglePipe);
    EXPECT_EQ(a.AmplitudeLevel, b.AmplitudeLevel);
    EXPECT_EQ(a.NumberOfLogicalPipes, b.NumberOfLogicalPipes);
    EXPECT_EQ(a.FirstAccessiblePipeLogicalPipeNumber, b.FirstAccessiblePipeLogicalPipeNumber);
    EXPECT_EQ(a.FirstAccessiblePipeLogicalKeyNumber, b.FirstAccessiblePipeLogicalKeyNumber);
    EXPECT_EQ(a.NumberOfAccessiblePipes, b.NumberOfAccessiblePipes);
    EXPECT_EQ(a.WindchestGroup, b.WindchestGroup);
    EXPECT_EQ(a.StopVolume, b.StopVolume);
    EXPECT_EQ(a.StopPitch, b.StopPitch);
    EXPECT_EQ(a.StopLoadCent, b.StopLoadCent);
    EXPECT_EQ(a.LoadCent, b.LoadCent);
    EXPECT_EQ(a.PipeAmpli, b.PipeAmpli);
    EXPECT_EQ(a.Pipe, b.Pipe);
    EXPECT_EQ(a.ShortRelFile, b.ShortRelFile);
    EXPECT_EQ(a.MidRelFile, b.MidRelFile);
    EXPECT_EQ(a.LongRelFile, b.LongRelFile);
    EXPECT_EQ(a.PipeShortRelLimit, b.PipeShortRelLimit);
    EXPECT_EQ(a.PipeMidRelLimit, b.PipeMidRelLimit);
    EXPECT_EQ(a.PipePanpot, b.PipePanpot);
    EXPECT_EQ(a.PipeVolume, b.PipeVolume);
    EXPECT_EQ(a.PipePitch, b.PipePitch);
    EXPECT_EQ(a.PipeHFF, b.PipeHFF);
    EXPECT_EQ(a.ShortRelDir, b.ShortRelDir);
    EXPECT_EQ(a.MidRelDir, b.MidRelDir);
    EXPECT_EQ(a.LongRelDir, b.LongRelDir);
    EXPECT_EQ(a.ShortRelLimit, b.ShortRelLimit);
    EXPECT_EQ(a.MidRelLimit, b.MidRelLimit);
    EXPECT_EQ(a.ADSR, b.ADSR);
}

// A record with a value off its default in every field, inside the stored ranges.
OrgStopCommon BusyRecord()
{
    OrgStopCommon stop;
    SetPipeCount(stop, 3);
    stop.Percussive = true;
    stop.AmplitudeLevel = 1000;
    stop.FirstAccessiblePipeLogicalPipeNumber = 2;
    // The values 128, 10000, -1200 and 1200 lie at the edges the reader accepts: a key number of
    // 129, a limit of 10001 or a load cent of 1201 would be reported.
    stop.FirstAccessiblePipeLogicalKeyNumber = 128;
    stop.NumberOfAccessiblePipes = 2;
    stop.WindchestGroup = 4;
    stop.StopVolume = 20;
    stop.StopPitch = -1200;
    stop.StopLoadCent = 1200;
    stop.ShortRelDir = "rel short";
    stop.MidRelDir = "Rel\\Mid";
    stop.LongRelDir = "long";
    stop.ShortRelLimit = 10000;
    stop.MidRelLimit = 1;
    // The pipe texts include backslashes, a REF: form and a non-ASCII name, and the round trip
    // must keep each of them as written.
    stop.Pipe = {"Pipes\\A\\036-c.wav", "REF:1,2,3", wxString::FromUTF8("Flöte/038.wav")};
    stop.ShortRelFile = {"s1.wav", "", "s3.wav"};
    stop.MidRelFile = {"", "m2.wav", ""};
    stop.LongRelFile = {"l1.wav", "l2.wav", ""};
    stop.PipeShortRelLimit = {0, 10000, 250};
    stop.PipeMidRelLimit = {10000, 0, 1};
    stop.LoadCent = {-1200, 1200, 7};
    stop.PipeAmpli = {0, 1000, 99};
    stop.PipeVolume = {20, 200, 101};
    stop.PipePanpot = {0, 127, 63};
    stop.PipePitch = {-1200, 1200, -1};
    stop.PipeHFF = {100, 2, 1};
    stop.ADSR = {0xFFFFFFFFu, 0, 0x0000A1B2u};
    return stop;
}

class StopSection : public ::testing::Test {
protected:
    // values reads and writes through file, so Fill and KeysOf see exactly what the record read or
    // wrote.
    StopSection() { values.file = &file; }

    void Fill(const wxString& group, const KeyList& keys)
    {
        for (const auto& [key, value] : keys)
            file.SetValue(group, key, wxString::FromUTF8(value));
    }

    // The minimal short-form section of a stop without pipes.
    void FillMinimal(const wxString& group)
    {
        Fill(group,
             {{"NLogPipe", "0"}, {"APipe0", "1"}, {"AKey0", "1"}, {"NAccPipe", "0"}, {"Wnd", "1"}});
    }

    std::set<wxString> KeysOf(const wxString& group)
    {
        std::set<wxString> keys;
        for (int32_t i = 0; i < file.GetKeyCount(group); ++i)
            keys.insert(file.GetKeyName(group, i));
        return keys;
    }

    // Queues eight No answers. After a No, reading goes on with the default and errorText stays
    // empty, as the range test checks.
    void AnswerNoToAll() { TestPrompt().Answer({wxNO, wxNO, wxNO, wxNO, wxNO, wxNO, wxNO, wxNO}); }

    OrgIniFile file;
    OrgIniValues values;
};

} // namespace

TEST(OrgStopCommon, StartsWithTheConstructionValues)
{
    OrgStopCommon stop;
    EXPECT_FALSE(stop.Percussive);
    EXPECT_FALSE(stop.SinglePipe);
    // The construction value differs from the read default: AmplitudeLevel is 100 here but 0 after
    // a read with no Amp key.
    EXPECT_EQ(stop.AmplitudeLevel, 100);
    EXPECT_EQ(stop.NumberOfLogicalPipes, 0);
    EXPECT_EQ(stop.FirstAccessiblePipeLogicalPipeNumber, 1);
    EXPECT_EQ(stop.FirstAccessiblePipeLogicalKeyNumber, 1);
    EXPECT_EQ(stop.NumberOfAccessiblePipes, 0);
    EXPECT_EQ(stop.WindchestGroup, 1);
    EXPECT_EQ(stop.StopVolume, 100);
    EXPECT_EQ(stop.StopPitch, 0);
    EXPECT_EQ(stop.StopLoadCent, 0);
    EXPECT_EQ(stop.ShortRelLimit, 0);
    EXPECT_EQ(stop.MidRelLimit, 0);
    EXPECT_TRUE(stop.ShortRelDir.empty());
    EXPECT_TRUE(stop.MidRelDir.empty());
    EXPECT_TRUE(stop.LongRelDir.empty());
    ExpectTablesMatchPipeCount(stop);
}

TEST_F(StopSection, MinimalShortSectionGivesAStopWithoutPipes)
{
    DispKeyMode = 1;
    FillMinimal("Stp1");
    // Stale tables from an earlier read must go.
    OrgStopCommon stop = BusyRecord();
    stop.ReadDefinition(values, "Stp1", 1);

    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_TRUE(values.errorText.empty());
    EXPECT_EQ(stop.NumberOfLogicalPipes, 0);
    EXPECT_EQ(stop.AmplitudeLevel, 0);
    EXPECT_EQ(stop.StopVolume, 100);
    EXPECT_EQ(stop.StopPitch, 0);
    EXPECT_EQ(stop.StopLoadCent, 0);
    EXPECT_FALSE(stop.Percussive);
    EXPECT_FALSE(stop.SinglePipe);
    EXPECT_TRUE(stop.ShortRelDir.empty());
    ExpectTablesMatchPipeCount(stop);
}

TEST_F(StopSection, SinglePipeFlagFollowsThePipeCount)
{
    DispKeyMode = 1;
    const struct {
        const char* pipes;
        bool single;
    } cases[] = {{"0", false}, {"1", true}, {"2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pipes);
        file.Clear();
        FillMinimal("Stp1");
        Fill("Stp1", {{"NLogPipe", c.pipes}, {"Pipe1", "a.wav"}, {"Pipe2", "b.wav"}});
        OrgStopCommon stop;
        // SinglePipe starts as the opposite of the expected value, so the read must set it either
        // way: counts 0 and 2 give false and 1 gives true.
        stop.SinglePipe = !c.single;
        stop.ReadDefinition(values, "Stp1", 1);
        EXPECT_TRUE(TestPrompt().asked.empty());
        EXPECT_EQ(stop.SinglePipe, c.single);
        ExpectTablesMatchPipeCount(stop);
    }
}

TEST_F(StopSection, StopLevelValuesReadWithTheirRangesAndDefaults)
{
    DispKeyMode = 1;
    // Vol 10 and Pitch -1201 fall back to the default with no prompt, while Vol 250, Pitch -1300,
    // LdCent 1201 and MRelLim 10001 prompt once. With a third argument of 2, Wnd 2 is read and Wnd
    // 3 is reported, and NAccPipe 1 is reported against NLogPipe 0.
    const struct {
        const char* key;
        const char* value;
        std::function<int(const OrgStopCommon&)> field;
        int expected;
        const char* report; // empty: no prompt
    } cases[] = {
        {"Vol", "10", [](auto& s) { return s.StopVolume; }, 100, ""},
        {"Vol", "20", [](auto& s) { return s.StopVolume; }, 20, ""},
        {"Vol", "250", [](auto& s) { return s.StopVolume; }, 100, "Out of range: Stp1/Vol"},
        {"Pitch", "-1201", [](auto& s) { return s.StopPitch; }, 0, ""},
        {"Pitch", "-1200", [](auto& s) { return s.StopPitch; }, -1200, ""},
        {"Pitch", "-1300", [](auto& s) { return s.StopPitch; }, 0, "Out of range: Stp1/Pitch"},
        {"LdCent", "1200", [](auto& s) { return s.StopLoadCent; }, 1200, ""},
        {"LdCent", "1201", [](auto& s) { return s.StopLoadCent; }, 0, "Out of range: Stp1/LdCent"},
        {"Amp", "1000", [](auto& s) { return s.AmplitudeLevel; }, 1000, ""},
        {"SRelLim", "10000", [](auto& s) { return s.ShortRelLimit; }, 10000, ""},
        {"MRelLim", "10001", [](auto& s) { return s.MidRelLimit; }, 0,
         "Out of range: Stp1/MRelLim"},
        {"NLogPipe", "193", [](auto& s) { return s.NumberOfLogicalPipes; }, 0,
         "Out of range: Stp1/NLogPipe"},
        {"Wnd", "3", [](auto& s) { return s.WindchestGroup; }, 1, "Out of range: Stp1/Wnd"},
        {"Wnd", "2", [](auto& s) { return s.WindchestGroup; }, 2, ""},
        {"AKey0", "129", [](auto& s) { return s.FirstAccessiblePipeLogicalKeyNumber; }, 1,
         "Out of range: Stp1/AKey0"},
        {"NAccPipe", "1", [](auto& s) { return s.NumberOfAccessiblePipes; }, 0,
         "Out of range: Stp1/NAccPipe"},
        {"Perc", "Y", [](auto& s) { return int(s.Percussive); }, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        file.Clear();
        values.errorText.clear();
        // Each case starts with a clear error state and fresh answers, so one case cannot affect
        // the next.
        values.ignoreAllErrors = false;
        TestPrompt().asked.clear();
        AnswerNoToAll();
        FillMinimal("Stp1");
        Fill("Stp1", {{c.key, c.value}});
        OrgStopCommon stop;
        stop.ReadDefinition(values, "Stp1", 2);

        EXPECT_EQ(c.field(stop), c.expected);
        // The error is not kept after a No answer.
        EXPECT_TRUE(values.errorText.empty());
        if (*c.report) {
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            EXPECT_TRUE(TestPrompt().asked[0].message.Contains(c.report))
                << TestPrompt().asked[0].message;
        } else {
            EXPECT_TRUE(TestPrompt().asked.empty());
        }
        ExpectTablesMatchPipeCount(stop);
    }
}

TEST_F(StopSection, PerPipeValuesOfTheFirstPipe)
{
    DispKeyMode = 1;
    // Missing keys give Pan 64, Amp 100, HFF 1, Vol 100, and 0 for pitch, load cent and ADSR. HFF
    // 0, Vol 19 and Pit -1201 fall back without a prompt, while Pan 128, LCent 1201 and LCent
    // -1300 prompt. ADSR is read as hex, so 00a1b2 gives 0xA1B2.
    const struct {
        const char* key; // null: the key is left out
        const char* value;
        std::function<int(const OrgStopCommon&)> field;
        int expected;
        bool reported;
    } cases[] = {
        {nullptr, "", [](auto& s) { return s.PipePanpot[0]; }, 64, false},
        {nullptr, "", [](auto& s) { return s.PipeAmpli[0]; }, 100, false},
        {nullptr, "", [](auto& s) { return s.PipeHFF[0]; }, 1, false},
        {nullptr, "", [](auto& s) { return s.PipeVolume[0]; }, 100, false},
        {nullptr, "", [](auto& s) { return s.PipePitch[0]; }, 0, false},
        {nullptr, "", [](auto& s) { return s.LoadCent[0]; }, 0, false},
        {nullptr, "", [](auto& s) { return int(s.ADSR[0]); }, 0, false},
        {"HFF1", "0", [](auto& s) { return s.PipeHFF[0]; }, 1, false},
        {"HFF1", "100", [](auto& s) { return s.PipeHFF[0]; }, 100, false},
        {"Amp1", "0", [](auto& s) { return s.PipeAmpli[0]; }, 0, false},
        {"Pan1", "0", [](auto& s) { return s.PipePanpot[0]; }, 0, false},
        {"Pan1", "128", [](auto& s) { return s.PipePanpot[0]; }, 64, true},
        {"Vol1", "19", [](auto& s) { return s.PipeVolume[0]; }, 100, false},
        {"Pit1", "-1201", [](auto& s) { return s.PipePitch[0]; }, 0, false},
        {"LCent1", "-1200", [](auto& s) { return s.LoadCent[0]; }, -1200, false},
        {"LCent1", "1201", [](auto& s) { return s.LoadCent[0]; }, 0, true},
        {"LCent1", "-1300", [](auto& s) { return s.LoadCent[0]; }, 0, true},
        {"SRelL1", "10000", [](auto& s) { return s.PipeShortRelLimit[0]; }, 10000, false},
        {"ADSR1", "00a1b2", [](auto& s) { return int(s.ADSR[0]); }, 0xA1B2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key ? std::string(c.key) + "=" + c.value : std::string("missing"));
        file.Clear();
        values.errorText.clear();
        TestPrompt().asked.clear();
        AnswerNoToAll();
        FillMinimal("Stp1");
        Fill("Stp1", {{"NLogPipe", "1"}, {"Pipe1", "a.wav"}});
        if (c.key)
            Fill("Stp1", {{c.key, c.value}});
        OrgStopCommon stop;
        stop.ReadDefinition(values, "Stp1", 1);

        ASSERT_EQ(stop.NumberOfLogicalPipes, 1);
        ExpectTablesMatchPipeCount(stop);
        EXPECT_EQ(c.field(stop), c.expected);
        EXPECT_EQ(TestPrompt().asked.size(), c.reported ? 1u : 0u);
    }
}

TEST_F(StopSection, CancelLeavesTheRecordAsItWas)
{
    DispKeyMode = 1;
    const struct {
        const char* name;
        KeyList keys;
    } cases[] = {
        // Stopped among the stop-level keys.
        {"stop level", {{"NLogPipe", "2"}, {"Vol", "250"}, {"Pipe1", "a"}, {"Pipe2", "b"}}},
        // Stopped at the second pipe, after the pipe count has been read.
        {"second pipe", {{"NLogPipe", "2"}, {"Pipe1", "a"}, {"Pan2", "200"}}},
        // A missing required pipe key.
        {"missing pipe", {{"NLogPipe", "5"}, {"Pipe1", "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file.Clear();
        values.errorText.clear();
        // A Cancel answer stops the read and keeps the error in errorText.
        TestPrompt().Answer({wxCANCEL});
        FillMinimal("Stp1");
        Fill("Stp1", c.keys);
        const OrgStopCommon before = BusyRecord();
        OrgStopCommon stop = before;
        stop.ReadDefinition(values, "Stp1", 9);

        EXPECT_FALSE(values.errorText.empty());
        // The pipe count and the pipes read before the cancel in the second and third cases must
        // not stay in the record.
        ExpectSameRecord(stop, before);
        ExpectTablesMatchPipeCount(stop);
    }
}

TEST_F(StopSection, ReaderReadsNothingOnceAnErrorIsKept)
{
    DispKeyMode = 1;
    FillMinimal("Stp1");
    // An error that is already kept stops the reader before it reads or asks anything.
    values.errorText = "earlier error";
    const OrgStopCommon before = BusyRecord();
    OrgStopCommon stop = before;
    stop.ReadDefinition(values, "Stp1", 1);
    ExpectSameRecord(stop, before);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(StopSection, WriterDefaultsLeaveOnlyTheRequiredKeys)
{
    DispKeyMode = 1;
    OrgStopCommon stop;
    // 0 is the value a read takes when Amp is absent, so no Amp key is written.
    stop.AmplitudeLevel = 0;
    SetPipeCount(stop, 2);
    stop.Pipe[1] = wxString(); // still written, so that it reads back
    stop.WriteDefinition(values, "Stp1");

    // Only the pipe counts, the accessible-pipe numbers, the windchest group and the two pipe
    // names remain.
    const std::set<wxString> expected = {"NLogPipe", "NAccPipe", "APipe0", "AKey0",
                                         "Wnd",      "Pipe1",    "Pipe2"};
    EXPECT_EQ(KeysOf("Stp1"), expected);
    EXPECT_EQ(file.GetValue("Stp1", "NLogPipe"), "2");
    // This is the text SetPipeCount gave pipe 1, as this check expects.
    EXPECT_EQ(file.GetValue("Stp1", "Pipe1"), "pipes/036.wav");
    EXPECT_TRUE(file.HasKey("Stp1", "Pipe2"));
    EXPECT_EQ(file.GetValue("Stp1", "Pipe2"), "");

    OrgStopCommon back;
    // Reading the section back must give the same record, the empty Pipe2 included.
    back.ReadDefinition(values, "Stp1", 1);
    EXPECT_TRUE(TestPrompt().asked.empty());
    ExpectSameRecord(back, stop);
}

TEST_F(StopSection, WriterTextsOfFlagsEnvelopesAndPipeValues)
{
    DispKeyMode = 1;
    OrgStopCommon stop;
    SetPipeCount(stop, 2);
    stop.Percussive = true;
    stop.ADSR = {0x0000A1B2u, 0};
    stop.PipeAmpli = {0, 100};
    stop.StopPitch = -5;
    stop.WriteDefinition(values, "Stp1");

    EXPECT_EQ(file.GetValue("Stp1", "Perc"), "Y");
    // ADSR is written as eight upper-case hex digits, while a zero ADSR and an amplitude of 100
    // are left out.
    EXPECT_EQ(file.GetValue("Stp1", "ADSR1"), "0000A1B2");
    EXPECT_FALSE(file.HasKey("Stp1", "ADSR2"));
    EXPECT_EQ(file.GetValue("Stp1", "Amp1"), "0");
    EXPECT_FALSE(file.HasKey("Stp1", "Amp2"));
    // The pitch is written with its sign.
    EXPECT_EQ(file.GetValue("Stp1", "Pitch"), "-5");

    // Values back at their defaults remove what an earlier write stored.
    stop.Percussive = false;
    stop.ADSR[0] = 0;
    stop.PipeAmpli[0] = 100;
    stop.WriteDefinition(values, "Stp1");
    EXPECT_FALSE(file.HasKey("Stp1", "Perc"));
    EXPECT_FALSE(file.HasKey("Stp1", "ADSR1"));
    EXPECT_FALSE(file.HasKey("Stp1", "Amp1"));
}

TEST_F(StopSection, WritersStayInsideTablesShorterThanThePipeCount)
{
    DispKeyMode = 1;
    OrgStopCommon stop;
    SetPipeCount(stop, 3);
    stop.PipeHFF.resize(2); // an edit that forgot one table
    stop.WriteDefinition(values, "Stp1");
    stop.WriteIntonation(values, false, "Stp1");
    // The count is still written as 3, but the pipe keys stop after pipe 2, the length of the
    // shortest table.
    EXPECT_EQ(file.GetValue("Stp1", "NLogPipe"), "3");
    EXPECT_TRUE(file.HasKey("Stp1", "Pipe2"));
    EXPECT_FALSE(file.HasKey("Stp1", "Pipe3"));
    stop.ShortRelFile[2] = "x.wav";
    EXPECT_EQ(stop.GetShortReleasePath(2, "/"), "");
}

TEST_F(StopSection, WriteThenReadRestoresEveryFieldInBothModes)
{
    const struct {
        int mode;
        const char* group;
        const char* longKey; // a key only this mode writes
    } cases[] = {{0, "Stop001", "PipePanpot003"}, {1, "Stp1", "Pan3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DispKeyMode = c.mode;
        file.Clear();
        // Every field is off its default, so every key is written and must read back.
        const OrgStopCommon written = BusyRecord();
        written.WriteDefinition(values, c.group);
        EXPECT_TRUE(file.HasKey(c.group, c.longKey));

        // Through the disk as well, so that the texts survive the file format.
        TempDir dir;
        const wxString path = wxString::FromUTF8(dir.File("stop.disp"));
        ASSERT_TRUE(file.Save(path));
        OrgIniFile loaded;
        ASSERT_TRUE(loaded.Load(path));
        OrgIniValues reread;
        reread.file = &loaded;

        OrgStopCommon back;
        back.ReadDefinition(reread, c.group, 4);
        EXPECT_TRUE(TestPrompt().asked.empty());
        EXPECT_TRUE(reread.errorText.empty());
        OrgStopCommon expected = written;
        // The read sets SinglePipe from the count of 3, which gives false.
        expected.SinglePipe = false;
        ExpectSameRecord(back, expected);
    }
}

TEST_F(StopSection, SinglePipeRoundTripDerivesTheFlagAgain)
{
    DispKeyMode = 0;
    OrgStopCommon stop;
    SetPipeCount(stop, 1);
    // SinglePipe is not set here, so the read must derive it from the count of 1.
    stop.WriteDefinition(values, "Stop001");
    OrgStopCommon back;
    back.ReadDefinition(values, "Stop001", 1);
    EXPECT_TRUE(back.SinglePipe);
    EXPECT_EQ(back.Pipe, stop.Pipe);
}

TEST_F(StopSection, WriteIntonationWritesOnlyTheVoicingKeys)
{
    DispKeyMode = 1;
    // Only the stop's volume and pitch and each pipe's volume, pan, pitch and filter are written.
    // Amplitude, load cent, ADSR and the release settings are not.
    OrgStopCommon stop = BusyRecord();
    stop.WriteIntonation(values, false, "Stp1");
    // Pipe 3's filter (1) is at its default.
    const std::set<wxString> expected = {"Vol",  "Pitch", "Vol1", "Pan1", "Pit1", "HFF1", "Vol2",
                                         "Pan2", "Pit2",  "HFF2", "Vol3", "Pan3", "Pit3"};
    EXPECT_EQ(KeysOf("Stp1"), expected);
    EXPECT_EQ(file.GetValue("Stp1", "Pitch"), "-1200");
    EXPECT_EQ(file.GetValue("Stp1", "Pan2"), "127");

    // At the defaults nothing is written.
    OrgIniFile other;
    OrgIniValues quiet;
    quiet.file = &other;
    OrgStopCommon plain;
    SetPipeCount(plain, 2);
    plain.WriteIntonation(quiet, false, "Stp1");
    EXPECT_EQ(other.GetKeyCount("Stp1"), 0);
}

TEST_F(StopSection, WriteIntonationOverBaseLeavesOutWhatTheBaseHolds)
{
    DispKeyMode = 1;
    OrgIniFile base;
    base.SetValue("Stp1", "Vol", "120");
    base.SetValue("Stp1", "Pan1", "10");
    values.baseFile = &base;

    OrgStopCommon stop;
    SetPipeCount(stop, 1);
    stop.StopVolume = 120;   // as in the base: left out
    stop.StopPitch = 5;      // differs from the default
    stop.PipePanpot[0] = 64; // differs from the base's 10
    // With true as the second argument, keys go into the group _Stp1. Vol 120 equals the base, so
    // it is left out of both groups. Pitch 5 and Pan1 64 differ from the base, and HFF1 is at its
    // default with no base value.
    stop.WriteIntonation(values, true, "Stp1");

    for (const wxString& group : {wxString("Stp1"), wxString("_Stp1")})
        EXPECT_FALSE(file.HasKey(group, "Vol")) << group;
    EXPECT_EQ(file.GetValue("_Stp1", "Pitch"), "5");
    EXPECT_EQ(file.GetValue("_Stp1", "Pan1"), "64");
    EXPECT_FALSE(file.HasKey("_Stp1", "HFF1"));
}

TEST(StopSectionKeys, EveryKeyOfAStopSectionIsDistinct)
{
    // The stop-level keys and the keys of all 192 pipes share one section.
    const int stopRows[] = {DK_AmplitudeLevel,
                            DK_NumberOfLogicalPipes,
                            DK_FirstAccessiblePipeLogicalPipeNumber,
                            DK_FirstAccessiblePipeLogicalKeyNumber,
                            DK_NumberOfAccessiblePipes,
                            DK_WindchestGroup,
                            DK_Percussive,
                            DK_StopVolume,
                            DK_StopPitch,
                            DK_StopLoadCent,
                            DK_ShortRelDir,
                            DK_MidRelDir,
                            DK_LongRelDir,
                            DK_ShortRelLimit,
                            DK_MidRelLimit};
    const int pipeRows[] = {DK_PipeN,          DK_ShortRelFileN, DK_MidRelFileN, DK_LongRelFileN,
                            DK_ShortRelLimitN, DK_MidRelLimitN,  DK_LoadCentN,   DK_PipeAmpliN,
                            DK_PipeVolumeN,    DK_PipePanpotN,   DK_PipePitchN,  DK_PipeHFFN,
                            DK_ADSRN};
    for (int mode = 0; mode < 2; ++mode) {
        DispKeyMode = mode;
        std::set<wxString> seen;
        size_t count = 0;
        for (int row : stopRows) {
            // Upper-casing first makes keys that differ only in letter case count as one.
            seen.insert(DispKey(row).Upper());
            ++count;
        }
        for (int n = 1; n <= 192; ++n)
            for (int row : pipeRows) {
                seen.insert(DispKey(row, n).Upper());
                ++count;
            }
        // 15 stop keys plus 13 × 192 = 2496 pipe keys make 2511 in all, and they must give as many
        // distinct names.
        EXPECT_EQ(seen.size(), count) << "mode " << mode;
    }
}

namespace {

// Member pointers tie each release kind to its per-pipe file table, its folder and its getter, so
// one set of cases runs for all three.
struct ReleaseLookup {
    const char* name;
    std::vector<wxString> OrgStopCommon::*ownFiles;
    wxString OrgStopCommon::*folder;
    wxString (OrgStopCommon::*get)(int, const wxString&) const;
};

const ReleaseLookup releaseLookups[] = {
    {"short", &OrgStopCommon::ShortRelFile, &OrgStopCommon::ShortRelDir,
     &OrgStopCommon::GetShortReleasePath},
    {"middle", &OrgStopCommon::MidRelFile, &OrgStopCommon::MidRelDir,
     &OrgStopCommon::GetMidReleasePath},
    {"long", &OrgStopCommon::LongRelFile, &OrgStopCommon::LongRelDir,
     &OrgStopCommon::GetLongReleasePath},
};

} // namespace

TEST(StopReleasePaths, FindTheOwnFileElseTheFolderElseNothing)
{
    TempDir dir;
    dir.Write("own.wav", "x");
    wxMkdir(wxString::FromUTF8(dir.File("pipes")));
    wxMkdir(wxString::FromUTF8(dir.File("pipes/a")));
    wxMkdir(wxString::FromUTF8(dir.File("pipes/a/rel")));
    dir.Write("pipes/a/036-c.wav", "x");
    dir.Write("pipes/a/rel/036-c.wav", "x");
    dir.Write("pipes/a/Own2.WAV", "x");
    const wxString base = wxString::FromUTF8(dir.Path());

    // An own file is looked up relative to the base folder, with backslashes and letter case
    // matched to what is on disk. Failing that, the lookup takes the file with the pipe's name in
    // the release folder under the pipe's folder, and otherwise it finds nothing. An absolute or
    // drive-letter folder and an empty pipe text find nothing.
    const struct {
        const char* name;
        const char* pipe;
        const char* own;
        const char* folder;
        std::string expected; // relative to the base folder; empty: none
    } cases[] = {
        {"own file", "pipes/a/036-c.wav", "own.wav", "rel", "own.wav"},
        {"own file, Windows text", "pipes/a/036-c.wav", "PIPES\\A\\own2.wav", "",
         "pipes/a/Own2.WAV"},
        {"folder", "pipes/a/036-c.wav", "", "rel", "pipes/a/rel/036-c.wav"},
        {"own missing, folder", "pipes/a/036-c.wav", "gone.wav", "rel", "pipes/a/rel/036-c.wav"},
        {"Windows pipe text", "Pipes\\A\\036-c.wav", "", "rel", "pipes/a/rel/036-c.wav"},
        {"own missing, no folder", "pipes/a/036-c.wav", "gone.wav", "", ""},
        {"nothing named", "pipes/a/036-c.wav", "", "", ""},
        {"folder without the file", "pipes/a/037.wav", "", "rel", ""},
        {"absolute folder", "pipes/a/036-c.wav", "", "/rel", ""},
        {"drive in folder", "pipes/a/036-c.wav", "", "C:rel", ""},
        {"empty pipe text", "", "", "rel", ""},
    };
    for (const ReleaseLookup& lookup : releaseLookups) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(lookup.name) + ": " + c.name);
            OrgStopCommon stop;
            SetPipeCount(stop, 2);
            // Pipe index 1 of two pipes is used, so the lookup must index past the first entry.
            stop.Pipe[1] = c.pipe;
            (stop.*lookup.ownFiles)[1] = c.own;
            stop.*lookup.folder = c.folder;
            const wxString found = (stop.*lookup.get)(1, base);
            if (c.expected.empty())
                EXPECT_EQ(found, "");
            else
                EXPECT_EQ(found, wxString::FromUTF8(dir.File(c.expected)));
            // The other two look-ups see none of these fields.
            for (const ReleaseLookup& other : releaseLookups) {
                if (&other != &lookup && c.own[0] == '\0') {
                    EXPECT_EQ((stop.*other.get)(1, base), "") << other.name;
                }
            }
        }
    }
}

TEST(StopReleasePaths, LongReleaseDotIsTheMainFilesTail)
{
    // "." as the long release file or folder names the pipe file's own tail,
    // which must not count as a release file of its own.
    TempDir dir;
    wxMkdir(wxString::FromUTF8(dir.File("pipes")));
    wxMkdir(wxString::FromUTF8(dir.File("pipes/rel")));
    dir.Write("pipes/036.wav", "x");
    dir.Write("pipes/rel/036.wav", "x");
    const wxString base = wxString::FromUTF8(dir.Path());
    const struct {
        const char* name;
        const char* own;
        const char* folder;
    } cases[] = {{"file", ".", "rel"}, {"folder", "", "."}, {"both", ".", "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrgStopCommon stop;
        SetPipeCount(stop, 1);
        stop.LongRelFile[0] = c.own;
        stop.LongRelDir = c.folder;
        EXPECT_EQ(stop.GetLongReleasePath(0, base), "");
    }
    // For the shorter releases "." stays an ordinary folder.
    OrgStopCommon stop;
    SetPipeCount(stop, 1);
    stop.MidRelDir = ".";
    // For the middle release, "." names the pipe's own folder, so the lookup finds the pipe file
    // itself.
    EXPECT_EQ(stop.GetMidReleasePath(0, base), wxString::FromUTF8(dir.File("pipes/036.wav")));
}

TEST(StopReleasePaths, RelativeNamesWithoutABaseFolderAndBadIndicesFindNothing)
{
    TempDir dir;
    dir.Write("own.wav", "x");
    OrgStopCommon stop;
    SetPipeCount(stop, 1);
    stop.ShortRelFile[0] = "own.wav";
    EXPECT_EQ(stop.GetShortReleasePath(0, wxString::FromUTF8(dir.Path())),
              wxString::FromUTF8(dir.File("own.wav")));
    // Never the working directory, whatever it happens to be.
    EXPECT_EQ(stop.GetShortReleasePath(0, wxString()), "");
    // Index 1 of a one-pipe stop and index -1 both lie outside the tables.
    EXPECT_EQ(stop.GetShortReleasePath(1, wxString::FromUTF8(dir.Path())), "");
    EXPECT_EQ(stop.GetShortReleasePath(-1, wxString::FromUTF8(dir.Path())), "");
}
