// The disposition list's MIDI event while the demo organ plays in the real
// frame on a JACK server of the test's own: an entry whose file has gone is
// reported by name, and the organ being played goes on sounding.
#include "support/DemoJackFrame.h"

#include "midi/MidiDispatch.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

namespace {

class DispositionListGuiJackThreads : public DemoJackFrameTest {};

TEST_F(DispositionListGuiJackThreads, AnEntryWhoseFileHasGoneKeepsTheOrganPlaying)
{
    constexpr int Great = 1, NoteC = 60;
    // Program change 5 on channel 1 opens an entry whose file was deleted.
    const wxString gone = wxString::FromUTF8(dir.File("Gone.disp"));
    dir.Write("Gone.disp", "[Organ]\n");
    ASSERT_TRUE(wxRemoveFile(gone));
    g_orgConfig->SetDispositionCount(1);
    g_orgConfig->SetDispositionFile(0, gone);
    g_orgConfig->SetDispositionMidi(0, 0xC005);
    rig.engine->LoadDispositionList();
    rig.engine->internalReverb = false;

    OrgFile* playing = theOrgan;
    theOrgan->Manuals[Great].stops[0]->SetState(true);
    Key(Great, NoteC, true);
    const size_t attack = 8820; // 200 ms
    StereoTake before = Record(attack + 17640);
    ASSERT_FALSE(before.Empty());
    before.left.erase(before.left.begin(), before.left.begin() + long(attack));
    ASSERT_GT(RmsDb(before.left), -50.0) << "the key sounds";

    TestPrompt().asked.clear();
    ProcessMidiMessage(0x05C0);
    ASSERT_TRUE(PumpEventsUntil([] { return !TestPrompt().asked.empty(); }, 10000))
        << "the request reached the frame";
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "File not found: " + gone);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Load error!");
    EXPECT_TRUE(TestPrompt().asked[0].style & wxICON_ERROR);
    EXPECT_EQ(theOrgan, playing) << "the organ stays loaded";
    EXPECT_TRUE(rig.engine->organSounding.load());

    StereoTake after = Record(17640);
    ASSERT_FALSE(after.Empty());
    EXPECT_NEAR(RmsDb(after.left), RmsDb(before.left), 3.0) << "the held key sounds on";
    Key(Great, NoteC, false);
}

} // namespace
