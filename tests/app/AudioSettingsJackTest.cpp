// "&Audio..." on the real frame with the demo organ and the engine on a JACK
// server of the test's own: the output moves to another port, the sound
// restarts there with its connections, and Cancel writes nothing. At start-up
// the outputs page chooses the device that the ports then open on.
#include "app/OrgFrame.h"

#include "app/OrgAppHooks.h"
#include "app/OrgWiring.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/AudioOutputApi.h"
#include "settings/AudioSettingsDlg.h"
#include "sound/OrgSound.h"
#include "support/DemoJackFrame.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>

#include <memory>
#include <string>

namespace {

const char System[] = "JACK: system";

AudioSettingsDlg* OpenAudioSettings()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<AudioSettingsDlg*>(window); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

void Choose(AudioSettingsDlg& dialog, int port, const wxString& device)
{
    wxChoice* choice = dialog.deviceChoice[port];
    const int item = choice->FindString(device, true);
    ASSERT_NE(item, wxNOT_FOUND) << device;
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(item);
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
}

void Press(AudioSettingsDlg& dialog, int id)
{
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The steps run inside the dialog's modal loop, on the dialog found there.
void WithDialog(std::vector<std::function<void(AudioSettingsDlg&)>> steps)
{
    std::vector<std::function<void()>> queued;
    for (auto& step : steps)
        queued.push_back([step] {
            AudioSettingsDlg* dialog = OpenAudioSettings();
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
        });
    QueueModalSteps(std::move(queued));
}

// The program's ports as jack_lsp shows them, each with what it feeds.
std::string ProgramConnections()
{
    std::string out;
    const std::string all = JackConnections();
    size_t at = 0;
    bool program = false;
    while (at < all.size()) {
        const size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        if (!line.empty() && line[0] != ' ')
            program = line.rfind("Pelmora", 0) == 0;
        if (program)
            out += line + "\n";
    }
    return out;
}

class AudioSettingsGuiJackThreads : public DemoJackFrame {
protected:
    // The tests open the sound themselves, as the program's start does.
    AudioSettingsGuiJackThreads() { jack.openSound = false; }
    void SetUp() override
    {
        DemoJackFrame::SetUp();
        if (HasFatalFailure())
            return;
        TestPrompt().asked.clear();
    }
    void RunMenuCommand(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // A device open behind the port.
    bool PortOpen(int port) const { return engine->backends[port].kind != 0; }
};

TEST_F(AudioSettingsGuiJackThreads, TheOutputMovesToAnotherPortAndPlaysThereConnected)
{
    ASSERT_TRUE(engine->OpenAllSounds());
    ASSERT_EQ(g_orgConfig->GetDefaultSound(0), System) << "the default the engine opened";
    ASSERT_TRUE(PortOpen(0));
    const std::string connected = ProgramConnections();
    ASSERT_NE(connected.find("system:playback_1"), std::string::npos) << JackConnections();

    // Cancel: nothing written, the port stays where it was.
    settings.Store().ClearLog();
    WithDialog({[](AudioSettingsDlg& d) { Choose(d, 0, "---"); }, [](AudioSettingsDlg& d) { Choose(d, 1, System); },
                [](AudioSettingsDlg& d) { Press(d, wxID_CANCEL); }});
    RunMenuCommand(OrgCmd::AudioSettings);
    EXPECT_TRUE(settings.Store().changes.empty());
    EXPECT_TRUE(PortOpen(0));

    // The same device on ports 0 and 1 is refused; on port 1 alone it is taken.
    WithDialog({[](AudioSettingsDlg& d) { Choose(d, 1, System); },
                [](AudioSettingsDlg& d) {
                    d.delaySpin[1]->SetValue(55);
                    Press(d, wxID_OK);
                },
                [](AudioSettingsDlg& d) {
                    EXPECT_EQ(d.focusedPort, 1);
                    Choose(d, 0, "---");
                    EXPECT_EQ(d.delaySpin[1]->GetValue(), 55);
                    Press(d, wxID_OK);
                }});
    RunMenuCommand(OrgCmd::AudioSettings);
    ASSERT_EQ(TestPrompt().asked.size(), 1u) << "the duplicate only; no reload question";
    EXPECT_EQ(TestPrompt().asked[0].caption, "Duplicated audio open");
    EXPECT_FALSE(settings.Store().HasEntry("Devices/DefaultSound0"));
    EXPECT_EQ(g_orgConfig->GetDefaultSound(1), System);
    EXPECT_EQ(g_orgConfig->GetSoundDeviceValue(System), 55);
    EXPECT_FALSE(PortOpen(0));
    EXPECT_TRUE(PortOpen(1));
    EXPECT_EQ(engine->mainPort.load(), 1);
    EXPECT_NE(ProgramConnections().find("system:playback_1"), std::string::npos) << JackConnections();
}

TEST_F(AudioSettingsGuiJackThreads, AtStartUpTheOutputsPageChoosesWhatThePortsOpen)
{
    // As at start-up: no port open yet, port 0's device gone.
    engine->CloseAllSounds();
    g_orgConfig->SetDefaultSound(0, "JACK: unplugged");
    WireProgram();
    WithDialog({[](AudioSettingsDlg& d) {
                    EXPECT_EQ(d.GetBookCtrl()->GetPageCount(), 1u);
                    EXPECT_EQ(d.deviceChoice[0]->GetStringSelection(),
                              "JACK: unplugged (not connected)");
                    Choose(d, 0, "---");
                    Choose(d, 2, System);
                },
                [](AudioSettingsDlg& d) { Press(d, wxID_OK); }});
    AppHooks().showAudioOutputs(frame);
    EXPECT_FALSE(settings.Store().HasEntry("Devices/DefaultSound0"))
        << "the missing device is let go";
    EXPECT_EQ(g_orgConfig->GetDefaultSound(2), System);
    EXPECT_FALSE(PortOpen(2)) << "the start-up opens the ports itself";
    EXPECT_TRUE(AppHooks().openAllSounds());
    EXPECT_TRUE(PortOpen(2));
    EXPECT_FALSE(PortOpen(0));
    EXPECT_TRUE(TestPrompt().asked.empty());
}

} // namespace
