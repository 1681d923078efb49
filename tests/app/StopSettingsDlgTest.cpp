// "Stop settings" over the demo organ in the real main frame: opened from the
// menu with a page per manual and one for the generals, cells that follow the
// controls' fields, the page buttons that clear a column, and one control
// edited through its own dialogs. Every change is in the organ at once.
#include "settings/StopSettingsDlg.h"

#include "DemoFrameFixture.h"

#include "app/ShortcutDlg.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "foundation/OrgCommandIds.h"
#include "midi/MidiDispatch.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/OrgSound.h"
#include "support/FakeClock.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedShortcutDlg.h"

#include <wx/bookctrl.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/listctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Collects a row's texts from column 1 to the last, leaving out column 0 with the control's name;
// with the seven columns the cases expect, that is six cells, where index 4 is the shortcut and
// index 5 the feedback.
std::vector<wxString> Cells(wxListCtrl* list, int row)
{
    std::vector<wxString> cells;
    for (int c = 1; c < list->GetColumnCount(); ++c)
        cells.push_back(list->GetItemText(row, c));
    return cells;
}

// Reads any single column, column 0 (the name) included.
wxString Column(wxListCtrl* list, int row, int column)
{
    return list->GetItemText(row, column);
}

// The texts of a manual's rows as the page must list them.
std::vector<wxString> ExpectedRows(const OrgFile& organ, int m)
{
    // Rows come in a fixed order: stops, then couplers, then tremulants, then divisionals with a
    // "div: " prefix.
    const OrgManual& manual = organ.Manuals[m];
    std::vector<wxString> rows;
    for (const auto& stop : manual.stops)
        rows.push_back(stop->GetPlainName());
    for (const auto& coupler : manual.couplers)
        rows.push_back(coupler->GetPlainName());
    // Only the first tremulantCount entries count, and each holds a 1-based number into
    // organ.Tremulants, hence the minus one: number 1 names Tremulants[0].
    for (int t = 0; t < manual.tremulantCount; ++t)
        rows.push_back(
            organ.Tremulants[static_cast<size_t>(manual.tremulants[t] - 1)]->GetPlainName());
    for (const auto& divisional : manual.divisionals)
        rows.push_back("div: " + divisional->GetPlainName());
    return rows;
}

// Column 0 of every row, i.e. the names listed on the page.
std::vector<wxString> RowTexts(wxListCtrl* list)
{
    std::vector<wxString> rows;
    for (int r = 0; r < list->GetItemCount(); ++r)
        rows.push_back(list->GetItemText(r));
    return rows;
}

// Each test starts with the demo organ loaded in the main frame; organ is the frame's theOrgan,
// shared with the program, so fields a test changes are the ones the dialog and the program see.
class StopSettingsGui : public DemoFrameTest {
protected:
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        // When the base fixture skipped or failed, SetUp stops here and organ stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(loaded);
        organ = theOrgan;
        ASSERT_NE(organ, nullptr);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base fixture's own teardown runs.
        dialog.reset();
        DemoFrameTest::TearDown();
    }
    StopSettingsDlg& Open()
    {
        // Replaces any earlier dialog. It is built over the frame, not shown modally, so tests
        // read and press it directly; ShortcutText is handed in and formats the shortcut cells the
        // tests compare against.
        dialog = std::make_unique<StopSettingsDlg>(frame, ShortcutText);
        return *dialog;
    }
    // The first manual with a stop: its slot and its first stop.
    int StopSlot() const
    {
        for (int m = organ->FirstManual; m <= organ->LastManual; ++m)
            if (!organ->Manuals[m].stops.empty())
                return m;
        // -1 when no manual has a stop; every caller asserts on that.
        return -1;
    }

    OrgFile* organ = nullptr;
    std::unique_ptr<StopSettingsDlg> dialog;
};

TEST_F(StopSettingsGui, TheMenuOpensAPagePerManualThenTheGenerals)
{
    wxString title;
    wxSize size;
    bool cancel = true;
    std::vector<wxString> pages;
    std::vector<int> ids;
    std::vector<std::vector<wxString>> rows;
    std::vector<long> selected;
    // The step runs inside ProcessEvent below, while the dialog is modal, so every vector is
    // filled before the expectations read it; if the opened dialog is not a StopSettingsDlg, all
    // stay empty and those expectations fail.
    QueueModalSteps({[&] {
        auto* shown = dynamic_cast<StopSettingsDlg*>(OpenModalDialog());
        if (shown == nullptr)
            return;
        title = shown->GetTitle();
        size = shown->GetSize();
        cancel = shown->FindWindow(wxID_CANCEL) != nullptr;
        wxBookCtrlBase* book = shown->GetBookCtrl();
        for (size_t p = 0; p < book->GetPageCount(); ++p)
            pages.push_back(book->GetPageText(p));
        // PageList gives null for slots without a page, so only pages that exist add an id, rows
        // and a selection.
        for (int slot = 0; slot < StopSettingsDlg::SlotCount; ++slot)
            if (wxListCtrl* list = shown->PageList(slot)) {
                ids.push_back(list->GetId());
                rows.push_back(RowTexts(list));
                selected.push_back(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
            }
        SendButton(shown, wxID_OK);
    }});
    wxCommandEvent menu(wxEVT_MENU, OrgCmd::StopSettings);
    frame->GetEventHandler()->ProcessEvent(menu);

    EXPECT_EQ(title, "Stop settings");
    // 300 tall; wider than 600 where a page's row of buttons needs it.
    EXPECT_EQ(size.y, 300);
    EXPECT_GE(size.x, 600);
    EXPECT_FALSE(cancel) << "an OK button only";
    std::vector<wxString> expectedPages;
    std::vector<int> expectedIds;
    std::vector<std::vector<wxString>> expectedRows;
    for (int m = organ->FirstManual; m <= organ->LastManual; ++m) {
        expectedPages.push_back(organ->Manuals[m].name);
        // A manual's list id is 101 plus its slot, e.g. 101 for the pedal at slot 0; the generals
        // page uses 108.
        expectedIds.push_back(101 + m);
        expectedRows.push_back(ExpectedRows(*organ, m));
    }
    expectedPages.push_back("Setzers");
    expectedIds.push_back(108);
    std::vector<wxString> generals;
    for (const auto& general : organ->Generals)
        generals.push_back(general->GetPlainName());
    expectedRows.push_back(generals);
    EXPECT_EQ(organ->FirstManual, 0) << "the demo has a pedal";
    EXPECT_EQ(pages, expectedPages);
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(rows, expectedRows);
    for (size_t p = 0; p < selected.size(); ++p)
        EXPECT_EQ(selected[p], rows[p].empty() ? -1 : 0) << p;
    EXPECT_FALSE(generals.empty());
}

TEST_F(StopSettingsGui, CellsShowTheControlsFields)
{
    const int slot = StopSlot();
    ASSERT_GE(slot, 0);
    OrgStop& stop = *organ->Manuals[slot].stops[0];
    struct Case {
        uint16_t type;
        int16_t channel, key, key2, shortcut, feedback;
        std::vector<wxString> cells;
    };
    // Read from the table: channel 0 shows "def"; second keys 255 and 128 show "--", while 0 and
    // 127 show as numbers. Feedback 0 shows "--/--"; otherwise the high byte plus one is the
    // channel and the low byte the number: 0x0424 gives "05/36", 0x0F00 "16/0", and a high byte of
    // 0x10 gives "def/36".
    const Case cases[] = {
        {0, 0, 0, 255, 0, 0, {"(nothing)", "def", "0", "--", ShortcutText(0), "--/--"}},
        {0xC0,
         3,
         5,
         7,
         65,
         0x0424,
         {"Cx Program Change", "3", "5", "7", ShortcutText(65), "05/36"}},
        {0x90,
         16,
         98,
         127,
         0,
         0x1024,
         {"9x Note On", "16", "98", "127", ShortcutText(0), "def/36"}},
        {0xB0, 1, 7, 128, 0, 0x0F00, {"Bx Controller", "1", "7", "--", ShortcutText(0), "16/0"}},
        {0x80, 1, 1, 0, 0, 0, {"", "1", "1", "0", ShortcutText(0), "--/--"}},
    };
    // A fresh dialog per case, so each row reads the fields as they were just set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells[0] + " " + c.cells[5]);
        stop.midiType = c.type;
        stop.midiChannel = c.channel;
        stop.midiKey = c.key;
        stop.midiKey2 = c.key2;
        stop.shortcutKey = c.shortcut;
        stop.feedback = c.feedback;
        Open();
        // ControlAt maps a slot and row to the organ's control; row 0 of a manual's page is its
        // first stop.
        EXPECT_EQ(StopSettingsDlg::ControlAt(slot, 0), &stop);
        EXPECT_EQ(Cells(dialog->PageList(slot), 0), c.cells);
        dialog.reset();
    }
}

TEST_F(StopSettingsGui, PageButtonsClearTheirColumnAndMarkTheSettingsModified)
{
    const int slot = StopSlot();
    ASSERT_GE(slot, 0);
    std::vector<OrgDispControl*> controls;
    // Gives every control on the page its own events, stopping where ControlAt returns null; each
    // key differs (40 plus the row).
    for (int row = 0; OrgDispControl* control = StopSettingsDlg::ControlAt(slot, row); ++row) {
        control->midiType = 0x90;
        control->midiChannel = 2;
        control->midiKey = static_cast<int16_t>(40 + row);
        control->midiKey2 = 3;
        control->shortcutKey = 66;
        control->feedback = 0x0124;
        controls.push_back(control);
    }
    // At least two rows, so controls[1] below is a row other than the selected one.
    ASSERT_GE(controls.size(), 2u);
    RecordingFrameLink link;
    Open();
    wxListCtrl* list = dialog->PageList(slot);
    // Page button ids are a base id plus the slot. Clearing events sets type, channel, key and
    // second key to zero, as the "(nothing)", "def", "0", "0" cells show; shortcut 66 and feedback
    // 0x0124 ("02/36") stay.
    SendButton(dialog.get(), StopSettingsDlg::IdDeleteEvents + slot);
    for (int row = 0; row < list->GetItemCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cells(list, row),
                  (std::vector<wxString>{"(nothing)", "def", "0", "0", ShortcutText(66), "02/36"}));
    }
    // The control behind row 1 changed, so the clear reaches every row, not only the selected one,
    // and writes straight to the organ.
    EXPECT_EQ(controls[1]->midiType, 0) << "in the organ at once";
    SendButton(dialog.get(), StopSettingsDlg::IdDeleteKeys + slot);
    SendButton(dialog.get(), StopSettingsDlg::IdDeleteFeedback + slot);
    for (int row = 0; row < list->GetItemCount(); ++row) {
        EXPECT_EQ(Column(list, row, 5), ShortcutText(0));
        EXPECT_EQ(Column(list, row, 6), "--/--");
    }
    for (OrgDispControl* control : controls)
        EXPECT_EQ(control->shortcutKey + control->feedback, 0);
    // One (true, false) entry per button press: three presses, three entries.
    EXPECT_EQ(link.modifications,
              (std::vector<std::pair<bool, bool>>(3, std::make_pair(true, false))));
}

TEST_F(StopSettingsGui, PropertiesAndShortcutRunTheControlsOwnDialogsAndRefillTheRow)
{
    const int slot = StopSlot();
    ASSERT_GE(slot, 0);
    OrgStop& stop = *organ->Manuals[slot].stops[0];
    stop.midiType = 0;
    stop.midiChannel = 0;
    stop.midiKey = 0;
    stop.shortcutKey = 0;
    Open();
    wxListCtrl* list = dialog->PageList(slot);
    const std::vector<wxString> before = Cells(list, 0);
    ScriptedMidiListen listen;
    ScriptedShortcutDlg shortcut;

    // Cancelled: the row as it was.
    listen.confirm = false;
    // With confirm false the listener runs once as a drawstop and is cancelled; the row keeps its
    // old cells.
    SendButton(dialog.get(), StopSettingsDlg::IdProperties + slot);
    ASSERT_EQ(listen.runs.size(), 1u);
    EXPECT_EQ(listen.Last().kind, ListenDrawstop);
    EXPECT_EQ(Cells(list, 0), before);
    shortcut.confirm = false;
    SendButton(dialog.get(), StopSettingsDlg::IdShortcut + slot);
    EXPECT_EQ(shortcut.shown, 1);
    EXPECT_EQ(Cells(list, 0), before);

    // Accepted: the control and its row take the answer.
    listen.confirm = true;
    listen.answer.event = 0x9062;
    listen.answer.value = 255;
    listen.answer.feedback = 0x0062;
    // Activating a row runs the same listener as the Properties button.
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    activate.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(listen.runs.size(), 2u) << "a row activated does what the button does";
    // Traced answer: event 0x9062 is a Note On on channel 1 for key 0x62 = 98, value 255 shows
    // "--", feedback 0x0062 shows "01/98".
    EXPECT_EQ(Cells(list, 0),
              (std::vector<wxString>{"9x Note On", "1", "98", "--", ShortcutText(0), "01/98"}));
    EXPECT_EQ(stop.midiKey, 98);

    // No selection: nothing opens.
    list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    SendButton(dialog.get(), StopSettingsDlg::IdProperties + slot);
    SendButton(dialog.get(), StopSettingsDlg::IdShortcut + slot);
    EXPECT_EQ(listen.runs.size(), 2u);
    EXPECT_EQ(shortcut.shown, 1);
}

TEST_F(StopSettingsGui, TremulantNumbersOutsideTheOrgansListAreLeftOut)
{
    ASSERT_FALSE(organ->Tremulants.empty());
    const int slot = StopSlot();
    ASSERT_GE(slot, 0);
    OrgManual& manual = organ->Manuals[slot];
    const int16_t savedCount = manual.tremulantCount;
    // The manual belongs to the shared organ, so its tremulant list is saved here and put back at
    // the end.
    int16_t saved[OrgManual::MaxTremulants];
    std::copy(std::begin(manual.tremulants), std::end(manual.tremulants), saved);
    // The count is larger than the array's ten entries; the page lists only numbers that fall
    // inside organ.Tremulants.
    manual.tremulantCount = 12; // beyond what a manual keeps
    // Of 99, 1, 0, -3 and 1, only the two 1s name a tremulant, so two rows follow the couplers and
    // both show Tremulants[0].
    const int16_t numbers[OrgManual::MaxTremulants] = {99, 1, 0, -3, 1, 0, 0, 0, 0, 0};
    std::copy(std::begin(numbers), std::end(numbers), manual.tremulants);
    Open();
    const int first = static_cast<int>(manual.stops.size() + manual.couplers.size());
    wxListCtrl* list = dialog->PageList(slot);
    EXPECT_EQ(list->GetItemCount(), first + 2 + static_cast<int>(manual.divisionals.size()));
    EXPECT_EQ(StopSettingsDlg::ControlAt(slot, first), organ->Tremulants[0].get());
    EXPECT_EQ(StopSettingsDlg::ControlAt(slot, first + 1), organ->Tremulants[0].get());
    EXPECT_EQ(Column(list, first, 0), organ->Tremulants[0]->GetPlainName());
    dialog.reset();
    manual.tremulantCount = savedCount;
    std::copy(std::begin(saved), std::end(saved), manual.tremulants);
}

TEST_F(StopSettingsGui, ALearnedEventActsAtOnceAndReachesTheUserFile)
{
    // The fake clock drives the save timer below.
    ScopedFakeClock time;
    std::unique_ptr<OrgSound> engine;
    // An engine is made only when the program has none, and it lasts to the end of the test.
    if (theSound == nullptr)
        engine = std::make_unique<OrgSound>();
    const int slot = StopSlot();
    ASSERT_GE(slot, 0);
    OrgStop& stop = *organ->Manuals[slot].stops[0];
    Open();
    ScriptedMidiListen listen;
    // Note 98 on channel 1: beyond the demo pedal's keys, which share channel 1.
    listen.answer.event = 0x9062;
    listen.answer.value = 255;
    SendButton(dialog.get(), StopSettingsDlg::IdProperties + slot);
    ASSERT_EQ(stop.midiKey, 98);
    stop.SetState(false);
    // Packed from the low byte up: status 0x90, key 0x62 = 98, velocity 0x7F, i.e. the note just
    // learned.
    ProcessMidiMessage(0x7F6290); // the note, while the dialog is still open
    EXPECT_TRUE(stop.IsOn()) << "the new event acts at once";
    dialog.reset();

    // After 3000 fake milliseconds, CheckSaveTimer is expected to write the settings, clear
    // SettingsModified and leave exactly one .user file that holds the learned key.
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    EXPECT_FALSE(organ->SettingsModified);
    wxArrayString files;
    wxDir::GetAllFiles(userDir, &files, "*.user");
    ASSERT_EQ(files.size(), 1u);
    wxString saved;
    wxFFile(files[0]).ReadAll(&saved);
    EXPECT_TRUE(saved.Contains("=98")) << saved;
}

} // namespace
