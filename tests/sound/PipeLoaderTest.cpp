#include "sound/PipeLoader.h"

#include "WavWriter.h"
#include "foundation/OrgConfig.h"
#include "model/OrgStopCommon.h"
#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"
#include "sound/VoiceMixer.h"
#include "support/StopRecordSupport.h"
#include "support/TempDir.h"
#include "support/TestPipeSamples.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using testdata::WavLoop;
using testdata::WavWriter;

namespace {

// A 16-bit mono ramp whose value tells its frame: frame f holds 10 f.
WavWriter Ramp(uint32_t frames, std::vector<WavLoop> loops = {}, uint32_t rate = 44100)
{
    WavWriter wav;
    wav.format.sampleRate = rate;
    for (uint32_t f = 0; f < frames; ++f)
        wav.pcm.push_back(static_cast<int32_t>(10 * f));
    wav.loops = std::move(loops);
    return wav;
}

// A sine of `hz` at `rate`, amplitude 0.5; stereo files carry it inverted on
// the right.
WavWriter Sine(uint32_t rate, uint16_t channels, double hz, uint32_t frames)
{
    WavWriter wav;
    wav.format.sampleRate = rate;
    wav.format.channels = channels;
    for (uint32_t f = 0; f < frames; ++f) {
        const double v = 0.5 * std::sin(2 * M_PI * hz * f / rate);
        wav.normalized.push_back(v);
        if (channels == 2)
            wav.normalized.push_back(-v);
    }
    return wav;
}

// The frames of a part as (left, right) pairs; mono parts repeat each value.
std::vector<int16_t> Decode(const PipeSample& block, const PipePart& part)
{
    std::vector<int16_t> out;
    pipe_codec::DecodePart(block, part, out);
    return out;
}

// Decodes from loop record `from`'s start to record `to`'s end.
std::vector<int16_t> DecodeSegment(const PipeSample& block, int from, int to)
{
    const PipePart& a = block.loops[from];
    std::vector<int16_t> out;
    pipe_codec::DecodePart(block, a.start, block.loops[to].end, a.format, a.startValues,
                           a.startDeltas, out);
    return out;
}

int32_t Frames(const std::vector<int16_t>& decoded)
{
    return static_cast<int32_t>(decoded.size() / 2);
}

// `frames` frames of a pipe held at full amplitude in the middle, unfiltered,
// mixed in blocks of 500 (left, right interleaved). `walked` gets the loop
// record each block ended in.
std::vector<int32_t> MixHeld(PipeSample& block, int frames, std::vector<int>* walked = nullptr)
{
    PipeVoice voice;
    std::memset(&voice, 0, sizeof(voice));
    block.EnterPart(voice, block.attack);
    voice.gain = voice.gainTarget = 32768;
    voice.volumeShift = 7;
    voice.pan = 64;
    voice.volume = 1000000;
    std::vector<int32_t> mixed(2 * static_cast<size_t>(frames), 0);
    for (int done = 0; done < frames; done += 500) {
        MixVoice(voice, std::min(500, frames - done), 0, mixed.data() + 2 * done);
        if (walked)
            walked->push_back(voice.loopIndex);
    }
    EXPECT_EQ(voice.sample, &block);
    return mixed;
}

// A loader working in a folder of its own.
struct Bench {
    TempDir dir;
    PipeLoader loader;

    wxString Save(const std::string& name, const WavWriter& wav) const
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(wav.Save(path));
        return wxString::FromUTF8(path);
    }
    // Builds with `wav` as the main file; every block built must pass the
    // block check and report its size.
    PipeSamplePtr Build(const WavWriter& wav, int32_t cents = 0, bool percussive = false)
    {
        loader.files.mainPath = Save("main.wav", wav);
        return BuildMain(cents, percussive);
    }
    PipeSamplePtr BuildMain(int32_t cents = 0, bool percussive = false)
    {
        PipeSamplePtr block(loader.Build(0, cents, percussive));
        if (block) {
            EXPECT_TRUE(PipeSampleIsSound(*block));
            EXPECT_EQ(loader.blockSize, int32_t(sizeof(PipeSample)) + block->dataLength);
        }
        return block;
    }
};

} // namespace

TEST(PipeLoaderSettings, EveryPipeOfTheOrganIsPreparedWithTheStoredOptions)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TestSettings settings;
        settings.Store().Write("MultiRel", on ? 1L : 0L);
        settings.Open();
        g_orgConfig->SetStereoEnabled(on);
        g_orgConfig->SetLosslessCompression(!on);
        g_orgConfig->SetLoopType(on ? 2 : 1);
        PipeLoader loader;
        loader.UseProgramSettings("/organs/a.disp");
        EXPECT_EQ(loader.basePath, "/organs/a.disp");
        EXPECT_EQ(loader.stereo, on);
        EXPECT_EQ(loader.compress, !on);
        EXPECT_EQ(loader.loopMode, on ? 2 : 1);
        EXPECT_EQ(loader.multiRelease, on);
    }
}

TEST(PipeLoaderBuild, ShapesTheBlockFromLoopsReleasesAndFiles)
{
    struct Expect {
        bool built;
        int sustained;
        int lastLoop;
        bool release0;
        int32_t attackFrames;
        const char* error;
    };
    struct Case {
        const char* name;
        std::function<void(Bench&)> setUp; // sets the main file and the options
        bool percussive;
        Expect expect;
    };
    const Case cases[] = {
        {"the only loop ends on the last frame: one-shot",
         [](Bench& b) {
             b.loader.files.mainPath = b.Save("m.wav", Ramp(400, {{100, 399}}));
             b.loader.files.tailRelease = true;
         },
         false,
         {true, 0, 0, false, 400, ""}},
        {"odd frame count of a one-shot grows by a frame",
         [](Bench& b) { b.loader.files.mainPath = b.Save("m.wav", Ramp(401)); },
         false,
         {true, 0, 0, false, 402, ""}},
        {"percussive: one-shot whatever the loops",
         [](Bench& b) {
             b.loader.files.mainPath = b.Save("m.wav", Ramp(400, {{100, 199}}));
             b.loader.files.tailRelease = true;
         },
         true,
         {true, 0, 0, false, 400, ""}},
        {"no usable loop but a long release file: sustained without loops",
         [](Bench& b) {
             b.loader.files.mainPath = b.Save("m.wav", Ramp(400));
             b.loader.files.longPath = b.Save("r.wav", Ramp(300));
         },
         false,
         {true, 1, -1, true, 0, ""}},
        {"a missing release file is skipped",
         [](Bench& b) {
             b.loader.files.mainPath = b.Save("m.wav", Ramp(400, {{100, 199}}));
             b.loader.files.longPath = wxString::FromUTF8(b.dir.File("none.wav"));
         },
         false,
         {true, 1, 0, false, 100, ""}},
        {"a broken release file is skipped",
         [](Bench& b) {
             b.loader.files.mainPath = b.Save("m.wav", Ramp(400, {{100, 199}}));
             b.loader.files.longPath = wxString::FromUTF8(b.dir.Write("r.wav", "RIFF....junk"));
         },
         false,
         {true, 1, 0, false, 100, ""}},
        {"a missing main file",
         [](Bench& b) { b.loader.files.mainPath = wxString::FromUTF8(b.dir.File("none.wav")); },
         false,
         {false, 0, 0, false, 0, "File not found!"}},
        {"an empty main path", [](Bench& b) { b.loader.files.mainPath = ""; }, false,
         {false, 0, 0, false, 0, "File not found!"}},
        {"a main file that is no WAV",
         [](Bench& b) { b.loader.files.mainPath = wxString::FromUTF8(b.dir.Write("m.wav", "text")); },
         false,
         {false, 0, 0, false, 0, "Not a WAV file-structure!?"}},
        {"a main file the reader refuses",
         [](Bench& b) {
             b.loader.files.mainPath = wxString::FromUTF8(b.dir.File("m.wav"));
             testdata::SaveBytes(b.dir.File("m.wav"),
                                 testdata::MakeBrokenWav(testdata::WavFault::TwoDataChunks));
         },
         false,
         {false, 0, 0, false, 0, "More than one data block."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.loader.compress = false;
        c.setUp(b);
        PipeSamplePtr block = b.BuildMain(0, c.percussive);
        ASSERT_EQ(block != nullptr, c.expect.built);
        if (!block) {
            EXPECT_EQ(b.loader.error, c.expect.error);
            continue;
        }
        EXPECT_EQ(block->sustained, c.expect.sustained);
        EXPECT_EQ(block->lastLoop, c.expect.lastLoop);
        EXPECT_EQ(block->releases[0].end != 0, c.expect.release0);
        EXPECT_EQ(Frames(Decode(*block, block->attack)), c.expect.attackFrames);
        if (!block->sustained) {
            for (const PipePart& r : block->releases)
                EXPECT_EQ(r.end, 0);
        }
    }
}

TEST(PipeLoaderBuild, ReleasesOneFrameAfterTheLoopWithoutCuePoints)
{
    // At 44100 Hz output frame j of a part holds source frame (part start +
    // j - 2): the rate pass and the interpolating read each lag a frame.
    struct Case {
        uint32_t loopStart;
        std::vector<uint32_t> cues;
        uint32_t releaseFrame;
    };
    const Case cases[] = {
        {100, {}, 201},   // the loop ends on 199: one frame after its end
        {101, {}, 202},   // odd loop start: everything one frame later
        {100, {300}, 301}, // a cue point behind the loop
        {100, {150}, 201}, // a cue point inside the loop counts as its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopStart * 1000 + (c.cues.empty() ? 0 : c.cues[0]));
        for (bool compress : {false, true}) {
            Bench b;
            b.loader.compress = compress;
            b.loader.files.tailRelease = true;
            WavWriter wav = Ramp(400, {{c.loopStart, 199}});
            wav.cues = c.cues;
            PipeSamplePtr block = b.Build(wav);
            ASSERT_TRUE(block);
            const std::vector<int16_t> release = Decode(*block, block->releases[0]);
            ASSERT_GE(Frames(release), 3);
            EXPECT_EQ(release[4], int16_t(10 * c.releaseFrame));
            // Whole release: up to the last frame, an even count.
            EXPECT_EQ(Frames(release) % 2, 0);
            EXPECT_GE(Frames(release), int32_t(400 - c.releaseFrame));
            const std::vector<int16_t> attack = Decode(*block, block->attack);
            EXPECT_EQ(Frames(attack), int32_t(c.loopStart + (c.loopStart & 1)));
        }
    }
}

TEST(PipeLoaderLoops, LoopModeChoosesAmongOverlappingLoops)
{
    // Loops 100..200 and 150..180 (last frames inclusive); raw mono, so a loop
    // record's offsets are two bytes per frame from the loop data's start.
    struct Case {
        int mode;
        int32_t attackFrames;
        std::vector<std::pair<int32_t, int32_t>> records; // start, end frames
        std::vector<int> pairs;
        bool dropped;
    };
    const Case cases[] = {
        // A single loop of an odd frame count is stored as two whole passes,
        // so that it plays exactly its length: 150..180 (31 frames) ends on 62.
        {2, 150, {{0, 62}}, {0}, true},
        {1, 100, {{0, 202}}, {0}, true},
        // (100, 181) and (150, 201): both keep their odd lengths. Several
        // loops are stored as the file has them: the attack takes the two
        // frames by which the rate conversion and the reading delay it, so
        // that the loop data begins on frame 100 itself.
        {0, 102, {{0, 81}, {50, 101}}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Bench b;
        b.loader.compress = false;
        b.loader.loopMode = c.mode;
        b.loader.files.tailRelease = true;
        PipeSamplePtr block = b.Build(Ramp(400, {{100, 200}, {150, 180}}));
        ASSERT_TRUE(block);
        EXPECT_EQ(Frames(Decode(*block, block->attack)), c.attackFrames);
        ASSERT_EQ(block->lastLoop, int(c.records.size()) - 1);
        const int32_t base = block->attack.end + 2;
        for (size_t k = 0; k < c.records.size(); ++k) {
            EXPECT_EQ((block->loops[k].start - base) / 2, c.records[k].first) << k;
            EXPECT_EQ((block->loops[k].end - base) / 2, c.records[k].second) << k;
            EXPECT_EQ(block->loopPair[k], c.pairs[k]) << k;
        }
        EXPECT_EQ(b.loader.loopsDropped, c.dropped);
    }
}

TEST(PipeLoaderLoops, SeveralLoopsOfOddLengthPlayExactlyTheirLength)
{
    // A waveform repeating every 37 frames from the first frame, with loops
    // of 5 and 3 periods (185 and 111 frames) that start on an odd and on an
    // even frame. However the voice walks the loops, the mixed signal repeats
    // every 37 frames exactly; a loop one frame short or long breaks that at
    // each of its ends. The second loop starts an odd or an even number of
    // frames after the first: loop data with a start on an odd frame is kept
    // raw, the other compressed.
    constexpr int Period = 37;
    for (const int second : {1, 2})
        for (const uint16_t channels : {1, 2}) {
            for (const bool compress : {false, true}) {
                SCOPED_TRACE(testing::Message() << channels << " channels, compress " << compress
                                                << ", second loop " << second << " periods in");
                const std::vector<WavLoop> loops = {
                    {101, 101 + 5 * Period - 1},
                    {uint32_t(101 + second * Period), uint32_t(101 + (second + 3) * Period - 1)}};
                WavWriter wav;
                wav.format.channels = channels;
                for (int f = 0; f < 700; ++f) {
                    const double t = 2 * M_PI * (f % Period) / Period;
                    wav.pcm.push_back(
                        static_cast<int32_t>(9000 * std::sin(t) + 3000 * std::sin(3 * t)));
                    if (channels == 2)
                        wav.pcm.push_back(static_cast<int32_t>(7000 * std::cos(2 * t)));
                }
                wav.loops = loops;
                Bench b;
                b.loader.compress = compress;
                b.loader.files.tailRelease = true;
                PipeSamplePtr block = b.Build(wav);
                ASSERT_TRUE(block);
                ASSERT_EQ(block->lastLoop, 1);
                EXPECT_EQ(block->loops[0].format,
                          (channels == 2 ? 2 : 0) + (compress && second % 2 == 0 ? 0 : 1));

                // Long enough for a few dozen loop passes, walked in the voice's
                // own order through both loops.
                constexpr int Frames = 6000;
                const std::vector<int32_t> mixed = MixHeld(*block, Frames);
                // From the end of the attack, which begins with the mixer's
                // three frames of delay.
                int mismatches = 0, first = -1;
                for (int f = 110; f + Period < Frames; ++f)
                    for (int ch = 0; ch < 2; ++ch)
                        if (mixed[2 * f + ch] != mixed[2 * (f + Period) + ch]) {
                            ++mismatches;
                            if (first < 0)
                                first = f;
                        }
                EXPECT_EQ(mismatches, 0) << "first at frame " << first;
                EXPECT_NE(mixed[2 * 3000], 0);
            }
        }
}

TEST(PipeLoaderLoops, SeveralLoopsPlayTheirOwnFramesFromOddStarts)
{
    // Ramps whose values tell their frame, at the output rate: a 44100 Hz
    // file (its rate conversion moves the data by a frame) and a 22050 Hz file
    // tuned an octave up (read as it stands). Every frame the voice plays must
    // be the file's next frame or, after a loop's last frame, that loop's own
    // first frame; starts on odd frames included, and loops the file lists
    // out of order. The attack therefore holds every frame of the file up to
    // the first loop's start and is longer than that by the frames the
    // reading delays the data (a frame for the interpolating read, one more
    // for the rate conversion): an attack of exactly the start's frames would
    // end two frames early, and the loops would then have to play two frames
    // early too, off their own seams.
    struct Case {
        uint32_t rate;
        int32_t cents;
        std::vector<WavLoop> loops; // last frames inclusive
    };
    const Case cases[] = {
        {44100, 0, {{100, 284}, {137, 247}}},
        {22050, 1200, {{101, 285}, {160, 258}, {200, 300}}},
        {44100, 0, {{51, 350}, {60, 149}, {163, 251}}},
        {44100, 0, {{200, 300}, {100, 284}, {160, 258}}},
    };
    constexpr int FileFrames = 600;
    constexpr int Frames = 8000;
    // What the mixer makes of a value on each side (pan in the middle).
    const auto left = [](int32_t v) { return ((v * 191) >> 7) << 8; };
    const auto right = [](int32_t v) { return ((v * 64) >> 7) << 8; };
    for (const Case& c : cases) {
        for (const uint16_t channels : {1, 2}) {
            for (const bool compress : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.cents << " cents, "
                                                << channels << " channels, compress " << compress
                                                << ", first start " << c.loops[0].start);
                WavWriter wav;
                wav.format.sampleRate = c.rate;
                wav.format.channels = channels;
                for (int32_t f = 0; f < FileFrames; ++f) {
                    wav.pcm.push_back(7 * f);
                    if (channels == 2)
                        wav.pcm.push_back(4 * f + 2);
                }
                wav.loops = c.loops;
                Bench b;
                b.loader.compress = compress;
                b.loader.files.tailRelease = true;
                PipeSamplePtr block = b.Build(wav, c.cents);
                ASSERT_TRUE(block);
                ASSERT_EQ(block->lastLoop, int(c.loops.size()) - 1);
                uint32_t firstStart = c.loops[0].start;
                for (const WavLoop& loop : c.loops)
                    firstStart = std::min(firstStart, loop.start);
                const std::vector<int16_t> attack = Decode(*block, block->attack);
                const int32_t delay = c.rate == 44100 ? 2 : 1;
                EXPECT_EQ(static_cast<int32_t>(attack.size() / 2), int32_t(firstStart) + delay);
                ASSERT_FALSE(attack.empty());
                EXPECT_EQ(attack[attack.size() - 2], 7 * int32_t(firstStart - 1))
                    << "the attack ends on the frame before the first loop";
                std::map<int32_t, int32_t> frameOf;
                for (int32_t f = 0; f < FileFrames; ++f)
                    frameOf[left(7 * f)] = f;
                const std::vector<int32_t> mixed = MixHeld(*block, Frames);
                std::vector<int> jumps(c.loops.size(), 0);
                int mismatches = 0, first = -1;
                int32_t previous = -1;
                // From a little into the attack, past the mixer's delay.
                for (int m = 10; m < Frames; ++m) {
                    const auto found = frameOf.find(mixed[2 * m]);
                    const int32_t f = found == frameOf.end() ? -1 : found->second;
                    bool good = f >= 0 && (channels == 1 || mixed[2 * m + 1] == right(4 * f + 2));
                    if (good && previous >= 0 && f != previous + 1) {
                        good = false;
                        for (size_t j = 0; j < c.loops.size(); ++j)
                            if (previous == int32_t(c.loops[j].end) &&
                                f == int32_t(c.loops[j].start)) {
                                good = true;
                                ++jumps[j];
                            }
                    }
                    if (!good) {
                        ++mismatches;
                        if (first < 0)
                            first = m;
                    }
                    previous = f;
                }
                EXPECT_EQ(mismatches, 0) << "first at frame " << first;
                for (size_t j = 0; j < jumps.size(); ++j)
                    EXPECT_GT(jumps[j], 0) << "loop " << j;
            }
        }
    }
}

TEST(PipeLoaderLoops, SeveralResampledLoopsKeepTheirLengthAndSeam)
{
    // A sine of 48 file frames a period, with two loops of whole periods that
    // start where the sine crosses zero (there a seam off its place shows
    // most): the first start odd, or even, or both starts on one frame.
    // Resampled and tuned, the voice's
    // output must stay that sine at the tuned pitch however it walks the
    // loops: a loop a fraction of a frame long or short, or a seam off its
    // place, breaks a sine's linear prediction y[m] = 2 cos w y[m-1] - y[m-2]
    // and moves its zero crossings.
    struct Case {
        uint32_t rate;
        int32_t cents;
        uint16_t channels;
        bool compress;
        int first; // first loop start; the second starts 47 frames later, or with it
        bool together = false;
    };
    const Case cases[] = {
        {48000, 0, 1, true, 313},         {48000, 0, 2, false, 360},
        {44100, 37, 1, false, 313},       {44100, -250, 2, true, 360},
        {32000, 500, 1, true, 313, true}, {96000, -700, 2, true, 313},
        {22050, 1200 - 13, 1, true, 360}, {48000, -30, 2, true, 313, true},
    };
    constexpr int Period = 48;
    constexpr int Frames = 120000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.cents << " cents, " << c.channels
                                        << " channels, compress " << c.compress << ", first start "
                                        << c.first << (c.together ? " for both" : ""));
        WavWriter wav = Sine(c.rate, c.channels, double(c.rate) / Period, 1400);
        const uint32_t second = c.first + (c.together ? 0 : Period - 1);
        wav.loops = {{uint32_t(c.first), uint32_t(c.first + 10 * Period - 1)},
                     {second, second + 4 * Period - 1}};
        Bench b;
        b.loader.compress = c.compress;
        b.loader.files.tailRelease = true;
        PipeSamplePtr block = b.Build(wav, c.cents);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->lastLoop, 1);
        std::vector<int> walked;
        const std::vector<int32_t> mixed = MixHeld(*block, Frames, &walked);
        // The voice went on from the first loop into the second.
        EXPECT_NE(std::find(walked.begin(), walked.end(), 1), walked.end());

        const double step = double(c.rate) / 44100.0 * std::pow(2.0, c.cents / 1200.0);
        const double w = 2 * M_PI * step / Period;
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch);
            // A stereo file carries the sine inverted on the right.
            const double sign = ch == 1 && c.channels == 2 ? -1.0 : 1.0;
            const auto y = [&](int m) { return sign * double(mixed[2 * m + ch]); };
            double peak = 0;
            for (int m = 0; m < Frames; ++m)
                peak = std::max(peak, std::fabs(y(m)));
            ASSERT_GT(peak, 0);
            int mismatches = 0, first = -1;
            double worst = 0;
            for (int m = 60; m < Frames; ++m) {
                const double residual = std::fabs(y(m) - 2 * std::cos(w) * y(m - 1) + y(m - 2));
                worst = std::max(worst, residual / peak);
                if (residual > 0.01 * peak) {
                    ++mismatches;
                    if (first < 0)
                        first = m;
                }
            }
            EXPECT_EQ(mismatches, 0) << "first at frame " << first << ", worst " << worst;
            // Pitch from the rising zero crossings over the whole sound.
            double firstCrossing = -1, lastCrossing = -1;
            int crossings = 0;
            for (int m = 61; m < Frames; ++m) {
                const double a = y(m - 1), v = y(m);
                if (a < 0 && v >= 0) {
                    const double at = m - 1 + a / (a - v);
                    if (firstCrossing < 0)
                        firstCrossing = at;
                    lastCrossing = at;
                    ++crossings;
                }
            }
            ASSERT_GT(crossings, 100);
            const double period = (lastCrossing - firstCrossing) / (crossings - 1);
            EXPECT_NEAR(1200 * std::log2(Period / step / period), 0.0, 0.1) << period;
        }
    }
}

TEST(PipeLoaderLoops, LeavesOutLoopsThatEndBeforeTheyStart)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Bench b;
        b.loader.loopMode = mode;
        b.loader.files.tailRelease = true;
        // The second record's end lies before its start.
        PipeSamplePtr block = b.Build(Ramp(400, {{100, 299}, {250, 120}}));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->lastLoop, 0);
        EXPECT_EQ(Frames(Decode(*block, block->attack)), 100);
        EXPECT_FALSE(b.loader.loopsDropped);
    }
}

TEST(PipeLoaderLoops, GathersLoopCountsOverPipes)
{
    Bench b;
    b.loader.files.tailRelease = true;
    EXPECT_EQ(b.loader.minLoops, 16);
    EXPECT_EQ(b.loader.maxLoops, 0);
    const struct {
        std::vector<WavLoop> loops;
        bool percussive;
        int32_t min, max;
    } steps[] = {
        {{{10, 50}, {20, 60}, {30, 70}}, false, 3, 3},
        {{{10, 50}}, false, 1, 3},
        {{{10, 50}, {20, 60}, {30, 70}, {40, 80}, {50, 90}}, false, 1, 5},
        {{{10, 50}, {20, 60}, {30, 70}, {40, 80}, {50, 90}, {60, 95}}, true, 1, 5}, // one-shot
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(b.Build(Ramp(200, s.loops), 0, s.percussive));
        EXPECT_EQ(b.loader.minLoops, s.min);
        EXPECT_EQ(b.loader.maxLoops, s.max);
    }
}

TEST(PipeLoaderTuning, RetunesToTheOutputRate)
{
    // 96000 Hz stereo at +100 cents: a 480 Hz sine comes out a semitone up.
    // Its loop holds 47 whole periods of 200 frames.
    Bench b;
    b.loader.files.tailRelease = true;
    WavWriter wav = Sine(96000, 2, 480.0, 19200);
    wav.loops = {{9601, 19000}};
    PipeSamplePtr block = b.Build(wav, 100);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->attack.format & ~1, 2); // stereo kept
    std::vector<int16_t> sound = Decode(*block, block->attack);
    const int32_t attackFrames = Frames(sound);
    const double step = 96000.0 / 44100.0 * std::pow(2.0, 100 / 1200.0);
    // The odd loop start moves to 9602; the attack's frames are counted at
    // the tuned rate in whole hertz.
    EXPECT_EQ(attackFrames, static_cast<int32_t>(
                                9602 * 44100.0 / std::floor(96000.0 * std::pow(2.0, 100 / 1200.0))));
    const std::vector<int16_t> loop = DecodeSegment(*block, 0, 0);
    sound.insert(sound.end(), loop.begin(), loop.end());
    // The loop data holds whole passes of the loop, in an even frame count.
    const double pass = (19000 + 1 - 9601) / step;
    const double passes = Frames(loop) / pass;
    EXPECT_EQ(Frames(loop) % 2, 0);
    EXPECT_NEAR(passes, std::round(passes), 1e-5 * passes) << Frames(loop) << " frames";

    // Period from the rising zero crossings of the left channel; the right
    // channel mirrors it.
    std::vector<int32_t> rising;
    int32_t biggestStep = 0, joinStep = 0;
    for (int32_t f = 1; f < Frames(sound); ++f) {
        const int16_t a = sound[2 * (f - 1)], v = sound[2 * f];
        if (a < 0 && v >= 0)
            rising.push_back(f);
        const int32_t jump = std::abs(v - a);
        if (f == attackFrames)
            joinStep = jump;
        else
            biggestStep = std::max(biggestStep, jump);
        EXPECT_NEAR(sound[2 * f + 1], -v, 2) << f;
    }
    ASSERT_GE(rising.size(), 10u);
    const double period = double(rising.back() - rising.front()) / double(rising.size() - 1);
    EXPECT_NEAR(period, 44100.0 / (480.0 * std::pow(2.0, 1 / 12.0)), 0.01);
    // The attack ends where the loop data begins, and the passes join
    // seamlessly: no jump at the join.
    EXPECT_LE(joinStep, biggestStep);
}

TEST(PipeLoaderTuning, HoldsTheTuningToAnOctaveAndResamplesDownwardTuning)
{
    Bench b;
    const WavWriter wav = Ramp(1000);
    const PipeSamplePtr octave = b.Build(wav, -1200);
    const int32_t octaveSize = b.loader.blockSize;
    const PipeSamplePtr beyond = b.Build(wav, -2400);
    ASSERT_TRUE(octave && beyond);
    ASSERT_EQ(b.loader.blockSize, octaveSize);
    EXPECT_EQ(std::memcmp(octave.get(), beyond.get(), static_cast<size_t>(octaveSize)), 0);
    EXPECT_EQ(Frames(Decode(*octave, octave->attack)), 2000);
    // 44100 Hz tuned down a semitone is read at the slower step, not
    // converted in place.
    const PipeSamplePtr semitone = b.Build(wav, -100);
    ASSERT_TRUE(semitone);
    EXPECT_EQ(Frames(Decode(*semitone, semitone->attack)) / 2,
              static_cast<int32_t>(1000 * std::pow(2.0, 100 / 1200.0)) / 2);
}

TEST(PipeLoaderEncoding, CompressedAndRawDecodeAlike)
{
    for (uint16_t channels : {1, 2}) {
        SCOPED_TRACE(channels);
        WavWriter wav = Sine(48000, channels, 300.0, 6000);
        wav.loops = {{1000, 3999}, {2001, 4999}, {1500, 2500}};
        wav.cues = {5200};
        std::vector<PipeSamplePtr> blocks;
        for (bool compress : {true, false}) {
            Bench b;
            b.loader.compress = compress;
            b.loader.files.tailRelease = true;
            blocks.push_back(b.Build(wav));
            ASSERT_TRUE(blocks.back());
            EXPECT_EQ(blocks.back()->attack.format, 2 * channels - 2 + (compress ? 0 : 1));
        }
        const PipeSample& packed = *blocks[0];
        const PipeSample& raw = *blocks[1];
        EXPECT_LT(packed.dataLength, raw.dataLength);
        EXPECT_EQ(Decode(packed, packed.attack), Decode(raw, raw.attack));
        EXPECT_EQ(Decode(packed, packed.releases[0]), Decode(raw, raw.releases[0]));
        ASSERT_EQ(packed.lastLoop, 2);
        ASSERT_EQ(raw.lastLoop, 2);
        for (int k = 0; k <= 2; ++k) {
            EXPECT_EQ(packed.loopPair[k], raw.loopPair[k]);
            EXPECT_EQ(DecodeSegment(packed, packed.loopPair[k], k),
                      DecodeSegment(raw, raw.loopPair[k], k))
                << k;
        }
        EXPECT_EQ(packed.levelOffset, raw.levelOffset);
    }
}

TEST(PipeLoaderFiles, BuildsThePipesOfAStopFromItsOrganFolder)
{
    TempDir dir;
    for (const char* folder : {"pipes", "pipes/a", "pipes/a/Rel", "pipes/a/mid"})
        wxMkdir(wxString::FromUTF8(dir.File(folder)));
    const auto save = [&](const char* name, const WavWriter& wav) {
        ASSERT_TRUE(wav.Save(dir.File(name)));
    };
    save("pipes/a/036-C.wav", Ramp(400, {{100, 199}}));
    WavWriter stereoRelease = Sine(44100, 2, 200.0, 300);
    save("pipes/a/Rel/036-C.wav", stereoRelease);
    save("pipes/a/mid/036-C.wav", Ramp(120));
    OrgStopCommon stop;
    SetPipeCount(stop, 2);
    stop.Pipe[0] = "Pipes\\A\\036-c.wav";
    stop.LongRelDir = "rel";
    stop.MidRelDir = "mid";
    stop.MidRelLimit = 300;

    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        PipeLoader loader;
        loader.basePath = wxString::FromUTF8(dir.File("demo.disp"));
        loader.multiRelease = multi;
        loader.ResolveFiles(stop, 0);
        PipeSamplePtr block(loader.Build(0, 0, false));
        ASSERT_TRUE(block) << loader.error;
        EXPECT_TRUE(PipeSampleIsSound(*block));
        EXPECT_EQ(block->sustained, 1);
        EXPECT_EQ(block->midReleaseLimit, 300);
        // The stereo release of a mono pipe is mixed to the pipe's format.
        EXPECT_EQ(block->releases[0].format & ~1, 0);
        EXPECT_EQ(Frames(Decode(*block, block->releases[0])), 300);
        EXPECT_EQ(block->releases[1].end != 0, multi);
        if (multi) {
            EXPECT_EQ(Frames(Decode(*block, block->releases[1])), 120);
        }
        EXPECT_EQ(block->releases[2].end, 0);
    }
    // A pipe with no file of its own fails as its reader does.
    PipeLoader loader;
    loader.basePath = wxString::FromUTF8(dir.File("demo.disp"));
    loader.ResolveFiles(stop, 1);
    EXPECT_EQ(loader.Build(0, 0, false), nullptr);
    EXPECT_EQ(loader.error, "File not found!");
}

TEST(PipeSampleCheck, RefusesTablesThatReachOutsideTheData)
{
    Bench b;
    b.loader.files.tailRelease = true;
    const PipeSamplePtr good = b.Build(Ramp(400, {{100, 199}, {120, 260}}));
    ASSERT_TRUE(good);
    ASSERT_EQ(good->lastLoop, 1);
    ASSERT_TRUE(PipeSampleIsSound(*good));
    const int32_t releaseLength = good->releases[0].end - good->releases[0].start;
    struct Case {
        const char* name;
        std::function<void(PipeSample&)> damage;
        bool sound;
    };
    const Case cases[] = {
        {"format 4", [](PipeSample& s) { s.attack.format = 4; }, false},
        {"loop format -1", [](PipeSample& s) { s.loops[1].format = -1; }, false},
        {"attack ends on the data's end: no room for its padding",
         [](PipeSample& s) { s.attack.end = s.dataLength; }, false},
        {"attack ends backwards", [](PipeSample& s) { s.attack.start = s.attack.end + 2; }, false},
        {"release past the data", [](PipeSample& s) { s.releases[0].end = s.dataLength + 2; },
         false},
        {"loop start before the data", [](PipeSample& s) { s.loops[0].start = -4; }, false},
        {"loop end past the data", [](PipeSample& s) { s.loops[1].end = s.dataLength; }, false},
        {"loop pair past the last loop", [](PipeSample& s) { s.loopPair[1] = 2; }, false},
        {"more loops than records", [](PipeSample& s) { s.lastLoop = 16; }, false},
        {"negative data length", [](PipeSample& s) { s.dataLength = -8; }, false},
        {"restart point behind the release", [](PipeSample& s) { s.restartOffsets[0][7] = 2; },
         false},
        {"restart point before the release",
         [&](PipeSample& s) { s.restartOffsets[0][63] = -releaseLength - 2; }, false},
        {"restart point at the release's start",
         [&](PipeSample& s) { s.restartOffsets[0][63] = -releaseLength; }, true},
        {"an absent release's table is not looked at",
         [](PipeSample& s) { s.restartOffsets[2][0] = 1 << 30; }, true},
        {"a one-shot block's loop tables are not looked at",
         [](PipeSample& s) {
             s.sustained = 0;
             s.lastLoop = 99;
             s.loops[0].start = -5;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeSample copy = *good;
        c.damage(copy);
        EXPECT_EQ(PipeSampleIsSound(copy), c.sound);
    }
}

TEST(PipeLoaderTuning, RefusesAStretchBeyondWhatItsFileCanGiveBeforeTakingTheMemory)
{
    struct Case {
        const char* name;
        uint32_t rate;
        uint32_t frames;
        int32_t cents;
        bool loads;
        std::vector<WavLoop> loops = {};
    };
    std::vector<WavLoop> nested;
    for (uint32_t k = 0; k < 16; ++k)
        nested.push_back({100 + k, 24099 + k});
    const Case cases[] = {
        // 1000 Hz an octave down is 88 times as long: a small file may grow
        // so much, a large one may not.
        {"small low-rate file an octave down", 1000, 20000, -1200, true},
        {"large low-rate file an octave down", 1000, 400000, -1200, false},
        // A usual rate is always within the cap.
        {"22050 Hz an octave down", 22050, 200000, -1200, true},
        // Each prepared round itself, 16 loops over nearly the whole file
        // would pass the cap: they share one stretch instead.
        {"16 long loops of a low-rate file an octave down", 1000, 24300, -1200, true, nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.loader.compress = false;
        b.loader.files.tailRelease = !c.loops.empty();
        const WavWriter wav = Ramp(c.frames, c.loops, c.rate);
        const PipeSamplePtr block = b.Build(wav, c.cents);
        EXPECT_EQ(block != nullptr, c.loads) << b.loader.error;
        if (block) {
            EXPECT_EQ(block->lastLoop, int(c.loops.size()) - (c.loops.empty() ? 0 : 1));
            EXPECT_LE(b.loader.blockSize, LargestBlockFrom(int64_t(wav.Encode().size())));
        }
        if (!c.loads)
            EXPECT_TRUE(b.loader.error.StartsWith("Tuning and resampling would make "))
                << b.loader.error;
    }
    EXPECT_EQ(LargestBlockFrom(1 << 20), 64 << 20);
    EXPECT_EQ(LargestBlockFrom(100 << 20), int64_t(800) << 20);
}
