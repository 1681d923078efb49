#include "sound/PipeLoader.h"

#include "foundation/OrgConfig.h"
#include "foundation/OrgTrace.h"
#include "foundation/OrgUtil.h"
#include "sound/OrgSound.h"
#include "sound/PipeSampleCodec.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace {

// The block's offsets are int32: a block (or a file) beyond this cannot be
// described, and is refused as the allocation it would need.
constexpr int64_t LargestBlock =
    std::numeric_limits<int32_t>::max() - static_cast<int64_t>(sizeof(PipeSample)) - 64;

// Selection sort of keys[0..n) ascending (the first of equal keys is taken),
// moving `along` with them.
template <typename Along>
void SelectionSort(int64_t* keys, Along* along, int n)
{
    for (int i = 0; i < n; ++i) {
        int low = i;
        for (int j = i + 1; j < n; ++j)
            if (keys[j] < keys[low])
                low = j;
        std::swap(keys[i], keys[low]);
        std::swap(along[i], along[low]);
    }
}

// Reading in pieces lets a stop request end a long read soon.
constexpr size_t ReadPiece = size_t(4) << 20;

std::atomic<int64_t> filesRead{0};

} // namespace

int64_t LargestBlockFrom(int64_t sourceBytes)
{
    // Resampling to 44100 and tuning down by up to an octave stretch a usual
    // sample a few times (22050 Hz a fourth, a mono release in a stereo pipe
    // twice more); only small files may grow further.
    constexpr int64_t Stretch = 8;
    constexpr int64_t SmallBlock = 64 * 1024 * 1024;
    return std::min(LargestBlock,
                    std::max(SmallBlock, Stretch * std::max<int64_t>(sourceBytes, 0)));
}

bool PipeLoader::PlannedBlockFits()
{
    if (bytesPlanned_ > LargestBlock) {
        error = _("Out of memory!");
        return false;
    }
    if (bytesPlanned_ > LargestBlockFrom(sourceBytes_)) {
        error = wxString::Format(_("Tuning and resampling would make %s of sample data from %s "
                                   "of WAV files."),
                                 FormatByteSize(static_cast<uint64_t>(bytesPlanned_)),
                                 FormatByteSize(static_cast<uint64_t>(sourceBytes_)));
        return false;
    }
    return true;
}

void PipeLoader::UseProgramSettings(const wxString& organPath)
{
    basePath = organPath;
    stereo = theSound != nullptr ? theSound->stereoEnabled.load()
                                 : (g_orgConfig == nullptr || g_orgConfig->GetStereoEnabled());
    if (g_orgConfig != nullptr) {
        compress = g_orgConfig->GetLosslessCompression();
        loopMode = g_orgConfig->GetLoopType();
        multiRelease = g_orgConfig->GetMultiRel();
    }
}

int64_t PipeLoader::FilesRead()
{
    return filesRead.load();
}

void PipeLoader::ResolveFiles(const OrgStopCommon& stop, int pipe)
{
    files.Resolve(stop, pipe, basePath);
}

bool PipeLoader::ReadFile(const wxString& path)
{
    if (path.empty() || !wxFileExists(path)) {
        error = _("File not found!");
        return false;
    }
    wxLogNull quiet; // the caller reports the failure in its own words
    wxFile file;
    if (!file.Open(path)) {
        error = _("File open error!");
        return false;
    }
    const wxFileOffset length = file.Length();
    if (length < 0) {
        error = _("File read error!");
        return false;
    }
    if (length > LargestBlock) {
        error = _("Out of memory!");
        return false;
    }
    try {
        // 8 spare bytes: the reader may look at a chunk header's full width.
        if (fileBuffer_.size() < static_cast<size_t>(length) + 8)
            fileBuffer_.resize(static_cast<size_t>(length) + 8);
    } catch (const std::bad_alloc&) {
        error = _("Out of memory!");
        return false;
    }
    std::fill(fileBuffer_.begin(), fileBuffer_.end(), uint8_t(0));
    filesRead.fetch_add(1);
    for (size_t done = 0; done < static_cast<size_t>(length);) {
        if (Stopped()) {
            error = "X";
            return false;
        }
        const size_t piece = std::min(ReadPiece, static_cast<size_t>(length) - done);
        if (file.Read(fileBuffer_.data() + done, piece) != static_cast<ssize_t>(piece)) {
            error = _("File read error!");
            return false;
        }
        done += piece;
    }
    fileSize_ = static_cast<size_t>(length);
    sourceBytes_ += length;
    return true;
}

bool PipeLoader::LoadWav(int32_t cents, bool noLoops)
{
    if (!reader.Load(fileBuffer_.data(), fileSize_)) {
        error = reader.error;
        return false;
    }
    reader.SetTuning(cents);
    // A file that loops and needs resampling keeps its own rate: its loop is
    // resampled on its own from the source frames, so that it stays seamless
    // and exact in length. At the output rate the conversion only moves the
    // values by a frame.
    const bool resampledLoop = !noLoops && reader.LoopCount() > 0 &&
                               std::fabs(reader.step - 1.0) > 1e-9;
    converted_ = !resampledLoop && reader.ConvertRate() != nullptr;
    const bool converted = converted_;
    channels_ = reader.Channels() == 2 ? 2 : 1;
    // Whole frames only: a dangling half frame of a stereo file is left out.
    total_ = int64_t(reader.GetCount()) / channels_ * channels_;
    const int32_t c = std::clamp<int32_t>(cents, -1200, 1200);
    effectiveRate_ = converted ? 44100.0
                               : std::floor(reader.SampleRate() * std::pow(2.0, c / 1200.0));
    loopStart_ = loopEnd_ = releaseStart_ = 0;
    loopCount_ = 0;
    fileLoops_ = reader.LoopCount();
    if (!noLoops && fileLoops_ > 0)
        ChooseLoops();

    reader.windowStart = 0;
    reader.windowEnd = static_cast<int32_t>(reader.GetCount());
    int64_t peak = 0;
    for (int64_t i = 0; i < total_; ++i)
        peak = std::max(peak, std::abs(int64_t(reader.SampleAt(i))));
    level_ = static_cast<int32_t>(peak >> 16);

    if (loopEnd_ > releaseStart_)
        releaseStart_ = loopEnd_;
    // A loop must end before the last frame and leave a release tail behind it.
    if (loopEnd_ <= loopStart_ || loopStart_ >= total_ || loopEnd_ >= total_ ||
        releaseStart_ >= total_ || releaseStart_ == 0) {
        loopCount_ = 0;
        loopStart_ = loopEnd_ = releaseStart_ = 0;
    }
    return true;
}

void PipeLoader::ChooseLoops()
{
    const int64_t c = channels_;
    // A record whose end lies before its start would put a loop point inside
    // the attack: it is no loop at all, whatever mode chooses among the rest.
    int64_t starts[PipeSample::MaxLoops], ends[PipeSample::MaxLoops];
    int usable = 0;
    int64_t bestLength = 0;
    int64_t lastStart = -1, lastEnd = -1;
    uint32_t kept = 0;
    for (uint32_t k = 0; k < fileLoops_; ++k) {
        const int64_t s = reader.LoopStart(k);
        const int64_t e = int64_t(reader.LoopEnd(k)) + 1;
        if (e <= s)
            continue;
        ++kept;
        // Longest loop; among equal lengths the first record wins.
        if ((e - s) * c > bestLength || kept == 1) {
            bestLength = (e - s) * c;
            loopStart_ = s * c;
            loopEnd_ = e * c;
        }
        if (usable < PipeSample::MaxLoops) {
            starts[usable] = s;
            ends[usable] = e;
            if (s > lastStart || (s == lastStart && e > lastEnd)) {
                lastStart = s;
                lastEnd = e;
            }
            ++usable;
        }
    }
    if (usable == 0)
        return;
    int64_t cue = 0;
    for (uint32_t k = 0; k < reader.CuePointCount(); ++k)
        cue = std::max<int64_t>(cue, reader.CueOffset(k));
    releaseStart_ = cue * c;

    loopCount_ = usable;
    for (int k = 0; k < usable; ++k) {
        loopStarts_[k] = starts[k];
        loopEnds_[k] = ends[k];
        loopPairs_[k] = k;
    }
    // Starts and ends each ascending; loopPairs_ keeps which start an end has.
    SelectionSort(loopStarts_, loopEnds_, usable);
    SelectionSort(loopEnds_, loopPairs_, usable);

    if (loopMode == 1 || loopMode == 2) {
        if (loopMode == 2) {
            loopStart_ = lastStart * c;
            loopEnd_ = lastEnd * c;
        }
        loopCount_ = 1;
        loopStarts_[0] = loopStart_ / c;
        loopEnds_[0] = loopEnd_ / c;
        loopPairs_[0] = 0;
        if (kept > 1)
            loopsDropped = true;
    } else {
        loopStart_ = loopStarts_[0] * c;
        loopEnd_ = loopEnds_[usable - 1] * c;
    }
}

int64_t PipeLoader::OutputBytes(int64_t count, int outChannels) const
{
    const double frames = std::floor(44100.0 / effectiveRate_ * double(count / channels_));
    // The values, a frame to make them even, the odd-frame copy and the padding.
    return 2 * (static_cast<int64_t>(frames) + 3) * outChannels;
}

int64_t PipeLoader::OutputFrames(int64_t count) const
{
    return static_cast<int64_t>(std::floor(44100.0 / effectiveRate_ * double(count / channels_)));
}

PipeLoader::LoopPlan PipeLoader::PlanLoop(int64_t count) const
{
    // At most this many output frames of loop data (about six seconds), or two
    // passes of a loop that is longer already.
    constexpr double Longest = 262144.0;
    // Passes are added until the whole comes this close to a whole even frame
    // count; the stretch that remains detunes the loop by at most this much.
    constexpr double GoodEnoughCents = 0.02;
    const int64_t frames = std::max<int64_t>(count / channels_, 1);
    const double step = reader.step > 0.0 ? reader.step : 1.0;
    const double pass = static_cast<double>(frames) / step;
    LoopPlan best;
    double bestCents = std::numeric_limits<double>::infinity();
    for (int passes = 1; passes <= 64; ++passes) {
        const double exact = passes * pass;
        if (passes > 2 && exact > Longest)
            break;
        const int64_t n = std::max<int64_t>(2, 2 * std::llround(exact / 2.0));
        const double cents = std::fabs(1200.0 * std::log2(static_cast<double>(n) / exact));
        if (cents < bestCents) {
            bestCents = cents;
            best.frames = n;
            best.step = static_cast<double>(frames) * passes / static_cast<double>(n);
        }
        if (bestCents <= GoodEnoughCents)
            break;
    }
    return best;
}

void PipeLoader::MakeLoop(int64_t start, int64_t count, double phase, const LoopPlan& plan,
                          int outChannels)
{
    const int c = channels_;
    const int64_t frames = std::max<int64_t>(count / c, 1);
    reader.windowStart = 0;
    reader.windowEnd = static_cast<int32_t>(reader.GetCount());
    output_.resize(static_cast<size_t>((plan.frames + 1) * outChannels));
    size_t i = 0;
    // One frame more than the loop: the encoder's last step reads it, and
    // round the loop it is the loop's first frame.
    for (int64_t j = 0; j <= plan.frames; ++j) {
        double p =
            std::fmod(phase + static_cast<double>(j) * plan.step, static_cast<double>(frames));
        if (p < 0)
            p += static_cast<double>(frames);
        const int64_t k = std::min<int64_t>(static_cast<int64_t>(p), frames - 1);
        const int64_t next = k + 1 < frames ? k + 1 : 0;
        const double f = p - static_cast<double>(k);
        const auto at = [&](int channel) { return Between(start, k, next, f, channel); };
        if (outChannels == 2) {
            output_[i++] = at(0);
            output_[i++] = at(1);
        } else if (c == 2) {
            output_[i++] = static_cast<int16_t>((int32_t(at(0)) + at(1)) / 2);
        } else {
            output_[i++] = at(0);
        }
    }
    outputCount_ = static_cast<int32_t>(plan.frames * outChannels);
}

int16_t PipeLoader::Between(int64_t start, int64_t from, int64_t to, double f, int channel) const
{
    const int c = channels_;
    const auto value = [&](int64_t frame) {
        return static_cast<double>(reader.SampleAt(start + frame * c + std::min(channel, c - 1)));
    };
    const double a = value(from);
    const double v =
        std::clamp(std::nearbyint(a + (value(to) - a) * f), -2147483648.0, 2147483647.0);
    return static_cast<int16_t>(static_cast<int32_t>(v) >> 16);
}

int64_t PipeLoader::PlanChain(ChainLink* links, double entry) const
{
    const double step = reader.step > 0.0 ? reader.step : 1.0;
    int64_t frames = 0;
    links[0].entry = entry;
    for (int j = 0; j < loopCount_; ++j) {
        ChainLink& link = links[j];
        link.plan = PlanLoop(std::max<int64_t>(link.length, 1) * channels_);
        frames += link.plan.frames;
        link.bridge = 0;
        if (j + 1 < loopCount_) {
            // On at the same step from where the passes leave off, for an even
            // frame count, so that the next loop starts on a step; it begins
            // where the bridge leaves off, within a frame of its start.
            const double gap = static_cast<double>(links[j + 1].start - link.start);
            link.bridge = std::max<int64_t>(0, 2 * std::llround((gap - link.entry) / step / 2.0));
            links[j + 1].entry = link.entry + static_cast<double>(link.bridge) * step - gap;
            frames += link.bridge;
        }
    }
    return frames;
}

void PipeLoader::MakeChain(const ChainLink* links, PipeLoopPoints& points)
{
    const int c = channels_;
    const double step = reader.step > 0.0 ? reader.step : 1.0;
    chain_.clear();
    const auto framesSoFar = [&] { return static_cast<int32_t>(chain_.size() / size_t(c)); };
    for (int j = 0; j < loopCount_; ++j) {
        const ChainLink& link = links[j];
        MakeLoop(link.start * c, std::max<int64_t>(link.length, 1) * c, link.entry, link.plan, c);
        points.starts[j] = framesSoFar();
        chain_.insert(chain_.end(), output_.begin(), output_.begin() + outputCount_);
        points.ends[j] = framesSoFar();
        points.pairs[j] = j;
        if (j + 1 == loopCount_) {
            // The frame after the last: round the last loop, its first.
            chain_.insert(chain_.end(), output_.begin() + outputCount_, output_.end());
            break;
        }
        // The source from where the passes leave off (read round the loop
        // while before its start) on towards the next loop's start.
        for (int64_t m = 0; m < link.bridge; ++m) {
            double p = link.entry + static_cast<double>(m) * step;
            const bool round = p < 0.0;
            if (round)
                p += static_cast<double>(link.length);
            const int64_t k = static_cast<int64_t>(std::floor(p));
            const int64_t next = round && k + 1 >= link.length ? 0 : k + 1;
            for (int ch = 0; ch < c; ++ch)
                chain_.push_back(Between(link.start * c, k, next, p - static_cast<double>(k), ch));
        }
    }
    outputCount_ = framesSoFar() * c - c;
    output_.swap(chain_);
}

void PipeLoader::MakeOutput(int64_t start, int64_t count, int outChannels, bool evenFrames)
{
    reader.windowStart = static_cast<int32_t>(start);
    reader.windowEnd = static_cast<int32_t>(start + count);
    int64_t frames = OutputFrames(count);
    if (evenFrames && (frames & 1))
        ++frames;
    output_.resize(static_cast<size_t>((frames + 1) * outChannels));
    size_t i = 0;
    for (int64_t f = 0; f <= frames; ++f) {
        if ((f & 0xFFFF) == 0 && Stopped())
            break; // the caller gives the block up
        if (outChannels == 2) {
            // A mono source gives the same value to both channels.
            output_[i++] = static_cast<int16_t>(reader.FrameSample(f, 0) >> 16);
            output_[i++] = static_cast<int16_t>(reader.FrameSample(f, 1) >> 16);
        } else {
            output_[i++] = static_cast<int16_t>(reader.MonoSample(f) >> 16);
        }
    }
    outputCount_ = static_cast<int32_t>(frames * outChannels);
}

bool PipeLoader::AddRelease(PipeBlockBuilder& builder, const wxString& path, int r, int32_t cents,
                            int outChannels)
{
    if (path.empty() || !ReadFile(path) || !LoadWav(cents, true))
        return true; // a release that cannot be had is left out
    if ((total_ / channels_) & 1)
        total_ += channels_;
    const int64_t count = total_ - releaseStart_;
    bytesPlanned_ += OutputBytes(count, outChannels);
    if (!PlannedBlockFits())
        return false;
    MakeOutput(releaseStart_, count, outChannels);
    if (GivenUp())
        return false;
    builder.WriteRelease(r, {output_.data(), outputCount_, static_cast<int32_t>(output_.size())});
    return true;
}

bool PipeLoader::GivenUp()
{
    if (!Stopped())
        return false;
    error = "X";
    return true;
}

void PipeLoader::Trace(const wxString& line)
{
    if (traceLines != nullptr)
        traceLines->push_back(line);
    else
        WriteTrace(line);
}

PipeSample* PipeLoader::Build(int32_t unused, int32_t cents, bool percussive)
{
    (void)unused;
    try {
        reader.keepStereo = stereo;
        sourceBytes_ = 0;
        if (!ReadFile(files.mainPath) || !LoadWav(cents, percussive) || GivenUp())
            return nullptr;
        const int c = channels_;
        PipeBlockBuilder builder(c, compress);
        builder.SetPeak(level_);
        builder.SetReleaseLimits(files.midLimit, files.shortLimit);
        bytesPlanned_ = 0;

        if (percussive || (releaseStart_ == 0 && files.longPath.empty())) {
            if ((total_ / c) & 1)
                total_ += c;
            bytesPlanned_ = OutputBytes(total_, c);
            if (!PlannedBlockFits())
                return nullptr;
            MakeOutput(0, total_, c);
            builder.WriteAttack({output_.data(), outputCount_, static_cast<int32_t>(output_.size())});
            builder.SetSustained(false);
        } else {
            // The loop as the file gives it, before the shift below.
            const int64_t loopFirst = loopStart_;
            const int64_t loopLength = loopEnd_ - loopStart_;
            // Each loop by its start, with its own end, in source frames.
            ChainLink links[PipeSample::MaxLoops];
            for (int k = 0; k < loopCount_; ++k) {
                const int j = std::clamp(loopPairs_[k], 0, loopCount_ - 1);
                links[j].start = loopStarts_[j];
                links[j].length = loopEnds_[k] - loopStarts_[j];
            }
            const bool resampled = std::fabs(reader.step - 1.0) > 1e-9;
            // The attack's frame f holds source frame f - lag: the reading
            // interpolates towards a frame from the one before it, and the
            // rate conversion, when it ran, put source frame q at q + 1.
            const int64_t lag = converted_ ? 2 : 1;
            // Several loops at the output rate are stored as the file has
            // them, and the attack takes `lag` frames more, so that the loop
            // data begins on the first loop's own first frame. Otherwise every
            // part starts on an even frame, so that loop points and release
            // entries fall on the codes' two-frame steps.
            const int64_t shift = loopCount_ > 1 && !resampled ? lag : (loopStart_ / c) & 1;
            if (releaseStart_ + c < total_)
                releaseStart_ += c;
            if (shift != 0) {
                loopStart_ += shift * c;
                loopEnd_ += shift * c;
                releaseStart_ += shift * c;
                total_ += shift * c;
                for (int k = 0; k < loopCount_; ++k) {
                    loopStarts_[k] += shift;
                    loopEnds_[k] += shift;
                }
            }
            if (((total_ - releaseStart_) / c) & 1)
                total_ += c;
            // Where in the first loop the frame after the attack lies: its
            // frame j holds source position j x step less a frame for the
            // interpolating read, and less one more when the rate conversion
            // ran (its data holds source frame q at q + 1).
            const int64_t dataLag = converted_ ? 1 : 0;
            const double step = reader.step > 0.0 ? reader.step : 1.0;
            const double entry = static_cast<double>(OutputFrames(loopStart_)) * step - 1.0 -
                                 static_cast<double>(dataLag) - static_cast<double>(loopFirst / c);
            // A single loop is played exactly: its data holds whole passes in
            // an even frame count, whatever its length and the rate.
            const bool exactLoop = loopCount_ == 1;
            const LoopPlan plan = exactLoop ? PlanLoop(loopLength) : LoopPlan{};
            const int64_t attackBytes = OutputBytes(loopStart_, c);
            const int64_t releaseBytes =
                files.tailRelease ? OutputBytes(total_ - releaseStart_, c) : 0;
            // Several loops that need resampling are each prepared round
            // themselves, as a single loop is; where that would take more than
            // the block may have, they share one resampled stretch.
            int64_t chainFrames = resampled && loopCount_ > 1 ? PlanChain(links, entry) : 0;
            if (chainFrames > 0 && attackBytes + 2 * (chainFrames + 3) * c + releaseBytes >
                                       LargestBlockFrom(sourceBytes_))
                chainFrames = 0;
            const bool chained = chainFrames > 0;
            bytesPlanned_ = attackBytes +
                            (exactLoop ? 2 * (plan.frames + 3) * c
                             : chained ? 2 * (chainFrames + 3) * c
                                       : OutputBytes(loopEnd_ - loopStart_, c)) +
                            releaseBytes;
            if (!PlannedBlockFits())
                return nullptr;

            MakeOutput(0, loopStart_, c);
            builder.WriteAttack({output_.data(), outputCount_, static_cast<int32_t>(output_.size())});
            const auto listed = static_cast<int32_t>(std::min<uint32_t>(fileLoops_, INT32_MAX));
            minLoops = std::min(minLoops, listed);
            maxLoops = std::max(maxLoops, listed);

            // Loop points in output frames from the start of the loop data.
            const double toOutput = 44100.0 / effectiveRate_;
            PipeLoopPoints points;
            points.count = loopCount_;
            if (exactLoop) {
                // The loop begins where the attack goes on.
                MakeLoop(loopFirst + dataLag * c, loopLength, entry, plan, c);
                points.ends[0] = static_cast<int32_t>(plan.frames);
                builder.WriteLoopData(
                    {output_.data(), outputCount_, static_cast<int32_t>(output_.size())}, points);
            } else if (chained) {
                MakeChain(links, points);
                if (GivenUp())
                    return nullptr;
                builder.WriteLoopData(
                    {output_.data(), outputCount_, static_cast<int32_t>(output_.size())}, points);
            } else {
                for (int k = 0; k < loopCount_; ++k) {
                    points.starts[k] = static_cast<int32_t>(
                        std::floor((loopStarts_[k] - loopStarts_[0]) * toOutput));
                    points.ends[k] = static_cast<int32_t>(
                        std::floor((loopEnds_[k] - loopStarts_[0]) * toOutput));
                    points.pairs[k] = loopPairs_[k];
                }
                // An even frame count: a loop end in the last step then lies at
                // the same frame whether the loop data is stored raw or compressed.
                MakeOutput(loopStart_, loopEnd_ - loopStart_, c, true);
                if (GivenUp())
                    return nullptr;
                const int32_t loopFrames = outputCount_ / c;
                for (int k = 0; k < loopCount_; ++k)
                    if (points.ends[k] / 2 > (loopFrames + 1) / 2)
                        Trace(wxString::Format("start=%d end=%d, psiz=%d ",
                                                    2 * points.starts[points.pairs[k]],
                                                    2 * points.ends[k], 2 * outputCount_));
                builder.WriteLoopData(
                    {output_.data(), outputCount_, static_cast<int32_t>(output_.size())}, points);
            }

            if (files.tailRelease) {
                MakeOutput(releaseStart_, total_ - releaseStart_, c);
                builder.WriteRelease(0, {output_.data(), outputCount_,
                                         static_cast<int32_t>(output_.size())});
            } else if (!AddRelease(builder, files.longPath, 0, cents, c)) {
                return nullptr;
            }
            if (multiRelease && (!AddRelease(builder, files.midPath, 1, cents, c) ||
                                 !AddRelease(builder, files.shortPath, 2, cents, c)))
                return nullptr;
            builder.SetSustained(true);
        }

        if (GivenUp())
            return nullptr;
        PipeSample* block = builder.Finish();
        if (!block) {
            error = _("Out of memory!");
            return nullptr;
        }
        blockSize = static_cast<int32_t>(sizeof(PipeSample)) + block->dataLength;
        return block;
    } catch (const std::bad_alloc&) {
        error = _("Out of memory!");
        return nullptr;
    }
}
