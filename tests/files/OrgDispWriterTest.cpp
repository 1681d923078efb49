#include "files/DefinitionTestSupport.h"

#include "app/OrgFrameSeam.h"
#include "combination/OrgRegSet.h"
#include "files/OrgDispWriter.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"

#include "DemoOrgan.h"

#include <wx/app.h>
#include <wx/filefn.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace definition_test;

// Records the errors the writer shows.
class ErrorFrame : public OrgFrameSeam {
public:
    ErrorFrame() { SetOrgFrameSeam(this); }
    ~ErrorFrame() override { SetOrgFrameSeam(nullptr); }
    void SetModified(bool, bool) override {}
    void CreateEnclosureMeters() override {}
    void PostError(const wxString& text) override { errors.push_back(text); }
    std::vector<wxString> errors;
};

// A short-form organ with one of everything the parser builds, a second
// layout and a console 800 pixels high (not a height preset).
std::vector<Section> FullOrgan()
{
    const Keys manual = {
        {"LogKey", "56"}, {"Key0", "1"}, {"Note0", "36"}, {"AccKey", "56"}, {"MidiIn", "1"}};
    auto with = [](Keys keys, const Keys& more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    const Keys button = {{"BRow", "1"}, {"BCol", "1"}, {"BRow1", "1"}, {"BCol1", "1"}};
    const Keys drawstop = {{"DSRow", "1"}, {"DSCol", "1"}, {"DSRow1", "1"}, {"DSCol1", "1"}};
    return {
        {"Main",
         {{"ChurchName", "St. Test"},
          {"ChurchAdr", "Street 1"},
          {"OrgBld", "Builder"},
          {"OrgBldDate", "1900"},
          {"Comments", "Comment"},
          {"RecDet", "Recorded"},
          {"W", "MEDIUM"},
          {"H", "800"},
          {"NMan", "2"},
          {"Ped", "Y"},
          {"NEnc", "1"},
          {"NTrm", "1"},
          {"NWnd", "2"},
          {"NPis", "1"},
          {"NLbl", "1"},
          {"NGen", "2"},
          {"NFix", "1"},
          {"NDivCpl", "1"},
          {"Amp", "90"},
          {"DivInter", "Y"},
          {"GenDivCpl", "Y"},
          {"CtrlFont", "Sans"},
          {"KbdFont", "Mono"},
          {"LblFont", "Serif"},
          {"NoDS32", "Y"},
          {"DSCols", "6"},
          {"DSRows", "3"},
          {"DSXCols", "2"},
          {"BtnCols", "4"},
          {"StopBg", "3"},
          {"DSColOfs", "Y"},
          {"SmallDS", "Y"},
          {"DSCols1", "8"},
          {"StopBg1", "5"},
          {"PedXRow1", "Y"},
          {"HasGC", "Y"},
          {"HasGM", "Y"},
          {"HasLocker", "Y"},
          {"HideRel", "Y"},
          {"VolAdj", "150"},
          {"TuneSys", "3"},
          {"PanelMode", "1"},
          {"WndMax", "Y"},
          {"MainWndX", "10"},
          {"MainWndY", "20"},
          {"RWndY", "-5"},
          {"HideEnc", "Y"},
          {"NoIMB", "Y"},
          {"NCollAdd", "1"},
          {"NCollSub", "1"},
          {"NLay", "2"},
          {"CurrLay", "1"},
          {"Lay1", "Console"},
          {"Lay2", "Wide"},
          {"DiscCpl", "3"}}},
        {"Man0", with(manual, {{"NStp", "1"}, {"Stp1", "1"}, {"Name", "Pedal"}})},
        {"Stp1", with(drawstop, {{"NLogPipe", "2"},
                                 {"APipe0", "1"},
                                 {"AKey0", "1"},
                                 {"NAccPipe", "2"},
                                 {"Wnd", "1"},
                                 {"Pipe1", "p/a.wav"},
                                 {"Pipe2", "p/b.wav"},
                                 {"Name", "Subbass"},
                                 {"Show", "Y"}})},
        {"Man1", with(manual, {{"NStp", "1"}, {"Stp1", "2"}, {"NCpl", "1"}, {"Cpl1", "1"}})},
        {"Stp2", with(drawstop, {{"NLogPipe", "1"},
                                 {"APipe0", "1"},
                                 {"AKey0", "1"},
                                 {"NAccPipe", "1"},
                                 {"Wnd", "2"},
                                 {"Pipe1", "g/a.wav"},
                                 {"Name", "Principal"}})},
        {"Cpl1", with(drawstop, {{"DMan", "0"}, {"Shift", "0"}, {"Name", "I+P"}})},
        {"Man2", with(manual, {{"NTrm", "1"}, {"Trm1", "1"}})},
        {"Enc1", {{"AmpMin", "30"}, {"MidiIn", "1"}, {"Name", "Swell"}}},
        {"Wnd1", {{"Name", "Pedal chest"}}},
        {"Wnd2", {{"Name", "Chest"}, {"NEnc", "1"}, {"Enc1", "1"}, {"NTrm", "1"}, {"Trm1", "1"}}},
        {"Trm1", with(drawstop, {{"Period", "200"},
                                 {"Start", "3"},
                                 {"Stop", "3"},
                                 {"Amp", "10"},
                                 {"Name", "Tremulant"}})},
        {"Pis1", with(button, {{"Type", "STOP"}, {"Man", "1"}, {"Obj", "1"}, {"Name", "Rev"}})},
        {"Lbl1", {{"Name", "Label"}, {"X", "10"}, {"Y", "20"}}},
        {"Gen1", with(button, {{"Stp1", "1"}, {"Name", "G1"}})},
        {"Gen2", with(button, {{"Name", "G2"}})},
        {"Gen100", {{"Stp0", "1"}}},
        {"GenGC", with(button, {{"Name", "GC"}})},
        {"GenGM", with(button, {{"Name", "GM"}})},
        {"Fix1", with(button, {{"Stp1", "1"}, {"Name", "F1"}})},
        {"DivCpl1",
         with(drawstop,
              {{"BiDir", "Y"}, {"NMan", "2"}, {"Man1", "1"}, {"Man2", "2"}, {"Name", "DC"}})},
        {"Locker", with(drawstop, {{"Name", "Lock"}})},
        {"CplBASS", {{"Midi1", "40"}, {"MidiType", "1"}}},
        {"Cpl3",
         with(drawstop, {{"SMan", "1"}, {"DMan", "2"}, {"Shift", "0"}, {"Name", "Discant"}})},
        {"Sost", with(drawstop, {{"Man", "1"}, {"Name", "Sostenuto"}})},
        {"CrInhib", with(drawstop, {{"Name", "Inhibit"}})},
        {"CollAdd1", with(drawstop, {{"Stp1", "1"}, {"Name", "Add"}})},
        {"CollSub1", with(drawstop, {{"Stp1", "1"}, {"Name", "Sub"}})},
    };
}

// The same kind of organ in the long vocabulary of .organ files.
std::vector<Section> LongFormOrgan()
{
    const Keys manual = {{"NumberOfLogicalKeys", "56"},
                         {"FirstAccessibleKeyLogicalKeyNumber", "1"},
                         {"FirstAccessibleKeyMIDINoteNumber", "36"},
                         {"NumberOfAccessibleKeys", "56"},
                         {"MIDIInputNumber", "1"}};
    Keys great = manual;
    great.insert(great.end(), {{"NumberOfStops", "1"},
                               {"Stop001", "1"},
                               {"NumberOfCouplers", "1"},
                               {"Coupler001", "1"},
                               {"NumberOfTremulants", "1"},
                               {"Tremulant001", "1"}});
    return {
        {"Organ",
         {{"ChurchName", "Long Church"},
          {"ChurchAddress", "Long Street"},
          {"DispScreenSizeHoriz", "MEDIUM"},
          {"DispScreenSizeVert", "800"},
          {"NumberOfManuals", "1"},
          {"HasPedals", "Y"},
          {"NumberOfEnclosures", "1"},
          {"NumberOfTremulants", "1"},
          {"NumberOfWindchestGroups", "1"},
          {"NumberOfGenerals", "1"},
          {"AmplitudeLevel", "80"},
          {"DispControlLabelFont", "Sans"},
          {"DispShortcutKeyLabelFont", "Sans"},
          {"DispGroupLabelFont", "Serif"},
          {"DispDrawstopCols", "4"},
          {"DispDrawstopRows", "2"},
          {"DispButtonCols", "6"},
          {"HasGeneralClear", "Y"},
          {"NLay", "1"}}},
        {"Manual000", manual},
        {"Manual001", great},
        {"Stop001",
         {{"NumberOfLogicalPipes", "2"},
          {"FirstAccessiblePipeLogicalPipeNumber", "1"},
          {"FirstAccessiblePipeLogicalKeyNumber", "1"},
          {"NumberOfAccessiblePipes", "2"},
          {"WindchestGroup", "1"},
          {"Pipe001", "a.wav"},
          {"Pipe002", "b.wav"},
          {"Name", "Principal"},
          {"Displayed", "Y"},
          {"DispDrawstopRow", "1"},
          {"DispDrawstopCol", "1"}}},
        {"Coupler001",
         {{"DestinationManual", "0"},
          {"DestinationKeyshift", "0"},
          {"Name", "I+P"},
          {"DispDrawstopRow", "2"},
          {"DispDrawstopCol", "1"}}},
        {"Enclosure001", {{"AmpMinimumLevel", "30"}, {"MIDIInputNumber", "1"}, {"Name", "Swell"}}},
        {"WindchestGroup001",
         {{"Name", "Chest"},
          {"NumberOfEnclosures", "1"},
          {"Enclosure001", "1"},
          {"NumberOfTremulants", "1"},
          {"Tremulant001", "1"}}},
        {"Tremulant001",
         {{"Period", "200"},
          {"StartRate", "3"},
          {"StopRate", "3"},
          {"AmpModDepth", "10"},
          {"Name", "Tremulant"},
          {"DispDrawstopRow", "3"},
          {"DispDrawstopCol", "1"}}},
        {"General001", {{"DispButtonRow", "1"}, {"DispButtonCol", "1"}, {"Name", "G1"}}},
        {"General000", {{"DispButtonRow", "1"}, {"DispButtonCol", "2"}, {"Name", "GC"}}},
    };
}

class DispWriterTest : public ParserFixture {
protected:
    void SetUp() override { config.SetSetzerType(1); }

    // Saves the parsed organ to `target` and waits for the writer, then lets
    // the GUI thread's share of the save run.
    void Save(const std::string& target)
    {
        SaveDispThread::Start(*organ, wxString::FromUTF8(target));
        SaveDispThread::Join();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_FALSE(organ->Saving);
    }

    // Parses `path`, expecting no question and no error.
    void ParseClean(const std::string& path)
    {
        TestPrompt().asked.clear();
        EXPECT_EQ(ParsePath(path), "");
        for (const AskedQuestion& q : TestPrompt().asked)
            ADD_FAILURE() << q.message;
    }

    // The file at `path` as read back.
    std::unique_ptr<OrgIniFile> Written(const std::string& path)
    {
        auto written = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(written->Load(wxString::FromUTF8(path)));
        return written;
    }
};

TEST_F(DispWriterTest, BackupKeepsThePreviousFile)
{
    const struct {
        const char* name;
        int modeBefore; // 0: read in the long form
        const char* backup;
        const char* noBackup;
    } cases[] = {
        {"Organ.disp", 0, "Organ.DISPoldver", "Organ.BAK"},
        {"Organ.disp", 1, "Organ.BAK", "Organ.DISPoldver"},
        {"Organ.DISP", 0, "Organ.DISPoldver", "Organ.BAK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.modeBefore));
        TempDir folder;
        ASSERT_EQ(ParsePath(dir.Write("Source.disp", IniText(SmallOrgan()))), "");
        const std::string target = folder.Write(c.name, "old");
        folder.Write("Organ.DISPoldver", "older");
        if (c.modeBefore == 1)
            std::filesystem::remove(folder.File("Organ.DISPoldver"));
        DispKeyMode = c.modeBefore;
        Save(target);
        EXPECT_EQ(TempDir::Read(folder.File(c.backup)), "old");
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder.File(c.noBackup))));
        EXPECT_EQ(TempDir::Read(target).rfind("[Main]\r\n", 0), 0u);
        EXPECT_EQ(DispKeyMode, 1);
        // Nothing but the target and its backup is left beside it.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 2);
    }
}

TEST_F(DispWriterTest, FailedSaveKeepsTheOldTargetAndReportsThePath)
{
    ErrorFrame frame;
    RecordingToolbar toolbar;
    ASSERT_EQ(Parse(SmallOrgan()), "");

    // A folder where the file should be: the new file cannot take its place.
    const std::string target = dir.File("Blocked.disp");
    std::filesystem::create_directories(target + "/inside");
    Save(target);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    ASSERT_EQ(frame.errors.size(), 1u);
    EXPECT_TRUE(frame.errors[0].Contains(wxString::FromUTF8(target)));
    EXPECT_EQ(toolbar.texts.back(), "");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.path().filename().string().rfind("Blocked.disp", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1); // no temporary file left

    // A folder that does not exist.
    Save(dir.File("missing/Organ.disp"));
    ASSERT_EQ(frame.errors.size(), 2u);
    EXPECT_TRUE(frame.errors[1].Contains("missing"));
}

TEST_F(DispWriterTest, EqualLayoutsWriteOnlyTheirNames)
{
    ASSERT_EQ(Parse(SmallOrgan({{"NLay", "3"},
                                {"Lay1", "A"},
                                {"Lay2", "B"},
                                {"Lay3", "C"},
                                {"DSXCols", "2"},
                                {"DSColOfs", "Y"}})),
              "");
    const std::string target = dir.File("Out.disp");
    Save(target);
    const auto written = Written(target);
    const int32_t main = written->FindSection("Main");
    ASSERT_GE(main, 0);
    for (int32_t k = 0; k < written->GetKeyCountAt(main); ++k) {
        const wxString key = written->GetKeyNameAt(main, k);
        if (key.StartsWith("Lay"))
            continue;
        EXPECT_FALSE(key.Last() == '1' || key.Last() == '2') << key;
    }
    EXPECT_EQ(written->GetValue("Main", "Lay1"), "A");
    EXPECT_EQ(written->GetValue("Main", "Lay2"), "B");
    EXPECT_EQ(written->GetValue("Main", "Lay3"), "C");
    EXPECT_EQ(written->GetValue("Main", "DSXCols"), "2");
}

TEST_F(DispWriterTest, BuiltInBassCouplerWritesOnlyItsSection)
{
    ASSERT_EQ(Parse(SmallOrgan()), "");
    const std::string target = dir.File("Out.disp");
    Save(target);
    const auto written = Written(target);
    EXPECT_FALSE(written->HasKey("Main", "BassCpl"));
    EXPECT_FALSE(written->HasKey("Main", "DiscCpl"));
    EXPECT_TRUE(written->HasSection("CplBASS"));
    EXPECT_TRUE(written->HasSection("CplDISC"));
}

TEST_F(DispWriterTest, EmptyFontsAreWrittenAndReadBackWithoutAQuestion)
{
    ASSERT_EQ(Parse(SmallOrgan({{"CtrlFont", ""}, {"KbdFont", ""}})), "");
    EXPECT_TRUE(TestPrompt().asked.empty());
    const std::string target = dir.File("Out.disp");
    Save(target);
    const auto written = Written(target);
    EXPECT_TRUE(written->HasKey("Main", "CtrlFont"));
    EXPECT_TRUE(written->HasKey("Main", "KbdFont"));
    ParseClean(target);
    EXPECT_EQ(organ->DispControlLabelFont, "");
    EXPECT_EQ(organ->DispGroupLabelFont, "Serif");
}

TEST_F(DispWriterTest, SetzerGeneralsAndProgress)
{
    config.SetSetzerType(0);
    RecordingToolbar toolbar;
    // Ten generals without sections of their own: their questions are ignored.
    TestPrompt().Answer({wxYES});
    ASSERT_EQ(Parse(SmallOrgan({{"NGen", "10"}})), "");
    ASSERT_EQ(organ->SetzerGenerals.size(), 502u);
    // An empty registration writes no keys, hence no section.
    for (auto& general : organ->SetzerGenerals)
        general->stopMasks[1] = 1;
    const std::string target = dir.File("Out.disp");
    Save(target);

    const auto written = Written(target);
    for (int n = 1; n <= 601; ++n) {
        if (n <= 10 || n >= 100) {
            EXPECT_TRUE(written->HasSection(wxString::Format("Gen%d", n))) << n;
        }
    }
    EXPECT_FALSE(written->HasSection("Gen602"));
    EXPECT_FALSE(written->HasSection("Gen99"));

    EXPECT_EQ(toolbar.texts, (std::vector<wxString>{"Saving...", ""}));
    // The flag is up from the start of the save, while the definition is
    // built, and down once the thread has ended.
    EXPECT_EQ(toolbar.savingAtStatus, (std::vector<bool>{true, false}));
    EXPECT_EQ(std::count(toolbar.savingAtProgress.begin(), toolbar.savingAtProgress.end(), false),
              0);
    ASSERT_FALSE(toolbar.progress.empty());
    EXPECT_EQ(toolbar.progress.front(), 0);
    EXPECT_EQ(toolbar.progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(toolbar.progress.begin(), toolbar.progress.end()));
    std::vector<int> setzerSteps;
    for (int p : toolbar.progress)
        if (p > 60 && p < 80)
            setzerSteps.push_back(p);
    EXPECT_EQ(setzerSteps.size(), 502u);
    EXPECT_EQ(setzerSteps.front(), 70);
    EXPECT_EQ(setzerSteps.back(), 74);
}

TEST_F(DispWriterTest, SectionsStandInTheirOrder)
{
    ASSERT_EQ(Parse(FullOrgan()), "");
    EXPECT_TRUE(TestPrompt().asked.empty());
    const std::string target = dir.File("Out.disp");
    Save(target);
    const auto written = Written(target);
    const char* const order[] = {
        "Main",  "Man0",  "Stp1",   "Man1",    "Stp2", "Cpl1", "Man2",    "Enc1",     "Wnd1",
        "Wnd2",  "Trm1",  "Pis1",   "Lbl1",    "Gen1", "Gen2", "Gen100",  "Fix1",     "DivCpl1",
        "GenGC", "GenGM", "Locker", "CplBASS", "Cpl3", "Sost", "CrInhib", "CollAdd1", "CollSub1"};
    int32_t previous = -1;
    for (const char* name : order) {
        const int32_t at = written->FindSection(name);
        EXPECT_GT(at, previous) << name;
        previous = at;
    }
    EXPECT_EQ(written->GetSectionCount(), previous + 1);
    EXPECT_EQ(written->GetValue("Main", "DiscCpl"), "3");
    EXPECT_EQ(written->GetValue("Cpl3", "SMan"), "1");
    EXPECT_EQ(written->GetValue("Main", "H"), "#800");
}

void ExpectSameOrgan(const OrgFile& a, const OrgFile& b)
{
    EXPECT_EQ(a.ChurchName, b.ChurchName);
    EXPECT_EQ(a.ChurchAddress, b.ChurchAddress);
    EXPECT_EQ(a.OrganBuilder, b.OrganBuilder);
    EXPECT_EQ(a.OrganBuildDate, b.OrganBuildDate);
    EXPECT_EQ(a.OrganComments, b.OrganComments);
    EXPECT_EQ(a.RecordingDetails, b.RecordingDetails);
    EXPECT_EQ(a.DispControlLabelFont, b.DispControlLabelFont);
    EXPECT_EQ(a.DispShortcutKeyLabelFont, b.DispShortcutKeyLabelFont);
    EXPECT_EQ(a.DispGroupLabelFont, b.DispGroupLabelFont);
    const int16_t numbersA[] = {a.DispScreenSizeHoriz,
                                a.DispScreenSizeVert,
                                a.FirstManual,
                                a.LastManual,
                                a.NumberOfEnclosures,
                                a.NumberOfTremulants,
                                a.NumberOfWindchestGroups,
                                a.NumberOfReversiblePistons,
                                a.NumberOfLabels,
                                a.NumberOfGenerals,
                                a.SetzerGeneralCount,
                                a.NumberOfFixGenerals,
                                a.NumberOfDivisionalCouplers,
                                a.StopTotal,
                                a.AmplitudeLevel,
                                a.SetzerOffset,
                                a.NLay,
                                a.CurrLay,
                                a.NCollAdd,
                                a.NCollSub,
                                a.MainWndX,
                                a.MainWndY,
                                a.LeftWndX,
                                a.LeftWndY,
                                a.CenterWndX,
                                a.CenterWndY,
                                a.RightWndX,
                                a.RightWndY};
    const int16_t numbersB[] = {b.DispScreenSizeHoriz,
                                b.DispScreenSizeVert,
                                b.FirstManual,
                                b.LastManual,
                                b.NumberOfEnclosures,
                                b.NumberOfTremulants,
                                b.NumberOfWindchestGroups,
                                b.NumberOfReversiblePistons,
                                b.NumberOfLabels,
                                b.NumberOfGenerals,
                                b.SetzerGeneralCount,
                                b.NumberOfFixGenerals,
                                b.NumberOfDivisionalCouplers,
                                b.StopTotal,
                                b.AmplitudeLevel,
                                b.SetzerOffset,
                                b.NLay,
                                b.CurrLay,
                                b.NCollAdd,
                                b.NCollSub,
                                b.MainWndX,
                                b.MainWndY,
                                b.LeftWndX,
                                b.LeftWndY,
                                b.CenterWndX,
                                b.CenterWndY,
                                b.RightWndX,
                                b.RightWndY};
    for (size_t i = 0; i < sizeof numbersA / sizeof numbersA[0]; ++i)
        EXPECT_EQ(numbersA[i], numbersB[i]) << "number " << i;
    EXPECT_EQ(a.VolumeAdjust, b.VolumeAdjust);
    EXPECT_EQ(a.TuneSystem, b.TuneSystem);
    EXPECT_EQ(a.PanelMode, b.PanelMode);
    const bool flagsA[] = {a.HasLocker,
                           a.WndMaximized,
                           a.HideEnclosure,
                           a.HideManuals,
                           a.SkinLock,
                           a.DivisionalsStoreIntermanualCouplers,
                           a.DivisionalsStoreIntramanualCouplers,
                           a.DivisionalsStoreTremulants,
                           a.GeneralsStoreDivisionalCouplers,
                           a.CombinationsStoreNonDisplayedDrawstops,
                           a.HasGeneralClear,
                           a.HasGeneralMain,
                           a.HideRelease,
                           a.NoCPanel,
                           a.NoIMB,
                           a.NoDS32};
    const bool flagsB[] = {b.HasLocker,
                           b.WndMaximized,
                           b.HideEnclosure,
                           b.HideManuals,
                           b.SkinLock,
                           b.DivisionalsStoreIntermanualCouplers,
                           b.DivisionalsStoreIntramanualCouplers,
                           b.DivisionalsStoreTremulants,
                           b.GeneralsStoreDivisionalCouplers,
                           b.CombinationsStoreNonDisplayedDrawstops,
                           b.HasGeneralClear,
                           b.HasGeneralMain,
                           b.HideRelease,
                           b.NoCPanel,
                           b.NoIMB,
                           b.NoDS32};
    for (size_t i = 0; i < sizeof flagsA / sizeof flagsA[0]; ++i)
        EXPECT_EQ(flagsA[i], flagsB[i]) << "flag " << i;
    EXPECT_EQ(a.LayoutNames, b.LayoutNames);
    for (int i = 0; i < OrgFile::LayoutValueCount; ++i)
        EXPECT_EQ(a.LayoutValues[i], b.LayoutValues[i]) << "layout value " << i;
    for (int i = 0; i < OrgFile::LayoutFlagCount; ++i)
        EXPECT_EQ(a.LayoutFlags[i], b.LayoutFlags[i]) << "layout flag " << i;
    EXPECT_EQ(a.DispDrawstopCols, b.DispDrawstopCols);
    EXPECT_EQ(a.DispDrawstopBackgroundImageNum, b.DispDrawstopBackgroundImageNum);
    EXPECT_EQ(a.DispExtraPedalButtonRow, b.DispExtraPedalButtonRow);
    for (int m = 0; m < 7; ++m) {
        EXPECT_EQ(a.Manuals[m].stops.size(), b.Manuals[m].stops.size()) << m;
        EXPECT_EQ(a.Manuals[m].couplers.size(), b.Manuals[m].couplers.size()) << m;
    }
    EXPECT_EQ(a.Windchests.size(), b.Windchests.size());
    EXPECT_EQ(a.CollAdd.size(), b.CollAdd.size());
    EXPECT_EQ(a.CollSub.size(), b.CollSub.size());
    EXPECT_EQ(a.Pistons.size(), b.Pistons.size());
    EXPECT_EQ(a.FixGenerals.size(), b.FixGenerals.size());
    EXPECT_EQ(a.Sostenuto != nullptr, b.Sostenuto != nullptr);
    EXPECT_EQ(a.CrescendoInhibitor != nullptr, b.CrescendoInhibitor != nullptr);
    for (auto coupler : {&OrgFile::BassCoupler, &OrgFile::DiscantCoupler}) {
        const OrgCoupler& x = *(a.*coupler);
        const OrgCoupler& y = *(b.*coupler);
        EXPECT_EQ(x.number, y.number);
        EXPECT_EQ(x.manualIndex, y.manualIndex);
        EXPECT_EQ(x.destinationManual, y.destinationManual);
        EXPECT_EQ(x.keyShift, y.keyShift);
        EXPECT_EQ(x.couplerFlags, y.couplerFlags);
        EXPECT_EQ(x.midiKey, y.midiKey);
        EXPECT_EQ(x.name, y.name);
    }
}

// Parse, save, parse, save: the second file equals the first, and the second
// model the first.
class RoundTrip : public DispWriterTest {
protected:
    void Check(const std::string& source)
    {
        const std::string once = dir.File("Once.disp");
        const std::string twice = dir.File("Twice.disp");
        ParseClean(source);
        Save(once);
        const std::unique_ptr<OrgFile> first = std::move(organ);
        ParseClean(once);
        ExpectSameOrgan(*first, *organ);
        Save(twice);
        EXPECT_EQ(TempDir::Read(once), TempDir::Read(twice));
    }
};

TEST_F(RoundTrip, ShortFormOrgan)
{
    Check(dir.Write("Full.disp", IniText(FullOrgan())));
    EXPECT_EQ(organ->DispScreenSizeVert, 800);
    EXPECT_EQ(organ->ChurchName, "St. Test");
    EXPECT_EQ(organ->CurrLay, 1);
    EXPECT_EQ(organ->LayoutNames, (std::vector<wxString>{"Console", "Wide"}));
    EXPECT_EQ(organ->LayoutValues[OrgFile::LV_DrawstopCols], (std::vector<int16_t>{6, 8}));
    EXPECT_EQ(organ->DispDrawstopBackgroundImageNum, 5);
    EXPECT_EQ(organ->VolumeAdjust, 150);
    EXPECT_EQ(organ->RightWndY, -5);
    EXPECT_EQ(organ->DiscantCoupler->number, 3);
    EXPECT_EQ(organ->BassCoupler->midiKey, 40);
}

TEST_F(RoundTrip, LongFormOrgan)
{
    Check(dir.Write("Long.organ", IniText(LongFormOrgan())));
    EXPECT_EQ(organ->DispScreenSizeVert, 800);
    EXPECT_EQ(organ->ChurchName, "Long Church");
    EXPECT_EQ(organ->AmplitudeLevel, 80);
    EXPECT_EQ(organ->DispButtonCols, 6);
    EXPECT_TRUE(organ->HasGeneralClear);
    EXPECT_EQ(organ->Manuals[1].stops.size(), 1u);
}

TEST_F(RoundTrip, DemoOrgan)
{
    const testdata::DemoOrganResult demo = testdata::WriteDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    Check(demo.dispPath);
    EXPECT_EQ(organ->ChurchName, "Pelmora Demo Organ");
    EXPECT_EQ(organ->Generals.size(), 4u);
}

} // namespace
