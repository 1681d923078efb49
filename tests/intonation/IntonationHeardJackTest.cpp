// What the organist hears of a tuning system and of the intonation notebook:
// the demo organ played by the real engine on a JACK server of the test's own
// (dummy driver), heard through jack_rec. A tuned note sounds at its pitch
// class's cents from the next stroke on; the notebook's main volume, manual
// volume and windchest pan change held notes at once, a tremulant's new period
// is heard from the next blocks, and the dialog's going without OK puts the
// sound back.
#include "sound/DemoSoundSupport.h"

#include "files/OrgTune.h"
#include "intonation/IntonationDlg.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/JackMidiTools.h"
#include "support/ModalSteps.h"
#include "support/Poll.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace demo_sound;

constexpr int Great = 1;
// Great keys A (pitch class 9) and c' (pitch class 0) on the Principal 8'.
constexpr int NoteA = 57, NoteC = 60;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The frequency of the strongest component within 80 cents of `nominal`, in
// windows of 200 ms: the median of the windows' peaks, so that a piece the
// recorder lost on a busy machine does not count.
double MeasuredHz(const std::vector<double>& x, double nominal)
{
    const size_t window = 8820;
    std::vector<double> peaks;
    for (size_t at = 0; at + window <= x.size(); at += window) {
        const auto level = [&](double cents) {
            return ToneLevel(x, nominal * std::pow(2.0, cents / 1200.0), at, window);
        };
        // Every 4 cents, then every 0.1 cent around the best.
        double best = 0, bestLevel = -1;
        const auto consider = [&](double cents) {
            const double l = level(cents);
            if (l > bestLevel) {
                bestLevel = l;
                best = cents;
            }
        };
        for (double c = -80; c <= 80; c += 4)
            consider(c);
        const double coarse = best;
        for (double c = coarse - 4; c <= coarse + 4; c += 0.1)
            consider(c);
        peaks.push_back(nominal * std::pow(2.0, best / 1200.0));
    }
    return Median(peaks);
}

double Cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

class IntonationHeardGuiJackThreads : public DemoSoundJackTest {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        DemoSoundJackTest::SetUp();
    }

    OrgStop& Principal()
    {
        for (auto& stop : demo.organ->Manuals[Great].stops)
            if (stop->name == "Principal 8'")
                return *stop;
        ADD_FAILURE() << "no Principal 8'";
        return *demo.organ->Manuals[Great].stops[0];
    }
    // The pitch of Great key `note` struck alone.
    double Struck(int note)
    {
        Silence();
        Principal().SetState(true);
        demo.Key(Great, note, true);
        return MeasuredHz(Listen().first, NoteHz(note));
    }
    // The level of the held key's pitch, both channels together.
    double Level(int note)
    {
        const auto [left, right] = Listen();
        std::vector<double> mono(left.size());
        for (size_t i = 0; i < mono.size() && i < right.size(); ++i)
            mono[i] = left[i] + right[i];
        std::vector<double> levels;
        for (size_t at = 0; at + 882 <= mono.size(); at += 441)
            levels.push_back(ToneLevel(mono, NoteHz(note), at, 882));
        return Median(levels);
    }
    static double Db(double ratio) { return 20.0 * std::log10(ratio); }

    void Tuning();
    void Notebook();
    void Tremulant();
    void Grid();
};

void IntonationHeardGuiJackThreads::Tuning()
{
    const double equalA = Struck(NoteA), equalC = Struck(NoteC);
    RecordProperty("equal_a_hz", std::to_string(equalA));

    // Held across the change: the sounding note keeps its pitch.
    OrgTune tune;
    tune.name = "Test";
    tune.cents[NoteA % 12] = 30;
    tune.cents[NoteC % 12] = -20;
    demo.Key(Great, NoteA, true);
    demo.organ->ApplyTuning(tune);
    const double held = MeasuredHz(Listen().first, NoteHz(NoteA));
    EXPECT_NEAR(Cents(held, equalA), 0.0, 2.0) << "a held note keeps its pitch";

    // Struck again, each note at its pitch class's cents.
    const double tunedA = Struck(NoteA), tunedC = Struck(NoteC);
    RecordProperty("tuned_a_cents", std::to_string(Cents(tunedA, equalA)));
    RecordProperty("tuned_c_cents", std::to_string(Cents(tunedC, equalC)));
    EXPECT_NEAR(Cents(tunedA, equalA), 30.0, 2.0);
    EXPECT_NEAR(Cents(tunedC, equalC), -20.0, 2.0);

    demo.organ->ApplyTuning(OrgTune());
    Silence();
}

void IntonationHeardGuiJackThreads::Notebook()
{
    OrgFile& organ = *demo.organ;
    organ.VolumeAdjust = 100;
    Silence();
    Principal().SetState(true);
    demo.Key(Great, NoteA, true);
    const double before = Level(NoteA);
    ASSERT_GT(before, 0.0);
    const auto centred = Listen();
    const double balanceBefore = Rms(centred.first) / Rms(centred.second);
    {
        IntonationDlg dlg(nullptr);
        SendSpin(&dlg, IntonationDlg::IdVolumeAdjust, 150);
        const double louder = Level(NoteA);
        RecordProperty("main_volume_150_db", std::to_string(Db(louder / before)));
        EXPECT_NEAR(Db(louder / before), 3.52, 0.5) << "Main vol 100 -> 150";
        SendSpin(&dlg, IntonationDlg::IdVolumeAdjust, 100);

        // The Great's volume, on the held note at once.
        SendChoice(&dlg, IntonationDlg::IdManualChoice, Great - organ.FirstManual);
        SendSpin(&dlg, IntonationDlg::IdManualVolume, 50);
        const double half = Level(NoteA);
        RecordProperty("manual_volume_50_db", std::to_string(Db(half / before)));
        EXPECT_NEAR(Db(half / before), -6.02, 0.5) << "manual volume 100 -> 50";

        // The Great's windchest to the left, then to the right.
        const int group = Principal().WindchestGroup;
        SendChoice(&dlg, IntonationDlg::IdWindchestChoice, group - 1);
        double balance[2];
        for (int side = 0; side < 2; ++side) {
            SendSpin(&dlg, IntonationDlg::IdWindchestPan, side == 0 ? 0 : 100);
            const auto [left, right] = Listen();
            balance[side] = Rms(left) / Rms(right);
        }
        EXPECT_GT(balance[0], 2.0) << "panned left";
        EXPECT_LT(balance[1], 0.5) << "panned right";
        SendSpin(&dlg, IntonationDlg::IdVolumeAdjust, 150);
    }
    // Gone without OK: the volumes and the pan come back in the held note.
    EXPECT_EQ(organ.VolumeAdjust, 100);
    const auto [left, right] = Listen();
    EXPECT_NEAR(Rms(left) / Rms(right), balanceBefore, 0.1 * balanceBefore) << "the pan is back";
    const double after = Level(NoteA);
    EXPECT_NEAR(Db(after / before), 0.0, 0.5) << "the manual's gain is back in the held note";
    Silence();
}

// The period of the level's swing of the component at `hz`, in ms: the
// first peak of the autocorrelation of its level in steps of 10 ms, between
// 100 and 900 ms, that reaches half the highest there; 0 when there is none.
int ModulationPeriodMs(const std::vector<double>& x, double hz)
{
    std::vector<double> levels;
    for (size_t at = 0; at + 882 <= x.size(); at += 441)
        levels.push_back(ToneLevel(x, hz, at, 882));
    double mean = 0;
    for (double v : levels)
        mean += v / double(levels.size());
    const int first = 10, last = 90;
    std::vector<double> repeat(last + 2, 0.0);
    for (int lag = first - 1; lag <= last + 1 && size_t(lag) < levels.size(); ++lag) {
        for (size_t i = 0; i + size_t(lag) < levels.size(); ++i)
            repeat[size_t(lag)] += (levels[i] - mean) * (levels[i + size_t(lag)] - mean);
        repeat[size_t(lag)] /= double(levels.size() - size_t(lag));
    }
    const double highest = *std::max_element(repeat.begin() + first, repeat.begin() + last + 1);
    for (int lag = first; lag <= last; ++lag)
        if (repeat[size_t(lag)] >= 0.5 * highest &&
            repeat[size_t(lag)] >= repeat[size_t(lag) - 1] &&
            repeat[size_t(lag)] >= repeat[size_t(lag) + 1])
            return lag * 10;
    return 0;
}

void IntonationHeardGuiJackThreads::Tremulant()
{
    constexpr int Swell = 2, SwellNote = 60;
    OrgFile& organ = *demo.organ;
    ASSERT_EQ(organ.Tremulants.size(), 1u);
    OrgTremulant& tremulant = *organ.Tremulants[0];
    const int keptPeriod = tremulant.Period.Load();
    Silence();
    for (auto& stop : organ.Manuals[Swell].stops)
        if (stop->name == "Flute 4'")
            stop->SetState(true);
    tremulant.SetState(true);
    demo.Key(Swell, SwellNote, true);
    {
        IntonationDlg dlg(nullptr);
        auto* choice = dynamic_cast<wxChoice*>(dlg.FindWindow(IntonationDlg::IdTremulantChoice));
        ASSERT_NE(choice, nullptr);
        ASSERT_GE(choice->GetCount(), 1u);
        int periods[2] = {0, 0};
        for (int turn = 0; turn < 2; ++turn) {
            SendSpin(&dlg, IntonationDlg::IdPeriod, turn == 0 ? 200 : 400);
            const std::vector<float> frames = JackRecord(ports, 2, dir.Path());
            const std::vector<float> steady(
                frames.begin() + std::min<size_t>(frames.size(), 2 * 11025), frames.end());
            periods[turn] = ModulationPeriodMs(Channel(steady, 0), 2 * NoteHz(SwellNote));
        }
        RecordProperty("tremulant_period_200_ms", std::to_string(periods[0]));
        RecordProperty("tremulant_period_400_ms", std::to_string(periods[1]));
        EXPECT_NEAR(periods[0], 200, 20);
        EXPECT_NEAR(periods[1], 400, 30) << "the new period from the next blocks";
    }
    EXPECT_EQ(tremulant.Period.Load(), keptPeriod) << "put back when the dialog went";
    tremulant.SetState(false);
    Silence();
}

// The "Intonation" page's grid on the held Principal key A: a spin step of
// an open cell editor is heard at once and its abandoning puts it back; an
// accepted pitch or volume cell and the stop volume are heard on the held
// pipe, and a stop pitch stays under a volume edit.
void IntonationHeardGuiJackThreads::Grid()
{
    OrgFile& organ = *demo.organ;
    OrgStop& principal = Principal();
    int stopIndex = 0;
    while (organ.Manuals[Great].stops[size_t(stopIndex)].get() != &principal)
        ++stopIndex;
    const int keptStopPitch = principal.StopPitch;
    principal.StopPitch = 40;
    const double base = Struck(NoteA);
    const double before = Level(NoteA);
    const auto centred = Listen();
    const double balanceBefore = Rms(centred.first) / Rms(centred.second);
    int row = -1;
    {
        IntonationDlg dlg(nullptr);
        dlg.Show();
        SendChoice(&dlg, IntonationDlg::IdPipeManualChoice, Great - organ.FirstManual);
        SendChoice(&dlg, IntonationDlg::IdPipeStopChoice, stopIndex);
        wxGrid* grid = dlg.PipeGrid();
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            if (grid->GetRowLabelValue(r).StartsWith(wxString::Format("%03d.", NoteA)))
                row = r;
        ASSERT_GE(row, 0);

        // The pan cell's editor stepped to the right: heard before accepting.
        grid->SetGridCursor(row, 0);
        grid->EnableCellEditControl();
        auto* editor = dynamic_cast<MyCellEditor*>(grid->GetCellEditor(row, 0));
        ASSERT_NE(editor, nullptr);
        wxSpinCtrl* spin = editor->Spin();
        editor->DecRef();
        ASSERT_NE(spin, nullptr);
        spin->SetValue(100);
        wxSpinEvent step(wxEVT_SPINCTRL, spin->GetId());
        step.SetPosition(100);
        step.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(step);
        const auto right = Listen();
        EXPECT_LT(Rms(right.first) / Rms(right.second), 0.5 * balanceBefore) << "the step is heard";
        wxKeyEvent escape(wxEVT_KEY_DOWN);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(escape);
        ASSERT_TRUE(PumpEventsUntil([&] { return principal.PipePanpot[size_t(row)] == 64; }));
        const auto back = Listen();
        EXPECT_NEAR(Rms(back.first) / Rms(back.second), balanceBefore, 0.1 * balanceBefore)
            << "abandoned: sounds as the cell shows";

        const auto accept = [&](int column, const char* text) {
            grid->SetCellValue(row, column, text);
            wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, column);
            grid->GetEventHandler()->ProcessEvent(changed);
        };
        accept(1, "50");
        const double half = Level(NoteA);
        const double halfPitch = MeasuredHz(Listen().first, NoteHz(NoteA));
        RecordProperty("grid_volume_50_db", std::to_string(Db(half / before)));
        EXPECT_NEAR(Db(half / before), -6.02, 0.5) << "pipe volume 100 -> 50";
        EXPECT_NEAR(Cents(halfPitch, base), 0.0, 2.0) << "the stop's pitch stays";
        accept(1, "100");

        SendSpin(&dlg, IntonationDlg::IdPipeStopVolume, 50);
        EXPECT_NEAR(Db(Level(NoteA) / before), -6.02, 0.5) << "stop volume 100 -> 50";
        SendSpin(&dlg, IntonationDlg::IdPipeStopVolume, 100);

        accept(2, "100");
        const double raised = MeasuredHz(Listen().first, NoteHz(NoteA + 1));
        RecordProperty("grid_pitch_100_cents", std::to_string(Cents(raised, base)));
        EXPECT_NEAR(Cents(raised, base), 100.0, 2.0);
        dlg.Hide();
    }
    EXPECT_EQ(principal.PipePitch[size_t(row)], 0) << "put back when the dialog went";
    principal.StopPitch = keptStopPitch;
    Silence();
}

// One test, which loads the demo and opens the sound once.
TEST_F(IntonationHeardGuiJackThreads, TuningAndNotebookChangesAreHeard)
{
    Tuning();
    Notebook();
    Tremulant();
    Grid();
}

} // namespace
