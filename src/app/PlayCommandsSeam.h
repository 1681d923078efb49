#pragma once
// Stand-ins for what the frame's play and view commands call but what is not
// built yet: the list of tuning systems and the level gauges of the audio
// settings dialog. Each member is empty until its owner (or a test) installs
// one; an empty member means "not there", and the command skips that step. ResetGlobalState() empties them again.
#include <functional>

struct OrgTune;

struct PlayCommandsSeam {
    // Fills `tune` with tuning system `index` of the list; false when the list
    // does not exist or has no such entry.
    std::function<bool(int index, OrgTune& tune)> tuningSystem;
    // The audio settings dialog's volume control, while it exists: its two
    // gauges show the left and right output levels.
    std::function<void(int left, int right)> showVolumeLevels;
    // Its polyphony control, while it exists: the voice pool's load.
    std::function<void(int load)> showPolyphonyLevel;
};

PlayCommandsSeam& GetPlayCommandsSeam();
