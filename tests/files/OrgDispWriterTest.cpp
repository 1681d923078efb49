/*
 * Saves parsed organs through SaveDispThread and checks the files that result. Save starts the
 * writer, joins it, and then runs pending events so the GUI side of the save finishes; Written
 * reads a result back as an OrgIniFile. The tests cover backup naming by DispKeyMode, errors that
 * name the path, saving through links, keeping permissions, backup names that lead to FIFOs or
 * devices, removal of temporaries left by ended processes, which keys and sections are written and
 * in what order, and toolbar progress. RoundTrip then checks that parse, save, parse, save gives
 * identical files and equal models.
 */
#include "files/DefinitionTestSupport.h"
#include "files/FixtureOrgans.h"
#include "files/RegistrationMasks.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgRegSet.h"
#include "files/OrgDispWriter.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"

#include "DemoOrgan.h"
#include "support/DemoOrganCopy.h"
#include "support/EndsSoon.h"
#include "support/RecordingFrameLink.h"

#include <wx/app.h>
#include <wx/filefn.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace definition_test;

class DispWriterTest : public ParserFixture {
protected:
    // Setzer type 1 is set for every test here unless the test sets another one itself.
    void SetUp() override { config.SetSetzerType(1); }

    // Saves the parsed organ to `target` and waits for the writer, then lets
    // the GUI thread's share of the save run.
    void Save(const std::string& target)
    {
        // Start, Join and then the pending events, in that order. The Saving flag must be down
        // once all three have run.
        SaveDispThread::Start(*organ, wxString::FromUTF8(target));
        SaveDispThread::Join();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_FALSE(organ->Saving);
    }

    // Parses `path`, expecting no question and no error.
    void ParseClean(const std::string& path)
    {
        // Questions from earlier parses are cleared first. Every question this parse asks is
        // reported as a failure with its text.
        TestPrompt().asked.clear();
        EXPECT_EQ(ParsePath(path), "");
        for (const AskedQuestion& q : TestPrompt().asked)
            ADD_FAILURE() << q.message;
    }

    // The file at `path` as read back.
    std::unique_ptr<OrgIniFile> Written(const std::string& path)
    {
        // The load result is only EXPECTed, so a file that fails to load still comes back as an
        // object and the caller's checks go on.
        auto written = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(written->Load(wxString::FromUTF8(path)));
        return written;
    }
};

TEST_F(DispWriterTest, BackupKeepsThePreviousFile)
{
    // The backup's name follows the mode the organ was read in. Read in the long form (mode 0),
    // the old file becomes Organ.DISPoldver and replaces any older one; in mode 1 it becomes
    // Organ.BAK. An upper-case ".DISP" name behaves like ".disp".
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
        // The source organ lives in dir, and the target in a separate folder, so the file count
        // below sees only the target and its backup.
        ASSERT_EQ(ParsePath(dir.Write("Source.disp", IniText(SmallOrgan()))), "");
        const std::string target = folder.Write(c.name, "old");
        folder.Write("Organ.DISPoldver", "older");
        // In mode 1 the older DISPoldver is removed first, so the only files expected afterwards
        // are the target and Organ.BAK.
        if (c.modeBefore == 1)
            std::filesystem::remove(folder.File("Organ.DISPoldver"));
        DispKeyMode = c.modeBefore;
        Save(target);
        EXPECT_EQ(TempDir::Read(folder.File(c.backup)), "old");
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder.File(c.noBackup))));
        // rfind with position 0 returning 0 means the saved file begins with the short-form main
        // section and CRLF line ends. After the save DispKeyMode is 1 in every case.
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
    RecordingFrameLink frame; // records the errors the writer shows
    RecordingToolbar toolbar;
    ASSERT_EQ(Parse(SmallOrgan()), "");

    // A folder where the file should be: the new file cannot take its place.
    const std::string target = dir.File("Blocked.disp");
    // The directory at the target's name must survive with its content.
    std::filesystem::create_directories(target + "/inside");
    Save(target);
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    // The save reports exactly one error, which contains the target path, and the toolbar's last
    // text is empty again.
    ASSERT_EQ(frame.errors.size(), 1u);
    EXPECT_TRUE(frame.errors[0].Contains(wxString::FromUTF8(target)));
    EXPECT_EQ(toolbar.Texts().back(), "");
    int files = 0;
    // Only the directory itself may start with "Blocked.disp", so any temporary file the writer
    // made is gone.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        files += entry.path().filename().string().rfind("Blocked.disp", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1); // no temporary file left

    // A folder that does not exist.
    Save(dir.File("missing/Organ.disp"));
    // A save into a folder that does not exist adds a second error, mentioning the folder's name.
    ASSERT_EQ(frame.errors.size(), 2u);
    EXPECT_TRUE(frame.errors[1].Contains("missing"));
}

TEST_F(DispWriterTest, ASaveThroughALinkKeepsItAndWritesTheFileItLeadsTo)
{
    // The link gave way to a plain file, and the file it led to never got
    // the change.
    ASSERT_EQ(Parse(SmallOrgan()), "");
    // Mode 1 makes the backup Organ.BAK. The target is a link to a file in another folder.
    DispKeyMode = 1;
    TempDir folder;
    TempDir elsewhere;
    const std::string real = elsewhere.Write("Real.disp", "old");
    const std::string target = folder.File("Organ.disp");
    ASSERT_EQ(::symlink(real.c_str(), target.c_str()), 0);
    Save(target);
    // The link survives, the file it leads to gets the new content, and the backup is made beside
    // the link, holding the old content.
    EXPECT_TRUE(std::filesystem::is_symlink(target)) << "the link stays";
    EXPECT_EQ(TempDir::Read(real).rfind("[Main]\r\n", 0), 0u);
    // The backup beside the name holds what the file held.
    EXPECT_EQ(TempDir::Read(folder.File("Organ.BAK")), "old");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1) << "no temporary left";
}

TEST_F(DispWriterTest, TheSavedFileAndItsBackupKeepTheirPermissions)
{
    // Under umask 022 a new file would be 0644. A target at 0600 must keep that mode, and its
    // first backup must get the same 0600.
    ScopedUmask mask(022);
    ASSERT_EQ(Parse(SmallOrgan()), "");
    DispKeyMode = 1;
    // A private disposition gets a private first backup.
    TempDir folder;
    const std::string target = folder.Write("Organ.disp", "old");
    const std::string backup = folder.File("Organ.BAK");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    Save(target);
    EXPECT_EQ(TempDir::Mode(target), 0600u);
    EXPECT_EQ(TempDir::Mode(backup), 0600u);
    EXPECT_EQ(TempDir::Read(backup), "old");
    // Each keeps what it was given since.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    // The modes are changed by hand. A second save must keep both, while the backup now holds the
    // previous save, which equals the new one because the organ is unchanged.
    ASSERT_EQ(::chmod(backup.c_str(), 0640), 0);
    Save(target);
    EXPECT_EQ(TempDir::Mode(target), 0644u);
    EXPECT_EQ(TempDir::Mode(backup), 0640u);
    EXPECT_EQ(TempDir::Read(backup), TempDir::Read(target));
}

TEST_F(DispWriterTest, ABackupNameThatLeadsToAFifoOrADeviceHoldsNoSaveBack)
{
    RecordingFrameLink frame;
    ASSERT_EQ(Parse(SmallOrgan()), "");
    // Each case makes the backup name into something other than a regular file: a link to a FIFO
    // nobody reads, a FIFO, or a link to /dev/full.
    struct Case {
        const char* name;
        std::function<void(const std::string& backup, const std::string& fifo)> make;
    };
    const Case cases[] = {
        {"a link to a FIFO without a reader",
         [](const std::string& backup, const std::string& fifo) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             ASSERT_EQ(::symlink(fifo.c_str(), backup.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& backup,
                      const std::string&) { ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0); }},
        {"a link to a device",
         [](const std::string& backup, const std::string&) {
             ASSERT_EQ(::symlink("/dev/full", backup.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string target = folder.Write("Organ.disp", "old");
        const std::string backup = folder.File("Organ.BAK");
        const std::string fifo = folder.File("fifo");
        c.make(backup, fifo);
        // The backup name's own file type is recorded with lstat, so a link is seen as a link, to
        // compare after the save.
        struct stat before;
        ASSERT_EQ(::lstat(backup.c_str(), &before), 0);
        DispKeyMode = 1;
        // Start and Join are called directly so that EndsSoon can wrap them and must return true.
        // The pending events are run after that.
        EXPECT_TRUE(EndsSoon([&] { SaveDispThread::Start(*organ, wxString::FromUTF8(target)); SaveDispThread::Join(); },
                             {backup, fifo}));
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_EQ(TempDir::Read(target).rfind("[Main]\r\n", 0), 0u) << "the disposition is saved";
        struct stat after;
        ASSERT_EQ(::lstat(backup.c_str(), &after), 0);
        // The disposition is still saved, the backup name keeps its file type, and across all
        // three cases no error reaches the frame.
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "left as it was";
    }
    EXPECT_TRUE(frame.errors.empty());
}

TEST_F(DispWriterTest, ASaveRemovesWhatKilledSavesLeftBesideItsFile)
{
    ASSERT_EQ(Parse(SmallOrgan()), "");
    // A child that exits at once and is reaped leaves a process id that no longer runs. That id
    // stands in the temporary names below as the id of a killed writer.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);
    TempDir folder;
    const std::string target = folder.Write("Organ.disp", "old");
    struct Name {
        std::string name;
        mode_t mode;
    };
    // A killed save of this writer left its temporary; one of an earlier
    // writer left its own temporary file, and a temporary inside that.
    const std::vector<Name> leftovers = {{"Organ.disp.tmp" + ended + "-2", 0644},
                                         {"Organ.dispAb12Cd", 0600},
                                         {"Organ.dispAb12Cd.tmp" + ended + "-0", 0600},
                                         {"Organ.disp9zXy0Q", 0600}};
    const std::vector<Name> kept = {{"Organ.dispCopy01", 0644}, // a file of the user's
                                    {"Organ.disp.old", 0600},
                                    {"Organ.dispAb12C", 0600},
                                    {"Organ.dispAb12Cd.tmp1-0", 0600}, // a process that runs
                                    {"Other.dispAb12Cd", 0600}};
    for (const std::vector<Name>* names : {&leftovers, &kept})
        for (const Name& n : *names)
            ASSERT_EQ(::chmod(folder.Write(n.name, "left").c_str(), n.mode), 0);
    DispKeyMode = 1;
    Save(target);
    // Afterwards the folder holds exactly the target, its BAK backup and the kept names.
    std::set<std::string> expected = {"Organ.disp", "Organ.BAK"};
    for (const Name& n : kept)
        expected.insert(n.name);
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

TEST_F(DispWriterTest, EqualLayoutsWriteOnlyTheirNames)
{
    // Only layout 0's values are given, so the three layouts are equal. The writer must then write
    // only the layout names, with no per-layout key for layouts 1 or 2.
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
    // Keys starting with "Lay" are the names themselves and are skipped. Any other main key that
    // ends in 1 or 2 counts as a per-layout key.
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
    // SmallOrgan has no BassCpl or DiscCpl keys, so its couplers are the built-in ones. They are
    // written only as the CplBASS and CplDISC sections.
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
    // Empty font keys cause no question while parsing. They are still written, and read back
    // without a question.
    ASSERT_EQ(Parse(SmallOrgan({{"CtrlFont", ""}, {"KbdFont", ""}})), "");
    EXPECT_TRUE(TestPrompt().asked.empty());
    const std::string target = dir.File("Out.disp");
    Save(target);
    const auto written = Written(target);
    // Both empty keys must still be present in the saved file, and reparsing it with ParseClean
    // must ask nothing.
    EXPECT_TRUE(written->HasKey("Main", "CtrlFont"));
    EXPECT_TRUE(written->HasKey("Main", "KbdFont"));
    ParseClean(target);
    EXPECT_EQ(organ->DispControlLabelFont, "");
    EXPECT_EQ(organ->DispGroupLabelFont, "Serif");
}

TEST_F(DispWriterTest, SetzerGeneralsAndProgress)
{
    // Setzer type 0 gives 512 combinations, and 10 of them are generals, so 502 setzer generals
    // remain.
    config.SetSetzerType(0);
    RecordingToolbar toolbar;
    // Ten generals without sections of their own: their questions are ignored.
    TestPrompt().Answer({wxYES});
    // The single yes answers the questions about the ten generals' missing sections.
    ASSERT_EQ(Parse(SmallOrgan({{"NGen", "10"}})), "");
    ASSERT_EQ(organ->SetzerGenerals.size(), 502u);
    // An empty registration writes no keys, hence no section.
    for (auto& general : organ->SetzerGenerals)
        general->stopMasks[1] = 1;
    // A mask of 1 gives every setzer general at least one key, so each one writes a section.
    const std::string target = dir.File("Out.disp");
    Save(target);

    const auto written = Written(target);
    // The generals write Gen1 to Gen10, and the 502 setzer generals write Gen100 to Gen601. Gen99
    // and Gen602 must be absent.
    for (int n = 1; n <= 601; ++n) {
        if (n <= 10 || n >= 100) {
            EXPECT_TRUE(written->HasSection(wxString::Format("Gen%d", n))) << n;
        }
    }
    EXPECT_FALSE(written->HasSection("Gen602"));
    EXPECT_FALSE(written->HasSection("Gen99"));

    // The status text shows "Saving..." at the start and is cleared at the end.
    EXPECT_EQ(toolbar.Texts(), (std::vector<wxString>{"Saving...", ""}));
    // The flag is up from the start of the save, while the definition is
    // built, and down once the thread has ended.
    EXPECT_EQ(toolbar.savingAtStatus, (std::vector<bool>{true, false}));
    // The Saving flag is up at every progress report.
    EXPECT_EQ(std::count(toolbar.savingAtProgress.begin(), toolbar.savingAtProgress.end(), false),
              0);
    const std::vector<int> progress = toolbar.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Progress reports strictly between 60 and 80 come one per setzer general, 502 of them,
    // starting at 70 and ending at 74, within a sequence that rises from 0 to 100.
    std::vector<int> setzerSteps;
    for (int p : progress)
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
    // Each section must stand after the one before it. Since the section count equals the last
    // index plus one, CollSub1 is the last section and none are missing or extra.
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
    // The discant coupler is kept as number 3, written as a Main key and as its own Cpl3 section.
    // DispScreenSizeVert 800 is written as "#800".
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
    // The numbers are gathered into parallel arrays, so a failure message gives the position in
    // this list, not a field name.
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
    // The registration data of both organs must match as a whole.
    EXPECT_EQ(EveryRegistration(a), EveryRegistration(b));
    EXPECT_EQ(a.Sostenuto != nullptr, b.Sostenuto != nullptr);
    EXPECT_EQ(a.CrescendoInhibitor != nullptr, b.CrescendoInhibitor != nullptr);
    // Both couplers are dereferenced unchecked, so both organs must have a bass and a discant
    // coupler.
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
    // The first model is moved out before the saved file is parsed again. The two models are
    // compared field by field, and the two saved files byte for byte. Afterwards organ holds the
    // reparse of Once.disp, which the callers' checks read.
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
    // FullOrgan is the short form. After the round trip the second layout stays current, and both
    // layouts keep their own drawstop column counts, 6 and 8.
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
    // The long form goes in, but the saved files are short form. The long organ's values must
    // still survive both rounds.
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
    // The demo organ is copied into the test folder, and its disposition path is used as the
    // source.
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    Check(demo.dispPath);
    EXPECT_EQ(organ->ChurchName, "Pelmora Demo Organ");
    EXPECT_EQ(organ->Generals.size(), 4u);
}

} // namespace
