#pragma once
// What the sound engine needs of the own ALSA output: the devices it lists
// under "Pelmora: " and a renderer opened on one of them for an output port.
#include "audio/AudioRenderer.h"

#include <memory>
#include <string>
#include <vector>

// The prefix of every device name of this back end in the engine's list.
extern const char* const kAlsaDevicePrefix; // "Pelmora: "

struct AlsaOutputDevice {
    std::string name;   // "Pelmora: " + the friendly name, UTF-8
    uint32_t index = 0; // the endpoint index to open it by
};

// Every playback device that takes some mode of OutputModeTable, in list order.
std::vector<AlsaOutputDevice> ListAlsaOutputDevices();

// Opens the device at `index` (exclusive when it can, else shared) with the
// latency in ms, rendering through `callback` (the engine's AudioCallback)
// with `context` (the port) as user data. Null when it cannot be opened.
std::unique_ptr<AudioRenderer> OpenAlsaOutput(uint32_t index, int32_t latencyMs, void* context,
                                              AudioRenderCallback callback);

// Ends the stream and destroys the renderer; when it returns, the render
// thread has left the callback for good.
void CloseAlsaOutput(std::unique_ptr<AudioRenderer>& renderer);
