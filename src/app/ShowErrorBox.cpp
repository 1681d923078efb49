/*
 * Shows a text in the prompt's error box, under a translated caption.
 */
#include "app/ShowErrorBox.h"

#include "foundation/OrgPrompt.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

void ShowErrorBox(const wxString& text)
{
    GetPrompt().ShowMessage(text, _("Error found!"), wxOK | wxICON_ERROR);
}
