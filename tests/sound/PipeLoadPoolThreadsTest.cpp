// The pool that prepares pipe samples on worker threads: results in any order
// the caller asks for them, the stop request, and the end of a pool whose
// workers are still busy.
#include "sound/PipeLoadPool.h"

#include "sound/PipeLoader.h"
#include "support/TempDir.h"

#include "PipeTone.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// A tone of `seconds`, long enough to keep a worker busy for a while.
std::string SaveTone(const TempDir& dir, const std::string& name, double seconds, double hz)
{
    testdata::ToneSpec spec;
    spec.frequency = hz;
    spec.attackSeconds = seconds / 2;
    spec.releaseSeconds = seconds / 2;
    testdata::WavFormat format;
    format.channels = 2;
    const std::string path = dir.File(name);
    EXPECT_TRUE(testdata::PipeToneToWav(testdata::MakePipeTone(spec), format).Save(path));
    return path;
}

PipeLoadJob Job(const std::string& path, int32_t cents = 0)
{
    PipeLoadJob job;
    job.files.mainPath = wxString::FromUTF8(path);
    job.files.tailRelease = true;
    job.cents = cents;
    return job;
}

// With room for many pipes at once, for two and a half pipes, and for one
// only (which must still let every pipe through); the files under way never
// exceed the room, unless one pipe alone does.
TEST(PipeLoadPoolThreads, ResultsMatchOneLoaderWhateverOrderTheyAreTaken)
{
    TempDir dir;
    std::vector<PipeLoadJob> jobs;
    for (int j = 0; j < 10; ++j)
        jobs.push_back(
            Job(SaveTone(dir, std::to_string(j) + ".wav", 0.1, 200 + 30 * j), 10 * j - 50));
    jobs.push_back(Job(dir.File("missing.wav")));
    jobs.push_back(jobs[2]); // a copy of pipe 2's block
    int64_t fileBytes = 0;   // the largest
    for (int j = 0; j < 10; ++j)
        fileBytes = std::max(fileBytes, static_cast<int64_t>(std::filesystem::file_size(
                                            dir.File(std::to_string(j) + ".wav"))));
    PipeLoader settings;
    for (const int64_t bytesAtOnce :
         {PipeLoadPool::DefaultBytesAtOnce, fileBytes * 5 / 2, int64_t{1}}) {
        SCOPED_TRACE(bytesAtOnce);
        PipeLoadPool pool(jobs, settings, 4, bytesAtOnce);
        for (size_t j = jobs.size(); j-- > 0;) { // last first: the window must not hold it up
            while (!pool.WaitFor(j, 1000)) {
            }
            PipeLoadResult result = pool.Take(j);
            PipeLoader one;
            one.files = jobs[j].files;
            PipeSample* expected = one.Build(0, jobs[j].cents, false);
            ASSERT_EQ(result.block == nullptr, expected == nullptr) << j;
            EXPECT_EQ(result.error, one.error) << j;
            if (expected) {
                ASSERT_EQ(result.block->dataLength, expected->dataLength);
                EXPECT_EQ(std::memcmp(result.block, expected,
                                      PipeSampleAllocationSize(expected->dataLength)),
                          0)
                    << j;
            }
            EXPECT_EQ(result.minLoops, one.minLoops);
            EXPECT_EQ(result.maxLoops, one.maxLoops);
            ReleasePipeSample(result.block);
            ReleasePipeSample(expected);
        }
        EXPECT_LE(pool.PeakBytesUnderWay(), std::max(bytesAtOnce, fileBytes));
        EXPECT_GE(pool.PeakBytesUnderWay(), fileBytes);
    }
}

TEST(PipeLoadPoolThreads, AStopRequestEndsABuildWithX)
{
    TempDir dir;
    std::atomic<bool> stop{true};
    PipeLoader loader;
    loader.stop = &stop;
    loader.files = Job(SaveTone(dir, "t.wav", 0.1, 300)).files;
    EXPECT_EQ(loader.Build(0, 0, false), nullptr);
    EXPECT_EQ(loader.error, "X");
    stop = false;
    PipeSample* block = loader.Build(0, 0, false);
    EXPECT_NE(block, nullptr) << loader.error;
    ReleasePipeSample(block);
}

// The caller leaves after the first result: the pool ends while its workers
// are busy and frees every block it prepared (the leak check sees the rest).
TEST(PipeLoadPoolThreads, EndsWhileWorkersAreBusy)
{
    TempDir dir;
    std::vector<PipeLoadJob> jobs;
    for (int j = 0; j < 32; ++j)
        jobs.push_back(
            Job(SaveTone(dir, std::to_string(j % 8) + ".wav", 1.0, 100 + 40 * (j % 8)), j / 8));
    PipeLoader settings;
    {
        PipeLoadPool pool(std::move(jobs), settings, 8);
        while (!pool.WaitFor(0, 1000)) {
        }
        PipeLoadResult first = pool.Take(0);
        EXPECT_NE(first.block, nullptr) << first.error;
        ReleasePipeSample(first.block);
    }
    PipeLoadPool empty({}, settings, 8);
    EXPECT_EQ(empty.Size(), 0u);
}

} // namespace
