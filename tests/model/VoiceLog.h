#pragma once
// A real sound engine for the key path tests, with its devices doubled, and a
// reading of what the model asked of it taken from the voices it started: an
// attack voice is a key down, a release voice a key up. Nothing renders, so
// every voice stays in the pool in the order it was taken.
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "support/TestPipeSamples.h"

#include <memory>
#include <vector>

namespace voice_log {

struct VoiceEvent {
    const OrgStop* stop = nullptr;
    int manual = 0;
    int pipe = 0;
    int velocity = 0; // 0 for a release
};

// Gives every pipe of `stop` a real sample block of its own in the organ's table.
inline void AddTestSamples(OrgFile& organ, OrgStop& stop)
{
    const size_t pipes = static_cast<size_t>(stop.NumberOfLogicalPipes);
    stop.sampleIndex.resize(pipes);
    for (size_t i = 0; i < pipes; ++i) {
        stop.sampleIndex[i] = static_cast<int32_t>(organ.SampleTable.size());
        organ.SampleTable.push_back(MakeSustainedTestSample());
    }
    stop.soundingMark.assign(pipes, 0);
    stop.voiceSlot.assign(pipes, nullptr);
}

class TestEngine {
public:
    TestEngine() : sound_(std::make_unique<OrgSound>())
    {
        sound_->SetVoiceLimit(OrgSound::VoiceCount);
    }

    // The voices started since the last Forget, oldest first. With velocity
    // sensitivity 1 the velocity is read back from the voice's volume (exact
    // for even velocities); without it every key down reads 64.
    std::vector<VoiceEvent> Events(bool sinceForget = true) const
    {
        std::vector<VoiceEvent> events;
        const int used = sound_->voicesInUse;
        for (int i = sinceForget ? from_ : 0; i < used; ++i) {
            const PipeVoice& v = sound_->voices[i];
            VoiceEvent e;
            if (!Locate(v.sample, e))
                continue;
            if (v.state == 0) {
                const int level = static_cast<int>(int64_t(v.volume) * 64 / 1000000);
                e.velocity = 2 * (level - 64) + 64;
            }
            events.push_back(e);
        }
        return events;
    }
    // Key downs or releases since the engine was built.
    int Count(bool releases) const
    {
        int n = 0;
        for (const VoiceEvent& e : Events(false))
            n += (e.velocity == 0) == releases ? 1 : 0;
        return n;
    }
    void Forget() { from_ = sound_->voicesInUse; }
    OrgSound& Sound() { return *sound_; }

private:
    static bool Locate(const PipeSample* sample, VoiceEvent& e)
    {
        if (!sample || !theOrgan)
            return false;
        for (int m = 0; m < 7; ++m)
            for (const auto& stop : theOrgan->Manuals[m].stops)
                for (size_t p = 0; stop && p < stop->sampleIndex.size(); ++p) {
                    const int32_t index = stop->sampleIndex[p];
                    if (index >= 0 && static_cast<size_t>(index) < theOrgan->SampleTable.size() &&
                        theOrgan->SampleTable[static_cast<size_t>(index)] == sample) {
                        e.stop = stop.get();
                        e.manual = stop->manualIndex;
                        e.pipe = static_cast<int>(p);
                        return true;
                    }
                }
        return false;
    }

    std::unique_ptr<OrgSound> sound_;
    int from_ = 0;
};

} // namespace voice_log
