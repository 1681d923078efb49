/*
 * Shows the given text as a modal error box through the shared prompt.
 */
#include "foundation/ShowErrorBox.h"

#include "foundation/OrgPrompt.h"

#include <wx/defs.h>
#include <wx/intl.h>

void ShowErrorBox(const wxString& text)
{
    GetPrompt().ShowMessage(text, _("Error found!"), wxOK | wxICON_ERROR);
}
