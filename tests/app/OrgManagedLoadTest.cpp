// The managed-load panel of the real progress dialog under a display: its
// rows, the pipe references, clicks on its boxes, the load mark and the named
// load sets, with small organs built here.
#include "app/AskLoadSetName.h"
#include "files/MakeUserFilePath.h"
#include "app/OrgFrame.h"
#include "app/OrgProgressDlg.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgUtil.h"
#include "model/OrgStop.h"
#include "sound/PipeSample.h"
#include "support/DemoOrganCopy.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

// An organ of `stops[i]` stops in division first + i, each stop with `pipes`
// pipes of their own.
std::unique_ptr<OrgFile> MakeOrgan(int first, const std::vector<int>& stops, int pipes = 12)
{
    // Divisions are numbered first through first + stops.size() - 1, so an empty vector would give
    // LastManual one below FirstManual; for example first 1 and stops {3, 0, 2} give divisions 1
    // to 3, with division 2 holding no stop.
    auto organ = std::make_unique<OrgFile>();
    organ->FirstManual = static_cast<int16_t>(first);
    organ->LastManual = static_cast<int16_t>(first + static_cast<int>(stops.size()) - 1);
    for (size_t i = 0; i < stops.size(); ++i) {
        const int d = first + static_cast<int>(i);
        // The underscore in the name is there so the header test can see that the panel labels a
        // division from its number alone ("Division 1"), not from this name.
        organ->Manuals[d].name = wxString::Format("Division_%d", d);
        for (int s = 0; s < stops[i]; ++s) {
            auto stop = std::make_unique<OrgStop>();
            // The '|' and the newline let the tests check that the panel shows each on one line:
            // "Stop|1\n1" must appear as the label "Stop 1 1".
            stop->name = wxString::Format("Stop|%d\n%d", d, s);
            stop->NumberOfLogicalPipes = static_cast<int16_t>(pipes);
            // Every pipe names the same plain file, so no pipe refers to another until a test
            // overwrites entries with "REF:" strings.
            stop->Pipe.assign(static_cast<size_t>(pipes), "pipe.wav");
            organ->Manuals[d].stops.push_back(std::move(stop));
        }
    }
    return organ;
}

// Clicks at the left of a window's middle through the display server.
void ClickAt(wxWindow* window, const std::function<bool()>& arrived)
{
    // ASSERT_NE in a void helper returns from the helper alone; the calling test goes on and
    // reports the failure.
    ASSERT_NE(window, nullptr);
    // x = 8 lands at the left edge of the window, where a check box draws its square. The arrived
    // predicate lets ClickThroughDisplay wait until the click's effect is visible; a click that
    // never arrives is reported but does not stop the test.
    EXPECT_TRUE(ClickThroughDisplay(*window, wxPoint(8, window->GetClientSize().GetHeight() / 2), arrived))
        << "the click did not arrive";
}

// Each test builds its organ with MakeOrgan and hands it to Open, which owns both the organ and
// the real progress dialog. The fixture's helpers find rows by division and stop and send the
// events the toolkit would send, so handlers run at once and results can be checked on the next
// line.
class ManagedPanelGui : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The dialog goes first, while theOrgan still points at the organ it was built on; then
        // the global is cleared so no later test sees a pointer into this fixture's freed organ.
        dialog.reset();
        theOrgan = nullptr;
        // A test's asker lambda captures that test's locals by reference, so it must not survive
        // the test.
        SetLoadSetNameAsker(nullptr);
    }
    // The real dialog on `organ`, its panel built without a wait.
    void Open(std::unique_ptr<OrgFile> made)
    {
        organ = std::move(made);
        // The dialog's constructor is given no organ, so the panel takes its divisions and stops
        // from theOrgan, which must be set before CreateManagedPanel runs.
        theOrgan = organ.get();
        dialog = std::make_unique<OrgProgressDlg>("Test", "Parsing definitions", 32768, nullptr);
        dialog->CreateManagedPanel(false);
        // Lets layout run, so the row positions the tests read are final.
        PumpUntilSettled();
    }
    wxCheckBox* Box(int division, int stop) const
    {
        // Rows run as each division's header followed by one row per stop, so stop s sits at
        // header + 1 + s; with divisions of 10 stops from 0, division 1's header is row 11 and its
        // stop 0 is row 12.
        return dialog->GetRowCheck(dialog->GetHeaderRow(division) + 1 + stop);
    }
    wxCheckBox* Header(int division) const { return dialog->GetRowCheck(dialog->GetHeaderRow(division)); }
    // wxDynamicCast yields null when the window is missing or is not a wxChoice.
    wxChoice* Choice() const { return wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdLoadSetChoice), wxChoice); }
    wxColour RowColour(int division, int stop) const
    {
        // A negative stop selects the division's header row, which is how the colour tables write
        // a header as (division, -1).
        const int row = stop < 0 ? dialog->GetHeaderRow(division) : dialog->GetHeaderRow(division) + 1 + stop;
        return dialog->GetRowPanel(row)->GetBackgroundColour();
    }
    // The event goes straight to the button's handlers with no display involved, so whatever the
    // press does has happened when Press returns.
    void Press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->ProcessWindowEvent(event);
    }
    void Choose(int entry)
    {
        // Setting the selection by program raises no event in wxWidgets, so the event is built by
        // hand and carries the entry both in the control and in its int.
        Choice()->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, OrgProgressDlg::IdLoadSetChoice);
        event.SetEventObject(Choice());
        event.SetInt(entry);
        Choice()->ProcessWindowEvent(event);
    }
    // A stop box's change as the toolkit reports a click (the real clicks
    // have a test of their own).
    void Toggle(wxCheckBox* box)
    {
        // The value flips before the event is sent, so the handler reads the new state just as it
        // would after a real click.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    // A real click on a row's box inside the wait; waits for the box to change.
    void ClickBox(wxCheckBox* box)
    {
        // Get3StateValue also sees header changes such as undetermined to unchecked, which
        // GetValue would not tell apart.
        const wxCheckBoxState before = box->Get3StateValue();
        ClickAt(box, [box, before] { return box->Get3StateValue() != before; });
    }

    // Declared before the dialog, so the fake clock is still in place while the dialog is
    // destroyed.
    ScopedFakeClock time;
    std::unique_ptr<OrgFile> organ;
    std::unique_ptr<OrgProgressDlg> dialog;
};

// White marks rows the load has not reached, green the rows it has passed, and yellow the current
// division's header and the current stop, as LoadMarkColoursWhatIsPassed expects.
const wxColour White(255, 255, 255);
const wxColour Green(128, 255, 128);
const wxColour Yellow(255, 255, 128);

} // namespace

TEST_F(ManagedPanelGui, OneRowPerDivisionAndStop)
{
    PELMORA_REQUIRE_GUI();
    const struct {
        int first;
        std::vector<int> stops;
        int rows;
        std::vector<int> headerIds;
    } cases[] = {
        {0, {10, 10, 10, 10}, 44, {6016, 6027, 6038, 6049}},
        {1, {3, 0, 2}, 8, {6016, 6020, 6021}},
        // Rows for the first 64 stops only.
        {1, {70}, 65, {6016}},
    };
    for (const auto& c : cases) {
        Open(MakeOrgan(c.first, c.stops));
        // ASSERT_EQ inside the loop ends the whole test, not only the case.
        ASSERT_EQ(dialog->GetRowCount(), c.rows);
        for (size_t i = 0; i < c.headerIds.size(); ++i) {
            const int d = c.first + static_cast<int>(i);
            ASSERT_NE(Header(d), nullptr);
            // A header's id is 6016 plus its row: with four divisions of 10 stops the headers sit
            // at rows 0, 11, 22 and 33, hence 6016, 6027, 6038 and 6049; with {3, 0, 2} they sit
            // at rows 0, 4 and 5.
            EXPECT_EQ(Header(d)->GetId(), c.headerIds[i]);
            EXPECT_TRUE(Header(d)->Is3State());
            EXPECT_FALSE(Header(d)->Is3rdStateAllowedForUser());
            EXPECT_EQ(Header(d)->GetLabel(), wxString::Format("Division %d", d)) << "one line, no underscores";
            // Header rows carry no size text, which is why the loop below checks the size id only
            // where one exists.
            EXPECT_EQ(dialog->GetRowSize(dialog->GetHeaderRow(d)), nullptr) << "no size text on a header";
        }
        for (int row = 0; row < c.rows; ++row) {
            // Every row's three ids follow from its index alone; row 11, for example, has panel
            // 6483 and check box 6027.
            EXPECT_EQ(dialog->GetRowPanel(row)->GetId(), 6472 + row);
            EXPECT_EQ(dialog->GetRowCheck(row)->GetId(), 6016 + row);
            EXPECT_TRUE(dialog->GetRowCheck(row)->GetValue());
            // Every box starts checked and disabled until a wait begins.
            EXPECT_FALSE(dialog->GetRowCheck(row)->IsEnabled()) << "only the wait enables the boxes";
            if (wxStaticText* size = dialog->GetRowSize(row)) {
                EXPECT_EQ(size->GetId(), 6928 + row);
            }
        }
        EXPECT_EQ(Box(c.first, 1)->GetLabel(), wxString::Format("Stop %d 1", c.first));
        // Outside the wait the choice of sets is disabled, while the managed button stays usable.
        EXPECT_FALSE(dialog->FindWindow(OrgProgressDlg::IdLoadSetChoice)->IsEnabled());
        EXPECT_TRUE(dialog->FindWindow(OrgProgressDlg::IdManagedButton)->IsEnabled());
    }
    // A 4-pixel gap (and the next row's 2-pixel margin) after each division.
    Open(MakeOrgan(0, {10, 10, 10, 10}));
    // With 10 stops in division 0, row 10 is its last stop and row 11 is division 1's header, so
    // the gap measured here crosses a division boundary; rows 1 and 2 are neighbours inside one
    // division.
    wxPanel* last = dialog->GetRowPanel(10);
    wxPanel* next = dialog->GetRowPanel(11);
    EXPECT_EQ(next->GetPosition().y - (last->GetPosition().y + last->GetSize().GetHeight()), 4 + 2);
    wxPanel* inside = dialog->GetRowPanel(2);
    EXPECT_EQ(inside->GetPosition().y - (dialog->GetRowPanel(1)->GetPosition().y +
                                         dialog->GetRowPanel(1)->GetSize().GetHeight()),
              2);
}

TEST_F(ManagedPanelGui, ReferencedPipesLoadWhateverTheirStopsBox)
{
    PELMORA_REQUIRE_GUI();
    auto made = MakeOrgan(0, {3, 2});
    // Manual 1, stop 0: pipe 5 borrows pipe 12 of the pedal's third stop;
    // the others name nothing that exists.
    std::vector<wxString>& pipes = made->Manuals[1].stops[0]->Pipe;
    // The reference's stop and pipe numbers count from one: "REF:0:3:12" is answered by
    // MustLoadPipe(0, 2, 11), stop index 2 and pipe index 11 of division 0.
    pipes[5] = wxString::Format("REF:%d:%d:%d", 0, 3, 12);
    // Division 9 does not exist, stop 0 cannot exist when counting from one, pipe 999 is past the
    // 12 pipes, and "REF:x" has no numbers; none of them may mark a pipe.
    pipes[6] = "REF:9:1:1";
    pipes[7] = "REF:0:0:1";
    pipes[8] = "REF:0:3:999";
    pipes[9] = "REF:x";
    Open(std::move(made));
    // SetValue raises no event; MustLoadPipe reads the boxes directly, so this is enough to
    // uncheck the stop.
    Box(0, 2)->SetValue(false);
    EXPECT_TRUE(dialog->MustLoadPipe(0, 2, 11)) << "bit 395 of division 0";
    // Pipe 10 is referenced by nobody, so the unchecked box decides it.
    EXPECT_FALSE(dialog->MustLoadPipe(0, 2, 10));
    EXPECT_FALSE(dialog->MustLoadPipe(0, 2, -1)) << "pipe -1 answers the stop's box";
    EXPECT_TRUE(dialog->MustLoadPipe(0, 0, 0)) << "REF:9:1:1 and REF:0:0:1 set nothing, stop 0 is checked";
    Box(0, 0)->SetValue(false);
    EXPECT_FALSE(dialog->MustLoadPipe(0, 0, 0));
    EXPECT_FALSE(dialog->MustLoadPipe(0, 0, -1));
    // Division 1's stop 0 is still checked and is unaffected by unchecking division 0's boxes.
    EXPECT_TRUE(dialog->MustLoadPipe(1, 0, -1));
    // Outside the list nothing can be unchecked.
    EXPECT_TRUE(dialog->MustLoadPipe(5, 0, 0));
    // Division 0 has only three stops, so stop 7 has no row and loads.
    EXPECT_TRUE(dialog->MustLoadPipe(0, 7, 0));
}

// Real clicks: the suite gets a display of its own.
class ManagedPanelInputGui : public ManagedPanelGui {};

TEST_F(ManagedPanelInputGui, BoxesClickedInsideTheWait)
{
    PELMORA_REQUIRE_GUI();
    auto made = MakeOrgan(1, {3, 2});
    made->LoadSets.Add("First two");
    // "First two" holds stops 0 and 1 of both divisions, which is every stop except division 1's
    // stop 2.
    LoadSetSetBit(made->LoadSets.Sets[0].Bits, 1, 0, true);
    LoadSetSetBit(made->LoadSets.Sets[0].Bits, 1, 1, true);
    LoadSetSetBit(made->LoadSets.Sets[0].Bits, 2, 0, true);
    LoadSetSetBit(made->LoadSets.Sets[0].Bits, 2, 1, true);
    Open(std::move(made));
    // BeginManagedWait returns at once here; the test then drives the wait itself, using
    // ManagedWaitPass to see whether it goes on and EndManagedWait to close it.
    dialog->BeginManagedWait();
    PumpUntilSettled();
    EXPECT_TRUE(Box(1, 0)->IsEnabled());
    // Entry 0 of the choice is "(full)" and set k sits at entry k + 1; with every box checked the
    // panel selects "(full)".
    EXPECT_EQ(Choice()->GetSelection(), 0);

    ClickBox(Box(1, 2));
    EXPECT_FALSE(Box(1, 2)->GetValue());
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_EQ(Choice()->GetSelection(), 1) << "the marks equal the set";
    ClickBox(Box(1, 1));
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNDETERMINED);
    // With two boxes of division 1 off the marks match no set, so no entry is selected.
    EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
    ClickBox(Box(1, 0));
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNCHECKED) << "the last one unchecks the header";
    // A click on an unchecked header checks every box of its division.
    ClickBox(Header(1));
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_CHECKED);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(Box(1, s)->GetValue());
    EXPECT_EQ(Choice()->GetSelection(), 0) << "(full)";
    ClickBox(Box(2, 1));
    EXPECT_EQ(Header(2)->Get3StateValue(), wxCHK_UNDETERMINED);
    ClickBox(Header(2));
    EXPECT_EQ(Header(2)->Get3StateValue(), wxCHK_UNCHECKED) << "a click on undetermined unchecks";
    EXPECT_FALSE(Box(2, 0)->GetValue());
    EXPECT_FALSE(Box(2, 1)->GetValue());
    EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);

    // "&Load" ends the wait, the boxes go back to sleep and the choice is kept.
    wxButton* load = wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdManagedButton), wxButton);
    EXPECT_EQ(load->GetLabel(), "&Load");
    // Pressing the button inside the wait makes ManagedWaitPass answer false, which is how the
    // wait learns it is over.
    Press(OrgProgressDlg::IdManagedButton);
    EXPECT_FALSE(dialog->ManagedWaitPass());
    // At the end of the wait the boxes are disabled and, with no set selected, the marks are kept
    // in AdHoc and Active becomes -1.
    dialog->EndManagedWait();
    EXPECT_FALSE(Box(1, 0)->IsEnabled());
    EXPECT_EQ(organ->LoadSets.Active, -1);
    // Division 1's stop 0 was checked again by the header click, while the header click on
    // division 2 left its stop 0 unchecked.
    EXPECT_TRUE(LoadSetTestBit(organ->LoadSets.AdHoc, 1, 0));
    EXPECT_FALSE(LoadSetTestBit(organ->LoadSets.AdHoc, 2, 0));
    EXPECT_EQ(load->GetLabel(), "&Managed mode");
}

TEST_F(ManagedPanelGui, LoadMarkColoursWhatIsPassed)
{
    PELMORA_REQUIRE_GUI();
    // Division 3 has no stops, so the mark can be moved across a division that has only a header
    // row.
    Open(MakeOrgan(0, {2, 3, 2, 0, 1}));
    // Everything before division 1's stop 2 is green: all of division 0, and division 1's stops 0
    // and 1; division 1's header and stop 2 are yellow.
    dialog->MarkLoadPosition(1, 2, 0);
    EXPECT_EQ(RowColour(0, -1), Green);
    EXPECT_EQ(RowColour(1, -1), Yellow);
    EXPECT_EQ(RowColour(1, 1), Green);
    EXPECT_EQ(RowColour(1, 2), Yellow);
    const struct {
        int division, stop;
        std::vector<std::pair<std::pair<int, int>, wxColour>> rows; // (division, stop or -1 header) -> colour
    } steps[] = {
        {2, 0, {{{1, 2}, Green}, {{1, -1}, Green}, {{2, -1}, Yellow}, {{2, 0}, Yellow}}},
        {1, 2, {{{2, 0}, White}, {{2, -1}, White}, {{1, 2}, Yellow}, {{1, -1}, Green}}},
        // Over a division without stops: its header alone is passed.
        {4, 0, {{{2, 1}, Green}, {{2, -1}, Green}, {{3, -1}, Green}, {{4, -1}, Yellow}, {{4, 0}, Yellow}}},
        {2, 1, {{{4, 0}, White}, {{4, -1}, White}, {{3, -1}, White}, {{2, 1}, Yellow}}},
    };
    for (const auto& step : steps) {
        dialog->MarkLoadPosition(step.division, step.stop, 0);
        for (const auto& row : step.rows)
            EXPECT_EQ(RowColour(row.first.first, row.first.second), row.second)
                << "after (" << step.division << ", " << step.stop << ") row " << row.first.first << "/"
                << row.first.second;
    }
    // Past the end and past the 64 rows the mark stays within the list.
    dialog->MarkLoadPosition(6, 0, 0);
    dialog->MarkLoadPosition(1, 99, 0);
    dialog->MarkLoadPosition(0, 0, 0);
    EXPECT_EQ(RowColour(0, 0), Yellow);
}

TEST_F(ManagedPanelGui, TheMarkScrollsItsRowIntoView)
{
    PELMORA_REQUIRE_GUI();
    Open(MakeOrgan(0, {20, 20}));
    // The rows are children of this scrolled window, so their positions are relative to its
    // visible area and change when it scrolls.
    auto* list = wxDynamicCast(dialog->FindWindow(OrgProgressDlg::IdStopList), wxScrolledWindow);
    ASSERT_NE(list, nullptr);
    // A row is visible when it lies fully between the top of the list's client area and its
    // bottom.
    auto visible = [&](int division, int stop) {
        wxPanel* row = dialog->GetRowPanel(dialog->GetHeaderRow(division) + 1 + stop);
        const int y = row->GetPosition().y;
        return y >= 0 && y + row->GetSize().GetHeight() <= list->GetClientSize().GetHeight();
    };
    ASSERT_FALSE(visible(1, 15)) << "the list must be taller than its window";
    dialog->MarkLoadPosition(1, 15, 3);
    EXPECT_TRUE(visible(1, 15));
    int start = 0;
    list->GetViewStart(nullptr, &start);
    // The view start is in scroll units; above zero means the list really scrolled to show the
    // marked row.
    EXPECT_GT(start, 0);
    // The same position again: nothing moves.
    list->Scroll(-1, 0);
    dialog->MarkLoadPosition(1, 15, 3);
    list->GetViewStart(nullptr, &start);
    // Marking the position it already holds does not scroll, so the dialog scrolls only when the
    // mark moves.
    EXPECT_EQ(start, 0);
    // Back to the top when the loader starts over.
    list->Scroll(-1, 20);
    dialog->MarkLoadPosition(0, 0, 0);
    EXPECT_TRUE(visible(0, 0));
}

TEST_F(ManagedPanelGui, LoadSetsAreMadeChosenAndDeleted)
{
    PELMORA_REQUIRE_GUI();
    Open(MakeOrgan(1, {3, 2, 0}));
    dialog->BeginManagedWait();
    std::deque<wxString> names;
    std::vector<wxString> initials;
    // The asker checks what it is shown and records the proposed name, then returns the next
    // queued name, or an empty string once the queue is empty.
    SetLoadSetNameAsker([&](wxWindow*, const wxString& message, const wxString& caption, const wxArrayString& entries,
                            const wxString& initial) {
        EXPECT_EQ(message, "Give a name to this load registration set");
        EXPECT_EQ(caption, "Managed load");
        EXPECT_EQ(entries, Choice()->GetStrings());
        initials.push_back(initial);
        const wxString answer = names.empty() ? wxString() : names.front();
        if (!names.empty())
            names.pop_front();
        return answer;
    });
    // The scripted prompt records each message box in asked and answers from the replies queued
    // with Answer.
    ScriptedPrompt& prompt = TestPrompt();
    auto lastQuestion = [&] { return prompt.asked.empty() ? wxString() : prompt.asked.back().message; };
    OrgLoadSets& sets = organ->LoadSets;

    // A new name: appended, selected, with the current marks.
    Box(1, 0)->SetValue(false);
    names = {"Quiet"};
    // The first set is stored at index 0 of Sets and shows as entry 1, after "(full)".
    Press(OrgProgressDlg::IdNewLoadSet);
    ASSERT_EQ(sets.Sets.size(), 1u);
    EXPECT_EQ(Choice()->GetCount(), 2u);
    EXPECT_EQ(Choice()->GetSelection(), 1);
    EXPECT_FALSE(LoadSetTestBit(sets.Sets[0].Bits, 1, 0));
    EXPECT_TRUE(LoadSetTestBit(sets.Sets[0].Bits, 1, 1));
    // A new name needs no confirmation.
    EXPECT_TRUE(prompt.asked.empty());

    // The same name again, proposed from the selection: No keeps, Yes replaces.
    Box(1, 1)->SetValue(false);
    names = {"Quiet", "Quiet"};
    // Two presses follow, one answered No and one answered Yes.
    prompt.Answer({wxNO, wxYES});
    Press(OrgProgressDlg::IdNewLoadSet);
    // The proposed name is that of the selected entry.
    EXPECT_EQ(initials.back(), "Quiet");
    EXPECT_EQ(lastQuestion(), "This name is already used. Overwrite?");
    EXPECT_EQ(prompt.asked.back().caption, "Managed load");
    EXPECT_TRUE(LoadSetTestBit(sets.Sets[0].Bits, 1, 1)) << "No changes nothing";
    Press(OrgProgressDlg::IdNewLoadSet);
    EXPECT_FALSE(LoadSetTestBit(sets.Sets[0].Bits, 1, 1)) << "Yes takes the marks";
    EXPECT_EQ(sets.Sets.size(), 1u);

    // "(full)" is no name, and an empty answer changes nothing.
    names = {"(full)", ""};
    Press(OrgProgressDlg::IdNewLoadSet);
    EXPECT_EQ(lastQuestion(), "Cannot use this name!");
    EXPECT_EQ(prompt.asked.back().style & wxICON_ERROR, wxICON_ERROR);
    const size_t asked = prompt.asked.size();
    Press(OrgProgressDlg::IdNewLoadSet);
    EXPECT_EQ(prompt.asked.size(), asked);
    EXPECT_EQ(sets.Sets.size(), 1u);

    // Two sets with equal stops: a click selects the later one.
    names = {"Twin"};
    Press(OrgProgressDlg::IdNewLoadSet);
    ASSERT_EQ(sets.Sets.size(), 2u);
    Choose(0);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(Box(1, s)->GetValue()) << "(full) checks every box";
    Choose(1);
    EXPECT_FALSE(Box(1, 0)->GetValue());
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNDETERMINED);
    // A division without stops has nothing to check, so its header shows unchecked.
    EXPECT_EQ(Header(3)->Get3StateValue(), wxCHK_UNCHECKED) << "a division without stops";
    Toggle(Box(2, 0));
    Toggle(Box(2, 0));
    // Two toggles bring back the marks of "Quiet" and of "Twin"; entry 2 shows that the later of
    // two equal sets is the one selected.
    EXPECT_EQ(Choice()->GetSelection(), 2);
    // Every stop checked: "(full)" only through the boxes of divisions with
    // stops, since the empty division's header stays unchecked.
    Toggle(Box(1, 0));
    Toggle(Box(1, 1));
    EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
    // Choosing "(full)" checks every box again, so two toggles of the same box come back to it.
    Choose(0);
    Toggle(Box(1, 0));
    Toggle(Box(1, 0));
    EXPECT_EQ(Choice()->GetSelection(), 0);

    // Delete: refused without a set, asks with the name, leaves no selection.
    Choice()->SetSelection(wxNOT_FOUND);
    Press(OrgProgressDlg::IdDeleteLoadSet);
    EXPECT_EQ(lastQuestion(), "Cannot delete this name.");
    Choice()->SetSelection(0);
    // Entry 0 is "(full)", which cannot be deleted either.
    Press(OrgProgressDlg::IdDeleteLoadSet);
    EXPECT_EQ(lastQuestion(), "Cannot delete this name.");
    Choose(1);
    OrgLoadSetBits before;
    // The marks of "Quiet" are kept here to compare after the delete.
    dialog->CollectCheckedStops(before);
    prompt.Answer({wxNO, wxYES});
    Press(OrgProgressDlg::IdDeleteLoadSet);
    EXPECT_EQ(lastQuestion(), "'Quiet'\nAre you sure you want to delete this load set?");
    EXPECT_EQ(sets.Sets.size(), 2u);
    // The first press was answered No and deleted nothing; this one is answered Yes.
    Press(OrgProgressDlg::IdDeleteLoadSet);
    ASSERT_EQ(sets.Sets.size(), 1u);
    EXPECT_EQ(sets.Sets[0].Name, "Twin");
    // "Twin" moves to index 0 of Sets; the choice keeps "(full)" and "Twin".
    EXPECT_EQ(Choice()->GetCount(), 2u);
    EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
    OrgLoadSetBits after;
    dialog->CollectCheckedStops(after);
    EXPECT_EQ(before, after) << "the marks stay";
    dialog->EndManagedWait();
}

TEST_F(ManagedPanelGui, TheStoredChoiceComesBackWithThePanel)
{
    PELMORA_REQUIRE_GUI();
    auto made = MakeOrgan(0, {2, 2});
    made->LoadSets.Add("A");
    // Set "A" holds only division 1's stop 1, while AdHoc holds only division 0's stop 1.
    LoadSetSetBit(made->LoadSets.Sets[0].Bits, 1, 1, true);
    LoadSetSetBit(made->LoadSets.AdHoc, 0, 1, true);
    // -1 makes the panel show the AdHoc marks rather than a set.
    made->LoadSets.Active = -1;
    Open(std::move(made));
    EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(Box(0, 0)->GetValue());
    EXPECT_TRUE(Box(0, 1)->GetValue());
    // AdHoc holds nothing in division 1, so its header shows unchecked.
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNCHECKED);
    // Active counts choice entries, so 1 names Sets[0], "A"; CreateManagedPanel is called again to
    // pick it up.
    organ->LoadSets.Active = 1;
    dialog->CreateManagedPanel(false);
    EXPECT_EQ(Choice()->GetSelection(), 1);
    EXPECT_EQ(Header(0)->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_EQ(Header(1)->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_FALSE(dialog->MustLoadPipe(1, 0, 0));
    EXPECT_TRUE(dialog->MustLoadPipe(1, 1, 0));

    // Marks set by the program are no clicks: the toolkit reports none.
    int clicks = 0;
    // Check box events are command events and travel up to the dialog, so one handler there counts
    // them all; Skip lets the dialog's own handlers run.
    dialog->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent& event) {
        ++clicks;
        event.Skip();
    });
    OrgLoadSetBits mixed;
    LoadSetSetBit(mixed, 0, 0, true);
    // Only division 0's stop 0 is set, so division 0's header becomes undetermined.
    dialog->ApplyLoadSet(mixed);
    Header(1)->Set3StateValue(wxCHK_UNDETERMINED);
    Box(1, 0)->SetValue(true);
    PumpUntilSettled();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(Header(0)->Get3StateValue(), wxCHK_UNDETERMINED);
}

TEST_F(ManagedPanelGui, AskLoadSetNameIsARealModalPrompt)
{
    PELMORA_REQUIRE_GUI();
    // The loop runs the same prompt twice, once closed with OK and once with Cancel.
    for (const bool ok : {true, false}) {
        wxString seen;
        wxArrayString items;
        // CallAfter runs once the modal prompt's own event loop dispatches events, so the lambda
        // finds the shown prompt by its caption and acts on it.
        wxTheApp->CallAfter([&] {
            wxDialog* found = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (window->GetLabel() == "Managed load" && window->IsShown())
                    found = dynamic_cast<wxDialog*>(window);
            ASSERT_NE(found, nullptr);
            wxComboBox* combo = nullptr;
            for (wxWindow* child : found->GetChildren()) {
                if (auto* c = dynamic_cast<wxComboBox*>(child))
                    combo = c;
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    seen = text->GetLabel();
            }
            ASSERT_NE(combo, nullptr);
            items = combo->GetStrings();
            // The combo box starts with the proposed name.
            EXPECT_EQ(combo->GetValue(), "Small");
            combo->SetValue("Typed name");
            wxWindow* button = found->FindWindow(ok ? wxID_OK : wxID_CANCEL);
            ASSERT_NE(button, nullptr);
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            button->ProcessWindowEvent(press);
        });
        // The vector temporary lives until the end of the full expression, long enough for
        // wxArrayString to copy its two strings.
        const wxArrayString entries(2, std::vector<wxString>{"(full)", "Small"}.data());
        const wxString answer = AskLoadSetName(nullptr, "Give a name", "Managed load", entries, "Small");
        EXPECT_EQ(seen, "Give a name");
        EXPECT_EQ(items, entries);
        // OK returns what was typed, while Cancel returns an empty string.
        EXPECT_EQ(answer, ok ? "Typed name" : "");
    }
}

// ---------------------------------------------------------------------------
// The whole managed load: the demo organ opened through the main frame, the
// real dialog and its wait, scripted by a timer that acts inside the wait.

namespace {

// Runs its steps in order from the event loop; a step answers true when done.
class ScriptTimer : public wxTimer {
public:
    // The 10 ms timer starts as soon as the script exists; its steps run whenever the load under
    // test dispatches events.
    explicit ScriptTimer(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) { Start(10); }
    void Notify() override
    {
        // A step that waits for events, as ClickAt does, can bring the timer back in; busy_ makes
        // such nested ticks return at once, so a step never runs inside itself.
        if (busy_ || next_ >= steps_.size())
            return;
        busy_ = true;
        // A step answering false is tried again on the next tick.
        if (steps_[next_]())
            ++next_;
        busy_ = false;
    }
    bool Finished() const { return next_ >= steps_.size(); }
    size_t Next() const { return next_; }

private:
    std::vector<std::function<bool()>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
};

// Moves on at every reading, so that a load of a few hundred pipes reports
// its progress (and lets events in) every few pipes.
class TickingClock : public OrgClock {
public:
    TickingClock() { SetClock(this); }
    ~TickingClock() override { SetClock(nullptr); }
    // Each reading advances 40 ms, so 1000040, then 1000080 and so on; now is mutable because
    // NowMs is const.
    int64_t NowMs() const override { return now += 40; }
    mutable int64_t now = 1000000;
};

class ManagedDemoGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user path is written before the settings are opened, so user files land inside the
        // test's own directory.
        settings.Store().Write("UserPath", wxString::FromUTF8(settings.Dir().File("user")));
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0); // no cache question
        // The demo organ is copied into the temporary directory, so its user file can be written
        // and removed with it.
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        demoPath = wxString::FromUTF8(demo.dispPath);
        // The frame is a top-level window and is deleted through Destroy, not by the fixture.
        frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
    }
    void TearDown() override
    {
        SetLoadSetNameAsker(nullptr);
        if (GetMainFrame() != nullptr) {
            frame->Destroy();
            // Destroy deletes the frame only once events run, so the pump waits for GetMainFrame
            // to turn null.
            PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
        }
    }
    static OrgProgressDlg* Dialog() { return OrgProgressDlg::Active(); }
    // Inside the wait, its controls enabled.
    static bool Waiting()
    {
        // The managed button reads "&Load" only inside the wait, which separates the wait from the
        // rest of managed mode.
        return Dialog() != nullptr && Dialog()->IsManagedMode() && Label(OrgProgressDlg::IdManagedButton) == "&Load";
    }
    static wxString Label(int id)
    {
        wxWindow* window = Dialog() != nullptr ? Dialog()->FindWindow(id) : nullptr;
        return window != nullptr ? window->GetLabel() : wxString();
    }
    static wxCheckBox* Header(int division) { return Dialog()->GetRowCheck(Dialog()->GetHeaderRow(division)); }
    static wxCheckBox* Box(int division, int stop)
    {
        return Dialog()->GetRowCheck(Dialog()->GetHeaderRow(division) + 1 + stop);
    }
    static wxChoice* Choice() { return wxDynamicCast(Dialog()->FindWindow(OrgProgressDlg::IdLoadSetChoice), wxChoice); }
    static void Send(wxWindow* window, wxEventType type)
    {
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        // A choice's event also carries its current selection, as a real one would.
        if (auto* choice = dynamic_cast<wxChoice*>(window))
            event.SetInt(choice->GetSelection());
        window->ProcessWindowEvent(event);
    }
    static void Press(int id) { Send(Dialog()->FindWindow(id), wxEVT_BUTTON); }
    // True once every stop's size is shown and the sum follows the marks.
    static bool Measured()
    {
        // Header rows have no size text and are skipped; a stop row with empty text has not been
        // measured yet.
        for (int row = 0; row < Dialog()->GetRowCount(); ++row)
            if (Dialog()->GetRowSize(row) != nullptr && Dialog()->GetRowSize(row)->GetLabel().empty())
                return false;
        return !Label(OrgProgressDlg::IdEstimatedSize).empty();
    }
    static uint64_t FilesOf(int division, int except = -1)
    {
        uint64_t total = 0;
        // division < 0 sums every division, and except leaves one out; FilesOf(-1, 0) is every
        // division but division 0.
        for (int d = theOrgan->FirstManual; d <= theOrgan->LastManual; ++d)
            if ((division < 0 || d == division) && d != except)
                for (const auto& stop : theOrgan->Manuals[d].stops)
                    total += stop->GetSampleFilesSize();
        return total;
    }
    static bool Loaded(const OrgStop& stop) { return (stop.state & OrgDrawstop::StateLoaded) != 0; }
    static int OwnSamples(const OrgStop& stop)
    {
        int count = 0;
        // Pipes that name "REF:" borrow another stop's sample and a negative index means no
        // sample, so only samples the stop loaded for itself count.
        for (size_t p = 0; p < stop.sampleIndex.size(); ++p)
            if (!stop.Pipe[p].StartsWith("REF:") && stop.sampleIndex[p] >= 0)
                ++count;
        return count;
    }
    static int64_t SampleBytesCounted()
    {
        int64_t total = 0;
        // Summing the allocation size of every live block gives what SampleBytes should hold once
        // blocks have been released.
        for (const PipeSample* block : theOrgan->SampleTable)
            if (block != nullptr)
                total += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        return total;
    }
    wxString UserFile() const { return MakeUserFilePath(demoPath); }

    TestSettings settings;
    TempDir dir;
    wxString demoPath;
    OrgFrame* frame = nullptr;
};

} // namespace

// Real clicks: the suite gets a display of its own.
class ManagedDemoInputGui : public ManagedDemoGui {};

TEST_F(ManagedDemoInputGui, OpenManagedWaitsBeforeTheFirstPipeAndLoadsWhatIsChecked)
{
    PELMORA_REQUIRE_GUI();
    int64_t bytesAtWait = -1;
    wxString total;
    ScriptTimer script({
        [&] {
            if (!Waiting())
                return false;
            // The sum is zero only when no sample bytes are counted and the sample table is still
            // empty.
            bytesAtWait = theOrgan->SampleBytes + static_cast<int64_t>(theOrgan->SampleTable.size());
            EXPECT_EQ(Label(OrgProgressDlg::IdMessage), "Managed load mode");
            EXPECT_EQ(Label(OrgProgressDlg::IdManagedButton), "&Load");
            return true;
        },
        [&] {
            if (!Measured())
                return false;
            total = Label(OrgProgressDlg::IdEstimatedSize);
            EXPECT_EQ(total, "Estimated size: " + FormatByteSize(FilesOf(-1)));
            // The row just after division 1's header is its stop 0.
            EXPECT_EQ(Dialog()->GetRowSize(Dialog()->GetHeaderRow(1) + 1)->GetLabel(),
                      FormatByteSize(theOrgan->Manuals[1].stops[0]->GetSampleFilesSize()));
            // A click on a checked header unchecks its whole division, here division 0.
            ClickAt(Header(0), [] { return Header(0)->Get3StateValue() == wxCHK_UNCHECKED; });
            return true;
        },
        [&] {
            // The step waits until the estimate has followed the unchecked division.
            if (Label(OrgProgressDlg::IdEstimatedSize) == total)
                return false;
            EXPECT_EQ(Label(OrgProgressDlg::IdEstimatedSize), "Estimated size: " + FormatByteSize(FilesOf(-1, 0)));
            wxWindow* load = Dialog()->FindWindow(OrgProgressDlg::IdManagedButton);
            ClickAt(load, [] { return !Waiting(); });
            return true;
        },
    });
    // The second argument requests managed mode; LoadOrgan returns only after the whole script has
    // run inside its wait and the load has finished.
    ASSERT_TRUE(frame->LoadOrgan(demoPath, true));
    EXPECT_TRUE(script.Finished()) << "stopped at step " << script.Next();
    EXPECT_EQ(bytesAtWait, 0) << "the wait comes before the sample table";
    ASSERT_NE(theOrgan, nullptr);
    for (const auto& stop : theOrgan->Manuals[0].stops) {
        EXPECT_FALSE(Loaded(*stop)) << stop->name;
        EXPECT_EQ(OwnSamples(*stop), 0) << stop->name;
    }
    for (int d = 1; d <= 2; ++d)
        for (const auto& stop : theOrgan->Manuals[d].stops) {
            EXPECT_TRUE(Loaded(*stop)) << stop->name;
            EXPECT_EQ(OwnSamples(*stop), stop->NumberOfLogicalPipes) << stop->name;
        }
    EXPECT_EQ(theOrgan->SampleBytes, SampleBytesCounted());
    // With division 0 unchecked the marks match no set and are kept as the custom marks.
    EXPECT_EQ(theOrgan->LoadSets.Active, -1);
    EXPECT_TRUE(wxFileExists(UserFile())) << "the wait saved the settings";
}

TEST_F(ManagedDemoGui, ManagedModeDuringALoadReleasesWhatIsUnchecked)
{
    PELMORA_REQUIRE_GUI();
    // The clock must live through the load, since it registers itself on construction and
    // unregisters on destruction.
    TickingClock clock;
    int64_t bytesBefore = 0;
    ScriptTimer script({
        [&] {
            // The step waits until some samples are loaded and the managed button is usable, so
            // managed mode is entered in the middle of a load.
            if (Dialog() == nullptr || theOrgan == nullptr || theOrgan->SampleBytes == 0 ||
                !Dialog()->FindWindow(OrgProgressDlg::IdManagedButton)->IsEnabled())
                return false;
            Press(OrgProgressDlg::IdManagedButton);
            EXPECT_FALSE(Dialog()->FindWindow(wxID_CANCEL)->IsEnabled());
            return true;
        },
        [&] {
            if (!Waiting())
                return false;
            bytesBefore = theOrgan->SampleBytes;
            EXPECT_GT(OwnSamples(*theOrgan->Manuals[0].stops[0]), 0) << "the pedal loaded before the wait";
            // The header is set and its event sent by hand; the handler then unchecks every box of
            // division 0.
            Header(0)->Set3StateValue(wxCHK_UNCHECKED);
            Send(Header(0), wxEVT_CHECKBOX);
            EXPECT_FALSE(Box(0, 0)->GetValue());
            Press(OrgProgressDlg::IdManagedButton);
            return true;
        },
    });
    // false asks for an ordinary load; the wait comes only from the button pressed during it.
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ASSERT_TRUE(script.Finished()) << "stopped at step " << script.Next();
    EXPECT_GT(bytesBefore, 0);
    for (const auto& stop : theOrgan->Manuals[0].stops) {
        EXPECT_FALSE(Loaded(*stop)) << stop->name;
        EXPECT_EQ(OwnSamples(*stop), 0) << stop->name << " released";
    }
    EXPECT_TRUE(Loaded(*theOrgan->Manuals[2].stops[0]));
    // The released samples must also have left the byte count.
    EXPECT_EQ(theOrgan->SampleBytes, SampleBytesCounted());
}

TEST_F(ManagedDemoGui, TheLoadManagedSettingStartsTheWaitAndItsBoxClearsIt)
{
    PELMORA_REQUIRE_GUI();
    // With this setting even a load called without managed mode starts in the wait.
    g_orgConfig->SetLoadManaged(true);
    ScriptTimer script({
        [&] {
            if (!Waiting())
                return false;
            // The wait comes before any sample is loaded.
            EXPECT_EQ(theOrgan->SampleBytes, 0);
            auto* check = wxDynamicCast(Dialog()->FindWindow(OrgProgressDlg::IdManagedCheck), wxCheckBox);
            EXPECT_TRUE(check->GetValue());
            check->SetValue(false);
            Send(check, wxEVT_CHECKBOX);
            Press(OrgProgressDlg::IdManagedButton);
            return true;
        },
    });
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(g_orgConfig->GetLoadManaged());
}

TEST_F(ManagedDemoGui, CancelInTheWaitSavesAndEndsTheLoadQuietly)
{
    PELMORA_REQUIRE_GUI();
    ScriptTimer script({
        [&] {
            if (!Waiting())
                return false;
            // Entry 1 is the demo's first set.
            Choice()->SetSelection(1); // "Small"
            Send(Choice(), wxEVT_CHOICE);
            Press(wxID_CANCEL);
            return true;
        },
    });
    EXPECT_FALSE(frame->LoadOrgan(demoPath, true));
    EXPECT_TRUE(script.Finished());
    // The message is streamed only when the check fails, which is the case in which asked is
    // non-empty and front() is valid.
    EXPECT_TRUE(TestPrompt().asked.empty()) << TestPrompt().asked.front().message;
    EXPECT_EQ(theOrgan, nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    OrgIniFile user;
    ASSERT_TRUE(user.Load(UserFile())) << "saved at once by the wait";
    // Act is stored as the choice entry, so "1" is the set chosen in the wait.
    EXPECT_EQ(user.GetValue("_LoadSets", "Act"), "1") << "the choice made in the wait";
}

TEST_F(ManagedDemoGui, TheChoiceComesBackThroughTheUserFile)
{
    PELMORA_REQUIRE_GUI();
    // First load: "Small" chosen and deleted, the marks stay as the custom set.
    TestPrompt().Answer({wxYES});
    ScriptTimer first({
        [&] {
            if (!Waiting())
                return false;
            Choice()->SetSelection(1);
            Send(Choice(), wxEVT_CHOICE);
            Press(OrgProgressDlg::IdDeleteLoadSet);
            // After a delete no entry is selected, but the marks stay and are stored as the custom
            // set.
            EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
            Press(OrgProgressDlg::IdManagedButton);
            return true;
        },
    });
    ASSERT_TRUE(frame->LoadOrgan(demoPath, true));
    ASSERT_TRUE(first.Finished());
    ASSERT_TRUE(frame->CloseOrgan());

    // Second load: the wait starts with exactly those marks; a new set is
    // made of them minus the swell.
    SetLoadSetNameAsker([](wxWindow*, const wxString&, const wxString&, const wxArrayString&, const wxString&) {
        return wxString("Mine");
    });
    ScriptTimer second({
        [&] {
            if (!Waiting())
                return false;
            EXPECT_EQ(theOrgan->LoadSets.Active, -1);
            EXPECT_TRUE(theOrgan->LoadSets.Sets.empty());
            EXPECT_EQ(Choice()->GetSelection(), wxNOT_FOUND);
            for (int d = 0; d <= 2; ++d)
                for (int s = 0; s < 3; ++s)
                    EXPECT_EQ(Box(d, s)->GetValue(), s == 0) << d << "/" << s;
            // SetValue raises no event; the new set still reads the box as it stands.
            Box(2, 0)->SetValue(false);
            Press(OrgProgressDlg::IdNewLoadSet);
            EXPECT_EQ(Choice()->GetStringSelection(), "Mine");
            Press(OrgProgressDlg::IdManagedButton);
            return true;
        },
    });
    ASSERT_TRUE(frame->LoadOrgan(demoPath, true));
    ASSERT_TRUE(second.Finished());
    ASSERT_TRUE(frame->CloseOrgan());

    // Third load, not managed: "Mine" is chosen and decides what loads.
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    ASSERT_EQ(theOrgan->LoadSets.Sets.size(), 1u);
    // The one set, "Mine", is entry 1, and the user file made it active for a load that never
    // waits.
    EXPECT_EQ(theOrgan->LoadSets.Active, 1);
    EXPECT_TRUE(Loaded(*theOrgan->Manuals[1].stops[0]));
    EXPECT_FALSE(Loaded(*theOrgan->Manuals[1].stops[1]));
    EXPECT_FALSE(Loaded(*theOrgan->Manuals[2].stops[0]));
    EXPECT_EQ(OwnSamples(*theOrgan->Manuals[1].stops[1]), 0);
    // The swell's Gedackt is unchecked, but the pedal borrows its pipes.
    EXPECT_GT(OwnSamples(*theOrgan->Manuals[2].stops[0]), 0);
}
