// A temperament chosen from the "Tuning systems" menu heard over a reload: the
// demo organ in the real frame plays on a JACK server of the test's own, the
// organ is closed and opened again from its files, and a recorder of the test
// measures the pitch of struck notes against the same notes in "Equal".
#include "support/DemoJackFrame.h"

#include "console/ExImageFiles.h"
#include "foundation/OrgCommandIds.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <cmath>
#include <string>

namespace {

constexpr int Great = 1;
// Great keys A (pitch class 9) and c' (pitch class 0) on the Principal 8'.
constexpr int NoteA = 57, NoteC = 60;
constexpr int CentsA = 30, CentsC = -20;

class TuningHeardGuiJackThreads : public DemoJackFrameTest {
protected:
    // The program's folder holds a "Tunes.ini" of two tunings: "Equal" and
    // "Fixture", which moves A up and c down.
    void BeforeFrame() override
    {
        std::string tunes = "[Tunes]\nNTunes=2\n[Tune1]\nName=Equal\n[Tune2]\nName=Fixture\n";
        tunes += "Cent9=" + std::to_string(CentsA) + "\nCent0=" + std::to_string(CentsC) + "\n";
        dir.Write("Tunes.ini", tunes);
        SetExProgramPath(wxString::FromUTF8(dir.File("pelmora")));
    }
    void TearDown() override
    {
        DemoJackFrameTest::TearDown();
        SetExProgramPath(wxString());
    }

    // A tuning chosen from the menu, as the menu sends it.
    void Choose(int index)
    {
        ASSERT_NE(frame->GetMenuBar()->FindItem(OrgCmd::TuningSystem(index)), nullptr);
        auto* event = new wxCommandEvent(wxEVT_MENU, OrgCmd::TuningSystem(index));
        event->SetEventObject(frame);
        frame->GetEventHandler()->QueueEvent(event);
        ASSERT_TRUE(PumpQueuedEvents(frame));
    }
    // The pitch of Great key `note` struck alone on the Principal 8': three
    // pieces of 400 ms after the first 200 ms (the attack, the recorder's
    // first cycle).
    double Struck(int note)
    {
        const double nominal = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        theOrgan->Manuals[Great].stops[0]->SetState(true);
        Key(Great, note, true);
        const size_t skip = 8820;
        StereoTake take = Record(skip + 3 * 17640);
        Key(Great, note, false);
        EXPECT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
        if (take.Empty())
            return 0.0;
        take.left.erase(take.left.begin(), take.left.begin() + long(skip));
        EXPECT_GT(RmsDb(take.left), -50.0) << "the key sounds";
        return SteadyPitchHz(take.left, take.rate, nominal * 0.9, nominal * 1.1);
    }
};

TEST_F(TuningHeardGuiJackThreads, AChosenTemperamentIsStillHeardAfterTheOrganIsOpenedAgain)
{
    rig.engine->internalReverb = false;
    ASSERT_EQ(theOrgan->Manuals[Great].stops[0]->name, "Principal 8'");
    const double equalA = Struck(NoteA), equalC = Struck(NoteC);
    RecordProperty("equal_a_hz", std::to_string(equalA));
    ASSERT_GT(equalA, 0.0);
    ASSERT_GT(equalC, 0.0);

    ASSERT_NO_FATAL_FAILURE(Choose(1));
    EXPECT_EQ(theOrgan->TuneSystem, 2);
    EXPECT_NEAR(CentsBetween(Struck(NoteA), equalA), CentsA, 2.0) << "heard at once";
    // The settings save the menu asked for, then the organ closed and read
    // again from its files.
    frame->StopSaveTimer();
    frame->SaveOrganSettings();
    ASSERT_TRUE(frame->CloseOrgan());
    ASSERT_EQ(theOrgan, nullptr);
    ASSERT_NO_FATAL_FAILURE(LoadDemo());
    EXPECT_EQ(theOrgan->TuneSystem, 2);
    rig.engine->internalReverb = false;

    const double tunedA = Struck(NoteA), tunedC = Struck(NoteC);
    RecordProperty("reopened_a_cents", std::to_string(CentsBetween(tunedA, equalA)));
    RecordProperty("reopened_c_cents", std::to_string(CentsBetween(tunedC, equalC)));
    EXPECT_NEAR(CentsBetween(tunedA, equalA), CentsA, 2.0);
    EXPECT_NEAR(CentsBetween(tunedC, equalC), CentsC, 2.0);

    // "Equal" again: the notes as at first.
    ASSERT_NO_FATAL_FAILURE(Choose(0));
    EXPECT_NEAR(CentsBetween(Struck(NoteA), equalA), 0.0, 2.0);
    frame->StopSaveTimer();
}

} // namespace
