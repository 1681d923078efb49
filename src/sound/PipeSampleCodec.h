#pragma once
// The data formats of a pipe sample block: decoding one step of two frames,
// and PipeBlockBuilder, which encodes the attack, the loop data and the
// releases (with their loop records and release restart tables) into a block.
//
// Decoding always yields four int16 lanes: left and right of an even frame,
// then left and right of the odd frame that follows. Mono data fills both lanes
// of a frame. The compressed formats keep per lane a value V and a first
// difference D; each code carries four second differences S, and a step does
// D += S, V += D in 16-bit wrap-around arithmetic.
#include "sound/PipeSample.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace pipe_codec {

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4); // unaligned: codes start on any byte
    return v;
}

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Sign-extends the low `bits` bits of `v`.
inline int32_t Signed(uint32_t v, int bits)
{
    const uint32_t m = 1u << (bits - 1);
    v &= (1u << bits) - 1u;
    return static_cast<int32_t>(v ^ m) - static_cast<int32_t>(m);
}

// Reads the second differences of one compressed code at `p`; answers the
// code's size in bytes. Mono codes give (F, F, G, G).
inline int ReadCode(bool stereo, const uint8_t* p, int32_t s[4])
{
    if (!stereo) {
        const uint16_t w0 = Load16(p);
        if (w0 & 1u) {
            s[0] = s[1] = Signed(w0 >> 1, 8);
            s[2] = s[3] = Signed(w0 >> 9, 7);
            return 2;
        }
        const uint16_t w1 = Load16(p + 2);
        s[0] = s[1] = static_cast<int32_t>(static_cast<uint32_t>(Signed(w0 >> 1, 8)) << 8) |
                      (w1 & 0xFFu);
        s[2] = s[3] = static_cast<int32_t>(static_cast<uint32_t>(Signed(w0 >> 9, 7)) << 8) |
                      ((w1 >> 8) & 0xFFu);
        return 4;
    }
    const uint32_t w0 = Load32(p);
    if (w0 & 1u) {
        s[0] = Signed(w0 >> 1, 4);
        s[1] = Signed(w0 >> 5, 4);
        s[2] = Signed(w0 >> 9, 4);
        s[3] = Signed(w0 >> 13, 3);
        return 2;
    }
    if (w0 & 2u) {
        s[0] = Signed(w0 >> 2, 8);
        s[1] = Signed(w0 >> 10, 8);
        s[2] = Signed(w0 >> 18, 7);
        s[3] = Signed(w0 >> 25, 7);
        return 4;
    }
    const uint32_t w1 = Load32(p + 4);
    const auto join = [](int32_t high, uint32_t low) {
        return static_cast<int32_t>(static_cast<uint32_t>(high) << 8) | static_cast<int32_t>(low & 0xFFu);
    };
    s[0] = join(Signed(w0 >> 2, 8), w1);
    s[1] = join(Signed(w0 >> 10, 8), w1 >> 8);
    s[2] = join(Signed(w0 >> 18, 7), w1 >> 16);
    s[3] = join(Signed(w0 >> 25, 7), w1 >> 24);
    return 8;
}

// Decodes the step at `p` in data format `format`: the two frames into
// `lanes`, the decoder state updated for the compressed formats. Answers the
// bytes the step takes.
inline int DecodeStep(int format, const uint8_t* p, int16_t values[4], int16_t deltas[4],
                      int16_t lanes[4])
{
    switch (format) {
    case 3:
        for (int i = 0; i < 4; ++i)
            lanes[i] = static_cast<int16_t>(Load16(p + 2 * i));
        return 8;
    case 1: {
        const int16_t a = static_cast<int16_t>(Load16(p));
        const int16_t b = static_cast<int16_t>(Load16(p + 2));
        lanes[0] = lanes[1] = a;
        lanes[2] = lanes[3] = b;
        return 4;
    }
    default: {
        int32_t s[4];
        const int size = ReadCode(format == 2, p, s);
        for (int i = 0; i < 4; ++i) {
            deltas[i] = static_cast<int16_t>(deltas[i] + s[i]);
            values[i] = static_cast<int16_t>(values[i] + deltas[i]);
            lanes[i] = values[i];
        }
        return size;
    }
    }
}

// Decodes a whole part from `start` (its state `values`, `deltas`) to its end
// and appends its frames (left, right) to `out`: a test and tool helper, the
// voices decode in the mixer.
void DecodePart(const PipeSample& block, int32_t start, int32_t end, int format,
                const int16_t values[4], const int16_t deltas[4], std::vector<int16_t>& out);
void DecodePart(const PipeSample& block, const PipePart& part, std::vector<int16_t>& out);

} // namespace pipe_codec

// The values of one part as the encoder reads them: `count` interleaved int16
// values (frames x channels), of which the first `readable` exist in the source
// (at least `count`); a value beyond them reads as 0. The encoder reads one
// frame beyond a part with an odd frame count.
struct PipeSource {
    const int16_t* values = nullptr;
    int32_t count = 0;
    int32_t readable = 0;
    int16_t At(int32_t i) const { return i >= 0 && i < readable ? values[i] : int16_t(0); }
};

// Loops within the loop data, in frames relative to its start: starts and ends
// each ascending; `pairs[k]` is the loop whose start belongs to end k. An end is
// exclusive.
struct PipeLoopPoints {
    int count = 0;
    int32_t starts[PipeSample::MaxLoops] = {};
    int32_t ends[PipeSample::MaxLoops] = {};
    int32_t pairs[PipeSample::MaxLoops] = {};
};

// Builds one block part by part, in the order of the data area: the attack,
// the loop data (sustained blocks), then releases 0, 1, 2 as far as present.
class PipeBlockBuilder {
public:
    // `channels` 1 or 2; `compress` off stores every part raw.
    PipeBlockBuilder(int channels, bool compress);

    // The peak of the main sample (largest absolute 16-bit value): sets
    // levelOffset = peak + 1 and levelScale from it. Call before the releases.
    void SetPeak(int32_t peak);
    void SetReleaseLimits(int32_t midLimit, int32_t shortLimit);
    void SetSustained(bool sustained);

    void WriteAttack(const PipeSource& source);
    // Encodes the loop data and fills the loop records, loopPair, loopOverlap and
    // lastLoop. A loop whose points the encoder did not meet spans the whole
    // loop data. Loop data with a start on an odd frame is stored raw.
    void WriteLoopData(const PipeSource& source, const PipeLoopPoints& loops);
    // Release `r` (0..2) with its restart tables.
    void WriteRelease(int r, const PipeSource& source);

    // The header being built.
    const PipeSample& Header() const { return header_; }
    // Whether the last part written was stored raw although compression was on.
    bool LastPartFellBackToRaw() const { return fellBack_; }

    // A block of exactly the bytes written; null when memory is short.
    PipeSample* Finish() const;

private:
    enum class Kind { Attack, Loops, Release };
    // `compressible` false stores the part raw whatever the setting.
    void EncodePart(PipePart& part, const PipeSource& source, Kind kind, int release,
                    const PipeLoopPoints* loops, bool compressible = true);
    bool Compress(PipePart& part, const PipeSource& source, Kind kind, int release,
                  const PipeLoopPoints* loops, int32_t& length);
    void WriteRaw(PipePart& part, const PipeSource& source, const PipeLoopPoints* loops,
                  int32_t& length);
    void LaneValues(const PipeSource& source, int32_t step, int16_t x[4]) const;
    void ScanRestartPoints(const PipeSource& source, const PipePart& part);
    void Put(int32_t at, const void* bytes, int32_t size);

    int channels_;
    bool compress_;
    bool fellBack_ = false;
    PipeSample header_;
    std::vector<uint8_t> data_;
    int32_t cursor_ = 0;
    int loopCount_ = 0;
    // Restart scan of the release being written.
    int32_t scanLimit_ = 0;
    int32_t restartPositions_[PipeSample::RestartPoints] = {};
    bool restartUsed_[PipeSample::RestartPoints] = {};
};
