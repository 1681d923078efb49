/*
 * Puts the editor's message and confirmation boxes on the shared prompt, and wraps a model change
 * between closing and restarting the sound engine that theSound points to.
 */
#include "files/OrgEditRules.h"

#include "foundation/OrgPrompt.h"
#include "sound/OrgSound.h"

#include <wx/intl.h>

wxString MessageCaption()
{
    return "Message";
}

void ShowEditorMessage(const wxString& text)
{
    GetPrompt().ShowMessage(text, MessageCaption(), wxOK | wxCENTRE);
}

void RefuseAtLimit(const wxString& format, int limit)
{
    ShowEditorMessage(wxString::Format(format, limit));
}

bool ConfirmEdit(const wxString& text)
{
    return GetPrompt().ShowMessage(text, _("Check it"), wxYES_NO | wxNO_DEFAULT | wxCENTRE) ==
           wxYES;
}

void WithSoundClosed(const std::function<void()>& change)
{
    OrgSound* sound = theSound;
    if (sound == nullptr) {
        change();
        return;
    }
    // The same organ sounds again after the change: a recording goes on.
    sound->CloseAllSounds(RecordingOnClose::Keep);
    // RestartSound runs on both the throwing and the normal path, and the rethrow still lets the
    // caller see the failure.
    try {
        change();
    } catch (...) {
        sound->RestartSound();
        throw;
    }
    sound->RestartSound();
}
