#pragma once
// The audio output library as the engine sees it: one API's device list and
// one output stream on it. The real one is RtAudio; tests install a double
// through SetAudioApiFactory. Errors are thrown as RtAudioError.
#include <rtaudio/RtAudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AudioDeviceInfo {
    std::string name; // UTF-8
    bool probed = false;
    unsigned outputChannels = 0;
    bool isDefaultOutput = false;
    std::vector<unsigned> sampleRates;
};

// A stream of two float32 output channels at 44100 Hz. On JACK it has one
// input as well, which the MIDI inputs are linked to (see OpenStream).
struct AudioStreamRequest {
    unsigned device = 0;
    unsigned bufferFrames = 0;
    unsigned numberOfBuffers = 0;
    std::string streamName; // on JACK the client's name
    int priority = 255;
};

class AudioOutputApi {
public:
    virtual ~AudioOutputApi() = default;
    virtual unsigned DeviceCount() = 0;
    virtual AudioDeviceInfo DeviceInfo(unsigned device) = 0;
    // Opens the stream with real-time scheduling, and again without it when
    // that is refused; answers the buffer frames granted. On JACK the stream
    // also gets one input that the callback ignores: the program's MIDI inputs
    // are linked to it when the stream starts, so that JACK runs them first
    // each cycle (output only where the device has no input).
    virtual unsigned OpenStream(const AudioStreamRequest& request, RtAudioCallback callback,
                                void* userData) = 0;
    virtual void StartStream() = 0;
    virtual void AbortStream() = 0;
    virtual void CloseStream() = 0;

    // Where a server lets other programs connect to the stream (JACK): for
    // each output channel, the full names of the ports it feeds, as last
    // seen while the stream ran. Empty for a stream that is not started, has
    // not yet run since it was connected, or a back end without connections.
    virtual std::vector<std::vector<std::string>> Connections() { return {}; }
    // Makes each channel feed exactly the ports listed for it (a port that
    // is gone is left out); nothing where there are no connections.
    virtual void SetConnections(const std::vector<std::vector<std::string>>& connections)
    {
        (void)connections;
    }
    // True once a started stream can no longer play: its server went away,
    // or it has run no cycle for two seconds while its server ran (JACK).
    // Connections then answers what it fed last.
    virtual bool Lost() { return false; }
    // The cycles the stream has run since it was opened; -1 from a back end
    // that does not count them.
    virtual int64_t CyclesRun() { return -1; }
};

using AudioApiFactory = std::function<std::unique_ptr<AudioOutputApi>(RtAudio::Api api)>;

// An object for `api`: the installed factory's, else the default one's (RtAudio
// unless a test program set another). May throw RtAudioError.
std::unique_ptr<AudioOutputApi> CreateAudioApi(RtAudio::Api api);
// The real outputs: RtAudio, but for JACK the program's own output
// (JackAudioOutput.h). Sets JACK_NO_START_SERVER (unless the user set it) so
// that listing devices never starts a JACK server.
std::unique_ptr<AudioOutputApi> CreateRtAudioApi(RtAudio::Api api);
// Installs a factory; an empty one restores the default. Reset between tests.
// Answers the factory installed before.
AudioApiFactory SetAudioApiFactory(AudioApiFactory factory);
// What an empty factory means; an empty one is RtAudio. Test programs make it
// a machine without devices, so that no test reaches a sound card by chance.
void SetDefaultAudioApiFactory(AudioApiFactory factory);
