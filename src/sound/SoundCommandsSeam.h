#pragma once
// What the GUI side asks of the sound engine outside the key path: reopening
// the output after a change of the MIDI or audio set-up, sending hexadecimal
// MIDI text, and replacing the engine's copies of the MIDI routing words. The
// engine installs itself; tests install a recording double. Without one
// nothing is restarted or sent, and the routing words read 0.
#include <wx/string.h>

#include <cstdint>

class SoundCommandsSeam {
public:
    virtual ~SoundCommandsSeam() = default;
    // Closes all sound output and opens it again.
    virtual void RestartSound() = 0;
    // Parses blank-separated hexadecimal bytes into MIDI messages and sends
    // them (only checks them with `checkOnly`); empty on success, else the
    // error text. Messages before a faulty one have been sent.
    virtual wxString SendMidiHex(const wxString& text, bool checkOnly) = 0;
    // The engine's event word of MIDI-assignable function 0..47.
    virtual int32_t GetMidiEventWord(int function) const = 0;
    virtual void SetMidiEventWord(int function, int32_t word) = 0;
    // The engine's output word of manual MIDI input 1..6 (read through
    // GetManualOutputWord of the engine seam).
    virtual void SetManualOutputWord(int input, int32_t word) = 0;
};

// The installed engine, or null. Not owned; reset to null between tests.
SoundCommandsSeam* GetSoundCommandsSeam();
void SetSoundCommandsSeam(SoundCommandsSeam* engine);

// Forward to the installed engine.
void RestartSound();
wxString SendMidiHex(const wxString& text, bool checkOnly);
int32_t GetMidiEventWord(int function);
void SetMidiEventWord(int function, int32_t word);
void SetManualOutputWord(int input, int32_t word);
