#pragma once
// The services the start-up and the main frame call that other parts of the
// program provide: opening the audio outputs, the audio check and its settings
// page, the LCD banner, the MIDI input drain, the disposition list, the .PIPES
// cache, skin panels and the status-bar meters. Most members default to a
// plain function that already does the real thing; those marked "Default:
// none" are empty until the program's wiring (WireProgram, app/OrgWiring.h)
// or a test installs them, and their callers skip them while empty.
// ResetGlobalState() puts the defaults back.
#include <wx/string.h>

#include <functional>

class wxWindow;

struct OrgAppHooks {
    // The start-up audio check; wxID_SETUP asks for the audio settings' outputs
    // page. Default: the real check (wxID_OK at once when nothing is missing).
    std::function<int()> runAudioCheck;
    // Shows the audio settings dialog with only its outputs page, modal over
    // `parent`. Default: none.
    std::function<void(wxWindow* parent)> showAudioOutputs;
    // Opens every configured audio output; false when none could be opened.
    // Default: the engine's, false without an engine.
    std::function<bool()> openAllSounds;
    // Closes every audio output, finishing a recording. Default: the engine's,
    // nothing without one.
    std::function<void()> closeAllSounds;
    // The LCD start-up banner. Default: nothing.
    std::function<void()> lcdShowBanner;
    // Builds the engine's map from MIDI events to dispositions. Default: none.
    std::function<void()> loadDispositionList;
    // All Notes Off on all 16 channels at once. Default: sent through the MIDI
    // output, nothing without one.
    std::function<void()> midiPanic;
    // Takes every message word waiting in the MIDI manager's input queue and
    // processes it; called on the GUI thread on each wake-up. Default: the
    // manager's drain (nothing while no manager exists).
    std::function<void()> drainMidiInput;
    // Creates the MIDI manager with its timer and opens the devices named in
    // the settings; input stays suspended until the sound opens. Without any
    // device or MIDI service it still starts, with empty lists. Default: the
    // program's manager.
    std::function<void()> startMidi;
    // The manager's orderly stop after the engine's exit steps: timer,
    // devices, queues, output thread. Default: the program's manager.
    std::function<void()> stopMidi;
    // Writes the loaded organ's .PIPES cache. Default: the model's writer.
    std::function<void()> writePipesFile;
    // Shows skin panel `index` of the loaded organ (negative: hides the shown
    // one) and answers the window now shown, or null. Default: none.
    std::function<wxWindow*(int index)> showSkin;
    // Creates enclosure meter `id` (OrgCmd::EnclosureMeter(index)) with its label and tool tip
    // on the toolbar; answers the meter window or null. Default: none.
    std::function<wxWindow*(wxWindow* frame, int id, const wxString& label, const wxString& toolTip)>
        createEnclosureMeter;
    // The main window closes for good (its close was not held back), and the
    // program ends with it: the frame calls it before it closes the organ and
    // the sound. Default: none (the application installs its end's care for
    // a JACK server that does not answer).
    std::function<void()> mainWindowCloses;
};

OrgAppHooks& AppHooks();

// Installs the GUI's implementations of the interfaces the lower layers call
// and that have no neutral default worth keeping: the real prompt, the
// shortcut editor, the application's menu windows, the MIDI event dialog, the
// toolbar's status line, the loading progress dialog, the organ's panel
// windows, the main window that parents the engine's dialogs, the picture
// codec, the busy cursor and input block of the engine's waits. They stay
// installed across ResetGlobalState(). The program calls it first thing; so
// does the test main.
void InstallGuiImplementations();
