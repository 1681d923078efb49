#include "platform/AudioOutputApi.h"

#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"
#include "platform/JackGraph.h"
#include "platform/RtMidiPorts.h"

#include <algorithm>

#include <cstdlib>

namespace {

OrgReplaceable<AudioApiFactory> factory_;
// The program's (or test program's) choice; outlives the resets between tests.
AudioApiFactory defaultFactory_;

class RtAudioOutput final : public AudioOutputApi {
public:
    explicit RtAudioOutput(RtAudio::Api api) : audio_(api), jack_(api == RtAudio::UNIX_JACK)
    {
        audio_.showWarnings(false);
    }
    ~RtAudioOutput() override { NoteStopped(); }

    unsigned DeviceCount() override { return audio_.getDeviceCount(); }

    AudioDeviceInfo DeviceInfo(unsigned device) override
    {
        const RtAudio::DeviceInfo info = audio_.getDeviceInfo(device);
        AudioDeviceInfo out;
        out.name = info.name;
        out.probed = info.probed;
        out.outputChannels = info.outputChannels;
        out.isDefaultOutput = info.isDefaultOutput;
        out.sampleRates = info.sampleRates;
        return out;
    }

    unsigned OpenStream(const AudioStreamRequest& request, RtAudioCallback callback,
                        void* userData) override
    {
        if (audio_.getCurrentApi() == RtAudio::UNIX_JACK) {
            // The server names the client after the stream, with a number
            // appended when that name is taken; the ports that are new once
            // the stream runs are the stream's.
            ownPattern_ = "^" + JackRegexQuote(request.streamName) + "(-[0-9]+)?:";
            portsBefore_ = JackGraph().OutputPorts(ownPattern_);
        }
        // On JACK the stream gets one input too, which the callback ignores:
        // the MIDI inputs feed it (LinkJackMidiBeforeAudio), so JACK runs them
        // before this client and a note plays in the block of its own cycle.
        // Where the device has no input, or refuses one, output only.
        linked_ = false;
        name_ = request.streamName;
        if (jack_) {
            bool inputs = false;
            try {
                inputs = audio_.getDeviceInfo(request.device).inputChannels > 0;
            } catch (const RtAudioError&) {
            }
            if (inputs) {
                try {
                    const unsigned frames = Open(request, callback, userData, true);
                    linked_ = true;
                    return frames;
                } catch (const RtAudioError&) {
                    if (audio_.isStreamOpen())
                        audio_.closeStream();
                }
            }
        }
        return Open(request, callback, userData, false);
    }

    void StartStream() override
    {
        audio_.startStream();
        if (jack_ && !running_) {
            running_ = true;
            NoteJackAudioRunning(true);
        }
        if (linked_)
            LinkJackMidiBeforeAudio(name_);
        if (ownPattern_.empty() || !ownPorts_.empty())
            return;
        for (const std::string& port : JackGraph().OutputPorts(ownPattern_))
            if (!std::binary_search(portsBefore_.begin(), portsBefore_.end(), port))
                ownPorts_.push_back(port);
    }
    void AbortStream() override
    {
        if (audio_.isStreamRunning())
            audio_.abortStream();
    }
    void CloseStream() override
    {
        if (audio_.isStreamOpen())
            audio_.closeStream();
        ownPorts_.clear();
        NoteStopped();
    }

    std::vector<std::vector<std::string>> Connections() override
    {
        std::vector<std::vector<std::string>> connections;
        if (ownPorts_.empty())
            return connections;
        JackGraph graph;
        // A server that no longer answers tells nothing about the ports.
        if (!graph.Connected())
            return connections;
        for (const std::string& port : ownPorts_)
            connections.push_back(graph.Peers(port));
        return connections;
    }

    void SetConnections(const std::vector<std::vector<std::string>>& connections) override
    {
        if (ownPorts_.empty())
            return;
        JackGraph graph;
        if (!graph.Connected())
            return;
        for (size_t channel = 0; channel < ownPorts_.size() && channel < connections.size(); ++channel) {
            const std::string& port = ownPorts_[channel];
            const std::vector<std::string>& wanted = connections[channel];
            for (const std::string& peer : graph.Peers(port))
                if (std::find(wanted.begin(), wanted.end(), peer) == wanted.end())
                    graph.Disconnect(port, peer);
            for (const std::string& peer : wanted)
                graph.Connect(port, peer);
        }
    }

private:
    void NoteStopped()
    {
        if (running_)
            NoteJackAudioRunning(false);
        running_ = false;
    }

    // Opens the stream with real-time scheduling, and again without it when
    // that is refused; throws when both fail.
    unsigned Open(const AudioStreamRequest& request, RtAudioCallback callback, void* userData,
                  bool withInput)
    {
        RtAudio::StreamParameters output;
        output.deviceId = request.device;
        output.nChannels = 2;
        output.firstChannel = 0;
        RtAudio::StreamParameters input;
        input.deviceId = request.device;
        input.nChannels = 1;
        input.firstChannel = 0;
        RtAudio::StreamParameters* in = withInput ? &input : nullptr;
        unsigned frames = request.bufferFrames;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_SCHEDULE_REALTIME;
        options.numberOfBuffers = request.numberOfBuffers;
        options.streamName = request.streamName;
        options.priority = request.priority;
        try {
            audio_.openStream(&output, in, RTAUDIO_FLOAT32, 44100, &frames, callback, userData,
                              &options, nullptr);
        } catch (const RtAudioError&) {
            // Without real-time rights (a desktop session without them, CI)
            // the scheduling request itself can be what fails.
            if (audio_.isStreamOpen())
                audio_.closeStream();
            frames = request.bufferFrames;
            options.flags = 0;
            audio_.openStream(&output, in, RTAUDIO_FLOAT32, 44100, &frames, callback, userData,
                              &options, nullptr);
        }
        return frames;
    }

    RtAudio audio_;
    const bool jack_;
    bool linked_ = false;
    bool running_ = false; // counted as a stream running on JACK
    std::string name_;
    // On JACK: the pattern of the stream's client names, the matching ports
    // before the stream opened, and the stream's own ports by channel.
    std::string ownPattern_;
    std::vector<std::string> portsBefore_;
    std::vector<std::string> ownPorts_;
};

} // namespace

std::unique_ptr<AudioOutputApi> CreateAudioApi(RtAudio::Api api)
{
    if (factory_.Get())
        return factory_.Get()(api);
    if (defaultFactory_)
        return defaultFactory_(api);
    return CreateRtAudioApi(api);
}

std::unique_ptr<AudioOutputApi> CreateRtAudioApi(RtAudio::Api api)
{
    setenv("JACK_NO_START_SERVER", "1", 0);
    return std::make_unique<RtAudioOutput>(api);
}

AudioApiFactory SetAudioApiFactory(AudioApiFactory factory)
{
    return factory_.Set(std::move(factory));
}

void SetDefaultAudioApiFactory(AudioApiFactory factory)
{
    defaultFactory_ = std::move(factory);
}
