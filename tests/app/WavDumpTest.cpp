/*
 * Tests the wave dump window end to end. Each test writes a WAV file (with WavWriter or raw
 * bytes), has the scripted prompt answer the dump's file chooser with its path, then runs
 * ShowWaveDump. DumpThroughChooser finds the frame that the run opened, reads the lines of its
 * list box and destroys it. The tests then check the listed chunk fields and the tail for a plain
 * file. For files the dump cannot read, they check that it shows exactly one message, recorded by
 * TestPrompt, and opens no window.
 */
#include "app/WavDump.h"

#include "WavWriter.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <string>
#include <vector>

using testdata::WavLoop;
using testdata::WavWriter;

namespace {

// Runs the dump through the chooser answering `path`; answers the lines of the
// window it opened (closing it), or nothing when none opened.
std::vector<wxString> DumpThroughChooser(const wxString& path)
{
    // Snapshot of the top-level windows before the dump, so only a frame it opens is read and
    // destroyed; windows that are not frames go in as null and are skipped below.
    std::vector<wxFrame*> before;
    for (wxWindow* w : wxTopLevelWindows)
        before.push_back(dynamic_cast<wxFrame*>(w));
    // Queues the answer for the next file chooser; the failure test passes an empty path for its
    // cancel case.
    TestPrompt().ChooseFiles({path});
    ShowWaveDump();
    std::vector<wxString> lines;
    for (wxWindow* w : wxTopLevelWindows) {
        auto* frame = dynamic_cast<wxFrame*>(w);
        if (!frame || std::find(before.begin(), before.end(), frame) != before.end())
            continue;
        EXPECT_EQ(frame->GetTitle(), "Wave dump");
        EXPECT_EQ(frame->GetName(), "frame");
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
        auto* list = dynamic_cast<wxListBox*>(wxWindow::FindWindowByName("listBox", frame));
        EXPECT_NE(list, nullptr);
        if (list)
            for (unsigned i = 0; i < list->GetCount(); ++i)
                lines.push_back(list->GetString(i));
        frame->Destroy();
    }
    // Destroy only schedules deletion, so idle processing runs here; otherwise the next call could
    // still find the old frame among the top-level windows.
    wxTheApp->ProcessIdle(); // the destroyed frames go now
    return lines;
}

bool Has(const std::vector<wxString>& lines, const wxString& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(WaveDumpGui, ListsTheChunksOfTheChosenFile)
{
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    struct Case {
        const char* name;
        WavWriter wav;
        std::vector<wxString> expected; // lines that must be there
    };
    WavWriter stereo;
    stereo.format.channels = 2;
    stereo.pcm.assign(2000, 1);
    WavWriter twenty;
    // A 20-bit format is expected to be listed as 24 bits per sample.
    twenty.format.bitsPerSample = 20;
    twenty.pcm.assign(10, 1);
    WavWriter looped;
    looped.pcm.assign(4000, 1);
    // The loops are given out of start order (3000, 1000, 2000), yet loop #0 is expected to start
    // at 1000 and loop #2 at 3000, so the dump lists them sorted by start.
    looped.loops = {WavLoop{3000, 3100, 0, 0, 0}, WavLoop{1000, 1100, 0, 0, 0},
                    WavLoop{2000, 2100, 0, 0, 0}};
    looped.cues = {3200};
    const Case cases[] = {
        {"stereo", stereo, {"NumChannels: 2", "DataCount:   2000"}},
        {"20 bits", twenty, {"BitsPerSmpl: 24"}},
        {"loops and cue",
         looped,
         {"NSampleLoops: 3", "Sample loop #0", "    Start:     1000", "    End:       1100",
          "Sample loop #2", "    Start:     3000", "NCuePoints: 1", "Cue Point #0",
          "    DataID:     data", "    SampleOfs:  3200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".wav");
        ASSERT_TRUE(c.wav.Save(path));
        const std::vector<wxString> lines = DumpThroughChooser(wxString::FromUTF8(path));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], wxString::FromUTF8(path));
        // The second line is the file's total length, which must equal the size of the bytes
        // WavWriter encodes for the case.
        EXPECT_EQ(lines[1], wxString::Format("len = %u", unsigned(c.wav.Encode().size())));
        for (const wxString& line : c.expected)
            EXPECT_TRUE(Has(lines, line)) << line;
        const auto loop1 = std::find(lines.begin(), lines.end(), "Sample loop #0");
        if (loop1 != lines.end()) {
            // The Start field is expected three lines below the "Sample loop #0" heading.
            EXPECT_EQ(*(loop1 + 3), "    Start:     1000");
        }
    }
    // One chooser per case, three in all, each with the same title and filter; nothing asked means
    // no message box appeared for readable files.
    EXPECT_EQ(TestPrompt().choosers.size(), 3u);
    EXPECT_EQ(TestPrompt().choosers[0].title, "Wav file");
    EXPECT_EQ(TestPrompt().choosers[0].wildcard, "Wave files|*.wav");
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST(WaveDumpGui, FileWithoutSamplerOrCueEndsAfterTheCueCount)
{
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    WavWriter plain;
    plain.pcm.assign(8, 3);
    const std::string path = dir.File("plain.wav");
    ASSERT_TRUE(plain.Save(path));
    const std::vector<wxString> lines = DumpThroughChooser(wxString::FromUTF8(path));
    // Without a sampler or cue chunk, the listing ends with zeroed sampler fields, a loop count of
    // 0 and a cue count of 0, each block closed by an empty line.
    const std::vector<wxString> tail = {
        "Manufacturer: 0", "Product:      0", "SamplePeriod: 0", "MIDIUnityCode:0",
        "MIDIPitchFra: 0", "SMPTE format: 0", "SMPTR offset: 0", "NSampleLoops: 0",
        "SamplerData:  0", "",                "NCuePoints: 0",   ""};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<wxString>(lines.end() - static_cast<long>(tail.size()), lines.end()),
              tail);
    EXPECT_EQ(lines[3], "AudioFormat: 1");
    EXPECT_EQ(lines[9], "DataCount:   8");
}

TEST(WaveDumpGui, FailuresShowOneMessageAndNoWindow)
{
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    const std::string empty = dir.Write("empty.wav", "");
    const std::string text = dir.Write("text.wav", "just some text, no RIFF here");
    const std::string noData = dir.File("nodata.wav");
    ASSERT_TRUE(testdata::SaveBytes(noData, testdata::MakeBrokenWav(testdata::WavFault::NoDataChunk)));
    const struct {
        const char* name;
        wxString path;
        const char* message; // nullptr: nothing at all
    } cases[] = {
        {"cancel", "", nullptr},
        {"empty", wxString::FromUTF8(empty), "Zero length"},
        {"text", wxString::FromUTF8(text), "Not a WAV file-structure!?"},
        {"no data", wxString::FromUTF8(noData), "No data block."},
        {"missing", wxString::FromUTF8(dir.File("gone.wav")), "Open error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case counts only its own messages.
        TestPrompt().asked.clear();
        EXPECT_TRUE(DumpThroughChooser(c.path).empty());
        // A null message marks the cancelled chooser, which must show nothing at all.
        if (!c.message) {
            EXPECT_TRUE(TestPrompt().asked.empty());
            continue;
        }
        // Exactly one message per failure, with the expected text, the "Message" caption and an OK
        // button.
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message, c.message);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Message");
        EXPECT_TRUE(TestPrompt().asked[0].style & wxOK);
    }
}
