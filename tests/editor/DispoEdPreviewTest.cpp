// What the organist sees while editing: value dialogs that show each step on
// the console at once and put the old value back on Cancel, the Yes/No rows,
// the text prompts, and the warning about two controls on one console cell.
#include "EditorTestSupport.h"

#include "combination/OrgRegSet.h"
#include "console/ExPanelObjects.h"
#include "foundation/OrgIniVocab.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"
#include "support/ScriptedPrompt.h"
#include "support/ValueDialogDouble.h"

#include <wx/msgdlg.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

using namespace DispoItem;
using namespace editor_test;

class EditorPreviewGui : public EditorGui {};

// ---- Live preview ----

TEST_F(EditorPreviewGui, EachReportIsWrittenAndShownAndCancelPutsTheOldValueBack)
{
    using V = ValueDialogDouble::Value;
    // One row of the table: the tree item to select, the row to activate and the value kind, then
    // a scripted dialog run with the values it should leave in the model.
    struct Case {
        const char* name;
        int type, parentIndex, index;
        wxString row;
        int kind;
        std::function<void()> open;    // the value before the dialog
        V opening;                     // what the dialog opens with
        std::vector<V> reports;        // the user's changes
        bool confirm;                  // OK, else Cancel
        bool reportsWhenGone;          // all but the position and crescendo dialogs
        std::function<int64_t()> read; // the value in the model
        std::vector<int64_t> seen;     // after each report, the last when gone
        bool rebuilds;                 // each report rebuilds the console
    };
    OrgFile& o = *organ;
    OrgStop& stop = *o.Manuals[1].stops[0];
    // Packs both screen axes into one number so that a single comparison covers width and height:
    // 600 by 600 gives 600 * 100000 + 600 = 60000600. The two stay apart as long as the height is
    // below 100000.
    auto screen = [&o] { return int64_t(o.DispScreenSizeHoriz) * 100000 + o.DispScreenSizeVert; };
    // Worked cases: drawstop rows reports 4 and 5, each read back at once, and the Cancel puts 3
    // back. The crescendo mask starts at 1; step 5 on gives 1 | 32 = 33 and step 5 off gives 1
    // again. The panpot reports 0, 50 and 100 percent are stored as 0, 64 and 127. For the MIDI
    // input and windchest choices the value read back is one above the reported choice (0 gives 1,
    // 2 gives 3).
    const Case cases[] = {
        {"drawstop rows, cancelled",
         Organ,
         0,
         0,
         "Drawstop rows",
         EditKind::DrawstopRows,
         [&o] { o.DispDrawstopRows = 3; },
         V{3},
         {V{4}, V{5}},
         false,
         true,
         [&o] { return o.DispDrawstopRows; },
         {4, 5, 3},
         true},
        {"MIDI input choice",
         Manual,
         0,
         1,
         "Input number",
         EditKind::MidiInput,
         [&o] { o.Manuals[1].midiInput = 5; },
         V{4},
         {V{0}},
         true,
         true,
         [&o] { return o.Manuals[1].midiInput; },
         {1, 1},
         false},
        {"windchest choice",
         Stop,
         1,
         0,
         "Windchest",
         EditKind::Windchest,
         [&stop] { stop.WindchestGroup = 1; },
         V{0},
         {V{2}},
         true,
         true,
         [&stop] { return stop.WindchestGroup; },
         {3, 3},
         false},
        {"panpot in percent",
         Windchest,
         0,
         0,
         "Panpot",
         EditKind::Panpot,
         [&o] { o.Windchests[1]->Panpot = 2; },
         V{2},
         {V{0}, V{50}, V{100}},
         false,
         true,
         [&o] { return o.Windchests[1]->Panpot; },
         {0, 64, 127, 3},
         false},
        {"crescendo step on and off",
         Stop,
         1,
         0,
         "Crescendo",
         EditKind::CrescendoSteps,
         [&stop] { stop.crescendoMask = 1; },
         V{},
         {V{5, 1}, V{5, 0}},
         true,
         false,
         [&stop] { return int64_t(stop.crescendoMask); },
         {1 | 32, 1},
         false},
        {"screen size presets",
         Organ,
         0,
         0,
         "Screen width",
         EditKind::ScreenSize,
         [&o] { o.DispScreenSizeHoriz = o.DispScreenSizeVert = 600; },
         V{},
         {V{0, 1}},
         true,
         true,
         screen,
         {int64_t(ScreenSizePreset(0, false)) * 100000 + ScreenSizePreset(1, true),
          int64_t(ScreenSizePreset(0, false)) * 100000 + ScreenSizePreset(1, true)},
         true},
    };
    // Each case sets its own starting value and selection. The save timer is stopped first so that
    // its state afterwards reflects only this activation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        Select(c.type, c.parentIndex, c.index);
        editor->autoSaveTimer.Stop();
        std::vector<int64_t> seen;
        std::vector<int> rebuilds;
        bool timerDuringDialog = false;
        // Replaces the modify handler of the case's kind with a scripted dialog. The lambda
        // captures the locals by reference, which stay alive because ActivateRow runs it
        // synchronously below.
        EditorTables().modify[static_cast<size_t>(c.kind)] = [&](DispoEd& ed, DispoRowData&) {
            {
                ValueDialogDouble dialog(c.opening, c.reportsWhenGone);
                for (const V& report : c.reports) {
                    // Rebuilds are counted per report as a difference, so earlier rebuilds from
                    // selecting the item do not count.
                    const int before = panelLink.rebuilds;
                    dialog.Change(report);
                    seen.push_back(c.read());
                    rebuilds.push_back(panelLink.rebuilds - before);
                }
                if (c.confirm)
                    dialog.Confirm();
                // Read while the dialog still exists, to show that the timer is not armed during
                // the preview reports.
                timerDuringDialog = ed.autoSaveTimer.IsRunning();
            }
            if (c.reportsWhenGone)
                seen.push_back(c.read());
            // The handler's result tells the editor whether the row changed; only true arms the
            // save timer, as checked below.
            return c.confirm;
        };
        // Runs the replaced handler through the normal row activation path.
        ActivateRow(c.row);
        EXPECT_EQ(seen, c.seen);
        // A rebuilding kind must rebuild exactly once per report, and any other kind never.
        EXPECT_EQ(rebuilds, std::vector<int>(c.reports.size(), c.rebuilds ? 1 : 0));
        // Only a confirmed change arms the save, after the dialog.
        EXPECT_FALSE(timerDuringDialog);
        EXPECT_EQ(editor->autoSaveTimer.IsRunning(), c.confirm);
        // Once the prompt has returned, reports go nowhere.
        EXPECT_EQ(editor->preview.kind, EditKind::None);
        // A fresh dialog with values different from any case must not reach the model once the
        // editor's prompt has returned.
        const int64_t after = c.read();
        ValueDialogDouble({77, 77, 77, 77, 77}).Change({66, 66, 66, 66, 66});
        EXPECT_EQ(c.read(), after);
    }
}

// The preview callback must ignore kinds that have no live preview, and must reach no model after
// the editor is closed.
TEST_F(EditorPreviewGui, KindsWithoutAPreviewAndAClosedEditorChangeNothing)
{
    organ->DispDrawstopRows = 3;
    for (int kind : {EditKind::None, EditKind::Flag, EditKind::FontHeader}) {
        editor->preview.kind = kind;
        // The field points at a real member, so any write by the callback would show up as a
        // change from 3.
        editor->preview.field = &organ->DispDrawstopRows;
        GetPreviewCallback()(9, 9, 9, 9, 9);
        EXPECT_EQ(organ->DispDrawstopRows, 3) << kind;
    }
    // None of the ignored kinds may trigger a console rebuild either.
    EXPECT_EQ(panelLink.rebuilds, 0);
    // The callback stays for the dialogs' other users but reaches no editor.
    editor->preview.kind = EditKind::DrawstopRows;
    Close();
    ASSERT_TRUE(bool(GetPreviewCallback()));
    GetPreviewCallback()(9, 9, 9, 9, 9);
    EXPECT_EQ(organ->DispDrawstopRows, 3);
}

// For bitmap positions the first callback argument picks the panel object and the last two are the
// position. For click rectangles the first picks the object and the rest are x, y, width and
// height.
TEST_F(EditorPreviewGui, PanelAndLabelReportsWriteOnlyWhatExists)
{
    ExPanel& exPanel = *panel->panel;
    // The first object has two pictures, the second none.
    exPanel.objects[0].SetCount(2);
    ASSERT_EQ(exPanel.objects[0].CurrentBitmapIndex(), 0);
    ASSERT_EQ(exPanel.objects[0].clickRects.size(), 2u);
    int16_t x = 0;
    int16_t y = 0;
    editor->currentObject = panel;
    editor->preview.kind = EditKind::BitmapPosition;
    editor->preview.field = DispoInt16Pair{&x, &y};
    const auto report = GetPreviewCallback();
    // With the third argument -1 the reported object's frame is hidden; with 0 it is shown again.
    report(1, -1, -1, 10, 20);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_TRUE(exPanel.objects[1].hideFrame);
    report(1, -1, 0, 11, 21);
    EXPECT_FALSE(exPanel.objects[1].hideFrame);
    // Indices of no object, no keyboard or no key are passed by.
    for (const auto& at : {std::pair<int, int>{2, -1}, {-3, -1}, {0, 0}, {0, 99}, {-1, 2}})
        report(at.first, at.second, -1, 12, 22);
    EXPECT_FALSE(exPanel.objects[0].hideFrame);
    EXPECT_FALSE(exPanel.objects[1].hideFrame);

    editor->preview.kind = EditKind::ClickRect;
    // Writes object 0's first rectangle: x 1, y 2, width 3, height 4.
    report(0, 1, 2, 3, 4);
    const ExClickRect& rect = exPanel.objects[0].clickRects[0];
    EXPECT_EQ(std::vector<int>({rect.x, rect.y, rect.w, rect.h}), std::vector<int>({1, 2, 3, 4}));
    // An object without rectangles, and an index past the last object, add no rectangle.
    report(1, 5, 6, 7, 8); // the second object keeps no rectangles
    report(9, 5, 6, 7, 8);
    EXPECT_TRUE(exPanel.objects[1].clickRects.empty());

    // A label moves by pixels: x is its column, y its row.
    OrgLabel& label = *organ->Labels[0];
    // Resets the whole preview so that no field from the bitmap case stays behind for the label
    // kind.
    editor->preview = {};
    editor->preview.kind = EditKind::LabelPosition;
    editor->preview.object = &label;
    const int rebuilds = panelLink.rebuilds;
    report(30, 40, 0, 0, 0);
    EXPECT_EQ(label.column, 30);
    EXPECT_EQ(label.row, 40);
    // Moving a label rebuilds the console once per report.
    EXPECT_EQ(panelLink.rebuilds, rebuilds + 1);
    // Without a panel in the rows nothing is written.
    editor->currentObject = nullptr;
    editor->preview.kind = EditKind::BitmapPosition;
    editor->preview.field = DispoInt16Pair{&x, &y};
    report(1, -1, -1, 50, 60);
    // x still holds the 12 written by the loop above, so the report without a current object wrote
    // nothing.
    EXPECT_EQ(x, 12);
}

// A coupler that notes each change of its sounding state with what its
// destination and keys were at that moment.
class RecordingCoupler : public OrgCoupler {
public:
    // One recorded sounding change: the new state plus the destination and key range at the moment
    // of the call.
    struct Call {
        bool on;
        int destination, first, last;
        bool operator==(const Call& o) const
        {
            return on == o.on && destination == o.destination && first == o.first && last == o.last;
        }
    };
    // Records first and then forwards, so each entry holds the fields as they were before the base
    // class acts on them.
    void SetSounding(bool on) override
    {
        calls.push_back({on, destinationManual, firstKey, lastKey});
        OrgCoupler::SetSounding(on);
    }
    std::vector<Call> calls;
};

// Each case expects one silencing call with the old settings, then one call with the new settings
// that sounds only if the coupler was sounding before.
TEST_F(EditorPreviewGui, ACouplerIsSilencedAroundAChangeAndSoundsAgainOnlyIfItDid)
{
    // The coupler is handed to the manual's unique_ptr below, which then owns and deletes it.
    auto* coupler = new RecordingCoupler;
    coupler->name = "II/I";
    coupler->number = 3;
    coupler->manualIndex = 1;
    coupler->destinationManual = 2;
    coupler->firstKey = 0;
    coupler->lastKey = 127;
    organ->Manuals[1].couplers[0].reset(coupler);
    // The sostenuto is created and the tree rebuilt so that both objects have tree items to
    // select.
    organ->Sostenuto = std::make_unique<SostenutoCpl>();
    organ->Sostenuto->name = "Sost";
    editor->BuildTree();
    using Call = RecordingCoupler::Call;
    struct Case {
        const char* name;
        wxString row;
        int kind;
        bool sounding;
        ValueDialogDouble::Value report;
        std::vector<Call> calls;
    };
    // The fixture has a pedal: manual choices count from manual 0.
    const Case cases[] = {
        {"sounding, destination",
         "Destination manual",
         EditKind::DestinationManual,
         true,
         {1},
         {{false, 2, 0, 127}, {true, 1, 0, 127}}},
        {"silent, destination",
         "Destination manual",
         EditKind::DestinationManual,
         false,
         {2},
         {{false, 1, 0, 127}, {false, 2, 0, 127}}},
        {"sounding, keys",
         "First key",
         EditKind::CouplerKeys,
         true,
         {40, 80},
         {{false, 2, 0, 127}, {true, 2, 40, 80}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(Coupler, 1, 0);
        coupler->calls.clear();
        // Sets or clears only the sounding bit, leaving the other state bits as they are.
        if (c.sounding)
            coupler->state |= OrgDrawstop::StateSounding;
        else
            coupler->state &= static_cast<uint8_t>(~OrgDrawstop::StateSounding);
        // Captures the case by reference; it is only used during the ActivateRow call in the same
        // iteration.
        EditorTables().modify[static_cast<size_t>(c.kind)] = [&c](DispoEd&, DispoRowData&) {
            ValueDialogDouble dialog({});
            dialog.Change(c.report);
            dialog.Confirm();
            return true;
        };
        ActivateRow(c.row);
        // The closing report writes the same value again, the same way.
        ASSERT_EQ(coupler->calls.size(), 4u);
        coupler->calls.resize(2);
        EXPECT_EQ(coupler->calls, c.calls);
        EXPECT_EQ((coupler->state & OrgDrawstop::StateSounding) != 0, c.sounding);
    }

    // A key held on the Main while the sounding coupler's destination
    // changes: the old destination lets its key go, the new one holds it.
    auto held = [this](int manual) {
        const OrgManual& m = organ->Manuals[manual];
        return std::count_if(std::begin(m.keyStates), std::end(m.keyStates),
                             [](int16_t state) { return state != 0; });
    };
    Select(Coupler, 1, 0);
    coupler->state &= static_cast<uint8_t>(~OrgDrawstop::StateSounding);
    coupler->destinationManual = 2;
    // Presses key 60 at velocity 100 on manual 1 before the coupler sounds, so only the coupling
    // carries it to manual 2.
    organ->Manuals[1].SetKeyState(60, 100, false, nullptr);
    // Drawn: registered on and sounding.
    coupler->state |= OrgDrawstop::StateOn;
    coupler->SetSounding(true);
    ASSERT_EQ(held(2), 1);
    ASSERT_EQ(held(0), 0);
    // The dialog opens on manual 2 and reports manual 0.
    EditorTables().modify[EditKind::DestinationManual] = [](DispoEd&, DispoRowData&) {
        ValueDialogDouble dialog({2});
        dialog.Change({0});
        dialog.Confirm();
        return true;
    };
    ActivateRow("Destination manual");
    EXPECT_EQ(coupler->destinationManual, 0);
    EXPECT_EQ(held(2), 0);
    EXPECT_EQ(held(0), 1);
    // Releasing the key on the source manual must also free it on the new destination.
    organ->Manuals[1].SetKeyState(60, 0, false, nullptr);
    EXPECT_EQ(held(0), 0);

    // The sostenuto stays silent until it is operated again.
    Select(Sostenuto, 0, 0);
    // Marks the sostenuto as sounding, so the check after the edit shows that a manual change
    // clears the flag.
    organ->Sostenuto->state |= OrgDrawstop::StateSounding;
    EditorTables().modify[EditKind::SostenutoManual] = [](DispoEd&, DispoRowData&) {
        ValueDialogDouble dialog({});
        dialog.Change({2});
        dialog.Confirm();
        return true;
    };
    ActivateRow("Manual");
    EXPECT_EQ(organ->Sostenuto->manualIndex, 2);
    EXPECT_EQ(organ->Sostenuto->state & OrgDrawstop::StateSounding, 0);
}

// ---- The Yes/No rows and the text prompts ----

TEST_F(EditorPreviewGui, TextRowsStoreExactlyWhatWasEnteredAndCancelKeepsTheOld)
{
    // Answers come from the scripted prompt in order; std::nullopt stands for Cancel.
    ScriptedPrompt& prompt = TestPrompt();
    OrgStop& stop = *organ->Manuals[1].stops[0];
    Select(Stop, 1, 0);
    const wxTreeItemId item = editor->tree->GetSelection();

    // A cancelled prompt leaves the name and the save timer as they were, but the prompt is still
    // recorded with its message and its starting text.
    prompt.AnswerTexts({std::nullopt});
    ActivateRow("Name");
    EXPECT_EQ(stop.name, "Principal");
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());
    ASSERT_EQ(prompt.texts.size(), 1u);
    EXPECT_EQ(prompt.texts[0].message,
              "'_' = fix space, '|' = line break in name, '\\' = half-line:");
    EXPECT_EQ(prompt.texts[0].caption, "Disposition editor");
    EXPECT_EQ(prompt.texts[0].text, "Principal");

    // The marker characters are stored as typed. The tree shows the plain form, which differs from
    // the stored text.
    const wxString special = "Prin_ci|pal\\8'";
    prompt.AnswerTexts({special});
    const int rebuilds = panelLink.rebuilds;
    ActivateRow("Name");
    EXPECT_EQ(stop.name, special);
    EXPECT_EQ(editor->tree->GetItemText(item), stop.GetPlainName());
    EXPECT_NE(stop.GetPlainName(), special);
    EXPECT_EQ(panelLink.rebuilds, rebuilds + 1);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    // A text row of the organ takes an empty text too.
    organ->ChurchName = "St. Anne";
    Select(Organ, 0, 0);
    prompt.AnswerTexts({wxString()});
    ActivateRow("Church name");
    EXPECT_EQ(prompt.texts.back().message, "Church name:");
    EXPECT_EQ(organ->ChurchName, "");
}

// An invalid hex answer raises an error box and reopens the prompt with the wrong text in it. The
// value is stored only from a later valid answer.
TEST_F(EditorPreviewGui, UnlockCodesAreCheckedAndTheUserStaysInThePrompt)
{
    ScriptedPrompt& prompt = TestPrompt();
    organ->HasLocker = true;
    organ->Locker = std::make_unique<OrgLocker>();
    organ->Locker->name = "Locker";
    organ->Locker->unlockText = "B0 07 7F";
    editor->BuildTree();
    Select(RegLocker, 0, 0);

    // The first answer is not hex, so the editor asks again; the second answer is valid and is
    // stored.
    prompt.AnswerTexts({wxString("ZZ"), wxString("B0 07 70")});
    ActivateRow("Unlock MIDI codes");
    ASSERT_EQ(prompt.texts.size(), 2u);
    EXPECT_EQ(prompt.texts[0].caption, "Unlocking MIDI commands");
    EXPECT_EQ(prompt.texts[0].message, "Hexa MIDI commands to send out, asking input device to "
                                       "resend current switch states.");
    EXPECT_EQ(prompt.texts[0].text, "B0 07 7F");
    EXPECT_EQ(prompt.texts[1].text, "ZZ");
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_TRUE(prompt.asked[0].message.StartsWith("Not a valid hexa number"))
        << prompt.asked[0].message.utf8_str();
    EXPECT_EQ(prompt.asked[0].caption, "Error found!");
    EXPECT_EQ(organ->Locker->unlockText, "B0 07 70");

    // An invalid answer followed by Cancel keeps the last stored codes and does not arm the save
    // timer.
    prompt.AnswerTexts({wxString("ZZ"), std::nullopt});
    editor->autoSaveTimer.Stop();
    ActivateRow("Unlock MIDI codes");
    EXPECT_EQ(organ->Locker->unlockText, "B0 07 70");
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // An empty answer is accepted and clears the codes.
    prompt.AnswerTexts({wxString()});
    ActivateRow("Unlock MIDI codes");
    EXPECT_EQ(organ->Locker->unlockText, "");
}

// ---- Occupied cells ----

TEST_F(EditorPreviewGui, ControlsOnAnOccupiedCellAreNamedAndConfirmed)
{
    OrgFile& o = *organ;
    OrgStop& principal = *o.Manuals[1].stops[0];
    OrgStop& gedackt = *o.Manuals[2].stops[0];
    OrgTremulant& tremolo = *o.Tremulants[0];
    OrgDivisional& divisional = *o.Manuals[1].divisionals[0];
    OrgGeneral& general = *o.Generals[0];
    OrgPiston& piston = *o.Pistons[0];
    // Everything apart, then the case's controls on cell (4, 4).
    std::vector<OrgDispControl*> all;
    for (int m = 0; m <= 2; ++m) {
        for (auto& s : o.Manuals[m].stops)
            all.push_back(s.get());
        for (auto& c : o.Manuals[m].couplers)
            all.push_back(c.get());
    }
    // The organ-wide controls, the bass and discant couplers, and the combination buttons join the
    // stops and couplers of manuals 0 to 2.
    all.insert(all.end(), {&tremolo, o.BassCoupler.get(), o.DiscantCoupler.get(), &divisional,
                           &general, &piston});
    const wxString warning = "Warning! Same position as this:\n";
    // The check returns true for a conflict that stands: answered No, or reported quietly with no
    // box. It returns false when the user answers Yes or when no visible control shares the cell.
    struct Case {
        const char* name;
        std::vector<OrgDispControl*> onCell;
        std::vector<OrgDispControl*> hidden;
        std::function<bool(bool)> check;
        bool quiet;
        int answer;
        bool result;
        wxString named; // empty: no box
    };
    // Wraps a control in a call to the static conflict check, so that the table can name which
    // control is checked.
    auto drawstop = [](OrgDrawstop& d) {
        return [&d](bool quiet) { return DispoEd::CheckDrawstopPositionConflict(d, quiet); };
    };
    auto button = [](OrgPushbutton& b) {
        return [&b](bool quiet) { return DispoEd::CheckPushbuttonPositionConflict(b, quiet); };
    };
    // When several controls share the cell, the box names a single one: with two stops and the
    // tremulant, only the tremulant appears. Other divisions' controls are named with their manual
    // first, for example Swell->Gedackt.
    const Case cases[] = {
        {"two divisions, No",
         {&principal, &gedackt},
         {},
         drawstop(principal),
         false,
         wxNO,
         true,
         "Swell->Gedackt"},
        {"two divisions, Yes",
         {&principal, &gedackt},
         {},
         drawstop(gedackt),
         false,
         wxYES,
         false,
         "Main->Principal"},
        {"tremulant named last",
         {&principal, &gedackt, &tremolo},
         {},
         drawstop(principal),
         false,
         wxNO,
         true,
         "Tremolo"},
        {"bass coupler after them",
         {&tremolo, o.BassCoupler.get()},
         {},
         drawstop(tremolo),
         false,
         wxNO,
         true,
         "Bass"},
        {"hidden one is no conflict",
         {&principal, &gedackt},
         {&gedackt},
         drawstop(principal),
         false,
         wxNO,
         false,
         ""},
        {"hidden one conflicts with none",
         {&principal, &gedackt},
         {&principal},
         drawstop(principal),
         false,
         wxNO,
         false,
         ""},
        {"quiet", {&principal, &gedackt}, {}, drawstop(principal), true, wxNO, true, ""},
        {"alone", {&principal}, {}, drawstop(principal), false, wxNO, false, ""},
        {"general on a divisional",
         {&divisional, &general},
         {},
         button(general),
         false,
         wxNO,
         true,
         "Main->D1"},
        {"divisional on a general",
         {&divisional, &general},
         {},
         button(divisional),
         false,
         wxYES,
         false,
         "G1"},
        {"pistons are not examined",
         {&piston, &general},
         {},
         button(general),
         false,
         wxNO,
         false,
         ""},
    };
    // Every control is put on row 1 at its own column from 11 upward and made visible, so that
    // only the case's controls meet on cell (4, 4).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int column = 10;
        for (OrgDispControl* control : all) {
            control->displayed = true;
            control->row = 1;
            control->column = static_cast<int16_t>(++column);
        }
        for (OrgDispControl* control : c.onCell) {
            control->row = 4;
            control->column = 4;
        }
        for (OrgDispControl* control : c.hidden)
            control->displayed = false;
        // Clears the questions of the previous case and scripts the one answer this case may use.
        TestPrompt().asked.clear();
        TestPrompt().Answer({c.answer});
        EXPECT_EQ(c.check(c.quiet), c.result);
        if (c.named.empty()) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            // An answer the check never asked for is dropped, so it cannot carry over to the next
            // case.
            TestPrompt().script.clear();
            continue;
        }
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        const AskedQuestion& q = TestPrompt().asked[0];
        EXPECT_EQ(q.message, warning + c.named + "\nContinue?");
        EXPECT_EQ(q.caption, "Conflicting positions");
        // The box must offer Yes and No, with No as the default button.
        EXPECT_EQ(q.style & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    }
    // The controls ask through the editor while it is open, and not after.
    EXPECT_TRUE(bool(ControlHooks().checkDrawstopPosition));
    Close();
    EXPECT_FALSE(bool(ControlHooks().checkDrawstopPosition));
    EXPECT_FALSE(principal.CheckPositionConflict(true));
}

} // namespace
