#pragma once
// The names of every section and key of a definition, in the two vocabularies:
// column 0 the long form (the .organ files, main section "Organ"), column 1 the
// short form (our .disp files, main section "Main"). Code names a key by its row;
// the one global switch DispKeyMode picks the column for every reader and writer.
#include <wx/string.h>

constexpr int DispKeyCount = 313;

// 313 rows of (long, short), then a row of two null pointers. The row index is
// the key's identity, so the rows never move.
extern const wchar_t* const DispKeyTable[DispKeyCount + 1][2];

// 0 selects the long names, 1 the short names. A plain global: loads and saves
// never overlap, so no reader runs while the background writer changes it.
extern int DispKeyMode;

// The text of `row` in the current form; a null entry gives an empty text.
wxString DispKey(int row);

// A pattern row (holding %d, %03d, ...) formatted with `number`.
wxString DispKey(int row, int number);

// A pattern row of the form "%s%03d" / "%s%d", formatted with a prefix text and a number.
wxString DispKey(int row, const wxString& prefix, int number);

// The text of `row` in a given form (0 long, 1 short), whatever the switch says.
wxString DispKeyIn(int mode, int row);
