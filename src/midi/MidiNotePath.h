#pragma once
// Where MIDI reaches the organ's controls directly: the note path that plays the
// manuals on the MIDI input thread, the fan-out of one message to every control
// bound to a MIDI event, and the reset of MIDI-controlled state after an input
// time-out.

// The no-value mark: the value of a two-byte message (program change, channel
// pressure), never a real data byte.
constexpr int MidiNoValue = 0xFF;

// MIDI input thread, under the MIDI lock. Plays (or releases, for note-offs and
// All Notes Off / All Sound Off) the keys of every manual whose input's status
// byte the message carries, while the engine accepts MIDI keys. Allocates
// nothing and posts nothing. True when the loaded organ took the message (a
// note or controller while its sound runs), whether or not a manual listens;
// false when it went nowhere, as a note-off while the sound restarts.
bool ProcessMidiNoteInCallback(unsigned word);

// GUI thread. Offers one message to every control bound to a MIDI event:
// `channel` 1..16, or 0 for the command-channel pass; `status` the full status
// byte (note-offs already note-ons); `value` the data byte or MidiNoValue.
void DispatchMidiToControls(int channel, int status, int number, int value);

// GUI thread. Stops, couplers, tremulants and divisional couplers off; lit
// divisionals and generals dark. Keys, pistons and collectives stay.
void ResetMidiControls();

// GUI thread. Hands a Setzer command to the main frame (EVT_ORG_SETZER_SELECT).
void PostSetzerCommand(int command, int value);
