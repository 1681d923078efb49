#pragma once
// Capture from one ALSA PCM on a thread of its own: 8-bit unsigned mono
// frames are read in chunks of a fixed size and handed, full chunks only and
// in order, to a sink on the capture thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class AlsaCapturePcm;

class AlsaCapture {
public:
    using Sink = std::function<void(const uint8_t* samples, int count)>;

    AlsaCapture();
    ~AlsaCapture(); // closes
    AlsaCapture(const AlsaCapture&) = delete;
    AlsaCapture& operator=(const AlsaCapture&) = delete;

    // Opens `pcmName` through the installed ALSA backend and starts the
    // capture thread; closes a capture already running first. False, and
    // closed, when the device cannot be opened.
    bool Open(const std::string& pcmName, unsigned rate, int chunkFrames, Sink sink);
    // Stops the thread, drops what the device still holds and closes it.
    // Nothing happens when nothing is open.
    void Close();
    bool IsOpen() const { return pcm_ != nullptr; }

private:
    void Run();

    std::unique_ptr<AlsaCapturePcm> pcm_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    Sink sink_;
    std::vector<uint8_t> chunk_;
};

// libasound's capture PCM, used by the real ALSA backend.
std::unique_ptr<AlsaCapturePcm> OpenLibAsoundCapture(const std::string& name, unsigned rate,
                                                     unsigned long periodFrames, int& error);
