#include "sound/TremulantModulation.h"

#include "foundation/MidiOutput.h"
#include "model/OrgEnclosure.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"

#include <algorithm>
#include <cmath>

namespace {

std::array<float, 256> MakeSineTable()
{
    std::array<float, 256> table{};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * pi * i / 256.0));
    // sin(pi) in double is 1.2e-16, not 0; the zero crossings must be exact.
    table[0] = 0.0f;
    table[128] = 0.0f;
    return table;
}

constexpr double SampleRate = 44100.0;
// One degree of the phase: 2^32 / 360, rounded.
constexpr uint32_t PhasePerDegree = 11930465u;
constexpr uint8_t HybridVelocity = 64;

inline int AtLeastOne(int value)
{
    return value < 1 ? 1 : value;
}

// Channel 1..16 from the high byte and the note; false when the tremulant
// has no hybrid output (or names no channel a message can carry).
bool HybridTarget(const OrgTremulant& tremulant, uint8_t& status, uint8_t& note)
{
    const int control = tremulant.HCtrl;
    const int channel = (control >> 8) & 0xff;
    if (control == 0 || channel < 1 || channel > 16)
        return false;
    status = static_cast<uint8_t>(0x90 + channel - 1);
    note = static_cast<uint8_t>(control & 0x7f);
    return true;
}

// The tremulant is at rest: a note left on would keep the real valve beating.
void EndHybridNote(OrgTremulant& tremulant)
{
    if (!tremulant.HOutputOn)
        return;
    uint8_t status = 0;
    uint8_t note = 0;
    if (HybridTarget(tremulant, status, note))
        TrySendShort(status, note, 0);
    tremulant.HOutputOn = false;
}

// Once per block: the note is on while the phase is in the window from HOn
// to HOff degrees, which may wrap through 0.
void SwitchHybridNote(OrgTremulant& tremulant, uint32_t phase)
{
    uint8_t status = 0;
    uint8_t note = 0;
    if (!HybridTarget(tremulant, status, note)) {
        // Without a target there is no note to end; forget it.
        tremulant.HOutputOn = false;
        return;
    }
    const uint32_t a = static_cast<uint32_t>(static_cast<int32_t>(tremulant.HOn)) * PhasePerDegree;
    const uint32_t b = static_cast<uint32_t>(static_cast<int32_t>(tremulant.HOff)) * PhasePerDegree;
    const bool inside = a <= b ? (a <= phase && phase < b) : (phase >= a || phase < b);
    const bool noteOn = tremulant.HOutputOn;
    if (inside && !noteOn) {
        tremulant.HOutputOn = true;
        TrySendShort(status, note, HybridVelocity);
    } else if (!inside && noteOn) {
        tremulant.HOutputOn = false;
        TrySendShort(status, note, 0);
    }
}

} // namespace

const std::array<float, 256> TremulantSineTable = MakeSineTable();

uint32_t TremulantPhaseStep(int32_t periodMs)
{
    // 2^32 x 1000 / 44100, rounded: one period lasts periodMs milliseconds.
    return 97391549u / static_cast<uint32_t>(AtLeastOne(periodMs));
}

bool TremulantDrawn(const OrgTremulant& tremulant)
{
    return tremulant.IsOnBit();
}

TremulantResult RunTremulant(OrgTremulant& tremulant, bool on, TremulantState& state,
                             float* gain, int frames, bool mainPort)
{
    TremulantResult result;
    if (state.tremMode == TremOff && !on) {
        if (mainPort)
            EndHybridNote(tremulant);
        return result;
    }
    result.skipped = false;

    const uint32_t step = TremulantPhaseStep(tremulant.Period);
    const float depth = static_cast<float>(tremulant.AmpModDepth * 0.01);

    if (on && (state.tremMode == TremOff || state.tremMode == TremStopping)) {
        state.tremMode = TremStarting;
        state.tremDepth = 0.0;
        state.tremDepthStep = 10.0 / (SampleRate * AtLeastOne(tremulant.StartRate));
    } else if (!on && state.tremMode != TremStopping) {
        state.tremMode = TremStopping;
        state.tremDepth = 1.0;
        state.tremDepthStep = -10.0 / (SampleRate * AtLeastOne(tremulant.StopRate));
    }

    for (int k = 0; k < frames; ++k) {
        const float x = TremulantSineTable[state.tremPhase >> 24];
        switch (state.tremMode) {
        case TremRunning:
            gain[k] = 1.0f + depth * x;
            state.tremPhase += step; // wraps: one period is 2^32
            break;
        case TremStarting:
        case TremStopping:
            gain[k] = 1.0f + depth * static_cast<float>(state.tremDepth) * x;
            // The advance is below one step (the depth is within 0..1), so
            // it fits; the sum wraps like any phase.
            state.tremPhase += static_cast<uint32_t>(step * std::clamp(state.tremDepth, 0.0, 1.0));
            state.tremDepth += state.tremDepthStep;
            if (state.tremMode == TremStarting && state.tremDepth >= 1.0)
                state.tremMode = TremRunning;
            else if (state.tremMode == TremStopping && state.tremDepth <= 0.0)
                state.tremMode = TremOff;
            break;
        default:
            gain[k] = 1.0f;
            break;
        }
    }

    if (state.tremMode == TremRunning) {
        const double x = TremulantSineTable[state.tremPhase >> 24];
        result.pitchOffset = static_cast<int32_t>(std::trunc(tremulant.TuneModDepth * 0.05 * x + 0.4));
    }
    if (mainPort) {
        if (state.tremMode == TremOff)
            EndHybridNote(tremulant);
        else
            SwitchHybridNote(tremulant, state.tremPhase);
    }
    return result;
}

namespace {

template <typename Apply>
void ForGroupTremulants(const OrgWindchest& group, const TremulantResult* results, int count,
                        Apply apply)
{
    const int used = std::clamp<int>(group.NumberOfTremulants, 0, OrgWindchest::MaxEntries);
    for (int i = 0; i < used; ++i) {
        const int t = group.Tremulants[i];
        if (t >= 0 && t < count && !results[t].skipped)
            apply(t);
    }
}

} // namespace

int32_t GroupPitchOffset(const OrgWindchest& group, const TremulantResult* results, int count)
{
    int32_t sum = 0;
    ForGroupTremulants(group, results, count, [&](int t) { sum += results[t].pitchOffset; });
    return sum;
}

void ApplyGroupTremulants(const OrgWindchest& group, const TremulantResult* results,
                          const float* const* gains, int count, float* frameGain, int frames)
{
    ForGroupTremulants(group, results, count, [&](int t) {
        const float* g = gains[t];
        for (int k = 0; k < frames; ++k)
            frameGain[k] *= g[k];
    });
}

void FitGroupFrames(int32_t* stereo, int groupFrames, int frames)
{
    if (groupFrames <= 0 || frames <= 0 || groupFrames == frames)
        return;
    const int last = groupFrames - 1;
    auto copy = [stereo](int to, int from) {
        stereo[2 * to] = stereo[2 * from];
        stereo[2 * to + 1] = stereo[2 * from + 1];
    };
    if (groupFrames > frames) {
        // Drop groupFrames - frames input frames, spread evenly; the read
        // never falls behind the write, so in place is safe.
        int e = groupFrames - frames;
        int in = 0;
        for (int k = 0; k < frames; ++k) {
            copy(k, std::min(in, last));
            e += groupFrames - frames;
            if (e > 0) {
                e -= frames;
                in += 2;
            } else {
                in += 1;
            }
        }
    } else {
        // Repeat frames, working backwards so the read stays ahead of the
        // write.
        int e = groupFrames - frames;
        int in = last;
        for (int k = 0; k < frames; ++k) {
            copy(frames - 1 - k, std::max(in, 0));
            e += groupFrames;
            if (e > 0) {
                e -= frames;
                in -= 1;
            }
        }
    }
}

double EnclosureFactor(int minimumLevel, int position)
{
    const int level = std::clamp(minimumLevel, 0, 100);
    const int open = std::clamp(position, 0, 127);
    return (level * 127.0 + (100 - level) * static_cast<double>(open)) / 12700.0;
}

double UpdateEnclosureGain(OrgWindchest& group,
                           const std::vector<std::unique_ptr<OrgEnclosure>>& enclosures)
{
    double gain = 1.0;
    const int used = std::clamp<int>(group.NumberOfEnclosures, 0, OrgWindchest::MaxEntries);
    for (int i = 0; i < used; ++i) {
        const int e = group.Enclosures[i];
        if (e < 0 || e >= static_cast<int>(enclosures.size()) || !enclosures[static_cast<size_t>(e)])
            continue;
        const OrgEnclosure& enclosure = *enclosures[static_cast<size_t>(e)];
        gain *= EnclosureFactor(enclosure.minimumLevel, enclosure.GetPosition());
    }
    group.currentGain = gain;
    return gain;
}

float GroupOutputGain(double enclosureGain, int32_t volume, int32_t volumeAdjust)
{
    // 2^-24 turns the group's integer sum into float; the master volume and
    // VolumeAdjust are both percentages, hence the 10000.
    return static_cast<float>(enclosureGain * volume * volumeAdjust / 16777216.0 / 10000.0);
}
