#pragma once
// The GUI thread's handling of one incoming MIDI word: copies for the MIDI
// monitor and a listening dialog, the disposition chosen by MIDI, the fan-out
// to the controls and the console functions that are not analog (Setzer SET and
// keypad, main registration and general clear, previous/next combination,
// enclosures, the manual inputs' divisionals, the command channel). Keys were
// already played on the input thread.
#include <functional>

// Runs the steps for `word` (status | number << 8 | value << 16, or one of the
// marker words 0xFFFF, 0x1FFFF, 0x2FFFF).
void ProcessMidiMessage(int word);

// The engine's analog inputs (crescendo, volume, fine tune and the enclosures'
// bit inputs) see every three-byte message first; an installed observer is
// told of each one after them (tests record what was dispatched). Reset
// between tests.
using MidiAnalogHandler = std::function<void(int status, int number, int value)>;
// Answers the handler installed before.
MidiAnalogHandler SetMidiAnalogHandler(MidiAnalogHandler handler);

// Whether the "Setzer number input" key is held now.
bool IsSetzerNumberInputHeld();
