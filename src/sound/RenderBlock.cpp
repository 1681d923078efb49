#include "sound/RenderBlock.h"

#include "model/OrgModel.h"
#include "platform/OrgGlobals.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/ProcessorPool.h"
#include "sound/TremulantModulation.h"
#include "sound/VstHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A piece of a block; longer calls are cut into pieces of this size.
constexpr int MaxPieceFrames = 1024;
// Mix frames of one piece: up to 1024 frames at +200 cents fine tune
// (about 1,151) after the three carried frames.
constexpr int MaxMixFrames = 1160;
constexpr int CarryFrames = 3;
constexpr int TrebleRingSize = 128;
// Frames left in a release from which it fades out rather than being cut at
// its end: 10240 bytes.
constexpr int32_t FadeTailBytes = -10240;
constexpr int32_t FadeAgeMs = 250;
// The closing fade: as long as a key let go takes to fade (1024 envelope
// steps of two frames).
constexpr int CloseFadeFrames = 2048;

} // namespace

// Everything one piece works in: one per port record, made on the GUI thread.
struct alignas(64) RenderScratch {
    float mix[2 * (CarryFrames + MaxMixFrames)];
    int32_t groupSum[2 * (MaxGroupFrames + 2)];
    float groupGain[MaxMixFrames];
    float tremGain[MaxPortTremulants][MaxMixFrames];
    float left[MaxPieceFrames];
    float right[MaxPieceFrames];
    // What the port's effect plug-in writes.
    float effectLeft[MaxPieceFrames];
    float effectRight[MaxPieceFrames];
    // The voices of this port in the groups that workers help to mix.
    PipeVoice* mixList[OrgSound::VoiceCount];
};

RenderScratch* NewRenderScratch()
{
    return new RenderScratch(); // aligned new (C++17): 64-byte rows for the mixer
}

void RenderScratchDeleter::operator()(RenderScratch* scratch) const
{
    delete scratch;
}

namespace {


void Silence(float* output, int frames)
{
    std::fill(output, output + 2 * static_cast<size_t>(frames), 0.0f);
}

// A voice belongs to this port when it was started for it, or when its own
// port is not open and this is the main port: otherwise nothing would render
// or retire it and the pool would drain.
bool BelongsTo(const PipeVoice& voice, const SoundPort& port, const OrgSound& sound, int main)
{
    if (voice.outputPort == port.index)
        return true;
    const bool open = voice.outputPort < OrgSound::PortCount &&
                      (sound.ports[voice.outputPort].flags.load(std::memory_order_relaxed) &
                       SoundPort::Active) != 0;
    return !open && port.index == main;
}

// A release (or one-shot) that should fade: too many voices and it has
// sounded a while, or it is near its end and not fading yet.
void DecideFade(PipeVoice& voice, OrgSound& sound, int32_t now)
{
    // The pool lock is also taken by PlayPipe (MIDI input thread, GUI thread)
    // and by ResetVoices and SetVoiceLimit (GUI thread); every holder only
    // moves pointers and counters: no allocation, file or toolkit call.
    std::lock_guard<std::mutex> lock(sound.poolLock);
    const bool crowded = sound.voicesInUse.load(std::memory_order_relaxed) >=
                             sound.voiceFadeThreshold.load(std::memory_order_relaxed) &&
                         now - voice.startTime > FadeAgeMs;
    const bool nearEnd = voice.gainStep >= 0 && voice.position >= FadeTailBytes;
    if (!crowded && !nearEnd)
        return;
    if (voice.gainStep > 0 && voice.gain < voice.gainTarget) {
        // Still fading in (a release taking over from its key's voice): a
        // fade from where it is now would silence it before it is heard, and
        // a release short enough to start in its own tail would never sound.
        // It fades out from its level once it has reached it.
        const int32_t step = voice.gainTarget >> 11;
        voice.nextGainStep = step <= 1 ? -1 : -step;
        return;
    }
    const int32_t step = voice.gain >> 11; // about 2048 steps to silence
    voice.gainStep = step <= 1 ? -1 : -step;
}

// Returns the voices of group `g` on this port that ended to the pool, once
// they are mixed. Under the group's lock.
void RetireGroup(OrgSound& sound, SoundPort& port, int g, int main)
{
    std::atomic<PipeVoice*>& head = sound.groupVoices[g];
    PipeVoice* previous = nullptr;
    for (PipeVoice* v = head.load(std::memory_order_relaxed); v;) {
        PipeVoice* next = v->next;
        if (!BelongsTo(*v, port, sound, main)) {
            previous = v;
            v = next;
            continue;
        }
        // A sustained voice whose key no longer owns it and that is not
        // fading (a fade overwritten) would sound for ever: cut it.
        if (v->state <= 1 && v->gainStep >= 0 && (!v->ownerSlot || *v->ownerSlot != v))
            v->sample = nullptr;
        if (!v->sample || v->gain == 0) {
            // The stop must not keep pointing at a voice back in the pool.
            if (v->ownerSlot && *v->ownerSlot == v)
                *v->ownerSlot = nullptr;
            if (previous)
                previous->next = next;
            else
                head.store(next, std::memory_order_relaxed);
            sound.GiveBackVoice(v);
        } else {
            previous = v;
        }
        v = next;
    }
}

// Mixes every voice of group `g` on this port into `sum`, then returns the
// voices that ended to the pool.
void MixGroup(OrgSound& sound, SoundPort& port, int g, int groupFrames, int32_t pan, int main,
              int32_t now, int32_t* sum)
{
    // Also taken by PlayPipe (the MIDI input thread, or the GUI thread under
    // the MIDI lock) and by ResetVoices (GUI thread); no holder allocates,
    // touches a file or calls the toolkit while it holds it.
    std::lock_guard<std::mutex> lock(sound.groupLocks[g]);
    // Mixed a run at a time, so that the filters of several voices run side
    // by side; a voice's fade is decided before it is mixed.
    PipeVoice* run[32];
    int held = 0;
    for (PipeVoice* v = sound.groupVoices[g].load(std::memory_order_relaxed); v; v = v->next) {
        if (!BelongsTo(*v, port, sound, main))
            continue;
        if (v->state > 1)
            DecideFade(*v, sound, now);
        run[held++] = v;
        if (held == 32) {
            MixGroupVoices(run, held, groupFrames, pan, sum);
            held = 0;
        }
    }
    MixGroupVoices(run, held, groupFrames, pan, sum);
    RetireGroup(sound, port, g, main);
}

// A windchest group of one piece: what is known before its voices are mixed.
struct GroupWork {
    int group;
    OrgWindchest* chest;
    float gain;
    int frames; // groupFrames
    int32_t pan;
    int32_t* sum;
};

// The groups of one piece, then added into the mix in group order. Mixed
// here one group after the other, or cut into runs of voices that this
// thread and the pool's workers take in any order.
struct GroupBatch {
    OrgSound* sound;
    SoundPort* port;
    int main;
    int32_t now;
    int n;
    int count = 0;
    GroupWork work[OrgSound::GroupCount];
    int runs = 0;
    // Runs of voices, each mixed by one thread into a sum of its own, and
    // the index into `work` of each run's group.
    VoiceRun run[AudioProcessorPool::MaxBatch] = {};
    int runWork[AudioProcessorPool::MaxBatch] = {};
};

void MixGroupWork(void* context, int index)
{
    GroupBatch& batch = *static_cast<GroupBatch*>(context);
    const GroupWork& w = batch.work[index];
    std::fill(w.sum, w.sum + 2 * (w.frames + 2), 0);
    MixGroup(*batch.sound, *batch.port, w.group, w.frames, w.pan, batch.main, batch.now, w.sum);
    FitGroupFrames(w.sum, w.frames, batch.n);
}

// Pieces of voices per mixing thread: whole groups (13 for 8 threads) would
// leave most threads idle while the last groups are mixed, and a piece that a
// worker the system does not run leaves late is mixed again here: the
// smaller, the less is lost.
constexpr int RunsPerThread = 6;
// The smallest piece: each run adds a sum to clear and to add up. The
// largest is what a worker has room to copy: 16,384 voices in pieces of that
// size, cut at the 13 groups' ends, are 45 runs, within a batch.
constexpr int MinRunVoices = 4;

// Mixes the piece's groups on this thread and up to `helpers` of `pool`'s
// workers. A group stays locked here until its own runs are mixed, wherever
// they are (a mutex is unlocked by the thread that locked it, and PlayPipe
// must not change a voice being mixed); then its runs are added up in its
// first run's sum, its ended voices retired and its lock released, while
// the workers go on with the later groups.
void SpreadGroups(GroupBatch& batch, AudioProcessorPool& pool, int helpers, PipeVoice** list)
{
    OrgSound& sound = *batch.sound;
    SoundPort& port = *batch.port;
    // Taken in group order, as by every renderer; PlayPipe and ResetVoices
    // hold one at a time. No holder allocates, touches a file or calls the
    // toolkit.
    std::unique_lock<std::mutex> locks[OrgSound::GroupCount];
    int first[OrgSound::GroupCount + 1];
    int total = 0;
    for (int i = 0; i < batch.count; ++i) {
        const int g = batch.work[i].group;
        locks[i] = std::unique_lock<std::mutex>(sound.groupLocks[g]);
        first[i] = total;
        for (PipeVoice* v = sound.groupVoices[g].load(std::memory_order_relaxed); v; v = v->next) {
            if (!BelongsTo(*v, port, sound, batch.main))
                continue;
            if (v->state > 1)
                DecideFade(*v, sound, batch.now);
            if (total < OrgSound::VoiceCount)
                list[total++] = v;
        }
    }
    first[batch.count] = total;

    // The voices of all groups in pieces of `size`, each piece cut where a
    // group ends; a group without voices of this port still gets its (empty)
    // run, whose sum is its zeroed group sum.
    const int target = std::max(1, std::min(RunsPerThread * (helpers + 1),
                                            AudioProcessorPool::MaxBatch - batch.count));
    const int size = std::clamp((total + target - 1) / target, MinRunVoices,
                                AudioProcessorPool::MaxRunVoices);
    batch.runs = 0;
    for (int i = 0; i < batch.count; ++i) {
        const GroupWork& w = batch.work[i];
        int at = first[i];
        do {
            // Room for one run of each later group, whatever happens (a run
            // too long for a worker is then mixed here).
            const bool last = batch.runs + batch.count - i >= AudioProcessorPool::MaxBatch;
            const int end = last ? first[i + 1] : std::min(first[i + 1], (at / size + 1) * size);
            batch.run[batch.runs] = {list + at, end - at, w.frames, w.pan,
                                     pool.BatchSums(port.index, batch.runs)};
            batch.runWork[batch.runs] = i;
            ++batch.runs;
            at = end;
        } while (at < first[i + 1]);
    }
    pool.StartRuns(port.index, batch.run, batch.runs, helpers);
    pool.HelpRuns(port.index);

    // Each group is finished and unlocked as soon as its own runs are mixed,
    // the first ones while workers still mix the last: the MIDI and GUI
    // threads wait for a group no longer than it takes to mix it. Once every
    // run is finished no worker touches the batch, its voices or its sums.
    int r = 0;
    for (int i = 0; i < batch.count; ++i) {
        GroupWork& w = batch.work[i];
        const int firstRun = r;
        for (; r < batch.runs && batch.runWork[r] == i; ++r)
            pool.FinishRun(port.index, r);
        w.sum = batch.run[firstRun].sum;
        const int values = 2 * (w.frames + 2);
        for (int more = firstRun + 1; more < r; ++more) {
            const int32_t* add = batch.run[more].sum;
            for (int k = 0; k < values; ++k)
                w.sum[k] = static_cast<int32_t>(static_cast<uint32_t>(w.sum[k]) +
                                                static_cast<uint32_t>(add[k]));
        }
        RetireGroup(sound, port, w.group, batch.main);
        locks[i].unlock();
        FitGroupFrames(w.sum, w.frames, batch.n);
    }
}

// Moving average over the last `length` frames of each channel, carried
// across blocks by the port's rings.
void TrebleFilter(SoundPort& port, float* frames, int n, int length)
{
    if (port.trebleIndex < 0) {
        std::memset(port.trebleRing, 0, sizeof(port.trebleRing));
        port.trebleIndex = 0;
    }
    const int mask = TrebleRingSize - 1;
    int index = port.trebleIndex;
    for (int c = 0; c < 2; ++c) {
        float* ring = port.trebleRing[c];
        float sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += ring[(index - i) & mask];
        int at = index;
        for (int k = 0; k < n; ++k) {
            at = (at + 1) & mask;
            const float x = frames[2 * k + c];
            sum += x - ring[(at - length) & mask];
            ring[at] = x;
            frames[2 * k + c] = sum / static_cast<float>(length);
        }
    }
    port.trebleIndex = (index + n) & mask;
}

void RaisePeak(std::atomic<float>& peak, float value)
{
    float seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void RenderPiece(float* output, int frames, SoundPort& port)
{
    OrgSound* sound = theSound;
    if (appExiting.load(std::memory_order_relaxed) || !sound) {
        Silence(output, frames);
        return;
    }
    OrgModel* organ = theOrganModel;
    const int main = sound->mainPort.load(std::memory_order_relaxed);
    const bool isMain = port.index == main;
    if (isMain && organ)
        organ->RenderClock.store(sound->ClockMs(), std::memory_order_relaxed);
    // Acquire: the organ's stops, tremulants and windchests, built while it
    // was clear, are read below.
    if (!sound->organSounding.load(std::memory_order_acquire)) {
        Silence(output, frames);
        return;
    }
    const int32_t inUse = sound->voicesInUse.load(std::memory_order_relaxed);
    if (inUse > sound->peakVoices.load(std::memory_order_relaxed))
        sound->peakVoices.store(static_cast<int16_t>(std::min<int32_t>(inUse, INT16_MAX)),
                                std::memory_order_relaxed);

    // Mix frames: the fine tune plays the mix faster or slower.
    const int32_t cents = GetFineTuneCents();
    const int32_t delta = GetFineTunePitchDelta();
    int n = frames;
    if (cents != 0) {
        n = static_cast<int>(
            ((((int64_t(frames) * delta + port.fineTunePhase) >> 16) + frames) & ~int64_t(1)));
        n = std::clamp(n, 0, MaxMixFrames);
        if (n == 0)
            n = frames;
    }

    if (!port.scratch) {
        Silence(output, frames);
        return;
    }
    RenderScratch& b = *port.scratch;
    std::memcpy(b.mix, port.carryFrames, sizeof(port.carryFrames));
    float* fresh = b.mix + 2 * CarryFrames;
    std::fill(fresh, fresh + 2 * n, 0.0f);

    // Tremulant oscillators.
    TremulantResult results[MaxPortTremulants];
    const float* gains[MaxPortTremulants];
    int tremulants = 0;
    if (organ) {
        tremulants = std::min<int>(static_cast<int>(organ->Tremulants.size()), MaxPortTremulants);
        for (int t = 0; t < tremulants; ++t) {
            gains[t] = b.tremGain[t];
            OrgTremulant* tremulant = organ->Tremulants[static_cast<size_t>(t)].get();
            if (tremulant)
                results[t] = RunTremulant(*tremulant, TremulantDrawn(*tremulant),
                                          port.tremulants[t], b.tremGain[t], n, isMain);
        }
    }

    // Windchest groups: mixed here, or spread over the processor pool's
    // workers while this thread mixes too; added in group order either way.
    const int32_t volume = sound->volume.load(std::memory_order_relaxed);
    // The GUI may change it while this block renders: read it once.
    const int32_t adjust = organ != nullptr ? organ->VolumeAdjust.Load() : 0;
    const int32_t volumeAdjust = adjust > 0 ? adjust : 100;
    GroupBatch batch{sound, &port, main,
                     organ ? organ->RenderClock.load(std::memory_order_relaxed) : 0, n, 0, {}};
    for (int g = 0; g < OrgSound::GroupCount; ++g) {
        if (!sound->groupVoices[g].load(std::memory_order_relaxed))
            continue;
        OrgWindchest* chest = organ && static_cast<size_t>(g) < organ->Windchests.size()
                                  ? organ->Windchests[static_cast<size_t>(g)].get()
                                  : nullptr;
        const double enclosure = chest ? UpdateEnclosureGain(*chest, organ->Enclosures) : 1.0;
        int groupFrames = n;
        if (chest)
            groupFrames += 2 * GroupPitchOffset(*chest, results, tremulants);
        batch.work[batch.count++] = {g,
                                     chest,
                                     GroupOutputGain(enclosure, volume, volumeAdjust),
                                     std::clamp(groupFrames, 1, MaxGroupFrames),
                                     chest ? chest->Panpot.Load() : 64,
                                     b.groupSum};
    }
    AudioProcessorPool* pool =
        sound->multiThread.load(std::memory_order_relaxed) ? sound->processorPool.get() : nullptr;
    const int64_t helpers = pool ? int64_t(sound->voicesInUse.load(std::memory_order_relaxed)) *
                                       n / pool->VoiceFramesPerHelper()
                                 : 0;
    const bool spread = pool && helpers > 0 && pool->ServesCaller();
    if (spread)
        SpreadGroups(batch, *pool,
                     static_cast<int>(std::min<int64_t>(helpers, pool->StartedWorkers())),
                     b.mixList);
    for (int i = 0; i < batch.count; ++i) {
        const GroupWork& w = batch.work[i];
        if (!spread)
            MixGroupWork(&batch, i);
        std::fill(b.groupGain, b.groupGain + n, w.gain);
        if (w.chest)
            ApplyGroupTremulants(*w.chest, results, gains, tremulants, b.groupGain, n);
        for (int k = 0; k < n; ++k) {
            fresh[2 * k] += static_cast<float>(w.sum[2 * k]) * b.groupGain[k];
            fresh[2 * k + 1] += static_cast<float>(w.sum[2 * k + 1]) * b.groupGain[k];
        }
    }

    const int trebleLength = std::min(sound->hffLen.load(std::memory_order_relaxed), TrebleRingSize);
    if (trebleLength > 1 && n > 0)
        TrebleFilter(port, fresh, n, trebleLength);

    // Output three frames behind the mix; with a fine tune, resampled by
    // linear interpolation with the phase carried across blocks.
    if (cents == 0) {
        for (int k = 0; k < frames; ++k) {
            b.left[k] = b.mix[2 * k];
            b.right[k] = b.mix[2 * k + 1];
        }
    } else {
        const int last = CarryFrames + n - 1;
        int32_t phase = port.fineTunePhase;
        int read = 0;
        if (phase > 65535) {
            phase -= 65536;
            read = 1;
        }
        for (int k = 0; k < frames; ++k) {
            const int ia = std::min(read, last);
            const int ib = std::min(read + 1, last);
            const float t = static_cast<float>(phase) / 65536.0f;
            b.left[k] = b.mix[2 * ia] + (b.mix[2 * ib] - b.mix[2 * ia]) * t;
            b.right[k] = b.mix[2 * ia + 1] + (b.mix[2 * ib + 1] - b.mix[2 * ia + 1]) * t;
            phase += delta;
            if (phase > 65535) {
                phase -= 65536;
                read += 2;
            } else if (phase < 0) {
                phase += 65536;
            } else {
                ++read;
            }
        }
        // The next block's frame 0 is this block's frame n.
        port.fineTunePhase = phase + (read > n ? 65536 : 0);
    }
    std::memcpy(port.carryFrames, b.mix + 2 * n, sizeof(port.carryFrames));

    float* left = b.left;
    float* right = b.right;
    if (VstHost* host = g_vstHost) {
        float* inputs[2] = {b.left, b.right};
        float* outputs[2] = {b.effectLeft, b.effectRight};
        if (host->ProcessPort(port.index, inputs, outputs, frames)) {
            left = b.effectLeft;
            right = b.effectRight;
        }
    }

    if (sound->internalReverb.load(std::memory_order_relaxed))
        port.reverb.Process(left, right, left, right, frames);

    // The sound closing: everything this port sends, the reverb's and the
    // plug-ins' tails too, falls to silence in the time a key let go takes.
    if (sound->fadingOut.load(std::memory_order_acquire)) {
        if (port.fadeLeft < 0)
            port.fadeLeft = CloseFadeFrames;
        for (int k = 0; k < frames; ++k) {
            const float gain = static_cast<float>(port.fadeLeft) / CloseFadeFrames;
            left[k] *= gain;
            right[k] *= gain;
            if (port.fadeLeft > 0)
                --port.fadeLeft;
        }
        if (port.fadeLeft == 0)
            port.faded.store(true, std::memory_order_release);
    }

    float peakLeft = 0.0f;
    float peakRight = 0.0f;
    for (int k = 0; k < frames; ++k) {
        const float l = std::isnan(left[k]) ? 0.0f : std::clamp(left[k], -1.0f, 1.0f);
        const float r = std::isnan(right[k]) ? 0.0f : std::clamp(right[k], -1.0f, 1.0f);
        output[2 * k] = l;
        output[2 * k + 1] = r;
        peakLeft = std::max(peakLeft, std::fabs(l));
        peakRight = std::max(peakRight, std::fabs(r));
    }
    RaisePeak(sound->peakLeft, peakLeft);
    RaisePeak(sound->peakRight, peakRight);
}

} // namespace

int RenderBlock(float* output, unsigned frames, SoundPort& port)
{
    while (frames > 0) {
        const int piece = static_cast<int>(std::min<unsigned>(frames, MaxPieceFrames));
        RenderPiece(output, piece, port);
        output += 2 * piece;
        frames -= static_cast<unsigned>(piece);
    }
    return 0;
}
