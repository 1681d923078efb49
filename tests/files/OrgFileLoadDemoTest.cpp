// The bundled demo organ through the whole load: every pipe format it carries
// loads, references share their samples, and the `.pipes` cache is offered,
// written and read back.
#include "files/OrgFileLoadSupport.h"

#include "DemoOrgan.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgDrawstop.h"
#include "support/DemoOrganCopy.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSettings.h"

#include <wx/filefn.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace load_test;

class DemoLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        demo = CopyDemoOrgan(dir->File("demo"));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(demo.ok) << demo.error;
        settings.Store().Write("UserPath", wxString::FromUTF8(userDir.Path()));
        settings.Open();
        wxRemoveFile(CachePath());
    }
    void TearDown() override
    {
        organ.reset();
        wxRemoveFile(CachePath());
        DispKeyMode = 0;
    }

    static wxString CachePath()
    {
        return wxString::FromUTF8(dir->File("demo/Demo.pipes"));
    }

    wxString Load()
    {
        organ.reset();
        organ = std::make_unique<OrgFile>();
        theOrgan = organ.get();
        return organ->Load(wxString::FromUTF8(demo.dispPath), wxString(), false);
    }

    // Writes the cache the way a "Yes" to the first question does; false
    // when no cache was written.
    bool MakeCache()
    {
        g_orgConfig->SetPipesFileNotExist(2);
        RecordingFrame frame;
        EXPECT_EQ(Load(), "");
        return wxFileExists(CachePath());
    }

    static TempDir* dir;
    static testdata::DemoOrganResult demo;
    TestSettings settings;
    TempDir userDir;
    ProgressScript script;
    ScopedProgressFactory factory{script};
    std::unique_ptr<OrgFile> organ;
};

TempDir* DemoLoad::dir = nullptr;
testdata::DemoOrganResult DemoLoad::demo;

TEST_F(DemoLoad, EveryPipeLoadsFromItsWavsWithoutAReport)
{
    RecordingFrame frame;
    g_orgConfig->SetPipesFileNotExist(1);
    TestPrompt().AnswerChecked({{wxCANCEL, false}});
    ASSERT_EQ(Load(), "");
    ASSERT_EQ(TestPrompt().asked.size(), 1u) << "only the cache question";
    EXPECT_EQ(TestPrompt().asked[0].message, "The .pipes file not exists. Generate?");
    EXPECT_EQ(organ->CacheStatus, 2);

    EXPECT_EQ(organ->SampleCount, demo.sampleFiles - 56); // the release files are no pipes
    for (const PipeSample* block : organ->SampleTable)
        EXPECT_NE(block, nullptr);
    // Two loops in the pedal Octave 8' pipes.
    EXPECT_EQ(organ->MaxLoops, 2);
    EXPECT_EQ(organ->MinLoops, 1);

    // The pedal Gedackt borrows the Swell Gedackt's pipes.
    const OrgStop& borrowed = *organ->Manuals[0].stops[2];
    const OrgStop& own = *organ->Manuals[2].stops[0];
    for (size_t p = 0; p < borrowed.sampleIndex.size(); ++p) {
        EXPECT_GE(own.sampleIndex[p], 0);
        EXPECT_EQ(borrowed.sampleIndex[p], own.sampleIndex[p]) << p;
    }
    // The load set reads back.
    ASSERT_EQ(organ->LoadSets.Sets.size(), 1u);
    EXPECT_EQ(organ->LoadSets.Sets[0].Name, "Small");
    for (int division = 0; division < 3; ++division)
        EXPECT_TRUE(LoadSetTestBit(organ->LoadSets.Sets[0].Bits, division, 0));
    // The console has a picture for every face, plate and button.
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(organ->DrawstopImages[i].IsOk() && organ->DrawstopImagesGrey[i].IsOk()) << i;
    for (int i = 0; i < 28; ++i)
        EXPECT_TRUE(organ->ButtonImages[i].IsOk()) << i;
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE(organ->PlateImages[i].IsOk()) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(organ->AuxDrawstopImages[i].IsOk() && organ->AuxDrawstopImagesGrey[i].IsOk());
}

TEST_F(DemoLoad, LoadSetSelectionLoadsOnlyItsStops)
{
    script.mustLoad = [](int, int stop, int) { return stop == 0; };
    g_orgConfig->SetPipesFileNotExist(0);
    ASSERT_EQ(Load(), "");
    for (int m = 0; m <= 2; ++m)
        for (size_t s = 0; s < organ->Manuals[m].stops.size(); ++s) {
            const OrgStop& stop = *organ->Manuals[m].stops[s];
            EXPECT_EQ((stop.state & OrgDrawstop::StateLoaded) != 0, s == 0) << m << "/" << s;
            if (m != 0 || s != 2) { // the borrowing stop shares the Swell Gedackt's
                EXPECT_EQ(stop.sampleIndex.front() >= 0, s == 0) << m << "/" << s;
            }
        }
}

TEST_F(DemoLoad, YesWritesTheCacheBeforeLoadReturnsAndTheNextLoadReadsIt)
{
    ASSERT_TRUE(MakeCache());
    // Setting 2 answers without asking; the writer reports what it wrote.
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith("To ")) << TestPrompt().asked[0].message;
    TestPrompt().asked.clear();
    std::vector<std::vector<uint8_t>> blocks;
    for (const PipeSample* block : organ->SampleTable) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(block);
        blocks.emplace_back(bytes, bytes + sizeof(PipeSample) + block->dataLength);
    }

    g_orgConfig->SetPipesFileNotExist(1);
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(organ->CacheStatus, 1);
    EXPECT_TRUE(TestPrompt().asked.empty());
    ASSERT_EQ(organ->SampleTable.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(organ->SampleTable[i]);
        ASSERT_EQ(std::memcmp(bytes, blocks[i].data(), blocks[i].size()), 0) << i;
    }
}

TEST_F(DemoLoad, DamagedCacheRestartsFromTheWavsOrCancels)
{
    ASSERT_TRUE(MakeCache());
    // Cut the cache in the middle of a record.
    const std::string bytes = TempDir::Read(CachePath().ToStdString());
    dir->Write("demo/Demo.pipes", bytes.substr(0, bytes.size() / 2));

    TestPrompt().asked.clear();
    TestPrompt().Answer({wxCANCEL});
    EXPECT_EQ(Load(), "X");
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Load error");
    EXPECT_TRUE(TestPrompt().asked[0].message.EndsWith("\n\nLoading now restarts."));

    TestPrompt().asked.clear();
    TestPrompt().Answer({wxOK});
    g_orgConfig->SetPipesFileBad(1);
    TestPrompt().AnswerChecked({{wxCANCEL, false}});
    EXPECT_EQ(Load(), "");
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_EQ(TestPrompt().asked[1].message, "The .pipes file is bad. Re-generate?");
    for (const PipeSample* block : organ->SampleTable)
        EXPECT_NE(block, nullptr);
}

} // namespace

// What tools/run.sh gives a newcomer: the recall after every load draws the
// demo's main registration with its user settings in place, and a second run
// of the generator keeps the organist's own file.
TEST_F(DemoLoad, TheMainRegistrationIsSmallAndUserSettingsAreNeverReplaced)
{
    bool written = false;
    std::string error;
    ASSERT_TRUE(testdata::WriteDemoUserSettings(userDir.Path(), written, error)) << error;
    EXPECT_TRUE(written);

    RecordingFrame frame;
    g_orgConfig->SetPipesFileNotExist(0);
    ASSERT_EQ(Load(), "");
    organ->SelectCombination(0); // what the Setzer does after every load
    struct Expect {
        int manual, stop;
        bool on;
    };
    const Expect expected[] = {
        {0, 0, true}, {0, 1, false}, {0, 2, false}, // Subbass 16'
        {1, 0, true}, {1, 1, false}, {1, 2, false}, // Principal 8'
        {2, 0, false}, {2, 1, true}, {2, 2, false}, // Flute 4'
    };
    for (const Expect& e : expected)
        EXPECT_EQ(organ->Manuals[e.manual].stops[e.stop]->IsOn(), e.on) << e.manual << "/" << e.stop;
    for (int manual = 0; manual < 3; ++manual)
        for (const auto& coupler : organ->Manuals[manual].couplers)
            EXPECT_FALSE(coupler->IsOn()) << manual;

    const std::string path = userDir.File(testdata::DemoUserName);
    {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputs("[_Enc1]\r\nAmpMin=40\r\n", file);
        std::fclose(file);
    }
    const std::string before = TempDir::Read(path);
    ASSERT_TRUE(testdata::WriteDemoUserSettings(userDir.Path(), written, error)) << error;
    EXPECT_FALSE(written);
    EXPECT_EQ(TempDir::Read(path), before);
}
