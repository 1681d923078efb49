#pragma once
// Runs another program to its end, with a time-out, and hands back what it
// wrote to its standard output and how it ended.
#include <spawn.h>

#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;
    bool timedOut = false; // killed after the time-out
    int exitCode = -1;     // -1 when it did not exit on its own
    int signal = 0;        // the signal that ended it, 0 when none
    std::string output;
};

// Starts `argv[0]` (a path) with `argv` and waits at most `timeoutMs`; a child
// still running then is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeoutMs);

// Makes a spawned child start with no signal blocked and every signal at its
// default action. Without this it inherits the spawning thread's mask and any
// signal this process ignores, and may then not end on SIGTERM.
void SetDefaultSignals(posix_spawnattr_t& attributes);
