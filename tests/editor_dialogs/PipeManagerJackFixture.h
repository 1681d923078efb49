#pragma once
// The demo organ in the real frame on a JACK server of the test's own, with
// the pipe manager in the editor's tables and the internal reverb off (so a
// pedal note's level and pitch can be read from the recording). An editor
// the test opens goes with the test.
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/HeardSound.h"

#include <wx/weakref.h>

class PipeManagerJackTest : public DemoJackFrameTest {
protected:
    PipeManagerJackTest() { jack.dry = true; }
    void SetUp() override
    {
        DemoJackFrameTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        AddStandardTablesInstaller(InstallPipeManager);
    }
    void TearDown() override
    {
        CloseEditor();
        DemoJackFrameTest::TearDown();
    }
    void CloseEditor()
    {
        if (editor.get() != nullptr)
            editor->Destroy();
        PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000);
    }

    // The left channel of `note` of the pedal (or of `manual`) struck alone,
    // after its first 200 ms; empty when nothing was recorded. The demo's
    // releases last 60 ms: they are gone before the next strike.
    StereoTake StrikePedal(int note, int manual = 0)
    {
        Key(manual, note, true);
        const size_t skip = 8820;
        StereoTake take = Record(skip + 17640);
        Key(manual, note, false);
        Record(4410);
        if (!take.Empty()) {
            take.left.erase(take.left.begin(), take.left.begin() + long(skip));
            take.right.erase(take.right.begin(), take.right.begin() + long(skip));
        }
        return take;
    }
    // The pitch of `note` of the pedal (or of `manual`) struck alone, which
    // must be heard.
    double StrikeHz(int note, int manual = 0)
    {
        const StereoTake take = StrikePedal(note, manual);
        if (take.Empty())
            return 0.0;
        EXPECT_GT(RmsDb(take.left), -50.0) << "note " << note << " is heard";
        return PitchHz(take.left, take.rate, 40.0, 400.0);
    }

    wxWeakRef<DispoEd> editor;
};
