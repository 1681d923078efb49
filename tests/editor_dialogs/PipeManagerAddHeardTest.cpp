// Pipes deleted and added in the pipe manager, heard: the demo organ in the
// real frame on a JACK server of the test's own, the editor's "Pipes..." on
// its first pedal stop. Its last two pipes go, and their keys fall silent;
// two new WAV files in a sub-folder of the organ take their places, and the
// keys sound them in the running organ, from the saved disposition and from
// a cache written afterwards.
#include "PipeManagerJackFixture.h"
#include "support/DemoJackFrame.h"

#include "../tools/gen/WavWriter.h"
#include "editor/DispoEd.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "foundation/OrgCommandIds.h"
#include "sound/PipeVoice.h"
#include "support/ModalSteps.h"
#include "support/SavedDisposition.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/weakref.h>

#include <cmath>

namespace {

// A looped sine of `period` frames at 44100 frames per second.
testdata::WavWriter SineWav(int period)
{
    testdata::WavWriter wav;
    const int frames = period * 24;
    for (int i = 0; i < frames; ++i)
        wav.normalized.push_back(0.5 * std::sin(2.0 * M_PI * i / period));
    wav.loops.push_back(testdata::WavLoop{static_cast<uint32_t>(period * 4),
                                          static_cast<uint32_t>(period * 20 - 1), 0, 0, 0});
    wav.cues.push_back(static_cast<uint32_t>(period * 20));
    return wav;
}

class PipeManagerAddHeardGuiJackThreads : public PipeManagerJackTest {
protected:
    // Level and pitch of `note` of the pedal struck alone.
    std::pair<double, double> Strike(int note)
    {
        const StereoTake take = StrikePedal(note);
        if (take.Empty())
            return {-200.0, 0.0};
        return {RmsDb(take.left), PitchHz(take.left, take.rate, 100.0, 600.0)};
    }
    void ExpectNewPipesHeard(int top)
    {
        const auto [lowDb, lowHz] = Strike(top - 1);
        const auto [highDb, highHz] = Strike(top);
        EXPECT_GT(lowDb, -50.0);
        EXPECT_GT(highDb, -50.0);
        EXPECT_NEAR(lowHz, LowHz, 0.03 * LowHz);
        EXPECT_NEAR(highHz, HighHz, 0.03 * HighHz);
    }
    // Opens the pipe manager on the first pedal stop and runs `step` in it.
    void InPipeManager(const std::function<void(DE_Piped&)>& step)
    {
        editor->tree->SelectItem(editor->FindTreeItem(DispoItem::Stop, 0, 0));
        QueueModalSteps({[step] {
            auto* dialog = dynamic_cast<DE_Piped*>(OpenModalDialog());
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
            SendButton(dialog, DE_Piped::ID_Close);
        }});
        editor_test::ActivateEditorRow(*editor, "Pipes...");
    }

    static constexpr double LowHz = 44100.0 / 150;  // n1.wav
    static constexpr double HighHz = 44100.0 / 120; // n2.wav
};

TEST_F(PipeManagerAddHeardGuiJackThreads, DeletedKeysFallSilentAndAddedFilesSoundThere)
{
    OrgStop* subbass = theOrgan->Manuals[0].stops[0].get();
    const int n = subbass->NumberOfLogicalPipes;
    ASSERT_GE(n, 2);
    ASSERT_EQ(subbass->NumberOfAccessiblePipes, n) << "one pipe per key";
    const int top = theOrgan->Manuals[0].firstMidiNote + n - 1;
    subbass->SetState(true);
    EXPECT_GT(Strike(top).first, -50.0) << "the top key sounds at first";

    const wxString folder = wxFileName(demoPath).GetPath();
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/sub"));
    const std::string low = (folder + "/sub/n1.wav").utf8_string();
    const std::string high = (folder + "/sub/n2.wav").utf8_string();
    ASSERT_TRUE(SineWav(150).Save(low));
    ASSERT_TRUE(SineWav(120).Save(high));
    const std::string lowBytes = TempDir::Read(low);
    const std::string highBytes = TempDir::Read(high);

    editor = new DispoEd(frame);
    editor->Show();
    TestPrompt().Answer({wxYES});
    InPipeManager([n](DE_Piped& dialog) {
        dialog.list->Select(n - 2);
        dialog.list->Select(n - 1);
        SendButton(&dialog, DE_Piped::ID_Delete);
    });
    ASSERT_EQ(subbass->NumberOfLogicalPipes, n - 2);
    EXPECT_LT(Strike(top).first, -80.0) << "the deleted pipe is silent";

    TestPrompt().chosenFileLists.push_back({wxString::FromUTF8(high), wxString::FromUTF8(low)});
    InPipeManager([](DE_Piped& dialog) { SendButton(&dialog, DE_Piped::ID_Add); });
    ASSERT_EQ(subbass->NumberOfLogicalPipes, n);
    EXPECT_EQ(subbass->NumberOfAccessiblePipes, n);
    {
        // The top key's voice plays the new block.
        Key(0, top, true);
        MidiLock lock;
        const PipeVoice* voice = subbass->voiceSlot[static_cast<size_t>(n - 1)];
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->sample, theOrgan->SampleTable[static_cast<size_t>(
                                     subbass->sampleIndex[static_cast<size_t>(n - 1)])]);
    }
    Key(0, top, false);
    Record(4410);
    ExpectNewPipesHeard(top);

    // Saved with the new files as relative names; the files are untouched.
    editor_test::FireAutoSaveTimer(*editor);
    {
        const SavedDisposition reread = ReadSavedDisposition(demoPath);
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        const OrgStop& saved = *parsed.Manuals[0].stops[0];
        EXPECT_EQ(saved.NumberOfLogicalPipes, n);
        EXPECT_EQ(saved.Pipe[static_cast<size_t>(n - 2)], "sub/n1.wav");
        EXPECT_EQ(saved.Pipe[static_cast<size_t>(n - 1)], "sub/n2.wav");
    }
    EXPECT_EQ(TempDir::Read(low), lowBytes);
    EXPECT_EQ(TempDir::Read(high), highBytes);
    CloseEditor();

    wxFileName cache(demoPath);
    cache.SetExt("pipes");
    for (const char* load : {"from the WAV files", "from the cache"}) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(frame->CloseOrgan());
        ASSERT_NO_FATAL_FAILURE(LoadDemo());
        subbass = theOrgan->Manuals[0].stops[0].get();
        subbass->SetState(true);
        ExpectNewPipesHeard(top);
        if (!cache.FileExists())
            RunCommand(OrgCmd::CreatePipes);
        ASSERT_TRUE(cache.FileExists());
    }
}

} // namespace
