// The device threads' entry: the overlap guard, the renderer, and the post-mix
// that records the sum of all ports and reports the output levels.
#include "sound/OrgSound.h"

#include "sound/OrgEventReceivers.h"
#include "model/OrgFrameLink.h"
#include "sound/RenderBlock.h"
#include "sound/WavRecording.h"
#include "platform/OrgGlobals.h"
#include "platform/RealTimeThread.h"

#include <wx/intl.h>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int RingSize = 4096;
constexpr unsigned MaxPiece = 1024; // the ring and the renderer take no more at once

std::atomic<RenderFunction> render_{nullptr};
const OrgResetHook hook([] { render_ = nullptr; });

void PostLevels(OrgSound& sound, SoundPort& port, unsigned frames)
{
    const int16_t counted = static_cast<int16_t>(
        sound.levelFrames.load(std::memory_order_relaxed) + static_cast<int16_t>(frames));
    sound.levelFrames.store(counted, std::memory_order_relaxed);
    if (counted <= 12287)
        return;
    // The double next above 32.5, so that a full-scale peak shows 33.
    constexpr double scale = 32.50000000000001;
    const int left = static_cast<int>(std::nearbyint(sound.peakLeft.load() * scale));
    const int right = static_cast<int>(std::nearbyint(sound.peakRight.load() * scale));
    const int32_t limit = sound.voiceLimit.load(std::memory_order_relaxed);
    const int load = limit > 0 ? sound.peakVoices.load() * 33 / limit : 0;
    // The GUI thread's drain posts it; a full ring (the GUI stalled for
    // seconds) loses a meter reading, nothing else.
    port.notices.TryPush({AudioNotice::Levels, load << 16 | (right & 0xFF) << 8 | (left & 0xFF)});
    sound.levelFrames.store(0, std::memory_order_relaxed);
    sound.peakVoices.store(0, std::memory_order_relaxed);
    sound.peakLeft.store(0.0f, std::memory_order_relaxed);
    sound.peakRight.store(0.0f, std::memory_order_relaxed);
}

} // namespace

void SetRenderFunction(RenderFunction render)
{
    render_.store(render);
}

int AudioCallback(void* output, void*, unsigned frames, double, unsigned, void* userData)
{
    // Counted by the test build's hooks: this thread must not allocate, call
    // the toolkit or touch a file while it renders.
    RealTimeScope realTime(RealTimeRole::Audio);
    auto* port = static_cast<SoundPort*>(userData);
    auto* out = static_cast<float*>(output);
    if (!port || !(port->flags.load(std::memory_order_acquire) & SoundPort::Active)) {
        // A port closing (or not yet open) sends silence: the device would
        // otherwise play what the buffer held, the previous block again.
        std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
        return 0;
    }
    const uint8_t before = port->flags.fetch_or(SoundPort::InCallback, std::memory_order_acquire);
    if (before & SoundPort::InCallback) {
        // Another call still renders this port; the bit stays its own.
        std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
        uint8_t count = port->overruns.load(std::memory_order_relaxed);
        if (count < 10) {
            port->overruns.store(++count, std::memory_order_relaxed);
            if (count != 10)
                return 0;
        }
        port->notices.TryPush({AudioNotice::Overrun, 0});
        return 0;
    }
    port->overruns.store(0, std::memory_order_relaxed);
    RenderFunction render = render_.load(std::memory_order_relaxed);
    if (!render)
        render = RenderBlock;
    try {
        for (unsigned done = 0; done < frames;) {
            const unsigned piece = std::min(frames - done, MaxPiece);
            render(out + 2 * static_cast<size_t>(done), piece, *port);
            PostMix(out + 2 * static_cast<size_t>(done), piece, *port);
            done += piece;
        }
    } catch (abi::__forced_unwind&) {
        // JACK cancels its process thread when a stream closes, which may land
        // in the middle of a block; that unwinding must go on, or the C++
        // runtime aborts the whole program.
        port->flags.fetch_and(static_cast<uint8_t>(~SoundPort::InCallback), std::memory_order_release);
        throw;
    } catch (...) {
        // The device thread must go on; this block keeps what was rendered.
    }
    port->renderedCalls.fetch_add(1, std::memory_order_relaxed);
    port->flags.fetch_and(static_cast<uint8_t>(~SoundPort::InCallback), std::memory_order_release);
    return 0;
}

void FlushMixRing(int count)
{
    OrgSound& sound = *theSound;
    count = std::clamp(count, 0, RingSize);
    WriteWavValues(sound, sound.mixRing, static_cast<size_t>(count));
    int kept = 0;
    for (SoundPort& port : sound.ports) {
        if (!(port.flags.load(std::memory_order_relaxed) & SoundPort::Active))
            continue;
        port.pendingSamples = std::max(0, port.pendingSamples - count);
        kept = std::max(kept, port.pendingSamples);
    }
    kept = std::min(kept, RingSize - count);
    std::memmove(sound.mixRing, sound.mixRing + count, sizeof(float) * static_cast<size_t>(kept));
    std::fill(sound.mixRing + kept, sound.mixRing + kept + count, 0.0f);
}

void PostMix(float* block, unsigned frames, SoundPort& port)
{
    OrgSound* sound = theSound;
    if (!sound)
        return;
    if (sound->wavFile.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(sound->wavLock);
        if (sound->wavTaking.load(std::memory_order_relaxed) &&
            !sound->wavHeld.load(std::memory_order_relaxed)) {
            const int n = 2 * static_cast<int>(std::min(frames, MaxPiece));
            if (sound->openPorts.load(std::memory_order_relaxed) <= 1) {
                WriteWavValues(*sound, block, static_cast<size_t>(n));
            } else {
                const int over = port.pendingSamples + n - RingSize;
                if (over > 0) {
                    FlushMixRing(over);
                    port.pendingSamples = RingSize - n;
                }
                float* to = sound->mixRing + port.pendingSamples;
                for (int i = 0; i < n; ++i)
                    to[i] += block[i];
                port.pendingSamples += n;
                int ready = RingSize;
                for (const SoundPort& p : sound->ports)
                    if (p.flags.load(std::memory_order_relaxed) & SoundPort::Active)
                        ready = std::min(ready, p.pendingSamples);
                if (ready > 0)
                    FlushMixRing(ready);
            }
            if (sound->wavStopRequest.load(std::memory_order_acquire))
                EndWavTaking(*sound, WavProblem::None);
        }
    }
    if (port.index == sound->mainPort.load(std::memory_order_relaxed))
        PostLevels(*sound, port, frames);
}

void DrainAudioNotices()
{
    OrgSound* sound = theSound;
    if (!sound)
        return;
    for (SoundPort& port : sound->ports) {
        AudioNotice notice;
        while (port.notices.TryPop(notice)) {
            if (notice.kind == AudioNotice::Levels) {
                PostAudioLevels(notice.value);
            } else if (OrgFrameLink* frame = GetOrgFrameLink()) {
                frame->PostError(
                    wxGetTranslation("Audio driver overrun occured. Try to set higher delay."));
            }
        }
    }
    sound->ReapWavWriter();
}
