#pragma once
// The numbered backups of an edited disposition: the folder "backup" beside
// it holds name.000.disp (the newest, the file as it was before the latest
// save) to name.999.disp (the oldest). Each save first copies the disposition
// to name.000.xxx; a background thread then drops the oldest backup, gives
// every other the next number and makes the copy name.000.disp, while the
// disposition itself is written by the disposition writer.
#include <wx/string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// The backup of number `number` (0..999) of disposition `name` (without its
// extension) in `folder` (with a trailing separator): folder/name.NNN.disp.
wxString BackupFileName(const wxString& folder, const wxString& name, int number);
// The copy of the disposition waiting to become backup 000: folder/name.000.xxx.
wxString PendingBackupFileName(const wxString& folder, const wxString& name);

// What keeps the file (or, with `folder`, the folder) `path` from being made,
// renamed or written: the name itself when something of another kind holds
// it, else the nearest folder above it that exists, which refused the change.
std::string StandsInTheWay(const std::string& path, bool folder);

// Owns the one thread that shifts the backups; joined before a new one
// starts and when the owner goes, so it never outlives what it reports to.
class DE_Saver {
public:
    static constexpr int BackupCount = 1000;
    // Progress while no shift runs.
    static constexpr int Idle = 100;

    DE_Saver() = default;
    ~DE_Saver();
    DE_Saver(const DE_Saver&) = delete;
    DE_Saver& operator=(const DE_Saver&) = delete;

    // 0 to 99 while a shift runs, 100 when none runs (also after one ended
    // early or could not start).
    int Progress() const { return progress_.load(std::memory_order_acquire); }
    bool IsRunning() const { return Progress() < Idle; }

    // Starts shifting the backups of `name` in `folder`. False when a shift
    // still runs. When no thread can be had the shift runs on the caller.
    bool Start(const wxString& folder, const wxString& name);
    // Waits for the running shift, if any.
    void Join();

    // The shift itself, on the calling thread: numbers the backups there are
    // anew from 001 in their order, so that no number stays empty between
    // them (the oldest is dropped when all 1000 are there), then renames
    // name.000.xxx to name.000.disp. `progress` gets 99 - n / 10 before the
    // step into number n, for n from 999 down to 1. Every backup is renamed
    // at most once, into a number free by then, so a kill at any point loses
    // none and keeps their order; the next shift closes the numbers it left
    // empty.
    // Only files take part: anything else under a backup's name counts as
    // no backup, and one that a backup would have to take ends the shift
    // before anything moved.
    // False when it ended early; `stuck` (when given) then names the file
    // that could not be moved or deleted, `blocker` what stood in its way
    // (the name it had to take, or the folder that refused the change).
    static bool Shift(const std::string& folder, const std::string& name,
                      const std::function<void(int)>& progress, std::string* stuck = nullptr,
                      std::string* blocker = nullptr);

    // Once the last shift has ended: the backup it could not move (empty
    // when it ended well, or when this was asked before), so that a stuck
    // shift is reported once. `blocker` (when given) gets what stood in its
    // way.
    wxString TakeStuckBackup(wxString* blocker = nullptr);

    // Called on the shifting thread before each step with its progress; lets
    // a test hold the shift at a known point. Set it while no shift runs.
    std::function<void(int)> beforeStep;
    // Called on the shifting thread once the progress is back at 100. Set it
    // while no shift runs.
    std::function<void()> onEnd;

private:
    void Run(const std::string& folder, const std::string& name);

    std::atomic<int> progress_{Idle};
    // Written by the shift, read once the progress is seen back at 100.
    std::string stuck_;
    std::string blocker_;
    std::thread thread_;
};
