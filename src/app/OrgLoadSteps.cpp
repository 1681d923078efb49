/*
 * Gives the load and close sequence one replaceable object through which it reaches the sound
 * engine, MIDI, the organ model, the console panel, the menus, the LCD and the disposition editor,
 * and works out which file a name given by the user opens. LoadSteps() returns whatever
 * SetLoadSteps installed, else a default built on first use. Most default methods forward to a
 * global (theSound, theOrgan, the main frame or one of its windows) and skip the call when that is
 * absent. ResolveOrganPath picks the file, FindOrganLoadProblem checks it and, for a .pipes cache,
 * the definition read with it, and RecentFileEntry gives the form kept in the recent list.
 */
#include "app/OrgLoadSteps.h"

#include "app/OrgFrame.h"
#include "console/OrgMainMenu.h"
#include "combination/OrgRegSet.h"
#include "console/OrgSetzer.h"
#include "console/CouplerFrame.h"
#include "console/ExFrame.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEd.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "files/OrgFileLoad.h"
#include "files/PipesFile.h"
#include "platform/OrgReplaceable.h"
#include "foundation/OrgUtil.h"
#include "foundation/MidiLcd.h"
#include "sound/OrgSound.h"

#include <wx/filename.h>

namespace {
// A function-local static is built on the first call, so the default exists whenever it is first
// asked for, whatever the order of static initialisation.
OrgLoadSteps& DefaultSteps()
{
    static OrgLoadSteps steps;
    return steps;
}

// SetLoadSteps and LoadSteps only pass through to this holder, which gets the default's factory so
// that Get() has something to return before anything is installed.
OrgReplaceable<OrgLoadSteps*> steps_(DefaultSteps);

// Null without a main frame; each panel step below then does nothing.
PelmorPanel* Panel()
{
    OrgFrame* frame = GetMainFrame();
    return frame != nullptr ? frame->GetPanel() : nullptr;
}
} // namespace

OrgLoadSteps& LoadSteps()
{
    return steps_.Get();
}

OrgLoadSteps* SetLoadSteps(OrgLoadSteps* steps)
{
    return steps_.Set(steps);
}

bool OrgLoadSteps::HasSound() { return theSound != nullptr; }
bool OrgLoadSteps::OpenAllSounds() { return theSound != nullptr && theSound->OpenAllSounds(); }
void OrgLoadSteps::CloseAllSounds()
{
    if (theSound != nullptr)
        theSound->CloseAllSounds();
}
void OrgLoadSteps::SuspendMidi() { ::SuspendMidi(); }
void OrgLoadSteps::ResumeMidi() { ::ResumeMidi(); }
void OrgLoadSteps::MidiPanic() { ::MidiPanic(); }
wxString OrgLoadSteps::SendMidiHex(const wxString& text)
{
    // Without a sound engine SendMidiHexText takes the text instead, so the call still returns
    // empty or an error text.
    return theSound != nullptr ? theSound->SendMidiHex(text, false) : SendMidiHexText(text, false);
}
void OrgLoadSteps::SetOrganSounding(bool sounding)
{
    if (theSound != nullptr)
        theSound->organSounding = sounding;
}

std::unique_ptr<OrgFile> OrgLoadSteps::CreateOrgan() { return std::make_unique<OrgFile>(); }
wxString OrgLoadSteps::LoadOrgan(OrgFile& organ, const wxString& path, const wxString& settingsPath,
                                 bool managed)
{
    return organ.Load(path, settingsPath, managed);
}
bool OrgLoadSteps::SaveSettings(OrgFile& organ) { return organ.SaveSettings(organ.DispositionPath, false); }

void OrgLoadSteps::RebuildConsole()
{
    if (PelmorPanel* panel = Panel())
        panel->RebuildConsole();
}
void OrgLoadSteps::RestoreWindowLayout()
{
    if (PelmorPanel* panel = Panel())
        panel->RestoreWindowLayout();
}
void OrgLoadSteps::ShowEnclosurePedals(bool show)
{
    if (PelmorPanel* panel = Panel())
        panel->ShowEnclosurePedals(show);
}
void OrgLoadSteps::ShowManuals(bool show)
{
    if (PelmorPanel* panel = Panel())
        panel->ShowManuals(show);
}
void OrgLoadSteps::RefreshAll()
{
    if (PelmorPanel* panel = Panel())
        panel->RefreshAll();
}
void OrgLoadSteps::ClearControls()
{
    if (PelmorPanel* panel = Panel())
        panel->ClearControls();
}

void OrgLoadSteps::EnableShownSkin()
{
    // Nothing happens without an organ or when no skin window was shown.
    if (theOrgan != nullptr)
        if (ExFrame* skin = PanelWindows(*theOrgan).LastShownSkin())
            skin->Enable();
}
void OrgLoadSteps::LightGeneralMain()
{
    if (theOrgan == nullptr)
        return;
    if (OrgFrameGeneral* general = theOrgan->GetGeneralMain()) {
        // The general is marked lit and a redraw is queued rather than drawn at once.
        general->lit = true;
        general->PostRedraw();
    }
}
void OrgLoadSteps::UpdateCouplerWindow()
{
    UpdateCouplerFrameAll();
}
void OrgLoadSteps::SetSetzerNumber(int number, bool displayOnly) { ::SetSetzerNumber(number, displayOnly); }
void OrgLoadSteps::UpdateRecentFilesMenu()
{
    if (OrgFrame* frame = GetMainFrame())
        frame->UpdateRecentFiles();
}
void OrgLoadSteps::UpdatePanelMenus()
{
    if (OrgFrame* frame = GetMainFrame())
        frame->GetMainMenu().UpdatePanelMenus();
}
void OrgLoadSteps::UpdateLayoutsMenu()
{
    if (OrgFrame* frame = GetMainFrame())
        frame->GetMainMenu().UpdateLayoutsMenu();
}
void OrgLoadSteps::LcdReset()
{
    ::LcdReset();
}
void OrgLoadSteps::ScheduleAutoTune()
{
    // Only when the fine-tune meter exists; the tuning is scheduled, not run here.
    if (OrgTransMeter* fineTune = FrameMeters().fineTune)
        fineTune->ScheduleAutoTune();
}
void OrgLoadSteps::ResetAudioOverloads() {}

void OrgLoadSteps::FocusEditor()
{
    if (DispoEdLink* editor = GetDispoEdLink())
        editor->FocusEditor();
}
namespace {

// The editor as the main frame opens it: asked first, then shown or gone.
class FrameDispoEd final : public DispoEd, public NewDispoEd {
public:
    using DispoEd::DispoEd;
    using DispoEd::ShowEditor;
    bool PrepareDisposition() override { return DispoEd::PrepareDisposition(); }
    // Shows through DispoEd's own ShowEditor with true; the using declaration above keeps the base
    // overloads visible beside this override.
    void ShowEditor() override { DispoEd::ShowEditor(true); }
    void DestroyEditor() override { DispoEd::DestroyEditor(); }
};

} // namespace

// The caller ends it with DestroyEditor rather than deleting the pointer.
NewDispoEd* OrgLoadSteps::CreateEditor(wxWindow* parent)
{
    // The window owns itself: the framework deletes it after Destroy().
    return new FrameDispoEd(parent);
}

namespace {

bool AnythingAt(const wxString& name)
{
    // fn_str converts the name to the file-system encoding before the check.
    return regular_file::AnythingAt(std::string(name.fn_str()));
}

// The definition a load of the cache at `cachePath` reads with it: the one
// the cache finds beside it; else what stands at its stem's .disp or .organ
// name that the cache passes over (a folder); else the .disp name, where
// nothing stands.
wxString CacheDefinition(const wxString& cachePath)
{
    // Example: for /o/Big.pipes with no definition found beside it, /o/Big.disp is tried, then
    // /o/Big.organ; when neither stands there /o/Big.disp is returned, so the problem check
    // reports that missing name.
    const wxString found = pipes_file::FindDefinitionBeside(cachePath);
    if (!found.empty())
        return found;
    wxFileName name(cachePath);
    for (const char* ext : {"disp", "organ"}) {
        name.SetExt(ext);
        if (AnythingAt(name.GetFullPath()))
            return name.GetFullPath();
    }
    name.SetExt("disp");
    return name.GetFullPath();
}

} // namespace

wxString ResolveOrganPath(const wxString& path)
{
    // What stands at the name given is the file asked for, to be read or
    // refused as it is: a cache or an earlier conversion beside it is no
    // stand-in for a FIFO, a device or a folder there.
    if (AnythingAt(path))
        return path;
    // A name without an organ extension gets .pipes appended, so SetExt replaces only that: "St.
    // Anne" tries "St. Anne.pipes", then .disp and .organ, never "St.pipes".
    wxFileName name(IsOrganFileName(path) ? path : path + ".pipes");
    for (const char* ext : {"pipes", "disp", "organ"}) {
        name.SetExt(ext);
        if (AnythingAt(name.GetFullPath()))
            return name.GetFullPath();
    }
    // Nothing found: the name as given, so the later problem check reports it.
    return path;
}

OrganLoadProblem FindOrganLoadProblem(const wxString& path)
{
    const wxString file = ResolveOrganPath(path);
    OrganLoadProblem found{OrganFileProblem(file), file};
    // A cache is only read together with its definition.
    if (found.problem == regular_file::Problem::None && file.EndsWith(".pipes")) {
        found.file = CacheDefinition(file);
        found.cache = file;
        found.problem = OrganFileProblem(found.file);
    }
    return found;
}

wxString RecentFileEntry(const wxString& path)
{
    // An organ name loses only its last extension: /o/Big.pipes becomes /o/Big; any other name
    // stays whole.
    if (!IsOrganFileName(path))
        return path;
    wxFileName name(path);
    name.ClearExt();
    return name.GetFullPath();
}
