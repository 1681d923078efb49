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

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// True when `source` is absent or was moved to `target`.
bool MoveIfPresent(const std::string& source, const std::string& target)
{
    if (!Exists(source))
        return true;
    return std::rename(source.c_str(), target.c_str()) == 0;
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
    progress_.store(0, std::memory_order_release);
    try {
        thread_ = std::thread([this, folderBytes, nameBytes] {
            try {
                Shift(folderBytes, nameBytes, [this](int percent) {
                    if (beforeStep)
                        beforeStep(percent);
                    progress_.store(percent, std::memory_order_release);
                });
            } catch (...) {
                // Whatever went wrong, the shift is over.
            }
            progress_.store(Idle, std::memory_order_release);
        });
    } catch (const std::exception&) {
        progress_.store(Idle, std::memory_order_release);
        return false;
    }
    return true;
}

bool DE_Saver::Shift(const std::string& folder, const std::string& name,
                     const std::function<void(int)>& progress)
{
    const std::string oldest = BackupPath(folder, name, BackupCount - 1);
    if (Exists(oldest) && ::unlink(oldest.c_str()) != 0)
        return false;
    for (int n = BackupCount - 1; n >= 1; --n) {
        if (progress)
            progress(99 - n / 10);
        if (!MoveIfPresent(BackupPath(folder, name, n - 1), BackupPath(folder, name, n)))
            return false;
    }
    return MoveIfPresent(PendingPath(folder, name), BackupPath(folder, name, 0));
}
