/*
 * Tests the generated demo organ. A suite-wide fixture writes it once into a temporary folder.
 * Before each test the disposition file is loaded into an OrgIniFile and read through OrgIniValues
 * with short-form keys, and after each test any report from the prompt or the reader counts as a
 * failure. The tests cover the file's text form, the key vocabulary of each section, the stop
 * sections and their pipe files, the sample contents (format, loops, cue, pitch), the
 * cross-references between controls, identical output across runs and failure on a folder that
 * cannot be made. ReadSample and BinPower check samples without using the writer's own helpers.
 */
#include "DemoOrgan.h"
#include "PipeTone.h"
#include "WavWriter.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgStopCommon.h"
#include "sound/PipeFiles.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace testdata;

namespace {

namespace fs = std::filesystem;

constexpr double Pi = 3.14159265358979323846;

// The demo is generated once for all tests of this file: its ~400 samples take
// a moment.
class DemoOrgan : public ::testing::Test {
protected:
    // Runs once before the first test, so every test shares the same folder and result. A failed
    // write is not asserted here but in SetUp, so each test fails and shows result.error.
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        result = WriteDemoOrgan(dir->File("demo"));
    }
    // Runs once after the last test. Resetting dir to null leaves no dangling pointer in the
    // static.
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    // Each test gets its own ini and values, so a read in one test cannot leave state for another.
    void SetUp() override
    {
        ASSERT_TRUE(result.ok) << result.error;
        // DispKeyMode is set before the load and before any DispKey call in the test, so the key
        // names built below are in the short form.
        DispKeyMode = 1; // the demo is a short-form disposition
        ASSERT_TRUE(ini.Load(wxString::FromUTF8(result.dispPath)));
        // values reads through a pointer to ini; both are members of the same fixture object, so
        // ini lives as long as values does.
        values.file = &ini;
    }

    // Every typed read below must pass without a single report.
    void TearDown() override
    {
        // Only the first report's message is shown. The ternary keeps asked[0] from being read
        // when the list is empty.
        EXPECT_TRUE(TestPrompt().asked.empty())
            << "reported: " << (TestPrompt().asked.empty() ? std::string()
                                                            : TestPrompt().asked[0].message.ToStdString());
        EXPECT_TRUE(values.errorText.empty());
    }

    // The same path that SetUpTestSuite passed to WriteDemoOrgan, and the base against which pipe
    // paths are resolved.
    static std::string Folder() { return dir->File("demo"); }

    // Reads the key of `row` in `section` within lo..hi. Whatever the read reports, through the
    // prompt or errorText, fails the test in TearDown.
    int Int(const wxString& section, int row, int lo, int hi, bool required = true)
    {
        return values.ReadInteger(section, DispKey(row), lo, hi, required);
    }

    // The value of the numbered key `row` with `i` (a section number).
    int Entry(const wxString& section, int row, int i, int hi)
    {
        return values.ReadInteger(section, DispKey(row, i), 1, hi, true);
    }

    wxString Main() const { return DispKey(DK_Organ); }
    // Counts the manuals without the pedal. Loops therefore run m from 0 through this count, with
    // section 0 being the pedal: a count of 2 gives three divisions.
    int ManualCount() { return Int(Main(), DK_NumberOfManuals, 1, 6); }
    int WindchestCount() { return Int(Main(), DK_NumberOfWindchestGroups, 1, 12); }

    // Shared by all tests and set only in SetUpTestSuite; ini and values below are per test.
    static TempDir* dir;
    static DemoOrganResult result;
    OrgIniFile ini;
    OrgIniValues values;
};

TempDir* DemoOrgan::dir = nullptr;
DemoOrganResult DemoOrgan::result;

// The pitch of harmonic 1 of each rank relative to the key's 8' pitch.
const std::map<std::string, double> footFactors = {
    {"Subbass 16'", 0.5}, {"Octave 8'", 1.0},  {"Principal 8'", 1.0}, {"Octave 4'", 2.0},
    {"Mixture III", 2.0}, {"Gedackt 8'", 1.0}, {"Flute 4'", 2.0},     {"Oboe 8'", 1.0},
};

// Stays all zero and empty when the file is not RIFF/WAVE, so the format asserts then fail on tag
// 0. The values of a stereo file are interleaved frame by frame.
struct Sample {
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint32_t unityNote = 0;
    std::vector<uint32_t> loopStarts, loopEnds, cues;
    std::vector<double> values; // -1..1
};

// Reads a sample with a chunk walk of its own, so that the test does not rest on
// the writer's helpers.
Sample ReadSample(const std::string& path)
{
    const std::string text = TempDir::Read(path);
    const Bytes bytes(text.begin(), text.end());
    Sample s;
    if (bytes.size() < 12 || text.compare(0, 4, "RIFF") != 0 || text.compare(8, 4, "WAVE") != 0)
        return s;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = text.substr(at, 4);
        const uint32_t size = ReadLe32(bytes, at + 4);
        // A chunk that claims more bytes than the file holds yields an empty Sample, not a partial
        // one.
        if (at + 8 + size > bytes.size())
            return Sample();
        const size_t p = at + 8;
        if (id == "fmt ") {
            s.tag = ReadLe16(bytes, p);
            s.channels = ReadLe16(bytes, p + 2);
            s.rate = ReadLe32(bytes, p + 4);
            // Standard fmt layout: tag at 0, channels at 2, rate at 4, byte rate at 8, block align
            // at 12 and bits per sample at 14.
            s.bits = ReadLe16(bytes, p + 14);
        } else if (id == "smpl") {
            // In the smpl chunk the unity note is at 12 and the loop count at 28. Each 24-byte
            // loop record starts at 36 and holds its start at 8 and its end at 12.
            s.unityNote = ReadLe32(bytes, p + 12);
            for (uint32_t i = 0; i < ReadLe32(bytes, p + 28); ++i) {
                s.loopStarts.push_back(ReadLe32(bytes, p + 36 + 24 * i + 8));
                s.loopEnds.push_back(ReadLe32(bytes, p + 36 + 24 * i + 12));
            }
        } else if (id == "cue ") {
            // Each 24-byte cue point after the count holds its sample offset at byte 20.
            for (uint32_t i = 0; i < ReadLe32(bytes, p); ++i)
                s.cues.push_back(ReadLe32(bytes, p + 4 + 24 * i + 20));
        } else if (id == "data") {
            // Decoded as signed 16-bit regardless of the fmt bits, which the tests assert to be
            // 16. A trailing odd byte is dropped.
            for (size_t i = 0; i + 1 < size; i += 2)
                s.values.push_back(static_cast<int16_t>(ReadLe16(bytes, p + i)) / 32768.0);
        }
        // RIFF pads odd-sized chunks to an even length. For example, a chunk of size 7 advances by
        // 8 + 7 + 1 = 16 bytes.
        at += 8 + size + (size % 2);
    }
    return s;
}

// |X[bin]|^2 of the DFT over `count` frames from `first`.
double BinPower(const std::vector<double>& s, size_t first, size_t count, size_t bin)
{
    // Accumulates the real and imaginary parts of one DFT bin.
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < count; ++n) {
        // Reducing bin * n modulo count keeps the angle within 0..2π, so large products do not
        // cost precision in cos and sin.
        const double a = 2.0 * Pi * static_cast<double>(bin * n % count) / static_cast<double>(count);
        re += s[first + n] * std::cos(a);
        im -= s[first + n] * std::sin(a);
    }
    // Dividing by count squared turns a sine of amplitude A that lies exactly on the bin into
    // A²/4. The caller doubles this to A²/2, which is that sine's mean square, so bin powers add
    // up to the signal's total power.
    return (re * re + im * im) / (static_cast<double>(count) * count);
}

} // namespace

TEST_F(DemoOrgan, IsAShortFormTextFileWithTheRequiredMainKeys)
{
    const std::string text = TempDir::Read(result.dispPath);
    // Comparing byte 0 with "[Main]" rules out a byte-order mark and requires the main section to
    // come first.
    ASSERT_EQ(text.compare(0, 6, "[Main]"), 0) << "no byte-order mark, the main section first";
    // Every LF must follow a CR, so a bare LF anywhere fails.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "CR LF line ends only, at byte " << i;
        }
    }

    ASSERT_TRUE(ini.HasSection(Main()));
    EXPECT_FALSE(ini.HasSection(DispKeyIn(0, DK_Organ))) << "one vocabulary only";
    EXPECT_EQ(values.ReadScreenSize(Main(), DispKey(DK_DispScreenSizeHoriz), false, true), 1007);
    EXPECT_EQ(values.ReadScreenSize(Main(), DispKey(DK_DispScreenSizeVert), true, true), 663);
    EXPECT_TRUE(values.ReadBoolean(Main(), DispKey(DK_HasPedals), true));
    for (int row : {DK_DispControlLabelFont, DK_DispShortcutKeyLabelFont, DK_DispGroupLabelFont})
        EXPECT_FALSE(values.ReadString(Main(), DispKey(row), 4096, true).empty());
    EXPECT_EQ(Int(Main(), DK_DispDrawstopCols, 2, 40), 6);
    EXPECT_EQ(Int(Main(), DK_DispDrawstopRows, 1, 20), 3);
    EXPECT_EQ(ManualCount(), 2);
    EXPECT_EQ(Int(Main(), DK_AmplitudeLevel, 0, 1000, false), 100);
    EXPECT_EQ(values.ReadString(Main(), DispKey(DK_ChurchName), 128, false), "Pelmora Demo Organ");
    EXPECT_EQ(Int(Main(), DK_NLay, 1, 99), 1);
    EXPECT_EQ(Int(Main(), DK_CurrLay, 0, 0), 0);

    // Every counted object has its section, and none beyond the count.
    const struct {
        int countRow, sectionRow, first, expected;
    } counted[] = {
        {DK_NumberOfManuals, DK_ManualN, 0, 2}, // the pedal is section 0
        {DK_NumberOfEnclosures, DK_EnclosureN, 1, 1},
        {DK_NumberOfTremulants, DK_TremulantN, 1, 1},
        {DK_NumberOfWindchestGroups, DK_WindchestGroupN, 1, 3},
        {DK_NumberOfLabels, DK_LabelN, 1, 3},
        {DK_NumberOfGenerals, DK_GeneralN, 1, 4},
    };
    for (const auto& c : counted) {
        SCOPED_TRACE(DispKey(c.countRow).ToStdString());
        const int n = Int(Main(), c.countRow, 0, 99, false);
        EXPECT_EQ(n, c.expected);
        for (int i = c.first; i <= n; ++i)
            EXPECT_TRUE(ini.HasSection(DispKey(c.sectionRow, i))) << i;
        EXPECT_FALSE(ini.HasSection(DispKey(c.sectionRow, n + 1)));
    }
}

// Keys are compared in upper case, so a key in another letter case still counts as known.
TEST_F(DemoOrgan, EveryKeyBelongsToTheShortVocabularyOfItsSection)
{
    // Section kinds by name prefix, each with the rows its keys may come from.
    // Pattern rows are accepted with the numbers 0..200.
    const std::vector<int> drawstop = {DK_DispDrawstopRow, DK_DispDrawstopCol, DK_Name, DK_Displayed};
    struct Kind {
        int sectionRow;
        std::vector<int> rows;
    };
    const Kind kinds[] = {
        {DK_ManualN,
         {DK_NumberOfLogicalKeys, DK_FirstAccessibleKeyLogicalKeyNumber, DK_FirstAccessibleKeyMIDINoteNumber,
          DK_NumberOfAccessibleKeys, DK_MIDIInputNumber, DK_NumberOfStops, DK_NumberOfCouplers,
          DK_NumberOfTremulants, DK_Name, DK_Displayed, DK_StopN, DK_CouplerN, DK_TremulantN}},
        {DK_StopN,
         {DK_DispDrawstopRow, DK_DispDrawstopCol, DK_Name, DK_Displayed, DK_AmplitudeLevel,
          DK_NumberOfLogicalPipes, DK_NumberOfAccessiblePipes, DK_FirstAccessiblePipeLogicalPipeNumber,
          DK_FirstAccessiblePipeLogicalKeyNumber, DK_WindchestGroup, DK_PipeN, DK_LongRelDir}},
        {DK_CouplerN,
         {DK_DestinationManual, DK_DestinationKeyshift, DK_DispDrawstopRow, DK_DispDrawstopCol, DK_Name,
          DK_Displayed}},
        {DK_EnclosureN, {DK_AmpMinimumLevel, DK_MIDIInputNumber, DK_Name, DK_Displayed}},
        {DK_WindchestGroupN,
         {DK_Name, DK_NumberOfEnclosures, DK_NumberOfTremulants, DK_Panpot, DK_EnclosureN, DK_TremulantN}},
        {DK_TremulantN,
         {DK_Period, DK_StartRate, DK_StopRate, DK_AmpModDepth, DK_TuneModDepth, DK_DispDrawstopRow,
          DK_DispDrawstopCol, DK_Name, DK_Displayed}},
        {DK_LabelN, {DK_DispXpos, DK_DispYpos, DK_W, DK_Name, DK_Displayed}},
        {DK_GeneralN,
         {DK_RegStopN, DK_RegCouplerN, DK_RegTremulant, DK_DispButtonRow, DK_DispButtonCol, DK_Name,
          DK_Displayed}},
    };
    const std::vector<int> mainRows = {
        DK_ChurchName, DK_ChurchAddress, DK_OrganBuilder, DK_OrganComments, DK_DispScreenSizeHoriz,
        DK_DispScreenSizeVert, DK_NumberOfManuals, DK_HasPedals, DK_NumberOfEnclosures, DK_NumberOfTremulants,
        DK_NumberOfWindchestGroups, DK_NumberOfLabels, DK_NumberOfGenerals, DK_AmplitudeLevel,
        DK_DispControlLabelFont, DK_DispShortcutKeyLabelFont, DK_DispGroupLabelFont, DK_DispDrawstopCols,
        DK_DispDrawstopRows, DK_DispButtonCols, DK_NCollAdd, DK_NCollSub, DK_NLay, DK_CurrLay, DK_LayN};

    // Pattern rows (those whose text contains "%") are expanded for the numbers 0..200; the other
    // rows stand as one name each.
    auto allowed = [](const std::vector<int>& rows) {
        std::set<wxString> names;
        for (int row : rows) {
            const wxString text = DispKey(row);
            if (text.Contains("%"))
                for (int n = 0; n <= 200; ++n)
                    names.insert(DispKey(row, n).Upper());
            else
                names.insert(text.Upper());
        }
        return names;
    };

    for (int s = 0; s < ini.GetSectionCount(); ++s) {
        const wxString section = ini.GetSectionName(s);
        SCOPED_TRACE(section.ToStdString());
        std::set<wxString> names;
        if (section == Main()) {
            names = allowed(mainRows);
        } else if (section == "LoadSets") {
            names = allowed({DK_NSets, DK_Act, DK_LoadSetNameN, DK_DataN});
        } else {
            // The first kind and number whose section name matches sets the allowed names. The
            // names.empty() condition stops the search after that match.
            for (const Kind& kind : kinds)
                for (int n = 0; n <= 200 && names.empty(); ++n)
                    if (section == DispKey(kind.sectionRow, n))
                        names = allowed(kind.rows);
        }
        // ASSERT rather than EXPECT: an unknown section stops the test instead of checking its
        // keys against an empty set.
        ASSERT_FALSE(names.empty()) << "a section the format does not know";
        for (int k = 0; k < ini.GetKeyCountAt(s); ++k)
            EXPECT_TRUE(names.count(ini.GetKeyNameAt(s, k).Upper()))
                << ini.GetKeyNameAt(s, k).ToStdString();
    }
}

TEST_F(DemoOrgan, StopSectionsReadCleanlyAndFitTheirManuals)
{
    // Read once and passed to ReadDefinition, so stop sections are checked against the organ's
    // declared number of windchest groups.
    const int windchests = WindchestCount();
    // Collects stop section numbers from all divisions, so a section referenced by two manuals is
    // caught.
    std::set<int> stopSections;
    int pipes = 0;
    for (int m = 0; m <= ManualCount(); ++m) {
        const wxString manual = DispKey(DK_ManualN, m);
        SCOPED_TRACE(manual.ToStdString());
        // The range tops, 85 accessible and 192 logical keys, only bound the read; the equality
        // check that follows ties the two counts together.
        const int keys = Int(manual, DK_NumberOfAccessibleKeys, 0, 85);
        EXPECT_EQ(Int(manual, DK_NumberOfLogicalKeys, 1, 192), keys);
        EXPECT_EQ(Int(manual, DK_FirstAccessibleKeyMIDINoteNumber, 0, 127), 36);
        EXPECT_TRUE(values.ReadBoolean(manual, DispKey(DK_Displayed), true));
        const int stops = Int(manual, DK_NumberOfStops, 0, 90, false);
        EXPECT_EQ(stops, 3);
        for (int i = 1; i <= stops; ++i) {
            const int n = Entry(manual, DK_StopN, i, 999);
            EXPECT_TRUE(stopSections.insert(n).second) << "stop sections are numbered across the organ";
            const wxString section = DispKey(DK_StopN, n);
            OrgStopCommon stop;
            stop.ReadDefinition(values, section, windchests);
            EXPECT_EQ(stop.AmplitudeLevel, 14) << "set (a missing level would silence the stop), with headroom";
            EXPECT_EQ(stop.NumberOfLogicalPipes, keys);
            EXPECT_EQ(stop.NumberOfAccessiblePipes, keys);
            EXPECT_EQ(stop.FirstAccessiblePipeLogicalPipeNumber, 1);
            EXPECT_EQ(stop.FirstAccessiblePipeLogicalKeyNumber, 1);
            // Divisions 0, 1 and 2 map to windchest groups 1, 2 and 3, which matches the three
            // groups in the counted table.
            EXPECT_EQ(stop.WindchestGroup, m + 1) << "one windchest group per division";
            EXPECT_EQ(stop.StopVolume, 100);
            ASSERT_EQ(stop.Pipe.size(), static_cast<size_t>(keys));
            for (int p = 0; p < keys; ++p) {
                const wxString text = stop.Pipe[static_cast<size_t>(p)];
                if (text.StartsWith("REF:"))
                    continue; // a borrowed pipe, checked by the load tests
                // Written as a Windows sample set may write it ("\\", another
                // letter case): the program's own lookup finds the file.
                const std::string file =
                    OrganFilePath(text, wxString::FromUTF8(Folder())).ToStdString();
                EXPECT_TRUE(fs::is_regular_file(file)) << file;
                char note[16];
                // The file name carries the MIDI note. For example, p = 0 looks for "/036-" and p
                // = 29 for "/065-".
                std::snprintf(note, sizeof note, "/%03d-", 36 + p);
                EXPECT_NE(file.find(note), std::string::npos) << file;
                ++pipes;
            }
        }
    }
    // The Mixture's releases lie in files of their own.
    EXPECT_EQ(pipes + 56, result.sampleFiles);
    // 396 pipes that have a file of their own; borrowed REF: pipes are not counted.
    EXPECT_EQ(pipes, 2 * 30 + 6 * 56);
}

TEST_F(DemoOrgan, SamplesAreLoopedPipesAtTheirRanksPitch)
{
    for (int m = 0; m <= ManualCount(); ++m) {
        const wxString manual = DispKey(DK_ManualN, m);
        // Reads stop references in the same way as the stop test. That test also checks the
        // references.
        for (int i = 1; i <= Int(manual, DK_NumberOfStops, 0, 90, false); ++i) {
            const wxString section = DispKey(DK_StopN, Entry(manual, DK_StopN, i, 999));
            const std::string name = values.ReadString(section, DispKey(DK_Name), 9999, true).ToStdString();
            ASSERT_TRUE(footFactors.count(name)) << name;
            const int keys = Int(section, DK_NumberOfLogicalPipes, 0, 192);
            // The demo's variations: one stereo stop, one at 48000 Hz, one
            // with two loops per pipe.
            const uint16_t channels = name == "Octave 4'" ? 2 : 1;
            const uint32_t rate = name == "Flute 4'" ? 48000 : 44100;
            const size_t loops = name == "Octave 8'" ? 2 : 1;
            for (int p = 0; p < keys; ++p) {
                const wxString text = values.ReadString(section, DispKey(DK_PipeN, p + 1), 4096, true);
                if (text.StartsWith("REF:"))
                    continue;
                const std::string file =
                    OrganFilePath(text, wxString::FromUTF8(Folder())).ToStdString();
                SCOPED_TRACE(file);
                Sample s = ReadSample(file);
                ASSERT_EQ(s.tag, WavPcm);
                ASSERT_EQ(s.channels, channels);
                ASSERT_EQ(s.bits, 16);
                ASSERT_EQ(s.rate, rate);
                // Both channels of every frame must be equal. Keeping the first one lets the mono
                // checks below run unchanged.
                if (channels == 2) {
                    // The same sound in both channels; the checks below take the first.
                    std::vector<double> first;
                    for (size_t v = 0; v + 1 < s.values.size(); v += 2) {
                        ASSERT_EQ(s.values[v], s.values[v + 1]);
                        first.push_back(s.values[v]);
                    }
                    s.values = first;
                }
                EXPECT_EQ(s.unityNote, static_cast<uint32_t>(36 + p));
                ASSERT_EQ(s.loopStarts.size(), loops);
                // The two loops share their end, and the second one starts later, so it lies
                // inside the first.
                if (loops == 2) {
                    EXPECT_EQ(s.loopEnds[1], s.loopEnds[0]);
                    EXPECT_GT(s.loopStarts[1], s.loopStarts[0]);
                }
                const uint32_t start = s.loopStarts[0], end = s.loopEnds[0];
                ASSERT_LT(start, end);
                // The loop ends before the last frame and a release tail follows,
                // which the cue point marks.
                ASSERT_LT(end + 1, s.values.size());
                ASSERT_EQ(s.cues.size(), 1u);
                EXPECT_EQ(s.cues[0], end + 1);
                EXPECT_EQ(start % 2, 0u);
                // The frame after the loop end equals the loop start, so jumping from the end back
                // to the start continues the waveform without a step.
                EXPECT_EQ(s.values[end + 1], s.values[start]) << "seamless loop";
                EXPECT_EQ(s.values.front(), 0.0);
                EXPECT_EQ(s.values.back(), 0.0);

                // Pitch: the loop holds whole periods of the rank's frequency, and
                // all of its energy lies at the harmonics of that frequency.
                const double f = NoteFrequency(36 + p) * footFactors.at(name);
                const size_t loop = end - start + 1;
                // For example, a 4410-frame loop at 44100 Hz holding 220 Hz gives 22 periods. The
                // check below requires the count to be within half a cent of a whole number.
                const double periods = loop * f / static_cast<double>(rate);
                const double k = std::round(periods);
                ASSERT_GE(k, 1.0);
                EXPECT_LT(std::fabs(1200.0 * std::log2(periods / k)), 0.5);
                double total = 0.0;
                for (size_t n = 0; n < loop; ++n)
                    total += s.values[start + n] * s.values[start + n] / static_cast<double>(loop);
                double harmonic = 0.0, lowest = 0.0;
                // Takes up to 12 harmonics, and only those below half the loop length, where the
                // bins stay distinct.
                for (size_t h = 1; h <= 12 && h * static_cast<size_t>(k) < loop / 2; ++h) {
                    const double power = 2.0 * BinPower(s.values, start, loop, h * static_cast<size_t>(k));
                    harmonic += power;
                    // For the Mixture the second harmonic is the lowest one that must carry at
                    // least 5% of the power; for other stops it is the first.
                    if (h == (name == "Mixture III" ? 2u : 1u))
                        lowest = power;
                }
                // Nearly all energy must lie at whole multiples of k. Energy between harmonics
                // would mean a wrong pitch or noise.
                EXPECT_GT(harmonic, 0.999 * total);
                EXPECT_GT(lowest, 0.05 * total) << "the rank's lowest harmonic sounds";
            }
        }
    }
}

TEST_F(DemoOrgan, ControlsReferToWhatExists)
{
    const int manuals = ManualCount();
    const int columns = Int(Main(), DK_DispDrawstopCols, 2, 40);
    const int rows = Int(Main(), DK_DispDrawstopRows, 1, 20);
    const int buttonColumns = Int(Main(), DK_DispButtonCols, 1, 32, false);
    const int enclosures = Int(Main(), DK_NumberOfEnclosures, 0, 6, false);
    const int tremulants = Int(Main(), DK_NumberOfTremulants, 0, 10, false);
    std::set<std::pair<int, int>> cells;
    // Each drawstop must have a cell of its own within the declared rows and columns, be displayed
    // and have a name.
    auto drawstopCell = [&](const wxString& section) {
        const int row = Int(section, DK_DispDrawstopRow, 1, rows);
        const int column = Int(section, DK_DispDrawstopCol, 1, columns);
        EXPECT_TRUE(cells.insert({row, column}).second) << section.ToStdString() << " shares its cell";
        EXPECT_TRUE(values.ReadBoolean(section, DispKey(DK_Displayed), true)) << section.ToStdString();
        EXPECT_FALSE(values.ReadString(section, DispKey(DK_Name), 9999, true).empty());
    };

    std::vector<int> stopCounts, couplerCounts;
    for (int m = 0; m <= manuals; ++m) {
        const wxString manual = DispKey(DK_ManualN, m);
        stopCounts.push_back(Int(manual, DK_NumberOfStops, 0, 90, false));
        couplerCounts.push_back(Int(manual, DK_NumberOfCouplers, 0, 16, false));
        for (int i = 1; i <= stopCounts.back(); ++i)
            drawstopCell(DispKey(DK_StopN, Entry(manual, DK_StopN, i, 999)));
        for (int i = 1; i <= couplerCounts.back(); ++i) {
            const wxString coupler =
                DispKey(DK_CouplerN, values.ReadInteger(manual, DispKey(DK_CouplerN, i), 1, 90, true));
            // A coupler must lead to another division, never back to its own.
            EXPECT_NE(Int(coupler, DK_DestinationManual, 0, manuals), m);
            EXPECT_EQ(Int(coupler, DK_DestinationKeyshift, -24, 24), 0);
            drawstopCell(coupler);
        }
        const int manualTremulants = Int(manual, DK_NumberOfTremulants, 0, 10, false);
        // Only range-checked: a manual's tremulant references must name existing tremulants, and
        // TearDown catches any report.
        for (int i = 1; i <= manualTremulants; ++i)
            values.ReadInteger(manual, DispKey(DK_TremulantN, i), 1, tremulants, true);
    }
    for (int t = 1; t <= tremulants; ++t) {
        const wxString section = DispKey(DK_TremulantN, t);
        EXPECT_GE(Int(section, DK_Period, 150, 500), 150);
        Int(section, DK_StartRate, 1, 100);
        Int(section, DK_StopRate, 1, 100);
        Int(section, DK_AmpModDepth, 1, 100);
        drawstopCell(section);
    }
    // The 13 cells are 9 stops (3 in each of 3 divisions), 3 couplers and 1 tremulant.
    EXPECT_EQ(cells.size(), 13u) << "9 stops, 3 couplers and the tremulant";

    for (int e = 1; e <= enclosures; ++e) {
        Int(DispKey(DK_EnclosureN, e), DK_AmpMinimumLevel, 0, 100);
        Int(DispKey(DK_EnclosureN, e), DK_MIDIInputNumber, 1, 6);
    }
    for (int w = 1; w <= WindchestCount(); ++w) {
        const wxString section = DispKey(DK_WindchestGroupN, w);
        for (int i = 1; i <= Int(section, DK_NumberOfEnclosures, 0, 6, false); ++i)
            values.ReadInteger(section, DispKey(DK_EnclosureN, i), 1, enclosures, true);
        for (int i = 1; i <= Int(section, DK_NumberOfTremulants, 0, 6, false); ++i)
            values.ReadInteger(section, DispKey(DK_TremulantN, i), 1, tremulants, true);
    }
    for (int l = 1; l <= Int(Main(), DK_NumberOfLabels, 0, 64, false); ++l) {
        const wxString section = DispKey(DK_LabelN, l);
        // Labels must lie within the screen size checked in the first test, less 78 horizontally
        // and 22 vertically.
        Int(section, DK_DispXpos, 1, 1007 - 78);
        Int(section, DK_DispYpos, 1, 663 - 22);
        EXPECT_TRUE(values.ReadBoolean(section, DispKey(DK_Displayed), true));
    }

    // Generals: every mask bit names a stop or coupler of its division.
    std::set<std::pair<int, int>> buttons;
    for (int g = 1; g <= Int(Main(), DK_NumberOfGenerals, 0, 65, false); ++g) {
        const wxString section = DispKey(DK_GeneralN, g);
        const int row = Int(section, DK_DispButtonRow, 0, 99);
        const int column = Int(section, DK_DispButtonCol, 1, buttonColumns);
        EXPECT_TRUE(buttons.insert({row, column}).second);
        // A button row at most equal to the manual count.
        EXPECT_LE(row, manuals);
        for (int d = 0; d <= manuals; ++d) {
            const struct {
                int row;
                size_t digits;
                int count;
            } masks[] = {{DK_RegStopN, 16, stopCounts[d]}, {DK_RegCouplerN, 10, couplerCounts[d]}};
            for (const auto& mask : masks) {
                const wxString text = values.ReadString(section, DispKey(mask.row, d), 9999, false);
                if (text.empty())
                    continue;
                EXPECT_EQ(text.length(), mask.digits);
                unsigned long long bits = 0;
                ASSERT_TRUE(text.ToULongLong(&bits, 16)) << text.ToStdString();
                EXPECT_NE(bits, 0u);
                // No bit may lie at or above the division's count. With 3 stops, 0x7 is the
                // largest mask allowed.
                EXPECT_EQ(bits >> mask.count, 0u) << section.ToStdString() << " " << text.ToStdString();
            }
        }
        const wxString trem = values.ReadString(section, DispKey(DK_RegTremulant), 9999, false);
        if (!trem.empty()) {
            unsigned long long bits = 0;
            ASSERT_TRUE(trem.ToULongLong(&bits, 16));
            EXPECT_EQ(trem.length(), 3u);
            // Three hex digits, and no bit beyond the organ's tremulant count.
            EXPECT_EQ(bits >> tremulants, 0u);
        }
    }
}

TEST_F(DemoOrgan, IsSmallAndTheSameOnEveryRun)
{
    EXPECT_LT(result.bytes, 6u * 1024 * 1024);
    TempDir again;
    // A second write into another folder must give the same byte total and, below, byte-identical
    // files.
    const DemoOrganResult second = WriteDemoOrgan(again.File("demo"));
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.bytes, result.bytes);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), Folder());
        ASSERT_TRUE(TempDir::Read(entry.path().string()) ==
                    TempDir::Read((fs::path(again.File("demo")) / relative).string()))
            << relative;
        ++files;
    }
    // The sample files plus the one disposition file.
    EXPECT_EQ(files, result.sampleFiles + 1);
}

TEST_F(DemoOrgan, ReportsAFolderThatCannotBeMade)
{
    TempDir scratch;
    // A regular file stands where the output folder would have to be created, so making the folder
    // must fail.
    scratch.Write("file", "not a folder");
    const DemoOrganResult failed = WriteDemoOrgan(scratch.File("file/demo"));
    EXPECT_FALSE(failed.ok);
    // The error must name the path that could not be made.
    EXPECT_NE(failed.error.find("file/demo"), std::string::npos) << failed.error;
}
