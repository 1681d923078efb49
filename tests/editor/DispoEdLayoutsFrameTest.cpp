// The editor's layout edits in the running program: the main menu's
// "&Layouts" submenu lists exactly the demo organ's layouts after every add,
// move and delete made with the editor's buttons.
#include "EditorTestSupport.h"

#include "app/DemoFrameFixture.h"
#include "console/OrgMainMenu.h"

#include <wx/menu.h>

namespace {

using namespace DispoItem;

class DispoEdLayoutsFrameGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(loaded);
        editor = new DispoEd(frame);
        editor->Show();
    }
    void TearDown() override
    {
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
        DemoFrameTest::TearDown();
    }

    void Press(int type, int index, int button)
    {
        const wxTreeItemId item = editor->FindTreeItem(type, 0, index);
        ASSERT_TRUE(item.IsOk());
        editor->tree->SelectItem(item);
        wxWindow* control = editor->FindWindow(button);
        wxCommandEvent event(wxEVT_BUTTON, button);
        event.SetEventObject(control);
        control->ProcessWindowEvent(event);
    }

    // The submenu's items, without their number prefixes.
    std::vector<wxString> Listed() const
    {
        std::vector<wxString> names;
        wxMenu* menu = frame->GetMainMenu().GetLayoutsMenu();
        if (menu == nullptr)
            return names;
        for (const wxMenuItem* item : menu->GetMenuItems())
            names.push_back(item->GetItemLabelText().AfterFirst(' '));
        return names;
    }

    wxWeakRef<DispoEd> editor;
};

TEST_F(DispoEdLayoutsFrameGui, TheLayoutsMenuListsExactlyTheLayoutsLeft)
{
    PELMORA_REQUIRE_GUI();
    // Start from one layout, whatever the demo has.
    while (theOrgan->NLay > 1)
        Press(ConsoleLayout, theOrgan->NLay - 1, DispoEd::ID_Delete);
    theOrgan->LayoutNames[0] = "One";
    EXPECT_TRUE(Listed().empty());

    Press(Layouts, 0, DispoEd::ID_Add);
    Press(Layouts, 0, DispoEd::ID_Add);
    ASSERT_EQ(theOrgan->NLay, 3);
    theOrgan->LayoutNames[1] = "Two";
    theOrgan->LayoutNames[2] = "Three";
    Press(ConsoleLayout, 2, DispoEd::ID_Up);
    EXPECT_EQ(Listed(), (std::vector<wxString>{"One", "Three", "Two"}));

    // The layout being shown is deleted: the one after it is shown.
    Press(ConsoleLayout, 1, DispoEd::ID_Delete);
    EXPECT_EQ(Listed(), (std::vector<wxString>{"One", "Two"}));
    EXPECT_EQ(theOrgan->CurrLay, 1);
    Press(ConsoleLayout, 0, DispoEd::ID_Delete);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(theOrgan->NLay, 1);
    EXPECT_EQ(theOrgan->LayoutNames, (std::vector<wxString>{"Two"}));

    prompt.asked.clear();
    Press(ConsoleLayout, 0, DispoEd::ID_Delete);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message, "Can not delete the only one layout!");
}

TEST_F(DispoEdLayoutsFrameGui, AnAddKeepsTheBuildersOpenFoldersOpen)
{
    PELMORA_REQUIRE_GUI();
    wxTreeCtrl& tree = *editor->tree;
    for (int folder : {Manuals, Labels}) {
        const wxTreeItemId item = editor->FindTreeItem(folder, 0, 0);
        ASSERT_TRUE(item.IsOk() && tree.ItemHasChildren(item)) << folder;
        tree.Expand(item);
    }
    ASSERT_TRUE(tree.ItemHasChildren(editor->FindTreeItem(Tremulants, 0, 0)));

    // The add builds the tree anew and opens the way to the new layout.
    Press(Layouts, 0, DispoEd::ID_Add);
    EXPECT_TRUE(tree.IsExpanded(editor->FindTreeItem(Manuals, 0, 0)));
    EXPECT_TRUE(tree.IsExpanded(editor->FindTreeItem(Labels, 0, 0)));
    EXPECT_TRUE(tree.IsExpanded(editor->FindTreeItem(Layouts, 0, 0)));
    EXPECT_FALSE(tree.IsExpanded(editor->FindTreeItem(Tremulants, 0, 0)));
}

} // namespace
