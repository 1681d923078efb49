#pragma once
// Reads a RIFF/WAVE pipe sample that the caller has already loaded into memory.
// The reader finds the format, data, sampler and cue chunks, refuses formats the
// organ cannot play, and serves left-justified 32-bit sample values: single ones
// by index and linearly interpolated ones at 44100 Hz output positions.
//
// The reader never owns the bytes. It writes into them (sorted loops, clamped
// loop and cue counts, bits rounded up to whole bytes, float data turned into
// integers, stereo mixed to mono, rate conversion), so the caller keeps the
// buffer alive and writable while the reader is in use.
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

// Little-endian fields of the file, and the saturating truncation the
// interpolating reads round with.
namespace wav_bytes {
inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Truncates toward zero into int32, saturating at both ends.
inline int32_t TruncateToInt32(double value)
{
    if (!(value > -2147483648.0))
        return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
} // namespace wav_bytes

class WavReader {
public:
    WavReader();
    // The chunk pointers may point into the reader itself (the empty chunks).
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Finds and checks the chunks; on failure `error` holds the message. The
    // buffer may be partly changed even then.
    bool Parse(uint8_t* bytes, size_t size);
    // Parse, then float data to integers and (unless keepStereo) stereo to mono.
    bool Load(uint8_t* bytes, size_t size);

    // step = rate / 44100 * 2^(cents / 1200), cents clamped to -1200..+1200.
    void SetTuning(int32_t cents);
    // Converts the data in place to 44100 frames per second at the current step
    // and scales loop points and cue offsets with it; answers the format chunk.
    // Only a step of at least 1 (a source at 44100 Hz or more that is not tuned
    // down below it) can be converted in place, as the output is then no longer
    // than the input; otherwise nothing changes and the answer is null, and the
    // interpolating reads resample instead.
    uint8_t* ConvertRate();

    uint32_t GetCount() const { return count; }
    // The value at index i + windowStart, the index kept inside 0..count - 1
    // and below windowEnd; 0 when the reader holds no values.
    int32_t SampleAt(int64_t i) const;
    // The value of one channel at output frame `frame`: the interpolation
    // between source frames k - 1 and k at position frame x step = k + f.
    int32_t FrameSample(int64_t frame, int channel) const;
    // Likewise, the two channels of a stereo source averaged.
    int32_t MonoSample(int64_t n) const;

    // Fields of the format chunk; 0 before a successful parse.
    uint16_t FormatTag() const;
    uint16_t Channels() const;
    uint32_t SampleRate() const;
    uint16_t BitsPerSample() const;
    // Loop records and cue points as the chunks hold them now.
    uint32_t LoopCount() const;
    uint32_t CuePointCount() const;
    // Record k's start and end frame (end inclusive); cue point k's offset.
    uint32_t LoopStart(uint32_t k) const;
    uint32_t LoopEnd(uint32_t k) const;
    uint32_t CueOffset(uint32_t k) const;

    wxString error;
    bool keepStereo = true;
    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    // Chunk pointers at the chunk's identifier; `loops`, `cuePoints` and `data`
    // at their first record or sample.
    uint8_t* fmt = nullptr;
    uint8_t* smpl = nullptr;
    uint8_t* loops = nullptr;
    uint8_t* cue = nullptr;
    uint8_t* cuePoints = nullptr;
    uint8_t* data = nullptr;
    uint8_t* file = nullptr;
    uint32_t fileSize = 0;
    uint32_t dataBytes = 0;
    uint32_t count = 0;
    double step = 0.0;

private:
    bool Fail(const wxString& message);
    // The left-justified value at index i of the data, no window applied.
    int32_t RawValue(uint32_t i) const;
    void StoreValue(uint32_t i, int32_t value);
    void SortLoops();
    void FloatToInteger();
    void MixToMono();
    // Interpolates between the value `channels` before g and the one at g.
    int32_t Interpolate(int64_t g, int channels, double f) const;
    // Where output frame `n` reads: the first value of its source frame (`g`)
    // and the fraction between that frame and the next (`f`); false past the
    // data or without channels.
    bool StepPosition(int64_t n, int channels, int64_t& g, double& f) const;

    // Stand-ins for a missing sampler (size 36, no loops) and cue chunk (size
    // 4, no cue points); writable like the file's own chunks.
    bool parsed_ = false; // the last Parse succeeded
    uint8_t emptySmpl_[44] = {};
    uint8_t emptyCue_[12] = {};
};

// The per-sample reads are here, inline: loading an organ calls them once for
// every sample of every pipe.

inline uint16_t WavReader::Channels() const
{
    return fmt ? wav_bytes::Le16(fmt + 10) : 0;
}

inline uint16_t WavReader::BitsPerSample() const
{
    return fmt ? wav_bytes::Le16(fmt + 22) : 0;
}

inline int32_t WavReader::RawValue(uint32_t i) const
{
    switch (BitsPerSample()) {
    case 16: {
        const uint8_t* p = data + 2 * static_cast<size_t>(i);
        return static_cast<int32_t>(static_cast<uint32_t>(wav_bytes::Le16(p)) << 16);
    }
    case 24: {
        const uint8_t* p = data + 3 * static_cast<size_t>(i);
        return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) |
                                    (static_cast<uint32_t>(p[1]) << 16) |
                                    (static_cast<uint32_t>(p[2]) << 24));
    }
    case 32:
        return static_cast<int32_t>(wav_bytes::Le32(data + 4 * static_cast<size_t>(i)));
    default:
        return 0;
    }
}

inline int32_t WavReader::SampleAt(int64_t i) const
{
    if (count == 0 || !data)
        return 0;
    int64_t index = i + windowStart;
    index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(count) - 1);
    index = std::min<int64_t>(index, static_cast<int64_t>(windowEnd) - 1);
    // A window set past the data must still read inside it.
    index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(count) - 1);
    return RawValue(static_cast<uint32_t>(index));
}

inline int32_t WavReader::Interpolate(int64_t g, int channels, double f) const
{
    const double a = SampleAt(g - channels);
    const double b = SampleAt(g);
    return wav_bytes::TruncateToInt32((b - a) * f + a);
}

inline bool WavReader::StepPosition(int64_t n, int channels, int64_t& g, double& f) const
{
    if (channels == 0)
        return false;
    const double p = static_cast<double>(n) * step;
    const double k = std::floor(p);
    if (!(k < static_cast<double>(count)))
        return false;
    g = channels * static_cast<int64_t>(k);
    f = p - k;
    return true;
}

inline int32_t WavReader::FrameSample(int64_t frame, int channel) const
{
    const int channels = Channels();
    int64_t g = 0;
    double f = 0;
    if (!StepPosition(frame, channels, g, f))
        return 0;
    if (channels == 2 && channel != 0)
        g += 1;
    if (g >= static_cast<int64_t>(count))
        return 0;
    return Interpolate(g, channels, f);
}

inline int32_t WavReader::MonoSample(int64_t n) const
{
    const int channels = Channels();
    int64_t g = 0;
    double f = 0;
    if (!StepPosition(n, channels, g, f))
        return 0;
    const int64_t total = count;
    const int32_t r1 = g >= total ? 0 : Interpolate(g, channels, f);
    if (channels == 1)
        return r1;
    const int32_t r2 = g + 1 >= total ? 0 : Interpolate(g + 1, channels, f);
    return static_cast<int32_t>((static_cast<double>(r1) + r2) * 0.5);
}
