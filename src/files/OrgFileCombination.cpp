// The organ model's panic and tuning over every manual.
#include "files/OrgFile.h"

#include "files/OrgTune.h"
#include "foundation/MidiCriticalSection.h"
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
    // The tuning is each pipe's own pitch deviation, the value a new voice
    // plays and the user settings keep; voices sounding now keep their pitch
    // until struck again. Under the MIDI lock, which every voice start holds.
    MidiLock lock;
    const int first = std::max<int>(FirstManual, 0);
    const int last = std::min<int>(LastManual, 6);
    for (int m = first; m <= last; ++m) {
        const int note0 = Manuals[m].firstMidiNote;
        for (auto& stop : Manuals[m].stops) {
            if (!stop)
                continue;
            // The per-pipe tables hold one entry per pipe after a read; only
            // those are written, nothing grows under the lock.
            const int pipes = std::min<int>(std::max<int>(stop->NumberOfLogicalPipes, 0),
                                            static_cast<int>(stop->PipePitch.size()));
            for (int k = 0; k < pipes; ++k) {
                const int pitchClass = ((note0 + k) % 12 + 12) % 12;
                stop->PipePitch[static_cast<size_t>(k)] =
                    static_cast<int16_t>(tuning.cents[pitchClass]);
            }
        }
    }
}
