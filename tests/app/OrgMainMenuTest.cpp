/*
 * Tests for the main menu: each menu is built by OrgMainMenu over a test settings store and
 * compared with a table of expected items, or checked for its accelerators, number prefixes, '&'
 * escaping and id limits. Items turns a wxMenu into kind, id and label triples, and Describe turns
 * those into text, so a mismatch prints both whole listings. MainMenuGui opens the settings before
 * each test and clears theOrgan after it. PanelList puts test-owned windowless panels into an
 * organ's frame list and empties that list again when it goes. MainMenuDemoGui uses the real frame
 * with the demo organ and reads which submenus are enabled when a menu opens.
 */
#include "console/OrgMainMenu.h"

#include "DemoFrameFixture.h"

#include "app/FrameMenuCommand.h"
#include "app/OrgFrame.h"
#include "console/ExFrame.h"
#include "console/ExImageFiles.h"
#include "console/OrgTuneList.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One item as the menu shows it: 'n' normal, 'c' check, 's' separator,
// 'm' submenu (its id is the framework's automatic one).
struct Item {
    // The label as the menu holds it, with the '&' mnemonic and any accelerator after a tab;
    // separators carry an empty text.
    wxString text;
    // -1 for separators and submenus, so that expected tables need not know the ids the framework
    // assigns to them.
    int id;
    char kind;
};

// Reads the items in menu order and classifies each one. A separator is tested first and a submenu
// before a check item, so each item gets exactly one kind.
std::vector<Item> Items(const wxMenu* menu)
{
    std::vector<Item> items;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        char kind = 'n';
        if (item->IsSeparator())
            kind = 's';
        else if (item->IsSubMenu())
            kind = 'm';
        else if (item->IsCheck())
            kind = 'c';
        // A separator's label is replaced by an empty text, and submenus and separators get id -1,
        // matching how the tables write them.
        items.push_back({item->IsSeparator() ? wxString() : item->GetItemLabel(),
                         kind == 'm' || kind == 's' ? -1 : item->GetId(), kind});
    }
    return items;
}

// One line per item as "kind id text", for example "s -1 " for a separator. Comparing these texts
// instead of the vectors makes a failure show the full expected and actual menus.
std::string Describe(const std::vector<Item>& items)
{
    std::string text;
    for (const Item& item : items)
        text += std::string(1, item.kind) + " " + std::to_string(item.id) + " " +
                item.text.ToStdString(wxConvUTF8) + "\n";
    return text;
}

// ASSERT_NE returns from this helper only, so a null menu fails the calling test but does not stop
// it.
void ExpectItems(const wxMenu* menu, const std::vector<Item>& expected)
{
    ASSERT_NE(menu, nullptr);
    const std::vector<Item> actual = Items(menu);
    EXPECT_EQ(Describe(actual), Describe(expected));
}

// Returns the first submenu whose label matches exactly, '&' included, or nullptr; ExpectItems
// then reports the nullptr as a failure.
const wxMenu* SubMenu(const wxMenu* menu, const wxString& label)
{
    for (const wxMenuItem* item : menu->GetMenuItems())
        if (item->IsSubMenu() && item->GetItemLabel() == label)
            return item->GetSubMenu();
    return nullptr;
}

// The first menu of the bar, in order; the accelerator after the tab is part of the label that is
// compared.
const std::vector<Item> ProgramMenu = {
    {"&Open...\tCtrl+O", OrgCmd::Open, 'n'},
    {"Open &managed...\tShift+Ctrl+O", OrgCmd::OpenManaged, 'n'},
    {"Recent &files", -1, 'm'},
    {"&Import .ORGAN file...", OrgCmd::ImportOrgan, 'n'},
    {"&Close", OrgCmd::Close, 'n'},
    {"", -1, 's'},
    {"Relo&ad", OrgCmd::Reload, 'n'},
    {"&Revert", OrgCmd::Revert, 'n'},
    {"&Properties...", OrgCmd::Properties, 'n'},
    {"", -1, 's'},
    {"Registration &load...", OrgCmd::LoadRegistration, 'n'},
    {"Registration &save...", OrgCmd::SaveRegistration, 'n'},
    {"PIPES crea&tion", OrgCmd::CreatePipes, 'n'},
    {"", -1, 's'},
    {"Program &exit", OrgCmd::Exit, 'n'},
};

// Kind 'c' marks check items; their checked state is not compared here.
const std::vector<Item> FunctionsMenu = {
    {"&Setzer SET\tNum *", OrgCmd::SetzerSet, 'c'},
    {"Setzer &+1\tNum +", OrgCmd::SetzerPlus1, 'n'},
    {"S&etzer +10", OrgCmd::SetzerPlus10, 'n'},
    {"Se&tzer +100", OrgCmd::SetzerPlus100, 'n'},
    {"Setzer &-1\tNum -", OrgCmd::SetzerMinus1, 'n'},
    {"Set&zer -10", OrgCmd::SetzerMinus10, 'n'},
    {"Setzer -10&0", OrgCmd::SetzerMinus100, 'n'},
    {"&C = main registration", OrgCmd::GeneralMain, 'n'},
    {"&GC = all stops off", OrgCmd::GeneralClear, 'n'},
    {"Setzer &panel", OrgCmd::SetzerPanel, 'c'},
    {"Setzer setti&ngs...", OrgCmd::SetzerSettings, 'n'},
    {"", -1, 's'},
    {"Cresc sett&ings...", OrgCmd::CrescSettings, 'n'},
    {"Cresc +&1", OrgCmd::CrescPlus1, 'n'},
    {"C&resc -1", OrgCmd::CrescMinus1, 'n'},
    {"Cresc-&out", OrgCmd::CrescOut, 'c'},
    {"", -1, 's'},
    {"Co&upler settings...", OrgCmd::CouplerSettings, 'c'},
    {"B&ass coupler", OrgCmd::BassCoupler, 'c'},
    {"&Discant (sopran) coupler", OrgCmd::DiscantCoupler, 'c'},
};

// What the Instruments menu holds when no disposition is configured: a placeholder item above the
// separator and Modify.
const std::vector<Item> EmptyInstrumentsMenu = {
    {"<no dispositions>", OrgCmd::NoDispositions, 'n'},
    {"", -1, 's'},
    {"&Modify...", OrgCmd::ModifyDispositions, 'n'},
};

const std::vector<Item> AudioMenu = {
    {"&Record...\tCtrl+R", OrgCmd::Record, 'c'},
    {"&Panic\tEscape", OrgCmd::Panic, 'n'},
};

const std::vector<Item> SettingsMenu = {
    {"&MIDI...", OrgCmd::MidiSettings, 'n'},
    {"&Audio...", OrgCmd::AudioSettings, 'n'},
    {"&Reverb...", OrgCmd::ReverbSettings, 'n'},
    {"&Stops...", OrgCmd::StopSettings, 'n'},
    {"&Preferences...", OrgCmd::Preferences, 'n'},
    {"Fine&tune...", OrgCmd::TuneSettings, 'n'},
    {"&Language", -1, 'm'},
};

const std::vector<Item> ExtrasMenu = {
    {"&Midi log...", OrgCmd::MidiLog, 'n'},
    {"&Disposition editor...", OrgCmd::DispositionEditor, 'n'},
    {"&Balances...", OrgCmd::Balances, 'n'},
    {"&Intonation...", OrgCmd::Intonation, 'n'},
    {"&Tuning systems", -1, 'm'},
    {"Short &octave", -1, 'm'},
};

const std::vector<Item> ViewMenu = {
    {"&Normal", OrgCmd::ViewNormal, 'c'},
    {"&Divided", OrgCmd::ViewDivided, 'c'},
    {"&Compact", OrgCmd::ViewCompact, 'c'},
    {"", -1, 's'},
    {"&Layouts", -1, 'm'},
    {"&Skins", -1, 'm'},
    {"&Panels", -1, 'm'},
    {"", -1, 's'},
    {"Show &enclosure pedals", OrgCmd::ShowEnclosurePedals, 'c'},
    {"Show &manuals", OrgCmd::ShowManuals, 'c'},
    {"Show di&visionals", OrgCmd::ShowDivisionals, 'c'},
};

const std::vector<Item> AboutMenu = {{"A&bout", OrgCmd::About, 'n'},
                                     {"&Wave dump", OrgCmd::WaveDump, 'n'}};

// The Skins menu without an organ: its fixed items only. Skinned panels are appended after "No
// skin".
const std::vector<Item> EmptySkinsMenu = {
    {"&Original size", OrgCmd::ZoomOriginal, 'n'},
    {"&Fit to screen", OrgCmd::ZoomFit, 'n'},
    {"&Lock", OrgCmd::SkinLock, 'c'},
    {"", -1, 's'},
    {"&No skin", OrgCmd::NoSkin, 'c'},
};

// Labels of the eight bar menus in bar order; the popup form uses the same labels for its first
// eight submenus.
const char* const Titles[] = {"&Pelmora",  "&Functions", "&Instruments", "&Audio",
                              "&Settings", "E&xtras",    "&View",        "A&bout"};

// The menus built over a test settings store, without an organ.
class MainMenuGui : public ::testing::Test {
protected:
    // The settings store is opened before any test writes recent files or dispositions through
    // g_orgConfig.
    void SetUp() override { settings.Open(); }
    // Clears theOrgan so that a test which pointed it at a local OrgFile leaves no pointer to a
    // destroyed object for the next test.
    void TearDown() override { theOrgan = nullptr; }
    // Writes the count first and then files at indices 0 to n-1; an empty vector sets the count to
    // zero.
    void SetDispositions(const std::vector<wxString>& files)
    {
        g_orgConfig->SetDispositionCount(static_cast<int>(files.size()));
        for (size_t i = 0; i < files.size(); ++i)
            g_orgConfig->SetDispositionFile(static_cast<int>(i), files[i]);
    }

    TestSettings settings;
};

// A panel window without a native window: the menus read only its name and
// skin.
class WindowlessPanel : public ExFrame {
public:
    // ExFrame is built with NoWindow(), so no native window exists; only name and skinName are
    // set, as the menus read nothing else.
    WindowlessPanel(const wxString& title, const wxString& skin) : ExFrame(NoWindow())
    {
        name = title;
        skinName = skin;
    }
};

// The organ's panel list over panels the test owns.
class PanelList {
public:
    // Holds the organ by reference, so the organ must outlive the list.
    explicit PanelList(OrgFile& organ) : organ_(organ) {}
    // Empties the organ's whole Frames list before the members are destroyed, so the organ never
    // keeps pointers to the panels freed right after.
    ~PanelList() { PanelWindows(organ_).Frames.clear(); }
    void Add(const wxString& name, const wxString& skin)
    {
        panels_.push_back(std::make_unique<WindowlessPanel>(name, skin));
        // Frames keeps the order of Add calls; the menu ids below follow these positions.
        PanelWindows(organ_).Frames.push_back(panels_.back().get());
    }

private:
    OrgFile& organ_;
    std::vector<std::unique_ptr<WindowlessPanel>> panels_;
};

} // namespace

TEST_F(MainMenuGui, TheMenuBarHoldsEveryItemOfTheEightMenus)
{
    PELMORA_REQUIRE_GUI();
    // The argument false builds the menu-bar form, which has no popup.
    OrgMainMenu menu(false);
    wxMenuBar* bar = menu.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menu.GetPopupMenu(), nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), Titles[i]);

    // In Titles order, so table i is compared with bar menu i.
    const std::vector<Item>* tables[] = {&ProgramMenu, &FunctionsMenu, &EmptyInstrumentsMenu,
                                         &AudioMenu,   &SettingsMenu,  &ExtrasMenu,
                                         &ViewMenu,    &AboutMenu};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(Titles[i]);
        ExpectItems(bar->GetMenu(i), *tables[i]);
        // OrgCmd::Exit is the framework's stock exit id, whose help text it keeps.
        for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
            EXPECT_TRUE(item->GetHelp().empty() || item->GetId() == OrgCmd::Exit)
                << item->GetItemLabel();
    }
    // Bar menu 4 is Settings and 5 is Extras, following Titles.
    ExpectItems(SubMenu(bar->GetMenu(4), "&Language"),
                {{"&Hungarian", OrgCmd::LanguageHungarian, 'c'},
                 {"&English", OrgCmd::LanguageEnglish, 'c'},
                 {"&German", OrgCmd::LanguageGerman, 'c'}});
    ExpectItems(SubMenu(bar->GetMenu(5), "Short &octave"),
                {{"&Normal", OrgCmd::ShortOctaveFirst, 'c'},
                 {"starting with &E", OrgCmd::ShortOctave(1), 'c'},
                 {"starting with &C", OrgCmd::ShortOctave(2), 'c'}});
    // Without an organ: the skins hold the fixed items, panels and layouts nothing.
    ExpectItems(menu.GetSkinsMenu(), EmptySkinsMenu);
    // Without an organ the panel, layout and recent menus are empty, and the tuning menu holds
    // only "Equal".
    ExpectItems(menu.GetPanelsMenu(), {});
    ExpectItems(menu.GetLayoutsMenu(), {});
    ExpectItems(menu.GetRecentMenu(), {});
    ExpectItems(menu.GetTuningMenu(), {{"Equal", OrgCmd::TuningFirst, 'c'}});
}

TEST_F(MainMenuGui, KeypadAcceleratorsNameTheKeypadKeys)
{
    PELMORA_REQUIRE_GUI();
    OrgMainMenu menu(false);
    const struct {
        int id;
        int key;
    } cases[] = {{OrgCmd::SetzerSet, WXK_NUMPAD_MULTIPLY},
                 {OrgCmd::SetzerPlus1, WXK_NUMPAD_ADD},
                 {OrgCmd::SetzerMinus1, WXK_NUMPAD_SUBTRACT},
                 {OrgCmd::Record, 'R'},
                 {OrgCmd::Panic, WXK_ESCAPE},
                 {OrgCmd::Open, 'O'}};
    for (const auto& c : cases) {
        wxMenuItem* item = menu.GetMenuBar()->FindItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        // GetAccel returns a new entry that the caller owns; the unique_ptr frees it. A null means
        // the label has no accelerator.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        ASSERT_NE(accel, nullptr) << c.id;
        // The Setzer items must report the keypad key codes, not the plain '*', '+' or '-'
        // characters.
        EXPECT_EQ(accel->GetKeyCode(), c.key) << c.id;
    }
}

TEST_F(MainMenuGui, ThePopupHoldsTheEightMenusAndExitLast)
{
    PELMORA_REQUIRE_GUI();
    // The argument true builds the popup form: no menu bar, nine items, which are eight submenus
    // and Exit.
    auto menu = std::make_unique<OrgMainMenu>(true);
    EXPECT_EQ(menu->GetMenuBar(), nullptr);
    wxMenu* popup = menu->GetPopupMenu();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetMenuItemCount(), 9u);
    for (size_t i = 0; i < 8; ++i) {
        const wxMenuItem* item = popup->FindItemByPosition(i);
        EXPECT_TRUE(item->IsSubMenu());
        EXPECT_EQ(item->GetItemLabel(), Titles[i]);
    }
    const wxMenuItem* last = popup->FindItemByPosition(8);
    EXPECT_EQ(last->GetId(), OrgCmd::Exit);
    EXPECT_EQ(last->GetItemLabel(), "Program &exit");
    ExpectItems(popup->FindItemByPosition(0)->GetSubMenu(), ProgramMenu);
    // Destroying the object frees every menu (the sanitizer watches).
    menu.reset();
    // The caller owns the menu CreateZoomMenu returns. It holds only the two zoom items, without
    // the Lock and skin items of the Skins menu.
    std::unique_ptr<wxMenu> zoom(CreateZoomMenu());
    ExpectItems(zoom.get(), {{"&Original size", OrgCmd::ZoomOriginal, 'n'},
                             {"&Fit to screen", OrgCmd::ZoomFit, 'n'}});
}

// Index 0 gives "&1. ", 8 gives "&9. ", 9 gives "1&0. " with the mnemonic on the zero, and any
// index from 10 on gives no prefix. MenuDataText doubles each '&' so that data never creates a
// mnemonic.
TEST_F(MainMenuGui, NumberPrefixesAndDataTexts)
{
    const struct {
        int index;
        const char* prefix;
    } cases[] = {{0, "&1. "}, {8, "&9. "}, {9, "1&0. "}, {10, ""}, {999, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MenuNumberPrefix(c.index), c.prefix) << c.index;
    EXPECT_EQ(MenuDataText("Bach & Son"), "Bach && Son");
}

// Slot n shows as "&n. " with id RecentFile(n-1), and RecentFirst stands for slot 1. Only a
// lowercase ".disp" is dropped: "/o/A.disp" becomes "/o/A", while "/o/A.DISP" stays. Empty slots
// leave gaps, and slot 4 still reads "&4.".
TEST_F(MainMenuGui, RecentFilesKeepTheirNumbersAndDropOrganExtensions)
{
    PELMORA_REQUIRE_GUI();
    g_orgConfig->SetRecentFile(1, "/o/A.disp");
    g_orgConfig->SetRecentFile(2, "/o/A.DISP");
    g_orgConfig->SetRecentFile(4, "/o/Bach & Son");
    OrgMainMenu menu(false);
    ExpectItems(menu.GetRecentMenu(), {{"&1. /o/A", OrgCmd::RecentFirst, 'n'},
                                       {"&2. /o/A.DISP", OrgCmd::RecentFile(1), 'n'},
                                       {"&4. /o/Bach && Son", OrgCmd::RecentFile(3), 'n'}});
    // A change of the list rebuilds it in order.
    g_orgConfig->SetRecentFile(3, "/o/C");
    // Emptying slot 1 removes its item, and the others keep their slot numbers and ids.
    g_orgConfig->SetRecentFile(1, "");
    menu.UpdateRecentFiles();
    ExpectItems(menu.GetRecentMenu(), {{"&2. /o/A.DISP", OrgCmd::RecentFile(1), 'n'},
                                       {"&3. /o/C", OrgCmd::RecentFile(2), 'n'},
                                       {"&4. /o/Bach && Son", OrgCmd::RecentFile(3), 'n'}});
}

// Consecutive files from one folder form a submenu labelled with the folder. Inside it the
// numbering restarts at 1, but the ids follow the global index (x is 0, y is 1). "/A/w.organ"
// stands alone because "/B" breaks the run; a single file shows its full path without extension.
TEST_F(MainMenuGui, DispositionsFormGroupsPerFolderRun)
{
    PELMORA_REQUIRE_GUI();
    SetDispositions({"/A/x.disp", "/A/y.disp", "/B/z.disp", "/A/w.organ"});
    OrgMainMenu menu(false);
    ExpectItems(menu.GetInstrumentsMenu(), {{"&1. /A/", -1, 'm'},
                                            {"&2. /B/z", OrgCmd::Disposition(2), 'n'},
                                            {"&3. /A/w", OrgCmd::Disposition(3), 'n'},
                                            {"", -1, 's'},
                                            {"&Modify...", OrgCmd::ModifyDispositions, 'n'}});
    ExpectItems(SubMenu(menu.GetInstrumentsMenu(), "&1. /A/"),
                {{"&1. x", OrgCmd::DispositionFirst, 'n'}, {"&2. y", OrgCmd::Disposition(1), 'n'}});

    // Eleven folders: the tenth numbered "1&0. ", the eleventh not at all.
    std::vector<wxString> files;
    // Eleven folders with one file each: 11 items, a separator and Modify, 13 in all.
    for (int i = 0; i < 11; ++i)
        files.push_back(wxString::Format("/F%d/d.disp", i));
    SetDispositions(files);
    menu.UpdateInstrumentsMenu();
    const std::vector<Item> items = Items(menu.GetInstrumentsMenu());
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[9].text, "1&0. /F9/d");
    // Index 10 has no prefix but still has its id, Disposition(10).
    EXPECT_EQ(items[10].text, "/F10/d");
    EXPECT_EQ(items[10].id, OrgCmd::Disposition(10));

    // A list beyond its block stops there: no item takes another command's id.
    files.clear();
    for (int i = 0; i < 1001; ++i)
        files.push_back(wxString::Format("/G%d/Bach & Son.disp", i));
    SetDispositions(files);
    menu.UpdateInstrumentsMenu();
    // 1002 items are 1000 dispositions, the separator and Modify. So the block from
    // DispositionFirst to DispositionLast takes 1000 files, and the 1001st is left out.
    EXPECT_EQ(menu.GetInstrumentsMenu()->GetMenuItemCount(), 1002u);
    EXPECT_NE(menu.GetMenuBar()->FindItem(OrgCmd::DispositionLast), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(OrgCmd::NoDispositions), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(OrgCmd::ModifyDispositions)->GetItemLabel(),
              "&Modify...");
    EXPECT_EQ(menu.GetMenuBar()->FindItem(OrgCmd::DispositionFirst)->GetItemLabel(),
              "&1. /G0/Bach && Son");

    // An empty list brings back the placeholder form.
    SetDispositions({});
    menu.UpdateInstrumentsMenu();
    ExpectItems(menu.GetInstrumentsMenu(), EmptyInstrumentsMenu);
}

TEST_F(MainMenuGui, TuningSystemsComeFromTheTuningList)
{
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    // The program path points into the temporary folder, where Tunes.ini is written below.
    SetExProgramPath(wxString::FromUTF8(dir.File("pelmora")));
    {
        // No list, and a list from no file: "Equal" alone.
        OrgMainMenu none(false);
        // No OrgTuneList exists at this point; the OrgTuneList built from no file that follows
        // still yields only "Equal".
        ASSERT_EQ(none.GetTuningMenu()->GetMenuItemCount(), 1u);
        OrgTuneList empty;
        OrgMainMenu equal(false);
        wxMenu* menu = equal.GetTuningMenu();
        ASSERT_EQ(menu->GetMenuItemCount(), 1u);
        EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 6082);
        EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), "Equal");
        EXPECT_TRUE(menu->FindItemByPosition(0)->IsCheck());
    }
    // Declares 99 tunes named "T1 & Co" to "T99 & Co".
    std::string file = "[Tunes]\nNTunes=99\n";
    for (int i = 1; i <= 99; ++i)
        file += "[Tune" + std::to_string(i) + "]\nName=T" + std::to_string(i) + " & Co\n";
    dir.Write("Tunes.ini", file);
    OrgTuneList list;
    OrgMainMenu all(false);
    wxMenu* menu = all.GetTuningMenu();
    // All 99 tunes appear and no separate "Equal" is added, so the list replaces the default item.
    ASSERT_EQ(menu->GetMenuItemCount(), 99u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 6082);
    // The first and last ids differ by 98 across 99 items.
    EXPECT_EQ(menu->FindItemByPosition(98)->GetId(), 6180);
    EXPECT_TRUE(menu->FindItemByPosition(98)->IsCheck());
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), "T1 && Co") << "no mnemonic from data";
    // Resets the program path so later tests do not look into this temporary folder, which is
    // removed when dir goes.
    SetExProgramPath(wxString());
}

// The file the build puts beside the program reads without a report, so the
// running program offers more than "Equal".
TEST_F(MainMenuGui, TheProgramsOwnTunesIniOffersItsTemperaments)
{
    PELMORA_REQUIRE_GUI();
    // Clears the recorded prompts, so any report raised while the list loads shows up in the check
    // below.
    TestPrompt().asked.clear();
    // Points at the built program, so the Tunes.ini the build puts beside it is read.
    SetExProgramPath(PELMORA_BINARY);
    OrgTuneList list;
    OrgMainMenu menu(false);
    SetExProgramPath(wxString());
    EXPECT_TRUE(TestPrompt().asked.empty());
    ASSERT_GE(list.Count(), 2);
    EXPECT_EQ(menu.GetTuningMenu()->GetMenuItemCount(), static_cast<size_t>(list.Count()));
    EXPECT_EQ(menu.GetTuningMenu()->FindItemByPosition(0)->GetItemLabel(), "Equal");
    EXPECT_EQ(menu.GetTuningMenu()->FindItemByPosition(1)->GetItemLabel(), "Meantone (1/4 comma)");
    // The failure messages name cents[0] as C and cents[9] as A.
    const OrgTune meantone = list.GetName(1);
    EXPECT_EQ(meantone.cents[0], 10) << "C";
    EXPECT_EQ(meantone.cents[9], 0) << "A";
}

// Panels without a skin go to the Panels menu and skinned ones to the end of the Skins menu.
// Either way the id comes from the position in Frames: "plain" at 0 is PanelFirst, "Bach & Son" at
// 1 is Panel(1), "other" at 2 is Panel(2).
TEST_F(MainMenuGui, PanelsSkinsAndLayoutsFollowTheOrgan)
{
    PELMORA_REQUIRE_GUI();
    OrgFile organ;
    theOrgan = &organ;
    PanelList panels(organ);
    panels.Add("plain", "");
    panels.Add("Bach & Son", "skin");
    panels.Add("other", "");
    organ.SetLayoutCount(3);
    organ.LayoutNames = {"One", "Two", "Three"};
    OrgMainMenu menu(false);
    ExpectItems(menu.GetPanelsMenu(),
                {{"plain", OrgCmd::PanelFirst, 'c'}, {"other", OrgCmd::Panel(2), 'c'}});
    std::vector<Item> skins = EmptySkinsMenu;
    skins.push_back({"Bach && Son", OrgCmd::Panel(1), 'c'});
    ExpectItems(menu.GetSkinsMenu(), skins);
    // Layout n is labelled "&n. name" with id Layout(n-1).
    ExpectItems(menu.GetLayoutsMenu(), {{"&1. One", OrgCmd::LayoutFirst, 'c'},
                                        {"&2. Two", OrgCmd::Layout(1), 'c'},
                                        {"&3. Three", OrgCmd::Layout(2), 'c'}});

    // With a single layout the Layouts menu is empty; it lists layouts only when there are at
    // least two.
    organ.SetLayoutCount(1);
    menu.UpdateLayoutsMenu();
    ExpectItems(menu.GetLayoutsMenu(), {});

    // 1001 panels: the block ends at OrgCmd::PanelLast, where the layouts begin.
    for (int i = 3; i < 1001; ++i)
        panels.Add("p", "");
    menu.UpdatePanelMenus();
    // 1001 panels: positions 0 to 999 fit the block, position 1 is skinned and position 1000 is
    // left out, which leaves 999 items.
    EXPECT_EQ(menu.GetPanelsMenu()->GetMenuItemCount(), 999u);
    EXPECT_NE(menu.GetMenuBar()->FindItem(OrgCmd::PanelLast), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(OrgCmd::LayoutFirst), nullptr);

    theOrgan = nullptr;
    // With no organ the Panels menu empties and Skins returns to its fixed items.
    menu.UpdatePanelMenus();
    ExpectItems(menu.GetPanelsMenu(), {});
    ExpectItems(menu.GetSkinsMenu(), EmptySkinsMenu);
}

namespace {

// The real frame with the demo organ loaded: its layouts, panels and recent
// entry fill the submenus.
class MainMenuDemoGui : public DemoFrameTest {
protected:
    // Whether item `id` is enabled once the menu bar's menu `index` opens.
    bool EnabledWhenOpened(size_t index, int id)
    {
        // Sends the menu-open event through the frame's own event handling, as opening the menu
        // would, so any handler there updates the enabled states before the item is read.
        wxMenuBar* bar = frame->GetMenuBar();
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, bar->GetMenu(index));
        open.SetEventObject(frame);
        frame->ProcessWindowEvent(open);
        return bar->FindItem(id)->IsEnabled();
    }
};

// Positions in Titles of Pelmora and View.
constexpr size_t ProgramIndex = 0;
constexpr size_t ViewIndex = 6;

} // namespace

TEST_F(MainMenuDemoGui, ASubmenuOpensOnlyWhileItHoldsSomething)
{
    // View > Layouts and Panels stayed enabled with nothing to choose (the
    // demo has one layout and no panel window, and no organ has none) and
    // opened a blank box; so did Recent files before any organ was opened.
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(EnabledWhenOpened(ViewIndex, OrgCmd::LayoutsMenu));
    EXPECT_FALSE(EnabledWhenOpened(ViewIndex, OrgCmd::PanelsMenu));
    EXPECT_TRUE(EnabledWhenOpened(ProgramIndex, OrgCmd::RecentMenu));
    {
        // A second layout and a panel window, as the disposition editor adds
        // them and has the menus rebuilt.
        theOrgan->SetLayoutCount(2);
        // Scoped so that its destructor clears Frames at the block end; the later UpdatePanelMenus
        // rebuilds the panel menus from that emptied list.
        PanelList panels(*theOrgan);
        panels.Add("Pedal", "");
        frame->UpdateLayoutsMenu();
        frame->UpdatePanelMenus();
        EXPECT_TRUE(EnabledWhenOpened(ViewIndex, OrgCmd::LayoutsMenu));
        EXPECT_TRUE(EnabledWhenOpened(ViewIndex, OrgCmd::PanelsMenu));
    }
    theOrgan->SetLayoutCount(1);
    frame->UpdatePanelMenus();

    ASSERT_TRUE(ChooseMenuItem(frame, OrgCmd::Close));
    // The close may finish in later events, so events are pumped until theOrgan is null.
    ASSERT_TRUE(PumpEventsUntil([] { return theOrgan == nullptr; }));
    EXPECT_FALSE(EnabledWhenOpened(ViewIndex, OrgCmd::LayoutsMenu));
    EXPECT_FALSE(EnabledWhenOpened(ViewIndex, OrgCmd::PanelsMenu));
    // The closed organ is still a recent file.
    EXPECT_TRUE(EnabledWhenOpened(ProgramIndex, OrgCmd::RecentMenu));
    // Empties every recent slot from 1 to RecentCount; after the rebuild Recent files has nothing
    // to show and stays disabled.
    for (int n = 1; n <= OrgCmd::RecentCount; ++n)
        g_orgConfig->SetRecentFile(n, wxString());
    frame->GetMainMenu().UpdateRecentFiles();
    EXPECT_FALSE(EnabledWhenOpened(ProgramIndex, OrgCmd::RecentMenu));
}
