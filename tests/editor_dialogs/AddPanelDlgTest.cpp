// The add-panel dialog: the skins it offers from the panel image folder, the
// answer it gives for each way the user fills it, and the editor's "&Add" on
// the panels through the real dialog in the running program.
#include "editor_dialogs/AddPanelDlg.h"

#include "app/DemoFrameFixture.h"
#include "app/OrgWiring.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/ExImageFiles.h"
#include "console/OrgMainMenu.h"
#include "editor/DispoEd.h"
#include "editor/DispoItemData.h"
#include "editor/EditorTestSupport.h"
#include "foundation/OrgCommandIds.h"
#include "support/CaptionCheck.h"
#include "support/ModalSteps.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include "console/ExTestSupport.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/file.h>
#include <wx/menu.h>
#include <wx/radiobut.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Creates the file at `path` holding a single "[Skin]" line; the wxFile closes it when the
// function returns.
void WriteFile(const wxString& path)
{
    wxFile file(path, wxFile::write);
    file.Write("[Skin]\n");
}

// The dialog over an organ whose one panel uses skin "b", with the program's
// image folder holding a.def, b.DEF, c.txt and a folder d.def.
class AddPanelDlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // A folder named d.def sits beside the files, and the expected offers of only "a" show
        // that a folder is not listed as a skin, whatever its name ends with.
        std::filesystem::create_directories(files.root.File("bin/hdimages/d.def"));
        for (const char* name : {"a.def", "b.DEF", "c.txt"})
            WriteFile(files.Root(std::string("bin/hdimages/") + name));
        // This panel's skin "b" marks b.DEF as used, so of the three files only "a" is offered;
        // c.txt is left out by its extension.
        ExFrame* used = PanelWindows(*files.organ).AddPanel();
        used->skinName = "b";
    }
    // Releases the panel added in SetUp, so each test starts from the organ without it.
    void TearDown() override { PanelWindows(*files.organ).Release(); }

    // `name` is GetPanelName after ShowModal, the two flags are the radio buttons just before OK,
    // and `skins` is the choice's list as the dialog first showed it.
    struct Answer {
        wxString name;
        bool byName = false;
        bool bySkin = false;
        std::vector<wxString> skins;
    };
    // Opens the dialog, runs the user's steps and presses OK.
    Answer Run(std::vector<std::function<void(wxDialog&)>> steps)
    {
        // The queued steps take `answer` by reference; they run while ShowModal blocks below,
        // inside this call, so the reference stays valid.
        Answer answer;
        std::vector<std::function<void()>> queued;
        // The first step runs before any user step, so `skins` records what the dialog offers on
        // opening, and the captions are checked there too.
        queued.push_back([&answer] {
            auto* choice = static_cast<wxChoice*>(OpenModalDialog()->FindWindow(AddPanelDlg::ID_Skin));
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                answer.skins.push_back(choice->GetString(i));
            for (const std::string& fault : CaptionFaults(*OpenModalDialog()))
                ADD_FAILURE() << fault;
        });
        // Each user step is copied into its own wrapper, so it outlives the loop variable.
        for (auto& step : steps)
            queued.push_back([step] { step(*OpenModalDialog()); });
        // The last step reads both radio buttons after every user step has run, then presses OK,
        // which ends ShowModal.
        queued.push_back([&answer] {
            wxDialog* dialog = OpenModalDialog();
            answer.byName =
                static_cast<wxRadioButton*>(dialog->FindWindow(AddPanelDlg::ID_ByName))->GetValue();
            answer.bySkin =
                static_cast<wxRadioButton*>(dialog->FindWindow(AddPanelDlg::ID_BySkin))->GetValue();
            SendButton(dialog, wxID_OK);
        });
        // The steps must be queued before ShowModal, since ShowModal does not return until one of
        // them presses OK.
        QueueModalSteps(std::move(queued));
        AddPanelDlg dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.GetTitle(), "Add panel");
        answer.name = dialog.GetPanelName();
        return answer;
    }

    ex_test::PanelFiles files;
};

std::function<void(wxDialog&)> Type(const wxString& text)
{
    return [text](wxDialog& d) { SendText(&d, AddPanelDlg::ID_Name, text); };
}
std::function<void(wxDialog&)> ChooseSkin(int entry)
{
    return [entry](wxDialog& d) { SendChoice(&d, AddPanelDlg::ID_Skin, entry); };
}
std::function<void(wxDialog&)> PickSkinForm()
{
    return [](wxDialog& d) { SendRadio(&d, AddPanelDlg::ID_BySkin); };
}

TEST_F(AddPanelDlgGui, AnswersTheTrimmedNameOrTheChosenUnusedSkin)
{
    struct Case {
        const char* name;
        bool withoutSkins;
        std::vector<std::function<void(wxDialog&)>> steps;
        wxString answer;
        bool byName;
        std::vector<wxString> skins;
    };
    const std::vector<wxString> onlyA = {"a"};
    // A chosen skin answers as a newline followed by the skin's name, and typing afterwards
    // returns to the name form: Type("Solo") then ChooseSkin(0) gives "\na", while ChooseSkin(0)
    // then Type("Solo ") gives "Solo".
    const Case cases[] = {
        {"untouched", false, {}, "", true, onlyA},
        {"a name with blanks around it", false, {Type(" Nave ")}, "Nave", true, onlyA},
        {"blanks only", false, {Type("   ")}, "", true, onlyA},
        {"a skin chosen", false, {Type("Solo"), ChooseSkin(0)}, "\na", false, onlyA},
        {"typing after the skin", false, {ChooseSkin(0), Type("Solo ")}, "Solo", true, onlyA},
        {"the skin form without a skin", true, {PickSkinForm()}, "\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The removal persists for any case after this one, which is why it comes last: with a.def
        // gone, no unused skin remains, and the skin form answers "\n" with an empty list.
        if (c.withoutSkins)
            std::filesystem::remove(files.root.File("bin/hdimages/a.def"));
        // Each case runs on a new dialog, but the files on disk carry over from earlier cases.
        const Answer answer = Run(c.steps);
        EXPECT_EQ(answer.name, c.answer);
        EXPECT_EQ(answer.byName, c.byName);
        EXPECT_EQ(answer.bySkin, !c.byName);
        EXPECT_EQ(answer.skins, c.skins);
    }
}

TEST_F(AddPanelDlgGui, TheImageFolderBesideTheProgramsFolderServesToo)
{
    // No "hdimages" in the program's folder: the one in its parent.
    std::filesystem::create_directories(files.root.File("hdimages"));
    // The extension is written in mixed case here and the skin is still listed as "Gallery".
    WriteFile(files.Root("hdimages/Gallery.Def"));
    // With the program's own image folder gone, the lookup falls back to the one in its parent
    // folder.
    std::filesystem::remove_all(files.root.File("bin/hdimages"));
    EXPECT_EQ(UnusedSkinNames(), wxArrayString(1, wxString("Gallery")));
    std::filesystem::remove_all(files.root.File("hdimages"));
    // With neither folder present, the result is an empty list.
    EXPECT_TRUE(UnusedSkinNames().empty());
}

// ---- In the running program ----

class AddPanelFrameGui : public DemoFrameTest {
protected:
    // The skin "a" in the program's image folder: one object of one picture
    // at (33, 44), written as the program writes skins.
    void WriteSkinA()
    {
        std::filesystem::create_directories(install.File("bin/hdimages"));
        // The program path points into bin, so bin/hdimages is the image folder searched beside
        // it.
        SetExProgramPath(wxString::FromUTF8(install.File("bin/pelmora")));
        // This frame serves only to write the skin file and is destroyed once the file is saved.
        auto* writer = new ExFrame;
        writer->name = "Gallery";
        writer->skinName = "a";
        writer->panel->objects.resize(1);
        tExControl& object = writer->panel->objects[0];
        object.SetCount(1);
        object.name = "Knob";
        object.positions[0] = {33, 44};
        ASSERT_TRUE(writer->SaveSkinFile());
        writer->Destroy();
    }
    // "&Add" on the panels folder, with `steps` in the dialog it opens.
    void AddThrough(DispoEd& editor, std::vector<std::function<void()>> steps)
    {
        // Selecting the Panels folder makes "&Add" act on the panels.
        editor.tree->SelectItem(editor.FindTreeItem(DispoItem::Panels, 0, 0));
        // The steps are queued before the press, because the press opens the modal dialog and
        // blocks until a step closes it.
        QueueModalSteps(std::move(steps));
        wxCommandEvent press(wxEVT_BUTTON, editor.addButton->GetId());
        press.SetEventObject(editor.addButton);
        editor.addButton->ProcessWindowEvent(press);
    }
    static std::vector<wxString> MenuTexts(wxMenu* menu)
    {
        std::vector<wxString> texts;
        // GetItemLabelText gives the label without its mnemonic and accelerator, so it compares
        // equal to the plain panel name.
        for (const wxMenuItem* item : menu->GetMenuItems())
            texts.push_back(item->GetItemLabelText());
        return texts;
    }
    static bool TreeHas(DispoEd& editor, const wxString& text)
    {
        std::vector<editor_test::TreeRow> rows;
        // The walk starts at the root, and only rows of Panel type are matched.
        editor_test::WalkTree(*editor.tree, editor.tree->GetRootItem(), 0, rows);
        for (const auto& row : rows)
            if (row.type == DispoItem::Panel && row.text == text)
                return true;
        return false;
    }

    TempDir install;
};

TEST_F(AddPanelFrameGui, AddOnThePanelsMakesANamedPanelOrOneFromASkinFile)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    WriteSkinA();
    // The program's own wiring installs the dialog.
    WireProgram();
    prompt.AnswerChecked({{wxOK, false}});
    wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
    frame->ProcessWindowEvent(open);
    // The cast yields null if the menu command opened no editor of this class.
    auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    ASSERT_NE(editor, nullptr);
    ExFrameList& panels = PanelWindows(*theOrgan);
    // Counts are taken relative to `before`, so the test does not depend on how many panels the
    // demo organ has.
    const int before = panels.Count();

    // " Nave " comes back trimmed as the panel name, and the new panel has no skin.
    AddThrough(*editor, {[] { SendText(OpenModalDialog(), AddPanelDlg::ID_Name, " Nave "); },
                         [] { SendButton(OpenModalDialog(), wxID_OK); }});
    ASSERT_EQ(panels.Count(), before + 1);
    EXPECT_EQ(panels.Frames.back()->name, "Nave");
    EXPECT_TRUE(panels.Frames.back()->skinName.empty());
    EXPECT_TRUE(TreeHas(*editor, "Nave"));
    // The new panel is also listed in the main menu's Panels menu.
    const std::vector<wxString> menu = MenuTexts(frame->GetMainMenu().GetPanelsMenu());
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Nave"), menu.end());

    // Entry 0 is "a", the only unused skin, and choosing it switches the dialog to the skin form.
    // The new panel takes its name, object and position from the skin file written above.
    AddThrough(*editor, {[] { SendChoice(OpenModalDialog(), AddPanelDlg::ID_Skin, 0); },
                         [] { SendButton(OpenModalDialog(), wxID_OK); }});
    ASSERT_EQ(panels.Count(), before + 2);
    ExFrame& skin = *panels.Frames.back();
    EXPECT_EQ(skin.skinName, "a");
    EXPECT_EQ(skin.name, "Gallery");
    ASSERT_EQ(skin.panel->objects.size(), 1u);
    EXPECT_EQ(skin.panel->objects[0].name, "Knob");
    EXPECT_EQ(skin.panel->objects[0].positions[0], (ExPoint16{33, 44}));
    EXPECT_TRUE(TreeHas(*editor, "*Gallery"));

    // Used now: the next dialog offers it no more; Cancel adds nothing.
    std::vector<wxString> offered{"?"};
    // `offered` starts as {"?"}, so if this step never ran the emptiness check below would fail.
    AddThrough(*editor, {[&] {
                             auto* choice = static_cast<wxChoice*>(
                                 OpenModalDialog()->FindWindow(AddPanelDlg::ID_Skin));
                             offered.clear();
                             for (unsigned i = 0; i < choice->GetCount(); ++i)
                                 offered.push_back(choice->GetString(i));
                         },
                         [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(panels.Count(), before + 2);
}

} // namespace
