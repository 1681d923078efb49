#pragma once
// Saves the organ model as a short-form .disp definition. The definition is
// built in memory on the GUI thread, which owns the model; a background thread
// then writes it beside the target, keeps the previous file as a backup
// ("DISPoldver" after a long-form read, else "BAK") and puts the new file in
// its place, as every save of the program replaces a file
// (platform/ReplaceFile.h): the console stays playable while a large organ is
// saved, a failed write leaves the old file untouched, and the new file keeps
// the old one's permissions.
#include <wx/string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class OrgFile;
class OrgIniFile;
struct OrgIniValues;

// Writes `organ` into `writer` in the short vocabulary, in the order of a
// saved file: main section with the layouts, "Img", load sets, panels, the
// manuals with their children, then the organ-wide objects. Shows the
// progress from 10 to 100 in the toolbar. Stores the current layout's values
// into its arrays first. DispKeyMode must already be 1.
void WriteDispositionDefinition(OrgFile& organ, OrgIniValues& writer);

// The default caption offset of drawstop image `image` (0..59) on `axis`
// (0 x, 1 y): what a missing DSX/DSY key stands for.
int DefaultDrawstopImageOffset(int image, int axis);

// Removes what killed saves of the disposition at `target` left beside it:
// the temporaries of ended saves ("<name>.tmp<pid>-<n>"), and those of
// earlier versions of this writer, "<name>XXXXXX" (six random letters or
// digits, mode 0600) with their own temporaries inside them.
void RemoveDispositionLeftovers(const std::string& target);

class SaveDispThread {
public:
    // GUI thread. Saves `organ` to `path` (its own DispositionPath when
    // empty): raises organ.Saving, shows "Saving...", builds the definition,
    // sets DispKeyMode to 1 and starts the writer thread, which lowers
    // organ.Saving when it ends. The toolbar's status is cleared, and a
    // failure shown to the user, on the GUI thread afterwards. The caller keeps
    // `organ` alive until Saving is down (OrgFile::WaitForSave).
    static void Start(OrgFile& organ, const wxString& path);
    // Blocks until the writer thread of the last Start has ended. Its work on
    // the GUI thread is then queued, not yet done.
    static void Join();
    // What the last save that ended reported: empty when its file was written,
    // else the error shown to the user. Complete once OrgFile::Saving is seen
    // down (OrgFile::WaitForSave).
    static wxString LastError();

    // Told on the GUI thread when a save ended: the file it was for and its
    // error (empty: written). Answers true when it has told the user of the
    // error itself; otherwise the error is shown. Lets the disposition
    // editor keep its backups and save again after a failed write. Answers
    // the observer installed before.
    using EndObserver = std::function<bool(const wxString& target, const wxString& error)>;
    static EndObserver SetEndObserver(EndObserver observer);
    // The number of saves started so far (GUI thread): the next Start makes
    // save StartedSaves() + 1.
    static unsigned StartedSaves();
    // While the end observer runs: the number of the save that ended.
    static unsigned EndingSave();

    SaveDispThread(const wxString& target, bool oldVocabulary, std::unique_ptr<OrgIniFile> image,
                   std::atomic<bool>& saving, unsigned number = 0);
    ~SaveDispThread();
    SaveDispThread(const SaveDispThread&) = delete;
    SaveDispThread& operator=(const SaveDispThread&) = delete;

    // The thread body: WriteFile, then the report to the GUI thread, then
    // Saving down, whatever happened.
    void Entry();
    // The file steps: the new file beside the target, the backup, the new file
    // under the target's name. Answers an empty text or what went wrong.
    wxString WriteFile();

private:
    wxString target_;
    bool oldVocabulary_;
    std::unique_ptr<OrgIniFile> image_;
    std::atomic<bool>& saving_;
    unsigned number_;
};
