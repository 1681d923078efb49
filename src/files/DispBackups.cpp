#include "files/DispBackups.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The folder holding `path`: "" for a bare name, "/" at the top.
std::string Parent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether something that is no backup file holds `path`.
bool Held(const std::string& path)
{
    return !IsBackupFile(path) && StandsInTheWay(path, false) == path;
}

void Tell(std::string* to, const std::string& text)
{
    if (to != nullptr)
        *to = text;
}

} // namespace

std::string StandsInTheWay(const std::string& path, bool folder)
{
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0)
        return (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) ? Parent(name) : name;
    for (std::string above = Parent(name); !above.empty(); above = Parent(above)) {
        if (::lstat(above.c_str(), &info) == 0)
            return above;
        if (above == "/")
            break;
    }
    return name;
}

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
    blocker_.clear();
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
            &stuck_, &blocker_);
    } catch (...) {
        // Whatever went wrong, the shift is over.
    }
    // Release: the name of a stuck backup is complete once the idle
    // progress is seen.
    progress_.store(Idle, std::memory_order_release);
    if (onEnd)
        onEnd();
}

wxString DE_Saver::TakeStuckBackup(wxString* blocker)
{
    if (IsRunning())
        return wxString();
    wxString stuck = wxString::FromUTF8(stuck_);
    if (blocker != nullptr)
        *blocker = wxString::FromUTF8(blocker_);
    stuck_.clear();
    blocker_.clear();
    return stuck;
}

bool DE_Saver::Shift(const std::string& folder, const std::string& name,
                     const std::function<void(int)>& progress, std::string* stuck,
                     std::string* blocker)
{
    // The backups there are, from the newest. Every shift numbers them anew
    // from 1 in this order, so a number that a killed shift left empty is
    // closed and copy k stays k + 1 saves old.
    std::vector<int> present;
    for (int n = 0; n < BackupCount; ++n)
        if (IsBackupFile(BackupPath(folder, name, n)))
            present.push_back(n);
    if (static_cast<int>(present.size()) == BackupCount) {
        const std::string oldest = BackupPath(folder, name, BackupCount - 1);
        if (::unlink(oldest.c_str()) != 0) {
            Tell(stuck, oldest);
            Tell(blocker, StandsInTheWay(oldest, false));
            return false;
        }
        present.pop_back();
    }
    // A number held by something that is no backup cannot take one: nothing
    // moves, so the order of the backups stays as it was.
    for (size_t i = 0; i < present.size(); ++i) {
        const std::string target = BackupPath(folder, name, static_cast<int>(i) + 1);
        if (present[i] != static_cast<int>(i) + 1 && Held(target)) {
            Tell(stuck, BackupPath(folder, name, present[i]));
            Tell(blocker, target);
            return false;
        }
    }
    const std::string pending = PendingPath(folder, name);
    const std::string newest = BackupPath(folder, name, 0);
    if (IsBackupFile(pending) && Held(newest)) {
        Tell(stuck, pending);
        Tell(blocker, newest);
        return false;
    }
    const auto move = [&](size_t i) {
        const std::string source = BackupPath(folder, name, present[i]);
        const std::string target = BackupPath(folder, name, static_cast<int>(i) + 1);
        if (std::rename(source.c_str(), target.c_str()) == 0)
            return true;
        Tell(stuck, source);
        Tell(blocker, StandsInTheWay(target, false));
        return false;
    };
    // The backups before the first empty number rise by one, those after it
    // fall or stay. Those that fall move first, lowest first, those that
    // rise then, highest first: each takes a number that is free by then,
    // and a kill at any point leaves every backup once and in its order.
    size_t rising = 0;
    while (rising < present.size() && present[rising] < static_cast<int>(rising) + 1)
        ++rising;
    for (size_t i = rising; i < present.size(); ++i)
        if (present[i] != static_cast<int>(i) + 1 && !move(i))
            return false;
    size_t next = rising;
    for (int n = BackupCount - 1; n >= 1; --n) {
        if (progress)
            progress(99 - n / 10);
        if (next > 0 && static_cast<int>(next) == n) {
            --next;
            if (!move(next))
                return false;
        }
    }
    if (!IsBackupFile(pending) || std::rename(pending.c_str(), newest.c_str()) == 0)
        return true;
    Tell(stuck, pending);
    Tell(blocker, StandsInTheWay(newest, false));
    return false;
}
