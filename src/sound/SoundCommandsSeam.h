#pragma once
// What the GUI side asks of the sound engine outside the key path: reopening
// the output after a change of the MIDI or audio set-up and sending
// hexadecimal MIDI text. The engine installs itself; tests install a recording
// double. Without one nothing is restarted or sent.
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
};

// The installed engine, or null. Not owned; reset to null between tests.
SoundCommandsSeam* GetSoundCommandsSeam();
void SetSoundCommandsSeam(SoundCommandsSeam* engine);

// Forward to the installed engine.
void RestartSound();
wxString SendMidiHex(const wxString& text, bool checkOnly);
