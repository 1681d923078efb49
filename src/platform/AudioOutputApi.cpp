/*
 * Creates the audio output object the engine uses for an RtAudio API. CreateAudioApi tries the
 * installed factory, then the program's default factory, and finally the real outputs.
 * RtAudioOutput adapts RtAudio, turning an AudioStreamRequest into a stereo float32 stream at
 * 44100 Hz. Any RtAudioError from RtAudio propagates to the caller.
 */
#include "platform/AudioOutputApi.h"

#include "platform/JackAudioOutput.h"
#include "platform/OrgReplaceable.h"

#include <cstdlib>

namespace {

// Empty unless a test installed a factory.
OrgReplaceable<AudioApiFactory> factory_;
// The program's (or test program's) choice; outlives the resets between tests.
AudioApiFactory defaultFactory_;

// RtAudio on ALSA and PulseAudio; JACK has the program's own output.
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

    // Opens the stream with real-time scheduling, and again without it when
    // that is refused; throws when both fail.
    unsigned OpenStream(const AudioStreamRequest& request, RtAudioCallback callback,
                        void* userData) override
    {
        RtAudio::StreamParameters output;
        output.deviceId = request.device;
        // Always two channels from channel 0, at a fixed 44100 Hz, whatever sampleRates the device
        // reports.
        output.nChannels = 2;
        output.firstChannel = 0;
        // RtAudio may change this in place; the final value is what OpenStream returns.
        unsigned frames = request.bufferFrames;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_SCHEDULE_REALTIME;
        options.numberOfBuffers = request.numberOfBuffers;
        options.streamName = request.streamName;
        options.priority = request.priority;
        try {
            audio_.openStream(&output, nullptr, RTAUDIO_FLOAT32, 44100, &frames, callback, userData,
                              &options, nullptr);
        } catch (const RtAudioError&) {
            // Without real-time rights (a desktop session without them, CI)
            // the scheduling request itself can be what fails.
            if (audio_.isStreamOpen())
                audio_.closeStream();
            // Restores the asked size, since the first attempt may have changed it. A second
            // failure throws to the caller.
            frames = request.bufferFrames;
            options.flags = 0;
            audio_.openStream(&output, nullptr, RTAUDIO_FLOAT32, 44100, &frames, callback, userData,
                              &options, nullptr);
        }
        return frames;
    }

    void StartStream() override { audio_.startStream(); }
    // Both methods do nothing when there is no running or no open stream.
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
    // Each layer is tested for emptiness, so an empty installed factory falls through to the
    // default one.
    if (factory_.Get())
        return factory_.Get()(api);
    if (defaultFactory_)
        return defaultFactory_(api);
    return CreateRtAudioApi(api);
}

std::unique_ptr<AudioOutputApi> CreateRtAudioApi(RtAudio::Api api)
{
    // The final 0 keeps a value the user already set. It is set before the API is chosen, so JACK
    // is covered as well.
    setenv("JACK_NO_START_SERVER", "1", 0);
    if (api == RtAudio::UNIX_JACK)
        return CreateJackAudioOutput();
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
