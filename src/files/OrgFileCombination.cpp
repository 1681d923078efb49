// The organ model's panic and tuning over every manual.
#include "files/OrgFile.h"

#include "files/OrgTune.h"
#include "model/OrgStop.h"

#include <algorithm>

void OrgFile::ResetKeyStates()
{
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m)
        Manuals[m].ResetKeyStates();
}

void OrgFile::ApplyTuning(const OrgTune& tuning)
{
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        const int note0 = Manuals[m].firstMidiNote;
        for (auto& stop : Manuals[m].stops) {
            if (!stop)
                continue;
            const int pipes = std::max<int>(stop->NumberOfLogicalPipes, 0);
            stop->tuning.resize(static_cast<size_t>(pipes), 0);
            for (int k = 0; k < pipes; ++k) {
                const int pitchClass = ((note0 + k) % 12 + 12) % 12;
                stop->tuning[k] = static_cast<int16_t>(tuning.cents[pitchClass]);
            }
        }
    }
}
