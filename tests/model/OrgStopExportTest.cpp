/*
 * Tests that an OrgStop's definition is written to a stop file by ExportToFile and read back by
 * ImportFromFile, with each test run once per key form chosen by the parameter. The fixture builds
 * definitions by feeding a minimal ini section to ReadDefinition. It compares two definitions by
 * the set of lines WriteDefinition produces, so they count as equal when their written keys and
 * values match. Boxes are observed through the scripted prompt: its record shows which messages
 * appeared, and queued answers decide how the reader's question ends. The FIFO and symlink cases
 * use POSIX calls.
 */
#include "ControlTestSupport.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"
#include "support/EndsSoon.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An organ with three windchest groups, in either key form.
class StopExportTest : public OrganTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        OrganTest::SetUp();
        // Mode 0 gives zero-padded pipe keys such as Pipe002 and mode 1 unpadded ones such as
        // Pipe2, as the ordering test shows. It is set before any DispKey call in the test body.
        DispKeyMode = GetParam();
        // Three groups keep windchest groups 2 and 3 in range; one test lowers this after
        // exporting.
        organ->NumberOfWindchestGroups = 3;
    }

    // A stop of `pipes` pipes with every optional value at its default, read
    // through the stop-definition reader so that its tables are complete.
    OrgStopCommon DefaultDefinition(int pipes)
    {
        OrgIniFile ini;
        const wxString g = "Stop";
        ini.SetValue(g, DispKey(DK_NumberOfLogicalPipes), wxString::Format("%d", pipes));
        ini.SetValue(g, DispKey(DK_NumberOfAccessiblePipes), wxString::Format("%d", pipes));
        ini.SetValue(g, DispKey(DK_FirstAccessiblePipeLogicalPipeNumber), "1");
        ini.SetValue(g, DispKey(DK_FirstAccessiblePipeLogicalKeyNumber), "1");
        // Group 2 lies within the three groups the fixture sets.
        ini.SetValue(g, DispKey(DK_WindchestGroup), "2");
        for (int i = 1; i <= pipes; ++i)
            ini.SetValue(g, DispKey(DK_PipeN, i), wxString::Format("pipe%d.wav", i));
        OrgIniValues values;
        values.file = &ini;
        OrgStopCommon definition;
        definition.ReadDefinition(values, g, 3);
        // Non-empty error text means the reader rejected the minimal section, which would make
        // every later comparison in the test meaningless.
        EXPECT_TRUE(values.errorText.empty()) << values.errorText;
        return definition;
    }
    // Every key and value of the definition as its writer puts them.
    static std::set<std::string> Written(const OrgStopCommon& definition)
    {
        OrgIniFile ini;
        OrgIniValues writer;
        writer.file = &ini;
        definition.WriteDefinition(writer, "Stop");
        std::set<std::string> lines;
        // Collecting into a set drops writer order, so these comparisons check content alone; the
        // ordering test checks order separately.
        for (int32_t k = 0; k < ini.GetKeyCount("Stop"); ++k)
            lines.insert(std::string(ini.GetKeyLine("Stop", k).utf8_str()));
        return lines;
    }
    // Loads an exported file back and returns the key names of its Stop section in file order.
    static std::vector<wxString> KeysOf(const std::string& path)
    {
        OrgIniFile ini;
        EXPECT_TRUE(ini.Load(path));
        std::vector<wxString> keys;
        for (int32_t k = 0; k < ini.GetKeyCount("Stop"); ++k)
            keys.push_back(ini.GetKeyName("Stop", k));
        return keys;
    }

    TempDir dir;
};

TEST_P(StopExportTest, DefaultStopExportsOnlyItsRequiredKeysAndPipes)
{
    OrgStop stop;
    // The cast assigns only the OrgStopCommon base, so the drawstop part of the stop keeps its
    // defaults.
    static_cast<OrgStopCommon&>(stop) = DefaultDefinition(3);
    const std::string path = dir.File("default.spx");
    ASSERT_TRUE(stop.ExportToFile(path));
    std::vector<wxString> expected = {
        DispKey(DK_NumberOfLogicalPipes),
        DispKey(DK_NumberOfAccessiblePipes),
        DispKey(DK_FirstAccessiblePipeLogicalPipeNumber),
        DispKey(DK_FirstAccessiblePipeLogicalKeyNumber),
        DispKey(DK_WindchestGroup),
        DispKey(DK_PipeN, 1),
        DispKey(DK_PipeN, 2),
        DispKey(DK_PipeN, 3),
    };
    // The amplitude key is expected only if its default is non-zero, so the list holds whatever
    // that default is.
    if (stop.AmplitudeLevel != 0)
        expected.push_back(DispKey(DK_AmplitudeLevel));
    std::vector<wxString> keys = KeysOf(path);
    // Sorting both sides compares which keys are present without depending on the order the writer
    // uses.
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    // A successful export shows no box.
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(StopExportTest, KeysStandInAscendingOrderOfTheirNames)
{
    OrgStop stop;
    static_cast<OrgStopCommon&>(stop) = DefaultDefinition(12);
    const std::string path = dir.File("twelve.spx");
    ASSERT_TRUE(stop.ExportToFile(path));
    const std::string text = TempDir::Read(path);
    // Appending "=" stops a key from being found as the prefix of a longer one, as Pipe1 would be
    // inside Pipe10.
    const size_t ten = text.find(std::string(DispKey(DK_PipeN, 10).utf8_str()) + "=");
    const size_t two = text.find(std::string(DispKey(DK_PipeN, 2).utf8_str()) + "=");
    ASSERT_NE(ten, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    // Short keys: "Pipe10" sorts before "Pipe2"; long keys: "Pipe002" before "Pipe010".
    EXPECT_EQ(ten < two, GetParam() == 1);
    // rfind at position 0 checks that the file begins with the section header and a CRLF line end.
    EXPECT_EQ(text.rfind("[Stop]\r\n", 0), 0u);
}

TEST_P(StopExportTest, ExportThenImportGivesBackTheDefinitionAndResetsRuntimeLists)
{
    OrgStop source;
    static_cast<OrgStopCommon&>(source) = DefaultDefinition(4);
    // Non-default values throughout the definition make the round trip show more than defaults
    // coming back.
    source.StopVolume = 150;
    source.StopPitch = -30;
    source.Percussive = true;
    source.ShortRelDir = "rel/short";
    source.PipePanpot[1] = 20;
    source.PipeHFF[2] = 50;
    source.ADSR[3] = 0x12AB00FF;
    source.LongRelFile[0] = "long0.wav";
    const std::string path = dir.File("rank.spx");
    ASSERT_TRUE(source.ExportToFile(path));

    // The runtime lists hold two entries while the exported stop has four pipes, so the import
    // must both resize and reset them; the name, MIDI key and on bit belong to the drawstop part.
    OrgStop target;
    target.name = "Flute 4'";
    target.midiKey = 21;
    target.state |= OrgDrawstop::StateOn;
    target.sampleIndex = {5, 6};
    target.soundingMark = {1, 1};
    target.voiceSlot = {nullptr, nullptr};
    ASSERT_TRUE(target.ImportFromFile(path));
    // Equal written sets mean every key and value of the definition came across.
    EXPECT_EQ(Written(target), Written(source));
    // The ADSR value is also checked directly, so its full unsigned value is seen to come back.
    EXPECT_EQ(target.ADSR[3], 0x12AB00FFu);
    EXPECT_EQ(target.sampleIndex, std::vector<int32_t>(4, -1)) << "no sample until reloaded";
    EXPECT_EQ(target.soundingMark, std::vector<int16_t>(4, 0));
    EXPECT_EQ(target.voiceSlot, std::vector<PipeVoice*>(4, nullptr));
    EXPECT_EQ(target.name, "Flute 4'") << "the drawstop part is left alone";
    EXPECT_EQ(target.midiKey, 21);
    EXPECT_TRUE(target.IsOnBit());
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_P(StopExportTest, StopWithoutPipesHasNoPerPipeKeys)
{
    OrgStop stop;
    static_cast<OrgStopCommon&>(stop) = DefaultDefinition(0);
    const std::string path = dir.File("empty.spx");
    ASSERT_TRUE(stop.ExportToFile(path));
    for (const wxString& key : KeysOf(path))
        EXPECT_FALSE(key.StartsWith(GetParam() == 0 ? "Pipe0" : "Pipe1")) << key;
    OrgStop target;
    // The target starts with two pipes so the import has to empty its lists, not just leave them
    // empty.
    static_cast<OrgStopCommon&>(target) = DefaultDefinition(2);
    ASSERT_TRUE(target.ImportFromFile(path));
    EXPECT_EQ(target.NumberOfLogicalPipes, 0);
    EXPECT_TRUE(target.Pipe.empty());
    EXPECT_TRUE(target.sampleIndex.empty());
}

TEST_P(StopExportTest, FileLevelFailuresLeaveTheStopUnchanged)
{
    struct Case {
        const char* what;
        std::string path;
        wxString message;
    };
    // Well-formed content under a section with another name, which the import rejects like an
    // empty file.
    const std::string other = dir.Write("other.spx", "[Pipes]\r\nNLogPipe=1\r\n\r\n");
    const Case cases[] = {
        {"empty file", dir.Write("empty.spx", ""), "Invalid file format\n" + dir.File("empty.spx")},
        {"section named otherwise", other, "Invalid file format\n" + other},
        {"missing file", dir.File("absent.spx"), "Error reading file: " + dir.File("absent.spx")},
        // Neither may hold the import: a FIFO blocked it in open, the device
        // read for ever.
        {"a FIFO", dir.File("fifo.spx"), "Error reading file: " + dir.File("fifo.spx")},
        {"a link to a zero-reading device", dir.File("zero.spx"),
         "Error reading file: " + dir.File("zero.spx")},
    };
    // The special files are made after the case table, which only builds their paths.
    ASSERT_EQ(::mkfifo(dir.File("fifo.spx").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("zero.spx").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompt record persists across cases, so each case starts from an empty one.
        TestPrompt().asked.clear();
        OrgStop stop;
        static_cast<OrgStopCommon&>(stop) = DefaultDefinition(2);
        // Non-default sample indices would show if a failed import reset the runtime lists.
        stop.sampleIndex = {7, 8};
        const auto before = Written(stop);
        bool imported = true;
        // EndsSoon bounds the import, so a case that blocks fails the test instead of hanging it.
        EXPECT_TRUE(EndsSoon([&] { imported = stop.ImportFromFile(c.path); }, {c.path}));
        EXPECT_FALSE(imported);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message, c.message);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
        EXPECT_EQ(Written(stop), before);
        // Both the definition and the runtime list must be as they were before the failed import.
        EXPECT_EQ(stop.sampleIndex, (std::vector<int32_t>{7, 8}));
    }
}

TEST_P(StopExportTest, SectionNameInLowerCaseImports)
{
    // Lower-case section header; the rest is a complete one-pipe definition.
    const wxString text = "[stop]\r\n" + DispKey(DK_NumberOfLogicalPipes) + "=1\r\n" +
                          DispKey(DK_NumberOfAccessiblePipes) + "=1\r\n" +
                          DispKey(DK_FirstAccessiblePipeLogicalPipeNumber) + "=1\r\n" +
                          DispKey(DK_FirstAccessiblePipeLogicalKeyNumber) + "=13\r\n" +
                          DispKey(DK_WindchestGroup) + "=3\r\n" + DispKey(DK_PipeN, 1) +
                          "=bell.wav\r\n\r\n";
    const std::string path = dir.Write("lower.spx", std::string(text.utf8_str()));
    OrgStop stop;
    ASSERT_TRUE(stop.ImportFromFile(path));
    // Key 13 and group 3 differ from any default, so they show the values were read from this
    // file.
    EXPECT_EQ(stop.FirstAccessiblePipeLogicalKeyNumber, 13);
    EXPECT_EQ(stop.WindchestGroup, 3);
    ASSERT_EQ(stop.Pipe.size(), 1u);
    EXPECT_EQ(stop.Pipe[0], "bell.wav");
}

TEST_P(StopExportTest, WindchestGroupBeyondTheOrgansCountFailsTheImport)
{
    OrgStop source;
    static_cast<OrgStopCommon&>(source) = DefaultDefinition(2);
    source.WindchestGroup = 3;
    const std::string path = dir.File("wide.spx");
    ASSERT_TRUE(source.ExportToFile(path));
    // Lowering the count only after export means group 3 is out of range on import alone.
    organ->NumberOfWindchestGroups = 2;

    OrgStop stop;
    static_cast<OrgStopCommon&>(stop) = DefaultDefinition(1);
    stop.StopVolume = 77;
    const auto before = Written(stop);
    // Queues Cancel as the answer to the reader's question box, which makes the import give up.
    TestPrompt().Answer({wxCANCEL});
    EXPECT_FALSE(stop.ImportFromFile(path));
    // One box: the reader's question, which the Cancel answered.
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error loading file");
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("Out of range: "));
    EXPECT_EQ(Written(stop), before) << "a failed import replaces nothing";
}

// The user may have chosen among several files: the box of a value the
// reader stops at names the file.
TEST_P(StopExportTest, AValueTheReaderStopsAtIsToldWithTheFile)
{
    const wxString pipes = DispKey(DK_NumberOfLogicalPipes);
    const wxString rest = DispKey(DK_NumberOfAccessiblePipes) + "=1\r\n" +
                          DispKey(DK_FirstAccessiblePipeLogicalPipeNumber) + "=1\r\n" +
                          DispKey(DK_FirstAccessiblePipeLogicalKeyNumber) + "=1\r\n" +
                          DispKey(DK_WindchestGroup) + "=1\r\n" + DispKey(DK_PipeN, 1) +
                          "=a.wav\r\n";
    struct Case {
        const char* file;
        wxString text;
        wxString error;
    };
    const Case cases[] = {
        {"missing.spx", "[Stop]\r\n" + rest, "Missing value: Stop/" + pipes},
        {"beyond.spx", "[Stop]\r\n" + pipes + "=999\r\n" + rest, "Out of range: Stop/" + pipes},
        {"words.spx", "[Stop]\r\n" + pipes + "=many\r\n" + rest,
         "Invalid value: Stop/" + pipes + "='MANY'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.Write(c.file, std::string(c.text.utf8_str()));
        TestPrompt().asked.clear();
        // Cancel ends each import at its first error, so exactly one box is recorded.
        TestPrompt().Answer({wxCANCEL});
        OrgStop stop;
        static_cast<OrgStopCommon&>(stop) = DefaultDefinition(2);
        const auto before = Written(stop);
        EXPECT_FALSE(stop.ImportFromFile(path));
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error loading file");
        // The box joins the reader's error, the file path and the question with its answer key,
        // each on its own line.
        EXPECT_EQ(TestPrompt().asked[0].message.utf8_string(),
                  c.error.utf8_string() + "\n" + path +
                      "\nIgnore error and continue loading?\n\n[Yes] = ignore all errors\n"
                      "[No] = continue until the next error");
        EXPECT_EQ(Written(stop), before);
    }
}

TEST_P(StopExportTest, ExportAnswersWhatSaveAnswersAndShowsNothing)
{
    OrgStop stop;
    static_cast<OrgStopCommon&>(stop) = DefaultDefinition(1);
    // The parent folder does not exist, so writing fails; export reports this by its return value
    // alone and shows no box.
    EXPECT_FALSE(stop.ExportToFile(dir.File("no/such/folder/x.spx")));
    EXPECT_TRUE(TestPrompt().asked.empty());
}

// Each test runs in both key forms, 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothKeyForms, StopExportTest, ::testing::Values(0, 1));

} // namespace
