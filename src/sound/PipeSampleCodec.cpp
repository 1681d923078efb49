/*
 * Decodes a block's parts back into lane values and builds new blocks from source samples.
 * PipeBlockBuilder encodes each part as second differences in 2-, 4- or 8-byte codes when every
 * step fits, and otherwise stores it raw. Every part is followed by 2*channels padding bytes, and
 * loop records and release restart points are filled in while a part is encoded. Builder state
 * carries across calls: cursor_ places each part after the last one, loopCount_ from WriteLoopData
 * feeds SetSustained, and SetPeak's levelScale drives the release phase scan, so SetPeak must run
 * before WriteRelease. Finish copies the header and data into a new block.
 */
#include "sound/PipeSampleCodec.h"

#include <algorithm>
#include <cstring>

namespace pipe_codec {

// Walks a negative position up to zero, with DecodeStep returning the bytes each code took.
// lanes[0..1] are a step's first frame and lanes[2..3] its second. If a part's end was counted
// halfway into its last code, position passes zero and that second frame is dropped. For example,
// at -2 before a 4-byte code, position reaches +2 and only two values are appended.
void DecodePart(const PipeSample& block, int32_t start, int32_t end, int format,
                const int16_t values[4], const int16_t deltas[4], std::vector<int16_t>& out)
{
    int16_t v[4], d[4], lanes[4];
    std::copy(values, values + 4, v);
    std::copy(deltas, deltas + 4, d);
    const uint8_t* segmentEnd = block.Data() + end;
    int32_t position = start - end;
    while (position < 0) {
        position += DecodeStep(format & 3, segmentEnd + position, v, d, lanes);
        out.push_back(lanes[0]);
        out.push_back(lanes[1]);
        if (position <= 0) {
            out.push_back(lanes[2]);
            out.push_back(lanes[3]);
        }
    }
}

void DecodePart(const PipeSample& block, const PipePart& part, std::vector<int16_t>& out)
{
    DecodePart(block, part.start, part.end, part.format, part.startValues, part.startDeltas, out);
}

} // namespace pipe_codec

namespace {

// Restart points are searched only within this many frames from a release's start.
constexpr int32_t RestartScanFrames = 2206;

bool Fits(int32_t v, int32_t low, int32_t high)
{
    return v >= low && v <= high;
}

// The signed 15-bit range, which is the widest field a second frame gets.
bool Fits15(int32_t v)
{
    return Fits(v, -16384, 16383);
}

void StoreLE16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2); // the data area is little-endian, as is every target we build for
}

void StoreLE32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Builds the code for second differences `s`; answers its size in bytes.
int MakeCode(bool stereo, const int32_t s[4], uint8_t out[8])
{
    // The low tag bits give the size: bit 0 set means 2 bytes; for stereo, low bits 10 mean 4
    // bytes and 00 mean 8. For example, mono f=5, g=-3 gives 1 | 5<<1 | 125<<9 = 0xFA0B. Only s[0]
    // and s[2] are stored for mono, since LaneValues copies each mono frame into both of its
    // lanes.
    const auto u = [](int32_t v, int bits) { return static_cast<uint32_t>(v) & ((1u << bits) - 1u); };
    if (!stereo) {
        const int32_t f = s[0], g = s[2];
        if (Fits(f, -128, 127) && Fits(g, -64, 63)) {
            StoreLE16(out, static_cast<uint16_t>(1u | u(f, 8) << 1 | u(g, 7) << 9));
            return 2;
        }
        // Long mono code: the high bytes go in the first word with tag bit 0 clear, and the low
        // bytes go in the second word.
        StoreLE16(out, static_cast<uint16_t>(u(f >> 8, 8) << 1 | u(g >> 8, 7) << 9));
        StoreLE16(out + 2, static_cast<uint16_t>(u(f, 8) | u(g, 8) << 8));
        return 4;
    }
    const int32_t f = s[0], g = s[1], h = s[2], i = s[3];
    if (Fits(f, -8, 7) && Fits(g, -8, 7) && Fits(h, -8, 7) && Fits(i, -4, 3)) {
        StoreLE16(out, static_cast<uint16_t>(1u | u(f, 4) << 1 | u(g, 4) << 5 | u(h, 4) << 9 |
                                             u(i, 3) << 13));
        return 2;
    }
    if (Fits(f, -128, 127) && Fits(g, -128, 127) && Fits(h, -64, 63) && Fits(i, -64, 63)) {
        StoreLE32(out, 2u | u(f, 8) << 2 | u(g, 8) << 10 | u(h, 7) << 18 | u(i, 7) << 25);
        return 4;
    }
    StoreLE32(out, u(f >> 8, 8) << 2 | u(g >> 8, 8) << 10 | u(h >> 8, 7) << 18 | u(i >> 8, 7) << 25);
    StoreLE32(out + 4, u(f, 8) | u(g, 8) << 8 | u(h, 8) << 16 | u(i, 8) << 24);
    return 8;
}

} // namespace

// Any channel count but 2 becomes mono, and the zeroed header leaves every unwritten table at
// zero.
PipeBlockBuilder::PipeBlockBuilder(int channels, bool compress)
    : channels_(channels == 2 ? 2 : 1), compress_(compress)
{
    std::memset(static_cast<void*>(&header_), 0, sizeof(header_));
}

void PipeBlockBuilder::SetPeak(int32_t peak)
{
    // ReleasePhaseIndex reads both fields, so releases scanned before this call would get the
    // wrong phase indices.
    header_.levelOffset = peak + 1;
    header_.levelScale = PipeLevelScale(header_.levelOffset);
}

void PipeBlockBuilder::SetReleaseLimits(int32_t midLimit, int32_t shortLimit)
{
    header_.midReleaseLimit = midLimit;
    header_.shortReleaseLimit = shortLimit;
}

void PipeBlockBuilder::SetSustained(bool sustained)
{
    header_.sustained = sustained ? 1 : 0;
    // Reads loopCount_, so this belongs after WriteLoopData. A one-shot block gets lastLoop 0.
    header_.lastLoop = sustained ? loopCount_ - 1 : 0;
}

void PipeBlockBuilder::Put(int32_t at, const void* bytes, int32_t size)
{
    // Grows the data area zero-filled, so any gap between writes reads as zero.
    if (data_.size() < static_cast<size_t>(at + size))
        data_.resize(static_cast<size_t>(at + size), 0);
    std::memcpy(data_.data() + at, bytes, static_cast<size_t>(size));
}

void PipeBlockBuilder::LaneValues(const PipeSource& source, int32_t step, int16_t x[4]) const
{
    // Step k holds frames 2k and 2k+1. For stereo that is samples 4k..4k+3 as L,R,L,R; for mono
    // each frame fills two lanes.
    if (channels_ == 2) {
        for (int i = 0; i < 4; ++i)
            x[i] = source.At(4 * step + i);
    } else {
        x[0] = x[1] = source.At(2 * step);
        x[2] = x[3] = source.At(2 * step + 1);
    }
}

void PipeBlockBuilder::WriteAttack(const PipeSource& source)
{
    EncodePart(header_.attack, source, Kind::Attack, 0, nullptr);
}

void PipeBlockBuilder::WriteLoopData(const PipeSource& source, const PipeLoopPoints& loops)
{
    loopCount_ = std::clamp(loops.count, 0, PipeSample::MaxLoops);
    PipeLoopPoints points = loops;
    points.count = loopCount_;
    // A voice enters compressed data only at a step boundary (two frames),
    // raw data at any frame: loop data with a start on an odd frame is stored
    // raw, so that every loop begins and ends on its own frames. An end may
    // lie on an odd frame in either format: the record points into the middle
    // of the step that holds its last frame, and the voice takes only that
    // step's first frame.
    bool oddStart = false;
    // Any odd start forces the whole loop data into raw format, because the encoder is called with
    // compressible false.
    for (int k = 0; k < loopCount_; ++k)
        oddStart = oddStart || (points.starts[k] & 1) != 0;
    PipePart span{};
    for (int k = 0; k < loopCount_; ++k)
        header_.loops[k].start = header_.loops[k].end = -1; // not met yet
    EncodePart(span, source, Kind::Loops, 0, &points, !oddStart);
    for (int k = 0; k < loopCount_; ++k) {
        PipePart& record = header_.loops[k];
        // A start that was never met falls back to the span's start, with the span's starting
        // decoder state.
        if (record.start < 0) {
            record.start = span.start;
            std::copy(span.startValues, span.startValues + 4, record.startValues);
            std::copy(span.startDeltas, span.startDeltas + 4, record.startDeltas);
        }
    }
    // A loop point the encoder did not meet makes its loop span the whole data.
    for (int k = 0; k < loopCount_; ++k) {
        // Out-of-range pairs are clamped to a valid record, which keeps loopPair within lastLoop
        // as PipeSampleIsSound requires.
        const int pair = std::clamp(points.pairs[k], 0, loopCount_ - 1);
        if (header_.loops[k].end < 0) {
            header_.loops[k].end = span.end;
            PipePart& first = header_.loops[pair];
            first.start = span.start;
            std::copy(span.startValues, span.startValues + 4, first.startValues);
            std::copy(span.startDeltas, span.startDeltas + 4, first.startDeltas);
        }
        header_.loopPair[k] = static_cast<uint8_t>(pair);
    }
    for (int k = 0; k < loopCount_; ++k) {
        header_.loops[k].format = span.format;
        // Counts every record whose end is at or after this record's start. With ends {10, 30} and
        // starts {5, 20}, record 0 gets 2 and record 1 gets 1.
        int overlap = 0;
        for (int j = 0; j < loopCount_; ++j)
            overlap += header_.loops[j].end >= header_.loops[k].start ? 1 : 0;
        header_.loopOverlap[k] = static_cast<uint8_t>(overlap);
    }
    header_.lastLoop = loopCount_ - 1;
}

void PipeBlockBuilder::WriteRelease(int r, const PipeSource& source)
{
    if (r < 0 || r > 2)
        return;
    EncodePart(header_.releases[r], source, Kind::Release, r, nullptr);
}

void PipeBlockBuilder::EncodePart(PipePart& part, const PipeSource& source, Kind kind, int release,
                                  const PipeLoopPoints* loops, bool compressible)
{
    const int c = channels_;
    const int32_t n = std::max<int32_t>(source.count, 0);
    part.start = cursor_;
    for (int i = 0; i < 4; ++i) {
        const int32_t pos = c == 2 ? i : i / 2;
        // Sets the state one step before the first, with the delta taken over one step in the same
        // lane. For example, mono samples 10,?,14 give delta 4 and value 6, so the first step's
        // second difference is 0. With too few samples the delta is 0.
        const int16_t delta = n > 2 * c ? static_cast<int16_t>(source.At(pos + 2 * c) - source.At(pos)) : 0;
        part.startDeltas[i] = delta;
        part.startValues[i] = static_cast<int16_t>(source.At(pos) - delta);
    }
    // 0 for mono and 2 for stereo, which are the compressed formats; WriteRaw adds 1.
    part.format = c * 2 - 2;
    if (kind == Kind::Release) {
        // Every phase index starts at offset 0 with the part's start state. Compress overwrites
        // only the indices it meets.
        for (int i = 0; i < PipeSample::RestartPoints; ++i) {
            header_.restartOffsets[release][i] = 0;
            std::copy(part.startValues, part.startValues + 4, header_.restartValues[release][i]);
            std::copy(part.startDeltas, part.startDeltas + 4, header_.restartDeltas[release][i]);
        }
        ScanRestartPoints(source, part);
    }
    int32_t length = 0;
    fellBack_ = false;
    if (!(compress_ && compressible && n > 0 &&
          Compress(part, source, kind, release, loops, length))) {
        // Set when compression was wanted for a non-empty source but was refused or failed.
        fellBack_ = compress_ && n > 0;
        WriteRaw(part, source, loops, length);
        if (kind == Kind::Release)
            std::copy(restartPositions_, restartPositions_ + PipeSample::RestartPoints,
                      header_.restartOffsets[release]);
    }
    // Makes each offset negative from the part's end. A restart left at 0 becomes -length, which
    // is the part's start.
    if (kind == Kind::Release)
        for (int32_t& offset : header_.restartOffsets[release])
            offset -= length;
    part.end = part.start + length;
    // Leaves 2*channels bytes of padding behind the part. This covers the extra half of a last
    // code counted half, and the extra frame WriteRaw adds for an odd count.
    cursor_ = part.start + length + 2 * c;
    if (data_.size() < static_cast<size_t>(cursor_))
        data_.resize(static_cast<size_t>(cursor_), 0);
}

void PipeBlockBuilder::ScanRestartPoints(const PipeSource& source, const PipePart& part)
{
    const int c = channels_;
    const int32_t n = std::max<int32_t>(source.count, 0);
    // Counts samples, not frames, and is rounded down to whole steps when the source is shorter.
    scanLimit_ = RestartScanFrames * c;
    if (n < scanLimit_)
        scanLimit_ = c == 1 ? (n & ~1) : (n & ~3);
    std::fill(restartPositions_, restartPositions_ + PipeSample::RestartPoints, 0);
    std::fill(restartUsed_, restartUsed_ + PipeSample::RestartPoints, false);
    int16_t v[4], d[4], x[4];
    std::copy(part.startValues, part.startValues + 4, v);
    std::copy(part.startDeltas, part.startDeltas + 4, d);
    int cur = header_.ReleasePhaseIndex(v, d);
    int32_t entry = 0;
    const int32_t mask = c == 1 ? ~3 : ~7;
    // Updates v and d with the same recurrence Compress uses, so both compute the same phase index
    // at each step end.
    for (int32_t k = 0; (k + 1) * 2 * c <= scanLimit_; ++k) {
        LaneValues(source, k, x);
        for (int i = 0; i < 4; ++i) {
            d[i] = static_cast<int16_t>(x[i] - v[i]);
            v[i] = x[i];
        }
        const int32_t here = (k + 1) * 2 * c;
        const int b = header_.ReleasePhaseIndex(v, d);
        if (b != cur) {
            if (restartPositions_[cur] == 0)
                restartPositions_[cur] = (entry + here) & mask;
            cur = b;
            entry = here;
        }
    }
}

bool PipeBlockBuilder::Compress(PipePart& part, const PipeSource& source, Kind kind, int release,
                                const PipeLoopPoints* loops, int32_t& length)
{
    const int c = channels_;
    const bool stereo = c == 2;
    const int32_t frames = source.count / c;
    const int32_t steps = (frames + 1) / 2;
    int16_t v[4], d[4], x[4];
    std::copy(part.startValues, part.startValues + 4, v);
    std::copy(part.startDeltas, part.startDeltas + 4, d);
    length = 0;
    // A start at frame 2k is recorded before step k, together with the decoder state, and an end
    // at frame 2k is recorded at the same byte offset.
    const auto recordLoops = [&](int32_t half, bool withState) {
        if (!loops)
            return;
        for (int j = 0; j < loops->count; ++j) {
            PipePart& record = header_.loops[j];
            if (loops->starts[j] / 2 == half) {
                record.start = part.start + length;
                if (withState) {
                    std::copy(v, v + 4, record.startValues);
                    std::copy(d, d + 4, record.startDeltas);
                }
            }
            if (loops->ends[j] == 2 * half)
                record.end = part.start + length;
        }
    };
    // An odd end lies halfway into the step holding its last frame.
    const auto recordOddEnds = [&](int32_t half, int32_t before, int size) {
        if (!loops)
            return;
        for (int j = 0; j < loops->count; ++j)
            if (loops->ends[j] == 2 * half + 1)
                header_.loops[j].end = part.start + before + size / 2;
    };
    for (int32_t k = 0; k < steps; ++k) {
        recordLoops(k, true);
        LaneValues(source, k, x);
        int32_t s[4];
        for (int i = 0; i < 4; ++i) {
            const int16_t delta = static_cast<int16_t>(x[i] - v[i]);
            s[i] = static_cast<int16_t>(delta - d[i]);
            d[i] = delta;
            v[i] = x[i];
        }
        const bool last = k == steps - 1;
        const bool secondBeyond = 2 * k + 1 >= frames;
        // Only the last code carries full 16-bit differences, and only in the
        // fields that have them (the first frame's); a second frame that is
        // part of the sound must fit the narrower fields.
        const bool firstFits = Fits15(s[0]) && Fits15(s[1]);
        const bool secondFits = Fits15(s[2]) && Fits15(s[3]);
        if (!last && !(firstFits && secondFits))
            return false;
        if (last && !secondBeyond && !secondFits)
            return false;
        uint8_t code[8];
        const int size = MakeCode(stereo, s, code);
        Put(part.start + length, code, size);
        recordOddEnds(k, length, size);
        // For an odd frame count, only half of the last code is counted in the part. The whole
        // code is still written, and its second half lies in the padding.
        length += secondBeyond ? size / 2 : size;
        if (kind == Kind::Release) {
            const int32_t m = (k + 1) * 2 * c;
            if (m < scanLimit_) {
                const int b = header_.ReleasePhaseIndex(v, d);
                // restartPositions_ uses raw byte offsets, which are 2 bytes per sample. The
                // midpoint is a step end inside the run, so this index is met there exactly once.
                if (!restartUsed_[b] && restartPositions_[b] == 2 * m) {
                    restartUsed_[b] = true;
                    header_.restartOffsets[release][b] = length;
                    std::copy(v, v + 4, header_.restartValues[release][b]);
                    std::copy(d, d + 4, header_.restartDeltas[release][b]);
                }
            }
        }
    }
    // Records ends at the final step boundary, and any start at that boundary, without decoder
    // state.
    recordLoops(steps, false);
    return true;
}

void PipeBlockBuilder::WriteRaw(PipePart& part, const PipeSource& source,
                                const PipeLoopPoints* loops, int32_t& length)
{
    const int c = channels_;
    const int32_t n = std::max<int32_t>(source.count, 0);
    const int32_t frames = n / c;
    std::vector<int16_t> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = source.At(i);
    if (n > 0)
        Put(part.start, values.data(), 2 * n);
    // An odd frame count: the decoder's last step reads one frame more.
    if (frames & 1)
        Put(part.start + 2 * n, values.data(), 2 * c);
    length = 2 * n;
    part.format = c * 2 - 2 + 1;
    if (!loops)
        return;
    for (int j = 0; j < loops->count; ++j) {
        PipePart& record = header_.loops[j];
        // Raw frames can be reached one by one; a point in the padding frame
        // of an odd count is the part's end.
        const auto offset = [&](int32_t point) {
            // Points within the frames map to their byte offsets, and the padding frame maps to
            // the part's end. Anything else gives -1, which leaves the start unchanged but sets
            // the end so that WriteLoopData fills it.
            if (point >= frames && point <= frames + (frames & 1))
                return part.start + 2 * n;
            return point >= 0 && point < frames ? part.start + 2 * c * point : -1;
        };
        if (const int32_t at = offset(loops->starts[j]); at >= 0)
            record.start = at;
        record.end = offset(loops->ends[j]);
    }
}

PipeSample* PipeBlockBuilder::Finish() const
{
    // The spare bytes that AllocatePipeSample adds behind cursor_ stay zero.
    PipeSample* block = AllocatePipeSample(cursor_);
    if (!block)
        return nullptr;
    std::memcpy(static_cast<void*>(block), &header_, sizeof(PipeSample));
    block->dataLength = cursor_;
    if (cursor_ > 0)
        std::memcpy(block->Data(), data_.data(), static_cast<size_t>(cursor_));
    return block;
}
