#pragma once
// The steps of opening and closing an organ that other parts of the program
// carry out: the sound engine and MIDI, the organ model's load, the console
// panel, the menus, the LCD and the disposition editor. The default does the
// real thing; tests install a recording double. ResetGlobalState() restores
// the default.
#include "platform/RegularFile.h"

#include <wx/string.h>

#include <memory>

class OrgFile;
class wxWindow;

// A disposition editor window that has just been created.
class NewDispoEd {
public:
    virtual ~NewDispoEd() = default;
    // Asks what to edit; false when the user declined.
    virtual bool PrepareDisposition() = 0;
    virtual void ShowEditor() = 0;
    virtual void DestroyEditor() = 0;
};

class OrgLoadSteps {
public:
    virtual ~OrgLoadSteps() = default;

    // The sound engine and MIDI.
    virtual bool HasSound();
    // Opens every output anew; true when one opened (the organ may sound).
    virtual bool OpenAllSounds();
    virtual void CloseAllSounds();
    virtual void SuspendMidi();
    virtual void ResumeMidi();
    virtual void MidiPanic();
    // Sends blank-separated hexadecimal MIDI bytes; empty or the error text.
    virtual wxString SendMidiHex(const wxString& text);
    virtual void SetOrganSounding(bool sounding);

    // The organ model.
    virtual std::unique_ptr<OrgFile> CreateOrgan();
    // Empty on success, "X" when the user cancelled, else the error text.
    virtual wxString LoadOrgan(OrgFile& organ, const wxString& path, const wxString& settingsPath,
                               bool managed);
    // Writes the user settings; false when the save was dropped.
    virtual bool SaveSettings(OrgFile& organ);

    // The console panel.
    virtual void RebuildConsole();
    virtual void RestoreWindowLayout();
    virtual void ShowEnclosurePedals(bool show);
    virtual void ShowManuals(bool show);
    virtual void RefreshAll();
    // Forgets every pointer into the model, which is about to go.
    virtual void ClearControls();

    // The rest of what a load touches.
    virtual void EnableShownSkin();
    virtual void LightGeneralMain();
    virtual void UpdateCouplerWindow();
    virtual void SetSetzerNumber(int number, bool displayOnly);
    virtual void UpdateRecentFilesMenu();
    virtual void UpdatePanelMenus();
    virtual void UpdateLayoutsMenu();
    virtual void LcdReset();
    virtual void ScheduleAutoTune();
    virtual void ResetAudioOverloads();

    // The disposition editor: focus for an open one, a new one.
    virtual void FocusEditor();
    virtual NewDispoEd* CreateEditor(wxWindow* parent);
};

// The steps in force; never null.
OrgLoadSteps& LoadSteps();
// Installs `steps` (not owned); nullptr restores the default.
OrgLoadSteps* SetLoadSteps(OrgLoadSteps* steps);

// The file a name given by the user opens: the name itself whenever anything
// stands there (a file, a folder, a FIFO, a device, a link, even a broken one);
// else the first of stem.pipes, stem.disp, stem.organ where anything stands
// (a name without an organ extension is a stem whole, dots and all); else
// the name unchanged.
wxString ResolveOrganPath(const wxString& path);

// What a load of the name `path` would find it cannot read, found out without
// reading anything. It reads the file ResolveOrganPath gives and, when that
// is a `.pipes` cache, the definition beside it; `file` is the one of them
// that a "Load error!" box names (the one read last when both can be read),
// and `cache` the cache when `file` is its definition.
struct OrganLoadProblem {
    regular_file::Problem problem = regular_file::Problem::None;
    wxString file;
    wxString cache;
};
OrganLoadProblem FindOrganLoadProblem(const wxString& path);

// The recent-files form of a path: without an organ extension.
wxString RecentFileEntry(const wxString& path);
