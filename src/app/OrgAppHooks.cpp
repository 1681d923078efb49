/*
 * Builds the default set of application hooks, each forwarding to the sound engine, the MIDI
 * layer, the LCD or the organ model, and keeps it in one replaceable holder that AppHooks hands
 * out by reference so callers and tests can swap single members. InstallGuiImplementations
 * separately plugs the wxWidgets implementations into the lower layers' setters.
 */
#include "app/OrgAppHooks.h"

#include "app/AppFrameDialogs.h"
#include "app/OrgProgressDlg.h"
#include "app/ShortcutDlg.h"
#include "app/WxBusyFeedback.h"
#include "app/WxPrompt.h"
#include "sound/OrgEvents.h"
#include "app/AudioChecker.h"
#include "console/ExFrameList.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgImages.h"
#include "console/ToolbarStatusDisplay.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgMainWindow.h"
#include "platform/OrgGlobals.h"
#include "foundation/MidiLcd.h"
#include "platform/OrgReplaceable.h"
#include "midi/OrgMidi.h"
#include "model/MIDIListenRunner.h"
#include "model/ShortcutEditor.h"
#include "model/TremSettingsRunner.h"
#include "settings/MIDIListenDialog.h"
#include "settings/TremSettingsDlg.h"
#include "sound/OrgSound.h"

#include <wx/app.h>
#include <wx/defs.h>

namespace {

// Members not set here (showAudioOutputs, loadDispositionList, showSkin, mainWindowCloses) stay
// empty std::function objects.
OrgAppHooks Defaults()
{
    OrgAppHooks hooks;
    hooks.runAudioCheck = RunAudioCheck;
    // Without an engine this answers false, as if no output had opened.
    hooks.openAllSounds = [] { return theSound != nullptr && theSound->OpenAllSounds(); };
    hooks.closeAllSounds = [] {
        if (theSound != nullptr)
            theSound->CloseAllSounds();
    };
    hooks.lcdShowBanner = [] { LcdShowBanner(); };
    hooks.midiPanic = [] {
        // Control change 123 (All Notes Off) with value 0, one message per channel: status 0xB0
        // ORed with channels 0 to 15 gives 0xB0 to 0xBF.
        for (uint8_t channel = 0; channel < 16; ++channel)
            SendShortNow(static_cast<uint8_t>(0xB0 | channel), 123, 0);
    };
    hooks.drainMidiInput = [] { DrainMidiInput(); };
    hooks.startMidi = [] { StartMidi(); };
    hooks.stopMidi = [] { StopMidi(); };
    hooks.writePipesFile = [] {
        if (theOrgan != nullptr)
            theOrgan->WritePipesFile();
    };
    // Frame and label are ignored; the command id is turned back into a zero-based index, so
    // EnclosureMeterFirst gives meter 0.
    hooks.createEnclosureMeter = [](wxWindow*, int id, const wxString&, const wxString& tip) {
        return CreateEnclosureMeter(id - OrgCmd::EnclosureMeterFirst, tip);
    };
    return hooks;
}

OrgReplaceable<OrgAppHooks> hooks_(Defaults());

} // namespace

OrgAppHooks& AppHooks()
{
    return hooks_.Get();
}

void InstallGuiImplementations()
{
    SetRealPrompt(&WxRealPrompt());
    SetShortcutEditor(EditShortcutCode);
    SetDefaultFrameDialogs(&AppFrameDialogs());
    SetDefaultMIDIListenRunner(&RealMIDIListenDialog());
    SetDefaultTremSettingsRunner(&RealTremSettingsDialog());
    SetStatusLineDisplay(&ToolbarStatusDisplay());
    SetRealProgressFactory(MakeProgressDialog);
    SetBusyFeedback(&WxBusyFeedback());
    InstallPanelWindows();
    InstallImageCodec();
    SetMainWindowFinder([]() -> wxWindow* {
        // A console application (a test without a display) has no windows.
        auto* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        return app != nullptr ? app->GetTopWindow() : nullptr;
    });
}
