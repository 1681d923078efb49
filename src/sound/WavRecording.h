#pragma once
// The recorder's steps shared by the post-mix and the engine's operations.
// Every one of them runs under the engine's wavLock.
#include "sound/OrgSound.h"

#include <cstddef>

// Appends `count` float values to the recording. A failed write, or one that
// would outgrow the 32-bit sizes, finishes the file as far as it is written
// and leaves the reason in `wavProblem`. Nothing without a recording.
void WriteWavValues(OrgSound& sound, const float* values, size_t count);
// Stores the sizes in the header, closes the file, clears the stop request
// and `wavFile`. Nothing without a recording.
void FinishWavLocked(OrgSound& sound);
// Tells the user why a recording ended early (any thread; nothing for None).
void ReportWavProblem(WavProblem problem);
