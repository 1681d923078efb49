#pragma once
// What the organ's controls ask of the sound engine: the routing words their
// MIDI settings dialogs edit, the short-octave mode of the key path, a restart
// after a change of settings, the analog inputs an enclosure moves and the
// pipes a stop plays. The engine installs its link when its code is part of
// the program; each call then goes to the engine of the moment and, as
// without a link, does nothing (answers 0) while there is no engine or for an
// index outside the tables. PlayPipe runs on the key path (MIDI thread, under
// the MIDI lock) and allocates nothing.
#include <cstdint>

class OrgManual;
class OrgStop;
struct PipeSample;

class OrgEngineLink {
public:
    virtual ~OrgEngineLink() = default;
    virtual int32_t MidiGroupWord(int function) = 0;
    virtual void SetMidiGroupWord(int function, int32_t word) = 0;
    virtual int32_t ManualMidiOutWord(int input) = 0;
    virtual void SetManualMidiOutWord(int input, int32_t word) = 0;
    virtual int ShortOctaveMode() = 0;
    virtual void RestartSound() = 0;
    virtual void SetAnalogInputValue(int input, int value, bool post) = 0;
    virtual int GetAnalogInputValue(int input) = 0;
    virtual void PlayPipe(PipeSample& sample, int velocity, int pipe, OrgStop& stop,
                          OrgManual& manual) = 0;
};

// Installs the link (null: none); the link must outlive every call.
void SetOrgEngineLink(OrgEngineLink* link);
// The installed link, or null.
OrgEngineLink* GetOrgEngineLink();

// The engine's routing words: functions 0..47; manual MIDI inputs 1..6.
int32_t MidiGroupWord(int function);
void SetMidiGroupWord(int function, int32_t word);
int32_t ManualMidiOutWord(int input);
void SetManualMidiOutWord(int input, int32_t word);
// The short-octave setting as the key path reads it.
int ShortOctaveMode();
// Closes and reopens the engine's sound.
void RestartSound();
// The nine analog inputs: 0 the crescendo position, 1 the main volume, 2..7
// the enclosures on MIDI input 1..6, 8 the fine tuning. The organ's
// enclosures call this whenever they move.
void SetAnalogInputValue(int input, int value, bool post);
int GetAnalogInputValue(int input);
// Starts (velocity > 0) or releases pipe `pipe` of `stop` with `sample`.
void PlayPipe(PipeSample& sample, int velocity, int pipe, OrgStop& stop, OrgManual& manual);
