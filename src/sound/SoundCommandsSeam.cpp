/*
 * Keeps the installed command engine in a file-local pointer, which the reset hook clears, and
 * forwards restarts and MIDI hex text to it.
 */
#include "sound/SoundCommandsSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

SoundCommandsSeam* engine_ = nullptr;
const OrgResetHook hook([] { engine_ = nullptr; });

} // namespace

SoundCommandsSeam* GetSoundCommandsSeam()
{
    return engine_;
}

void SetSoundCommandsSeam(SoundCommandsSeam* engine)
{
    engine_ = engine;
}

void RestartSound()
{
    if (engine_)
        engine_->RestartSound();
}

wxString SendMidiHex(const wxString& text, bool checkOnly)
{
    // Without an engine the answer is an empty string, which callers cannot tell from a success.
    return engine_ ? engine_->SendMidiHex(text, checkOnly) : wxString();
}
