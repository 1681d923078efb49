#include "console/OrgFontPainter.h"
#include "app/OrgWiring.h"

#include "app/FrameMenuCommand.h"
#include "app/OrgAppHooks.h"
#include "app/OrgFrame.h"
#include "combination/OrgCombinationHooks.h"
#include "combination/OrgPiston.h"
#include "console/ConsoleNeighbours.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/FrameDialogs.h"
#include "console/OrgToolbar.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEdTables.h"
#include "editor_dialogs/AddPanelDlg.h"
#include "editor_dialogs/AppearancePrompts.h"
#include "editor_dialogs/ChoicePrompts.h"
#include "editor_dialogs/NumericPrompts.h"
#include "editor_dialogs/PanelControlPrompt.h"
#include "editor_dialogs/PanelObjectPrompts.h"
#include "editor_dialogs/PipeManagerDlg.h"
#include "editor_dialogs/PlacementPrompts.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "foundation/MidiOutput.h"
#include "intonation/Inton2Dlg.h"
#include "midi/OrgMidi.h"
#include "model/ConsolePanelLink.h"
#include "model/ControlDialogRunner.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgControlHooks.h"
#include "model/OrgDivisionalLink.h"
#include "model/OrgEngineLink.h"
#include "model/OrgFrameLink.h"
#include "model/OrgRedrawSink.h"
#include "model/TremSettingsRunner.h"
#include "sound/OrgSound.h"

#include <cstdio>

namespace {

// One hook the program needs: whether its owner is there to install it, and
// whether something did.
struct HookCheck {
    const char* name;
    bool (*ownerPresent)();
    bool (*installed)();
};

bool Always()
{
    return true;
}

bool FrameExists()
{
    return GetMainFrame() != nullptr;
}

bool PanelExists()
{
    return GetMainPanel() != nullptr;
}

bool ToolbarExists()
{
    return GetToolbar() != nullptr;
}

bool EngineExists()
{
    return theSound != nullptr;
}

bool MidiManagerExists()
{
    return theMidi.load() != nullptr;
}

bool CouplersWindowOpen()
{
    return GetCouplerFrame() != nullptr;
}

bool EditorOpen()
{
    return GetDispoEdLink() != nullptr;
}

// clang-format off
const HookCheck hookChecks[] = {
    // Installed by WireProgram.
    {"model: caption measuring (measureCaption)", Always,
     [] { return bool(ControlHooks().measureCaption); }},
    {"console: the main frame's commands (processCommand)", Always,
     [] { return bool(ConsoleNeighbours().processCommand); }},
    {"console: the skin panels' refresh (updateSkinPanels)", Always,
     [] { return bool(ConsoleNeighbours().updateSkinPanels); }},
    {"app: the audio outputs page (showAudioOutputs)", Always,
     [] { return bool(AppHooks().showAudioOutputs); }},
    {"app: the disposition list (loadDispositionList)", Always,
     [] { return bool(AppHooks().loadDispositionList); }},
    {"app: skin panels (showSkin)", Always, [] { return bool(AppHooks().showSkin); }},
    {"model: the reversible pistons' relighting (forEachReversiblePiston)", Always,
     [] { return bool(ControlHooks().forEachReversiblePiston); }},
    // Real defaults in OrgAppHooks.cpp; a test may empty them.
    {"settings: the MIDI listen dialog (MIDIListenRunner)", Always,
     [] { return GetMIDIListenRunner() != nullptr; }},
    {"settings: the tremulant dialog (TremSettingsRunner)", Always,
     [] { return GetTremSettingsRunner() != nullptr; }},
    {"app: the audio check (runAudioCheck)", Always, [] { return bool(AppHooks().runAudioCheck); }},
    {"app: opening the audio outputs (openAllSounds)", Always,
     [] { return bool(AppHooks().openAllSounds); }},
    {"app: closing the audio outputs (closeAllSounds)", Always,
     [] { return bool(AppHooks().closeAllSounds); }},
    {"app: the LCD banner (lcdShowBanner)", Always, [] { return bool(AppHooks().lcdShowBanner); }},
    {"app: MIDI panic (midiPanic)", Always, [] { return bool(AppHooks().midiPanic); }},
    {"app: the MIDI input drain (drainMidiInput)", Always,
     [] { return bool(AppHooks().drainMidiInput); }},
    {"app: the MIDI manager's start (startMidi)", Always, [] { return bool(AppHooks().startMidi); }},
    {"app: the MIDI manager's stop (stopMidi)", Always, [] { return bool(AppHooks().stopMidi); }},
    {"app: the .PIPES cache (writePipesFile)", Always, [] { return bool(AppHooks().writePipesFile); }},
    {"app: the enclosure meters (createEnclosureMeter)", Always,
     [] { return bool(AppHooks().createEnclosureMeter); }},
    // Installed with the engine's own code, which the engine's test programs
    // run without this wiring.
    {"sound: the engine link (OrgEngineLink)", Always, [] { return GetOrgEngineLink() != nullptr; }},
    {"combination: the divisionals (OrgDivisionalLink)", Always,
     [] { return GetOrgDivisionalLink() != nullptr; }},
    // Installed by their owner while it exists.
    {"midi: the MIDI output (MidiOutputLink)", MidiManagerExists,
     [] { return GetMidiOutputLink() != nullptr; }},
    {"app: the frame link (OrgFrameLink)", FrameExists, [] { return GetOrgFrameLink() != nullptr; }},
    {"console: the panel link (ConsolePanelLink)", PanelExists,
     [] { return GetConsolePanelLink() != nullptr; }},
    {"console: the redraw sink (OrgRedrawSink)", PanelExists, [] { return GetRedrawSink() != nullptr; }},
    {"model: the compact view (isCompactView)", PanelExists,
     [] { return bool(ControlHooks().isCompactView); }},
    {"combination: \"Show divisionals\" (showDivisionals)", PanelExists,
     [] { return bool(CombinationHooks().showDivisionals); }},
    {"console: the toolbar strip (toolbarShown)", ToolbarExists,
     [] { return bool(ConsoleNeighbours().toolbarShown); }},
    {"model: the command channel (commandChannel)", EngineExists,
     [] { return bool(ControlHooks().commandChannel); }},
    {"combination: Setzer SET (isSetzerSet)", EngineExists,
     [] { return bool(CombinationHooks().isSetzerSet); }},
    {"combination: analog inputs (setInputValue)", EngineExists,
     [] { return bool(CombinationHooks().setInputValue); }},
    {"console: the couplers window's view (showCouplers)", CouplersWindowOpen,
     [] { return bool(ControlHooks().showCouplers); }},
    {"model: the editor's drawstop check (checkDrawstopPosition)", EditorOpen,
     [] { return bool(ControlHooks().checkDrawstopPosition); }},
    {"combination: the editor's push button check (checkPushbuttonPosition)", EditorOpen,
     [] { return bool(CombinationHooks().checkPushbuttonPosition); }},
    {"intonation: the stop intonation dialog (ControlDialogRunner)", Always,
     [] { return GetControlDialogRunner() != nullptr; }},
};
// clang-format on

} // namespace

void WireProgram()
{
    // The prompt, the shortcut editor, the menu windows, the MIDI event dialog
    // and the status line.
    InstallGuiImplementations();
    // Labels sized by their caption are laid out while an organ loads.
    OrgFontPainter::InstallCaptionMeasure();

    // The console's keys send the frame's commands; ids without a menu item
    // (the keypad's Setzer digits) still reach the frame's handler.
    ConsoleNeighbours().processCommand = [](int id) { RunFrameCommand(GetMainFrame(), id); };
    // A control changed by MIDI, the console or the Setzer shows on the
    // organ's bitmap panels too.
    ConsoleNeighbours().updateSkinPanels = [] {
        if (theOrgan != nullptr)
            PanelWindows(*theOrgan).UpdateChangedObjects();
    };

    OrgAppHooks& app = AppHooks();
    app.showAudioOutputs = [](wxWindow* parent) { GetFrameDialogs().ShowAudioSettings(parent, true); };
    app.loadDispositionList = [] {
        if (theSound != nullptr)
            theSound->LoadDispositionList();
    };
    app.showSkin = [](int index) -> wxWindow* {
        return theOrgan != nullptr ? PanelWindows(*theOrgan).ShowSkin(index) : nullptr;
    };

    InstallPistonRelighting();
    // The editor's prompts for the console's look.
    AddStandardTablesInstaller(InstallAppearancePrompts);
    // The editor's prompts that choose from the organ's own lists.
    AddStandardTablesInstaller(InstallChoicePrompts);
    // The editor's prompts for counts, volumes, keys and other single numbers.
    AddStandardTablesInstaller(InstallNumericPrompts);
    // A stop's "&Intonation..." voices it pipe by pipe.
    InstallStopIntonationDialog();
    // The editor's dialogs that place controls on the console and wire them.
    AddStandardTablesInstaller(InstallPlacementPrompts);
    // The editor's dialogs for the pictures of a bitmap panel's objects.
    AddStandardTablesInstaller(InstallPanelObjectPrompts);
    // A panel object's "Control" links it to an organ control.
    AddStandardTablesInstaller(InstallPanelControlPrompt);
    // "&Add" on the panels asks for a name or a skin.
    InstallAddPanelDialog();
    // A stop's "Pipes..." opens the pipe manager.
    AddStandardTablesInstaller(InstallPipeManager);
}

std::vector<wxString> FindUnwiredHooks()
{
    std::vector<wxString> names;
    for (const HookCheck& check : hookChecks)
        if (check.ownerPresent() && !check.installed())
            names.emplace_back(check.name);
    return names;
}

int ReportUnwiredHooks()
{
    const std::vector<wxString> names = FindUnwiredHooks();
    for (const wxString& name : names)
        std::fprintf(stderr, "Pelmora: hook not installed: %s\n", name.utf8_str().data());
    return static_cast<int>(names.size());
}
