// The envelope dialog reaches the engine: the demo organ in the real frame
// plays on a JACK server of the test's own, and a release time set on a stop
// in the dialog decides whether letting its key go starts a release voice.
// A release of 10 to 30 ms asks for none; 0 ms plays the pipe's release.
#include "DemoJackFrame.h"

#include "intonation/ADSRDlg.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/spinctrl.h>

namespace {

constexpr int Great = 1, GreatNote = 60;

class EnvelopeReleaseGuiJackThreads : public DemoJackFrameTest {};

TEST_F(EnvelopeReleaseGuiJackThreads, AShortReleaseOnAStopStartsNoReleaseVoice)
{
    OrgStop& stop = *theOrgan->Manuals[Great].stops[0];
    stop.SetState(true);
    const struct {
        double releaseMs;
        int releaseVoices;
    } cases[] = {{20, 0}, {0, 1}, {30, 0}, {40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "release " << c.releaseMs << " ms");
        bool opened = false;
        {
            // As the pipe manager opens it: on one stop.
            ADSRDlg dialog(frame, Great, 0, -1);
            QueueModalSteps({[&] {
                                 opened = OpenModalDialog() == &dialog;
                                 SendSpinDouble(&dialog, ADSRDlg::IdRelease, c.releaseMs);
                             },
                             [&] { SendButton(&dialog, wxID_OK); }});
            EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        }
        ASSERT_TRUE(opened);
        ASSERT_FALSE(stop.ADSR.empty());
        EXPECT_EQ(stop.ADSR[0] & 0xFF, static_cast<uint32_t>(c.releaseMs / 10)) << "kept after OK";
        Key(Great, GreatNote, true);
        // The held pipe sounds before it is let go.
        ASSERT_TRUE(PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, 10000));
        EXPECT_EQ(ReleaseVoicesOfKeyUp(Great, GreatNote), c.releaseVoices);
        // The release (if any) and the fade end before the next case.
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, 10000));
        recorder.Reset();
    }
}

} // namespace
