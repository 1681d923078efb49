/*
 * Runs one ALSA playback stream fed by the engine's callback. Open picks the first table mode the
 * PCM takes, derives the target latency and the period and buffer sizes, configures the PCM and,
 * through Start, allocates staging and starts the render thread. The thread queues one silent
 * cycle and starts the PCM, then repeats TopUp, WaitForRoom and WriteCycle until CloseStream sets
 * stopRequest_ or the thread sets stopFlag_ itself. The PCM and staging belong to the thread while
 * it runs; CloseStream joins it before releasing either.
 */
#include "audio/AudioRenderer.h"

#include "platform/AlsaPcm.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

// A device that takes nothing for this long is treated as gone.
constexpr int kStallMs = 2000;
constexpr int64_t kTenMs = 100000; // in 100 ns units

AlsaSampleFormat FormatOf(const OutputMode& mode)
{
    switch (mode.bits) {
    case 32: return AlsaSampleFormat::S32;
    case 16: return AlsaSampleFormat::S16;
    case 24: return AlsaSampleFormat::S24Packed;
    default: return AlsaSampleFormat::Float;
    }
}

// Real-time scheduling when the user's limits allow it; the output works
// without it, only with less margin.
void TryRealtimePriority()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return;
    sched_param param{};
    // The priority is capped at 70: a limit of 99 gives 70 and a limit of 20 gives 20; a failed
    // call leaves normal scheduling.
    param.sched_priority = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 70));
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

} // namespace

AudioRenderer::AudioRenderer() = default;

AudioRenderer::~AudioRenderer()
{
    CloseStream();
}

void AudioRenderer::Init(const std::string& endpointId)
{
    CloseStream();
    callbackContext_ = nullptr;
    endpointId_ = endpointId;
    defaultPeriod_ = minimumPeriod_ = -1;
}

int AudioRenderer::ProbeMode()
{
    CloseStream();
    if (endpointId_.empty())
        return 0;
    int result = 0;
    // Exclusive is tried first, so 2 wins whenever both would work; each PCM is closed again
    // before the next try.
    for (bool shared : {false, true}) {
        int error = 0;
        pcm_ = GetAlsaBackend().OpenPlayback(endpointId_, !shared, false, error);
        shared_ = shared;
        const bool found = pcm_ && FindFormat();
        pcm_.reset();
        if (found) {
            result = shared ? 1 : 2;
            break;
        }
    }
    CloseStream();
    return result;
}

bool AudioRenderer::FindFormat()
{
    // Table order is the order of preference; modeIndex_ and converter_ keep the first mode the
    // PCM takes.
    for (int i = 0; i < kOutputModeCount; ++i) {
        const OutputMode& mode = OutputModeTable[i];
        if (pcm_->Supports(FormatOf(mode), static_cast<unsigned>(mode.rate))) {
            modeIndex_ = i;
            converter_ = mode.convert;
            return true;
        }
    }
    return false;
}

bool AudioRenderer::AskPeriods()
{
    if (defaultPeriod_ >= 0 && minimumPeriod_ >= 0)
        return true;
    const OutputMode& mode = OutputModeTable[modeIndex_];
    unsigned microseconds = 0;
    if (pcm_->PeriodTimeMin(FormatOf(mode), static_cast<unsigned>(mode.rate), microseconds) < 0)
        return false;
    // Microseconds are kept in 100 ns units: 2900 us becomes 29000, and the default period,
    // max(29000, 100000), is 10 ms.
    minimumPeriod_ = static_cast<int64_t>(microseconds) * 10;
    defaultPeriod_ = std::max(minimumPeriod_, kTenMs);
    return true;
}

bool AudioRenderer::OpenShared(int32_t latencyMs)
{
    return Open(true, latencyMs);
}

bool AudioRenderer::OpenExclusive(int32_t latencyMs)
{
    return Open(false, latencyMs);
}

bool AudioRenderer::Open(bool shared, int32_t latencyMs)
{
    CloseStream();
    if (endpointId_.empty())
        return false;
    int error = 0;
    pcm_ = GetAlsaBackend().OpenPlayback(endpointId_, !shared, true, error);
    if (!pcm_)
        return false;
    shared_ = shared;
    if (!FindFormat() || !AskPeriods()) {
        CloseStream();
        return false;
    }
    const OutputMode& mode = OutputModeTable[modeIndex_];
    const int64_t period = shared ? defaultPeriod_ : minimumPeriod_;
    int64_t ms = latencyMs;
    // The latency is raised to at least one period and rounded up to whole ms. For example, 5 ms
    // with a 10 ms shared period becomes 10 ms, which at 48000 Hz is a target of 480 frames.
    if (ms * 10000 < period)
        ms = (period + 9999) / 10000;
    targetFrames_ = static_cast<int32_t>(ms * mode.rate / 1000);

    unsigned long periodFrames, bufferFrames;
    if (shared) {
        // In shared mode, ALSA's buffer holds the target plus one engine block, 480 + 128 = 608
        // frames at 48000 Hz. That is asked for as 608 * 10^7 / 48000 = 126666 in 100 ns units,
        // and each period is one block.
        requestedDuration_ = (static_cast<int64_t>(targetFrames_) + kEngineBlockFrames) * 10000000 / mode.rate;
        periodFrames = kEngineBlockFrames;
        bufferFrames = static_cast<unsigned long>(targetFrames_) + kEngineBlockFrames;
    } else {
        // One minimum period per cycle, two of them in the device.
        requestedDuration_ = minimumPeriod_;
        // In exclusive mode, 29000 units at 48000 Hz give 139 frames per period (at least 1) and a
        // buffer of 278.
        periodFrames = static_cast<unsigned long>(std::max<int64_t>(1, minimumPeriod_ * mode.rate / 10000000));
        bufferFrames = 2 * periodFrames;
    }
    // The sizes are checked after Configure, so a zero period or a buffer smaller than one period
    // fails the open just as a Configure error does.
    if (pcm_->Configure(FormatOf(mode), static_cast<unsigned>(mode.rate), periodFrames, bufferFrames) < 0 ||
        periodFrames == 0 || bufferFrames < periodFrames) {
        CloseStream();
        return false;
    }
    // The device buffer of a shared stream is all of ALSA's buffer; an
    // exclusive stream hands over one granted period per cycle.
    deviceBufferFrames_ = static_cast<uint32_t>(shared ? bufferFrames : periodFrames);
    if (shared) {
        // Room for a cycle: no more than the target waiting, and never so much
        // that the write would have to block.
        const uint32_t fits = deviceBufferFrames_ > kEngineBlockFrames ? deviceBufferFrames_ - kEngineBlockFrames : 0;
        roomLimitFrames_ = std::min<uint32_t>(static_cast<uint32_t>(std::max(targetFrames_, 0)), fits);
    }
    if (!Start()) {
        CloseStream();
        return false;
    }
    return true;
}

bool AudioRenderer::Start()
{
    const OutputMode& mode = OutputModeTable[modeIndex_];
    // A cycle is one engine block in shared mode and one device period in exclusive mode; the fill
    // threshold below is at least one cycle.
    cycleFrames_ = shared_ ? kEngineBlockFrames : deviceBufferFrames_;
    bytesPerFrame_ = static_cast<uint32_t>(BytesPerDeviceFrame(mode));
    cycleBytes_ = cycleFrames_ * bytesPerFrame_;
    fillThreshold_ = std::max(static_cast<uint32_t>(targetFrames_) * bytesPerFrame_, cycleBytes_);
    // The mode's extraBytes is room past the threshold, where the last block of Fill may end when
    // it overshoots.
    stagingCapacity_ = static_cast<size_t>(fillThreshold_) + static_cast<size_t>(mode.extraBytes);
    staging_ = static_cast<uint8_t*>(std::malloc(stagingCapacity_));
    if (!staging_)
        return false;
    filledBytes_ = readOffset_ = 0;
    stopRequest_.store(false);
    stopFlag_.store(false);
    try {
        thread_ = std::thread(&AudioRenderer::ThreadEntry, this);
    } catch (...) {
        return false;
    }
    return true;
}

void AudioRenderer::StopThread()
{
    if (!thread_.joinable())
        return;
    stopRequest_.store(true, std::memory_order_release);
    thread_.join();
}

void AudioRenderer::CloseStream()
{
    // The thread is joined first because it uses the PCM and the staging buffer released below.
    StopThread();
    pcm_.reset();
    std::free(staging_);
    staging_ = nullptr;
    stagingCapacity_ = filledBytes_ = readOffset_ = 0;
    cycleFrames_ = cycleBytes_ = fillThreshold_ = 0;
}

void AudioRenderer::ThreadEntry()
{
    BeginRendering();
    while (!stopRequest_.load(std::memory_order_acquire) && !stopFlag_.load(std::memory_order_relaxed))
        RenderCycle();
    // Drop discards what is still queued; it runs on the render thread before the join in
    // StopThread returns.
    pcm_->Drop();
}

void AudioRenderer::BeginRendering()
{
    // One silent cycle ahead of the first real one.
    std::memset(staging_, 0, cycleBytes_);
    filledBytes_ = cycleBytes_;
    readOffset_ = 0;
    WriteCycle();
    TryRealtimePriority();
    const int err = pcm_->Start();
    if (err < 0)
        Recovered(err);
}

void AudioRenderer::RenderCycle()
{
    TopUp();
    if (!WaitForRoom())
        return;
    WriteCycle();
}

void AudioRenderer::TopUp()
{
    if (filledBytes_ >= fillThreshold_)
        return;
    if (readOffset_ != 0) {
        // Unread bytes move to the front, so Fill appends at staging_ + filledBytes_ and stays
        // within the capacity.
        std::memmove(staging_, staging_ + readOffset_, filledBytes_);
        readOffset_ = 0;
    }
    Fill();
}

void AudioRenderer::Fill()
{
    float block[kEngineBlockFrames * 2];
    do {
        // The engine leaves the block unwritten while its port is not active.
        std::memset(block, 0, sizeof block);
        try {
            // A missing callback, or one that throws, gives a block of silence.
            if (callback_)
                callback_(block, nullptr, kEngineBlockFrames, 0.0, 0, callbackContext_);
        } catch (...) {
            std::memset(block, 0, sizeof block);
        }
        // The converter returns the bytes it wrote and carries its state in converterState_ from
        // block to block.
        filledBytes_ += static_cast<size_t>(converter_(block, staging_ + filledBytes_, converterState_));
    } while (filledBytes_ < fillThreshold_);
}

bool AudioRenderer::WaitForRoom()
{
    // In exclusive mode, the PCM is waited on for up to 2 s; a timeout stops the thread, while an
    // error is recovered and the cycle restarts from TopUp.
    if (!shared_) {
        const int ready = pcm_->Wait(kStallMs);
        if (ready > 0)
            return true;
        if (ready == 0)
            stopFlag_.store(true, std::memory_order_release);
        else
            Recovered(ready);
        return false;
    }
    // In shared mode, the queued delay is polled every 1 ms until it is at most roomLimitFrames_.
    // With a limit of 480, the 480 queued frames plus a 128-frame cycle fill the 608-frame buffer
    // exactly.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (stopRequest_.load(std::memory_order_acquire))
            return false;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStallMs)) {
            stopFlag_.store(true, std::memory_order_release);
            return false;
        }
        long delay = 0;
        const int err = pcm_->Delay(delay);
        if (err < 0) {
            if (!Recovered(err))
                return false;
        } else if (delay <= static_cast<long>(roomLimitFrames_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AudioRenderer::WriteCycle()
{
    const uint8_t* data = staging_ + readOffset_;
    unsigned long left = cycleFrames_;
    while (left > 0) {
        if (stopRequest_.load(std::memory_order_acquire) || stopFlag_.load(std::memory_order_relaxed))
            return;
        // Partial writes advance the data and continue; EAGAIN or zero frames written waits up to
        // 10 ms for room.
        const long written = pcm_->Write(data, left);
        if (written > 0) {
            data += static_cast<size_t>(written) * bytesPerFrame_;
            left -= static_cast<unsigned long>(std::min<long>(written, static_cast<long>(left)));
        } else if (written == -EAGAIN || written == 0) {
            pcm_->Wait(10);
        } else if (!Recovered(written)) {
            return;
        }
    }
    readOffset_ += cycleBytes_;
    filledBytes_ -= cycleBytes_;
}

// After an underrun or a suspend the PCM is made playable again and the cycle
// goes on; a device that is gone stops the thread, which then waits for the close.
bool AudioRenderer::Recovered(long error)
{
    const int err = static_cast<int>(error);
    // A missing or bad device gets no recovery attempt; any other error that Recover cannot clear
    // also stops the thread.
    if (err == -ENODEV || err == -EBADFD || pcm_->Recover(err) < 0) {
        stopFlag_.store(true, std::memory_order_release);
        return false;
    }
    return true;
}
