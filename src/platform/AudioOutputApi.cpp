#include "platform/AudioOutputApi.h"

#include "foundation/OrgGlobals.h"
#include "platform/RtMidiPorts.h"

#include <cstdlib>

namespace {

AudioApiFactory factory_;
AudioApiFactory defaultFactory_;
const OrgResetHook hook([] { factory_ = nullptr; });

class RtAudioOutput final : public AudioOutputApi {
public:
    explicit RtAudioOutput(RtAudio::Api api) : audio_(api), jack_(api == RtAudio::UNIX_JACK)
    {
        audio_.showWarnings(false);
    }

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
        if (linked_)
            LinkJackMidiBeforeAudio(name_);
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
    }

private:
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
    std::string name_;
};

} // namespace

std::unique_ptr<AudioOutputApi> CreateAudioApi(RtAudio::Api api)
{
    if (factory_)
        return factory_(api);
    if (defaultFactory_)
        return defaultFactory_(api);
    return CreateRtAudioApi(api);
}

std::unique_ptr<AudioOutputApi> CreateRtAudioApi(RtAudio::Api api)
{
    setenv("JACK_NO_START_SERVER", "1", 0);
    return std::make_unique<RtAudioOutput>(api);
}

void SetAudioApiFactory(AudioApiFactory factory)
{
    factory_ = std::move(factory);
}

void SetDefaultAudioApiFactory(AudioApiFactory factory)
{
    defaultFactory_ = std::move(factory);
}
