// "Tuning settings": what it shows of the stored auto-tuning settings and of
// the loaded organ's stops, what OK stores (and, without an organ, keeps), the
// checked command texts, the fine-tune controller that acts at once, the bit
// setup behind "Special", and the live test of an audio input on real ALSA
// capture from a file and on a capture device that fails or is closed.
#include "settings/TuneSettingsDlg.h"

#include "audio/AlsaTestConfig.h"
#include "audio/FakeAlsa.h"
#include "audio/ToneBytes.h"
#include "foundation/MidiText.h"
#include "foundation/OrgConfig.h"
#include "model/OrgEngineLink.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "settings/AnalogBitsDlg.h"
#include "sound/OrgSound.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScriptedMidiListen.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Looks the id up among all the dialog's descendants and casts it to the wanted control type. The
// result is nullptr when the id is absent or the control has another type, and callers dereference
// it directly.
template <typename Control> Control* Get(wxWindow* dialog, int id)
{
    return dynamic_cast<Control*>(dialog->FindWindow(id));
}

// The IdPlayNote radio is the note mode. Its partner IdHexCodes is the command-text mode, and the
// tests check that exactly one of the two is set.
bool PlaysNote(wxWindow* dialog)
{
    return Get<wxRadioButton>(dialog, TuneSettingsDlg::IdPlayNote)->GetValue();
}

// Only the dialog's direct children are searched, and the first static text with
// wxST_NO_AUTORESIZE wins.
wxString ResultText(wxWindow* dialog)
{
    // The only static text that starts empty and shows results.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child);
            text != nullptr && (text->GetWindowStyle() & wxST_NO_AUTORESIZE) != 0)
            return text->GetLabel();
    // This placeholder matches no result the tests expect, so a missing control shows up as a
    // readable mismatch.
    return "<no result text>";
}

// An organ with manuals `first`.. whose stop counts are `counts`, named
// "M<manual>" and "S<manual>_<stop>" (the underscore shows as a blank).
std::unique_ptr<OrgModel> MakeOrgan(int first, const std::vector<int>& counts)
{
    auto organ = std::make_unique<OrgModel>();
    // With first = 1 and counts {2, 102, 1}, FirstManual is 1 and LastManual is 1 + 3 - 1 = 3.
    organ->FirstManual = static_cast<int16_t>(first);
    organ->LastManual = static_cast<int16_t>(first + static_cast<int>(counts.size()) - 1);
    for (size_t i = 0; i < counts.size(); ++i) {
        const int m = first + static_cast<int>(i);
        // Manuals are indexed by manual number m, not by the position i in counts.
        OrgManual& manual = organ->Manuals[m];
        manual.name = wxString::Format("M%d", m);
        for (int k = 0; k < counts[i]; ++k) {
            auto stop = std::make_unique<OrgStop>();
            stop->name = wxString::Format("S%d_%d", m, k);
            manual.stops.push_back(std::move(stop));
        }
    }
    return organ;
}

// Each test gets freshly opened settings and an OrgSound that lives for the whole test. TearDown
// clears the global organ pointer because the organs the tests build are locals that die with the
// test; a later dialog must not see a freed organ.
class TuneSettingsDlgGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // config points into the opened settings. After settings.Restart() the tests call Open()
        // again and take the new reference.
        config = &settings.Open();
        sound = std::make_unique<OrgSound>();
    }
    void TearDown() override { theOrganModel = nullptr; }

    TestSettings settings;
    OrgConfig* config = nullptr;
    std::unique_ptr<OrgSound> sound;
};

TEST_F(TuneSettingsDlgGui, NoteItemsAndTheStopListOfTheLoadedOrgan)
{
    {
        // This dialog lives in its own scope so it is destroyed before an organ is installed
        // below.
        TuneSettingsDlg dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Tuning settings");
        auto* notes = Get<wxChoice>(&dialog, TuneSettingsDlg::IdNote);
        // The notes run from 36 to 97 inclusive, which is 62 items, and item i is note 36 + i. For
        // example, note 69 is item 33.
        ASSERT_EQ(notes->GetCount(), 62u);
        EXPECT_EQ(notes->GetString(0), "36. C ");
        EXPECT_EQ(notes->GetString(1), "37. C#");
        EXPECT_EQ(notes->GetString(69 - 36), "69. A ");
        EXPECT_EQ(notes->GetString(61), "97. C#");
        // Without an organ there are no stops.
        EXPECT_EQ(Get<wxChoice>(&dialog, TuneSettingsDlg::IdStop)->GetCount(), 0u);
        EXPECT_FALSE(PlaysNote(&dialog));
    }

    // A manual offers at most 100 stops: a stored code must name one stop.
    std::unique_ptr<OrgModel> organ = MakeOrgan(1, {2, 102, 1});
    // The dialog reads the global organ when it is built, so the pointer is set before
    // construction.
    theOrganModel = organ.get();
    TuneSettingsDlg dialog(nullptr);
    auto* stops = Get<wxChoice>(&dialog, TuneSettingsDlg::IdStop);
    // 2 stops of manual 1, plus the first 100 of manual 2's 102, plus 1 of manual 3, gives 103
    // items. Stops 100 and 101 of manual 2 are left out.
    ASSERT_EQ(stops->GetCount(), 103u);
    EXPECT_EQ(stops->GetString(0), "M1 / S1 0");
    EXPECT_EQ(stops->GetString(2), "M2 / S2 0");
    EXPECT_EQ(stops->GetString(101), "M2 / S2 99");
    EXPECT_EQ(stops->GetString(102), "M3 / S3 0");
    // A stop code is manual × 100 + stop. Item 101 is manual 2, stop 99, giving 299; item 102 is
    // manual 3, stop 0, giving 300.
    EXPECT_EQ(dialog.StopCodes()[101], 299);
    EXPECT_EQ(dialog.StopCodes()[102], 300);
}

TEST_F(TuneSettingsDlgGui, LoadsTheStoredSettingsAndOkStoresThem)
{
    // Manuals 0, 1 and 2 have 5, 8 and 4 stops, which is 17 stop items. Manual 1 starts at item 5
    // and manual 2 at item 13.
    std::unique_ptr<OrgModel> organ = MakeOrgan(0, {5, 8, 4});
    struct Case {
        const char* name;
        bool withOrgan;
        int stop, note;
        int mode; // 0 keep, IdPlayNote or IdHexCodes: the user picks it
        bool playsNote;
        int stopItem, noteItem;
        int storedStop, storedNote;
    };
    // Trace of the first case: stop 203 is manual 2, stop 3, so item 13 + 3 = 16; note 69 is item
    // 33. Stop 108 fails because manual 1 has only stops 0 to 7. Stop 305 fails because no manual
    // 3 exists. Notes 35 and 98 lie outside 36 to 97. In every failing case the dialog falls back
    // to items 0 and 0 in code mode, and OK stores 0 and 0.
    const Case cases[] = {
        {"a stop of the third manual", true, 203, 69, 0, true, 16, 33, 203, 69},
        {"the highest note", true, 203, 97, 0, true, 16, 61, 203, 97},
        {"a note above the range", true, 203, 98, 0, false, 0, 0, 0, 0},
        {"a note below the range", true, 203, 35, 0, false, 0, 0, 0, 0},
        {"a manual the organ lacks", true, 305, 60, 0, false, 0, 0, 0, 0},
        {"a stop the manual lacks", true, 108, 60, 0, false, 0, 0, 0, 0},
        {"the first stop", true, 0, 36, 0, true, 0, 0, 0, 36},
        // Without an organ the stop chosen for it stays unless the user asks.
        {"no organ", false, 203, 69, 0, false, 0, 0, 203, 69},
        {"no organ, one note picked", false, 203, 69, TuneSettingsDlg::IdPlayNote, true, -1, 0, 203,
         69},
        {"no organ, codes picked", false, 203, 69, TuneSettingsDlg::IdHexCodes, false, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The organ is chosen before the dialog is built because the dialog reads it at
        // construction.
        theOrganModel = c.withOrgan ? organ.get() : nullptr;
        config->SetAutotuneStop(c.stop);
        config->SetAutotuneNote(c.note);
        settings.Store().ClearLog();
        TuneSettingsDlg dialog(nullptr);
        // Without an organ the dialog opens in code mode, whatever the case's playsNote says.
        EXPECT_EQ(PlaysNote(&dialog), !c.withOrgan ? false : c.playsNote);
        EXPECT_EQ(Get<wxRadioButton>(&dialog, TuneSettingsDlg::IdHexCodes)->GetValue(),
                  !PlaysNote(&dialog));
        EXPECT_EQ(Get<wxChoice>(&dialog, TuneSettingsDlg::IdStop)->GetSelection(),
                  c.withOrgan ? c.stopItem : -1);
        EXPECT_EQ(Get<wxChoice>(&dialog, TuneSettingsDlg::IdNote)->GetSelection(), c.noteItem);
        // Mode 0 leaves the mode the dialog loaded. Otherwise the case clicks a radio, as a user
        // would, before OK.
        if (c.mode != 0)
            SendRadio(&dialog, c.mode);
        SendButton(&dialog, wxID_OK);
        EXPECT_EQ(config->GetAutotuneStop(), c.storedStop);
        EXPECT_EQ(config->GetAutotuneNote(), c.storedNote);
    }

    // A stop and note picked anew are stored as manual × 100 + stop.
    theOrganModel = organ.get();
    // Items 0 to 4 are manual 0's five stops, so item 12 is 12 - 5 = stop 7 of manual 1, code 107.
    // Note item 24 is 36 + 24 = 60.
    TuneSettingsDlg dialog(nullptr);
    SendRadio(&dialog, TuneSettingsDlg::IdPlayNote);
    SendChoice(&dialog, TuneSettingsDlg::IdStop, 12); // manual 1, stop 7
    SendChoice(&dialog, TuneSettingsDlg::IdNote, 24);
    SendButton(&dialog, wxID_OK);
    EXPECT_EQ(config->GetAutotuneStop(), 107);
    EXPECT_EQ(config->GetAutotuneNote(), 60);
}

TEST_F(TuneSettingsDlgGui, FrequencyDeviceAndTheOtherFieldsLoadAndStore)
{
    struct Case {
        // The file holds the frequency in tenths of a hertz. "4405" is shown as 440.5, and a value
        // above the control's range, like "9999", is shown as 900.0 and written back as 9000.
        const char* stored; // Autotune/Freq in the file; null: none
        double shown;
        const char* storedBack;
    };
    const Case cases[] = {
        {nullptr, 200.0, "2000"}, {"4405", 440.5, "4405"}, {"9999", 900.0, "9000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "none");
        // The entry is deleted so the "none" case does not see a value left by the previous
        // iteration.
        settings.Store().DeleteEntry("Autotune/Freq");
        // This device name is not among the devices offered, so the choice falls back to "- - -"
        // and OK stores an empty name.
        settings.Store().Write("AudioInDev", "a device that has gone");
        settings.Store().Write("Autotune/Use", 1L);
        settings.Store().Write("Autotune/WaitSec", 7L);
        settings.Store().Write("Autotune/StartStr", "90 45 40");
        if (c.stored != nullptr)
            settings.Store().Write("Autotune/Freq", c.stored);
        // Reopening makes the dialog read the values just written rather than earlier ones.
        config = &settings.Open();
        TuneSettingsDlg dialog(nullptr);
        auto* device = Get<wxChoice>(&dialog, TuneSettingsDlg::IdAudioInput);
        EXPECT_EQ(device->GetCount(), 1u); // the test machine has no capture device
        EXPECT_EQ(device->GetStringSelection(), "- - -");
        EXPECT_DOUBLE_EQ(
            Get<wxSpinCtrlDouble>(&dialog, TuneSettingsDlg::IdBaseFrequency)->GetValue(), c.shown);
        EXPECT_EQ(Get<wxSpinCtrl>(&dialog, TuneSettingsDlg::IdWait)->GetValue(), 7);
        EXPECT_EQ(Get<wxTextCtrl>(&dialog, TuneSettingsDlg::IdStartText)->GetValue(), "90 45 40");
        SendCheck(&dialog, TuneSettingsDlg::IdAutoTune, false);
        SendSpin(&dialog, TuneSettingsDlg::IdWait, 3);
        SendButton(&dialog, wxID_OK);
        // Restarting and reopening proves that OK reached the store, not only the in-memory
        // config.
        settings.Restart();
        config = &settings.Open();
        EXPECT_EQ(config->GetAudioInDev(), "");
        EXPECT_FALSE(config->GetAutotuneUse());
        EXPECT_EQ(config->GetAutotuneWaitSec(), 3);
        EXPECT_EQ(wxString::Format("%d", config->GetAutotuneFreq()), c.storedBack);
        EXPECT_EQ(config->GetAutotuneStartStr(), "90 45 40");
    }
}

TEST_F(TuneSettingsDlgGui, CommandTextsAreCheckedOnOkAndTestShowsTheReasonAlone)
{
    const wxString bad = "90 4G 40";
    // The checker's own reason for this text is fetched once, so the dialog's messages are
    // compared with it rather than with a fixed string.
    const wxString reason = SendMidiHexText(bad, true);
    ASSERT_FALSE(reason.empty());

    struct Case {
        int field;
        const char* prefix;
    };
    const Case cases[] = {{TuneSettingsDlg::IdStartText, "Start: "},
                          {TuneSettingsDlg::IdEndText, "End: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        settings.Store().ClearLog();
        TestPrompt().asked.clear();
        bool stillOpen = false;
        wxWindow* focus = nullptr;
        // The queued step runs inside ShowModal's loop. It enters the bad text and presses OK,
        // records whether the dialog is still the open modal and where it asked for focus, and
        // then cancels.
        QueueModalSteps({
            [&] {
                SendText(OpenModalDialog(), c.field, bad);
                SendButton(OpenModalDialog(), wxID_OK);
                auto* dialog = dynamic_cast<TuneSettingsDlg*>(OpenModalDialog());
                // If the dialog is still the open modal after OK, the OK press was refused.
                stillOpen = dialog != nullptr;
                if (dialog != nullptr)
                    focus = dialog->FocusRequest();
                SendButton(OpenModalDialog(), wxID_CANCEL);
            },
        });
        TuneSettingsDlg dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(focus, dialog.FindWindow(c.field));
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        // The message names the field by its prefix, followed by the checker's reason.
        EXPECT_EQ(TestPrompt().asked[0].message, c.prefix + reason);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
        // A refused OK writes nothing at all to the store.
        EXPECT_TRUE(settings.Store().changes.empty());
    }

    // A good start text and an empty end text are stored.
    {
        TuneSettingsDlg dialog(nullptr);
        SendText(&dialog, TuneSettingsDlg::IdStartText, "90 45 40");
        // An empty end text passes the check on OK and is stored as empty.
        SendText(&dialog, TuneSettingsDlg::IdEndText, "");
        SendButton(&dialog, wxID_OK);
    }
    EXPECT_EQ(config->GetAutotuneStartStr(), "90 45 40");
    EXPECT_EQ(config->GetAutotuneEndStr(), "");

    // "Test" shows a refusal as it stands.
    TestPrompt().asked.clear();
    TuneSettingsDlg dialog(nullptr);
    SendText(&dialog, TuneSettingsDlg::IdEndText, bad);
    // "Test" shows the bare reason, without the "End: " prefix that OK adds.
    SendButton(&dialog, TuneSettingsDlg::IdEndTest);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, reason);
}

TEST_F(TuneSettingsDlgGui, TheControllerActsAtOnceAndStaysAfterCancel)
{
    // These preset values are what the listen prompt must receive as its starting point.
    SetMidiGroupWord(TuneSettingsDlg::FineTuneFunction, 0xB007);
    config->SetMidiMin(TuneSettingsDlg::FineTuneFunction, 5);
    config->SetMidiMax(TuneSettingsDlg::FineTuneFunction, 120);
    config->SetMidiDown(TuneSettingsDlg::FineTuneFunction, false);
    // The scripted listener stands in for the MIDI listen prompt. It answers with the `answer`
    // fields and logs each run.
    ScriptedMidiListen listen;
    listen.answer.event = 0xB30B;
    listen.answer.rangeMin = 10;
    listen.answer.rangeMax = 100;
    listen.answer.downOrder = true;

    int wordWhileOpen = 0;
    // The first step presses the controller button while the dialog is modal and reads the word
    // back before the dialog closes. The second step cancels the dialog.
    QueueModalSteps({
        [&] {
            SendButton(OpenModalDialog(), TuneSettingsDlg::IdController);
            wordWhileOpen = MidiGroupWord(TuneSettingsDlg::FineTuneFunction);
        },
        [] { SendButton(OpenModalDialog(), wxID_CANCEL); },
    });
    {
        TuneSettingsDlg dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    ASSERT_EQ(listen.runs.size(), 1u);
    EXPECT_EQ(listen.Last().title, "Main Tuning");
    EXPECT_EQ(listen.Last().kind, 0);
    EXPECT_EQ(listen.Last().preset.event, 0xB007);
    EXPECT_EQ(listen.Last().preset.rangeMin, 5);
    EXPECT_EQ(listen.Last().preset.rangeMax, 120);
    EXPECT_FALSE(listen.Last().preset.downOrder);
    EXPECT_EQ(wordWhileOpen, 0xB30B);
    EXPECT_EQ(MidiGroupWord(TuneSettingsDlg::FineTuneFunction), 0xB30B);
    // After a restart the values are still there. The controller was written to the store at once,
    // and cancelling the dialog did not undo it.
    settings.Restart();
    OrgConfig& stored = settings.Open();
    // Here the reopened store is read at slot 47 directly, not through FineTuneFunction.
    EXPECT_EQ(stored.GetMidiGroup(47), 0xB30B);
    EXPECT_EQ(stored.GetMidiMin(47), 10);
    EXPECT_EQ(stored.GetMidiMax(47), 100);
    EXPECT_TRUE(stored.GetMidiDown(47));

    // Cancelled there, nothing changes.
    listen.confirm = false;
    settings.Store().ClearLog();
    TuneSettingsDlg dialog(nullptr);
    SendButton(&dialog, TuneSettingsDlg::IdController);
    EXPECT_EQ(MidiGroupWord(TuneSettingsDlg::FineTuneFunction), 0xB30B);
    // A cancelled listen leaves both the word and the store untouched.
    EXPECT_TRUE(settings.Store().changes.empty());
}

TEST_F(TuneSettingsDlgGui, SpecialOpensTheFineTuneBits)
{
    wxString caption;
    int input = -1;
    QueueModalSteps({
        [&] {
            // This inner step is queued before Special is pressed so that it runs inside the bits
            // dialog's own modal loop. It records that dialog's caption and input and cancels it.
            // The outer second step then cancels the tuning dialog.
            QueueModalSteps({[&] {
                auto* bits = dynamic_cast<AnalogBitsDlg*>(OpenModalDialog());
                if (bits != nullptr) {
                    caption = bits->GetTitle();
                    input = bits->Input();
                }
                SendButton(OpenModalDialog(), wxID_CANCEL);
            }});
            SendButton(OpenModalDialog(), TuneSettingsDlg::IdSpecial);
        },
        [] { SendButton(OpenModalDialog(), wxID_CANCEL); },
    });
    TuneSettingsDlg dialog(nullptr);
    dialog.ShowModal();
    EXPECT_EQ(caption, "Main Tuning setup");
    EXPECT_EQ(input, 8);
}

TEST_F(TuneSettingsDlgGui, TestWithoutADeviceSaysSoAndStaysReleased)
{
    // Fresh settings name no input device, so the test cannot start.
    TuneSettingsDlg dialog(nullptr);
    SendToggle(&dialog, TuneSettingsDlg::IdInputTest, true);
    // The toggle is pushed back up, so the button never stays pressed without a running test.
    EXPECT_FALSE(Get<wxToggleButton>(&dialog, TuneSettingsDlg::IdInputTest)->GetValue());
    EXPECT_FALSE(dialog.TestRunning());
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "No input device selected.");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
}

// --- The input test on capture devices -----------------------------------------

class TuneSettingsInputGuiThreads : public AlsaTestConfig {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // The settings are opened for their effect only; the reference is not kept.
        settings.Open();
    }
    static wxToggleButton* Toggle(wxWindow* dialog)
    {
        return Get<wxToggleButton>(dialog, TuneSettingsDlg::IdInputTest);
    }

    TestSettings settings;
};

TEST_F(TuneSettingsInputGuiThreads, ATestOfTheChosenCaptureShowsItsPitchLive)
{
    // 441 Hz, long enough that the reader, which nothing paces, is still in
    // the file after many ticks of the test.
    const std::vector<uint8_t> period = Tone(25, 1);
    // The same period is repeated 200000 times to make the long file the comment above asks for.
    std::string samples;
    for (int i = 0; i < 200000; ++i)
        samples.append(period.begin(), period.end());
    // The capture's description, not its name, is what the device choice lists.
    InstallFileCapture("pelmora_capture", "Pelmora test capture", samples);
    TuneSettingsDlg dialog(nullptr);
    dialog.Show();
    auto* device = Get<wxChoice>(&dialog, TuneSettingsDlg::IdAudioInput);
    // The list holds item 0, "- - -", and the installed capture.
    ASSERT_EQ(device->GetCount(), 2u);
    EXPECT_EQ(device->GetString(1), "Pelmora test capture");
    SendChoice(&dialog, TuneSettingsDlg::IdAudioInput, 1);

    SendToggle(&dialog, TuneSettingsDlg::IdInputTest, true);
    ASSERT_TRUE(dialog.TestRunning());
    EXPECT_TRUE(Toggle(&dialog)->GetValue());
    EXPECT_TRUE(TestPrompt().asked.empty());
    // Until the first result arrives, the result text reads "Waiting for input...".
    EXPECT_EQ(ResultText(&dialog), "Waiting for input...");

    // The mark flips with every result, starting from a backslash in a run.
    auto shows = [&](char mark) { return ResultText(&dialog).StartsWith(wxString(mark, 1)); };
    auto firstResult = [&] {
        return PumpEventsUntil([&] { return ResultText(&dialog) != "Waiting for input..."; });
    };
    ASSERT_TRUE(firstResult());
    EXPECT_TRUE(shows('\\')) << ResultText(&dialog);
    // A '/' after the first '\' shows that results keep coming while the test runs.
    ASSERT_TRUE(PumpEventsUntil([&] { return shows('/'); }));
    double f = 0.0;
    ASSERT_TRUE(PumpEventsUntil([&] {
        const wxString text = ResultText(&dialog);
        // Mid(2) skips the mark and the blank, and strtod skips the field's padding. For example,
        // "/      441.0 Hz" gives 441.0.
        f = std::strtod(text.Mid(2).utf8_str().data(), nullptr);
        return std::abs(f - 441.0) < 1.0;
    })) << ResultText(&dialog);
    const wxString shown = ResultText(&dialog);
    // The result format is the mark, a blank, the frequency right-aligned in 10 columns with one
    // decimal, and then " Hz".
    EXPECT_EQ(shown, wxString::Format("%c %10.1f Hz", shown[0], f));

    // Stopped, the last result stays; a new test goes on from the last mark.
    SendToggle(&dialog, TuneSettingsDlg::IdInputTest, false);
    EXPECT_FALSE(dialog.TestRunning());
    EXPECT_FALSE(Toggle(&dialog)->GetValue());
    EXPECT_EQ(Toggle(&dialog)->GetLabel(), "Test");
    EXPECT_EQ(ResultText(&dialog), shown);
    // The mark is read from the class, not the dialog, so it outlives a stopped test. The next
    // result must show the other mark.
    const char last = TuneSettingsDlg::LastActivityMark();
    const char next = last == '/' ? '\\' : '/';
    SendToggle(&dialog, TuneSettingsDlg::IdInputTest, true);
    ASSERT_TRUE(dialog.TestRunning());
    ASSERT_TRUE(firstResult());
    EXPECT_TRUE(shows(next)) << ResultText(&dialog);
}

TEST_F(TuneSettingsInputGuiThreads, AFailedOpenSaysSoAndClosingTheDialogClosesTheDevice)
{
    FakeAlsa alsa;
    // The devices appear in the choice in the order added, after "- - -". That makes "broken" item
    // 1 and "working" item 2.
    FakeAlsaDevice& broken = alsa.Add("broken");
    broken.ioid = "Input";
    broken.captureFails = true;
    FakeAlsaDevice& working = alsa.Add("working");
    working.ioid = "Input";
    working.captured = Tone(25, 10);

    {
        TuneSettingsDlg dialog(nullptr);
        // Item 1 is the device whose capture fails to open.
        SendChoice(&dialog, TuneSettingsDlg::IdAudioInput, 1);
        SendToggle(&dialog, TuneSettingsDlg::IdInputTest, true);
        EXPECT_FALSE(dialog.TestRunning());
        EXPECT_FALSE(Toggle(&dialog)->GetValue());
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message, "Can not open Audio!");
    }

    int liveWhileOpen = 0;
    bool runningWhileOpen = false;
    // Inside the modal loop the step starts a test on the working device and records that it runs
    // with one live capture. It then presses OK while the test is still running.
    QueueModalSteps({
        [&] {
            auto* dialog = dynamic_cast<TuneSettingsDlg*>(OpenModalDialog());
            SendChoice(dialog, TuneSettingsDlg::IdAudioInput, 2);
            SendToggle(dialog, TuneSettingsDlg::IdInputTest, true);
            runningWhileOpen = dialog->TestRunning();
            liveWhileOpen = alsa.Record().liveCaptures;
            SendButton(dialog, wxID_OK);
        },
    });
    {
        TuneSettingsDlg dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_TRUE(runningWhileOpen);
    EXPECT_EQ(liveWhileOpen, 1);
    // Once the dialog is gone no capture is left live, so closing it ended the running test's
    // capture.
    EXPECT_EQ(alsa.Record().liveCaptures, 0);
    // OK stores the chosen device under the name the fake gives it.
    EXPECT_EQ(settings.Open().GetAudioInDev(), "Fake working");
}

} // namespace
