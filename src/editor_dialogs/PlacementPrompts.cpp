/*
 * Registers one handler per edit kind in `DispoEdTables::modify`. Each handler opens a dialog for
 * the editor's selected tree item and returns true when the change was accepted. The position,
 * coupler-key and label prompts point `editor.preview` at the edited object so the dialog's
 * reports land on it. A cancel is undone by the handler itself (position and crescendo mask) or by
 * the dialog's final report (coupler keys). `PistonSources` converts between a piston's stored
 * target and the flat lists shown by `PistonSourceDlg`.
 */
#include "editor_dialogs/PlacementPrompts.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor_dialogs/CrescendoDlg.h"
#include "editor_dialogs/LabelDlgs.h"
#include "editor_dialogs/PlacementDlgs.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "settings/TremSettingsDlg.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace {

// One bit of the `uint32_t` mask per step.
constexpr int CrescendoSteps = 32;

// The object of the selected tree item as a `Control`; null when the item has
// none of that class.
template <typename Control> Control* Selected(DispoEd& editor)
{
    const DispoItemData* item = editor.SelectedItemData();
    return item != nullptr ? dynamic_cast<Control*>(item->object) : nullptr;
}

// The divisions' range, first to last manual index.
std::pair<int, int> Divisions(const OrgFile& organ)
{
    // Clamps to manuals 0..6. When first exceeds last, loops over the range do nothing.
    return {std::max<int>(organ.FirstManual, 0), std::min<int>(organ.LastManual, 6)};
}

bool PromptPosition(DispoEd& editor, bool drawstop)
{
    auto* control = Selected<OrgDispControl>(editor);
    OrgFile* organ = theOrgan;
    if (control == nullptr || organ == nullptr)
        return false;
    // Kept so that a cancel can put the control back.
    const int openRow = control->row;
    const int openColumn = control->column;
    // Each choice goes straight into the stored row and column and rebuilds
    // the console.
    editor.preview.field = &control->row;
    editor.preview.column = &control->column;
    // Push buttons always have 16 normal rows.
    const int lastRow = drawstop ? organ->DispDrawstopRows : 16;
    // For drawstops with two extra rows, this lists rows 100 and 101.
    const int lastExtraRow =
        99 + (drawstop ? organ->DispExtraDrawstopRows : organ->DispExtraButtonRows);
    const int columns = drawstop ? organ->DispDrawstopCols : organ->DispButtonCols;
    // Push buttons use the same column count in both runs.
    const int extraColumns = drawstop ? organ->DispExtraDrawstopCols : organ->DispButtonCols;
    BtnPosDlg dialog(&editor, control->GetPlainName(), drawstop, openRow, openColumn, lastRow,
                     lastExtraRow, columns, extraColumns);
    // A declined conflict shows the same dialog, on the chosen cell, again.
    do {
        if (dialog.ShowModal() != wxID_OK) {
            // `SetPosition` also undoes every preview made while the dialog was open.
            control->SetPosition(openRow, openColumn);
            editor.RebuildConsoleView();
            return false;
        }
    } while (control->CheckPositionConflict(false));
    // Also files the cell for the current layout.
    control->SetPosition(control->row, control->column);
    editor.RebuildConsoleView();
    return true;
}

bool PromptCrescendoSteps(DispoEd& editor, DispoRowData& row)
{
    auto* drawstop = Selected<OrgDrawstop>(editor);
    // `row.field` is a variant, and only its `uint32_t*` alternative is handled.
    uint32_t* const* field = std::get_if<uint32_t*>(&row.field);
    if (drawstop == nullptr || field == nullptr || *field == nullptr)
        return false;
    uint32_t& mask = **field;
    const uint32_t opening = mask;
    CrescendoDlg dialog(&editor, drawstop->GetPlainName() + _(" crescendo setup"), CrescendoSteps);
    for (int i = 0; i < CrescendoSteps; ++i)
        dialog.SetStepCheck(i, (opening >> i & 1u) != 0);
    if (dialog.ShowModal() == wxID_OK)
        return true;
    // Cancel resets the mask to its opening value, undoing any change made while the dialog was
    // open.
    mask = opening;
    return false;
}

bool PromptCouplerKeys(DispoEd& editor)
{
    auto* coupler = Selected<OrgCoupler>(editor);
    if (coupler == nullptr)
        return false;
    // `CplKeysDlg`'s reports go to this coupler. Its destructor's final report undoes a cancelled
    // edit.
    editor.preview.object = coupler;
    CplKeysDlg dialog(&editor, coupler->GetPlainName(), coupler->firstKey, coupler->lastKey);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptTremulantSettings(DispoEd& editor)
{
    auto* tremulant = Selected<OrgTremulant>(editor);
    if (tremulant == nullptr)
        return false;
    TremSettingsDlg dialog(&editor, tremulant);
    return dialog.ShowModal() == wxID_OK;
}

// Where a piston's source stands in the dialog's lists, and back.
class PistonSources {
public:
    explicit PistonSources(OrgFile& organ) : organ_(organ)
    {
        // Stops and couplers are listed as "division-->name" per division, in division order.
        // Collectives list every adding one before every subtracting one.
        const auto [first, last] = Divisions(organ);
        for (int m = first; m <= last; ++m) {
            const OrgManual& division = organ.Manuals[m];
            for (const auto& stop : division.stops)
                lists_[0].Add(division.GetPlainName() + "-->" + stop->GetPlainName());
            for (const auto& coupler : division.couplers)
                lists_[1].Add(division.GetPlainName() + "-->" + coupler->GetPlainName());
        }
        for (const auto& tremulant : organ.Tremulants)
            lists_[2].Add(tremulant->GetPlainName());
        for (const auto& collective : organ.CollAdd)
            lists_[3].Add(collective->GetPlainName());
        for (const auto& collective : organ.CollSub)
            lists_[3].Add(collective->GetPlainName());
    }

    const wxArrayString& List(int type) const { return lists_[type]; }

    // The dialog's kind and entry for the piston's source.
    std::pair<int, int> Place(const OrgPiston& piston) const
    {
        const int number = piston.objectNumber;
        switch (piston.GetTargetKind()) {
        case OrgPiston::KindStop:
        case OrgPiston::KindCoupler: {
            const bool stops = piston.GetTargetKind() == OrgPiston::KindStop;
            int index = number;
            const auto [first, last] = Divisions(organ_);
            // A stop or coupler index is its number plus the counts of the earlier divisions. For
            // example, with 3 stops in division 0, stop 1 of division 1 is entry 4.
            for (int m = first; m <= last && m < piston.manualIndex; ++m)
                index += Count(m, stops);
            return {stops ? 0 : 1, index};
        }
        case OrgPiston::KindCollAdd:
            return {3, number};
        case OrgPiston::KindCollSub:
            // Subtracting collectives follow all adding ones in the list.
            return {3, static_cast<int>(organ_.CollAdd.size()) + number};
        default:
            return {2, number};
        }
    }

    // Stores the dialog's choice; false (nothing stored) for an entry outside
    // the kind's list.
    bool Store(OrgPiston& piston, int type, int index) const
    {
        // The same list sizes the dialog showed, so a selection of -1 or past the end is refused.
        if (type < 0 || type >= PistonSourceDlg::KindCount || index < 0 ||
            index >= static_cast<int>(lists_[type].size()))
            return false;
        switch (type) {
        case 0:
        case 1: {
            const bool stops = type == 0;
            const auto [first, last] = Divisions(organ_);
            for (int m = first; m <= last; ++m) {
                // Walks the divisions, subtracting their counts. For example, entry 4 with 3 stops
                // in division 0 becomes stop 1 of division 1.
                if (index < Count(m, stops)) {
                    Set(piston, stops ? OrgPiston::KindStop : OrgPiston::KindCoupler, m, index);
                    return true;
                }
                index -= Count(m, stops);
            }
            return false;
        }
        case 2:
            // Tremulants and collectives belong to no division, so `manualIndex` is -1.
            Set(piston, OrgPiston::KindTremulant, -1, index);
            return true;
        default: {
            const int adding = static_cast<int>(organ_.CollAdd.size());
            if (index < adding)
                Set(piston, OrgPiston::KindCollAdd, -1, index);
            else
                Set(piston, OrgPiston::KindCollSub, -1, index - adding);
            return true;
        }
        }
    }

private:
    int Count(int division, bool stops) const
    {
        const OrgManual& m = organ_.Manuals[division];
        return static_cast<int>(stops ? m.stops.size() : m.couplers.size());
    }
    static void Set(OrgPiston& piston, int kind, int division, int number)
    {
        piston.kindText = OrgPiston::KindKeyword(kind);
        // Narrowed to `int16_t`. Division numbers here are at most 6 or -1.
        piston.manualIndex = static_cast<int16_t>(division);
        piston.objectNumber = number;
    }

    OrgFile& organ_;
    wxArrayString lists_[PistonSourceDlg::KindCount];
};

bool PromptPistonSource(DispoEd& editor)
{
    auto* piston = Selected<OrgPiston>(editor);
    OrgFile* organ = theOrgan;
    if (piston == nullptr || organ == nullptr)
        return false;
    // Built once and used for both `Place` and `Store`, so the index the dialog shows and the
    // index stored agree.
    const PistonSources sources(*organ);
    const auto [type, index] = sources.Place(*piston);
    PistonSourceDlg dialog(&editor, sources.List(0), sources.List(1), sources.List(2),
                           sources.List(3), type, index);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // An entry outside the lists leaves the piston unchanged and counts as not accepted.
    if (!sources.Store(*piston, dialog.GetSourceType(), dialog.GetSourceIndex()))
        return false;
    return true;
}

bool PromptLabelPosition(DispoEd& editor)
{
    auto* label = Selected<OrgLabel>(editor);
    OrgFile* organ = theOrgan;
    if (label == nullptr || organ == nullptr)
        return false;
    editor.preview.object = label;
    // The stored pair is in pixels: x is the column, y the row.
    LblPosDlg dialog(&editor, label->column, label->row, organ->DispScreenSizeHoriz,
                     organ->DispScreenSizeVert);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptLabelSize(DispoEd& editor)
{
    auto* label = Selected<OrgLabel>(editor);
    if (label == nullptr)
        return false;
    editor.preview.object = label;
    LblSizeDlg dialog(&editor, label->fixedWidth, label->fixedHeight, label->imageWidth,
                      label->imageHeight);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptLabelCaptionOffset(DispoEd& editor, int kind)
{
    const DispoItemData* item = editor.SelectedItemData();
    OrgFile* organ = theOrgan;
    if (item == nullptr || organ == nullptr)
        return false;
    // Each picture has four caption slots. For example, item 2 with `PictureCaption3` gives slot 2
    // × 4 + 2 = 10.
    const int index = item->index * 4 + (kind - EditKind::PictureCaption1);
    // The slot count comes from the array's own extent, so the bound follows its declaration.
    constexpr int slots = static_cast<int>(std::extent_v<decltype(OrgModel::DrawstopImageFiles)>);
    // A picture without a file has no caption to move.
    if (item->index < 0 || index < 0 || index >= slots || organ->DrawstopImageFiles[index].empty())
        return false;
    LblOfsDlg dialog(&editor, index);
    return dialog.ShowModal() == wxID_OK;
}

} // namespace

void InstallPlacementPrompts(DispoEdTables& tables)
{
    // The lambdas fit each prompt to the table's two-argument signature and drop the row. Only
    // crescendo steps uses the row.
    tables.modify[EditKind::DrawstopPosition] = [](DispoEd& editor, DispoRowData&) {
        return PromptPosition(editor, true);
    };
    tables.modify[EditKind::ButtonPosition] = [](DispoEd& editor, DispoRowData&) {
        return PromptPosition(editor, false);
    };
    tables.modify[EditKind::CrescendoSteps] = PromptCrescendoSteps;
    tables.modify[EditKind::CouplerKeys] = [](DispoEd& editor, DispoRowData&) {
        return PromptCouplerKeys(editor);
    };
    tables.modify[EditKind::TremulantSettings] = [](DispoEd& editor, DispoRowData&) {
        return PromptTremulantSettings(editor);
    };
    tables.modify[EditKind::PistonSource] = [](DispoEd& editor, DispoRowData&) {
        return PromptPistonSource(editor);
    };
    tables.modify[EditKind::LabelPosition] = [](DispoEd& editor, DispoRowData&) {
        return PromptLabelPosition(editor);
    };
    tables.modify[EditKind::LabelSize] = [](DispoEd& editor, DispoRowData&) {
        return PromptLabelSize(editor);
    };
    for (int kind = EditKind::PictureCaption1; kind <= EditKind::PictureCaption4; ++kind)
        tables.modify[static_cast<size_t>(kind)] = [kind](DispoEd& editor, DispoRowData&) {
            return PromptLabelCaptionOffset(editor, kind);
        };
}
