#pragma once
// A stop of a manual: a drawstop that owns one rank of pipes. Its definition
// (pipes, key mapping, windchest group, samples, intonation) is the second
// base OrgStopCommon.
#include "files/OrgStopCommon.h"
#include "model/OrgDrawstop.h"

#include <cstdint>
#include <vector>

struct PipeVoice;

class OrgStop : public OrgDrawstop, public OrgStopCommon {
public:
    OrgStop() = default;
    // Both bases member by member, then the run-time lists, each a list of its own.
    OrgStop(const OrgStop& other) = default;
    OrgStop& operator=(const OrgStop& other) = default;
    ~OrgStop() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;

    // Run-time lists, one entry per pipe (NumberOfLogicalPipes), used by the
    // sample loader and the sound engine.
    std::vector<int32_t> sampleIndex;    // slot in the organ's sample table; -1 none
    std::vector<PipeVoice*> voiceSlot;   // the pipe's current voice
    std::vector<int16_t> soundingMark;   // > 0 while a sustained sample sounds
};
