// The auto-tuning run of the fine-tune meter: a small state machine that the
// meter's 50 ms tick drives, one step per count-down, reporting every step on
// the toolbar's status line.
#include "audio/AutoTuneInput.h"
#include "files/OrgStatusLine.h"
#include "console/OrgTransMeter.h"

#include "model/OrgFrameLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"

#include <wx/intl.h>

#include <cmath>

namespace {

constexpr int NormalStyle = 0;
constexpr int RedStyle = 2;

// The toolbar progress switches to RedStyle before the text is shown; this is used for failures
// and for no audible frequency.
void ShowRed(const wxString& text)
{
    ShowToolbarProgressStyle(RedStyle);
    ShowToolbarStatus(text);
}

} // namespace

void OrgTransMeter::ScheduleAutoTune()
{
    if (g_orgConfig == nullptr || !g_orgConfig->GetAutotuneUse())
        return;
    // A load during a run must not leave the pipe organ sounding.
    if (tuneState == TuneListening)
        EndSounding();
    // A run already in progress is dropped: its input closes and the codes clear, so the new run
    // starts again from TuneStart.
    audioInput.reset();
    stopCode = 0;
    noteCode = 0;
    // However small the wait, the run starts.
    tuneTicks = std::max(g_orgConfig->GetAutotuneWaitSec() * 20 + 100, 1);
    tuneState = TuneStart;
}

void OrgTransMeter::AutoTuneTick()
{
    // Each state sets tuneTicks before it returns, and the counter then runs down to the next
    // step; TuneIdle does nothing when it reaches zero.
    if (--tuneTicks > 0)
        return;
    switch (tuneState) {
    case TuneStart:
        StartRun();
        break;
    case TuneListening:
        ListenStep();
        break;
    case TuneFinish:
        FinishRun();
        break;
    default:
        break;
    }
}

void OrgTransMeter::FailStart(const wxString& text)
{
    ShowRed(text);
    // Failures still pass through TuneFinish, so the red message stays for FinishTicks before
    // FinishRun clears it.
    tuneTicks = FinishTicks;
    tuneState = TuneFinish;
}

void OrgTransMeter::StartRun()
{
    const OrgConfig& config = *g_orgConfig;
    const wxString device = config.GetAudioInDev();
    if (device.empty()) {
        FailStart(_("Autotuning: no audio input device"));
        return;
    }
    audioInput.reset();
    audioInput = MakeAutoTuneInput();
    // FindDevice gives -1 for a name it does not know.
    const int id = audioInput->FindDevice(device.utf8_string());
    if (id == -1) {
        FailStart(_("Autotuning: audio input device not found"));
        return;
    }
    if (!audioInput->Open(id)) {
        FailStart(_("Autotuning: error opening audio input"));
        return;
    }

    wxString error;
    const int note = config.GetAutotuneNote();
    // With note 0, the sound is started by sending the configured MIDI text; any other note draws
    // a stop and plays the note through feedback codes.
    if (note == 0) {
        error = SendMidiHexText(config.GetAutotuneStartStr(), false);
    } else {
        const int stop = config.GetAutotuneStop();
        // The stop setting packs the manual and the stop together: 305 means stop 5 of manual 3.
        const int m = stop / 100;
        const int s = stop % 100;
        const OrgFile* organ = theOrgan;
        const OrgStop* drawn = nullptr;
        int out = 0;
        if (organ != nullptr && m >= organ->FirstManual && m <= organ->LastManual && m >= 0 &&
            m < 7 && s >= 0 && s < static_cast<int>(organ->Manuals[m].stops.size()) && note >= 36 &&
            note <= 97) {
            drawn = organ->Manuals[m].stops[static_cast<size_t>(s)].get();
            out = ManualMidiOutWord(organ->Manuals[m].midiInput);
        }
        if (drawn == nullptr || drawn->feedback <= 0 || out == 0) {
            FailStart(_("Autotuning: invalid stop/note values."));
            return;
        }
        stopCode = drawn->feedback;
        // noteCode keeps the note and adds bits 8 to 11 of the manual's output word.
        noteCode = note + (out & 0xF00);
        // Stop first, then the note; EndSounding switches them off in the same order.
        SendFeedback(static_cast<int16_t>(stopCode), true);
        SendFeedback(static_cast<int16_t>(noteCode), true);
    }
    // Only the text start can set error. A failed send is reported and the run goes to TuneFinish,
    // and the input stays open until FinishRun.
    if (!error.empty()) {
        ShowToolbarStatus(_("Autotuning: ") + error);
        tuneTicks = FinishTicks;
        tuneState = TuneFinish;
        return;
    }
    ShowToolbarStatus(_("Autotuning: listening..."));
    audioInput->StartCollecting();
    readingCount = 0;
    std::fill(std::begin(readings), std::end(readings), 0.0f);
    // Two ticks between readings, so the first measurement comes two ticks after the start.
    tuneTicks = 2;
    tuneState = TuneListening;
}

void OrgTransMeter::ListenStep()
{
    const float f = audioInput != nullptr ? audioInput->MeasureFrequency() : 0.0f;
    readings[readingCount] = f;
    ++readingCount;
    ShowToolbarStatus(_("Autotuning: listening...") + wxString::Format(_(" %10.1f Hz"), f));
    // Each reading adds 10 to the progress, placed in the middle of its step: the first reading
    // shows 5, the second 15.
    ShowToolbarProgress(10 * readingCount - 5);
    if (readingCount < ReadingCount) {
        tuneTicks = 2;
        return;
    }

    int n = 0;
    float sum = 0.0f;
    for (float r : readings)
        if (r > 0.0f) {
            ++n;
            sum += r;
        }
    wxString result;
    // A reading of zero counts as no pitch heard; fewer than three heard readings give no result.
    if (n < 3) {
        ShowRed(_("Autotuning: NO AUDIBLE FREQUENCY!"));
    } else {
        const float a = sum / static_cast<float>(n);
        const float target = static_cast<float>(g_orgConfig->GetAutotuneFreq()) * 0.1f;
        result = _("can not set!");
        int style = RedStyle;
        if (target > 0.0f) {
            // Cents from the target, whose setting is in tenths of a hertz. A setting of 4400 is
            // 440 Hz, and an average of 445 Hz gives 1200 · log2(445/440), about 19.6, which is
            // applied as 20.
            const float c = 1200.0f * std::log2(a / target);
            // Only deviations within two semitones are applied; beyond that, the fine tune stays
            // as it was and the line turns red.
            if (c >= -200.0f && c <= 200.0f) {
                result = _("is set.");
                if (OrgFrameLink* frame = GetOrgFrameLink())
                    frame->SetFineTune(static_cast<int>(std::lround(c)));
                style = NormalStyle;
            }
        }
        ShowToolbarProgressStyle(style);
        ShowToolbarStatus(_("Autotuning: audible frequency = ") +
                          wxString::Format(_(" %10.1f Hz "), a) + result);
    }
    // Decided before EndSounding clears the codes. After a text start, only an end-text error
    // replaces the frequency line; after a feedback start, the result is shown again once the
    // sound is off.
    const bool byText = stopCode < 1 || noteCode < 1;
    const wxString endError = EndSounding();
    if (byText)
        result = endError;
    if (!result.empty())
        ShowToolbarStatus(_("Autotuning: ") + result);
    ShowToolbarProgress(100);
    tuneTicks = FinishTicks;
    tuneState = TuneFinish;
}

wxString OrgTransMeter::EndSounding()
{
    wxString error;
    // A code that is not set means the sound was started by text, so the end text is sent instead
    // of feedback codes.
    if (stopCode < 1 || noteCode < 1) {
        if (g_orgConfig != nullptr)
            error = SendMidiHexText(g_orgConfig->GetAutotuneEndStr(), false);
    } else {
        SendFeedback(static_cast<int16_t>(stopCode), false);
        SendFeedback(static_cast<int16_t>(noteCode), false);
    }
    stopCode = 0;
    noteCode = 0;
    return error;
}

void OrgTransMeter::FinishRun()
{
    // Closes the audio input and clears the status line; the meter stays idle until the next
    // ScheduleAutoTune.
    audioInput.reset();
    ShowToolbarStatus(wxString());
    tuneState = TuneIdle;
}
