#pragma once
// What the organ model asks of the sound engine while keys and stops are
// played: starting and releasing one pipe, and the manual output words of the
// MIDI routing. The engine installs itself; tests install a recording double.
// Without one no pipe sounds and no manual echoes on MIDI.
#include <cstdint>

class OrgManual;
class OrgStop;
struct PipeSample;

class SoundEngineSeam {
public:
    virtual ~SoundEngineSeam() = default;
    // Starts (velocity > 0) or releases (velocity 0) pipe `pipe` (from 0) of
    // `stop`, keeping the stop's voice slot and sounding mark of that pipe up
    // to date. The caller holds the MIDI critical section.
    virtual void PlayPipe(PipeSample* sample, int velocity, int pipe, OrgStop& stop,
                          OrgManual& manual) = 0;
    // The output word of manual MIDI input 1..6: (channel << 8) | note of key
    // index 0, channel from 0; 0 means no output.
    virtual int32_t GetManualOutputWord(int input) const = 0;
};

// The installed engine, or null. Not owned; reset to null between tests.
SoundEngineSeam* GetSoundEngineSeam();
void SetSoundEngineSeam(SoundEngineSeam* engine);

// Forwards to the installed engine; nothing without one.
void PlayPipe(PipeSample* sample, int velocity, int pipe, OrgStop& stop, OrgManual& manual);
// The installed engine's output word, 0 without one or for an input outside 1..6.
int32_t GetManualOutputWord(int input);
