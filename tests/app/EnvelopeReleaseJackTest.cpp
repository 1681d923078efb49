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

#include <algorithm>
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
        ASSERT_TRUE(PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, JackWaitMs));
        EXPECT_EQ(ReleaseVoicesOfKeyUp(Great, GreatNote), c.releaseVoices);
        // The release (if any) and the fade end before the next case.
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
        recorder.Reset();
    }
}

// What a released note leaves in the recording, the reverb off: where the
// key's going is first heard (the held sound repeats its loop exactly until
// then), how long the sound goes on from there, and its level over stretches
// of that tail relative to the held sound. Frames are counted from where the
// key's going is heard, channels are 0 (left) and 1 (right).
struct HeardTail {
    int releaseVoices = -1;
    size_t period = 0; // frames of the held sound's loop
    size_t onset = 0;  // frame of the take where the held sound changes
    size_t length = 0; // frames from there to its last sounding frame
    double heldDb = SilenceDb;
    StereoTake take;

    // What was heard at frame `t`.
    double At(int channel, size_t t) const { return Channel(channel)[onset + t]; }
    // The held sound as it would have gone on at frame `t`: its loop again.
    double Held(int channel, size_t t) const
    {
        return Channel(channel)[onset - period + t % period];
    }
    // What the tail holds at frame `t` besides the held sound fading in a
    // straight line to silence over `fade` frames: what a release voice adds
    // to the fade.
    double Added(int channel, size_t t, size_t fade) const
    {
        return At(channel, t) - Held(channel, t) * (1.0 - std::min(1.0, double(t) / double(fade)));
    }
    // The level of `sample(channel, t)` over frames [from, to) of both
    // channels, relative to the held sound.
    template <typename Sample> double LevelDb(const Sample& sample, size_t from, size_t to) const
    {
        std::vector<double> both;
        for (int channel = 0; channel < 2; ++channel)
            for (size_t t = from; t < std::min(to, Channel(channel).size() - onset); ++t)
                both.push_back(sample(channel, t));
        const double db = RmsDb(both);
        return db == SilenceDb ? SilenceDb : db - heldDb;
    }
    double LevelDb(size_t from, size_t to) const
    {
        return LevelDb([&](int channel, size_t t) { return At(channel, t); }, from, to);
    }

private:
    const std::vector<double>& Channel(int channel) const
    {
        return channel == 0 ? take.left : take.right;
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
        if (!PumpEventsUntil([&] { return recorder.Loudest() > 0.01f; }, JackWaitMs)) {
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
        tail.period = period;
        size_t keyUp = 0;
        // A loop of the held sound before the key goes, the whole tail after.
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
        EXPECT_TRUE(PumpEventsUntil([&] { return rig.engine->voicesInUse.load() == 0; }, JackWaitMs));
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

    const double fadeDb = onlyReverb.LevelDb(0, fade);
    RecordProperty("only_reverb_tail_db", std::to_string(fadeDb));
    RecordProperty("from_wav_tail_db", std::to_string(fromWav.LevelDb(0, fade)));
    EXPECT_NEAR(fadeDb, 10.0 * std::log10(1.0 / 3.0), 1.0) << "a straight fade";
    const auto fadeLeaves = [&](int c, size_t t) { return onlyReverb.Added(c, t, fade); };
    EXPECT_LT(onlyReverb.LevelDb(fadeLeaves, 0, fade), -40.0) << "which is all the tail holds";

    // While the held sound fades, the release fades in over the same time in
    // step with it, with its own fall from the held level: 1/2 + cos/2 over
    // the part from the place it was entered. That place is the first whose
    // level and direction match the held sound's: not always in phase with
    // it (the tone has harmonics, so a level and direction come more than
    // once in a period) and not always in the part's first period. How the
    // two add up, and whether the part outlasts the fade, so depend on the
    // place of the loop the key meets. So the release is taken apart from the
    // fade (what the tail holds besides it), the places in the loop's
    // waveform and in the part that it plays from are found, and it is
    // checked against the part played from there: its own sound, at its own
    // level over every quarter of the fade, on to the part's end.
    const size_t release =
        static_cast<size_t>(std::lround(testdata::ToneSpec().releaseSeconds * 44100));
    EXPECT_LT(fade + 200, release);
    // The part's own fall, from its first frame to past its end.
    std::vector<double> partGain(release + fade, 0.0);
    for (size_t x = 0; x + 1 < release; ++x)
        partGain[x] = 0.5 + 0.5 * std::cos(M_PI * double(x) / double(release - 1));
    // What the release adds to the fade, and the held sound's loop, frame by
    // frame.
    const size_t period = fromWav.period;
    std::vector<double> added[2], loop[2];
    for (int c = 0; c < 2; ++c) {
        for (size_t t = 0; t < fade; ++t)
            added[c].push_back(fromWav.Added(c, t, fade));
        for (size_t t = 0; t < period; ++t)
            loop[c].push_back(fromWav.Held(c, t));
    }
    // The part repeats the loop's waveform: the place of the loop it plays
    // from is where the two are most alike.
    size_t shift = 0;
    double alike = -HUGE_VAL;
    for (size_t s = 0; s < period; ++s) {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (size_t t = 0; t < fade; ++t)
                sum += added[c][t] * loop[c][(t + s) % period];
        if (sum > alike) {
            alike = sum;
            shift = s;
        }
    }
    // The release as the part plays it from `entry` frames into it, fading
    // in with the fade; the place it was entered at is the one that matches
    // what was heard best.
    const auto part = [&](size_t entry, int c, size_t t) {
        return double(t) / double(fade) * partGain[t + entry] * loop[c][(t + shift) % period];
    };
    size_t entry = 0;
    double miss = HUGE_VAL;
    for (size_t e = 0; e < release; ++e) {
        double sum = 0.0;
        for (int c = 0; c < 2; ++c)
            for (size_t t = 0; t < fade; ++t)
                sum += std::pow(added[c][t] - part(e, c, t), 2.0);
        if (sum < miss) {
            miss = sum;
            entry = e;
        }
    }
    RecordProperty("release_entry_frames", std::to_string(entry));
    EXPECT_GT(20.0 * std::log10(partGain[entry]), -1.0)
        << "the release entered where the part is at the held sound's level (" << entry
        << " frames into it)";
    const auto heard = [&](int c, size_t t) { return added[c][t]; };
    const auto modelled = [&](int c, size_t t) { return part(entry, c, t); };
    const auto unexplained = [&](int c, size_t t) { return added[c][t] - part(entry, c, t); };
    EXPECT_LT(fromWav.LevelDb(unexplained, 0, fade), fromWav.LevelDb(heard, 0, fade) - 20.0)
        << "the release is the part's own sound (entered " << entry << " frames into it)";
    for (size_t q = 0; q < 4; ++q) {
        const size_t from = q * fade / 4, to = (q + 1) * fade / 4;
        const double addedDb = fromWav.LevelDb(heard, from, to);
        RecordProperty("release_added_db_" + std::to_string(q + 1), std::to_string(addedDb));
        EXPECT_NEAR(addedDb, fromWav.LevelDb(modelled, from, to), 1.0)
            << "the release heard at the part's own level, fading in with the fade, over quarter "
            << q + 1 << " of the fade (entered " << entry << " frames into the part)";
    }
    // The part's last frames round to silence.
    const size_t partEnd = std::max(fade, release - entry);
    EXPECT_LE(fromWav.length, partEnd + 8) << "the tail ends with the release part";
    EXPECT_GE(fromWav.length + 48, partEnd)
        << "the release sounds on to its part's end, past the fade when the part lasts longer";
    EXPECT_EQ(onlyReverb.LevelDb(fade + 8, fade + 512), SilenceDb) << "nothing after the fade";
}

} // namespace
