/*
 * Tests WavReader on WAV images built in memory by the test-data writer (WavWriter, RiffBuilder),
 * often damaged afterwards with Put32 or by editing chunks. Each test calls Load on the bytes,
 * then checks the error text, counts, loops, cue offsets and sample values. Several checks read
 * the caller's buffer after Load or ConvertRate, because the expected values show the reader
 * rewriting fmt fields there: 20 bits become 24, two channels become one after a mono mix, and the
 * rate becomes 44100 after conversion. SetTuning sets `step`, so the tests call it before
 * FrameSample or ConvertRate.
 */
#include "sound/WavReader.h"

#include "WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using testdata::Bytes;
using testdata::ReadLe16;
using testdata::ReadLe32;
using testdata::RiffBuilder;
using testdata::WavFault;
using testdata::WavLoop;
using testdata::WavWriter;

namespace {

// Writes `value` little-endian, with byte i holding bits 8i..8i+7. `offset` + 3 must lie inside
// `bytes`.
void Put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Sets the RIFF size to what the bytes hold.
void FitRiffSize(Bytes& bytes)
{
    // The RIFF size counts everything after the 8-byte "RIFF" id and size field, so a 52-byte
    // image gets 44.
    Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// Sets only the rate and samples; the channel count and bit width come from the writer's defaults,
// which the callers rely on being mono and 16-bit.
WavWriter Mono16(std::vector<int32_t> pcm, uint32_t rate = 44100)
{
    WavWriter wav;
    wav.format.sampleRate = rate;
    wav.pcm = std::move(pcm);
    return wav;
}

// A 16-bit mono file built chunk by chunk; the test changes the chunks.
RiffBuilder SmallRiff()
{
    // Returns the builder rather than bytes, so callers can insert, find or resize chunks before
    // calling Build.
    return Mono16({100, 200, 300, 400}).Build();
}

// Success maps to "loaded", so one expected string per case covers both outcomes.
std::string LoadError(Bytes bytes)
{
    WavReader reader;
    if (reader.Load(bytes.data(), bytes.size()))
        return "loaded";
    return reader.error.ToStdString();
}

} // namespace

TEST(WavReaderParse, RefusesEveryDamagedFileWithItsMessage)
{
    struct Case {
        WavFault fault;
        // LoopCountTooLarge loads because the loop count is cut to the records the chunk holds
        // (see CountsAreCutToTheChunkAndLoopsSorted).
        const char* message; // nullptr: the damage is repaired or ignored
    };
    const Case cases[] = {
        {WavFault::TooShort, "Not a WAV file-structure!?"},
        {WavFault::NotRiff, "Not a WAV file-structure!?"},
        {WavFault::NotWave, "Not a WAVE file!?"},
        {WavFault::TruncatedData, "Wrong block size."},
        {WavFault::ChunkSizePastEnd, "Wrong block size."},
        {WavFault::RiffSizeTooSmall, "Wrong block size."},
        {WavFault::NoDataChunk, "No data block."},
        {WavFault::NoFormatChunk, "No format block."},
        {WavFault::TwoDataChunks, "More than one data block."},
        {WavFault::ShortFormatChunk, "Wrong format-record."},
        {WavFault::ShortSamplerChunk, "Wrong sampler-record."},
        {WavFault::ShortCueChunk, "Wrong cue-record."},
        {WavFault::LoopCountTooLarge, nullptr},
        {WavFault::EightBit, "8d bit data - - sorry, I can not handle."},
        {WavFault::NotPcm, "Not PCM data."},
        {WavFault::FloatWith16Bits, "Not PCM data."},
        {WavFault::ThreeChannels, "3d channels - - sorry, I can not handle."},
        {WavFault::RateTooLow, "999 frequency - sorry, I can not handle."},
        {WavFault::RateTooHigh, "132301 frequency - sorry, I can not handle."},
    };
    // Only the counts are compared, so a new WavFault fails here until it gets a row; rows are not
    // matched to the faults by order.
    ASSERT_EQ(std::size(cases), testdata::AllWavFaults().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(testdata::WavFaultName(c.fault));
        EXPECT_EQ(LoadError(testdata::MakeBrokenWav(c.fault)), c.message ? c.message : "loaded");
    }
}

TEST(WavReaderParse, BadSizesAndEmptyInputFailInsteadOfWrapping)
{
    struct Case {
        const char* name;
        uint32_t sizeField; // of an unknown chunk placed before fmt
        const char* message;
    };
    // Sizes from 0xFFFFFFF8 up would wrap to a chunk of 0..7 bytes in 32 bits.
    const Case cases[] = {
        {"FFFFFFF8", 0xFFFFFFF8u, "Wrong block size."},
        {"FFFFFFFF", 0xFFFFFFFFu, "Wrong block size."},
        {"FFFFFFF9", 0xFFFFFFF9u, "Wrong block size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RiffBuilder riff = SmallRiff();
        // The fourth field declares a size other than the 4 payload bytes. Any of these sizes,
        // added to the 8-byte header, would wrap a 32-bit offset.
        riff.chunks.insert(riff.chunks.begin(), testdata::RiffChunk{"junk", Bytes(4), true, c.sizeField});
        EXPECT_EQ(LoadError(riff.Build()), c.message);
    }
    // A sampler loop count whose byte size wraps in 32 bits is still cut.
    RiffBuilder riff = SmallRiff();
    // 36 bytes is the sampler header with no loop records; offset 28 holds the loop count.
    Bytes smpl(36, 0);
    Put32(smpl, 28, 0x0AAAAAABu); // x 24 wraps to 8 in 32 bits
    riff.Add("smpl", smpl);
    Bytes bytes = riff.Build();
    WavReader reader;
    ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
    // 0x0AAAAAAB × 24 = 0x1_0000_0008. The reader must not trust the wrapped 8, and it reports 0
    // loops because the chunk has no room for a 24-byte record.
    EXPECT_EQ(reader.LoopCount(), 0u);

    // An empty data chunk loads, reads as silence and converts to nothing.
    Bytes silent = Mono16({}, 48000).Encode();
    WavReader empty;
    ASSERT_TRUE(empty.Load(silent.data(), silent.size()));
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_EQ(empty.SampleAt(0), 0);
    EXPECT_EQ(empty.MonoSample(0), 0);
    // At 48000 Hz with tuning 0 the step is above 1, so ConvertRate runs and returns `fmt` even
    // with nothing to convert.
    empty.SetTuning(0);
    EXPECT_EQ(empty.ConvertRate(), empty.fmt);
    EXPECT_EQ(empty.GetCount(), 0u);

    WavReader none;
    // Parse without data fails like a too-short file. Every accessor on the unloaded reader must
    // answer 0 or nullptr instead of reading.
    EXPECT_FALSE(none.Parse(nullptr, 0));
    EXPECT_EQ(none.error, "Not a WAV file-structure!?");
    EXPECT_EQ(none.SampleAt(0), 0);
    EXPECT_EQ(none.FrameSample(3, 0), 0);
    EXPECT_EQ(none.MonoSample(3), 0);
    EXPECT_EQ(none.ConvertRate(), nullptr);
}

TEST(WavReaderParse, AcceptsTheFormatsAndRatesAtTheirLimits)
{
    struct Case {
        const char* name;
        uint16_t tag;
        uint16_t bits;
        uint32_t rate;
        uint16_t bitsAfter;
    };
    const Case cases[] = {
        {"1000 Hz", testdata::WavPcm, 16, 1000, 16},
        {"132300 Hz", testdata::WavPcm, 16, 132300, 16},
        {"24 bit", testdata::WavPcm, 24, 44100, 24},
        {"32 bit", testdata::WavPcm, 32, 44100, 32},
        {"float", testdata::WavFloat, 32, 44100, 32},
        {"20 bit", testdata::WavPcm, 20, 44100, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavWriter wav;
        // Offsets into the fmt chunk below count from its id: 8 header bytes plus the field's
        // place in the record (bits at 14, channels at 2, rate at 4).
        wav.format = {c.tag, 2, c.rate, c.bits};
        // Six values in two channels make three frames; GetCount counts samples across channels,
        // hence 6.
        wav.normalized = {0.1, -0.1, 0.2, -0.2, 0.3, -0.3};
        Bytes bytes = wav.Encode();
        WavReader reader;
        ASSERT_TRUE(reader.Load(bytes.data(), bytes.size())) << reader.error;
        EXPECT_EQ(reader.BitsPerSample(), c.bitsAfter);
        EXPECT_EQ(ReadLe16(bytes, testdata::FindChunk(bytes, "fmt ") + 22), c.bitsAfter);
        EXPECT_EQ(reader.GetCount(), 6u);
        // `step` is the file rate over 44100, so 1000 Hz gives about 0.0227 and 132300 Hz gives
        // 3.0.
        EXPECT_DOUBLE_EQ(reader.step, c.rate / 44100.0);
    }
}

TEST(WavReaderChunks, WalkHonoursRiffSizeAndPadding)
{
    // The RIFF size hides the bytes behind it: a second data chunk there is
    // never seen.
    {
        RiffBuilder riff = SmallRiff();
        Bytes bytes = riff.Build();
        const size_t visible = bytes.size();
        riff.Add("data", Bytes(6, 1));
        bytes = riff.Build();
        // The RIFF size now ends where the extra data chunk starts, so the walk stops before it
        // and no second data chunk is reported.
        Put32(bytes, 4, static_cast<uint32_t>(visible - 8));
        WavReader reader;
        EXPECT_TRUE(reader.Load(bytes.data(), bytes.size())) << reader.error;
        EXPECT_EQ(reader.GetCount(), 4u);
    }
    // A last chunk that fits exactly needs no pad byte; one byte short fails.
    {
        RiffBuilder riff = SmallRiff();
        riff.Add("note", Bytes(3, 7)); // odd, last: the builder pads it
        Bytes bytes = riff.Build();
        bytes.pop_back();              // ... now it ends exactly at its data
        FitRiffSize(bytes);
        WavReader reader;
        EXPECT_TRUE(reader.Load(bytes.data(), bytes.size())) << reader.error;
        // Now the last chunk declares 3 bytes but holds 2.
        bytes.pop_back();
        FitRiffSize(bytes);
        EXPECT_EQ(LoadError(bytes), "Wrong block size.");
    }
    // An odd chunk before another is padded: the fmt chunk after it is found.
    {
        RiffBuilder riff = SmallRiff();
        // A 5-byte payload is followed by one pad byte; the walk must skip 6 bytes to land on the
        // fmt chunk.
        riff.chunks.insert(riff.chunks.begin(), testdata::RiffChunk{"note", Bytes(5, 9)});
        EXPECT_EQ(LoadError(riff.Build()), "loaded");
    }
}

TEST(WavReaderChunks, CountsAreCutToTheChunkAndLoopsSorted)
{
    // Loop count 5 and cue count 4 in chunks that hold one record each.
    WavWriter wav = Mono16(std::vector<int32_t>(4000, 5));
    wav.loops = {WavLoop{3000, 3500, 0, 0, 0}, WavLoop{1000, 1500, 1, 0, 7},
                 WavLoop{2000, 2500, 2, 0, 0}};
    wav.cues = {1200};
    RiffBuilder riff = wav.Build();
    // The cue chunk claims 4 points, but it holds one.
    Bytes& cue = riff.Find("cue ")->payload;
    Put32(cue, 0, 4);
    Bytes& smpl = riff.Find("smpl")->payload;
    // Three whole loop records plus 10 bytes; a count of 5 must yield 3 loops, and the partial
    // record is dropped.
    smpl.resize(36 + 24 * 3 + 10); // a partial fourth record
    Put32(smpl, 28, 5);
    Bytes bytes = riff.Build();
    WavReader reader;
    ASSERT_TRUE(reader.Load(bytes.data(), bytes.size())) << reader.error;
    EXPECT_EQ(reader.CuePointCount(), 1u);
    ASSERT_EQ(reader.LoopCount(), 3u);
    // The loops were written with starts 3000, 1000, 2000 and come back sorted by start.
    EXPECT_EQ(reader.LoopStart(0), 1000u);
    EXPECT_EQ(reader.LoopEnd(0), 1500u);
    EXPECT_EQ(reader.LoopStart(1), 2000u);
    EXPECT_EQ(reader.LoopStart(2), 3000u);
    // Type and play count travel with the loop; the identifier stays in place.
    EXPECT_EQ(ReadLe32(Bytes(reader.loops, reader.loops + 24), 4), 1u);
    EXPECT_EQ(ReadLe32(Bytes(reader.loops, reader.loops + 24), 20), 7u);
    EXPECT_EQ(ReadLe32(Bytes(reader.loops, reader.loops + 24), 0), 0u);

    // Missing sampler and cue chunks read as empty ones.
    Bytes plain = Mono16({1, 2}).Encode();
    WavReader bare;
    ASSERT_TRUE(bare.Load(plain.data(), plain.size()));
    EXPECT_EQ(bare.LoopCount(), 0u);
    EXPECT_EQ(bare.CuePointCount(), 0u);
    // The reader keeps chunk images of its own for missing chunks; offset 4 is their size field
    // (36 for the sampler header, 4 for a cue count).
    EXPECT_EQ(ReadLe32(Bytes(bare.smpl, bare.smpl + 8), 4), 36u);
    EXPECT_EQ(ReadLe32(Bytes(bare.cue, bare.cue + 8), 4), 4u);
}

TEST(WavReaderValues, IntegersAreLeftJustified)
{
    struct Case {
        uint16_t bits;
        int32_t stored;
        int32_t read;
    };
    // Values are moved to the top of 32 bits: shifted by 16 for 16-bit and by 8 for 24-bit,
    // unchanged at 32.
    const Case cases[] = {
        {16, -12345, -12345 * 65536},
        {16, 32767, 32767 * 65536},
        {24, -8388608, -8388608 * 256},
        {24, 1234567, 1234567 * 256},
        {32, -2147483647 - 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        WavWriter wav;
        wav.format.bitsPerSample = c.bits;
        wav.pcm = {0, c.stored};
        Bytes bytes = wav.Encode();
        WavReader reader;
        ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
        // Index 0 holds 0, so the clamp at -5 is checked against 0.
        EXPECT_EQ(reader.SampleAt(1), c.read);
        EXPECT_EQ(reader.SampleAt(99), c.read) << "clamped to the last value";
        EXPECT_EQ(reader.SampleAt(-5), 0) << "clamped to the first value";
    }
}

TEST(WavReaderValues, FloatIsScaledByItsPeakAboveOne)
{
    struct Case {
        const char* name;
        std::vector<float> floats;
        std::vector<int32_t> expected;
    };
    const float inf = INFINITY;
    // 1.0 maps to 2147483647, so 0.5 gives 1073741824. With peak 2 every value is halved first, so
    // 1.0 also gives 1073741824. Denormals and non-finite values read as 0, and the infinities do
    // not raise the peak, because 0.5 still maps to 1073741824.
    const Case cases[] = {
        {"within 0.5", {0.5f, -0.25f, 0.0f}, {1073741824, -536870912, 0}},
        {"peak 2", {2.0f, 1.0f, -0.5f}, {2147483647, 1073741824, -536870912}},
        {"full scale", {1.0f, -1.0f}, {2147483647, -2147483647 - 1}},
        {"tiny", {1e-39f, -1e-40f, 0.5f}, {0, 0, 1073741824}},
        {"not finite", {NAN, inf, -inf, 0.5f}, {0, 0, 0, 1073741824}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavWriter wav;
        wav.format = {testdata::WavFloat, 1, 44100, 32};
        wav.floats = c.floats;
        Bytes bytes = wav.Encode();
        WavReader reader;
        ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(reader.SampleAt(static_cast<int64_t>(i)), c.expected[i]) << i;
    }
}

TEST(WavReaderValues, MonoMixHalvesTheSumInTheFileWidth)
{
    struct Case {
        uint16_t bits;
        std::vector<int32_t> pcm; // L, R, L, R, ...
        std::vector<int32_t> mixed;
    };
    const Case cases[] = {
        // The mix is stored in the file's width: its top 16 (or 24) bits, so
        // 1.5 becomes 1 and -3.5 becomes -4 (the shift rounds down).
        {16, {1, 2, -3, -4, 100, 300}, {65536, -4 * 65536, 200 * 65536}},
        {24, {5, -5, 1001, 2000}, {0, 1500 * 256}},
        {32, {3, 4, -3, -4}, {3, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        WavWriter wav;
        wav.format = {testdata::WavPcm, 2, 44100, c.bits};
        wav.pcm = c.pcm;
        Bytes bytes = wav.Encode();
        WavReader reader;
        reader.keepStereo = false;
        ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
        EXPECT_EQ(reader.Channels(), 1);
        // Mixing to mono also rewrites the channel field in the caller's buffer and halves
        // `dataBytes`.
        EXPECT_EQ(ReadLe16(bytes, testdata::FindChunk(bytes, "fmt ") + 10), 1);
        EXPECT_EQ(reader.GetCount(), c.pcm.size() / 2);
        EXPECT_EQ(reader.dataBytes, c.pcm.size() / 2 * c.bits / 8);
        for (size_t i = 0; i < c.mixed.size(); ++i)
            EXPECT_EQ(reader.SampleAt(static_cast<int64_t>(i)), c.mixed[i]) << i;
    }
}

TEST(WavReaderValues, InterpolatedReadsLagOneFrame)
{
    WavWriter wav;
    wav.format.channels = 2;
    wav.pcm = {10, -10, 20, -20, 30, -30};
    Bytes bytes = wav.Encode();
    WavReader reader;
    ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
    reader.SetTuning(0);
    // At step 1 frame k gives frame k - 1; frame 0 gives the first frame.
    EXPECT_EQ(reader.FrameSample(0, 0), 10 * 65536);
    EXPECT_EQ(reader.FrameSample(1, 0), 10 * 65536);
    EXPECT_EQ(reader.FrameSample(2, 1), -20 * 65536);
    EXPECT_EQ(reader.FrameSample(3, 0), 0) << "past the data";
    // Left and right are opposites, so any mono mean is 0; these checks only show that MonoSample
    // mixes rather than picking a channel.
    EXPECT_EQ(reader.MonoSample(2), 0);
    // Half-way positions at an octave down interpolate between the frames.
    reader.SetTuning(-1200);
    EXPECT_DOUBLE_EQ(reader.step, 0.5);
    // Frame 3 at step 0.5 is position 1.5, half-way between 10 and 20.
    EXPECT_EQ(reader.FrameSample(3, 0), 15 * 65536); // position 1.5
    EXPECT_EQ(reader.FrameSample(3, 1), -15 * 65536);
    EXPECT_EQ(reader.MonoSample(3), 0);
    // Tunings beyond an octave act as one octave.
    reader.SetTuning(-2400);
    EXPECT_DOUBLE_EQ(reader.step, 0.5);
    reader.SetTuning(5000);
    EXPECT_DOUBLE_EQ(reader.step, 2.0);
}

TEST(WavReaderRate, ConvertsDownTo44100InPlace)
{
    const uint32_t frames = 4800;
    WavWriter wav;
    wav.format = {testdata::WavPcm, 2, 48000, 16};
    for (uint32_t i = 0; i < frames; ++i) {
        wav.pcm.push_back(static_cast<int32_t>(i % 1000)); // a ramp on the left
        wav.pcm.push_back(-7);                             // a constant on the right
    }
    wav.loops = {WavLoop{1000, 3999, 0, 0, 0}};
    wav.cues = {4001};
    Bytes bytes = wav.Encode();
    WavReader reader;
    ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
    reader.SetTuning(0);
    ASSERT_EQ(reader.ConvertRate(), reader.fmt);

    // 4800 frames × 44100 / 48000 = 4410 output frames, 8820 samples.
    const uint32_t outFrames = static_cast<uint32_t>(std::floor(frames / (48000.0 / 44100.0)));
    EXPECT_EQ(reader.GetCount(), outFrames * 2);
    EXPECT_EQ(reader.SampleRate(), 44100u);
    EXPECT_EQ(ReadLe32(bytes, testdata::FindChunk(bytes, "fmt ") + 12), 44100u);
    EXPECT_DOUBLE_EQ(reader.step, 1.0);
    // Loop and cue positions scale by 44100/48000 and are cut toward zero, e.g. 1000 → 918 and
    // 3999 → 3674.
    EXPECT_EQ(reader.LoopStart(0), static_cast<uint32_t>(1000 * (44100.0 / 48000.0)));
    EXPECT_EQ(reader.LoopEnd(0), static_cast<uint32_t>(3999 * (44100.0 / 48000.0)));
    EXPECT_EQ(reader.CueOffset(0), static_cast<uint32_t>(4001 / (48000.0 / 44100.0)));
    // Each channel on its own: the right stays constant after its first frame,
    // the left climbs by 48000 / 44100 per output frame.
    for (uint32_t j = 1; j < outFrames; ++j)
        ASSERT_EQ(reader.SampleAt(2 * j + 1), -7 * 65536) << j;
    EXPECT_EQ(reader.SampleAt(0), 0);
    // Frame 100 of the left ramp reads source position 100 × 1.0884 ≈ 108.8, one frame back ≈
    // 107.8, within 1 of the result.
    const double expected = (100 * 48000.0 / 44100.0) - 1; // frame j lags one source frame
    EXPECT_NEAR(reader.SampleAt(200) / 65536.0, expected, 1.0);
}

TEST(WavReaderRate, LeavesDataAloneWhenTheOutputWouldGrow)
{
    struct Case {
        const char* name;
        uint32_t rate;
        int32_t cents;
    };
    // Each effective step, rate / 44100 × 2^(cents/1200), is below 1 (0.726, 0.944, 0.997, 0.970),
    // so conversion would need more frames than the source.
    const Case cases[] = {
        {"below 44100", 32000, 0},
        {"44100 tuned down", 44100, -100},
        {"44100 a few cents down", 44100, -5},
        {"48000 tuned below 44100", 48000, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavWriter wav = Mono16(std::vector<int32_t>(1000, 3), c.rate);
        wav.loops = {WavLoop{100, 800, 0, 0, 0}};
        Bytes bytes = wav.Encode();
        const Bytes before = bytes;
        WavReader reader;
        ASSERT_TRUE(reader.Load(bytes.data(), bytes.size()));
        reader.SetTuning(c.cents);
        EXPECT_EQ(reader.ConvertRate(), nullptr);
        // The bytes are untouched, yet `step` still takes the tuning, as the last check shows.
        EXPECT_EQ(bytes, before);
        EXPECT_EQ(reader.GetCount(), 1000u);
        EXPECT_DOUBLE_EQ(reader.step, c.rate / 44100.0 * std::pow(2.0, c.cents / 1200.0));
    }
}
