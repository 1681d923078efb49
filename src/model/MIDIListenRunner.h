#pragma once
// The modal MIDI-listen dialog through which controls edit their MIDI
// assignment. The program installs the real dialog at start-up as the
// default; a test installs a recording double over it. Without either the
// dialog counts as cancelled. The kinds are MidiListenKind
// (foundation/MidiFunctionName.h).
#include <wx/string.h>

#include <cstdint>

class wxWindow;

// The values the dialog is preset with and, after OK, the values it holds.
struct MIDIListenValues {
    // Event word: (status kind << 12) | ((channel - 1) << 8) | number.
    int32_t event = 0;
    // Output row: ((channel - 1) << 8) + note, 0 when "&Midi out:" is off.
    int32_t feedback = 0;
    // "Range: " fields and "Down order" (0, 127 and false where the kind has none).
    int32_t rangeMin = 0;
    int32_t rangeMax = 127;
    bool downOrder = false;
    // Kind 4: the inversion option.
    bool inverted = false;
    // The constructor's value: kind 1 the "&Output:" port 0..3, kind 4 the
    // switch-off number (255 none), kind 0 255. After OK the dialog's answer of
    // the same field (0 for kinds without one).
    int32_t value = 0;
};

class MIDIListenRunner {
public:
    virtual ~MIDIListenRunner() = default;
    // Shows the dialog of `kind` titled `title` over `parent` (null: the main
    // frame), preset from
    // `values`; true (with `values` replaced by the dialog's) when the user
    // confirmed, false with `values` unchanged otherwise.
    virtual bool Show(wxWindow* parent, const wxString& title, int kind,
                      MIDIListenValues& values) = 0;
};

// The installed dialog, else the default one, or null. Not owned; a test's
// double is removed between tests, the default stays.
MIDIListenRunner* GetMIDIListenRunner();
MIDIListenRunner* SetMIDIListenRunner(MIDIListenRunner* dialog);
// The real dialog, installed once by the program (null: none).
void SetDefaultMIDIListenRunner(MIDIListenRunner* dialog);

// Runs the installed (else the default) dialog; false without one.
bool ShowMIDIListenDialog(wxWindow* parent, const wxString& title, int kind,
                          MIDIListenValues& values);
