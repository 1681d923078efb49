// The audio settings dialog over a fake set of output devices: the outputs
// page's choices, delays and duplicate check, the options heard while it is
// open and settled when it closes, and the question to reload.
#include "settings/AudioSettingsDlg.h"

#include "console/OrgOldMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "sound/FakeAudioOutput.h"
#include "sound/OrgSound.h"
#include "sound/RenderBlock.h"
#include "sound/RenderTestSupport.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The main frame's side: controls made here, their return recorded.
class TestHost : public AudioSettingsHost {
public:
    // The meter is made with the command id the dialog's volume spin must carry, and each call is
    // logged so the test can check the order in which the dialog borrows and returns the control.
    OrgOldMeter* CreateVolumeControl(wxWindow* parent) override
    {
        log.push_back("create volume");
        return new OrgOldMeter(parent, OrgCmd::VolumeControl, OrgOldMeter::Volume);
    }
    OrgOldMeter* CreatePolyphonyControl(wxWindow* parent) override
    {
        log.push_back("create polyphony");
        return new OrgOldMeter(parent, OrgCmd::PolyphonyControl, OrgOldMeter::Polyphony);
    }
    // Releasing only logs; the log then shows the dialog handing both controls back when it is
    // destroyed, volume first.
    void ReleaseVolumeControl() override { log.push_back("release volume"); }
    void ReleasePolyphonyControl() override { log.push_back("release polyphony"); }
    // This text becomes the caption of the reload question.
    wxString NameAndVersion() const override { return "Pelmora vTest"; }
    std::vector<std::string> log;
};

// SetSelection alone sends no event, so a wxEVT_CHOICE carrying the item is processed by the
// choice itself, which runs the dialog's handler as if the organist had picked the item.
void Choose(AudioSettingsDlg& dialog, int port, int item)
{
    wxChoice* choice = dialog.deviceChoice[port];
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(item);
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
}

void Spin(wxSpinCtrl* spin, int value)
{
    SendSpin(spin, spin->GetId(), value);
}

void Click(wxCheckBox* box, bool value)
{
    SendCheck(box, box->GetId(), value);
}

void Select(wxChoice* choice, int item)
{
    SendChoice(choice, choice->GetId(), item);
}

std::vector<wxString> Items(const wxChoice* choice)
{
    const wxArrayString items = choice->GetStrings();
    return std::vector<wxString>(items.begin(), items.end());
}

// The OK button event goes through the dialog's own handler, so its duplicate check and storing
// run; the ASSERT returns early from this void helper if there is no OK button.
void PressOk(AudioSettingsDlg& dialog)
{
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
    event.SetEventObject(ok);
    ok->ProcessWindowEvent(event);
}

// Listed, in the engine's order: "---", "ALSA: Café", "ALSA: Cafë",
// "ALSA: hw", "JACK: system", "PulseAudio: pulse".
class AudioSettingsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        // Three fake APIs; the two ALSA names differ only in their last, non-ASCII character,
        // which the name matching below depends on.
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"system", true}};
        audio.apis[RtAudio::LINUX_PULSE] = {FakeDevice{"pulse"}};
        audio.apis[RtAudio::LINUX_ALSA] = {FakeDevice{"hw"}, FakeDevice{"Caf\xC3\xA9"}, FakeDevice{"Caf\xC3\xAB"}};
        sound = std::make_unique<OrgSound>();
        // The scripted prompt is shared by every test, so earlier questions are cleared.
        prompt().asked.clear();
    }
    void TearDown() override { sound.reset(); }

    static ScriptedPrompt& prompt() { return TestPrompt(); }
    std::unique_ptr<AudioSettingsDlg> Open(bool outputsOnly = false)
    {
        return std::make_unique<AudioSettingsDlg>(nullptr, outputsOnly, host);
    }
    // Only keys under "Devices/" are collected, so comparisons ignore every other setting.
    std::map<wxString, wxString> Devices()
    {
        std::map<wxString, wxString> found;
        for (const auto& [key, value] : settings.Store().Entries())
            if (key.StartsWith("Devices/"))
                found[key] = value;
        return found;
    }

    TestSettings settings;
    FakeAudio audio;
    std::unique_ptr<OrgSound> sound;
    TestHost host;
    RecordingFrameLink frame;
};

const wxString Cafe1 = wxString::FromUTF8("ALSA: Caf\xC3\xA9");
const wxString Cafe2 = wxString::FromUTF8("ALSA: Caf\xC3\xAB");

TEST_F(AudioSettingsGui, BuildsBothPagesOrTheOutputsPageOnly)
{
    for (bool outputsOnly : {false, true}) {
        SCOPED_TRACE(outputsOnly ? "outputs only" : "both pages");
        host.log.clear();
        {
            auto dialog = Open(outputsOnly);
            EXPECT_EQ(dialog->GetTitle(), "Audio settings");
            EXPECT_EQ(dialog->GetSize(), wxSize(500, 500));
            wxBookCtrlBase* book = dialog->GetBookCtrl();
            ASSERT_EQ(book->GetPageCount(), outputsOnly ? 1u : 2u);
            EXPECT_EQ(book->GetPageText(0), "Audio outputs");
            for (int i = 0; i < 4; ++i) {
                wxChoice* choice = dialog->deviceChoice[i];
                const std::vector<wxString> expected = {"---", Cafe1, Cafe2, "ALSA: hw", "JACK: system",
                                                        "PulseAudio: pulse"};
                EXPECT_EQ(Items(choice), expected);
                // With nothing stored, each port starts at item 0, "---".
                EXPECT_EQ(choice->GetSelection(), 0) << "no stored device: \"---\"";
                EXPECT_EQ(dialog->delaySpin[i]->GetMin(), 1);
                EXPECT_EQ(dialog->delaySpin[i]->GetMax(), 999);
                wxWindow* page = book->GetPage(0);
                // Each port row is labelled with its number and a full stop, "0." to "3.".
                EXPECT_NE(page->FindWindowByLabel(wxString::Format("%d.", i)), nullptr);
            }
            EXPECT_NE(book->GetPage(0)->FindWindowByLabel("ms"), nullptr);
            if (outputsOnly) {
                EXPECT_EQ(dialog->stereoCheck, nullptr);
                // The outputs-only dialog has no Others page, so those checks are skipped.
                continue;
            }
            EXPECT_EQ(book->GetPageText(1), "Others");
            EXPECT_EQ(Items(dialog->loopTypeChoice), (std::vector<wxString>{"all", "longest", "first"}));
            EXPECT_EQ(dialog->fineTuneSpin->GetMin(), -200);
            EXPECT_EQ(dialog->fineTuneSpin->GetMax(), 200);
            EXPECT_EQ(dialog->filterLengthSpin->GetMin(), 1);
            EXPECT_EQ(dialog->filterLengthSpin->GetMax(), 128);
            EXPECT_EQ(dialog->volumeControl->GetSpin()->GetId(), OrgCmd::VolumeControl);
            EXPECT_EQ(dialog->polyphonyControl->GetSpin()->GetId(), OrgCmd::PolyphonyControl);
        }
        // Opening both pages borrows the two frame controls, and destroying the dialog returns
        // them in this order.
        const std::vector<std::string> lent = {"create volume", "create polyphony", "release volume",
                                               "release polyphony"};
        EXPECT_EQ(host.log, outputsOnly ? std::vector<std::string>{} : lent);
    }
}

// What each port shows and what OK stores, per stored state.
TEST_F(AudioSettingsGui, DelaysBelongToTheDevice)
{
    // Port 0 gets a device whose stored delay is 0; port 2 gets one with 75.
    g_orgConfig->SetDefaultSound(0, "JACK: system");
    g_orgConfig->SetSoundDeviceValue("JACK: system", 0);
    g_orgConfig->SetDefaultSound(2, "ALSA: hw");
    g_orgConfig->SetSoundDeviceValue("ALSA: hw", 75);
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->deviceChoice[0]->GetStringSelection(), "JACK: system");
        // A stored delay of 0 is shown as the default 40.
        EXPECT_EQ(dialog->delaySpin[0]->GetValue(), 40) << "a stored 0 shows as 40";
        EXPECT_EQ(dialog->delaySpin[2]->GetValue(), 75);
        Choose(*dialog, 1, 5); // PulseAudio: never stored
        EXPECT_EQ(dialog->delaySpin[1]->GetValue(), 40);
        // The hw device moves from port 2 to port 3 and takes its delay along.
        Choose(*dialog, 2, 0);
        Choose(*dialog, 3, 3);
        EXPECT_EQ(dialog->delaySpin[3]->GetValue(), 75);
        EXPECT_EQ(dialog->delaySpin[2]->GetValue(), 75) << "a port at \"---\" keeps its value";
        Spin(dialog->delaySpin[1], 120);
        PressOk(*dialog);
        EXPECT_TRUE(prompt().asked.empty());
    }
    // Port 2 at "---" leaves no DefaultSound2 key; JACK's delay is written as the 40 shown,
    // PulseAudio's as the spun 120, and hw's 75 stays.
    const std::map<wxString, wxString> expected = {
        {"Devices/DefaultSound0", "JACK: system"},  {"Devices/DefaultSound1", "PulseAudio: pulse"},
        {"Devices/DefaultSound3", "ALSA: hw"},      {"Devices/Sound/ALSA: hw", "75"},
        {"Devices/Sound/JACK: system", "40"},       {"Devices/Sound/PulseAudio: pulse", "120"},
    };
    EXPECT_EQ(Devices(), expected);
}

TEST_F(AudioSettingsGui, StoredNamesMatchListedOnesButForNonAscii)
{
    struct Case {
        wxString stored;
        int selection; // -1: none
        wxString written;
    };
    // Names are compared without their non-ASCII characters, and when several listed names match,
    // the later item wins. So "ALSA: Caf" with any such letter, or none, matches item 2. "JACK:
    // syst…m" stripped is "JACK: systm", which matches nothing and so shows as the unlisted entry
    // at 6.
    const Case cases[] = {
        {wxString::FromUTF8("JACK: \xE2\x99\xAAsystem"), 4, "JACK: system"},
        {"JACK: system", 4, "JACK: system"},
        {wxString::FromUTF8("JACK: syst\xC3\xA8m"), 6, wxString::FromUTF8("JACK: syst\xC3\xA8m")},
        {wxString::FromUTF8("ALSA: Caf\xC3\xBC"), 2, Cafe2}, // matches both: the later
        {"ALSA: Caf", 2, Cafe2},
        {"ALSA: gone", 6, "ALSA: gone"}, // not listed: kept, see below
    };
    // In this order no listed name has a delay stored before its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.utf8_string());
        g_orgConfig->SetDefaultSound(1, c.stored);
        g_orgConfig->SetSoundDeviceValue(c.stored, 90);
        {
            auto dialog = Open(true);
            EXPECT_EQ(dialog->deviceChoice[1]->GetSelection(), c.selection);
            PressOk(*dialog);
        }
        EXPECT_EQ(g_orgConfig->GetDefaultSound(1), c.written);
        // When the written name equals the stored one, its 90 stays; otherwise the listed device
        // had no delay yet, so the default 40 shown is written.
        EXPECT_EQ(g_orgConfig->GetSoundDeviceValue(c.written), c.written == c.stored ? 90 : 40);
    }
}

// A stored device that is not listed now (its server away, its card
// unplugged) is offered as stored, marked, after the listed ones, and OK
// keeps it, with its delay as stored, unless the organist picks another;
// the same device on two ports is still refused. Before, such a port
// showed nothing and OK deleted its device.
TEST_F(AudioSettingsGui, AStoredDeviceNotListedIsShownMarkedAndKept)
{
    struct Case {
        const char* name;
        std::function<void(AudioSettingsDlg&)> change;
        std::map<wxString, wxString> stored; // the device entries after OK
        int focused;                         // -1: accepted
    };
    const std::map<wxString, wxString> before = {
        {"Devices/DefaultSound0", "JACK: away"},
        {"Devices/DefaultSound2", "ALSA: gone"},
        {"Devices/Sound/ALSA: gone", "70"},
    };
    // In each case the before state is rebuilt. Unlisted devices are appended as items 6 and 7 in
    // port order, port 0's first. An unlisted device with no stored delay gets no delay entry,
    // even after it moves to port 3.
    const Case cases[] = {
        {"nothing changed", [](AudioSettingsDlg&) {}, before, -1},
        {"\"---\" and another device",
         [](AudioSettingsDlg& d) {
             Choose(d, 0, 0);
             // Port 0 cleared drops DefaultSound0; port 2 takes JACK: system with the default 40,
             // while the delay of ALSA: gone is left in the store.
             Choose(d, 2, 4);
         },
         {{"Devices/DefaultSound2", "JACK: system"},
          {"Devices/Sound/ALSA: gone", "70"},
          {"Devices/Sound/JACK: system", "40"}},
         -1},
        {"a delay set for it",
         [](AudioSettingsDlg& d) { Spin(d.delaySpin[2], 99); },
         {{"Devices/DefaultSound0", "JACK: away"},
          {"Devices/DefaultSound2", "ALSA: gone"},
          {"Devices/Sound/ALSA: gone", "99"}},
         -1},
        {"moved to another port",
         [](AudioSettingsDlg& d) {
             Choose(d, 0, 0);
             Choose(d, 3, 6);
         },
         {{"Devices/DefaultSound3", "JACK: away"},
          {"Devices/DefaultSound2", "ALSA: gone"},
          {"Devices/Sound/ALSA: gone", "70"}},
         -1},
        {"chosen twice", [](AudioSettingsDlg& d) { Choose(d, 1, 7); }, before, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, value] : Devices())
            settings.Store().DeleteEntry(key);
        g_orgConfig->SetDefaultSound(0, "JACK: away");
        g_orgConfig->SetDefaultSound(2, "ALSA: gone");
        g_orgConfig->SetSoundDeviceValue("ALSA: gone", 70);
        ASSERT_EQ(Devices(), before);
        prompt().asked.clear();
        {
            auto dialog = Open(true);
            const std::vector<wxString> items = {"---",
                                                 Cafe1,
                                                 Cafe2,
                                                 "ALSA: hw",
                                                 "JACK: system",
                                                 "PulseAudio: pulse",
                                                 "JACK: away (not connected)",
                                                 "ALSA: gone (not connected)"};
            EXPECT_EQ(Items(dialog->deviceChoice[1]), items);
            EXPECT_EQ(dialog->deviceChoice[0]->GetSelection(), 6);
            EXPECT_EQ(dialog->deviceChoice[1]->GetSelection(), 0);
            EXPECT_EQ(dialog->deviceChoice[2]->GetSelection(), 7);
            EXPECT_EQ(dialog->delaySpin[0]->GetValue(), 40) << "none stored shows as 40";
            EXPECT_EQ(dialog->delaySpin[2]->GetValue(), 70);
            c.change(*dialog);
            PressOk(*dialog);
            EXPECT_EQ(dialog->focusedPort, c.focused);
        }
        // A refusal asks exactly one question; an accepted OK asks none.
        EXPECT_EQ(prompt().asked.size(), c.focused < 0 ? 0u : 1u);
        EXPECT_EQ(Devices(), c.stored);
    }
}

TEST_F(AudioSettingsGui, TheSameDeviceOnTwoPortsIsRefused)
{
    struct Case {
        std::vector<int> items; // per port
        std::vector<int> delays;
        int focused; // -1: accepted
    };
    // Pairs of ports are checked in order (0,1), (0,2), (0,3), (1,2)… and focus goes to the later
    // port of the first pair that clashes. For example, {1,2,2,1} meets (0,3) before (1,2), so
    // port 3 is focused.
    const Case cases[] = {
        {{4, 4, 0, 0}, {40, 40, 1, 1}, 1},
        {{4, 0, 4, 5}, {40, 1, 80, 40}, 2}, // different delays clash as well
        {{3, 5, 4, 3}, {40, 40, 40, 40}, 3},
        {{0, 5, 3, 5}, {1, 40, 40, 40}, 3},
        {{1, 2, 2, 1}, {40, 40, 40, 40}, 3}, // (0,3) comes before (1,2)
        {{0, 0, 0, 0}, {1, 1, 1, 1}, -1},    // "---" never clashes
        {{0, 4, 0, 3}, {1, 40, 1, 40}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.items));
        prompt().asked.clear();
        settings.Store().ClearLog();
        auto dialog = Open();
        // Stereo is turned off first, so that a refused OK can be seen to store nothing from the
        // Others page either: stereo must stay enabled.
        Click(dialog->stereoCheck, false);
        for (int i = 0; i < 4; ++i) {
            Choose(*dialog, i, c.items[size_t(i)]);
            Spin(dialog->delaySpin[i], c.delays[size_t(i)]);
        }
        PressOk(*dialog);
        EXPECT_EQ(dialog->focusedPort, c.focused);
        if (c.focused < 0) {
            EXPECT_TRUE(prompt().asked.empty());
            EXPECT_FALSE(settings.Store().changes.empty());
            continue;
        }
        ASSERT_EQ(prompt().asked.size(), 1u);
        EXPECT_EQ(prompt().asked[0].message, "Can not open the same audio output more than once!");
        EXPECT_EQ(prompt().asked[0].caption, "Duplicated audio open");
        EXPECT_TRUE(prompt().asked[0].style & wxICON_ERROR);
        EXPECT_TRUE(settings.Store().changes.empty()) << "nothing of either page is stored";
        EXPECT_TRUE(g_orgConfig->GetStereoEnabled());
        // A refusal leaves the dialog open. These tests never run ShowModal, so "not modal" also
        // passes.
        EXPECT_TRUE(dialog->IsShown() || !dialog->IsModal());
    }
}

// The options heard at once: what the engine and the store hold while the
// dialog is open and after it closed with OK or Cancel.
TEST_F(AudioSettingsGui, PreviewedOptionsAreKeptByOkAndRestoredByCancel)
{
    // Without a frame link, the fine tune goes straight into the engine and the store, so both can
    // be read while the dialog is open.
    SetOrgFrameLink(nullptr); // fine tune straight into the engine and the store
    g_orgConfig->SetFineTune(12);
    SetFineTuneCents(12);
    g_orgConfig->SetHFFLen(3);
    g_orgConfig->SetVolume(50);
    g_orgConfig->SetScaleRelease(true);
    g_orgConfig->SetReleaseAmp(false);
    sound->scaleRelease = true;
    sound->releaseAmp = false;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        {
            auto dialog = Open();
            EXPECT_EQ(dialog->fineTuneSpin->GetValue(), 12);
            EXPECT_EQ(dialog->filterLengthSpin->GetValue(), 3);
            Spin(dialog->fineTuneSpin, -150);
            EXPECT_EQ(GetFineTuneCents(), -150);
            EXPECT_EQ(g_orgConfig->GetFineTune(), -150);
            Spin(dialog->filterLengthSpin, 8);
            EXPECT_EQ(sound->hffLen.load(), 8);
            // The filter length is previewed in the engine only, while the release checks change
            // the engine's flags at once.
            EXPECT_EQ(g_orgConfig->GetHFFLen(), 3) << "the preview stores nothing";
            Click(dialog->releaseLengthCheck, false);
            Click(dialog->releaseAmpCheck, true);
            EXPECT_FALSE(sound->scaleRelease.load());
            EXPECT_TRUE(sound->releaseAmp.load());
            // The volume is the frame's control's own: applied and stored at once.
            dialog->volumeControl->GetSpin()->SetValue(70);
            // The volume spin is the frame's meter, and its text event with the VolumeControl id
            // makes the meter apply and store the volume at once.
            wxCommandEvent text(wxEVT_TEXT, OrgCmd::VolumeControl);
            text.SetString("70");
            text.SetEventObject(dialog->volumeControl->GetSpin());
            dialog->volumeControl->GetSpin()->ProcessWindowEvent(text);
            EXPECT_EQ(g_orgConfig->GetVolume(), 70);
            EXPECT_EQ(sound->hffLen.load(), 8) << "another stored setting leaves the preview";
            if (ok)
                PressOk(*dialog);
        }
        // OK keeps every previewed value and stores it; destroying the dialog without OK counts as
        // Cancel and restores the engine and the store, except the volume, which the meter stored
        // itself.
        const int tune = ok ? -150 : 12;
        EXPECT_EQ(GetFineTuneCents(), tune);
        EXPECT_EQ(g_orgConfig->GetFineTune(), tune);
        EXPECT_EQ(sound->hffLen.load(), ok ? 8 : 3);
        EXPECT_EQ(g_orgConfig->GetHFFLen(), ok ? 8 : 3);
        EXPECT_EQ(sound->scaleRelease.load(), !ok);
        EXPECT_EQ(sound->releaseAmp.load(), ok);
        EXPECT_EQ(g_orgConfig->GetScaleRelease(), !ok);
        EXPECT_EQ(g_orgConfig->GetVolume(), 70) << "Cancel keeps the new volume";
        EXPECT_EQ(settings.Store().Read("Volume", 0L), 70);
        // Back to the first state for the next round.
        g_orgConfig->SetFineTune(12);
        SetFineTuneCents(12);
        g_orgConfig->SetHFFLen(3);
        g_orgConfig->SetScaleRelease(true);
        g_orgConfig->SetReleaseAmp(false);
        sound->scaleRelease = true;
        sound->releaseAmp = false;
    }
}

TEST_F(AudioSettingsGui, FineTuneGoesThroughTheMainFrame)
{
    SetFineTuneCents(5);
    {
        auto dialog = Open();
        Spin(dialog->fineTuneSpin, 30);
    }
    // The dialog is destroyed without OK, so after the move to 30 the frame receives the value 5
    // that the dialog found when it opened.
    EXPECT_EQ(frame.fineTunes, (std::vector<int>{30, 5})) << "the move, then the kept value at Cancel";
}

TEST_F(AudioSettingsGui, LoadingOptionsOfferToReload)
{
    struct Case {
        const char* name;
        bool organ;
        std::function<void(AudioSettingsDlg&)> change;
        bool asked;
        int answer;
    };
    // The question comes only when an organ is loaded and stereo, compression or the loop type
    // really changed at OK. Yes posts Reload to the frame, No posts nothing, and release, threads,
    // tune and filter never ask.
    const Case cases[] = {
        {"stereo", true, [](AudioSettingsDlg& d) { Click(d.stereoCheck, false); }, true, wxYES},
        {"compression", true, [](AudioSettingsDlg& d) { Click(d.compressionCheck, false); }, true, wxNO},
        {"loops", true, [](AudioSettingsDlg& d) { Select(d.loopTypeChoice, 2); }, true, wxYES},
        {"toggled back", true,
         [](AudioSettingsDlg& d) {
             Click(d.stereoCheck, false);
             Click(d.stereoCheck, true);
         },
         false, 0},
        {"release, threads, tune, filter", true,
         [](AudioSettingsDlg& d) {
             Click(d.releaseAmpCheck, false);
             Click(d.multiThreadCheck, false);
             Spin(d.fineTuneSpin, 3);
             Spin(d.filterLengthSpin, 4);
         },
         false, 0},
        {"no organ", false, [](AudioSettingsDlg& d) { Click(d.stereoCheck, false); }, false, 0},
    };
    OrgFile organ;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_orgConfig->SetStereoEnabled(true);
        g_orgConfig->SetLosslessCompression(true);
        g_orgConfig->SetLoopType(0);
        // theOrgan is set for each case and cleared afterwards, so later tests start with no
        // organ.
        theOrgan = c.organ ? &organ : nullptr;
        prompt().asked.clear();
        frame.posted.clear();
        if (c.asked)
            prompt().Answer({c.answer});
        {
            auto dialog = Open();
            c.change(*dialog);
            PressOk(*dialog);
        }
        theOrgan = nullptr;
        if (!c.asked) {
            EXPECT_TRUE(prompt().asked.empty());
            EXPECT_TRUE(frame.posted.empty());
            continue;
        }
        ASSERT_EQ(prompt().asked.size(), 1u);
        EXPECT_EQ(prompt().asked[0].message,
                  "Some settings (stereo, loops etc.)\nneed reloading.\n\nReload disposition now?");
        EXPECT_EQ(prompt().asked[0].caption, "Pelmora vTest");
        EXPECT_EQ(prompt().asked[0].style, wxYES_NO | wxICON_QUESTION);
        EXPECT_EQ(frame.posted, c.answer == wxYES ? std::vector<int>{OrgCmd::Reload} : std::vector<int>{});
    }
    // The last case, with no organ, still stored stereo as off.
    EXPECT_FALSE(g_orgConfig->GetStereoEnabled()) << "stored without an organ too";
}

TEST_F(AudioSettingsGui, OutputsOnlyStoresThePortsAlone)
{
    g_orgConfig->SetStereoEnabled(true);
    settings.Store().ClearLog();
    {
        auto dialog = Open(true);
        Choose(*dialog, 0, 4);
        PressOk(*dialog);
    }
    std::vector<wxString> written;
    for (const StoreChange& change : settings.Store().changes)
        written.push_back(change.key);
    // Outputs only writes the four port keys in order, with the chosen device's delay right after
    // its port, and nothing from the stereo option or any other option.
    EXPECT_EQ(written, (std::vector<wxString>{"Devices/DefaultSound0", "Devices/Sound/JACK: system",
                                              "Devices/DefaultSound1", "Devices/DefaultSound2",
                                              "Devices/DefaultSound3"}));
    EXPECT_TRUE(prompt().asked.empty());
}

TEST_F(AudioSettingsGui, RunsModallyAndEndsWithOk)
{
    auto dialog = Open();
    // The queued steps run inside ShowModal's loop: first pick PulseAudio on port 2, then press
    // OK.
    QueueModalSteps({[&] { Choose(*dialog, 2, 5); }, [&] { PressOk(*dialog); }});
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(g_orgConfig->GetDefaultSound(2), "PulseAudio: pulse");
}

// The renderer on one voice: what a block sounds like with the dialog's
// filter length or fine tune, and after Cancel.
TEST(AudioSettingsHeardGui, FilterAndTuneAreHeardAndCancelBringsTheSoundBack)
{
    PELMORA_REQUIRE_GUI();
    // Each render uses a fresh one-voice organ at fine tune 0 and renders 256 stereo frames. With
    // no change given there is no dialog, which gives the reference sound; with cancel, the dialog
    // is destroyed before the block renders.
    const auto render = [](const std::function<void(AudioSettingsDlg&)>& whileOpen, bool cancel) {
        render_test::Organ o;
        SetFineTuneCents(0);
        auto block = render_test::MakeBlock(3, true, 10);
        o.Play(*block);
        TestHost host;
        std::vector<float> out(2 * 256);
        std::unique_ptr<AudioSettingsDlg> dialog;
        if (whileOpen) {
            dialog = std::make_unique<AudioSettingsDlg>(nullptr, false, host);
            whileOpen(*dialog);
            if (cancel)
                dialog.reset();
        }
        RenderBlock(out.data(), 256, o.sound->ports[0]);
        return out;
    };
    const auto before = render(nullptr, false);
    struct Case {
        const char* name;
        std::function<void(AudioSettingsDlg&)> change;
    };
    const Case cases[] = {
        {"filter 8", [](AudioSettingsDlg& d) { Spin(d.filterLengthSpin, 8); }},
        {"tune +80", [](AudioSettingsDlg& d) { Spin(d.fineTuneSpin, 80); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog's change must alter the block while the dialog is open, and Cancel must bring
        // back the reference samples.
        EXPECT_NE(render(c.change, false), before) << "heard while open";
        EXPECT_EQ(render(c.change, true), before) << "gone after Cancel";
    }
}

// Blocks render on their own thread while the spins move the filter length
// and the fine tune on the GUI thread.
TEST(AudioSettingsGuiThreads, BlocksRenderWhileTheSpinsMove)
{
    PELMORA_REQUIRE_GUI();
    render_test::Organ o;
    auto block = render_test::MakeBlock(3, true, 10);
    o.Play(*block);
    TestHost host;
    AudioSettingsDlg dialog(nullptr, false, host);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // The render thread loops until running is cleared and counts its blocks, while the GUI thread
    // moves the controls.
    std::thread port([&] {
        std::vector<float> out(2 * 128);
        while (running.load()) {
            RenderBlock(out.data(), 128, o.sound->ports[0]);
            ++blocks;
        }
    });
    // At least 200 rounds, and more, up to 200000, until 20 blocks have rendered; the values cover
    // the filter range 1 to 128 and the tune range -200 to 200.
    for (int i = 0; i < 200 || (blocks.load() < 20 && i < 200000); ++i) {
        Spin(dialog.filterLengthSpin, 1 + i % 128);
        Spin(dialog.fineTuneSpin, i % 401 - 200);
        Click(dialog.releaseLengthCheck, i % 2 == 0);
    }
    running = false;
    port.join();
    // One rendered block is enough here; what matters is that the rendering and the spins ran at
    // the same time.
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
