// A number typed into the intonation grid is heard as typed: the demo organ
// played by the real engine, its output pulled through the engine's own audio
// callback from a stand-in output device, while keys typed through the display
// edit the held pipe's volume cell.
#include "sound/DemoSoundSupport.h"

#include "intonation/IntonationDlg.h"

#include "GridTyping.h"
#include "model/OrgStop.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace demo_sound;

constexpr int TypedManual = 1; // the TypedManual
constexpr int TypedNote = 57; // its key A

class IntonationTypedHeardInputGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        ASSERT_EQ(demo.error, "");
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"out", true}};
        sound = std::make_unique<OrgSound>();
        ASSERT_TRUE(sound->OpenAllSounds());
        ASSERT_GE(sound->mainPort.load(), 0);
        sound->organSounding = true;
        sound->internalReverb = false;
    }
    void TearDown() override
    {
        if (sound)
            sound->CloseAllSounds();
        sound.reset();
    }

    OrgStop& Principal(int& index)
    {
        auto& stops = demo.organ->Manuals[TypedManual].stops;
        for (size_t s = 0; s < stops.size(); ++s)
            if (stops[s]->name == "Principal 8'") {
                index = static_cast<int>(s);
                return *stops[s];
            }
        ADD_FAILURE() << "no Principal 8'";
        index = 0;
        return *stops[0];
    }
    // The level of the held note over half a second of the engine's output,
    // after a tenth of a second for the change to settle.
    double Level(int note)
    {
        const unsigned block = 256;
        std::vector<float> frames;
        std::vector<float> piece(2 * block);
        for (unsigned done = 0; done < 26460; done += block) {
            AudioCallback(piece.data(), nullptr, block, 0.0, 0,
                          &sound->ports[sound->mainPort.load()]);
            if (done >= 4410)
                frames.insert(frames.end(), piece.begin(), piece.end());
        }
        const std::vector<double> left = Channel(frames, 0), right = Channel(frames, 1);
        std::vector<double> mono(left.size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = left[i] + right[i];
        return ToneLevel(mono, NoteHz(note), 0, mono.size());
    }

    FakeAudio audio;
    LoadedDemo demo{CopyDemoOrgan};
    std::unique_ptr<OrgSound> sound;
};

TEST_F(IntonationTypedHeardInputGui, ATypedVolumeOfFiftySoundsAtHalfOfAHundred)
{
    int stopIndex = 0;
    OrgStop& principal = Principal(stopIndex);
    principal.SetState(true);
    demo.Key(TypedManual, TypedNote, true);

    IntonationDlg dlg(nullptr);
    wxUIActionSimulator sim;
    ASSERT_TRUE(grid_typing::ShowGrid(dlg, sim));
    SendChoice(&dlg, IntonationDlg::IdPipeManualChoice, TypedManual - demo.organ->FirstManual);
    SendChoice(&dlg, IntonationDlg::IdPipeStopChoice, stopIndex);
    wxGrid* grid = dlg.PipeGrid();
    int row = -1;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        if (grid->GetRowLabelValue(r).StartsWith(wxString::Format("%03d.", TypedNote)))
            row = r;
    ASSERT_GE(row, 0);
    // The row scrolled into sight before its editor opens.
    grid->MakeCellVisible(row, 1);
    const auto type = [&](const char* text) {
        ASSERT_TRUE(grid_typing::TypeIntoCell(grid, row, 1, text, sim));
        ASSERT_EQ(grid->GetCellValue(row, 1), text);
    };

    type("50");
    EXPECT_EQ(principal.PipeVolume[static_cast<size_t>(row)], 50);
    const double half = Level(TypedNote);
    type("100");
    EXPECT_EQ(principal.PipeVolume[static_cast<size_t>(row)], 100);
    const double full = Level(TypedNote);
    ASSERT_GT(full, 0.0);
    const double db = 20.0 * std::log10(half / full);
    RecordProperty("typed_volume_50_db", std::to_string(db));
    EXPECT_NEAR(db, -6.02, 0.5) << "typed 50 sounds at half of typed 100";
    dlg.Hide();
}

} // namespace
