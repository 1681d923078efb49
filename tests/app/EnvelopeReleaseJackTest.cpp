// The envelope dialog reaches the engine: the demo organ in the real frame
// plays on a JACK server of the test's own, and a release time set on a stop
// in the dialog decides whether letting its key go starts a release voice.
// A release of 10 to 30 ms asks for none; 0 ms plays the pipe's release,
// which the recorder of the test hears in the note's tail.
#include "support/DemoJackFrame.h"

#include "PipeTone.h"
#include "intonation/ADSRDlg.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/spinctrl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Great = 1, GreatNote = 60;
constexpr size_t Ms = 44; // frames per millisecond, near enough

class EnvelopeReleaseGuiJackThreads : public DemoJackFrameTest {
protected:
    // Sets the release time of the Great's first stop in the envelope
    // dialog, opened as the pipe manager opens it: on one stop. False when
    // the dialog did not open.
    bool SetRelease(double releaseMs)
    {
        bool opened = false;
        {
            ADSRDlg dialog(frame, Great, 0, -1);
            QueueModalSteps({[&] {
                                 opened = OpenModalDialog() == &dialog;
                                 SendSpinDouble(&dialog, ADSRDlg::IdRelease, releaseMs);
                             },
                             [&] { SendButton(&dialog, wxID_OK); }});
            EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        }
        return opened;
    }
};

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
        ASSERT_TRUE(SetRelease(c.releaseMs));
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

// What a released note leaves in the recording, the reverb off: where the
// key's going is first heard (the held sound repeats its loop exactly until
// then), how long the sound goes on from there, and its level over stretches
// of that tail relative to the held sound.
struct HeardTail {
    int releaseVoices = -1;
    size_t onset = 0;  // frame of the take where the held sound changes
    size_t length = 0; // frames from there to its last sounding frame
    double heldDb = SilenceDb;
    StereoTake take;

    double LevelDb(size_t from, size_t to) const
    {
        std::vector<double> both;
        for (const auto* channel : {&take.left, &take.right})
            for (size_t i = onset + from; i < std::min(channel->size(), onset + to); ++i)
                both.push_back((*channel)[i]);
        const double db = RmsDb(both);
        return db == SilenceDb ? SilenceDb : db - heldDb;
    }
};

// The shortest lag by which `x` repeats itself exactly; 0 when none does.
size_t ExactPeriod(const std::vector<double>& x, size_t shortest, size_t longest)
{
    for (size_t p = shortest; p <= longest && p < x.size(); ++p) {
        bool repeats = true;
        for (size_t i = p; i < x.size() && repeats; ++i)
            repeats = x[i] == x[i - p];
        if (repeats)
            return p;
    }
    return 0;
}

class ReleaseHeardGuiJackThreads : public EnvelopeReleaseGuiJackThreads {
protected:
    // Holds the Great's c' until it sounds steadily, lets it go and records
    // what follows.
    HeardTail Release()
    {
        HeardTail tail;
        Key(Great, GreatNote, true);
        if (!PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, 10000)) {
            ADD_FAILURE() << "the held pipe is not heard";
            return tail;
        }
        Record(100 * Ms); // past the attack
        const StereoTake held = Record(200 * Ms);
        std::vector<double> both = held.left;
        both.insert(both.end(), held.right.begin(), held.right.end());
        tail.heldDb = RmsDb(both);
        // The loop of a demo pipe lasts 40 to 60 ms.
        const size_t period = ExactPeriod(held.left, 20 * Ms, 70 * Ms);
        EXPECT_GT(period, 0u) << "the held sound repeats its loop";
        size_t keyUp = 0;
        tail.take = RecordAcross(
            300 * Ms, [&] { tail.releaseVoices = ReleaseVoicesOfKeyUp(Great, GreatNote); }, keyUp,
            100 * Ms);
        const std::vector<double>& x = tail.take.left;
        const std::vector<double>& y = tail.take.right;
        if (x.empty() || period == 0)
            return tail;
        tail.onset = period;
        while (tail.onset < x.size() && x[tail.onset] == x[tail.onset - period] &&
               y[tail.onset] == y[tail.onset - period])
            ++tail.onset;
        size_t end = x.size();
        while (end > tail.onset && x[end - 1] == 0.0 && y[end - 1] == 0.0)
            --end;
        EXPECT_GE(tail.onset, keyUp) << "nothing changes before the key goes";
        EXPECT_LT(end, x.size()) << "the tail ends within the take: key up at " << keyUp
                                 << ", change heard at " << tail.onset << ", loop " << period;
        tail.length = end - tail.onset;
        EXPECT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, 10000));
        return tail;
    }
};

// The demo's pipes end their WAVs with a release of their own after the
// loop: a raised-cosine fall from the held level to silence. With "From
// WAV" and no envelope release, a released note's tail is that release,
// taking over from the held sound while the held sound fades; with a 20 ms
// envelope release or with "Only reverb" no release plays and the tail is the
// held sound's fade alone.
TEST_F(ReleaseHeardGuiJackThreads, AReleasedNoteEndsWithItsPipesOwnRelease)
{
    theOrgan->Manuals[Great].stops[0]->SetState(true);
    rig.engine->internalReverb = false; // as the reverb settings switch it off
    // "Only reverb", as the reverb settings set it.
    const auto hideRelease = [](bool hide) {
        MidiLock lock;
        theOrgan->HideRelease = hide;
    };
    // The envelope's release time in tens of milliseconds, as the envelope
    // dialog stores it (the test above goes through the dialog).
    OrgStop& stop = *theOrgan->Manuals[Great].stops[0];
    const auto envelopeRelease = [&](uint32_t tensOfMs) {
        MidiLock lock;
        stop.ADSR.assign(stop.Pipe.size(), tensOfMs);
    };
    hideRelease(true);
    const HeardTail onlyReverb = Release();
    hideRelease(false);
    envelopeRelease(2);
    const HeardTail envelope = Release();
    envelopeRelease(0);
    const HeardTail fromWav = Release();
    ASSERT_FALSE(fromWav.take.Empty());
    RecordProperty("only_reverb_tail_frames", std::to_string(onlyReverb.length));
    RecordProperty("envelope_20ms_tail_frames", std::to_string(envelope.length));
    RecordProperty("from_wav_tail_frames", std::to_string(fromWav.length));

    EXPECT_EQ(onlyReverb.releaseVoices, 0);
    EXPECT_EQ(envelope.releaseVoices, 0);
    EXPECT_EQ(fromWav.releaseVoices, 1);
    // Without a release the tail is the held voice's fade, the same for both.
    const size_t fade = onlyReverb.length;
    EXPECT_NEAR(double(envelope.length), double(fade), 4.0);
    EXPECT_NEAR(envelope.LevelDb(0, fade), onlyReverb.LevelDb(0, fade), 0.5);

    // The release part lasts as the generator made it: the release voice,
    // entered at the point that matches the held sound, plays on past the
    // held sound's fade to the part's end.
    const size_t release =
        static_cast<size_t>(std::lround(testdata::ToneSpec().releaseSeconds * 44100));
    EXPECT_LT(fade + 200, release);
    EXPECT_GT(fromWav.length, fade + 8) << "the release outlasts the fade";
    EXPECT_LE(fromWav.length, release + 8) << "and ends with the release part";
    // While the held sound fades, the release fades in over the same time in
    // step with it, with its own fall from the held level: 1/2 + cos/2 over
    // the part from where it was entered (its own length less the tail's).
    // So the tail is louder than the fade alone by what the part's decay
    // says.
    const size_t entry = release - std::min(release, fromWav.length);
    double energy = 0.0;
    for (size_t t = 0; t < fade; ++t) {
        const double in = double(t) / double(fade);
        const double own = 0.5 + 0.5 * std::cos(M_PI * double(t + entry) / double(release - 1));
        energy += std::pow(1.0 - in + in * own, 2.0);
    }
    const double ownDb = 10.0 * std::log10(energy / double(fade));
    const double fadeDb = onlyReverb.LevelDb(0, fade), wavDb = fromWav.LevelDb(0, fade);
    RecordProperty("only_reverb_tail_db", std::to_string(fadeDb));
    RecordProperty("from_wav_tail_db", std::to_string(wavDb));
    RecordProperty("release_part_tail_db", std::to_string(ownDb));
    EXPECT_NEAR(fadeDb, 10.0 * std::log10(1.0 / 3.0), 1.0) << "a straight fade";
    EXPECT_GT(wavDb, fadeDb + 1.0) << "the release is heard";
    EXPECT_NEAR(wavDb, ownDb, 1.0) << "at the release part's own level";
    EXPECT_EQ(onlyReverb.LevelDb(fade + 8, fade + 512), SilenceDb) << "nothing after the fade";
}

} // namespace
