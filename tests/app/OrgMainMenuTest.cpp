#include "console/OrgMainMenu.h"

#include "app/OrgFrame.h"
#include "console/ExFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One item as the menu shows it: 'n' normal, 'c' check, 's' separator,
// 'm' submenu (its id is the framework's automatic one).
struct Item {
    wxString text;
    int id;
    char kind;
};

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
        items.push_back({item->IsSeparator() ? wxString() : item->GetItemLabel(),
                         kind == 'm' || kind == 's' ? -1 : item->GetId(), kind});
    }
    return items;
}

std::string Describe(const std::vector<Item>& items)
{
    std::string text;
    for (const Item& item : items)
        text += std::string(1, item.kind) + " " + std::to_string(item.id) + " " +
                item.text.ToStdString(wxConvUTF8) + "\n";
    return text;
}

void ExpectItems(const wxMenu* menu, const std::vector<Item>& expected)
{
    ASSERT_NE(menu, nullptr);
    const std::vector<Item> actual = Items(menu);
    EXPECT_EQ(Describe(actual), Describe(expected));
}

const wxMenu* SubMenu(const wxMenu* menu, const wxString& label)
{
    for (const wxMenuItem* item : menu->GetMenuItems())
        if (item->IsSubMenu() && item->GetItemLabel() == label)
            return item->GetSubMenu();
    return nullptr;
}

const std::vector<Item> ProgramMenu = {
    {"&Open...\tCtrl+O", 6000, 'n'},
    {"Open &managed...\tShift+Ctrl+O", 6002, 'n'},
    {"Recent &files", -1, 'm'},
    {"&Import .ORGAN file...", 6001, 'n'},
    {"C&lose", 6016, 'n'},
    {"", -1, 's'},
    {"R&eload", 6003, 'n'},
    {"&Revert", 6004, 'n'},
    {"&Properties...", 6019, 'n'},
    {"", -1, 's'},
    {"Registration &load...", 6021, 'n'},
    {"Registration &save...", 6020, 'n'},
    {"&PIPES creation", 6018, 'n'},
    {"", -1, 's'},
    {"Program &exit", 5006, 'n'},
};

const std::vector<Item> FunctionsMenu = {
    {"&Setzer SET\tNum *", 6022, 'c'},
    {"Setzer &+1\tNum +", 6024, 'n'},
    {"S&etzer +10", 6025, 'n'},
    {"Se&tzer +100", 6026, 'n'},
    {"Setzer &-1\tNum -", 6027, 'n'},
    {"Set&zer -10", 6028, 'n'},
    {"Setze&r -100", 6029, 'n'},
    {"&C = main registration", 6030, 'n'},
    {"&GC = all stops off", 6031, 'n'},
    {"Setzer &panel", 6032, 'c'},
    {"Setzer setti&ngs...", 6033, 'n'},
    {"", -1, 's'},
    {"Cresc &settings...", 6070, 'n'},
    {"Cresc +&1", 6071, 'n'},
    {"C&resc -1", 6072, 'n'},
    {"Cresc-&out", 6073, 'c'},
    {"", -1, 's'},
    {"&Coupler settings...", 6075, 'c'},
    {"B&ass coupler", 6076, 'c'},
    {"&Discant (sopran) coupler", 6077, 'c'},
};

const std::vector<Item> EmptyInstrumentsMenu = {
    {"<no dispositions>", 7284, 'n'},
    {"", -1, 's'},
    {"&Modify...", 7285, 'n'},
};

const std::vector<Item> AudioMenu = {
    {"&Record...\tCtrl+R", 6282, 'c'},
    {"&Panic\tEscape", 6283, 'n'},
};

const std::vector<Item> SettingsMenu = {
    {"&MIDI...", 7286, 'n'},  {"&Audio...", 7287, 'n'},       {"&Reverb...", 7288, 'n'},
    {"&Stops...", 7290, 'n'}, {"&Preferences...", 7289, 'n'}, {"Fine&tune...", 7292, 'n'},
    {"Language", -1, 'm'},
};

const std::vector<Item> ExtrasMenu = {
    {"&Midi log...", 6078, 'n'},  {"&Disposition editor...", 6079, 'n'},
    {"&Balances...", 6080, 'n'},  {"&Intonation...", 6081, 'n'},
    {"&Tuning systems", -1, 'm'}, {"Short &octave", -1, 'm'},
};

const std::vector<Item> ViewMenu = {
    {"&Normal", 7316, 'c'},
    {"&Divided", 7317, 'c'},
    {"&Compact", 7318, 'c'},
    {"", -1, 's'},
    {"&Layouts", -1, 'm'},
    {"&Skins", -1, 'm'},
    {"&Panels", -1, 'm'},
    {"", -1, 's'},
    {"Show &enclosure pedals", 7319, 'c'},
    {"Show &manuals", 7320, 'c'},
    {"Show di&visionals", 7321, 'c'},
};

const std::vector<Item> AboutMenu = {{"A&bout", 7298, 'n'}, {"Wave dump", 7299, 'n'}};

const std::vector<Item> EmptySkinsMenu = {
    {"Original size", 7322, 'n'}, {"Fit to screen", 7323, 'n'}, {"Lock", 7324, 'c'}, {"", -1, 's'},
    {"No skin", 7325, 'c'},
};

const char* const Titles[] = {"&Pelmora",  "&Functions", "&Instruments", "&Audio",
                              "&Settings", "E&xtras",    "&View",        "A&bout"};

// The menus built over a test settings store, without an organ.
class MainMenuGui : public ::testing::Test {
protected:
    void SetUp() override { settings.Open(); }
    void TearDown() override { theOrgan = nullptr; }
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
    WindowlessPanel(const wxString& title, const wxString& skin) : ExFrame(NoWindow())
    {
        name = title;
        skinName = skin;
    }
};

// The organ's panel list over panels the test owns.
class PanelList {
public:
    explicit PanelList(OrgFile& organ) : organ_(organ) {}
    ~PanelList() { organ_.Panels.Frames.clear(); }
    void Add(const wxString& name, const wxString& skin)
    {
        panels_.push_back(std::make_unique<WindowlessPanel>(name, skin));
        organ_.Panels.Frames.push_back(panels_.back().get());
    }

private:
    OrgFile& organ_;
    std::vector<std::unique_ptr<WindowlessPanel>> panels_;
};

} // namespace

TEST_F(MainMenuGui, TheMenuBarHoldsEveryItemOfTheEightMenus)
{
    PELMORA_REQUIRE_GUI();
    OrgMainMenu menu(false);
    wxMenuBar* bar = menu.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menu.GetPopupMenu(), nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), Titles[i]);

    const std::vector<Item>* tables[] = {&ProgramMenu, &FunctionsMenu, &EmptyInstrumentsMenu,
                                         &AudioMenu,   &SettingsMenu,  &ExtrasMenu,
                                         &ViewMenu,    &AboutMenu};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(Titles[i]);
        ExpectItems(bar->GetMenu(i), *tables[i]);
        // 5006 is the framework's stock exit id, whose help text it keeps.
        for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
            EXPECT_TRUE(item->GetHelp().empty() || item->GetId() == 5006) << item->GetItemLabel();
    }
    ExpectItems(SubMenu(bar->GetMenu(4), "Language"),
                {{"Hungarian", 9327, 'c'}, {"English", 9328, 'c'}, {"German", 9329, 'c'}});
    ExpectItems(
        SubMenu(bar->GetMenu(5), "Short &octave"),
        {{"&Normal", 6182, 'c'}, {"starting with &E", 6183, 'c'}, {"starting with &C", 6184, 'c'}});
    // Without an organ: the skins hold the fixed items, panels and layouts nothing.
    ExpectItems(menu.GetSkinsMenu(), EmptySkinsMenu);
    ExpectItems(menu.GetPanelsMenu(), {});
    ExpectItems(menu.GetLayoutsMenu(), {});
    ExpectItems(menu.GetRecentMenu(), {});
    ExpectItems(menu.GetTuningMenu(), {{"Equal", 6082, 'c'}});
}

TEST_F(MainMenuGui, KeypadAcceleratorsNameTheKeypadKeys)
{
    PELMORA_REQUIRE_GUI();
    OrgMainMenu menu(false);
    const struct {
        int id;
        int key;
    } cases[] = {{6022, WXK_NUMPAD_MULTIPLY}, {6024, WXK_NUMPAD_ADD},
                 {6027, WXK_NUMPAD_SUBTRACT}, {6282, 'R'},
                 {6283, WXK_ESCAPE},          {6000, 'O'}};
    for (const auto& c : cases) {
        wxMenuItem* item = menu.GetMenuBar()->FindItem(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        ASSERT_NE(accel, nullptr) << c.id;
        EXPECT_EQ(accel->GetKeyCode(), c.key) << c.id;
    }
}

TEST_F(MainMenuGui, ThePopupHoldsTheEightMenusAndExitLast)
{
    PELMORA_REQUIRE_GUI();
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
    EXPECT_EQ(last->GetId(), 5006);
    EXPECT_EQ(last->GetItemLabel(), "Program &exit");
    ExpectItems(popup->FindItemByPosition(0)->GetSubMenu(), ProgramMenu);
    // Destroying the object frees every menu (the sanitizer watches).
    menu.reset();
    std::unique_ptr<wxMenu> zoom(CreateZoomMenu());
    ExpectItems(zoom.get(), {{"Original size", 7322, 'n'}, {"Fit to screen", 7323, 'n'}});
}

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

TEST_F(MainMenuGui, RecentFilesKeepTheirNumbersAndDropOrganExtensions)
{
    PELMORA_REQUIRE_GUI();
    g_orgConfig->SetRecentFile(1, "/o/A.disp");
    g_orgConfig->SetRecentFile(2, "/o/A.DISP");
    g_orgConfig->SetRecentFile(4, "/o/Bach & Son");
    OrgMainMenu menu(false);
    ExpectItems(
        menu.GetRecentMenu(),
        {{"&1. /o/A", 6006, 'n'}, {"&2. /o/A.DISP", 6007, 'n'}, {"&4. /o/Bach && Son", 6009, 'n'}});
    // A change of the list rebuilds it in order.
    g_orgConfig->SetRecentFile(3, "/o/C");
    g_orgConfig->SetRecentFile(1, "");
    menu.UpdateRecentFiles();
    ExpectItems(
        menu.GetRecentMenu(),
        {{"&2. /o/A.DISP", 6007, 'n'}, {"&3. /o/C", 6008, 'n'}, {"&4. /o/Bach && Son", 6009, 'n'}});
}

TEST_F(MainMenuGui, DispositionsFormGroupsPerFolderRun)
{
    PELMORA_REQUIRE_GUI();
    SetDispositions({"/A/x.disp", "/A/y.disp", "/B/z.disp", "/A/w.organ"});
    OrgMainMenu menu(false);
    ExpectItems(menu.GetInstrumentsMenu(), {{"&1. /A/", -1, 'm'},
                                            {"&2. /B/z", 6286, 'n'},
                                            {"&3. /A/w", 6287, 'n'},
                                            {"", -1, 's'},
                                            {"&Modify...", 7285, 'n'}});
    ExpectItems(SubMenu(menu.GetInstrumentsMenu(), "&1. /A/"),
                {{"&1. x", 6284, 'n'}, {"&2. y", 6285, 'n'}});

    // Eleven folders: the tenth numbered "1&0. ", the eleventh not at all.
    std::vector<wxString> files;
    for (int i = 0; i < 11; ++i)
        files.push_back(wxString::Format("/F%d/d.disp", i));
    SetDispositions(files);
    menu.UpdateInstrumentsMenu();
    const std::vector<Item> items = Items(menu.GetInstrumentsMenu());
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[9].text, "1&0. /F9/d");
    EXPECT_EQ(items[10].text, "/F10/d");
    EXPECT_EQ(items[10].id, 6294);

    // A list beyond its block stops there: no item takes another command's id.
    files.clear();
    for (int i = 0; i < 1001; ++i)
        files.push_back(wxString::Format("/G%d/Bach & Son.disp", i));
    SetDispositions(files);
    menu.UpdateInstrumentsMenu();
    EXPECT_EQ(menu.GetInstrumentsMenu()->GetMenuItemCount(), 1002u);
    EXPECT_NE(menu.GetMenuBar()->FindItem(7283), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(7284), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(7285)->GetItemLabel(), "&Modify...");
    EXPECT_EQ(menu.GetMenuBar()->FindItem(6284)->GetItemLabel(), "&1. /G0/Bach && Son");

    SetDispositions({});
    menu.UpdateInstrumentsMenu();
    ExpectItems(menu.GetInstrumentsMenu(), EmptyInstrumentsMenu);
}

TEST_F(MainMenuGui, TuningSystemsComeFromTheTuningList)
{
    PELMORA_REQUIRE_GUI();
    SetTuningNamesSource([] {
        std::vector<wxString> names;
        for (int i = 0; i < 12; ++i)
            names.push_back(wxString::Format("T%d", i));
        return names;
    });
    OrgMainMenu twelve(false);
    ASSERT_EQ(twelve.GetTuningMenu()->GetMenuItemCount(), 12u);
    EXPECT_EQ(twelve.GetTuningMenu()->FindItemByPosition(11)->GetId(), 6093);
    EXPECT_TRUE(twelve.GetTuningMenu()->FindItemByPosition(11)->IsCheck());
    SetTuningNamesSource([] { return std::vector<wxString>(150, "x"); });
    OrgMainMenu many(false);
    EXPECT_EQ(many.GetTuningMenu()->GetMenuItemCount(), 100u) << "the block holds 100";
}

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
    ExpectItems(menu.GetPanelsMenu(), {{"plain", 7326, 'c'}, {"other", 7328, 'c'}});
    std::vector<Item> skins = EmptySkinsMenu;
    skins.push_back({"Bach && Son", 7327, 'c'});
    ExpectItems(menu.GetSkinsMenu(), skins);
    ExpectItems(menu.GetLayoutsMenu(),
                {{"&1. One", 8326, 'c'}, {"&2. Two", 8327, 'c'}, {"&3. Three", 8328, 'c'}});

    organ.SetLayoutCount(1);
    menu.UpdateLayoutsMenu();
    ExpectItems(menu.GetLayoutsMenu(), {});

    // 1001 panels: the block ends at 8325, where the layouts begin.
    for (int i = 3; i < 1001; ++i)
        panels.Add("p", "");
    menu.UpdatePanelMenus();
    EXPECT_EQ(menu.GetPanelsMenu()->GetMenuItemCount(), 999u);
    EXPECT_NE(menu.GetMenuBar()->FindItem(8325), nullptr);
    EXPECT_EQ(menu.GetMenuBar()->FindItem(8326), nullptr);

    theOrgan = nullptr;
    menu.UpdatePanelMenus();
    ExpectItems(menu.GetPanelsMenu(), {});
    ExpectItems(menu.GetSkinsMenu(), EmptySkinsMenu);
}
