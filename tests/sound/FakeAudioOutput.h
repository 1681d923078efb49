#pragma once
// A stand-in for the audio output library: a table of devices per API and a
// log of what the engine asked of them. Installs itself as the audio API
// factory while it lives.
#include "platform/AudioOutputApi.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct FakeDevice {
    std::string name;
    bool isDefault = false;
    bool probed = true;
    unsigned channels = 2;
    std::vector<unsigned> rates{44100, 48000};
    bool failOpen = false;    // openStream throws
    unsigned grantFrames = 0; // 0: grants what is asked
};

class FakeAudio {
public:
    struct Stream {
        RtAudioCallback callback = nullptr;
        void* userData = nullptr;
        AudioStreamRequest request;
    };

    FakeAudio()
    {
        SetAudioApiFactory([this](RtAudio::Api api) -> std::unique_ptr<AudioOutputApi> {
            Log("create " + std::to_string(api));
            if (api == failCreate)
                throw RtAudioError("no such audio system", RtAudioError::SYSTEM_ERROR);
            return std::make_unique<Api>(*this, api);
        });
    }
    ~FakeAudio() { SetAudioApiFactory(nullptr); }

    std::map<RtAudio::Api, std::vector<FakeDevice>> apis;
    RtAudio::Api failCreate = RtAudio::UNSPECIFIED;
    std::vector<std::string> log;
    // Told of every line as it is logged, while the engine's call runs.
    std::function<void(const std::string&)> onLog;
    std::vector<Stream> streams; // every stream opened, in order
    // A server with connections (JACK): what the running stream on each
    // device feeds, per channel. Starting a stream connects it to
    // "<device>:1" and "<device>:2", as JACK's device ports.
    std::map<std::string, std::vector<std::vector<std::string>>> graph;

private:
    void Log(const std::string& line)
    {
        log.push_back(line);
        if (onLog)
            onLog(line);
    }

    class Api final : public AudioOutputApi {
    public:
        Api(FakeAudio& owner, RtAudio::Api api) : owner_(owner), api_(api) {}
        unsigned DeviceCount() override { return static_cast<unsigned>(Devices().size()); }
        AudioDeviceInfo DeviceInfo(unsigned d) override
        {
            const FakeDevice& device = Devices().at(d);
            AudioDeviceInfo info;
            info.name = device.name;
            info.probed = device.probed;
            info.outputChannels = device.channels;
            info.isDefaultOutput = device.isDefault;
            info.sampleRates = device.rates;
            return info;
        }
        unsigned OpenStream(const AudioStreamRequest& request, RtAudioCallback callback,
                            void* userData) override
        {
            const FakeDevice& device = Devices().at(request.device);
            owner_.Log("open " + device.name + " " + std::to_string(request.bufferFrames) + "x" +
                       std::to_string(request.numberOfBuffers) + " " + request.streamName);
            if (device.failOpen)
                throw RtAudioError("device busy", RtAudioError::DRIVER_ERROR);
            owner_.streams.push_back({callback, userData, request});
            open_ = true;
            device_ = device.name;
            return device.grantFrames ? device.grantFrames : request.bufferFrames;
        }
        void StartStream() override
        {
            owner_.Log("start");
            if (api_ == RtAudio::UNIX_JACK)
                owner_.graph[device_] = {{device_ + ":1"}, {device_ + ":2"}};
        }
        std::vector<std::vector<std::string>> Connections() override
        {
            const auto found = owner_.graph.find(device_);
            return open_ && found != owner_.graph.end() ? found->second
                                                        : std::vector<std::vector<std::string>>{};
        }
        void SetConnections(const std::vector<std::vector<std::string>>& connections) override
        {
            if (open_ && api_ == RtAudio::UNIX_JACK)
                owner_.graph[device_] = connections;
        }
        void AbortStream() override
        {
            if (open_)
                owner_.Log("abort");
        }
        void CloseStream() override
        {
            if (open_)
                owner_.Log("close");
            if (open_)
                owner_.graph.erase(device_);
            open_ = false;
        }

    private:
        std::vector<FakeDevice>& Devices() { return owner_.apis[api_]; }
        FakeAudio& owner_;
        RtAudio::Api api_;
        bool open_ = false;
        std::string device_;
    };
};
