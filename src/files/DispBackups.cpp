#include "files/DispBackups.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string BackupPath(const std::string& folder, const std::string& name, int number)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03d", number);
    return folder + name + digits + ".disp";
}

std::string PendingPath(const std::string& folder, const std::string& name)
{
    return folder + name + ".000.xxx";
}

// Only files are backups: a folder or device that happens to carry a
// backup's name is not one, and is never moved or deleted here.
bool IsBackupFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when `source` is no file or was moved to `target`, replacing it;
// otherwise `stuck` (when given) names the source.
bool MoveIfPresent(const std::string& source, const std::string& target, std::string* stuck)
{
    if (!IsBackupFile(source) || std::rename(source.c_str(), target.c_str()) == 0)
        return true;
    if (stuck != nullptr)
        *stuck = source;
    return false;
}

} // namespace

wxString BackupFileName(const wxString& folder, const wxString& name, int number)
{
    return wxString::FromUTF8(BackupPath(folder.utf8_string(), name.utf8_string(), number));
}

wxString PendingBackupFileName(const wxString& folder, const wxString& name)
{
    return wxString::FromUTF8(PendingPath(folder.utf8_string(), name.utf8_string()));
}

DE_Saver::~DE_Saver()
{
    Join();
}

void DE_Saver::Join()
{
    if (thread_.joinable())
        thread_.join();
}

bool DE_Saver::Start(const wxString& folder, const wxString& name)
{
    if (IsRunning())
        return false;
    Join();
    // Plain byte strings: the thread gets its own copies, nothing shared.
    std::string folderBytes = folder.utf8_string();
    std::string nameBytes = name.utf8_string();
    stuck_.clear();
    progress_.store(0, std::memory_order_release);
    try {
        thread_ = std::thread([this, folderBytes, nameBytes] { Run(folderBytes, nameBytes); });
    } catch (const std::exception&) {
        // No thread to be had: the shift runs here, the caller waits.
        Run(folderBytes, nameBytes);
    }
    return true;
}

void DE_Saver::Run(const std::string& folder, const std::string& name)
{
    try {
        Shift(
            folder, name,
            [this](int percent) {
                if (beforeStep)
                    beforeStep(percent);
                progress_.store(percent, std::memory_order_release);
            },
            &stuck_);
    } catch (...) {
        // Whatever went wrong, the shift is over.
    }
    // Release: the name of a stuck backup is complete once the idle
    // progress is seen.
    progress_.store(Idle, std::memory_order_release);
    if (onEnd)
        onEnd();
}

wxString DE_Saver::TakeStuckBackup()
{
    if (IsRunning())
        return wxString();
    wxString stuck = wxString::FromUTF8(stuck_);
    stuck_.clear();
    return stuck;
}

bool DE_Saver::Shift(const std::string& folder, const std::string& name,
                     const std::function<void(int)>& progress, std::string* stuck)
{
    const std::string oldest = BackupPath(folder, name, BackupCount - 1);
    if (IsBackupFile(oldest) && ::unlink(oldest.c_str()) != 0) {
        if (stuck != nullptr)
            *stuck = oldest;
        return false;
    }
    for (int n = BackupCount - 1; n >= 1; --n) {
        if (progress)
            progress(99 - n / 10);
        if (!MoveIfPresent(BackupPath(folder, name, n - 1), BackupPath(folder, name, n), stuck))
            return false;
    }
    return MoveIfPresent(PendingPath(folder, name), BackupPath(folder, name, 0), stuck);
}
