// Opening and closing organs in the main frame: the load and unload in their
// fixed order, the open commands, the recent-files list, Revert, the per-organ
// settings save and the editor command.
#include "app/OrgAppHooks.h"
#include "sound/OrgEvents.h"
#include "app/OrgFrame.h"
#include "console/OrgMainMenu.h"
#include "app/OrgLoadSteps.h"
#include "app/OrgProgressDlg.h"
#include "app/OrgVersion.h"
#include "files/MakeUserFilePath.h"
#include "foundation/ShowErrorBox.h"
#include "console/PelmorPanel.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "files/OrgFileLoad.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgFileConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <vector>

namespace {

const char* const LoadCancelled = "X";

bool InsideWindow(wxObject* object, wxWindow* root)
{
    // Not wxDynamicCast: its casts on a timer or another non-window object
    // are undefined before it checks the class.
    for (auto* window = dynamic_cast<wxWindow*>(object); window != nullptr;
         window = window->GetParent())
        if (window == root)
            return true;
    return false;
}

// While a model is half built, the console panel's timers, its mouse and key
// input and the redraw events of controls would reach into it: they are
// dropped (the load ends with a full rebuild of the console).
class LoadingFilter : public wxEventFilter {
public:
    explicit LoadingFilter(wxWindow* panel) : panel_(panel) { wxEvtHandler::AddFilter(this); }
    ~LoadingFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == EVT_ORG_DRAWSTOP_CHANGED || type == EVT_ORG_BUTTON_CHANGED || type == EVT_ORG_ENCLOSURE_CHANGED)
            return Event_Ignore;
        if (panel_ != nullptr && (type == wxEVT_TIMER || event.IsKindOf(wxCLASSINFO(wxMouseEvent)) ||
                                  event.IsKindOf(wxCLASSINFO(wxKeyEvent))) &&
            InsideWindow(event.GetEventObject(), panel_))
            return Event_Ignore;
        return Event_Skip;
    }

private:
    wxWindow* panel_;
};

void SendMidiText(const wxString& text, const wxString& failure)
{
    const wxString error = LoadSteps().SendMidiHex(text);
    if (!error.empty())
        ShowErrorBox(failure + "\n" + error);
}

// The file Revert rewrites: the disposition itself, never the `.pipes` cache;
// after a load from the cache the definition beside it. Empty for none.
wxString RevertDefinitionPath(const wxString& dispositionPath)
{
    if (dispositionPath.empty())
        return wxString();
    wxFileName name(dispositionPath);
    if (name.GetExt().Lower() != "pipes")
        return name.FileExists() ? dispositionPath : wxString();
    for (const char* ext : {"disp", "organ"}) {
        name.SetExt(ext);
        if (name.FileExists())
            return name.GetFullPath();
    }
    return wxString();
}

} // namespace

bool OrgFrame::LoadOrgan(const wxString& path, bool managed)
{
    // A closed frame is deleted from the event loop, which the load's yields
    // run: a load begun now would go on inside a deleted frame.
    if (loading_ || closing_) {
        loadOutcome_ = loading_ ? "refused: another load runs" : "refused: the frame is closing";
        return false;
    }
    // Every way of opening a file ends here: one that cannot be read is
    // refused before the organ being played is closed, which plays on. The
    // load asks again of what it reads, which may have changed since.
    if (RefusedUnreadable(path, false)) {
        loadOutcome_ = "refused: the file cannot be read";
        return false;
    }
    wxBusyCursor busy;
    if (!CloseOrgan()) {
        loadOutcome_ = "refused: the organ loaded before waits for its save";
        return false;
    }
    OrgLoadSteps& steps = LoadSteps();
    const bool withSound = steps.HasSound();
    bool soundReady = false;
    if (withSound) {
        soundReady = steps.OpenAllSounds();
        steps.SuspendMidi();
    }
    const wxString file = ResolveOrganPath(path);

    organ_ = steps.CreateOrgan();
    theOrgan = organ_.get();
    loading_ = true;
    UpdatePass();
    loadingFilter_ = std::make_unique<LoadingFilter>(panel_);
    const wxString result = steps.LoadOrgan(*organ_, file, MakeUserFilePath(file), managed);
    loadingFilter_.reset();
    loading_ = false;

    if (!result.empty()) {
        loadOutcome_ = result != LoadCancelled ? "failed: " + result
                       : closeRequested_       ? wxString("cancelled by a close of the frame")
                                               : wxString("cancelled in its progress dialog");
        if (result != LoadCancelled)
            GetPrompt().ShowMessage(result, _("Load error!"), wxOK | wxICON_ERROR);
        // A half-built organ has nothing of the organist's to save: its
        // settings would overwrite the ones the next load reads.
        if (theOrgan != nullptr)
            theOrgan->SettingsModified = false;
        StopSaveTimer();
        CloseOrgan();
        FinishLoading();
        return false;
    }

    // The meters were made while the load held their updates and the
    // enclosures' change events back: they show every enclosure now.
    UpdateEnclosureMeters();
    steps.EnableShownSkin();
    UpdateTitle();
    theOrgan->SettingsModified = false;
    steps.RebuildConsole();
    steps.RestoreWindowLayout();
    steps.ShowEnclosurePedals(!theOrgan->HideEnclosure);
    steps.ShowManuals(!theOrgan->HideManuals);
    if (withSound) {
        steps.SetOrganSounding(soundReady);
        steps.ResumeMidi();
        SendMidiText(g_orgConfig != nullptr ? g_orgConfig->GetMidiOnOpen() : wxString(),
                     _("Error sending MIDI open string."));
    }
    steps.LightGeneralMain();
    steps.UpdateCouplerWindow();
    steps.SetSetzerNumber(0, false);
    AddToRecentFiles();
    steps.UpdatePanelMenus();
    steps.UpdateLayoutsMenu();
    steps.LcdReset();
    steps.ScheduleAutoTune();
    FinishLoading();
    loadOutcome_.clear();
    return true;
}

bool OrgFrame::RefusedUnreadable(const wxString& path, bool missingToo)
{
    const OrganLoadProblem found = FindOrganLoadProblem(path);
    // A name where nothing stands at all is the load's to report. A link to
    // nothing, or the definition of a cache that is there, is known missing
    // now, and the load could only fail on it after the organ played had
    // gone.
    if (found.problem == regular_file::Problem::None ||
        (found.problem == regular_file::Problem::Missing && !missingToo && found.cache.empty() &&
         !regular_file::AnythingAt(std::string(found.file.fn_str()))))
        return false;
    const wxString text = found.cache.empty()
                              ? OrganFileProblemText(found.file, found.problem)
                              : CacheDefinitionProblemText(found.cache, found.file, found.problem);
    GetPrompt().ShowMessage(text, _("Load error!"), wxOK | wxICON_ERROR);
    return true;
}

void OrgFrame::FinishLoading()
{
    UpdatePass();
    // The load rebuilt the controls, the one that held the keyboard among
    // them; a window that has the keyboard gives it to its first control, as
    // when it comes up, so that the function keys play without a click.
    if (panel_ != nullptr && IsActive())
        panel_->TakeKeyboard();
    if (midiDrainDeferred_) {
        midiDrainDeferred_ = false;
        AppHooks().drainMidiInput();
    }
    if (closeRequested_) {
        closeRequested_ = false;
        CallAfter([this] { Close(true); });
    }
}

bool OrgFrame::CloseOrgan()
{
    // A model waiting for its save runs a nested loop, and one being loaded
    // is inside the loader: either must outlive its caller.
    if (loading_ || (theOrgan != nullptr && theOrgan->IsWaitingForSave()))
        return false;
    // The function keys held go with the organ. A load begins here, and a
    // key let go inside it never reaches the console: left held, its next
    // press after the load would count as a repeat and play nothing.
    if (panel_ != nullptr)
        panel_->ReleasePcKeys();
    OrgLoadSteps& steps = LoadSteps();
    if (DispoEdLink* editor = GetDispoEdLink())
        editor->FlushAutoSave();
    // Whatever is still marked is saved before the model goes, not only a
    // change whose save is pending: one whose save failed and was told waits
    // for no timer, and what made it fail may be mended by now. Should it
    // still fail, the organist hears of it only if the reason is new.
    if (IsSaveTimerRunning() || (theOrgan != nullptr && theOrgan->SettingsModified)) {
        StopSaveTimer();
        SaveOrganSettings();
    }
    if (steps.HasSound()) {
        steps.MidiPanic();
        SendMidiText(g_orgConfig != nullptr ? g_orgConfig->GetMidiOnClose() : wxString(),
                     _("Error sending MIDI close string."));
        steps.CloseAllSounds();
    }
    if (theOrgan != nullptr) {
        OrgFile* closing = theOrgan;
        theOrgan = nullptr;
        // The panel holds pointers to controls of the model.
        steps.ClearControls();
        if (closing == organ_.get())
            organ_.reset();
        // A model installed by other code stays with its owner.
    }
    StopSaveTimer();
    steps.UpdateCouplerWindow();
    ShowPanel(-1);
    steps.RestoreWindowLayout();
    steps.RefreshAll();
    UpdateTitle();
    steps.UpdatePanelMenus();
    Refresh();
    Update();
    steps.ResetAudioOverloads();
    return true;
}

void OrgFrame::AddToRecentFiles()
{
    if (theOrgan == nullptr || g_orgConfig == nullptr)
        return;
    const wxString entry = RecentFileEntry(theOrgan->DispositionPath);
    if (entry.empty())
        return;
    int found = OrgConfig::RecentFileCount;
    for (int i = 0; i < OrgConfig::RecentFileCount; ++i) {
        const wxString kept = g_orgConfig->GetRecentFile(i + 1);
        if (!kept.empty() && SameRecentFile(kept, entry)) {
            found = i;
            break;
        }
    }
    // Entries above the found one move down a place; the last one drops out.
    for (int j = std::min(found, OrgConfig::RecentFileCount - 1) - 1; j >= 0; --j)
        g_orgConfig->SetRecentFile(j + 2, g_orgConfig->GetRecentFile(j + 1));
    g_orgConfig->SetRecentFile(1, entry);
    LoadSteps().UpdateRecentFilesMenu();
}

void OrgFrame::UpdateRecentFiles()
{
    if (mainMenu_ != nullptr)
        mainMenu_->UpdateRecentFiles();
}

void OrgFrame::OnOpenFile(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (OrgCmd::InRange(id, OrgCmd::RecentFirst, OrgCmd::RecentLast)) {
        if (g_orgConfig == nullptr)
            return;
        const wxString file = g_orgConfig->GetRecentFile(id - OrgCmd::RecentFirst + 1);
        if (file.empty())
            return;
        g_orgConfig->SetOrganPath(wxFileName(file).GetPath(wxPATH_GET_VOLUME));
        LoadOrgan(file, false);
        return;
    }
    if (id < OrgCmd::Open || id > OrgCmd::OpenManaged) {
        event.Skip();
        return;
    }
    const wxString wildcard =
        id == OrgCmd::ImportOrgan
            ? _("Organ files (*.organ)|*.organ")
            : _("Loadable files (*.disp;*.pipes)|*.disp;*.pipes|Disposition files (*.disp)|*.disp|"
                "Pipes files (*.pipes)|*.pipes");
    const wxString folder = g_orgConfig != nullptr ? g_orgConfig->GetOrganPath() : wxString();
    const wxString chosen = GetPrompt().ChooseOpenFile(_("Open disposition"), wildcard, folder, this);
    if (chosen.empty())
        return;
    RememberChosenFolder(chosen);
    if (g_orgConfig != nullptr)
        g_orgConfig->SetOrganPath(wxFileName(chosen).GetPath(wxPATH_GET_VOLUME));
    wxFileName converted(chosen);
    converted.SetExt("disp");
    if (id == OrgCmd::ImportOrgan && converted.FileExists() &&
        GetPrompt().ShowMessage(converted.GetFullPath() + "\n" + _("File exists. Overwrite?"),
                                _("Convert ORGAN file"),
                                wxOK | wxCANCEL | wxICON_QUESTION | wxCENTRE) != wxOK)
        return;
    // A refused file leaves the organ played before loaded: that one is not
    // the import's to convert.
    if (LoadOrgan(chosen, id == OrgCmd::OpenManaged) && id == OrgCmd::ImportOrgan && theOrgan != nullptr) {
        theOrgan->DispositionPath = converted.GetFullPath();
        theOrgan->DispositionFile = converted;
        theOrgan->SaveDisposition(theOrgan->DispositionPath);
    }
}

void OrgFrame::OnCloseOrgan(wxCommandEvent&)
{
    CloseOrgan();
    UpdatePass();
}

void OrgFrame::OnRevert(wxCommandEvent&)
{
    if (theOrgan == nullptr || loading_)
        return;
    if (GetPrompt().ShowMessage(_("All settings for this disposition is now about to delete.\n\n"
                                  "Reset default settings and reload?"),
                                NameAndVersionText(), wxYES_NO | wxICON_EXCLAMATION, this) != wxYES)
        return;
    theOrgan->SettingsModified = false;
    StopSaveTimer();
    bool reset = false;
    const wxString definition = RevertDefinitionPath(theOrgan->DispositionPath);
    if (definition.empty()) {
        reset = theOrgan->ResetSettings(nullptr);
    } else {
        wxLogNull quiet;
        // Replaced whole, with its permissions, as every save replaces a file;
        // only the "_" groups go, every other line stays as it was.
        OrgFileConfig config(definition, wxConvAuto());
        reset = theOrgan->ResetSettings(&config);
        if (!config.ReadError().empty())
            ShowErrorBox(config.ReadError());
        else if (!config.Flush())
            ShowErrorBox(wxString::Format(_("Could not save the disposition to %s"), definition));
    }
    if (!reset)
        ShowErrorBox(wxString::Format(_("The user settings file could not be deleted:\n%s"), theOrgan->SettingsPath));
    wxCommandEvent reload(wxEVT_MENU, OrgCmd::RecentFirst);
    ProcessWindowEvent(reload);
}

void OrgFrame::OnDispositionEditor(wxCommandEvent& event)
{
    const wxString file = event.GetString();
    // The load closes the organ loaded now itself, once it knows the file
    // can be read.
    if (!file.empty() && wxFileExists(file))
        LoadOrgan(file, false);
    if (GetDispoEdLink() != nullptr) {
        LoadSteps().FocusEditor();
        return;
    }
    if (NewDispoEd* editor = LoadSteps().CreateEditor(this)) {
        if (editor->PrepareDisposition())
            editor->ShowEditor();
        else
            editor->DestroyEditor();
    }
}

void OrgFrame::OnCloseWindow(wxCloseEvent& event)
{
    // Inside a load the model is half built: cancel it and close afterwards.
    // Even a forced close waits, since the yields of the load would delete
    // the frame from under it.
    if (loading_) {
        closeRequested_ = true;
        if (OrgProgressDlg* dialog = OrgProgressDlg::Active())
            dialog->Cancel();
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // A window closed below may ask the frame to close in turn: it is.
    if (closingOthers_) {
        if (event.CanVeto())
            event.Veto();
        return;
    }
    closing_ = true;
    // The close goes ahead: the organ, the sound and the MIDI ports close
    // behind it, and the program ends, each JACK client closed unless the
    // application found its server not answering.
    if (AppHooks().mainWindowCloses)
        AppHooks().mainWindowCloses();
    CloseOtherWindows();
    event.Skip();
}

void OrgFrame::CloseOtherWindows()
{
    // The program ends with its main window: a window of its own without a
    // parent (the Wave dump) left open would keep it running with nothing to
    // show for it. The frame's own children go with the frame.
    closingOthers_ = true;
    const std::vector<wxWindow*> others(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : others) {
        if (window == this || window->GetParent() != nullptr || window->IsBeingDeleted() ||
            wxPendingDelete.Member(window))
            continue;
        // A modal box belongs to the code that runs it, often on its stack;
        // ending its loop is that code's business (a session's end does it).
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            continue;
        // Each may still store what it keeps (its place, its state)...
        window->Close(true);
        // ...but none stays, even one whose close only hides it.
        if (!window->IsBeingDeleted() && !wxPendingDelete.Member(window))
            window->Destroy();
    }
    closingOthers_ = false;
}

void OrgFrame::SaveOrganSettings()
{
    DispoEdLink* editor = GetDispoEdLink();
    if (theOrgan != nullptr) {
        if (editor != nullptr) {
            editor->RestartAutoSaveTimer();
            theOrgan->SettingsModified = false;
        } else if (LoadSteps().SaveSettings(*theOrgan)) {
            theOrgan->SettingsModified = false;
        } else if (theOrgan->SettingsSaveFailed()) {
            // The organist was told why; a save again now would fail the
            // same way. The change stays to be saved with the next one.
            theOrgan->SettingsModified = true;
        } else {
            // The save was dropped (a disposition save still ran): keep the
            // change and try again later.
            theOrgan->SettingsModified = true;
            StartSaveTimer();
        }
    }
    if (editor != nullptr)
        editor->RefreshAllValues();
}

void OrgFrame::StartSaveTimer()
{
    saveDueMs_ = GetClock().NowMs() + SaveDelayMs;
    saveTimer_.StartOnce(SaveDelayMs);
}

void OrgFrame::StopSaveTimer()
{
    saveDueMs_ = -1;
    saveTimer_.Stop();
}

void OrgFrame::CheckSaveTimer()
{
    if (saveDueMs_ < 0)
        return;
    // A save due while the cache is written waits for its end: a failed
    // save's box would come up beside the write's progress dialog, which
    // stays above it frozen, or between the write's own boxes.
    if (theOrgan != nullptr && theOrgan->WritingPipesFile()) {
        saveTimer_.StartOnce(UpdatePassMs);
        return;
    }
    const int64_t now = GetClock().NowMs();
    if (now < saveDueMs_) {
        saveTimer_.StartOnce(static_cast<int>(std::min<int64_t>(saveDueMs_ - now, SaveDelayMs)));
        return;
    }
    saveDueMs_ = -1;
    saveTimer_.Stop();
    if (theOrgan != nullptr && !loading_)
        SaveOrganSettings();
}
