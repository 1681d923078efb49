// The envelope dialog on a small organ of the test's own without pedal: what
// each spin writes into the envelope words, what the spins show, the scopes
// and every way out (OK keeps, Cancel puts back every word).
#include "intonation/ADSRDlg.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/Poll.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Packs the four 8-bit fields of an envelope word, attack highest and release lowest; e.g.
// Word(60, 3, 0x5A, 7) is 0x3C035A07. Callers keep every argument within 0..255, since a larger
// one would run into the field above it.
uint32_t Word(int attack, int decay, int middle, int release)
{
    return uint32_t(attack) << 24 | uint32_t(decay) << 16 | uint32_t(middle) << 8 |
           uint32_t(release);
}

// SetUp points theOrgan at the fixture's organ and TearDown clears it, so nothing reaches the
// member organ once the fixture is gone.
class ADSRDlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        // Manuals I (Principal 3 pipes, Flute 2) and II (Oboe 2); III has no stop.
        organ.FirstManual = 1;
        // Manual III stays in range with no stop, so a scope without pipes can be chosen.
        organ.LastManual = 3;
        organ.Manuals[1].name = "I";
        organ.Manuals[2].name = "II";
        organ.Manuals[3].name = "III";
        // In the order Words() walks them, the Principal's words sit at 0..2, the Flute's at 3..4
        // and the Oboe's at 5..6. Stop(1, 0), Stop(1, 1) and Stop(2, 0) name the same three stops.
        AddStop(1, "Principal", 3);
        AddStop(1, "Flute", 2);
        AddStop(2, "Oboe", 2);
        theOrgan = &organ;
    }
    void TearDown() override { theOrgan = nullptr; }

    // Each pipe gets a zero word and a sample name such as "Flute0.wav", which the pipe choice
    // lists later. The returned reference stays good when stops are reordered, because only the
    // owning pointers in the vector move.
    OrgStop& AddStop(int manual, const char* name, int pipes)
    {
        auto stop = std::make_unique<OrgStop>();
        stop->name = name;
        stop->manualIndex = static_cast<int16_t>(manual);
        stop->NumberOfLogicalPipes = static_cast<int16_t>(pipes);
        stop->ADSR.assign(static_cast<size_t>(pipes), 0);
        for (int k = 0; k < pipes; ++k)
            stop->Pipe.push_back(wxString::Format("%s%d.wav", name, k));
        organ.Manuals[manual].stops.push_back(std::move(stop));
        return *organ.Manuals[manual].stops.back();
    }
    OrgStop& Stop(int manual, int stop) { return *organ.Manuals[manual].stops[stop]; }
    // Every word of the organ in walk order.
    std::vector<uint32_t> Words()
    {
        std::vector<uint32_t> words;
        for (int m = 1; m <= 3; ++m)
            for (const auto& stop : organ.Manuals[m].stops)
                words.insert(words.end(), stop->ADSR.begin(), stop->ADSR.end());
        return words;
    }
    template <typename T> static T* Control(wxWindow& dlg, int id)
    {
        auto* control = dynamic_cast<T*>(dlg.FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static std::vector<wxString> Entries(wxChoice* choice)
    {
        std::vector<wxString> entries;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i));
        return entries;
    }
    // The three spins' texts.
    static std::vector<wxString> Shown(wxWindow& dlg)
    {
        // The spins' text is read rather than their value, so a spin left blank because the pipes
        // in scope differ shows as an empty string.
        std::vector<wxString> shown;
        for (int id : {ADSRDlg::IdAttack, ADSRDlg::IdDecay, ADSRDlg::IdRelease})
            shown.push_back(Control<wxSpinCtrlDouble>(dlg, id)->GetTextValue());
        return shown;
    }
    static void ExpectChoice(wxWindow& dlg, int id, bool enabled, int count)
    {
        auto* choice = Control<wxChoice>(dlg, id);
        EXPECT_EQ(choice->IsEnabled(), enabled) << id;
        EXPECT_EQ(static_cast<int>(choice->GetCount()), count) << id;
    }

    TestSettings settings;
    OrgFile organ;
};

// These cases show the spin units. Attack is twice its field, while decay and release are ten
// times theirs, and fractions are cut off: release 19 gives field 1, and attack 101 gives 50.
TEST_F(ADSRDlgGui, SpinsWriteTheFieldsOfTheWord)
{
    struct Case {
        uint32_t before;
        int spin;             // the spin that changes
        double value;         // its new value
        double attack, decay; // the other spins' values first
        uint32_t after;
    };
    // Bits 8..15 (0x5A) belong to no setting and stay as they are.
    const Case cases[] = {
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdAttack, 100, 0, 0, Word(0, 0, 0x5A, 7)},
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdAttack, 0, 0, 0, Word(0, 0, 0x5A, 7)},
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdAttack, 101, 0, 10, Word(50, 1, 0x5A, 7)},
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdAttack, 101, 0, 0, Word(0, 0, 0x5A, 7)},
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdRelease, 2500, 120, 30, Word(60, 3, 0x5A, 250)},
        {Word(60, 3, 0x5A, 7), ADSRDlg::IdDecay, 2500, 120, 30, Word(60, 250, 0x5A, 7)},
        {Word(0, 0, 0xFF, 0), ADSRDlg::IdRelease, 19, 100, 0, Word(0, 0, 0xFF, 1)},
    };
    // Cases three and four differ only in the decay. With decay 10, attack 101 keeps field 50 and
    // writes decay 1. With decay 0, that same field 50 is stored as 0, just as attack 100 is.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.before << " spin " << std::dec << c.spin << " = " << c.value);
        // The second pipe's word must survive every case, because the dialog's scope is pipe 0
        // alone.
        Stop(1, 1).ADSR = {c.before, Word(1, 2, 3, 4)};
        ADSRDlg dlg(nullptr, 1, 1, 0); // one pipe
        EXPECT_TRUE(Control<wxRadioButton>(dlg, ADSRDlg::IdOnePipe)->GetValue());
        // SetValue sends no event, so these two calls only set what the spins show. The single
        // SendSpinDouble below is the write.
        Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdAttack)->SetValue(c.attack);
        Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdDecay)->SetValue(c.decay);
        SendSpinDouble(&dlg, c.spin, c.value);
        EXPECT_EQ(Stop(1, 1).ADSR[0], c.after);
        EXPECT_EQ(Stop(1, 1).ADSR[1], Word(1, 2, 3, 4)) << "outside the scope";
        dlg.ShowValues();
        // Only the cases whose attack and decay end at 0 check that such a word shows its attack
        // as 100.
        if (c.after == Word(0, 0, 0x5A, 7))
            EXPECT_EQ(Shown(dlg)[0], "100") << "no overshoot shows as 100 %";
    }
}

TEST_F(ADSRDlgGui, ShownValuesAndDifferingFields)
{
    {
        // In the whole-organ scope every word is still 0, and attack and decay fields of 0 read
        // back as 100 % attack and 0 decay.
        ADSRDlg dlg(nullptr, -1, -1, -1);
        EXPECT_EQ(dlg.GetTitle(), "Envelope settings");
        EXPECT_EQ(Shown(dlg), (std::vector<wxString>{"100", "0", "0"})) << "word 0";
    }
    // The Principal's pipes share attack and release but not decay.
    Stop(1, 0).ADSR = {Word(60, 3, 0x11, 7), Word(60, 5, 0x22, 7), Word(60, 9, 0x33, 7)};
    ADSRDlg dlg(nullptr, 1, 0, -1);
    // Attack field 60 shows as 120 and release 7 as 70. The decays 3, 5 and 9 differ, so the decay
    // spin is blank.
    EXPECT_EQ(Shown(dlg), (std::vector<wxString>{"120", "", "70"}));
    // 200 halves to attack field 100, which goes into each pipe while that pipe's own decay and
    // middle bits stay.
    SendSpinDouble(&dlg, ADSRDlg::IdAttack, 200);
    EXPECT_EQ(Stop(1, 0).ADSR, (std::vector<uint32_t>{Word(100, 3, 0x11, 7), Word(100, 5, 0x22, 7),
                                                      Word(100, 9, 0x33, 7)}))
        << "each pipe keeps its decay";
    SendSpinDouble(&dlg, ADSRDlg::IdDecay, 40);
    EXPECT_EQ(Stop(1, 0).ADSR, (std::vector<uint32_t>{Word(100, 4, 0x11, 7), Word(100, 4, 0x22, 7),
                                                      Word(100, 4, 0x33, 7)}))
        << "the decay spin, once changed, writes every pipe";
    dlg.ShowValues();
    EXPECT_EQ(Shown(dlg), (std::vector<wxString>{"200", "40", "70"}));
}

TEST_F(ADSRDlgGui, BlankSpinsWriteNothingOfTheirOwn)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> before; // the Principal's pipes
        int spin;
        double value;
        std::vector<uint32_t> after;
    };
    // In the first case, 100 becomes field 50 in every pipe, the first pipe's decay of 0
    // notwithstanding. In the second, 150 gives release 15 in each pipe, and each attack and decay
    // stays.
    const Case cases[] = {
        // With the decay blank, 100 % is no "no overshoot": the pipes'
        // decays are not known to be 0.
        {"attack 100 % with the decay blank",
         {Word(60, 0, 1, 7), Word(60, 5, 2, 7), Word(60, 9, 3, 7)},
         ADSRDlg::IdAttack,
         100,
         {Word(50, 0, 1, 7), Word(50, 5, 2, 7), Word(50, 9, 3, 7)}},
        {"release alone with attack and decay blank",
         {Word(0, 0, 1, 7), Word(60, 5, 2, 8), Word(100, 9, 3, 9)},
         ADSRDlg::IdRelease,
         150,
         {Word(0, 0, 1, 15), Word(60, 5, 2, 15), Word(100, 9, 3, 15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stop(1, 0).ADSR = c.before;
        // The Flute's words are copied before the dialog opens, to show that the write stayed
        // within the Principal.
        const std::vector<uint32_t> flute = Stop(1, 1).ADSR;
        ADSRDlg dlg(nullptr, 1, 0, -1); // one stop
        SendSpinDouble(&dlg, c.spin, c.value);
        EXPECT_EQ(Stop(1, 0).ADSR, c.after);
        EXPECT_EQ(Stop(1, 1).ADSR, flute) << "outside the scope";
    }
}

TEST_F(ADSRDlgGui, AStopWithoutPipesIsSkipped)
{
    // Between two stops with pipes, one whose pipe count says none although
    // its list still holds a word.
    OrgStop& empty = AddStop(1, "Empty", 0);
    // The word is set after AddStop, so the list holds one word while NumberOfLogicalPipes says 0.
    empty.ADSR = {Word(1, 2, 3, 4)};
    // Swapping the owning pointers puts the empty stop second on manual I, between Principal and
    // Flute, so a walk has to step over it and carry on.
    std::swap(organ.Manuals[1].stops[1], organ.Manuals[1].stops[2]);
    ADSRDlg dlg(nullptr, -1, -1, -1);
    // Release 100 writes field 10. Every other field was 0, so each stop with pipes ends up with
    // only Word(0, 0, 0, 10).
    SendSpinDouble(&dlg, ADSRDlg::IdRelease, 100);
    for (int m = 1; m <= 2; ++m)
        for (const auto& stop : organ.Manuals[m].stops) {
            SCOPED_TRACE(stop->name);
            if (stop.get() == &empty)
                EXPECT_EQ(stop->ADSR, std::vector<uint32_t>{Word(1, 2, 3, 4)});
            else
                EXPECT_EQ(stop->ADSR, std::vector<uint32_t>(stop->ADSR.size(), Word(0, 0, 0, 10)));
        }
}

TEST_F(ADSRDlgGui, FocusPassingAnEmptySpinChangesNothing)
{
    // The decays 3, 5 and 9 differ, so the decay spin opens blank.
    Stop(1, 0).ADSR = {Word(60, 3, 0, 7), Word(60, 5, 0, 7), Word(60, 9, 0, 7)};
    const std::vector<uint32_t> found = Words();
    ADSRDlg dlg(nullptr, 1, 0, -1);
    dlg.Show();
    ASSERT_TRUE(PumpUntilShown(dlg));
    auto* decay = Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdDecay);
    ASSERT_EQ(decay->GetTextValue(), "");
    decay->SetFocus();
    PumpUntilSettled();
    // Focus leaving the blank spin must not write 0 into the decays.
    Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdRelease)->SetFocus();
    PumpUntilSettled();
    EXPECT_EQ(Words(), found) << "an empty spin the focus passed writes nothing";
    // The check polls so that events still pending have run before the blank is checked.
    EXPECT_TRUE(PumpEventsUntil([&] { return decay->GetTextValue().empty(); }))
        << "and still shows that the pipes differ";
    dlg.Hide();
}

TEST_F(ADSRDlgGui, ScopesThroughRadiosAndChoices)
{
    {
        ADSRDlg dlg(nullptr, -1, -1, -1);
        EXPECT_TRUE(Control<wxRadioButton>(dlg, ADSRDlg::IdAll)->GetValue());
        for (int id : {ADSRDlg::IdManualChoice, ADSRDlg::IdStopChoice, ADSRDlg::IdPipeChoice})
            ExpectChoice(dlg, id, false, 0);
    }
    ADSRDlg dlg(nullptr, 1, 1, -1);
    // As its use here and below shows, IdAll + 2 is the one-stop radio and IdAll + 1 the
    // one-manual radio.
    EXPECT_TRUE(Control<wxRadioButton>(dlg, ADSRDlg::IdAll + 2)->GetValue()) << "One stop:";
    auto* manuals = Control<wxChoice>(dlg, ADSRDlg::IdManualChoice);
    auto* stops = Control<wxChoice>(dlg, ADSRDlg::IdStopChoice);
    auto* pipes = Control<wxChoice>(dlg, ADSRDlg::IdPipeChoice);
    EXPECT_EQ(Entries(manuals), (std::vector<wxString>{"I", "II", "III"}));
    EXPECT_EQ(manuals->GetSelection(), 0);
    EXPECT_EQ(stops->GetSelection(), 1);
    ExpectChoice(dlg, ADSRDlg::IdPipeChoice, false, 0);

    // Switching to one pipe fills the pipe choice with the current stop's pipes: a number from
    // 001, a note name and the sample name.
    SendRadio(&dlg, ADSRDlg::IdOnePipe);
    EXPECT_EQ(Entries(pipes), (std::vector<wxString>{"001. C  Flute0.wav", "002. C# Flute1.wav"}));
    // Choosing manual II refills the stop choice with its only stop and the pipe choice with that
    // stop's pipes, and selects the first of each.
    SendChoice(&dlg, ADSRDlg::IdManualChoice, 1);
    EXPECT_EQ(Entries(stops), (std::vector<wxString>{"Oboe"}));
    EXPECT_EQ(stops->GetSelection(), 0);
    EXPECT_EQ(Entries(pipes), (std::vector<wxString>{"001. C  Oboe0.wav", "002. C# Oboe1.wav"}));
    EXPECT_EQ(pipes->GetSelection(), 0);
    SendChoice(&dlg, ADSRDlg::IdPipeChoice, 1);
    // 300 divides to release 30, which goes only into the Oboe's second pipe. Its first pipe stays
    // 0.
    SendSpinDouble(&dlg, ADSRDlg::IdRelease, 300);
    EXPECT_EQ(Stop(2, 0).ADSR, (std::vector<uint32_t>{0, 30}));

    // A scope without pipes shows the defaults, disabled, and writes nothing.
    SendChoice(&dlg, ADSRDlg::IdManualChoice, 2);
    EXPECT_EQ(stops->GetCount(), 0u);
    EXPECT_EQ(pipes->GetCount(), 0u);
    // With nothing to read, the spins show 100, 1000 and 0 and are disabled. Even a spin event
    // sent anyway leaves every word as it was.
    EXPECT_EQ(Shown(dlg), (std::vector<wxString>{"100", "1000", "0"}));
    EXPECT_FALSE(Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdRelease)->IsEnabled());
    const std::vector<uint32_t> before = Words();
    SendSpinDouble(&dlg, ADSRDlg::IdRelease, 500);
    EXPECT_EQ(Words(), before);

    SendRadio(&dlg, ADSRDlg::IdAll + 1); // one manual: II again
    SendChoice(&dlg, ADSRDlg::IdManualChoice, 1);
    // Back on manual II, both Oboe pipes have attack and decay 0, which show as 100 and 0. Their
    // releases of 0 and 30 differ, so the release spin is blank.
    EXPECT_EQ(Shown(dlg), (std::vector<wxString>{"100", "0", ""}));
}

TEST_F(ADSRDlgGui, CancelPutsBackEveryWordAndOkKeeps)
{
    Stop(1, 0).ADSR = {Word(1, 2, 3, 4), Word(5, 6, 7, 8), Word(9, 10, 11, 12)};
    const std::vector<uint32_t> found = Words();
    // The steps hold dlg by reference. It lives until its block ends, after ShowModal has
    // returned, so the steps only ever run while it exists.
    const auto edits = [](ADSRDlg& dlg) -> std::function<void()> {
        return [&dlg] {
            SendSpinDouble(&dlg, ADSRDlg::IdRelease, 100); // every pipe
            SendRadio(&dlg, ADSRDlg::IdAll + 1);
            SendChoice(&dlg, ADSRDlg::IdManualChoice, 1);
            SendSpinDouble(&dlg, ADSRDlg::IdAttack, 300); // manual II
            SendRadio(&dlg, ADSRDlg::IdOnePipe);
            SendChoice(&dlg, ADSRDlg::IdManualChoice, 0);
            SendSpinDouble(&dlg, ADSRDlg::IdDecay, 200); // I, Principal, pipe 1
        };
    };
    std::vector<uint32_t> edited;
    // Cancel runs first, so the OK run starts from the words Cancel put back and records the same
    // edits.
    for (int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        {
            ADSRDlg dlg(nullptr, -1, -1, -1);
            // The edits run inside the modal loop. The last step snapshots the words before the
            // button ends the dialog, so edited holds what the dialog wrote.
            QueueModalSteps({edits(dlg), [&] {
                                 edited = Words();
                                 SendButton(OpenModalDialog(), button);
                             }});
            EXPECT_EQ(dlg.ShowModal(), button);
        }
        // The Principal's first word started as Word(1, 2, 3, 4). Release 100 gave field 10
        // everywhere, decay 200 gave 20 in that pipe alone, and attack and middle stayed.
        EXPECT_EQ(edited[0], Word(1, 20, 3, 10));
        // The Oboe's first pipe started at 0. It got release 10, then attack 300 halved to 150 in
        // manual II's scope.
        EXPECT_EQ(edited[5], Word(150, 0, 0, 10)) << "the Oboe's first pipe";
        EXPECT_EQ(Words(), button == wxID_OK ? edited : found);
    }
}

TEST_F(ADSRDlgGui, ACancelledDialogAfterAnOkPutsBackWhatOkKept)
{
    Stop(1, 0).ADSR = {Word(1, 2, 3, 4), Word(5, 6, 7, 8), Word(9, 10, 11, 12)};
    std::vector<uint32_t> kept;
    const struct {
        int button;
        double release;
        double attack;
    } runs[] = {{wxID_OK, 100, 300}, {wxID_CANCEL, 500, 40}};
    for (const auto& run : runs) {
        ADSRDlg dlg(nullptr, -1, -1, -1);
        QueueModalSteps({[&] {
            SendSpinDouble(&dlg, ADSRDlg::IdRelease, run.release);
            SendSpinDouble(&dlg, ADSRDlg::IdAttack, run.attack);
            // The release field reads run.release / 10 (10, then 50) while the dialog is open,
            // which proves the cancelled run did write before it was undone.
            EXPECT_EQ(Stop(2, 0).ADSR[0] & 0xFF, static_cast<uint32_t>(run.release) / 10);
            SendButton(OpenModalDialog(), run.button);
        }});
        EXPECT_EQ(dlg.ShowModal(), run.button);
        if (run.button == wxID_OK)
            kept = Words();
    }
    // Cancel puts back what the earlier OK kept, not the words from before either dialog opened.
    EXPECT_EQ(Words(), kept);
    // Attack 300 gives field 150 across the organ and is written alone, since the differing decays
    // leave the decay spin blank. Release 10 comes from the OK run, and decay 2 and middle 3 are
    // kept.
    EXPECT_EQ(Stop(1, 0).ADSR[0], Word(150, 2, 3, 10));
}

TEST_F(ADSRDlgGui, PictureHasItsSizeAndTransparency)
{
    const wxImage image = ADSRDlg::EnvelopePicture().ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(218, 153));
    ASSERT_TRUE(image.HasAlpha());
    int clear = 0, drawn = 0, blue = 0;
    for (int y = 0; y < 153; ++y)
        for (int x = 0; x < 218; ++x) {
            if (image.GetAlpha(x, y) == 0)
                ++clear;
            else {
                ++drawn;
                // A strongly blue pixel that is low in red counts as the envelope's line.
                if (image.GetBlue(x, y) > 150 && image.GetRed(x, y) < 80)
                    ++blue;
            }
        }
    EXPECT_GT(clear, drawn) << "mostly transparent";
    EXPECT_GT(blue, 200) << "the envelope's line";
}

class ADSRDlgGuiThreads : public ADSRDlgGui {};

// The key path reads envelope words at key release under the MIDI lock while
// the dialog writes them: it never meets a word with only some of its fields
// changed.
TEST_F(ADSRDlgGuiThreads, ReadersUnderTheMidiLockSeeWholeWords)
{
    // The two words differ in attack, decay and release, so a word caught halfway through a write
    // matches neither.
    const uint32_t words[2] = {Word(10, 20, 0, 30), Word(100, 200, 0, 250)};
    OrgStop& stop = Stop(1, 0);
    stop.ADSR.assign(3, words[0]);
    ADSRDlg dlg(nullptr, 1, 0, -1);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    // The reader holds MidiLock for each whole pass over the words and counts any word that is
    // neither of the two.
    std::thread keys([&] {
        while (!done.load()) {
            {
                MidiLock lock;
                for (uint32_t word : stop.ADSR)
                    if (word != words[0] && word != words[1])
                        ++torn;
            }
            ++reads;
        }
    });
    // The writes wait for a first read, so they overlap the reader.
    ASSERT_TRUE(PollUntil([&] { return reads.load() > 0; }));
    // Each write changes all three fields of every word.
    for (int i = 1; i <= 40; ++i) {
        // Odd passes write words[1] and even ones words[0]. The first pass therefore changes the
        // words, which start at words[0].
        const uint32_t target = words[i % 2];
        // Decay and release are set without an event, and the attack event then writes all three
        // into every pipe at once. For words[1] the spins are decay 2000, release 2500 and attack
        // 200.
        Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdDecay)->SetValue((target >> 16 & 0xFF) * 10);
        Control<wxSpinCtrlDouble>(dlg, ADSRDlg::IdRelease)->SetValue((target & 0xFF) * 10);
        SendSpinDouble(&dlg, ADSRDlg::IdAttack, (target >> 24) * 2);
        ASSERT_EQ(stop.ADSR, std::vector<uint32_t>(3, target)) << i;
    }
    // One more read after the last write shows that the reader ran alongside the writes before it
    // is stopped.
    const int before = reads.load();
    EXPECT_TRUE(PollUntil([&] { return reads.load() > before; }));
    done = true;
    keys.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
