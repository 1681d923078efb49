// The organist changes the console's look in the running program: the
// editor's "&Modify" over the demo organ opens the real dialogs, the console
// follows each step, and the saved disposition brings the new look back when
// the organ is loaded again.
#include "editor_dialogs/AppearancePrompts.h"

#include "app/DemoFrameFixture.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/ColorDlg.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

namespace {

using namespace DispoItem;

class AppearanceFrameGui : public DemoFrameTest {};

// The colours of the console's background picture along a line in the
// middle part, where the console background number shows.
std::vector<wxColour> CentreLine(const wxBitmap& bitmap, const ConsoleGeometry& g)
{
    wxImage image = bitmap.ConvertToImage();
    std::vector<wxColour> line;
    const int y = 3;
    for (int x = g.CentreX + 2; x < g.CentreX + g.CentreWidth - 2; x += 7)
        line.emplace_back(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    return line;
}

// The same line of picture number `n` drawn alone.
std::vector<wxColour> TextureLine(int n, const wxBitmap& like, const ConsoleGeometry& g)
{
    wxBitmap bitmap(like.GetWidth(), like.GetHeight(), 24);
    {
        wxMemoryDC dc(bitmap);
        PelmorPanel::DrawTexture(dc, n, g.CentreX, 0, g.CentreWidth, like.GetHeight());
    }
    return CentreLine(bitmap, g);
}

TEST_F(AppearanceFrameGui, ABackgroundAndACaptionColourChosenInTheEditorAreSavedAndLoadedAgain)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    AddStandardTablesInstaller(InstallAppearancePrompts);
    ScopedFakeClock clock;
    prompt.AnswerChecked({{wxOK, false}});
    wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
    frame->ProcessWindowEvent(open);
    auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    ASSERT_NE(editor, nullptr);
    PelmorPanel* console = GetMainPanel();
    ASSERT_NE(console, nullptr);

    // The organ's "Console background": two steps up, each shown at once.
    const int before = theOrgan->DispConsoleBackgroundImageNum;
    const int chosen = before <= 62 ? before + 2 : before - 2;
    const int step = chosen > before ? 1 : -1;
    editor->tree->SelectItem(editor->FindTreeItem(Organ, 0, 0));
    std::vector<int> shown;
    std::vector<int> rebuilds;
    auto note = [&] {
        shown.push_back(theOrgan->DispConsoleBackgroundImageNum);
        rebuilds.push_back(console->RebuildCount);
    };
    const int rebuildsBefore = console->RebuildCount;
    QueueModalSteps({[&] { SendSpin(OpenModalDialog(), 1001, before + step); }, note,
                     [&] { SendSpin(OpenModalDialog(), 1001, chosen); }, note,
                     [&] { SendButton(OpenModalDialog(), wxID_OK); }});
    editor_test::ActivateEditorRow(*editor, "Console background");
    EXPECT_EQ(shown, (std::vector<int>{before + step, chosen}));
    EXPECT_EQ(rebuilds, (std::vector<int>{rebuildsBefore + 1, rebuildsBefore + 2}));
    EXPECT_EQ(theOrgan->DispConsoleBackgroundImageNum, chosen);
    EXPECT_EQ(editor->list->GetItemText(editor->list->FindItem(-1, "Console background"), 1),
              wxString::Format("%d", chosen));

    // The Great's first stop: its caption "color", DARK RED pressed twice at
    // once.
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    editor->tree->SelectItem(editor->FindTreeItem(Stop, 1, 0));
    if (!editor->fontRowsExpanded)
        editor_test::ActivateEditorRow(*editor, "[+] Font...");
    const wxString colourRow = wxString(' ', 8) + "color";
    const int darkRed = ColorDlg::ID_FirstColour + 7;
    QueueModalSteps({[&] { SendButton(OpenModalDialog(), darkRed); },
                     [&] { SendButton(OpenModalDialog(), darkRed); }});
    const int rebuildsBeforeColour = console->RebuildCount;
    editor_test::ActivateEditorRow(*editor, colourRow);
    EXPECT_EQ(stop.textColour, OrgColour(0x80, 0, 0));
    EXPECT_EQ(console->RebuildCount, rebuildsBeforeColour + 1);
    EXPECT_EQ(editor->list->GetItemText(editor->list->FindItem(-1, colourRow), 1), "DARK RED");

    // The save five seconds on, read back as the program reads a disposition.
    editor_test::FireAutoSaveTimer(*editor);
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        EXPECT_EQ(parsed.DispConsoleBackgroundImageNum, chosen);
        ASSERT_FALSE(parsed.Manuals[1].stops.empty());
        EXPECT_EQ(parsed.Manuals[1].stops[0]->textColour, OrgColour(0x80, 0, 0));
    }

    // Loaded again, the console stands on the chosen background.
    ASSERT_TRUE(frame->CloseOrgan());
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    console = GetMainPanel();
    ASSERT_EQ(theOrgan->DispConsoleBackgroundImageNum, chosen);
    ASSERT_TRUE(console->BackgroundBitmap.IsOk());
    const ConsoleGeometry& g = console->Geometry;
    ASSERT_GT(g.CentreWidth, 10);
    const std::vector<wxColour> line = CentreLine(console->BackgroundBitmap, g);
    EXPECT_EQ(line, TextureLine(chosen, console->BackgroundBitmap, g));
    EXPECT_NE(line, TextureLine(before, console->BackgroundBitmap, g));
}

} // namespace
