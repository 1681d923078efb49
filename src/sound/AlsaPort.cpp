/*
 * Opens the ALSA output with AudioCallback rendering and the port as user data, then wraps it as
 * the port's back end.
 */
#include "sound/AlsaPort.h"

std::unique_ptr<AlsaPortBackend> OpenAlsaPort(uint32_t index, int32_t latencyMs, SoundPort& port)
{
    std::unique_ptr<AudioRenderer> renderer = OpenAlsaOutput(index, latencyMs, &port, &AudioCallback);
    // A device that cannot be opened gives null, and no back end is made.
    if (!renderer)
        return nullptr;
    return std::make_unique<AlsaPortBackend>(std::move(renderer));
}
