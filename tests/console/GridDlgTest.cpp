/*
 * Exercises the Setzer and crescendo grid dialogs against the combination test organ by building
 * real dialogs on a shown parent frame. Mouse, scroll and wheel events are sent straight into
 * their handlers, and the test then checks the combination and crescendo masks they flip. The
 * fixture changes the organ first (pedal stops, a hidden coupler, a shared tremulant, 12 Setzer
 * numbers). Helpers then turn row indices into grid coordinates, so one click lands on one cell.
 * Settings marks are observed through RecordingFrameLink's call log, and window sizes through the
 * global configuration object.
 */
#include "combination/CombinationTestSupport.h"

#include "console/CrescendoDlg.h"
#include "console/SetzerDlg.h"
#include "foundation/OrgConfig.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>

#include <memory>
#include <vector>

namespace {

using combination_doubles::CallLog;
using combination_doubles::CombinationOrgan;

// The combination organ with a pedal of two stops, a hidden ordinary coupler
// between manual 1's two shown ones, tremulant 2 listed by manuals 1 and 2,
// and Setzer numbers beyond the last set (columns 9..11 have none).
class GridDlgGui : public CombinationOrgan {
protected:
    // The organ is changed before the GUI check, so the base fixture's state is complete even when
    // the test is skipped.
    void SetUp() override
    {
        CombinationOrgan::SetUp();
        organ->FirstManual = 0;
        for (int i = 0; i < 2; ++i) {
            auto stop = std::make_unique<OrgStop>();
            stop->manualIndex = 0;
            stop->number = i + 1;
            stop->name = "Pedal " + std::to_string(i);
            organ->Manuals[0].stops.push_back(std::move(stop));
        }
        organ->Manuals[0].name = "Pedal";
        auto hidden = MakeCoupler(1, 3, 2);
        hidden->hidden = true;
        organ->Manuals[1].couplers[1] = std::move(hidden);
        organ->Manuals[1].tremulantCount = 1;
        organ->Manuals[1].tremulants[0] = 2;
        organ->SetzerCount = 12;
        PELMORA_REQUIRE_GUI();
        new OrgConfig; // owned through g_orgConfig, deleted by the global reset
        // Dialogs are parented to this shown frame; TearDown destroys it and waits for every
        // top-level window to go.
        parent = new wxFrame(nullptr, wxID_ANY, "main");
        parent->Show();
    }

    void TearDown() override
    {
        if (parent != nullptr)
            parent->Destroy();
        // Pumps events until every top-level window, including those whose deletion was deferred,
        // is gone, with 2000 as the limit.
        PumpEventsUntil([] { return wxTopLevelWindows.empty(); }, 2000);
        CombinationOrgan::TearDown();
    }

    // Row k's y on the grid, a pixel into the row.
    static int RowY(const CombinationGridDlg& dlg, int k) { return dlg.GetRowTops()[k] + 1 - dlg.GetScrollY(); }

    // The first row of `kind` under manual `manual`, counted from `nth`.
    static int FindRow(const CombinationGridDlg& dlg, int manual, GridRowKind kind, int nth = 0)
    {
        // nth-- is evaluated only for rows that match manual and kind. With nth = 1, the first
        // match compares 1 and leaves 0, and the second match is returned.
        const auto& rows = dlg.GetRows();
        for (size_t k = 0; k < rows.size(); ++k)
            if (rows[k].manual == manual && rows[k].kind == kind && nth-- == 0)
                return static_cast<int>(k);
        return -1;
    }

    static void Click(CombinationGridDlg& dlg, int x, int y, bool shift = false, bool ctrl = false)
    {
        wxWindow* grid = dlg.GetGridCtrl();
        // A left press in grid coordinates with the given modifiers, run synchronously through the
        // grid's handlers.
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.m_x = x;
        event.m_y = y;
        event.m_shiftDown = shift;
        event.m_controlDown = ctrl;
        event.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(event);
    }

    static void ScrollLine(wxScrollBar* bar, wxEventType type)
    {
        // Moves the thumb one unit first, then reports the new position with the bar's own
        // orientation, as a real line click would.
        bar->SetThumbPosition(bar->GetThumbPosition() + (type == wxEVT_SCROLL_LINEDOWN ? 1 : -1));
        wxScrollEvent event(type, bar->GetId(), bar->GetThumbPosition(), bar->GetWindowStyle() & wxSB_VERTICAL ? wxVERTICAL : wxHORIZONTAL);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    static wxColour Pixel(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxFrame* parent = nullptr;
};

TEST_F(GridDlgGui, SetzerColumnsFollowTheNumberCount)
{
    PELMORA_REQUIRE_GUI();
    // Columns are 25 px wide, starting with column 1 at x 0; past the last column ColumnAt gives
    // 0. For 65 numbers, column 64 covers x 1575..1599 and x 1600 gives 0.
    for (const int count : {512, 65, 500}) {
        organ->SetzerCount = static_cast<int16_t>(count);
        SetzerDlg dlg(parent);
        EXPECT_EQ(dlg.ColumnCount(), count - 1);
        EXPECT_EQ(dlg.GetHScrollBar()->GetRange(), 5 * count);
        EXPECT_EQ(dlg.ColumnAt(0), 1);
        EXPECT_EQ(dlg.ColumnAt(24), 1);
        EXPECT_EQ(dlg.ColumnAt(25), 2);
        EXPECT_EQ(dlg.ColumnAt(49), 2);
        EXPECT_EQ(dlg.ColumnAt((count - 1) * 25 - 1), count - 1);
        EXPECT_EQ(dlg.ColumnAt((count - 1) * 25), 0);
    }
    SetzerDlg dlg(parent);
    const auto texts = [&](int n) {
        const wxArrayString header = dlg.HeaderTexts(n);
        return std::vector<wxString>(header.begin(), header.end());
    };
    // Each Setzer number is shown as three zero-padded digits, one per header line.
    EXPECT_EQ(texts(7), (std::vector<wxString>{"0", "0", "7"}));
    EXPECT_EQ(texts(123), (std::vector<wxString>{"1", "2", "3"}));
}

TEST_F(GridDlgGui, RowsPerManualWithoutHiddenCouplers)
{
    PELMORA_REQUIRE_GUI();
    SetzerDlg dlg(parent);
    const auto& rows = dlg.GetRows();
    // Pedal 1 + 2; manual 1: 1 + 4 + 2 couplers + 1 tremulant; manual 2:
    // 1 + 4 + 3 + 2; manual 3: 1 + 4 + 3.
    ASSERT_EQ(rows.size(), 29u);
    EXPECT_EQ(rows[0].kind, GridRowKind::Header);
    EXPECT_EQ(rows[0].name, "Pedal");
    const int h8 = dlg.GetTextHeight();
    // The header row is text height + 2 tall, and each following row is the larger of text height
    // and 24, plus 1.
    EXPECT_EQ(dlg.GetRowTops()[1], h8 + 2);
    EXPECT_EQ(dlg.GetRowTops()[2] - dlg.GetRowTops()[1], std::max(h8, 24) + 1);
    const int c0 = FindRow(dlg, 1, GridRowKind::Coupler, 0);
    const int c1 = FindRow(dlg, 1, GridRowKind::Coupler, 1);
    EXPECT_EQ(rows[c0].drawstop, &Coupler(1, 0));
    EXPECT_EQ(rows[c1].drawstop, &Coupler(1, 2)); // the hidden one has no row
    EXPECT_EQ(rows[c1].index, 2);                 // the position sets store it under
    EXPECT_EQ(FindRow(dlg, 1, GridRowKind::Coupler, 2), -1);
    // Manual 2's second coupler row has index -1, so clicks on it set nothing.
    EXPECT_EQ(rows[FindRow(dlg, 2, GridRowKind::Coupler, 1)].index, -1); // no ordinary number

    // A first manual beyond the last yields no rows at all, and any y maps to row -1.
    organ->FirstManual = 4;
    organ->LastManual = 3;
    SetzerDlg empty(parent);
    EXPECT_TRUE(empty.GetRows().empty());
    EXPECT_EQ(empty.RowAt(5), -1);
}

TEST_F(GridDlgGui, SetzerClickFlipsOneBitOfOneSet)
{
    PELMORA_REQUIRE_GUI();
    CallLog log;
    RecordingFrameLink frame(log);
    SetzerDlg dlg(parent);
    const int stopRow = FindRow(dlg, 2, GridRowKind::Stop, 1);
    OrgFrameGeneral& set = *organ->GetCombination(2);
    const uint64_t before = set.stopMasks[2];
    const uint64_t other = organ->GetCombination(3)->stopMasks[2];
    // x 30 lies in column 2 (25..49), so set 2 is edited. The row is manual 2's second stop, so
    // bit 1 (value 2) of its stop mask flips, and set 3 stays as it was.
    Click(dlg, 30, RowY(dlg, stopRow)); // column 2
    EXPECT_EQ(set.stopMasks[2], before ^ 2u);
    EXPECT_EQ(organ->GetCombination(3)->stopMasks[2], other);
    EXPECT_EQ(log, (CallLog{"SetModified(true,false)"}));
    // x 49 is the last pixel of column 2, so the same bit flips back.
    Click(dlg, 49, RowY(dlg, stopRow));
    EXPECT_EQ(set.stopMasks[2], before);

    // The shared tremulant: either row flips the same bit.
    const int t1 = FindRow(dlg, 1, GridRowKind::Tremulant);
    const int t2 = FindRow(dlg, 2, GridRowKind::Tremulant);
    ASSERT_EQ(dlg.GetRows()[t1].drawstop, dlg.GetRows()[t2].drawstop);
    OrgFrameGeneral& first = *organ->GetCombination(1);
    const uint32_t tremulants = first.tremulantMask;
    // x 0 lies in column 1; both tremulant rows refer to the same drawstop, so bit 1 of set 1's
    // tremulant mask flips from either row.
    Click(dlg, 0, RowY(dlg, t1));
    EXPECT_EQ(first.tremulantMask, tremulants ^ 2u);
    EXPECT_TRUE(SetzerDlg::HasBit(first, dlg.GetRows()[t2]) != ((tremulants & 2u) != 0));
    Click(dlg, 0, RowY(dlg, t2));
    EXPECT_EQ(first.tremulantMask, tremulants);

    // The coupler row after the hidden coupler flips position 2.
    const int c1 = FindRow(dlg, 1, GridRowKind::Coupler, 1);
    const uint64_t couplers = first.couplerMasks[1];
    // The coupler row after the hidden one carries position 2, so bit value 4 flips.
    Click(dlg, 0, RowY(dlg, c1));
    EXPECT_EQ(first.couplerMasks[1], couplers ^ 4u);
    // Each of the five flips so far logged one SetModified call.
    EXPECT_EQ(log.size(), 5u);

    // Nothing: a header row, below the last row, a column without a set, a
    // coupler without a position.
    Click(dlg, 0, RowY(dlg, 0));
    Click(dlg, 0, dlg.GetRowTops().back() + 3);
    // Column 9 has no set, since the fixture gives Setzer numbers beyond the last set.
    Click(dlg, 9 * 25, RowY(dlg, stopRow));
    Click(dlg, 0, RowY(dlg, FindRow(dlg, 2, GridRowKind::Coupler, 1)));
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(GridDlgGui, SetzerGridPaintsMarksAndLines)
{
    PELMORA_REQUIRE_GUI();
    SetzerDlg dlg(parent);
    const int stopRow = FindRow(dlg, 1, GridRowKind::Stop, 0);
    // Set 2 gets manual 1's first stop and set 3 loses it, giving one marked and one unmarked cell
    // to compare.
    organ->GetCombination(2)->stopMasks[1] |= 1u;
    organ->GetCombination(3)->stopMasks[1] &= ~uint64_t{1};
    wxBitmap bitmap(400, 300, 24);
    wxMemoryDC dc(bitmap);
    dlg.PaintGrid(dc, 400, 300);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    const int y = dlg.GetRowTops()[stopRow];
    const int x2 = dlg.ColumnX(2);
    // A marked cell has a grey outline with white inside, checked at offsets 2, 10 and 21 from its
    // corner; an unmarked cell is not white inside.
    EXPECT_NE(Pixel(image, x2 + 2, y + 2), wxColour(255, 255, 255)); // grey outline
    EXPECT_EQ(Pixel(image, x2 + 10, y + 10), wxColour(255, 255, 255));
    EXPECT_EQ(Pixel(image, x2 + 21, y + 21), wxColour(255, 255, 255));
    EXPECT_NE(Pixel(image, dlg.ColumnX(3) + 10, y + 10), wxColour(255, 255, 255));
    // Column lines: white at 1, 6, 11; light grey elsewhere (in a header row
    // band where no row line crosses).
    const int band = dlg.GetRowTops()[0] + 5;
    EXPECT_EQ(Pixel(image, dlg.ColumnX(1), band), wxColour(255, 255, 255));
    EXPECT_EQ(Pixel(image, dlg.ColumnX(6), band), wxColour(255, 255, 255));
    EXPECT_EQ(Pixel(image, dlg.ColumnX(11), band), wxColour(255, 255, 255));
    EXPECT_EQ(Pixel(image, dlg.ColumnX(2), band), wxColour(192, 192, 192));

    wxBitmap header(400, 60, 24);
    wxMemoryDC headerDc(header);
    dlg.PaintHeader(headerDc, 400, 60);
    headerDc.SelectObject(wxNullBitmap);
    // In the header, column 6's line is black.
    EXPECT_EQ(Pixel(header.ConvertToImage(), dlg.ColumnX(6), 1), wxColour(0, 0, 0));
}

TEST_F(GridDlgGui, ScrollBarsAndWheelMoveTheirControls)
{
    PELMORA_REQUIRE_GUI();
    // 512 numbers make the grid wide enough to scroll horizontally.
    organ->SetzerCount = 512;
    SetzerDlg dlg(parent);
    dlg.SetSize(600, 300);
    dlg.Show();
    // The scroll bars get a range only once the grid has a real client height.
    PumpEventsUntil([&] { return dlg.GetGridCtrl()->GetClientSize().y > 20; }, 2000);
    dlg.UpdateScrollbars();
    ScrollLine(dlg.GetHScrollBar(), wxEVT_SCROLL_LINEDOWN);
    // One line is 5 px.
    EXPECT_EQ(dlg.GetScrollX(), 5);
    EXPECT_EQ(dlg.GetScrollY(), 0);
    ScrollLine(dlg.GetVScrollBar(), wxEVT_SCROLL_LINEDOWN);
    EXPECT_EQ(dlg.GetScrollY(), 5);

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // One action of 3 lines at 5 px each: 5 + 15 = 20.
    wheel.m_wheelRotation = -120; // towards the user: down
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    dlg.GetGridCtrl()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(dlg.GetScrollY(), 20);
    wheel.m_wheelRotation = 120;
    // A wheel event processed by the dialog itself also scrolls the grid, and leaves the
    // horizontal offset alone.
    dlg.GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(dlg.GetScrollY(), 5);
    EXPECT_EQ(dlg.GetScrollX(), 5);

    // A click after scrolling: x + offset picks the column.
    CallLog log;
    RecordingFrameLink frame(log);
    // Clicks look sets up in the organ, so with 12 numbers column 2 has a set again.
    organ->SetzerCount = 12;
    // Row 1 is the pedal's first stop, so bit 0 of set 2's mask is set.
    Click(dlg, 20, RowY(dlg, 1)); // 20 + 5: column 2
    EXPECT_EQ(organ->GetCombination(2)->stopMasks[0] & 1u, 1u);

    dlg.SetSize(700, 350);
    PumpEventsUntil([&] { return dlg.GetSize() == wxSize(700, 350); }, 2000);
    EXPECT_EQ(dlg.GetScrollX(), 5);
    EXPECT_EQ(dlg.GetScrollY(), 5);
    // The thumb size is the client width counted in 5 px units.
    EXPECT_EQ(dlg.GetHScrollBar()->GetThumbSize(), dlg.GetGridCtrl()->GetClientSize().x / 5);
}

TEST_F(GridDlgGui, GeometryGoesToTheSetzerAndCrescendoKeys)
{
    PELMORA_REQUIRE_GUI();
    wxSize fitted;
    {
        SetzerDlg dlg(parent);
        // The first dialog has no saved geometry and opens at the origin at its fitted size.
        EXPECT_EQ(dlg.GetPosition(), wxPoint(0, 0));
        fitted = dlg.GetSize();
        dlg.SetSize(640, 420);
    }
    // Destroying the dialog stores its size in the Setzer key.
    EXPECT_EQ(g_orgConfig->GetSetzerFrameSize(), (OrgWindowSize{640, 420}));
    {
        SetzerDlg dlg(parent);
        EXPECT_EQ(dlg.GetSize(), wxSize(640, 420));
    }
    // With a zero height the stored size is ignored and the dialog opens at its fitted size.
    g_orgConfig->SetSetzerFrameSize(640, 0);
    {
        SetzerDlg dlg(parent);
        EXPECT_EQ(dlg.GetSize(), fitted);
    }
    {
        CrescDlg dlg(parent);
        dlg.SetSize(610, 400);
    }
    // The crescendo dialog stores its size under its own key, separate from the Setzer's.
    EXPECT_EQ(g_orgConfig->GetCrescFrameSize(), (OrgWindowSize{610, 400}));
}

TEST_F(GridDlgGui, SetzerDialogRunsModallyAndEditsTheOrgan)
{
    PELMORA_REQUIRE_GUI();
    CallLog log;
    RecordingFrameLink frame(log);
    const uint64_t before = organ->GetCombination(1)->stopMasks[1];
    // Steps run while the modal dialog is shown: the first clicks set 1's cell for manual 1's
    // first stop, and the second presses OK.
    QueueModalSteps({
        [&] {
            SetzerDlg* dlg = GetSetzerDlg();
            ASSERT_NE(dlg, nullptr);
            Click(*dlg, 3, RowY(*dlg, FindRow(*dlg, 1, GridRowKind::Stop)));
        },
        [&] {
            auto* ok = wxDynamicCast(GetSetzerDlg()->FindWindow(wxID_OK), wxButton);
            ASSERT_NE(ok, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(ok);
            ok->GetEventHandler()->ProcessEvent(press);
        },
    });
    EXPECT_EQ(ShowSetzerDlg(parent), wxID_OK);
    // Once the modal run ends, the global dialog pointer is cleared.
    EXPECT_EQ(GetSetzerDlg(), nullptr);
    EXPECT_EQ(organ->GetCombination(1)->stopMasks[1], before ^ 1u);
    EXPECT_EQ(log, (CallLog{"SetModified(true,false)"}));

    // Without an organ, neither dialog opens: Setzer gives wxID_CANCEL and crescendo gives false.
    theOrgan = nullptr; // no organ: nothing opens
    EXPECT_EQ(ShowSetzerDlg(parent), wxID_CANCEL);
    EXPECT_FALSE(ShowCrescendoDlg(parent));
}

// Crescendo gestures on one stop: start mask, step, modifiers, result.
struct Gesture {
    uint32_t start;
    int step;
    bool shift;
    bool ctrl;
    uint32_t result;
};

// Sets bit s - 1 for every step s from `from` to `to`, inclusive; for example Steps(3, 5) is 0x1C.
// With from > to it is 0.
constexpr uint32_t Steps(int from, int to)
{
    uint32_t mask = 0;
    for (int s = from; s <= to; ++s)
        mask |= 1u << (s - 1);
    return mask;
}

TEST_F(GridDlgGui, CrescendoGestures)
{
    PELMORA_REQUIRE_GUI();
    CrescDlg dlg(parent);
    const int row = FindRow(dlg, 1, GridRowKind::Stop);
    OrgStop& stop = Stop(1, 0);
    // The cases cover a run 11..20. A plain click at 15 keeps 16..20, and at 5 extends the run
    // down. Shift at 15 keeps 11..14, and shift at 25 extends to 25. Ctrl toggles step 15 alone. A
    // plain click at step 1 of 1..4 leaves 2..4.
    const Gesture gestures[] = {
        {Steps(11, 20), 15, false, false, Steps(16, 20)},
        {Steps(11, 20), 5, false, false, Steps(5, 20)},
        {Steps(11, 20), 15, true, false, Steps(11, 14)},
        {Steps(11, 20), 25, true, false, Steps(11, 25)},
        {Steps(11, 20), 15, false, true, Steps(11, 14) | Steps(16, 20)},
        {Steps(11, 20), 15, true, true, Steps(11, 14) | Steps(16, 20)},
        {Steps(3, 5) | Steps(9, 12), 7, false, false, Steps(3, 5) | Steps(7, 12)},
        // Falling from an empty cell stops before the first set step below:
        // 7 and 6 join, 8 stays out.
        {Steps(3, 5) | Steps(9, 12), 7, true, false, Steps(3, 7) | Steps(9, 12)},
        {0, 32, false, false, Steps(32, 32)},
        {Steps(1, 4), 1, false, false, Steps(2, 4)},
    };
    for (const Gesture& g : gestures) {
        stop.crescendoMask = g.start;
        // x = 25 × (step - 1) + 3 is 3 px into that step's column.
        Click(dlg, 25 * (g.step - 1) + 3, RowY(dlg, row), g.shift, g.ctrl);
        EXPECT_EQ(stop.crescendoMask, g.result)
            << "step " << g.step << (g.shift ? " shift" : "") << (g.ctrl ? " ctrl" : "");
    }
    EXPECT_TRUE(dlg.IsChanged());

    CrescDlg fresh(parent);
    stop.crescendoMask = 0;
    // Step 32 ends at x 799; x 800 lies past the last column and changes nothing.
    Click(fresh, 799, RowY(fresh, row));
    EXPECT_EQ(stop.crescendoMask, Steps(32, 32));
    stop.crescendoMask = 0;
    Click(fresh, 800, RowY(fresh, row));
    EXPECT_EQ(stop.crescendoMask, 0u);
    // The first click already changed the dialog, so it stays changed despite the click that did
    // nothing.
    EXPECT_TRUE(fresh.IsChanged());

    CrescDlg header(parent);
    // A click on a header row leaves the dialog unchanged.
    Click(header, 10, RowY(header, 0));
    EXPECT_FALSE(header.IsChanged());
    EXPECT_EQ(header.GetRows()[0].name, "Pedal");
}

TEST_F(GridDlgGui, CrescendoWithoutPedalStartsWithManualOne)
{
    PELMORA_REQUIRE_GUI();
    organ->FirstManual = 1;
    CrescDlg dlg(parent);
    ASSERT_FALSE(dlg.GetRows().empty());
    EXPECT_EQ(dlg.GetRows()[0].kind, GridRowKind::Header);
    EXPECT_EQ(dlg.GetRows()[0].manual, 1);
}

TEST(CrescendoCells, RunsShowAsOneBar)
{
    // A lone step gives 0, a run's first step 1, its last step 2, and any step between them 3.
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 5), 5), 0);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 6), 5), 1);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 6), 6), 2);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 7), 5), 1);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 7), 6), 3);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(5, 7), 7), 2);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(1, 32), 1), 1);
    EXPECT_EQ(CrescDlg::CellImageIndex(Steps(1, 32), 32), 2);
}

TEST_F(GridDlgGui, CrescendoEditSoundsAtOnceAndSetRepaints)
{
    PELMORA_REQUIRE_GUI();
    // The crescendo stands at 5, so an edit that includes step 5 must sound the stop at once.
    organ->Crescendo.value = 5;
    OrgStop& stop = Stop(1, 0);
    stop.crescendoMask = 0;
    stop.UpdateSounding();
    ASSERT_FALSE(stop.IsOn());
    EXPECT_FALSE(CombinationHooks().repaintCrescendoDialog);
    {
        CrescDlg dlg(parent);
        // Ctrl at step 5 toggles that step alone on an empty mask.
        Click(dlg, 25 * 4 + 3, RowY(dlg, FindRow(dlg, 1, GridRowKind::Stop)), false, true);
        EXPECT_EQ(stop.crescendoMask, Steps(5, 5));
        EXPECT_TRUE(stop.IsOn());
        EXPECT_TRUE((stop.state & OrgDrawstop::StateSounding) != 0);
        // The repaint hook is set only while a crescendo dialog exists; the dialog's destruction
        // clears it again.
        ASSERT_TRUE(CombinationHooks().repaintCrescendoDialog);
        Stop(2, 1).SetState(true);
        EXPECT_TRUE(organ->CrescendoSet()); // reaches the open dialog's repaint
    }
    EXPECT_FALSE(CombinationHooks().repaintCrescendoDialog);
}

TEST_F(GridDlgGui, CrescendoDialogMarksTheSettingsOnlyWhenChanged)
{
    PELMORA_REQUIRE_GUI();
    CallLog log;
    RecordingFrameLink frame(log);
    const auto pressOk = [] {
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        wxWindow* ok = GetCrescDlg()->FindWindow(wxID_OK);
        press.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(press);
    };
    QueueModalSteps({pressOk});
    // OK without an edit returns false and marks nothing.
    EXPECT_FALSE(ShowCrescendoDlg(parent));
    EXPECT_TRUE(log.empty());
    QueueModalSteps({[&] {
                         CrescDlg* dlg = GetCrescDlg();
                         // A plain click at step 1 on the pedal stop's empty mask fills every step
                         // up to 32, and this single change marks the settings once.
                         Click(*dlg, 3, RowY(*dlg, FindRow(*dlg, 0, GridRowKind::Stop)));
                     },
                     pressOk});
    EXPECT_TRUE(ShowCrescendoDlg(parent));
    EXPECT_EQ(Stop(0, 0).crescendoMask, Steps(1, 32));
    EXPECT_EQ(log, (CallLog{"SetModified(true,false)"}));
}

} // namespace
