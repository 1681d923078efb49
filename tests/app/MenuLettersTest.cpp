// The letters of the menus: in every menu the real frame shows (the menu bar
// with each of its submenus, a skin panel's popup and the plain panel's zoom
// menu), each item has a letter of its own, so that the letter runs the item
// rather than only moving the highlight between two items that share it.
// Items named by data (tuning systems, panels) carry no letter.
#include "DemoFrameFixture.h"

#include "app/FrameMenuCommand.h"
#include "console/CouplerFrame.h"
#include "console/OrgMainMenu.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace menu_letters {

// The letter of a label ("Relo&ad" → 'a', lower case); 0 for none. "&&" is a
// plain ampersand, and the accelerator after a tab is not part of the label.
wxChar LetterOf(const wxString& label)
{
    for (size_t i = 0; i + 1 < label.length() && label[i] != '\t'; ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return wxTolower(label[i + 1]);
    }
    return 0;
}

bool NamedByData(int id)
{
    return OrgCmd::InRange(id, OrgCmd::TuningFirst, OrgCmd::TuningLast) ||
           OrgCmd::InRange(id, OrgCmd::PanelFirst, OrgCmd::PanelLast) ||
           id == OrgCmd::NoDispositions; // a notice, never enabled
}

// Every fault of `labels` (one menu's items as (label, id)), named after
// `where`: an item without a letter, or a letter two items share.
void CheckLetters(const std::string& where, const std::vector<std::pair<wxString, int>>& labels,
                  std::vector<std::string>& faults)
{
    std::map<wxChar, wxString> taken;
    for (const auto& [label, id] : labels) {
        const std::string text = label.ToStdString(wxConvUTF8);
        const wxChar letter = LetterOf(label);
        if (letter == 0) {
            if (!NamedByData(id))
                faults.push_back(where + ": \"" + text + "\" has no letter");
            continue;
        }
        const auto [at, added] = taken.emplace(letter, label);
        if (!added)
            faults.push_back(where + ": \"" + text + "\" and \"" +
                             at->second.ToStdString(wxConvUTF8) + "\" share a letter");
    }
}

// Checks `menu` and every submenu below it; answers how many menus it saw.
int CheckMenu(const std::string& where, const wxMenu* menu, std::vector<std::string>& faults)
{
    std::vector<std::pair<wxString, int>> labels;
    int menus = 1;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        labels.emplace_back(item->GetItemLabel(), item->IsSubMenu() ? wxID_ANY : item->GetId());
        if (item->IsSubMenu())
            menus += CheckMenu(where + " > " + item->GetItemLabelText().ToStdString(wxConvUTF8),
                               item->GetSubMenu(), faults);
    }
    CheckLetters(where, labels, faults);
    return menus;
}

std::string Listed(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}

// The frame with the demo loaded (its layouts, panels and recent entry in the
// menus) and a dispositions list with a folder group.
class MenuLettersGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        const wxString files[] = {"/A/x.disp", "/A/y.disp", "/B/z.disp"};
        g_orgConfig->SetDispositionCount(3);
        for (int i = 0; i < 3; ++i)
            g_orgConfig->SetDispositionFile(i, files[i]);
    }
};

TEST_F(MenuLettersGui, EveryItemOfEachMenuHasALetterOfItsOwn)
{
    ASSERT_TRUE(loaded);
    std::vector<std::string> faults;

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::pair<wxString, int>> titles;
    int menus = 0;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        titles.emplace_back(bar->GetMenuLabel(i), wxID_ANY);
        menus +=
            CheckMenu(bar->GetMenuLabelText(i).ToStdString(wxConvUTF8), bar->GetMenu(i), faults);
    }
    CheckLetters("menu bar", titles, faults);
    // The eight menus, recent files, the dispositions' folder, language,
    // tuning systems, short octave, layouts, skins and panels.
    EXPECT_EQ(menus, 16);

    OrgMainMenu popup(true);
    EXPECT_EQ(CheckMenu("skin panel popup", popup.GetPopupMenu(), faults), 17);
    std::unique_ptr<wxMenu> zoom(CreateZoomMenu());
    CheckMenu("zoom menu", zoom.get(), faults);

    EXPECT_TRUE(faults.empty()) << Listed(faults);
}

// Real keys: the suite gets a display of its own. No organ is loaded: after
// the progress dialog has gone, nobody gives the keyboard back to the frame
// without a window manager.
class MenuLettersInputGui : public DemoFrameFixture {};

// Alt+F opens "&Functions", whose "Co&upler settings..." once shared its
// letter with "&C = main registration"; its own letter opens the "Couplers"
// window at once.
TEST_F(MenuLettersInputGui, AMenusLetterRunsItsItem)
{
    PELMORA_REQUIRE_GUI();
    // Without a window manager the keyboard follows the pointer.
    wxUIActionSimulator keys;
    frame->Raise();
    const wxPoint inside = frame->GetScreenPosition() + wxPoint(100, 100);
    keys.MouseMove(inside);
    frame->SetFocus();
    PumpUntilPointerAt(inside, 3000);
    keys.Char('f', wxMOD_ALT);
    keys.Char('u');
    EXPECT_TRUE(PumpEventsUntil([this] { return !delivered.empty(); }, 5000));
    if (delivered.empty())
        keys.Char(WXK_ESCAPE); // the menu left open
    PumpUntilSettled();
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::CouplerSettings});
    EXPECT_NE(GetCouplerFrame(), nullptr);
    if (GetCouplerFrame() != nullptr)
        ChooseMenuItem(frame, OrgCmd::CouplerSettings);
    EXPECT_EQ(GetCouplerFrame(), nullptr);
}

} // namespace menu_letters
