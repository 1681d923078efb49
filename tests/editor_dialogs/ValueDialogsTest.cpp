// The three generic value dialogs, shown modally and driven through their own
// controls' events, with a recording preview callback installed.
#include "editor/PreviewCallback.h"
#include "editor_dialogs/ChkLstDlg.h"
#include "editor_dialogs/EnumDlg.h"
#include "editor_dialogs/NumDlg.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/radiobox.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Report = std::array<int, 5>;

// A parent window and a preview callback that records every report.
class ValueDialogsGui : public ::testing::Test {
protected:
    // Runs before every test in this group. It shows a parent frame so each dialog has a visible
    // owner, then installs a preview callback that appends every five-integer report to `reports`.
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
        parent->Show();
        // The lambda captures `this`, so reports from any dialog shown during the test land in
        // this fixture's vector until another callback replaces it.
        SetPreviewCallback([this](int a, int b, int c, int d, int e) {
            reports.push_back({a, b, c, d, e});
        });
    }
    void TearDown() override
    {
        // A null check covers a SetUp that stopped before creating the frame. A top-level window's
        // Destroy only queues its deletion, so the pump below lets the deletion happen before the
        // next test.
        if (parent != nullptr)
            parent->Destroy();
        PumpUntilSettled();
    }

    // The first integers of the reports, in order; every report must carry
    // zeros in the other four.
    std::vector<int> Firsts() const
    {
        std::vector<int> firsts;
        for (const Report& r : reports) {
            // OR-ing the four other integers gives zero only when all four are zero, so one check
            // covers them all.
            EXPECT_EQ(r[1] | r[2] | r[3] | r[4], 0);
            firsts.push_back(r[0]);
        }
        return firsts;
    }

    wxFrame* parent = nullptr;
    std::vector<Report> reports;
};

// The window of `top` whose class is `Control` and whose id is `id`.
template <typename Control> Control* ChildOf(wxWindow& top, int id)
{
    // FindWindow searches the descendants by id. The dynamic_cast yields null when the window
    // found is of another class, so callers assert non-null before use.
    return dynamic_cast<Control*>(top.FindWindow(id));
}

// Each case gives the opening value, the spins sent, how the dialog ends, and the expected
// reports. For example, "two steps, Cancel" reports 41 and 42 as they are spun, then 40 again as
// Cancel restores the opening value. "three steps, OK" repeats the kept 43 at the end. The close
// box (end 0) acts as Cancel. An opening of 300 outside 0..100 is still reported unchanged.
TEST_F(ValueDialogsGui, NumDlgReportsEveryStepAndItsKeptValueWhenItGoes)
{
    struct Case {
        const char* what;
        int opening;
        std::vector<int> spins;
        int end;
        int result;
        std::vector<int> reports;
    };
    const Case cases[] = {
        {"Cancel at once", 40, {}, wxID_CANCEL, wxID_CANCEL, {40}},
        {"three steps, OK", 40, {41, 42, 43}, wxID_OK, wxID_OK, {41, 42, 43, 43}},
        {"two steps, Cancel", 40, {41, 42}, wxID_CANCEL, wxID_CANCEL, {41, 42, 40}},
        {"OK without a change", 40, {}, wxID_OK, wxID_OK, {40}},
        {"outside the range, Cancel", 300, {}, wxID_CANCEL, wxID_CANCEL, {300}},
        {"two steps, close box", 40, {41, 42}, 0, wxID_CANCEL, {41, 42, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        int result = 0;
        {
            // The dialog lives in its own block, so it is destroyed before Firsts() is checked.
            // This means a report made as it goes is counted however it is produced.
            NumDlg dlg(parent, "Help text", "Value", "Number title", c.opening, 0, 100);
            std::vector<std::function<void(wxDialog*)>> steps;
            for (int v : c.spins)
                steps.push_back([v](wxDialog* d) { SendSpin(d, NumDlg::ID_Spin, v); });
            // In this table, an end of 0 stands for the close box rather than a button id.
            const int end = c.end;
            steps.push_back([end](wxDialog* d) {
                if (end == 0)
                    SendClose(d);
                else
                    SendButton(d, end);
            });
            QueueModalStepsFor(wxCLASSINFO(NumDlg), std::move(steps));
            result = dlg.ShowModal();
            // The kept value is the last spin only when the dialog ends with OK after at least one
            // spin. In every other case it is the opening value.
            EXPECT_EQ(dlg.value,
                      c.result == wxID_OK && !c.spins.empty() ? c.spins.back() : c.opening);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Firsts(), c.reports);
    }
}

// Only the layout is checked here: the help text lies fully above both the prompt and the spin,
// and the prompt sits to the left of the spin.
TEST_F(ValueDialogsGui, NumDlgShowsHelpAbovePromptAndSpin)
{
    NumDlg dlg(parent, "Help text", "Value", "Number title", 7, -5, 20);
    EXPECT_EQ(dlg.GetTitle(), "Number title");
    wxSpinCtrl* spin = ChildOf<wxSpinCtrl>(dlg, NumDlg::ID_Spin);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin, dlg.spin);
    EXPECT_EQ(spin->GetMin(), -5);
    EXPECT_EQ(spin->GetMax(), 20);
    EXPECT_EQ(spin->GetValue(), 7);
    wxStaticText* help = nullptr;
    wxStaticText* prompt = nullptr;
    for (wxWindow* child : dlg.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            if (text->GetLabel() == "Help text")
                help = text;
            else if (text->GetLabel() == "Value")
                prompt = text;
        }
    }
    ASSERT_NE(help, nullptr);
    ASSERT_NE(prompt, nullptr);
    EXPECT_LT(help->GetRect().GetBottom(), prompt->GetRect().GetTop());
    EXPECT_LT(help->GetRect().GetBottom(), spin->GetRect().GetTop());
    EXPECT_LT(prompt->GetRect().GetRight(), spin->GetRect().GetLeft())
        << "the prompt beside the spin";
    // Drops any report recorded while the dialog was built or destroyed, since this test checks
    // layout only.
    reports.clear();
}

// The dialog opens on index 2. Each pick reports its index, OK repeats the last pick, and Cancel
// or the close box reports 2 again. For example, picks 0 and 3 followed by Cancel give {0, 3, 2}.
TEST_F(ValueDialogsGui, EnumDlgReportsTheIndexOfTheChosenLine)
{
    const wxArrayString choices = [] {
        wxArrayString a;
        for (const char* s : {"zero", "one", "two", "three"})
            a.Add(s);
        return a;
    }();
    struct Case {
        const char* what;
        std::vector<int> picks;
        int end;
        std::vector<int> reports;
    };
    const Case cases[] = {
        {"Cancel at once", {}, wxID_CANCEL, {2}},
        {"two picks, OK", {0, 3}, wxID_OK, {0, 3, 3}},
        {"two picks, Cancel", {0, 3}, wxID_CANCEL, {0, 3, 2}},
        {"one pick, close box", {1}, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        {
            EnumDlg dlg(parent, choices, 2, "Choice title", "Pick one", "Box label");
            EXPECT_EQ(dlg.GetTitle(), "Choice title");
            wxRadioBox* box = ChildOf<wxRadioBox>(dlg, EnumDlg::ID_RadioBox);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetLabel(), "Box label");
            // One column together with wxRA_SPECIFY_COLS stacks the four choices vertically, one
            // line each.
            EXPECT_EQ(box->GetColumnCount(), 1u);
            EXPECT_TRUE(box->HasFlag(wxRA_SPECIFY_COLS));
            EXPECT_EQ(box->GetCount(), 4u);
            EXPECT_EQ(box->GetSelection(), 2);
            std::vector<std::function<void(wxDialog*)>> steps;
            for (int v : c.picks)
                steps.push_back([v](wxDialog* d) { SendRadioBox(d, EnumDlg::ID_RadioBox, v); });
            const int end = c.end;
            steps.push_back([end](wxDialog* d) {
                if (end == 0)
                    SendClose(d);
                else
                    SendButton(d, end);
            });
            QueueModalStepsFor(wxCLASSINFO(EnumDlg), std::move(steps));
            // A close-box end (0) must return wxID_CANCEL, the same as the Cancel button.
            EXPECT_EQ(dlg.ShowModal(), end == wxID_OK ? wxID_OK : wxID_CANCEL);
        }
        EXPECT_EQ(Firsts(), c.reports);
    }
}

// All check boxes share the id ID_Check and sit on the dialog's scrolled panel. Ticks are read
// back by position in `checks`. The caller ticks 1 and 3, then the clicks turn 0 on, 3 off and 4
// on, which gives {T, T, F, F, T}. No report is expected at any step.
TEST_F(ValueDialogsGui, ChkLstDlgReadsTicksBackInItemOrderAndNeverReports)
{
    wxArrayString items;
    for (int i = 0; i < 5; ++i)
        items.Add(wxString::Format("Item %d", i));
    ChkLstDlg dlg(parent, items, "Set title", "Tick some");
    EXPECT_EQ(dlg.GetTitle(), "Set title");
    ASSERT_EQ(dlg.count, 5);
    ASSERT_EQ(dlg.checks.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.checks[i]->GetLabel(), items[i]);
        EXPECT_EQ(dlg.checks[i]->GetId(), ChkLstDlg::ID_Check);
        EXPECT_FALSE(dlg.checks[i]->GetValue());
        EXPECT_EQ(dlg.checks[i]->GetParent(), dlg.panel);
    }
    // The caller's ticks, then the user's clicks on two more and one less.
    dlg.checks[1]->SetValue(true);
    dlg.checks[3]->SetValue(true);
    // The click flips the box first, then sends a checkbox event carrying the new state through
    // the box's own handler, in the order a real click produces them.
    const auto click = [](wxCheckBox* box) {
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(box->GetValue() ? 1 : 0);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    };
    QueueModalStepsFor(wxCLASSINFO(ChkLstDlg), {[&](wxDialog*) { click(dlg.checks[0]); },
                                                [&](wxDialog*) { click(dlg.checks[3]); },
                                                [&](wxDialog*) { click(dlg.checks[4]); },
                                                [](wxDialog* d) { SendButton(d, wxID_OK); }});
    ASSERT_EQ(dlg.ShowModal(), wxID_OK);
    std::vector<bool> ticks;
    for (wxCheckBox* box : dlg.checks)
        ticks.push_back(box->GetValue());
    EXPECT_EQ(ticks, (std::vector<bool>{true, true, false, false, true}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ValueDialogsGui, ChkLstDlgKeepsItsSizeAndScrollsALongList)
{
    struct Case {
        int items;
        bool scrolls;
    };
    // Cases of 0, 3 and 60 items: only the 60-item list should need vertical scrolling. The client
    // height stays fixed for all three.
    for (const Case c : {Case{0, false}, Case{3, false}, Case{60, true}}) {
        SCOPED_TRACE(c.items);
        wxArrayString items;
        for (int i = 0; i < c.items; ++i)
            items.Add(wxString::Format("Item %d", i));
        ChkLstDlg dlg(parent, items, "Set title", "Tick some");
        QueueModalStepsFor(wxCLASSINFO(ChkLstDlg), {[&](wxDialog* d) {
                               // Sizes are read only after the dialog is actually shown, when its
                               // layout has been applied.
                               PumpUntilShown(*d);
                               const wxSize client = d->GetClientSize();
                               EXPECT_EQ(client.y, ChkLstDlg::ClientHeight);
                               EXPECT_GE(client.x, ChkLstDlg::MinClientWidth);
                               int xStep = -1;
                               int yStep = -1;
                               dlg.panel->GetScrollPixelsPerUnit(&xStep, &yStep);
                               // A horizontal step of 0 means the panel scrolls vertically only.
                               EXPECT_EQ(xStep, 0);
                               EXPECT_EQ(yStep, ChkLstDlg::ScrollStep);
                               const int virtualHeight = dlg.panel->GetVirtualSize().y;
                               const int shownHeight = dlg.panel->GetClientSize().y;
                               EXPECT_EQ(virtualHeight > shownHeight, c.scrolls)
                                   << virtualHeight << " in " << shownHeight;
                               // The panel is shorter than the client area, leaving room for the
                               // dialog's other controls.
                               EXPECT_LT(shownHeight, ChkLstDlg::ClientHeight);
                               SendButton(d, wxID_OK);
                           }});
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
        EXPECT_EQ(dlg.GetClientSize().y, ChkLstDlg::ClientHeight);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ValueDialogsGui, AReportWithoutACallbackDoesNothing)
{
    // With no callback installed, the spin must still change the kept value to 6 while nothing is
    // recorded.
    SetPreviewCallback(nullptr);
    {
        NumDlg dlg(parent, "Help", "Value", "Title", 5, 0, 10);
        QueueModalStepsFor(wxCLASSINFO(NumDlg),
                           {[](wxDialog* d) { SendSpin(d, NumDlg::ID_Spin, 6); },
                            [](wxDialog* d) { SendButton(d, wxID_OK); }});
        EXPECT_EQ(dlg.ShowModal(), wxID_OK);
        EXPECT_EQ(dlg.value, 6);
    }
    EXPECT_TRUE(reports.empty());
}

// Escape typed through the display server ends the dialog as Cancel does.
using ValueDialogsInputGui = ValueDialogsGui;

// The Escape key comes from wxUIActionSimulator, so it depends on the dialog holding keyboard
// focus. The expected reports {41, 40} are the spin, then the opening value restored by the
// cancel.
TEST_F(ValueDialogsInputGui, EscapeCancelsANumDlg)
{
    int result = 0;
    {
        NumDlg dlg(parent, "Help", "Value", "Title", 40, 0, 100);
        // A lost key must fail the test, not hang it. (A nested event loop
        // would swallow the end of the modal one, so the guard is a timer.)
        wxTimer guard;
        // The timer handler runs inside the modal loop. If the key is lost, it ends the dialog
        // with wxID_ABORT, which then fails the wxID_CANCEL check below instead of hanging.
        guard.Bind(wxEVT_TIMER, [&dlg](wxTimerEvent&) {
            if (dlg.IsModal())
                dlg.EndModal(wxID_ABORT);
        });
        QueueModalStepsFor(wxCLASSINFO(NumDlg),
                           {[](wxDialog* d) { SendSpin(d, NumDlg::ID_Spin, 41); },
                            [&guard](wxDialog* d) {
                                EXPECT_TRUE(PumpUntilShown(*d, 10000));
                                d->Raise();
                                // Raising and focusing the dialog directs the simulated key to it
                                // rather than to another window.
                                d->SetFocus();
                                // The guard starts only after the dialog is shown, so its 10
                                // seconds cover the key alone.
                                guard.StartOnce(10000);
                                wxUIActionSimulator().Char(WXK_ESCAPE);
                            }});
        result = dlg.ShowModal();
    }
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Firsts(), (std::vector<int>{41, 40}));
}

} // namespace
