#pragma once
// The pitch measurement of an audio input: a period detector fed with 8-bit
// unsigned mono samples at 11025 Hz (128 is the zero line) records each period
// it finds into a ring of the last 31; the GUI thread asks for a frequency,
// 11025 divided by the ring's median, smoothed over the last four answers.
//
// AnalyseSamples runs on the capture thread; every other operation on the GUI
// thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class AudioInput {
public:
    static constexpr int SampleRate = 11025;
    static constexpr int RingSize = 31;

    AudioInput();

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

    mutable std::mutex lock_; // the ring, its index and the history
    std::atomic<bool> collect_{false};
    std::atomic<bool> newPeriods_{false};
    int ringIndex_ = 0;
    std::array<int32_t, RingSize> ring_{};
    float history_[4] = {};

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
