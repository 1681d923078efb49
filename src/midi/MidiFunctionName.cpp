/*
 * Maps a function number 0..47 to its display name, translated at call time through
 * wxGetTranslation. The index order follows the numbering the dispatcher uses, e.g. 15 is Setzer
 * SET and 37 General Clear.
 */
#include "midi/MidiFunctionName.h"

#include <wx/intl.h>

namespace {

const char* const functionNames[48] = {
    "Prev Setzer",     "Next Setzer",        "Encl. 1",            "Encl. 2",
    "Encl. 3",         "Encl. 4",            "Encl. 5",            "Encl. 6",
    "Manual 0 (Ped)",  "Manual 1 (Main)",    "Manual 2 (Enclos.)", "Manual 3 (Positiv)",
    "Manual 4 (Solo)", "Manual 5 (Echo)",    "Command channel",    "Setzer SET",
    "Setzer number input", "Setzer 0 digit", "Setzer 1 digit",     "Setzer 2 digit",
    "Setzer 3 digit",  "Setzer 4 digit",     "Setzer 5 digit",     "Setzer 6 digit",
    "Setzer 7 digit",  "Setzer 8 digit",     "Setzer 9 digit",     "Crescendo",
    "Cresc-off",       "Cresc SET",          "Setzer +1",          "Setzer +10",
    "Setzer +100",     "Setzer -1",          "Setzer -10",         "Setzer -100",
    "Main reg. (C)",   "General Clear (GC)", "Setzer A block",     "Setzer B block",
    "Setzer C block",  "Setzer D block",     "Setzer E block",     "Setzer F block",
    "Setzer G block",  "Setzer H block",     "Main volume",        "Finetune",
};

} // namespace

wxString MidiFunctionName(int n)
{
    // The bound equals the table size, so every accepted index has an entry; any other index gets
    // a translated error text that names it.
    if (n < 0 || n >= 48)
        return wxString::Format(_("Bad index: %d"), n);
    return wxGetTranslation(functionNames[n]);
}
