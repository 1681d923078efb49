#pragma once
// The pitch measurement of an audio input: a period detector fed with 8-bit
// unsigned mono samples at 11025 Hz (128 is the zero line) records each period
// it finds into a ring of the last 31; the GUI thread asks for a frequency,
// 11025 divided by the ring's median, smoothed over the last four answers
// (fewer just after the history was cleared).
//
// The samples come from an ALSA capture device (8-bit unsigned, mono, 11025 Hz)
// read in 1024-frame chunks on a capture thread. The device list holds the
// capture-capable PCMs by description; a device's id is its index among the
// device hints.
//
// AnalyseSamples runs on the capture thread; every other operation on the GUI
// thread.
#include "platform/AlsaCapture.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class AudioInput {
public:
    static constexpr int SampleRate = 11025;
    static constexpr int RingSize = 31;

    static constexpr int ChunkFrames = 1024;

    AudioInput();
    ~AudioInput(); // closes the device
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // Reads the capture devices once, when none are known yet; the count.
    int ListDevices();
    // The name of entry `index`; empty when there is none.
    std::string GetDeviceName(int index);
    // The device id of entry `index`; 0 when there is none.
    int GetDeviceId(int index);
    // The id of the last entry whose name equals `name` regardless of case;
    // -1 when none does.
    int FindDevice(const std::string& name);

    // Starts capture from the device with this id, closing an open one first;
    // clears the frequency history. False, and closed, when it cannot be opened.
    bool Open(int deviceId);
    // Stops capture; nothing happens when nothing is open. The ring and the
    // detector keep their state for the next Open.
    void Close();
    bool IsOpen() const { return capture_.IsOpen(); }

    // Clears the new-periods flag, then lets found periods into the ring.
    void StartCollecting();
    // The smoothed frequency in Hz when a period was recorded since the last
    // call, else 0.0. Also 0.0 while fewer than 16 periods were ever recorded
    // (the median is still an empty slot); the history is then left as it was.
    float MeasureFrequency();
    // Runs the period detector over `count` samples, in order.
    void AnalyseSamples(const uint8_t* samples, int count);
    // Clears the frequency history, as a fresh capture does.
    void ClearHistory();

    // A copy of the period ring (0 = slot never written) and its next slot.
    std::array<int32_t, RingSize> Periods() const;
    int RingIndex() const;

private:
    void RecordPeriod(int32_t period);
    void Restart();

    std::vector<std::string> deviceNames_;
    std::vector<std::string> pcmNames_; // what ALSA opens, per entry
    std::vector<int16_t> deviceIds_;
    AlsaCapture capture_;

    mutable std::mutex lock_; // the ring, its index and the history
    std::atomic<bool> collect_{false};
    std::atomic<bool> newPeriods_{false};
    int ringIndex_ = 0;
    std::array<int32_t, RingSize> ring_{};
    float history_[4] = {};
    int answers_ = 0; // in the history since it was cleared, at most 4

    // Detector state, touched by the capture thread only.
    int previous_ = 128; // the first sample of all is not a crossing
    int referenceRise_ = 1;
    int tolerance_ = 0;
    int groupCount_ = 0;
    int sampleCounter_ = 0;
    int rejectCount_ = 0;
    int groupSum_ = 0;
    int referenceInterval_ = 0;
};
