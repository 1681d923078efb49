#pragma once
// The recorder. The device threads only copy their blocks into the writer's
// ring (under the engine's wavLock, which the ports' device threads share
// while two or more ports record into one sum); the writer thread does every
// file operation: it appends what the ring holds, and when the recording ends
// it stores the sizes in the header, closes the file, clears `wavFile` and
// tells the user why a recording ended early.
#include "foundation/OrgSpscRing.h"
#include "sound/OrgSound.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <thread>

class WavWriter {
public:
    // About twelve seconds of stereo: the writer may stall that long on a
    // slow disk before a frame is lost.
    static constexpr size_t RingValues = size_t{1} << 20;

    // Starts the thread; `file` is open with its 44-byte header written.
    WavWriter(OrgSound& sound, std::FILE* file);
    // Joins.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Device thread (the one holding wavLock): false when the ring is full.
    bool Append(const float* values, size_t count) { return ring_.TryPushAll(values, count); }
    // Any thread: nothing more comes; the writer finishes the file with what
    // the ring holds. Only atomics, so a device thread may call it.
    void End(WavProblem why);
    // GUI thread: waits until the file is complete and closed.
    void Join();
    // Whether the file is complete and closed.
    bool Done() const { return done_.load(std::memory_order_acquire); }

private:
    void Run();

    OrgSound& sound_;
    std::FILE* file_;
    OrgSpscRing<float> ring_{RingValues};
    std::atomic<bool> ended_{false};
    std::atomic<int> problem_{static_cast<int>(WavProblem::None)};
    std::atomic<bool> done_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_; // Join's nudge; otherwise the writer looks every few ms
    std::thread thread_;
};

// Device thread, under wavLock: appends `count` values to the running
// recording. One that would outgrow the 32-bit sizes, or a full ring, ends
// the recording (the writer tells the user why). Nothing without a recording.
void WriteWavValues(OrgSound& sound, const float* values, size_t count);
// Under wavLock: no more values are taken; the writer finishes the file.
void EndWavTaking(OrgSound& sound, WavProblem why);
// Tells the user why a recording ended early (not on a device thread).
void ReportWavProblem(WavProblem problem);
