#pragma once
// What every structural edit of the disposition editor shares: the boxes and
// their wording and closing the sound around a change (files/OrgEditRules.h,
// shared with the pipe manager's work), the question about the `.pipes`
// sample cache, asking the model who uses an object, default names and
// numbers, and keeping the links of bitmap-panel objects where a builder
// expects them when a table changes. GUI thread only.
#include "files/OrgEditRules.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class OrgControl;
class OrgDispControl;
class OrgFile;
struct OrgCell;
class wxWindow;

// Asks for and performs the deletion of the loaded disposition's `.pipes`
// cache, which would no longer match the organ after the edit. True when the
// edit may go on: no organ, no cache file, or the file was deleted. False
// when the user declined, the question is already open, or the file could
// not be deleted (the user has been told the path).
bool ConfirmPipesFileDeletion(wxWindow* parent);

// Asks every receiver of the organ who uses the object named by `index`
// and `division` (a collecting notice `code`); the answer is the users' lines,
// each beginning with a separator ("\n" or "; "). Empty without an organ or
// without users.
wxString CollectUsers(uint32_t code, int index, int division = 0);
// Sends the notice that the object at `index` (of manual `division`) was
// deleted, so every control renumbers its references.
void NotifyDeleted(uint32_t code, int index, int division = 0);

// `format` (one %d) filled with the smallest k from 1 whose text is the name
// of none of `taken`; names compare as whole texts, case and all.
wxString DefaultName(const wxString& format, const std::vector<wxString>& taken);
// The smallest number from `first` to `last` not in `used`; -1 when all are.
int SmallestFreeNumber(const std::vector<int>& used, int first, int last);

// A new console control is displayed and has a position and a displayed
// flag for every layout of the organ. Its position is the class default,
// unless another displayed control holds that cell of its grid: then it
// takes the first free cell there (FreeCellFor), so that it hides no other.
// When no cell is free it keeps the default, and a message names the control
// that stands there (ControlOnCellOf).
void PrepareNewConsoleControl(OrgDispControl& control);

// The cells of the console grid that `control` is placed on, in the order a
// new control takes them: row by row, each from its first column. The
// drawstops (stops, couplers, tremulants, collectives ...) share the jambs'
// rows and the extra drawstop rows; the push buttons (generals, divisionals,
// pistons ...) share the manuals' piston rows and the extra button rows.
// Empty for a control without a grid (manuals, enclosures, labels).
std::vector<OrgCell> GridCellsOf(OrgFile& organ, const OrgDispControl& control);
// The cells of that grid held by the other displayed controls of the organ.
std::vector<OrgCell> TakenCellsOf(OrgFile& organ, const OrgDispControl& control);
// The displayed control of `control`'s grid, other than it, that stands on
// its cell and is drawn on top there; null when none does.
const OrgDispControl* ControlOnCellOf(OrgFile& organ, const OrgDispControl& control);
// A control's name as the editor's position warnings give it: a division's
// stops, couplers and divisionals as "division->name", the others by name.
wxString ConsoleNameOf(OrgFile& organ, const OrgDispControl& control);
// `wanted` while it is free; else the first cell of `grid` that is not
// `taken`, looked for from `wanted` on and then before it; `wanted` again
// when every cell is taken.
OrgCell FreeCellFor(const OrgCell& wanted, const std::vector<OrgCell>& grid,
                    const std::vector<OrgCell>& taken);

// Bitmap-panel links. Objects keep their addresses when tables change, so
// an add needs nothing; a delete keeps the rule that a panel object stays
// linked to a place in the table: links to the deleted object go, links to
// each later object move to the object that now takes its place, and the
// vacated last place keeps none.
void UnlinkFromPanels(OrgControl* control);
void SwapPanelLinks(OrgControl* a, OrgControl* b);
// The link shift of a delete of place `index` from `places` (the table in
// its order before the delete).
void ShiftLinksForDelete(const std::vector<OrgControl*>& places, size_t index);
// The same places exchanging their objects: the links stay with the places.
void ExchangeLinks(OrgControl* a, OrgControl* b);

// The controls of a table, in order, as plain pointers.
template <class T> std::vector<OrgControl*> Places(const std::vector<std::unique_ptr<T>>& table)
{
    std::vector<OrgControl*> places;
    places.reserve(table.size());
    for (const auto& object : table)
        places.push_back(object.get());
    return places;
}

// Removes place `index` of `table` with the panel links shifted as above;
// the later objects move down one place. False for an index out of range.
template <class T> bool EraseFromTable(std::vector<std::unique_ptr<T>>& table, size_t index)
{
    if (index >= table.size())
        return false;
    ShiftLinksForDelete(Places(table), index);
    table.erase(table.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}
