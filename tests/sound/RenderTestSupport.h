#pragma once
// A small organ on a real engine for the block renderer's tests: two
// windchest groups, port 0 open as the main port, voices started by hand
// from synthetic sample blocks of every format.
#include "files/OrgFile.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "sound/PipeSample.h"
#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"
#include "support/TestPipeSamples.h"
#include "support/TestSettings.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace render_test {

// A sine of `period` frames, amplitude `amplitude`, `frames` frames long in
// `channels` channels (the right channel a quarter period ahead).
inline std::vector<int16_t> Tone(int frames, int channels, double period, double amplitude)
{
    std::vector<int16_t> v(static_cast<size_t>(frames * channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(f * channels + c)] = static_cast<int16_t>(
                std::lround(amplitude * std::sin(2 * M_PI * (f + c * period / 4) / period)));
    return v;
}

// format 0..3: compressed mono, raw mono, compressed stereo, raw stereo.
// Sustained: a 40-frame attack, then a whole-period loop of `loopFrames`
// frames, and a release of `releaseFrames`. One-shot: the attack only.
inline PipeSamplePtr MakeBlock(int format, bool sustained = true, int loopFrames = 64,
                               int releaseFrames = 64, int attackFrames = 40)
{
    const int channels = format >= 2 ? 2 : 1;
    const bool compress = format == 0 || format == 2;
    const auto attack = Tone(attackFrames, channels, loopFrames, 9000);
    const auto loop = Tone(loopFrames, channels, loopFrames, 9000);
    const auto release = Tone(releaseFrames, channels, loopFrames, 9000);
    PipeBlockBuilder builder(channels, compress);
    builder.SetPeak(9000);
    builder.SetSustained(sustained);
    const int32_t a = attackFrames * channels;
    builder.WriteAttack({attack.data(), a, a});
    if (sustained) {
        PipeLoopPoints points;
        points.count = 1;
        points.ends[0] = loopFrames;
        const int32_t l = loopFrames * channels;
        builder.WriteLoopData({loop.data(), l, l}, points);
        const int32_t r = releaseFrames * channels;
        builder.WriteRelease(0, {release.data(), r, r});
    }
    return PipeSamplePtr(builder.Finish());
}

// A voice at full amplitude on `port`, state 1 (sustained) unless given.
inline void StartVoice(PipeVoice& v, PipeSample& block, int port = 0, int32_t pitch = 0,
                       int32_t filter = 1, int32_t state = -1)
{
    std::memset(&v, 0, sizeof(v));
    v.sample = &block;
    block.EnterPart(v, block.attack);
    v.gain = v.gainTarget = 32768;
    v.volumeShift = 7;
    v.pan = 64;
    v.volume = 1000000;
    v.pitchStep = pitch;
    v.filter = filter;
    v.outputPort = static_cast<uint8_t>(port);
    v.state = state >= 0 ? state : (block.sustained ? 0 : 2);
}

struct Organ {
    TestSettings settings;
    OrgFile organ;
    std::unique_ptr<OrgSound> sound;
    // Owner slots for the sustained voices started by hand.
    PipeVoice* owners[64] = {};
    int ownerCount = 0;

    explicit Organ(int groups = 2)
    {
        settings.Open();
        theOrgan = &organ;
        organ.VolumeAdjust = 100;
        for (int g = 0; g < groups; ++g)
            organ.Windchests.push_back(std::make_unique<OrgWindchest>());
        sound = std::make_unique<OrgSound>();
        sound->SetVoiceLimit(OrgSound::VoiceCount);
        sound->organSounding = true;
        sound->mainPort = 0;
        sound->volume = 100;
        sound->internalReverb = false;
        sound->ports[0].flags = SoundPort::Active;
    }
    ~Organ()
    {
        sound.reset();
        theOrgan = nullptr;
    }

    // Takes a voice from the pool, starts it and links it into `group`.
    // Sustained voices get an owner slot, as a held key gives them.
    PipeVoice* Play(PipeSample& block, int group = 1, int port = 0, int32_t pitch = 0,
                    int32_t filter = 1, int32_t state = -1)
    {
        PipeVoice* v = sound->TakeVoice();
        StartVoice(*v, block, port, pitch, filter, state);
        v->windchestGroup = static_cast<uint8_t>(group);
        if (v->state <= 1 && ownerCount < 64) {
            owners[ownerCount] = v;
            v->ownerSlot = &owners[ownerCount++];
        }
        std::lock_guard<std::mutex> lock(sound->groupLocks[group]);
        v->next = sound->groupVoices[group].load();
        sound->groupVoices[group].store(v);
        return v;
    }
};

} // namespace render_test
