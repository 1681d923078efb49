// The numeric prompts driven from the editor on the fixture organ: the real
// NumDlg opens from "&Modify" with the texts and the range the organ allows,
// each spin step reaches the model (and the console where it shows), and OK
// or Cancel decide what stays.
#include "editor_dialogs/NumericPrompts.h"

#include "editor/EditorTestSupport.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor_dialogs/NumDlg.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

namespace {

using namespace DispoItem;
using namespace editor_test;

// Counts the modal dialogs that would show and cancels each unseen.
class CancelEveryDialog : public wxModalDialogHook {
public:
    // Registers with wxWidgets' modal hook, so every ShowModal passes through Enter while this
    // object lives. The destructor unregisters it.
    CancelEveryDialog() { Register(); }
    ~CancelEveryDialog() override { Unregister(); }
    // A value other than wxID_NONE makes ShowModal return it at once without showing the dialog.
    // Counting here proves no prompt would have appeared.
    int Enter(wxDialog*) override
    {
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int shown = 0;
};

// What an open NumDlg shows.
struct Shown {
    // The caption, then the dialog's two static texts in child order: the help first, then the
    // prompt.
    wxString title, help, prompt;
    // The spin's value and range; all stay 0 when no spin is found.
    int value = 0, min = 0, max = 0;
};

Shown Read(wxDialog& dialog)
{
    Shown shown;
    shown.title = dialog.GetTitle();
    std::vector<wxString> texts;
    for (const wxWindow* child : dialog.GetChildren())
        if (const auto* text = dynamic_cast<const wxStaticText*>(child))
            texts.push_back(text->GetLabel());
    // Any other count of static texts leaves help and prompt empty, so the text checks fail
    // instead of comparing the wrong labels.
    if (texts.size() == 2) {
        shown.help = texts[0];
        shown.prompt = texts[1];
    }
    // The cast checks that the window with NumDlg::ID_Spin is really a wxSpinCtrl before the spin
    // is read.
    if (const auto* spin = dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(NumDlg::ID_Spin))) {
        shown.value = spin->GetValue();
        shown.min = spin->GetMin();
        shown.max = spin->GetMax();
    }
    return shown;
}

// 16 or 32: the width of the member a row edits; 0 for another kind.
int FieldBits(const DispoField& field)
{
    // A plain member and an OrgRelaxed member of the same width count alike.
    if (std::holds_alternative<int16_t*>(field) ||
        std::holds_alternative<OrgRelaxed<int16_t>*>(field))
        return 16;
    if (std::holds_alternative<int32_t*>(field) ||
        std::holds_alternative<OrgRelaxed<int32_t>*>(field))
        return 32;
    return 0;
}

class NumericPromptsGui : public EditorGui {
protected:
    void SetUp() override
    {
        // The installer is added before the base SetUp runs, so it is in place when the base
        // builds the editor.
        AddStandardTablesInstaller(InstallNumericPrompts);
        EditorGui::SetUp();
        PELMORA_REQUIRE_GUI();
        // Stops here when the GUI check skipped the test or the base setup failed fatally.
        if (HasFatalFailure())
            return;
        // Expands the font rows, so rows under them such as the indented "Y spacing" are listed
        // and RowIndex can find them.
        editor->fontRowsExpanded = true;
    }

    // Activates `row` of the selected item; `step` runs in the dialog it
    // opens and ends it. Answers whether the edit was confirmed (the
    // auto-save armed).
    bool Modify(const wxString& row, std::function<void(wxDialog&)> step)
    {
        // The timer is stopped first, so IsRunning afterwards reflects only this activation: a
        // confirmed edit arms it, while a cancel or a refusal leaves it stopped.
        editor->autoSaveTimer.Stop();
        const ModalWait wait(std::move(step));
        ActivateRow(row);
        EXPECT_TRUE(wait.Ran()) << "no dialog opened for " << row.utf8_str();
        return editor->autoSaveTimer.IsRunning();
    }
    // What `row` shows when opened; cancelled at once.
    Shown Open(const wxString& row)
    {
        Shown shown;
        // Reads the dialog, then cancels at once, so opening a row never changes the model.
        Modify(row, [&shown](wxDialog& d) {
            shown = Read(d);
            SendButton(&d, wxID_CANCEL);
        });
        return shown;
    }
    long RowIndex(const wxString& text) const
    {
        // Matches the first column exactly, so an indented row must be given with its indent.
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            if (editor->list->GetItemText(i, 0) == text)
                return i;
        // A missing row is a test failure. The -1 makes Value give an empty text and Field a
        // default DispoField.
        ADD_FAILURE() << "no row " << text.utf8_str();
        return -1;
    }
    wxString Value(const wxString& row) const
    {
        const long i = RowIndex(row);
        return i >= 0 ? editor->list->GetItemText(i, 1) : wxString();
    }
    DispoField Field(const wxString& row) const
    {
        const DispoRowData* data = editor->RowData(RowIndex(row));
        return data != nullptr ? data->field : DispoField();
    }
    std::optional<int64_t> Stored(const wxString& row) const { return ReadFieldNumber(Field(row)); }

    // The first stop of manual 1, which the Stop, 1, 0 selections edit; its 61 logical pipes give
    // the pipe rows their 1..61 range.
    OrgStop& Principal() { return *organ->Manuals[1].stops[0]; }
};

// Eight spaces, the indent of the "Y spacing" row.
const wxString indent(' ', 8);

// ---- Texts, ranges and previews of all 28 ----

enum class Preview { W16C, W16, W32, CPL, PAN };

// For each prompt, the test checks its texts and range and steps the spin once before Cancel. W16C
// rows rebuild the console once per step. PAN rows store the percentage scaled to 0..127. Every
// other preview writes the step to the model without a rebuild.
TEST_F(NumericPromptsGui, EachPromptShowsItsTextsAndRangeAndPreviewsItsSteps)
{
    Principal().NumberOfLogicalPipes = 61;
    struct Case {
        int kind;
        int type, parentIndex, index;
        wxString row;
        const char* title;
        const char* prompt;
        int min, max;
        int bits; // 0: not a plain 16- or 32-bit member
        Preview preview;
        const char* help;
    };
    const Case cases[] = {
        {EditKind::TextSpacing, Stop, 1, 0, indent + "Y spacing", "Text vertical spacing",
         "Spacing value: ", 0, 10, 16, Preview::W16C,
         "Vertical spacing value decreases text height by the given pixels"},
        {EditKind::Amplitude, Organ, 0, 0, "Amplitude level", "Amplitude value",
         "Amplitude level (0..1000):", 0, 1000, 16, Preview::W16,
         "The amplitude level is a percentage multiplier of the amplitude of the whole "
         "disposition, the stops and the pipes (100=original level).\nIt is used only when "
         "loading WAV files, so please reload the disposition to hear changes."},
        {EditKind::OrganVolume, Organ, 0, 0, "Relative volume", "Disposition volume",
         "Relative volume (1..500):", 1, 500, 32, Preview::W32,
         "This is the same as the volume setting on the toolbar:\nrelative percentage to other "
         "dispositions.\nIt is used to balance the volume differences of dispositions."},
        {EditKind::DrawstopRows, Organ, 0, 0, "Drawstop rows", "Drawstop rows count",
         "Drawstop rows (2..20):", 2, 20, 16, Preview::W16C,
         "Number of rows in normal drawstop area (left and right panels)"},
        {EditKind::DrawstopColumns, Organ, 0, 0, "Drawstop columns", "Drawstop columns count",
         "Drawstop columns (4..40):", 4, 40, 16, Preview::W16C,
         "Number of columns in normal drawstop area (left and right panels)"},
        {EditKind::ExtraDrawstopRows, Organ, 0, 0, "Extra drawstop rows",
         "Extra drawstop rows count", "Extra drawstop rows (0..8):", 0, 8, 16, Preview::W16C,
         "Number of rows in extra drawstop area (middle panel)"},
        {EditKind::ExtraDrawstopColumns, Organ, 0, 0, "Extra drawstop columns",
         "Extra drawstop columns count", "Extra drawstop columns (0..40):", 0, 40, 16,
         Preview::W16C, "Number of columns in extra drawstop area (middle panel)"},
        {EditKind::ButtonColumns, Organ, 0, 0, "Button columns", "Button columns count",
         "Button columns (1..32):", 1, 32, 16, Preview::W16C,
         "Number of columns in button area (middle panel)"},
        {EditKind::ExtraButtonRows, Organ, 0, 0, "Extra button rows", "Extra button rows count",
         "Extra button rows (0..8):", 0, 8, 16, Preview::W16C,
         "Number of rows in extra button area (middle panel)"},
        {EditKind::OutputPort, Manual, 0, 1, "Output port", "Output port setting",
         "Output port (0..3):", 0, 3, 32, Preview::W32, "Audio port which the manual sounds on"},
        {EditKind::ManualVolume, Manual, 0, 1, "Volume", "Manual volume",
         "Manual volume (20..200%):", 20, 200, 16, Preview::W16,
         "Relative volume of manuals to each other"},
        {EditKind::AccessibleKeys, Manual, 0, 1, "Accessible keys", "Number of accessible keys",
         "Number of accessible keys (0..85):", 0, 85, 16, Preview::W16C,
         "This is the number of keys visible on the screen and accessible through MIDI "
         "input.\nBe consistent with the number of pipes on all stops!"},
        {EditKind::FirstAccessibleKey, Manual, 0, 1, "First accessible key",
         "First accessible key MIDI note number", "First accessible key (0..127):", 0, 127, 16,
         Preview::W16C,
         "This is the MIDI code of the first accessible (visible) key.\nIt rewraws the  manual, "
         "and simply assigns the first (lowest) pipes to a different MIDI input!\n36 = big C is "
         "the usual start of modern organ manuals."},
        {EditKind::LogicalKeys, Manual, 0, 1, "Logical keys", "Number of logical keys",
         "Number of logical keys (1..192):", 1, 192, 16, Preview::W16C,
         "This is number of pipes on manual accessible through couplers.\nIt can be higher than "
         "the number of visible (MIDI accessible) keys on some organ, if the sub/super couplers "
         "are realised.\nBe consistent with the number of pipes on all stops!"},
        {EditKind::FirstLogicalKey, Manual, 0, 1, "First logical key", "First logical key",
         "First logical key (1..61):", 1, 61, 16, Preview::W16C,
         "This is the internal code of the first logical key, which is accessible through "
         "couplers.\nTipically use default 1."},
        {EditKind::DrawstopImage, Stop, 1, 0, "Image", "Drawstop image", "Image number (1..2):", 1,
         2, 16, Preview::W16C, "There are two variations of each drawstop style."},
        {EditKind::ButtonImage, General, 0, 0, "Image", "Button image", "Image number (1..14):", 1,
         14, 16, Preview::W16C, "There are many variations of buttons."},
        {EditKind::StopVolume, Stop, 1, 0, "Relative volume", "Stop volume",
         "Relative volume (20..200%):", 20, 200, 32, Preview::W32,
         "Relative volume of stop to each other."},
        {EditKind::StopPitch, Stop, 1, 0, "Pitch", "Relative pitch",
         "Relative pitch (-1200..+1200):", -1200, 1200, 32, Preview::W32,
         "Pitch alteration relative to the original pipe pitch.\nThe measure is in cent, where "
         "100 cente is a halfnote."},
        {EditKind::FirstManualKey, Stop, 1, 0, "First manual key",
         "Key index of the first accessible pipe", "Key index (1..128):", 1, 128, 16, Preview::W16,
         "Key index of first accessible pipe on the manual.\nEg. if it is 2, then the deepest "
         "pipe belongs to the second key on the keyboard."},
        {EditKind::FirstPipe, Stop, 1, 0, "First accessible pipe", "First pipe",
         "First pipe index (1..61):", 1, 61, 16, Preview::W16,
         "Index of the first accessible pipe from the pipe array.\nIt can be higher than 1, but "
         "then some loaded pipes are not reachable through this stop."},
        {EditKind::LastPipe, Stop, 1, 0, "Last accessible pipe", "Last accessible pipe",
         "Last pipe index (1..61):", 1, 61, 16, Preview::W16,
         "Index of the last accessible pipe from the pipe array.\nIt can be lower than the total "
         "pipe number, but then some loaded pipes are not reachable through this stop."},
        {EditKind::KeyShift, Coupler, 1, 0, "Key shift", "Coupler key shift",
         "Key shift (-24..+24):", -24, 24, 16, Preview::CPL,
         "Key shift on destination.\nIt can be any value, but tipicals are 0 (strait), +12 "
         "(superoctav) and -12 (suboctav)."},
        {EditKind::Panpot, Windchest, 0, 0, "Panpot", "Panpot position", "Panpot (0..100%):", 0,
         100, 0, Preview::PAN,
         "Panpot position is the product of windchest position and the pipe position within "
         "that.\nSet it in percents: 0% is the full left, 100% the maximum right and 50% the "
         "middle."},
        {EditKind::ClosedVolume, Enclosure, 0, 0, "Closed volume%", "Closed enclosure volume",
         "Closed volume (0..100%):", 0, 100, 16, Preview::W16,
         "Closed enclosure has a lower volume level, than opened.\nGive a percentage to the full "
         "(open) volume."},
        {EditKind::LabelImage, Label, 0, 0, "Image", "Label image", "Image number (0..13):", 0, 13,
         16, Preview::W16C, "There are many variations of labels (0 = no image)."},
        {EditKind::FrameWidth, Label, 0, 0, "Frame width", "Label image", "Width (0..9):", 0, 9, 16,
         Preview::W16C, "Width of label background frame (only if no image drawn)."},
        {EditKind::PaddingWidth, Label, 0, 0, "Padding width", "Label padding", "Width (0..20):", 0,
         20, 16, Preview::W16C,
         "Width of label background padding (emty space between text and frame)."},
    };
    // Guards that the table still covers all 28 prompts.
    ASSERT_EQ(std::size(cases), 28u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        Select(c.type, c.parentIndex, c.index);
        const long rowIndex = RowIndex(c.row);
        ASSERT_GE(rowIndex, 0);
        // The row found must be the edit kind the case names, so a renamed row cannot pass under
        // another prompt.
        ASSERT_EQ(editor->RowData(rowIndex)->editKind, c.kind);
        // The Panpot row has bits 0 and is not checked, because its field is of another kind.
        if (c.bits != 0)
            EXPECT_EQ(FieldBits(Field(c.row)), c.bits);
        // Falls back to -99999 when the field gives no number, so the value after Cancel is still
        // compared.
        const int64_t before = Stored(c.row).value_or(-99999);
        const wxString valueText = Value(c.row);
        // Counts rebuilds from here, so that those during the dialog and after Cancel can be told
        // apart.
        const int rebuilds = panelLink.rebuilds;

        Shown shown;
        int step = 0;
        std::optional<int64_t> whileOpen;
        int rebuildsWhileOpen = 0;
        const bool confirmed = Modify(c.row, [&](wxDialog& d) {
            shown = Read(d);
            // One step away from the opening value, within the range.
            step = shown.value < shown.max ? shown.value + 1 : shown.value - 1;
            SendSpin(&d, NumDlg::ID_Spin, step);
            // Read while the dialog is still open: each spin step writes to the model at once.
            whileOpen = Stored(c.row);
            rebuildsWhileOpen = panelLink.rebuilds - rebuilds;
            SendButton(&d, wxID_CANCEL);
        });
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.prompt, c.prompt);
        EXPECT_EQ(shown.help, c.help);
        EXPECT_EQ(shown.min, c.min);
        EXPECT_EQ(shown.max, c.max);
        const bool rebuildsConsole = c.preview == Preview::W16C;
        EXPECT_EQ(rebuildsWhileOpen, rebuildsConsole ? 1 : 0);
        // The Panpot stores the percentage scaled to 0..127 and rounded. For example, step 51
        // gives (51*127+50)/100 = 6527/100 = 65.
        EXPECT_EQ(whileOpen, c.preview == Preview::PAN ? (step * 127 + 50) / 100 : step);
        // Cancel puts the stored value back, shown once more on the console.
        EXPECT_EQ(Stored(c.row), before);
        EXPECT_EQ(panelLink.rebuilds - rebuilds, rebuildsConsole ? 2 : 0);
        EXPECT_EQ(Value(c.row), valueText);
    }
}

TEST_F(NumericPromptsGui, SpinStepsThenOkKeepTheLastValueWithOneRebuildPerStep)
{
    Select(Organ, 0, 0);
    organ->DispDrawstopRows = 6;
    std::vector<int> rebuildsPerStep;
    // Each of the three steps writes DispDrawstopRows and rebuilds the console once. OK then keeps
    // 9, and the list shows it.
    const bool confirmed = Modify("Drawstop rows", [&](wxDialog& d) {
        for (int rows : {7, 8, 9}) {
            const int before = panelLink.rebuilds;
            SendSpin(&d, NumDlg::ID_Spin, rows);
            rebuildsPerStep.push_back(panelLink.rebuilds - before);
            EXPECT_EQ(organ->DispDrawstopRows, rows);
        }
        SendButton(&d, wxID_OK);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(rebuildsPerStep, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(organ->DispDrawstopRows, 9);
    EXPECT_EQ(Value("Drawstop rows"), "9");
}

// ---- Grid bounds ----

TEST_F(NumericPromptsGui, GridCountsOfferNoLessThanThePlacedControlsUse)
{
    // Every drawstop of the areas on row 50, which counts for neither area;
    // every button on row 1, column 1.
    std::vector<OrgDispControl*> drawstops, buttons;
    // Gathers the drawstops and buttons of manuals 0 to 2 and of the organ, so that reset can move
    // them all out of the way.
    for (int m = 0; m <= 2; ++m) {
        for (auto& s : organ->Manuals[m].stops)
            drawstops.push_back(s.get());
        for (auto& c : organ->Manuals[m].couplers)
            drawstops.push_back(c.get());
        for (auto& d : organ->Manuals[m].divisionals)
            buttons.push_back(d.get());
    }
    drawstops.push_back(organ->Tremulants[0].get());
    drawstops.push_back(organ->BassCoupler.get());
    drawstops.push_back(organ->DiscantCoupler.get());
    buttons.push_back(organ->Generals[0].get());
    buttons.push_back(organ->Pistons[0].get());
    // Adds controls of the kinds the organ lacks. The fix general, sostenuto and general clear are
    // placed in reset by name; the general clear needs HasGeneralClear to count.
    OrgDivisionalCoupler& divisionalCoupler = organ.Add(organ->DivisionalCouplers, "DC");
    drawstops.push_back(&divisionalCoupler);
    OrgGeneral& fixGeneral = organ.Add(organ->FixGenerals, "X.1");
    SostenutoCpl& sostenuto = organ.Set(organ->Sostenuto, "Sost");
    OrgGeneral& clear = organ.Set(organ->GeneralClear, "gen.clear");
    organ->HasGeneralClear = true;
    // Puts every control back before each case, so that only the case's own placement sets the
    // lower bound.
    auto reset = [&] {
        for (OrgDispControl* d : drawstops)
            d->SetPosition(50, 1);
        for (OrgDispControl* b : buttons)
            b->SetPosition(1, 1);
        fixGeneral.SetPosition(1, 1);
        sostenuto.SetPosition(1, 1);
        clear.SetPosition(1, 1);
        organ->DispDrawstopRows = 5;
    };
    struct Case {
        const char* name;
        std::function<void()> place;
        wxString row;
        const char* prompt;
        int min, max;
    };
    // Rows from 100 up form the extra area, counted from 100: row 103 needs 4 extra rows, row 101
    // in column 7 needs 7 extra columns, and button row 102 needs 3. The sostenuto and the fix
    // generals are not counted.
    const Case cases[] = {
        {"drawstop on row 5, organ at 6 rows",
         [&] {
             Principal().SetPosition(5, 3);
             organ->DispDrawstopRows = 6;
         },
         "Drawstop rows", "Drawstop rows (5..20):", 5, 20},
        {"no drawstop in rows 1..20: rows", [] {}, "Drawstop rows", "Drawstop rows (1..20):", 1,
         20},
        {"no drawstop in rows 1..20: columns", [] {}, "Drawstop columns",
         "Drawstop columns (2..40):", 2, 40},
        {"a tremulant in column 12", [&] { organ->Tremulants[0]->SetPosition(7, 12); },
         "Drawstop columns", "Drawstop columns (12..40):", 12, 40},
        {"a divisional coupler on row 9", [&] { divisionalCoupler.SetPosition(9, 1); },
         "Drawstop rows", "Drawstop rows (9..20):", 9, 20},
        {"the sostenuto on row 15 is not looked at", [&] { sostenuto.SetPosition(15, 30); },
         "Drawstop rows", "Drawstop rows (1..20):", 1, 20},
        {"bass coupler on row 103", [&] { organ->BassCoupler->SetPosition(103, 7); },
         "Extra drawstop rows", "Extra drawstop rows (4..8):", 4, 8},
        {"discant coupler on row 101, column 7",
         [&] { organ->DiscantCoupler->SetPosition(101, 7); }, "Extra drawstop columns",
         "Extra drawstop columns (7..40):", 7, 40},
        {"drawstop on row 50: rows", [&] { Principal().SetPosition(50, 30); }, "Drawstop rows",
         "Drawstop rows (1..20):", 1, 20},
        {"drawstop on row 50: extra rows", [&] { Principal().SetPosition(50, 30); },
         "Extra drawstop rows", "Extra drawstop rows (0..8):", 0, 8},
        {"button on row 102, column 9: extra rows", [&] { organ->Pistons[0]->SetPosition(102, 9); },
         "Extra button rows", "Extra button rows (3..8):", 3, 8},
        {"button on row 102, column 9: columns", [&] { organ->Pistons[0]->SetPosition(102, 9); },
         "Button columns", "Button columns (9..32):", 9, 32},
        {"the general-clear in column 11", [&] { clear.SetPosition(2, 11); }, "Button columns",
         "Button columns (11..32):", 11, 32},
        {"a fix general on row 105", [&] { fixGeneral.SetPosition(105, 20); }, "Extra button rows",
         "Extra button rows (0..8):", 0, 8},
    };
    Select(Organ, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.place();
        // Open cancels, so the organ is unchanged between cases apart from what reset and the
        // placement set.
        const Shown shown = Open(c.row);
        EXPECT_EQ(shown.prompt, c.prompt);
        EXPECT_EQ(shown.min, c.min);
        EXPECT_EQ(shown.max, c.max);
    }
}

TEST_F(NumericPromptsGui, WithoutAnOrganNoPromptOpensForAGridCount)
{
    Select(Organ, 0, 0);
    // The organ is kept aside so it can be restored after the rows are tried with theOrgan set to
    // null.
    OrgFile* loaded = theOrgan;
    // The hook counts any dialog that would appear and returns Cancel for it, so nothing waits for
    // a user.
    CancelEveryDialog hook;
    theOrgan = nullptr;
    for (const char* row : {"Drawstop rows", "Drawstop columns", "Extra drawstop rows",
                            "Extra drawstop columns", "Button columns", "Extra button rows"}) {
        ActivateRow(row);
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning()) << row;
    }
    // Restores the organ before the count is checked and the fixture tears down.
    theOrgan = loaded;
    EXPECT_EQ(hook.shown, 0);
}

// ---- Refusals ----

TEST_F(NumericPromptsGui, AStopWithoutPipesIsToldSoForBothPipeRows)
{
    // The scripted prompt records each message instead of showing it.
    ScriptedPrompt& prompt = TestPrompt();
    // With no logical pipes, both pipe rows refuse with a message instead of opening NumDlg.
    Principal().NumberOfLogicalPipes = 0;
    Select(Stop, 1, 0);
    CancelEveryDialog hook;
    for (const char* row : {"First accessible pipe", "Last accessible pipe"}) {
        SCOPED_TRACE(row);
        prompt.asked.clear();
        ActivateRow(row);
        // Exactly one message per activation, and the hook shows that no NumDlg opened.
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.asked[0].message, "No logical pipes for this stop! Please load some "
                                           "pipes before setting this parameter.");
        EXPECT_EQ(prompt.asked[0].caption, "Error found!");
        EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    }
    EXPECT_EQ(hook.shown, 0);
}

TEST_F(NumericPromptsGui, AManualWithoutLogicalKeysHasNoFirstLogicalKeyToChoose)
{
    // With zero logical keys, no dialog opens and no save is armed.
    organ->Manuals[1].logicalKeyCount = 0;
    Select(Manual, 0, 1);
    CancelEveryDialog hook;
    ActivateRow("First logical key");
    EXPECT_EQ(hook.shown, 0);
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
}

// ---- Panpot ----

TEST_F(NumericPromptsGui, ThePanpotIsEditedAsAPercentageOfTheStoredPosition)
{
    // The windchest whose Panpot row is shown once windchest 0 is selected, as the value checks
    // rely on.
    OrgWindchest& chest = *organ->Windchests[1];
    Select(Windchest, 0, 0);
    struct Case {
        int stored;
        int opens;
        int chosen; // -1: cancelled
        int kept;
        const char* shown;
    };
    // Stored 64 opens as 50%. Choosing 100 stores (100*127+50)/100 = 127, and choosing 50 stores
    // 64 again. Stored 2 opens as 2%, but 2% would store (2*127+50)/100 = 3, so only Cancel keeps
    // the 2.
    const Case cases[] = {
        {64, 50, 50, 64, "50%"}, {64, 50, 100, 127, "100%"}, {64, 50, 0, 0, "0%"},
        {2, 2, -1, 2, "2%"}, // a position no percentage names stays as it is
        {64, 50, -1, 64, "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.chosen);
        chest.Panpot = c.stored;
        // Refreshes the list so the row shows the newly stored position before the dialog opens.
        editor->RefreshAllValues();
        int opened = -1;
        const bool confirmed = Modify("Panpot", [&](wxDialog& d) {
            opened = Read(d).value;
            if (c.chosen >= 0) {
                SendSpin(&d, NumDlg::ID_Spin, c.chosen);
                SendButton(&d, wxID_OK);
            } else {
                // A step to 90 would store 114 while the dialog is open; Cancel must put the
                // opening position back.
                SendSpin(&d, NumDlg::ID_Spin, 90);
                SendButton(&d, wxID_CANCEL);
            }
        });
        EXPECT_EQ(confirmed, c.chosen >= 0);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(int(chest.Panpot), c.kept);
        EXPECT_EQ(Value("Panpot"), c.shown);
    }
}

// ---- The sample cache ----

TEST_F(NumericPromptsGui, ChangesTheSampleCacheHoldsAskBeforeItsFileGoes)
{
    ScriptedPrompt& prompt = TestPrompt();
    TempDir folder;
    // The disposition lies in the temp folder, and the cache the test expects is A.pipes beside
    // it.
    organ->DispositionPath = folder.File("A.disp");
    const wxString cache = folder.File("A.pipes");
    // The rows whose change the cache holds; each answers the field's value.
    struct Row {
        const char* name;
        int type, parentIndex, index;
        wxString row;
        std::function<int()> value;
    };
    const Row rows[] = {
        {"amplitude", Organ, 0, 0, "Amplitude level", [&] { return int(organ->AmplitudeLevel); }},
    };
    struct Situation {
        const char* name;
        bool cacheExists;
        bool ok;
        // wxCANCEL declines the question, so the edit is undone and not confirmed. wxOK agrees,
        // and the cache file goes.
        std::optional<OrgCheckedAnswer> answer; // none: no question expected
        bool confirmed;
        bool cacheRemains;
    };
    const Situation situations[] = {
        {"no cache, OK", false, true, std::nullopt, true, false},
        {"cache, OK, declined", true, true, OrgCheckedAnswer{wxCANCEL, false}, false, true},
        {"cache, OK, agreed", true, true, OrgCheckedAnswer{wxOK, false}, true, false},
        {"cache, Cancel", true, false, std::nullopt, false, true},
    };
    for (const Row& r : rows)
        for (const Situation& s : situations) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << s.name);
            // Creates or removes the cache, so each situation starts from the state it names.
            if (s.cacheExists)
                folder.Write("A.pipes", "cache");
            else if (wxFileExists(cache))
                wxRemoveFile(cache);
            Select(r.type, r.parentIndex, r.index);
            const int before = r.value();
            const wxString shown = Value(r.row);
            prompt.asked.clear();
            // Queues the answer to the one question this situation expects.
            if (s.answer)
                prompt.AnswerChecked({*s.answer});
            int stepped = before;
            const bool confirmed = Modify(r.row, [&](wxDialog& d) {
                // Steps one above the opening value, so the kept value shows whether the edit
                // stayed.
                stepped = Read(d).value + 1;
                SendSpin(&d, NumDlg::ID_Spin, stepped);
                SendButton(&d, s.ok ? wxID_OK : wxID_CANCEL);
            });
            // The question comes only when a cache exists and OK is pressed.
            EXPECT_EQ(prompt.asked.size(), s.answer ? 1u : 0u);
            EXPECT_EQ(confirmed, s.confirmed);
            // The stepped value stays only when the edit is confirmed; otherwise the opening value
            // is back.
            EXPECT_EQ(r.value(), s.confirmed ? stepped : before);
            EXPECT_EQ(wxFileExists(cache), s.cacheRemains);
            // An edit that is not confirmed leaves the list text as it was.
            if (!s.confirmed)
                EXPECT_EQ(Value(r.row), shown);
        }
}

} // namespace
