#pragma once
// The names under which the settings remember MIDI devices.
#include <wx/string.h>

#include <vector>

// ALSA adds the sequencer's " client:port" numbers to every port name, and they
// change when a device is plugged in again; the name without them stays.
// Other names come back as they are.
wxString StripMidiPortNumbers(const wxString& systemName);

// The names the program shows and stores, one per system name and in the same
// order: the system name without ALSA's numbers, with the number of its
// occurrence appended from the second one on. Three ports named Keyboard become
// Keyboard, Keyboard2 and Keyboard3.
std::vector<wxString> DecorateMidiDeviceNames(const std::vector<wxString>& systemNames);

// For each port of a new look at the system (`after`), the index of the same
// port in the look before (`before`): the one of the same system name, equal
// names paired in list order; -1 for a port that was not there. The MIDI layer
// moves its open inputs with it and the manager its records, so both agree.
std::vector<int> MatchMidiPorts(const std::vector<wxString>& before, const std::vector<wxString>& after);

// The name of device `index`, empty when there is none.
wxString MidiDeviceName(const std::vector<wxString>& names, int index);

// True for a port that belongs to a client called `clientName`: the program's
// own ports, which JACK and ALSA list beside the devices. JACK numbers a second
// client of the same name ("Pelmora-01").
bool IsOwnMidiPort(const wxString& systemName, const wxString& clientName);
