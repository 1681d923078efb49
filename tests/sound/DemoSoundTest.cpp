// Every pipe of the bundled demo organ, prepared by the real sample loader and
// played by the block renderer, loops without a click at its own pitch.
#include "DemoSoundSupport.h"
#include "RenderTestSupport.h"

#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "sound/PipeLoader.h"
#include "sound/RenderBlock.h"
#include "sound/WavReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace demo_sound;

std::vector<float> Render(SoundPort& port, int frames)
{
    std::vector<float> out(2 * static_cast<size_t>(frames));
    for (int done = 0; done < frames;) {
        const int n = std::min(1024, frames - done);
        RenderBlock(out.data() + 2 * static_cast<size_t>(done), static_cast<unsigned>(n), port);
        done += n;
    }
    return out;
}

// The largest change of slope (second difference, the error of predicting each
// frame from the line through the two before it) in x[from, to).
double LargestBend(const std::vector<double>& x, size_t from, size_t to)
{
    double largest = 0;
    for (size_t n = std::max<size_t>(from, 2); n < to && n < x.size(); ++n)
        largest = std::max(largest, std::fabs(x[n] - 2 * x[n - 1] + x[n - 2]));
    return largest;
}

// The lag near `expected` (frames, fractional) at which x[from, from + span)
// best matches itself, refined between whole frames by a parabola.
double RepeatLag(const std::vector<double>& x, size_t from, size_t span, double expected)
{
    const auto match = [&](int lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = from; i < from + span; ++i) {
            xy += x[i] * x[i + static_cast<size_t>(lag)];
            xx += x[i] * x[i];
            yy += x[i + static_cast<size_t>(lag)] * x[i + static_cast<size_t>(lag)];
        }
        return xy / std::sqrt(xx * yy);
    };
    const int centre = static_cast<int>(std::lround(expected));
    int best = centre;
    for (int lag = centre - 2; lag <= centre + 2; ++lag)
        if (match(lag) > match(best))
            best = lag;
    const double l = match(best - 1), c = match(best), r = match(best + 1);
    const double bend = l - 2 * c + r;
    return best + (bend < 0 ? 0.5 * (l - r) / bend : 0.0);
}

TEST(DemoSound, EveryPipeLoopsSeamlesslyAtItsOwnPitch)
{
    TempDir dir;
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.File("demo")))
        if (entry.path().extension() == ".wav" && entry.path().parent_path().filename() != "rel")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 390u);

    render_test::Organ o;
    PipeLoader loader;
    double worstError = 0, worstCents = 0;
    std::string worstErrorFile, worstCentsFile;
    int checked = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string& path = files[f];
        SCOPED_TRACE(path);
        // The loop as the file gives it.
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        bytes.resize(bytes.size() + 8);
        WavReader wav;
        ASSERT_TRUE(wav.Parse(bytes.data(), bytes.size() - 8));
        ASSERT_GE(wav.LoopCount(), 1u);
        // Samples with more than one loop choose among them as they play;
        // the repeat of the longest one is measured, and every loop's own
        // seam tells what a seamless loop may show.
        uint32_t loopStart = 0, loopFrames = 0;
        for (uint32_t k = 0; k < wav.LoopCount(); ++k)
            if (wav.LoopEnd(k) + 1 - wav.LoopStart(k) > loopFrames) {
                loopStart = wav.LoopStart(k);
                loopFrames = wav.LoopEnd(k) + 1 - wav.LoopStart(k);
            }
        const int channels = wav.Channels();
        // Loop k read round, frame after frame and from its last frame to its
        // first; moved by `shift` frames, as the preparation may move a
        // loop to enter it on an even frame.
        const auto roundLoop = [&](uint32_t k, int shift = 0) {
            std::vector<double> loop;
            const uint32_t start = wav.LoopStart(k) + shift,
                           frames = wav.LoopEnd(k) + 1 - wav.LoopStart(k);
            for (uint32_t i = 0; i < frames + 2; ++i) {
                const uint32_t frame = start + i % frames;
                int16_t v;
                std::memcpy(&v, wav.data + 2 * (size_t(frame) * channels), 2);
                loop.push_back(v);
            }
            return loop;
        };
        const double pass = loopFrames * 44100.0 / wav.SampleRate();

        // Both data formats, the stored and the compressed one, take turns.
        loader.files = PipeFiles();
        loader.files.mainPath = wxString::FromUTF8(path);
        loader.files.tailRelease = true;
        loader.compress = f % 2 == 0;
        PipeSamplePtr block(loader.Build(0, 0, false));
        ASSERT_TRUE(block) << loader.error;
        o.sound->ResetVoices();
        o.sound->ports[0].ResetRenderState();
        o.ownerCount = 0;
        o.Play(*block);
        const size_t attack = static_cast<size_t>(loopStart * 44100.0 / wav.SampleRate()) + 16;
        const size_t span = static_cast<size_t>(2 * pass);
        const std::vector<double> x =
            Channel(Render(o.sound->ports[0], static_cast<int>(attack + span + pass + 8)), 0);

        // The source loops, read round: their own largest bend is what a
        // seamless loop may show, grown by the square of the rate's step (a
        // resampled loop bends more per output frame), one 16-bit step and a
        // tenth allowed. Several loops share their data, and each plays its
        // exact length from its own points or one frame before or after them.
        double ownBend = 0;
        const int shifts = wav.LoopCount() > 1 ? 1 : 0;
        for (uint32_t k = 0; k < wav.LoopCount(); ++k)
            for (int shift = -shifts; shift <= shifts; ++shift) {
                const std::vector<double> loop = roundLoop(k, shift);
                ownBend = std::max(ownBend, LargestBend(loop, 0, loop.size()));
            }
        std::vector<double> longest;
        for (uint32_t k = 0; k < wav.LoopCount() && longest.empty(); ++k)
            if (wav.LoopStart(k) == loopStart && wav.LoopEnd(k) + 1 - loopStart == loopFrames)
                longest = roundLoop(k);
        const double gain = Rms(x, attack, attack + span) / Rms(longest, 0, loopFrames);
        const double rateStep = wav.SampleRate() / 44100.0;
        const double allowed = (ownBend * rateStep * rateStep + 2.0) * gain;
        const double bend = LargestBend(x, attack, attack + span);
        const double error = bend / allowed;
        const double lag = RepeatLag(x, attack, static_cast<size_t>(pass), pass);
        const double cents = 1200.0 * std::log2(pass / lag);
        if (error > worstError) {
            worstError = error;
            worstErrorFile = path;
        }
        if (std::fabs(cents) > std::fabs(worstCents)) {
            worstCents = cents;
            worstCentsFile = path;
        }
        // Several loops are measured against the largest of their own seams,
        // read round one at a time; where the voice walks from one loop into
        // the other the played signal bends up to a tenth more (measured
        // 1.00 to 1.13), away from any loop point as much as at one.
        const double limit = wav.LoopCount() > 1 ? 1.2 : 1.1;
        EXPECT_LT(error, limit) << "a step at the loop point: a bend of " << bend << " where "
                                << allowed << " is the loop's own";
        EXPECT_LT(std::fabs(cents), 0.1) << "a repeat of " << lag << " frames for " << pass;
        ++checked;
    }
    RecordProperty("worst_bend_of_the_loops_own", std::to_string(worstError));
    RecordProperty("worst_cents", std::to_string(worstCents));
    std::printf("checked %d pipes; largest bend %.3f of the loop's own (%s), "
                "largest pitch error %.4f cents (%s)\n",
                checked, worstError, worstErrorFile.c_str(), worstCents, worstCentsFile.c_str());
    EXPECT_EQ(checked, static_cast<int>(files.size()));
}

} // namespace
