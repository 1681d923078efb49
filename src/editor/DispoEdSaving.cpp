// The editor's files: the opening that converts an organ known only as a
// .organ file and folds its user settings into the disposition, and the
// auto-save that keeps up to 1000 numbered backups beside the disposition.
#include "editor/DispoEd.h"

#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "files/OrgStatusLine.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "foundation/ShowErrorBox.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <thread>

namespace {

// The file of `path`'s folder named like `path` but with the extension
// `ext`, the letter case of both ignored (A.DISP is the disposition of
// A.organ); the lower-case name when none exists.
wxString SiblingWithExtension(const wxString& path, const wxString& ext)
{
    const wxFileName file(path);
    if (file.GetExt().CmpNoCase(ext) == 0)
        return path;
    wxFileName wanted(file);
    wanted.SetExt(ext);
    if (wxFileExists(wanted.GetFullPath()))
        return wanted.GetFullPath();
    wxDir dir(file.GetPath());
    if (dir.IsOpened()) {
        wxString name;
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES); more;
             more = dir.GetNext(&name))
            if (name.CmpNoCase(wanted.GetFullName()) == 0)
                return wxFileName(file.GetPath(), name).GetFullPath();
    }
    return wanted.GetFullPath();
}

wxString WithExtension(const wxString& path, const wxString& ext)
{
    wxFileName file(path);
    file.SetExt(ext);
    return file.GetFullPath();
}

// The backup folder beside the disposition, with its trailing separator.
wxString BackupFolder(const wxString& disposition)
{
    wxFileName folder(wxFileName(disposition).GetPath(), wxString());
    folder.AppendDir("backup");
    return folder.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

// Creates the backup folder when missing, with the permissions the user's
// umask gives; false when it is not there afterwards.
bool MakeBackupFolder(const wxString& folder)
{
    wxLogNull quiet;
    return wxDirExists(folder) || wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
}

// Copies `source` to `target` whole; a failed copy leaves no partial target.
bool CopyWhole(const wxString& source, const wxString& target)
{
    wxLogNull quiet;
    if (wxCopyFile(source, target, true))
        return true;
    RemoveFileIfExists(target);
    return false;
}

void ReportDroppedAutoSave()
{
    ShowErrorBox(_("The previous save has not finished within 5 seconds, so the disposition was "
                   "not saved now. The editor will try again in 5 seconds."));
}

// Lets the GUI go on (repaints, timers, posted events) without user input.
void YieldWithoutUserInput()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
    else if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->ProcessPendingEvents();
}

// Up while it lives.
class Mark {
public:
    explicit Mark(bool& flag) : flag_(flag) { flag_ = true; }
    ~Mark() { flag_ = false; }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

private:
    bool& flag_;
};

// A shift that ended at a backup it could not move left every backup where
// it was; the user is told once, by whichever comes first: the end of the
// shift or the next auto-save.
void ReportStuckBackup(DE_Saver& backups)
{
    const wxString stuck = backups.TakeStuckBackup();
    if (stuck.empty())
        return;
    ShowErrorBox(wxString::Format(_("The backup %s could not be moved, so the older backups "
                                    "were not renumbered and are kept as they are. The newest "
                                    "copy waits beside them as a .000.xxx file."),
                                  stuck));
}

} // namespace

bool DispoEd::PrepareDispositionFiles()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return true;
    const wxString disposition = SiblingWithExtension(organ->DispositionPath, "disp");
    const wxString definition = SiblingWithExtension(organ->DispositionPath, "organ");

    wxString message;
    if (!wxFileExists(disposition)) {
        if (!wxFileExists(definition)) {
            GetPrompt().ShowMessage(
                wxFileName(disposition).GetFullName() +
                    _(" file not exists, the Dispositon Editor can work only on .DISP file!"),
                _("Disposition Editor Stops"), wxOK | wxICON_ERROR | wxCENTRE);
            return false;
        }
        message = _("The ORGAN file will now be converted to DISP file.\n");
    }
    if (!organ->SettingsPath.empty() && wxFileExists(organ->SettingsPath))
        message += _("The USER file will now be integrated into the DISP file.\n");
    if (message.empty())
        return SaveConverted();

    // "No without asking" is not offered for this question: it asks again.
    int answer = g_orgConfig != nullptr ? g_orgConfig->GetUserFileDelete() : AnswerAsk;
    if (answer == AnswerNo)
        answer = AnswerAsk;
    if (!AskWithDoNotAskAgain(this, message + _("Ok to continue?"), &answer))
        return false;
    if (answer != AnswerAsk && g_orgConfig != nullptr)
        g_orgConfig->SetUserFileDelete(answer);
    return SaveConverted();
}

bool DispoEd::SaveConverted()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return true;
    const wxString original = organ->DispositionPath;
    const wxString disposition = SiblingWithExtension(original, "disp");
    const wxString definition = SiblingWithExtension(original, "organ");
    MakeBackupFolder(BackupFolder(disposition));

    const wxString userFile = organ->SettingsPath;
    const bool foldUser = !userFile.empty() && wxFileExists(userFile);
    const bool convert = wxFileExists(definition) && !wxFileExists(disposition);
    if (!convert && !foldUser)
        return true;

    if (convert)
        organ->DispositionPath = disposition;
    // The files it replaces are put aside only once the new file is written.
    bool saved = organ->SaveDisposition(wxString());
    if (saved && !organ->WaitForSave()) {
        ReportDroppedAutoSave();
        saved = false;
    }
    if (saved)
        saved = SaveDispThread::LastError().empty() && wxFileExists(disposition);
    if (!saved) {
        organ->DispositionPath = original;
        return false;
    }
    wxLogNull quiet;
    if (foldUser) {
        const wxString kept = WithExtension(userFile, "user.bak");
        RemoveFileIfExists(kept);
        RenameFileIfExists(userFile, kept);
    }
    if (convert) {
        const wxString kept = WithExtension(definition, "organ.bak");
        RemoveFileIfExists(kept);
        RenameFileIfExists(definition, kept);
    }
    return true;
}

void DispoEd::WaitForBackups()
{
    // Shown even when nothing runs, so that every auto-save says where it is.
    ShowToolbarStatus(_("Waiting for backup..."));
    if (backups.IsRunning()) {
        for (;;) {
            const int progress = backups.Progress();
            ShowToolbarProgress(progress);
            if (progress >= DE_Saver::Idle)
                break;
            YieldWithoutUserInput();
            // A short nap instead of a spin: the shift needs the processor more.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    backups.Join();
    ShowToolbarStatus(wxString());
    ReportStuckBackup(backups);
}

void DispoEd::SaveWithBackup()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || organ->DispositionPath.empty())
        return;
    // Asked from inside one of this save's waits, or a running save's: later.
    if (autoSaving_ || organ->IsWaitingForSave()) {
        RestartAutoSaveTimer();
        return;
    }
    Mark busy(autoSaving_);

    WaitForBackups();
    // The copy must be the file before this save, not one being written.
    if (!organ->WaitForSave()) {
        ReportDroppedAutoSave();
        RestartAutoSaveTimer();
        return;
    }
    // The organ may have gone while the waits ran.
    if (theOrgan != organ)
        return;

    const wxString disposition = organ->DispositionPath;
    const wxString folder = BackupFolder(disposition);
    const wxString name = wxFileName(disposition).GetName();
    const wxString pending = PendingBackupFileName(folder, name);
    // Without a disposition on disk there is nothing to copy, but a copy
    // left over from an earlier save must not pass for this one.
    const bool present = wxFileExists(disposition);
    if ((!MakeBackupFolder(folder) && present) || !RemoveFileIfExists(pending) ||
        (present && !CopyWhole(disposition, pending))) {
        // Never write over the disposition without its backup.
        ShowErrorBox(wxString::Format(_("Could not keep a backup of %s in %s, so the "
                                        "disposition was not saved. The editor will try "
                                        "again in 5 seconds."),
                                      disposition, folder));
        RestartAutoSaveTimer();
        return;
    }
    // The shift's end is reported on the GUI thread, to whichever editor is
    // open then.
    backups.onEnd = [] {
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter([] {
                if (auto* editor = dynamic_cast<DispoEd*>(GetDispoEdSeam()))
                    ReportStuckBackup(editor->backups);
            });
    };
    backups.Start(folder, name);
    // A save it had to drop was reported by the organ; a write that fails
    // later is reported by the writer, and the editor is told (constructor).
    if (!organ->SaveDisposition(wxString()))
        RestartAutoSaveTimer();
}
