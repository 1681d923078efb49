#pragma once
// The recorder. The device threads only copy their blocks into the writer's
// ring (under the engine's wavLock, which the ports' device threads share
// while two or more ports record into one sum); the writer thread does every
// file operation: it appends what the ring holds, keeps the header's sizes
// up with what is on disk as the take grows, and when the recording ends it
// stores the final sizes, closes the file and clears `wavFile`. Why a
// recording ended early is told on the GUI thread once the writer is joined.
#include "foundation/OrgSpscRing.h"
#include "platform/ReplaceFile.h"
#include "sound/OrgSound.h"

#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

class WavWriter {
public:
    // About twelve seconds of stereo: the writer may stall that long on a
    // slow disk before a frame is lost.
    static constexpr size_t RingValues = size_t{1} << 20;

    // The header's sizes lag the samples on disk by at most this much (a
    // second of the take), so that a program killed mid-take leaves a file
    // that plays to about its last second.
    static constexpr uint64_t SizesLagBytes = 44100 * 8;

    // Starts the thread; `file` is open at `path` (as the user chose it) with
    // its 44-byte header written.
    WavWriter(OrgSound& sound, std::FILE* file, const wxString& path);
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
    // Once joined: why the recording ended early, the system's error number
    // of a failed write (0 without one), and the file.
    WavProblem Problem() const { return static_cast<WavProblem>(problem_.load()); }
    int SystemError() const { return systemError_.load(); }
    const wxString& Path() const { return path_; }

private:
    void Run();
    // A write failed with `systemError`: the recording ends with what is on disk.
    void Fail(int systemError);

    OrgSound& sound_;
    std::FILE* file_;
    const wxString path_; // read on the GUI thread only
    OrgSpscRing<float> ring_{RingValues};
    std::atomic<bool> ended_{false};
    std::atomic<int> problem_{static_cast<int>(WavProblem::None)};
    std::atomic<int> systemError_{0};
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
// The first lines of every box about a recording's file: "Can not write
// file", then which file and the system's reason.
wxString RecordingFileProblemText(const wxString& path, replace_file::Problem problem,
                                  int systemError);
// Tells the user why the recording at `path` ended early (GUI thread).
void ReportWavProblem(WavProblem problem, const wxString& path, int systemError);
