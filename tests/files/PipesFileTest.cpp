/*
 * Tests the reader and writer of the .pipes cache. Blocks are built by the program's encoder, by
 * hand, or as raw old-version records. PipesWriter writes them into a temporary folder, and
 * PipesReader reads them back. Results are compared byte for byte with BlockBytes, or by the error
 * text and state the reader reports. Each case opens its own copy through OpenedCache, so no
 * reader or file is shared between cases. The reader must be opened before ReadRecord, SkipRecord
 * or CheckEnd, and CheckEnd is the step that gives a cache that was read to its end its final
 * state.
 */
#include "files/PipesFile.h"

#include "files/PipesTestSupport.h"
#include "sound/PipeSampleCodec.h"
#include "support/TempDir.h"
#include "support/TestPipeSamples.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using pipes_test::BlockBytes;

namespace {

// Offset of the loop count byte from the start of a record's descriptor. The record's 4-byte
// length word comes before the descriptor, so the byte lies at record + 4 + CountByte. It holds
// lastLoop, or 0xFF for a block with no loop.
constexpr size_t CountByte = 3857; // in a version-4 descriptor

// A tone of `frames` frames in `channels` channels.
std::vector<int16_t> Tone(int frames, int channels, double step = 0.21)
{
    // frames * channels is computed in int before the cast; Build's 400 frames in 2 channels give
    // 800 values, interleaved by frame.
    std::vector<int16_t> v(static_cast<size_t>(frames * channels));
    // i / channels is integer division, so every channel of a frame shares one sine phase, and i %
    // channels adds 300 per channel to keep the channels apart. For example, with 2 channels, i =
    // 5 is frame 2, channel 1: 9000 * sin(0.42) + 300, rounded.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(
            std::lround(9000.0 * std::sin(step * double(i / channels)) + (i % channels) * 300));
    return v;
}

// Shape of a block for Build; the defaults give a mono, compressed, sustained block with one loop
// record.
struct BlockShape {
    int channels = 1;
    bool compress = true;
    // With sustained false the count is ignored, because Build writes loop data only for a
    // sustained block with loops > 0.
    int loops = 1; // loop records; 0 with `sustained` gives lastLoop -1
    bool sustained = true;
};

// A block built by the program's own encoder.
PipeSamplePtr Build(const BlockShape& shape)
{
    // Every span below passes a pointer into the tone, the number of values in the part, and the
    // number of values left in the tone from that pointer. This is why each third field is `all`
    // minus the same frame offset times c.
    const int c = shape.channels;
    const std::vector<int16_t> tone = Tone(400, c);
    PipeBlockBuilder builder(c, shape.compress);
    builder.SetPeak(9300);
    // A one-shot block gets zero release limits, and its release parts are never written.
    builder.SetReleaseLimits(shape.sustained ? 250 : 0, shape.sustained ? 90 : 0);
    builder.SetSustained(shape.sustained);
    const int32_t all = static_cast<int32_t>(tone.size());
    // The attack is the tone's first 33 frames.
    builder.WriteAttack({tone.data(), 33 * c, all});
    if (shape.sustained) {
        if (shape.loops > 0) {
            PipeLoopPoints points;
            points.count = shape.loops;
            // For 3 loops this gives starts 0, 4, 8, ends 100, 106, 112, and pairs 2, 1, 0, so the
            // pairs cross.
            for (int k = 0; k < shape.loops; ++k) {
                points.starts[k] = 4 * k;
                points.ends[k] = 100 + 6 * k;
                points.pairs[k] = shape.loops - 1 - k;
            }
            // The loop data is 200 frames, from frame 33 to frame 233.
            builder.WriteLoopData({tone.data() + 33 * c, 200 * c, all - 33 * c}, points);
        }
        // Release 0 takes 101 frames from frame 233. Release 1 overlaps it with 40 frames from
        // frame 240, so both releases reuse parts of the same tone.
        builder.WriteRelease(0, {tone.data() + 233 * c, 101 * c, all - 233 * c});
        builder.WriteRelease(1, {tone.data() + 240 * c, 40 * c, all - 240 * c});
    }
    // Finish hands back a raw block, and the PipeSamplePtr takes ownership of it.
    return PipeSamplePtr(builder.Finish());
}

// Writes `blocks` as a cache and answers its bytes.
std::string WriteCache(const TempDir& dir, const std::vector<const PipeSample*>& blocks,
                       const std::string& name = "organ.pipes")
{
    // Failures here are EXPECTs, not ASSERTs, because a helper that returns a value cannot use
    // ASSERT. A failed step still returns whatever bytes reached the disk.
    PipesWriter writer;
    EXPECT_TRUE(writer.Open(wxString::FromUTF8(dir.File(name))));
    for (const PipeSample* block : blocks)
        EXPECT_TRUE(writer.WriteRecord(block)) << writer.error;
    EXPECT_TRUE(writer.Close());
    // The file is read only after Close, because the bytes reach `name` only when the writer is
    // closed (see ReplacesTheOldCacheOnlyWhenClosed).
    return TempDir::Read(dir.File(name));
}

// Opens `bytes` as a cache.
struct OpenedCache {
    // Writes `bytes` into a folder of its own and opens that copy. Many caches can therefore be
    // opened from one byte string, and a test may damage its own bytes freely.
    OpenedCache(const std::string& bytes, int loopMode = 0)
    {
        path = wxString::FromUTF8(dir.Write("organ.pipes", bytes));
        opened = reader.Open(path);
        // loopMode is set after Open. It governs only the ReadRecord calls that follow, and 0
        // leaves loops as written.
        reader.loopMode = loopMode;
    }
    // Members are destroyed in reverse order, so the reader goes before the folder that holds its
    // file.
    TempDir dir;
    wxString path;
    PipesReader reader;
    bool opened = false;
};

// `block` written as a cache of its own and read back; null on failure.
PipeSamplePtr Rewritten(const PipeSample& block)
{
    // This folder holds only the written cache. OpenedCache then copies its bytes into a folder of
    // its own.
    TempDir dir;
    OpenedCache cache(WriteCache(dir, {&block}));
    EXPECT_TRUE(cache.opened) << cache.reader.error;
    // Null comes back both on failure and for a record that names an earlier one; a single-block
    // cache has only the first kind.
    PipeSamplePtr back(cache.reader.ReadRecord());
    EXPECT_TRUE(back) << cache.reader.error;
    return back;
}

// Low byte first. For example, -1 becomes four 0xFF bytes, and 0x0301 becomes the bytes 01 03 00
// 00.
std::string Le32(int32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    return s;
}

void Set32(std::string& bytes, size_t at, int32_t v)
{
    // Overwrites the four bytes at `at`. The string keeps its size while at + 4 is within it.
    bytes.replace(at, 4, Le32(v));
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    wxDir dir(wxString::FromUTF8(folder));
    wxString name;
    // Lists folders as well as files, which ReportsWhatItCannotDo relies on when a folder holds
    // the cache's name.
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
        names.push_back(std::string(name.utf8_str()));
    // Sorted so that a comparison does not depend on the order the system lists entries in.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(PipesReaderOpen, ChecksTheHeader)
{
    // One six-byte header per case, with the verdict Open must give, the error text, and the state
    // after it.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char* error;
        int state;
    };
    // The header the writer itself emits, taken from pipes_file::Header.
    const std::string header(reinterpret_cast<const char*>(pipes_file::Header), 6);
    const Case cases[] = {
        {"the writer's header", header, true, "", 1},
        {"next version code", std::string("\x06PI00\x0C", 6), false, "Unknown .PIPES version!", 3},
        {"magic digit", std::string("\x06PI10\x0B", 6), false, "Unknown .PIPES version!", 3},
        {"second digit", std::string("\x06PI0\x31\x0B", 6), false, "Unknown .PIPES version!", 3},
        {"first byte", std::string("\x07PI00\x0B", 6), false, "Not a valid .PIPES file!", 3},
        {"letters", std::string("\x06PX00\x0B", 6), false, "Not a valid .PIPES file!", 3},
        {"five bytes", header.substr(0, 5), false, "File read error!", 3},
        {"version 1", std::string("\x06PI00\x9C", 6), true, "", 1},
        {"version 2", std::string("\x06PI00\xAC", 6), true, "", 1},
        {"version 3", std::string("\x06PI00\x0D", 6), true, "", 1},
        {"version 4", std::string("\x06PI00\x0B", 6), true, "", 1},
    };
    // A fresh OpenedCache per case, so no state carries over between headers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedCache cache(c.bytes);
        EXPECT_EQ(cache.opened, c.ok);
        // A read that fails names the file; the verdicts on its header do not.
        const bool named = c.name == std::string("five bytes");
        EXPECT_EQ(cache.reader.error, c.error + (named ? "\n" + cache.path : wxString()));
        EXPECT_EQ(cache.reader.state, c.state);
    }

    // One reader serves both failing opens. Each Open replaces the error and state left by the one
    // before.
    PipesReader reader;
    EXPECT_FALSE(reader.Open(""));
    EXPECT_EQ(reader.error, "No file specified!");
    EXPECT_EQ(reader.state, PipesReader::StateMissing);
    TempDir dir;
    EXPECT_FALSE(reader.Open(wxString::FromUTF8(dir.File("none.pipes"))));
    EXPECT_EQ(reader.error, "File not found!");
    EXPECT_EQ(reader.state, PipesReader::StateMissing);
    // A FIFO under the cache's name is no cache, and opening it must not wait.
    ASSERT_EQ(::mkfifo(dir.File("fifo.pipes").c_str(), 0600), 0);
    EXPECT_FALSE(reader.Open(wxString::FromUTF8(dir.File("fifo.pipes"))));
}

TEST(PipesReaderOpen, AnEmptyCacheHoldsNoRecordAndEndsCleanly)
{
    TempDir dir;
    // Zero blocks: the written cache is the six-byte header alone.
    const std::string bytes = WriteCache(dir, {});
    EXPECT_EQ(bytes, std::string("\x06\x50\x49\x30\x30\x0E", 6));
    OpenedCache cache(bytes);
    ASSERT_TRUE(cache.opened);
    // A cache with no record is at its end right after the header, so CheckEnd passes and the
    // state is StateOk.
    EXPECT_TRUE(cache.reader.CheckEnd());
    EXPECT_EQ(cache.reader.state, PipesReader::StateOk);
    // A record asked of it finds the file's end.
    OpenedCache again(bytes);
    EXPECT_EQ(again.reader.ReadRecord(), nullptr);
    EXPECT_EQ(again.reader.error, "Bad .PIPES file size - please delete!\n" + again.path);
    EXPECT_EQ(again.reader.state, PipesReader::StateBad);
}

TEST(PipesRecords, BlocksComeBackAsWritten)
{
    // Mono and stereo, compressed and raw, 1 to 16 loop records, a sustained block with no loop
    // record, and one-shot blocks.
    const BlockShape shapes[] = {
        {1, true, 1, true},  {1, false, 2, true}, {2, true, 3, true},
        {2, false, 1, true}, {1, true, 16, true}, {2, true, 16, true},
        {1, true, 0, true},  {1, true, 1, false}, {2, false, 1, false},
    };
    std::vector<PipeSamplePtr> blocks;
    std::vector<const PipeSample*> pointers;
    for (const BlockShape& shape : shapes) {
        blocks.push_back(Build(shape));
        ASSERT_TRUE(blocks.back());
        // Each block must pass PipeSampleIsSound before it is written, so a later failure points
        // at the cache and not at the encoder.
        ASSERT_TRUE(PipeSampleIsSound(*blocks.back()));
        pointers.push_back(blocks.back().get());
    }
    blocks.push_back(PipeSamplePtr(MakeSustainedTestSample()));
    pointers.push_back(blocks.back().get());
    TempDir dir;
    const std::string bytes = WriteCache(dir, pointers);

    OpenedCache cache(bytes);
    ASSERT_TRUE(cache.opened);
    // The first record starts right after the six-byte header.
    size_t at = 6;
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const PipeSample& written = *blocks[i];
        // The record's length word and loop count byte.
        EXPECT_EQ(bytes.substr(at, 4), Le32(written.dataLength));
        const int countByte = static_cast<uint8_t>(bytes[at + 4 + CountByte]);
        // A block without loops stores 0xFF rather than its lastLoop of -1.
        EXPECT_EQ(countByte, written.lastLoop < 0 ? 0xFF : written.lastLoop);
        // Each record spans its data plus RecordOverhead. The check after the loop shows that the
        // records fill the file with nothing between or after them.
        at += static_cast<size_t>(written.dataLength) + pipes_file::RecordOverhead;

        PipeSamplePtr read(cache.reader.ReadRecord());
        ASSERT_TRUE(read) << cache.reader.error;
        EXPECT_EQ(BlockBytes(*read), BlockBytes(written));
        // lastBlockSize counts the in-memory block: the PipeSample header plus its data bytes.
        EXPECT_EQ(cache.reader.lastBlockSize, int32_t(sizeof(PipeSample)) + written.dataLength);
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_TRUE(cache.reader.CheckEnd());
    EXPECT_EQ(cache.reader.state, PipesReader::StateOk);
    // loopMode defaults to 0 in OpenedCache, so even the 16-loop blocks keep all their loops.
    EXPECT_FALSE(cache.reader.loopsReduced);
}

TEST(PipesRecords, RebuildsWhatTheDescriptorDoesNotCarry)
{
    PipeSamplePtr block = Build({1, true, 3, true});
    ASSERT_TRUE(block);
    // The reference is taken before the fields below are spoiled, so the read block must rebuild
    // exactly the encoder's values.
    const std::string reference = BlockBytes(*block);
    // Fields the cache does not store, or stores once for all loops.
    block->loopOverlap[0] = 9;
    block->loopOverlap[2] = 0;
    block->loops[1].format = 3;
    block->loops[2].format = 2;
    TempDir dir;
    OpenedCache cache(WriteCache(dir, {block.get()}));
    PipeSamplePtr read(cache.reader.ReadRecord());
    ASSERT_TRUE(read);
    EXPECT_EQ(BlockBytes(*read), reference);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(read->loops[k].format, read->loops[0].format);
}

TEST(PipesRecords, LoopCountByteReadsAsAtMostSixteenLoops)
{
    PipeSamplePtr block = Build({1, true, 16, true});
    ASSERT_TRUE(block);
    TempDir dir;
    std::string bytes = WriteCache(dir, {block.get()});
    struct Case {
        uint8_t byte;
        int lastLoop;
    };
    // A count of 16 or more reads as lastLoop 15, so at most 16 loops. 0xFF reads as no loop at
    // all.
    for (const Case& c : {Case{15, 15}, Case{200, 15}, Case{16, 15}, Case{0xFF, -1}}) {
        SCOPED_TRACE(int(c.byte));
        // The first record's count byte: 6 header bytes, then the 4-byte length word. Each case
        // overwrites the same byte, so the cases do not add up.
        bytes[6 + 4 + CountByte] = static_cast<char>(c.byte);
        OpenedCache cache(bytes);
        PipeSamplePtr read(cache.reader.ReadRecord());
        ASSERT_TRUE(read) << cache.reader.error;
        EXPECT_EQ(read->lastLoop, c.lastLoop);
        // Loop records beyond the kept count come back with end 0.
        for (int k = c.lastLoop + 1; k < 16; ++k)
            EXPECT_EQ(read->loops[k].end, 0);
    }
}

TEST(PipesRecords, DamagedRecordsFailWithTheirText)
{
    PipeSamplePtr block = Build({1, true, 2, true});
    ASSERT_TRUE(block);
    ASSERT_LT(block->dataLength, 4000);
    TempDir dir;
    const std::string good = WriteCache(dir, {block.get()});
    // The record begins after the 6-byte header, and its descriptor begins after the 4-byte length
    // word.
    const size_t record = 6;
    const size_t descriptor = record + 4;
    const int32_t length = block->dataLength;
    const std::string corrupted = ".PIPES file corrupted - please delete!";
    const std::string badSize = "Bad .PIPES file size - please delete!";
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string readError;
        // skipError differs from readError where SkipRecord works from the length word alone and
        // never looks inside the descriptor.
        std::string skipError; // empty: skipping passes over the damage
    };
    // Cuts anywhere give the bad-size text. A length word that is negative, or that reaches past
    // the file, gives the corrupted text. A length equal to every byte after the word also fails
    // as bad size, because that length leaves the descriptor no room. The last four cases damage
    // fields inside the descriptor, which only a read checks.
    const Case cases[] = {
        {"cut in the length word", [&](std::string& b) { b.resize(record + 2); }, badSize, badSize},
        {"cut in the descriptor", [&](std::string& b) { b.resize(descriptor + 4000); }, badSize,
         badSize},
        {"cut in the data", [&](std::string& b) { b.resize(b.size() - 1); }, badSize, badSize},
        {"length beyond the file", [&](std::string& b) { Set32(b, record, 0x7FFFFFFF); }, corrupted,
         corrupted},
        {"negative length", [&](std::string& b) { Set32(b, record, -5); }, corrupted, corrupted},
        {"length that leaves no room for the descriptor",
         [&](std::string& b) { Set32(b, record, static_cast<int32_t>(b.size() - descriptor)); },
         badSize, badSize},
        {"attack ending past its data",
         [&](std::string& b) { Set32(b, descriptor + 3883, length + 10); }, corrupted, ""},
        {"loop pair naming no loop", [&](std::string& b) { b[descriptor + 3863 + 1] = 7; },
         corrupted, ""},
        {"restart point outside its release", [&](std::string& b) { Set32(b, descriptor + 17, 5); },
         corrupted, ""},
        {"format out of range", [&](std::string& b) { b[descriptor + 3858] = 9; }, corrupted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        // Each damaged file is opened twice, so the read and the skip each start on a fresh
        // reader.
        for (bool skip : {false, true}) {
            SCOPED_TRACE(skip ? "skip" : "read");
            OpenedCache cache(bytes);
            ASSERT_TRUE(cache.opened);
            const std::string& expected = skip ? c.skipError : c.readError;
            if (skip) {
                EXPECT_EQ(cache.reader.SkipRecord(), expected.empty());
            } else {
                PipeSamplePtr read(cache.reader.ReadRecord());
                EXPECT_EQ(read, nullptr);
            }
            // The skip passed over damage inside the descriptor. Since the record's length word is
            // intact, the cache then ends cleanly.
            if (expected.empty()) {
                EXPECT_TRUE(cache.reader.CheckEnd());
                continue;
            }
            // The error names the cache's path on a line of its own, and the reader is marked bad.
            EXPECT_EQ(cache.reader.error, expected + "\n" + cache.path);
            EXPECT_EQ(cache.reader.state, PipesReader::StateBad);
            // Nothing more is read from a bad file.
            EXPECT_EQ(cache.reader.ReadRecord(), nullptr);
            // After the reader is marked bad, the error is the bare text without a path, and
            // nothing more is read, skipped or ended.
            EXPECT_EQ(cache.reader.error, "Invalid read!");
            EXPECT_FALSE(cache.reader.SkipRecord());
            EXPECT_FALSE(cache.reader.CheckEnd());
        }
    }
}

TEST(PipesRecords, BytesAfterTheLastRecordMakeTheCacheBad)
{
    PipeSamplePtr block(MakeSustainedTestSample());
    TempDir dir;
    // The same block written twice. The second record names the first, but it is still bytes after
    // the first record.
    const std::string bytes = WriteCache(dir, {block.get(), block.get()});
    OpenedCache cache(bytes);
    PipeSamplePtr read(cache.reader.ReadRecord());
    ASSERT_TRUE(read);
    // CheckEnd demands that the reader stand at the file's end, so an unread record makes the
    // cache bad.
    EXPECT_FALSE(cache.reader.CheckEnd());
    EXPECT_EQ(cache.reader.error, "Bad .PIPES file size - please delete!\n" + cache.path);
    EXPECT_EQ(cache.reader.state, PipesReader::StateBad);
}

TEST(PipesRecords, SkippingAndRewindingFindTheSameRecords)
{
    PipeSamplePtr a = Build({1, true, 1, true});
    PipeSamplePtr b = Build({2, false, 3, true});
    PipeSamplePtr c = Build({1, true, 0, true});
    TempDir dir;
    OpenedCache cache(WriteCache(dir, {a.get(), b.get(), c.get()}));
    // Skipping the first record leaves the reader at the second, so the next read returns b.
    EXPECT_TRUE(cache.reader.SkipRecord());
    PipeSamplePtr second(cache.reader.ReadRecord());
    ASSERT_TRUE(second);
    EXPECT_EQ(BlockBytes(*second), BlockBytes(*b));
    // Rewind goes back to the first record, so a is read again.
    EXPECT_TRUE(cache.reader.Rewind());
    PipeSamplePtr first(cache.reader.ReadRecord());
    ASSERT_TRUE(first);
    EXPECT_EQ(BlockBytes(*first), BlockBytes(*a));
    EXPECT_TRUE(cache.reader.SkipRecord());
    EXPECT_TRUE(cache.reader.SkipRecord());
    EXPECT_TRUE(cache.reader.CheckEnd());
    // Past the last record, SkipRecord fails.
    EXPECT_FALSE(cache.reader.SkipRecord());
}

// Pipes that sound one block store it once: a later record of the same block,
// or of a block with the same bytes, is a length word naming the first one's
// record; read back, it names the record that holds the block.
TEST(PipesRecords, SharedBlocksAreStoredOnceAndNamedByTheirRecord)
{
    PipeSamplePtr a = Build({1, true, 1, true});
    PipeSamplePtr b = Build({2, false, 3, true});
    // A separate copy with the same bytes as a. The writer stores it as shared too, so sharing
    // follows the bytes and not the pointer.
    PipeSamplePtr sameAsA(CopyPipeSample(*a));
    TempDir dir;
    const std::string bytes =
        WriteCache(dir, {a.get(), b.get(), a.get(), sameAsA.get(), b.get(), a.get()});
    // Only the first a and the first b have full records.
    const size_t full =
        6 + 2 * pipes_file::RecordOverhead + static_cast<size_t>(a->dataLength + b->dataLength);
    ASSERT_EQ(bytes.size(), full + 4 * pipes_file::SharedRecordSize);
    // A length word of -(n + 1) names record n. Records 2, 3 and 5 name record 0 (-1), and record
    // 4 names b's record 1 (-2).
    EXPECT_EQ(bytes.substr(full), Le32(-1) + Le32(-1) + Le32(-2) + Le32(-1));

    struct Read {
        const PipeSample* block; // the block a record of its own comes back as
        // -1 for a record with a block of its own, otherwise the index of the record it names.
        int64_t sharedWith;
    };
    const Read expected[] = {{a.get(), -1}, {b.get(), -1}, {nullptr, 0},
                             {nullptr, 0},  {nullptr, 1},  {nullptr, 0}};
    OpenedCache cache(bytes);
    ASSERT_TRUE(cache.opened);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        PipeSamplePtr read(cache.reader.ReadRecord());
        // ReadRecord returns null for a shared record without setting an error, and it sets
        // sharedWith instead.
        EXPECT_EQ(cache.reader.sharedWith, expected[i].sharedWith);
        EXPECT_EQ(cache.reader.error, "");
        ASSERT_EQ(read != nullptr, expected[i].block != nullptr);
        if (read)
            EXPECT_EQ(BlockBytes(*read), BlockBytes(*expected[i].block));
        // Shared records count as passed just as full ones do.
        EXPECT_EQ(cache.reader.RecordsPassed(), static_cast<int64_t>(i + 1));
    }
    EXPECT_TRUE(cache.reader.CheckEnd());
    EXPECT_EQ(cache.reader.state, PipesReader::StateOk);

    // A walk that skipped the records holding the blocks reads them when a
    // later pipe wants one, and goes on where it stood.
    ASSERT_TRUE(cache.reader.Rewind());
    EXPECT_EQ(cache.reader.RecordsPassed(), 0);
    // Skipping record 0 still reports it as a record of its own.
    EXPECT_TRUE(cache.reader.SkipRecord());
    EXPECT_EQ(cache.reader.sharedWith, -1);
    EXPECT_TRUE(cache.reader.SkipRecord());
    // Record 2 is shared with record 0, which was skipped, so the block has to be fetched out of
    // turn.
    EXPECT_EQ(cache.reader.ReadRecord(), nullptr);
    ASSERT_EQ(cache.reader.sharedWith, 0);
    // Records 0, 1, then 0 again. Each is read where it lies, and RecordsPassed stays at 3, so the
    // walk resumes at record 3.
    for (int64_t record : {int64_t{0}, int64_t{1}, int64_t{0}}) {
        PipeSamplePtr early(cache.reader.ReadEarlierRecord(record));
        ASSERT_TRUE(early) << cache.reader.error;
        EXPECT_EQ(BlockBytes(*early), BlockBytes(record == 0 ? *a : *b));
        EXPECT_EQ(cache.reader.RecordsPassed(), 3);
    }
    EXPECT_TRUE(cache.reader.SkipRecord());
    EXPECT_EQ(cache.reader.sharedWith, 0);
    // Record 4 names b's record 1.
    EXPECT_EQ(cache.reader.ReadRecord(), nullptr);
    EXPECT_EQ(cache.reader.sharedWith, 1);
    // Only a record passed that holds a block can be read out of turn.
    for (int64_t record : {int64_t{-1}, int64_t{2}, int64_t{5}}) {
        EXPECT_EQ(cache.reader.ReadEarlierRecord(record), nullptr);
        EXPECT_EQ(cache.reader.error, "Invalid read!");
        // A refused out-of-turn read leaves the cache's state as it was; it does not mark the file
        // bad.
        EXPECT_EQ(cache.reader.state, PipesReader::StateOk);
    }
    EXPECT_TRUE(cache.reader.SkipRecord());
    EXPECT_TRUE(cache.reader.CheckEnd());
}

// A shared record naming itself or a later record is damage; in a cache of
// the version before shared records, any negative length word is.
TEST(PipesRecords, SharedRecordsNamingNoEarlierRecordMakeTheCacheBad)
{
    PipeSamplePtr a = Build({1, true, 1, true});
    TempDir dir;
    // A version-5 cache of one full record, which each case extends.
    const std::string one = WriteCache(dir, {a.get()});
    struct Case {
        const char* what;
        std::string bytes;
        int records; // read before the damaged one
    };
    // The same cache with header byte 5 patched to the version-4 code, followed by a shared
    // record.
    std::string version4 = one + Le32(-1);
    version4[5] = '\x0B';
    // The second record's -2 names record 1, itself. In the next case, record 1 names record 0 and
    // record 2's -4 names record 3, a later one. An empty cache plus -1 makes record 0 name
    // itself.
    const Case cases[] = {
        {"itself", one + Le32(-2), 1},
        {"a later record", one + Le32(-1) + Le32(-4) + Le32(-1), 2},
        {"the first record naming anything", WriteCache(dir, {}) + Le32(-1), 0},
        {"a negative length in version 4", version4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedCache cache(c.bytes);
        ASSERT_TRUE(cache.opened);
        for (int i = 0; i < c.records; ++i) {
            // ReleasePipeSample frees each block read before the damaged record; records that are
            // shared return null.
            ReleasePipeSample(cache.reader.ReadRecord());
            ASSERT_EQ(cache.reader.error, "");
        }
        EXPECT_EQ(cache.reader.ReadRecord(), nullptr);
        EXPECT_EQ(cache.reader.error, ".PIPES file corrupted - please delete!\n" + cache.path);
        EXPECT_EQ(cache.reader.state, PipesReader::StateBad);
    }
}

// A cache of the version before shared records still loads, every record with
// a block of its own, and is then reported as old so that it is offered for
// renewal.
TEST(PipesRecords, TheVersionBeforeSharedRecordsIsReadAndReportedAsOld)
{
    PipeSamplePtr a = Build({1, true, 1, true});
    PipeSamplePtr b = Build({2, true, 2, true});
    TempDir dir;
    std::string bytes = WriteCache(dir, {a.get(), b.get()});
    // Header byte 5 becomes the version-4 code. Nothing else changes, because neither record is
    // shared.
    bytes[5] = '\x0B';
    OpenedCache cache(bytes);
    ASSERT_TRUE(cache.opened) << cache.reader.error;
    EXPECT_EQ(cache.reader.version, 4);
    for (const PipeSample* written : {a.get(), b.get()}) {
        PipeSamplePtr read(cache.reader.ReadRecord());
        ASSERT_TRUE(read) << cache.reader.error;
        EXPECT_EQ(BlockBytes(*read), BlockBytes(*written));
    }
    EXPECT_TRUE(cache.reader.CheckEnd());
    // The state says old only after CheckEnd, once the whole file has been read.
    EXPECT_EQ(cache.reader.state, PipesReader::StateOld);
}

namespace {

// Version 1 to 3 records of one block: a 12-byte attack, a 10-byte loop and an
// 8-byte long release, raw mono, one after the other in 32 data bytes.
struct OldBlock {
    // Index 0 is the attack, 1 is loop 0, and 2 to 4 are the three releases. From these values the
    // reader yields starts 0, 12, 22 and ends 10, 20, 28.
    int32_t positions[5] = {-10, -8, -6, 0, 0};
    int32_t sizes[4] = {12, 10, 8, 0};
    int32_t ends[5] = {10, 20, 28, 0, 0}; // version 3 stores ends
    int32_t formats[5] = {1, 1, 1, 1, 1};  // one byte of each in version 3
    bool sustained = true;
    std::string data = std::string(32, '\x11');
};

// Four little-endian int16 values, base + 10 * part + i. For example, part 1 with base 100 gives
// 110, 111, 112, 113.
std::string Values(int part, int16_t base)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const int16_t v = static_cast<int16_t>(base + 10 * part + i);
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    return s;
}

// Builds a length word, then a version-specific descriptor, then the data. Only the layouts
// written here are exercised.
std::string OldRecord(int version, const OldBlock& b)
{
    std::string d;
    switch (version) {
    // Version 3 keeps each part in 25 bytes: a position, an end, a format byte, 8 bytes of start
    // values (base 100) and 8 bytes of start deltas (base -50).
    case 3: {
        d = std::string(4361, '\0');
        d[0] = b.sustained ? 1 : 0;
        Set32(d, 1, 300);                                       // midReleaseLimit
        Set32(d, 5, 100);                                       // shortReleaseLimit
        Set32(d, 9, 4001);                                      // levelOffset
        Set32(d, 13, 7777);                                     // levelScale
        const size_t parts[5] = {3861, 3961, 3886, 3911, 3936}; // attack, loop 0, releases
        for (int i = 0; i < 5; ++i) {
            Set32(d, parts[i], b.positions[i]);
            Set32(d, parts[i] + 4, b.ends[i]);
            d[parts[i] + 8] = static_cast<char>(b.formats[i]);
            d.replace(parts[i] + 9, 8, Values(i, 100));
            d.replace(parts[i] + 17, 8, Values(i, -50));
        }
        // A second loop record, which this version does not bring back.
        Set32(d, 3961 + 25, -4);
        Set32(d, 3961 + 25 + 4, 18);
        break;
    }
    // Version 2 stores formats as 32-bit words at 44, and part sizes, which only the first four
    // parts have, at 24.
    case 2:
        d = std::string(4008, '\0');
        Set32(d, 0, b.sustained ? 0 : -1); // 0 or more: sustained
        for (int i = 0; i < 5; ++i) {
            Set32(d, 4 + 4 * static_cast<size_t>(i), b.positions[i]);
            Set32(d, 44 + 4 * static_cast<size_t>(i), b.formats[i]);
            d.replace(64 + 8 * static_cast<size_t>(i), 8, Values(i, 100));
            d.replace(104 + 8 * static_cast<size_t>(i), 8, Values(i, -50));
        }
        for (int i = 0; i < 4; ++i)
            Set32(d, 24 + 4 * static_cast<size_t>(i), b.sizes[i]);
        Set32(d, 144, 300);
        Set32(d, 148, 100);
        Set32(d, 160, 4001);
        Set32(d, 164, 7777);
        break;
    // Version 1 carries three parts and two sizes, and no release limits, so its converted limits
    // are 0.
    default:
        d = std::string(1432, '\0');
        Set32(d, 20, b.sustained ? 5 : -1);
        for (int i = 0; i < 3; ++i) {
            Set32(d, 52 + 4 * static_cast<size_t>(i), b.positions[i]);
            Set32(d, 76 + 4 * static_cast<size_t>(i), b.formats[i]);
            d.replace(88 + 8 * static_cast<size_t>(i), 8, Values(i, 100));
            d.replace(112 + 8 * static_cast<size_t>(i), 8, Values(i, -50));
        }
        for (int i = 0; i < 2; ++i)
            Set32(d, 64 + 4 * static_cast<size_t>(i), b.sizes[i]);
        Set32(d, 144, 4001);
        Set32(d, 148, 7777);
        break;
    }
    // The length word counts only the 32 data bytes.
    return Le32(static_cast<int32_t>(b.data.size())) + d + b.data;
}

} // namespace

TEST(PipesRecords, OldVersionsConvertToTheCurrentBlock)
{
    const OldBlock old;
    struct Case {
        int version;
        uint8_t code;
    };
    // The same version codes the header test accepts.
    for (const Case& c : {Case{1, 0x9C}, Case{2, 0xAC}, Case{3, 0x0D}}) {
        SCOPED_TRACE(c.version);
        std::string bytes = std::string("\x06PI00", 5) + static_cast<char>(c.code);
        // Two identical records, so that the test can skip the second one and reach the cache's
        // end.
        bytes += OldRecord(c.version, old) + OldRecord(c.version, old);
        // An absent part's format is a 32-bit number in versions 1 and 2, one
        // byte in the current one.
        if (c.version == 2)
            Set32(bytes, 6 + 4 + 60, 0x0301);
        OpenedCache cache(bytes);
        ASSERT_TRUE(cache.opened);
        EXPECT_EQ(cache.reader.version, c.version);
        PipeSamplePtr block(cache.reader.ReadRecord());
        ASSERT_TRUE(block) << cache.reader.error;
        EXPECT_EQ(block->sustained, 1);
        EXPECT_EQ(block->dataLength, 32);
        EXPECT_EQ(block->lastLoop, 0);
        EXPECT_EQ(block->loopOverlap[0], 1);
        EXPECT_EQ(block->loopPair[0], 0);
        EXPECT_EQ(block->loops[1].end, 0);
        const PipePart* parts[3] = {&block->attack, &block->loops[0], &block->releases[0]};
        // Starts follow the stored sizes 12 and 10 laid end to end: 0, 12 and 12 + 10 = 22.
        const int32_t starts[3] = {0, 12, 22};
        const int32_t ends[3] = {10, 20, 28};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(parts[i]->start, starts[i]) << i;
            EXPECT_EQ(parts[i]->end, ends[i]) << i;
            EXPECT_EQ(parts[i]->format, 1);
            // Start values use base 100 and deltas base -50 per part, as written by Values.
            EXPECT_EQ(parts[i]->startValues[3], 100 + 10 * i + 3);
            EXPECT_EQ(parts[i]->startDeltas[0], -50 + 10 * i);
        }
        EXPECT_EQ(block->releases[1].end, 0);
        EXPECT_EQ(block->releases[2].end, 0);
        EXPECT_EQ(block->levelOffset, 4001);
        EXPECT_EQ(block->levelScale, 7777);
        EXPECT_EQ(block->midReleaseLimit, c.version == 1 ? 0 : 300);
        EXPECT_EQ(block->shortReleaseLimit, c.version == 1 ? 0 : 100);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->Data()), 32), old.data);
        // Absent releases come back empty, so the block reads back the same
        // after it is written in the current version.
        if (c.version != 3) {
            for (const PipePart* absent : {&block->releases[1], &block->releases[2]}) {
                EXPECT_EQ(absent->format, 0);
                EXPECT_EQ(absent->startValues[0], 0);
                EXPECT_EQ(absent->startDeltas[3], 0);
            }
        }
        // Writing the converted block in the current version and reading it back gives the same
        // bytes.
        const PipeSamplePtr back = Rewritten(*block);
        ASSERT_TRUE(back);
        EXPECT_EQ(BlockBytes(*back), BlockBytes(*block));
        // Read to its end, an old cache says so.
        EXPECT_TRUE(cache.reader.SkipRecord());
        EXPECT_TRUE(cache.reader.CheckEnd());
        EXPECT_EQ(cache.reader.state, PipesReader::StateOld);
    }
}

namespace {

// Indexed by version number; entry 0 is unused.
const uint8_t VersionCodes[5] = {0, 0x9C, 0xAC, 0x0D, 0x0B};

// A cache of one record of `version` in which everything a voice never plays
// carries leftovers: 32-bit formats where the version has them, values,
// deltas, restart points, loop records of a one-shot block. A looped block has
// an attack, a loop and, with `release`, a long release; a one-shot block has
// an attack and, with `release`, a long release it never plays.
std::string CacheWithLeftovers(int version, bool sustained, bool release)
{
    // One filler value goes into every field a voice never plays, so anything the reader keeps
    // from those fields shows up in the byte compare.
    constexpr int32_t Leftover = -2049444351;
    std::string bytes = std::string("\x06PI00", 5) + static_cast<char>(VersionCodes[version]);
    if (version < 4) {
        OldBlock b;
        b.sustained = sustained;
        if (!sustained)
            std::fill(b.formats + 1, b.formats + 5, Leftover);
        if (!release) {
            // Empty by its end (version 1's release starts at 22), not by its
            // position, so that its format and values are read.
            b.positions[2] = version == 1 ? 22 : 0;
            b.ends[2] = 0;
            b.formats[2] = Leftover;
        }
        b.positions[4] = 30; // the short release starts and ends at 30: empty
        b.formats[4] = Leftover;
        return bytes + OldRecord(version, b);
    }
    // Version 4 is built in memory with 32 data bytes and packed by the program's own
    // PackDescriptor.
    PipeSamplePtr block(AllocatePipeSample(32));
    block->sustained = sustained ? 1 : 0;
    block->attack = {0, 10, 1, {1, 2, 3, 4}, {5, 6, 7, 8}};
    // A one-shot block carries four loop records, and the read block must still have lastLoop 0
    // and every loop empty.
    block->lastLoop = sustained ? 0 : 3;
    for (int k = 0; k <= block->lastLoop; ++k)
        block->loops[k] = {12, 20, 1, {9, 9, 9, 9}, {1, 1, 1, 1}};
    // Without a release, release 0 is empty by its end of 0 but keeps a start, a format and
    // values.
    block->releases[0] = release ? PipePart{22, 28, 1, {2, 2, 2, 2}, {3, 3, 3, 3}}
                                 : PipePart{7, 0, 3, {2, 2, 2, 2}, {3, 3, 3, 3}};
    // Release 2 is empty by its end, while its restart tables below carry filler.
    block->releases[2] = {5, 0, 2, {4, 4, 4, 4}, {6, 6, 6, 6}};
    for (int i = 0; i < PipeSample::RestartPoints; ++i) {
        block->restartOffsets[2][i] = -3;
        block->restartValues[2][i][1] = 77;
        block->restartDeltas[2][i][3] = -77;
    }
    // The descriptor is followed by a length word of 32 and 32 data bytes, after the version-4
    // header.
    std::string descriptor(pipes_file::DescriptorSizeV4, '\0');
    pipes_file::PackDescriptor(*block, reinterpret_cast<uint8_t*>(&descriptor[0]));
    return bytes + Le32(32) + descriptor + std::string(32, '\x11');
}

bool IsEmpty(const PipePart& part)
{
    // Compares the raw bytes with a value-initialized part, so every field must be zero.
    const PipePart empty{};
    return std::memcmp(&part, &empty, sizeof part) == 0;
}

bool RestartTablesEmpty(const PipeSample& block, int r)
{
    // Checks every restart point's offset and all four lanes of its values and deltas.
    for (int i = 0; i < PipeSample::RestartPoints; ++i) {
        if (block.restartOffsets[r][i] != 0)
            return false;
        for (int lane = 0; lane < 4; ++lane)
            if (block.restartValues[r][i][lane] != 0 || block.restartDeltas[r][i][lane] != 0)
                return false;
    }
    return true;
}

} // namespace

// Whatever an old or damaged record left in the parts a voice never plays, the
// block reads back the same after it is written in the current version.
TEST(PipesRecords, EveryBlockKindOfEveryVersionReadsBackTheSameAfterARewrite)
{
    // Four versions, looped or one-shot, with or without a long release: 16 caches.
    for (int version = 1; version <= 4; ++version)
        for (bool sustained : {false, true})
            for (bool release : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "version " << version
                                                  << (sustained ? ", looped" : ", one-shot")
                                                  << (release ? ", long release" : ""));
                OpenedCache cache(CacheWithLeftovers(version, sustained, release));
                ASSERT_TRUE(cache.opened);
                PipeSamplePtr block(cache.reader.ReadRecord());
                ASSERT_TRUE(block) << cache.reader.error;
                EXPECT_EQ(block->sustained, sustained ? 1 : 0);
                // A one-shot block also reads back with lastLoop 0.
                EXPECT_EQ(block->lastLoop, 0);
                EXPECT_EQ(block->attack.end, 10);
                EXPECT_EQ(block->loops[0].end, sustained ? 20 : 0);
                EXPECT_EQ(block->releases[0].end, sustained && release ? 28 : 0);
                // A looped block keeps loop 0, and every loop record of a one-shot block must be
                // empty.
                for (int k = sustained ? 1 : 0; k < PipeSample::MaxLoops; ++k)
                    EXPECT_TRUE(IsEmpty(block->loops[k])) << "loop " << k;
                for (int r = 0; r < 3; ++r)
                    if (block->releases[r].end == 0) {
                        EXPECT_TRUE(IsEmpty(block->releases[r])) << "release " << r;
                        EXPECT_TRUE(RestartTablesEmpty(*block, r)) << "release " << r;
                    }

                const PipeSamplePtr back = Rewritten(*block);
                ASSERT_TRUE(back);
                EXPECT_EQ(BlockBytes(*back), BlockBytes(*block));
            }
}

namespace {

// A raw mono block by hand: 1000 data bytes holding their own offsets, an
// attack at 0..40, the given loops, and a long release at 950..990.
PipeSamplePtr LoopedBlock(const std::vector<int32_t>& starts, const std::vector<int32_t>& ends,
                          const std::vector<uint8_t>& pairs)
{
    // Each data byte is the low 8 bits of its offset times 7, so any byte that is moved shows up
    // in the compares.
    PipeSamplePtr block(AllocatePipeSample(1000));
    block->sustained = 1;
    block->attack = {0, 40, 1, {}, {}};
    // lastLoop is one less than the number of loops given.
    block->lastLoop = static_cast<int32_t>(starts.size()) - 1;
    for (size_t k = 0; k < starts.size(); ++k) {
        block->loops[k] = {starts[k], ends[k], 1, {}, {}};
        for (int i = 0; i < 4; ++i)
            block->loops[k].startValues[i] = static_cast<int16_t>(10 * k + i);
        block->loopPair[k] = pairs[k];
    }
    block->releases[0] = {950, 990, 1, {}, {}};
    // Release 1 lies inside release 0's data, so both must move by the same gap.
    block->releases[1] = {960, 970, 1, {}, {}};
    for (int i = 0; i < 1000; ++i)
        block->Data()[i] = static_cast<uint8_t>(i * 7);
    return block;
}

} // namespace

TEST(PipesReduceLoops, KeepsOneLoopAndMovesTheReleasesDown)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<int32_t> starts, ends;
        std::vector<uint8_t> pairs;
        int32_t start, end;
        int valuesOf; // the loop record whose decoder state the kept loop takes
    };
    // In mode 1 the kept loop starts at the earliest start. It ends at the end of the loop that
    // loop's pair names, so crossed pairs give end 900. Between equal starts, the longer loop
    // wins, with its own values. The mode-2 case keeps 50 to 800, from the loop with the last end
    // and its pair 0.
    const Case cases[] = {
        {"first start", 1, {50, 100}, {400, 900}, {0, 1}, 50, 400, 0},
        {"first start, pairs crossed", 1, {50, 100}, {400, 900}, {1, 0}, 50, 900, 0},
        {"equal starts: the longer", 1, {50, 50}, {400, 700}, {0, 1}, 50, 700, 1},
        {"last end paired with the first start",
         2,
         {50, 100, 150},
         {300, 500, 800},
         {0, 1, 0},
         50,
         800,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeSamplePtr owned = LoopedBlock(c.starts, c.ends, c.pairs);
        const std::string before = BlockBytes(*owned);
        PipesReader reader;
        reader.loopMode = c.mode;
        // Preset so that the test can see ReduceLoops shrink lastBlockSize by the same gap as the
        // data.
        reader.lastBlockSize = static_cast<int32_t>(sizeof(PipeSample)) + 1000;
        // The block is handed over as a raw pointer and adopted again after the call, so the owner
        // holds whatever `block` points to then.
        PipeSample* block = owned.release();
        reader.ReduceLoops(block);
        owned.reset(block);
        EXPECT_TRUE(reader.loopsReduced);
        EXPECT_EQ(block->lastLoop, 0);
        EXPECT_EQ(block->loops[0].start, c.start);
        EXPECT_EQ(block->loops[0].end, c.end);
        EXPECT_EQ(block->loops[0].startValues[1], 10 * c.valuesOf + 1);
        EXPECT_EQ(block->loops[1].end, 0);
        // The data between the kept loop's end and release 0's start is cut. In the first case the
        // end is 400, so the gap is 550, the data shrinks to 450, and release 0 moves to 400..440.
        const int32_t gap = 950 - c.end;
        EXPECT_EQ(block->dataLength, 1000 - gap);
        EXPECT_EQ(reader.lastBlockSize, int32_t(sizeof(PipeSample)) + 1000 - gap);
        EXPECT_EQ(block->releases[0].start, 950 - gap);
        EXPECT_EQ(block->releases[0].end, 990 - gap);
        EXPECT_EQ(block->releases[1].start, 960 - gap);
        // The data before the kept loop's end stays; the releases' data follows it.
        const std::string data(reinterpret_cast<const char*>(block->Data()),
                               static_cast<size_t>(block->dataLength));
        // BlockBytes begins with the PipeSample itself, so the data starts at sizeof(PipeSample).
        const std::string old = before.substr(sizeof(PipeSample));
        EXPECT_EQ(data.substr(0, static_cast<size_t>(c.end)),
                  old.substr(0, static_cast<size_t>(c.end)));
        // The data after the kept end is the old data from release 0's start onward.
        EXPECT_EQ(data.substr(static_cast<size_t>(c.end)), old.substr(950));
        EXPECT_TRUE(PipeSampleIsSound(*block));
    }
}

TEST(PipesReduceLoops, LeavesSingleLoopsAndModeZeroAlone)
{
    struct Case {
        int mode;
        std::vector<int32_t> starts, ends;
        std::vector<uint8_t> pairs;
    };
    // A single loop in modes 1 and 2, and two loops in mode 0, are each left alone.
    for (const Case& c : {Case{1, {50}, {400}, {0}}, Case{2, {50}, {400}, {0}},
                          Case{0, {50, 100}, {400, 900}, {0, 1}}}) {
        PipeSamplePtr owned = LoopedBlock(c.starts, c.ends, c.pairs);
        const std::string before = BlockBytes(*owned);
        PipesReader reader;
        reader.loopMode = c.mode;
        PipeSample* block = owned.get();
        reader.ReduceLoops(block);
        // Neither the block's address nor its bytes change, and loopsReduced stays false.
        EXPECT_EQ(block, owned.get());
        EXPECT_EQ(BlockBytes(*block), before);
        EXPECT_FALSE(reader.loopsReduced);
    }
}

TEST(PipesReduceLoops, AppliesToRecordsAsTheyAreRead)
{
    PipeSamplePtr block = Build({1, true, 3, true});
    PipeSamplePtr single = Build({1, true, 1, true});
    TempDir dir;
    const std::string bytes = WriteCache(dir, {single.get(), block.get()});
    // loopMode 1 is set before any record is read.
    OpenedCache cache(bytes, 1);
    PipeSamplePtr first(cache.reader.ReadRecord());
    ASSERT_TRUE(first);
    // The single-loop record is passed through, so the flag is still false after it.
    EXPECT_FALSE(cache.reader.loopsReduced);
    PipeSamplePtr read(cache.reader.ReadRecord());
    ASSERT_TRUE(read) << cache.reader.error;
    EXPECT_TRUE(cache.reader.loopsReduced);
    EXPECT_EQ(read->lastLoop, 0);
    // loopOverlap is recomputed for the one kept loop.
    EXPECT_EQ(read->loopOverlap[0], 1);
    EXPECT_LT(read->dataLength, block->dataLength);
    EXPECT_EQ(cache.reader.lastBlockSize, int32_t(sizeof(PipeSample)) + read->dataLength);
    // The release decodes as before.
    std::vector<int16_t> was, now;
    // Both releases decode to the same samples, because the release data moved with the release's
    // start.
    pipe_codec::DecodePart(*block, block->releases[0], was);
    pipe_codec::DecodePart(*read, read->releases[0], now);
    EXPECT_EQ(now, was);
    EXPECT_TRUE(cache.reader.CheckEnd());
}

TEST(PipesWriterFile, ReplacesTheOldCacheOnlyWhenClosed)
{
    TempDir dir;
    // An existing file under the cache's name, holding text that is not a cache.
    const std::string path = dir.Write("organ.pipes", "old cache");
    PipeSamplePtr block(MakeSustainedTestSample());
    {
        PipesWriter writer;
        ASSERT_TRUE(writer.Open(wxString::FromUTF8(path)));
        // After Open, lastRecordSize is the 6-byte header.
        EXPECT_EQ(writer.lastRecordSize, 6);
        ASSERT_TRUE(writer.WriteRecord(block.get()));
        // A full record counts 4363 bytes besides its data.
        EXPECT_EQ(writer.lastRecordSize, block->dataLength + 4363);
        EXPECT_EQ(TempDir::Read(path), "old cache");
        // The writer works in a second file beside the old cache, which stays as it was until
        // Close.
        EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
        // Destroyed unclosed: its own file goes, the old cache stays.
    }
    // Destroyed without Close, the writer removed its own file and left the old cache in place.
    EXPECT_EQ(TempDir::Read(path), "old cache");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"organ.pipes"});

    PipesWriter writer;
    ASSERT_TRUE(writer.Open(wxString::FromUTF8(path)));
    ASSERT_TRUE(writer.WriteRecord(block.get()));
    EXPECT_TRUE(writer.Close());
    // Close put the new file in the old one's place.
    EXPECT_EQ(TempDir::Read(path).size(), 6 + 4363 + static_cast<size_t>(block->dataLength));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"organ.pipes"});
    EXPECT_TRUE(writer.Close()); // nothing left to close
}

TEST(PipesWriterFile, ReportsWhatItCannotDo)
{
    TempDir dir;
    PipesWriter writer;
    // An empty name is refused before anything touches the disk.
    EXPECT_FALSE(writer.Open(""));
    EXPECT_EQ(writer.error, "No file specified!");
    // The file, and why in the system's words.
    EXPECT_FALSE(writer.Open(wxString::FromUTF8(dir.File("missing/organ.pipes"))));
    EXPECT_EQ(writer.error, wxString::FromUTF8(dir.File("missing/organ.pipes")) +
                                " could not be created.\nNo new file could be made in " +
                                wxString::FromUTF8(dir.File("missing")) + ": " +
                                wxSysErrorMsgStr(ENOENT));
    // A name held by a folder is refused in words that name it.
    EXPECT_FALSE(writer.Open(wxString::FromUTF8(dir.Path())));
    EXPECT_EQ(writer.error, wxString::FromUTF8(dir.Path()) + " is not a regular file.");

    // Open and WriteRecord fail in separate steps, and a null block gives the dispo text.
    ASSERT_TRUE(writer.Open(wxString::FromUTF8(dir.File("organ.pipes"))));
    EXPECT_FALSE(writer.WriteRecord(nullptr));
    EXPECT_EQ(writer.error,
              "Not all pipes are loaded - please reload dispo with full register set.");
    // The cache's name taken by a folder before the rename: the new file goes.
    ASSERT_TRUE(wxMkdir(wxString::FromUTF8(dir.File("organ.pipes"))));
    dir.Write("organ.pipes/keep", "x");
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.error,
              wxString::FromUTF8(dir.File("organ.pipes")) + " is not a regular file.");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"organ.pipes"});
    EXPECT_EQ(TempDir::Read(dir.File("organ.pipes/keep")), "x");
}

TEST(PipesWriterFile, WritesThroughALinkAndRefusesWhatIsNoFile)
{
    PipeSamplePtr block(MakeSustainedTestSample());
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> make;
        bool refused;
        // Set only for a refused link; the error then names both the link and the target.
        std::string leadsTo = {}; // where a refused link leads
    };
    const Case cases[] = {
        // The link stays, and the cache goes to the file it leads to.
        {"link to a file",
         [](const TempDir& dir, const std::string& cache) {
             // The link's target already holds an older cache.
             dir.Write("shared.pipes", "an older cache");
             ASSERT_EQ(::symlink(dir.File("shared.pipes").c_str(), cache.c_str()), 0);
         },
         false},
        {"dangling link",
         [](const TempDir& dir, const std::string& cache) {
             // The target does not exist yet; writing through the link creates it.
             ASSERT_EQ(::symlink(dir.File("shared.pipes").c_str(), cache.c_str()), 0);
         },
         false},
        {"link to a device",
         [](const TempDir&, const std::string& cache) {
             ASSERT_EQ(::symlink("/dev/zero", cache.c_str()), 0);
         },
         true, "/dev/zero"},
        {"FIFO",
         [](const TempDir&, const std::string& cache) {
             ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
         },
         true},
        {"folder",
         [](const TempDir&, const std::string& cache) {
             ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cache = dir.File("organ.pipes");
        c.make(dir, cache);
        PipesWriter writer;
        // Open refuses a device, a FIFO or a folder, but opens through a link to a file or a
        // dangling link.
        const bool opened = writer.Open(wxString::FromUTF8(cache));
        EXPECT_EQ(opened, !c.refused);
        if (c.refused) {
            // The refusal names what holds the name, through the link.
            const wxString name = wxString::FromUTF8(cache);
            EXPECT_EQ(writer.error,
                      c.leadsTo.empty() ? name + " is not a regular file."
                                        : name + " leads to " + c.leadsTo + ".\n" + c.leadsTo +
                                              " is not a regular file.");
            continue;
        }
        ASSERT_TRUE(writer.WriteRecord(block.get()));
        ASSERT_TRUE(writer.Close());
        // lstat looks at the link itself, so this shows that the rename did not replace the link.
        struct stat info;
        ASSERT_EQ(::lstat(cache.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        // Only the link and its target remain, so no work file is left behind.
        EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"organ.pipes", "shared.pipes"}))
            << "no temporary left";
        // The cache is read from the link's target.
        OpenedCache back(TempDir::Read(dir.File("shared.pipes")));
        PipeSamplePtr read(back.reader.ReadRecord());
        ASSERT_TRUE(read);
        EXPECT_EQ(BlockBytes(*read), BlockBytes(*block));
    }
}

TEST(PipesDefinition, FindsTheDefinitionBesideTheCache)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        const char* found; // empty: none
    };
    // A .disp file is found before a .organ one, and the extension's case is ignored, with lower
    // case chosen over upper. The base name must match the cache's exactly.
    const Case cases[] = {
        {"disp before organ", {"Org.disp", "Org.organ"}, "Org.disp"},
        {"organ alone", {"Org.organ"}, "Org.organ"},
        {"upper case", {"Org.DISP"}, "Org.DISP"},
        {"mixed case organ", {"Org.Organ"}, "Org.Organ"},
        {"lower case wins", {"Org.DISP", "Org.disp"}, "Org.disp"},
        {"other base name", {"org.disp", "Orgel.disp"}, ""},
        {"nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& f : c.files)
            dir.Write(f, "[Main]\n");
        // A valid version-4 header, since the reader must open before it can search.
        OpenedCache cache(std::string("\x06PI00\x0B", 6));
        // The cache lies in the fixture's own folder: move it beside the files.
        const std::string cachePath = dir.File("Org.pipes");
        // The cache is made in the fixture's own folder and moved beside the test files.
        ASSERT_TRUE(wxRenameFile(cache.path, wxString::FromUTF8(cachePath)));
        PipesReader reader;
        ASSERT_TRUE(reader.Open(wxString::FromUTF8(cachePath)));
        const wxString found = reader.FindDefinition();
        if (*c.found) {
            EXPECT_EQ(found, wxString::FromUTF8(dir.File(c.found)));
        } else {
            EXPECT_EQ(found, "");
            // With no match, the error names the cache, the two kinds that can load it, and the
            // .disp path it looked for.
            EXPECT_EQ(reader.error, wxString::FromUTF8(cachePath) +
                                        "\nThis file can be loaded using .DISP or .ORGAN "
                                        "file.\nFile not found: " +
                                        wxString::FromUTF8(dir.File("Org.disp")));
        }
    }
    PipesReader closed;
    // A reader that was never opened returns an empty name and the invalid-read text.
    EXPECT_EQ(closed.FindDefinition(), "");
    EXPECT_EQ(closed.error, "Invalid read!");
}
