/*
 * Answers from a fixed setting without asking; otherwise asks with a tick box and stores the
 * ticked answer.
 */
#include "foundation/DoNotAskAgain.h"

#include "foundation/OrgPrompt.h"

#include <wx/defs.h>
#include <wx/intl.h>

bool AskWithDoNotAskAgain(wxWindow* parent, const wxString& question, int* answer)
{
    const int setting = answer ? *answer : AnswerAsk;
    if (setting != AnswerAsk)
        return setting == AnswerYes;

    const OrgCheckedAnswer reply =
        GetPrompt().AskWithCheckBox(question, _("Pelmora"), _("Do not ask again"), parent);
    // Any button other than OK, including the close box, counts as no.
    const bool yes = reply.button == wxOK;
    if (reply.ticked && answer)
        *answer = yes ? AnswerYes : AnswerNo;
    return yes;
}
