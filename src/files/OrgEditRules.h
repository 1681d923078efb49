#pragma once
// What every edit of the loaded organ shares, the disposition editor's and
// the pipe manager's alike: the boxes and their wording, and closing the
// sound around a change the audio or MIDI thread could see. GUI thread only.
#include <wx/string.h>

#include <functional>

// The caption of every refusal, limit and success box of the editor;
// deliberately not translated.
wxString MessageCaption();

// A refusal or success box: caption MessageCaption(), OK, centred.
void ShowEditorMessage(const wxString& text);
// The limit refusal: `format` (translated, with one %d) filled with `limit`.
void RefuseAtLimit(const wxString& format, int limit);
// The confirmation before a delete: caption "Check it", Yes and No with No
// as the default. True only for Yes.
bool ConfirmEdit(const wxString& text);

// Runs `change` with the sound closed: CloseAllSounds before, RestartSound
// after, also when `change` throws (the exception goes on); a recording goes
// on through it. Without an engine `change` simply runs.
void WithSoundClosed(const std::function<void()>& change);
