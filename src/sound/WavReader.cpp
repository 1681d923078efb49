#include "sound/WavReader.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using wav_bytes::Le16;
using wav_bytes::Le32;
using wav_bytes::TruncateToInt32;

// The rate `step` is measured against: step = source rate / 44100, so a 48000 file steps about
// 1.088 source frames per output frame.
constexpr double OutputRate = 44100.0;

void SetLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void SetLe32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// Compares exactly four bytes, so the caller must have checked that four bytes are readable at
// `p`.
bool IsId(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

} // namespace

WavReader::WavReader()
{
    std::memcpy(emptySmpl_, "smpl", 4);
    SetLe32(emptySmpl_ + 4, 36);
    std::memcpy(emptyCue_, "cue ", 4);
    SetLe32(emptyCue_ + 4, 4);
}

bool WavReader::Fail(const wxString& message)
{
    error = message;
    return false;
}

bool WavReader::Parse(uint8_t* bytes, size_t size)
{
    // Every field is cleared first, so a failed parse leaves no pointer into a previous buffer.
    parsed_ = false;
    data = nullptr;
    dataBytes = 0;
    windowStart = 0;
    windowEnd = 0;
    count = 0;
    fmt = nullptr;
    smpl = nullptr;
    loops = nullptr;
    cue = nullptr;
    cuePoints = nullptr;
    error.clear();
    file = bytes;
    // Sizes, offsets and counts are 32-bit fields of the file; a larger buffer
    // cannot be described by them.
    if (size > std::numeric_limits<uint32_t>::max()) {
        fileSize = 0;
        return Fail(_("Out of memory!"));
    }
    fileSize = static_cast<uint32_t>(size);

    if (!bytes || size < 8 || !IsId(bytes, "RIFF"))
        return Fail(_("Not a WAV file-structure!?"));
    // 64-bit arithmetic throughout: a size field near 2^32 must not wrap.
    uint64_t end = size;
    const uint64_t riffSize = Le32(bytes + 4);
    // A RIFF size may shorten the walk but never lengthen it past the buffer: a 1000-byte buffer
    // with RIFF size 500 gives end 508.
    if (riffSize < end - 8)
        end = riffSize + 8;
    if (end < 12 || !IsId(bytes + 8, "WAVE"))
        return Fail(_("Not a WAVE file!?"));

    uint64_t at = 12;
    uint64_t left = end - 12;
    // A chunk header takes 8 bytes; fewer trailing bytes are ignored.
    while (left > 7) {
        uint8_t* chunk = bytes + at;
        const uint32_t sizeField = Le32(chunk + 4);
        uint64_t taken = static_cast<uint64_t>(sizeField) + 8;
        // Chunks are word-aligned, except that the last one needs no pad byte.
        if (taken < left)
            taken += taken & 1;
        if (taken > left)
            return Fail(_("Wrong block size."));
        if (IsId(chunk, "data")) {
            if (data)
                return Fail(_("More than one data block."));
            data = chunk + 8;
            dataBytes = sizeField;
        } else if (IsId(chunk, "fmt ")) {
            if (sizeField < 16)
                return Fail(_("Wrong format-record."));
            fmt = chunk;
        } else if (IsId(chunk, "smpl")) {
            if (sizeField < 36)
                return Fail(_("Wrong sampler-record."));
            smpl = chunk;
            // The loop records follow the 8-byte header and 36 bytes of sampler fields, 24 bytes
            // each.
            loops = chunk + 44;
            const uint64_t loopCount = Le32(chunk + 36);
            // The stored count is cut to the records that fit, written back into the buffer: a
            // size field of 84 allows (84 - 36) / 24 = 2 loops.
            if (loopCount * 24 + 36 > sizeField)
                SetLe32(chunk + 36, (sizeField - 36) / 24);
            // Runs as soon as the chunk is seen; it needs only smpl and loops, not fmt.
            SortLoops();
        } else if (IsId(chunk, "cue ")) {
            if (sizeField < 4)
                return Fail(_("Wrong cue-record."));
            cue = chunk;
            cuePoints = chunk + 12;
            const uint64_t cueCount = Le32(chunk + 8);
            // Same clamp for cue points: count at offset 8, 24-byte points from offset 12.
            if (cueCount * 24 + 4 > sizeField)
                SetLe32(chunk + 8, (sizeField - 4) / 24);
        }
        at += taken;
        left -= taken;
    }

    if (!data)
        return Fail(_("No data block."));
    if (!fmt)
        return Fail(_("No format block."));
    if (!smpl) {
        smpl = emptySmpl_;
        loops = emptySmpl_ + 44;
    }
    if (!cue) {
        cue = emptyCue_;
        cuePoints = emptyCue_ + 12;
    }

    // Bit depth is rounded up to whole bytes and written back, so 20 becomes 24 and 12 becomes 16;
    // later readers of fmt see the rounded value.
    const uint32_t bits = (static_cast<uint32_t>(Le16(fmt + 22)) + 7) / 8 * 8;
    SetLe16(fmt + 22, static_cast<uint16_t>(bits));
    if (bits != 16 && bits != 24 && bits != 32)
        return Fail(wxString::Format(_("%ud bit data - - sorry, I can not handle."), bits));
    const uint16_t tag = Le16(fmt + 8);
    // Tag 1 is integer PCM; tag 3, IEEE float, is accepted only at 32 bits, where Load converts
    // it.
    if (tag != 1 && !(tag == 3 && bits == 32))
        return Fail(_("Not PCM data."));
    const unsigned channels = Le16(fmt + 10);
    if (channels == 0 || channels > 2)
        return Fail(wxString::Format(_("%ud channels - - sorry, I can not handle."), channels));
    const uint32_t rate = Le32(fmt + 12);
    if (rate < 1000 || rate > 132300)
        return Fail(wxString::Format(_("%u frequency - sorry, I can not handle."),
                                     static_cast<unsigned>(rate)));

    step = rate * (1.0 / OutputRate);
    // `count` counts values across all channels, not frames; bytes beyond a whole value are
    // ignored.
    count = dataBytes / (bits / 8);
    windowEnd = static_cast<int32_t>(count);
    parsed_ = true;
    return true;
}

void WavReader::SortLoops()
{
    // Ascending by start frame; records of equal starts keep their order. Only
    // type, start, end and play count move: identifiers and fractions stay with
    // their places in the chunk.
    struct Moving {
        uint32_t type, start, end, playCount;
    };
    // Fewer than two records have no order to fix.
    const uint32_t n = Le32(smpl + 36);
    if (n < 2)
        return;
    std::vector<Moving> records(n);
    for (uint32_t k = 0; k < n; ++k) {
        const uint8_t* r = loops + 24 * static_cast<size_t>(k);
        records[k] = {Le32(r + 4), Le32(r + 8), Le32(r + 12), Le32(r + 20)};
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Moving& a, const Moving& b) { return a.start < b.start; });
    for (uint32_t k = 0; k < n; ++k) {
        uint8_t* r = loops + 24 * static_cast<size_t>(k);
        SetLe32(r + 4, records[k].type);
        SetLe32(r + 8, records[k].start);
        SetLe32(r + 12, records[k].end);
        SetLe32(r + 20, records[k].playCount);
    }
}

bool WavReader::Load(uint8_t* bytes, size_t size)
{
    if (!Parse(bytes, size))
        return false;
    // Float conversion comes first so that the mono fold averages the integer words it leaves
    // behind.
    if (FormatTag() == 3)
        FloatToInteger();
    if (!keepStereo && Channels() == 2)
        MixToMono();
    return true;
}

void WavReader::FloatToInteger()
{
    constexpr float Tiny = 1.17549435e-38f; // 2^-126: smaller magnitudes count as 0
    // Non-finite values would poison the peak and have no integer: they count
    // and convert as silence.
    auto valueAt = [this](uint32_t i) {
        float v;
        const uint32_t word = Le32(data + 4 * static_cast<size_t>(i));
        std::memcpy(&v, &word, sizeof v);
        if (!std::isfinite(v) || std::fabs(v) < Tiny)
            return 0.0f;
        return v;
    };
    // The peak decides the scale: with peak 0.8 or less than 1.0, 0.5 maps to 2^30; with peak 2.0
    // the scale is 2^30 and 2.0 maps to 2^31.
    float peak = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(valueAt(i)));
    const float scale = 2147483648.0f / std::max(peak, 1.0f);
    for (uint32_t i = 0; i < count; ++i) {
        const double product = static_cast<double>(valueAt(i)) * static_cast<double>(scale);
        SetLe32(data + 4 * static_cast<size_t>(i), static_cast<uint32_t>(TruncateToInt32(product)));
    }
}

void WavReader::MixToMono()
{
    // Frame i's average is written at value i, never ahead of values 2i and 2i+1 still to be read,
    // so the fold runs in place; channels, bytes and count then describe the first half.
    const uint32_t frames = count / 2;
    for (uint32_t i = 0; i < frames; ++i) {
        const double sum = static_cast<double>(RawValue(2 * i)) + RawValue(2 * i + 1);
        StoreValue(i, static_cast<int32_t>(sum * 0.5));
    }
    SetLe16(fmt + 10, 1);
    dataBytes /= 2;
    count = frames;
    windowEnd = static_cast<int32_t>(count);
}

void WavReader::SetTuning(int32_t cents)
{
    if (!parsed_)
        return;
    // Clamped to one octave either way; a 48000 file at +1200 cents steps 48000 / 44100 * 2 ≈
    // 2.177.
    const int32_t c = std::clamp<int32_t>(cents, -1200, 1200);
    step = SampleRate() * (1.0 / OutputRate) * std::pow(2.0, c / 1200.0);
}

uint8_t* WavReader::ConvertRate()
{
    // Only down-conversion is done; the negated test also refuses a NaN step. Returns the fmt
    // chunk on success, null otherwise.
    if (!parsed_ || SampleRate() < 44100 || !(step >= 1.0))
        return nullptr;
    const uint32_t channels = Channels();
    const uint32_t frames = count / channels;
    // 48000 source frames at step 48000/44100 give floor(44100.0) = 44100 output frames.
    const uint32_t outFrames = static_cast<uint32_t>(std::floor(frames / step));
    const float fstep = static_cast<float>(step);
    // Output frame j never lies behind the source frame being read (step >= 1),
    // and each channel only touches its own values: the conversion runs in place.
    for (uint32_t ch = 0; ch < channels; ++ch) {
        int32_t prev = 0;
        uint32_t s = 0;
        int32_t cur = frames ? RawValue(ch) : 0;
        float f = 0.0f;
        for (uint32_t j = 0; j < outFrames; ++j) {
            const double out = static_cast<double>(prev) +
                               (static_cast<double>(cur) - prev) * static_cast<double>(f);
            StoreValue(j * channels + ch, TruncateToInt32(std::nearbyint(out)));
            f = f + fstep;
            // Each whole unit in `f` moves one source frame on; `s` stops at the last frame, so a
            // step above 1 never reads past the data.
            while (f >= 1.0f) {
                prev = cur;
                s = std::min(s + 1, frames - 1);
                cur = RawValue(s * channels + ch);
                f = f - 1.0f;
            }
        }
    }
    const double toOutput = 1.0 / step;
    // Loop starts and ends are scaled by 1 / step and truncated; at step 1.088 a loop end of 48000
    // becomes 44100.
    for (uint32_t k = 0; k < LoopCount(); ++k) {
        uint8_t* r = loops + 24 * static_cast<size_t>(k);
        SetLe32(r + 8, static_cast<uint32_t>(Le32(r + 8) * toOutput));
        SetLe32(r + 12, static_cast<uint32_t>(Le32(r + 12) * toOutput));
    }
    for (uint32_t k = 0; k < CuePointCount(); ++k) {
        // Offset 20 of a cue point is its sample offset, scaled the same way.
        uint8_t* p = cuePoints + 24 * static_cast<size_t>(k) + 20;
        SetLe32(p, static_cast<uint32_t>(Le32(p) / step));
    }
    count = outFrames * channels;
    dataBytes = count * (BitsPerSample() / 8);
    windowEnd = static_cast<int32_t>(count);
    // The chunk now says 44100 and `step` is 1, so later tuning starts from the new rate.
    SetLe32(fmt + 12, 44100);
    step = 1.0;
    return fmt;
}

// `value` is in 32-bit scale; narrower formats keep its top bits: 0x12345678 stores 0x1234 at 16
// bits and 0x123456 at 24.
void WavReader::StoreValue(uint32_t i, int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    switch (BitsPerSample()) {
    case 16:
        SetLe16(data + 2 * static_cast<size_t>(i), static_cast<uint16_t>(word >> 16));
        break;
    case 24: {
        uint8_t* p = data + 3 * static_cast<size_t>(i);
        p[0] = static_cast<uint8_t>(word >> 8);
        p[1] = static_cast<uint8_t>(word >> 16);
        p[2] = static_cast<uint8_t>(word >> 24);
        break;
    }
    case 32:
        SetLe32(data + 4 * static_cast<size_t>(i), word);
        break;
    default:
        break;
    }
}

uint16_t WavReader::FormatTag() const
{
    return fmt ? Le16(fmt + 8) : 0;
}

uint32_t WavReader::SampleRate() const
{
    return fmt ? Le32(fmt + 12) : 0;
}

uint32_t WavReader::LoopCount() const
{
    return smpl ? Le32(smpl + 36) : 0;
}

uint32_t WavReader::CuePointCount() const
{
    return cue ? Le32(cue + 8) : 0;
}

// These lookups answer 0 for an index at or past the (clamped) count instead of reading beyond the
// chunk.
uint32_t WavReader::LoopStart(uint32_t k) const
{
    return k < LoopCount() ? Le32(loops + 24 * static_cast<size_t>(k) + 8) : 0;
}

uint32_t WavReader::LoopEnd(uint32_t k) const
{
    return k < LoopCount() ? Le32(loops + 24 * static_cast<size_t>(k) + 12) : 0;
}

uint32_t WavReader::CueOffset(uint32_t k) const
{
    return k < CuePointCount() ? Le32(cuePoints + 24 * static_cast<size_t>(k) + 20) : 0;
}
