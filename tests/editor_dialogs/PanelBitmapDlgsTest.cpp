// The dialogs for one picture of a bitmap panel's object, opened from the
// editor's rows over a plain panel of real picture files: each step shows on
// the panel window at once, OK keeps it and Cancel puts the object back, and
// the panel's marks (the green frame, the red click rectangle) go with the
// dialog.
#include "editor_dialogs/PanelBitmapDlgs.h"
#include "editor_dialogs/PanelObjectPrompts.h"

#include "DialogTestSupport.h"
#include "console/ExTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"

#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/spinctrl.h>

#include <functional>
#include <memory>

namespace {

using namespace DispoItem;
using dialog_test::PreviewRecorder;
using dialog_test::Report;
using ex_test::PanelFiles;

// Cyan and Grey are colours none of the fixture's other pictures use, so a single pixel read back
// from the panel tells which picture painted it.
const wxColour Cyan(0, 200, 200);
const wxColour Grey(90, 90, 90);

// A plain panel on a 200 x 120 background: object 0 "One" (a 64 x 40 blue
// picture at (20, 10)), object 1 "Three" (a red and a cyan 30 x 30 picture
// around a missing one, captioned) and a keyboard of two keys in slot 1; the
// disposition editor open over it. Captions are white 4 x 4 squares.
class PanelBitmapDlgsGui : public ::testing::Test {
protected:
    // Builds the panel in order: picture files on disk, the panel and its objects, then loaded
    // bitmaps, and only then the editor and the report spy.
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        AddStandardTablesInstaller(InstallPanelObjectPrompts);
        files = std::make_unique<PanelFiles>();
        files->organ.AddManual(1);
        // Each caption draw bumps captionRenders and yields a white 4 x 4 square, so the caption
        // test can count redraws and find the caption by its white pixels.
        SetExCaptionRenderer([this](OrgFont&, const wxString&, const int16_t[4]) {
            ++captionRenders;
            wxImage block(4, 4);
            block.SetRGB(wxRect(0, 0, 4, 4), 255, 255, 255);
            block.InitAlpha();
            return wxBitmap(block, 32);
        });
        // The 200 x 120 background is the area the position spins are tested against: ranges
        // 0..198 and 0..118 are asserted in the first test.
        PanelFiles::WritePicture(files->Organ("bg.png"), 200, 120, *wxBLACK);
        PanelFiles::WritePicture(files->Organ("one.png"), 64, 40, *wxBLUE);
        PanelFiles::WritePicture(files->Organ("a.png"), 30, 30, *wxRED);
        PanelFiles::WritePicture(files->Organ("c.png"), 30, 30, Cyan);
        PanelFiles::WritePicture(files->Organ("off.png"), 10, 30, Grey);
        PanelFiles::WritePicture(files->Organ("on.png"), 10, 30, *wxYELLOW);

        frame = new ExFrame;
        frame->name = "Plain";
        ExPanel& panel = *frame->panel;
        panel.backgroundFile = "bg.png";
        // A failed load ends this test here, before any object points at a background that is not
        // there.
        ASSERT_TRUE(LoadExImage(panel.background, panel.backgroundFile));
        panel.objects.resize(2);
        tExControl& one = panel.objects[0];
        one.name = "One";
        one.SetCount(1);
        one.fileNames[0] = "one.png";
        one.positions[0] = {20, 10};
        // X offset 10 with width and height 0: the click test shows this stored rectangle as 10,
        // 0, 54, 40 on the 64 x 40 picture, so zero sizes follow the picture's edges.
        one.clickRects[0] = {10, 0, 0, 0};
        tExControl& three = panel.objects[1];
        three.name = "Three";
        three.caption = "T";
        three.displayCaption = "T";
        three.SetCount(3);
        three.fileNames = {"a.png", "gone.png", "c.png"};
        // Pictures 0 and 1 share (100, 50) and picture 2 sits at (120, 60), so the object spans
        // 100..150 by 50..90, the extent the caption offset ranges are checked against.
        three.positions = {{100, 50}, {100, 50}, {120, 60}};
        tExManual& keyboard = panel.keyboards[1];
        keyboard.SetCount(2);
        for (int k = 0; k < 2; ++k) {
            keyboard.keys[k].fileNames = {"off.png", "on.png"};
            // Keys stand 12 pixels apart: key 0 at x 20, key 1 at x 32, both pictures of a key at
            // the same place.
            const int16_t x = static_cast<int16_t>(20 + 12 * k);
            keyboard.keys[k].positions = {{x, 80}, {x, 80}};
        }
        PanelWindows(*files->organ).Add(frame);
        // Sizes the panel from the 200 x 120 background, the size Painted() renders at.
        panel.ApplyBackgroundSize();
        one.LoadBitmaps(-1);
        // One by one: the missing picture keeps the others loaded.
        for (int j = 0; j < 3; ++j)
            three.LoadBitmaps(j);
        // Both keys must load both their pictures without a message; the key position test depends
        // on the ON picture being drawable.
        ASSERT_EQ(keyboard.LoadBitmaps(-1), "");
        // Picture 2 must have loaded even though picture 1's file is missing, since the position
        // test looks for its cyan pixels.
        ASSERT_TRUE(three.bitmaps[2].IsOk());

        editor = new DispoEd(nullptr);
        editor->Show();
        // The editor's own callback writes the object; every report passes
        // this spy on its way there.
        PreviewCallback toEditor = GetPreviewCallback();
        spy = std::make_unique<OrgScopedSet<PreviewCallback>>(
            SetPreviewCallback, [this, toEditor](int a, int b, int c, int d, int e) {
                // Reports are kept in arrival order; tests read the last one during a dialog and
                // again after it closes.
                reports.push_back({a, b, c, d, e});
                toEditor(a, b, c, d, e);
            });
    }
    void TearDown() override
    {
        // Destroy may only take effect later; the editor is a weak reference, so pumping events
        // until it reads null waits for the actual teardown, up to 5000.
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
        // Ends the spy's hold on the preview callback before the next test's SetUp fetches it
        // again.
        spy.reset();
        // The caption renderer and program path are process-wide settings, so they are cleared for
        // later tests.
        SetExCaptionRenderer(nullptr);
        SetExProgramPath(wxString());
    }

    ExPanel& Panel() { return *frame->panel; }
    tExControl& Object(int k) { return Panel().objects[static_cast<size_t>(k)]; }
    void SelectObject(int k)
    {
        // Selecting a tree item fills the editor's list with that item's rows, which Modify()
        // searches.
        editor->tree->SelectItem(editor->FindTreeItem(PanelControl, -1, k));
    }
    void SelectKeyboard(int slot)
    {
        editor->tree->SelectItem(editor->FindTreeItem(PanelKeyboard, slot, -1));
    }

    // Activates the `nth` (from 0) row reading `text` of the selected item,
    // with `steps` run in the dialog it opens; answers whether the edit was
    // confirmed (the auto-save armed).
    bool Modify(const wxString& text, int nth, std::function<void(wxDialog&)> steps)
    {
        // Stopped first so that a running timer after the dialog can only come from this edit
        // being confirmed.
        editor->autoSaveTimer.Stop();
        // Armed before the activation, because the dialog runs modally inside ProcessWindowEvent
        // and the steps must already be waiting.
        const ModalWait wait(std::move(steps));
        long row = -1;
        // seen counts only matching rows, since && skips seen++ otherwise; with nth 2 the third "
        // pos." row is chosen, whatever other rows sit between.
        for (long i = 0, seen = 0; i < editor->list->GetItemCount() && row < 0; ++i)
            if (editor->list->GetItemText(i, 0) == text && seen++ == nth)
                row = i;
        if (row < 0) {
            ADD_FAILURE() << "no row " << text.utf8_str() << " #" << nth;
            return false;
        }
        editor->list->Select(row);
        // A hand-built activation event takes the same path as the user activating the row in the
        // list.
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, editor->list->GetId());
        event.m_itemIndex = row;
        event.SetEventObject(editor->list);
        editor->list->ProcessWindowEvent(event);
        EXPECT_TRUE(wait.Ran()) << "no dialog for " << text.utf8_str();
        // Returns false both for Cancel and when the dialog closes without a confirmed change.
        return editor->autoSaveTimer.IsRunning();
    }

    // The panel window as it paints itself now.
    wxImage Painted()
    {
        const wxSize size = Panel().GetSize();
        wxBitmap target(size);
        wxMemoryDC dc(target);
        // The whole window is the update region, so every object, mark and frame is drawn into the
        // memory bitmap.
        Panel().PaintTo(dc, wxRegion(wxRect(size)));
        // The bitmap is taken out of the DC before conversion so the image sees every pixel drawn.
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    }
    // How many pixels of `colour` the panel shows inside logical `area`.
    int Count(const wxImage& image, const wxRect& area, const wxColour& colour)
    {
        // The logical area is mapped to window pixels and clipped to the image, so a rectangle
        // near the edge never reads past it.
        const wxRect r = Panel().LogicalToWindow(area).Intersect(wxRect(image.GetSize()));
        int n = 0;
        // GetBottom and GetRight are inclusive, hence the + 1 bounds.
        for (int y = r.y; y < r.GetBottom() + 1; ++y)
            for (int x = r.x; x < r.GetRight() + 1; ++x)
                n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
        return n;
    }
    wxColour At(const wxImage& image, int x, int y)
    {
        // Maps one logical point to window pixels and reads the top-left pixel of the mapped
        // rectangle.
        const wxRect r = Panel().LogicalToWindow(wxRect(x, y, 1, 1));
        return wxColour(image.GetRed(r.x, r.y), image.GetGreen(r.x, r.y), image.GetBlue(r.x, r.y));
    }
    // The green frame's top line over a 30-pixel-wide picture at (x, y).
    int FrameAt(int x, int y) { return Count(Painted(), wxRect(x, y, 30, 4), *wxGREEN); }

    static wxSpinCtrl* Spin(wxDialog& dialog, int id)
    {
        // Assumes the id names a wxSpinCtrl in the dialog; a wrong id gives a null or mistyped
        // pointer.
        return static_cast<wxSpinCtrl*>(dialog.FindWindow(id));
    }
    static std::vector<int> Range(wxDialog& dialog, int id)
    {
        // Returned as {min, max} so tests can compare a dialog's limits against one vector
        // literal.
        return {Spin(dialog, id)->GetMin(), Spin(dialog, id)->GetMax()};
    }

    std::unique_ptr<PanelFiles> files;
    ExFrame* frame = nullptr;
    // A weak reference, so it reads null once the editor is destroyed; TearDown waits on exactly
    // that.
    wxWeakRef<DispoEd> editor;
    std::unique_ptr<OrgScopedSet<PreviewCallback>> spy;
    // Every preview report since SetUp; the click test clears it before each case.
    std::vector<Report> reports;
    int captionRenders = 0;
};

// Lets the tests compare point lists against braced literals inside EXPECT_TRUE.
bool Same(const std::vector<ExPoint16>& a, const std::vector<ExPoint16>& b)
{
    return a == b;
}

TEST_F(PanelBitmapDlgsGui, PositionStepsMoveAndFrameThePictureAndCancelPutsOnlyItBack)
{
    tExControl& three = Object(1);
    const std::vector<ExPoint16> before = three.positions;
    // Only object 1 is selected, so its three pictures give three "  pos." rows; row 2 is the cyan
    // picture at (120, 60).
    SelectObject(1);
    struct Seen {
        std::vector<int> xRange, yRange;
        bool boxesTicked = false;
        int framedAtStart = 0, framedMoved = 0, framedCleared = 0, framedAgain = 0;
        wxColour movedIn, leftBehind;
        std::vector<ExPoint16> positions;
        bool hideFrame = false;
    } seen;
    EXPECT_FALSE(Modify("  pos.", 2, [&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Bitmap position settings");
        seen.xRange = Range(dialog, ExXYDlg::ID_X);
        seen.yRange = Range(dialog, ExXYDlg::ID_Y);
        seen.boxesTicked =
            static_cast<wxCheckBox*>(dialog.FindWindow(ExXYDlg::ID_DrawFrame))->GetValue() &&
            static_cast<wxCheckBox*>(dialog.FindWindow(ExXYDlg::ID_MoveAll))->GetValue();
        seen.framedAtStart = FrameAt(121, 61);
        SendSpin(&dialog, ExXYDlg::ID_X, 150);
        SendSpin(&dialog, ExXYDlg::ID_Y, 70);
        const wxImage moved = Painted();
        // Moved to (150, 70), the 30 x 30 cyan picture covers 150..180 by 70..100, which contains
        // (175, 95).
        seen.movedIn = At(moved, 175, 95);
        // (125, 65) lies inside the red picture's 100..130 by 50..80, yet black is expected: while
        // the third picture is edited, the object shows it rather than its first picture.
        seen.leftBehind = At(moved, 125, 65);
        seen.framedMoved = FrameAt(151, 71);
        // Unticking the frame box is expected to set the object's hideFrame and remove every green
        // pixel at the new place; ticking it again brings the frame back.
        SendCheck(&dialog, ExXYDlg::ID_DrawFrame, false);
        seen.hideFrame = three.hideFrame;
        seen.framedCleared = FrameAt(151, 71);
        SendCheck(&dialog, ExXYDlg::ID_DrawFrame, true);
        seen.framedAgain = FrameAt(151, 71);
        // Taken while the dialog is open: only picture 2 has moved, although "Move all bitmaps" is
        // ticked.
        seen.positions = three.positions;
        SendButton(&dialog, wxID_CANCEL);
    }));
    EXPECT_EQ(seen.xRange, (std::vector<int>{0, 198}));
    EXPECT_EQ(seen.yRange, (std::vector<int>{0, 118}));
    EXPECT_TRUE(seen.boxesTicked);
    EXPECT_GT(seen.framedAtStart, 10);
    EXPECT_EQ(seen.movedIn, Cyan);
    EXPECT_EQ(seen.leftBehind, *wxBLACK);
    EXPECT_GT(seen.framedMoved, 10);
    EXPECT_TRUE(seen.hideFrame);
    EXPECT_EQ(seen.framedCleared, 0);
    EXPECT_GT(seen.framedAgain, 10);
    // Previewed positions change only the edited picture even with the move-all box ticked.
    EXPECT_TRUE(Same(seen.positions, {{100, 50}, {100, 50}, {150, 70}}));
    // Only the edited picture moved, and it is back.
    EXPECT_TRUE(Same(three.positions, before));
    EXPECT_EQ(three.fixedIndex, -1);
    EXPECT_FALSE(three.hideFrame);
    // Cancel must also take the frame off the panel entirely, not just move it back.
    EXPECT_EQ(Count(Painted(), wxRect(0, 0, 200, 120), *wxGREEN), 0);

    // The next dialog frames the picture again; OK with "Move all bitmaps"
    // gives every picture the new place.
    int framedAtStart = 0;
    EXPECT_TRUE(Modify("  pos.", 2, [&](wxDialog& dialog) {
        framedAtStart = FrameAt(121, 61);
        SendSpin(&dialog, ExXYDlg::ID_X, 10);
        SendSpin(&dialog, ExXYDlg::ID_Y, 20);
        SendButton(&dialog, wxID_OK);
    }));
    EXPECT_GT(framedAtStart, 10);
    // After OK with move-all ticked, all three pictures get (10, 20), including the two that
    // shared (100, 50).
    EXPECT_TRUE(Same(three.positions, {{10, 20}, {10, 20}, {10, 20}}));
    EXPECT_EQ(three.fixedIndex, -1);
    EXPECT_FALSE(three.hideFrame);
    // The red picture spans 10..40 by 20..50 now, so (15, 25) is red once the object is back to
    // its first picture.
    EXPECT_EQ(At(Painted(), 15, 25), *wxRED) << "the object shows its first picture there";
}

TEST_F(PanelBitmapDlgsGui, TheOnPictureOfAKeyMovesWithItsOffPicture)
{
    tExManual& keyboard = Panel().keyboards[1];
    SelectKeyboard(1);
    std::vector<ExPoint16> previewed;
    wxColour shown;
    // The fourth position row: the second key's ON picture.
    EXPECT_TRUE(Modify("  pos.", 3, [&](wxDialog& dialog) {
        SendSpin(&dialog, ExXYDlg::ID_X, 60);
        previewed = keyboard.keys[1].positions;
        // The ON picture at x 60 covers 60..70 by 80..110, so (65, 95) must be yellow while
        // previewing.
        shown = At(Painted(), 65, 95);
        SendButton(&dialog, wxID_OK);
    }));
    // During the preview only the edited ON picture has moved; its OFF picture still stands at 32.
    EXPECT_TRUE(Same(previewed, {{32, 80}, {60, 80}}));
    EXPECT_EQ(shown, *wxYELLOW) << "the selected ON picture shows at its new place";
    // After OK the OFF picture has joined the ON picture at 60, and key 0 is untouched.
    EXPECT_TRUE(Same(keyboard.keys[1].positions, {{60, 80}, {60, 80}}));
    EXPECT_TRUE(Same(keyboard.keys[0].positions, {{20, 80}, {20, 80}}));
    EXPECT_EQ(keyboard.keys[1].fixedIndex, -1);
    EXPECT_FALSE(keyboard.keys[1].hideFrame);
}

TEST_F(PanelBitmapDlgsGui, TheClickRectangleStaysInsideThePictureAndCancelKeepsTheStoredOne)
{
    // The 64 x 40 picture with its stored rectangle (10, 0, 0, 0): width and
    // height follow the picture.
    struct Step {
        int id, value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool ok;
        std::vector<int> shown;  // X, Y, width, height after the steps
        Report lastStep;         // the last report while open
        Report onClosing;        // the report when it goes
        std::vector<int> stored; // the object's rectangle afterwards
    };
    // Each report is {0, x, y, w, h}; the last one on closing carries the stored rectangle, with 0
    // for any size that reaches the picture's edge.
    const Case cases[] = {
        {"opened and cancelled", {}, false, {10, 0, 54, 40}, {}, {0, 10, 0, 0, 0}, {10, 0, 0, 0}},
        {"x offset shrinks the width",
         {{ExClkRectDlg::ID_X, 20}},
         false,
         {20, 0, 44, 40},
         {0, 20, 0, 44, 40},
         {0, 10, 0, 0, 0},
         {10, 0, 0, 0}},
        {"width moves the x offset",
         {{ExClkRectDlg::ID_Width, 60}},
         true,
         {4, 0, 60, 40},
         {0, 4, 0, 60, 40},
         {0, 4, 0, 0, 0},
         {4, 0, 0, 0}},
        {"y offset shrinks the height",
         {{ExClkRectDlg::ID_Y, 30}},
         true,
         {10, 30, 54, 10},
         {0, 10, 30, 54, 10},
         {0, 10, 30, 0, 0},
         {10, 30, 0, 0}},
        {"inside the picture",
         {{ExClkRectDlg::ID_Width, 30}, {ExClkRectDlg::ID_Height, 20}},
         true,
         {10, 0, 30, 20},
         {0, 10, 0, 30, 20},
         {0, 10, 0, 30, 20},
         {10, 0, 30, 20}},
        {"height moves the y offset",
         {{ExClkRectDlg::ID_Y, 30}, {ExClkRectDlg::ID_Height, 25}},
         true,
         {10, 15, 54, 25},
         {0, 10, 15, 54, 25},
         {0, 10, 15, 0, 0},
         {10, 15, 0, 0}},
    };
    tExControl& one = Object(0);
    const wxRect picture(20, 10, 64, 40);
    SelectObject(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same stored rectangle, since earlier OK cases change it.
        one.clickRects[0] = {10, 0, 0, 0};
        std::vector<int> shown, ranges;
        int redWhileOpen = 0;
        bool editing = false;
        Report lastStep{};
        reports.clear();
        const bool confirmed = Modify("  click", 0, [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Bitmap click rectangle");
            for (int id = ExClkRectDlg::ID_X; id <= ExClkRectDlg::ID_Height; ++id)
                for (int v : Range(dialog, id))
                    ranges.push_back(v);
            editing = editor->IsClickRectEditing();
            // More than 20 red pixels inside the 64 x 40 blue picture means the click rectangle
            // mark is drawn while the dialog is open.
            redWhileOpen = Count(Painted(), picture, *wxRED);
            for (const Step& step : c.steps)
                SendSpin(&dialog, step.id, step.value);
            if (!reports.empty())
                lastStep = reports.back();
            for (int id = ExClkRectDlg::ID_X; id <= ExClkRectDlg::ID_Height; ++id)
                shown.push_back(Spin(dialog, id)->GetValue());
            SendButton(&dialog, c.ok ? wxID_OK : wxID_CANCEL);
        });
        EXPECT_EQ(confirmed, c.ok);
        EXPECT_TRUE(editing);
        EXPECT_GT(redWhileOpen, 20);
        // Limits follow the 64 x 40 picture: offsets 0..63 and 0..39, sizes 1..64 and 1..40.
        EXPECT_EQ(ranges, (std::vector<int>{0, 63, 0, 39, 1, 64, 1, 40}));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(lastStep, c.lastStep);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.onClosing);
        const ExClickRect& r = one.clickRects[0];
        // Widths reaching the edge are stored as 0: x 4 + 60 = 64 stores {4, 0, 0, 0}, while x 10
        // + 30 = 40 falls short and keeps 30.
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), c.stored);
        EXPECT_FALSE(editor->IsClickRectEditing());
        EXPECT_EQ(one.fixedIndex, -1);
        // Closing takes the red mark off the panel whether the case pressed OK or Cancel.
        EXPECT_EQ(Count(Painted(), picture, *wxRED), 0);
    }

    // A picture that is not loaded counts as 50 x 50.
    Object(1).bitmaps[1] = wxBitmap();
    SelectObject(1);
    std::vector<int> ranges;
    EXPECT_FALSE(Modify("  click", 1, [&](wxDialog& dialog) {
        for (int id = ExClkRectDlg::ID_X; id <= ExClkRectDlg::ID_Height; ++id)
            ranges.push_back(Spin(dialog, id)->GetValue());
        ranges.push_back(Spin(dialog, ExClkRectDlg::ID_Width)->GetMax());
        SendButton(&dialog, wxID_CANCEL);
    }));
    // Offsets 0 and sizes 50 x 50, with a width limit of 50, show the missing picture treated as
    // 50 x 50.
    EXPECT_EQ(ranges, (std::vector<int>{0, 0, 50, 50, 50}));
}

TEST_F(PanelBitmapDlgsGui, CaptionOffsetStepsRedrawTheCaptionAndClosingRedrawsEveryPicture)
{
    tExControl& three = Object(1);
    SelectObject(1);
    // Checks a pixel of a picture's own bitmap, where the caption is drawn, not of the painted
    // panel.
    auto whiteAt = [&](int j, int x, int y) {
        const wxImage image = three.bitmaps[static_cast<size_t>(j)].ConvertToImage();
        return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 &&
               image.GetBlue(x, y) == 255;
    };
    // On the 30 x 30 picture the 4 x 4 caption is centred at (30 - 4) / 2 = 13, covering 13..16,
    // so (14, 14) is white.
    ASSERT_TRUE(whiteAt(0, 14, 14)) << "the caption sits in the middle";
    std::vector<int> ranges;
    bool movedOnEdited = false, leftOld = false;
    int rendersWhileOpen = 0;
    EXPECT_TRUE(Modify("  text ofs.", 0, [&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Caption offset settings");
        ranges = Range(dialog, ExOfsDlg::ID_X);
        for (int v : Range(dialog, ExOfsDlg::ID_Y))
            ranges.push_back(v);
        captionRenders = 0;
        // X offset 8 moves the caption to 21..24: (22, 14) turns white and (13, 14) is no longer
        // white.
        SendSpin(&dialog, ExOfsDlg::ID_X, 8);
        rendersWhileOpen = captionRenders;
        movedOnEdited = whiteAt(0, 22, 14);
        leftOld = !whiteAt(0, 13, 14);
        // Reset so the count below holds only the draws made when the dialog closes with OK.
        captionRenders = 0;
        SendButton(&dialog, wxID_OK);
    }));
    // The pictures reach from (100, 50) to (150, 90).
    EXPECT_EQ(ranges, (std::vector<int>{-50, 50, -40, 40}));
    EXPECT_EQ(rendersWhileOpen, 1) << "only the edited picture";
    EXPECT_TRUE(movedOnEdited);
    EXPECT_TRUE(leftOld);
    // Pictures 0 and 2 are redrawn; picture 1's file is missing.
    EXPECT_EQ(captionRenders, 2) << "every picture whose file loads";
    EXPECT_EQ(three.captionOffsets[0], (ExPoint16{8, 0}));
    EXPECT_EQ(three.fixedIndex, -1);

    // Not displayed, the object covers nothing: the spins stay at 0.
    three.shown = false;
    std::vector<int> hiddenRanges;
    EXPECT_FALSE(Modify("  text ofs.", 2, [&](wxDialog& dialog) {
        hiddenRanges = Range(dialog, ExOfsDlg::ID_X);
        for (int v : Range(dialog, ExOfsDlg::ID_Y))
            hiddenRanges.push_back(v);
        SendButton(&dialog, wxID_CANCEL);
    }));
    EXPECT_EQ(hiddenRanges, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(PanelBitmapDlgsGui, RotationOpensAPerspectiveOfZeroAtTenAndOnlyOkStoresIt)
{
    tExControl& three = Object(1);
    // A stored perspective of 0 on picture 2, which the dialog is expected to open at 10.
    three.rotations[2] = {0, 0, 0, 0};
    SelectObject(1);
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<int> ranges;
        int perspective = 0;
        EXPECT_EQ(Modify("  text 3D", 2,
                         [&](wxDialog& dialog) {
                             EXPECT_EQ(dialog.GetTitle(), "3D rotation settings");
                             for (int id = Rot3DDlg::ID_X; id <= Rot3DDlg::ID_Perspective; ++id)
                                 for (int v : Range(dialog, id))
                                     ranges.push_back(v);
                             perspective = Spin(dialog, Rot3DDlg::ID_Perspective)->GetValue();
                             SendButton(&dialog, ok ? wxID_OK : wxID_CANCEL);
                         }),
                  ok);
        EXPECT_EQ(ranges, (std::vector<int>{-3600, 3600, -3600, 3600, -3600, 3600, 10, 1000}));
        EXPECT_EQ(perspective, 10);
        // Cancel leaves the stored 0; only OK writes the 10 the dialog opened with.
        EXPECT_EQ(three.rotations[2].p, ok ? 10 : 0);
    }

    // A turn reported at each step, then the kept values when it goes.
    PreviewRecorder recorder;
    {
        // The steps run one after another in the open modal dialog: first turn Z to -450, then
        // cancel.
        QueueModalSteps({[] { SendSpin(OpenModalDialog(), Rot3DDlg::ID_Z, -450); },
                         [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
        Rot3DDlg dialog(nullptr, ExRotation{1, 2, 3, 0});
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    // The Z step reports the current values with perspective 10; closing with Cancel reports the
    // values the dialog was given, perspective 0 included.
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{1, 2, -450, 10, 0}, {1, 2, 3, 0, 0}}));
}

TEST_F(PanelBitmapDlgsGui, APromptWithoutItsPictureOpensNothingAndChangesNothing)
{
    using Prompt = bool (*)(DispoEd&, DispoRowData&, const DispoItemData&);
    tExControl& three = Object(1);
    // Four values that belong to no picture, used as a field the prompts cannot match to the
    // object.
    int16_t elsewhere[4] = {};
    const DispoField stranger =
        DispoInt16Quad{{&elsewhere[0], &elsewhere[1], &elsewhere[2], &elsewhere[3]}};
    const DispoField position = DispoInt16Pair{&three.positions[1].x, &three.positions[1].y};
    ExRotation& turn = three.rotations[1];
    ExClickRect& click = three.clickRects[1];
    struct Kind {
        Prompt prompt;
        DispoField field;
    };
    const Kind kinds[] = {
        {PromptBitmapPosition, position},
        {PromptCaptionOffset,
         DispoInt16Pair{&three.captionOffsets[1].x, &three.captionOffsets[1].y}},
        {PromptCaption3D, DispoInt16Quad{{&turn.x, &turn.y, &turn.z, &turn.p}}},
        {PromptClickRect, DispoInt16Quad{{&click.x, &click.y, &click.w, &click.h}}},
    };
    struct Case {
        const char* name;
        bool organ;
        OrgControl* object;
        int index;
        int parentIndex;
        bool strangeField;
    };
    // Each case breaks one thing the prompts check: the organ, the panel, the picture index, or
    // the field matching a picture.
    const Case cases[] = {
        {"no organ", false, frame, 1, -1, false},
        {"no panel", true, nullptr, 1, -1, false},
        {"index past the objects", true, frame, 2, -1, false},
        {"negative index", true, frame, -1, -1, false},
        {"a field of no picture", true, frame, 1, -1, true},
    };
    const std::vector<ExPoint16> positions = three.positions;
    for (const Case& c : cases) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(c.name);
            // The preview field tells the prompt which values of the object the row edits.
            editor->preview.field = c.strangeField ? stranger : k.field;
            const DispoItemData item(PanelControl, c.index, c.parentIndex, c.object);
            DispoRowData row;
            OrgFile* organ = theOrgan;
            if (!c.organ)
                theOrgan = nullptr;
            // Any dialog that opens despite the bad input is ended at once, so the test reports
            // the failure instead of hanging.
            const ModalWait wait([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
            const bool result = k.prompt(*editor, row, item);
            theOrgan = organ;
            EXPECT_FALSE(result);
            EXPECT_FALSE(wait.Ran());
        }
    }
    // A key position row whose keyboard slot or field names no key.
    for (const int slot : {1, 6, 9}) {
        SCOPED_TRACE(slot);
        // Keys are set up only in slot 1, so slots 6 and 9 name no key; slot 1 gets the field of
        // no picture.
        editor->preview.field = slot == 1 ? stranger : position;
        DispoRowData row;
        const ModalWait wait([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
        EXPECT_FALSE(
            PromptBitmapPosition(*editor, row, DispoItemData(PanelKeyboard, -1, slot, frame)));
        EXPECT_FALSE(wait.Ran());
    }
    // Drops the preview fields, which point at local values that go out of scope while the editor
    // stays alive until TearDown.
    editor->preview = DispoEd::PreviewContext();
    EXPECT_TRUE(Same(three.positions, positions));
    EXPECT_EQ(three.fixedIndex, -1);
    EXPECT_FALSE(editor->IsClickRectEditing());
    // None of the refused prompts may have armed the auto-save.
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

} // namespace
