// The reverb settings dialog on a real engine and the test plug-ins: the
// reverb values and the release mode heard while it is open and put back by
// Cancel, what OK stores, and the effect slots with their errors and editor.
#include "settings/ReverbSettingsDlg.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgConfig.h"
#include "settings/VstEffEditor.h"
#include "model/OrgStop.h"
#include "sound/OrgSound.h"
#include "sound/RenderBlock.h"
#include "sound/RenderTestSupport.h"
#include "sound/VstHost.h"
#include "sound/VstTestSupport.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vst_test::TestPlugin;
using vst_test::VariantPath;

// The control is set first and a text event is then sent by hand, because SetValue on a wxSpinCtrl
// raises no event of its own. The event's string carries the same number, so the dialog's handler
// sees it whether it reads the event or the control.
void Spin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxCommandEvent event(wxEVT_TEXT, spin->GetId());
    event.SetString(wxString::Format("%d", value));
    event.SetEventObject(spin);
    spin->ProcessWindowEvent(event);
}

void Click(wxCheckBox* box, bool value)
{
    SendCheck(box, box->GetId(), value);
}

void Select(wxChoice* choice, int item)
{
    SendChoice(choice, choice->GetId(), item);
}

// The button is looked up among the dialog's children. When it is missing, the assertion ends only
// this helper, and the calling test goes on with the failure recorded.
void Press(wxWindow& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// A real engine (port 0 open, port 1 closed) with its own plug-in host, the
// organ loaded or not.
class ReverbSettingsGui : public ::testing::Test {
protected:
    // Each test starts with port 0 open, port 1 closed, the internal reverb on and the global
    // organ pointing at the fixture's own. The prompt's logs of messages and file choosers start
    // empty, so only this test's prompts are counted.
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        vst_test::UseProbe();
        settings.Open();
        host = std::make_unique<VstHost>();
        sound = std::make_unique<OrgSound>();
        sound->ports[0].flags = SoundPort::Active;
        sound->ports[1].flags = 0;
        sound->internalReverb = true;
        theOrgan = &organ;
        TestPrompt().asked.clear();
        TestPrompt().choosers.clear();
    }
    // The global organ pointer is cleared first, so nothing outside the fixture keeps reaching its
    // organ. Then the engine and the host go, in the reverse of their creation order.
    void TearDown() override
    {
        theOrgan = nullptr;
        sound.reset();
        host.reset();
    }
    // Tests cancel by letting this pointer go out of scope without pressing OK; that destruction
    // is what they check as Cancel.
    std::unique_ptr<ReverbSettingsDlg> Open() { return std::make_unique<ReverbSettingsDlg>(nullptr); }
    // Returns the keys of the store's change log in the order they were written.
    std::vector<wxString> Written()
    {
        std::vector<wxString> keys;
        for (const StoreChange& change : settings.Store().changes)
            keys.push_back(change.key);
        return keys;
    }

    // Holds the store whose log of changes the tests read and clear.
    TestSettings settings;
    std::unique_ptr<VstHost> host;
    std::unique_ptr<OrgSound> sound;
    OrgFile organ;
    // Records, as a pair, each modification the dialog reports to the frame.
    RecordingFrameLink frame;
};

TEST_F(ReverbSettingsGui, BuildsBothPagesFromTheEngineTheStoreAndTheOrgan)
{
    // Dry and damp are set away from the other stored values, so the first and last spins show
    // they are read in that order. The middle three come from the store as it stands.
    g_orgConfig->SetEchoDry(20);
    g_orgConfig->SetEchoDamp(70);
    // With the organ, HideRelease set selects item 1 of the release mode. Without one, the choice
    // shows item 0 and is disabled like the spins.
    organ.HideRelease = true;
    for (bool withOrgan : {true, false}) {
        SCOPED_TRACE(withOrgan ? "organ" : "no organ");
        theOrgan = withOrgan ? &organ : nullptr;
        auto dialog = Open();
        EXPECT_EQ(dialog->GetTitle(), "Reverb settings");
        EXPECT_EQ(dialog->GetSize(), wxSize(500, 500));
        wxBookCtrlBase* book = dialog->GetBookCtrl();
        ASSERT_EQ(book->GetPageCount(), 2u);
        EXPECT_EQ(book->GetPageText(0), "Reverb");
        EXPECT_EQ(book->GetPageText(1), "VST");
        EXPECT_TRUE(dialog->useReverbCheck->GetValue());
        EXPECT_TRUE(dialog->useReverbCheck->IsEnabled());
        const int expected[5] = {20, 33, 100, 50, 70};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(dialog->valueSpin[i]->GetValue(), expected[i]) << i;
            EXPECT_EQ(dialog->valueSpin[i]->IsEnabled(), withOrgan);
        }
        EXPECT_EQ(dialog->releaseModeChoice->GetSelection(), withOrgan ? 1 : 0);
        EXPECT_EQ(dialog->releaseModeChoice->IsEnabled(), withOrgan);
        // Each of the four slot rows has a label from "1." to "4." and three buttons whose ids
        // count up from IdVstSelect, IdVstRemove and IdVstSettings by the slot's index.
        for (int s = 0; s < 4; ++s) {
            EXPECT_NE(book->GetPage(1)->FindWindowByLabel(wxString::Format("%d.", s + 1)), nullptr);
            EXPECT_EQ(dialog->vstPath[s]->GetValue(), "");
            EXPECT_FALSE(dialog->vstPath[s]->IsEditable());
            EXPECT_EQ(dialog->FindWindow(ReverbSettingsDlg::IdVstSelect + s)->GetLabel(), "...");
            EXPECT_EQ(dialog->FindWindow(ReverbSettingsDlg::IdVstRemove + s)->GetLabel(), "X");
            EXPECT_EQ(dialog->FindWindow(ReverbSettingsDlg::IdVstSettings + s)->GetLabel(), "Settings");
        }
    }
}

// What the open port's reverb, the organ and the store hold while the dialog
// is open and after OK or Cancel.
TEST_F(ReverbSettingsGui, ChangesAreHeardAtOnceKeptByOkAndUndoneByCancel)
{
    // Cancel runs first; the state reset at the top of each round undoes what the Cancel round
    // would otherwise leave for OK.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        g_orgConfig->SetEchoDry(33);
        organ.HideRelease = false;
        sound->internalReverb = true;
        settings.Store().ClearLog();
        frame.modifications.clear();
        // Port 1's dry is read before the dialog opens, so its staying the same shows that the
        // closed port received nothing.
        const float closedDry = sound->ports[1].reverb.GetDry();
        {
            auto dialog = Open();
            Spin(dialog->valueSpin[0], 80);
            // The spin's 80 reaches the model as 0.8, and the model reports double that: 80 → 0.8
            // → 1.6. After Cancel, the stored 33 comes back as 0.66.
            EXPECT_FLOAT_EQ(sound->ports[0].reverb.GetDry(), 1.6f) << "SetDry(0.8)";
            // One spin sends all five values.
            EXPECT_FLOAT_EQ(sound->ports[0].reverb.GetWidth(), 1.0f);
            // The stored room of 50 is passed as 0.5 and reported scaled: 0.5 × 0.28 + 0.7 = 0.84.
            EXPECT_FLOAT_EQ(sound->ports[0].reverb.GetRoomSize(), 0.28f * 0.5f + 0.7f);
            EXPECT_EQ(sound->ports[1].reverb.GetDry(), closedDry) << "a closed port is skipped";
            // The release mode and the reverb switch take effect on the organ and the engine at
            // once, before OK.
            Select(dialog->releaseModeChoice, 1);
            EXPECT_TRUE(organ.HideRelease);
            Click(dialog->useReverbCheck, false);
            EXPECT_FALSE(sound->internalReverb.load());
            EXPECT_TRUE(settings.Store().changes.empty()) << "the preview stores nothing";
            if (ok) {
                // Every value new, so that OK writes all six.
                for (int i = 1; i < 5; ++i)
                    Spin(dialog->valueSpin[i], 10 + i);
                Press(*dialog, wxID_OK);
            }
        }
        // Both rounds are checked here, after the dialog has gone. OK keeps the previewed values
        // and stores 80; Cancel puts back dry 33 and the switch and release mode of before.
        EXPECT_FLOAT_EQ(sound->ports[0].reverb.GetDry(), ok ? 1.6f : 0.66f);
        EXPECT_EQ(organ.HideRelease, ok);
        EXPECT_EQ(sound->internalReverb.load(), !ok);
        EXPECT_EQ(g_orgConfig->GetEchoDry(), ok ? 80 : 33);
        // OK reports exactly one modification; Cancel reports none.
        EXPECT_EQ(frame.modifications.size(), ok ? 1u : 0u);
        if (ok) {
            const std::vector<wxString> written = Written();
            // The first six writes are the switch and then the five values in spin order; later
            // writes, if any, are not checked here.
            ASSERT_GE(written.size(), 6u);
            EXPECT_EQ(std::vector<wxString>(written.begin(), written.begin() + 6), (std::vector<wxString>{"EchoUse", "EchoDry", "EchoWet", "EchoWidth", "EchoRoom",
                                                   "EchoDamp"}));
        }
    }
}

// The order in which the five values reach the reverb of each open port: a
// spin's change and the dialog's going (Cancel puts the old values back the
// same way); closed ports hear nothing.
TEST_F(ReverbSettingsGui, EachOpenPortGetsTheFiveValuesInOrder)
{
    using Setting = ReverbModel::Setting;
    // Describes one setter call seen by the observer. The value is compared with a tolerance of
    // 1e-6, so float rounding of the percentages does not fail the match.
    struct Call {
        int port;
        Setting setting;
        float x;
        bool operator==(const Call& o) const
        {
            return port == o.port && setting == o.setting && std::fabs(x - o.x) < 1e-6f;
        }
    };
    std::vector<Call> calls;
    // The observer finds the port by comparing the model's address with each port's reverb; a
    // model that belongs to no port records -1.
    ReverbModel::SetSettingObserver([&](const ReverbModel& model, Setting setting, float x) {
        int port = -1;
        for (int p = 0; p < OrgSound::PortCount; ++p)
            if (&sound->ports[p].reverb == &model)
                port = p;
        calls.push_back({port, setting, x});
    });
    // SetUp opens port 0 and this line opens port 2, so ports 0 and 2 are the ones expected to
    // hear calls.
    sound->ports[2].flags = SoundPort::Active; // ports 1 and 3 closed
    g_orgConfig->SetEchoDry(20);
    g_orgConfig->SetEchoWet(30);
    g_orgConfig->SetEchoWidth(40);
    g_orgConfig->SetEchoRoom(50);
    g_orgConfig->SetEchoDamp(60);
    // Builds the expected sequence: for port 0 and then port 2, all five setters in the order Dry,
    // Wet, Width, RoomSize, Damp, each given the stored percentage × 0.01.
    const auto applied = [](float dry, float wet, float width, float room, float damp) {
        std::vector<Call> expected;
        for (int port : {0, 2})
            for (const Call& c :
                 {Call{port, Setting::Dry, dry}, Call{port, Setting::Wet, wet},
                  Call{port, Setting::Width, width}, Call{port, Setting::RoomSize, room},
                  Call{port, Setting::Damp, damp}})
                expected.push_back(c);
        return expected;
    };
    {
        auto dialog = Open();
        // Calls made while the dialog was being built are discarded, so only the spin's calls are
        // compared.
        calls.clear();
        Spin(dialog->valueSpin[3], 100);
        // The room's 100 arrives as 1.0, while the other four values are resent unchanged.
        EXPECT_EQ(calls, applied(0.2f, 0.3f, 0.4f, 1.0f, 0.6f)) << "the room's spin";
        // The log is cleared again, so the next comparison holds only what the dialog's
        // destruction sends.
        calls.clear();
    }
    // Cancel resends the stored values in the same order, with the room back at 50 → 0.5.
    EXPECT_EQ(calls, applied(0.2f, 0.3f, 0.4f, 0.5f, 0.6f)) << "Cancel";
    // The observer captures this test's locals by reference, so it is removed before they go out
    // of scope.
    ReverbModel::SetSettingObserver(nullptr);
}

TEST_F(ReverbSettingsGui, OkMarksTheOrganModifiedEvenWithoutAChange)
{
    {
        auto dialog = Open();
        Press(*dialog, wxID_OK);
    }
    // One pair {true, false} is recorded even though no value was moved.
    EXPECT_EQ(frame.modifications, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST_F(ReverbSettingsGui, WithoutAnOrganOnlyTheSwitchHoldsAndNothingOfTheReverbIsStored)
{
    theOrgan = nullptr;
    // The store says the reverb is on, so a store still at true after OK shows that the unchecked
    // switch was not written.
    g_orgConfig->SetEchoUse(true);
    settings.Store().ClearLog();
    {
        auto dialog = Open();
        Click(dialog->useReverbCheck, false);
        Press(*dialog, wxID_OK);
    }
    // The engine's switch stays off after OK, although the store still holds it on.
    EXPECT_FALSE(sound->internalReverb.load()) << "for the rest of the run";
    EXPECT_TRUE(g_orgConfig->GetEchoUse());
    // Any keys written must be slot keys under "VST/"; none of the six reverb keys may appear.
    for (const wxString& key : Written())
        EXPECT_TRUE(key.StartsWith("VST/")) << key << ": only the slots are stored";
    EXPECT_TRUE(frame.modifications.empty());
}

TEST_F(ReverbSettingsGui, APluginThatDoesNotLoadIsReportedAndLeavesTheSlotEmpty)
{
    struct Case {
        const char* variant;
        const char* error; // empty: loads
    };
    const Case cases[] = {
        {"no_entry", "Main entry not found. Are you sure, this is a VST plugin???"},
        {"wrong_magic", "Error initializing VST."},
        {"gain", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // The slot held a working plug-in before.
        ASSERT_EQ(host->LoadEffect(0, VariantPath("no_editor")), "");
        TestPrompt().asked.clear();
        TestPrompt().choosers.clear();
        auto dialog = Open();
        EXPECT_EQ(dialog->vstPath[0]->GetValue(), VariantPath("no_editor"));
        // The next file chooser is answered with this case's plug-in.
        TestPrompt().ChooseFiles({wxString(VariantPath(c.variant))});
        Press(*dialog, ReverbSettingsDlg::IdVstSelect);
        ASSERT_EQ(TestPrompt().choosers.size(), 1u);
        EXPECT_EQ(TestPrompt().choosers[0].title, "Select VST plugin");
        EXPECT_EQ(TestPrompt().choosers[0].wildcard, "VST files (*.so)|*.so");
        // The chooser is offered the slot's current file as its proposal.
        EXPECT_EQ(TestPrompt().choosers[0].proposed, VariantPath("no_editor"));
        // A case with an empty error loads: no message appears, the new path is shown and the
        // host's slot holds it.
        if (*c.error == '\0') {
            EXPECT_TRUE(TestPrompt().asked.empty());
            EXPECT_EQ(dialog->vstPath[0]->GetValue(), VariantPath(c.variant));
            ASSERT_NE(host->GetEffect(0), nullptr);
            EXPECT_EQ(host->GetEffect(0)->path, VariantPath(c.variant));
            continue;
        }
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        // The message numbers slots from 1, so slot 0 reads "1.", followed by the loader's error
        // text.
        EXPECT_EQ(TestPrompt().asked[0].message,
                  wxString("Error loading 1. VST effect: ") + c.error);
        EXPECT_EQ(TestPrompt().asked[0].caption, "VST effect load");
        // A failed load leaves the slot empty rather than keeping the plug-in it held before.
        EXPECT_EQ(dialog->vstPath[0]->GetValue(), "");
        EXPECT_EQ(host->GetEffect(0), nullptr);
    }
}

TEST_F(ReverbSettingsGui, SlotsAreStoredByOkAndComeBackAfterCancel)
{
    TestPlugin gain(VariantPath("gain"));
    // A chooser cancelled changes nothing; "X" on an empty slot neither.
    {
        auto dialog = Open();
        // No answer is queued, so the chooser ends without a file.
        Press(*dialog, ReverbSettingsDlg::IdVstSelect + 1);
        Press(*dialog, ReverbSettingsDlg::IdVstRemove + 2);
        EXPECT_EQ(host->GetEffect(1), nullptr);
        EXPECT_EQ(host->GetEffect(2), nullptr);
    }
    // Chosen, then Cancel: the slot is empty again.
    {
        auto dialog = Open();
        TestPrompt().ChooseFiles({wxString(VariantPath("gain"))});
        Press(*dialog, ReverbSettingsDlg::IdVstSelect + 1);
        EXPECT_NE(host->GetEffect(1), nullptr) << "heard while the dialog is open";
    }
    // Destroying the dialog without OK unloads the plug-in that was chosen while it was open.
    EXPECT_EQ(host->GetEffect(1), nullptr);
    // Chosen with a parameter moved, then OK: file and parameters stored.
    {
        auto dialog = Open();
        TestPrompt().ChooseFiles({wxString(VariantPath("gain"))});
        Press(*dialog, ReverbSettingsDlg::IdVstSelect + 1);
        // The parameter is moved on the plug-in directly, and OK is expected to store it.
        host->GetEffect(1)->SetParameter(0, 0.25f);
        Press(*dialog, wxID_OK);
    }
    ASSERT_NE(host->GetEffect(1), nullptr);
    EXPECT_EQ(g_orgConfig->GetVstFile(1), VariantPath("gain"));
    // The parameter is stored under the key "test_gain" together with its index.
    EXPECT_FLOAT_EQ(g_orgConfig->GetVstParameter("test_gain", 0), 0.25f);
    // A stored parameter moved, then Cancel: the stored value comes back.
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->vstPath[1]->GetValue(), VariantPath("gain"));
        // The parameter is moved to 0.75 and then the slot is cleared, both while the dialog is
        // open.
        host->GetEffect(1)->SetParameter(0, 0.75f);
        Press(*dialog, ReverbSettingsDlg::IdVstRemove + 1);
        EXPECT_EQ(host->GetEffect(1), nullptr);
        EXPECT_EQ(dialog->vstPath[1]->GetValue(), "");
    }
    // Cancel reloads the stored file with its stored parameter, so 0.25 returns and 0.75 is lost.
    ASSERT_NE(host->GetEffect(1), nullptr) << "the stored plug-in is back";
    EXPECT_FLOAT_EQ(host->GetEffect(1)->GetParameter(0), 0.25f);
    EXPECT_EQ(g_orgConfig->GetVstFile(1), VariantPath("gain"));
}

TEST_F(ReverbSettingsGui, SettingsOpensThePluginsEditorSizedByItsRectangle)
{
    TestPlugin gain(VariantPath("gain"));
    auto dialog = Open();
    // Counts the plug-in editors among all top-level windows, so a test can see that none was
    // created.
    const auto editors = [] {
        int count = 0;
        for (wxWindow* window : wxTopLevelWindows)
            count += dynamic_cast<VstEffEditor*>(window) != nullptr;
        return count;
    };
    // Nothing opens on an empty slot, nor for a plug-in without an editor.
    Press(*dialog, ReverbSettingsDlg::IdVstSettings + 2);
    // A plug-in without an editor is loaded into slot 2 behind the dialog's back, and Settings on
    // it must still open nothing.
    ASSERT_EQ(host->LoadEffect(2, VariantPath("no_editor")), "");
    Press(*dialog, ReverbSettingsDlg::IdVstSettings + 2);
    EXPECT_EQ(editors(), 0);

    ASSERT_EQ(host->LoadEffect(0, VariantPath("gain")), "");
    VstPlugin* plugin = host->GetEffect(0);
    wxSize clientSize;
    wxWindow* parent = nullptr;
    bool openWhileShown = false;
    // Press blocks while the editor runs modally, so this callback is queued to run inside that
    // modal loop. It records the editor's client size, its parent and the plug-in's editorOpen
    // flag, then ends the editor with Cancel. If no modal editor exists yet, it requeues itself
    // and gives up after turnsLeft more tries.
    std::function<void(int)> whenShown = [&](int turnsLeft) {
        // turnsLeft is copied because the call that queued this callback has returned by the time
        // it runs; the other captures live until Press returns.
        wxTheApp->CallAfter([&, turnsLeft] {
            for (wxWindow* window : wxTopLevelWindows) {
                if (auto* editor = dynamic_cast<VstEffEditor*>(window); editor && editor->IsModal()) {
                    clientSize = editor->GetClientSize();
                    parent = editor->GetParent();
                    openWhileShown = plugin->editorOpen;
                    editor->EndModal(wxID_CANCEL);
                    return;
                }
            }
            if (turnsLeft > 0)
                whenShown(turnsLeft - 1);
        });
    };
    whenShown(200);
    // The plug-in's log is cleared, so only the calls made by Settings are searched.
    gain.ClearLog();
    // This returns only after the queued callback has ended the editor's modal loop.
    Press(*dialog, ReverbSettingsDlg::IdVstSettings);
    // The client area takes the size the plug-in reports for its rectangle.
    EXPECT_EQ(clientSize, wxSize(200, 120));
    EXPECT_EQ(parent, dialog.get());
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(plugin->editorOpen);
    const std::vector<std::string> log = gain.Log();
    // rfind at position 0 is a prefix test: some line of the log must start with "effect 15 ".
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("effect 15 ", 0) == 0;
    })) << "effEditClose";
}

// One voice through port 0's reverb: what a block sounds like with the room
// moved while the dialog is open, and after Cancel.
TEST(ReverbSettingsHeardGui, TheRoomIsHeardAndCancelBringsTheSoundBack)
{
    PELMORA_REQUIRE_GUI();
    // Each render builds its own organ and engine, so the three runs start from the same state.
    // With open set, the room is moved in a dialog; with cancel also set, that dialog is destroyed
    // before any sound is rendered.
    const auto render = [](bool open, bool cancel) {
        render_test::Organ o;
        o.sound->internalReverb = true;
        // The reverb as the port takes it from the settings when it opens.
        const OrgConfig& config = *g_orgConfig;
        ReverbModel& reverb = o.sound->ports[0].reverb;
        // The stored percentages become fractions, for example 50 → 0.5.
        reverb.SetDry(config.GetEchoDry() * 0.01f);
        reverb.SetWet(config.GetEchoWet() * 0.01f);
        reverb.SetWidth(config.GetEchoWidth() * 0.01f);
        reverb.SetRoomSize(config.GetEchoRoom() * 0.01f);
        reverb.SetDamp(config.GetEchoDamp() * 0.01f);
        auto block = render_test::MakeBlock(3, true, 10);
        o.Play(*block);
        std::unique_ptr<ReverbSettingsDlg> dialog;
        if (open) {
            dialog = std::make_unique<ReverbSettingsDlg>(nullptr);
            Spin(dialog->valueSpin[3], 100);
            if (cancel)
                dialog.reset();
        }
        // Long enough for the combs' feedback, which the room sets.
        std::vector<float> out(2 * 1024 * 6);
        for (int b = 0; b < 6; ++b)
            RenderBlock(out.data() + 2048 * b, 1024, o.sound->ports[0]);
        return out;
    };
    const auto before = render(false, false);
    EXPECT_NE(render(true, false), before) << "heard while open";
    // Equality is exact: Cancel must restore the room so precisely that every sample matches the
    // run without a dialog.
    EXPECT_EQ(render(true, true), before) << "gone after Cancel";
}

// The `gain` plug-in (half the level, 64 frames late) chosen for slot 0 while
// the dialog is open: port 0 plays through it, port 1 as before.
TEST(ReverbSettingsHeardGui, TheGainPluginOfSlotZeroActsOnPortZeroAloneAfterItsDelay)
{
    PELMORA_REQUIRE_GUI();
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    // Delay is the plug-in's lateness in frames; in interleaved stereo it spans 2 × 64 = 128
    // floats.
    constexpr int Frames = 1024, Delay = 64;
    const auto render = [](bool choose) {
        render_test::Organ o;
        // Each render has its own host, so a plug-in chosen in one run is not present in the
        // other.
        VstHost host;
        // The effect chain as the engine starts it when its sound opens.
        o.sound->LoadVstEffects();
        // Port 1 is opened too, so its output can be compared with and without the plug-in.
        o.sound->ports[1].flags = SoundPort::Active;
        auto block = render_test::MakeBlock(3, true, 10);
        o.Play(*block);
        // The dialog stays alive through the render, so the chosen plug-in is heard while the
        // dialog is open.
        ReverbSettingsDlg dialog(nullptr);
        if (choose) {
            TestPrompt().ChooseFiles({wxString(VariantPath("gain"))});
            Press(dialog, ReverbSettingsDlg::IdVstSelect + 0);
            EXPECT_NE(host.GetEffect(0), nullptr);
        }
        std::vector<std::vector<float>> out(2, std::vector<float>(2 * Frames));
        for (int p = 0; p < 2; ++p)
            RenderBlock(out[size_t(p)].data(), Frames, o.sound->ports[p]);
        return out;
    };
    const auto plain = render(false);
    const auto through = render(true);
    // The plain output must reach 0.01 somewhere, or the checks below would pass on silence.
    float loudest = 0.0f;
    for (float v : plain[0])
        loudest = std::max(loudest, std::fabs(v));
    ASSERT_GT(loudest, 0.01f) << "the voice sounds";
    for (size_t i = 0; i < 2 * Delay; ++i)
        ASSERT_EQ(through[0][i], 0.0f) << "frame " << i / 2 << ": the plug-in's delay";
    // After the delay, each sample is half the plain sample 128 floats earlier: float 200, which
    // is frame 100, must equal 0.5 × plain float 72.
    for (size_t i = 2 * Delay; i < 2 * Frames; ++i)
        ASSERT_NEAR(through[0][i], 0.5f * plain[0][i - 2 * Delay], 1e-6f) << "frame " << i / 2;
    // Equality is exact: slot 0 leaves port 1's output untouched.
    EXPECT_EQ(through[1], plain[1]) << "port 1 has no plug-in";
}

// A small organ with one stop on a real engine, its keys played as the MIDI
// thread plays them: under the MIDI lock.
struct KeyOrgan {
    render_test::Organ o{3};
    OrgStop stop;
    PipeSamplePtr block{MakeSustainedTestSample()};

    // Sets up one manual, numbered 1, with the stop on windchest group 1. Eight voice slots and
    // sounding marks give pipes 0 to 7, which the thread test cycles through.
    KeyOrgan()
    {
        o.organ.FirstManual = o.organ.LastManual = 1;
        stop.WindchestGroup = 1;
        stop.voiceSlot.assign(8, nullptr);
        stop.soundingMark.assign(8, 0);
    }
    // Velocity 100 presses the pipe and 0 releases it, under the same lock the MIDI thread takes.
    void Key(int pipe, bool down)
    {
        MidiLock lock;
        block->PlayPipe(down ? 100 : 0, pipe, stop, o.organ.Manuals[1]);
    }
};

TEST(ReverbSettingsHeardGui, OnlyReverbStartsNoReleaseVoice)
{
    PELMORA_REQUIRE_GUI();
    // Tries release mode item 0 and then item 1, each chosen in the dialog before the key is
    // played.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        KeyOrgan keys;
        ReverbSettingsDlg dialog(nullptr);
        Select(dialog.releaseModeChoice, mode);
        keys.Key(0, true);
        // Counts the voices in use with the key held, as the base for counting what the release
        // adds.
        const int held = keys.o.sound->voicesInUse.load();
        EXPECT_GT(held, 0);
        keys.Key(0, false);
        // Releasing under item 0 adds one voice; under item 1 it adds none.
        EXPECT_EQ(keys.o.sound->voicesInUse.load() - held, mode == 0 ? 1 : 0);
    }
}

// Keys are pressed and released on a player thread while the release mode
// changes on the GUI thread.
TEST(ReverbSettingsGuiThreads, TheReleaseModeChangesWhileKeysAreReleased)
{
    PELMORA_REQUIRE_GUI();
    KeyOrgan keys;
    {
        ReverbSettingsDlg dialog(nullptr);
        std::atomic<bool> running{true};
        // The player presses and releases pipes 0 to 7 in turn until told to stop, each call under
        // the MIDI lock.
        std::thread player([&] {
            for (int round = 0; running.load(); ++round) {
                keys.Key(round % 8, true);
                // Without a port rendering, the pool fills up; a key then
                // finds no voice, as on a full organ.
                keys.Key(round % 8, false);
            }
        });
        // Makes two hundred changes, alternating items 0 and 1, while the player runs.
        for (int i = 0; i < 200; ++i)
            Select(dialog.releaseModeChoice, i % 2);
        // The player is stopped and joined inside the scope, so no key is played while the dialog
        // is being destroyed.
        running = false;
        player.join();
    }
    // The dialog is destroyed without OK, so HideRelease returns to false.
    EXPECT_FALSE(keys.o.organ.HideRelease) << "Cancel: the mode of before";
}

// Where "..." starts looking for a plug-in: the first folder that exists of
// VST_PATH's list, the user's ~/.lxvst and ~/.vst, then the system's.
TEST(ReverbSettingsStartFolder, TheFirstExistingFolderOfThePluginPathsInTheirOrder)
{
    TempDir dir;
    // The home folder is made once; the cases add and remove folders below it and beside it.
    const std::string home = dir.File("home"), listed = dir.File("listed");
    ASSERT_TRUE(wxMkdir(home));
    struct Case {
        const char* what;
        std::vector<std::string> made; // folders that exist, below the temporary one
        const char* vstPath;           // below the temporary one, ':' separated
        std::string expected;          // below the temporary one; empty: the system's
    };
    const Case cases[] = {
        {"the listed folder that exists, not the missing one before it",
         {"listed", "home/.lxvst"},
         "missing:listed",
         "listed"},
        {"the user's .lxvst before .vst", {"home/.lxvst", "home/.vst"}, "missing", "home/.lxvst"},
        {"the user's .vst", {"home/.vst"}, nullptr, "home/.vst"},
        {"none of the user's", {}, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folders left by an earlier case are removed, so each case starts with only the folders
        // it lists.
        for (const char* folder : {"home/.lxvst", "home/.vst", "listed"})
            if (wxDirExists(dir.File(folder)))
                ASSERT_TRUE(wxRmdir(dir.File(folder)));
        for (const std::string& folder : c.made)
            ASSERT_TRUE(wxMkdir(dir.File(folder)));
        // Each ':' part becomes a path below the temporary folder, and the parts are joined back:
        // "missing:listed" becomes "<tmp>/missing:<tmp>/listed".
        std::string path;
        if (c.vstPath != nullptr)
            for (const wxString& part : wxStringTokenize(c.vstPath, ":"))
                path += (path.empty() ? "" : ":") + dir.File(part.ToStdString());
        ScopedEnv vst("VST_PATH", c.vstPath != nullptr ? path.c_str() : nullptr);
        // HOME points at the temporary home for the lookup.
        ScopedEnv user("HOME", home);
        const wxString found = VstStartFolder();
        if (!c.expected.empty()) {
            EXPECT_EQ(found, wxString::FromUTF8(dir.File(c.expected)));
            continue;
        }
        // Only a system folder, if this machine has one.
        wxString system;
        for (const char* folder :
             {"/usr/local/lib/lxvst", "/usr/local/lib/vst", "/usr/lib/lxvst", "/usr/lib/vst"})
            if (system.empty() && wxDirExists(folder))
                system = folder;
        EXPECT_EQ(found, system);
    }
}

} // namespace
