// The output ports: listing the JACK, PulseAudio and ALSA outputs, opening up
// to four ports on them, closing and reopening them.
#include "sound/OrgSound.h"

#include "sound/AlsaPort.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgMainWindow.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgShutdown.h"
#include "foundation/OrgTrace.h"
#include "foundation/OrgUtil.h"
#include "model/OrgTremulant.h"
#include "platform/AlsaPcm.h"
#include "platform/AudioOutputApi.h"
#include "platform/BusyFeedback.h"
#include "sound/OutputLookout.h"
#include "sound/VstHost.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

const OutputSystem* SystemOf(const wxString& name)
{
    for (const OutputSystem& system : OutputSystems)
        if (name.StartsWith(system.prefix))
            return &system;
    return nullptr;
}

struct Buffers {
    unsigned frames, count;
};

Buffers ChooseBuffers(BufferRule rule, int latencyNumber)
{
    const int m = latencyNumber * 25;
    if (rule == BufferRule::Other)
        return {128, static_cast<unsigned>(std::max(2, m / 128))};
    static const struct {
        int upTo;
        Buffers jack, alsa;
    } table[] = {
        {256, {128, 2}, {128, 2}},     {512, {256, 2}, {256, 2}},
        {768, {384, 2}, {384, 2}},     {1024, {512, 2}, {512, 2}},
        {1536, {768, 2}, {512, 3}},    {2048, {1024, 2}, {512, 4}},
        {2560, {1024, 2}, {512, 5}},   {3072, {1024, 2}, {512, 6}},
    };
    for (const auto& line : table)
        if (m <= line.upTo)
            return rule == BufferRule::Jack ? line.jack : line.alsa;
    return rule == BufferRule::Jack ? Buffers{1024, 2} : Buffers{1024, 6};
}

// An open stream, owned by the port's back end.
class StreamBackend final : public SoundBackendObject {
public:
    StreamBackend(std::unique_ptr<AudioOutputApi> api, const wxString& device)
        : api(std::move(api)), device(device)
    {
    }
    std::unique_ptr<AudioOutputApi> api;
    wxString device;
};

void ReleaseStream(std::unique_ptr<AudioOutputApi>& api)
{
    if (!api)
        return;
    try {
        api->AbortStream();
    } catch (const RtAudioError&) {
    }
    try {
        api->CloseStream();
    } catch (const RtAudioError&) {
    }
    api.reset();
}

// The port's internal reverb takes the settings in percent.
void SetReverbFromSettings(ReverbModel& reverb)
{
    if (!g_orgConfig)
        return;
    reverb.SetDry(g_orgConfig->GetEchoDry() * 0.01f);
    reverb.SetWet(g_orgConfig->GetEchoWet() * 0.01f);
    reverb.SetWidth(g_orgConfig->GetEchoWidth() * 0.01f);
    reverb.SetRoomSize(g_orgConfig->GetEchoRoom() * 0.01f);
    reverb.SetDamp(g_orgConfig->GetEchoDamp() * 0.01f);
}

// Marks the ports as being opened or closed while it lives: the device
// check, which a box shown meanwhile lets run, leaves them alone.
class PortsChanging {
public:
    explicit PortsChanging(int32_t& depth) : depth_(depth) { ++depth_; }
    ~PortsChanging() { --depth_; }
    PortsChanging(const PortsChanging&) = delete;
    PortsChanging& operator=(const PortsChanging&) = delete;

private:
    int32_t& depth_;
};

void ShowPortBox(const wxString& text)
{
    GetPrompt().ShowMessage(text, wxGetTranslation("Message"), wxOK | wxCENTRE);
}

} // namespace

void OrgSound::TakeDevices(const OutputListing& listing)
{
    defaultDevice.clear();
    defaultDevices.clear();
    devices.clear();
    for (const ListedOutput& output : listing.outputs) {
        const wxString name = wxString::FromUTF8(output.name.c_str());
        if (output.isDefault) {
            if (defaultDevice.empty())
                defaultDevice = name;
            if (output.usable)
                defaultDevices.push_back(name);
        }
        if (output.usable)
            devices[name] = AudioDeviceRef{output.index, output.api};
    }
}

void OrgSound::EnumAudioDevices()
{
    OutputListing listing;
    const auto take = [&](bool complete) {
        for (const std::string& line : listing.trace)
            WriteTrace(wxString::FromUTF8(line.c_str()));
        TakeDevices(listing);
        if (complete)
            WriteTrace(wxString::Format(
                "Audio back end own ALSA output: %zu devices; %zu outputs "
                "usable in all",
                static_cast<size_t>(std::count_if(
                    listing.outputs.begin(), listing.outputs.end(),
                    [](const ListedOutput& output) { return output.api == OwnAlsaOutputApi; })),
                devices.size()));
    };
    try {
        ListOutputs(listing);
    } catch (const RtAudioError&) {
        take(false);
        throw;
    }
    take(true);
}

bool OrgSound::OpenSound(int port, const wxString& deviceName)
{
    if (port < 0 || port >= PortCount)
        return false;
    wxString name = deviceName;
    if (name.empty() && g_orgConfig)
        name = g_orgConfig->GetDefaultSound(port);
    if (name.empty())
        return true;
    int32_t number = g_orgConfig ? g_orgConfig->GetSoundDeviceValue(name) : 0;
    if (number == 0)
        number = 60;
    latency[port] = number;

    SoundPort& record = ports[port];
    record.flags.store(0, std::memory_order_release);
    record.overruns.store(0, std::memory_order_relaxed);
    record.pendingSamples = 0;
    record.index = port;
    // A reopened port starts as a new one: no tremulant phase, filter ring or
    // reverb tail of the last session carries over.
    record.ResetRenderState();
    record.reverb.Silence();

    auto found = devices.find(name);
    if (found == devices.end())
        found = std::find_if(devices.begin(), devices.end(), [&](const auto& entry) {
            return EqualIgnoringNonAscii(entry.first, name);
        });
    if (found == devices.end())
        return false;
    if (found->second.api == OwnAlsaOutputApi) {
        std::unique_ptr<AlsaPortBackend> alsa =
            OpenAlsaPort(static_cast<uint32_t>(found->second.index), number, record);
        if (!alsa)
            return false;
        backends[port].object = std::move(alsa);
        backends[port].kind = 2;
        SetReverbFromSettings(record.reverb);
        // Until the port is active the renderer hands the device silence.
        record.flags.store(SoundPort::Active, std::memory_order_release);
        openPorts.fetch_add(1);
        return true;
    }
    const OutputSystem* system = SystemOf(found->first);
    if (!system)
        return false;

    std::unique_ptr<AudioOutputApi> api;
    try {
        api = CreateAudioApi(static_cast<RtAudio::Api>(found->second.api));
        const Buffers buffers = ChooseBuffers(system->rule, number);
        AudioStreamRequest request;
        request.device = static_cast<unsigned>(found->second.index);
        request.bufferFrames = buffers.frames;
        request.numberOfBuffers = buffers.count;
        request.streamName = "Pelmora";
        request.priority = 255;
        // A server may grant more than asked (JACK runs at its own period); the
        // callback renders a longer call in pieces of at most 1024 frames.
        const unsigned granted = api->OpenStream(request, AudioCallback, &record);
        latency[port] = static_cast<int32_t>(granted * buffers.count / 25);
        backends[port].object = std::make_unique<StreamBackend>(std::move(api), found->first);
        backends[port].kind = 1;
        SetReverbFromSettings(record.reverb);
        // Active before the stream starts, so that its first block renders.
        record.flags.store(SoundPort::Active, std::memory_order_release);
        AudioOutputApi& stream = *static_cast<StreamBackend&>(*backends[port].object).api;
        stream.StartStream();
        // The server connected the new ports to the device; what the user
        // had connected the port to before it closed counts instead.
        const PortConnections& last = lastConnections[port];
        if (last.device == found->first && !last.peers.empty())
            stream.SetConnections(last.peers);
    } catch (const RtAudioError&) {
        ReleaseStream(api);
        // The ports are being opened: a recording goes on once they are.
        CloseAllSounds(RecordingOnClose::Keep);
        return false;
    }
    openPorts.fetch_add(1);
    return true;
}

bool OrgSound::OpenAllSounds(PortFailures failures)
{
    const PortsChanging changing(portsChanging);
    // Listed afresh: since the last listing a device may have gone, come
    // back (a sound server started again) or moved in its system's list.
    try {
        EnumAudioDevices();
    } catch (const RtAudioError&) {
        // What could be listed stays listed; the rest does not open.
    }
    if (g_orgConfig) {
        volume = g_orgConfig->GetVolume();
        SetVoiceLimit(g_orgConfig->GetPolyphony());
        stereoEnabled = g_orgConfig->GetStereoEnabled();
        scaleRelease = g_orgConfig->GetScaleRelease();
        releaseAmp = g_orgConfig->GetReleaseAmp();
        multiThread = g_orgConfig->GetMultiThread();
    }
    organSounding = false;
    SuspendMidi();
    ResetVoices();
    LoadMidiRouting();

    openPorts = 0;
    bool chosen = false;
    for (int p = 0; p < PortCount; ++p) {
        const wxString configured = g_orgConfig ? g_orgConfig->GetDefaultSound(p) : wxString();
        chosen = chosen || !configured.empty();
        if (OpenSound(p, wxString()) || failures == PortFailures::Quiet)
            continue;
        ShowPortBox(configured + wxGetTranslation("\ncan not open audio port!"));
    }
    if (openPorts == 0 && !defaultDevice.empty()) {
        // Each default output in turn (JACK, PulseAudio, ALSA). With no device
        // chosen, only one that opened is stored, so that a sound server
        // started later is found. Devices the organist chose stay chosen
        // while they are away: the default only plays in their place, and
        // the device check opens them again once one is listed.
        bool opened = false;
        for (const wxString& candidate : defaultDevices) {
            if (OpenSound(0, candidate) && openPorts > 0) {
                opened = true;
                backends[0].standIn = chosen;
                if (g_orgConfig && !chosen) {
                    g_orgConfig->SetDefaultSound(0, candidate);
                    g_orgConfig->SetSoundDeviceValue(candidate, latency[0]);
                }
                break;
            }
        }
        if (!opened && failures == PortFailures::Told)
            ShowPortBox(defaultDevice + wxGetTranslation("\ncan not open default audio port!"));
    }
    ResumeMidi();
    {
        // A recording kept through the close goes on, every port in step.
        std::lock_guard<std::mutex> lock(wavLock);
        ClearMixRing();
        wavHeld.store(false, std::memory_order_relaxed);
    }

    outputsWanted = true;
    mainPort = -1;
    for (int p = 0; p < PortCount; ++p)
        if (backends[p].kind != 0) {
            mainPort = p;
            return true;
        }
    return false;
}

void OrgSound::FadeOutSound()
{
    // A renderer must be running to play the fade: an open port, an organ
    // it mixes, a program not ending (whose renderers send silence).
    const int main = mainPort.load();
    if (!organSounding.load() || main < 0 || main >= PortCount ||
        appExiting.load(std::memory_order_relaxed))
        return;
    fadingOut.store(true, std::memory_order_release);
    // Once every open port has faded, the main port's device calls twice
    // more: the call that finished the fade ends, and the one after it shows
    // that the device has passed the fade's end on to whatever listens. A
    // device that stopped calling leaves it: the close goes on once no call
    // has come for longer than a long period, or after the fade's time and
    // some blocks more.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
    Clock::time_point lastCall = Clock::now();
    const std::atomic<uint32_t>& calls = ports[main].renderedCalls;
    uint32_t seen = calls.load(std::memory_order_relaxed);
    uint32_t after = 0; // calls since every port had faded
    while (after < 2 && Clock::now() < deadline &&
           Clock::now() - lastCall < std::chrono::milliseconds(100)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bool allFaded = true;
        for (const SoundPort& port : ports)
            if ((port.flags.load(std::memory_order_acquire) & SoundPort::Active) &&
                !port.faded.load(std::memory_order_acquire))
                allFaded = false;
        const uint32_t called = calls.load(std::memory_order_relaxed);
        if (called != seen)
            lastCall = Clock::now();
        if (allFaded)
            after += called - seen;
        seen = called;
    }
    // From here the renderers send silence, and the direct note path plays
    // nothing.
    organSounding = false;
}

void OrgSound::CloseAllSounds(RecordingOnClose recording)
{
    const PortsChanging changing(portsChanging);
    // Until the ports are opened again the device check leaves them closed.
    outputsWanted = false;
    // The sound ends with the short fade of a key let go rather than a cut;
    // a recording kept takes the fade too.
    FadeOutSound();
    if (g_vstHost)
        g_vstHost->ResetEffects();
    if (recording == RecordingOnClose::Keep && wavFile.load(std::memory_order_acquire) &&
        !wavStopRequest.load(std::memory_order_acquire)) {
        // Nothing is taken until the ports are open again; the writer
        // thread goes on with what it has.
        std::lock_guard<std::mutex> lock(wavLock);
        wavHeld.store(true, std::memory_order_relaxed);
    } else {
        if (wavFile.load(std::memory_order_acquire)) {
            wavStopRequest.store(true, std::memory_order_release);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FinishWAV();
    }
    SuspendMidi();
    organSounding = false;
    mainPort = -1;
    openPorts = 0;
    for (int p = PortCount - 1; p >= 0; --p) {
        SoundPort& port = ports[p];
        port.flags.fetch_and(static_cast<uint8_t>(~SoundPort::Active), std::memory_order_acq_rel);
        std::unique_ptr<SoundBackendObject> object = std::move(backends[p].object);
        backends[p].kind = 0;
        backends[p].standIn = false;
        if (auto* stream = dynamic_cast<StreamBackend*>(object.get())) {
            std::vector<std::vector<std::string>> peers = stream->api->Connections();
            if (!peers.empty())
                lastConnections[p] = PortConnections{stream->device, std::move(peers)};
            ReleaseStream(stream->api);
        }
        object.reset();
        while (port.flags.load(std::memory_order_acquire) & SoundPort::InCallback)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fadingOut.store(false, std::memory_order_relaxed);
    ResumeMidi();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int OrgSound::PlayingPorts()
{
    int playing = 0;
    for (const SoundBackend& backend : backends) {
        if (backend.kind == 0)
            continue;
        auto* stream = dynamic_cast<StreamBackend*>(backend.object.get());
        if (stream == nullptr || !stream->api->Lost())
            ++playing;
    }
    return playing;
}

wxString OrgSound::FollowStreams()
{
    wxString lost;
    for (const SoundBackend& backend : backends) {
        auto* stream = dynamic_cast<StreamBackend*>(backend.object.get());
        if (stream == nullptr)
            continue;
        if (!stream->api->Lost())
            stream->api->Connections(); // remembered by the stream
        else if (lost.empty())
            lost = stream->device;
    }
    return lost;
}

bool OrgSound::StreamsHaveRun()
{
    for (const SoundBackend& backend : backends) {
        auto* stream = dynamic_cast<StreamBackend*>(backend.object.get());
        if (stream != nullptr && stream->api->CyclesRun() == 0)
            return false;
    }
    return true;
}

bool OrgSound::RestartSound(PortFailures failures)
{
    // The busy cursor needs a window to show over; a run without one goes
    // without it.
    std::optional<OrgBusyCursor> busy;
    if (FindMainWindow() != nullptr)
        busy.emplace();
    const bool sounding = organSounding;
    const int32_t oldVolume = volume;
    CloseAllSounds(RecordingOnClose::Keep);
    OpenAllSounds(failures);
    if (oldVolume == 0)
        volume = 0;
    organSounding = sounding;
    if (theOrganModel) {
        organSounding = true;
        // A tremulant that is on starts its modulation afresh.
        for (const auto& tremulant : theOrganModel->Tremulants)
            if (tremulant && tremulant->IsOn()) {
                tremulant->SetState(false);
                tremulant->SetState(true);
            }
    }
    return true;
}
