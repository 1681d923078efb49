#pragma once
// An engine output port opened on the own ALSA output.
#include "audio/AlsaOutput.h"
#include "sound/OrgSound.h"

#include <cstdint>
#include <memory>

// A port's back-end object on this back end: the renderer, rendering through
// the engine's AudioCallback with the port as user data. Destroying it ends
// the stream; the engine then waits for the port to leave the callback.
class AlsaPortBackend : public SoundBackendObject {
public:
    explicit AlsaPortBackend(std::unique_ptr<AudioRenderer> renderer) : renderer_(std::move(renderer)) {}
    ~AlsaPortBackend() override { CloseAlsaOutput(renderer_); }
    AudioRenderer& Renderer() { return *renderer_; }

private:
    std::unique_ptr<AudioRenderer> renderer_;
};

// Opens `port` on the device at `index` with the latency in ms; null when the
// device cannot be opened (the port stays closed).
std::unique_ptr<AlsaPortBackend> OpenAlsaPort(uint32_t index, int32_t latencyMs, SoundPort& port);
