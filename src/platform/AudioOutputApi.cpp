#include "platform/AudioOutputApi.h"

#include "foundation/OrgGlobals.h"

#include <cstdlib>

namespace {

AudioApiFactory factory_;
AudioApiFactory defaultFactory_;
const OrgResetHook hook([] { factory_ = nullptr; });

class RtAudioOutput final : public AudioOutputApi {
public:
    explicit RtAudioOutput(RtAudio::Api api) : audio_(api) { audio_.showWarnings(false); }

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
        RtAudio::StreamParameters output;
        output.deviceId = request.device;
        output.nChannels = 2;
        output.firstChannel = 0;
        unsigned frames = request.bufferFrames;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_SCHEDULE_REALTIME;
        options.numberOfBuffers = request.numberOfBuffers;
        options.streamName = request.streamName;
        options.priority = request.priority;
        try {
            audio_.openStream(&output, nullptr, RTAUDIO_FLOAT32, 44100, &frames, callback,
                              userData, &options, nullptr);
        } catch (const RtAudioError&) {
            // Without real-time rights (a desktop session without them, CI)
            // the scheduling request itself can be what fails.
            if (audio_.isStreamOpen())
                audio_.closeStream();
            frames = request.bufferFrames;
            options.flags = 0;
            audio_.openStream(&output, nullptr, RTAUDIO_FLOAT32, 44100, &frames, callback,
                              userData, &options, nullptr);
        }
        return frames;
    }

    void StartStream() override { audio_.startStream(); }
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
    RtAudio audio_;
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
