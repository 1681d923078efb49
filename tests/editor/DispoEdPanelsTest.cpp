// The bitmap panels in the editor: the rows of panels, panel objects, panel
// keyboards and the console's image slots; the image choosers with real files
// in a temporary installation; the counts, show/hide, adding and deleting a
// panel, the skin commands and the caption's live preview.
#include "EditorTestSupport.h"

#include "console/ExImageFiles.h"
#include "console/ExPanelObjects.h"
#include "editor/DispoEdPanels.h"
#include "files/PpicCipher.h"
#include "foundation/OrgConfig.h"
#include "model/OrgLabel.h"
#include "support/DisplayInput.h"
#include "support/FakeClock.h"
#include "support/Poll.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/ValueDialogDouble.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <filesystem>
#include <tuple>

namespace {

using namespace DispoItem;
using editor_test::EditorGui;

using RowShape = std::tuple<std::string, int, int>; // text, format, edit kind

// Fills the whole w×h rectangle with one colour, so every pixel of the result is that colour; the
// tests use it both for picture files and for the renderer's caption blocks.
wxImage Solid(int w, int h, const wxColour& colour)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

// The editor over the fixture organ with a plain panel (first in the list)
// and the fixture's skin panel, in a temporary installation: the program in
// <root>/bin with its hdimages, the disposition in <root>/organ.
class PanelEditorGui : public EditorGui {
protected:
    // The order matters: the folders and the program path come first, so pictures can be saved and
    // names under bin/hdimages can be resolved; the caption renderer is set before any object
    // draws its caption; the plain frame is built before the skin panel is added and the editor is
    // opened.
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The PNG handler is added only when it is missing, so repeated SetUp calls never register
        // it twice.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        std::filesystem::create_directories(root.File("bin/hdimages"));
        std::filesystem::create_directories(root.File("organ"));
        SetExProgramPath(Path("bin/pelmora"));
        organ->DispositionPath = Path("organ/Test.disp");
        // Captions are solid white squares, so their place shows in pixels.
        SetExCaptionRenderer([this](OrgFont&, const wxString&, const int16_t angles[4]) {
            rotations.push_back({angles[0], angles[1], angles[2], angles[3]});
            wxImage block = Solid(4, 4, *wxWHITE);
            // The alpha channel gives the block a 32-bit bitmap; the caption is drawn onto the
            // black picture as white pixels.
            block.InitAlpha();
            return wxBitmap(block, 32);
        });
        // A 40×40 black picture, so the caption's white block stands out. With no offset it lands
        // at the centre, (20, 20).
        Picture("organ/black.png", 40, 40, *wxBLACK);

        plain = new ExFrame;
        plain->name = "Plain";
        auto& objects = plain->panel->objects;
        objects.resize(2);
        objects[0].name = "One";
        objects[0].caption = "Cap";
        objects[0].SetCount(1);
        objects[0].fileNames[0] = "black.png";
        objects[1].name = "Three";
        // Three pictures, so the rows label the first "(off)" and the last "(on)"; the values
        // below are only set for the first picture.
        objects[1].SetCount(3);
        objects[1].positions[0] = {5, 6};
        objects[1].captionOffsets[0] = {2, -3};
        // Three of these angles are in tenths of a degree and the fourth is shown as it stands: 15
        // reads 1.5°, -5 reads -0.5°, and 3 reads 3.
        objects[1].rotations[0] = {15, 0, -5, 3};
        // The last two values are width and height, so the row shows the corners (1 ; 2)-(11 ;
        // 22), since 1+10 = 11 and 2+20 = 22.
        objects[1].clickRects[0] = {1, 2, 10, 20};
        // Manual 1's keyboard gets two keys; its rows are then two fixed ones plus four per key.
        plain->panel->keyboards[1].SetCount(2);
        PanelWindows(*organ).Add(plain);
        // The first object's bitmaps are built here, so the hiding test starts from a drawn
        // picture that already has its caption.
        objects[0].UpdateBitmaps();
        // The skin panel comes after the plain one, so the panels folder counts 2.
        panel = &organ.AddSkinPanel();
        Open();
    }
    void TearDown() override
    {
        // The base teardown runs before the global renderer and program path are cleared, so later
        // tests start without this fixture's hooks.
        EditorGui::TearDown();
        SetExCaptionRenderer(nullptr);
        SetExProgramPath(wxString());
    }

    wxString Path(const std::string& relative) const
    {
        // Gives the absolute path of a file under the temporary root as a wxString. The choosers
        // and expected messages use it.
        return wxString::FromUTF8(root.File(relative));
    }
    wxString Picture(const std::string& relative, int w, int h, const wxColour& colour) const
    {
        const wxString path = Path(relative);
        // Creates the whole parent chain, such as organ/sub or organ/plates, before the PNG is
        // written. It returns the absolute path, ready to queue as a chooser answer.
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        Solid(w, h, colour).SaveFile(path, wxBITMAP_TYPE_PNG);
        return path;
    }

    std::vector<RowShape> Rows() const
    {
        // Reads each row's column-0 text together with its row data's format and edit kind. A row
        // with no data gives -1 for both, so it never matches an expected shape.
        std::vector<RowShape> rows;
        for (long i = 0; i < editor->list->GetItemCount(); ++i) {
            const DispoRowData* data = editor->RowData(i);
            rows.emplace_back(std::string(editor->list->GetItemText(i, 0).utf8_str()),
                              data != nullptr ? data->format : -1,
                              data != nullptr ? data->editKind : -1);
        }
        return rows;
    }
    wxString Value(const wxString& text) const
    {
        // Returns column 1 of the first row whose label matches. If no row matches, it records a
        // failure and returns an empty string.
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            if (editor->list->GetItemText(i, 0) == text)
                return editor->list->GetItemText(i, 1);
        ADD_FAILURE() << "no row " << text.utf8_str();
        return wxString();
    }
    // The plain panel's object k, its keyboard of manual m.
    void SelectObject(int k) { Select(PanelControl, -1, k); }
    void SelectKeyboard(int m) { Select(PanelKeyboard, m, -1); }
    // Returns the model object itself, so the tests check what the editor wrote and not what the
    // list shows.
    tExControl& Object(int k) { return plain->panel->objects[static_cast<size_t>(k)]; }

    // Holds the bin and organ folders for the whole test and is removed with the fixture.
    TempDir root;
    ExFrame* plain = nullptr;
    // One entry per caption render, each holding four angles in call order.
    std::vector<std::vector<int>> rotations;
};

std::vector<RowShape> ObjectRows(int pictures, const std::vector<std::string>& pictureTexts)
{
    // Six fixed rows come first, then five rows per picture. Picture 1's file is therefore row 6,
    // and its pos., text ofs., text 3D and click rows are rows 7 to 10.
    std::vector<RowShape> rows = {{"Name", RowFormat::Text, EditKind::InternalName},
                                  {"Displayed?", RowFormat::YesNo, EditKind::ObjectShown},
                                  {"Control", RowFormat::ControlRef, EditKind::PanelControl},
                                  {"Caption", RowFormat::Name, EditKind::Caption},
                                  {"[+] Font...", RowFormat::None, EditKind::FontHeader},
                                  {"Bitmap count", RowFormat::Number, EditKind::BitmapCount}};
    for (int i = 0; i < pictures; ++i) {
        rows.emplace_back(pictureTexts[static_cast<size_t>(i)], RowFormat::Text,
                          EditKind::ImageFile);
        rows.emplace_back("  pos.", RowFormat::Position, EditKind::BitmapPosition);
        rows.emplace_back("  text ofs.", RowFormat::Offset, EditKind::CaptionOffset);
        rows.emplace_back("  text 3D", RowFormat::Rotation3D, EditKind::Caption3D);
        rows.emplace_back("  click", RowFormat::Rectangle, EditKind::ClickRect);
    }
    return rows;
}

TEST_F(PanelEditorGui, EachPanelItemShowsItsRows)
{
    // type, parentIndex and index are passed straight to Select to reach the tree item.
    struct Case {
        const char* what;
        int type, parentIndex, index;
        std::vector<RowShape> rows;
    };
    const std::vector<Case> cases = {
        {"panels folder",
         Panels,
         0,
         0,
         {{"Number of panels", RowFormat::PanelCount, EditKind::None}}},
        {"plain panel",
         Panel,
         -1,
         -1,
         {{"Name", RowFormat::Name, EditKind::ControlName},
          {"Background picture", RowFormat::Text, EditKind::ImageFile}}},
        {"one picture", PanelControl, -1, 0, ObjectRows(1, {"Picture 1 "})},
        {"three pictures", PanelControl, -1, 1,
         ObjectRows(3, {"Picture 1 (off)", "Picture 2 ", "Picture 3 (on)"})},
        {"keyboard",
         PanelKeyboard,
         1,
         -1,
         {{"Displayed?", RowFormat::YesNo, EditKind::ObjectShown},
          {"Key count", RowFormat::Number, EditKind::KeyCount},
          {"OFF picture 1", RowFormat::Text, EditKind::ImageFile},
          {"  pos.", RowFormat::Position, EditKind::BitmapPosition},
          {"ON picture", RowFormat::Text, EditKind::ImageFile},
          {"  pos.", RowFormat::Position, EditKind::BitmapPosition},
          {"OFF picture 2", RowFormat::Text, EditKind::ImageFile},
          {"  pos.", RowFormat::Position, EditKind::BitmapPosition},
          {"ON picture", RowFormat::Text, EditKind::ImageFile},
          {"  pos.", RowFormat::Position, EditKind::BitmapPosition}}},
        {"button slot",
         ButtonImage,
         0,
         3,
         {{"OFF picture", RowFormat::Text, EditKind::PictureFile1},
          {"ON picture", RowFormat::Text, EditKind::PictureFile2}}},
        {"drawstop slot",
         DrawstopImage,
         0,
         1,
         {{"OFF picture-1", RowFormat::Text, EditKind::PictureFile1},
          {"  text pos.", RowFormat::DrawstopTextOffset, EditKind::PictureCaption1},
          {"ON picture-1", RowFormat::Text, EditKind::PictureFile2},
          {"  text pos.", RowFormat::DrawstopTextOffset, EditKind::PictureCaption2},
          {"OFF picture-2", RowFormat::Text, EditKind::PictureFile3},
          {"  text pos.", RowFormat::DrawstopTextOffset, EditKind::PictureCaption3},
          {"ON picture-2", RowFormat::Text, EditKind::PictureFile4},
          {"  text pos.", RowFormat::DrawstopTextOffset, EditKind::PictureCaption4}}},
        {"locked skin object",
         PanelControl,
         -2,
         0,
         {{"Displayed?", RowFormat::YesNo, EditKind::ObjectShown},
          {"Control", RowFormat::ControlRef, EditKind::PanelControl},
          {"Caption", RowFormat::Name, EditKind::Caption},
          {"[+] Font...", RowFormat::None, EditKind::FontHeader}}},
    };
    // Each case selects its item and compares the whole row list, so a row that is missing, extra
    // or out of order fails the case.
    for (const Case& c : cases) {
        Select(c.type, c.parentIndex, c.index);
        EXPECT_EQ(Rows(), c.rows) << c.what;
    }

    // The locked skin panel is found by its object rather than by indices, and it shows nothing
    // but its name.
    Select(editor->FindTreeItemByObject(panel, -1, -1));
    EXPECT_EQ(Rows(), (std::vector<RowShape>{{"Name", RowFormat::Name, EditKind::ControlName}}))
        << "locked skin";

    // The values of the three-picture object's first picture.
    SelectObject(1);
    EXPECT_EQ(Value("Bitmap count"), "3");
    EXPECT_EQ(Value("Control"), "Select control!");
    // These rows are picture 1's pos., text ofs., text 3D and click, as laid out by ObjectRows.
    // The offset is shown with signs.
    EXPECT_EQ(editor->list->GetItemText(7, 1), "( 5 ; 6 )");
    EXPECT_EQ(editor->list->GetItemText(8, 1), "( +2 ; -3 )");
    EXPECT_EQ(editor->list->GetItemText(9, 1), wxString::FromUTF8("( 1.5° ; 0.0° ; -0.5° ; 3 )"));
    EXPECT_EQ(editor->list->GetItemText(10, 1), "( 1 ; 2 )-( 11 ; 22 )");
    Select(Panels, 0, 0);
    // Two panels: the plain one and the skin panel.
    EXPECT_EQ(editor->list->GetItemText(0, 1), "2");

    // A drawstop picture's text position shows only while the picture has a file.
    organ->DrawstopImageOffsets[4][0] = 3;
    organ->DrawstopImageOffsets[4][1] = -2;
    Select(DrawstopImage, 0, 1);
    // The offset is set, but the picture has no file yet, so the value stays empty.
    EXPECT_EQ(editor->list->GetItemText(1, 1), "");
    organ->DrawstopImageFiles[4] = "ds.png";
    // The model was changed directly rather than through the editor, so the values are refreshed
    // before they are read.
    editor->RefreshAllValues();
    EXPECT_EQ(editor->list->GetItemText(1, 1), "+3 / -2");

    // Unlocked, the skin panel's rows are all there.
    editor->skinUnlocked = true;
    Select(Panels, 0, 0);
    Select(PanelControl, -2, 0);
    // An unlocked skin object shows the six fixed object rows, Name first; it has no pictures, so
    // no picture rows follow.
    EXPECT_EQ(Rows().size(), ObjectRows(0, {}).size());
    EXPECT_EQ(std::get<0>(Rows().front()), "Name");
}

TEST_F(PanelEditorGui, ThreeChosenFilesFillPicturesTwoThreeAndOne)
{
    const wxString a = Picture("organ/a.png", 10, 10, *wxRED);
    const wxString b = Picture("bin/hdimages/b.png", 10, 10, *wxGREEN);
    const wxString c = Picture("organ/sub/c.png", 10, 10, *wxBLUE);
    SelectObject(1);
    // One multi-selection of three files is queued; it is started from picture 2, so it fills 2,
    // then 3, then wraps to 1.
    TestPrompt().chosenFileLists.push_back({a, b, c});
    ActivateRow("Picture 2 ");
    ASSERT_EQ(TestPrompt().choosers.size(), 1u);
    EXPECT_EQ(TestPrompt().choosers[0].title, "Select image");
    const tExControl& object = Object(1);
    EXPECT_EQ(object.fileNames[1], "a.png");
    EXPECT_EQ(object.fileNames[2], "*/b.png");
    EXPECT_EQ(object.fileNames[0], "sub/c.png");
    // Each of the three pictures loaded from its new file.
    for (const wxBitmap& bitmap : object.bitmaps)
        EXPECT_TRUE(bitmap.IsOk());
    // Row 6 is picture 1's file row, which now shows c.png's stored name.
    EXPECT_EQ(editor->list->GetItemText(6, 1), "sub/c.png") << "the rows show the new names";
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    // A cancelled chooser changes nothing.
    editor->autoSaveTimer.Stop();
    // No file list is left in the queue, so the scripted chooser returns nothing, as a cancel
    // would.
    ActivateRow("Picture 2 ");
    EXPECT_EQ(object.fileNames[1], "a.png");
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

TEST_F(PanelEditorGui, ABackgroundThatCannotLoadKeepsTheOldOne)
{
    Picture("organ/back.png", 64, 48, *wxBLUE);
    TestPrompt().chosenFiles = {Path("organ/back.png")};
    Select(Panel, -1, -1);
    ActivateRow("Background picture");
    EXPECT_EQ(plain->panel->backgroundFile, "back.png");
    // The panel's logical size follows the background picture, here 64×48.
    EXPECT_EQ(plain->panel->GetLogicalSize(), wxSize(64, 48));

    // A text file with a .png name, which cannot be decoded as a picture.
    root.Write("organ/broken.png", "no picture");
    TestPrompt().chosenFiles = {Path("organ/broken.png")};
    ActivateRow("Background picture");
    ASSERT_FALSE(TestPrompt().asked.empty());
    // The message names the file alone, not its full path.
    EXPECT_EQ(TestPrompt().asked.back().message, "Cannot load bitmap file: broken.png");
    EXPECT_EQ(TestPrompt().asked.back().caption, "Error found!");
    EXPECT_EQ(plain->panel->backgroundFile, "back.png");
    EXPECT_TRUE(plain->panel->background.IsOk());

    // Scrambled pictures are offered in either case and load as the panel's do.
    wxMemoryOutputStream png;
    // A 20×30 PNG is encoded in memory, scrambled and written under hdimages with a .PPIC
    // extension. Loading it gives back the 20×30 size.
    Solid(20, 30, *wxRED).SaveFile(png, wxBITMAP_TYPE_PNG);
    std::string bytes(png.GetSize(), '\0');
    png.CopyTo(bytes.data(), bytes.size());
    ScramblePpic(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    root.Write("bin/hdimages/Scrambled.PPIC", bytes);
    TestPrompt().chosenFiles = {Path("bin/hdimages/Scrambled.PPIC")};
    ActivateRow("Background picture");
    const wxString wildcard = TestPrompt().choosers.back().wildcard;
    EXPECT_TRUE(wildcard.StartsWith("Image files (")) << wildcard;
    // The filter text lists both spellings of the extension, once in the description and again at
    // the end of the pattern.
    EXPECT_TRUE(wildcard.Contains("*.ppic;*.PPIC)|")) << wildcard;
    EXPECT_TRUE(wildcard.EndsWith("*.ppic;*.PPIC")) << wildcard;
    EXPECT_EQ(plain->panel->backgroundFile, "*/Scrambled.PPIC");
    EXPECT_EQ(plain->panel->GetLogicalSize(), wxSize(20, 30));
}

TEST_F(PanelEditorGui, ConsoleSlotPicturesAreScaledAndShown)
{
    const wxString wide = Picture("organ/wide.png", 156, 69, *wxRED);
    const wxString big = Picture("organ/big.png", 64, 64, *wxGREEN);
    Select(DrawstopImage, 0, 1);
    TestPrompt().chosenFiles = {wide};
    // The rebuild count is taken before the change, so the check below needs a new rebuild and not
    // an earlier one.
    const int rebuilds = panelLink.rebuilds;
    ActivateRow("ON picture-2");
    // Console slot entries keep the absolute path as chosen. ON picture-2 is the fourth picture of
    // slot 1, so its entry is 1×4+3 = 7.
    EXPECT_EQ(organ->DrawstopImageFiles[7], wide);
    // The 156×69 picture comes out 78 wide, half its size; the 69 high side ends at no more than
    // 35.
    EXPECT_EQ(organ->DrawstopImages[7].GetWidth(), 78);
    EXPECT_LE(organ->DrawstopImages[7].GetHeight(), 35);
    ASSERT_TRUE(organ->DrawstopImagesGrey[7].IsOk());
    EXPECT_EQ(organ->DrawstopImagesGrey[7].GetWidth(), 78);
    EXPECT_GT(panelLink.rebuilds, rebuilds) << "the console shows the new picture";
    // Console slots offer no scrambled pictures in their filter.
    EXPECT_FALSE(TestPrompt().choosers.back().wildcard.Lower().Contains("ppic"));

    // Button slot 2's OFF picture is entry 4, two entries per slot (2×2+0); the 64×64 picture is
    // stored at 32×32.
    Select(ButtonImage, 0, 2);
    TestPrompt().chosenFiles = {big};
    ActivateRow("OFF picture");
    EXPECT_EQ(organ->ButtonImageFiles[4], big);
    EXPECT_EQ(organ->ButtonImages[4].GetWidth(), 32);
    EXPECT_EQ(organ->ButtonImages[4].GetHeight(), 32);

    // A file that is no picture keeps the slot as it was.
    root.Write("organ/bad.png", "x");
    TestPrompt().chosenFiles = {Path("organ/bad.png")};
    ActivateRow("OFF picture");
    // Unlike the panel background, this message carries the full path.
    EXPECT_EQ(TestPrompt().asked.back().message,
              "Cannot load bitmap file: " + Path("organ/bad.png"));
    EXPECT_EQ(organ->ButtonImageFiles[4], big);

    // A label's file is kept relative to the disposition.
    const wxString plate = Picture("organ/plates/p.png", 30, 10, *wxBLUE);
    Select(Label, 0, 0);
    TestPrompt().chosenFiles = {plate};
    ActivateRow("File");
    // A label keeps its file relative to the disposition folder, here the plates subfolder.
    EXPECT_EQ(organ->Labels[0]->imageFile, "plates/p.png");
}

TEST_F(PanelEditorGui, CountsResizeAndRebuildTheRows)
{
    SelectKeyboard(1);
    tExManual& keyboard = plain->panel->keyboards[1];
    // Three answers are queued for three activations: 0, then 86, then 3. The prompt offers 0 to
    // 85 and starts at the current count of 2.
    TestPrompt().AnswerNumbers({0, 86, 3});
    ActivateRow("Key count");
    ASSERT_EQ(TestPrompt().numbers.size(), 1u);
    const AskedNumber& asked = TestPrompt().numbers[0];
    EXPECT_EQ(asked.message, "Enter the number of keys");
    EXPECT_EQ(asked.caption, "Manual keys");
    EXPECT_EQ(asked.value, 2);
    EXPECT_EQ(asked.min, 0);
    EXPECT_EQ(asked.max, 85);
    EXPECT_EQ(keyboard.keys.size(), 2u);
    // The first answer leaves the two keys in place and schedules no save.
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    ActivateRow("Key count");
    EXPECT_EQ(keyboard.keys.size(), 2u) << "86 is no answer";
    ActivateRow("Key count");
    EXPECT_EQ(keyboard.keys.size(), 3u);
    // Two fixed rows, then four rows for each of the three keys: 2 + 12 = 14.
    EXPECT_EQ(Rows().size(), 2u + 4 * 3);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    SelectObject(1);
    // 99 is the highest count offered; the second answer, 1, shrinks the object back to a single
    // picture.
    TestPrompt().AnswerNumbers({99, 1});
    ActivateRow("Bitmap count");
    const tExControl& object = Object(1);
    // Every per-picture vector is resized together, so the object's lists stay the same length.
    for (size_t size :
         {object.bitmaps.size(), object.fileNames.size(), object.positions.size(),
          object.captionOffsets.size(), object.rotations.size(), object.clickRects.size()})
        EXPECT_EQ(size, 99u);
    // Six fixed rows plus five per picture: 6 + 495 = 501.
    EXPECT_EQ(Rows().size(), 6u + 5 * 99);
    ActivateRow("Bitmap count");
    EXPECT_EQ(object.clickRects.size(), 1u);
    // With one picture the label carries no off or on suffix.
    EXPECT_EQ(Rows(), ObjectRows(1, {"Picture 1 "}));
    EXPECT_EQ(TestPrompt().numbers.back().caption, "Controller bitmaps");
    EXPECT_EQ(TestPrompt().numbers.back().min, 1);
    EXPECT_EQ(TestPrompt().numbers.back().max, 99);
}

bool HasWhiteAt(const wxBitmap& bitmap, int x, int y)
{
    // Reads the pixel from a converted image. Only pure white counts, which the caption blocks are
    // and the black picture is not.
    const wxImage image = bitmap.ConvertToImage();
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

TEST_F(PanelEditorGui, HidingReleasesThePicturesAndShowingDrawsTheCaptionAgain)
{
    tExControl& object = Object(0);
    ASSERT_TRUE(object.bitmaps[0].IsOk());
    // The caption block sits at the picture's centre, (20, 20) in the 40×40 picture.
    ASSERT_TRUE(HasWhiteAt(object.bitmaps[0], 20, 20)) << "the caption is drawn in";
    SelectObject(0);
    ActivateRow("Displayed?");
    EXPECT_FALSE(object.shown);
    // Hiding releases the picture's bitmap rather than keeping it.
    EXPECT_FALSE(object.bitmaps[0].IsOk());
    EXPECT_EQ(Value("Displayed?"), "No");
    ActivateRow("Displayed?");
    EXPECT_TRUE(object.shown);
    ASSERT_TRUE(object.bitmaps[0].IsOk());
    EXPECT_TRUE(HasWhiteAt(object.bitmaps[0], 20, 20));
    // Showing rebuilds the picture with the caption in its centred place and nowhere else, so a
    // corner stays black.
    EXPECT_FALSE(HasWhiteAt(object.bitmaps[0], 5, 5));
    EXPECT_EQ(Value("Displayed?"), "Yes");

    SelectKeyboard(1);
    ActivateRow("Displayed?");
    EXPECT_FALSE(plain->panel->keyboards[1].shown);
}

TEST_F(PanelEditorGui, CaptionPreviewsRedrawThePicture)
{
    tExControl& object = Object(0);
    // Stands for the caption dialogs: it reports while open and is confirmed.
    auto dialog = [](ValueDialogDouble::Value value) {
        return [value](DispoEd&, DispoRowData&) {
            ValueDialogDouble double_(ValueDialogDouble::Value{});
            double_.Change(value);
            double_.Confirm();
            return true;
        };
    };
    EditorTables().modify[EditKind::CaptionOffset] = dialog({10, -10, 0, 0, 0});
    EditorTables().modify[EditKind::Caption3D] = dialog({100, 200, 300, 7, 0});
    SelectObject(0);
    ActivateRow("  text ofs.");
    EXPECT_EQ(object.captionOffsets[0], (ExPoint16{10, -10}));
    ASSERT_TRUE(object.bitmaps[0].IsOk());
    // The offset (+10, -10) moves the block from the centre (20, 20) to (30, 10).
    EXPECT_TRUE(HasWhiteAt(object.bitmaps[0], 30, 10)) << "the caption moved";
    EXPECT_FALSE(HasWhiteAt(object.bitmaps[0], 20, 20)) << "the old caption is gone";
    EXPECT_EQ(Value("  text ofs."), "( +10 ; -10 )");

    // Cleared so that only the renders caused by the 3D dialog are checked.
    rotations.clear();
    ActivateRow("  text 3D");
    EXPECT_EQ(object.rotations[0].z, 300);
    ASSERT_FALSE(rotations.empty());
    // The preview renders with exactly the four values the dialog reported.
    EXPECT_EQ(rotations.front(), (std::vector<int>{100, 200, 300, 7}));
}

TEST_F(PanelEditorGui, PanelObjectsMoveByExchange)
{
    // Moving object 0 by one exchanges it with object 1, so the two swap places.
    EXPECT_TRUE(MovePanelControl(*editor, DispoItemData(PanelControl, 0, -1, plain), 1));
    EXPECT_EQ(Object(0).name, "Three");
    EXPECT_EQ(Object(1).name, "One");
}

class AddPanelDouble {
public:
    // Installs a replacement for the add-panel dialog that records each parent window and returns
    // the fixed answer, with no answer standing for a cancel.
    explicit AddPanelDouble(std::optional<wxString> answer)
    {
        SetAddPanelDialog([this, answer](wxWindow* parent) {
            parents.push_back(parent);
            return answer;
        });
    }
    // Removes the replacement, so later code gets no stale hook.
    ~AddPanelDouble() { SetAddPanelDialog(nullptr); }
    std::vector<wxWindow*> parents;
};

TEST_F(PanelEditorGui, PanelsAreAddedAndDeleted)
{
    {
        // Kept in its own block, so the hook is removed before the results are checked.
        AddPanelDouble dialog(wxString("Solo"));
        Select(Panels, 0, 0);
        Press(editor->addButton);
        // The dialog opened once, with the editor as its parent.
        ASSERT_EQ(dialog.parents, std::vector<wxWindow*>{editor.get()});
    }
    ExFrameList& panels = PanelWindows(*organ);
    ASSERT_EQ(panels.Count(), 3);
    // The new panel is appended after the plain and skin panels.
    ExFrame* solo = panels.Frames[2];
    EXPECT_EQ(solo->name, "Solo");
    EXPECT_EQ(solo->GetTitle(), "Solo");
    EXPECT_TRUE(solo->IsShown());
    // The panel menu was updated once for the one added panel.
    EXPECT_EQ(frameLink.panelMenuUpdates, 1);
    EXPECT_TRUE(editor->FindTreeItemByObject(solo, -1, -1).IsOk());
    // The new panel's item is the one selected, with its rows listed.
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Panel);
    EXPECT_EQ(Selected()->object, solo);
    EXPECT_GT(editor->list->GetItemCount(), 0);

    // Cancelled or empty: nothing.
    for (std::optional<wxString> answer :
         {std::optional<wxString>(), std::optional<wxString>("")}) {
        AddPanelDouble dialog(answer);
        Select(Panels, 0, 0);
        Press(editor->addButton);
        // Each answer opened the dialog once and added no panel.
        EXPECT_EQ(dialog.parents.size(), 1u);
    }
    EXPECT_EQ(panels.Count(), 3);

    // A skin reads its geometry; a picture it cannot load is reported.
    {
        // A skin named Gallery is saved with a background that does not exist and one object; the
        // frame is destroyed, so only the skin file remains.
        auto* maker = new ExFrame;
        maker->skinName = "Gallery";
        maker->panel->backgroundFile = "*/missing.png";
        maker->panel->objects.resize(1);
        maker->panel->objects[0].name = "Knob";
        const bool saved = maker->SaveSkinFile();
        maker->Destroy();
        ASSERT_TRUE(saved);
    }
    {
        // The answer names the Gallery skin saved above.
        AddPanelDouble dialog(wxString("\nGallery"));
        Select(Panels, 0, 0);
        Press(editor->addButton);
    }
    ASSERT_EQ(panels.Count(), 4);
    ExFrame* gallery = panels.Frames[3];
    EXPECT_EQ(gallery->skinName, "Gallery");
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Panel);
    EXPECT_EQ(Selected()->object, gallery);
    ASSERT_EQ(gallery->panel->objects.size(), 1u);
    EXPECT_EQ(gallery->panel->objects[0].name, "Knob");
    ASSERT_FALSE(TestPrompt().asked.empty());
    // The missing background is reported under this caption, yet the panel is still added with its
    // object.
    EXPECT_EQ(TestPrompt().asked.back().caption, "Load error");

    // Deleting asks; No keeps the panel.
    const wxTreeItemId item = editor->FindTreeItemByObject(solo, -1, -1);
    Select(item);
    // The first delete is answered No and the second Yes.
    TestPrompt().Answer({wxNO, wxYES});
    Press(editor->deleteButton);
    EXPECT_EQ(TestPrompt().asked.back().message,
              "Solo\nAre you sure you want to delete this panel?");
    EXPECT_EQ(TestPrompt().asked.back().caption, "Check it");
    EXPECT_EQ(panels.Count(), 4);
    // The tree item is looked up again before the second delete.
    Select(editor->FindTreeItemByObject(solo, -1, -1));
    Press(editor->deleteButton);
    EXPECT_EQ(panels.Count(), 3);
    EXPECT_EQ(std::count(panels.Frames.begin(), panels.Frames.end(), solo), 0);
    // At least three menu updates: one for each of the two added panels and one for the deleted
    // one.
    EXPECT_GE(frameLink.panelMenuUpdates, 3);
}

TEST_F(PanelEditorGui, SkinCommandsWaitForTheEntryAndRefuseUnsafeNames)
{
    // The fake clock drives the wait after a wrong entry, so 1999 and 2000 milliseconds can be
    // told apart.
    ScopedFakeClock time;
    const wxTreeItemId plainItem = editor->FindTreeItemByObject(plain, -1, -1);
    // Locked: a wrong entry, then no prompt for 2 seconds.
    TestPrompt().AnswerTexts({wxString("wrong")});
    editor->OnTreeRightClick(plainItem);
    ASSERT_EQ(TestPrompt().texts.size(), 1u);
    EXPECT_EQ(TestPrompt().texts[0].caption, "Enter Password");
    EXPECT_EQ(TestPrompt().asked.back().message, "Invalid password!");
    EXPECT_EQ(TestPrompt().asked.back().caption, "Message");
    // At 1999 ms the wait is not over, so the right click asks nothing.
    time.clock.Advance(1999);
    editor->OnTreeRightClick(plainItem);
    EXPECT_EQ(TestPrompt().texts.size(), 1u);
    // At exactly 2000 ms the prompt is allowed again.
    time.clock.Advance(1);
    TestPrompt().AnswerTexts({wxString(OrgConfig::DefaultSkinPassword)});
    editor->OnTreeRightClick(plainItem);
    EXPECT_EQ(TestPrompt().texts.size(), 2u);
    EXPECT_TRUE(editor->skinUnlocked);
    EXPECT_TRUE(plain->skinName.empty()) << "the right entry only unlocks";

    // Unsafe names are refused; an empty one changes nothing.
    for (const char* name : {"a/b", "a\\b", "..", "x..y", "a]b", "tab\there", ""}) {
        TestPrompt().AnswerTexts({wxString(name)});
        editor->OnTreeRightClick(plainItem);
        EXPECT_TRUE(plain->skinName.empty()) << name;
        // No save is scheduled for a refused or empty name.
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning()) << name;
    }
    EXPECT_EQ(TestPrompt().asked.back().caption, "Message");

    TestPrompt().AnswerTexts({wxString("Organ1")});
    editor->OnTreeRightClick(plainItem);
    EXPECT_EQ(TestPrompt().texts.back().caption, "Save the panel as skin");
    EXPECT_EQ(plain->skinName, "Organ1");
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    // The skin is written to the program's hdimages folder, named after the skin and holding a
    // section named after it.
    const std::string skin = TempDir::Read(root.File("bin/hdimages/Organ1.def"));
    EXPECT_NE(skin.find("[Skin_Organ1]"), std::string::npos) << skin;
    // The tree marks a skin panel with a leading "*".
    EXPECT_EQ(editor->tree->GetItemText(plainItem), "*Plain");
    EXPECT_EQ(frameLink.panelMenuUpdates, 1);

    // And back: the skin becomes a disposition panel after Yes.
    editor->autoSaveTimer.Stop();
    TestPrompt().Answer({wxNO, wxYES});
    editor->OnTreeRightClick(plainItem);
    // The first answer is No, so the skin name stays.
    EXPECT_EQ(TestPrompt().asked.back().caption, "Skin import");
    EXPECT_EQ(plain->skinName, "Organ1");
    editor->OnTreeRightClick(plainItem);
    // The second answer is Yes, so the skin name is cleared and a save is scheduled.
    EXPECT_TRUE(plain->skinName.empty());
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
}

// A real right click on a panel item through the display server.
class PanelEditorInputGui : public PanelEditorGui {};

TEST_F(PanelEditorInputGui, RightClicksOnAPanelAskForTheEntryButNotRightAfterAWrongOne)
{
    ScopedFakeClock time;
    const wxTreeItemId item = editor->FindTreeItemByObject(plain, -1, -1);
    // The item has to be visible to have a bounding rectangle on screen.
    editor->tree->EnsureVisible(item);
    wxRect rect;
    ASSERT_TRUE(editor->tree->GetBoundingRect(item, rect, true));
    // The click lands 3 pixels into the item's text, halfway down.
    const wxPoint point = rect.GetPosition() + wxPoint(3, rect.height / 2);
    int clicks = 0;
    // Counts the tree's right-click events. Skip lets the editor's own handler run as well.
    editor->tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [&clicks](wxTreeEvent& event) {
        ++clicks;
        event.Skip();
    });
    // Returns whether the click produced a new right-click event before the wait gave up.
    auto rightClick = [&] {
        const int before = clicks;
        return ClickThroughDisplay(
            *editor->tree, point, [&] { return clicks > before; }, wxMOUSE_BTN_RIGHT);
    };

    TestPrompt().AnswerTexts({wxString("wrong")});
    ASSERT_TRUE(rightClick());
    ASSERT_EQ(TestPrompt().texts.size(), 1u);
    EXPECT_EQ(TestPrompt().texts[0].message, "Enter the password:");
    EXPECT_EQ(TestPrompt().asked.back().message, "Invalid password!");
    EXPECT_FALSE(editor->skinUnlocked);

    time.clock.Advance(1999);
    ASSERT_TRUE(rightClick());
    // The click still registered; only the prompt is withheld.
    EXPECT_EQ(TestPrompt().texts.size(), 1u) << "no prompt within 2 seconds";

    time.clock.Advance(1);
    // After the full two seconds, the right entry unlocks.
    TestPrompt().AnswerTexts({wxString(OrgConfig::DefaultSkinPassword)});
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(TestPrompt().texts.size(), 2u);
    EXPECT_TRUE(editor->skinUnlocked);
}

} // namespace
