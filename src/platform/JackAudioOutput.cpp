#include "platform/JackAudioOutput.h"

#include "platform/JackCallbackGate.h"
#include "platform/JackClients.h"
#include "platform/JackGraph.h"
#include "platform/JackLookup.h"
#include "platform/JackWatch.h"
#include "platform/RtMidiPorts.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr unsigned StreamRate = 44100;
// The frames the callback renders at most in one call; a server period
// longer than that is rendered in several calls.
constexpr unsigned MinCapacity = 8192;
// A started stream that has run no cycle while the server ran this many
// frames (two seconds) plays nothing: its client hangs or never began.
constexpr jack_nframes_t StallFrames = 2 * StreamRate;
// A new stream's first cycle may come late on a busy machine (its thread is
// scheduled late): it is judged only after this many frames (eight seconds),
// so that a stream opened anew is not let go before it had a fair chance.
constexpr jack_nframes_t FirstCycleFrames = 8 * StreamRate;

struct Device {
    std::string name;
    unsigned outputs = 0; // the client's audio inputs
    unsigned inputs = 0;  // its audio outputs
};

// The ports of `device` that take (JackPortIsInput) or give sound, in the
// server's order.
std::vector<std::string> DevicePorts(jack_client_t* client, const std::string& device,
                                     unsigned long flags)
{
    const std::string pattern = "^" + JackRegexQuote(device) + ":";
    return JackTakeNames(jack_get_ports(client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags));
}

// The clients with audio ports, in the order of the server's port list,
// each once where its ports follow each other.
std::vector<Device> ListDevices(jack_client_t* client)
{
    std::vector<Device> devices;
    std::string previous;
    for (const std::string& port : JackTakeNames(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0))) {
        const size_t colon = port.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = port.substr(0, colon);
        if (name == previous)
            continue;
        previous = name;
        devices.push_back(Device{std::move(name)});
    }
    for (Device& device : devices) {
        device.outputs = static_cast<unsigned>(DevicePorts(client, device.name, JackPortIsInput).size());
        device.inputs = static_cast<unsigned>(DevicePorts(client, device.name, JackPortIsOutput).size());
    }
    return devices;
}

// The devices a look finds, with the server's rate; no rate when no server
// answered.
struct DeviceLook {
    std::vector<Device> devices;
    jack_nframes_t rate = 0;
};

DeviceLook LookAtDevices()
{
    JackLookup lookup;
    DeviceLook look;
    if (lookup.Client() != nullptr) {
        look.devices = ListDevices(lookup.Client());
        look.rate = jack_get_sample_rate(lookup.Client());
    }
    return look;
}

// How long a listing waits at most for a fresh look: within the quarter
// second a window may take to answer, and many times what a server that
// runs takes. A server that takes longer (stalled) leaves the last look.
constexpr int FreshListWaitMs = 150;
// The first listing (at the start, before any window shows), and the first
// since the server went, wait as long as a server on a loaded machine may
// take: without it no device would be found.
constexpr int FirstListWaitMs = 2000;

// The devices as fresh as the server lets the watch's thread find them
// within the wait above: the GUI thread lists them (the device check, the
// settings), and a server that stalls must not hold it.
DeviceLook WatchDevices()
{
    // Never freed: its thread may wait on a stalled server to the end.
    static JackWatch<DeviceLook>* const watch = new JackWatch<DeviceLook>(LookAtDevices);
    return watch->Look(FreshListWaitMs, FirstListWaitMs);
}

// What the process callback reaches, through the stream's gate. Made before
// the client is activated and freed only after the client closed: a client
// that libjack freed by itself, or whose activation failed, may still call
// it, and then writes silence to its ports, so its context is never freed.
struct StreamContext {
    jack_port_t* out[2] = {};
    RtAudioCallback callback = nullptr;
    void* userData = nullptr;
    std::vector<float> interleaved; // capacity frames of two channels
    unsigned capacity = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> xrun{false};
    // Process calls so far, read by the GUI thread's stall check.
    std::atomic<uint64_t> cycles{0};
};

int Process(jack_nframes_t frames, void* arg)
{
    auto& gate = *static_cast<JackCallbackGate*>(arg);
    auto* context = static_cast<StreamContext*>(gate.Owner());
    context->cycles.fetch_add(1, std::memory_order_relaxed);
    // Past the gate the sound's callback runs; a stream let go (its era
    // passed) never runs it beside the stream that takes its place.
    JackCallbackGate::Pass pass(gate);
    auto* left = static_cast<float*>(jack_port_get_buffer(context->out[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(context->out[1], frames));
    if (left == nullptr || right == nullptr)
        return 0;
    if (!pass || !context->running.load(std::memory_order_acquire)) {
        std::memset(left, 0, sizeof(float) * frames);
        std::memset(right, 0, sizeof(float) * frames);
        return 0;
    }
    unsigned status = context->xrun.exchange(false, std::memory_order_relaxed)
                          ? RTAUDIO_OUTPUT_UNDERFLOW
                          : 0;
    float* block = context->interleaved.data();
    for (jack_nframes_t done = 0; done < frames;) {
        const unsigned count = std::min<unsigned>(frames - done, context->capacity);
        context->callback(block, nullptr, count, 0.0, status, context->userData);
        status = 0;
        for (unsigned i = 0; i < count; ++i) {
            left[done + i] = block[2 * i];
            right[done + i] = block[2 * i + 1];
        }
        done += count;
    }
    return 0;
}

int OnXrun(void* arg)
{
    auto& gate = *static_cast<JackCallbackGate*>(arg);
    JackCallbackGate::Pass pass(gate);
    if (pass)
        static_cast<StreamContext*>(gate.Owner())->xrun.store(true, std::memory_order_relaxed);
    return 0;
}

RtAudioError Failure(const std::string& text)
{
    return RtAudioError("JACK output: " + text, RtAudioError::SYSTEM_ERROR);
}

class JackAudioOutput final : public AudioOutputApi {
public:
    ~JackAudioOutput() override { CloseStream(); }

    unsigned DeviceCount() override
    {
        listed_ = WatchDevices();
        haveList_ = true;
        return static_cast<unsigned>(listed_.devices.size());
    }

    AudioDeviceInfo DeviceInfo(unsigned device) override
    {
        if (!haveList_)
            DeviceCount();
        AudioDeviceInfo info;
        if (device >= listed_.devices.size() || listed_.rate == 0)
            return info;
        const Device& found = listed_.devices[device];
        info.name = found.name;
        info.outputChannels = found.outputs;
        info.probed = found.outputs > 0 || found.inputs > 0;
        info.isDefaultOutput = device == 0 && found.outputs > 0;
        info.sampleRates.push_back(listed_.rate);
        return info;
    }

    unsigned OpenStream(const AudioStreamRequest& request, RtAudioCallback callback,
                        void* userData) override
    {
        if (client_)
            throw Failure("a stream is open already");
        Device device;
        {
            JackLookup lookup;
            if (lookup.Client() == nullptr)
                throw Failure("no server answers");
            const std::vector<Device> devices = ListDevices(lookup.Client());
            if (request.device >= devices.size())
                throw Failure("no device " + std::to_string(request.device));
            device = devices[request.device];
            if (jack_get_sample_rate(lookup.Client()) != StreamRate)
                throw Failure("the server does not run at 44100 Hz");
        }
        if (device.outputs < 2)
            throw Failure(device.name + " has fewer than two channels");

        client_ = JackClientOpenFor(("audio " + request.streamName).c_str(),
                                    request.streamName.c_str(), JackNoStartServer);
        if (!client_)
            throw Failure("the server takes no client " + request.streamName);
        // From here a failure leaves the client to CloseStream.
        auto context = std::make_unique<StreamContext>();
        context->callback = callback;
        context->userData = userData;
        context->capacity = std::max<unsigned>(jack_get_buffer_size(client_.client), MinCapacity);
        context->interleaved.assign(2 * static_cast<size_t>(context->capacity), 0.0f);
        device_ = device.name;
        name_ = request.streamName;
        for (int channel = 0; channel < 2; ++channel) {
            const std::string label = "outport " + std::to_string(channel);
            out_[channel] = jack_port_register(client_.client, label.c_str(),
                                               JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            context->out[channel] = out_[channel];
        }
        // The one input the MIDI inputs feed, so that JACK runs them before
        // this client each cycle; only where the device has an input.
        in_ = device.inputs > 0 ? jack_port_register(client_.client, "inport 0",
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0)
                                : nullptr;
        context_ = context.release();
        gate_ = new JackCallbackGate(client_.era, context_);
        if (!out_[0] || !out_[1] ||
            jack_set_process_callback(client_.client, Process, gate_) != 0 ||
            jack_set_xrun_callback(client_.client, OnXrun, gate_) != 0) {
            CloseStream();
            throw Failure("cannot register the stream's ports");
        }
        return jack_get_buffer_size(client_.client);
    }

    void StartStream() override
    {
        if (!JackClientUsable(client_))
            throw Failure("the stream's server went away");
        if (active_)
            return;
        context_->running.store(true, std::memory_order_release);
        if (!JackClientActivate(client_)) {
            // Kept inactive for good, with its gate and context: libjack
            // may still run the client's thread.
            CloseStream();
            throw Failure("the server did not activate " + name_);
        }
        active_ = true;
        opened_ = true;
        // As RtAudio did: the outputs to the device's first playback ports,
        // its first capture port to the input.
        const std::vector<std::string> playback = DevicePorts(client_.client, device_, JackPortIsInput);
        for (size_t channel = 0; channel < 2 && channel < playback.size(); ++channel)
            jack_connect(client_.client, jack_port_name(out_[channel]), playback[channel].c_str());
        if (in_ != nullptr) {
            const std::vector<std::string> capture = DevicePorts(client_.client, device_, JackPortIsOutput);
            if (!capture.empty())
                jack_connect(client_.client, capture[0].c_str(), jack_port_name(in_));
        }
        if (!counted_) {
            counted_ = true;
            NoteJackAudioRunning(true);
        }
        if (in_ != nullptr)
            LinkJackMidiBeforeAudio(name_);
        ConnectionsChanged();
    }

    void AbortStream() override
    {
        if (context_)
            context_->running.store(false, std::memory_order_release);
        if (active_ && JackClientUsable(client_))
            jack_deactivate(client_.client);
        active_ = false;
    }

    void CloseStream() override
    {
        const bool closes = JackClientUsable(client_);
        if (client_ || gate_ != nullptr)
            JackClientLetGo(client_, gate_);
        // A closed client calls nothing any more; a forgotten one may still
        // reach its context through the gate it keeps.
        if (closes)
            delete context_;
        gate_ = nullptr;
        context_ = nullptr;
        out_[0] = out_[1] = in_ = nullptr;
        active_ = false;
        watched_ = false;
        if (counted_)
            NoteJackAudioRunning(false);
        counted_ = false;
    }

    bool Lost() override { return opened_ && (!JackClientUsable(client_) || Stalled()); }

    int64_t CyclesRun() override
    {
        if (context_ == nullptr)
            return 0;
        return static_cast<int64_t>(context_->cycles.load(std::memory_order_relaxed));
    }

    std::vector<std::vector<std::string>> Connections() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A client reads the graph the server last switched to, and the
        // server switches only once every client finished its cycle (or at
        // its client time-out): a stream that ran no whole cycle since its
        // connections were made may read as connected to nothing, every
        // connection made since it hung unseen. Such a stream, like one
        // whose server went away, tells what it was last seen to feed (or
        // nothing, if it never was), so that no hanging stream's reading
        // takes the speakers from the stream opened in its place.
        if (!JackClientUsable(client_) || !active_ || context_ == nullptr ||
            context_->cycles.load(std::memory_order_relaxed) < settledAt_)
            return known_;
        std::vector<std::vector<std::string>> connections;
        for (jack_port_t* port : out_) {
            std::vector<std::string> peers = JackTakeNames(jack_port_get_all_connections(client_.client, port));
            std::sort(peers.begin(), peers.end());
            connections.push_back(std::move(peers));
        }
        known_ = connections;
        return connections;
    }

    void SetConnections(const std::vector<std::vector<std::string>>& connections) override
    {
        if (!JackClientUsable(client_) || !active_)
            return;
        for (size_t channel = 0; channel < 2 && channel < connections.size(); ++channel) {
            const std::vector<std::string>& wanted = connections[channel];
            const char* own = jack_port_name(out_[channel]);
            for (const std::string& peer : JackTakeNames(jack_port_get_all_connections(client_.client, out_[channel])))
                if (std::find(wanted.begin(), wanted.end(), peer) == wanted.end())
                    jack_disconnect(client_.client, own, peer.c_str());
            for (const std::string& peer : wanted)
                jack_connect(client_.client, own, peer.c_str());
        }
        ConnectionsChanged();
    }

private:
    // The program changed the stream's connections: they read true once the
    // stream has run a whole cycle that began after the change, the second
    // one counted from now.
    void ConnectionsChanged()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (context_ != nullptr)
            settledAt_ = context_->cycles.load(std::memory_order_relaxed) + 2;
    }

    // Whether the server has run StallFrames since this stream was last
    // seen to run a cycle; looked at on every call. Counted in the server's
    // own frames, so that a server that runs no cycle itself (it stalls, or
    // waits for a late client) makes no stream count as stalled.
    bool Stalled()
    {
        if (!active_ || context_ == nullptr)
            return false;
        const uint64_t cycles = context_->cycles.load(std::memory_order_relaxed);
        const jack_nframes_t frame = jack_last_frame_time(client_.client);
        if (!watched_ || cycles != seenCycles_) {
            watched_ = true;
            seenCycles_ = cycles;
            seenFrame_ = frame;
            return false;
        }
        return static_cast<jack_nframes_t>(frame - seenFrame_) >=
               (cycles == 0 ? FirstCycleFrames : StallFrames);
    }

    DeviceLook listed_;
    bool haveList_ = false;
    JackClient client_;
    StreamContext* context_ = nullptr;
    JackCallbackGate* gate_ = nullptr;
    jack_port_t* out_[2] = {};
    jack_port_t* in_ = nullptr;
    std::string device_, name_;
    bool active_ = false;
    bool opened_ = false;  // started once: its loss is worth telling
    bool counted_ = false; // counted as a stream running on JACK
    bool watched_ = false; // seenCycles_ and seenFrame_ hold a look
    uint64_t seenCycles_ = 0;
    jack_nframes_t seenFrame_ = 0;
    std::mutex mutex_;
    std::vector<std::vector<std::string>> known_;
    uint64_t settledAt_ = 0; // the cycle count from which a reading is true
};

} // namespace

std::unique_ptr<AudioOutputApi> CreateJackAudioOutput()
{
    return std::make_unique<JackAudioOutput>();
}
