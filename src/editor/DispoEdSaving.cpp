// The editor's files: the opening that converts an organ known only as a
// .organ file and folds its user settings into the disposition, and the
// auto-save that keeps up to 1000 numbered backups beside the disposition.
#include "editor/DispoEd.h"

#include "files/DispBackups.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "files/OrgStatusLine.h"
#include "foundation/DoNotAskAgain.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "foundation/SaveProblemText.h"
#include "foundation/ShowErrorBox.h"
#include "platform/OrgGlobals.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <sys/stat.h>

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
// umask gives; false when it is not there afterwards, with the system's
// error number in `systemError` (when given).
bool MakeBackupFolder(const wxString& folder, int* systemError = nullptr)
{
    if (wxDirExists(folder))
        return true;
    std::string name(folder.fn_str());
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (::mkdir(name.c_str(), 0777) == 0)
        return true;
    const int failure = errno;
    if (failure == ENOENT) {
        // The disposition's own folder is missing as well.
        wxLogNull quiet;
        if (wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
            return true;
    }
    if (systemError != nullptr)
        *systemError = failure;
    return false;
}

// Errors that mean something holds the name, rather than a system that
// refuses: the name is taken, or a part of the path is no folder.
bool HeldByAName(int systemError)
{
    return systemError == 0 || systemError == EEXIST || systemError == ENOTDIR ||
           systemError == EISDIR;
}

wxString InTheWay(const wxString& path, bool folder)
{
    return wxString::FromUTF8(StandsInTheWay(path.utf8_string(), folder));
}

// The text of an auto-save that found the previous save still running.
wxString DroppedAutoSaveText()
{
    return _("The previous save has not finished within 5 seconds, so the disposition was "
             "not saved now. The editor will try again in 5 seconds.");
}

// How a refused fold (a conversion or the user file folded in) ends.
wxString FoldRefusedText()
{
    return _("Nothing was converted or integrated, and the editor does not open.");
}

// The number of the fold's write (0: none running): its failure is told
// with the end of the fold, whether its report comes inside the fold's wait
// for the write or after it.
unsigned foldSave = 0;
const OrgResetHook forgetFoldSave([] { foldSave = 0; });

// A copy of the disposition under the backup folder's .000.xxx name that
// holds another version than the disposition (or the disposition is gone):
// it was left by a save whose write reached the disk but whose shift never
// came, because the program was killed or the shift is still due. It is the
// only copy of that version. A copy equal to the disposition was left by a
// write that failed and holds nothing new.
bool IsUnshiftedVersion(const wxString& pending, const wxString& disposition)
{
    return wxFileExists(pending) &&
           !regular_file::SameContents(std::string(pending.fn_str()),
                                       std::string(disposition.fn_str()));
}

// The shift owed to the copy of the last auto-save: started once its write
// is known to be on disk (DispoEd::OnSaveEnded). Its save number (0: none),
// and the backup folder and disposition name of that save.
struct DueShift {
    unsigned save = 0;
    wxString folder;
    wxString name;
};
DueShift dueShift;
const OrgResetHook forgetDueShift([] { dueShift = DueShift(); });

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
    // A user file that could not be read has nothing to give and stays.
    if (!organ->SettingsPath.empty() && !organ->SettingsUnread && wxFileExists(organ->SettingsPath))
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
    const bool foldUser = !userFile.empty() && !organ->SettingsUnread && wxFileExists(userFile);
    const bool convert = wxFileExists(definition) && !wxFileExists(disposition);
    if (!convert && !foldUser)
        return true;

    if (convert)
        organ->DispositionPath = disposition;
    // As every save of the editor, none writes over the disposition without
    // its backup. The files it replaces are put aside only once the new file
    // is written.
    foldSave = SaveDispThread::StartedSaves() + 1;
    bool saved = SaveAfterBackup(FoldRefusedText());
    if (!saved)
        foldSave = 0;
    if (saved && !organ->WaitForSave()) {
        TellSaveProblem(DroppedAutoSaveText());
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

void DispoEd::WaitForBackups(bool reportStuck)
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
    if (reportStuck)
        ReportStuckBackup();
}

void DispoEd::TellSaveProblem(const wxString& text)
{
    if (saveProblemTold_)
        return;
    saveProblemTold_ = true;
    ShowErrorBox(text);
}

// A shift that ended at a backup it could not move left every backup where
// it was; the user is told by whichever comes first: the end of the shift or
// the next auto-save.
void DispoEd::ReportStuckBackup()
{
    wxString blocker;
    const wxString stuck = backups.TakeStuckBackup(&blocker);
    if (stuck.empty())
        return;
    TellSaveProblem(wxString::Format(_("The backup %s could not be moved, because %s stood in "
                                       "the way, so the older backups were not renumbered and "
                                       "are kept as they are. The newest copy waits beside them "
                                       "as a .000.xxx file."),
                                     stuck, blocker));
}

void DispoEd::StartShift(const wxString& folder, const wxString& name)
{
    // The shift's end is reported on the GUI thread, to whichever editor is
    // open then.
    backups.onEnd = [] {
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter([] {
                if (auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink()))
                    editor->ReportStuckBackup();
            });
    };
    backups.Start(folder, name);
}

void DispoEd::SaveWithBackup()
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || organ->DispositionPath.empty())
        return;
    // Asked from inside one of this save's waits, or a running save's: later.
    if (autoSaving_ || organ->IsWaitingForSave()) {
        RetryAutoSave();
        return;
    }
    Mark busy(autoSaving_);

    WaitForBackups();
    // The copy must be the file before this save, not one being written.
    if (!organ->WaitForSave()) {
        TellSaveProblem(DroppedAutoSaveText());
        RetryAutoSave();
        return;
    }
    // The organ may have gone while the waits ran.
    if (theOrgan != organ)
        return;
    if (!SaveAfterBackup(_("The editor will try again in 5 seconds.")))
        RetryAutoSave();
}

bool DispoEd::SaveAfterBackup(const wxString& consequence)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || organ->DispositionPath.empty())
        return false;
    // Whatever the last write did, the files on disk tell it below.
    dueShift = DueShift();

    const wxString disposition = organ->DispositionPath;
    const wxString folder = BackupFolder(disposition);
    const wxString name = wxFileName(disposition).GetName();
    const wxString pending = PendingBackupFileName(folder, name);
    const bool present = wxFileExists(disposition);
    // `blocker` is the name that stood in the way.
    const auto noBackup = [&](const wxString& blocker) {
        // Never write over the disposition without its backup.
        TellSaveProblem(wxString::Format(_("Could not keep a backup of %s in %s, because %s "
                                           "stood in the way, so the disposition was not "
                                           "saved."),
                                         disposition, folder, blocker) +
                        " " + consequence);
        return false;
    };
    // Nothing in the way, but the system refused: `why` says what it said.
    const auto refused = [&](const wxString& why) {
        TellSaveProblem(wxString::Format(_("Could not keep a backup of %s in %s, so the "
                                           "disposition was not saved."),
                                         disposition, folder) +
                        "\n" + why + "\n" + consequence);
        return false;
    };
    int folderError = 0;
    if (!MakeBackupFolder(folder, &folderError) && present) {
        if (HeldByAName(folderError))
            return noBackup(InTheWay(folder, true));
        return refused(wxString::Format(_("The folder %s could not be made: %s"), folder,
                                        SystemReason(folderError)));
    }
    // A version found nowhere else becomes backup 000 before anything can
    // replace its copy.
    if (IsUnshiftedVersion(pending, disposition)) {
        // A shift that cannot end here holds the save back, which is what
        // the user has to hear, not the stuck backup alone.
        backups.onEnd = nullptr;
        backups.Start(folder, name);
        WaitForBackups(false);
        if (wxFileExists(pending)) {
            wxString blocker;
            backups.TakeStuckBackup(&blocker);
            return noBackup(blocker.empty() ? InTheWay(pending, false) : blocker);
        }
    }
    // Without a disposition on disk there is nothing to copy.
    if (present) {
        int copyError = 0;
        const replace_file::Problem problem = replace_file::CopyContents(
            std::string(disposition.fn_str()), std::string(pending.fn_str()), &copyError);
        if (problem != replace_file::Problem::None) {
            if (problem == replace_file::Problem::CannotRead)
                return noBackup(disposition);
            if (problem == replace_file::Problem::NotRegular || HeldByAName(copyError))
                return noBackup(InTheWay(pending, false));
            return refused(SaveProblemText(pending, problem, copyError));
        }
    }
    // The copy becomes backup 000 once the write is on disk; a write that
    // fails leaves it equal to the disposition, and shifts nothing.
    if (present)
        dueShift = DueShift{SaveDispThread::StartedSaves() + 1, folder, name};
    // A save it had to drop was reported by the organ; a write that fails
    // later is reported through OnSaveEnded.
    if (!organ->SaveDisposition(wxString())) {
        dueShift = DueShift();
        return false;
    }
    return true;
}

bool DispoEd::OnSaveEnded(const wxString& target, const wxString& error)
{
    auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    if (dueShift.save != 0 && dueShift.save == SaveDispThread::EndingSave()) {
        const DueShift due = dueShift;
        if (!error.empty()) {
            dueShift = DueShift();
        } else if (editor == nullptr) {
            // The editor has closed since: the few renames are made here. A
            // shift that cannot end leaves the copy for the next editor.
            dueShift = DueShift();
            DE_Saver::Shift(std::string(due.folder.fn_str()), std::string(due.name.fn_str()),
                            nullptr);
        } else if (!editor->autoSaving_ && !editor->backups.IsRunning()) {
            dueShift = DueShift();
            editor->StartShift(due.folder, due.name);
        }
        // Otherwise an auto-save is under way: it finds the copy on disk.
    }
    if (foldSave != 0 && foldSave == SaveDispThread::EndingSave()) {
        foldSave = 0;
        // The fold is undone: nothing to try again.
        if (!error.empty()) {
            const wxString text = error + "\n" + FoldRefusedText();
            if (editor != nullptr)
                editor->TellSaveProblem(text);
            else
                ShowErrorBox(text);
            return true;
        }
    }
    if (editor == nullptr || theOrgan == nullptr || target != theOrgan->DispositionPath)
        return false;
    if (error.empty()) {
        editor->saveProblemTold_ = false;
        return false;
    }
    // A disposition write that failed is tried again with the next auto-save.
    editor->RetryAutoSave();
    editor->TellSaveProblem(error);
    return true;
}
