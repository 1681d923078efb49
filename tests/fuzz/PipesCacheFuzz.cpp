// Hands arbitrary bytes to PipesReader as a `.pipes` cache: records are read
// to the first failure (the loop mode picked by the input's length), then the
// end is checked. Every block that comes back must pass the block check, decode
// within its data area part by part, and, read without loop reduction, come
// back unchanged when written and read again. A record sharing an earlier
// record's block names one that came back, and that record read again out of
// turn gives the same block.
#include "FuzzSupport.h"

#include "files/PipesFile.h"
#include "sound/PipeSampleCodec.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using fuzz::Check;

namespace {

struct BlockFree {
    void operator()(PipeSample* b) const { ReleasePipeSample(b); }
};
using Block = std::unique_ptr<PipeSample, BlockFree>;

std::string Bytes(const PipeSample& block)
{
    return std::string(reinterpret_cast<const char*>(&block),
                       sizeof(PipeSample) + static_cast<size_t>(block.dataLength));
}

void Decode(const PipeSample& block)
{
    std::vector<int16_t> out;
    pipe_codec::DecodePart(block, block.attack, out);
    if (!block.sustained)
        return;
    for (int k = 0; k <= block.lastLoop; ++k) {
        const PipePart& from = block.loops[block.loopPair[k]];
        if (from.start < block.loops[k].end)
            pipe_codec::DecodePart(block, from.start, block.loops[k].end, from.format,
                                   from.startValues, from.startDeltas, out);
    }
    for (int r = 0; r < 3; ++r) {
        const PipePart& release = block.releases[r];
        if (release.end == 0)
            continue;
        pipe_codec::DecodePart(block, release, out);
        for (int i = 0; i < PipeSample::RestartPoints; i += 7)
            pipe_codec::DecodePart(block, release.end + block.restartOffsets[r][i], release.end,
                                   release.format, block.restartValues[r][i],
                                   block.restartDeltas[r][i], out);
    }
}

// The two cache files of this process, removed when it ends.
struct ScratchFiles {
    const std::string path = fuzz::ScratchPath("in.pipes");
    const std::string again = fuzz::ScratchPath("again.pipes");
    ~ScratchFiles()
    {
        std::remove(path.c_str());
        std::remove(again.c_str());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFiles scratch;
    const std::string& path = scratch.path;
    if (!fuzz::WriteBytes(path, data, size))
        return 0;
    PipesReader reader;
    if (!reader.Open(wxString(path))) {
        Check(!reader.error.empty());
        Check(reader.ReadRecord() == nullptr);
        return 0;
    }
    reader.loopMode = static_cast<int32_t>(size % 3);
    std::vector<Block> blocks;
    std::vector<size_t> recordBlock; // per record read: its block in `blocks`
    while (recordBlock.size() < 64) {
        Block block(reader.ReadRecord());
        if (!block && reader.sharedWith >= 0) {
            Check(reader.error.empty());
            const auto holder = static_cast<size_t>(reader.sharedWith);
            Check(holder + 1 < static_cast<size_t>(reader.RecordsPassed()));
            Check(holder < recordBlock.size());
            const size_t shared = recordBlock[holder];
            Block early(reader.ReadEarlierRecord(reader.sharedWith));
            if (!early) {
                Check(!reader.error.empty());
                break;
            }
            Check(Bytes(*early) == Bytes(*blocks[shared]));
            recordBlock.push_back(shared);
            continue;
        }
        if (!block) {
            Check(!reader.error.empty());
            // Every failure, a block too large for the memory included, makes
            // the cache bad.
            Check(reader.state != PipesReader::StateOk);
            break;
        }
        Check(PipeSampleIsSound(*block));
        Check(reader.lastBlockSize == int32_t(sizeof(PipeSample)) + block->dataLength);
        Decode(*block);
        recordBlock.push_back(blocks.size());
        blocks.push_back(std::move(block));
    }
    if (reader.CheckEnd())
        Check(reader.state == PipesReader::StateOk || reader.state == PipesReader::StateOld);

    if (reader.loopMode != 0 || blocks.empty())
        return 0;
    const std::string& again = scratch.again;
    {
        PipesWriter writer;
        Check(writer.Open(wxString(again)));
        for (size_t b : recordBlock)
            Check(writer.WriteRecord(blocks[b].get()));
        Check(writer.Close());
    }
    PipesReader rereader;
    Check(rereader.Open(wxString(again)));
    std::vector<Block> reread;
    std::vector<const PipeSample*> rereadRecord;
    for (size_t b : recordBlock) {
        Block read(rereader.ReadRecord());
        const PipeSample* got = read.get();
        if (!read) {
            Check(rereader.sharedWith >= 0 && rereader.error.empty());
            got = rereadRecord[static_cast<size_t>(rereader.sharedWith)];
        } else {
            reread.push_back(std::move(read));
        }
        Check(Bytes(*got) == Bytes(*blocks[b]));
        rereadRecord.push_back(got);
    }
    Check(rereader.CheckEnd() && rereader.state == PipesReader::StateOk);
    return 0;
}
