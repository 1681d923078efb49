#pragma once
// The prepared sound of one pipe: one block holding a fixed header and, behind
// it, the data area with the attack, the loop data and up to three releases at
// 44100 frames per second, each part raw or losslessly compressed (second
// differences). The sample loaders build blocks, the organ model's sample table
// owns them, the `.pipes` cache stores the data area unchanged and the voices
// play them.
//
// Every offset (`start`, `end`, `dataLength`) counts bytes from the start of the
// data area. Multi-byte numbers in the data area are little-endian.
#include <cstddef>
#include <cstdint>

class OrgManual;
class OrgStop;
struct PipeVoice;

// One part of the data area. Decoding runs from `start` towards `end`; a
// release with `end` 0 is absent.
struct PipePart {
    int32_t start;
    int32_t end;
    int32_t format; // 0 compressed mono, 1 raw mono, 2 compressed stereo, 3 raw stereo
    int16_t startValues[4]; // decoder values V before the first code
    int16_t startDeltas[4]; // decoder first differences D before the first code
};

struct PipeSample {
    static constexpr int MaxLoops = 16;
    static constexpr int RestartPoints = 64;

    uint8_t sustained;        // 1: attack, loops, releases; 0: one-shot (attack only)
    PipePart attack;
    PipePart loops[MaxLoops]; // starts ascending, ends ascending, each on its own
    PipePart releases[3];     // [0] long, [1] middle, [2] short
    int32_t dataLength;       // bytes of the data area in use, padding included
    int32_t lastLoop;         // loop records - 1; -1 none
    uint8_t loopOverlap[MaxLoops]; // per record k: records whose end >= start of k
    uint8_t loopPair[MaxLoops];    // per end k: the record whose start belongs to it
    int32_t levelOffset;           // peak of the main sample (16-bit) + 1
    int32_t levelScale;            // 0x3E000000 / (levelOffset + 1), unsigned
    int32_t midReleaseLimit;       // ms held from which the long release plays
    int32_t shortReleaseLimit;     // ms held below which the short release plays
    // Per release and phase index: entry point as a negative byte offset from
    // the release's end, with the decoder state there.
    int32_t restartOffsets[3][RestartPoints];
    int16_t restartValues[3][RestartPoints][4];
    int16_t restartDeltas[3][RestartPoints][4];

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + sizeof(PipeSample); }
    const uint8_t* Data() const
    {
        return reinterpret_cast<const uint8_t*>(this) + sizeof(PipeSample);
    }

    // Points `voice` at the start of `part` of this block: its segment end,
    // position, format and decoder state.
    void EnterPart(PipeVoice& voice, const PipePart& part);

    // Starts (velocity 1..127) or releases (0) pipe `pipe` of `stop` on the
    // engine. The caller holds the MIDI lock. Allocates nothing, never throws.
    // It lives with the voice code it drives (PipeVoice.cpp).
    void PlayPipe(int velocity, int pipe, OrgStop& stop, OrgManual& manual);

    // 0..63: the level (0..31 from -peak to +peak) of a decoder state, plus 32
    // while the waveform rises. Picks the release entry that matches a voice.
    int ReleasePhaseIndex(const int16_t values[4], const int16_t deltas[4]) const;

    // Moves `voice` on to its next loop segment at the end of its attack or of
    // a loop segment. False when the block has no non-empty loop segment: the
    // voice then has nothing to loop and stays silent until its key up.
    bool NextLoopSegment(PipeVoice& voice) const;
};

// 1,040,187,392 / (levelOffset + 1), as an unsigned division.
int32_t PipeLevelScale(int32_t levelOffset);

// The allocation pair of sample blocks. The block is zeroed; behind the data
// area lie 8 zeroed spare bytes (not counted in dataLength) so that the
// decoder's widest fetch never leaves the allocation. Null when memory is short
// or dataLength is negative.
PipeSample* AllocatePipeSample(int32_t dataLength);
// Pipes whose files and settings are the same sound one block: each further
// user takes it with SharePipeSample and gives it up with ReleasePipeSample,
// which frees it with its last user. Any thread but the audio thread.
//
// Adds a user to `block` (null is allowed) and answers it.
PipeSample* SharePipeSample(PipeSample* block);
// The users `block` has: 1 for one from AllocatePipeSample, more once shared.
int PipeSampleUsers(const PipeSample* block);
// Gives up one user of a block from AllocatePipeSample; the last frees it.
// Null is allowed. True when the block was freed.
bool ReleasePipeSample(PipeSample* block);
// Gives up the use of the block in a sample-table `entry` and empties it;
// the block's bytes come off `bytes` when the block goes with it.
void ReleaseTableEntry(PipeSample*& entry, int64_t& bytes);
// Bytes one block of `dataLength` occupies, spare bytes included.
size_t PipeSampleAllocationSize(int32_t dataLength);
// A new block with every byte of `block`; null when memory is short.
PipeSample* CopyPipeSample(const PipeSample& block);

// Whether a block's tables keep every read inside its data area: formats
// 0..3, every part (with its padding) inside dataLength, loop pairs naming a
// loop record, release restart points inside their release. A block from the
// cache or any other outside source is checked before a voice may play it.
bool PipeSampleIsSound(const PipeSample& block);
