/*
 * Installs one modify handler for each entry of a table of numeric prompts, keyed by edit kind. A
 * handler takes the selected item and reads the row's stored number; with no item or no number it
 * does nothing and returns false. It then takes the entry's fixed range or one worked out from the
 * loaded organ: the grid cells the placed controls already use, a stop's logical pipes, or a
 * manual's logical keys. It fills that range into the prompt's "%d" places and runs NumDlg, which
 * previews each change. A few kinds need extra steps: the pan is shown as a percentage, a new
 * amplitude needs the pipes file deletion confirmed, and the key shift points the preview at its
 * coupler.
 */
#include "editor_dialogs/NumericPrompts.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/NumDlg.h"
#include "files/OrgFile.h"
#include "foundation/ShowErrorBox.h"
#include "model/OrgCoupler.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/intl.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// An inclusive range, handed unchanged to NumDlg's spin as its minimum and maximum.
struct Range {
    int min = 0;
    int max = 0;
};

// The largest rows and columns the controls standing on the console use.
struct GridUse {
    // Every field starts at 0, so an organ with no placed controls of a kind reports no use for
    // it.
    int normalRow = 0;    // drawstops on rows 1..20
    int normalColumn = 0; // drawstops on rows up to 20
    int anyRow = 0;       // any drawstop
    int extraColumn = 0;  // drawstops in the extra area (rows from 100)
    int buttonRow = 0;    // any push button
    int buttonColumn = 0; // any push button
};

// The drawstops that stand in the drawstop areas: the locker, the sostenuto,
// the crescendo inhibitor and the collectives live elsewhere on the console.
template <typename Visit> void ForEachGridDrawstop(OrgFile& organ, const Visit& visit)
{
    // Manual indices are clamped to 0..6 whatever the organ says; if FirstManual is above
    // LastManual, no manual is visited.
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (int m = first; m <= last; ++m) {
        for (const auto& stop : organ.Manuals[m].stops)
            visit(*stop);
        for (const auto& coupler : organ.Manuals[m].couplers)
            visit(*coupler);
    }
    // Tremulants and divisional couplers have no manual of their own; the bass and discant
    // couplers are visited only when they exist.
    for (const auto& tremulant : organ.Tremulants)
        visit(*tremulant);
    for (const auto& coupler : organ.DivisionalCouplers)
        visit(*coupler);
    if (organ.BassCoupler)
        visit(*organ.BassCoupler);
    if (organ.DiscantCoupler)
        visit(*organ.DiscantCoupler);
}

// The push buttons of the button areas; fix generals are not placed there.
template <typename Visit> void ForEachGridButton(OrgFile& organ, const Visit& visit)
{
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (int m = first; m <= last; ++m)
        for (const auto& divisional : organ.Manuals[m].divisionals)
            visit(*divisional);
    for (const auto& general : organ.Generals)
        visit(*general);
    for (const auto& piston : organ.Pistons)
        visit(*piston);
    // The general clear and main pistons count only when the flag is set and the object is there.
    if (organ.HasGeneralClear && organ.GeneralClear)
        visit(*organ.GeneralClear);
    if (organ.HasGeneralMain && organ.GeneralMain)
        visit(*organ.GeneralMain);
}

GridUse MeasureGrid(OrgFile& organ)
{
    GridUse use;
    // A drawstop at row 3, column 5 gives normalRow 3, normalColumn 5 and anyRow 3. One at row
    // 102, column 4 gives anyRow 102 and extraColumn 4. Rows of 0 or below still count toward
    // normalColumn but not normalRow, and rows 21..99 count only toward anyRow.
    ForEachGridDrawstop(organ, [&use](const OrgDispControl& d) {
        const int row = d.row;
        const int column = d.column;
        use.anyRow = std::max(use.anyRow, row);
        if (row <= 20) {
            use.normalColumn = std::max(use.normalColumn, column);
            if (row >= 1)
                use.normalRow = std::max(use.normalRow, row);
        }
        if (row > 99)
            use.extraColumn = std::max(use.extraColumn, column);
    });
    ForEachGridButton(organ, [&use](const OrgDispControl& b) {
        // Button rows and columns are taken over every button, with no split by area.
        use.buttonRow = std::max<int>(use.buttonRow, b.row);
        use.buttonColumn = std::max<int>(use.buttonColumn, b.column);
    });
    return use;
}

// Extra row k of an area is console row 99 + k.
int ExtraRowsUsed(int largestRow)
{
    // Row 102 gives 102 - 99 = 3 extra rows in use. Any row of 99 or less is lifted to 99 and
    // gives 0.
    return std::max(largestRow, 99) - 99;
}

// Which numbers fill the "%d" places of a prompt text.
enum class Fill { None, Min, MinMax, Max };

// The range a prompt offers for the selected row and item; none refuses the
// edit (the user has been told where there is something to tell).
using Bounds = std::function<std::optional<Range>(const DispoItemData&, Range fixed)>;

// `kind` is the slot this entry fills in tables.modify. The three texts are untranslated catalog
// keys, translated only when the dialog is built. A null `bounds` keeps `range` exactly as
// written.
struct NumericPrompt {
    int kind;
    const char* title;
    const char* prompt;
    const char* help;
    Range range; // the fixed range; a computed bound replaces its part
    Fill fill;
    Bounds bounds;
};

// A console grid count: the minimum is what the placed controls use.
Bounds GridMinimum(int (*minimum)(const GridUse&))
{
    // The organ is measured each time the dialog opens, so the minimum follows the current
    // placement while the maximum stays fixed. With no organ loaded the edit is refused. Example:
    // a widest normal column of 7 makes the Drawstop columns range 7..40.
    return [minimum](const DispoItemData&, Range fixed) -> std::optional<Range> {
        OrgFile* organ = theOrgan;
        if (organ == nullptr)
            return std::nullopt;
        return Range{minimum(MeasureGrid(*organ)), fixed.max};
    };
}

// The first and last pipe of a stop lie among the stop's loaded pipes.
std::optional<Range> PipeBounds(const DispoItemData& item, Range fixed)
{
    // Only stops have pipes; any other selected object refuses the edit without a message.
    auto* stop = dynamic_cast<OrgStop*>(item.object);
    if (stop == nullptr)
        return std::nullopt;
    // A stop with no logical pipes shows an error and refuses the edit.
    if (stop->NumberOfLogicalPipes <= 0) {
        ShowErrorBox(_("No logical pipes for this stop! Please load some pipes before setting "
                       "this parameter."));
        return std::nullopt;
    }
    // The maximum is the stop's pipe count: 56 logical pipes give 1..56 and the prompt "First pipe
    // index (1..56):".
    return Range{fixed.min, stop->NumberOfLogicalPipes};
}

// The first logical key is one of the manual's logical keys; a manual
// without any has no first one to choose.
std::optional<Range> FirstLogicalKeyBounds(const DispoItemData& item, Range fixed)
{
    OrgFile* organ = theOrgan;
    // `item.index` is the manual number here. It must lie among the organ's manuals and within
    // 0..6, the same span the grid walks use.
    if (organ == nullptr || item.index < organ->FirstManual || item.index > organ->LastManual ||
        item.index < 0 || item.index > 6)
        return std::nullopt;
    const int keys = organ->Manuals[item.index].logicalKeyCount;
    // A manual with fewer keys than the fixed minimum of 1 (that is, none) refuses without a
    // message. 61 logical keys give 1..61.
    if (keys < fixed.min)
        return std::nullopt;
    return Range{fixed.min, keys};
}

// The 28 prompts. Titles, prompt lines and help texts are catalog keys and
// stay exactly as they are.
const NumericPrompt prompts[] = {
    {EditKind::TextSpacing,
     wxTRANSLATE("Text vertical spacing"),
     wxTRANSLATE("Spacing value: "),
     wxTRANSLATE("Vertical spacing value decreases text height by the given pixels"),
     {0, 10},
     Fill::None,
     nullptr},
    {EditKind::Amplitude,
     wxTRANSLATE("Amplitude value"),
     wxTRANSLATE("Amplitude level (0..1000):"),
     wxTRANSLATE("The amplitude level is a percentage multiplier of the amplitude of the whole "
                 "disposition, the stops and the pipes (100=original level).\nIt is used only "
                 "when loading WAV files, so please reload the disposition to hear changes."),
     {0, 1000},
     Fill::None,
     nullptr},
    {EditKind::OrganVolume,
     wxTRANSLATE("Disposition volume"),
     wxTRANSLATE("Relative volume (1..500):"),
     wxTRANSLATE("This is the same as the volume setting on the toolbar:\nrelative percentage to "
                 "other dispositions.\nIt is used to balance the volume differences of "
                 "dispositions."),
     {1, 500},
     Fill::None,
     nullptr},
    {EditKind::DrawstopRows,
     wxTRANSLATE("Drawstop rows count"),
     wxTRANSLATE("Drawstop rows (%d..20):"),
     wxTRANSLATE("Number of rows in normal drawstop area (left and right panels)"),
     {1, 20},
     Fill::Min,
     GridMinimum([](const GridUse& u) { return std::max(u.normalRow, 1); })},
    {EditKind::DrawstopColumns,
     wxTRANSLATE("Drawstop columns count"),
     wxTRANSLATE("Drawstop columns (%d..%d):"),
     wxTRANSLATE("Number of columns in normal drawstop area (left and right panels)"),
     {2, 40},
     Fill::MinMax,
     GridMinimum([](const GridUse& u) { return std::max(u.normalColumn, 2); })},
    {EditKind::ExtraDrawstopRows,
     wxTRANSLATE("Extra drawstop rows count"),
     wxTRANSLATE("Extra drawstop rows (%d..8):"),
     wxTRANSLATE("Number of rows in extra drawstop area (middle panel)"),
     {0, 8},
     Fill::Min,
     GridMinimum([](const GridUse& u) { return ExtraRowsUsed(u.anyRow); })},
    {EditKind::ExtraDrawstopColumns,
     wxTRANSLATE("Extra drawstop columns count"),
     wxTRANSLATE("Extra drawstop columns (%d..40):"),
     wxTRANSLATE("Number of columns in extra drawstop area (middle panel)"),
     {0, 40},
     Fill::Min,
     GridMinimum([](const GridUse& u) { return std::max(u.extraColumn, 0); })},
    {EditKind::ButtonColumns,
     wxTRANSLATE("Button columns count"),
     wxTRANSLATE("Button columns (%d..32):"),
     wxTRANSLATE("Number of columns in button area (middle panel)"),
     {1, 32},
     Fill::Min,
     GridMinimum([](const GridUse& u) { return std::max(u.buttonColumn, 1); })},
    {EditKind::ExtraButtonRows,
     wxTRANSLATE("Extra button rows count"),
     wxTRANSLATE("Extra button rows (%d..8):"),
     wxTRANSLATE("Number of rows in extra button area (middle panel)"),
     {0, 8},
     Fill::Min,
     GridMinimum([](const GridUse& u) { return ExtraRowsUsed(u.buttonRow); })},
    {EditKind::OutputPort,
     wxTRANSLATE("Output port setting"),
     wxTRANSLATE("Output port (0..%d):"),
     wxTRANSLATE("Audio port which the manual sounds on"),
     {0, 3},
     Fill::Max,
     nullptr},
    {EditKind::ManualVolume,
     wxTRANSLATE("Manual volume"),
     wxTRANSLATE("Manual volume (20..200%):"),
     wxTRANSLATE("Relative volume of manuals to each other"),
     {20, 200},
     Fill::None,
     nullptr},
    {EditKind::AccessibleKeys,
     wxTRANSLATE("Number of accessible keys"),
     wxTRANSLATE("Number of accessible keys (0..85):"),
     wxTRANSLATE("This is the number of keys visible on the screen and accessible through MIDI "
                 "input.\nBe consistent with the number of pipes on all stops!"),
     {0, 85},
     Fill::None,
     nullptr},
    {EditKind::FirstAccessibleKey,
     wxTRANSLATE("First accessible key MIDI note number"),
     wxTRANSLATE("First accessible key (0..127):"),
     wxTRANSLATE("This is the MIDI code of the first accessible (visible) key.\nIt rewraws the  "
                 "manual, and simply assigns the first (lowest) pipes to a different MIDI "
                 "input!\n36 = big C is the usual start of modern organ manuals."),
     {0, 127},
     Fill::None,
     nullptr},
    // The definition reader takes 1..192 logical keys; 0 would save an organ
    // that no longer loads.
    {EditKind::LogicalKeys,
     wxTRANSLATE("Number of logical keys"),
     wxTRANSLATE("Number of logical keys (1..192):"),
     wxTRANSLATE("This is number of pipes on manual accessible through couplers.\nIt can be "
                 "higher than the number of visible (MIDI accessible) keys on some organ, if the "
                 "sub/super couplers are realised.\nBe consistent with the number of pipes on all "
                 "stops!"),
     {1, 192},
     Fill::None,
     nullptr},
    {EditKind::FirstLogicalKey,
     wxTRANSLATE("First logical key"),
     wxTRANSLATE("First logical key (1..%d):"),
     wxTRANSLATE("This is the internal code of the first logical key, which is accessible through "
                 "couplers.\nTipically use default 1."),
     {1, 1},
     Fill::Max,
     FirstLogicalKeyBounds},
    {EditKind::DrawstopImage,
     wxTRANSLATE("Drawstop image"),
     wxTRANSLATE("Image number (1..2):"),
     wxTRANSLATE("There are two variations of each drawstop style."),
     {1, 2},
     Fill::None,
     nullptr},
    {EditKind::ButtonImage,
     wxTRANSLATE("Button image"),
     wxTRANSLATE("Image number (1..%d):"),
     wxTRANSLATE("There are many variations of buttons."),
     {1, 14},
     Fill::Max,
     nullptr},
    {EditKind::StopVolume,
     wxTRANSLATE("Stop volume"),
     wxTRANSLATE("Relative volume (20..200%):"),
     wxTRANSLATE("Relative volume of stop to each other."),
     {20, 200},
     Fill::None,
     nullptr},
    {EditKind::StopPitch,
     wxTRANSLATE("Relative pitch"),
     wxTRANSLATE("Relative pitch (-1200..+1200):"),
     wxTRANSLATE("Pitch alteration relative to the original pipe pitch.\nThe measure is in cent, "
                 "where 100 cente is a halfnote."),
     {-1200, 1200},
     Fill::None,
     nullptr},
    {EditKind::FirstManualKey,
     wxTRANSLATE("Key index of the first accessible pipe"),
     wxTRANSLATE("Key index (1..128):"),
     wxTRANSLATE("Key index of first accessible pipe on the manual.\nEg. if it is 2, then the "
                 "deepest pipe belongs to the second key on the keyboard."),
     {1, 128},
     Fill::None,
     nullptr},
    {EditKind::FirstPipe,
     wxTRANSLATE("First pipe"),
     wxTRANSLATE("First pipe index (1..%d):"),
     wxTRANSLATE("Index of the first accessible pipe from the pipe array.\nIt can be higher than "
                 "1, but then some loaded pipes are not reachable through this stop."),
     {1, 1},
     Fill::Max,
     PipeBounds},
    {EditKind::LastPipe,
     wxTRANSLATE("Last accessible pipe"),
     wxTRANSLATE("Last pipe index (1..%d):"),
     wxTRANSLATE("Index of the last accessible pipe from the pipe array.\nIt can be lower than "
                 "the total pipe number, but then some loaded pipes are not reachable through "
                 "this stop."),
     {1, 1},
     Fill::Max,
     PipeBounds},
    {EditKind::KeyShift,
     wxTRANSLATE("Coupler key shift"),
     wxTRANSLATE("Key shift (-24..+24):"),
     wxTRANSLATE("Key shift on destination.\nIt can be any value, but tipicals are 0 (strait), "
                 "+12 (superoctav) and -12 (suboctav)."),
     {-24, 24},
     Fill::None,
     nullptr},
    {EditKind::Panpot,
     wxTRANSLATE("Panpot position"),
     wxTRANSLATE("Panpot (0..100%):"),
     wxTRANSLATE("Panpot position is the product of windchest position and the pipe position "
                 "within that.\nSet it in percents: 0% is the full left, 100% the maximum right "
                 "and 50% the middle."),
     {0, 100},
     Fill::None,
     nullptr},
    {EditKind::ClosedVolume,
     wxTRANSLATE("Closed enclosure volume"),
     wxTRANSLATE("Closed volume (0..100%):"),
     wxTRANSLATE("Closed enclosure has a lower volume level, than opened.\nGive a percentage to "
                 "the full (open) volume."),
     {0, 100},
     Fill::None,
     nullptr},
    {EditKind::LabelImage,
     wxTRANSLATE("Label image"),
     wxTRANSLATE("Image number (0..%d):"),
     wxTRANSLATE("There are many variations of labels (0 = no image)."),
     {0, 13},
     Fill::Max,
     nullptr},
    // The frame width's title is the image prompt's, as the builders know it.
    {EditKind::FrameWidth,
     wxTRANSLATE("Label image"),
     wxTRANSLATE("Width (0..9):"),
     wxTRANSLATE("Width of label background frame (only if no image drawn)."),
     {0, 9},
     Fill::None,
     nullptr},
    {EditKind::PaddingWidth,
     wxTRANSLATE("Label padding"),
     wxTRANSLATE("Width (0..20):"),
     wxTRANSLATE("Width of label background padding (emty space between text and frame)."),
     {0, 20},
     Fill::None,
     nullptr},
};

// The windchest keeps its pan as 0 (left) .. 127 (right); the builder edits
// a percentage.
int PanToPercent(int pan)
{
    // The + 63, about half of 127, rounds to the nearest percent: pan 0 gives 0, 64 gives 6463 /
    // 127 = 50, and 127 gives 12763 / 127 = 100.
    return (pan * 100 + 63) / 127;
}

wxString PromptText(const NumericPrompt& p, Range range)
{
    // The text is translated before the numbers are filled in, so each translation must keep its
    // own "%d" places in the same order.
    const wxString format = wxGetTranslation(p.prompt);
    switch (p.fill) {
    case Fill::Min:
        return wxString::Format(format, range.min);
    case Fill::MinMax:
        // Fill::MinMax is the only case with two numbers, minimum before maximum, matching the
        // order of the "%d" places in the text.
        return wxString::Format(format, range.min, range.max);
    case Fill::Max:
        return wxString::Format(format, range.max);
    case Fill::None:
        break;
    }
    // Fill::None texts never go through Format, so a literal "%", as in "Panpot (0..100%):", is
    // shown as written.
    return format;
}

bool RunNumericPrompt(const NumericPrompt& p, DispoEd& editor, DispoRowData& row,
                      const DispoItemData& item)
{
    // A row whose field holds no number gets no dialog, and the handler reports no change.
    const std::optional<int64_t> stored = ReadFieldNumber(row.field);
    if (!stored)
        return false;
    Range range = p.range;
    if (p.bounds) {
        // Computed bounds replace the whole range. Returning none refuses the edit before any
        // dialog opens.
        const std::optional<Range> computed = p.bounds(item, p.range);
        if (!computed)
            return false;
        range = *computed;
    }
    // Every kind except Panpot shows the stored number as it is. Panpot shows it converted to a
    // percentage, so a stored 64 opens at 50.
    const int opening = p.kind == EditKind::Panpot ? PanToPercent(static_cast<int>(*stored))
                                                   : static_cast<int>(*stored);
    // The key shift's previews silence and restore this coupler around
    // each change, so held keys follow it.
    if (p.kind == EditKind::KeyShift)
        editor.preview.object = item.object;
    bool confirmed = false;
    {
        // The dialog lives only in this block. Its destructor, which sends the last preview
        // report, therefore runs before the Panpot write-back below.
        NumDlg dialog(&editor, wxGetTranslation(p.help), PromptText(p, range),
                      wxGetTranslation(p.title), opening, range.min, range.max);
        confirmed = dialog.ShowModal() == wxID_OK;
        // The loaded samples hold the amplitude, and so may the cache; a
        // declined deletion keeps the old amplitude, which the dialog's last
        // report puts back.
        if (confirmed && p.kind == EditKind::Amplitude && !ConfirmPipesFileDeletion(&editor)) {
            // Resetting `value` makes the destructor's report send the opening amplitude, as if
            // the dialog had been cancelled.
            dialog.value = opening;
            confirmed = false;
        }
    }
    // A percentage does not name every stored pan: a cancelled edit keeps
    // the stored value exactly.
    if (!confirmed && p.kind == EditKind::Panpot)
        WriteFieldNumber(row.field, *stored);
    // true only for an OK that the amplitude check did not undo.
    return confirmed;
}

} // namespace

void InstallNumericPrompts(DispoEdTables& tables)
{
    for (const NumericPrompt& p : prompts)
        tables.modify[static_cast<size_t>(p.kind)] = [&p](DispoEd& editor, DispoRowData& row) {
            // With no item selected the handler returns false without opening a dialog.
            const DispoItemData* item = editor.SelectedItemData();
            return item != nullptr && RunNumericPrompt(p, editor, row, *item);
        };
}
