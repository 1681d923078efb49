// Encodes arbitrary values as a block (channels, compression, loops and a
// release chosen by the input), checks that every part decodes to exactly its
// values, then mixes voices of the block (attack with loops, and the release
// from any restart point) at an input-chosen pitch, filter and block size.
#include "FuzzSupport.h"

#include "sound/PipeSampleCodec.h"
#include "sound/PipeVoice.h"
#include "sound/VoiceMixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

using fuzz::Check;

namespace {

// Deleter for the unique_ptr below, so the block goes back through ReleasePipeSample instead of
// delete.
struct BlockFree {
    void operator()(PipeSample* b) const { ReleasePipeSample(b); }
};

// Decodes a part as interleaved two-channel frames, so a mono value i sits at index 2*i and a
// stereo one at i. For example, n = 6 mono values give 12 entries and n = 6 stereo values give 6.
void CheckPart(const PipeSample& block, const PipePart& part, const int16_t* values, int32_t n,
               int channels)
{
    std::vector<int16_t> frames;
    pipe_codec::DecodePart(block, part, frames);
    Check(frames.size() == static_cast<size_t>(n / channels * 2));
    for (int32_t i = 0; i < n; ++i)
        Check(frames[static_cast<size_t>(channels == 2 ? i : 2 * i)] == values[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0 to 11 are options. The values start at byte 12, and an odd last byte is dropped.
    if (size < 12)
        return 0;
    const int channels = (data[0] & 1) ? 2 : 1;
    const bool compress = (data[0] & 2) != 0;
    const int loopCount = (data[0] >> 2) & 15;
    // A signed byte times 600, so 0xFF gives -600.
    const int32_t pitch = static_cast<int32_t>(static_cast<int8_t>(data[1])) * 600;
    const int filter = data[2] % 110;
    const int blockFrames = 1 + data[3] * 5;
    std::vector<int16_t> values((size - 12) / 2);
    if (!values.empty())
        std::memcpy(values.data(), data + 12, values.size() * 2);
    // The values split into three thirds of whole frames. For example, 14 stereo values give 7
    // frames, third = 2 and n = 4: attack is values 0-3, loop data 4-7, release 8-11, and the last
    // two values go unused.
    const int32_t frames = static_cast<int32_t>(values.size()) / channels;
    const int32_t third = frames / 3;
    const int32_t n = third * channels;
    const int16_t* attack = values.data();
    const int16_t* loopData = values.data() + n;
    const int16_t* release = values.data() + 2 * n;
    const int32_t all = static_cast<int32_t>(values.size());

    PipeBlockBuilder builder(channels, compress);
    int16_t peak = 0;
    // Absolute peak, with INT16_MIN counted as INT16_MAX because its negation does not fit in
    // int16_t.
    for (int16_t v : values)
        peak = std::max<int16_t>(peak, static_cast<int16_t>(v < 0 ? (v == INT16_MIN ? INT16_MAX : -v) : v));
    builder.SetPeak(peak);
    builder.SetReleaseLimits(data[4], data[5]);
    builder.SetSustained(loopCount > 0);
    // The third field is the count of values from that pointer to the end of the buffer: all, all
    // - n and all - 2n.
    builder.WriteAttack({attack, n, all});
    PipeLoopPoints loops;
    loops.count = std::min(loopCount, 16);
    for (int k = 0; k < loops.count; ++k) {
        // Starts fall in 0..third and ends in 0..third+1. Starts and ends are sorted separately,
        // so each list ascends, but a start need not stay below its end.
        loops.starts[k] = third ? data[6 + k % 6] % (third + 1) : 0;
        loops.ends[k] = third ? data[7 + k % 5] % (third + 2) : 0;
        loops.pairs[k] = k;
    }
    std::sort(loops.starts, loops.starts + loops.count);
    std::sort(loops.ends, loops.ends + loops.count);
    // Loop data and a release are written only when the block is sustained.
    if (loopCount > 0) {
        builder.WriteLoopData({loopData, n, all - n}, loops);
        builder.WriteRelease(0, {release, n, all - 2 * n});
    }
    std::unique_ptr<PipeSample, BlockFree> block(builder.Finish());
    Check(block != nullptr);
    CheckPart(*block, block->attack, attack, n, channels);
    if (loopCount > 0)
        CheckPart(*block, block->releases[0], release, n, channels);
    for (int k = 0; k <= block->lastLoop && loopCount > 0; ++k)
        Check(block->loops[k].start >= 0 && block->loops[k].end <= block->dataLength);

    PipeVoice voice;
    std::memset(&voice, 0, sizeof(voice));
    block->EnterPart(voice, block->attack);
    voice.state = block->sustained ? 0 : 2;
    voice.gain = voice.gainTarget = 32768;
    // gainStep ranges from 0 to -39.
    voice.gainStep = -(data[8] % 40);
    voice.volumeShift = data[9] % 8;
    voice.pan = data[10] % 128;
    voice.volume = 1000000 * (data[11] % 9);
    voice.pitchStep = pitch;
    voice.filter = filter;
    std::vector<int32_t> sum(2 * static_cast<size_t>(blockFrames));
    // Six blocks of mixing run into the same sum buffer, advancing the voice through the attack
    // and its loops.
    for (int b = 0; b < 6; ++b)
        MixVoice(voice, blockFrames, data[10] % 128, sum.data());

    if (loopCount > 0) {
        // The restart point is picked from the decoder state the mixing left behind.
        const int index = block->ReleasePhaseIndex(voice.decoderValue, voice.decoderDelta);
        Check(index >= 0 && index < 64);
        const PipePart& part = block->releases[0];
        const int32_t offset = block->restartOffsets[0][index];
        // Offsets count back from the part's end, which becomes segmentEnd, so position lies
        // within the release part.
        Check(offset >= part.start - part.end && offset <= 0);
        PipeVoice r = voice;
        r.sample = block.get();
        r.state = 2;
        r.segmentEnd = block->Data() + part.end;
        r.format = part.format;
        r.position = offset;
        std::copy(block->restartValues[0][index], block->restartValues[0][index] + 4, r.decoderValue);
        std::copy(block->restartDeltas[0][index], block->restartDeltas[0][index] + 4, r.decoderDelta);
        for (int b = 0; b < 4; ++b)
            MixVoice(r, blockFrames, 64, sum.data());
    }
    return 0;
}
