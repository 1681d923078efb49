// Hands arbitrary bytes to PipeLoader::Build as a pipe's main file. The first
// byte picks the options (bit 0 stereo, bit 1 compression, bits 2-3 the loop
// mode, bit 4 percussive, bit 5 the same file as long, middle and short release,
// bit 6 the release from the main file's tail), the next two a tuning in cents;
// the rest is the file. A build must not crash, and every block it returns must
// pass the block check and decode inside its data.
#include "FuzzSupport.h"

#include "sound/PipeLoader.h"
#include "sound/PipeSampleCodec.h"

#include <cstdio>
#include <string>
#include <vector>

using fuzz::Check;

namespace {

// The file the loader reads, removed when the fuzzer ends.
struct ScratchFile {
    std::string path = fuzz::ScratchPath("pipe.wav");
    ~ScratchFile() { std::remove(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    if (!fuzz::WriteBytes(path, data + 3, size - 3))
        return 0;
    const uint8_t options = data[0];
    const int cents = static_cast<int16_t>(data[1] | (data[2] << 8)) % 3000;

    PipeLoader loader;
    loader.stereo = (options & 1) != 0;
    loader.compress = (options & 2) != 0;
    loader.loopMode = (options >> 2) & 3;
    const bool percussive = (options & 16) != 0;
    loader.files.mainPath = wxString::FromUTF8(path);
    if (options & 32) {
        loader.files.longPath = loader.files.midPath = loader.files.shortPath = loader.files.mainPath;
        loader.files.midLimit = 200;
        loader.files.shortLimit = 100;
    } else {
        loader.files.tailRelease = (options & 64) != 0;
    }

    PipeSample* block = loader.Build(0, cents, percussive);
    if (!block) {
        Check(!loader.error.empty());
        return 0;
    }
    Check(PipeSampleIsSound(*block));
    Check(loader.blockSize == static_cast<int32_t>(sizeof(PipeSample)) + block->dataLength);
    Check(!percussive || block->sustained == 0);
    std::vector<int16_t> frames;
    pipe_codec::DecodePart(*block, block->attack, frames);
    if (block->sustained) {
        for (int k = 0; k <= block->lastLoop; ++k) {
            const PipePart& from = block->loops[block->loopPair[k]];
            pipe_codec::DecodePart(*block, from.start, block->loops[k].end, from.format,
                                   from.startValues, from.startDeltas, frames);
        }
        for (const PipePart& release : block->releases)
            if (release.end != 0)
                pipe_codec::DecodePart(*block, release, frames);
    }
    ReleasePipeSample(block);
    return 0;
}
