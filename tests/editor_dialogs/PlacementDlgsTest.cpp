// The placement dialogs on their own: what they list and select when they
// open, and what they report through the preview callback as the user
// changes their controls, confirms or cancels.
#include "editor_dialogs/PlacementDlgs.h"
#include "console/ConsoleTestSupport.h"
#include "editor/PreviewCallback.h"
#include "editor_dialogs/CrescendoDlg.h"
#include "editor_dialogs/LabelDlgs.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Report = std::array<int, 5>;

class PlacementDlgsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        before_ = SetPreviewCallback([this](int a, int b, int c, int d, int e) {
            reports.push_back({a, b, c, d, e});
        });
    }
    void TearDown() override { SetPreviewCallback(before_); }

    // Looks up the control with this id anywhere below `top` and casts it to `Control`; when no
    // such control exists or it has another type, it records a non-fatal failure naming the id and
    // returns nullptr.
    template <typename Control> static Control* Find(wxWindow& top, int id)
    {
        auto* control = dynamic_cast<Control*>(top.FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Returns a choice's strings in list order, or an empty vector when the choice is not found,
    // so a lookup failure still produces a readable comparison.
    static std::vector<wxString> Entries(wxWindow& top, int id)
    {
        std::vector<wxString> entries;
        if (auto* choice = Find<wxChoice>(top, id))
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                entries.push_back(choice->GetString(i));
        return entries;
    }
    // Formats each number right-aligned in three places, e.g. 5 becomes "  5" and 101 stays "101",
    // the form in which the dialogs list rows and columns.
    static std::vector<wxString> Numbers(std::vector<int> numbers)
    {
        std::vector<wxString> entries;
        for (int n : numbers)
            entries.push_back(wxString::Format("%3d", n));
        return entries;
    }
    // Both ends are included, so Range(1, 10) yields ten numbers; when `from` is greater than `to`
    // it yields none.
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> numbers;
        for (int n = from; n <= to; ++n)
            numbers.push_back(n);
        return numbers;
    }

    // Every preview report since SetUp, in arrival order; tests clear it before each case so that
    // a case is compared only with its own reports.
    std::vector<Report> reports;
    // A console of 1263 x 855 pixels.
    console_test::ConsoleOrgan organ;

private:
    // The callback that was installed before SetUp, kept so TearDown can put it back.
    PreviewCallback before_;
};

// ---- BtnPosDlg ----

TEST_F(PlacementDlgsGui, GridCellListsBothRowRunsAndReportsTheChosenCell)
{
    // Rows up to lastRow are offered with `columns` columns. Every other row gets extraColumns, as
    // the cases at rows 100, 50 and 105 show.
    struct Case {
        const char* name;
        bool rowsFromOne;
        int row, column, lastRow, lastExtraRow, columns, extraColumns;
        std::vector<int> rows;        // the row entries' numbers
        int rowEntry;                 // selected at opening; -1 none
        int choiceId, entry;          // the user's choice
        int columnCount, columnEntry; // afterwards
        std::vector<Report> reported;
    };
    // With rowsFromOne and lastRow 3, the first run is 1..3 and the extra run is
    // 100..lastExtraRow.
    const std::vector<int> drawstopRows = {1, 2, 3, 100, 101};
    // Counting from zero with lastRow 16 gives rows 0..16, and the extra run then starts at 99.
    std::vector<int> buttonRows = Range(0, 16);
    buttonRows.insert(buttonRows.end(), {99, 100, 101});
    // Case one: row 2 is entry 1, and choosing entry 3 picks row 100, which has 10 columns, so
    // column 5 stays selected at entry 4 and {100, 5} is reported. Case two: row 1 has only 8
    // columns, so column 10 falls back to entry 7 and {1, 8} is reported. A row that is in neither
    // run selects no row entry, and choosing a column then reports nothing.
    const Case cases[] = {
        {"extra row refills the columns",
         true,
         2,
         5,
         3,
         101,
         8,
         10,
         drawstopRows,
         1,
         BtnPosDlg::ID_Row,
         3,
         10,
         4,
         {{100, 5, 0, 0, 0}}},
        {"back to a shorter row",
         true,
         100,
         10,
         3,
         101,
         8,
         10,
         drawstopRows,
         3,
         BtnPosDlg::ID_Row,
         0,
         8,
         7,
         {{1, 8, 0, 0, 0}}},
        {"push buttons from row 0 and 99",
         false,
         99,
         4,
         16,
         101,
         10,
         10,
         buttonRows,
         17,
         BtnPosDlg::ID_Row,
         18,
         10,
         3,
         {{100, 4, 0, 0, 0}}},
        {"row between the runs",
         true,
         50,
         5,
         3,
         101,
         8,
         10,
         drawstopRows,
         -1,
         BtnPosDlg::ID_Column,
         1,
         10,
         1,
         {}},
        {"row beyond the last extra row",
         true,
         105,
         5,
         3,
         101,
         8,
         10,
         drawstopRows,
         -1,
         BtnPosDlg::ID_Column,
         1,
         10,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's dialog reports into the shared vector, so it is emptied first.
        reports.clear();
        {
            // The dialog lives in an inner block, so it has been destroyed by the time the reports
            // are checked, and anything it sends on the way out is included.
            BtnPosDlg dialog(nullptr, "Principal", c.rowsFromOne, c.row, c.column, c.lastRow,
                             c.lastExtraRow, c.columns, c.extraColumns);
            EXPECT_EQ(dialog.GetTitle(), "Principal");
            EXPECT_EQ(Entries(dialog, BtnPosDlg::ID_Row), Numbers(c.rows));
            // Entries are positions in the list, not row numbers. That is why row 99 is entry 17
            // in the push-button case.
            EXPECT_EQ(Find<wxChoice>(dialog, BtnPosDlg::ID_Row)->GetSelection(), c.rowEntry);
            // The user's single change. Its report, if any, is the only one expected.
            SendChoice(&dialog, c.choiceId, c.entry);
            EXPECT_EQ(Entries(dialog, BtnPosDlg::ID_Column), Numbers(Range(1, c.columnCount)));
            EXPECT_EQ(Find<wxChoice>(dialog, BtnPosDlg::ID_Column)->GetSelection(), c.columnEntry);
            // Cancel is pressed so that the case shows the dialog adding no report of its own when
            // it closes.
            SendButton(&dialog, wxID_CANCEL);
        }
        // Nothing more when it goes: its caller restores a cancelled cell.
        EXPECT_EQ(reports, c.reported);
    }
}

// ---- PistonSourceDlg ----

TEST_F(PlacementDlgsGui, PistonSourceShowsTheSetKindAndAnEmptyKindCannotBeConfirmed)
{
    // Each list is copied into a wxArrayString from a temporary array that lasts only for this
    // statement.
    const wxArrayString stops(2,
                              std::array<wxString, 2>{"Main-->Principal", "Main-->Octave"}.data());
    const wxArrayString couplers(1, std::array<wxString, 1>{"Main-->II/I"}.data());
    const wxArrayString collectives(3, std::array<wxString, 3>{"A", "B", "C"}.data());
    {
        // The tremulant list is empty, and the stored source is kind 2 (tremulant) at index 0.
        PistonSourceDlg dialog(nullptr, stops, couplers, wxArrayString(), collectives, 2, 0);
        EXPECT_EQ(dialog.GetTitle(), "Piston source");
        // Kind 2 selects the tremulant button. Kind 3 is the collective one, as the later change
        // shows.
        EXPECT_TRUE(Find<wxRadioButton>(dialog, PistonSourceDlg::ID_Tremulant)->GetValue());
        const int choiceIds[] = {PistonSourceDlg::ID_StopChoice, PistonSourceDlg::ID_CouplerChoice,
                                 PistonSourceDlg::ID_TremulantChoice,
                                 PistonSourceDlg::ID_CollectiveChoice};
        // Only the choice that belongs to the selected kind is enabled.
        for (int id : choiceIds)
            EXPECT_EQ(Find<wxChoice>(dialog, id)->IsEnabled(),
                      id == PistonSourceDlg::ID_TremulantChoice)
                << id;
        // Lists that have entries start on their first entry, even when their kind is not
        // selected.
        for (int id : {PistonSourceDlg::ID_StopChoice, PistonSourceDlg::ID_CouplerChoice,
                       PistonSourceDlg::ID_CollectiveChoice})
            EXPECT_EQ(Find<wxChoice>(dialog, id)->GetSelection(), 0) << id;
        // No tremulant to choose: OK stays off until a kind with entries is set.
        EXPECT_EQ(dialog.GetSourceType(), 2);
        // The selected kind has no entries, so no index can be reported.
        EXPECT_EQ(dialog.GetSourceIndex(), -1);
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        // Collectives have entries and its choice shows entry 0, so OK becomes available as soon
        // as this kind is picked.
        SendRadio(&dialog, PistonSourceDlg::ID_Collective);
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_TRUE(Find<wxChoice>(dialog, PistonSourceDlg::ID_CollectiveChoice)->IsEnabled());
        EXPECT_FALSE(Find<wxChoice>(dialog, PistonSourceDlg::ID_TremulantChoice)->IsEnabled());
        // Picks the third collective, "C".
        SendChoice(&dialog, PistonSourceDlg::ID_CollectiveChoice, 2);
        EXPECT_EQ(dialog.GetSourceType(), 3);
        EXPECT_EQ(dialog.GetSourceIndex(), 2);
    }
    {
        // A stored index beyond its list selects nothing, so OK is off.
        PistonSourceDlg dialog(nullptr, stops, couplers, wxArrayString(), collectives, 0, 7);
        // Kind 0 is kept even though index 7 lies beyond the two stops.
        EXPECT_EQ(dialog.GetSourceType(), 0);
        EXPECT_EQ(dialog.GetSourceIndex(), -1);
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        // Picking an actual stop is enough to make the dialog confirmable.
        SendChoice(&dialog, PistonSourceDlg::ID_StopChoice, 1);
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
    }
    // This dialog only returns values through its getters and never reports a preview.
    EXPECT_TRUE(reports.empty());
}

// ---- CplKeysDlg ----

TEST_F(PlacementDlgsGui, CouplerKeysAreReportedInOrderAndKeptOnlyOnOK)
{
    // The same edits are made twice, once confirmed and once cancelled, so that only the final
    // report differs.
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        reports.clear();
        {
            // Opens on keys 36 to 96.
            CplKeysDlg dialog(nullptr, "II/I", 36, 96);
            EXPECT_EQ(dialog.GetTitle(), "II/I");
            EXPECT_EQ(Find<wxSpinCtrl>(dialog, CplKeysDlg::ID_First)->GetMax(), 127);
            // First key 70 with last key 96 is reported as {70, 96}.
            SendSpin(&dialog, CplKeysDlg::ID_First, 70);
            // The last key goes below the first, and the report puts the lower key first: {60,
            // 70}.
            SendSpin(&dialog, CplKeysDlg::ID_Last, 60);
            SendButton(&dialog, confirm ? wxID_OK : wxID_CANCEL);
        }
        // On OK the edited pair is reported again, while Cancel reports the keys the dialog opened
        // with.
        const Report kept = confirm ? Report{60, 70, 0, 0, 0} : Report{36, 96, 0, 0, 0};
        EXPECT_EQ(reports, (std::vector<Report>{{70, 96, 0, 0, 0}, {60, 70, 0, 0, 0}, kept}));
    }
}

// ---- CrescendoDlg ----

TEST_F(PlacementDlgsGui, CrescendoBoxesAndStartButtonsFollowEachOther)
{
    // Columns are named by their button labels: column L is step L - 1.
    struct Click {
        // Which kind of control the click goes to.
        bool button; // a start button, else a box
        int column;
        bool on;
    };
    struct Case {
        const char* name;
        // The step boxes set before any click, one bit per step, with bit 0 as step 0.
        uint32_t mask;
        std::vector<Click> clicks;
        std::vector<Report> reported;
        uint32_t pressed; // the start buttons pressed afterwards, one bit per step
        uint32_t boxes;   // the boxes set afterwards
    };
    // All 32 steps set.
    const uint32_t all = 0xffffffffu;
    // A report is {step, on} and is sent only for a step that actually changes. Pressing the start
    // button of column 5 clears steps 0..3 and reports them, while steps 4..31 were already set
    // and stay silent. Pressing button 32 clears step 0 and sets step 31. In these cases the start
    // buttons end up pressed for exactly the set steps when those form one run to step 32, and for
    // none otherwise. After SetStepCheck alone, no button is pressed.
    const Case cases[] = {
        {"opened on steps 11..32", 0xfffffc00u, {}, {}, 0, 0xfffffc00u},
        {"box 11 off and on",
         0xfffffc00u,
         {{false, 11, false}, {false, 11, true}},
         {{10, 0, 0, 0, 0}, {10, 1, 0, 0, 0}},
         0xfffffc00u,
         0xfffffc00u},
        {"button 5 on every step",
         all,
         {{true, 5, true}},
         {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {3, 0, 0, 0, 0}},
         0xfffffff0u,
         0xfffffff0u},
        {"boxes 3 and 5 only",
         (1u << 2) | (1u << 4),
         {{false, 3, false}, {false, 3, true}},
         {{2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}},
         0,
         (1u << 2) | (1u << 4)},
        {"every box cleared", 1u << 31, {{false, 32, false}}, {{31, 0, 0, 0, 0}}, 0, 0},
        {"button 32 after a gap",
         1u,
         {{true, 32, true}},
         {{0, 0, 0, 0, 0}, {31, 1, 0, 0, 0}},
         1u << 31,
         1u << 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // A new dialog for each case, so no state carries over between cases.
        CrescendoDlg dialog(nullptr, "Principal crescendo setup", 32);
        // `>>` binds tighter than `&`, so this tests bit i of the mask.
        for (int i = 0; i < 32; ++i)
            dialog.SetStepCheck(i, (c.mask >> i & 1u) != 0);
        // Steps outside the dialog are passed by.
        dialog.SetStepCheck(-1, true);
        // Step 32 is one past the last of the 32 steps.
        dialog.SetStepCheck(32, true);
        for (const Click& click : c.clicks) {
            // Control ids are consecutive from the first one, so column L is offset L - 1.
            if (click.button)
                SendToggle(&dialog, CrescendoDlg::ID_FirstStart + click.column - 1, click.on);
            else
                SendCheck(&dialog, CrescendoDlg::ID_FirstCheck + click.column - 1, click.on);
        }
        // Reads the final state of every button and every box back into bit masks, so it can be
        // compared with the expected masks.
        uint32_t pressed = 0;
        uint32_t boxes = 0;
        for (int i = 0; i < 32; ++i) {
            if (Find<wxToggleButton>(dialog, CrescendoDlg::ID_FirstStart + i)->GetValue())
                pressed |= 1u << i;
            if (Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck + i)->GetValue())
                boxes |= 1u << i;
        }
        EXPECT_EQ(reports, c.reported);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(boxes, c.boxes);
    }
}

// Scrolls the 32 steps with the wheel, the touchpad and the bar, and checks that the bar and the
// visible area stay together.
TEST_F(PlacementDlgsGui, CrescendoWheelAndBarBringTheLaterStepsIntoView)
{
    CrescendoDlg dialog(nullptr, "Principal crescendo setup", 32);
    dialog.Show();
    // Geometry is only meaningful once the dialog is shown, hence the wait of up to 5000 ms.
    ASSERT_TRUE(PumpUntilShown(dialog, 5000));
    // A step is in view when its box lies whole inside the area's window.
    auto inView = [&](int column) {
        // Each box sits in its own cell, and the cell's parent is the scrolled area, so the cell's
        // rectangle is in the area's client coordinates.
        wxWindow* cell =
            Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck + column - 1)->GetParent();
        wxWindow* area = cell->GetParent();
        return wxRect(area->GetClientSize()).Contains(cell->GetRect());
    };
    // Only the dialog's direct children are searched, so the bar has to be a child of the dialog
    // and not of the area.
    wxScrollBar* bar = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* found = dynamic_cast<wxScrollBar*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr) << "a bar of its own, always shown";
    EXPECT_TRUE(bar->IsShownOnScreen());
    ASSERT_TRUE(inView(1));
    ASSERT_FALSE(inView(32)) << "the display holds all 32 steps; nothing to scroll";

    // The wheel as the toolkit hands it over the button of step 5: down
    // (towards the user) goes on to the later steps.
    wxWindow* over = Find<wxToggleButton>(dialog, CrescendoDlg::ID_FirstStart + 4);
    // Builds a wheel event as the toolkit would deliver it, one notch being 120 with three lines
    // per notch, then lets the dialog settle. A negative rotation means down.
    auto turn = [&](wxMouseWheelAxis axis, int rotation) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(over);
        wheel.m_wheelAxis = axis;
        wheel.m_wheelRotation = rotation;
        wheel.m_wheelDelta = 120;
        wheel.m_linesPerAction = 3;
        over->GetEventHandler()->ProcessEvent(wheel);
        PumpUntilSettled(5000);
    };
    // Capped at ten notches so that a dialog which does not scroll fails the test and does not
    // hang.
    for (int notch = 0; notch < 10 && !inView(32); ++notch)
        turn(wxMOUSE_WHEEL_VERTICAL, -120);
    EXPECT_TRUE(inView(32));
    EXPECT_FALSE(inView(1));
    // The range minus the thumb size is the furthest position the bar can have.
    EXPECT_EQ(bar->GetThumbPosition(), bar->GetRange() - bar->GetThumbSize()) << "the bar follows";
    // A touchpad's small turns add up to a notch.
    const int before = bar->GetThumbPosition();
    // Half a notch does not move the bar yet.
    turn(wxMOUSE_WHEEL_VERTICAL, 60);
    EXPECT_EQ(bar->GetThumbPosition(), before);
    // The second half completes a notch upwards, which moves back towards the earlier steps.
    turn(wxMOUSE_WHEEL_VERTICAL, 60);
    EXPECT_LT(bar->GetThumbPosition(), before);
    // Positive rotation goes back towards step 1, again capped at ten notches.
    for (int notch = 0; notch < 10 && !inView(1); ++notch)
        turn(wxMOUSE_WHEEL_VERTICAL, 120);
    EXPECT_TRUE(inView(1));
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    // The sideways wheel turned right goes right.
    turn(wxMOUSE_WHEEL_HORIZONTAL, 120);
    EXPECT_GT(bar->GetThumbPosition(), 0);
    EXPECT_FALSE(inView(1));

    // The bar dragged to its end shows the last step.
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), bar->GetRange() - bar->GetThumbSize(),
                       wxHORIZONTAL);
    drag.SetEventObject(bar);
    // The thumb is moved before the event is sent, as it is during a real drag, so a handler that
    // reads the bar sees the new position.
    bar->SetThumbPosition(drag.GetPosition());
    bar->GetEventHandler()->ProcessEvent(drag);
    PumpUntilSettled(5000);
    EXPECT_TRUE(inView(32));
}

// The keyboard's focus needs the dialog to have the display's focus, which
// without a window manager follows the pointer.
class PlacementDlgsInputGui : public PlacementDlgsGui {
protected:
    // Shows `dialog` raised, with the pointer at `offset` from its corner.
    static ::testing::AssertionResult ShowUnderPointer(wxWindow& dialog, const wxPoint& offset)
    {
        // The dialog is shown before it is raised and before the pointer is moved onto it; the
        // pointer is what gives it the display's focus.
        dialog.Show();
        if (!PumpUntilShown(dialog, 5000))
            return ::testing::AssertionFailure() << "the dialog is not shown";
        dialog.Raise();
        const wxPoint at = dialog.GetScreenPosition() + offset;
        // Moves the pointer at `offset` inside the dialog.
        wxUIActionSimulator().MouseMove(at);
        // Waits up to 5000 ms for the pointer to arrive, and returns a failure with its reason if
        // it does not.
        if (!PumpUntilPointerAt(at, 5000))
            return ::testing::AssertionFailure() << "the pointer did not reach the dialog";
        return ::testing::AssertionSuccess();
    }
    // Gives `control` the focus and waits until it has it.
    static bool FocusOn(wxWindow* control)
    {
        // SetFocus is retried on every poll because the focus can be lost again while the display
        // is still settling, and the wait gives up after 5000 ms.
        return PumpEventsUntil(
            [control] {
                if (wxWindow::FindFocus() != control)
                    control->SetFocus();
                return wxWindow::FindFocus() == control;
            },
            5000);
    }
};

// The Tab key from step 31 has to scroll step 32 into view and move the bar along with it.
TEST_F(PlacementDlgsInputGui, CrescendoTabKeyBringsTheLastStepIntoViewAndTheBarFollows)
{
    CrescendoDlg dialog(nullptr, "Principal crescendo setup", 32);
    ASSERT_TRUE(ShowUnderPointer(dialog, wxPoint(20, 20)));
    wxUIActionSimulator sim;
    wxScrollBar* bar = nullptr;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* found = dynamic_cast<wxScrollBar*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr);
    // The test starts scrolled fully to the left, so a thumb position above 0 proves that the bar
    // moved.
    ASSERT_EQ(bar->GetThumbPosition(), 0);
    // The Tab key from the box before it moves the focus to the last box:
    // the area brings the box into view and the bar follows.
    wxCheckBox* before = Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck + 30);
    wxCheckBox* last = Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck + 31);
    // The box's grandparent is the scrolled area, as in the wheel test.
    wxWindow* area = last->GetParent()->GetParent();
    const auto inView = [&] {
        return wxRect(area->GetClientSize()).Contains(last->GetParent()->GetRect());
    };
    ASSERT_FALSE(inView());
    // Focus on the box before the last one, so that a single Tab lands on the last box.
    ASSERT_TRUE(FocusOn(before));
    ASSERT_TRUE(PumpUntilSettled(5000));
    sim.Char(WXK_TAB);
    // All three conditions have to hold together. The failure message shows each of them
    // separately.
    EXPECT_TRUE(PumpEventsUntil(
        [&] { return wxWindow::FindFocus() == last && inView() && bar->GetThumbPosition() > 0; },
        5000))
        << "focus on the last box " << (wxWindow::FindFocus() == last) << ", in view " << inView()
        << ", bar at " << bar->GetThumbPosition();
}

// A box without a caption shows that it has the focus, as a captioned one
// does: when the Tab key brings the focus to it, a ring shows around it on
// the screen, on all four sides, and it is as before once the focus has moved
// on.
TEST_F(PlacementDlgsInputGui, CrescendoBoxWithoutCaptionShowsThatItHasTheFocus)
{
    // The pointer is moved onto the dialog only to give it the focus, and is then left alone.
    CrescendoDlg dialog(nullptr, "Principal crescendo setup", 32);
    // Inside the dialog, away from the boxes, which light up under it.
    ASSERT_TRUE(ShowUnderPointer(dialog, wxPoint(dialog.GetSize().x - 4, dialog.GetSize().y - 4)));
    wxUIActionSimulator sim;
    wxCheckBox* first = Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck);
    wxCheckBox* second = Find<wxCheckBox>(dialog, CrescendoDlg::ID_FirstCheck + 1);
    // Focus on the first box, so that Tab moves it to the second box, whose cell is the one
    // grabbed.
    ASSERT_TRUE(FocusOn(first));
    // The second box's cell is the area that is captured before and after the focus change.
    wxWindow& room = *second->GetParent();
    ASSERT_TRUE(PumpUntilRepainted(room, 5000));
    const wxImage unfocused = GrabScreen(room.GetScreenRect());
    ASSERT_TRUE(unfocused.IsOk());
    const int width = unfocused.GetWidth();
    const int height = unfocused.GetHeight();
    // The pixels changed beside the box: left, right, above, below.
    const wxRect box = second->GetRect();
    // Compares each RGB pixel with the unfocused grab, and counts a pixel as changed when its
    // three channel differences add up to more than 24. A changed pixel is counted once for each
    // side of the box it lies beyond, so a pixel at a corner counts twice.
    const auto changes = [&](const wxImage& shown) {
        std::array<int, 4> sides{};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // wxImage keeps 3 bytes per pixel, row after row, so pixel (x, y) starts at 3 * (y
                // * width + x).
                const unsigned char* a = unfocused.GetData() + 3 * (y * width + x);
                const unsigned char* b = shown.GetData() + 3 * (y * width + x);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 24)
                    continue;
                // GetLeft and GetRight are the box's first and last columns, so these counts take
                // only pixels outside the box.
                sides[0] += x < box.GetLeft();
                sides[1] += x > box.GetRight();
                sides[2] += y < box.GetTop();
                sides[3] += y > box.GetBottom();
            }
        return sides;
    };

    sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpEventsUntil([&] { return wxWindow::FindFocus() == second; }, 5000));
    ASSERT_TRUE(PumpUntilRepainted(room, 5000));
    const wxImage focused = GrabScreen(room.GetScreenRect());
    ASSERT_TRUE(focused.IsOk());
    const std::array<int, 4> ring = changes(focused);
    const char* const sideNames[4] = {"left", "right", "above", "below"};
    // Each side needs changes along at least a fifth of that side, using integer division; for a
    // 15 by 15 box that is 3 pixels on each side.
    for (int side = 0; side < 4; ++side)
        EXPECT_GE(ring[side], (side < 2 ? box.height : box.width) / 5)
            << sideNames[side] << " of the " << box.width << "x" << box.height << " box";

    sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpEventsUntil([&] { return wxWindow::FindFocus() != second; }, 5000));
    ASSERT_TRUE(PumpUntilRepainted(room, 5000));
    const wxImage left = GrabScreen(room.GetScreenRect());
    ASSERT_TRUE(left.IsOk());
    // Once the focus has left, the cell has to match the first grab within the tolerance on every
    // side.
    EXPECT_EQ(changes(left), (std::array<int, 4>{}));
}

// ---- Label dialogs ----

TEST_F(PlacementDlgsGui, LabelPositionRunsOverTheConsoleAndCancelReportsTheOpening)
{
    {
        // Opens at (40, 30) on a console of 1263 by 855.
        LblPosDlg dialog(nullptr, 40, 30, 1263, 855);
        EXPECT_EQ(dialog.GetTitle(), "Label position");
        auto* x = Find<wxSpinCtrl>(dialog, LblPosDlg::ID_X);
        auto* y = Find<wxSpinCtrl>(dialog, LblPosDlg::ID_Y);
        // Each spin runs from 1 up to the console's size along its axis.
        EXPECT_EQ(std::make_pair(x->GetMin(), x->GetMax()), std::make_pair(1, 1263));
        EXPECT_EQ(std::make_pair(y->GetMin(), y->GetMax()), std::make_pair(1, 855));
        EXPECT_TRUE(reports.empty());
        // Each spin reports the full position, so the y value at this point is still the opening
        // 30.
        SendSpin(&dialog, LblPosDlg::ID_X, 200);
        SendSpin(&dialog, LblPosDlg::ID_Y, 100);
        // Cancel reports the opening position as the last report, so the caller can put it back.
        SendButton(&dialog, wxID_CANCEL);
    }
    EXPECT_EQ(reports,
              (std::vector<Report>{{200, 30, 0, 0, 0}, {200, 100, 0, 0, 0}, {40, 30, 0, 0, 0}}));
    reports.clear();
    {
        LblPosDlg dialog(nullptr, 40, 30, 1263, 855);
        SendSpin(&dialog, LblPosDlg::ID_Y, 100);
        // OK reports the current position once more, which duplicates the last report.
        SendButton(&dialog, wxID_OK);
    }
    EXPECT_EQ(reports, (std::vector<Report>{{40, 100, 0, 0, 0}, {40, 100, 0, 0, 0}}));
}

// Changing one side changes the other while the box is ticked, unless the result would not fit on
// the console.
TEST_F(PlacementDlgsGui, LabelSizeKeepsItsProportionsWithinTheConsole)
{
    // The user actions a case can perform, in the order listed. Tick carries 1 for ticked and 0
    // for unticked.
    enum Step { Tick, Width, Height, Original, Ok, Cancel };
    struct Case {
        const char* name;
        int width, height, naturalWidth, naturalHeight;
        bool proportional; // at opening
        std::vector<std::pair<Step, int>> steps;
        std::vector<Report> reported; // the last one when the dialog goes
        bool proportionalAfter;
    };
    // In the cases: 100 by 50 is half the natural 200 by 100 and opens ticked, so width 120 gives
    // height 60. 100 by 60 is out of proportion, so it opens unticked and height 60 is kept. Width
    // 300 on a 100 by 400 label would need height 1200, beyond the 855 limit, so height stays at
    // 400 and the box is unticked. The original size restores 200 by 100 and ticks the box. Cancel
    // then reports the opening size.
    const Case cases[] = {
        {"no fixed size: ticking changes nothing",
         0,
         0,
         200,
         100,
         false,
         {{Tick, 1}, {Width, 50}, {Cancel, 0}},
         {{50, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
         true},
        {"in proportion",
         100,
         50,
         200,
         100,
         true,
         {{Width, 120}, {Ok, 0}},
         {{120, 60, 0, 0, 0}, {120, 60, 0, 0, 0}},
         true},
        {"height changed in proportion",
         100,
         50,
         200,
         100,
         true,
         {{Height, 100}, {Ok, 0}},
         {{200, 100, 0, 0, 0}, {200, 100, 0, 0, 0}},
         true},
        {"out of proportion",
         100,
         60,
         200,
         100,
         false,
         {{Width, 120}, {Cancel, 0}},
         {{120, 60, 0, 0, 0}, {100, 60, 0, 0, 0}},
         false},
        {"too high for the console",
         100,
         400,
         100,
         400,
         true,
         {{Width, 300}, {Ok, 0}},
         {{300, 400, 0, 0, 0}, {300, 400, 0, 0, 0}},
         false},
        {"original size, then cancel",
         100,
         60,
         200,
         100,
         false,
         {{Original, 0}, {Cancel, 0}},
         {{200, 100, 0, 0, 0}, {100, 60, 0, 0, 0}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Read while the dialog still exists, and checked after it is gone.
        bool proportionalAfter = false;
        {
            LblSizeDlg dialog(nullptr, c.width, c.height, c.naturalWidth, c.naturalHeight);
            EXPECT_EQ(dialog.GetTitle(), "Label fix size");
            // The height limit is the height of the fixture's console, 855.
            EXPECT_EQ(Find<wxSpinCtrl>(dialog, LblSizeDlg::ID_Height)->GetMax(), 855);
            auto* box = Find<wxCheckBox>(dialog, LblSizeDlg::ID_Proportional);
            EXPECT_EQ(box->GetValue(), c.proportional);
            // Building the spins reported nothing.
            EXPECT_TRUE(reports.empty());
            // The steps run in order, so Ok or Cancel comes last and the dialog closes there.
            for (const auto& [step, value] : c.steps) {
                switch (step) {
                case Tick:
                    SendCheck(&dialog, LblSizeDlg::ID_Proportional, value != 0);
                    break;
                case Width:
                    SendSpin(&dialog, LblSizeDlg::ID_Width, value);
                    break;
                case Height:
                    SendSpin(&dialog, LblSizeDlg::ID_Height, value);
                    break;
                case Original:
                    SendButton(&dialog, LblSizeDlg::ID_OriginalSize);
                    break;
                case Ok:
                    SendButton(&dialog, wxID_OK);
                    break;
                case Cancel:
                    SendButton(&dialog, wxID_CANCEL);
                    break;
                }
            }
            // Read before the block ends, because the box is destroyed together with the dialog.
            proportionalAfter = box->GetValue();
        }
        EXPECT_EQ(reports, c.reported);
        EXPECT_EQ(proportionalAfter, c.proportionalAfter);
    }
}

// A report is {entry, x, y}, and a value outside -99..99 is clamped before it is reported.
TEST_F(PlacementDlgsGui, CaptionOffsetReportsItsEntryWithEveryValue)
{
    // The offsets of entry 5 are set before the dialog opens, so its spins start from 7 and -3.
    organ->DrawstopImageOffsets[5][0] = 7;
    organ->DrawstopImageOffsets[5][1] = -3;
    {
        LblOfsDlg dialog(nullptr, 5);
        EXPECT_EQ(dialog.GetTitle(), "Caption offset settings");
        auto* x = Find<wxSpinCtrl>(dialog, LblOfsDlg::ID_X);
        EXPECT_EQ(std::make_pair(x->GetMin(), x->GetMax()), std::make_pair(-99, 99));
        EXPECT_EQ(x->GetValue(), 7);
        EXPECT_EQ(Find<wxSpinCtrl>(dialog, LblOfsDlg::ID_Y)->GetValue(), -3);
        // 150 is outside the range and is reported as 99.
        SendSpin(&dialog, LblOfsDlg::ID_X, 150);
        SendSpin(&dialog, LblOfsDlg::ID_Y, -20);
        // OK reports the current offsets again.
        SendButton(&dialog, wxID_OK);
    }
    EXPECT_EQ(reports,
              (std::vector<Report>{{5, 99, -3, 0, 0}, {5, 99, -20, 0, 0}, {5, 99, -20, 0, 0}}));
    reports.clear();
    {
        LblOfsDlg dialog(nullptr, 5);
        // Cancel then reports the stored offsets of 7 and -3, after the report for the edited
        // value.
        SendSpin(&dialog, LblOfsDlg::ID_X, -5);
        SendButton(&dialog, wxID_CANCEL);
    }
    EXPECT_EQ(reports, (std::vector<Report>{{5, -5, -3, 0, 0}, {5, 7, -3, 0, 0}}));
}

} // namespace
