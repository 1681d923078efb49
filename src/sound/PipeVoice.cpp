#include "sound/PipeVoice.h"

#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeSample.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

int32_t CentsToPitchDelta(int cents)
{
    const int c = std::clamp(cents, -1200, 1200);
    return static_cast<int32_t>(std::lround((std::pow(2.0, c / 1200.0) - 1.0) * 65536.0));
}

// Starting a pipe: the voices PlayPipe takes from the pool and links into
// their windchest group.
namespace {

template <typename T>
T Entry(const std::vector<T>& table, int index, T fallback)
{
    return index >= 0 && static_cast<size_t>(index) < table.size()
               ? table[static_cast<size_t>(index)]
               : fallback;
}

// Links `voice` at the head of its group's list; the caller holds the lock.
void Link(OrgSound& engine, PipeVoice* voice)
{
    std::atomic<PipeVoice*>& head = engine.groupVoices[voice->windchestGroup];
    voice->next = head.load(std::memory_order_relaxed);
    head.store(voice, std::memory_order_relaxed);
}

} // namespace

void PipeSample::PlayPipe(int velocity, int pipe, OrgStop& stop, OrgManual& manual)
{
    OrgSound* engine = theSound;
    if (!engine || pipe < 0)
        return;
    const size_t p = static_cast<size_t>(pipe);
    if (p >= stop.soundingMark.size() || p >= stop.voiceSlot.size())
        return;
    const OrgModel* organ = theOrganModel;

    // Amplitude: the three levels in percent; halvings keep the product near
    // 10000 and move into the voice's shift, which stops at 0.
    int64_t m = int64_t(organ ? int(organ->AmplitudeLevel) : 100) * stop.AmplitudeLevel *
                Entry<int16_t>(stop.PipeAmpli, pipe, 100) / 100;
    int shift = 7;
    while (m > 10000 && shift > 0) {
        m >>= 1;
        --shift;
    }
    const int64_t amplitude = m * 32768 / 10000;

    const int port = manual.outPort >= 0 && manual.outPort <= 3 ? manual.outPort : 0;
    // Group k is windchest record k: record 0 is the organ's built-in group,
    // a stop's windchests count from 1.
    const int group = std::clamp<int>(stop.WindchestGroup, 0, OrgSound::GroupCount - 1);
    const int32_t pitchStep = CentsToPitchDelta(Entry<int16_t>(stop.PipePitch, pipe, 0) + stop.StopPitch);
    const int32_t pan = std::clamp<int32_t>(Entry<int16_t>(stop.PipePanpot, pipe, 64), 0, 127);
    const int32_t filter = Entry<int16_t>(stop.PipeHFF, pipe, 1);
    const int32_t now = organ ? organ->RenderClock.load(std::memory_order_relaxed) : 0;
    const OrgWindchest* windchest =
        organ && static_cast<size_t>(group) < organ->Windchests.size()
            ? organ->Windchests[static_cast<size_t>(group)].get()
            : nullptr;
    PipeVoice*& slot = stop.voiceSlot[p];
    int16_t& mark = stop.soundingMark[p];
    // Shared with the device threads' renderers, which walk the group under
    // it, and ResetVoices on the GUI thread; nothing below allocates, touches
    // a file or calls the toolkit while it is held.
    std::mutex& groupLock = engine->groupLocks[group];

    const auto fillCommon = [&](PipeVoice& v) {
        v.sample = this;
        v.volumeShift = shift;
        v.outputPort = static_cast<uint8_t>(port);
        v.windchestGroup = static_cast<uint8_t>(group);
        v.startTime = now;
        v.pan = pan;
        v.pitchStep = pitchStep;
        v.filter = filter;
    };

    if (velocity != 0) {
        if (mark > 0)
            return;
        PipeVoice* voice = engine->TakeVoice();
        if (!voice)
            return;
        fillCommon(*voice);
        voice->state = sustained ? 0 : 2;
        EnterPart(*voice, attack);
        voice->gain = voice->gainTarget = static_cast<int32_t>(amplitude);
        // Voices of one pipe enter their loop cycle at different points.
        int32_t r = now ^ engine->voicesInUse.load(std::memory_order_relaxed);
        for (int i = 0; i <= std::min(lastLoop, MaxLoops - 1); ++i) {
            if (r & 1)
                voice->loopCounters[i] = static_cast<uint8_t>(loopOverlap[i] - 1);
            r >>= 1;
        }
        int64_t volume = int64_t(stop.StopVolume) * Entry<int16_t>(stop.PipeVolume, pipe, 100) *
                         manual.volume;
        const int dynamic = g_orgConfig ? g_orgConfig->GetDynamicLevel() : 0;
        if (dynamic != 0)
            volume = volume * (((velocity - 64) >> std::clamp(dynamic, 0, 31)) + 64) / 64;
        voice->volume = static_cast<int32_t>(std::clamp<int64_t>(volume, 0, INT32_MAX));
        {
            std::lock_guard<std::mutex> lock(groupLock);
            // Only a voice this pipe still owns: the renderer hands ended
            // ones back, and a restart of the sound empties the pool.
            if (PipeVoice* previous = slot; previous && previous->ownerSlot == &slot) {
                previous->gain = 0;
                previous->sample = nullptr;
            }
            slot = voice;
            voice->ownerSlot = &slot;
            Link(*engine, voice);
        }
        if (sustained && mark <= 0)
            ++mark;
        return;
    }

    if (!sustained)
        return;
    mark = 0;
    const double windchestGain = windchest ? windchest->currentGain.Load() : 1.0;
    const int envelope = static_cast<int>(Entry<uint32_t>(stop.ADSR, pipe, 0) & 0xFF);
    PipeVoice* release = nullptr;
    if (releases[0].end != 0 && (envelope < 1 || envelope > 3) && windchestGain != 0.0 &&
        !(organ && organ->HideRelease))
        release = engine->TakeVoice();

    PipeVoice* unused = nullptr;
    {
        std::lock_guard<std::mutex> lock(groupLock);
        PipeVoice* old = slot;
        slot = nullptr;
        if (old && old->ownerSlot != &slot)
            old = nullptr;
        if (release && !old)
            unused = release;
        if (release && old) {
            const int32_t held = now - old->startTime;
            int kind = held >= midReleaseLimit ? 0 : held >= shortReleaseLimit ? 1 : 2;
            if (releases[kind].end == 0)
                kind = 0;
            const PipePart& part = releases[kind];
            fillCommon(*release);
            EnterPart(*release, part);
            release->state = kind == 0 ? 2 : kind == 1 ? 3 : 4;
            release->volume = old->volume;
            release->gain = 0;
            int64_t a = amplitude;
            const int32_t attackLength = attack.start - attack.end;
            if (engine->releaseAmp.load(std::memory_order_relaxed) && old->state == 0 &&
                attackLength != 0)
                a -= a * old->position / (2 * int64_t(attackLength));
            if (engine->scaleRelease.load(std::memory_order_relaxed) && held >= 0 && held <= 255)
                a = (a * (held * 32 + 16384)) >> 15;
            const int32_t target =
                static_cast<int32_t>(std::llround(static_cast<double>(a) * windchestGain));
            release->gainTarget = target;
            release->gainStep = std::max(1, (target + 512) >> 10);
            const int index = ReleasePhaseIndex(old->decoderValue, old->decoderDelta);
            const int32_t offset = restartOffsets[kind][index];
            const int32_t partStart = part.start - part.end;
            // A restart point outside the part (a damaged cache) enters at the
            // start, where EnterPart put the voice.
            if (offset >= partStart && offset <= 0) {
                release->position = offset;
                std::copy(restartValues[kind][index], restartValues[kind][index] + 4,
                          release->decoderValue);
                std::copy(restartDeltas[kind][index], restartDeltas[kind][index] + 4,
                          release->decoderDelta);
            }
            Link(*engine, release);
        }
        if (old) {
            old->gainTarget = old->gain;
            old->gainStep = (old->gain >> 10) <= 1 ? -1 : -(old->gain >> 10);
            old->ownerSlot = nullptr;
        }
    }
    if (unused)
        engine->GiveBackVoice(unused);
}
