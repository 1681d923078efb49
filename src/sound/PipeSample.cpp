#include "sound/PipeSample.h"

#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeVoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t SpareBytes = 8;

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

int32_t PipeLevelScale(int32_t levelOffset)
{
    const uint32_t divisor = static_cast<uint32_t>(levelOffset) + 1u;
    return divisor == 0 ? 0 : static_cast<int32_t>(1040187392u / divisor);
}

size_t PipeSampleAllocationSize(int32_t dataLength)
{
    return sizeof(PipeSample) + static_cast<size_t>(dataLength) + SpareBytes;
}

PipeSample* AllocatePipeSample(int32_t dataLength)
{
    if (dataLength < 0)
        return nullptr;
    auto* block = static_cast<PipeSample*>(std::calloc(1, PipeSampleAllocationSize(dataLength)));
    if (block)
        block->dataLength = dataLength;
    return block;
}

PipeSample* CopyPipeSample(const PipeSample& block)
{
    PipeSample* copy = AllocatePipeSample(block.dataLength);
    if (copy)
        std::memcpy(static_cast<void*>(copy), &block, PipeSampleAllocationSize(block.dataLength));
    return copy;
}

void ReleasePipeSample(PipeSample* block)
{
    std::free(block);
}

int PipeSample::ReleasePhaseIndex(const int16_t values[4], const int16_t deltas[4]) const
{
    const int32_t s = (values[0] + values[1] + values[2] + values[3]) >> 2;
    // The product wraps in 32 bits by design: the scale maps -peak..+peak onto
    // the top five bits.
    const uint32_t product =
        static_cast<uint32_t>(s + levelOffset) * static_cast<uint32_t>(levelScale);
    int b = static_cast<int32_t>(product) >> 26;
    if (deltas[0] + deltas[1] + deltas[2] + deltas[3] >= 0)
        b += 32;
    if (b < 0)
        b += 64;
    return b;
}

void PipeSample::EnterPart(PipeVoice& voice, const PipePart& part)
{
    voice.sample = this;
    voice.segmentEnd = Data() + part.end;
    voice.position = part.start - part.end;
    voice.format = part.format & 3;
    std::copy(part.startValues, part.startValues + 4, voice.decoderValue);
    std::copy(part.startDeltas, part.startDeltas + 4, voice.decoderDelta);
}

bool PipeSample::NextLoopSegment(PipeVoice& voice) const
{
    if (lastLoop < 0 || lastLoop >= MaxLoops)
        return false;
    int i = voice.loopIndex;
    // Each round either finds a segment or moves on; a block whose segments
    // are all empty (or whose tables are broken) must not hold the mixer.
    for (int round = 0; round < MaxLoops * MaxLoops; ++round) {
        if (i < 0 || i > lastLoop || loopOverlap[i] == 0)
            return false;
        int n = voice.loopCounters[i];
        n = n > 0 ? n - 1 : loopOverlap[i] - 1;
        voice.loopCounters[i] = static_cast<uint8_t>(n);
        const int k = lastLoop - n;
        if (k < 0 || k > lastLoop || loopPair[k] > lastLoop)
            return false;
        voice.loopIndex = loopPair[k];
        const PipePart& from = loops[i];
        const PipePart& to = loops[k];
        if (from.start >= 0 && from.start < to.end && to.end <= dataLength) {
            voice.segmentEnd = Data() + to.end;
            voice.position = from.start - to.end;
            voice.format = from.format & 3;
            std::copy(from.startValues, from.startValues + 4, voice.decoderValue);
            std::copy(from.startDeltas, from.startDeltas + 4, voice.decoderDelta);
            return true;
        }
        i = voice.loopIndex;
    }
    return false;
}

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
    int64_t m = int64_t(organ ? organ->AmplitudeLevel : 100) * stop.AmplitudeLevel *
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
            if (PipeVoice* previous = slot) {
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

namespace {

// A part's bytes with the padding behind it lie inside the data area.
bool PartFits(const PipePart& part, int32_t dataLength)
{
    if (part.format < 0 || part.format > 3)
        return false;
    const int64_t padding = part.format < 2 ? 2 : 4;
    return part.start >= 0 && part.start <= part.end &&
           int64_t(part.end) + padding <= dataLength;
}

// A loop record's start and end each point into the loop data; which start
// goes with which end is loopPair's business.
bool LoopPointsFit(const PipePart& loop, int32_t dataLength)
{
    if (loop.format < 0 || loop.format > 3)
        return false;
    const int64_t limit = int64_t(dataLength) - (loop.format < 2 ? 2 : 4);
    return loop.start >= 0 && loop.end >= 0 && loop.start <= limit && loop.end <= limit;
}

} // namespace

bool PipeSampleIsSound(const PipeSample& block)
{
    if (block.dataLength < 0 || !PartFits(block.attack, block.dataLength))
        return false;
    if (!block.sustained)
        return true; // a one-shot voice never leaves its attack
    if (block.lastLoop < -1 || block.lastLoop >= PipeSample::MaxLoops)
        return false;
    for (int k = 0; k <= block.lastLoop; ++k)
        if (!LoopPointsFit(block.loops[k], block.dataLength) || block.loopPair[k] > block.lastLoop)
            return false;
    for (int r = 0; r < 3; ++r) {
        const PipePart& release = block.releases[r];
        if (release.end == 0)
            continue; // absent
        if (!PartFits(release, block.dataLength))
            return false;
        const int32_t length = release.end - release.start;
        for (int32_t offset : block.restartOffsets[r])
            if (offset > 0 || offset < -length)
                return false;
    }
    return true;
}
