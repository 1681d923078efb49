#pragma once
// Writes RIFF/WAVE files as the program's pipe-sample reader takes them: 16, 24
// or 32-bit PCM or 32-bit float, one or two channels, with an optional sampler
// chunk (loops) and cue chunk. The writer checks nothing on purpose, so a test
// can ask for formats the reader must refuse; RiffBuilder and MakeBrokenWav give
// byte-level damage (bad chunk sizes, truncation) on top.
//
// Test data only: nothing of the program links this.
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

using Bytes = std::vector<uint8_t>;

// Format tags of the fmt chunk.
constexpr uint16_t WavPcm = 1;
constexpr uint16_t WavFloat = 3;

struct WavFormat {
    uint16_t formatTag = WavPcm;
    uint16_t channels = 1;
    uint32_t sampleRate = 44100;
    uint16_t bitsPerSample = 16;
};

// One loop record of the sampler chunk. Frames count from 0; `end` is the last
// frame of the loop (inclusive), as the chunk stores it.
struct WavLoop {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t type = 0; // 0 = forward
    uint32_t fraction = 0;
    uint32_t playCount = 0; // 0 = endless
};

// One chunk: its four-character identifier, its bytes and, when set, a size
// field that differs from the payload's length (for damaged files).
struct RiffChunk {
    std::string id;
    Bytes payload;
    bool overrideSize = false;
    uint32_t sizeField = 0;
};

// Assembles a RIFF file from chunks in the order given. Every chunk of odd
// length is followed by one zero pad byte, the last one too.
class RiffBuilder {
public:
    std::string riffId = "RIFF";
    std::string formType = "WAVE";
    bool overrideRiffSize = false;
    uint32_t riffSizeField = 0;
    std::vector<RiffChunk> chunks;

    RiffChunk& Add(const std::string& id, Bytes payload);
    // The first chunk with this identifier; null when there is none.
    RiffChunk* Find(const std::string& id);
    void Remove(const std::string& id);
    Bytes Build() const;
};

// Scales -1..1 to a signed integer of `bits` (rounding to nearest, clamping at
// both ends). 32 bits gives the full int32 range.
int32_t ToPcm(double value, int bits);

// Samples are interleaved frames. For PCM give either `pcm` (integers in the
// file's width: -32768..32767 for 16 bits, -8388608..8388607 for 24 bits) or
// `normalized` (-1..1, converted with ToPcm); for float give `floats` or
// `normalized`. The first non-empty source in that order wins.
class WavWriter {
public:
    WavFormat format;
    std::vector<int32_t> pcm;
    std::vector<float> floats;
    std::vector<double> normalized;
    std::vector<WavLoop> loops;
    // Cue points as frame offsets; the cue chunk is written when there is one.
    std::vector<uint32_t> cues;
    // The sampler chunk is written when there is a loop or when this is set.
    bool writeSampler = false;
    // MIDI note of the sample's pitch, stored in the sampler chunk.
    uint32_t unityNote = 60;

    // Number of sample values (frames x channels) that will be written.
    size_t ValueCount() const;
    // The chunks fmt, cue, smpl, data in this order (cue and smpl when present).
    RiffBuilder Build() const;
    Bytes Encode() const;
    bool Save(const std::string& path) const;
};

// Writes `bytes` to `path`; false when the file cannot be written completely.
bool SaveBytes(const std::string& path, const Bytes& bytes);

// Ways in which a pipe sample can be damaged. Each one yields a small file that
// is otherwise a valid 16-bit mono sample with one loop and one cue point.
enum class WavFault {
    TooShort,              // 7 bytes: not even a RIFF header
    NotRiff,               // "RIFX" instead of "RIFF"
    NotWave,               // form type "AVI " instead of "WAVE"
    TruncatedData,         // the file ends inside the data chunk
    ChunkSizePastEnd,      // the sampler chunk claims more bytes than the file holds
    RiffSizeTooSmall,      // the RIFF size ends the file inside the data chunk
    NoDataChunk,
    NoFormatChunk,
    TwoDataChunks,
    ShortFormatChunk,      // fmt chunk of 14 bytes
    ShortSamplerChunk,     // smpl chunk of 30 bytes
    ShortCueChunk,         // cue chunk of 2 bytes
    LoopCountTooLarge,     // the sampler chunk counts 5 loops but holds one
    EightBit,              // 8 bits per sample
    NotPcm,                // format tag 2
    FloatWith16Bits,       // format tag 3 with 16 bits per sample
    ThreeChannels,
    RateTooLow,            // 999 Hz
    RateTooHigh,           // 132301 Hz
};

std::vector<WavFault> AllWavFaults();
const char* WavFaultName(WavFault fault);
// The undamaged file the faults start from: 16-bit mono, 44100 Hz, 400 frames,
// one loop 100..299, one cue point at frame 300.
WavWriter MakeSoundWav();
Bytes MakeBrokenWav(WavFault fault);

// Little-endian readers for tests of the bytes written.
uint16_t ReadLe16(const Bytes& bytes, size_t offset);
uint32_t ReadLe32(const Bytes& bytes, size_t offset);
// Offset of the first chunk with this identifier (at its identifier), walking
// the chunks from byte 12 by their size fields; -1 when not found.
long FindChunk(const Bytes& bytes, const std::string& id);

} // namespace testdata
