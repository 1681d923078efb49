/*
 * Builds RIFF/WAVE files for test data and reads a few fields back. WavWriter::Build lays out a
 * fmt chunk, an optional cue and smpl chunk and the data chunk as a RiffBuilder, whose Build
 * serialises them little-endian with word padding and a RIFF size in front. MakeSoundWav gives a
 * small valid file. MakeBrokenWav bends it into one variant per WavFault, either by changing the
 * format before encoding or by editing the chunk list or the finished bytes. ReadLe16, ReadLe32
 * and FindChunk let tests inspect the bytes.
 */
#include "WavWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace testdata {

namespace {

// Writes the low byte first; bits of value above the lowest 16 are dropped.
void PutLe16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Example: 0x12345678 becomes the bytes 78 56 34 12.
void PutLe32(Bytes& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

void PutId(Bytes& out, const std::string& id)
{
    // Identifiers are exactly four bytes; shorter ones are padded with blanks.
    for (size_t i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(i < id.size() ? id[i] : ' '));
}

// Overwrites four bytes already in place, so offset + 3 must lie inside bytes; used to patch the
// RIFF size at offset 4 and fields inside a payload.
void SetLe32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

} // namespace

// The returned reference stays valid only until chunks next grows or shrinks, as with any vector
// element.
RiffChunk& RiffBuilder::Add(const std::string& id, Bytes payload)
{
    chunks.push_back(RiffChunk{id, std::move(payload), false, 0});
    return chunks.back();
}

// Returns the first chunk with that id, or null when there is none.
RiffChunk* RiffBuilder::Find(const std::string& id)
{
    for (RiffChunk& chunk : chunks)
        if (chunk.id == id)
            return &chunk;
    return nullptr;
}

// Removes only the first match; a second chunk with the same id stays.
void RiffBuilder::Remove(const std::string& id)
{
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].id == id) {
            chunks.erase(chunks.begin() + static_cast<long>(i));
            return;
        }
    }
}

// The RIFF size counts the form type and every chunk header, payload and pad byte, which is
// everything after the first eight bytes. An odd payload gets a zero pad byte that its own size
// field does not count, so the next chunk starts at an even offset. The override flags write a
// chosen size instead.
Bytes RiffBuilder::Build() const
{
    Bytes body;
    PutId(body, formType);
    for (const RiffChunk& chunk : chunks) {
        PutId(body, chunk.id);
        PutLe32(body, chunk.overrideSize ? chunk.sizeField
                                         : static_cast<uint32_t>(chunk.payload.size()));
        body.insert(body.end(), chunk.payload.begin(), chunk.payload.end());
        if (chunk.payload.size() % 2 != 0)
            body.push_back(0);
    }
    Bytes out;
    PutId(out, riffId);
    PutLe32(out, overrideRiffSize ? riffSizeField : static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Maps -1..1 onto signed integers of `bits` bits, rounding and clamping. For 16 bits the scale is
// 32768: 0.5 gives 16384, -1.0 gives -32768, and 1.0 gives 32768, clamped to 32767.
int32_t ToPcm(double value, int bits)
{
    const double scale = std::ldexp(1.0, bits - 1);
    const double scaled = std::nearbyint(value * scale);
    const double lowest = -scale;
    const double highest = scale - 1.0;
    if (!(scaled >= lowest)) // also catches NaN
        return static_cast<int32_t>(lowest);
    if (scaled > highest)
        return static_cast<int32_t>(highest);
    return static_cast<int32_t>(scaled);
}

// Counts values from the source Build reads: floats for a float format, pcm for an integer format,
// and normalized when that source is empty.
size_t WavWriter::ValueCount() const
{
    if (format.formatTag == WavFloat && !floats.empty())
        return floats.size();
    if (format.formatTag != WavFloat && !pcm.empty())
        return pcm.size();
    return normalized.size();
}

RiffBuilder WavWriter::Build() const
{
    RiffBuilder riff;

    // Rounds bits up to whole bytes: 8 bits give 1, 16 give 2, 24 give 3.
    const uint32_t bytesPerValue = (format.bitsPerSample + 7u) / 8u;
    Bytes fmt;
    PutLe16(fmt, format.formatTag);
    PutLe16(fmt, format.channels);
    PutLe32(fmt, format.sampleRate);
    // Example: 44100 Hz, two channels, 2 bytes per value give 176400.
    PutLe32(fmt, format.sampleRate * format.channels * bytesPerValue); // bytes per second
    PutLe16(fmt, format.channels * bytesPerValue);                     // block align
    PutLe16(fmt, format.bitsPerSample);
    riff.Add("fmt ", std::move(fmt));

    // After the count, each cue record is six 32-bit fields pointing into the data chunk, with the
    // frame both as play position and as sample offset.
    if (!cues.empty()) {
        Bytes cue;
        PutLe32(cue, static_cast<uint32_t>(cues.size()));
        for (size_t i = 0; i < cues.size(); ++i) {
            PutLe32(cue, static_cast<uint32_t>(i + 1)); // identifier
            PutLe32(cue, cues[i]);                      // position in play order
            PutId(cue, "data");
            PutLe32(cue, 0); // chunk start
            PutLe32(cue, 0); // block start
            PutLe32(cue, cues[i]);
        }
        riff.Add("cue ", std::move(cue));
    }

    // writeSampler forces the chunk even without loops. Its header is nine 32-bit fields (36
    // bytes), with the loop count at offset 28, then 24 bytes per loop.
    if (!loops.empty() || writeSampler) {
        Bytes smpl;
        PutLe32(smpl, 0); // manufacturer
        PutLe32(smpl, 0); // product
        // Rounds nanoseconds per frame to the nearest: 44100 Hz gives 22675.7, written as 22676. A
        // zero rate writes 0 rather than dividing by zero.
        const uint32_t period = format.sampleRate
                                    ? static_cast<uint32_t>(1000000000.0 / format.sampleRate + 0.5)
                                    : 0;
        PutLe32(smpl, period); // nanoseconds per frame
        PutLe32(smpl, unityNote);
        PutLe32(smpl, 0); // pitch fraction
        PutLe32(smpl, 0); // SMPTE format
        PutLe32(smpl, 0); // SMPTE offset
        PutLe32(smpl, static_cast<uint32_t>(loops.size()));
        PutLe32(smpl, 0); // sampler data bytes
        for (size_t i = 0; i < loops.size(); ++i) {
            PutLe32(smpl, static_cast<uint32_t>(i)); // identifier
            PutLe32(smpl, loops[i].type);
            PutLe32(smpl, loops[i].start);
            PutLe32(smpl, loops[i].end);
            PutLe32(smpl, loops[i].fraction);
            PutLe32(smpl, loops[i].playCount);
        }
        riff.Add("smpl", std::move(smpl));
    }

    Bytes data;
    const size_t count = ValueCount();
    data.reserve(count * bytesPerValue);
    for (size_t i = 0; i < count; ++i) {
        // Only 32-bit float values keep their float bits, copied by memcpy into a little-endian
        // word; any other format, float with 16 bits included, takes the integer path.
        if (format.formatTag == WavFloat && format.bitsPerSample == 32) {
            const float value =
                floats.empty() ? static_cast<float>(normalized[i]) : floats[i];
            uint32_t word = 0;
            std::memcpy(&word, &value, sizeof word);
            PutLe32(data, word);
            continue;
        }
        // Keeps the low bytesPerValue bytes of the two's-complement value, low first: -8000 at 16
        // bits gives C0 E0.
        const int32_t value = pcm.empty() ? ToPcm(normalized[i], format.bitsPerSample) : pcm[i];
        const uint32_t word = static_cast<uint32_t>(value);
        for (uint32_t b = 0; b < bytesPerValue; ++b)
            data.push_back(static_cast<uint8_t>((word >> (8 * b)) & 0xFF));
    }
    riff.Add("data", std::move(data));
    return riff;
}

Bytes WavWriter::Encode() const
{
    return Build().Build();
}

bool WavWriter::Save(const std::string& path) const
{
    return SaveBytes(path, Encode());
}

// Fails when the file cannot be opened, fully written or closed; an empty buffer gives an empty
// file.
bool SaveBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool closed = std::fclose(file) == 0;
    return closed && written == bytes.size();
}

// Lists the faults that MakeBrokenWav handles, each once.
std::vector<WavFault> AllWavFaults()
{
    return {WavFault::TooShort,          WavFault::NotRiff,           WavFault::NotWave,
            WavFault::TruncatedData,     WavFault::ChunkSizePastEnd,  WavFault::RiffSizeTooSmall,
            WavFault::NoDataChunk,       WavFault::NoFormatChunk,     WavFault::TwoDataChunks,
            WavFault::ShortFormatChunk,  WavFault::ShortSamplerChunk, WavFault::ShortCueChunk,
            WavFault::LoopCountTooLarge, WavFault::EightBit,          WavFault::NotPcm,
            WavFault::FloatWith16Bits,   WavFault::ThreeChannels,     WavFault::RateTooLow,
            WavFault::RateTooHigh};
}

// "?" is returned only for a value outside the named cases.
const char* WavFaultName(WavFault fault)
{
    switch (fault) {
    case WavFault::TooShort: return "TooShort";
    case WavFault::NotRiff: return "NotRiff";
    case WavFault::NotWave: return "NotWave";
    case WavFault::TruncatedData: return "TruncatedData";
    case WavFault::ChunkSizePastEnd: return "ChunkSizePastEnd";
    case WavFault::RiffSizeTooSmall: return "RiffSizeTooSmall";
    case WavFault::NoDataChunk: return "NoDataChunk";
    case WavFault::NoFormatChunk: return "NoFormatChunk";
    case WavFault::TwoDataChunks: return "TwoDataChunks";
    case WavFault::ShortFormatChunk: return "ShortFormatChunk";
    case WavFault::ShortSamplerChunk: return "ShortSamplerChunk";
    case WavFault::ShortCueChunk: return "ShortCueChunk";
    case WavFault::LoopCountTooLarge: return "LoopCountTooLarge";
    case WavFault::EightBit: return "EightBit";
    case WavFault::NotPcm: return "NotPcm";
    case WavFault::FloatWith16Bits: return "FloatWith16Bits";
    case WavFault::ThreeChannels: return "ThreeChannels";
    case WavFault::RateTooLow: return "RateTooLow";
    case WavFault::RateTooHigh: return "RateTooHigh";
    }
    return "?";
}

// The loop spans frames 100 to 299, exactly two periods, so the jump from 299 back to 100
// continues the wave; the cue marks frame 300, the first after the loop.
WavWriter MakeSoundWav()
{
    WavWriter wav;
    const int frames = 400;
    wav.pcm.resize(frames);
    for (int i = 0; i < frames; ++i) // a 441 Hz square-ish wave: 100 frames per period
        wav.pcm[static_cast<size_t>(i)] = (i % 100) < 50 ? 8000 : -8000;
    wav.loops.push_back(WavLoop{100, 299, 0, 0, 0});
    wav.cues.push_back(300);
    return wav;
}

Bytes MakeBrokenWav(WavFault fault)
{
    WavWriter wav = MakeSoundWav();
    // These faults change only format fields or samples and encode normally, so the chunk
    // structure stays sound.
    switch (fault) {
    case WavFault::EightBit:
        wav.format.bitsPerSample = 8;
        for (int32_t& v : wav.pcm)
            v /= 256;
        return wav.Encode();
    case WavFault::NotPcm:
        wav.format.formatTag = 2;
        return wav.Encode();
    case WavFault::FloatWith16Bits:
        wav.format.formatTag = WavFloat;
        // With pcm cleared, the 0.25 values are written as 16-bit integers (8192) under the float
        // tag.
        wav.normalized.assign(wav.pcm.size(), 0.25);
        wav.pcm.clear();
        return wav.Encode();
    case WavFault::ThreeChannels:
        wav.format.channels = 3;
        // 399 values make 133 whole frames of three channels.
        wav.pcm.resize(399); // whole frames of three channels
        return wav.Encode();
    case WavFault::RateTooLow:
        wav.format.sampleRate = 999;
        return wav.Encode();
    case WavFault::RateTooHigh:
        wav.format.sampleRate = 132301;
        return wav.Encode();
    default:
        break;
    }

    // The remaining faults edit the chunk list or the built bytes.
    RiffBuilder riff = wav.Build();
    switch (fault) {
    case WavFault::TooShort: {
        Bytes bytes = riff.Build();
        // Seven bytes are fewer than the eight of the RIFF id and size.
        bytes.resize(7);
        return bytes;
    }
    case WavFault::NotRiff:
        riff.riffId = "RIFX";
        return riff.Build();
    case WavFault::NotWave:
        riff.formType = "AVI ";
        return riff.Build();
    case WavFault::TruncatedData: {
        Bytes bytes = riff.Build();
        bytes.resize(bytes.size() - 101); // inside the samples of the last chunk
        // The RIFF size is set to the new length minus its eight header bytes, so only the data
        // chunk's own size disagrees with the file.
        SetLe32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
        return bytes;
    }
    case WavFault::ChunkSizePastEnd: {
        RiffChunk* smpl = riff.Find("smpl");
        smpl->overrideSize = true;
        smpl->sizeField = 0x00100000; // 1 MiB, far beyond the file
        return riff.Build();
    }
    case WavFault::RiffSizeTooSmall: {
        Bytes bytes = riff.Build();
        // Claims 200 bytes fewer than actually follow the header.
        SetLe32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8 - 200));
        return bytes;
    }
    case WavFault::NoDataChunk:
        riff.Remove("data");
        return riff.Build();
    case WavFault::NoFormatChunk:
        riff.Remove("fmt ");
        return riff.Build();
    case WavFault::TwoDataChunks: {
        // Copied by value before push_back, which may reallocate chunks and invalidate the pointer
        // from Find.
        const RiffChunk data = *riff.Find("data");
        riff.chunks.push_back(data);
        return riff.Build();
    }
    case WavFault::ShortFormatChunk:
        // Fourteen of the sixteen bytes written for fmt: the bits-per-sample field is cut off.
        riff.Find("fmt ")->payload.resize(14);
        return riff.Build();
    case WavFault::ShortSamplerChunk:
        // Thirty bytes end inside the loop count at offset 28.
        riff.Find("smpl")->payload.resize(30);
        return riff.Build();
    case WavFault::ShortCueChunk:
        // Two bytes do not even hold the four-byte cue count.
        riff.Find("cue ")->payload.resize(2);
        return riff.Build();
    case WavFault::LoopCountTooLarge: {
        Bytes& smpl = riff.Find("smpl")->payload;
        SetLe32(smpl, 28, 5); // the loop count; room for one record only
        return riff.Build();
    }
    default:
        break;
    }
    // A value not handled above gives the unchanged valid file.
    return riff.Build();
}

uint16_t ReadLe16(const Bytes& bytes, size_t offset)
{
    // Does no bounds check: offset + 1 must lie inside bytes.
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t ReadLe32(const Bytes& bytes, size_t offset)
{
    return static_cast<uint32_t>(ReadLe16(bytes, offset)) |
           (static_cast<uint32_t>(ReadLe16(bytes, offset + 2)) << 16);
}

// Walks chunk headers from offset 12, past the RIFF id, size and form type, skipping each payload
// and its pad byte, and returns the offset of the first header whose id matches, or -1. It stops
// once fewer than eight bytes remain, so a size running past the end also ends the search; id must
// have at least four characters.
long FindChunk(const Bytes& bytes, const std::string& id)
{
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        if (std::memcmp(bytes.data() + at, id.data(), 4) == 0)
            return static_cast<long>(at);
        const uint64_t size = ReadLe32(bytes, at + 4);
        at += 8 + size + (size % 2);
    }
    return -1;
}

} // namespace testdata
