/*
 * Tests writing and reading a registration-set file for the organ built by TestOrgan. The file
 * holds the crescendo steps of stops, couplers, tremulants and divisional couplers, and the masks
 * of divisionals, generals and Setzer generals. The fixture parses that organ, clears the frame's
 * record, and Register fills known masks. Each test then saves or loads through
 * SaveRegistrationSet and LoadRegistrationSet, and compares AllRegistrationMasks, DispKeyMode and
 * the calls the recording frame saw. A failed load, whether the file belongs to another organ, is
 * broken or is missing, must leave every mask and the frame untouched.
 */
#include "files/DefinitionTestSupport.h"
#include "files/RegistrationMasks.h"

#include "model/OrgFrameLink.h"
#include "support/RecordingFrameLink.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace definition_test;

// Church "Test": a pedal and two manuals, one tremulant, one divisional
// coupler, two generals, a fix general, the general-clear and main-registration
// generals and a collective, all of which a registration-set file must keep
// apart.
std::vector<Section> TestOrgan()
{
    const Keys manual = {
        {"LogKey", "56"}, {"Key0", "1"}, {"Note0", "36"}, {"AccKey", "56"}, {"MidiIn", "1"}};
    const Keys button = {{"BRow", "1"}, {"BCol", "1"}};
    const Keys drawstop = {{"DSRow", "1"}, {"DSCol", "1"}};
    // Copies the shared keys of a kind of section and appends the extra ones.
    auto with = [](Keys keys, const Keys& more) {
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    // Every stop is the same one-pipe stop. The manual lists number them 1 on manual 0, 2 and 7 on
    // manual 1, and 3 on manual 2, so Stp7 is the second stop of manual 1.
    const Keys stop = with(drawstop, {{"NLogPipe", "1"}, {"APipe0", "1"}, {"AKey0", "1"},
                                      {"NAccPipe", "1"}, {"Wnd", "1"}, {"Pipe1", "p/a.wav"}});
    return {
        {"Main", {{"ChurchName", "Test"}, {"W", "MEDIUM"},    {"H", "MEDIUM"},
                  {"Ped", "Y"},           {"NMan", "2"},      {"NTrm", "1"},
                  {"NWnd", "1"},          {"NGen", "2"},      {"NFix", "1"},
                  {"NDivCpl", "1"},       {"HasGC", "Y"},     {"HasGM", "Y"},
                  {"DivInter", "Y"},      {"DivTrem", "Y"},   {"GenDivCpl", "Y"},
                  {"NCollAdd", "1"},      {"CtrlFont", "Sans"}, {"KbdFont", "Sans"},
                  {"LblFont", "Serif"},   {"DSCols", "4"},    {"DSRows", "2"},
                  {"BtnCols", "4"}}},
        {"Man0", with(manual, {{"NStp", "1"}, {"Stp1", "1"}})},
        {"Man1", with(manual, {{"NStp", "2"}, {"Stp1", "2"}, {"Stp2", "7"}, {"NCpl", "1"},
                               {"Cpl1", "1"}, {"NDiv", "1"}, {"Div1", "1"}, {"NTrm", "1"},
                               {"Trm1", "1"}})},
        {"Man2", with(manual, {{"NStp", "1"}, {"Stp1", "3"}, {"NDiv", "1"}, {"Div1", "2"}})},
        {"Stp1", stop},
        {"Stp2", stop},
        {"Stp7", stop},
        {"Stp3", stop},
        {"Cpl1", with(drawstop, {{"DMan", "2"}, {"Shift", "0"}})},
        {"Div1", button},
        {"Div2", button},
        {"Wnd1", {{"Name", "Chest"}}},
        {"Trm1", with(drawstop, {{"Period", "200"}, {"Start", "3"}, {"Stop", "3"}, {"Amp", "10"}})},
        {"DivCpl1", with(drawstop, {{"BiDir", "N"}, {"NMan", "2"}, {"Man1", "1"}, {"Man2", "2"}})},
        {"Gen1", button},
        {"Gen2", button},
        {"GenGC", button},
        {"GenGM", button},
        {"Fix1", button},
        {"CollAdd1", drawstop},
    };
}

class RegistrationFileTest : public ParserFixture {
protected:
    void SetUp() override
    {
        config.SetSetzerType(1); // a few dozen Setzer generals
        ASSERT_EQ(Parse(TestOrgan()), "");
        ASSERT_EQ(organ->LastManual, 2);
        // Register writes SetzerGenerals[4], so at least five must exist.
        ASSERT_GT(organ->SetzerGenerals.size(), 4u);
        // What the parse asked of the frame is not what this suite checks.
        frame.calls.clear();
        Register();
    }

    OrgStop& Stop7() { return *organ->Manuals[1].stops[1]; }
    OrgStop& PedalStop() { return *organ->Manuals[0].stops[0]; }
    OrgDivisional& Divisional(int manual) { return *organ->Manuals[manual].divisionals[0]; }

    // A registration in every part the file holds, and in some it must not.
    void Register()
    {
        // The file writes these as the first and last of 32 step characters.
        Stop7().crescendoMask = 1u | 1u << 31; // steps 1 and 32
        organ->Manuals[1].couplers[0]->crescendoMask = 0x4;
        organ->Tremulants[0]->crescendoMask = 0x8;
        organ->DivisionalCouplers[0]->crescendoMask = 0x10;
        // Divisional(2) stays empty here, so no Div2 section is written.
        Divisional(1).stopMasks[0] = 0x3;
        Divisional(1).couplerMasks[0] = 0x1;
        Divisional(1).tremulantMask = 0x1;
        organ->Generals[0]->stopMasks[1] = 0x2;
        organ->Generals[0]->tremulantMask = 0x1;
        organ->Generals[0]->divCouplerMask = 0x1;
        organ->Generals[1]->stopMasks[2] = 0x1;
        organ->Generals[1]->bassCoupler = true;
        // Setzer general 4 is written as section Gen104.
        organ->SetzerGenerals[4]->stopMasks[0] = 0x1;
        organ->FixGenerals[0]->stopMasks[1] = 0x1;
        organ->GeneralMain->stopMasks[1] = 0x1;
        organ->GeneralClear->stopMasks[1] = 0x1;
        organ->CollAdd[0]->stopMasks[1] = 0x1;
    }

    wxString Save(const std::string& path) { return organ->SaveRegistrationSet(wxString::FromUTF8(path)); }
    wxString Load(const std::string& path) { return organ->LoadRegistrationSet(wxString::FromUTF8(path)); }

    // The main frame: records what the loader asks of it.
    RecordingFrameLink frame;
};

TEST_F(RegistrationFileTest, WrittenFileHoldsTheRegistrationsInModelOrderInTheShortForm)
{
    // As an organ read in the long form leaves the switch.
    DispKeyMode = 0;
    const std::string path = dir.File("Set.drg");
    ASSERT_EQ(Save(path), "");
    // Saving with the switch at 0 still writes the short form and leaves the switch at 0.
    EXPECT_EQ(DispKeyMode, 0);

    const std::string bytes = TempDir::Read(path);
    EXPECT_EQ(bytes.rfind("[Main]\r\n", 0), 0u) << bytes;
    // The first line break before a section must close a CR LF CR LF pair: lines end in CR LF, and
    // a blank line parts the sections.
    EXPECT_EQ(bytes.find("\n["), bytes.find("\r\n\r\n[") + 3) << "CR LF lines";

    OrgIniFile written;
    ASSERT_TRUE(written.Load(wxString::FromUTF8(path)));
    std::vector<wxString> sections;
    for (int32_t s = 0; s < written.GetSectionCount(); ++s)
        sections.push_back(written.GetSectionName(s));
    // No pedal stop (in no step), no fix, clear or main-registration general,
    // no collective, no empty divisional or general.
    const std::vector<wxString> expected = {"Main", "Stp7", "Cpl1", "Div1", "Trm1",
                                            "DivCpl1", "Gen1", "Gen2", "Gen104"};
    EXPECT_EQ(sections, expected);

    struct Value {
        const char* section;
        const char* key;
        const char* text;
    };
    // A crescendo mask becomes 32 characters, X for a set step, with step 1 first. Divisional and
    // general masks become fixed-width hex: 16 digits for stops, 10 for couplers, 3 for tremulants
    // and 2 for divisional couplers. A general's stop key carries the manual number, so Stp1 is
    // manual 1.
    const Value values[] = {
        {"Main", "ChurchName", "Test"},
        {"Main", "FirstMan", "0"},
        {"Main", "LastMan", "2"},
        {"Main", "NTrm", "1"},
        {"Main", "NGen", "2"},
        {"Stp7", "CrBits", "X..............................X"},
        {"Cpl1", "CrBits", "..X............................."},
        {"Div1", "Stp", "0000000000000003"},
        {"Div1", "Cpl", "0000000001"},
        {"Div1", "Trm", "001"},
        {"Gen1", "Stp1", "0000000000000002"},
        {"Gen1", "Trm", "001"},
        {"Gen1", "DCpl", "01"},
        {"Gen2", "BassCpl", "Y"},
        {"Gen2", "Stp2", "0000000000000001"},
        {"Gen104", "Stp0", "0000000000000001"},
    };
    for (const Value& v : values)
        EXPECT_EQ(written.GetValue(v.section, v.key, "(none)"), v.text) << v.section << "/" << v.key;
    // A zero mask writes no key.
    EXPECT_FALSE(written.HasKey("Gen1", "Stp0"));
}

TEST_F(RegistrationFileTest, RoundTripRestoresEverySavedValueAndMarksTheSettingsModified)
{
    const std::string path = dir.File("Set.drg");
    Divisional(1).couplerMasks[0] = 0; // a zero mask beside others writes no key
    ASSERT_EQ(Save(path), "");
    const std::vector<uint64_t> saved = AllRegistrationMasks(*organ);

    // Every saved part is changed, and so are parts the file has no section for. A load must set
    // the latter to zero rather than keep them.
    Stop7().crescendoMask = 0x100;
    PedalStop().crescendoMask = 0x7; // had no step when saved
    organ->Manuals[1].couplers[0]->crescendoMask = 0;
    organ->Tremulants[0]->crescendoMask = 0xFFFFFFFF;
    organ->DivisionalCouplers[0]->crescendoMask = 0x1;
    Divisional(1).stopMasks[0] = 0;
    Divisional(1).couplerMasks[0] = 0x2;
    Divisional(1).tremulantMask = 0;
    Divisional(2).stopMasks[0] = 0x1; // empty when saved
    Divisional(2).couplerMasks[0] = 0x1;
    organ->Generals[1]->stopMasks[0] = 0x1;
    organ->Generals[1]->bassCoupler = false;
    organ->SetzerGenerals[4]->stopMasks[0] = 0;
    organ->SetzerGenerals[7]->discantCoupler = true;
    ASSERT_NE(AllRegistrationMasks(*organ), saved);

    DispKeyMode = 0;
    EXPECT_EQ(Load(path), "");
    EXPECT_EQ(DispKeyMode, 0);
    // Parts absent from the file, such as the pedal stop and Divisional(2), read as empty, so all
    // masks match the saved ones.
    EXPECT_EQ(AllRegistrationMasks(*organ), saved);
    EXPECT_EQ(PedalStop().crescendoMask, 0u);
    EXPECT_EQ(Divisional(2).stopMasks[0], 0u);
    EXPECT_EQ(frame.calls, std::vector<std::string>{"SetModified(true,false)"});
    // The sets the file leaves out keep their own registrations.
    EXPECT_EQ(organ->GeneralMain->stopMasks[1], 1u);
    EXPECT_EQ(organ->FixGenerals[0]->stopMasks[1], 1u);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(RegistrationFileTest, ReadingAnotherOrgansOrABrokenFileChangesNothing)
{
    const std::string valid = "ChurchName=Test\nFirstMan=0\nLastMan=2\nNTrm=1\nNGen=2\n";
    // Replaces one line of the valid Main group, so each case differs from the organ in a single
    // key.
    auto main = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        text.replace(text.find(from), from.size(), to);
        return "[Main]\n" + text;
    };
    struct Case {
        const char* name;
        std::string text; // empty: no file at all
        std::string result;
        bool loads;
    };
    const std::string other = "Is it possible, that it belongs to a different disposition?";
    // ChurchName is compared with case. A count out of range, or a missing NGen, gives "File read
    // error" rather than the other-organ question. A file with only Main loads and clears every
    // registration Register set, so the masks change and the frame hears once.
    const Case cases[] = {
        {"missing file", "", "File not found: " + dir.File("case.drg"), false},
        {"church name case", main("ChurchName=Test", "ChurchName=test"), other, false},
        {"last manual", main("LastMan=2", "LastMan=3"), other, false},
        {"tremulants", main("NTrm=1", "NTrm=2"), other, false},
        {"generals", main("NGen=2", "NGen=3"), other, false},
        {"tremulants out of range", main("NTrm=1", "NTrm=11"), "File read error", false},
        {"no general count", main("NGen=2\n", ""), "File read error", false},
        // Stp7 is read before Gen2 stops at its missing entry.
        {"bad section after good ones",
         "[Main]\n" + valid + "[Stp7]\nCrBits=" + std::string(32, '.') + "\n[Gen2]\nNStp=1\n",
         "Missing value: Gen2/StpMan1", false},
        {"fewer Setzer generals than the organ", "[Main]\n" + valid, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Register();
        frame.calls.clear();
        const std::string path = dir.File("case.drg");
        // Removed first so the missing-file case finds nothing an earlier case wrote.
        std::remove(path.c_str());
        if (!c.text.empty())
            dir.Write("case.drg", c.text);
        const std::vector<uint64_t> before = AllRegistrationMasks(*organ);
        DispKeyMode = 0;
        // The prompt's default answers Cancel to every load error.
        EXPECT_EQ(Load(path), wxString::FromUTF8(c.result));
        EXPECT_EQ(DispKeyMode, 0);
        // A failed load leaves every mask as it was, even one that had already read Stp7.
        EXPECT_EQ(AllRegistrationMasks(*organ) != before, c.loads);
        EXPECT_EQ(frame.calls.size(), c.loads ? 1u : 0u);
    }
}

TEST_F(RegistrationFileTest, LongFormFileLoadsTheSameValuesAsItsShortTwin)
{
    // Steps 1 and 32, as Register sets them on stop 7.
    const std::string steps = "X" + std::string(30, '.') + "X";
    // Same values under other names: Organ for Main, Stop007 for Stp7, Divisional001 for Div1 and
    // General001 for Gen1, with the longer key names inside them.
    const std::string longForm = "[Organ]\nChurchName=Test\nFirstManual=0\nLastManual=2\n"
                                 "NumberOfTremulants=1\nNumberOfGenerals=2\n"
                                 "[Stop007]\nCrescBits=" + steps + "\n"
                                 "[Divisional001]\nStop=5\nCoupler=1\nTremulant=1\n"
                                 "[General001]\nStop1=4\nTremulant=1\nDivCpl=1\n";
    const std::string shortForm = "[Main]\nChurchName=Test\nFirstMan=0\nLastMan=2\n"
                                  "NTrm=1\nNGen=2\n"
                                  "[Stp7]\nCrBits=" + steps + "\n"
                                  "[Div1]\nStp=5\nCpl=1\nTrm=1\n"
                                  "[Gen1]\nStp1=4\nTrm=1\nDCpl=1\n";
    std::vector<uint64_t> loaded[2];
    int i = 0;
    for (const std::string& text : {longForm, shortForm}) {
        Register();
        // Set to 1 before each load and expected to stay 1, whichever form the file uses.
        DispKeyMode = 1;
        ASSERT_EQ(Load(dir.Write("twin.drg", text)), "") << text;
        EXPECT_EQ(DispKeyMode, 1);
        loaded[i++] = AllRegistrationMasks(*organ);
    }
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(Stop7().crescendoMask, 1u | 1u << 31);
    // The single digit 5 in Stop=5 reads as the mask 5.
    EXPECT_EQ(Divisional(1).stopMasks[0], 5u);
    EXPECT_EQ(Divisional(1).couplerMasks[0], 1u);
    EXPECT_EQ(organ->Generals[0]->stopMasks[1], 4u);
    EXPECT_EQ(organ->Generals[0]->divCouplerMask, 1u);
    // Register set this coupler's crescendo mask, but neither file names it, so it reads 0.
    EXPECT_EQ(organ->Manuals[1].couplers[0]->crescendoMask, 0u);
}

TEST_F(RegistrationFileTest, AFileThatCannotBeWrittenIsReported)
{
    // The file once, and the system's reason.
    const std::string missingFolder = dir.File("no/such/folder/Set.drg");
    // The message names the file, then the folder where no file could be made, then the system
    // text for ENOENT.
    EXPECT_EQ(Save(missingFolder).utf8_string(),
              "Error writing file: " + missingFolder +
                  " could not be created.\nNo new file could be made in " +
                  dir.File("no/such/folder") + ": " + wxSysErrorMsgStr(ENOENT).utf8_string());

    // A folder of that name in the way of the final rename: what it holds stays.
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(dir.File("Blocked.drg"))));
    const std::string inside = dir.Write("Blocked.drg/kept", "kept");
    DispKeyMode = 0;
    // The save fails with the folder in place and leaves DispKeyMode as it was.
    EXPECT_EQ(Save(dir.File("Blocked.drg")).utf8_string(),
              "Error writing file: " + dir.File("Blocked.drg") + " is not a regular file.");
    EXPECT_EQ(DispKeyMode, 0);
    EXPECT_EQ(TempDir::Read(inside), "kept");
}

} // namespace
