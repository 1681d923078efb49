// The console's size, background and button style dialogs: what each shows
// at opening, what it reports on each change, and what it reports when it
// goes after OK and after Cancel.
#include "editor_dialogs/ConsoleLookDlgs.h"

#include "DialogTestSupport.h"

#include "support/ModalSteps.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>

#include <functional>
#include <vector>

namespace {

using dialog_test::PreviewRecorder;
using dialog_test::Report;

// Runs `dialog` modally through `steps`, the last of which ends it.
int RunModal(wxDialog& dialog, std::vector<std::function<void()>> steps)
{
    // Queues the steps, then blocks in ShowModal until the last step closes the dialog, and
    // returns its end code.
    QueueModalSteps(std::move(steps));
    return dialog.ShowModal();
}

// The state of one axis: the radio box's selection, the value in the pixel spin, and whether that
// spin is enabled.
struct Axis {
    int selection;
    int pixels;
    bool enabled;
};

// Axis 0 is the width and axis 1 is the height. The SCOPED_TRACE names the phase and the axis in
// any failure.
void ExpectAxis(const ScrsizeDlg& dialog, int axis, const Axis& expected, const char* when)
{
    SCOPED_TRACE(testing::Message() << when << ", axis " << axis);
    EXPECT_EQ(dialog.axes[axis]->GetSelection(), expected.selection);
    EXPECT_EQ(dialog.pixels[axis]->GetValue(), expected.pixels);
    EXPECT_EQ(dialog.pixels[axis]->IsEnabled(), expected.enabled);
}

// A small code selects a named size whose pixels are fixed and whose spin is disabled. A larger
// code is a pixel count, shown under "Other:" with the spin enabled. The named sizes differ by
// axis: width 0 is 800, width 1 is 1007, height 0 is 500 and height 3 is 1095. Each change reports
// the pair (width, height) once.
TEST(ScrsizeDlgGui, EachAxisOpensOnItsNamedSizeOrItsPixelsAndReportsEachChange)
{
    PELMORA_REQUIRE_GUI();
    struct Case {
        const char* name;
        int width, height;
        Axis x, y;
        std::function<void(wxDialog&)> change;
        Report report;
        Axis xAfter, yAfter;
    };
    const Case cases[] = {
        {"other after medium keeps the pixels",
         1,
         1200,
         {1, 1007, false},
         {4, 1200, true},
         [](wxDialog& d) { SendRadioBox(&d, ScrsizeDlg::ID_Width, 4); },
         {1007, 1200, 0, 0, 0},
         {4, 1007, true},
         {4, 1200, true}},
        {"a named height sets its pixels",
         1,
         1200,
         {1, 1007, false},
         {4, 1200, true},
         [](wxDialog& d) { SendRadioBox(&d, ScrsizeDlg::ID_Height, 3); },
         {1, 3, 0, 0, 0},
         {1, 1007, false},
         {3, 1095, false}},
        {"pixels typed",
         1300,
         0,
         {4, 1300, true},
         {0, 500, false},
         [](wxDialog& d) { SendSpin(&d, ScrsizeDlg::ID_WidthPixels, 1400); },
         {1400, 0, 0, 0, 0},
         {4, 1400, true},
         {0, 500, false}},
        {"a height preset as a width",
         855,
         3,
         {4, 855, true},
         {3, 1095, false},
         [](wxDialog& d) { SendRadioBox(&d, ScrsizeDlg::ID_Width, 0); },
         {0, 3, 0, 0, 0},
         {0, 800, false},
         {3, 1095, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewRecorder recorder;
        {
            ScrsizeDlg dialog(nullptr, c.width, c.height);
            EXPECT_EQ(dialog.GetTitle(), "Screen size settings");
            ExpectAxis(dialog, 0, c.x, "opening");
            ExpectAxis(dialog, 1, c.y, "opening");
            c.change(dialog);
            // Exactly one report per change: the new width and height codes, with the three unused
            // numbers left at zero.
            EXPECT_EQ(recorder.reports, std::vector<Report>{c.report});
            ExpectAxis(dialog, 0, c.xAfter, "after");
            ExpectAxis(dialog, 1, c.yAfter, "after");
        }
        // Gone without OK: the codes it opened with, exactly.
        EXPECT_EQ(recorder.reports.back(), (Report{c.width, c.height, 0, 0, 0}));
    }
    // Each axis lists five entries. Index 2 is "MEDIUM LARGE" and the last entry is "Other:".
    ScrsizeDlg dialog(nullptr, 0, 0);
    EXPECT_EQ(dialog.axes[0]->GetCount(), 5u);
    EXPECT_EQ(dialog.axes[0]->GetString(2), "MEDIUM LARGE");
    EXPECT_EQ(dialog.axes[1]->GetString(4), "Other:");
}

TEST(ScrsizeDlgGui, OkKeepsTheCodesShown)
{
    PELMORA_REQUIRE_GUI();
    PreviewRecorder recorder;
    {
        ScrsizeDlg dialog(nullptr, 2, 700);
        EXPECT_EQ(RunModal(dialog, {[&] { SendRadioBox(&dialog, ScrsizeDlg::ID_Width, 4); },
                                    [&] { SendSpin(&dialog, ScrsizeDlg::ID_WidthPixels, 1500); },
                                    [&] { SendRadioBox(&dialog, ScrsizeDlg::ID_Height, 1); },
                                    [&] { SendButton(&dialog, wxID_OK); }}),
                  wxID_OK);
    }
    // Selecting Other on width code 2 reports its 1263 pixels. Typing in the spin reports 1500,
    // and height preset 1 reports code 1. The fourth report, made as the dialog goes after OK,
    // repeats the shown codes.
    EXPECT_EQ(
        recorder.reports,
        (std::vector<Report>{
            {1263, 700, 0, 0, 0}, {1500, 700, 0, 0, 0}, {1500, 1, 0, 0, 0}, {1500, 1, 0, 0, 0}}));
}

// Each spin change reports all five values. When the dialog goes, it reports again: the current
// values after OK, or the opening values after Cancel.
TEST(OrgBkgndDlgGui, EveryChangeReportsAllFiveNumbersAndCancelReportsTheOpeningOnes)
{
    PELMORA_REQUIRE_GUI();
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        PreviewRecorder recorder;
        {
            OrgBkgndDlg dialog(nullptr, 1, 2, 3, 4, 5);
            EXPECT_EQ(dialog.GetTitle(), "Organ background settings");
            for (int i = 0; i < OrgBkgndDlg::Count; ++i) {
                // The five spins have the fixed ids 1001 to 1005, in the same order as the
                // constructor's arguments.
                EXPECT_EQ(dialog.spins[i]->GetId(), 1001 + i);
                EXPECT_EQ(dialog.spins[i]->GetValue(), i + 1);
                EXPECT_EQ(dialog.spins[i]->GetMin(), 1);
                EXPECT_EQ(dialog.spins[i]->GetMax(), 64);
            }
            EXPECT_EQ(
                RunModal(dialog,
                         {[&] { SendSpin(&dialog, 1001, 7); }, [&] { SendSpin(&dialog, 1005, 64); },
                          [&] { SendButton(&dialog, confirm ? wxID_OK : wxID_CANCEL); }}),
                confirm ? wxID_OK : wxID_CANCEL);
        }
        const Report last = confirm ? Report{7, 2, 3, 4, 64} : Report{1, 2, 3, 4, 5};
        EXPECT_EQ(recorder.reports, (std::vector<Report>{{7, 2, 3, 4, 5}, {7, 2, 3, 4, 64}, last}));
    }
}

// The arguments are the stored style, the spin maximum and the default style. With a nonzero
// default, a check box is offered, and stored style 0 means "follow the default": the box is
// ticked and the spin shows the default, disabled. With default 0 there is no box, the spin shows
// the stored style plus one, and the reported style is the spin value minus one.
TEST(BtnStyleDlgGui, AControlCanFollowTheDefaultAndTheOrgansOwnStyleCountsFromZero)
{
    PELMORA_REQUIRE_GUI();
    struct Case {
        const char* name;
        int style, defaultStyle;
        bool offered, ticked;
        int spin;
        bool spinEnabled;
        std::vector<std::function<void(wxDialog&)>> steps;
        std::vector<int> reports;
    };
    // Builds a step that sets the "use default" check box.
    auto check = [](bool on) {
        return [on](wxDialog& d) { SendCheck(&d, BtnStyleDlg::ID_Default, on); };
    };
    // Builds a step that sets the style spin.
    auto spin = [](int v) { return [v](wxDialog& d) { SendSpin(&d, BtnStyleDlg::ID_Style, v); }; };
    const Case cases[] = {
        {"a control on the default",
         0,
         3,
         true,
         true,
         3,
         false,
         {check(false), check(true)},
         {3, 0}},
        {"a control on its own style", 7, 3, true, false, 7, true, {spin(9)}, {9}},
        {"the organ's default", 0, 0, false, false, 1, true, {spin(15)}, {14}},
        {"the organ's default stored 4", 4, 0, false, false, 5, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewRecorder recorder;
        {
            BtnStyleDlg dialog(nullptr, c.style, 15, c.defaultStyle);
            EXPECT_EQ(dialog.GetTitle(), "Button style settings");
            EXPECT_EQ(dialog.useDefault != nullptr, c.offered);
            EXPECT_EQ(dialog.FindWindow(BtnStyleDlg::ID_Default) != nullptr, c.offered);
            if (dialog.useDefault != nullptr)
                EXPECT_EQ(dialog.useDefault->GetValue(), c.ticked);
            EXPECT_EQ(dialog.spin->GetValue(), c.spin);
            EXPECT_EQ(dialog.spin->IsEnabled(), c.spinEnabled);
            EXPECT_EQ(dialog.spin->GetMax(), 15);
            for (const auto& step : c.steps)
                step(dialog);
            // Only the first of the five numbers carries the style, so only that number is
            // compared.
            std::vector<int> firsts;
            for (const Report& r : recorder.reports)
                firsts.push_back(r[0]);
            EXPECT_EQ(firsts, c.reports);
            // GetStyle answers the last reported style, or the stored style if nothing changed.
            EXPECT_EQ(dialog.GetStyle(), c.reports.empty() ? c.style : c.reports.back());
        }
        // A dialog that goes without OK reports the style it opened with.
        EXPECT_EQ(recorder.reports.back(), (Report{c.style, 0, 0, 0, 0}));
    }

    // The organ's own style: spin 15 is style 14, and OK keeps it.
    PreviewRecorder recorder;
    {
        BtnStyleDlg dialog(nullptr, 0, 15, 0);
        EXPECT_EQ(RunModal(dialog, {[&] { SendSpin(&dialog, BtnStyleDlg::ID_Style, 15); },
                                    [&] { SendButton(&dialog, wxID_OK); }}),
                  wxID_OK);
        // The kept style is the spin value minus one: 15 - 1 = 14. The final report repeats it.
        EXPECT_EQ(dialog.kept, 14);
    }
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{14, 0, 0, 0, 0}, {14, 0, 0, 0, 0}}));
}

} // namespace
