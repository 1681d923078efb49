/*
 * Keeps the installed sound engine in a file-local pointer, which the reset hook clears, and
 * forwards pipe starts and output-word queries to it; without one it does nothing.
 */
#include "sound/SoundEngineSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

SoundEngineSeam* engine_ = nullptr;
const OrgResetHook hook([] { engine_ = nullptr; });

} // namespace

SoundEngineSeam* GetSoundEngineSeam()
{
    return engine_;
}

void SetSoundEngineSeam(SoundEngineSeam* engine)
{
    engine_ = engine;
}

void PlayPipe(PipeSample* sample, int velocity, int pipe, OrgStop& stop, OrgManual& manual)
{
    if (engine_)
        engine_->PlayPipe(sample, velocity, pipe, stop, manual);
}

int32_t GetManualOutputWord(int input)
{
    // Inputs outside 1..6 are answered 0 here and never reach the engine.
    if (!engine_ || input < 1 || input > 6)
        return 0;
    return engine_->GetManualOutputWord(input);
}
