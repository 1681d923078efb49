// The editor's appearance prompts on the editor's own rows: what each opens
// with, what OK and Cancel leave in the organ and on the console, and the
// prompts that need an organ.
#include "editor_dialogs/AppearancePrompts.h"

#include "DialogTestSupport.h"
#include "editor/EditorTestSupport.h"

#include "app/ShortcutDlg.h"
#include "editor_dialogs/ColorDlg.h"
#include "editor_dialogs/ConsoleLookDlgs.h"
#include "editor_dialogs/FontDlgs.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/ShortcutEditor.h"
#include "support/ModalSteps.h"
#include "support/ScriptedShortcutDlg.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>

namespace {

using namespace DispoItem;

// Counts the modal dialogs that would show and cancels each unseen.
class CancelEveryDialog : public wxModalDialogHook {
public:
    // Registering in the constructor and unregistering in the destructor ties the hook to the
    // object's scope, so it only catches dialogs that open while the test holds it.
    CancelEveryDialog() { Register(); }
    ~CancelEveryDialog() override { Unregister(); }
    // Returning wxID_CANCEL rather than wxID_NONE makes wxWidgets skip showing the dialog, and its
    // ShowModal returns Cancel at once.
    int Enter(wxDialog*) override
    {
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int shown = 0;
};

// Fixture over the editor with the appearance prompts installed: each test selects an item,
// activates one of its rows and scripts the dialog that opens.
class AppearancePromptsGui : public editor_test::EditorGui {
protected:
    void SetUp() override
    {
        // The prompt tables and the shortcut editor are set before EditorGui::SetUp so that the
        // editor it builds already uses them.
        AddStandardTablesInstaller(InstallAppearancePrompts);
        SetShortcutEditor(EditShortcutCode);
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        // With the font rows expanded, the list shows the nested rows "name", "size" and "color",
        // which are prefixed by the eight-space indent below.
        editor->fontRowsExpanded = true;
    }

    // Activates `row` of the selected item with `steps` run in the dialog it
    // opens; the last step ends the dialog.
    void Modify(const wxString& row, std::vector<std::function<void(wxDialog&)>> steps)
    {
        // Each step first fetches the open modal dialog and fails if there is none, so a row that
        // opens no dialog is caught at its first step.
        std::vector<std::function<void()>> queued;
        for (auto& step : steps)
            queued.push_back([step] {
                wxDialog* dialog = OpenModalDialog();
                ASSERT_NE(dialog, nullptr);
                step(*dialog);
            });
        // The steps are queued before activating, because activation runs the dialog's modal loop
        // and only returns once the last step has closed it.
        QueueModalSteps(std::move(queued));
        // Stopping the timer first means that Saving() afterwards reports only what this
        // activation started.
        editor->autoSaveTimer.Stop();
        ActivateRow(row);
    }
    static void Ok(wxDialog& dialog) { SendButton(&dialog, wxID_OK); }
    static void Cancel(wxDialog& dialog) { SendButton(&dialog, wxID_CANCEL); }
    // Looks up the row whose first column is `row` and returns its second column; a missing row
    // fails the test and yields an empty string.
    wxString Value(const wxString& row) const
    {
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            if (editor->list->GetItemText(i, 0) == row)
                return editor->list->GetItemText(i, 1);
        ADD_FAILURE() << "no row " << row.utf8_str();
        return wxString();
    }
    // A running auto-save timer is the sign that the prompt recorded a change.
    bool Saving() const { return editor->autoSaveTimer.IsRunning(); }

    // The first stop of manual 1, which Select(Stop, 1, 0) puts in the editor.
    OrgStop& Principal() { return *organ->Manuals[1].stops[0]; }
};

// Eight spaces, the prefix of the font rows nested under a font heading.
const wxString indent(' ', 8);

TEST_F(AppearancePromptsGui, WithoutAnOrganTheConsolePromptsOpenNothing)
{
    organ->DispButtonStyle = 2;
    Select(Organ, 0, 0);
    OrgFile* loaded = theOrgan;
    CancelEveryDialog hook;
    // The editor's organ is cleared only while the rows are activated, and it is restored before
    // the checks; no check in the loop can return early, so the restore always runs.
    theOrgan = nullptr;
    for (const char* row : {"Console background", "Drawstop style", "Screen width"}) {
        ActivateRow(row);
        EXPECT_FALSE(Saving()) << row;
    }
    theOrgan = loaded;
    // Zero on the hook proves that no dialog was even asked to show, and zero rebuilds proves that
    // the panel was left alone.
    EXPECT_EQ(hook.shown, 0);
    EXPECT_EQ(panelLink.rebuilds, 0);
}

TEST_F(AppearancePromptsGui, AShortcutShowsItsLowByteAndOkStoresTheDialogsCode)
{
    OrgStop& stop = Principal();
    // 0x141 keeps a bit above the low byte; the dialog must open on 0x141 & 0xFF = 0x41, while
    // Cancel must leave all of 0x141 stored.
    stop.shortcutKey = 0x141;
    Select(Stop, 1, 0);
    ScriptedShortcutDlg answer;
    answer.confirm = false;
    ActivateRow("Shortcut key");
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.shownCode, 0x41);
    EXPECT_EQ(answer.label, "Principal");
    EXPECT_EQ(stop.shortcutKey, 0x141);
    EXPECT_FALSE(Saving());

    // Second pass: the scripted dialog sets code 97 and confirms, so the whole stored key becomes
    // 97 and the row shows its text.
    answer.confirm = true;
    answer.choose = [](ShortcutDlg& dialog) { dialog.SetShortcut(97); };
    ActivateRow("Shortcut key");
    EXPECT_EQ(stop.shortcutKey, 97);
    EXPECT_TRUE(Saving());
    EXPECT_EQ(Value("Shortcut key"), ShortcutText(97));
    // A shortcut change starts a save but does not rebuild the panel, unlike the colour and font
    // prompts.
    EXPECT_EQ(panelLink.rebuilds, 0);
}

TEST_F(AppearancePromptsGui, ColourAndFacePromptsWriteBackOnOkAndLeaveAllOnCancel)
{
    OrgStop& stop = Principal();
    OrgLabel& label = *organ->Labels[0];
    stop.textColour = OrgColour(0x12, 0x34, 0x56);
    stop.fontName = "Some Face";
    organ->DispControlLabelFont = "Organ Face";
    struct Case {
        const char* name;
        int type, index;
        wxString row;
        std::function<void(wxDialog&)> step; // before OK or Cancel
        bool confirm;
        std::function<bool()> holds; // the field afterwards
        wxString value;
    };
    const Case cases[] = {
        {"colour, cancelled", Stop, 0, indent + "color",
         [](wxDialog& d) { SendButton(&d, ColorDlg::ID_FirstColour + 3); }, false,
         [&] { return stop.textColour == OrgColour(0x12, 0x34, 0x56); }, "#123456"},
        {"colour unchanged", Stop, 0, indent + "color", nullptr, true,
         [&] { return stop.textColour == OrgColour(0x12, 0x34, 0x56); }, "#123456"},
        {"label frame colour", Label, 0, "Frame color",
         [](wxDialog& d) { SendButton(&d, ColorDlg::ID_FirstColour + 7); }, true,
         [&] { return label.frameColour == OrgColour(0x80, 0, 0); }, "DARK RED"},
        {"face, cancelled", Stop, 0, indent + "name",
         [](wxDialog& d) { dialog_test::SendComboText(&d, FontnameDlg::ID_Face, "Other"); }, false,
         [&] { return stop.fontName == "Some Face"; }, "Some Face"},
        {"face unchanged", Stop, 0, indent + "name", nullptr, true,
         [&] { return stop.fontName == "Some Face"; }, "Some Face"},
        {"face emptied", Stop, 0, indent + "name",
         [](wxDialog& d) { dialog_test::SendComboText(&d, FontnameDlg::ID_Face, ""); }, true,
         [&] { return stop.fontName.empty(); }, "(default)"},
        {"organ's face emptied", Organ, 0, "Control font",
         [](wxDialog& d) { dialog_test::SendComboText(&d, FontnameDlg::ID_Face, ""); }, true,
         [&] { return organ->DispControlLabelFont.empty(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops are reached through manual 1 and every other item through parent 0; the rebuild
        // count is read before the prompt, so each case checks only its own rebuild.
        Select(c.type, c.type == Stop ? 1 : 0, c.index);
        const int rebuilds = panelLink.rebuilds;
        std::vector<std::function<void(wxDialog&)>> steps;
        if (c.step)
            steps.push_back(c.step);
        // The confirm flag decides both the closing button and the expectations: saving and one
        // extra rebuild only on OK.
        steps.push_back(c.confirm ? Ok : Cancel);
        Modify(c.row, steps);
        EXPECT_TRUE(c.holds());
        EXPECT_EQ(Saving(), c.confirm);
        EXPECT_EQ(panelLink.rebuilds, rebuilds + (c.confirm ? 1 : 0));
        // An emptied face shows "(default)" on a stop's row but an empty value on the organ's
        // "Control font" row.
        EXPECT_EQ(Value(c.row), c.value);
    }
}

TEST_F(AppearancePromptsGui, TheFaceHintShowsForAnObjectsFontOnly)
{
    struct Case {
        int type, parentIndex;
        wxString row;
        bool hint;
    };
    const Case cases[] = {
        {Stop, 1, indent + "name", true},
        {Organ, 0, "Control font", false},
        {Labels, 0, "Font", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.utf8_str().data());
        Select(c.type, c.parentIndex, 0);
        bool hint = false;
        // The dialog's children are scanned for a label that starts with the hint text, and the
        // dialog is then cancelled, so nothing in the organ changes.
        Modify(c.row, {[&hint](wxDialog& d) {
                   for (const wxWindow* child : d.GetChildren())
                       if (child->GetLabel().StartsWith("To use default font"))
                           hint = true;
                   Cancel(d);
               }});
        EXPECT_EQ(hint, c.hint);
    }
}

TEST_F(AppearancePromptsGui, AFontSizeIsShownWhileChosenAndCancelPutsItBack)
{
    OrgStop& stop = Principal();
    // The stop starts on the named size 8 with xSize 0; the note steps record both fields after
    // each change.
    stop.xSize = 0;
    stop.size = 8;
    Select(Stop, 1, 0);
    const wxString row = indent + "size";
    std::vector<std::pair<int, int>> seen;
    auto note = [&](wxDialog&) { seen.push_back({stop.xSize, stop.size}); };
    Modify(row, {[](wxDialog& d) { SendRadio(&d, FontsizeDlg::ID_Pixels); }, note,
                 [](wxDialog& d) { SendSpin(&d, FontsizeDlg::ID_PixelHeight, 12); }, note, Cancel});
    // Both pairs are read while the dialog is open, so the radio and the spin each write into the
    // stop at once; the last two checks show that Cancel restores 0 and 8.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, -4}, {0, -12}}));
    EXPECT_EQ(stop.xSize, 0);
    EXPECT_EQ(stop.size, 8);
    // Three rebuilds are counted even though Cancel leaves the stop as it was.
    EXPECT_EQ(panelLink.rebuilds, 3);
    EXPECT_FALSE(Saving());

    // On a second opening, Large with OK stores size 10, starts a save and shows "LARGE" in the
    // row.
    Modify(row, {[](wxDialog& d) { SendRadio(&d, FontsizeDlg::ID_Large); }, Ok});
    EXPECT_EQ(stop.size, 10);
    EXPECT_TRUE(Saving());
    EXPECT_EQ(Value(row), "LARGE");
}

TEST_F(AppearancePromptsGui, BackgroundsOpenOnAllFiveAndCancelLeavesTheOrganAsItWas)
{
    OrgFile& o = *organ;
    // Reads the five background image numbers in a fixed order, so that whole states can be
    // compared at once.
    auto numbers = [&o] {
        return std::vector<int>{o.DispConsoleBackgroundImageNum, o.DispDrawstopBackgroundImageNum,
                                o.DispKeyHorizBackgroundImageNum, o.DispKeyVertBackgroundImageNum,
                                o.DispDrawstopInsetBackgroundImageNum};
    };
    o.DispConsoleBackgroundImageNum = 1;
    o.DispDrawstopBackgroundImageNum = 2;
    o.DispKeyHorizBackgroundImageNum = 3;
    o.DispKeyVertBackgroundImageNum = 4;
    o.DispDrawstopInsetBackgroundImageNum = 5;
    Select(Organ, 0, 0);
    std::vector<int> opened;
    std::vector<int> during;
    // One dialog edits all five numbers, whichever background row opened it, as `opened` shows.
    Modify("Key vertical background",
           {[&](wxDialog& d) {
                for (wxSpinCtrl* spin : static_cast<OrgBkgndDlg&>(d).spins)
                    opened.push_back(spin->GetValue());
                SendSpin(&d, 1001, 9);
            },
            [](wxDialog& d) { SendSpin(&d, 1004, 10); },
            [&](wxDialog& d) {
                // `during` is read in the last step, before Cancel, and it holds the two spin
                // changes already written into the organ.
                during = numbers();
                Cancel(d);
            }});
    EXPECT_EQ(opened, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(during, (std::vector<int>{9, 2, 3, 10, 5}));
    // Cancel puts all five back; as with the font size, three rebuilds are counted.
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(panelLink.rebuilds, 3);
    EXPECT_FALSE(Saving());

    // OK: every row shows the new numbers.
    Modify("Console background", {[](wxDialog& d) { SendSpin(&d, 1005, 33); }, Ok});
    EXPECT_EQ(o.DispDrawstopInsetBackgroundImageNum, 33);
    EXPECT_EQ(Value("Drawstop inset background"), "33");
    EXPECT_TRUE(Saving());
}

TEST_F(AppearancePromptsGui, StyleRowsOfferTheOrgansDefaultCountedFromOne)
{
    // The organ default is stored as 4; the expected spin values of 5 show it counted from one.
    organ->DispButtonStyle = 4;
    OrgStop& stop = Principal();
    struct Case {
        const char* name;
        int type, parentIndex;
        wxString row;
        int16_t* field;
        int16_t stored;
        bool offered;
        int spin;
    };
    // A control stored 0 is on the organ's default and opens at 5 with the default box offered;
    // one stored 7 opens at 7; only the organ's own row offers no default box.
    const Case cases[] = {
        {"a control on the default", Stop, 1, "Style", &stop.buttonStyle, 0, true, 5},
        {"a control on style 7", Stop, 1, "Style", &stop.buttonStyle, 7, true, 7},
        {"the organ's default", Organ, 0, "Drawstop style", &organ->DispButtonStyle, 4, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.field = c.stored;
        Select(c.type, c.parentIndex, 0);
        bool offered = false;
        int spin = 0;
        Modify(c.row, {[&](wxDialog& d) {
                           auto& dialog = static_cast<BtnStyleDlg&>(d);
                           // The default checkbox is only present when the dialog offers a
                           // default; it is unticked before the spin is set, so the spin value is
                           // what gets stored.
                           offered = dialog.useDefault != nullptr;
                           spin = dialog.spin->GetValue();
                           if (offered)
                               SendCheck(&d, BtnStyleDlg::ID_Default, false);
                           SendSpin(&d, BtnStyleDlg::ID_Style, 2);
                       },
                       Ok});
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(spin, c.spin);
        // The control's style 2 is style 2; the organ's stores 1.
        EXPECT_EQ(*c.field, c.offered ? 2 : 1);
        EXPECT_TRUE(Saving());
    }
}

TEST_F(AppearancePromptsGui, TheScreenSizeOpensOnEachAxisOwnPresetsAndOkReformatsEveryRow)
{
    OrgFile& o = *organ;
    struct Case {
        int16_t width, height;
        int xSelection, xPixels;
    };
    // Each case gives the stored width and height and what the width axis should open on: the
    // selected preset and the pixel count.
    const Case cases[] = {
        {1263, 855, 2, 1263},
        {1300, 663, 4, 1300},
        {855, 663, 4, 855}, // a height preset, not a width one
        {400, 663, 3, 1583},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        o.DispScreenSizeHoriz = c.width;
        o.DispScreenSizeVert = c.height;
        Select(Organ, 0, 0);
        int selection = -1;
        int pixels = 0;
        // The screen height row opens the same dialog with both axes; axes[0] and pixels[0] are
        // read as the width axis.
        Modify("Screen height", {[&](wxDialog& d) {
                                     auto& dialog = static_cast<ScrsizeDlg&>(d);
                                     selection = dialog.axes[0]->GetSelection();
                                     pixels = dialog.pixels[0]->GetValue();
                                     SendRadioBox(&d, ScrsizeDlg::ID_Height, 0);
                                 },
                                 Cancel});
        EXPECT_EQ(selection, c.xSelection);
        EXPECT_EQ(pixels, c.xPixels);
        // Only the width of 400, which opens on preset 3 at 1583, is left changed after Cancel;
        // every other width stays as stored.
        EXPECT_EQ(o.DispScreenSizeHoriz, c.width == 400 ? 1583 : c.width);
        EXPECT_EQ(o.DispScreenSizeVert, c.height);
    }

    o.DispScreenSizeHoriz = 1263;
    o.DispScreenSizeVert = 855;
    Select(Organ, 0, 0);
    // Opened from the width row, choosing height preset 3 with OK stores 1095; both rows are then
    // reformatted as preset names.
    Modify("Screen width", {[](wxDialog& d) { SendRadioBox(&d, ScrsizeDlg::ID_Height, 3); }, Ok});
    EXPECT_EQ(o.DispScreenSizeVert, 1095);
    EXPECT_EQ(Value("Screen height"), "LARGE");
    EXPECT_EQ(Value("Screen width"), "MEDIUM LARGE");
    EXPECT_TRUE(Saving());
}

} // namespace
