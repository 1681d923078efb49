// The toolbar's enclosure meters over the real frame's loads: the demo organ
// opened as the program opens a file, reloaded, opened again after a new
// start, and a second organ with two enclosures opened over it, the program's
// MIDI and sound on a JACK server of the test's own and a keyboard port of
// the test's that moves the swell pedal. Every meter shows its enclosure as
// soon as the load has ended, before any pedal has moved.
#include "support/DemoJackFrame.h"

#include "app/FrameMenuCommand.h"
#include "console/OrgMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enclosure_meters {

// What a meter of range 0..32 shows for an enclosure position.
struct Shown {
    int value;
    bool inverted;
    bool operator==(const Shown& other) const
    {
        return value == other.value && inverted == other.inverted;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << shown.value << (shown.inverted ? " inverted" : "");
}

class EnclosureMetersGuiJackThreads : public DemoJackFrame {
protected:
    EnclosureMetersGuiJackThreads()
    {
        jack.keys = true;
        jack.midi = JackParts::Midi::Inputs;
        // The test opens the organ itself, as the program does.
        jack.loadDemo = false;
    }
    void BeforeFrame() override
    {
        ASSERT_NO_FATAL_FAILURE(WriteDemo());
        // A second organ: the demo with a second enclosure, "Choir", on the
        // second enclosure input, whose pedal is set up to close upwards.
        const testdata::DemoOrganResult copy = CopyDemoOrgan(dir.File("second"));
        ASSERT_TRUE(copy.ok) << copy.error;
        std::string text = TempDir::Read(copy.dispPath);
        const std::string count = "\nNEnc=1\r\n";
        const size_t at = text.find(count);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, count.size(), "\nNEnc=2\r\n");
        text += "\r\n[Enc2]\r\nAmpMin=40\r\nMidiIn=2\r\nName=Choir\r\nShow=Y\r\n";
        secondPath = dir.Write("second/Second.disp", text);
        g_orgConfig->SetMidiDown(3, true); // "Encl. 2"
    }

    // Opens `path` as the program hands a file to its frame (the start-up
    // file, a second instance, the dispositions list).
    void OpenAsTheProgramDoes(const std::string& path)
    {
        OrgEvent open(EVT_ORG_OPEN_FILE, 0);
        open.SetString(wxString::FromUTF8(path));
        frame->ProcessWindowEvent(open);
        ASSERT_NE(theOrgan, nullptr) << "the boxes asked:" << TestPrompt().AskedSoFar();
        ASSERT_FALSE(frame->IsLoading());
    }

    // What each enclosure's meter shows.
    std::vector<Shown> MetersShow() const
    {
        std::vector<Shown> shown;
        for (size_t i = 0; i < theOrgan->Enclosures.size(); ++i) {
            auto* meter = dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(static_cast<int>(i)));
            shown.push_back(meter != nullptr ? Shown{meter->GetValue(), meter->IsInverted()}
                                             : Shown{-1, false});
        }
        return shown;
    }
    // The swell pedal (controller 1 on channel 1, "Encl. 1") moved to
    // `value`; true once the swell and its meter have followed.
    bool MoveSwellPedal(uint8_t value, int position, int meterValue)
    {
        keys->Send({0xB0, 1, value});
        auto* meter = dynamic_cast<OrgMeter*>(frame->GetEnclosureMeter(0));
        return meter != nullptr && PumpEventsUntil([&] {
                   return theOrgan->Enclosures[0]->GetPosition() == position &&
                          meter->GetValue() == meterValue;
               });
    }

    std::string secondPath;
};

TEST_F(EnclosureMetersGuiJackThreads, EveryLoadShowsEachEnclosureAtOnceAndThePedalStillMovesIt)
{
    const std::string demo = demoPath.ToStdString(wxConvUTF8);
    ASSERT_NO_FATAL_FAILURE(OpenAsTheProgramDoes(demo));
    ASSERT_EQ(theOrgan->Enclosures.size(), 1u);
    EXPECT_EQ(theOrgan->Enclosures[0]->GetPosition(), 127) << "the demo's Swell opens open";
    EXPECT_EQ(MetersShow(), (std::vector<Shown>{{32, false}})) << "after the first load";

    // The pedal closes the box; "Relo&ad" opens it again.
    ASSERT_TRUE(MoveSwellPedal(0, 0, 0));
    ASSERT_TRUE(RunFrameCommand(frame, OrgCmd::Reload));
    ASSERT_NE(theOrgan, nullptr);
    EXPECT_EQ(theOrgan->Enclosures[0]->GetPosition(), 127);
    EXPECT_EQ(MetersShow(), (std::vector<Shown>{{32, false}})) << "after Reload";

    // A later start of the program, the pedal closed before it.
    ASSERT_TRUE(MoveSwellPedal(0, 0, 0));
    frame->Destroy();
    ASSERT_TRUE(PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000));
    ShowFrame();
    ASSERT_NO_FATAL_FAILURE(OpenAsTheProgramDoes(demo));
    EXPECT_EQ(MetersShow(), (std::vector<Shown>{{32, false}})) << "after a new start";

    // The second organ over the closed demo: its Swell open, its Choir open
    // too but on a pedal that reads the other way.
    ASSERT_TRUE(MoveSwellPedal(0, 0, 0));
    ASSERT_NO_FATAL_FAILURE(OpenAsTheProgramDoes(secondPath));
    ASSERT_EQ(theOrgan->Enclosures.size(), 2u);
    for (const auto& enclosure : theOrgan->Enclosures)
        EXPECT_EQ(enclosure->GetPosition(), 127);
    EXPECT_EQ(MetersShow(), (std::vector<Shown>{{32, false}, {0, true}}))
        << "after the second organ";

    // The pedal moves the meter as before.
    EXPECT_TRUE(MoveSwellPedal(64, 64, 17));
    EXPECT_TRUE(MoveSwellPedal(127, 127, 32));
}

} // namespace enclosure_meters
