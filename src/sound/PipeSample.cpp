#include "sound/PipeSample.h"

#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeVoice.h"
#include "sound/ProcessorPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

constexpr size_t SpareBytes = 8;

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

namespace {

// The users beyond the first of every shared block. Looked up only as pipes
// are prepared, shared or freed, never while the sound plays them.
std::mutex sharedMutex;
std::unordered_map<const PipeSample*, int>& ExtraUsers()
{
    static std::unordered_map<const PipeSample*, int> users;
    return users;
}

} // namespace

PipeSample* SharePipeSample(PipeSample* block)
{
    if (block) {
        std::lock_guard<std::mutex> lock(sharedMutex);
        ++ExtraUsers()[block];
    }
    return block;
}

int PipeSampleUsers(const PipeSample* block)
{
    if (!block)
        return 0;
    std::lock_guard<std::mutex> lock(sharedMutex);
    const auto found = ExtraUsers().find(block);
    return found == ExtraUsers().end() ? 1 : 1 + found->second;
}

bool ReleasePipeSample(PipeSample* block)
{
    if (!block)
        return false;
    {
        std::lock_guard<std::mutex> lock(sharedMutex);
        auto& users = ExtraUsers();
        const auto found = users.find(block);
        if (found != users.end()) {
            if (--found->second == 0)
                users.erase(found);
            return false; // other pipes still sound it
        }
    }
    // A worker whose voice run was taken over may still be mixing copies of
    // voices that read this block; only its freeing has to wait for them.
    AudioProcessorPool::WaitForStaleCopies();
    std::free(block);
    return true;
}

void ReleaseTableEntry(PipeSample*& entry, int64_t& bytes)
{
    if (!entry)
        return;
    const auto size = static_cast<int64_t>(PipeSampleAllocationSize(entry->dataLength));
    if (ReleasePipeSample(entry))
        bytes -= size;
    entry = nullptr;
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
