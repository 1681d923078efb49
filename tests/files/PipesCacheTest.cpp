// The organ's `.pipes` cache: written from the sample table of a real organ,
// read back by the cache walk.
#include "files/PipesFile.h"

#include "DemoOrgan.h"
#include "WavWriter.h"
#include "files/PipesTestSupport.h"
#include "foundation/OrgUtil.h"
#include "support/DemoOrganCopy.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace definition_test;
using namespace pipes_test;

namespace {

// Shared by the cases that damage load state rather than a single pipe: both expect the writer to
// refuse with this text.
const char* const NotLoaded =
    "Not all pipes are loaded - please reload dispo with full register set.";

// A 16-bit mono tone with the given loops (inclusive ends), at `step` radians
// per frame.
testdata::WavWriter Tone(double step, std::vector<testdata::WavLoop> loops = {{100, 199}})
{
    // Every tone has 400 frames of a sine at amplitude 12000. Each caller passes its own step, so
    // no two files give the same block bytes, except where a test points two pipes at one file on
    // purpose.
    testdata::WavWriter wav;
    for (int f = 0; f < 400; ++f)
        wav.pcm.push_back(static_cast<int32_t>(std::lround(12000.0 * std::sin(step * f))));
    // Loop ends are inclusive, so the default loop {100, 199} covers 100 frames; c/0.wav passes
    // two loops so the mixture's first pipe gives the organ its maximum of 2.
    wav.loops = std::move(loops);
    return wav;
}

// Lists only plain files, sorted, so two listings taken around a failed write compare equal unless
// the writer left a file behind.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    wxDir dir(wxString::FromUTF8(folder));
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = dir.GetNext(&name))
        names.push_back(std::string(name.utf8_str()));
    // wxDir gives no fixed order, so the sort is what makes the listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Two manuals: manual 1 with a stop of four pipes and one of four whose
// second and fourth borrow by reference, manual 2 with one stop of two pipes
// (the first with two loops). Eight pipes own samples.
class PipesCache : public ParserFixture {
protected:
    // Builds the WAV tree and an organ definition on disk for each test. Folder a feeds the
    // principal, b the flute, c the mixture. Walk order is manual 1 stop 0, manual 1 stop 1, then
    // manual 2 stop 0.
    void SetUp() override
    {
        for (const char* folder : {"a", "b", "c"})
            ASSERT_TRUE(wxMkdir(wxString::FromUTF8(dir.File(folder))));
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(Tone(0.05 + 0.01 * i).Save(dir.File("a/" + std::to_string(i) + ".wav")));
            ASSERT_TRUE(Tone(0.09 + 0.01 * i).Save(dir.File("b/" + std::to_string(i) + ".wav")));
        }
        ASSERT_TRUE(Tone(0.13, {{40, 199}, {100, 299}}).Save(dir.File("c/0.wav")));
        ASSERT_TRUE(Tone(0.17).Save(dir.File("c/1.wav")));

        // Keys every stop section shares; the stop lambda appends the name, the pipe counts and
        // one PipeN key per pipe, numbered from 1.
        const Keys drawstop = {
            {"DSRow", "1"}, {"DSCol", "1"}, {"APipe0", "1"}, {"AKey0", "1"}, {"Wnd", "1"}};
        const auto stop = [&](const char* name, std::vector<std::string> pipes) {
            Keys keys = drawstop;
            keys.push_back({"Name", name});
            keys.push_back({"NLogPipe", std::to_string(pipes.size())});
            keys.push_back({"NAccPipe", std::to_string(pipes.size())});
            for (size_t i = 0; i < pipes.size(); ++i)
                keys.push_back({"Pipe" + std::to_string(i + 1), pipes[i]});
            return keys;
        };
        std::vector<Section> organ =
            SmallOrgan({{"NMan", "2"}, {"NWnd", "1"}, {"ChurchName", "Cache"}});
        // Going by the class comment, the section at index 2 of SmallOrgan's list is manual 1 and
        // gets two stops; the one at index 3 is manual 2 and gets the third stop.
        organ[2].keys.insert(organ[2].keys.end(), {{"NStp", "2"}, {"Stp1", "1"}, {"Stp2", "2"}});
        organ[3].keys.insert(organ[3].keys.end(), {{"NStp", "1"}, {"Stp1", "3"}});
        organ.push_back({"Stp1", stop("Principal", {"a/0.wav", "a/1.wav", "a/2.wav", "a/3.wav"})});
        // The reference texts name manual 1, stop 1, pipes 2 and 4, so the flute's second and
        // fourth pipes own no sample. That leaves 4 + 2 + 2 = 8 blocks.
        organ.push_back({"Stp2", stop("Flute", {"b/0.wav", "REF:1:1:2", "b/2.wav", "REF:1:1:4"})});
        organ.push_back({"Stp3", stop("Mixture", {"c/0.wav", "c/1.wav"})});
        organ.push_back({"Wnd1", {{"Name", "Chest"}}});
        dispPath = dir.Write("Organ.disp", IniText(organ));
        cachePath = dir.File("Organ.pipes");
    }

    // The organ with every sample built from its WAV files.
    std::unique_ptr<OrgFile> Built()
    {
        // Each call parses the definition again into the fixture's organ and then moves it out.
        // The next call therefore starts from an unparsed fixture, and each returned organ is
        // independent.
        EXPECT_EQ(ParsePath(dispPath), "");
        EXPECT_EQ(BuildSamplesFromWavs(*organ), "");
        return std::move(organ);
    }
    // The organ parsed again, ready for a cache load.
    std::unique_ptr<OrgFile> Fresh()
    {
        EXPECT_EQ(ParsePath(dispPath), "");
        // The fresh organ gets a sample table but no blocks, so every sample it ends up with comes
        // from the cache walk.
        PrepareSampleTable(*organ);
        return std::move(organ);
    }
    // Writes the cache of `built` with the scripted dialog, on a clock that
    // moves `msPerReading` at each reading: by default far enough that the
    // progress comes at every record.
    void Write(OrgFile& built, int64_t msPerReading = 1000)
    {
        // The fake clock moves rushMs at every reading. With the default 1000 ms, each record is
        // already past the writer's progress interval.
        ScopedFakeClock clock;
        clock.clock.rushMs = msPerReading;
        // The scripted factory records into the fixture's writing script: the title, message,
        // maximum, updates and whether a dialog was made.
        ScopedProgressFactory factory(writing);
        built.WritePipesFile();
    }
    std::unique_ptr<OrgFile> BuiltAndWritten()
    {
        std::unique_ptr<OrgFile> built = Built();
        Write(*built);
        return built;
    }
    // The cache walk of `loaded` with a dialog scripted by `script`.
    bool LoadCache(OrgFile& loaded, ProgressScript& script)
    {
        ScriptedProgress dialog(script);
        return loaded.LoadPipesFile(&dialog);
    }

    std::vector<OrgStop*> Stops(OrgFile& organ)
    {
        std::vector<OrgStop*> stops;
        for (int m = organ.FirstManual; m <= organ.LastManual; ++m)
            for (auto& stop : organ.Manuals[m].stops)
                stops.push_back(stop.get());
        return stops;
    }
    // The sample of pipe `p` of stop `s` (walk order over both manuals).
    const PipeSample* Sample(OrgFile& organ, size_t s, size_t p)
    {
        // A slot of -1 (a reference pipe, or one left out) gives nullptr instead of indexing the
        // table.
        const int32_t slot = Stops(organ)[s]->sampleIndex[p];
        return slot < 0 ? nullptr : organ.SampleTable[static_cast<size_t>(slot)];
    }
    // Every pipe that `loaded` holds has the block `built` holds for it.
    void ExpectSameSamples(OrgFile& built, OrgFile& loaded)
    {
        const std::vector<OrgStop*> stops = Stops(built);
        for (size_t s = 0; s < stops.size(); ++s)
            for (size_t p = 0; p < stops[s]->Pipe.size(); ++p) {
                const PipeSample* was = Sample(built, s, p);
                const PipeSample* now = Sample(loaded, s, p);
                // Only pipes the loaded organ holds are compared, so managed loads that leave
                // stops out still pass. A loaded pipe whose built counterpart had no block fails
                // the assertion.
                if (now) {
                    ASSERT_TRUE(was);
                    EXPECT_EQ(BlockBytes(*now), BlockBytes(*was)) << "stop " << s << " pipe " << p;
                }
            }
    }
    std::vector<wxString> Asked() const
    {
        std::vector<wxString> messages;
        // TestPrompt collects every message box shown; only the messages are kept here, in order.
        for (const AskedQuestion& q : TestPrompt().asked)
            messages.push_back(q.message);
        return messages;
    }

    std::string dispPath;
    std::string cachePath;
    ProgressScript writing;
};

} // namespace

TEST_F(PipesCache, WritesEverySampleAndTheWalkReadsThemBack)
{
    std::unique_ptr<OrgFile> built = Built();
    // Four principal pipes, two flute pipes of its own and two mixture pipes give 8.
    ASSERT_EQ(built->SampleCount, 8);
    uint64_t expected = 0;
    for (const PipeSample* block : built->SampleTable)
        expected += static_cast<uint64_t>(block->dataLength) + 4363;
    Write(*built);

    const wxString full = wxString::FromUTF8(cachePath);
    EXPECT_EQ(TempDir::Read(cachePath).size(), 6 + expected);
    // A successful write shows exactly one box: the byte count written, formatted from the
    // records' total without the 6 header bytes.
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "To " + full + " file\n" + FormatByteSize(expected) + " written.");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Save pipes");
    EXPECT_EQ(writing.title, "Save pipes");
    EXPECT_EQ(writing.message, "creating " + full);
    EXPECT_EQ(writing.maximum, 8);
    EXPECT_TRUE(writing.shown);
    // With the default 1000 ms per reading, every record reports: updates 0 through 8, which is
    // nine in all.
    ASSERT_EQ(writing.updates.size(), 9u);
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(writing.updates[static_cast<size_t>(i)].value, i);

    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    EXPECT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    EXPECT_EQ(loaded->LoadError, "");
    // CacheStatus 1 goes with a cache that was read in full. The failure cases elsewhere give 2
    // for a missing file and 3 for one to be renewed.
    EXPECT_EQ(loaded->CacheStatus, 1);
    ASSERT_FALSE(loading.updates.empty());
    EXPECT_EQ(loading.updates[0].value, 0);
    EXPECT_EQ(loading.updates[0].message, "loading Organ.pipes");
    ExpectSameSamples(*built, *loaded);
    EXPECT_EQ(loaded->SampleBytes, built->SampleBytes);
    EXPECT_EQ(loaded->MinLoops, 1);
    EXPECT_EQ(loaded->MaxLoops, 2);
    EXPECT_FALSE(loaded->LoopsDropped);
    // Reference pipes take no slot; every table entry is used once.
    std::vector<OrgStop*> stops = Stops(*loaded);
    EXPECT_EQ(stops[1]->sampleIndex[1], -1);
    EXPECT_EQ(stops[1]->sampleIndex[3], -1);
    for (OrgStop* stop : stops)
        EXPECT_TRUE(stop->state & OrgDrawstop::StateLoaded);
    // The table is filled in walk order by pipes that own samples. Entries 0–3 are the principal's
    // pipes 0–3, entries 4 and 5 are the flute's pipes 0 and 2, and entries 6 and 7 are the
    // mixture's pipes. For example, i = 5 maps to stop 1, pipe 2·(5−4) = 2.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(loaded->SampleTable[i], Sample(*loaded,
                                                 i < 4   ? 0
                                                 : i < 6 ? 1
                                                         : 2,
                                                 i < 4   ? i
                                                 : i < 6 ? 2 * (i - 4)
                                                         : i - 6));
}

TEST_F(PipesCache, DemoOrganCacheHoldsTheBlocksOfItsWavs)
{
    const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
    ASSERT_TRUE(demo.ok) << demo.error;
    dispPath = demo.dispPath;
    std::unique_ptr<OrgFile> built = Built();
    // The copied demo organ is large enough (over 100 samples) to exercise the writer and the walk
    // beyond the small fixture.
    ASSERT_GT(built->SampleCount, 100);
    Write(*built);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(Asked()[0].StartsWith("To "));

    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    EXPECT_EQ(loaded->CacheStatus, 1);
    ExpectSameSamples(*built, *loaded);
    for (size_t i = 0; i < loaded->SampleTable.size(); ++i)
        ASSERT_NE(loaded->SampleTable[i], nullptr) << i;
    EXPECT_EQ(loaded->SampleBytes, built->SampleBytes);
}

TEST_F(PipesCache, RefusesAnOrganWithoutAllItsSamples)
{
    // Pipe `p` of stop `s` passed over by the load: its block is gone.
    const auto passOver = [this](OrgFile& o, size_t s, size_t p) {
        // Simulates a pipe whose block was never kept: the block is released and its table entry
        // set to null. The pipe's sampleIndex still points at that entry.
        PipeSample*& entry = o.SampleTable[static_cast<size_t>(Stops(o)[s]->sampleIndex[p])];
        ReleasePipeSample(entry);
        entry = nullptr;
    };
    const wxString noSample = " has no sample, so no .PIPES file is written.\n";
    struct Case {
        const char* name;
        std::function<void(OrgFile&)> damage;
        wxString message;
    };
    const Case cases[] = {
        {"a stop left out of a managed load",
         [this](OrgFile& o) {
             // Clearing StateLoaded on the mixture is enough for the writer to refuse with the
             // general not-loaded text. No pipe is named.
             Stops(o)[2]->state =
                 static_cast<uint8_t>(Stops(o)[2]->state & ~OrgDrawstop::StateLoaded);
         },
         NotLoaded},
        {"a pipe passed over after a failed build",
         [&](OrgFile& o) { passOver(o, 2, 1); },
         "The pipe c/1.wav" + noSample + "Its file could not be loaded: " +
             wxString::FromUTF8(dir.File("c/1.wav"))},
        {"a pipe whose WAV file is missing",
         [&](OrgFile& o) {
             // The pipe loses its block and its WAV file is also gone, so the message reports the
             // file as not found instead of as unloadable.
             passOver(o, 1, 2);
             ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(dir.File("b/2.wav"))));
         },
         "The pipe b/2.wav" + noSample + "File not found: " +
             wxString::FromUTF8(dir.File("b/2.wav"))},
        {"a table shorter than the sample count", [](OrgFile& o) { o.SampleCount = 9; },
         NotLoaded},
    };
    // Each case starts with a known previous cache and an empty prompt log. Each expects one error
    // box, no progress dialog (made is 0) and the previous cache left byte for byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompt().asked.clear();
        dir.Write("Organ.pipes", "previous cache");
        std::unique_ptr<OrgFile> built = Built();
        c.damage(*built);
        writing = ProgressScript();
        Write(*built);
        // The missing-file case deleted b/2.wav; the later cases rebuild from the WAVs, so it is
        // written again. The replacement tone differs from the original, which is harmless because
        // each case rebuilds.
        if (!wxFileExists(wxString::FromUTF8(dir.File("b/2.wav"))))
            ASSERT_TRUE(Tone(0.11).Save(dir.File("b/2.wav")));
        EXPECT_EQ(Asked(), std::vector<wxString>{c.message});
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
        EXPECT_EQ(writing.made, 0);
        EXPECT_EQ(TempDir::Read(cachePath), "previous cache");
        // Undoes the count the shorter-table case set, before built goes out of scope.
        if (built->SampleCount == 9)
            built->SampleCount = 8;
    }
}

TEST_F(PipesCache, RecordsFollowThePipesWhenTheTableOrderDiffers)
{
    // Pipes reordered in the editor keep their blocks but no longer sit in
    // table order; the cache must still give every pipe its own block back.
    std::unique_ptr<OrgFile> built = Built();
    OrgStop& principal = *Stops(*built)[0];
    const size_t a = static_cast<size_t>(principal.sampleIndex[0]);
    const size_t b = static_cast<size_t>(principal.sampleIndex[2]);
    // The table entries and the indices are swapped together. The principal's pipes 0 and 2 keep
    // their own blocks, but the table no longer runs in walk order, so a writer that followed
    // table order would hand them back exchanged.
    std::swap(built->SampleTable[a], built->SampleTable[b]);
    std::swap(principal.sampleIndex[0], principal.sampleIndex[2]);
    Write(*built);
    ASSERT_EQ(Asked().size(), 1u);

    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    ExpectSameSamples(*built, *loaded);
}

TEST_F(PipesCache, AsksBeforeWritingACacheWithDroppedLoops)
{
    std::unique_ptr<OrgFile> built = Built();
    // Setting the flag directly triggers the writer's question without needing a loop type that
    // drops loops.
    built->LoopsDropped = true;
    const wxString question = "Some pipe loops was not loaded - these will be unavailable from the "
                              ".PIPES file.\nContinue?";
    // Cancel at the question means no file is made at all, since none existed before this test.
    TestPrompt().Answer({wxCANCEL});
    Write(*built);
    ASSERT_EQ(Asked(), std::vector<wxString>{question});
    EXPECT_EQ(TestPrompt().asked[0].caption, "Creating .PIPES file");
    EXPECT_EQ(TestPrompt().asked[0].style & (wxOK | wxCANCEL | wxICON_INFORMATION),
              wxOK | wxCANCEL | wxICON_INFORMATION);
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(cachePath)));

    TestPrompt().asked.clear();
    TestPrompt().Answer({wxOK});
    Write(*built);
    // After OK, two boxes appear: the question, then the bytes-written message.
    EXPECT_EQ(Asked().size(), 2u);
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(cachePath)));
}

TEST_F(PipesCache, AnOrganWithoutSamplesWritesTheHeaderOnly)
{
    // Parsed only, without building: every pipe is then made a reference, so no pipe owns a
    // record.
    ASSERT_EQ(ParsePath(dispPath), "");
    // Only references: no pipe of its own owns a record.
    for (OrgStop* stop : Stops(*organ))
        for (wxString& pipe : stop->Pipe)
            pipe = "REF:001:001:001";
    organ->SampleCount = 0;
    organ->SampleTable.clear();
    Write(*organ);
    // With no records, the file is only the fixed 6-byte header.
    EXPECT_EQ(TempDir::Read(cachePath), std::string("\x06\x50\x49\x30\x30\x0E", 6));
    EXPECT_EQ(Asked(),
              std::vector<wxString>{"To " + wxString::FromUTF8(cachePath) + " file\n0 B written."});
}

TEST_F(PipesCache, FailedWritesLeaveThePreviousCache)
{
    std::unique_ptr<OrgFile> built = Built();
    // 20000 bytes is larger than a partial write would need to be, so a truncated or replaced file
    // cannot equal it by chance.
    const std::string previous(20000, 'p');
    struct Case {
        const char* name;
        std::function<void()> during; // runs around WritePipesFile
        std::vector<wxString> asked;
    };
    const Case cases[] = {
        {"aborted at the first update",
         [&] {
             // Cancelling at update 0 stops the writer before any record. Cancelling at 5 stops it
             // after several. Neither shows a box.
             writing.cancelAtUpdate = 0;
             Write(*built);
         },
         {}},
        {"aborted later",
         [&] {
             writing.cancelAtUpdate = 5;
             Write(*built);
         },
         {}},
        {"a write error",
         [&] {
             // The file size limit stops the second record half-way.
             struct rlimit old;
             ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
             struct rlimit limit = old;
             // The limit lets through the header, the first record and 100 bytes more, so the
             // second record fails part-way.
             limit.rlim_cur =
                 6 + 4363 + static_cast<rlim_t>(built->SampleTable[0]->dataLength) + 100;
             // SIGXFSZ is ignored so that passing the limit makes the write fail with EFBIG
             // instead of ending the test process. Both the limit and the handler are restored
             // after the write.
             const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
             Write(*built);
             setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, oldHandler);
         },
         {"Error writing .PIPES file: " + wxString::FromUTF8(cachePath) +
          " could not be written: " + wxSysErrorMsgStr(EFBIG)}},
        {"an exception",
         [&] {
             // An exception thrown from the progress call at record 3 must reach the writer's own
             // handler. It gives the general error box and leaves the old cache.
             writing.onUpdate = [](int i) {
                 if (i == 3)
                     throw std::runtime_error("lost");
             };
             Write(*built);
         },
         {"Error writing .PIPES file!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPrompt().asked.clear();
        writing = ProgressScript();
        dir.Write("Organ.pipes", previous);
        // The listing is taken after the previous cache is written, so a temporary file left next
        // to it after the failure would show as a difference.
        const std::vector<std::string> files = FilesIn(dir.Path());
        c.during();
        EXPECT_EQ(Asked(), c.asked);
        EXPECT_TRUE(TempDir::Read(cachePath) == previous);
        EXPECT_EQ(FilesIn(dir.Path()), files);
    }
}

TEST_F(PipesCache, AWriterKilledMidSaveLeavesThePreviousCache)
{
    std::unique_ptr<OrgFile> built = Built();
    const std::string previous = dir.Write("Organ.pipes", std::string(30000, 'q'));
    // The pipe lets the parent wait until the child is inside its third record before killing it.
    // No fixed sleep is needed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer stops inside its third record and waits to be killed.
        close(ready[0]);
        // The child signals once at update 3 and then pauses forever, so SIGKILL always lands
        // mid-write and never after the writer finishes.
        writing.onUpdate = [&](int i) {
            if (i == 3) {
                const char byte = 'w';
                (void)!write(ready[1], &byte, 1);
                for (;;)
                    pause();
            }
        };
        Write(*built);
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    // A read of 1 byte confirms the child reached the third record. If the child had died, the
    // read would return 0 and the kill would prove nothing.
    const ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    EXPECT_EQ(got, 1);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    // A SIGKILL leaves no chance for cleanup, so the old 30000-byte cache surviving means the
    // writer did not write over it in place.
    EXPECT_TRUE(TempDir::Read(cachePath) == std::string(30000, 'q'));
    (void)previous;
}

TEST_F(PipesCache, TheWalkReportsWhatIsWrongWithTheCache)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    const std::string good = TempDir::Read(cachePath);
    // The offset where the second record begins: the header plus the first record's data length
    // and its 4363 extra bytes.
    const size_t firstRecord = 6 + 4363 + static_cast<size_t>(built->SampleTable[0]->dataLength);
    struct Case {
        const char* name;
        std::function<std::string()> bytes; // empty: no cache file
        const char* error;
        int status;
    };
    // An empty byte string means the cache file is deleted, giving status 2 and no error. Every
    // unreadable cache gives status 3.
    const Case cases[] = {
        {"no cache", [] { return std::string(); }, "", 2},
        {"no cache at all", [] { return std::string("\x07PI00\x0B", 6); },
         "Not a valid .PIPES file!", 3},
        {"another version", [] { return std::string("\x06PI00\x0C", 6); },
         "Unknown .PIPES version!", 3},
        {"the cache of a larger organ", [&] { return good + good.substr(6, firstRecord - 6); },
         "Bad .PIPES file size - please delete!", 3},
        {"the cache of a smaller organ", [&] { return good.substr(0, firstRecord); },
         "Bad .PIPES file size - please delete!", 3},
        {"a damaged record",
         [&] {
             // One byte inside the second record is changed; the walk reports that record as
             // corrupted.
             std::string b = good;
             b[firstRecord + 4 + 3858] = 7; // the attack's format
             return b;
         },
         ".PIPES file corrupted - please delete!", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        if (bytes.empty())
            wxRemoveFile(wxString::FromUTF8(cachePath));
        else
            dir.Write("Organ.pipes", bytes);
        std::unique_ptr<OrgFile> loaded = Fresh();
        ProgressScript loading;
        EXPECT_FALSE(LoadCache(*loaded, loading));
        // A cache that cannot be read names its file.
        const std::string text = c.error;
        // Only errors that ask for deletion carry a newline and the cache path after the text.
        const bool named = text.find("delete!") != std::string::npos;
        EXPECT_EQ(loaded->LoadError,
                  wxString::FromUTF8(text + (named ? "\n" + cachePath : std::string())));
        EXPECT_EQ(loaded->CacheStatus, c.status);
    }
}

TEST_F(PipesCache, CancelEndsTheWalkWithX)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    std::unique_ptr<OrgFile> loaded = Fresh();
    ScopedFakeClock clock;
    ProgressScript loading;
    // Each wait moves the clock 150 ms, past the tenth-second interval, so every pipe makes an
    // update. Cancelling at update 3 leaves four recorded updates (0 to 3) and the error "X".
    loading.waitAnswer = [&] {
        clock.clock.Advance(150);
        return false;
    };
    loading.cancelAtUpdate = 3;
    EXPECT_FALSE(LoadCache(*loaded, loading));
    EXPECT_EQ(loaded->LoadError, "X");
    EXPECT_EQ(loading.updates.size(), 4u);
}

TEST_F(PipesCache, ProgressComesOnlyAfterTheClockMovesAndAtMostEveryTenthSecond)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    // With step 0 the clock never moves, so only the opening update at value 0 comes. With step 40
    // the interval is passed every few pipes.
    for (int64_t step : {0, 40}) {
        SCOPED_TRACE(step);
        std::unique_ptr<OrgFile> loaded = Fresh();
        ScopedFakeClock clock;
        ProgressScript loading;
        loading.waitAnswer = [&] {
            clock.clock.Advance(step);
            return false;
        };
        ASSERT_TRUE(LoadCache(*loaded, loading));
        // Walk order: 4 pipes, then 4 with references at 1 and 3, then 2.
        // With 40 ms per pipe, pipes 0, 3, 6 and 9 pass the 100 ms mark.
        std::vector<int> values;
        for (size_t i = 1; i < loading.updates.size(); ++i) {
            values.push_back(loading.updates[i].value);
            EXPECT_EQ(loading.updates[i].message, "");
        }
        // Each value is the count of own records read so far, scaled by 32768/9. Walk pipes 0 and
        // 3 have read 1 and 4 records. Pipe 6 (the flute's pipe 2) has read 6, since the flute's
        // pipes 1 and 3 are references. Pipe 9 has read 8.
        const std::vector<int> expected =
            step == 0
                ? std::vector<int>{}
                : std::vector<int>{1 * 32768 / 9, 4 * 32768 / 9, 6 * 32768 / 9, 8 * 32768 / 9};
        EXPECT_EQ(values, expected);
        // Each mark is manual, stop and pipe of the pipe at that update. For example, {1, 1, 2} is
        // walk pipe 6.
        const std::vector<std::vector<int>> marks =
            step == 0 ? std::vector<std::vector<int>>{}
                      : std::vector<std::vector<int>>{{1, 0, 0}, {1, 0, 3}, {1, 1, 2}, {2, 0, 1}};
        EXPECT_EQ(loading.marks, marks);
    }
}

TEST_F(PipesCache, TheWritesProgressComesAtTheFirstRecordThenAtMostEveryTenthSecond)
{
    // Each progress call lets the toolkit run and repaints the dialog: one
    // per record made the dialog, not the writing, take nearly all of the
    // first load's time on a busy desktop.
    std::unique_ptr<OrgFile> built = Built();
    ASSERT_EQ(built->SampleCount, 8);
    for (const int64_t step : {0, 40}) {
        SCOPED_TRACE(step);
        writing = ProgressScript();
        // The step becomes rushMs for the write. At 0 only the first record and the end report. At
        // 40 per record, the 100 ms interval gives records 3 and 6 as well.
        Write(*built, step);
        // With 40 ms per record, records 3 and 6 pass the 100 ms mark; the
        // last update tells the end.
        std::vector<int> values;
        for (const ProgressScript::Update& update : writing.updates)
            values.push_back(update.value);
        const std::vector<int> expected =
            step == 0 ? std::vector<int>{0, 8} : std::vector<int>{0, 3, 6, 8};
        EXPECT_EQ(values, expected);
        std::unique_ptr<OrgFile> loaded = Fresh();
        ProgressScript loading;
        EXPECT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
        ExpectSameSamples(*built, *loaded);
    }
}

TEST_F(PipesCache, AManagedLoadReadsOnlyTheChosenStops)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    // Manual 1's first stop is left out.
    loading.mustLoad = [](int m, int s, int) { return !(m == 1 && s == 0); };
    ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    const std::vector<OrgStop*> stops = Stops(*loaded);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(stops[0]->sampleIndex[static_cast<size_t>(p)], -1);
    EXPECT_FALSE(stops[0]->state & OrgDrawstop::StateLoaded);
    EXPECT_TRUE(stops[1]->state & OrgDrawstop::StateLoaded);
    EXPECT_TRUE(stops[2]->state & OrgDrawstop::StateLoaded);
    ExpectSameSamples(*built, *loaded);
    // The four principal slots stay empty. The flute's and the mixture's two each are filled.
    EXPECT_EQ(std::count(loaded->SampleTable.begin(), loaded->SampleTable.end(), nullptr), 4);
    EXPECT_EQ(loaded->CacheStatus, 1);
}

TEST_F(PipesCache, AManagedRestartFreesWhatIsLeftOutAndLoadsTheNewChoice)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    bool second = false;
    int waits = 0;
    // First manual 2 is left out; at its first pipe the user chooses again:
    // manual 1's first stop out, everything else in.
    loading.mustLoad = [&](int m, int s, int) { return second ? !(m == 1 && s == 0) : m != 2; };
    loading.waitAnswer = [&] {
        // Walk order puts four principal and four flute pipes first, so the ninth wait answer
        // falls on manual 2's first pipe, where the choice changes.
        if (++waits == 9) {
            second = true;
            return true;
        }
        return false;
    };
    ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    const std::vector<OrgStop*> stops = Stops(*loaded);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(stops[0]->sampleIndex[static_cast<size_t>(p)], -1);
    EXPECT_FALSE(stops[0]->state & OrgDrawstop::StateLoaded);
    EXPECT_NE(stops[2]->sampleIndex[0], -1);
    ExpectSameSamples(*built, *loaded);
    int64_t bytes = 0;
    int held = 0;
    for (const PipeSample* block : loaded->SampleTable)
        if (block) {
            bytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
            ++held;
        }
    // Four blocks remain: the flute's two and the mixture's two. SampleBytes must have dropped the
    // freed principal blocks, which the sum over the held blocks checks.
    EXPECT_EQ(held, 4);
    EXPECT_EQ(loaded->SampleBytes, bytes);
}

// Pipes whose blocks have the same bytes share one record; a managed load
// that leaves out the stop holding the record reads it for the first pipe
// that wants it, and the pipes after share that block.
TEST_F(PipesCache, AManagedLoadReadsASharedRecordForTheFirstPipeThatWantsIt)
{
    // The flute's two pipes of its own sound the principal's second file.
    std::string text = TempDir::Read(dispPath);
    // substr(0, 6) keeps "PipeN=", so each flute pipe of its own is pointed at a/1.wav instead.
    for (const char* pipe : {"Pipe1=b/0.wav", "Pipe3=b/2.wav"}) {
        const size_t at = text.find(pipe);
        ASSERT_NE(at, std::string::npos) << pipe;
        text.replace(at, std::string(pipe).size(), std::string(pipe).substr(0, 6) + "a/1.wav");
    }
    dir.Write("Organ.disp", text);
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    const PipeSample& a1 = *Sample(*built, 0, 1);
    int64_t recordBytes = 0;
    for (size_t p : {0, 1, 2, 3})
        recordBytes += 4363 + Sample(*built, 0, p)->dataLength;
    for (size_t p : {0, 1})
        recordBytes += 4363 + Sample(*built, 2, p)->dataLength;
    // The flute's two pipes give the same bytes as a/1.wav. As the test counts it, they add 4
    // bytes each instead of full records, after the principal's four records and the mixture's
    // two.
    EXPECT_EQ(static_cast<int64_t>(TempDir::Read(cachePath).size()), 6 + recordBytes + 2 * 4);

    struct Case {
        const char* what;
        bool principal; // loaded in the end
        int restartAt;  // the pipe (from 1) at which the choice changes; 0 never
    };
    // A restart after the flute's pipes were read keeps them: the shared
    // block stays with them when the principal goes.
    const Case cases[] = {{"every stop", true, 0},
                          {"the principal left out", false, 0},
                          {"the principal left out at a restart", false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool principal = c.principal;
        std::unique_ptr<OrgFile> loaded = Fresh();
        ProgressScript loading;
        bool chosen = c.restartAt == 0;
        int waits = 0;
        // Until chosen is set, every stop loads. After it, the principal loads only if the case
        // keeps it. With restartAt 0, chosen is true from the start.
        loading.mustLoad = [&](int m, int s, int) {
            return !chosen || principal || m != 1 || s != 0;
        };
        loading.waitAnswer = [&] {
            if (++waits != c.restartAt)
                return false;
            chosen = true;
            return true;
        };
        ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
        EXPECT_TRUE(chosen) << "the walk came to its restart";
        EXPECT_EQ(loaded->CacheStatus, 1);
        ExpectSameSamples(*built, *loaded);
        const PipeSample* flute = Sample(*loaded, 1, 0);
        ASSERT_NE(flute, nullptr);
        EXPECT_EQ(BlockBytes(*flute), BlockBytes(a1));
        EXPECT_EQ(Sample(*loaded, 1, 2), flute);
        // With the principal loaded, its pipe 1 shares the flute's block, giving 3 users. Without
        // it, only the flute's two pipes use that block.
        EXPECT_EQ(Sample(*loaded, 0, 1), principal ? flute : nullptr);
        EXPECT_EQ(PipeSampleUsers(flute), principal ? 3 : 2);
        int64_t bytes = 0;
        std::set<const PipeSample*> blocks;
        for (const PipeSample* block : loaded->SampleTable)
            if (block && blocks.insert(block).second)
                bytes += static_cast<int64_t>(PipeSampleAllocationSize(block->dataLength));
        // With the principal, the distinct blocks are its four (one shared with the flute) plus
        // the mixture's two, making 6. Without it, they are the shared block plus the mixture's
        // two, making 3.
        EXPECT_EQ(blocks.size(), principal ? 6u : 3u);
        EXPECT_EQ(loaded->SampleBytes, bytes);
    }
}

TEST_F(PipesCache, TheFreeSlotSearchWrapsOnceRoundTheTable)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        std::unique_ptr<OrgFile> loaded = Fresh();
        std::vector<OrgStop*> stops = Stops(*loaded);
        // Entries 2..7 (1..7 for a full table) hold blocks no pipe owns; entry 0
        // belongs to a pipe that is now left out.
        for (size_t i = full ? 1 : 2; i < 8; ++i)
            loaded->SampleTable[i] = AllocatePipeSample(0);
        if (!full) {
            loaded->SampleTable[0] = AllocatePipeSample(0);
            // Entry 0 is given to the flute's first pipe, which the choice below leaves out, so
            // the walk frees it for reuse.
            stops[1]->sampleIndex[0] = 0;
        }
        ProgressScript loading;
        loading.mustLoad = [full](int m, int s, int p) {
            if (full)
                return true;
            // Only the principal's pipe 0 and the flute's pipe 2 are wanted. In the full case
            // everything is wanted, so a/1.wav, the second pipe, finds no free entry once a/0.wav
            // has taken entry 0.
            return (m == 1 && s == 0 && p <= 0) || (m == 1 && s == 1 && p == 2);
        };
        const bool ok = LoadCache(*loaded, loading);
        if (full) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(loaded->LoadError, "Pipe load error: a/1.wav\nThe sample table is full.");
        } else {
            ASSERT_TRUE(ok) << loaded->LoadError;
            // The principal's pipe gets entry 1 while entry 0 is still held. The flute's pipe 2
            // then finds entry 0, freed in the meantime, only by wrapping round past the end.
            EXPECT_EQ(stops[0]->sampleIndex[0], 1);
            EXPECT_EQ(stops[1]->sampleIndex[0], -1);
            EXPECT_EQ(stops[1]->sampleIndex[2], 0);
            ExpectSameSamples(*built, *loaded);
        }
    }
}

TEST_F(PipesCache, LoopTypeDropsLoopsAndTheWriterAsksAboutThem)
{
    std::unique_ptr<OrgFile> built = BuiltAndWritten();
    // Loop type 1 makes the walk drop loops, and the mixture's first pipe had two. The loaded
    // organ marks LoopsDropped, its maximum falls to 1, and its block may shrink.
    config.SetLoopType(1);
    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    ASSERT_TRUE(LoadCache(*loaded, loading)) << loaded->LoadError;
    EXPECT_TRUE(loaded->LoopsDropped);
    EXPECT_EQ(loaded->MaxLoops, 1);
    EXPECT_EQ(Sample(*loaded, 2, 0)->lastLoop, 0);
    EXPECT_LE(Sample(*loaded, 2, 0)->dataLength, Sample(*built, 2, 0)->dataLength);

    TestPrompt().asked.clear();
    TestPrompt().Answer({wxCANCEL});
    const std::string before = TempDir::Read(cachePath);
    // Writing the organ that dropped loops asks first. Cancel keeps the earlier cache unchanged.
    Write(*loaded);
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(TempDir::Read(cachePath) == before);
}

TEST_F(PipesCache, ASampleModifiedAfterTheCacheMakesItOutOfDate)
{
    BuiltAndWritten();
    struct stat cache;
    ASSERT_EQ(::stat(cachePath.c_str(), &cache), 0);
    const std::string wav = dir.File("b/2.wav");
    struct Case {
        const char* name;
        int seconds; // the WAV's time against the cache's
        bool read;
    };
    for (const Case& c :
         {Case{"older", -5, true}, Case{"same time", 0, true}, Case{"newer", 1, false}}) {
        SCOPED_TRACE(c.name);
        // times[0] is the access time and times[1] the modification time. Only the WAV's
        // modification time is moved relative to the cache's.
        timespec times[2] = {cache.st_mtim, cache.st_mtim};
        times[1].tv_sec += c.seconds;
        ASSERT_EQ(::utimensat(AT_FDCWD, wav.c_str(), times, 0), 0);
        std::unique_ptr<OrgFile> loaded = Fresh();
        ProgressScript loading;
        EXPECT_EQ(LoadCache(*loaded, loading), c.read);
        // Out of date is no error to report: the WAV files are read at once
        // and the cache is offered for renewal as a bad one.
        EXPECT_EQ(loaded->LoadError, "");
        // A WAV newer than the cache makes the walk give up without error, and CacheStatus 3
        // offers the cache for renewal. The same second still counts as current.
        EXPECT_EQ(loaded->CacheStatus, c.read ? 1 : 3);
    }
}

TEST_F(PipesCache, ARecordLargerThanItsFilesCanMakeFailsBeforeItsMemoryIsTaken)
{
    BuiltAndWritten();
    // A sparse cache: the first record claims 1.9 GB, and a hole makes the
    // file long enough to hold the claim.
    std::string bytes = TempDir::Read(cachePath);
    const int32_t claimed = 1900000000;
    // Writes the claim into the four bytes after the header, least significant byte first: byte i
    // takes bits 8i to 8i+7.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(6 + i)] = static_cast<char>(uint32_t(claimed) >> (8 * i));
    dir.Write("Organ.pipes", bytes);
    // Extending with truncate adds a hole, so the file size matches the claim without writing 1.9
    // GB to disk.
    ASSERT_EQ(::truncate(cachePath.c_str(), static_cast<off_t>(bytes.size()) + claimed), 0);

    std::unique_ptr<OrgFile> loaded = Fresh();
    ProgressScript loading;
    EXPECT_FALSE(LoadCache(*loaded, loading));
    // The walk must fail with this message before taking the block's memory; SampleBytes staying 0
    // shows nothing was counted.
    EXPECT_EQ(loaded->LoadError, wxString::FromUTF8("Out of memory\n" + cachePath));
    EXPECT_EQ(loaded->CacheStatus, 3) << "offered for renewal like a bad cache";
    EXPECT_EQ(loaded->SampleBytes, 0);
}
