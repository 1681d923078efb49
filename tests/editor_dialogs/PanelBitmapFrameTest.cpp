// The builder moves a picture of a bitmap panel in the running program: the
// editor's "  pos." row over the demo organ with a plain panel, two steps of
// the X spin and OK; the panel window shows the object at its new place, the
// auto-save writes it, and the organ loaded again shows it there.
#include "editor_dialogs/PanelBitmapDlgs.h"
#include "editor_dialogs/PanelObjectPrompts.h"

#include "app/DemoFrameFixture.h"
#include "console/ExTestSupport.h"
#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgIniFile.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"

#include <wx/dcmemory.h>

namespace {

using namespace DispoItem;

const wxColour Grey(90, 90, 90);

class PanelBitmapFrameGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = wxString::FromUTF8(dir.File("demo/panel/"));
        ex_test::PanelFiles::WritePicture(folder + "bg.png", 300, 200, *wxBLUE);
        ex_test::PanelFiles::WritePicture(folder + "off.png", 40, 40, Grey);
        ex_test::PanelFiles::WritePicture(folder + "on.png", 40, 40, *wxRED);
        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(demoPath));
        disp.SetValue("Main", "NPanels", "1");
        const char* const keys[][2] = {
            {"Name", "Demo panel"},
            {"BgFile", "panel/bg.png"},
            {"NObj", "1"},
            {"Obj1File1", "panel/off.png"},
            {"Obj1File2", "panel/on.png"},
            {"Obj1X1", "100"},
            {"Obj1Y1", "80"},
            {"Obj1X2", "100"},
            {"Obj1Y2", "80"},
            {"X", "40"},
            {"Y", "30"},
            {"W", "300"},
            {"Show", "Y"},
        };
        for (const auto& kv : keys)
            disp.SetValue("Panel1", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(demoPath));
    }

    // Where the panel window shows its first object now: the leftmost
    // column along logical row `y` that is not the blue background (the
    // picture's grey, or the editor's frame around it).
    static int ObjectStartsAt(ExPanel& panel, int y)
    {
        const wxSize size = panel.GetClientSize();
        wxBitmap target(size);
        {
            wxMemoryDC dc(target);
            panel.PaintTo(dc, wxRegion(wxRect(size)));
        }
        const wxImage image = target.ConvertToImage();
        for (int x = 0; x < 300; ++x) {
            const wxRect r = panel.LogicalToWindow(wxRect(x, y, 1, 1));
            if (r.x < size.x && r.y < size.y &&
                wxColour(image.GetRed(r.x, r.y), image.GetGreen(r.x, r.y),
                         image.GetBlue(r.x, r.y)) != *wxBLUE)
                return x;
        }
        return -1;
    }
};

TEST_F(PanelBitmapFrameGui, APictureMovedInTheEditorIsSavedAndShownThereAfterReloading)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    AddStandardTablesInstaller(InstallPanelObjectPrompts);
    prompt.AnswerChecked({{wxOK, false}});
    wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
    frame->ProcessWindowEvent(open);
    auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(PanelWindows(*theOrgan).Count(), 1);
    ExPanel* panel = PanelWindows(*theOrgan).Frames[0]->panel;
    ASSERT_TRUE(PumpEventsUntil([&] { return panel->GetClientSize().x > 0; }, 5000));
    ASSERT_EQ(ObjectStartsAt(*panel, 100), 100);

    editor->tree->SelectItem(editor->FindTreeItem(PanelControl, -1, 0));
    std::vector<int> shownAt;
    QueueModalSteps({[] { SendSpin(OpenModalDialog(), ExXYDlg::ID_X, 101); },
                     [&] { shownAt.push_back(ObjectStartsAt(*panel, 100)); },
                     [] { SendSpin(OpenModalDialog(), ExXYDlg::ID_X, 102); },
                     [&] { shownAt.push_back(ObjectStartsAt(*panel, 100)); },
                     [] { SendButton(OpenModalDialog(), wxID_OK); }});
    editor_test::ActivateEditorRow(*editor, "  pos.");
    EXPECT_EQ(shownAt, (std::vector<int>{101, 102}));
    const tExControl& object = panel->objects[0];
    EXPECT_EQ(object.positions, (std::vector<ExPoint16>{{102, 80}, {102, 80}}));
    EXPECT_EQ(ObjectStartsAt(*panel, 100), 102);
    EXPECT_EQ(editor->list->GetItemText(editor->list->FindItem(-1, "  pos."), 1), "( 102 ; 80 )");

    // The save five seconds on, read back as the program reads a disposition.
    editor_test::FireAutoSaveTimer(*editor);
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        ASSERT_EQ(PanelWindows(parsed).Count(), 1);
        const ExPanel* read = PanelWindows(parsed).Frames[0]->panel;
        ASSERT_EQ(read->objects.size(), 1u);
        EXPECT_EQ(read->objects[0].positions, (std::vector<ExPoint16>{{102, 80}, {102, 80}}));
    }

    // Loaded again, the panel shows the picture there.
    ASSERT_TRUE(frame->CloseOrgan());
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ASSERT_EQ(PanelWindows(*theOrgan).Count(), 1);
    panel = PanelWindows(*theOrgan).Frames[0]->panel;
    ASSERT_TRUE(PumpEventsUntil([&] { return panel->GetClientSize().x > 0; }, 5000));
    EXPECT_EQ(ObjectStartsAt(*panel, 100), 102);
}

} // namespace
