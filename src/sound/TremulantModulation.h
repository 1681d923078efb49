#pragma once
// Tremulants and swell boxes as the block renderer applies them to the
// windchest groups.
//
// Each tremulant is a low-frequency oscillator per output port: per block it
// yields a gain per frame (the same for left and right), a pitch offset in
// frames for the whole block, and whether it is at rest (skipped: nothing to
// apply). Its depth ramps up over StartRate tenths of a second when drawn and
// down over StopRate when put off; the phase runs on across blocks, and a
// start does not reset it.
// A hybrid organ's tremulant also switches a MIDI note, the valve of a real
// tremulant, at two phase angles of every cycle; only the main port does that.
//
// A group's enclosure gain is the product of its enclosures' factors, each
// running from the enclosure's minimum level when closed to 1 when open.
//
// Everything here runs on a port's audio thread with plain buffers: no
// allocation, no lock, no sine evaluated (one fixed table).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class OrgEnclosure;
class OrgTremulant;
class OrgWindchest;

// sin(2 pi i / 256), entries 0 and 128 exactly 0; indexed by the top 8 bits
// of a 32-bit phase (2^32 = one period).
extern const std::array<float, 256> TremulantSineTable;

// The tremulants one port tracks.
constexpr int MaxPortTremulants = 10;

enum TremulantMode : int32_t {
    TremOff = 0,
    TremStarting = 1,
    TremRunning = 2,
    TremStopping = 3,
};

// One tremulant's oscillator on one port; all zero when the port opens.
struct TremulantState {
    uint32_t tremPhase = 0; // wraps: 2^32 is one period
    int32_t tremMode = TremOff;
    // The depth ramp, 0..1, and its change per frame. Double, so that a ramp
    // of tens of thousands of frames ends on its frame: float steps of 1e-6
    // added to a value near 1 lose most of their bits.
    double tremDepth = 0.0;
    double tremDepthStep = 0.0;
};

// What the renderer applies of one tremulant for one block.
struct TremulantResult {
    bool skipped = true;      // off and at rest: no gain buffer, offset 0
    int32_t pitchOffset = 0;  // frames; a group renders n + 2 x the sum of its offsets
};

// The phase step per 44.1 kHz frame for a period in milliseconds (below 1
// counts as 1): one period is 2^32.
uint32_t TremulantPhaseStep(int32_t periodMs);

// Runs `tremulant` (on or off as `on` says, normally its drawn state) for a
// block of `frames` frames on one port: advances `state`, writes `frames`
// gains into `gain` unless the tremulant is skipped, and on the main port
// switches its hybrid MIDI note (once per block, through SendShort) and
// keeps its HOutputOn. A tremulant at rest with its note still on sends the
// note with velocity 0, so the real valve does not stay open.
TremulantResult RunTremulant(OrgTremulant& tremulant, bool on, TremulantState& state,
                             float* gain, int frames, bool mainPort);

// The drawn state that drives the oscillator.
bool TremulantDrawn(const OrgTremulant& tremulant);

// Sum of the pitch offsets of the group's tremulants that are not skipped.
// `results` holds `count` entries, by the organ's tremulant index; indices
// outside it are ignored.
int32_t GroupPitchOffset(const OrgWindchest& group, const TremulantResult* results, int count);

// Multiplies `frameGain` (one value per frame, `frames` frames) by the gain
// buffer of every tremulant of the group that is not skipped; gains[i] is
// tremulant i's buffer.
void ApplyGroupTremulants(const OrgWindchest& group, const TremulantResult* results,
                          const float* const* gains, int count, float* frameGain, int frames);

// Fits a group's sum of `groupFrames` interleaved stereo frames into `frames`
// in place, by dropping or repeating frames evenly (no interpolation): a
// longer sum plays higher, a shorter one lower. The buffer holds at least
// max(groupFrames, frames) frames. Nothing happens when either count is 0 or
// below.
void FitGroupFrames(int32_t* stereo, int groupFrames, int frames);

// One enclosure's factor: (minimumLevel x 127 + (100 - minimumLevel) x
// position) / 12700, with the level clamped to 0..100 and the position to
// 0..127: the minimum level when closed, 1 when open.
double EnclosureFactor(int minimumLevel, int position);

// The product of the factors of the group's enclosures (1.0 with none;
// entries naming no enclosure of `enclosures` count as 1), stored as the
// group's currentGain and returned.
double UpdateEnclosureGain(OrgWindchest& group,
                           const std::vector<std::unique_ptr<OrgEnclosure>>& enclosures);

// The float gain that turns a group's integer sum into output: the enclosure
// gain x the master volume x VolumeAdjust (percent) x 2^-24 / 10000.
float GroupOutputGain(double enclosureGain, int32_t volume, int32_t volumeAdjust);
