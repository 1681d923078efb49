#include "editor/DispoEdRules.h"

#include "combination/OrgPushbutton.h"
#include "combination/OrgRegSet.h"
#include "console/ExFrameList.h"
#include "files/ConsoleStack.h"
#include "files/OrgFile.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgConfig.h"
#include "model/OrgControl.h"
#include "model/OrgCoupler.h"
#include "model/OrgDrawstop.h"
#include "model/OrgStop.h"
#include "model/StructureRef.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <algorithm>

bool ConfirmPipesFileDeletion(wxWindow* parent)
{
    // A value prompt's live preview may reach here again while the question
    // is open; that edit waits for the first answer.
    static bool asking = false;
    if (asking)
        return false;
    OrgFile* organ = theOrgan;
    if (organ == nullptr || organ->DispositionPath.empty())
        return true;
    wxFileName cache(organ->DispositionPath);
    cache.SetExt("pipes");
    const wxString path = cache.GetFullPath();
    if (!wxFileExists(path))
        return true;

    int answer = g_orgConfig != nullptr ? g_orgConfig->GetPipesFileDelete() : AnswerAsk;
    if (answer == AnswerNo)
        answer = AnswerAsk;
    asking = true;
    const bool yes = AskWithDoNotAskAgain(
        parent,
        _("Some modified data is stored in the .PIPES file, too. It must be deleted now.\nYou can "
          "regenerate it any time using the Pelmora/PIPES creation menu."),
        &answer);
    asking = false;
    if (!yes)
        return false;
    // Only a permanent yes is kept: a "no" must ask again next time.
    if (answer != AnswerAsk && g_orgConfig != nullptr)
        g_orgConfig->SetPipesFileDelete(answer);

    bool removed = false;
    {
        wxLogNull quiet; // the failure is told in the editor's own words
        removed = wxRemoveFile(path);
    }
    if (!removed || wxFileExists(path)) {
        ShowEditorMessage(path + _("\nFile deletion unsuccessfull!"));
        return false;
    }
    return true;
}

wxString CollectUsers(uint32_t code, int index, int division)
{
    wxString text;
    if (OrgFile* organ = theOrgan) {
        const StructureRef ref{index, division, 0};
        organ->NotifyStructureChange(code, &ref, nullptr, &text);
    }
    return text;
}

void NotifyDeleted(uint32_t code, int index, int division)
{
    if (OrgFile* organ = theOrgan) {
        const StructureRef ref{index, division, 0};
        organ->NotifyStructureChange(code, &ref, nullptr, nullptr);
    }
}

wxString DefaultName(const wxString& format, const std::vector<wxString>& taken)
{
    for (int k = 1;; ++k) {
        wxString name = wxString::Format(format, k);
        if (std::find(taken.begin(), taken.end(), name) == taken.end())
            return name;
    }
}

int SmallestFreeNumber(const std::vector<int>& used, int first, int last)
{
    for (int n = first; n <= last; ++n)
        if (std::find(used.begin(), used.end(), n) == used.end())
            return n;
    return -1;
}

namespace {

enum class ConsoleGrid { None, Drawstops, Buttons };

ConsoleGrid ConsoleGridOf(const OrgDispControl& control)
{
    if (dynamic_cast<const OrgDrawstop*>(&control) != nullptr)
        return ConsoleGrid::Drawstops;
    if (dynamic_cast<const OrgPushbutton*>(&control) != nullptr)
        return ConsoleGrid::Buttons;
    return ConsoleGrid::None;
}

void AddGridRows(std::vector<OrgCell>& cells, int firstRow, int lastRow, int columns)
{
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 1; column <= columns; ++column)
            cells.push_back(OrgCell{row, column});
}

bool SameCell(const OrgCell& a, const OrgCell& b)
{
    return a.row == b.row && a.column == b.column;
}

} // namespace

void PrepareNewConsoleControl(OrgDispControl& control)
{
    OrgFile* organ = theOrgan;
    const int layouts = organ != nullptr ? std::max<int>(organ->NLay, 1) : 1;
    control.SetLayoutCount(layouts);
    control.displayed = true;
    // The current layout shows it too, so that a save keeps it displayed.
    const int current = organ != nullptr ? organ->CurrLay : 0;
    if (current >= 0 && current < layouts)
        control.displayedPerLayout[static_cast<size_t>(current)] = true;
    if (organ == nullptr)
        return;
    // On a taken cell the console would draw one of the two over the other
    // and the organist could reach only one of them.
    const OrgCell cell = FreeCellFor(OrgCell{control.row, control.column},
                                     GridCellsOf(*organ, control), TakenCellsOf(*organ, control));
    if (!SameCell(cell, OrgCell{control.row, control.column}))
        control.SetPosition(cell.row, cell.column);
    // With no free cell left the builder must hear which control shares it:
    // only one of the two answers the mouse there.
    if (const OrgDispControl* other = ControlOnCellOf(*organ, control))
        ShowEditorMessage(_("Warning! Same position as this:\n") + ConsoleNameOf(*organ, *other));
}

std::vector<OrgCell> GridCellsOf(OrgFile& organ, const OrgDispControl& control)
{
    std::vector<OrgCell> cells;
    switch (ConsoleGridOf(control)) {
    case ConsoleGrid::Drawstops:
        AddGridRows(cells, 1, organ.DispDrawstopRows, organ.DispDrawstopCols);
        AddGridRows(cells, OrgDrawstop::ExtraRowBase,
                    OrgDrawstop::ExtraRowBase - 1 + organ.DispExtraDrawstopRows,
                    organ.DispExtraDrawstopCols);
        break;
    case ConsoleGrid::Buttons:
        // Without the manuals' piston rows only the extra rows show buttons.
        if (!organ.NoIMB) {
            AddGridRows(cells, std::max<int>(organ.FirstManual, 0),
                        std::min<int>(organ.LastManual, 6), organ.DispButtonCols);
            // The pedal's second row of buttons, where the console has one.
            if (organ.FirstManual == 0 && organ.DispExtraPedalButtonRow)
                AddGridRows(cells, OrgPushbutton::PedalSecondRow, OrgPushbutton::PedalSecondRow,
                            organ.DispButtonCols);
        }
        AddGridRows(cells, OrgPushbutton::ExtraRowBase,
                    OrgPushbutton::ExtraRowBase - 1 + organ.DispExtraButtonRows,
                    organ.DispButtonCols);
        break;
    case ConsoleGrid::None:
        break;
    }
    return cells;
}

std::vector<OrgCell> TakenCellsOf(OrgFile& organ, const OrgDispControl& control)
{
    std::vector<OrgCell> taken;
    const ConsoleGrid grid = ConsoleGridOf(control);
    if (grid == ConsoleGrid::None)
        return taken;
    for (const OrgDispControl* other : ConsoleStack(organ))
        if (other != &control && other->displayed && ConsoleGridOf(*other) == grid)
            taken.push_back(OrgCell{other->row, other->column});
    return taken;
}

const OrgDispControl* ControlOnCellOf(OrgFile& organ, const OrgDispControl& control)
{
    const ConsoleGrid grid = ConsoleGridOf(control);
    if (grid == ConsoleGrid::None)
        return nullptr;
    const OrgDispControl* found = nullptr;
    for (const OrgDispControl* other : ConsoleStack(organ))
        if (other != &control && other->displayed && ConsoleGridOf(*other) == grid &&
            SameCell(OrgCell{other->row, other->column}, OrgCell{control.row, control.column}))
            found = other;
    return found;
}

wxString ConsoleNameOf(OrgFile& organ, const OrgDispControl& control)
{
    // A division's own drawstops and divisionals go by the division's name
    // too; the bass and discant couplers belong to none, whatever they couple.
    const auto holds = [&control](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [&control](const auto& item) { return item.get() == &control; });
    };
    const int last = std::min<int>(organ.LastManual, 6);
    for (int m = std::max<int>(organ.FirstManual, 0); m <= last; ++m) {
        const OrgManual& division = organ.Manuals[m];
        if (holds(division.stops) || holds(division.couplers) || holds(division.divisionals))
            return division.GetPlainName() + "->" + control.GetPlainName();
    }
    return control.GetPlainName();
}

OrgCell FreeCellFor(const OrgCell& wanted, const std::vector<OrgCell>& grid,
                    const std::vector<OrgCell>& taken)
{
    const auto isFree = [&taken](const OrgCell& cell) {
        return std::none_of(taken.begin(), taken.end(),
                            [&cell](const OrgCell& t) { return SameCell(t, cell); });
    };
    if (isFree(wanted))
        return wanted;
    // From the wanted cell on, so that the control lands near where its
    // class puts it; then the cells before it.
    const auto from = std::find_if(grid.begin(), grid.end(), [&wanted](const OrgCell& cell) {
        return SameCell(cell, wanted);
    });
    if (const auto free = std::find_if(from, grid.end(), isFree); free != grid.end())
        return *free;
    const auto free = std::find_if(grid.begin(), from, isFree);
    return free != from ? *free : wanted;
}

void UnlinkFromPanels(OrgControl* control)
{
    if (OrgFile* organ = theOrgan; organ != nullptr && control != nullptr)
        PanelWindows(*organ).UnlinkControl(control);
}

void SwapPanelLinks(OrgControl* a, OrgControl* b)
{
    if (OrgFile* organ = theOrgan; organ != nullptr && a != nullptr && b != nullptr && a != b)
        PanelWindows(*organ).SwapControlLinks(a, b);
}

void ShiftLinksForDelete(const std::vector<OrgControl*>& places, size_t index)
{
    if (index >= places.size())
        return;
    UnlinkFromPanels(places[index]);
    const size_t last = places.size() - 1;
    if (last == index)
        return;
    // The last place is vacated; then each place's links pass to the object
    // that moves into it, from the end so nothing is passed twice.
    UnlinkFromPanels(places[last]);
    for (size_t k = last - 1; k > index; --k)
        SwapPanelLinks(places[k], places[k + 1]);
}

void ExchangeLinks(OrgControl* a, OrgControl* b)
{
    SwapPanelLinks(a, b);
}
