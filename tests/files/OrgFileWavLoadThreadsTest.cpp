// The organ load from WAV files on many threads, through OrgFile::Load on real
// files: the blocks are those of a load of one pipe after the other, the
// questions come in walk order, Cancel stops it, and pipes that share one WAV
// file with the same settings read it once.
#include "files/OrgFileLoadSupport.h"

#include "foundation/OrgConfig.h"
#include "sound/PipeLoader.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

using namespace load_test;

class OrgFileWavLoadThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.Store().Write("UserPath", wxString::FromUTF8(userDir.Path()));
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0);
    }
    void TearDown() override { organ.reset(); }

    wxString Load(const std::string& path, int threads)
    {
        organ.reset();
        organ = std::make_unique<OrgFile>();
        organ->WavLoadThreads = threads;
        theOrgan = organ.get();
        return organ->Load(wxString::FromUTF8(path), wxString(), false);
    }

    // A tone in the given channel count and rate, with its loop and cue.
    std::string Tone(const std::string& name, double frequency, uint16_t channels, uint32_t rate)
    {
        testdata::ToneSpec spec;
        spec.frequency = frequency;
        spec.sampleRate = rate;
        spec.attackSeconds = 0.01;
        spec.minLoopSeconds = 0.01;
        spec.maxLoopSeconds = 0.02;
        spec.releaseSeconds = 0.01;
        testdata::WavFormat format;
        format.channels = channels;
        format.sampleRate = rate;
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
        testdata::PipeToneToWav(testdata::MakePipeTone(spec), format).Save(dir.File(name));
        return name;
    }

    // Adds `lines` to the section of stop `number` (from 1) of an OrganText.
    static void AddToStop(std::string& text, int number, const std::string& lines)
    {
        const std::string head = "[Stp" + std::to_string(number) + "]\n";
        text.insert(text.find(head) + head.size(), lines);
    }

    TestSettings settings;
    TempDir dir;
    TempDir userDir;
    ProgressScript script;
    ScopedProgressFactory factory{script};
    std::unique_ptr<OrgFile> organ;
};

// Every block byte for byte as one loader building the pipes one after the
// other makes it: mono and stereo files, other rates, tunings, a percussive
// stop, pipes sharing a file, compressed and raw.
TEST_F(OrgFileWavLoadThreads, BlocksAreThoseOfALoadOfOnePipeAfterTheOther)
{
    std::vector<std::string> mono, stereo, mixed;
    for (int p = 0; p < 12; ++p) {
        mono.push_back(Tone("m/" + std::to_string(p) + ".wav", 150.0 + 17 * p, 1, 44100));
        stereo.push_back(Tone("s/" + std::to_string(p) + ".wav", 300.0 + 23 * p, 2, 48000));
        mixed.push_back(p % 3 == 0   ? mono[0]
                        : p % 3 == 1 ? stereo[static_cast<size_t>(p)]
                                     : mono[static_cast<size_t>(p)]);
    }
    std::string text = OrganText({mono, stereo, mixed, mono});
    AddToStop(text, 2, "LCent3=-40\nLCent7=250\n");
    AddToStop(text, 3, "LdCent=35\n");
    AddToStop(text, 4, "Perc=Y\n");
    const std::string path = dir.Write("Organ.disp", text);

    for (const bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "raw");
        g_orgConfig->SetLosslessCompression(compress);
        ASSERT_EQ(Load(path, 8), "");

        PipeLoader one;
        one.basePath = organ->DispositionPath;
        one.stereo = g_orgConfig->GetStereoEnabled();
        one.compress = compress;
        one.loopMode = g_orgConfig->GetLoopType();
        one.multiRelease = g_orgConfig->GetMultiRel();
        // Pipes with the same file, tuning and kind share one block; every
        // other pipe has one of its own.
        std::set<const PipeSample*> seen;
        std::map<std::string, const PipeSample*> byFile;
        int compared = 0;
        for (const auto& stop : organ->Manuals[1].stops) {
            for (size_t p = 0; p < stop->Pipe.size(); ++p) {
                one.ResolveFiles(*stop, static_cast<int>(p));
                PipeSample* expected =
                    one.Build(0, stop->StopLoadCent + stop->LoadCent[p], stop->Percussive);
                ASSERT_NE(expected, nullptr) << one.error;
                const int32_t slot = stop->sampleIndex[p];
                ASSERT_GE(slot, 0);
                const PipeSample* loaded = organ->SampleTable[static_cast<size_t>(slot)];
                ASSERT_NE(loaded, nullptr);
                const std::string key =
                    std::string(stop->Pipe[p].utf8_str()) + " " +
                    std::to_string(stop->StopLoadCent + stop->LoadCent[p]) +
                    (stop->Percussive ? " percussive" : "");
                const auto first = byFile.emplace(key, loaded);
                if (first.second)
                    EXPECT_TRUE(seen.insert(loaded).second) << key << " has a block of its own";
                else
                    EXPECT_EQ(loaded, first.first->second) << key << " shares the first one's";
                ASSERT_EQ(loaded->dataLength, expected->dataLength) << stop->Pipe[p];
                EXPECT_EQ(
                    std::memcmp(loaded, expected, PipeSampleAllocationSize(expected->dataLength)),
                    0)
                    << stop->Pipe[p];
                ReleasePipeSample(expected);
                ++compared;
            }
        }
        EXPECT_EQ(compared, 48);
        EXPECT_EQ(organ->MinLoops, one.minLoops);
        EXPECT_EQ(organ->MaxLoops, one.maxLoops);
        EXPECT_EQ(organ->LoopsDropped, one.loopsDropped);
        EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
    }
}

// Failures are asked about in walk order, whichever worker finished first;
// after a Cancel at the second question nothing behind that pipe is loaded.
TEST_F(OrgFileWavLoadThreads, QuestionsComeInWalkOrderAndCancelStopsThere)
{
    std::vector<std::string> pipes = TonePipes(dir, "p", 16);
    pipes[3] = "p/none-a.wav";
    dir.Write("p/garbage.wav", std::string(200, 'x')); // no RIFF file at all
    pipes[7] = "p/garbage.wav";
    pipes[12] = "p/none-b.wav";
    const std::string path = dir.Write("Organ.disp", OrganText({pipes}));

    TestPrompt().Answer({wxNO, wxNO, wxNO});
    ASSERT_EQ(Load(path, 8), "");
    ASSERT_EQ(TestPrompt().asked.size(), 3u);
    const char* named[] = {"p/none-a.wav", "p/garbage.wav", "p/none-b.wav"};
    for (size_t q = 0; q < 3; ++q)
        EXPECT_TRUE(TestPrompt().asked[q].message.StartsWith(wxString("Pipe load error: ") +
                                                             named[q] + "\n"))
            << TestPrompt().asked[q].message;
    for (size_t p = 0; p < pipes.size(); ++p)
        EXPECT_EQ(Slots(*organ)[0][p] >= 0, p != 3 && p != 7 && p != 12) << p;

    TestPrompt().asked.clear();
    TestPrompt().Answer({wxNO, wxCANCEL});
    const wxString result = Load(path, 8);
    EXPECT_TRUE(result.StartsWith("Pipe load error: p/garbage.wav\n")) << result;
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    for (size_t p = 0; p < pipes.size(); ++p)
        EXPECT_EQ(Slots(*organ)[0][p] >= 0, p < 7 && p != 3) << p;
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
}

// Cancel in the progress dialog ends the load at that pipe; the blocks the
// workers prepared beyond it are freed with the pool (the sanitizer's leak
// check sees any that is not).
TEST_F(OrgFileWavLoadThreads, CancelKeepsWhatCameBeforeIt)
{
    ScopedFakeClock fake;
    script.clock = &fake.clock;
    script.stepMs = 200;
    script.cancelAtUpdate = 3;
    ASSERT_EQ(Load(dir.Write("Organ.disp", OrganText({TonePipes(dir, "p", 24)})), 8), "X");
    EXPECT_EQ(organ->LoadError, "X");
    for (size_t p = 0; p < 24; ++p)
        EXPECT_EQ(Slots(*organ)[0][p] >= 0, p < 3) << p;
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
}

// 40 pipes on one file with the same settings read it once and sound one
// block, and two pipes of another tuning read it once more for a block of
// their own. A shared block goes with the last pipe that sounds it.
TEST_F(OrgFileWavLoadThreads, PipesSharingAFileReadItOnceAndShareItsBlock)
{
    WriteTone(dir.File("one.wav"));
    std::string text = OrganText({std::vector<std::string>(40, "one.wav"), {"one.wav", "one.wav"}});
    AddToStop(text, 2, "LdCent=-20\n");
    const int64_t before = PipeLoader::FilesRead();
    ASSERT_EQ(Load(dir.Write("Organ.disp", text), 8), "");
    EXPECT_EQ(PipeLoader::FilesRead() - before, 2);

    const auto slots = Slots(*organ);
    std::set<const PipeSample*> blocks[2];
    for (size_t s = 0; s < 2; ++s)
        for (int32_t slot : slots[s]) {
            ASSERT_GE(slot, 0);
            blocks[s].insert(organ->SampleTable[static_cast<size_t>(slot)]);
        }
    ASSERT_EQ(blocks[0].size(), 1u) << "the 40 pipes sound one block";
    ASSERT_EQ(blocks[1].size(), 1u);
    const PipeSample* shared = *blocks[0].begin();
    EXPECT_NE(shared, *blocks[1].begin());
    EXPECT_EQ(PipeSampleUsers(shared), 40);
    EXPECT_EQ(PipeSampleUsers(*blocks[1].begin()), 2);
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
    EXPECT_EQ(organ->SampleBytes,
              static_cast<int64_t>(PipeSampleAllocationSize(shared->dataLength) +
                                   PipeSampleAllocationSize((*blocks[1].begin())->dataLength)));

    // Each pipe gives its use up; the block stays until the last one goes
    // (the sanitizer sees a block freed early or never).
    const int32_t length = shared->dataLength;
    const int64_t bytes = organ->SampleBytes;
    for (size_t i = 0; i < 39; ++i) {
        PipeSample*& entry = organ->SampleTable[static_cast<size_t>(slots[0][i])];
        ReleaseTableEntry(entry, organ->SampleBytes);
        EXPECT_EQ(PipeSampleUsers(shared), static_cast<int>(39 - i));
    }
    EXPECT_EQ(shared->dataLength, length) << "still there for the last pipe";
    EXPECT_EQ(organ->SampleBytes, bytes);
    ReleaseTableEntry(organ->SampleTable[static_cast<size_t>(slots[0][39])], organ->SampleBytes);
    EXPECT_EQ(organ->SampleBytes, bytes - static_cast<int64_t>(PipeSampleAllocationSize(length)));
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
}

// 61 pipes on one large file, and one of another stop, sound one block after
// a load from the cache too: the cache holds the block once and the pipes
// share it again, so the memory is that of one decoded copy and no WAV file
// is read.
TEST_F(OrgFileWavLoadThreads, PipesSharingAFileShareOneBlockAfterACacheLoad)
{
    testdata::ToneSpec spec;
    spec.frequency = 65.4;
    spec.attackSeconds = 3.0;
    spec.releaseSeconds = 0.5;
    ASSERT_TRUE(testdata::PipeToneToWav(testdata::MakePipeTone(spec)).Save(dir.File("large.wav")));
    const std::string path = dir.Write(
        "Organ.disp", OrganText({std::vector<std::string>(61, "large.wav"), {"large.wav"}}));
    ASSERT_EQ(Load(path, 8), "");
    organ->WritePipesFile();
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("To ")) << TestPrompt().asked[0].message;
    TestPrompt().asked.clear();
    const PipeSample* built = organ->SampleTable[0];
    ASSERT_NE(built, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(built),
                            sizeof(PipeSample) + static_cast<size_t>(built->dataLength));
    const auto oneCopy = static_cast<int64_t>(PipeSampleAllocationSize(built->dataLength));
    EXPECT_EQ(std::filesystem::file_size(dir.File("Organ.pipes")),
              6u + 4363u + static_cast<size_t>(built->dataLength) + 61u * 4u)
        << "one record holds the block, 61 name it";

    const int64_t read = PipeLoader::FilesRead();
    ASSERT_EQ(Load(path, 8), "");
    EXPECT_EQ(organ->CacheStatus, 1);
    EXPECT_EQ(PipeLoader::FilesRead(), read) << "loaded from the cache";
    EXPECT_TRUE(TestPrompt().asked.empty());
    std::set<const PipeSample*> blocks;
    for (const std::vector<int32_t>& stop : Slots(*organ))
        for (int32_t slot : stop) {
            ASSERT_GE(slot, 0);
            blocks.insert(organ->SampleTable[static_cast<size_t>(slot)]);
        }
    ASSERT_EQ(blocks.size(), 1u) << "the 62 pipes sound one block";
    const PipeSample* shared = *blocks.begin();
    EXPECT_EQ(PipeSampleUsers(shared), 62);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared), bytes.size()), bytes);
    EXPECT_EQ(organ->SampleBytes, oneCopy);
    EXPECT_EQ(BlockBytes(*organ), oneCopy);
}

// A load whose pipes lack memory tells the builder once: 61 pipes on one
// file too large to prepare, and three on another, give one question; the
// pipes are passed over and the rest of the organ loads.
TEST_F(OrgFileWavLoadThreads, ALoadThatLacksMemoryTellsItOnce)
{
    WriteTone(dir.File("one.wav"));
    // Larger than a block can describe; sparse, so it takes no disk.
    for (const char* huge : {"huge.wav", "huge2.wav"}) {
        std::ofstream(dir.File(huge)) << "RIFF";
        std::filesystem::resize_file(dir.File(huge), uintmax_t(3) << 30);
    }
    std::vector<std::string> pipes(61, "huge.wav");
    pipes[10] = "one.wav";
    const std::string path =
        dir.Write("Organ.disp", OrganText({pipes, {"huge2.wav", "one.wav", "huge2.wav"}}));
    TestPrompt().asked.clear();
    TestPrompt().Answer({wxNO});
    ASSERT_EQ(Load(path, 8), "");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message.BeforeFirst('\n'), "Pipe load error: huge.wav");
    EXPECT_TRUE(TestPrompt().asked[0].message.Contains("Out of memory!"))
        << TestPrompt().asked[0].message;
    const auto slots = Slots(*organ);
    for (size_t p = 0; p < 61; ++p)
        EXPECT_EQ(slots[0][p] >= 0, p == 10) << p;
    EXPECT_EQ(slots[1], (std::vector<int32_t>{-1, slots[1][1], -1}));
    EXPECT_GE(slots[1][1], 0);
    EXPECT_EQ(organ->SampleBytes, BlockBytes(*organ));
}

} // namespace
