#pragma once
// The own audio output on one ALSA playback device. It picks the first mode of
// OutputModeTable the device takes (only what the device itself takes in
// exclusive mode, through ALSA's conversions in shared mode) and runs a render
// thread that pulls 128-frame 44100 Hz float blocks from the engine, converts
// them to the device's rate and format and hands the device one cycle at a time.
#include "audio/OutputConverters.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class AlsaPcm;

// The engine's audio callback form (RtAudio's): output, input, frames, stream
// time, status, user data.
using AudioRenderCallback = int (*)(void* output, void* input, unsigned frames, double streamTime,
                                    unsigned status, void* userData);

class AudioRenderer {
public:
    AudioRenderer();
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // The device's PCM name; an empty id leaves the renderer without a device.
    void Init(const std::string& endpointId);
    // Handed unchanged to the callback as its user data (the engine's port).
    void SetCallbackContext(void* context) { callbackContext_ = context; }
    // Renders silence until set (the engine sets its AudioCallback). Not while
    // streaming.
    void SetCallback(AudioRenderCallback callback) { callback_ = callback; }

    // 2: some mode works exclusively; 1: some mode works shared; 0: none.
    // Leaves no stream open.
    int ProbeMode();
    bool OpenShared(int32_t latencyMs);
    bool OpenExclusive(int32_t latencyMs);
    // Ends the stream within one render cycle; keeps the device.
    void CloseStream();

    // What the open stream runs with (for the engine's and the tests' eyes).
    bool Streaming() const { return pcm_ != nullptr; }
    bool Shared() const { return shared_; }
    int ModeIndex() const { return modeIndex_; }
    uint32_t DeviceBufferFrames() const { return deviceBufferFrames_; }
    int32_t TargetFrames() const { return targetFrames_; }
    uint32_t CycleFrames() const { return cycleFrames_; }
    uint32_t FillThreshold() const { return fillThreshold_; }
    size_t StagingCapacity() const { return stagingCapacity_; }
    // The device buffer asked for in shared mode, in units of 100 ns.
    int64_t RequestedBufferDuration() const { return requestedDuration_; }
    // The render thread has stopped by itself (device gone or silent).
    bool StoppedByItself() const { return stopFlag_.load(std::memory_order_acquire); }

private:
    bool Open(bool shared, int32_t latencyMs);
    bool FindFormat();
    bool AskPeriods();
    bool Start();
    void StopThread();
    void ThreadEntry();
    void BeginRendering();
    void RenderCycle();
    void TopUp();
    void Fill();
    bool WaitForRoom();
    void WriteCycle();
    bool Recovered(long error);

    void* callbackContext_ = nullptr;
    AudioRenderCallback callback_ = nullptr;
    std::string endpointId_;
    std::unique_ptr<AlsaPcm> pcm_;

    uint32_t deviceBufferFrames_ = 0;
    int32_t targetFrames_ = 0;
    int64_t defaultPeriod_ = -1; // 100 ns units, asked once per renderer
    int64_t minimumPeriod_ = -1;
    int64_t requestedDuration_ = 0;
    bool shared_ = false;

    uint8_t* staging_ = nullptr;
    size_t stagingCapacity_ = 0;
    size_t filledBytes_ = 0;
    size_t readOffset_ = 0;

    Converter converter_ = nullptr;
    int modeIndex_ = -1;
    ConverterState converterState_; // zero when made, kept across opens
    uint32_t cycleFrames_ = 0;
    uint32_t bytesPerFrame_ = 0;
    uint32_t cycleBytes_ = 0;
    uint32_t fillThreshold_ = 0;
    uint32_t roomLimitFrames_ = 0;

    std::thread thread_;
    // Set by CloseStream, read by the render thread at every wait.
    std::atomic<bool> stopRequest_{false};
    // Set by the render thread when the device is gone or stays silent.
    std::atomic<bool> stopFlag_{false};
};
