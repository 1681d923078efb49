#pragma once
// A stand-in for what the frame's play commands call but what is not built
// yet: the list of tuning systems. The member is empty until its owner (or a
// test) installs one; empty means "not there", and the command skips that
// step. ResetGlobalState() empties it again.
#include <functional>

struct OrgTune;

struct PlayCommandsSeam {
    // Fills `tune` with tuning system `index` of the list; false when the list
    // does not exist or has no such entry.
    std::function<bool(int index, OrgTune& tune)> tuningSystem;
};

PlayCommandsSeam& GetPlayCommandsSeam();
