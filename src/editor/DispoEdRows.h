#pragma once
// The editor's rows: how each display format writes a value, and the row
// fillers of every kind of object outside the bitmap panels.
#include <wx/string.h>

#include <optional>

class DispoEd;
class DispoItemData;
class OrgFont;
struct DispoEdTables;
struct DispoRowData;

// The "Values" text of `row` while `selected` is the selected tree item; none
// for the formats that leave the column as it was (None, Unwritten and
// unknown ones).
std::optional<wxString> FormatRowValue(const DispoRowData& row, const DispoItemData& selected);

// The font header row of `font` at row `row`, and its eight rows below it
// while they are opened; answers the row after the last one made.
long AddFontRows(DispoEd& editor, long row, OrgFont& font);

// Enters the fillers of the object tree's item types into `tables`.
void InstallRowFillers(DispoEdTables& tables);
