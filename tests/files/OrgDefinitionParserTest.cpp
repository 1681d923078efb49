/*
 * Parses definitions built from sections and keys through ParserFixture, then checks the organ
 * model, DispKeyMode and the questions TestPrompt recorded. Questions are answered from a queue:
 * wxCANCEL ends the parse, which returns the question's text, while wxYES lets it go on. Cases
 * cover choosing between the short "Main" and long "Organ" vocabularies, missing required keys,
 * setzer combination counts and numbering, layouts and their fallback to layout 0, bass and
 * discant couplers, locating the information file, and the console and frame calls made when a
 * parse ends, recorded by ConsoleDoubles.
 */
#include "files/DefinitionTestSupport.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgRegSet.h"
#include "model/ConsolePanelLink.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgLocker.h"
#include "model/OrgWindchest.h"

#include <wx/filename.h>

#include <filesystem>

namespace {

using namespace definition_test;

using DefinitionParserTest = ParserFixture;

// Adds the sections of generals 1..count (push buttons need a place) and
// room for them on the console.
std::vector<Section> WithGenerals(std::vector<Section> sections, int count)
{
    // BtnCols 8 goes at the front of the first section's keys. Each general k gets its own section
    // at button row 1, column k; with count 3 that is Gen1 to Gen3 in columns 1 to 3.
    sections[0].keys.insert(sections[0].keys.begin(), {"BtnCols", "8"});
    for (int k = 1; k <= count; ++k)
        sections.push_back(
            {"Gen" + std::to_string(k), {{"BRow", "1"}, {"BCol", std::to_string(k)}}});
    return sections;
}

TEST_F(DefinitionParserTest, MainSectionDecidesTheVocabulary)
{
    // Both sections: the short form wins and "Organ" is not looked at.
    std::vector<Section> both = SmallOrgan({{"ChurchName", "Short"}});
    // The "Organ" section is appended after the short-form sections. Its ChurchName must be
    // ignored, and DispKeyMode 1 records that the short vocabulary was used.
    both.push_back({"Organ", {{"ChurchName", "Long"}}});
    EXPECT_EQ(Parse(both), "");
    EXPECT_EQ(organ->ChurchName, "Short");
    EXPECT_EQ(DispKeyMode, 1);

    // Neither: the first required key finds no main section.
    TestPrompt().Answer({wxCANCEL});
    // With no main section the parse asks once, the queued cancel ends it, and the returned text
    // names the missing group. DispKeyMode stays 0.
    EXPECT_EQ(Parse(std::vector<Section>{{"Man1", {{"LogKey", "5"}}}}), "Missing group: Organ");
    EXPECT_EQ(DispKeyMode, 0);
}

TEST_F(DefinitionParserTest, LongFormIsReadFromTheOrganSection)
{
    // Long-form key names, parsed under an ".organ" file name. No question may be asked,
    // DispKeyMode stays 0, and the manual's logical key count comes from Manual001.
    const std::vector<Section> organSections = {
        {"Organ",
         {{"ChurchName", "Long"},
          {"DispScreenSizeHoriz", "SMALL"},
          {"DispScreenSizeVert", "SMALL"},
          {"HasPedals", "N"},
          {"NumberOfManuals", "1"},
          {"DispControlLabelFont", "A"},
          {"DispShortcutKeyLabelFont", "B"},
          {"DispGroupLabelFont", "C"},
          {"DispDrawstopCols", "4"},
          {"DispDrawstopRows", "2"}}},
        {"Manual001",
         {{"NumberOfLogicalKeys", "56"},
          {"FirstAccessibleKeyLogicalKeyNumber", "1"},
          {"FirstAccessibleKeyMIDINoteNumber", "36"},
          {"NumberOfAccessibleKeys", "56"},
          {"MIDIInputNumber", "1"}}},
    };
    EXPECT_EQ(Parse(organSections, "Organ.organ"), "");
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(DispKeyMode, 0);
    EXPECT_EQ(organ->ChurchName, "Long");
    EXPECT_EQ(organ->DispGroupLabelFont, "C");
    EXPECT_EQ(organ->Manuals[1].logicalKeyCount, 56);
}

TEST_F(DefinitionParserTest, MissingRequiredMainKeyStopsWithItsText)
{
    // Each required short key in turn is passed to SmallOrgan as its second argument, and the
    // parse must report exactly that key as missing.
    for (const char* key :
         {"Ped", "W", "H", "CtrlFont", "KbdFont", "LblFont", "DSCols", "DSRows"}) {
        SCOPED_TRACE(key);
        // The record is cleared and one cancel is queued on every round, so the single recorded
        // question belongs to this key alone.
        TestPrompt().asked.clear();
        TestPrompt().Answer({wxCANCEL});
        EXPECT_EQ(Parse(SmallOrgan({}, key)), wxString("Missing value: Main/") + key);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_TRUE(TestPrompt().asked[0].message.Contains(wxString("Missing value: Main/") + key));
        // Stopped at the first check point: nothing beyond the main section.
        EXPECT_TRUE(organ->Windchests.empty());
        EXPECT_EQ(organ->Locker, nullptr);
    }
}

TEST_F(DefinitionParserTest, CancelInTheSecondManualEndsTheParseThere)
{
    // With two manuals, sections[3] is Man2. Dropping its first key leaves Man1 fully read with 56
    // keys, while nothing after Man2 (enclosures, windchests, generals, locker, couplers) exists
    // yet.
    std::vector<Section> sections = SmallOrgan({{"NMan", "2"}, {"NEnc", "1"}, {"NWnd", "2"}});
    sections[3].keys.erase(sections[3].keys.begin()); // Man2 without LogKey
    TestPrompt().Answer({wxCANCEL});
    EXPECT_EQ(Parse(sections), "Missing value: Man2/LogKey");
    EXPECT_EQ(organ->Manuals[1].logicalKeyCount, 56);
    EXPECT_TRUE(organ->Enclosures.empty());
    EXPECT_TRUE(organ->Windchests.empty());
    EXPECT_TRUE(organ->Generals.empty());
    EXPECT_TRUE(organ->SetzerGenerals.empty());
    EXPECT_EQ(organ->Locker, nullptr);
    EXPECT_EQ(organ->BassCoupler, nullptr);
    // The half-built model goes away cleanly (the sanitizers watch this).
    organ.reset();
}

TEST_F(DefinitionParserTest, MainSectionValues)
{
    // Each case gives main-section keys and the values expected to result. Amp 10 reads as 100
    // while Amp 20 is kept. VolAdj 0 reads as 100 while 250 is kept. An empty or absent ChurchName
    // gives the default name. All of this happens without a single question.
    struct Case {
        Keys keys;
        int amplitude;
        int volumeAdjust;
        const char* church;
        const char* address;
    } cases[] = {
        {{{"Amp", "10"}}, 100, 100, "Pelmora virtual", "Pelmora virtual"},
        {{{"Amp", "20"}}, 20, 100, "Pelmora virtual", "Pelmora virtual"},
        {{{"VolAdj", "0"}, {"ChurchName", "Here"}}, 100, 100, "Here", "Pelmora virtual"},
        {{{"VolAdj", "250"}, {"ChurchName", ""}, {"ChurchAdr", "There"}},
         100,
         250,
         "Pelmora virtual",
         "There"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(SmallOrgan(c.keys)), "");
        EXPECT_EQ(organ->AmplitudeLevel, c.amplitude);
        EXPECT_EQ(organ->VolumeAdjust, c.volumeAdjust);
        EXPECT_EQ(organ->ChurchName, c.church);
        EXPECT_EQ(organ->ChurchAddress, c.address);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(DefinitionParserTest, SetzerTypeGivesTheCombinationCount)
{
    // Setzer type 1 gives 65 combinations, 2 gives 500 and 0 gives 512. The five plain generals
    // take part of them, so setzer generals number combinations minus 5, for example 65 - 5 = 60.
    const struct {
        int type;
        int combinations;
    } cases[] = {{1, 65}, {2, 500}, {0, 512}};
    for (const auto& c : cases) {
        config.SetSetzerType(c.type);
        EXPECT_EQ(Parse(WithGenerals(SmallOrgan({{"NGen", "5"}}), 5)), "");
        EXPECT_EQ(organ->SetzerCount, c.combinations);
        EXPECT_EQ(organ->Generals.size(), 5u);
        EXPECT_EQ(organ->SetzerGenerals.size(), static_cast<size_t>(c.combinations - 5));
    }
}

TEST_F(DefinitionParserTest, TooManyGeneralsForTheSetzerReadAsNone)
{
    config.SetSetzerType(1);
    // 80 generals do not fit type 1's 65 combinations. The range question is answered yes, the
    // count reads as 0, and all 65 combinations become setzer generals.
    TestPrompt().Answer({wxYES});
    EXPECT_EQ(Parse(SmallOrgan({{"NGen", "80"}})), "");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Out of range: Main/NGen"));
    EXPECT_EQ(organ->Generals.size(), 0u);
    EXPECT_EQ(organ->SetzerGenerals.size(), 65u);
}

TEST_F(DefinitionParserTest, GeneralsAreNumberedAfterTheMainRegistration)
{
    config.SetSetzerType(1);
    std::vector<Section> sections;
    for (bool main : {true, false}) {
        SCOPED_TRACE(main);
        // The sections are rebuilt on each round, once with the main registration and once
        // without.
        sections = WithGenerals(SmallOrgan({{"NGen", "3"}, {"HasGM", main ? "Y" : "N"}}), 3);
        sections.push_back({"GenGM", {{"BRow", "1"}, {"BCol", "4"}}});
        // Setzer general 1 reads section 101.
        sections.push_back({"Gen101", {{"Stp1", "5"}}});
        EXPECT_EQ(Parse(sections), "");
        EXPECT_TRUE(TestPrompt().asked.empty());
        // With the main registration, combination numbers shift by one. Generals take offset +
        // 0..2, and setzer generals follow at offset + 3. With setzer type 1 there are 65 - 3 = 62
        // of them.
        const int offset = main ? 1 : 0;
        EXPECT_EQ(organ->SetzerOffset, offset);
        EXPECT_EQ(organ->GeneralMain != nullptr, main);
        ASSERT_EQ(organ->Generals.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(organ->Generals[i]->combinationNumber, offset + i);
            EXPECT_EQ(organ->Generals[i]->kind, RegSetGeneral);
        }
        ASSERT_EQ(organ->SetzerGenerals.size(), 62u);
        EXPECT_EQ(organ->SetzerGenerals[0]->combinationNumber, offset + 3);
        // Setzer general i carries number 100 + i, so index 1 is the one that reads Gen101. Its
        // manual-1 mask must hold 5, while index 0 has no section and stays empty.
        for (int i : {0, 1, 61}) {
            EXPECT_EQ(organ->SetzerGenerals[i]->number, 100 + i);
            EXPECT_EQ(organ->SetzerGenerals[i]->kind, RegSetSetzerGeneral);
        }
        EXPECT_EQ(organ->SetzerGenerals[1]->stopMasks[1], 5u);
        EXPECT_EQ(organ->SetzerGenerals[0]->stopMasks[1], 0u);
    }
}

TEST_F(DefinitionParserTest, LayoutNamesAndCount)
{
    // Three layouts without names get "Layout-1" to "Layout-3", and every row of LayoutValues
    // holds one entry per layout.
    EXPECT_EQ(Parse(SmallOrgan({{"NLay", "3"}})), "");
    ASSERT_EQ(organ->LayoutNames.size(), 3u);
    EXPECT_EQ(organ->LayoutNames[0], "Layout-1");
    EXPECT_EQ(organ->LayoutNames[1], "Layout-2");
    EXPECT_EQ(organ->LayoutNames[2], "Layout-3");
    for (const auto& values : organ->LayoutValues)
        EXPECT_EQ(values.size(), 3u);

    // CurrLay 2 is out of range for two layouts. Answered yes, it reads as 0, while Lay2 still
    // names the second layout "Wide".
    TestPrompt().Answer({wxYES});
    EXPECT_EQ(Parse(SmallOrgan({{"NLay", "2"}, {"CurrLay", "2"}, {"Lay2", "Wide"}})), "");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Out of range: Main/CurrLay"));
    EXPECT_EQ(organ->CurrLay, 0);
    EXPECT_EQ(organ->LayoutNames[1], "Wide");
}

TEST_F(DefinitionParserTest, LaterLayoutsFallBackToLayoutZero)
{
    // Keys ending in 1 belong to layout 1. DSCols1 and BtnStyle1 both end up with layout 0's
    // values, 6 and 4. ButtonCols is given for neither layout, and layout 1 takes layout 0's
    // default. The offset flag is set only for layout 0, and the extra pedal row only for layout
    // 1.
    const Keys keys = {{"NLay", "2"},     {"DSCols", "6"},  {"DSXCols", "3"},  {"DSXCols1", "0"},
                       {"DSCols1", "1"},  {"DSRows1", "5"}, {"BtnStyle", "4"}, {"BtnStyle1", "-1"},
                       {"DSColOfs", "Y"}, {"PedXRow1", "Y"}};
    EXPECT_EQ(Parse(SmallOrgan(keys)), "");
    EXPECT_TRUE(TestPrompt().asked.empty());
    const auto& v = organ->LayoutValues;
    EXPECT_EQ(v[OrgFile::LV_DrawstopCols][1], 6); // 1 means "as layout 0"
    EXPECT_EQ(v[OrgFile::LV_ExtraDrawstopCols][0], 3);
    EXPECT_EQ(v[OrgFile::LV_ExtraDrawstopCols][1], 0); // 0 is a value of its own
    EXPECT_EQ(v[OrgFile::LV_DrawstopRows][1], 5);
    EXPECT_EQ(v[OrgFile::LV_ButtonStyle][1], 4);
    EXPECT_EQ(v[OrgFile::LV_ButtonCols][1], 1); // missing: layout 0's default
    EXPECT_TRUE(organ->LayoutFlags[OrgFile::LF_DrawstopColsOffset][0]);
    EXPECT_FALSE(organ->LayoutFlags[OrgFile::LF_DrawstopColsOffset][1]);
    EXPECT_TRUE(organ->LayoutFlags[OrgFile::LF_ExtraPedalButtonRow][1]);
    // Layout 0 is shown.
    EXPECT_EQ(organ->DispExtraDrawstopCols, 3);
    EXPECT_TRUE(organ->DispDrawstopColsOffset);

    // With CurrLay 1 the current values are layout 1's.
    Keys current = keys;
    // CurrLay 1 goes first among the main keys, so the Disp values shown afterwards are layout
    // 1's: no extra columns, 5 rows, no column offset, extra pedal row.
    current.insert(current.begin(), {"CurrLay", "1"});
    EXPECT_EQ(Parse(SmallOrgan(current)), "");
    EXPECT_EQ(organ->CurrLay, 1);
    EXPECT_EQ(organ->DispExtraDrawstopCols, 0);
    EXPECT_EQ(organ->DispDrawstopRows, 5);
    EXPECT_FALSE(organ->DispDrawstopColsOffset);
    EXPECT_TRUE(organ->DispExtraPedalButtonRow);
}

TEST_F(DefinitionParserTest, BassCouplerFromASection)
{
    // BassCpl names coupler 5, so the bass coupler is read from section Cpl5, with a shift of -12
    // on manual 1.
    std::vector<Section> sections = SmallOrgan({{"BassCpl", "5"}});
    sections.push_back({"Cpl5",
                        {{"SMan", "1"},
                         {"DMan", "1"},
                         {"Shift", "-12"},
                         {"Name", "Bass"},
                         {"DSRow", "1"},
                         {"DSCol", "1"}}});
    EXPECT_EQ(Parse(sections), "");
    ASSERT_NE(organ->BassCoupler, nullptr);
    EXPECT_EQ(organ->BassCoupler->number, 5);
    EXPECT_TRUE(organ->BassCoupler->IsBass());
    EXPECT_EQ(organ->BassCoupler->manualIndex, 1);
    EXPECT_EQ(organ->BassCoupler->keyShift, -12);
    EXPECT_EQ(organ->BassCoupler->name, "Bass");

    // The first key of Cpl5, SMan, is removed. The cancel ends the parse at that section, so the
    // discant coupler is never created.
    sections.back().keys.erase(sections.back().keys.begin()); // no SMan
    TestPrompt().Answer({wxCANCEL});
    EXPECT_EQ(Parse(sections), "Missing value: Cpl5/SMan");
    EXPECT_EQ(organ->DiscantCoupler, nullptr);
}

TEST_F(DefinitionParserTest, BuiltInCouplersComeFromTheSettings)
{
    // Without a BassCpl key the couplers are built in, with their manuals and shifts taken from
    // the settings. With Ped N the bass coupler goes to manual 1 at -12. With Ped Y both of these
    // are 0.
    config.SetBassCouplerSource(2);
    config.SetDiscantCouplerSource(1);
    config.SetDiscantCouplerDest(2);
    config.SetDiscantCouplerShift(7);
    const struct {
        const char* pedal;
        int destination;
        int shift;
    } cases[] = {{"N", 1, -12}, {"Y", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pedal);
        std::vector<Section> sections = SmallOrgan({{"Ped", c.pedal}, {"NMan", "2"}});
        // Only the MIDI keys count in the built-in sections.
        sections.push_back({"CplBASS", {{"Midi1", "40"}, {"MidiType", "1"}, {"DMan", "2"}}});
        // CplBASS sets DMan 2, but the destination still follows the case and not that key. Only
        // Midi1 40 shows up, as midiKey.
        EXPECT_EQ(Parse(sections), "");
        EXPECT_TRUE(TestPrompt().asked.empty());
        const OrgCoupler& bass = *organ->BassCoupler;
        EXPECT_EQ(bass.number, 898);
        EXPECT_TRUE(bass.IsBass());
        EXPECT_EQ(bass.name, "Bass coupler");
        EXPECT_FALSE(bass.displayed);
        EXPECT_EQ(bass.manualIndex, 2);
        EXPECT_EQ(bass.destinationManual, c.destination);
        EXPECT_EQ(bass.keyShift, c.shift);
        EXPECT_EQ(bass.midiKey, 40);
        const OrgCoupler& discant = *organ->DiscantCoupler;
        EXPECT_EQ(discant.number, 899);
        EXPECT_TRUE(discant.IsDiscant());
        EXPECT_EQ(discant.name, "Discant coupler");
        EXPECT_EQ(discant.manualIndex, 1);
        EXPECT_EQ(discant.destinationManual, 2);
        EXPECT_EQ(discant.keyShift, 7);
        EXPECT_EQ(discant.midiKey, 0);
    }
}

TEST_F(DefinitionParserTest, InformationFileLiesBesideTheOrgan)
{
    namespace fs = std::filesystem;
    // The InfoFn value points into a subfolder that does hold the file, yet the parse must not
    // find it there. The same text is parsed again once Info.htm sits in the organ's own folder,
    // and then the full path is expected.
    fs::create_directories(dir.File("docs"));
    dir.Write("docs/Info.htm", "elsewhere");
    const std::string text = IniText(SmallOrgan({{"InfoFn", "docs\\Info.htm"}}));

    // Only in the organ's own folder.
    EXPECT_EQ(Parse(text), "");
    EXPECT_EQ(organ->InfoFilename, "");
    dir.Write("Info.htm", "here");
    EXPECT_EQ(Parse(text), "");
    EXPECT_EQ(organ->InfoFilename, wxString::FromUTF8(dir.File("Info.htm")));

    // Without a name: the organ's name with "html".
    EXPECT_EQ(Parse(SmallOrgan(), "Organ.disp"), "");
    // With no InfoFn, the organ's base name with ".html" is looked up. It is found only after
    // Organ.html is written.
    EXPECT_EQ(organ->InfoFilename, "");
    dir.Write("Organ.html", "page");
    EXPECT_EQ(Parse(SmallOrgan(), "Organ.disp"), "");
    EXPECT_EQ(organ->InfoFilename, wxString::FromUTF8(dir.File("Organ.html")));
}

// Records what the parse asks of the console and the frame.
class ConsoleDoubles : public ConsolePanelLink, public OrgFrameLink {
public:
    // The double installs itself as both the console panel link and the frame link while it lives,
    // and clears both when destroyed. It must therefore be declared before the parse and outlive
    // it.
    ConsoleDoubles()
    {
        SetConsolePanelLink(this);
        SetOrgFrameLink(this);
    }
    ~ConsoleDoubles() override
    {
        SetConsolePanelLink(nullptr);
        SetOrgFrameLink(nullptr);
    }
    // Only RebuildConsole and ShowPanel leave a trace, as the strings "rebuild" and "show
    // <index>". Every other call is accepted and ignored.
    void RebuildConsole(int, int) override { log.push_back("rebuild"); }
    void RefreshAll() override {}
    void SetContextControl(OrgDispControl*) override {}
    void PopupMenu(wxWindow*, wxMenu&) override {}
    wxWindow* GetWindow() override { return nullptr; }
    void SetModified(bool, bool) override {}
    void CreateEnclosureMeters() override {}
    void ShowPanel(int index) override { log.push_back("show " + std::to_string(index)); }

    std::vector<std::string> log;
};

TEST_F(DefinitionParserTest, EndsWithThePanelsAndTheConsole)
{
    ConsoleDoubles doubles;
    EXPECT_EQ(Parse(SmallOrgan()), "");
    // A parse ends with one console rebuild followed by showing panel -1, in that order. By then
    // the locker, two named windchests and the global organ pointer are in place.
    EXPECT_EQ(doubles.log, (std::vector<std::string>{"rebuild", "show -1"}));
    ASSERT_NE(organ->Locker, nullptr);
    EXPECT_EQ(organ->Locker->name, "Reg.Locker");
    ASSERT_EQ(organ->Windchests.size(), 2u);
    EXPECT_EQ(organ->Windchests[0]->name, "Windchest #0");
    EXPECT_EQ(organ->Windchests[1]->name, "Windchest #1");
    EXPECT_EQ(theOrgan, organ.get());
}

} // namespace
