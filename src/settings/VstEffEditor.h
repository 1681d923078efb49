#pragma once
// The modal "Effect editor" dialog that hosts a loaded plug-in's own editor
// window: the plug-in draws into the dialog's client area (an X11 window),
// gets idle calls every 100 ms while its editor is open, and is handed the
// keys typed into the dialog.
#include <wx/dialog.h>
#include <wx/timer.h>

class VstPlugin;

class VstEffEditor : public wxDialog {
public:
    static constexpr int IdleTimerId = 100;

    VstEffEditor(wxWindow* parent, VstPlugin* plugin);
    // Stops the idle calls and closes the plug-in's editor.
    ~VstEffEditor() override;

    void OnIdleTimer(wxTimerEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    VstPlugin* plugin;
    wxTimer* idleTimer;

private:
    void SendKey(wxKeyEvent& event, int opcode);

    wxDECLARE_CLASS(VstEffEditor);
    wxDECLARE_EVENT_TABLE();
};

// The effect's virtual key for a key code of the toolkit, 0 when it has none.
int VstVirtualKey(int keyCode);

// Shows the editor of the plug-in in `slot` modally: nothing for an empty
// slot or a plug-in without an editor; a message when there is no X11 display
// for the plug-in to draw on.
void OpenVstEditor(wxWindow* parent, unsigned slot);
