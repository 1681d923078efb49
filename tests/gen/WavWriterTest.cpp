/*
 * Tests the WAV encoder: the RIFF and fmt header for several formats, little-endian sample values
 * at 16, 24 and 32 bits, how ToPcm rounds and clamps normalised values, bit-exact float storage,
 * the smpl and cue chunks written for loops and cue points, and Save. DataValue and SignExtend24
 * turn data-chunk bytes back into signed values in the file's width. A separate chunk walker
 * collects what a file holds into a Walk without using the writer's own helpers. SoundShape pins
 * the exact shape of MakeSoundWav's file, and each fault in the case table must depart from that
 * shape in a way its own check recognises.
 */
#include "WavWriter.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace testdata;

namespace {

int32_t SignExtend24(uint32_t v)
{
    // Shifting left by 8 puts bit 23 in the sign bit, and the signed shift back copies it into the
    // top byte, so 0xFFFFFF reads as -1 and 0x7FFFFF as 8388607.
    return static_cast<int32_t>(v << 8) >> 8;
}

// The value at index i of the data chunk, read back in the file's width.
int64_t DataValue(const Bytes& bytes, int bits, size_t i)
{
    const long data = FindChunk(bytes, "data");
    // The data chunk's 8-byte id and size come first, so value i starts at data + 8 + i times the
    // bytes per value; at 24 bits, index 5 starts at data + 23.
    const size_t at = static_cast<size_t>(data) + 8 + i * static_cast<size_t>(bits / 8);
    switch (bits) {
    case 16: return static_cast<int16_t>(ReadLe16(bytes, at));
    // The low two bytes come from ReadLe16 and the third byte is shifted in above them.
    case 24: return SignExtend24(ReadLe16(bytes, at) | (static_cast<uint32_t>(bytes[at + 2]) << 16));
    // Covers 32-bit PCM and float data alike, returning the raw 32-bit word.
    default: return static_cast<int32_t>(ReadLe32(bytes, at));
    }
}

struct FormatCase {
    const char* name;
    uint16_t tag;
    uint16_t channels;
    uint16_t bits;
    uint32_t rate;
};

const FormatCase formatCases[] = {
    {"pcm16 mono", WavPcm, 1, 16, 44100},
    {"pcm16 stereo", WavPcm, 2, 16, 48000},
    {"pcm24 mono", WavPcm, 1, 24, 44100},
    {"pcm24 stereo", WavPcm, 2, 24, 96000},
    {"pcm32 mono", WavPcm, 1, 32, 22050},
    {"float32 stereo", WavFloat, 2, 32, 44100},
};

} // namespace

TEST(WavWriter, HeaderFieldsAndSizesForEveryFormat)
{
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.name);
        WavWriter wav;
        // WavFormat's aggregate order is tag, channels, rate, bits, which differs from
        // FormatCase's field order.
        wav.format = {c.tag, c.channels, c.rate, c.bits};
        const size_t frames = 5; // odd, so a mono 24-bit data chunk needs a pad byte
        wav.normalized.assign(frames * c.channels, 0.25);
        const Bytes bytes = wav.Encode();

        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
        EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVE", 4));
        // The RIFF size counts every byte after the 8-byte RIFF id and size.
        EXPECT_EQ(ReadLe32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.size() % 2, 0u) << "chunks are padded to even length";

        const long fmt = FindChunk(bytes, "fmt ");
        // fmt must follow the 12-byte RIFF/WAVE header directly, which lets the checks below read
        // its fields at fixed offsets.
        ASSERT_EQ(fmt, 12);
        EXPECT_EQ(ReadLe32(bytes, 16), 16u);
        EXPECT_EQ(ReadLe16(bytes, 20), c.tag);
        EXPECT_EQ(ReadLe16(bytes, 22), c.channels);
        EXPECT_EQ(ReadLe32(bytes, 24), c.rate);
        // Byte rate is rate times block align; for pcm24 stereo that is 96000 × 2 × 3 = 576000.
        EXPECT_EQ(ReadLe32(bytes, 28), c.rate * c.channels * (c.bits / 8u));
        EXPECT_EQ(ReadLe16(bytes, 32), c.channels * (c.bits / 8u));
        EXPECT_EQ(ReadLe16(bytes, 34), c.bits);

        const long data = FindChunk(bytes, "data");
        ASSERT_GT(data, 0);
        // The size field excludes the pad byte: pcm24 mono gives 5 × 3 = 15, padded to 16 in the
        // file.
        EXPECT_EQ(ReadLe32(bytes, static_cast<size_t>(data) + 4), frames * c.channels * (c.bits / 8u));
        EXPECT_EQ(FindChunk(bytes, "smpl"), -1) << "no loops, no sampler chunk";
        EXPECT_EQ(FindChunk(bytes, "cue "), -1);
    }
}

TEST(WavWriter, SampleValuesAreLittleEndianInTheFileWidth)
{
    struct Case {
        uint16_t bits;
        std::vector<int32_t> values;
    };
    // The last value of each row has a different lowest byte at each width, so the byte-order
    // check below can spot it.
    const Case cases[] = {
        {16, {0, 1, -1, 32767, -32768, 0x1234}},
        {24, {0, 1, -1, 8388607, -8388608, 0x123456}},
        {32, {0, 1, -1, 2147483647, -2147483647 - 1, 0x12345678}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        WavWriter wav;
        wav.format.bitsPerSample = c.bits;
        // Setting pcm stores these integers as given, with no scaling from the normalised range.
        wav.pcm = c.values;
        const Bytes bytes = wav.Encode();
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(DataValue(bytes, c.bits, i), c.values[i]) << "index " << i;
        // The lowest byte comes first.
        const size_t last = static_cast<size_t>(FindChunk(bytes, "data")) + 8 + 5 * (c.bits / 8u);
        // Index 5 is the pattern value; its lowest byte must come first.
        EXPECT_EQ(bytes[last], c.bits == 16 ? 0x34 : c.bits == 24 ? 0x56 : 0x78);
    }
}

TEST(WavWriter, NormalisedValuesAreRoundedAndClamped)
{
    struct Case {
        double value;
        int bits;
        int32_t expected;
    };
    // Values scale by 2 to the power bits − 1 and clamp, so 0.5 at 16 bits gives 16384 and 1.0
    // gives 32767. Halves are rounded to even: 1/65536 scales to 0.5 and gives 0, while 1.5/32768
    // scales to 1.5 and gives 2.
    const Case cases[] = {
        {0.0, 16, 0},           {0.5, 16, 16384},         {-0.5, 16, -16384},
        {1.0, 16, 32767},       {-1.0, 16, -32768},       {1.5, 16, 32767},
        {-3.0, 16, -32768},     {1.0 / 65536, 16, 0},     {1.5 / 32768, 16, 2},
        {1.0, 24, 8388607},     {-1.0, 24, -8388608},     {0.25, 24, 2097152},
        {1.0, 32, 2147483647},  {-1.0, 32, -2147483647 - 1}, {0.5, 32, 1073741824},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToPcm(c.value, c.bits), c.expected) << c.value << " at " << c.bits << " bits";
}

TEST(WavWriter, FloatSamplesAreStoredBitExact)
{
    WavWriter wav;
    wav.format = {WavFloat, 1, 44100, 32};
    // 2.0f lies outside −1 to 1 and 1e-30f is tiny; both must come back unchanged, so floats are
    // neither clamped nor flushed.
    wav.floats = {0.0f, 0.5f, -0.75f, 2.0f, 1e-30f};
    const Bytes bytes = wav.Encode();
    for (size_t i = 0; i < wav.floats.size(); ++i) {
        // The raw word is reinterpreted with memcpy, so the comparison is on the exact bits.
        const uint32_t word = static_cast<uint32_t>(DataValue(bytes, 32, i));
        float value = 0;
        std::memcpy(&value, &word, sizeof value);
        EXPECT_EQ(value, wav.floats[i]);
    }
}

TEST(WavWriter, SamplerAndCueChunksHoldLoopsAndCuePoints)
{
    WavWriter wav;
    wav.format.sampleRate = 48000;
    wav.normalized.assign(1000, 0.0);
    wav.unityNote = 57;
    // Loop fields in order: start, end, type, fraction, count, as the reads of the second loop
    // below show.
    wav.loops.push_back({300, 799, 0, 0, 0});
    wav.loops.push_back({100, 199, 1, 7, 3});
    wav.cues = {850, 900};
    const Bytes bytes = wav.Encode();

    const long smplAt = FindChunk(bytes, "smpl");
    ASSERT_GT(smplAt, 0);
    const size_t smpl = static_cast<size_t>(smplAt);
    // A 36-byte fixed part plus 24 bytes per loop: 36 + 48 = 84.
    EXPECT_EQ(ReadLe32(bytes, smpl + 4), 36u + 2 * 24u);
    // 1e9 / 48000 is 20833.3, stored as 20833.
    EXPECT_EQ(ReadLe32(bytes, smpl + 16), 20833u) << "nanoseconds per frame at 48 kHz";
    EXPECT_EQ(ReadLe32(bytes, smpl + 20), 57u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 36), 2u) << "loop count";
    // Loop records from +44, 24 bytes each: id, type, start, end (inclusive), fraction, count.
    EXPECT_EQ(ReadLe32(bytes, smpl + 44 + 4), 0u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 44 + 8), 300u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 44 + 12), 799u);
    // The second loop record begins at 44 + 24 = 68, and its id is 1.
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 0), 1u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 4), 1u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 8), 100u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 12), 199u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 16), 7u);
    EXPECT_EQ(ReadLe32(bytes, smpl + 68 + 20), 3u);

    const long cueAt = FindChunk(bytes, "cue ");
    ASSERT_GT(cueAt, 0);
    const size_t cue = static_cast<size_t>(cueAt);
    // A 4-byte point count plus 24 bytes per point: 4 + 48 = 52.
    EXPECT_EQ(ReadLe32(bytes, cue + 4), 4u + 2 * 24u);
    EXPECT_EQ(ReadLe32(bytes, cue + 8), 2u) << "cue point count";
    // Point records begin at +12 and are 24 bytes long, with the chunk id at +8 and the sample
    // offset at +20; the second point is at +36.
    EXPECT_EQ(ReadLe32(bytes, cue + 12 + 20), 850u) << "sample offset of the first point";
    EXPECT_EQ(ReadLe32(bytes, cue + 36 + 20), 900u);
    EXPECT_EQ(0, std::memcmp(bytes.data() + cue + 12 + 8, "data", 4));
}

TEST(WavWriter, SaveWritesTheEncodedBytes)
{
    TempDir dir;
    const WavWriter wav = MakeSoundWav();
    ASSERT_TRUE(wav.Save(dir.File("a.wav")));
    const Bytes expected = wav.Encode();
    EXPECT_EQ(TempDir::Read(dir.File("a.wav")), std::string(expected.begin(), expected.end()));
    // When the folder does not exist, Save reports false instead of creating it.
    EXPECT_FALSE(wav.Save(dir.File("no/such/folder/a.wav")));
}

namespace {

// A minimal chunk walk that reports the first structural problem, independent
// of the writer's helpers, so that each damaged file can be told apart.
struct Walk {
    // The sizes stay −1 when a chunk is never seen; the format fields stay 0 unless an fmt chunk
    // of at least 16 bytes is read.
    bool riff = false, wave = false;
    bool chunkTooLarge = false;
    int dataChunks = 0;
    long fmtSize = -1, smplSize = -1, cueSize = -1;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint32_t loopCount = 0;
};

Walk WalkChunks(const Bytes& bytes)
{
    Walk w;
    // A file under 12 bytes, such as the 7-byte TooShort file, yields an all-false walk.
    if (bytes.size() < 12)
        return w;
    w.riff = std::memcmp(bytes.data(), "RIFF", 4) == 0;
    w.wave = std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    // The walk ends at the smaller of the file length and RIFF size + 8, so a RIFF size that is
    // too small cuts the walk short.
    const size_t end = std::min<size_t>(bytes.size(), static_cast<size_t>(ReadLe32(bytes, 4)) + 8);
    size_t at = 12;
    while (at + 8 <= end) {
        const uint32_t size = ReadLe32(bytes, at + 4);
        // A chunk that claims more than remains stops the walk, so any later chunks stay unseen;
        // ChunkSizePastEnd is recognised by the smpl chunk never being reached.
        if (at + 8 + size > end) {
            w.chunkTooLarge = true;
            break;
        }
        const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        if (id == "data")
            ++w.dataChunks;
        if (id == "fmt ") {
            w.fmtSize = size;
            if (size >= 16) {
                w.tag = ReadLe16(bytes, at + 8);
                w.channels = ReadLe16(bytes, at + 10);
                w.rate = ReadLe32(bytes, at + 12);
                // Offset 22 is fmt content offset 14: tag 2, channels 2, rate 4, byte rate 4 and
                // block align 2 come before bits.
                w.bits = ReadLe16(bytes, at + 22);
            }
        }
        if (id == "smpl") {
            w.smplSize = size;
            if (size >= 36)
                w.loopCount = ReadLe32(bytes, at + 36);
        }
        if (id == "cue ")
            w.cueSize = size;
        // Odd-sized chunks are followed by a pad byte that is not counted in their size.
        at += 8 + size + (size % 2);
    }
    return w;
}

bool SoundShape(const Walk& w)
{
    // The sound file is one 16-bit mono 44.1 kHz PCM data chunk, a 16-byte fmt, a 60-byte smpl (36
    // + one 24-byte loop) and a 28-byte cue (4 + one point).
    return w.riff && w.wave && !w.chunkTooLarge && w.dataChunks == 1 && w.fmtSize == 16 &&
           w.smplSize == 60 && w.cueSize == 28 && w.tag == WavPcm && w.channels == 1 &&
           w.bits == 16 && w.rate == 44100 && w.loopCount == 1;
}

} // namespace

TEST(WavWriter, SoundFileHasTheShapeTheFaultsStartFrom)
{
    const Bytes bytes = MakeSoundWav().Encode();
    EXPECT_TRUE(SoundShape(WalkChunks(bytes)));
    // 800 bytes of data is 400 frames of 16-bit mono.
    EXPECT_EQ(ReadLe32(bytes, static_cast<size_t>(FindChunk(bytes, "data")) + 4), 800u);
}

TEST(WavWriter, EveryFaultBreaksTheFileInItsOwnWay)
{
    using Check = std::function<bool(const Bytes&, const Walk&)>;
    struct Case {
        WavFault fault;
        Check broken;
    };
    const Case cases[] = {
        {WavFault::TooShort, [](const Bytes& b, const Walk&) { return b.size() == 7; }},
        {WavFault::NotRiff, [](const Bytes&, const Walk& w) { return !w.riff && w.wave; }},
        {WavFault::NotWave, [](const Bytes&, const Walk& w) { return w.riff && !w.wave; }},
        {WavFault::TruncatedData,
         [](const Bytes& b, const Walk& w) {
             // The RIFF size still matches the file, so only the data chunk's own size runs past
             // the end.
             return w.chunkTooLarge && ReadLe32(b, 4) == b.size() - 8;
         }},
        {WavFault::ChunkSizePastEnd,
         [](const Bytes&, const Walk& w) { return w.chunkTooLarge && w.smplSize < 0; }},
        {WavFault::RiffSizeTooSmall,
         [](const Bytes& b, const Walk& w) { return w.chunkTooLarge && ReadLe32(b, 4) < b.size() - 8; }},
        {WavFault::NoDataChunk, [](const Bytes&, const Walk& w) { return w.dataChunks == 0 && w.fmtSize == 16; }},
        {WavFault::NoFormatChunk, [](const Bytes&, const Walk& w) { return w.fmtSize < 0 && w.dataChunks == 1; }},
        {WavFault::TwoDataChunks, [](const Bytes&, const Walk& w) { return w.dataChunks == 2; }},
        {WavFault::ShortFormatChunk, [](const Bytes&, const Walk& w) { return w.fmtSize == 14; }},
        {WavFault::ShortSamplerChunk, [](const Bytes&, const Walk& w) { return w.smplSize == 30; }},
        {WavFault::ShortCueChunk, [](const Bytes&, const Walk& w) { return w.cueSize == 2; }},
        {WavFault::LoopCountTooLarge,
         [](const Bytes&, const Walk& w) { return w.loopCount == 5 && w.smplSize == 60; }},
        {WavFault::EightBit, [](const Bytes&, const Walk& w) { return w.bits == 8; }},
        {WavFault::NotPcm, [](const Bytes&, const Walk& w) { return w.tag == 2; }},
        {WavFault::FloatWith16Bits,
         [](const Bytes&, const Walk& w) { return w.tag == WavFloat && w.bits == 16; }},
        {WavFault::ThreeChannels, [](const Bytes&, const Walk& w) { return w.channels == 3; }},
        {WavFault::RateTooLow, [](const Bytes&, const Walk& w) { return w.rate == 999; }},
        {WavFault::RateTooHigh, [](const Bytes&, const Walk& w) { return w.rate == 132301; }},
    };
    // Tying the count to AllWavFaults means a new fault cannot be added without a check here.
    ASSERT_EQ(std::size(cases), AllWavFaults().size()) << "every fault has a case";
    for (const Case& c : cases) {
        SCOPED_TRACE(WavFaultName(c.fault));
        const Bytes bytes = MakeBrokenWav(c.fault);
        const Walk walk = WalkChunks(bytes);
        EXPECT_TRUE(c.broken(bytes, walk));
        // A fault that left the sound shape intact would test nothing, whatever its own check
        // said.
        EXPECT_FALSE(SoundShape(walk)) << "the file must differ from the sound one";
        EXPECT_EQ(bytes, MakeBrokenWav(c.fault)) << "deterministic";
    }
}
