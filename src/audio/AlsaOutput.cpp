/*
 * Lists and opens audio outputs from the endpoint list. A device counts only when a probing
 * renderer reports a nonzero mode, and opening picks exclusive or shared mode from that same
 * probe.
 */
#include "audio/AlsaOutput.h"

#include "audio/AudioEndpointList.h"

const char* const kAlsaDevicePrefix = "Pelmora: ";

std::vector<AlsaOutputDevice> ListAlsaOutputDevices()
{
    std::vector<AlsaOutputDevice> devices;
    AudioEndpointList list;
    if (!list.Enumerate())
        return devices;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const std::string id = list.GetId(i);
        if (id.empty())
            continue;
        AudioRenderer probe;
        probe.Init(id);
        // Mode 0 cannot be opened below, so the device is left out; the stored index is its place
        // in the full enumeration, skipped devices included.
        if (probe.ProbeMode() != 0)
            devices.push_back({kAlsaDevicePrefix + list.GetFriendlyName(i), i});
    }
    return devices;
}

std::unique_ptr<AudioRenderer> OpenAlsaOutput(uint32_t index, int32_t latencyMs, void* context,
                                              AudioRenderCallback callback)
{
    AudioEndpointList list;
    if (!list.Enumerate())
        return nullptr;
    // The index is looked up in a new enumeration, so it names the device that holds that place
    // now.
    const std::string id = list.GetId(index);
    if (id.empty())
        return nullptr;
    auto renderer = std::make_unique<AudioRenderer>();
    renderer->Init(id);
    renderer->SetCallbackContext(context);
    if (callback)
        renderer->SetCallback(callback);
    bool opened = false;
    switch (renderer->ProbeMode()) {
    case 2: opened = renderer->OpenExclusive(latencyMs); break;
    case 1: opened = renderer->OpenShared(latencyMs); break;
    default: break;
    }
    if (!opened)
        return nullptr;
    return renderer;
}

void CloseAlsaOutput(std::unique_ptr<AudioRenderer>& renderer)
{
    if (!renderer)
        return;
    // The stream is closed before the renderer is freed; a null pointer is left alone.
    renderer->CloseStream();
    renderer.reset();
}
