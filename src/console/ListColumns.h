#pragma once
// Column widths of the report lists: each column shows its heading and its
// entries whole, and the columns together fill the list's width, so that
// neither a cut heading nor a cut entry sits beside free room. When the list
// is too narrow for all of that, the widest entries give way first: a column
// is cut no narrower than its heading and no narrower than the shorter
// entries of the other columns need.
#include <vector>

class wxListCtrl;
class wxString;

// The widths for columns that need `wanted` pixels for everything they show
// and at least `least` pixels for their headings, in a list `room` pixels
// wide: all of `wanted` with the rest given to the last column when it fits;
// otherwise the widest columns are capped at one width, the others keep what
// they want. A column never gets less than its `least`, even when the list
// then scrolls sideways. `room` of 0 or less (a list not laid out yet) gives
// `wanted` as it is.
std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& wanted,
                                 int room);

// What a column of `list` needs to show `heading` whole in the header: the
// text and the room the toolkit's header keeps around it.
int ListHeadingWidth(const wxListCtrl& list, const wxString& heading);
// What column `column` of `list` needs to show its widest entry whole (0 when
// it has none).
int ListEntriesWidth(wxListCtrl& list, int column);
// The width the columns of `list` share: its visible width less a vertical
// scroll bar when the rows need one.
int ListColumnsRoom(const wxListCtrl& list);

// Sizes the columns of report list `list` from its headings, its entries and
// its width now; call it after the list's rows were filled or changed.
void FitListColumns(wxListCtrl& list);
// FitListColumns now and every time the list changes size.
void KeepListColumnsFitted(wxListCtrl& list);
